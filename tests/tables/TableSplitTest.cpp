// Tables cut at breaks: the rows each fragment holds with the header and footer repeated or
// omitted, keeps that hold rows together, forced breaks between rows and their combination,
// and the identifiers of repeated rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/KeepStrengths.h"
#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

// Every keep but always may be broken.
constexpr int32_t kKeepLimit = kKeepUnbreakablePair - 1;

// A 200pt region body and rows of one 12pt line.
std::string document(const std::string& content)
{
    // The 240pt page loses 20pt of margin at the top and at the bottom, which leaves 200pt.
    // Sixteen lines take 192pt and a seventeenth would need 204pt, so 16 lines a page is the
    // figure behind the expected row ranges of the tests that use this document. The body is 260pt
    // wide.
    return std::string("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'>"
                       "<fo:layout-master-set><fo:simple-page-master master-name='p' page-width='300pt' "
                       "page-height='240pt'><fo:region-body margin='20pt'/></fo:simple-page-master></fo:layout-master-set>"
                       "<fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body' "
                       "font-family='DejaVu Sans' font-size='10pt' line-height='12pt'>") +
           content + "</fo:flow></fo:page-sequence></fo:root>";
}

// The attributes land on the row element, not on its cell, which is where keeps and breaks between
// rows are given. The text is pasted in as markup, so a caller can pass inline elements such as a
// footnote along with it.
std::string row(const std::string& text, const std::string& attributes = "")
{
    return "<fo:table-row " + attributes + "><fo:table-cell><fo:block>" + text + "</fo:block></fo:table-cell></fo:table-row>";
}

struct TableSpec {
    std::string tableAttributes;
    bool header = true;
    bool footer = false;
    int rows = 40;
    // Attributes of body row i (1-based).
    std::function<std::string(int)> rowAttributes = [](int) { return std::string(); };
};

// Header and footer go in ahead of the body, the order in which XSL-FO takes the parts of a table.
// The single column is 100pt wide, and the body rows carry their own number as text, which is what
// rowsOf and range later compare.
std::string tableOf(const TableSpec& spec)
{
    std::string fo = "<fo:table " + spec.tableAttributes + "><fo:table-column column-width='100pt'/>";
    if (spec.header)
        fo += "<fo:table-header>" + row("Head") + "</fo:table-header>";
    if (spec.footer)
        fo += "<fo:table-footer>" + row("Foot") + "</fo:table-footer>";
    fo += "<fo:table-body>";
    for (int i = 1; i <= spec.rows; ++i)
        fo += row(std::to_string(i), spec.rowAttributes(i));
    return fo + "</fo:table-body></fo:table>";
}

// The fragments of the table after the job. Where the pages do not cut the table yet, the
// last fragment is cut in its viewport until it fits: the room is the same in both cases.
std::vector<TableArea*> fragments(const TableDocument& doc)
{
    // Plain pointers go into the result and keep nothing alive, so the document has to outlive
    // them.
    std::vector<TableArea*> out;
    collectTables(doc.formatter->getAreaTree()->getAreaRoot(), out);
    // The cap of 100 ends the loop if the cutting goes on without end, and an empty list is left
    // alone because back() needs an element.
    for (int cuts = 0; !out.empty() && cuts < 100; ++cuts) {
        // Each cut takes the rest off the last fragment, and that rest becomes the new last one,
        // so a table left in one piece of three pages' length is cut twice and the third call
        // returns null. The limit lets weaker keeps give way but not one of strength always, which
        // is why a table kept together comes back whole.
        KvPtr<Area> next = out.back()->splitAtBreak(nullptr, false, false, kKeepLimit);
        if (!next)
            break;
        out.push_back(kvCast<TableArea>(next.get()));
    }
    return out;
}

// The text of the first text area inside.
std::string textOf(const Area* area)
{
    // The search goes depth first in child order, and the area passed in is not tested itself,
    // only what lies below it. An empty string also stands for no text found.
    for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (const TextArea* text = kvCast<TextArea>(child)) {
            std::string out;
            text->getText().toUTF8String(out);
            return out;
        }
        // An empty answer from a child sends the search on to that child's next sibling, so a cell
        // without text does not hide the text of the one after it.
        if (std::string found = textOf(child); !found.empty())
            return found;
    }
    return std::string();
}

// The rows of a fragment in display order: "H", "F" or the body row's number.
std::string rowsOf(const TableArea* table)
{
    std::vector<const TableRowArea*> rows;
    for (Area* a = table->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (const TableRowArea* r = kvCast<TableRowArea>(a))
            rows.push_back(r);
    }
    // Child order need not be display order, so the rows are sorted by their row position. The
    // sort is stable, and rows at one position keep their child order.
    std::stable_sort(rows.begin(), rows.end(), [](const TableRowArea* a, const TableRowArea* b) {
        return a->getRowPosition().getLength() < b->getRowPosition().getLength();
    });
    std::string out;
    for (const TableRowArea* r : rows) {
        if (!out.empty())
            out += ' ';
        // Header and footer are told by the row area's own flags before any text is read. A first
        // fragment with a repeated footer thus comes out as H, the numbers 1 to 14, and F, joined
        // by single spaces.
        out += r->isHeaderRow() ? "H" : r->isFooterRow() ? "F" : textOf(r);
    }
    return out;
}

// Builds the text that rowsOf gives for body rows: range(16, 18) is "16 17 18", with single spaces
// and none at the ends. With from above to, the result is empty.
std::string range(int from, int to)
{
    std::string out;
    for (int i = from; i <= to; ++i)
        out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

TableDocument formattedTable(const TableSpec& spec)
{
    TableDocument doc = loadDocument(document(tableOf(spec)));
    doc.format();
    return doc;
}

// Each page has 16 lines to share. A repeated header leaves 15 for body rows, hence cuts after
// rows 15 and 30; with a repeated footer too it is 14, hence 14 and 28. Omitting the header at
// breaks gives the second fragment all 16 lines, rows 16 to 31, while the first still shows the
// header.
TEST(TableSplit, FragmentsHoldTheRowsThatFitWithTheHeaderAndFooterRepeatedOrOmitted)
{
    struct Case {
        const char* what;
        TableSpec spec;
        std::vector<std::string> fragments;
    };
    TableSpec plain;
    TableSpec omitHeader;
    omitHeader.tableAttributes = "table-omit-header-at-break='true'";
    TableSpec footer;
    footer.footer = true;
    // Copied from the footer spec, so the table still has its footer and just shows it once, in
    // the last fragment: 10 rows, header and footer make 12 lines there.
    TableSpec omitFooter = footer;
    omitFooter.tableAttributes = "table-omit-footer-at-break='true'";
    const std::vector<Case> cases = {
        {"header repeated", plain, {"H " + range(1, 15), "H " + range(16, 30), "H " + range(31, 40)}},
        {"header omitted at breaks", omitHeader, {"H " + range(1, 15), range(16, 31), range(32, 40)}},
        {"footer repeated", footer, {"H " + range(1, 14) + " F", "H " + range(15, 28) + " F", "H " + range(29, 40) + " F"}},
        {"footer omitted at breaks", omitFooter, {"H " + range(1, 15), "H " + range(16, 30), "H " + range(31, 40) + " F"}},
    };
    for (const Case& c : cases) {
        TableDocument doc = formattedTable(c.spec);
        const std::vector<TableArea*> all = fragments(doc);
        std::vector<std::string> got;
        for (const TableArea* t : all)
            got.push_back(rowsOf(t));
        EXPECT_EQ(got, c.fragments) << c.what;
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i]->getFragmentNumber(), static_cast<int32_t>(i + 1)) << c.what;
        // Counted on the table object over the whole job: 41 for 40 body rows and a header, 42
        // with a footer as well, however many fragments show them again.
        EXPECT_EQ(doc.table()->getRowsPlaced(), 40 + (c.spec.header ? 1 : 0) + (c.spec.footer ? 1 : 0))
            << c.what << ": repeated rows stay out of the grid";
    }
}

// Repeated header rows come from one source row, so the identifiers inside would occur once per
// fragment; a suffix of its own keeps those of each repetition apart.
TEST(TableSplit, RepeatedRowsTakeASuffixOfTheirOwnPerFragment)
{
    TableSpec spec;
    // Sixty rows at 15 a page under the header make four fragments, which gives three repetitions
    // to compare with each other.
    spec.rows = 60;
    TableDocument doc = formattedTable(spec);
    const std::vector<TableArea*> all = fragments(doc);
    ASSERT_EQ(all.size(), 4u);
    std::set<std::string> suffixes;
    // The loop starts at the second fragment because the first shows the original header row,
    // whose suffix is expected to be empty.
    for (size_t i = 1; i < all.size(); ++i) {
        const auto* header = kvCast<TableRowArea>(all[i]->getFirstHeaderRowArea());
        ASSERT_NE(header, nullptr);
        std::string text;
        header->getIdSuffix().toUTF8String(text);
        EXPECT_FALSE(text.empty());
        suffixes.insert(text);
    }
    EXPECT_EQ(suffixes.size(), 3u);
    EXPECT_TRUE(kvCast<TableRowArea>(all[0]->getFirstHeaderRowArea())->getIdSuffix().isEmpty());
}

TEST(TableSplit, KeepsHoldRowsTogetherAndForcedBreaksCutBeforeTheirRow)
{
    struct Case {
        const char* what;
        TableSpec spec;
        std::vector<std::string> fragments;
        std::vector<const char*> breakTypes; // of the continuations
    };
    // With every boundary held at strength always, the cut finds no place in the 41 lines, 492pt
    // in all, and the table runs past its 200pt room in one piece.
    TableSpec kept;
    kept.tableAttributes = "keep-together.within-column='always'";
    // Rows 14 and 15 are each tied to the next, so 14, 15 and 16 form one chain. Page 1 would end
    // after row 15, but the boundaries before 16 and 15 are both closed, and the cut moves back to
    // the one before 14. The next page then counts 15 rows from there, up to 28.
    TableSpec withNext;
    withNext.rowAttributes = [](int i) { return std::string(i == 14 || i == 15 ? "keep-with-next='always'" : ""); };
    TableSpec pageAfter;
    pageAfter.rowAttributes = [](int i) { return std::string(i == 3 ? "break-after='page'" : ""); };
    // Both requests meet at the boundary between rows 3 and 4. They do not make two breaks: one
    // continuation starts there, and it carries the stricter type, odd-page.
    TableSpec oddPage;
    oddPage.rowAttributes = [](int i) {
        return std::string(i == 3 ? "break-after='page'" : i == 4 ? "break-before='odd-page'" : "");
    };
    const std::vector<Case> cases = {
        {"kept together", kept, {"H " + range(1, 40)}, {}},
        {"keep-with-next", withNext, {"H " + range(1, 13), "H " + range(14, 28), "H " + range(29, 40)}, {"auto", "auto"}},
        {"break-after page", pageAfter, {"H " + range(1, 3), "H " + range(4, 18), "H " + range(19, 33), "H " + range(34, 40)},
         {"page", "auto", "auto"}},
        {"break-before odd-page", oddPage,
         {"H " + range(1, 3), "H " + range(4, 18), "H " + range(19, 33), "H " + range(34, 40)}, {"odd-page", "auto", "auto"}},
    };
    for (const Case& c : cases) {
        TableDocument doc = formattedTable(c.spec);
        const std::vector<TableArea*> all = fragments(doc);
        std::vector<std::string> got;
        std::vector<std::string> types;
        for (const TableArea* t : all) {
            got.push_back(rowsOf(t));
            // The first fragment starts at no break, so there is one type fewer than there are
            // fragments.
            if (t != all.front()) {
                // Pages made by the job carry the type in the viewport, cuts in the fragment.
                const auto* viewport = kvCast<BlockViewportArea>(t->getParentArea());
                // The fragment's own type is asked first, and the viewport's stands in when that
                // one says auto. If both say auto, the cut was an unforced one.
                KvName type = t->getBreakType();
                if (type == KN_auto && viewport)
                    type = viewport->getPendingBreakType();
                std::string text;
                type.toString().toUTF8String(text);
                types.push_back(text);
            }
        }
        EXPECT_EQ(got, c.fragments) << c.what;
        EXPECT_EQ(types, std::vector<std::string>(c.breakTypes.begin(), c.breakTypes.end())) << c.what;
    }
    // The kept table is laid out again from a fresh document to ask the area itself: it reports no
    // place to break, which is why the first case stays whole.
    TableDocument doc = formattedTable(kept);
    std::vector<TableArea*> tables;
    collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
    ASSERT_FALSE(tables.empty());
    EXPECT_FALSE(tables[0]->hasBreakOpportunity());
}

// The stronger request wins whichever row makes it: page over column in both orders, even-page
// over page, odd-page over auto. Auto on both sides stays auto.
TEST(TableSplit, ABreakBeforeARowCombinesTheBreakAfterTheRowBeforeIt)
{
    struct Case {
        const char* after;
        const char* before;
        KvNameEnum expected;
    };
    for (const Case& c : {Case{"page", "column", KN_page}, Case{"column", "page", KN_page},
                          Case{"page", "even-page", KN_even_page}, Case{"auto", "auto", KN_auto},
                          Case{"odd-page", "auto", KN_odd_page}, Case{"even-page", "page", KN_even_page}}) {
        TableSpec spec;
        spec.rows = 2;
        spec.rowAttributes = [&c](int i) {
            return i == 1 ? std::string("break-after='") + c.after + "'" : std::string("break-before='") + c.before + "'";
        };
        // Loaded but not laid out: the combined type is worked out from the two rows, with no
        // areas needed.
        TableDocument doc = loadDocument(document(tableOf(spec)));
        // The index starts at 0 and counts the header's row as well, so 2 is the second body row:
        // 0 is the header row, 1 the first body row.
        FObject* second = doc.find(KN_table_row, 2);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(TableArea::getBreakTypeBeforeRow(second), KvName(c.expected)) << c.after << " then " << c.before;
    }
}

TEST(TableSplit, AFragmentWithoutRowsIsNotCut)
{
    TableDocument doc = formattedTable(TableSpec{});
    // The area is made by the tree but appended to nothing here, and it has no children. Even with
    // a limit of always, which lets keeps of any strength be broken, the result must be null:
    // without rows there is no boundary to cut at.
    KvPtr<Area> empty(doc.formatter->getAreaTree()->createArea(KvName(KN_TableArea), doc.table()));
    EXPECT_FALSE(kvCast<TableArea>(empty.get())->splitAtBreak(nullptr, true, false, kKeepAlways));
}

TEST(TableSplit, ACutEdgeTheCellsTookOverCarriesTheirBorder)
{
    struct Case {
        const char* collapse;
        bool carried;
    };
    // The same table in both border models. When borders collapse, the cells' borders take the
    // place of the table's edge, so a cut has to give the fragment a border there; with separate
    // borders the cells keep their own, and no such border is put on the table.
    for (const Case& c : {Case{"collapse", true}, Case{"separate", false}}) {
        TableSpec spec;
        spec.header = false;
        spec.tableAttributes = std::string("border-collapse='") + c.collapse + "'";
        // The helpers give cells no attributes, so the border is patched in. Fifteen is the length
        // of the plain opening tag. The new tag has a space where the searched one has its closing
        // bracket, so the search moves on without finding the replacement again.
        std::string fo = tableOf(spec);
        // Every cell with a 2pt border.
        for (size_t at = fo.find("<fo:table-cell>"); at != std::string::npos; at = fo.find("<fo:table-cell>", at + 1))
            fo.replace(at, 15, "<fo:table-cell border='2pt solid black'>");
        TableDocument doc = loadDocument(document(fo));
        doc.format();
        const std::vector<TableArea*> all = fragments(doc);
        ASSERT_GE(all.size(), 2u) << c.collapse;
        const KvValue width = all[0]->getTrait(FPName(KN_border_after_width));
        const KvValue padding = all[0]->getTrait(FPName(KN_padding_after));
        for (const TableArea* t : all)
            EXPECT_EQ(t->isBorderSeparate(), !c.carried) << c.collapse << ": every fragment keeps the model";
        // With separate borders nothing may be carried: the width at the cut edge is no compound
        // value, and the remaining checks do not apply.
        if (!c.carried) {
            EXPECT_FALSE(width.isCompound()) << c.collapse;
            continue;
        }
        // The length and its conditionality travel together in a compound value. Discard must be
        // false on both, as the edge lies at a break and a discarded border would vanish there.
        // The padding is minus half the border: 2pt of border gives -1pt.
        ASSERT_TRUE(width.isCompound());
        const LengthConditional w = readLengthConditional(width, true);
        const LengthConditional p = readLengthConditional(padding, true);
        EXPECT_FLOAT_EQ(w.length, 2.0f);
        EXPECT_FALSE(w.discard);
        EXPECT_FLOAT_EQ(p.length, -1.0f);
        EXPECT_FALSE(p.discard);
        EXPECT_TRUE(all[1]->getTrait(FPName(KN_border_before_width)).isCompound()) << "the continuation's before edge";
    }
}

// The texts of each cell of each row of the fragment, "|" between cells, "/" between rows.
std::string cellsOf(const TableArea* table)
{
    // Unlike rowsOf, this keeps child order and reads whole cells. A cell without text leaves its
    // place empty: a row with text in just the first of its two cells, followed by a row holding
    // c, gives "a5 a6 |  / c" with two spaces before the slash.
    std::string out;
    for (Area* r = table->getFirstChildArea(); r; r = r->getNextSiblingArea()) {
        if (!kvCast<TableRowArea>(r))
            continue;
        if (!out.empty())
            out += " / ";
        for (Area* c = r->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            if (c != r->getFirstChildArea())
                out += " | ";
            std::string texts;
            // A stack takes the place of recursion. The cell goes in first and each area taken off
            // adds its children, so texts are found at any depth, those of nested tables included.
            std::vector<Area*> stack{c};
            while (!stack.empty()) {
                Area* a = stack.back();
                stack.pop_back();
                if (const TextArea* text = kvCast<TextArea>(a)) {
                    std::string t;
                    text->getText().toUTF8String(t);
                    texts += (texts.empty() ? "" : " ") + t;
                    continue;
                }
                std::vector<Area*> children;
                for (Area* k = a->getFirstChildArea(); k; k = k->getNextSiblingArea())
                    children.push_back(k);
                // Pushed in reverse, so that the first child lies on top and comes off first;
                // pushed forward, a1 a2 would read a2 a1.
                stack.insert(stack.end(), children.rbegin(), children.rend());
            }
            out += texts;
        }
    }
    return out;
}

// A 50pt region body; the flow content given.
std::string shortPage(const std::string& content)
{
    // The page is 90pt high with 20pt margins, so 50pt remain: four lines take 48pt and a fifth
    // would reach 60pt. Six lines in a cell thus part into four and two.
    return "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
           "<fo:simple-page-master master-name='p' page-width='300pt' page-height='90pt'><fo:region-body margin='20pt'/>"
           "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
           "<fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans' font-size='10pt' line-height='12pt'>" +
           content + "</fo:flow></fo:page-sequence></fo:root>";
}

// A length that was not set is NaN, and NaN is equal to nothing, zero included. Reading it as zero
// lets an absent border be compared as a width of 0.
float orZeroForTest(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

// Gives one block per line: lines("a", 2) holds the blocks a1 and a2. The boundaries between the
// blocks are the places where a cell can be cut.
std::string lines(const char* prefix, int count)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += "<fo:block>" + std::string(prefix) + std::to_string(i) + "</fo:block>";
    return out;
}

TEST(TableSplit, ARowTallerThanTheRoomSplitsWhereItsCellsBreak)
{
    struct Case {
        const char* what;
        const char* cellAttributes;
        std::vector<std::string> fragments;
    };
    // Six lines need 72pt where 50pt are there. Without a keep the row is cut: a5 and a6 go on,
    // the second cell was finished and continues empty, and the next row follows. With the cell
    // kept together the row stays whole, overflows, and the next row starts the second fragment.
    const std::vector<Case> cases = {
        {"split", "", {"a1 a2 a3 a4 | b1", "a5 a6 |  / c"}},
        {"kept together", "keep-together.within-column='always'", {"a1 a2 a3 a4 a5 a6 | b1", "c"}},
    };
    for (const Case& c : cases) {
        std::string lines;
        for (int i = 1; i <= 6; ++i)
            lines += "<fo:block>a" + std::to_string(i) + "</fo:block>";
        const std::string fo =
            "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
            "<fo:simple-page-master master-name='p' page-width='300pt' page-height='90pt'><fo:region-body margin='20pt'/>"
            "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
            "<fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans' font-size='10pt' line-height='12pt'>"
            "<fo:table><fo:table-column column-width='100pt' number-columns-repeated='2'/><fo:table-body>"
            "<fo:table-row><fo:table-cell " + std::string(c.cellAttributes) + ">" + lines +
            "</fo:table-cell><fo:table-cell><fo:block>b1</fo:block></fo:table-cell></fo:table-row>"
            "<fo:table-row><fo:table-cell><fo:block>c</fo:block></fo:table-cell></fo:table-row>"
            "</fo:table-body></fo:table></fo:flow></fo:page-sequence></fo:root>";
        TableDocument doc = loadDocument(fo);
        doc.format();
        std::vector<std::string> got;
        for (const TableArea* t : fragments(doc))
            got.push_back(cellsOf(t));
        EXPECT_EQ(got, c.fragments) << c.what;
    }
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

TEST(TableSplit, ACellSpanningTheCutGoesOnInTheFirstRowOfTheNextFragment)
{
    // The break falls before row 2; the cell spanning both rows is cut where the room ends
    // (row 1 grows to hold what it keeps) and its rest goes on beside row 2's cell.
    const std::string fo = shortPage(
        "<fo:table><fo:table-column column-width='100pt' number-columns-repeated='2'/><fo:table-body>"
        "<fo:table-row><fo:table-cell number-rows-spanned='2'>" + lines("a", 6) +
        "</fo:table-cell><fo:table-cell><fo:block>b1</fo:block></fo:table-cell></fo:table-row>"
        "<fo:table-row><fo:table-cell><fo:block>c</fo:block></fo:table-cell></fo:table-row>"
        "</fo:table-body></fo:table>");
    TableDocument doc = loadDocument(fo);
    doc.format();
    std::vector<std::string> got;
    for (const TableArea* t : fragments(doc))
        got.push_back(cellsOf(t));
    ASSERT_EQ(got, (std::vector<std::string>{"a1 a2 a3 a4 | b1", "a5 a6 | c"}));
    const std::vector<TableArea*> all = fragments(doc);
    // On its own, row 1 needs 12pt for b1; the lines a1 to a4 that stay with it raise it to 48pt,
    // just within the 50pt room.
    EXPECT_FLOAT_EQ(all[0]->getFirstRowArea()->storedBPDimRange().getLength(), 48.0f) << "row 1 holds four lines";
    // Row 2's own cell needs 12pt; the rest of the spanning cell, a5 and a6, needs two lines and
    // sets the height to 24pt.
    EXPECT_FLOAT_EQ(all[1]->getFirstRowArea()->storedBPDimRange().getLength(), 24.0f);
}

TEST(TableSplit, ARowThatCannotSplitEvenAsALastResortIsMarkedUnbreakable)
{
    // A container of a given height cannot be cut: the row cannot break inside the 50pt room.
    const std::string fo = shortPage(
        "<fo:table><fo:table-column column-width='100pt'/><fo:table-body>"
        "<fo:table-row><fo:table-cell><fo:block-container height='80pt'><fo:block>x</fo:block>"
        "</fo:block-container></fo:table-cell></fo:table-row>"
        "<fo:table-row><fo:table-cell>" + lines("a", 6) + "</fo:table-cell></fo:table-row>"
        "</fo:table-body></fo:table>");
    TableDocument doc = loadDocument(fo);
    doc.format();
    std::vector<TableArea*> all = fragments(doc);
    ASSERT_FALSE(all.empty());
    auto* first = kvCast<TableRowArea>(all[0]->getFirstRowArea());
    ASSERT_NE(first, nullptr);
    // Laying the table out may have set the mark already. Clearing it makes the questions below
    // start from the row itself and not from an earlier answer.
    first->setNodeFlag(Area::kUnbreakable, false);
    // A no at this limit is not final, since a stronger limit could still open the row, so it must
    // not be remembered.
    EXPECT_FALSE(first->canBreakInside(nullptr, false, kKeepLimit, false)) << "below always the mark stays clear";
    EXPECT_FALSE(first->isUnbreakable());
    // At strength always there is no keep left to give way, so this no holds for good and the row
    // is marked.
    EXPECT_FALSE(first->canBreakInside(nullptr, false, kKeepAlways, false));
    EXPECT_TRUE(first->isUnbreakable());
    EXPECT_FALSE(first->canBreakInside(nullptr, false, kKeepAlways, false)) << "answered from the mark";
    // The row of six lines is split across pages in any case.
    std::vector<std::string> got;
    for (const TableArea* t : all)
        got.push_back(cellsOf(t));
    ASSERT_GE(got.size(), 2u);
    // The first fragment holds just the container's row, 80pt in a 50pt room, and the row of six
    // lines comes after it.
    EXPECT_EQ(got[0], "x");
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

TEST(TableSplit, ASplitCellStartsItsContinuationWithTheBeforeBorderItKeepsAtBreaks)
{
    struct Case {
        const char* what;
        const char* tableAttributes;
        const char* cellAttributes;
        float continuationBefore;
    };
    // A border's conditionality decides: by default it is discarded at a break, so the
    // continuation's before width is 0; with retain it keeps its 2pt. A cell without a border of
    // its own takes the table's retained 1pt when borders collapse.
    const Case cases[] = {
        {"discarded", "", "border-before-width='2pt' border-before-style='solid'", 0.0f},
        {"retained", "", "border-before-width.length='2pt' border-before-width.conditionality='retain' border-before-style='solid'", 2.0f},
        {"the table's retained border", "border-before-width.length='1pt' border-before-width.conditionality='retain' border-before-style='solid'", "", 1.0f},
        {"separate model, retained", "border-collapse='separate'",
         "border-before-width.length='2pt' border-before-width.conditionality='retain' border-before-style='solid'", 2.0f},
    };
    for (const Case& c : cases) {
        // The collapsing model is written out unless the case names a model itself, since the same
        // attribute twice on one element is not well-formed XML.
        const std::string model = std::string(c.tableAttributes).find("border-collapse") == std::string::npos
                                      ? " border-collapse='collapse'"
                                      : "";
        const std::string fo = shortPage("<fo:table" + model + " " + c.tableAttributes +
                                         "><fo:table-column column-width='100pt'/><fo:table-body><fo:table-row><fo:table-cell " +
                                         c.cellAttributes + ">" + lines("a", 6) + "</fo:table-cell></fo:table-row></fo:table-body></fo:table>");
        TableDocument doc = loadDocument(fo);
        doc.format();
        const std::vector<TableArea*> all = fragments(doc);
        ASSERT_EQ(all.size(), 2u) << c.what;
        const Area* row = all[1]->getFirstRowArea();
        const TableCellArea* cell = row ? kvCast<TableCellArea>(row->getFirstChildArea()) : nullptr;
        ASSERT_NE(cell, nullptr) << c.what;
        EXPECT_FALSE(cell->isFirst()) << c.what;
        EXPECT_FLOAT_EQ(orZeroForTest(cell->getCellBorders().width[0]), c.continuationBefore) << c.what;
    }
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

TEST(TableSplit, ABreakBeforeARowACellSpansIntoNeedsThatCellToBeCut)
{
    struct Case {
        const char* what;
        const char* spanningCell;
        bool breakable;
    };
    // Cutting before row 2 would cut the cell that spans both rows. If that cell holds together,
    // the boundary is as firm as a keep of strength always, though neither row has a keep itself.
    const Case cases[] = {
        {"the spanning cell can be cut", "", true},
        {"the spanning cell is kept together", "keep-together.within-column='always'", false},
    };
    for (const Case& c : cases) {
        // The boundary before row 2 is asked of the whole table, which fits its page.
        const std::string fo = inFlow(
            std::string("<fo:table><fo:table-column column-width='100pt' number-columns-repeated='2'/><fo:table-body>"
                        "<fo:table-row><fo:table-cell number-rows-spanned='2' ") +
            c.spanningCell + ">" + lines("a", 3) +
            "</fo:table-cell><fo:table-cell><fo:block>b</fo:block></fo:table-cell></fo:table-row>"
            "<fo:table-row><fo:table-cell><fo:block>c</fo:block></fo:table-cell></fo:table-row>"
            "</fo:table-body></fo:table>");
        TableDocument doc = loadDocument(fo);
        doc.format();
        std::vector<TableArea*> all;
        collectTables(doc.formatter->getAreaTree()->getAreaRoot(), all);
        ASSERT_EQ(all.size(), 1u) << c.what;
        const TableRowArea* second = kvCast<TableRowArea>(all[0]->getRowArea(2));
        ASSERT_NE(second, nullptr) << c.what;
        EXPECT_EQ(all[0]->getKeepStrengthBeforeRow(second, false, false) != kKeepAlways, c.breakable) << c.what;
    }
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

// Null in gives null out, and so does a row whose first child is not a cell; callers that use the
// result at once rely on the row having one.
const TableCellArea* firstCellOf(const Area* row)
{
    return row ? kvCast<TableCellArea>(row->getFirstChildArea()) : nullptr;
}

TEST(TableSplit, HeaderAndFooterMeetTheBodyRowsBesideThemInEachFragment)
{
    // Collapsed borders: header and footer 1pt, body rows 3pt, the last body row 20pt. Each
    // fragment's footer meets its own last row, so only the last fragment's footer takes
    // the 20pt border; the first page keeps room for as many rows as with a plain last row.
    auto table = [](const char* lastBorder) {
        // The last body row's border is the only thing that differs between the two tables, so a
        // difference in how the rows are spread can only come from it.
        std::string fo = "<fo:table border-collapse='collapse'><fo:table-column column-width='100pt'/>"
                         "<fo:table-header><fo:table-row><fo:table-cell border='1pt solid black'><fo:block>Head"
                         "</fo:block></fo:table-cell></fo:table-row></fo:table-header>"
                         "<fo:table-footer><fo:table-row><fo:table-cell border='1pt solid black'><fo:block>Foot"
                         "</fo:block></fo:table-cell></fo:table-row></fo:table-footer><fo:table-body>";
        for (int i = 1; i <= 30; ++i)
            fo += std::string("<fo:table-row><fo:table-cell border='") + (i == 30 ? lastBorder : "3pt") +
                  " solid black'><fo:block>" + std::to_string(i) + "</fo:block></fo:table-cell></fo:table-row>";
        return fo + "</fo:table-body></fo:table>";
    };
    TableDocument plain = loadDocument(document(table("3pt")));
    plain.format();
    TableDocument wide = loadDocument(document(table("20pt")));
    wide.format();
    const std::vector<TableArea*> expected = fragments(plain);
    const std::vector<TableArea*> all = fragments(wide);
    ASSERT_GE(all.size(), 2u);
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const bool last = i + 1 == all.size();
        // The last fragment is left out of this comparison, as the wide border stands there and
        // changes the heights.
        if (!last) {
            EXPECT_EQ(rowsOf(all[i]), rowsOf(expected[i])) << "fragment " << i + 1;
        }
        const Area* header = all[i]->getFirstHeaderRowArea();
        const Area* footer = all[i]->getFirstFooterRowArea();
        ASSERT_TRUE(header && footer) << "fragment " << i + 1;
        // Index 1 is the header's after side, and index 0 in the next check the footer's before
        // side. The wider of two meeting borders wins: 3pt over 1pt, and 20pt over 1pt where row
        // 30 is above the footer.
        EXPECT_FLOAT_EQ(orZeroForTest(firstCellOf(header)->getCellBorders().width[1]), 3.0f) << "fragment " << i + 1;
        EXPECT_FLOAT_EQ(orZeroForTest(firstCellOf(footer)->getCellBorders().width[0]), last ? 20.0f : 3.0f)
            << "fragment " << i + 1;
        // A collapsed border adds half its width to the row on either side. The footer has a 12pt
        // line, half of the border above it and half of its own 1pt below: 12 + 10 + 0.5 = 22.5pt
        // in the last fragment, 12 + 1.5 + 0.5 = 14pt in the others.
        EXPECT_FLOAT_EQ(footer->storedBPDimRange().getLength(), last ? 12.0f + 10.0f + 0.5f : 12.0f + 1.5f + 0.5f)
            << "fragment " << i + 1;
        // The rows stand one below the other after growing.
        const TableRowArea* previous = nullptr;
        for (Area* a = all[i]->getFirstRowArea(); a; a = a->getNextSiblingArea()) {
            const auto* row = kvCast<TableRowArea>(a);
            if (previous && row) {
                EXPECT_FLOAT_EQ(row->getRowPosition().getLength(),
                                previous->getRowPosition().getLength() + previous->storedBPDimRange().getLength())
                    << "fragment " << i + 1;
            }
            previous = row;
        }
    }
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

TEST(TableSplit, AWiderBorderAtTheCutGrowsTheLastRowOrTheFixedCellsSpanningIt)
{
    // Row 2 ends the first fragment; at the cut its cells meet the table's retained 10pt after
    // border instead of row 3's 1pt one: 4.5pt more below their content. Cell A spans rows 1
    // and 2 with a given height of 40pt.
    struct Case {
        const char* what;
        const char* row2;
        float row2Height;
        bool rowGrows;
    };
    // Trace for the first case: A takes 40pt and half of each 1pt border, 41pt. Row 1 has a 12pt
    // line and two such halves, 13pt, so 28pt are left for row 2. At the cut, half of 10pt
    // replaces half of 1pt, 4.5pt more, which makes 32.5pt. With 30pt given, the row keeps its
    // height.
    const Case cases[] = {
        // Rows 1 and 2 hold A's 40pt and its 1pt borders: row 2 is 28pt before the cut.
        {"the row grows, the cells reach its new end", "", 28.0f + 4.5f, true},
        {"a given height holds the row, the fixed spanning cell keeps its height",
         "block-progression-dimension='30pt'", 30.0f, false},
    };
    for (const Case& c : cases) {
        auto table = [&](const char* tableBorder) {
            return shortPage(std::string("<fo:table border-collapse='collapse' ") + tableBorder +
                             "><fo:table-column column-width='100pt' number-columns-repeated='2'/><fo:table-body>"
                             "<fo:table-row><fo:table-cell border='1pt solid black' number-rows-spanned='2' "
                             "block-progression-dimension='40pt'><fo:block>A</fo:block></fo:table-cell>"
                             "<fo:table-cell border='1pt solid black'><fo:block>B</fo:block></fo:table-cell></fo:table-row>"
                             "<fo:table-row " + c.row2 + "><fo:table-cell border='1pt solid black'><fo:block>C</fo:block>"
                             "</fo:table-cell></fo:table-row>"
                             "<fo:table-row><fo:table-cell border='1pt solid black'><fo:block>D</fo:block></fo:table-cell>"
                             "</fo:table-row><fo:table-row><fo:table-cell border='1pt solid black'><fo:block>E</fo:block>"
                             "</fo:table-cell></fo:table-row></fo:table-body></fo:table>");
        };
        TableDocument plain = loadDocument(table(""));
        plain.format();
        TableDocument wide = loadDocument(table("border-after-style='solid' border-after-width.length='10pt' "
                                                "border-after-width.conditionality='retain'"));
        wide.format();
        const std::vector<TableArea*> before = fragments(plain), after = fragments(wide);
        ASSERT_GE(after.size(), 2u) << c.what;
        // Both tables must be cut after row 2 for the comparison to mean anything. Rows 1 and 2
        // take at least 41pt, and a third row of 13pt would bring 54pt into a 50pt room.
        ASSERT_EQ(cellsOf(after[0]), "A | B / C") << c.what;
        ASSERT_EQ(cellsOf(before[0]), "A | B / C") << c.what;
        const Area* row2 = after[0]->getRowArea(2);
        ASSERT_NE(row2, nullptr);
        EXPECT_FLOAT_EQ(row2->storedBPDimRange().getLength(), c.row2Height) << c.what;
        const TableCellArea* a = after[0]->getCellArea(1, 1);
        const TableCellArea* plainA = before[0]->getCellArea(1, 1);
        ASSERT_TRUE(a && plainA) << c.what;
        // A ends at the cut as well, since it spans row 2, and so meets the same 10pt border as
        // the cell beside it.
        EXPECT_FLOAT_EQ(orZeroForTest(a->getCellBorders().width[1]), 10.0f) << c.what;
        EXPECT_FLOAT_EQ(a->getBPDimRange().getLength(), plainA->getBPDimRange().getLength())
            << c.what << ": the wider border adds to the spanning cell, not to its content";
        if (!c.rowGrows)
            continue;
        // Row 2, column 2: column 1 of that row belongs to A, and the cell with C is the first one
        // that the row has itself.
        const TableCellArea* cell = after[0]->getCellArea(2, 2);
        ASSERT_NE(cell, nullptr);
        // The cell's place in the row, its content and its after border with padding have to add
        // up to the row's height; a cell left behind when the row grew would miss it.
        EXPECT_FLOAT_EQ(orZeroForTest(cell->getPosition(DRSide::BEFORE)) + cell->getBPDimRange().getLength() +
                            orZeroForTest(cell->getBorderPlusPadding(DRSide::AFTER)),
                        row2->storedBPDimRange().getLength())
            << c.what << ": the cell of row 2 reaches the row's end";
    }
}

// Each row of each fragment: its height and its cells' after widths, "|" between cells.
std::string rowHeightsAndAfterWidths(const TableArea* table)
{
    std::string out;
    for (Area* r = table->getFirstChildArea(); r; r = r->getNextSiblingArea()) {
        const TableRowArea* row = kvCast<TableRowArea>(r);
        if (!row)
            continue;
        // std::to_string prints six decimals, and the texts are compared as they are: a row of
        // 14pt with after widths 1 and 0 reads "14.000000: 1.000000 0.000000".
        out += (out.empty() ? "" : " / ") + std::to_string(row->storedBPDimRange().getLength()) + ":";
        for (Area* c = r->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            if (const TableCellArea* cell = kvCast<TableCellArea>(c))
                out += " " + std::to_string(orZeroForTest(cell->getCellBorders().width[1]));
        }
    }
    return out;
}

TEST(TableSplit, ARowMeetsTheWiderBorderOfTheRowBelowItInEveryLayout)
{
    // Every third row has a 4pt row border before it, the other rows' first cells 1pt or 3pt
    // ones: the row above takes the wider border and grows by half of it. A fixed table is
    // cut as its rows are laid out, an automatic one with bordered cells once finished; a
    // table that fits is not cut at all. All must agree.
    auto table = [](const char* layout, int rows) {
        std::string body;
        for (int i = 1; i <= rows; ++i) {
            // Row 3 has its row border of 4pt over its first cell's own 3pt. Rows without a row
            // border leave the second column bare, so the after width of the second cell above
            // them is 0.
            body += std::string("<fo:table-row") +
                    (i % 3 == 0 ? " border-before-style='solid' border-before-width='4pt'" : "") +
                    "><fo:table-cell border-before-style='solid' border-before-width='" + (i % 2 ? "3pt" : "1pt") +
                    "'><fo:block>r" + std::to_string(i) + "</fo:block></fo:table-cell><fo:table-cell><fo:block>x"
                    "</fo:block></fo:table-cell></fo:table-row>";
        }
        return document(std::string("<fo:table border-collapse='collapse' table-layout='") + layout +
                        "' width='200pt'><fo:table-column column-width='100pt' number-columns-repeated='2'/>"
                        "<fo:table-body>" + body + "</fo:table-body></fo:table>");
    };
    // Six rows stay under 100pt and fit in one fragment; forty do not, which brings the cuts in.
    for (const int rows : {6, 40}) {
        std::vector<std::string> got[2];
        for (int k = 0; k < 2; ++k) {
            TableDocument doc = loadDocument(table(k == 0 ? "fixed" : "auto", rows));
            doc.format();
            std::vector<TableArea*> tables;
            collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
            for (const TableArea* t : tables)
                got[k].push_back(rowHeightsAndAfterWidths(t));
        }
        ASSERT_FALSE(got[0].empty());
        EXPECT_EQ(got[0], got[1]) << rows << " rows";
        // One fragment for six rows, more than one for forty: this makes sure that a table without
        // cuts and one with them were both met. In the text compared next, row 2 has 4pt after
        // both of its cells, as a row border lies over the whole row.
        EXPECT_EQ(rows == 6, got[0].size() == 1u) << rows << " rows";
        // Row 1: 12pt, half its own 3pt and half of row 2's 1pt; row 2: half its 1pt and half
        // of row 3's 4pt row border.
        EXPECT_EQ(got[0][0].substr(0, got[0][0].find(" / ", got[0][0].find(" / ") + 3)),
                  "14.000000: 1.000000 0.000000 / 14.500000: 4.000000 4.000000")
            << rows << " rows";
    }
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

// Collects in tree order, a parent before its children, and goes on below a footnote that was
// taken. Footnote areas without an anchor are left out.
void collectFootnotes(KvNode* node, std::vector<FootnoteArea*>& out)
{
    for (KvNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (!child->isArea())
            continue;
        Area* area = static_cast<Area*>(static_cast<KvElement*>(child));
        if (FootnoteArea* note = kvCast<FootnoteArea>(area); note && note->getAnchor())
            out.push_back(note);
        collectFootnotes(area, out);
    }
}

TEST(TableSplit, ARowCitingAFootnoteKeptWithItMovesOnWithTheFootnote)
{
    // Row 10 cites a 120pt footnote kept with its citation: the footnote cannot stand under
    // ten rows on page 1, so the table breaks before row 10.
    std::string body;
    // Ten blocks of one 12pt line give the 120pt. Ten rows take another 120pt, 240pt in all where
    // 200pt are there.
    for (int i = 1; i <= 10; ++i)
        body += "<fo:block>n" + std::to_string(i) + "</fo:block>";
    std::string rows;
    for (int i = 1; i <= 30; ++i) {
        const std::string note = i == 10 ? "<fo:footnote qvr:footnote-keep='always' xmlns:qvr='urn:x-droengine:fo-extensions'>"
                                           "<fo:inline>F</fo:inline><fo:footnote-body>" + body + "</fo:footnote-body></fo:footnote>"
                                         : "";
        rows += "<fo:table-row><fo:table-cell><fo:block>r" + std::to_string(i) + note +
                "</fo:block></fo:table-cell></fo:table-row>";
    }
    TableDocument doc = loadDocument(
        document("<fo:table><fo:table-column column-width='100pt'/><fo:table-body>" + rows + "</fo:table-body></fo:table>"));
    doc.format();
    std::vector<TableArea*> tables;
    collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
    std::vector<FootnoteArea*> notes;
    collectFootnotes(doc.formatter->getAreaTree()->getAreaRoot(), notes);
    ASSERT_EQ(notes.size(), 1u);
    const Area* citingRow = nullptr;
    // The row is found by its first text. textOf stops at the first text area, which keeps the
    // citation's F out, and the text is compared in full, so r1 does not match.
    for (const TableArea* t : tables) {
        for (Area* r = t->getFirstRowArea(); r; r = r->getNextSiblingArea()) {
            if (kvCast<TableRowArea>(r) && textOf(r) == "r10")
                citingRow = r;
        }
    }
    ASSERT_NE(citingRow, nullptr);
    EXPECT_EQ(citingRow->getContainingPage(), notes[0]->getContainingPage());
    EXPECT_EQ(rowsOf(kvCast<TableArea>(citingRow->getParentArea())).rfind("r10", 0), 0u) << "row 10 starts its fragment";
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

TEST(TableSplit, AForcedBreakBetweenRowsActsInATableThatFitsItsPage)
{
    // Ten rows fit the page; the break before row 4 puts it at the top of a new column or page.
    struct Case {
        const char* what;
        const char* regionAttributes;
        const char* row3;
        const char* row4;
        int32_t page, column;
        int32_t pages;
    };
    // A column break moves row 4 to column 2 of the same page. A page break meeting a column break
    // takes the page. An odd-page break after page 1 has to pass over page 2, so the rows go on on
    // page 3 and three pages are counted, one of them without rows.
    const Case cases[] = {
        {"column", "column-count='2' column-gap='20pt'", "break-after='column'", "", 1, 2, 1},
        {"page after, column before", "column-count='2' column-gap='20pt'", "break-after='page'", "break-before='column'", 2, 1, 2},
        {"page after, odd page before", "", "break-after='page'", "break-before='odd-page'", 3, 1, 3},
    };
    for (const Case& c : cases) {
        std::string rows;
        for (int i = 1; i <= 10; ++i)
            rows += "<fo:table-row " + std::string(i == 3 ? c.row3 : i == 4 ? c.row4 : "") +
                    "><fo:table-cell><fo:block>" + std::to_string(i) + "</fo:block></fo:table-cell></fo:table-row>";
        TableDocument doc = loadDocument(
            "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set><fo:simple-page-master "
            "master-name='p' page-width='300pt' page-height='240pt'><fo:region-body margin='20pt' " +
            std::string(c.regionAttributes) +
            "/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'><fo:flow "
            "flow-name='xsl-region-body' font-family='DejaVu Sans' font-size='10pt' line-height='12pt'><fo:table>"
            "<fo:table-column column-width='100pt'/><fo:table-body>" + rows + "</fo:table-body></fo:table></fo:flow>"
            "</fo:page-sequence></fo:root>");
        doc.format();
        std::vector<TableArea*> tables;
        collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
        ASSERT_EQ(tables.size(), 2u) << c.what;
        EXPECT_EQ(rowsOf(tables[0]), "1 2 3") << c.what;
        EXPECT_EQ(rowsOf(tables[1]), range(4, 10)) << c.what;
        EXPECT_EQ(tables[1]->getAbsPageNumber(), c.page) << c.what;
        // The table stands in a viewport, and the viewport in the area that knows its column,
        // hence two steps up with a guard against null.
        const Area* flow = tables[1]->getParentArea() ? tables[1]->getParentArea()->getParentArea() : nullptr;
        ASSERT_NE(flow, nullptr) << c.what;
        EXPECT_EQ(flow->getColumnNumber(), c.column) << c.what;
        EXPECT_FLOAT_EQ(tables[1]->getParentArea()->getPosition(DRSide::BEFORE), 0.0f) << c.what << ": at the top";
        EXPECT_EQ(doc.formatter->getAreaTree()->getAreaRoot()->getChildCount(), static_cast<size_t>(c.pages)) << c.what;
    }
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

// The footnotes of each page in order, each checked to stand on the page of its citation.
std::vector<std::string> notesPerPage(const TableDocument& doc, const std::string& what)
{
    // One entry per page, in page order; a page without footnotes adds an empty string, so that
    // later entries keep their place.
    std::vector<std::string> perPage;
    KvNode* root = doc.formatter->getAreaTree()->getAreaRoot();
    for (KvNode* page = root->getFirstChild(); page; page = page->getNextSibling()) {
        if (!page->isArea())
            continue;
        std::vector<FootnoteArea*> notes;
        collectFootnotes(page, notes);
        std::string texts;
        for (const FootnoteArea* note : notes) {
            texts += (texts.empty() ? "" : " ") + textOf(note);
            EXPECT_EQ(note->getLastCitationFragment()->getContainingPage(), note->getContainingPage())
                << what << ": " << textOf(note) << " stands on the page of its citation";
            // Standing there, it is neither deferred nor continued from a note area before.
            EXPECT_FALSE(note->isDeferred()) << what << ": " << textOf(note);
            const Area* notesArea = note->getParentArea();
            EXPECT_TRUE(notesArea->isFirst() && notesArea->isLast()) << what << ": " << textOf(note);
        }
        perPage.push_back(texts);
    }
    return perPage;
}

TEST(TableSplit, AFootnoteOfARepeatedHeaderStandsOnThePageOfEachRepetition)
{
    // 40 rows under a header citing a footnote; row 16 cites another. The header's note is
    // placed again under each repetition that asks for it, on the repetition's own page, and
    // never pushes the row's note off the page of its row.
    struct Case {
        const char* what;
        const char* regionAttributes;
        const char* headerAttributes;
        std::vector<std::string> notesPerPage;
    };
    // Row 16 falls on page 2, so that page has two notes when the header's note comes again.
    // Without the repetition page 3 has none and gives an empty string. In two columns, row 16 is
    // already reached on page 1, and the header's note stands there once although the header shows
    // in both columns.
    const Case cases[] = {
        {"repeated", "", "", {"nH", "nH nB", "nH"}},
        {"switched off", "", "qvr:repeat-table-header='false'", {"nH", "nB", ""}},
        // Cut in column 1, the repetition in column 2 shares the page's note; cut in column 2,
        // the next page gets its own.
        {"two columns", "column-count='2' column-gap='20pt'", "", {"nH nB", "nH"}},
    };
    for (const Case& c : cases) {
        std::string rows;
        for (int i = 1; i <= 40; ++i) {
            const std::string note =
                i == 16 ? "<fo:footnote><fo:inline>B</fo:inline><fo:footnote-body><fo:block>nB</fo:block></fo:footnote-body></fo:footnote>"
                        : "";
            rows += "<fo:table-row><fo:table-cell><fo:block>r" + std::to_string(i) + note +
                    "</fo:block></fo:table-cell></fo:table-row>";
        }
        TableDocument doc = loadDocument(
            "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:qvr='urn:x-droengine:fo-extensions'>"
            "<fo:layout-master-set><fo:simple-page-master master-name='p' page-width='300pt' page-height='240pt'>"
            "<fo:region-body margin='20pt' " + std::string(c.regionAttributes) +
            "/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'><fo:flow "
            "flow-name='xsl-region-body' font-family='DejaVu Sans' font-size='10pt' line-height='12pt'><fo:table>"
            "<fo:table-column column-width='100pt'/><fo:table-header " + std::string(c.headerAttributes) +
            "><fo:table-row><fo:table-cell><fo:block>Head<fo:footnote><fo:inline>H</fo:inline><fo:footnote-body>"
            "<fo:block>nH</fo:block></fo:footnote-body></fo:footnote></fo:block></fo:table-cell></fo:table-row>"
            "</fo:table-header><fo:table-body>" + rows + "</fo:table-body></fo:table></fo:flow></fo:page-sequence></fo:root>");
        doc.format();
        EXPECT_EQ(notesPerPage(doc, c.what), c.notesPerPage) << c.what;
    }
}

TEST(TableSplit, FootnotesOfRepeatedHeadersOfNestedTablesStandOnEachPage)
{
    // An outer table's header cites oh; its one row holds a table of 30 rows under a header
    // citing ih. Both headers repeat on every page with their notes, once each: the trial
    // splits of the outer row that cut the inner table leave no copies behind.
    std::string rows;
    for (int i = 1; i <= 30; ++i)
        rows += "<fo:table-row><fo:table-cell><fo:block>r" + std::to_string(i) + "</fo:block></fo:table-cell></fo:table-row>";
    // The name serves as the citation and, with an n before it, as the note, so header("oh") cites
    // oh and its note reads noh.
    auto header = [](const std::string& name) {
        return "<fo:table-header><fo:table-row><fo:table-cell><fo:block>" + name + "<fo:footnote><fo:inline>" + name +
               "</fo:inline><fo:footnote-body><fo:block>n" + name +
               "</fo:block></fo:footnote-body></fo:footnote></fo:block></fo:table-cell></fo:table-row></fo:table-header>";
    };
    TableDocument doc = loadDocument(document(
        "<fo:table><fo:table-column column-width='200pt'/>" + header("oh") +
        "<fo:table-body><fo:table-row><fo:table-cell><fo:table><fo:table-column column-width='100pt'/>" + header("ih") +
        "<fo:table-body>" + rows + "</fo:table-body></fo:table></fo:table-cell></fo:table-row></fo:table-body></fo:table>"));
    doc.format();
    const std::vector<std::string> perPage = notesPerPage(doc, "nested");
    // A header repeats only where the table is cut: 30 rows take 360pt, so at least two pages are
    // needed.
    ASSERT_GE(perPage.size(), 2u);
    // The inner copy is made first, when the outer row is cut: the order within a page
    // follows when the copies were made.
    for (size_t i = 0; i < perPage.size(); ++i)
        EXPECT_TRUE(perPage[i] == "noh nih" || perPage[i] == "nih noh") << "page " << i + 1 << ": " << perPage[i];
}

TEST(TableSplit, AFootnoteOfARepeatedFooterStandsOnThePageOfEachRepetition)
{
    // 40 rows over a footer citing a footnote; rows 2, 16 and 33 cite one each. The footer
    // stands at the end of the whole table while the rows are laid out, yet its note belongs
    // to the page of each fragment's footer and never takes the rows' notes along.
    struct Case {
        const char* what;
        const char* tableAttributes;
        const char* footerAttributes;
        std::vector<std::string> notesPerPage;
    };
    // Repeated, pages 1 to 3 each lose three of their 16 lines to the footer, its note and a row's
    // note. That leaves 13 rows a page, 39 on three pages, and row 40 comes alone on a fourth,
    // where only nF stands. With the footer at the end only, page 1 takes 15 rows and one note, so
    // row 16 starts page 2.
    const Case cases[] = {
        {"repeated", "", "", {"nF n2", "nF n16", "nF n33", "nF"}},
        {"switched off", "", "qvr:repeat-table-footer='false'", {"nF n2", "n16", "n33"}},
        {"shown at the end only", "table-omit-footer-at-break='true'", "", {"n2", "n16", "n33 nF"}},
    };
    for (const Case& c : cases) {
        std::string rows;
        for (int i = 1; i <= 40; ++i) {
            const std::string n = std::to_string(i);
            const std::string note = i == 2 || i == 16 || i == 33
                                         ? "<fo:footnote><fo:inline>" + n + "</fo:inline><fo:footnote-body><fo:block>n" + n +
                                               "</fo:block></fo:footnote-body></fo:footnote>"
                                         : "";
            rows += "<fo:table-row><fo:table-cell><fo:block>r" + n + note + "</fo:block></fo:table-cell></fo:table-row>";
        }
        TableDocument doc = loadDocument(
            "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:qvr='urn:x-droengine:fo-extensions'>"
            "<fo:layout-master-set><fo:simple-page-master master-name='p' page-width='300pt' page-height='240pt'>"
            "<fo:region-body margin='20pt'/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence "
            "master-reference='p'><fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans' font-size='10pt' "
            "line-height='12pt'><fo:table " + std::string(c.tableAttributes) +
            "><fo:table-column column-width='100pt'/><fo:table-footer " + std::string(c.footerAttributes) +
            "><fo:table-row><fo:table-cell><fo:block>Foot<fo:footnote><fo:inline>F</fo:inline><fo:footnote-body>"
            "<fo:block>nF</fo:block></fo:footnote-body></fo:footnote></fo:block></fo:table-cell></fo:table-row>"
            "</fo:table-footer><fo:table-body>" + rows + "</fo:table-body></fo:table></fo:flow></fo:page-sequence></fo:root>");
        doc.format();
        // The strings follow the order of the note areas in the tree, not that of the lines above
        // them: nF comes before n2 though the footer stands below row 2.
        EXPECT_EQ(notesPerPage(doc, c.what), c.notesPerPage) << c.what;
    }
}

// A host pulls the first page: a fixed table standing in the flow has been cut by then, its
// later rows not yet laid out, whatever they hold; the tables cut once finished have every row
// laid out first.
TEST(TableSplit, AFixedTableIsCutWhileItsRowsAreLaidOut)
{
    // A specialRow of 0 matches no row, as the rows count from 1. firstPageAttributes comes last
    // and has a default, so that the cases without it can leave it out.
    struct Case {
        const char* what;
        std::string tableAttributes;
        std::string firstRowContent;
        int specialRow; // the row taking rowAttributes
        std::string rowAttributes;
        std::string firstPageWidth; // set: a sequence master whose first page has this width
        bool cutAtFirstPage; // cut while laid out when the first page comes
        bool cutAtEnd;
        std::string firstPageAttributes = "";
    };
    const std::string fixed = "table-layout='fixed' width='200pt'";
    const std::string inner = "<fo:table table-layout='fixed' width='50pt'><fo:table-body><fo:table-row><fo:table-cell>"
                              "<fo:block>i</fo:block></fo:table-cell></fo:table-row></fo:table-body></fo:table>";
    // In all cases but the last the cut happens while rows are laid out: the table's attributes,
    // borders, content in the first row and forced breaks do not stop it. Only a first page with
    // turned lines makes the table wait until it is finished.
    const Case cases[] = {
        {"fixed", fixed, "", 0, "", "", true, true},
        {"fixed, separate borders", fixed + " border-collapse='separate' border='1pt solid'", "", 0, "", "", true,
         true},
        {"automatic layout", "", "", 0, "", "", true, true},
        {"automatic layout, a collapsing border on the first row", "", "", 1, "border-top='1pt solid'", "", true,
         true},
        {"automatic layout, a collapsing border on a late row", "", "", 90, "border-top='1pt solid'", "", true,
         true},
        {"automatic layout, a padding on the first row", "", "", 1, "padding-top='1pt'", "", true, true},
        {"automatic layout, separate borders", "border-collapse='separate'", "", 0, "", "", true, true},
        {"automatic layout, separate borders, spaced, a border and a padding on the table and a row",
         "border-collapse='separate' border-spacing='2pt 3pt' border='1pt solid' padding='2pt'", "", 1,
         "border-top='1pt solid' padding-top='1pt'", "", true, true},
        {"collapsing border on the table", fixed + " border='1pt solid'", "", 0, "", "", true, true},
        {"automatic layout, a collapsing border on the table", "border='1pt solid'", "", 0, "", "", true, true},
        {"a footnote inside", fixed,
         "<fo:footnote><fo:inline>1</fo:inline><fo:footnote-body><fo:block>n</fo:block></fo:footnote-body></fo:footnote>",
         0, "", "", true, true},
        {"a table inside", fixed, inner, 0, "", "", true, true},
        {"a float inside", fixed,
         "<fo:float float='start'><fo:block-container width='20pt'><fo:block>f</fo:block></fo:block-container></fo:float>",
         0, "", "", true, true},
        {"a break to an odd page late", fixed, "", 90, "break-after='odd-page'", "", true, true},
        {"a break to an even page in the first row", fixed, "", 1, "break-before='even-page'", "", true, true},
        {"a break to the next page", fixed, "", 90, "break-after='page'", "", true, true},
        {"a first page of another height, of the same width", fixed, "", 0, "", "300pt", true, true},
        // A table keeps the widths it took at its start on every page, whatever they rest on:
        // its rows are the same on a page of any width.
        {"a first page of another width", fixed, "", 0, "", "280pt", true, true},
        {"a first page of another width, proportional columns", fixed, "", 0, "", "280pt", true, true},
        {"a first page of another width, a table width in percent", "table-layout='fixed' width='90%'", "", 0, "",
         "280pt", true, true},
        {"a first page of another width, an indent in percent", fixed + " margin-left='5%'", "", 0, "", "280pt",
         true, true},
        {"a first page of another width, automatic layout", "", "", 0, "", "280pt", true, true},
        // Turned lines lay the rows out another way.
        {"a first page turned", fixed, "", 0, "", "300pt", false, false, "reference-orientation='90'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string rows;
        for (int i = 1; i <= 120; ++i)
            rows += "<fo:table-row" + (i == c.specialRow ? " " + c.rowAttributes : std::string()) +
                    "><fo:table-cell><fo:block>r" + std::to_string(i) + (i == 1 ? c.firstRowContent : "") +
                    "</fo:block></fo:table-cell></fo:table-row>";
        // An empty width means that the plain page master serves all pages; otherwise the first
        // page gets a master of its own, 300pt high, and the rest use p.
        const bool sequenceMaster = !c.firstPageWidth.empty();
        // The case's own text decides the columns: one with "proportional" in it gets two columns
        // in the ratio 1 to 3, the others one of 100pt. Rewording that text therefore changes what
        // is laid out.
        const std::string columns = std::string(c.what).find("proportional") != std::string::npos
                                        ? "<fo:table-column column-width='proportional-column-width(1)'/>"
                                          "<fo:table-column column-width='proportional-column-width(3)'/>"
                                        : "<fo:table-column column-width='100pt'/>";
        const std::string masters =
            sequenceMaster ? "<fo:simple-page-master master-name='f' page-width='" + c.firstPageWidth +
                                 "' page-height='300pt' " + c.firstPageAttributes + "><fo:region-body margin='20pt'/></fo:simple-page-master>"
                                 "<fo:page-sequence-master master-name='s'><fo:single-page-master-reference "
                                 "master-reference='f'/><fo:repeatable-page-master-reference master-reference='p'/>"
                                 "</fo:page-sequence-master>"
                           : "";
        TableDocument doc = loadDocument(
            "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set><fo:simple-page-master "
            "master-name='p' page-width='300pt' page-height='240pt'><fo:region-body margin='20pt'/>"
            "</fo:simple-page-master>" + masters + "</fo:layout-master-set><fo:page-sequence master-reference='" +
            (sequenceMaster ? "s" : "p") + "'><fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans' "
            "font-size='10pt' line-height='12pt'><fo:table " + c.tableAttributes + ">" + columns +
            "<fo:table-body>" + rows + "</fo:table-body></fo:table></fo:flow></fo:page-sequence>"
            "</fo:root>");
        doc.formatter->startFormatting();
        Area* first = nullptr;
        // A call may come back without a page, so up to 20 are made. Queued errors are taken off
        // after each one, and none is left pending when the next call is made.
        for (int pulls = 0; pulls < 20 && !first; ++pulls) {
            first = doc.formatter->nextPage();
            while (doc.formatter->hasError())
                doc.formatter->popError();
        }
        ASSERT_NE(first, nullptr);
        // The index starts at 0 and there is no header here, so 119 is row 120, the last.
        const FObject* last = doc.find(KN_table_row, 119);
        ASSERT_NE(last, nullptr);
        // A last row not yet formatted when page 1 is out shows that the table was cut on the way;
        // a table cut once finished would have it formatted by now.
        EXPECT_EQ(!last->hasNodeFlag(FOFlag::formatted), c.cutAtFirstPage);
        EXPECT_EQ(doc.table()->isCutWhileLaidOut(), c.cutAtFirstPage);
        // Either way every row ends up on a page, once.
        doc.format();
        EXPECT_EQ(doc.table()->isCutWhileLaidOut(), c.cutAtEnd);
        std::vector<TableArea*> tables;
        collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
        std::string all;
        std::set<const Area*> pagesHeld;
        size_t held = 0;
        for (const TableArea* t : tables) {
            // A table nested in a row is a table area too; its rows would put extra texts into the
            // list.
            if (t->getFOTable() != doc.table())
                continue;
            all += (all.empty() ? "" : " ") + rowsOf(t);
            pagesHeld.insert(t->getContainingPage());
            ++held;
        }
        // One fragment a page: none left in columns of a page never made.
        EXPECT_EQ(pagesHeld.size(), held);
        std::string expected;
        for (int i = 1; i <= 120; ++i)
            expected += (i == 1 ? "r" : " r") + std::to_string(i);
        // Joining the fragments and comparing the whole text finds a row that is missing, doubled
        // or out of order.
        EXPECT_EQ(all, expected);
    }
}

// Rows laid out into a fragment that the cut while laid out opened again stand as the rows a
// finished table's cut moves: a table inside them takes its end position in its cell. The
// table's first fragment keeps the rows laid out before any cut as they are.
TEST(TableSplit, ATableInsideRowsLaidOutAfterACutStandsAtItsPlaceInItsCell)
{
    // At 16 rows a page the inner table in row 50 comes on page 4, whose rows begin at 49.
    std::string rows;
    for (int i = 1; i <= 60; ++i)
        rows += "<fo:table-row><fo:table-cell><fo:block>r" + std::to_string(i) +
                "</fo:block></fo:table-cell><fo:table-cell><fo:block>" +
                (i == 50 ? "<fo:table table-layout='fixed' width='60pt'><fo:table-column column-width='60pt'/>"
                           "<fo:table-body>" + row("inner") + "</fo:table-body></fo:table>"
                         : std::string("b")) +
                "</fo:block></fo:table-cell></fo:table-row>";
    TableDocument doc = loadDocument(document("<fo:table table-layout='fixed' width='200pt'><fo:table-column "
                                              "column-width='100pt' number-columns-repeated='2'/><fo:table-body>" +
                                              rows + "</fo:table-body></fo:table>"));
    doc.format();
    // The test is about rows laid out after such a cut, so a table cut once finished would show
    // nothing here.
    ASSERT_TRUE(doc.table()->isCutWhileLaidOut());
    std::vector<TableArea*> tables;
    collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
    const TableArea* innerTable = nullptr;
    for (const TableArea* t : tables)
        if (t->getFOTable() != doc.table())
            innerTable = t;
    ASSERT_NE(innerTable, nullptr);
    const Area* viewport = innerTable->getParentArea();
    EXPECT_EQ(textOf(viewport), "inner");
    // This makes sure that the inner table is past the first fragment, whose rows are treated
    // differently.
    EXPECT_GT(innerTable->getAbsPageNumber(), 1);
    // The cell is 100pt wide and the table 60pt, standing at the cell's start edge, which leaves
    // 40pt up to the end edge.
    EXPECT_NEAR(float(viewport->getPosition(DRSide::END)), 40.0f, KvLength::kTolerance);
}

// A float before the text in a late row of a long fixed table stands on its row's page alone:
// laid out in one piece, the table had filed the float on its first page, every page up to the
// float's got a before-float area for it, and in longer tables the float stood twice and
// those pages each lost a row to it.
TEST(TableSplit, ABeforeFloatInALateRowStandsOnceOnItsRowsPage)
{
    // Row 70 falls on page 5 at 16 rows a page, so four full pages come before the one with the
    // float.
    std::string rows;
    for (int i = 1; i <= 80; ++i)
        rows += row("r" + std::to_string(i) +
                    (i == 70 ? "<fo:float float='before'><fo:block>floated</fo:block></fo:float>" : std::string()));
    TableDocument doc = loadDocument(document("<fo:table table-layout='fixed' width='200pt'><fo:table-column "
                                              "column-width='100pt'/><fo:table-body>" + rows +
                                              "</fo:table-body></fo:table>"));
    doc.format();
    std::vector<const Area*> floats;
    std::set<int32_t> pagesWithFloatRoom;
    const Area* rowWithFloat = nullptr;
    // A std::function that captures itself by reference can call itself, as it is filled before
    // the first call. One walk gathers three things: the float areas, the pages with room for
    // floats, and the row.
    std::function<void(Area*)> walk = [&](Area* area) {
        for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            if (c->getAreaName() == KN_BeforeFloatArea)
                floats.push_back(c);
            if (c->getAreaName() == KN_BeforeFloatReferenceArea)
                pagesWithFloatRoom.insert(c->getAbsPageNumber());
            if (kvCast<TableRowArea>(c) && textOf(c) == "r70")
                rowWithFloat = c;
            walk(c);
        }
    };
    walk(doc.formatter->getAreaTree()->getAreaRoot());
    ASSERT_EQ(floats.size(), 1u);
    ASSERT_NE(rowWithFloat, nullptr);
    EXPECT_EQ(textOf(floats[0]), "floated");
    EXPECT_EQ(floats[0]->getAbsPageNumber(), rowWithFloat->getAbsPageNumber());
    // Comparing the set with one that holds a single page finds a float area on an earlier page as
    // well as one on a later page.
    EXPECT_EQ(pagesWithFloatRoom, std::set<int32_t>{rowWithFloat->getAbsPageNumber()});
    // Each page before the float's holds a full page of rows: 200pt of 12pt rows.
    std::vector<TableArea*> tables;
    collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
    ASSERT_GE(tables.size(), 4u);
    // Sixteen rows take 192pt, so the 12pt of a float on page 1 would push row 16 off it.
    EXPECT_EQ(rowsOf(tables[0]), "r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12 r13 r14 r15 r16");
}

} // namespace
} // namespace DroEngine::test

namespace DroEngine::test {
namespace {

// Pages alternate between two widths, and some follow one of the same width: the table is
// entered again on each page of another width and carried whole onto the others.
TEST(TableSplit, ALongTableOnPagesOfOtherWidthsKeepsEveryRowOnceAndFillsEachPage)
{
    struct Case {
        const char* what;
        std::function<std::string(int)> cell; // content of body row i
        const char* tableAttributes;
        bool footer;
        bool fullPages; // every fragment but the last takes as many rows as its page holds
    };
    const auto number = [](int i) { return std::to_string(i); };
    // fullPages is true for the plain rows alone: in the other cases borders or a note take room
    // that a count of 12pt lines does not cover.
    const Case cases[] = {
        {"plain rows", number, "", false, true},
        {"collapsed borders, footer at the end only", number,
         "border-collapse='collapse' border='1pt solid black' table-omit-footer-at-break='true'", true, false},
        {"a footnote below", [](int i) {
             return std::to_string(i) + (i == 90 ? "<fo:footnote><fo:inline>*</fo:inline><fo:footnote-body>"
                                                   "<fo:block>Note</fo:block></fo:footnote-body></fo:footnote>"
                                                 : "");
         },
         "", false, false},
    };
    const int rows = 144;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body;
        for (int i = 1; i <= rows; ++i)
            body += "<fo:table-row><fo:table-cell><fo:block>" + c.cell(i) + "</fo:block></fo:table-cell></fo:table-row>";
        std::string masters;
        // Each letter is the master of one page: w is 300pt wide, n 200pt. From page 1 to 2 the
        // width changes, from 2 to 3 and 4 to 5 it stays, from 5 to 6 it changes again, so both
        // ways of going on occur, in runs of different length. After the twelfth page w repeats.
        for (const char m : std::string("wnnwwnwnnnww"))
            masters += "<fo:single-page-master-reference master-reference='" + std::string(1, m) + "'/>";
        TableDocument doc = loadDocument(
            "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
            "<fo:simple-page-master master-name='w' page-width='300pt' page-height='240pt'><fo:region-body "
            "margin='20pt'/></fo:simple-page-master><fo:simple-page-master master-name='n' page-width='200pt' "
            "page-height='240pt'><fo:region-body margin='20pt'/></fo:simple-page-master>"
            "<fo:page-sequence-master master-name='s'>" +
            masters +
            "<fo:repeatable-page-master-reference master-reference='w'/></fo:page-sequence-master>"
            "</fo:layout-master-set><fo:page-sequence master-reference='s'><fo:flow flow-name='xsl-region-body' "
            "font-family='DejaVu Sans' font-size='10pt' line-height='12pt'><fo:table width='100%' " +
            std::string(c.tableAttributes) +
            "><fo:table-column column-width='proportional-column-width(1)'/><fo:table-header>" + row("Head") +
            "</fo:table-header>" + (c.footer ? "<fo:table-footer>" + row("Foot") + "</fo:table-footer>" : "") +
            "<fo:table-body>" + body + "</fo:table-body></fo:table><fo:block>After</fo:block></fo:flow>"
            "</fo:page-sequence></fo:root>");
        doc.format();
        EXPECT_TRUE(doc.takeMessages().empty());
        std::vector<TableArea*> tables;
        collectTables(doc.formatter->getAreaTree()->getAreaRoot(), tables);
        ASSERT_GT(tables.size(), 8u);
        std::string all;
        for (size_t i = 0; i < tables.size(); ++i) {
            const TableArea* t = tables[i];
            // Fragment i stands on page i + 1: no page is passed over and none holds two
            // fragments.
            EXPECT_EQ(t->getAbsPageNumber(), int32_t(i + 1));
            std::string own = rowsOf(t);
            // The header is repeated in each case; it is tested here, then taken off together with
            // the footer's mark so that the bare numbers can be joined to one list.
            EXPECT_EQ(own.rfind("H ", 0), 0u) << "fragment " << i + 1 << ": " << own;
            for (const std::string& edge : {std::string("H "), std::string(" F")})
                if (const size_t at = own.find(edge); at != std::string::npos)
                    own.erase(at, edge.size());
            all += (all.empty() ? "" : " ") + own;
            if (c.fullPages && i + 1 < tables.size()) {
                // Measured on the viewport around the table. Header and 15 rows make 192pt: not
                // above 200pt, while one more row would give 204pt. With 14 rows the height would
                // be 180pt, and the 192pt with one more would not pass the second check.
                const float height = float(t->getParentArea()->getBPDim());
                EXPECT_LE(height, 200.0f + KvLength::kTolerance) << "fragment " << i + 1;
                EXPECT_GT(height + 12.0f, 200.0f + KvLength::kTolerance) << "fragment " << i + 1 << " takes a row more";
            }
        }
        EXPECT_EQ(all, range(1, rows));
        if (c.footer) {
            const std::string last = rowsOf(tables.back());
            EXPECT_EQ(last.substr(last.size() - 2), " F");
        }
        // The block after the table follows its last fragment, once.
        const Area* viewport = tables.back()->getParentArea();
        const Area* after = viewport ? viewport->getNextSiblingArea() : nullptr;
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(textOf(after), "After");
        // Nothing may follow it: a block laid out a second time when the table was entered again
        // would stand here.
        EXPECT_EQ(after->getNextSiblingArea(), nullptr);
    }
}

// A footnote cited in a row that the cut carries to page 2 stands on its citation's page and
// is not deferred, whether the table is cut while its rows are laid out or once finished.
TEST(TableSplit, AFootnoteOfARowTheCutCarriesOnIsNotDeferred)
{
    struct Case {
        const char* name;
        const char* attributes;
        bool cutWhileLaidOut;
        std::vector<int> notedRows;
        bool firstPageTurned = false;
    };
    const char* const collapsed =
        "table-layout='fixed' width='200pt' border-collapse='collapse' border='1pt solid black'";
    const char* const separate = "border-collapse='separate' border='1pt solid black'";
    // In a plain table of 16 rows a page, row 20 is on page 2. With one line lost to its note that
    // page ends at row 31, so row 36 comes on page 3.
    const Case cases[] = {
        {"fixed", "table-layout='fixed' width='200pt'", true, {20, 36}},
        {"automatic", "", true, {20, 36}},
        // Page 1 keeps no note: no footnote area is left there.
        {"automatic, only the carried row's note", "", true, {36}},
        {"collapsed border on the table", collapsed, true, {20, 36}},
        {"automatic, separate border", separate, true, {20, 36}},
        // Turned lines on the first page keep the cut once finished.
        {"automatic, a first page turned", "", false, {20, 36}, true},
        {"automatic, a first page turned, only the carried row's note", separate, false, {36}, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::string rows;
        for (int i = 1; i <= 40; ++i)
            rows += row("r" + std::to_string(i) +
                        (std::count(tc.notedRows.begin(), tc.notedRows.end(), i) ? "<fo:footnote><fo:inline>*</fo:inline><fo:footnote-body><fo:block>n" +
                                                  std::to_string(i) + "</fo:block></fo:footnote-body></fo:footnote>"
                                            : std::string()));
        std::string text = document(std::string("<fo:table ") + tc.attributes +
                                    "><fo:table-column column-width='100pt'/><fo:table-body>" + rows +
                                    "</fo:table-body></fo:table>");
        // The turned page is 240pt wide and 300pt high, the other way round from master p, so its
        // turned content has the same room as on the other pages.
        if (tc.firstPageTurned) {
            // These closing tags occur once in the document, which makes them the place to put two
            // masters in: the turned one and the sequence. If document() were worded differently,
            // find would return npos and replace would throw.
            const std::string masters = "</fo:simple-page-master></fo:layout-master-set>";
            text.replace(text.find(masters), masters.size(),
                         "</fo:simple-page-master><fo:simple-page-master master-name='f' page-width='240pt' "
                         "page-height='300pt' reference-orientation='90'><fo:region-body margin='20pt'/></fo:simple-page-master>"
                         "<fo:page-sequence-master master-name='s'><fo:single-page-master-reference "
                         "master-reference='f'/><fo:repeatable-page-master-reference master-reference='p'/>"
                         "</fo:page-sequence-master></fo:layout-master-set>");
            // The search text runs on into the flow so that it finds the page sequence's reference
            // and not the one that the new sequence master makes to p.
            const std::string reference = "master-reference='p'><fo:flow";
            text.replace(text.find(reference), reference.size(), "master-reference='s'><fo:flow");
        }
        TableDocument doc = loadDocument(text);
        doc.format();
        ASSERT_EQ(doc.table()->isCutWhileLaidOut(), tc.cutWhileLaidOut);
        std::vector<const FootnoteArea*> notes;
        size_t noteAreas = 0;
        // Collects the notes and counts the areas that hold them. There is no test for an anchor
        // as in collectFootnotes, so each footnote area in the tree is counted, and a leftover one
        // would break the numbers below.
        std::function<void(Area*)> collect = [&](Area* area) {
            for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
                if (const auto* note = kvCast<FootnoteArea>(c))
                    notes.push_back(note);
                noteAreas += kvCast<FootnoteReferenceArea>(c) ? 1 : 0;
                collect(c);
            }
        };
        collect(doc.formatter->getAreaTree()->getAreaRoot());
        ASSERT_EQ(notes.size(), tc.notedRows.size());
        EXPECT_EQ(noteAreas, notes.size()); // the noted rows stand on pages of their own
        for (const FootnoteArea* note : notes) {
            // This name hides the document text from above. Note n20 belongs to row r20, so
            // dropping the first letter gives the number to look for.
            const std::string text = textOf(note);
            const Area* citation = nullptr;
            std::function<void(Area*)> find = [&](Area* area) {
                // Once the row is found the condition stops the loops on all levels, so the first
                // match in tree order is kept.
                for (Area* c = area->getFirstChildArea(); c && !citation; c = c->getNextSiblingArea()) {
                    if (kvCast<TableRowArea>(c) && textOf(c) == "r" + text.substr(1))
                        citation = c;
                    find(c);
                }
            };
            find(doc.formatter->getAreaTree()->getAreaRoot());
            ASSERT_NE(citation, nullptr) << text;
            EXPECT_EQ(note->getContainingPage(), citation->getContainingPage()) << text;
            EXPECT_FALSE(note->isDeferred()) << text;
            const Area* reference = note->getParentArea();
            // First and last at once: the area of this note neither continues one before it nor
            // goes on after.
            EXPECT_TRUE(reference->isFirst() && reference->isLast()) << text;
        }
    }
}
} // namespace
} // namespace DroEngine::test
