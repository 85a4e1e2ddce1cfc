// The border record of table cells: its initial state, side selection, copies, and what the
// property computation of a cell writes into it.
#include <gtest/gtest.h>

#include "tables/support/TableTestSupport.h"

namespace DroEngine::test {
namespace {

// The numbers are positions in the record's per-side arrays, so kStart reads element 2 of width,
// style, color and padding alike.
constexpr int32_t kBefore = 0, kAfter = 1, kStart = 2, kEnd = 3;

TEST(TableCellBorders, StartsWithoutBordersAndSelectsSides)
{
    TableCellBorders borders;
    // A new record is checked before anything is stored: each side has style none and a cleared
    // override flag.
    for (int32_t side = 0; side < TableCellBorders::kSideCount; ++side) {
        EXPECT_EQ(borders.style[side], KvName(KN_none));
        EXPECT_EQ(borders.overridden[side], 0);
    }
    // The order counts: the call for four sides comes first, and the one for the start side then
    // replaces its 1.5 with 4. The other way round the start side would end at 1.5 too.
    borders.setWidth(TableCellBorders::kAllSides, KvLength(1.5f));
    borders.setWidth(kStart, KvLength(4.0f));
    // Indices outside the sides select nothing.
    borders.setWidth(7, KvLength(9.0f));
    EXPECT_EQ(borders.width[kBefore], 1.5f);
    EXPECT_EQ(borders.width[kAfter], 1.5f);
    EXPECT_EQ(borders.width[kStart], 4.0f);
    EXPECT_EQ(borders.width[kEnd], 1.5f);
}

TEST(TableCellBorders, ACopyKeepsFlagsAndColours)
{
    TableCellBorders borders;
    const KvColor red = KvColor::fromRGB(255, 0, 0);
    borders.setBorder(kAfter, KvName(KN_dashed), red, KvLength(-2.0f));
    // The flag goes on a side that was given no border, so the last two checks show two things: a
    // raised flag survives the copy, and setBorder raised none on the after side.
    borders.overridden[kEnd] = 1;
    const TableCellBorders copy = borders;
    EXPECT_EQ(copy.color[kAfter], red);
    EXPECT_EQ(copy.style[kAfter], KvName(KN_dashed));
    // Values are stored unchecked.
    EXPECT_EQ(copy.width[kAfter], -2.0f);
    EXPECT_EQ(copy.overridden[kEnd], 1);
    EXPECT_EQ(copy.overridden[kAfter], 0);
}

TEST(TableCellBorders, FilledWhenTheCellsPropertiesAreComputed)
{
    TableDocument doc = loadInFlow(
        "<fo:table><fo:table-body><fo:table-row>"
        "<fo:table-cell border-start-width='2pt' border-start-style='solid' border-start-color='red'"
        " padding-before='3pt'><fo:block/></fo:table-cell>"
        "<fo:table-cell border-left='1pt dotted blue'><fo:block/></fo:table-cell>"
        "<fo:table-cell><fo:block/></fo:table-cell></fo:table-row></fo:table-body></fo:table>");
    FOTableCell* cell = doc.cell(0);
    ASSERT_TRUE(cell);
    // This call fills the record, so it has to come before the borders are read.
    cell->resolveProperties(0);
    const TableCellBorders& borders = cell->getBorders();
    EXPECT_FLOAT_EQ(borders.width[kStart], 2.0f);
    EXPECT_EQ(borders.style[kStart], KvName(KN_solid));
    EXPECT_EQ(borders.color[kStart], KvColor::fromRGB(255, 0, 0));
    EXPECT_FLOAT_EQ(borders.padding[kBefore], 3.0f);
    // The end side was given nothing and comes out with zero padding, style none and zero width.
    EXPECT_FLOAT_EQ(borders.padding[kEnd], 0.0f);
    EXPECT_EQ(borders.style[kEnd], KvName(KN_none));
    EXPECT_FLOAT_EQ(borders.width[kEnd], 0.0f);

    // An absolute side lands on its relative side under the writing mode.
    FOTableCell* absolute = doc.cell(1);
    absolute->resolveProperties(0);
    EXPECT_EQ(absolute->getBorders().style[kStart], KvName(KN_dotted));
    EXPECT_FLOAT_EQ(absolute->getBorders().width[kStart], 1.0f);

    FOTableCell* plain = doc.cell(2);
    plain->resolveProperties(0);
    EXPECT_EQ(plain->getBorders().style[kBefore], KvName(KN_none));
}

} // namespace
} // namespace DroEngine::test
