// Border traits of areas: the collapsing-model precedence, side snapshots, corner radii, box
// shadows and diagonal borders.
#include "areatree/support/AreaFixture.h"

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"

using namespace DroEngine;
using DroEngine::test::utf8;

namespace {

// Checks how border traits turn into the values that are painted or compared: which of two borders
// wins, what one side looks like, how far a corner is rounded, and how shadows and diagonals are
// read. Most tests set traits on a single area and query its DRBorder part, which reads them at
// the time of the call, so one area can be changed and asked again. Cells differ, because their
// border record goes before their traits and their table's border model can switch off rounding.
KvValue text(const char16_t* s) { return KvValue(UnicodeString(s)); }

class DRBorderTest : public DroEngine::test::AreaFixture {
protected:
    // A block whose border box is width x height (no border widths, no padding).
    KvPtr<Area> box(float width, float height)
    {
        KvPtr<Area> area = make(KN_BlockArea);
        area->setIPDim(KvLength(width));
        area->setBPDim(KvLength(height));
        return area;
    }
    // The size starts at -1, which no case expects, so a call that leaves it untouched is noticed.
    // The query must return true even where the radius comes out as 0.
    static std::pair<KvLength, KvLength> radius(Area* area, DRBorder::Corner corner, float adjustment = 0.0f)
    {
        std::pair<KvLength, KvLength> size{KvLength(-1.0f), KvLength(-1.0f)};
        EXPECT_TRUE(static_cast<DRBorder*>(area)->getBorderRadius(corner, size, KvLength(adjustment)));
        return size;
    }
};

TEST_F(DRBorderTest, PrecedenceByWidthAndStyle)
{
    struct Case {
        float width1;
        KvNameEnum style1;
        float width2;
        KvNameEnum style2;
        // 1 means the first border wins, -1 the second, and 0 that neither does.
        int32_t expected;
    };
    // Style is looked at before width at the extremes: hidden wins at 0.5 against a solid 9, and
    // none loses at 9 against a dotted 0.5. Otherwise the wider border wins, and only equal widths
    // are settled by style, where double beats solid and groove beats inset. Most pairs also
    // appear swapped, to show that the sign turns round with the arguments.
    const Case cases[] = {
        {0.5f, KN_hidden, 9.0f, KN_solid, 1},   {9.0f, KN_solid, 0.5f, KN_hidden, -1},
        {9.0f, KN_none, 0.5f, KN_dotted, -1},   {0.5f, KN_dotted, 9.0f, KN_none, 1},
        {2.0f, KN_solid, 1.0f, KN_solid, 1},    {1.0f, KN_solid, 2.0f, KN_solid, -1},
        {1.0f, KN_double, 1.0f, KN_solid, 1},   {1.0f, KN_solid, 1.0f, KN_double, -1},
        {1.0f, KN_solid, 1.0f, KN_solid, 0},    {1.0f, KN_hidden, 1.0f, KN_hidden, 0},
        {1.0f, KN_inset, 1.0f, KN_groove, -1},  {1.0f, KN_wave, 1.0f, KN_none, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width1 << " " << utf8(KvName(c.style1).toString()) << " vs " << c.width2
                                        << " " << utf8(KvName(c.style2).toString()));
        EXPECT_EQ(DRBorder::compareBorderPrecedenceByWidthStyle(KvLength(c.width1), KvName(c.style1),
                                                                KvLength(c.width2), KvName(c.style2)),
                  c.expected);
    }
    // A NaN width loses against a number.
    EXPECT_EQ(DRBorder::compareBorderPrecedenceByWidthStyle(KvLength::autoLength(), KvName(KN_solid), KvLength(1.0f),
                                                            KvName(KN_solid)),
              -1);
    // The ranks are compared as exact numbers, so adding a style or an element in the middle of
    // the order means updating these lines.
    EXPECT_EQ(DRBorder::getBorderPrecedenceByStyle(KvName(KN_hidden)), 19);
    EXPECT_EQ(DRBorder::getBorderPrecedenceByStyle(KvName(KN_auto)), 0);
    EXPECT_EQ(DRBorder::getBorderPrecedenceByFOName(KvName(KN_table_cell)), 8);
    EXPECT_EQ(DRBorder::getBorderPrecedenceByFOName(KvName(KN_table)), 1);
    EXPECT_EQ(DRBorder::getBorderPrecedenceByFOName(KvName(KN_block)), 0);
}

TEST_F(DRBorderTest, SnapshotOfASideIsVisibleOnlyWhenItCanBeSeen)
{
    const KvColor red = KvColor::fromRGB(255, 0, 0);
    struct Case {
        float width;
        KvNameEnum style;
        KvColor color;
        bool visible;
    };
    // A side needs a width above the tolerance, a colour that is not transparent and a style other
    // than none or hidden; each false row breaks just one of these.
    const Case cases[] = {
        {2.0f, KN_solid, red, true},
        {0.0028f, KN_solid, red, false}, // 0.001 mm: within the tolerance
        {2.0f, KN_solid, KvColor::getTransparent(), false},
        {2.0f, KN_hidden, red, false},
        {2.0f, KN_none, red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        KvPtr<Area> area = make(KN_BlockArea);
        area->setTrait(FPName(KN_border_before_width), KvValue(KvLength(c.width)));
        area->setTrait(FPName(KN_border_before_style), KvValue(KvName(c.style)));
        area->setTrait(FPName(KN_border_before_color), KvValue(c.color));
        // Absolute and relative sides name the same side in lr-tb.
        const DRBorderInfo info(area->getBorder(), DRSide::TOP);
        EXPECT_EQ(info.isVisible(), c.visible);
        // An invisible side reports width 0 whatever its trait says, so a hidden border of 2 takes
        // up no width in the snapshot.
        EXPECT_FLOAT_EQ(info.getWidth(), c.visible ? c.width : 0.0f);
        EXPECT_EQ(info.getStyle(), c.style);
        // Without the argument the style is the one that was set, even if nothing can be seen;
        // with true it becomes none for an invisible side.
        EXPECT_EQ(info.getStyle(true), c.visible ? KvName(c.style) : KvName(KN_none));
        // Transparency and visibility must be opposites, so a visible side has to keep its colour
        // and an invisible one has to lose it.
        EXPECT_TRUE(info.getColor(true).isTransparent() != c.visible);
    }
    // A snapshot may be taken without any border, and it then behaves like an invisible side.
    const DRBorderInfo none(nullptr, DRSide::TOP);
    EXPECT_FALSE(none.isVisible());
    EXPECT_FLOAT_EQ(none.getWidth(), 0.0f);

    // Unset sides are transparent and none; a cell answers its own record.
    KvPtr<Area> plain = make(KN_BlockArea);
    EXPECT_TRUE(static_cast<DRBorder*>(plain.get())->getBorderColor(DRSide::START).isTransparent());
    EXPECT_EQ(static_cast<DRBorder*>(plain.get())->getBorderStyle(DRSide::START), KN_none);
    KvPtr<Area> cell = make(KN_TableCellArea);
    cell->setTrait(FPName(KN_border_start_style), KvValue(KvName(KN_dotted)));
    // Index 2 of the record is the start side, which is also the left one here. The record's
    // double replaces the dotted trait set just before.
    static_cast<TableCellArea*>(cell.get())->getCellBorders().setBorder(2, KvName(KN_double), red, KvLength(3.0f));
    EXPECT_EQ(static_cast<DRBorder*>(cell.get())->getBorderStyle(DRSide::LEFT), KN_double);
    EXPECT_EQ(static_cast<DRBorder*>(cell.get())->getBorderColor(DRSide::START), red);
    // Overriding the side hides its colour, although the record still holds red.
    static_cast<TableCellArea*>(cell.get())->getCellBorders().overridden[2] = 1;
    EXPECT_TRUE(static_cast<DRBorder*>(cell.get())->getBorderColor(DRSide::START).isTransparent());
    // The record survives a copy of the cell.
    KvPtr<Area> copy = cell->clone(false);
    EXPECT_EQ(static_cast<DRBorder*>(copy.get())->getBorderStyle(DRSide::START), KN_double);
}

TEST_F(DRBorderTest, CornerRadii)
{
    struct Case {
        KvValue value;
        float horizontal;
        float vertical;
    };
    // On a box of 200 by 100, a percentage is taken of the width for the horizontal radius and of
    // the height for the vertical one, so 10% gives 20 and 10. A single value serves both
    // directions, each against its own base. If the first token is auto, both radii are 0 and the
    // second token is not used.
    const Case cases[] = {
        {KvValue(10.0, KU_PERCENT), 20.0f, 10.0f},
        {text(u"10%"), 20.0f, 10.0f},
        {text(u"4pt 0"), 4.0f, 0.0f},
        {text(u"4pt 50%"), 4.0f, 50.0f},
        {text(u"25% auto"), 50.0f, 25.0f}, // a second token of another kind repeats the first
        {KvValue(KvLength(6.0f)), 6.0f, 6.0f},
        {text(u"auto 4pt"), 0.0f, 0.0f},
        {text(u""), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.value.toString()));
        KvPtr<Area> area = box(200.0f, 100.0f);
        area->setTrait(FPName(KN_border_top_left_radius), c.value);
        const auto r = radius(area.get(), DRBorder::TOP_LEFT);
        EXPECT_FLOAT_EQ(r.first, c.horizontal);
        EXPECT_FLOAT_EQ(r.second, c.vertical);
    }

    KvPtr<Area> area = box(200.0f, 100.0f);
    area->setTrait(FPName(KN_border_bottom_right_radius), text(u"4pt 4pt"));
    // The adjustment is added to the radius and the result is kept from going below zero: 4 - 6
    // gives 0 rather than -2, while 4 + 1.5 gives 5.5.
    EXPECT_FLOAT_EQ(radius(area.get(), DRBorder::BOTTOM_RIGHT, -6.0f).first, 0.0f);
    EXPECT_FLOAT_EQ(radius(area.get(), DRBorder::BOTTOM_RIGHT, -6.0f).second, 0.0f);
    EXPECT_FLOAT_EQ(radius(area.get(), DRBorder::BOTTOM_RIGHT, 1.5f).first, 5.5f);
    EXPECT_FLOAT_EQ(radius(area.get(), DRBorder::TOP_RIGHT, 1.5f).first, 0.0f); // 0 stays 0

    // A border discarded at a break takes the rounding of its corners with it.
    area->setTrait(FPName(KN_border_after_width), text(u"1pt"));
    EXPECT_FLOAT_EQ(radius(area.get(), DRBorder::BOTTOM_RIGHT).first, 4.0f);
    // With a continuation the after edge becomes a break, and the bottom right corner lies on that
    // edge, so its radius drops from 4 to 0.
    area->setNextContinued(make(KN_BlockArea).get());
    EXPECT_FLOAT_EQ(radius(area.get(), DRBorder::BOTTOM_RIGHT).first, 0.0f);
    area->setNextContinued(nullptr);

    // Cells of a collapsing table are not rounded by their own radii.
    KvPtr<Area> viewport = make(KN_TableViewportArea), table = make(KN_TableArea), row = make(KN_TableRowArea);
    KvPtr<Area> cell = make(KN_TableCellArea);
    // The border model is set on the table viewport, so the cell has to be linked to it through
    // row and table before its radius is asked for.
    viewport->appendChild(table);
    table->appendChild(row);
    row->appendChild(cell);
    cell->setTrait(FPName(KN_border_top_left_radius), text(u"4pt"));
    // The cell's own trait stays the same in both checks; only the model changes, taking the
    // radius from 4 to 0.
    static_cast<TableViewportArea*>(viewport.get())->setBorderCollapse(KvName(KN_separate));
    EXPECT_FLOAT_EQ(radius(cell.get(), DRBorder::TOP_LEFT).first, 4.0f);
    static_cast<TableViewportArea*>(viewport.get())->setBorderCollapse(KvName(KN_collapse));
    EXPECT_FLOAT_EQ(radius(cell.get(), DRBorder::TOP_LEFT).first, 0.0f);

    // Without special borders no corner is rounded.
    KvPtr<Area> plain = box(200.0f, 100.0f);
    // This stores the value without switching on the area's special borders, unlike setTrait, so
    // the radius is present but not used.
    plain->setTraitAttribute(FPName(KN_border_top_left_radius), text(u"4pt"));
    EXPECT_FLOAT_EQ(radius(plain.get(), DRBorder::TOP_LEFT).first, 0.0f);
}

TEST_F(DRBorderTest, BoxShadows)
{
    KvPtr<Area> area = make(KN_BlockArea);
    const KvColor red = KvColor::fromRGB(255, 0, 0), blue = KvColor::fromRGB(0, 0, 255);
    // The lengths are read in the order horizontal offset, vertical offset, blur and spread, and
    // those left out are 0. The second shadow gives three, so its blur is 2 and its spread 0.
    area->setTrait(FPName(KN_box_shadow), text(u"2pt 3pt red, inset 1pt 1pt 2pt blue"));
    // The pointer is fetched once and used for the whole test; later changes of the trait show
    // through it because each getBoxShadow call reads the current value.
    const DRBorder* border = area->getBorder();
    ASSERT_NE(border, nullptr);
    const DRBorder::BoxShadow first = border->getBoxShadow(0);
    EXPECT_TRUE(first.valid);
    EXPECT_FALSE(first.inset);
    EXPECT_FLOAT_EQ(first.horizontalOffset, 2.0f);
    EXPECT_FLOAT_EQ(first.verticalOffset, 3.0f);
    EXPECT_FLOAT_EQ(first.blurRadius, 0.0f);
    EXPECT_EQ(first.color, red);
    const DRBorder::BoxShadow second = border->getBoxShadow(1);
    EXPECT_TRUE(second.valid);
    EXPECT_TRUE(second.inset);
    EXPECT_FLOAT_EQ(second.horizontalOffset, 1.0f);
    EXPECT_FLOAT_EQ(second.verticalOffset, 1.0f);
    EXPECT_FLOAT_EQ(second.blurRadius, 2.0f);
    EXPECT_FLOAT_EQ(second.spread, 0.0f);
    EXPECT_EQ(second.color, blue);
    // An index past the last shadow or below zero gives an entry that is not valid, so a caller
    // can count up until valid turns false.
    EXPECT_FALSE(border->getBoxShadow(2).valid);
    EXPECT_FALSE(border->getBoxShadow(-1).valid);

    // A negative blur cancels the offsets; a colour function's commas end no shadow; a shadow
    // without colour takes the text colour; the spread may be negative.
    area->setTrait(FPName(KN_box_shadow), text(u"2pt 2pt -1pt"));
    const DRBorder::BoxShadow negative = border->getBoxShadow(0);
    // The shadow still counts as valid with its offsets at 0, so valid alone does not mean that it
    // is displaced or blurred.
    EXPECT_TRUE(negative.valid);
    EXPECT_FLOAT_EQ(negative.horizontalOffset, 0.0f);
    EXPECT_FLOAT_EQ(negative.verticalOffset, 0.0f);
    EXPECT_FLOAT_EQ(negative.blurRadius, 0.0f);
    // The colour comes first here and last in the earlier text, and both are accepted. If the
    // commas inside rgb() did split the list, index 1 would not be the 3pt shadow.
    area->setTrait(FPName(KN_box_shadow), text(u"rgb(0, 0, 255) 1pt 0 0 -2pt, 3pt 3pt"));
    EXPECT_EQ(border->getBoxShadow(0).color, blue);
    EXPECT_FLOAT_EQ(border->getBoxShadow(0).spread, -2.0f);
    // The text colour is set after the shadow and still applies, as it is looked up when the
    // shadow is read.
    area->setTrait(FPName(KN_color), KvValue(red));
    EXPECT_FLOAT_EQ(border->getBoxShadow(1).horizontalOffset, 3.0f);
    EXPECT_EQ(border->getBoxShadow(1).color, red);
    area->setTrait(FPName(KN_box_shadow), KvValue(KvName(KN_none)));
    EXPECT_FALSE(border->getBoxShadow(0).valid);
}

TEST_F(DRBorderTest, DiagonalBorders)
{
    KvPtr<Area> plain = make(KN_BlockArea);
    // The cast reaches the border part of an area on which no border trait was set, to read the
    // initial values.
    const DRBorder* border = static_cast<DRBorder*>(plain.get());
    EXPECT_EQ(border->getDiagonalBorderStyle(DRBorder::DIAGONAL_0), KN_none);
    EXPECT_FLOAT_EQ(border->getDiagonalBorderWidth(DRBorder::DIAGONAL_1), 0.0f);
    EXPECT_EQ(border->getDiagonalBorderColor(DRBorder::DIAGONAL_0), KvColor());

    KvPtr<Area> area = make(KN_BlockArea);
    area->setTrait(FPName(KN_diagonal_border_style), KvValue(KvName(KN_solid)));
    area->setTrait(FPName(KN_diagonal_border_width), KvValue(KvLength(1.0f)));
    // The reverse traits are read back through DIAGONAL_1 and the plain ones through DIAGONAL_0;
    // different styles are used so that a mix-up would fail.
    area->setTrait(FPName(KN_reverse_diagonal_border_style), KvValue(KvName(KN_dashed)));
    area->setTrait(FPName(KN_reverse_diagonal_border_color), KvValue(KvColor::fromRGB(0, 128, 0)));
    border = area->getBorder();
    EXPECT_EQ(border->getDiagonalBorderStyle(DRBorder::DIAGONAL_0), KN_solid);
    EXPECT_FLOAT_EQ(border->getDiagonalBorderWidth(DRBorder::DIAGONAL_0), 1.0f);
    EXPECT_EQ(border->getDiagonalBorderStyle(DRBorder::DIAGONAL_1), KN_dashed);
    EXPECT_EQ(border->getDiagonalBorderColor(DRBorder::DIAGONAL_1), KvColor::fromRGB(0, 128, 0));
    // Directions 2 and 3 follow the writing mode: in lr-tb 3 is the reverse diagonal.
    EXPECT_FALSE(border->isReverseDiagonalDirection(DRBorder::DIAGONAL_2));
    EXPECT_TRUE(border->isReverseDiagonalDirection(DRBorder::DIAGONAL_3));
    // Turning the text vertical swaps the two answers, so these directions must be asked for again
    // after a change of writing mode.
    area->setWritingMode(KvWritingMode(KvWritingMode::TB_RL));
    EXPECT_TRUE(border->isReverseDiagonalDirection(DRBorder::DIAGONAL_2));
    EXPECT_FALSE(border->isReverseDiagonalDirection(DRBorder::DIAGONAL_3));
}

} // namespace
