// Collapsed borders on the FO side: which border wins where two meet, the cells beside a cell
// and the tests that tell a side shared with one neighbour from one shared with several.
#include <gtest/gtest.h>

#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

using DroCommon::DRSide;

// The unnamed namespace keeps this type and start() apart from those of the same names in
// AutoLayoutTest.cpp, which sits in the same outer namespace.
struct Started {
    TableDocument doc;
    FOTable* table = nullptr;
};

// Starting the table places its cells in the grid, which the neighbour and edge tests below need.
// No areas are made, so borders are compared on the FOs alone.
Started start(const std::string& tableXml)
{
    Started s{loadInFlow(tableXml), nullptr};
    s.table = s.doc.table();
    s.table->resolveProperties(0);
    s.table->startFormatting();
    return s;
}

// Turns the names used in the case table into FOs. The header and the footer hold one row and one
// cell each, so index 2 is the body's row and also its first cell, and index 3 is the cell beside
// it. "column" is the first column, and an unknown name gives the table.
FObject* foOf(const TableDocument& doc, const std::string& which)
{
    // The header's and footer's rows and cells come first in the document.
    if (which == "cell")
        return doc.cell(2);
    if (which == "next")
        return doc.cell(3);
    if (which == "row")
        return doc.find(KN_table_row, 2);
    if (which == "body")
        return doc.find(KN_table_body);
    if (which == "header")
        return doc.find(KN_table_header);
    if (which == "footer")
        return doc.find(KN_table_footer);
    if (which == "column")
        return doc.find(KN_table_column);
    return doc.table();
}

TEST(CollapsedBorders, TheWinnerOfTwoBorders)
{
    // Every FO carries the same start border; the case may give the first body cell its own.
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        // Empty keeps the 2pt solid that the other FOs have. Width and style then tie, and the
        // kind of FO decides.
        const char* cellBorder;
        const char* tableAttributes;
        bool precedence;
        // 1 when a wins, -1 when b does.
        int expected;
    };
    // The ties rank the FOs as cell, row, body, header, footer, column, table. Style can overrule
    // width: hidden at 0.5pt beats 2pt solid, and none at 4pt loses to it. A precedence counts
    // only when the flag is set: the table's "force" then beats the cell's wider 3pt, as does its
    // 7, but a border of style none loses even with "force". In the last case the rounded corner
    // lets the table win a tie it would otherwise lose to the column.
    const Case cases[] = {
        {"the wider of two facing borders", "next", "cell", "1pt solid", "", false, 1},
        {"cell beats row", "cell", "row", "", "", false, 1},
        {"row beats body", "row", "body", "", "", false, 1},
        {"body beats header", "body", "header", "", "", false, 1},
        {"header beats footer", "header", "footer", "", "", false, 1},
        {"footer beats column", "footer", "column", "", "", false, 1},
        {"column beats table", "column", "table", "", "", false, 1},
        {"table loses to cell", "table", "cell", "", "", false, -1},
        {"hidden beats a wider border", "cell", "table", "0.5pt hidden", "", false, 1},
        {"none loses to a narrower border", "cell", "table", "4pt none", "", false, -1},
        {"a wider cell border without precedence", "cell", "table", "3pt solid",
         "border-start-precedence='force'", false, 1},
        {"a forced table border under precedence", "cell", "table", "3pt solid",
         "border-start-precedence='force'", true, -1},
        {"a higher precedence number", "table", "cell", "3pt solid", "border-start-precedence='7'", true, 1},
        {"none loses first even with precedence", "table", "cell", "3pt solid",
         "border-start-precedence='force' border-start-style='none'", true, -1},
        {"a decorated border wins at a tie", "table", "column", "",
         "qvr:border-top-left-radius='4pt'", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string border = "border-left='2pt solid'";
        const std::string cellBorder = *c.cellBorder ? std::string("border-left='") + c.cellBorder + "'" : border;
        const std::string cell = "<fo:table-cell " + border + "><fo:block>x</fo:block></fo:table-cell>";
        // The border under test is repeated on each FO that a case can name, so that a comparison
        // differs only in what the case changes.
        Started s = start("<fo:table border-collapse='collapse' " + border + " " + c.tableAttributes + ">" +
                          "<fo:table-column column-width='50pt' " + border + "/><fo:table-column column-width='50pt'/>"
                          "<fo:table-header " + border + "><fo:table-row>" + cell + "</fo:table-row></fo:table-header>"
                          "<fo:table-footer " + border + "><fo:table-row>" + cell + "</fo:table-row></fo:table-footer>"
                          "<fo:table-body " + border + "><fo:table-row " + border + ">"
                          "<fo:table-cell " + cellBorder + "><fo:block>x</fo:block></fo:table-cell>" + cell +
                          "</fo:table-row></fo:table-body></fo:table>");
        FObject* a = foOf(s.doc, c.a);
        FObject* b = foOf(s.doc, c.b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(FOTableCell::compareBorders(a, DRSide::START, b, DRSide::START, c.precedence, false, false),
                  c.expected);
        // Swapping the arguments has to flip the sign; otherwise the winner would depend on which
        // of the two FOs was asked first.
        EXPECT_EQ(FOTableCell::compareBorders(b, DRSide::START, a, DRSide::START, c.precedence, false, false),
                  -c.expected);
    }
}

TEST(CollapsedBorders, DiscardedBordersAtABreak)
{
    Started s = start("<fo:table border-collapse='collapse'><fo:table-body>"
                      "<fo:table-row border-top='1pt solid' border-before-width.conditionality='retain'>"
                      "<fo:table-cell border-top='3pt solid'><fo:block>x</fo:block></fo:table-cell>"
                      "</fo:table-row></fo:table-body></fo:table>");
    FOTableCell* cell = s.doc.cell(0);
    FObject* row = s.doc.find(KN_table_row);
    // The cell's border (discarded by default) gives way to the row's retained one.
    EXPECT_EQ(FOTableCell::compareBorders(cell, DRSide::BEFORE, row, DRSide::BEFORE, false, true, true), -1);
    // The last two arguments say for each side whether a discardable border is dropped. With the
    // cell's turned off, its 3pt counts again and beats the row's 1pt.
    EXPECT_EQ(FOTableCell::compareBorders(cell, DRSide::BEFORE, row, DRSide::BEFORE, false, false, true), 1);
    // Both borders are discarded here, and -2 sets that apart from -1, where the second one wins.
    EXPECT_EQ(FOTableCell::compareBorders(cell, DRSide::BEFORE, cell, DRSide::BEFORE, false, true, true), -2);
    // A missing FO is discarded.
    EXPECT_EQ(FOTableCell::compareBorders(cell, DRSide::BEFORE, nullptr, DRSide::BEFORE, false, false, false), 1);
}

TEST(CollapsedBorders, ABorderWrittenAfterItWasComparedIsReadAgain)
{
    // Rows, groups, columns and the table keep what was read of their borders: a write to
    // their properties while the walk is in them must be seen by the next comparison.
    Started s = start("<fo:table border-collapse='collapse'><fo:table-body><fo:table-row border-left='2pt solid'>"
                      "<fo:table-cell border-left='1pt solid'><fo:block>x</fo:block></fo:table-cell>"
                      "</fo:table-row></fo:table-body></fo:table>");
    FOTableCell* cell = s.doc.cell(0);
    FObject* row = s.doc.find(KN_table_row);
    // Marks the row and all its ancestors as being formatted, the state the walk leaves them in
    // while it is inside the table.
    for (FObject* fo = row; fo; fo = fo->getParentFO())
        fo->setNodeFlag(FOFlag::beingFormatted, true);
    // This first comparison matters for more than its result: it makes the row's 2pt border be
    // read, so that there is an earlier reading for the write below to replace.
    EXPECT_EQ(FOTableCell::compareBorders(cell, DRSide::START, row, DRSide::START, false, false, false), -1);
    row->setPropertyValue(FPName(KN_border_start_width), KvValue(KvLength(0.5f)));
    // The row's border is now 0.5pt against the cell's 1pt, so the winner changes. A kept 2pt
    // would still give -1.
    EXPECT_EQ(FOTableCell::compareBorders(cell, DRSide::START, row, DRSide::START, false, false, false), 1);
}

// Column 1: a cell spanning rows 1 and 2; column 2: a cell in each row, with the given start
// borders.
Started spanBeside(const std::string& first, const std::string& second)
{
    // The second row has a single cell, which the span pushes into column 2. The grid is then the
    // span at rows 1 and 2 of column 1, with the two other cells one above the other beside it.
    return start("<fo:table border-collapse='collapse'><fo:table-column column-width='40pt'/>"
                 "<fo:table-column column-width='40pt'/><fo:table-body>"
                 "<fo:table-row><fo:table-cell number-rows-spanned='2' border-right='1pt solid'><fo:block>a</fo:block>"
                 "</fo:table-cell><fo:table-cell border-left='" + first + "'><fo:block>b</fo:block></fo:table-cell>"
                 "</fo:table-row><fo:table-row><fo:table-cell border-left='" + second + "'><fo:block>c</fo:block>"
                 "</fo:table-cell></fo:table-row></fo:table-body></fo:table>");
}

TEST(CollapsedBorders, NeighboursAlongASide)
{
    Started s = spanBeside("2pt solid", "3pt dashed");
    FOTableCell* span = s.doc.cell(0);
    FOTableCell* b = s.doc.cell(1);
    FOTableCell* c = s.doc.cell(2);
    // The third argument drives a walk along the side: null asks for the first neighbour, a cell
    // for the one after it, and null comes back at the end. The span thus meets b, then c, then
    // nothing. Null on the first call, as on the start side below, means that no cell is there at
    // all.
    EXPECT_EQ(FOTableCell::getNeighbourCell(span, DRSide::END, nullptr, 0, 0), b);
    EXPECT_EQ(FOTableCell::getNeighbourCell(span, DRSide::END, b, 0, 0), c);
    EXPECT_EQ(FOTableCell::getNeighbourCell(span, DRSide::END, c, 0, 0), nullptr);
    EXPECT_EQ(FOTableCell::getNeighbourCell(span, DRSide::START, nullptr, 0, 0), nullptr);
    EXPECT_EQ(FOTableCell::getNeighbourCell(b, DRSide::START, nullptr, 0, 0), span);
    EXPECT_EQ(FOTableCell::getNeighbourCell(b, DRSide::AFTER, nullptr, 0, 0), c);
    EXPECT_EQ(FOTableCell::getNeighbourCell(c, DRSide::BEFORE, nullptr, 0, 0), b);
    EXPECT_EQ(FOTableCell::getNeighbourCell(span, DRSide::AFTER, nullptr, 0, 0), nullptr);

    // b touches only row 1 of the two rows the span covers, so the side is shared with more than
    // one cell. Seen from b, the span runs along the whole of its side and is not partial.
    EXPECT_TRUE(FOTableCell::isPartialNeighbour(span, DRSide::END, b, 0));
    EXPECT_FALSE(FOTableCell::isPartialNeighbour(b, DRSide::START, span, 0));
    // The neighbours differ because 2pt solid meets one half of the side and 3pt dashed the other.
    EXPECT_TRUE(FOTableCell::neighboursDiffer(span, DRSide::END, 0, 0));
    // Seen from the fragment that starts at row 2, the span covers only that row.
    EXPECT_FALSE(FOTableCell::isPartialNeighbour(span, DRSide::END, c, 2));
    // The last argument is the row where a fragment starts, 0 for the whole cell. From row 2 on, b
    // lies above the fragment, so the walk begins at c.
    EXPECT_EQ(FOTableCell::getNeighbourCell(span, DRSide::END, nullptr, 0, 2), c);

    Started same = spanBeside("2pt solid", "2pt solid");
    // There are still two neighbours, but with equal borders, so what counts is the borders and
    // not the number of cells.
    EXPECT_FALSE(FOTableCell::neighboursDiffer(same.doc.cell(0), DRSide::END, 0, 0));
}

TEST(CollapsedBorders, EdgesAndOpenSlots)
{
    Started s = spanBeside("2pt solid", "2pt solid");
    FOTableCell* span = s.doc.cell(0);
    FOTableCell* b = s.doc.cell(1);
    FOTableCell* c = s.doc.cell(2);
    // The span covers both rows of the only body, so it lies at the top and the bottom of the
    // table as well as at its start. Only its end side faces other cells.
    EXPECT_TRUE(FOTableCell::isAtTableEdge(span, DRSide::START));
    EXPECT_TRUE(FOTableCell::isAtTableEdge(span, DRSide::AFTER));
    EXPECT_TRUE(FOTableCell::isAtTableEdge(span, DRSide::BEFORE));
    EXPECT_FALSE(FOTableCell::isAtTableEdge(span, DRSide::END));
    EXPECT_TRUE(FOTableCell::isAtTableEdge(b, DRSide::END));
    EXPECT_FALSE(FOTableCell::isAtTableEdge(b, DRSide::AFTER));
    // c is in the last row of its group, while b stands above it within the same group.
    EXPECT_TRUE(FOTableCell::isAtRowGroupEdge(c, DRSide::AFTER));
    EXPECT_FALSE(FOTableCell::isAtRowGroupEdge(c, DRSide::BEFORE));
    // Both slots beside the span are filled, by b and c.
    EXPECT_FALSE(FOTableCell::hasOpenNeighbourSlot(span, DRSide::END, 0, 0));

    // A row with one cell of two leaves an empty slot under the first row's second cell.
    Started gap = start("<fo:table border-collapse='collapse'><fo:table-column column-width='40pt'"
                        " number-columns-repeated='2'/><fo:table-body>"
                        "<fo:table-row><fo:table-cell><fo:block>a</fo:block></fo:table-cell>"
                        "<fo:table-cell><fo:block>b</fo:block></fo:table-cell></fo:table-row>"
                        "<fo:table-row><fo:table-cell><fo:block>c</fo:block></fo:table-cell></fo:table-row>"
                        "</fo:table-body></fo:table>");
    // The slot at row 2, column 2 has no cell, so the side below b is open. Below the first cell
    // stands c, which closes that side.
    EXPECT_TRUE(FOTableCell::hasOpenNeighbourSlot(gap.doc.cell(1), DRSide::AFTER, 0, 0));
    EXPECT_FALSE(FOTableCell::hasOpenNeighbourSlot(gap.doc.cell(0), DRSide::AFTER, 0, 0));
}

TEST(CollapsedBorders, InsetAndOutsetInTheCollapsingModel)
{
    // Only the collapsing model replaces these styles, inset by groove and outset by ridge. The
    // run with separate borders checks that they are left alone there.
    for (const char* model : {"collapse", "separate"}) {
        SCOPED_TRACE(model);
        Started s = start(std::string("<fo:table border-collapse='") + model + "'><fo:table-body><fo:table-row>"
                          "<fo:table-cell border='1pt inset' border-end-style='outset'><fo:block>x</fo:block>"
                          "</fo:table-cell></fo:table-row></fo:table-body></fo:table>");
        KvPtr<Area> area = s.doc.formatter->getAreaTree()->createArea(KvName(KN_TableCellArea));
        auto* cell = kvCast<TableCellArea>(area.get());
        // The area starts with the cell's borders as they are on the FO, since the mapping works
        // on those held by the area.
        cell->getCellBorders() = s.doc.cell(0)->getBorders();
        s.table->mapCollapsedInsetOutset(cell);
        const bool collapsing = std::string(model) == "collapse";
        EXPECT_EQ(cell->getCellBorders().style[0], KvName(collapsing ? KN_groove : KN_inset));
        // Index 3 is the end side, the only one given outset; index 0 is one of the sides that
        // keep the inset of the shorthand.
        EXPECT_EQ(cell->getCellBorders().style[3], KvName(collapsing ? KN_ridge : KN_outset));
    }
}

} // namespace
} // namespace DroEngine::test
