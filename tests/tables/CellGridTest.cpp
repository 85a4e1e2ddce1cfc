// The cell grid: row numbering and visual order, placing cells with their columns and spans,
// overlaps, cells directly in row groups, the passes of the formatting walk and runaway spans.
#include <gtest/gtest.h>

#include "common/KvLimits.h"
#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

// The attributes go straight after the element name, so a non-empty string has to begin with a
// space; the strings given to cells() need none.
std::string rows(int count, const std::string& cellAttributes = "")
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<fo:table-row><fo:table-cell" + cellAttributes + "><fo:block/></fo:table-cell></fo:table-row>";
    return out;
}

// One cell for each entry, with its own attributes and no row around them, so that a test can wrap
// them in a row or put them directly in a body.
std::string cells(const std::vector<std::string>& attributes)
{
    std::string out;
    for (const std::string& a : attributes)
        out += "<fo:table-cell " + a + "><fo:block/></fo:table-cell>";
    return out;
}

// The table's start hook, with its properties resolved as the walk resolves them.
void start(FOTable* table)
{
    // Nothing is formatted here, so a test can see which rows the start step alone has placed
    // before the walk deals with the others.
    table->resolveProperties(0);
    table->startFormatting();
}

// Header rows 1-2, footer row 3, body rows 4-6.
const std::string kGroups = "<fo:table><fo:table-header>" + rows(2) + "</fo:table-header><fo:table-footer>" +
                            rows(1) + "</fo:table-footer><fo:table-body>" + rows(3) + "</fo:table-body></fo:table>";

// Numbers run header, footer, body, while the visual order is header, body, footer: 1, 2, 4, 5, 6,
// 3. The markup has the footer before the body, so the row at document index i carries number i +
// 1.
TEST(CellGrid, RowsAreNumberedHeaderFooterBodyAndSteppedInVisualOrder)
{
    TableDocument doc = loadInFlow(kGroups);
    FOTable* table = doc.table();
    start(table);
    ASSERT_TRUE(table->isGridComplete());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc.find(KN_table_row, i)->getTableRowNumber(), i + 1);
    EXPECT_EQ(table->getFirstFooterRow(), 3);
    EXPECT_EQ(table->getFirstBodyRow(), 4);
    EXPECT_EQ(table->getRowGroupOfRow(3), doc.find(KN_table_footer));
    EXPECT_EQ(table->getRowGroupOfRow(2), doc.find(KN_table_header));
    EXPECT_EQ(table->getRowGroupOfRow(5), doc.find(KN_table_body));
    // The table has six rows; a number past the last belongs to no group and gives null instead of
    // the nearest one.
    EXPECT_EQ(table->getRowGroupOfRow(7), nullptr);
    EXPECT_EQ(table->findRowByNumber(5), doc.find(KN_table_row, 4));

    struct Step {
        int32_t from, n, to;
    };
    // One step down from 2 passes over the footer to 4, and one from 6 reaches the footer, 3; a
    // negative n goes the same way back. 0 means there is no such row: past the footer, before row
    // 1, from row 0, or 5 steps from row 2, which has only four rows after it.
    for (const Step& s : {Step{2, 1, 4}, Step{6, 1, 3}, Step{3, -1, 6}, Step{4, -1, 2}, Step{1, 2, 4},
                          Step{3, 1, 0}, Step{1, -1, 0}, Step{2, 5, 0}, Step{0, 1, 0}}) {
        EXPECT_EQ(table->stepRow(s.from, s.n), s.to) << s.from << " by " << s.n;
    }
    // The last visual row is footer row 3, even though body row 6 has the highest number. The
    // group tests below look only at the row's own group, so row 2 ends the header and row 4
    // begins the body.
    EXPECT_TRUE(table->isFirstVisualRow(1));
    EXPECT_TRUE(table->isLastVisualRow(3));
    EXPECT_FALSE(table->isLastVisualRow(6));
    EXPECT_TRUE(table->isFirstRowOfGroup(4));
    EXPECT_FALSE(table->isFirstRowOfGroup(5));
    EXPECT_TRUE(table->isLastRowOfGroup(2));
    EXPECT_FALSE(table->isLastRowOfGroup(4));
    EXPECT_TRUE(table->isLastRowOfGroup(6));
}

TEST(CellGrid, RetrievedTableMarkersTakeARowOfTheirOwn)
{
    TableDocument doc = loadInFlow("<fo:table><fo:table-header><fo:retrieve-table-marker/>" + rows(1) +
                                   "</fo:table-header><fo:table-body>" + rows(1) + "</fo:table-body></fo:table>");
    doc.format();
    // The marker stands in the header without a row around it and still uses up number 1, which
    // moves the header's own row to 2 and the body's to 3.
    EXPECT_EQ(doc.find(KN_retrieve_table_marker)->getTableRowNumber(), 1);
    EXPECT_EQ(doc.find(KN_table_row, 0)->getTableRowNumber(), 2);
    EXPECT_EQ(doc.find(KN_table_row, 1)->getTableRowNumber(), 3);
    EXPECT_TRUE(doc.table()->hasRetrievedTableMarkers());
}

TEST(CellGrid, AHeaderWithoutRowsIsRowOne)
{
    TableDocument doc = loadInFlow("<fo:table><fo:table-header/><fo:table-body>" + rows(1) + "</fo:table-body></fo:table>");
    // Neither the start step nor the walk has run, so the number has to be available as soon as
    // the document is loaded.
    EXPECT_EQ(doc.find(KN_table_header)->getTableRowNumber(), 1);
}

TEST(CellGrid, PlacesColumnsAndSpansAndReportsOverlaps)
{
    TableDocument doc = loadInFlow(
        "<fo:table><fo:table-body>"
        "<fo:table-row>" + cells({"number-columns-spanned='2'", "number-rows-spanned='2'"}) + "</fo:table-row>"
        "<fo:table-row>" + cells({"column-number='3'", "number-columns-spanned='0'", "number-columns-spanned='-2'"}) +
        "</fo:table-row></fo:table-body><fo:table-body>"
        "<fo:table-row>" + cells({"number-rows-spanned='5'"}) + "</fo:table-row>" + rows(1) +
        "</fo:table-body></fo:table>");
    FOTable* table = doc.table();
    // In row 1 the first cell holds columns 1 and 2, and the second holds column 3 down into row
    // 2. Row 2 then asks for column 3 again, which is the one overlap reported; its other two
    // cells follow in columns 4 and 5.
    start(table);
    EXPECT_EQ(doc.takeMessages(), std::vector<std::string>{"Overlapped table cell: row=2 col=3."});

    // A cell after a two-column span lands after it.
    EXPECT_EQ(doc.cell(1)->getTableColumnNumber(), 3);
    // A given column is taken even when it is held; the later cell wins the slot.
    EXPECT_EQ(doc.cell(2)->getTableColumnNumber(), 3);
    EXPECT_EQ(table->getCell(2, 3), doc.cell(2));
    EXPECT_EQ(table->getCell(1, 2), doc.cell(0));
    // Row 2 begins at the column its first cell asked for, so the slots before it stay empty.
    EXPECT_EQ(table->getCell(2, 1), nullptr);
    // Spans of 0 and -2 count as 1, and the property reads 1 as well, so both ways of asking
    // agree.
    for (int i : {3, 4}) {
        EXPECT_EQ(doc.cell(i)->getNumberColumnsSpanned(), 1);
        EXPECT_EQ(doc.cell(i)->getPropertyValue(FPName(KN_number_columns_spanned)), KvValue(1));
    }
    EXPECT_EQ(doc.cell(4)->getTableColumnNumber(), 5);
    EXPECT_EQ(table->getColumnCount(), 5);

    // A row span ends with its row group.
    FOTableCell* tall = doc.cell(5);
    // The cell asks for five rows from row 3, but its body ends at row 4. The span is cut to 2, in
    // the property too, and the grid gains no rows for the missing three.
    EXPECT_EQ(tall->getTableRowNumber(), 3);
    EXPECT_EQ(tall->getNumberRowsSpanned(), 2);
    EXPECT_EQ(tall->getPropertyValue(FPName(KN_number_rows_spanned)), KvValue(2));
    EXPECT_EQ(table->getGridRowCount(), 4);
    EXPECT_EQ(table->getCell(5, 1), nullptr);
}

// Four cells directly in a body, two to a row, placed by the walk of a fixed table (which
// meets the body at the table's start and again at the body's own start).
TEST(CellGrid, CellsDirectlyInABodyStartRowsWhereTheyAsk)
{
    // Ending the row at the second cell and starting one at the third are two ways to ask for the
    // same break, so both runs expect the same positions.
    for (const auto& marks : {std::vector<std::string>{"", "ends-row='true'", "", ""},
                              std::vector<std::string>{"", "", "starts-row='true'", ""}}) {
        TableDocument doc = loadInFlow("<fo:table table-layout='fixed' width='300pt'><fo:table-body>" + cells(marks) +
                                       "</fo:table-body></fo:table>");
        doc.format();
        EXPECT_TRUE(doc.table()->isFixedLayout());
        // An empty list shows that meeting the body twice does not place its cells twice, which
        // would report them as overlapping themselves.
        EXPECT_EQ(doc.takeCodes(), std::vector<int>{});
        const int32_t expected[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(doc.cell(i)->getTableRowNumber(), expected[i][0]) << marks[1] << marks[2] << " cell " << i;
            EXPECT_EQ(doc.cell(i)->getTableColumnNumber(), expected[i][1]) << marks[1] << marks[2] << " cell " << i;
        }
    }
}

TEST(CellGrid, FixedLayoutPlacesTheRestAsRowsStart)
{
    TableDocument doc = loadInFlow("<fo:table table-layout='fixed' width='300pt'><fo:table-header>" + rows(1) +
                                   "</fo:table-header><fo:table-body>" + rows(2) +
                                   "<fo:table-row><fo:table-cell number-rows-spanned='2'><fo:block/></fo:table-cell>"
                                   "</fo:table-row>" + rows(2) + "</fo:table-body></fo:table>");
    FOTable* table = doc.table();
    start(table);
    ASSERT_TRUE(table->isFixedLayout());
    // The header and the first body row.
    EXPECT_EQ(table->getRowsPlaced(), 2);
    // Four of the six rows are still to come, and the walk has to place them.
    EXPECT_FALSE(table->isGridComplete());
    doc.format();
    EXPECT_TRUE(table->isGridComplete());
    EXPECT_EQ(table->getRowsPlaced(), 6);
    // The row under the span starts after it.
    EXPECT_EQ(doc.cell(4)->getTableRowNumber(), 5);
    // The spanning cell in row 4 still holds column 1 of row 5. Rows placed one at a time must
    // therefore remember the spans that reach down from earlier rows.
    EXPECT_EQ(doc.cell(4)->getTableColumnNumber(), 2);
    EXPECT_EQ(doc.takeCodes(), std::vector<int>{});
}

TEST(CellGrid, FormattingAgainStartsAFreshGridAndAbortLeavesNone)
{
    TableDocument doc = loadInFlow(kGroups);
    FOTable* table = doc.table();
    start(table);
    start(table);
    // The second start must not find the first one's cells in their slots. If the old grid were
    // kept, every cell would be reported as an overlap and the row count would go on past 6.
    EXPECT_EQ(doc.takeCodes(), std::vector<int>{});
    EXPECT_EQ(table->getRowsPlaced(), 6);
    EXPECT_EQ(doc.find(KN_table_row, 5)->getTableRowNumber(), 6);
    EXPECT_EQ(table->getCell(6, 1), doc.cell(5));
    table->abortFormatting();
    // After an abort, looking up a slot that was filled gives null, and the column records are
    // gone as well.
    EXPECT_EQ(table->getCell(1, 1), nullptr);
    EXPECT_TRUE(table->getColumns().empty());
}

TEST(CellGrid, VisibilityOfTheCellAndItsColumn)
{
    TableDocument doc = loadInFlow("<fo:table><fo:table-column/><fo:table-column visibility='hidden'/>"
                                   "<fo:table-body><fo:table-row>" +
                                   cells({"", "", "visibility='hidden'"}) + "</fo:table-row></fo:table-body></fo:table>");
    start(doc.table());
    // The first cell is visible. The second is hidden only by its column, the third only by its
    // own property, in a column that has no fo:table-column; either reason is enough.
    EXPECT_TRUE(doc.cell(0)->hasNodeFlag(FOFlag::tableCellVisible));
    EXPECT_FALSE(doc.cell(1)->hasNodeFlag(FOFlag::tableCellVisible));
    EXPECT_FALSE(doc.cell(2)->hasNodeFlag(FOFlag::tableCellVisible));
}

TEST(CellGrid, AutoLayoutLimit)
{
    struct Case {
        const char* value;
        int32_t limit;
    };
    // The null value leaves the attribute out altogether, which has to give the same 100 as the
    // values that cannot be used.
    for (const Case& c : {Case{"0", 0}, Case{"3", 3}, Case{"-1", 100}, Case{"2.5", 100}, Case{nullptr, 100}}) {
        const std::string attribute = c.value ? std::string(" qvr:table-auto-layout-limit='") + c.value + "'" : "";
        TableDocument doc = loadInFlow("<fo:table" + attribute + "><fo:table-body>" + rows(5) + "</fo:table-body></fo:table>");
        FOTable* table = doc.table();
        EXPECT_EQ(table->getAutoLayoutLimit(), c.limit) << attribute;
        start(table);
        // A limit of 3 leaves two of the five rows for the walk. Both 0, which sets no limit, and
        // 100 let the start step place all five.
        EXPECT_EQ(table->getRowsPlaced(), c.limit == 3 ? 3 : 5) << attribute;
        // Rows beyond the limit are placed as they start.
        doc.format();
        EXPECT_TRUE(table->isGridComplete()) << attribute;
        EXPECT_EQ(doc.find(KN_table_row, 4)->getTableRowNumber(), 5) << attribute;
    }
}

// Spans, repeats and column numbers far out of range are held within the table's limits:
// formatting ends at once instead of allocating slots without end.
TEST(CellGrid, RunawaySpansAndColumnNumbersAreBounded)
{
    // The repeat of -1 and the numbers in the billions must be cut before any slot is allocated
    // from them. The wide cell then holds all 1024 columns of both rows. The next cell's column
    // number is cut to 1024, which is held, and the cell in row 2 finds no free column and also
    // ends on the last one; hence one message for each row.
    TableDocument doc = loadInFlow(
        "<fo:table><fo:table-column number-columns-repeated='-1' column-width='20pt'/>"
        "<fo:table-column column-number='2000000000' number-columns-repeated='2000000000'/><fo:table-body>"
        "<fo:table-row><fo:table-cell number-rows-spanned='1000000000' number-columns-spanned='2000000000'>"
        "<fo:block/></fo:table-cell><fo:table-cell column-number='2000000000'><fo:block/></fo:table-cell>"
        "</fo:table-row>" + rows(1) + "</fo:table-body></fo:table>");
    doc.format();
    FOTable* table = doc.table();
    // The second cell is given the last column, which the first one's span holds.
    EXPECT_EQ(doc.takeMessages(), (std::vector<std::string>{"Overlapped table cell: row=1 col=1024.",
                                                             "Overlapped table cell: row=2 col=1024."}));
    EXPECT_EQ(table->getColumnCount(), kMaxTableColumns);
    FOTableCell* wide = doc.cell(0);
    EXPECT_EQ(wide->getNumberColumnsSpanned(), kMaxTableColumns);
    // Cut at the end of the body.
    EXPECT_EQ(wide->getNumberRowsSpanned(), 2);
    EXPECT_EQ(doc.cell(1)->getTableColumnNumber(), kMaxTableColumns);
    // The row span of 1000000000 adds no rows: the grid keeps the two that the body has.
    EXPECT_EQ(table->getGridRowCount(), 2);
}

} // namespace
} // namespace DroEngine::test
