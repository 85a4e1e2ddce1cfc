// The areas a formatted table makes: nesting and border model, row heights (spans, given
// heights, table heights, separations), cell geometry in both border models, row groups and
// the deferred footer, cells that start rows, the collapsing model's table adjustments, cell
// records read back from a saved tree, and table areas met outside a table.
#include <gtest/gtest.h>

#include <sstream>

#include "AreaTree.h"
#include "DRBorder.h"
#include "formatter/FContext.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

// A cell holding content of the given height.
std::string cell(int height, const std::string& attributes = "")
{
    // The block-container has a set height, so the expected row heights follow from plain sums and
    // don't depend on fonts or line heights.
    return "<fo:table-cell " + attributes + "><fo:block-container block-progression-dimension='" +
           std::to_string(height) + "pt'><fo:block/></fo:block-container></fo:table-cell>";
}

std::string row(const std::string& cells, const std::string& attributes = "")
{
    return "<fo:table-row " + attributes + ">" + cells + "</fo:table-row>";
}

// Both columns have fixed widths, so column 2 starts at 100pt and is 80pt wide when there is no
// separation.
std::string table(const std::string& content, const std::string& attributes = "")
{
    return "<fo:table " + attributes + "><fo:table-column column-width='100pt'/><fo:table-column column-width='80pt'/>" +
           content + "</fo:table>";
}

std::string body(const std::string& rows)
{
    return "<fo:table-body>" + rows + "</fo:table-body>";
}

// Walks depth first and adds an area before its descendants, which gives document order. It also
// descends into matches, so a table nested in a table is found after the outer one. The start node
// itself is not tested.
void collect(KvNode* node, KvNameEnum kind, std::vector<Area*>& out)
{
    for (KvNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        // Children that are not areas are passed over together with what is below them. The check
        // also has to come before the static casts, which verify nothing themselves.
        if (!child->isArea())
            continue;
        Area* area = static_cast<Area*>(static_cast<KvElement*>(child));
        if (area->getAreaName() == kind)
            out.push_back(area);
        collect(area, kind, out);
    }
}

// The areas of a kind in document order, after the whole job.
std::vector<Area*> areas(const TableDocument& doc, KvNameEnum kind)
{
    std::vector<Area*> out;
    collect(doc.formatter->getAreaTree()->getAreaRoot(), kind, out);
    return out;
}

// The index counts from zero over the whole document, nested tables included. Null means that
// there are too few areas of the kind or that the area is not a T, so callers assert before they
// use it.
template <class T>
T* nth(const TableDocument& doc, KvNameEnum kind, size_t index)
{
    const std::vector<Area*> all = areas(doc, kind);
    return index < all.size() ? kvCast<T>(all[index]) : nullptr;
}

// Runs the whole job. Keep the result in a local variable for as long as its areas are in use:
// areas() and nth() hand out raw pointers into its tree.
TableDocument formatted(const std::string& content)
{
    TableDocument doc = loadInFlow(content);
    doc.format();
    return doc;
}

// The cast is unchecked, so pass row areas only.
float positionOf(const Area* row)
{
    return static_cast<const TableRowArea*>(row)->getRowPosition().getLength();
}

TEST(TableAreas, NestViewportTableRowCellBlockWithTheBorderModel)
{
    struct Case {
        const char* collapse;
        bool viewportBorder;
    };
    // Both collapsing values behave alike here. The border belongs to the viewport in the separate
    // model and to the table area in the collapsing ones, so exactly one of the two can have it.
    for (const Case& c : {Case{"separate", true}, Case{"collapse", false}, Case{"collapse-with-precedence", false}}) {
        TableDocument doc = formatted(table(body(row(cell(10))), std::string("border-collapse='") + c.collapse + "'"));
        auto* viewport = nth<TableViewportArea>(doc, KN_TableViewportArea, 0);
        ASSERT_NE(viewport, nullptr) << c.collapse;
        // The levels are followed by first child instead of being looked up by kind, so that an
        // extra or missing level between viewport and cell fails the test.
        auto* tableArea = kvCast<TableArea>(viewport->getFirstChildArea());
        ASSERT_NE(tableArea, nullptr);
        Area* rowArea = tableArea->getFirstChildArea();
        ASSERT_TRUE(rowArea && kvCast<TableRowArea>(rowArea));
        Area* cellArea = rowArea->getFirstChildArea();
        ASSERT_TRUE(cellArea && kvCast<TableCellArea>(cellArea));
        ASSERT_TRUE(cellArea->getFirstChildArea() && cellArea->getFirstChildArea()->getAreaName() == KN_BlockViewportArea);
        EXPECT_EQ(viewport->canHaveBorder(), c.viewportBorder) << c.collapse;
        EXPECT_EQ(tableArea->canHaveBorder(), !c.viewportBorder) << c.collapse;
        EXPECT_FALSE(tableArea->canHaveBackground());
        EXPECT_EQ(tableArea->isBorderSeparate(), c.viewportBorder);
        EXPECT_EQ(viewport->getBPDim(), 10.0f) << "the viewport takes the table's height";
    }
}

TEST(TableAreas, RowsTakeTheirHeightsFromTheCellsThatEndInThem)
{
    // Positions and heights hold one entry per row in document order; a position is measured from
    // the top of the table area, in points.
    struct Case {
        const char* what;
        std::string fo;
        std::vector<float> positions, heights;
        float tableHeight;
    };
    const std::string twoRows = row(cell(12)) + row(cell(12));
    // A spanning cell counts in the last row it spans. With 35pt over a 10pt row, 25pt are left
    // for the second row, more than its own 12pt; with 15pt over a 20pt row nothing is left and
    // the 12pt stand. A given cell height of 40pt leaves 30pt. A taller table keeps its rows at
    // 12pt and has the excess below them, and a shorter one still holds its 24pt of rows.
    // Separations stand before, between and after the rows: 4 + 12 + 4 + 12 + 4 = 36.
    const std::vector<Case> cases = {
        {"tallest cell", table(body(row(cell(10) + cell(25)))), {0}, {25}, 25},
        {"row height given", table(body(row(cell(10) + cell(25), "block-progression-dimension='40pt'"))), {0}, {40}, 40},
        {"span adds what exceeds the first row",
         table(body(row(cell(10) + cell(35, "number-rows-spanned='2'")) + row(cell(12)))), {0, 10}, {10, 25}, 35},
        {"span within the rows", table(body(row(cell(20) + cell(15, "number-rows-spanned='2'")) + row(cell(12)))),
         {0, 20}, {20, 12}, 32},
        {"spanning cell of a given height",
         table(body(row(cell(10) + cell(5, "number-rows-spanned='2' block-progression-dimension='40pt'")) + row(cell(12)))),
         {0, 10}, {10, 30}, 40},
        {"table taller than its rows", table(body(twoRows), "block-progression-dimension='100pt'"), {0, 12}, {12, 12}, 100},
        {"table shorter than its rows", table(body(twoRows), "block-progression-dimension='10pt'"), {0, 12}, {12, 12}, 24},
        {"block separation", table(body(twoRows), "border-collapse='separate' border-separation='4pt'"), {4, 20}, {12, 12}, 36},
        {"no rows", "<fo:table><fo:table-column column-width='10pt'/><fo:table-body/></fo:table>", {}, {}, 0},
    };
    for (const Case& c : cases) {
        TableDocument doc = formatted(c.fo);
        const std::vector<Area*> rows = areas(doc, KN_TableRowArea);
        // The expected vectors are indexed by row below, so a wrong number of rows has to stop the
        // test here.
        ASSERT_EQ(rows.size(), c.positions.size()) << c.what;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_FLOAT_EQ(positionOf(rows[i]), c.positions[i]) << c.what << " row " << i;
            // A row's place is kept as its row position and as its position on the before side;
            // the two must agree.
            EXPECT_FLOAT_EQ(rows[i]->getPosition(DRSide::BEFORE), c.positions[i]) << c.what << " row " << i;
            EXPECT_FLOAT_EQ(rows[i]->getBPDim(), c.heights[i]) << c.what << " row " << i;
        }
        auto* tableArea = nth<TableArea>(doc, KN_TableArea, 0);
        ASSERT_NE(tableArea, nullptr) << c.what;
        EXPECT_FLOAT_EQ(tableArea->getBPDim(), c.tableHeight) << c.what;
        // The parent is the viewport, which has to follow the table's height in each case,
        // including a given height and a table with no rows.
        EXPECT_FLOAT_EQ(tableArea->getParentArea()->getBPDim(), c.tableHeight) << c.what;
    }
}

TEST(TableAreas, CellsSpanningRowsFillTheRowsTheySpan)
{
    // The spanning cell's 5pt of content does not set its height: it fills both rows, 10 + 12 =
    // 22pt. The first row stays at 10pt because the spanning cell is not counted in it.
    TableDocument doc = formatted(table(body(row(cell(10) + cell(5, "number-rows-spanned='2'")) + row(cell(12)))));
    auto* spanning = nth<TableCellArea>(doc, KN_TableCellArea, 1);
    ASSERT_NE(spanning, nullptr);
    EXPECT_FLOAT_EQ(spanning->getBPDim(), 22.0f);
    EXPECT_EQ(spanning->getRowspan(), 2);
    // Cell 2 in document order is the only cell of the second row, so it has that row's 12pt
    // alone.
    EXPECT_FLOAT_EQ(nth<TableCellArea>(doc, KN_TableCellArea, 2)->getBPDim(), 12.0f);
    // The block after the table starts below it.
    const std::vector<Area*> viewports = areas(doc, KN_TableViewportArea);
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_FLOAT_EQ(viewports[0]->getBPDim(), 22.0f);
}

TEST(TableAreas, CellsStandAtTheirColumnsInsideTheirBorderAndPadding)
{
    // Only the start and before sides get edges, 2pt of border and 3pt of padding each, so the end
    // and after sides add nothing to the sums.
    const std::string borders = "border-start-width='2pt' border-start-style='solid' padding-start='3pt' "
                                "border-before-width='2pt' border-before-style='solid' padding-before='3pt'";
    struct Case {
        const char* collapse;
        float start, width, before;
    };
    // The collapsing model counts half the border in the cell: 1 + 3 = 4pt, which puts the content
    // at 100 + 4 and leaves 80 - 4 = 76pt. The separate model counts all of it: 2 + 3 = 5pt,
    // giving 105 and 75. The before side follows the same rule.
    for (const Case& c : {Case{"collapse", 104, 76, 4}, Case{"separate", 105, 75, 5}}) {
        TableDocument doc = formatted(table(body(row(cell(10) + cell(10, borders))), std::string("border-collapse='") + c.collapse + "'"));
        auto* second = nth<TableCellArea>(doc, KN_TableCellArea, 1);
        ASSERT_NE(second, nullptr) << c.collapse;
        EXPECT_EQ(second->getTableColumnNumber(), 2);
        EXPECT_FLOAT_EQ(second->getPosition(DRSide::START), c.start) << c.collapse;
        EXPECT_FLOAT_EQ(second->getIPDim(), c.width) << c.collapse;
        EXPECT_FLOAT_EQ(second->getBorderPlusPadding(DRSide::BEFORE), c.before) << c.collapse;
        EXPECT_FLOAT_EQ(second->getPosition(DRSide::BEFORE), c.before) << c.collapse;
        // The record stands on the area as traits.
        EXPECT_EQ(second->getTrait(FPName(KN_border_start_style)).getNameValue(), KvName(KN_solid));
        EXPECT_FLOAT_EQ(second->getTrait(FPName(KN_padding_start)).getLengthValue(), 3.0f);
        // The row grows by the cell's edges.
        EXPECT_FLOAT_EQ(second->getParentArea()->getBPDim(), 10.0f + c.before) << c.collapse;
    }
    // Padding specified on a row must not reach its area, neither as a trait nor through
    // getPadding(); otherwise it would shift the cells in the row.
    TableDocument padded = formatted(table(body(row(cell(10), "padding-before='5pt'"))));
    Area* rowArea = nth<Area>(padded, KN_TableRowArea, 0);
    ASSERT_NE(rowArea, nullptr);
    EXPECT_FLOAT_EQ(rowArea->getTrait(FPName(KN_padding_before)).getLengthValue(), 0.0f);
    EXPECT_FLOAT_EQ(rowArea->getPadding(DRSide::BEFORE), 0.0f);
}

TEST(TableAreas, CellEdgesAndTableEdges)
{
    // One repeated element makes three columns of 50pt. The first row has a cell in column 1 and
    // one over columns 2-3, the second row three single cells.
    TableDocument doc = formatted(
        "<fo:table><fo:table-column column-width='50pt' number-columns-repeated='3'/>" +
        body(row(cell(10) + cell(10, "number-columns-spanned='2'")) + row(cell(10) + cell(10) + cell(10))) + "</fo:table>");
    auto* first = nth<TableCellArea>(doc, KN_TableCellArea, 0);
    auto* wide = nth<TableCellArea>(doc, KN_TableCellArea, 1);
    // Document order counts through the rows: cells 0 and 1 are in the first row and 2 to 4 in the
    // second, so 3 is the middle one there.
    auto* middle = nth<TableCellArea>(doc, KN_TableCellArea, 3);
    ASSERT_TRUE(first && wide && middle);
    EXPECT_TRUE(first->isAtTableEdge(DRSide::START));
    EXPECT_TRUE(first->isAtTableEdge(DRSide::BEFORE));
    EXPECT_FALSE(first->isAtTableEdge(DRSide::AFTER));
    // The wide cell starts in column 2 but reaches the end edge through its span, and its width is
    // 2 x 50pt.
    EXPECT_TRUE(wide->isAtTableEdge(DRSide::END));
    EXPECT_FLOAT_EQ(wide->getIPDim(), 100.0f);
    EXPECT_FALSE(middle->isAtTableEdge(DRSide::START) || middle->isAtTableEdge(DRSide::END));
    EXPECT_TRUE(middle->isAtTableEdge(DRSide::AFTER));
    EXPECT_TRUE(first->getContentBaseline().getLength().isNaN()) << "a cell without lines has no baseline";
    auto* tableArea = nth<TableArea>(doc, KN_TableArea, 0);
    // Rows and columns are counted from 1 here. Column 3 of the first row is covered by the cell
    // that starts in column 2, and row 3 is past the last row, so it gives null.
    EXPECT_EQ(tableArea->getCellArea(1, 3), wide) << "a spanned column finds its cell";
    EXPECT_EQ(tableArea->getCellArea(3, 1), nullptr);
    // The last row is complete as its cells fill all three columns.
    EXPECT_TRUE(tableArea->hasCompleteLastRow());
}

// Header and footer rows are 12pt like the body rows they are mostly used with, so positions
// become multiples of 12. Each has a single cell and leaves the second column empty.
const std::string kHeader = "<fo:table-header>" + row(cell(12)) + "</fo:table-header>";
const std::string kFooter = "<fo:table-footer>" + row(cell(12)) + "</fo:table-footer>";

// Lists the direct children in the order they are stored, which can differ from the order in which
// they are displayed. Rows of nested tables are not included.
std::vector<KvName> groupsOf(const TableArea* tableArea)
{
    std::vector<KvName> out;
    for (Area* a = tableArea->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (const auto* r = kvCast<TableRowArea>(a))
            out.push_back(r->getRowGroupType());
    }
    return out;
}

TEST(TableAreas, RowGroupsArePlacedHeaderBodyFooter)
{
    const KvName h(KN_table_header), b(KN_table_body), f(KN_table_footer);
    // Without a break the setting must make no difference to the finished table: header at 0,
    // bodies at 12, 24 and 36, footer at 48, 60pt in all.
    for (const char* omit : {"false", "true"}) {
        TableDocument doc = formatted(
            table(kHeader + kFooter + body(row(cell(12)) + row(cell(12)) + row(cell(12))),
                  std::string("table-omit-footer-at-break='") + omit + "'"));
        auto* tableArea = nth<TableArea>(doc, KN_TableArea, 0);
        ASSERT_NE(tableArea, nullptr);
        EXPECT_EQ(groupsOf(tableArea), (std::vector<KvName>{h, b, b, b, f})) << omit;
        int i = 0;
        for (Area* a = tableArea->getFirstChildArea(); a; a = a->getNextSiblingArea(), ++i)
            EXPECT_FLOAT_EQ(positionOf(a), 12.0f * float(i)) << omit << " row " << i;
        EXPECT_FLOAT_EQ(tableArea->getBPDim(), 60.0f);
        EXPECT_TRUE(tableArea->isFooterLast());

        // While a table is filled its footer stands before the body: the body goes below the
        // footer's reserve unless the footer is omitted at breaks.
        tableArea->insertBefore(tableArea->getLastChildArea(), tableArea->getFirstBodyRowArea());
        EXPECT_FALSE(tableArea->isFooterLast());
        // With false as the first argument the footer stays where it is stored and only the
        // positions are worked out again. The later call with true puts it back at the end.
        tableArea->layoutRowGroups(false, false);
        // The header takes 12pt. A footer that is repeated at breaks reserves 12pt more, so the
        // body starts at 24; an omitted one reserves nothing and the body starts at 12.
        EXPECT_FLOAT_EQ(positionOf(tableArea->getFirstBodyRowArea()), std::string(omit) == "true" ? 12.0f : 24.0f) << omit;
        EXPECT_FLOAT_EQ(positionOf(tableArea->getFirstFooterRowArea()), 12.0f);
        // The last stored row is now a body row. Its next row in display order must still be the
        // footer, although the footer is stored before it.
        auto* lastBody = kvCast<TableRowArea>(tableArea->getLastRowArea());
        EXPECT_EQ(lastBody->getNextRowInDisplayOrder(), tableArea->getFirstFooterRowArea());
        tableArea->layoutRowGroups(true, false);
        EXPECT_EQ(groupsOf(tableArea), (std::vector<KvName>{h, b, b, b, f})) << omit;
    }
}

TEST(TableAreas, AFooterOmittedAtBreaksIsFormattedAfterTheBodies)
{
    const KvName h(KN_table_header), b(KN_table_body), f(KN_table_footer);
    // The inner table holds back a footer of its own while the outer one is still waiting, so the
    // two deferred footers must not be mixed up. Its height is 12 + 5 + 12 = 29pt.
    const std::string inner = table(kHeader + kFooter + body(row(cell(5))), "table-omit-footer-at-break='true'");
    const std::string outer =
        table(kHeader + kFooter + body(row(cell(12))) + body(row("<fo:table-cell>" + inner + "</fo:table-cell>")),
              "table-omit-footer-at-break='true'");
    TableDocument doc = formatted(outer);
    const std::vector<Area*> tables = areas(doc, KN_TableArea);
    // The outer table area comes first, since an area is collected before its descendants.
    ASSERT_EQ(tables.size(), 2u);
    auto* outerArea = kvCast<TableArea>(tables[0]);
    auto* innerArea = kvCast<TableArea>(tables[1]);
    EXPECT_EQ(groupsOf(outerArea), (std::vector<KvName>{h, b, b, f}));
    EXPECT_EQ(groupsOf(innerArea), (std::vector<KvName>{h, b, f}));
    // The footer's rows come once, last.
    EXPECT_EQ(areas(doc, KN_TableRowArea).size(), 7u);
    // The outer footer stands below the header, the first body and the second body, whose row is
    // as high as the inner table: 12 + 12 + 29 = 53pt.
    EXPECT_FLOAT_EQ(positionOf(outerArea->getLastRowArea()), 12.0f + 12.0f + 29.0f);
    // The flag sits in the formatter's context, outside either table, and has to be down again
    // when the job is done.
    EXPECT_FALSE(doc.formatter->getFContext()->tables.tableFlag);
}

TEST(TableAreas, CellsDirectlyInABodyStartAndEndRows)
{
    // No fo:table-row is given. The second cell closes its row by ends-row, the third therefore
    // opens a new one, and the end of the body closes that. Four cells make two rows.
    TableDocument doc = formatted(table(body(cell(10) + cell(10, "ends-row='true'") + cell(20) + cell(10))));
    const std::vector<Area*> rows = areas(doc, KN_TableRowArea);
    ASSERT_EQ(rows.size(), 2u);
    for (Area* r : rows) {
        int cells = 0;
        for (Area* c = r->getFirstChildArea(); c; c = c->getNextSiblingArea())
            cells += kvCast<TableCellArea>(c) ? 1 : 0;
        EXPECT_EQ(cells, 2);
    }
    // The rows get heights as if they had been written out: the first is 10pt high, the second
    // 20pt after its tallest cell.
    EXPECT_FLOAT_EQ(positionOf(rows[1]), 10.0f);
    EXPECT_FLOAT_EQ(rows[1]->getBPDim(), 20.0f);
    EXPECT_EQ(static_cast<TableRowArea*>(rows[1])->getTableRowNumber(), 2);
    // Column numbering starts again with each row, so the fourth cell stands in column 2 and not
    // 4.
    EXPECT_EQ(nth<TableCellArea>(doc, KN_TableCellArea, 3)->getTableColumnNumber(), 2);
}

TEST(TableAreas, TheCollapsingModelPullsTheTableAreaOutByHalfItsBorder)
{
    TableDocument doc = formatted(table(kHeader + body(row(cell(10))),
                                        "border-before-width='2pt' border-before-style='solid' "
                                        "border-start-width='2pt' border-start-style='solid'"));
    FOTable* fo = doc.table();
    // The width is read from the FO's property and not from an area: the table has a header to
    // repeat, so the border on the before side must not be discarded at a break.
    const LengthConditional width = readLengthConditional(fo->getPropertyValue(FPName(KN_border_before_width)), true);
    EXPECT_FLOAT_EQ(width.length, 2.0f);
    EXPECT_FALSE(width.discard) << "a repeated header keeps the table's before border";
    auto* tableArea = nth<TableArea>(doc, KN_TableArea, 0);
    ASSERT_NE(tableArea, nullptr);
    // Half of the 2pt border becomes a padding of -1pt, which pulls the area outwards. On the
    // before side the value is a compound, because it has to carry the discard flag along with the
    // length.
    const KvValue before = tableArea->getTrait(FPName(KN_padding_before));
    ASSERT_TRUE(before.isCompound());
    const LengthConditional padding = readLengthConditional(before, true);
    EXPECT_FLOAT_EQ(padding.length, -1.0f);
    EXPECT_FALSE(padding.discard);
    // The start side has no discard flag to carry, so its trait is a plain length.
    const KvValue start = tableArea->getTrait(FPName(KN_padding_start));
    EXPECT_FALSE(start.isCompound());
    EXPECT_FLOAT_EQ(start.getLengthValue(), -1.0f);

    // Naming only the inline component sets that direction to 6pt and leaves the block separation
    // at 0.
    TableDocument separate = formatted(table(body(row(cell(10))), "border-collapse='separate' "
                                                                  "border-separation.inline-progression-direction='6pt'"));
    EXPECT_FLOAT_EQ(separate.table()->getInlineSeparation(), 6.0f);
    EXPECT_FLOAT_EQ(separate.table()->getBlockSeparation(), 0.0f);
}

TEST(TableAreas, ACollapsingTableRoundsItsCornersThroughTheCellsAndRowsInThem)
{
    // The two radii differ and lie on opposite corners, so a radius handed to the wrong corner or
    // cell shows up in the values.
    const std::string radii = "qvr:border-top-left-radius='6pt' qvr:border-bottom-right-radius='4pt' "
                              "border='1pt solid black' ";
    const std::string content = body(row(cell(12) + cell(12)) + row(cell(12) + cell(12)));
    // Reads both radii of a corner through the output pair and turns them into floats, so that
    // they can be compared with R exactly.
    auto radius = [](Area* area, DRBorder::Corner corner) {
        std::pair<KvLength, KvLength> size;
        static_cast<DRBorder*>(area)->getBorderRadius(corner, size, KvLength(0.0f));
        return std::pair<float, float>(size.first, size.second);
    };
    using R = std::pair<float, float>;
    TableDocument doc = formatted(table(content, radii + "border-collapse='collapse'"));
    const std::vector<Area*> cells = areas(doc, KN_TableCellArea);
    const std::vector<Area*> rows = areas(doc, KN_TableRowArea);
    ASSERT_EQ(cells.size(), 4u);
    ASSERT_EQ(rows.size(), 2u);
    struct Case {
        Area* area;
        DRBorder::Corner corner;
        R expected;
    };
    // In a table of two by two, cell 0 and row 0 lie in the top left corner, cell 3 and row 1 in
    // the bottom right one. Each takes the table's radius for that corner alone; its other
    // corners, and the cells away from the two corners, stay at 0.
    for (const Case& c : {Case{cells[0], DRBorder::TOP_LEFT, {6, 6}}, Case{cells[1], DRBorder::TOP_LEFT, {0, 0}},
                          Case{cells[2], DRBorder::TOP_LEFT, {0, 0}}, Case{cells[3], DRBorder::BOTTOM_RIGHT, {4, 4}},
                          Case{cells[0], DRBorder::BOTTOM_RIGHT, {0, 0}}, Case{rows[0], DRBorder::TOP_LEFT, {6, 6}},
                          Case{rows[1], DRBorder::TOP_LEFT, {0, 0}}, Case{rows[1], DRBorder::BOTTOM_RIGHT, {4, 4}},
                          Case{rows[0], DRBorder::BOTTOM_RIGHT, {0, 0}}})
        EXPECT_EQ(radius(c.area, c.corner), c.expected) << (c.area->getAreaName() == KN_TableRowArea ? "row" : "cell") << " corner " << c.corner;

    // In the separate model cells keep their own corners: the table's radius is not theirs.
    TableDocument separate = formatted(table(content, radii + "border-collapse='separate'"));
    EXPECT_EQ(radius(areas(separate, KN_TableCellArea)[0], DRBorder::TOP_LEFT), R(0, 0));
}

TEST(TableAreas, ASavedTreeGivesEachCellItsWrittenRecord)
{
    KvPtr<AreaTree> tree(new AreaTree());
    // The tree is loaded from markup with no formatter and no table FO, so the record has to be
    // built from the attributes written on the cell.
    std::istringstream in(
        "<AreaRoot xmlns='urn:x-droengine:area-tree' version='301.4'><TableViewportArea border-collapse='separate'>"
        "<TableArea><TableRowArea><TableCellArea border-start-style='solid' border-start-width='2pt' "
        "border-start-color='#ff0000' padding-start='3pt' border-before-style='hidden' border-before-width='4pt'/>"
        "</TableRowArea></TableArea></TableViewportArea></AreaRoot>");
    tree->load(in);
    std::vector<Area*> cells;
    collect(tree->getAreaRoot(), KN_TableCellArea, cells);
    ASSERT_EQ(cells.size(), 1u);
    const TableCellBorders& record = static_cast<TableCellArea*>(cells[0])->getCellBorders();
    // Index 2 of the record is the start side and index 0 the before side.
    EXPECT_EQ(record.style[2], KvName(KN_solid));
    EXPECT_FLOAT_EQ(record.width[2], 2.0f);
    EXPECT_FLOAT_EQ(record.padding[2], 3.0f);
    EXPECT_EQ(record.color[2], KvColor::fromRGB(255, 0, 0));
    EXPECT_EQ(record.style[0], KvName(KN_none)) << "a hidden side keeps the initial values";
    // The written width of 4pt is ignored because the side's style is hidden.
    EXPECT_FLOAT_EQ(record.width[0], 0.0f);
    // The separate model counts the whole border: 2 + 3 = 5pt.
    EXPECT_FLOAT_EQ(static_cast<TableCellArea*>(cells[0])->getBorderPlusPadding(DRSide::START), 5.0f);
}

TEST(TableAreas, TableAreasOutsideATableAnswerAsEmpty)
{
    KvPtr<AreaTree> tree(new AreaTree());
    // Each area lacks some of its usual surroundings: a table area without a viewport, a cell
    // directly in it without a row, a row without a table, and a cell directly under the root.
    std::istringstream in("<AreaRoot xmlns='urn:x-droengine:area-tree' version='301.4'><TableArea>"
                          "<TableCellArea/><TableRowArea/></TableArea><TableRowArea><TableCellArea/></TableRowArea>"
                          "<TableCellArea/></AreaRoot>");
    tree->load(in);
    std::vector<Area*> tables, rows, cells;
    collect(tree->getAreaRoot(), KN_TableArea, tables);
    collect(tree->getAreaRoot(), KN_TableRowArea, rows);
    collect(tree->getAreaRoot(), KN_TableCellArea, cells);
    ASSERT_EQ(tables.size(), 1u);
    auto* t = static_cast<TableArea*>(tables[0]);
    // With no viewport to state a border model, the table area reports neither separate borders
    // nor a border of its own.
    EXPECT_FALSE(t->isBorderSeparate() || t->canHaveBorder());
    EXPECT_EQ(t->getCellArea(1, 1), nullptr);
    EXPECT_EQ(t->getTableColumnCount(), 0);
    EXPECT_FALSE(t->hasCompleteLastRow());
    // Either answer will do for a table with nothing to measure, NaN or a height that is not
    // negative.
    EXPECT_TRUE(t->computeTableHeight().isNaN() || t->computeTableHeight() >= 0.0f);
    // Placing the rows and finishing must get by without a table FO or columns; the calls have no
    // result to check, they just have to return.
    t->layoutRowGroups(true, false);
    t->finish();
    // The loop takes both the row inside the table area and the one directly under the root;
    // neither may find a cell by column or a following row.
    for (Area* r : rows) {
        auto* rowArea = static_cast<TableRowArea*>(r);
        EXPECT_EQ(rowArea->getCellArea(1), nullptr);
        EXPECT_FALSE(rowArea->hasCellSpanningFromAbove());
        EXPECT_EQ(rowArea->getNextRowInDisplayOrder(), nullptr);
        // The value is not checked, since the call only has to cope with a row that has no table
        // behind it.
        rowArea->getContentAmount();
        rowArea->finish();
    }
    for (Area* c : cells) {
        auto* cellArea = static_cast<TableCellArea*>(c);
        // This holds even for the cell that stands directly in a TableArea, as there is no row
        // between them.
        EXPECT_EQ(cellArea->getTableArea(), nullptr);
        EXPECT_FALSE(cellArea->isAtTableEdge(DRSide::BEFORE));
        EXPECT_FALSE(cellArea->isBorderOverridden(DRSide::START));
        // Without a table to ask, a cell counts as spanning just its own row.
        EXPECT_EQ(cellArea->getRowspan(), 1);
        // These three calls are made for their own sake: each has to return without a table to
        // look at, and amount limits also without a given argument.
        cellArea->getBPDimRange();
        cellArea->getAmountLimit(nullptr);
        cellArea->getAfterEdgeAtBreak(false);
    }
}

} // namespace
} // namespace DroEngine::test
