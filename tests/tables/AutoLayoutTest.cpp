// Automatic table layout: the rows measured, what a cell measures without formatting, and the
// sharing of the available width between the column minima and maxima.
#include <gtest/gtest.h>

#include "AreaTree.h"
#include "DRLengthRange.h"
#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

constexpr float kTolerance = 0.001f;

// Keeps the loaded document together with the table found in it, so a test that holds one holds
// both.
struct Started {
    TableDocument doc;
    FOTable* table = nullptr;
};

// Runs only the table's start step, properties first, and formats no content. The tests then call
// the measuring and width methods themselves and can look at the state between them.
Started start(const std::string& tableXml)
{
    Started s{loadInFlow(tableXml), nullptr};
    s.table = s.doc.table();
    s.table->resolveProperties(0);
    s.table->startFormatting();
    return s;
}

// One row whose cells all carry the same attributes. Tests with several rows join the results, and
// doc.cell(i) then counts through them in document order.
std::string cells(int columns, const std::string& attributes = "")
{
    std::string row = "<fo:table-row>";
    for (int c = 0; c < columns; ++c)
        row += "<fo:table-cell " + attributes + "><fo:block>x</fo:block></fo:table-cell>";
    return row + "</fo:table-row>";
}

std::string table(const std::string& attributes, const std::string& rows)
{
    return "<fo:table " + attributes + "><fo:table-body>" + rows + "</fo:table-body></fo:table>";
}

// A viewport offering width (NaN: none) around a table area offering available.
struct Areas {
    KvPtr<Area> viewport, table;
};

// The table area is made a child of the viewport because the width methods are handed the table
// area alone, and one test reads a changed range back from the viewport. A NaN width becomes an
// automatic length on the viewport; the table area gets a definite one in either case.
Areas areasFor(const TableDocument& doc, float width, float available)
{
    Areas a;
    a.viewport = doc.formatter->getAreaTree()->createArea(KvName(KN_TableViewportArea));
    a.table = doc.formatter->getAreaTree()->createArea(KvName(KN_TableArea));
    a.viewport->appendChild(a.table.get());
    a.viewport->setIPDimRange(DRLengthRange(std::isnan(width) ? KvLength::autoLength() : KvLength(width)));
    a.table->setIPDimRange(DRLengthRange(KvLength(available)));
    return a;
}

// Columns must be fixed by the time this is called. One that is not fails the test here, but its
// length is still collected, so the comparison that follows reports it too.
std::vector<float> widths(const FOTable* table)
{
    std::vector<float> out;
    for (const TableColumnInfo& record : table->getColumns()) {
        EXPECT_TRUE(record.isFixed());
        out.push_back(record.length);
    }
    return out;
}

// The size check guards the indexing below. A failed ASSERT leaves only this helper, so the
// calling test goes on with its next expectation.
void expectNear(const std::vector<float>& got, const std::vector<float>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], kTolerance) << "column " << i + 1;
}

TEST(AutoLayout, TheRowsMeasured)
{
    struct Case {
        const char* limit;
        int32_t expected;
    };
    // Only whole numbers from 0 up are taken as given; a negative number, a fraction and "auto"
    // fall back to 100.
    const Case cases[] = {{"3", 3}, {"0", 0}, {"-1", 100}, {"2.5", 100}, {"auto", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // Fixed layout without a width measures from the specifications: every cell measured
        // gets weight 1.
        Started s = start(table(std::string("table-layout='fixed' qvr:table-auto-layout-limit='") + c.limit + "'",
                                cells(1) + cells(1) + cells(1) + cells(1) + cells(1)));
        EXPECT_EQ(s.table->getAutoLayoutLimit(), c.expected);
        s.table->measureCellsForAutoLayout();
        // A limit of 0 means that every row is measured. With 3, min(3, 5) leaves rows 4 and 5 at
        // weight 0; with 100 all five rows are reached.
        const int32_t measured = c.expected == 0 ? 5 : std::min(c.expected, 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(s.doc.cell(i)->getWidthWeight(), i < measured ? 1.0f : 0.0f) << "row " << i + 1;
    }
}

TEST(AutoLayout, CellsMeasuredWithoutFormatting)
{
    // A cell's minimum and optimum widths are its measurements; edges in the separate model
    // are its own borders and paddings.
    Started given = start(table("border-collapse='separate'",
                                "<fo:table-row><fo:table-cell inline-progression-dimension.minimum='50pt'"
                                " inline-progression-dimension.optimum='80pt' border-left='2pt solid'"
                                " padding-right='3pt'><fo:block>x</fo:block></fo:table-cell></fo:table-row>"));
    FOTableCell* cell = given.doc.cell(0);
    given.table->measureCellForAutoLayout(cell);
    // The border of 2 and the padding of 3 are added to both measurements: 50 + 5 = 55 and 80 + 5
    // = 85.
    EXPECT_NEAR(cell->getMinContentWidth(), 55.0f, kTolerance);
    EXPECT_NEAR(cell->getMaxContentWidth(), 85.0f, kTolerance);

    // From the specifications only: the edge, and 1000 mm plus the edge.
    Started specOnly = start(table("table-layout='fixed' border-collapse='separate'",
                                   "<fo:table-row><fo:table-cell padding-left='4pt'><fo:block>x</fo:block>"
                                   "</fo:table-cell></fo:table-row>"));
    cell = specOnly.doc.cell(0);
    specOnly.table->measureCellForAutoLayout(cell);
    // No content is measured here, so the padding of 4 is the whole minimum. For the maximum, 1000
    // mm / 25.4 * 72 gives 2834.6457pt before the edge is added.
    EXPECT_NEAR(cell->getMinContentWidth(), 4.0f, kTolerance);
    EXPECT_NEAR(cell->getMaxContentWidth(), 2834.6457f + 4.0f, kTolerance);
    EXPECT_EQ(cell->getWidthWeight(), 1.0f);

    // Collapsing: padding and half the widest border on each side, the table's at the edge.
    Started collapsing = start(
        "<fo:table border-collapse='collapse' border-left='6pt solid' table-layout='fixed'>"
        "<fo:table-column border-right='4pt solid'/><fo:table-column/><fo:table-body><fo:table-row>"
        "<fo:table-cell border-left='2pt solid' padding-right='1pt'><fo:block>x</fo:block></fo:table-cell>"
        "<fo:table-cell border-right='2pt solid'><fo:block>y</fo:block></fo:table-cell>"
        "</fo:table-row></fo:table-body></fo:table>");
    // The first cell has padding 1, half of the table's 6 on the left, which is wider than its own
    // 2, and half of column 1's 4 on the right: 6 in all. The second has no padding: half of that
    // same 4 and half of its own 2 make 3.
    EXPECT_NEAR(collapsing.table->getCellInlineEdge(collapsing.doc.cell(0)), 1.0f + 3.0f + 2.0f, kTolerance);
    // Column 2 meets column 1's end border on its start side.
    EXPECT_NEAR(collapsing.table->getCellInlineEdge(collapsing.doc.cell(1)), 2.0f + 1.0f, kTolerance);
}

// Two columns whose single cells measure (minimum, maximum, weight).
struct Measure {
    float minimum, maximum, weight;
};

// Overwrites whatever the cells measured with the given numbers, so the sharing can be checked
// without depending on fonts. This has to happen before computeAutoColumnWidths, which turns the
// cells' values into those of the columns.
Started twoColumns(const std::string& attributes, Measure a, Measure b)
{
    Started s = start(table(attributes, cells(2)));
    s.doc.cell(0)->setContentWidths(a.minimum, a.maximum, a.weight);
    s.doc.cell(1)->setContentWidths(b.minimum, b.maximum, b.weight);
    s.table->computeAutoColumnWidths();
    return s;
}

// The result depends on where the width falls. Without a width the columns take their maxima;
// below the sum of the minima they take the minima; between the two sums each gets its minimum
// plus a share of the rest by weight; above the maxima the whole width is divided in proportion to
// them.
TEST(AutoLayout, SharingTheAvailableWidth)
{
    struct Case {
        const char* name;
        const char* attributes;
        float viewport; // NaN: the table has no width
        Measure a, b;
        std::vector<float> expected;
        float tableWidth;
    };
    const float unset = NAN;
    // In the first case the maxima add up to 90.308, so column 1 gets 300 * 24.082 / 90.308 = 80.
    // The last three cases have 60 - 20 = 40 to spare: weights 1 and 3 split it into 10 and 30;
    // equal weights offer 20 each, but the first column stops at its maximum after 5 and the other
    // takes 35; weight 0 takes nothing, and the other column gets all 40.
    const Case cases[] = {
        {"extra in proportion to the maxima", "inline-progression-dimension='300pt'", 300.0f,
         {24.082f, 24.082f, 12}, {12.041f, 66.226f, 48}, {80.0f, 220.0f}, 300.0f},
        {"an automatic width takes the maxima", "", unset, {24.082f, 24.082f, 12}, {12.041f, 66.226f, 48},
         {24.082f, 66.226f}, 90.308f},
        {"too narrow: the minima", "inline-progression-dimension='20pt'", 20.0f, {24.082f, 24.082f, 12},
         {12.041f, 66.226f, 48}, {24.082f, 12.041f}, 36.123f},
        {"spare width by weight", "inline-progression-dimension='60pt'", 60.0f, {10, 100, 1}, {10, 100, 3},
         {20.0f, 40.0f}, 60.0f},
        {"a capped column hands on its share", "inline-progression-dimension='60pt'", 60.0f, {10, 15, 1},
         {10, 100, 1}, {15.0f, 45.0f}, 60.0f},
        {"weight 0 stays at its minimum", "inline-progression-dimension='60pt'", 60.0f, {10, 100, 0},
         {10, 100, 1}, {10.0f, 50.0f}, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started s = twoColumns(c.attributes, c.a, c.b);
        // The 380 available is more than the 90.308 the maxima need, so it does not cut the case
        // without a width.
        Areas areas = areasFor(s.doc, c.viewport, 380.0f);
        // As the table's start does: the final widths step follows.
        s.table->finishColumnWidths(areas.table.get());
        s.table->setFinalColumnWidths(areas.table.get());
        expectNear(widths(s.table), c.expected);
        // The table area follows the sum of its columns, not the width asked for: 36.123 in the
        // case that asked for 20.
        EXPECT_NEAR(areas.table->getIPDimRange().getLength(), c.tableWidth, kTolerance);
    }
}

TEST(AutoLayout, TooNarrowWidensTheViewport)
{
    Started s = twoColumns("inline-progression-dimension='20pt'", {24.082f, 24.082f, 1}, {12.041f, 66.226f, 1});
    Areas areas = areasFor(s.doc, 20.0f, 380.0f);
    // Only the table area is passed in, so the viewport has to be reached through its parent link.
    // The minima, 24.082 + 12.041 = 36.123, replace the 20 it offered.
    s.table->finishColumnWidths(areas.table.get());
    EXPECT_NEAR(areas.viewport->getIPDimRange().getLength(), 36.123f, kTolerance);
}

TEST(AutoLayout, SpanningCellsRaiseTheirColumns)
{
    for (const char* model : {"collapse", "separate"}) {
        SCOPED_TRACE(model);
        const bool separate = std::string(model) == "separate";
        Started s = start(table(std::string("border-collapse='") + model + "' border-separation='2pt'",
                                cells(2) + "<fo:table-row><fo:table-cell number-columns-spanned='2'>"
                                           "<fo:block>x</fo:block></fo:table-cell></fo:table-row>"));
        s.doc.cell(0)->setContentWidths(10, 30, 1);
        s.doc.cell(1)->setContentWidths(20, 30, 1);
        // The spanning cell needs 40 of minimum, 50 of maximum.
        s.doc.cell(2)->setContentWidths(40, 50, 1);
        s.table->computeAutoColumnWidths();
        // The separation is specified in both runs but counts only in the separate model, where
        // the spanning cell also covers the gap between its two columns.
        const float separation = separate ? 2.0f : 0.0f;
        // What the span lacks is split evenly. Collapsed, 40 - 30 = 10 is missing and the minima
        // become 15 and 25; separate, the gap supplies 2 of it, so 8 is missing and they become 14
        // and 24.
        const float half = (40.0f - 30.0f - separation) / 2;
        EXPECT_NEAR(s.table->getColumns()[0].minimum, 10 + half, kTolerance);
        EXPECT_NEAR(s.table->getColumns()[1].minimum, 20 + half, kTolerance);
        // The maxima already hold more than the cell's maximum.
        EXPECT_NEAR(s.table->getColumns()[0].maximum, 30, kTolerance);
        // Both cells of the spanned slots count in the columns' weights.
        EXPECT_EQ(s.table->getColumns()[0].weight, 2.0f);
    }
}

} // namespace
} // namespace DroEngine::test
