// Table columns: numbers, repeats and spans of fo:table-column, the lookup of a cell's column,
// fixed and proportional widths and the offsets of columns.
#include <gtest/gtest.h>

#include <cmath>

#include "Area.h"
#include "AreaTree.h"
#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

// The column markup goes ahead of the body, and the body is one row with one empty cell, so a case
// varies just the table's attributes and its fo:table-column elements.
std::string table(const std::string& attributes, const std::string& columns)
{
    return "<fo:table " + attributes + ">" + columns +
           "<fo:table-body><fo:table-row><fo:table-cell><fo:block/></fo:table-cell></fo:table-row>"
           "</fo:table-body></fo:table>";
}

// A document together with the table found in it. The raw pointer comes from doc.table(), so keep
// the two together and don't use the table after doc is gone.
struct StartedTable {
    TableDocument doc;
    FOTable* table;
};

// Takes the table as far as startFormatting() without calling doc.format(). Column numbers,
// counts, fixed widths and the proportional total can be read from here on; the shares of open and
// proportional columns need finish() as well.
StartedTable start(const std::string& attributes, const std::string& columns)
{
    // The pointer starts as null and is filled from t.doc, once the loaded document stands in the
    // struct that is returned.
    StartedTable t{loadInFlow(table(attributes, columns)), nullptr};
    t.table = t.doc.table();
    t.table->resolveProperties(0);
    t.table->startFormatting();
    return t;
}

// The table's final widths in a table area offering the width.
KvPtr<Area> finish(StartedTable& t, float width)
{
    // The area is made by the tree's factory but not inserted anywhere here; the returned KvPtr
    // lets a caller read the range back after the widths are set.
    KvPtr<Area> area = t.doc.formatter->getAreaTree()->createArea(KvName(KN_TableArea));
    // This is the width on offer, and it must be set first because the shares are worked out from
    // it. The table may write a smaller one back, as 400pt becomes 180pt in
    // AllFixedColumnsMakeTheTableWidth.
    area->setIPDimRange(DRLengthRange(KvLength(width)));
    t.table->setFinalColumnWidths(area.get());
    return area;
}

// Meant for use after finish(): a column with no width yet holds NaN, which compares unequal even
// to itself, so an exact vector comparison would fail.
std::vector<float> widths(const FOTable* table)
{
    std::vector<float> out;
    for (const TableColumnInfo& record : table->getColumns())
        out.push_back(record.length);
    return out;
}

TEST(ColumnWidths, NumbersRepeatsAndSpans)
{
    // The repeated column takes numbers 2 and 3, so the element after it gets 4. Three elements
    // thus give four column records, while each element reports the first number it covers.
    StartedTable repeated = start("", "<fo:table-column/><fo:table-column number-columns-repeated='2'/>"
                                      "<fo:table-column/>");
    std::vector<int32_t> numbers;
    for (int i = 0; i < 3; ++i)
        numbers.push_back(repeated.doc.find(KN_table_column, i)->getTableColumnNumber());
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(repeated.table->getColumnCount(), 4);

    // An explicit number leaves a gap: columns 1 to 4 exist without an element and have NaN as
    // their length. The records are indexed from zero, so column 5 is entry 4.
    StartedTable numbered = start("", "<fo:table-column column-number='5' column-width='30pt'/>");
    ASSERT_EQ(numbered.table->getColumnCount(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isnan(numbered.table->getColumns()[i].length)) << i;
    EXPECT_TRUE(numbered.table->getColumns()[4].isFixed());
    EXPECT_FLOAT_EQ(numbered.table->getColumns()[4].length, 30.0f);

    // A spanning column's width is no width of its columns.
    StartedTable spanning = start("", "<fo:table-column number-columns-spanned='2' column-width='40pt'/>");
    ASSERT_EQ(spanning.table->getColumnCount(), 2);
    EXPECT_FALSE(spanning.table->getColumns()[0].isFixed());
    EXPECT_FALSE(spanning.table->getColumns()[1].isFixed());

    // Repeats and spans below 1 count as 1.
    StartedTable negative = start("", "<fo:table-column number-columns-repeated='-1' number-columns-spanned='0'/>"
                                      "<fo:table-column/>");
    // Taken literally, a repeat of -1 or a span of 0 would not advance the numbering; counted as 1
    // by 1, the first element uses column 1 and the next gets 2.
    EXPECT_EQ(negative.doc.find(KN_table_column, 1)->getTableColumnNumber(), 2);
    EXPECT_EQ(negative.table->getColumnCount(), 2);
}

TEST(ColumnWidths, FindColumnTakesEachRepetitionAsABlock)
{
    // The first element covers columns 1 to 3, the second two blocks of two from column 4 on, and
    // the third names column 6, which the second already covers.
    StartedTable t = start("", "<fo:table-column number-columns-repeated='3'/>"
                               "<fo:table-column number-columns-spanned='2' number-columns-repeated='2'/>"
                               "<fo:table-column column-number='6'/>");
    FObject* first = t.doc.find(KN_table_column, 0);
    FObject* pairs = t.doc.find(KN_table_column, 1);
    FObject* single = t.doc.find(KN_table_column, 2);
    EXPECT_EQ(t.table->findColumn(3, 1), first);
    // Columns 4-5 and 6-7 are the pairs' blocks; column 6 also starts a column of its own.
    EXPECT_EQ(t.table->findColumn(6, 2), pairs);
    // The same column number gives another element when the span differs: a span of 2 matches the
    // pair that starts at 6, a span of 1 the single column.
    EXPECT_EQ(t.table->findColumn(6, 1), single);
    // No column of span 1 starts at 5, so the lookup falls back to the block that covers it.
    // Column 8 lies past the last block, 6-7, and gives null.
    EXPECT_EQ(t.table->findColumn(5, 1), pairs);
    EXPECT_EQ(t.table->findColumn(8, 1), nullptr);
}

TEST(ColumnWidths, FixedLayoutSharesTheRestBetweenOpenColumns)
{
    // Three columns have four separations, 40pt in all. 300 - 40 - 100 leaves 160pt, which is 80pt
    // for each of the two open columns.
    StartedTable t = start("table-layout='fixed' width='300pt' border-collapse='separate' border-separation='10pt'",
                           "<fo:table-column column-width='100pt'/><fo:table-column/><fo:table-column/>");
    ASSERT_TRUE(t.table->isFixedLayout());
    KvPtr<Area> area = finish(t, 300.0f);
    EXPECT_EQ(widths(t.table), (std::vector<float>{100.0f, 80.0f, 80.0f}));
    // Column numbers are counted from 1 and the first column stands after the leading separation.
    // Column 3 starts at 10 + 100 + 10 + 80 + 10 = 210.
    EXPECT_FLOAT_EQ(t.table->getColumnOffset(1), 10.0f);
    EXPECT_FLOAT_EQ(t.table->getColumnOffset(3), 210.0f);
    // A span includes the separation between its columns: 80 + 10 + 80. Column 0 does not exist,
    // so the next check expects a width of 0.
    EXPECT_FLOAT_EQ(t.table->getSpannedColumnsWidth(2, 2), 170.0f);
    EXPECT_FLOAT_EQ(t.table->getSpannedColumnsWidth(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(area->getIPDimRange().getLength(), 300.0f);

    // Narrower than its fixed columns: nothing is left to share, and no share is negative.
    StartedTable narrow = start("table-layout='fixed' width='50pt'",
                                "<fo:table-column column-width='100pt'/><fo:table-column/>");
    finish(narrow, 50.0f);
    EXPECT_EQ(widths(narrow.table), (std::vector<float>{100.0f, 0.0f}));
}

TEST(ColumnWidths, ProportionalColumnsShareByTheirFactors)
{
    // The 50pt column is taken off first: 250 - 50 = 200pt over 4 units makes 50pt a unit, hence
    // 50pt and 150pt. The total of the factors is known before any width is offered.
    StartedTable t = start("table-layout='fixed' width='250pt'",
                           "<fo:table-column column-width='proportional-column-width(1)'/>"
                           "<fo:table-column column-width='proportional-column-width(3)'/>"
                           "<fo:table-column column-width='50pt'/>");
    EXPECT_FLOAT_EQ(t.table->getProportionalTotal(), 4.0f);
    finish(t, 250.0f);
    EXPECT_EQ(widths(t.table), (std::vector<float>{50.0f, 150.0f, 50.0f}));

    // A column without a width counts as one unit.
    StartedTable open = start("table-layout='fixed' width='300pt'",
                              "<fo:table-column column-width='proportional-column-width(2)'/><fo:table-column/>");
    // The units are 2 + 1, so one unit is 300 / 3 = 100pt.
    finish(open, 300.0f);
    EXPECT_EQ(widths(open.table), (std::vector<float>{200.0f, 100.0f}));
}

TEST(ColumnWidths, AllFixedColumnsMakeTheTableWidth)
{
    // With no open column to take up the rest, the area shrinks to 100 + 50 plus three separations
    // of 10pt. The maximum of the range has to follow the length down from 400pt.
    StartedTable t = start("table-layout='fixed' width='400pt' border-collapse='separate' border-separation='10pt'",
                           "<fo:table-column column-width='100pt'/><fo:table-column column-width='50pt'/>");
    KvPtr<Area> area = finish(t, 400.0f);
    EXPECT_FLOAT_EQ(area->getIPDimRange().getLength(), 180.0f);
    EXPECT_FLOAT_EQ(area->getIPDimRange().getMaximum(), 180.0f);
}

TEST(ColumnWidths, LayoutChoiceAndSeparations)
{
    struct Case {
        const char* attributes;
        bool fixed, fromSpecifications;
        float inlineSeparation, blockSeparation;
    };
    // A fixed table-layout without a width is not laid out as fixed but takes its widths from the
    // specifications. A separation counts only in the separate model, and giving just its inline
    // component leaves the block one at 0.
    for (const Case& c : {Case{"table-layout='fixed' width='100%'", true, false, 0, 0},
                          Case{"table-layout='fixed'", false, true, 0, 0},
                          Case{"", false, false, 0, 0},
                          Case{"border-separation='4pt'", false, false, 0, 0},
                          Case{"border-collapse='separate' border-separation='4pt'", false, false, 4, 4},
                          Case{"border-collapse='separate' border-separation.inline-progression-direction='3pt'",
                               false, false, 3, 0}}) {
        StartedTable t = start(c.attributes, "");
        EXPECT_EQ(t.table->isFixedLayout(), c.fixed) << c.attributes;
        EXPECT_EQ(t.table->isWidthsFromSpecificationsOnly(), c.fromSpecifications) << c.attributes;
        EXPECT_FLOAT_EQ(t.table->getInlineSeparation(), c.inlineSeparation) << c.attributes;
        EXPECT_FLOAT_EQ(t.table->getBlockSeparation(), c.blockSeparation) << c.attributes;
    }
}

} // namespace
} // namespace DroEngine::test
