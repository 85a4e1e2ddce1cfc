// Background traits of areas: defaults, image sizes, positions and origin rectangles.
#include "areatree/support/AreaFixture.h"

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "graphic/DRGraphicLoader.h"

#include <string>

using namespace DroEngine;

namespace {

// Sets background traits on areas and reads them back through the area's DRBackground part,
// covering defaults, image size, position and the rectangles that backgrounds are placed in and
// clipped to. The tests build only the geometry a result needs: dimensions and padding for a
// single block, a turned child for a viewport, and a table with row, column and cell for the
// shared table backgrounds. Values are computed when asked for, so traits and sizes may change
// between two reads of the same area.
class DRBackgroundTest : public DroEngine::test::AreaFixture {
protected:
    // The result is the same object seen through another type, so a pointer taken before setTrait
    // still shows the new value.
    static const DRBackground* background(const Area* area) { return static_cast<const DRBackground*>(area); }
};

TEST_F(DRBackgroundTest, DefaultsAndEveryLayerAlike)
{
    KvPtr<Area> area = make(KN_BlockArea);
    const DRBackground* b = background(area.get());
    // Layer 7 is far beyond anything set, and it still gets the defaults rather than an error.
    for (int32_t layer : {0, 1, 7}) {
        EXPECT_TRUE(b->getColor().isTransparent());
        EXPECT_EQ(b->getRepeat(layer), KN_repeat);
        EXPECT_EQ(b->getAttachment(layer), KN_scroll);
        EXPECT_EQ(b->getClip(layer), KN_padding_box);
        EXPECT_EQ(b->getOrigin(layer), KN_padding_box);
        EXPECT_EQ(b->getGraphicImage(layer), nullptr);
        EXPECT_FLOAT_EQ(b->getImageWidth(layer), 0.0f);
        EXPECT_FLOAT_EQ(b->getPositionHorizontal(layer), 0.0f);
    }
    area->setTrait(FPName(KN_background_color), KvValue(KvName(KN_transparent)));
    EXPECT_TRUE(b->getColor().isTransparent());
    area->setTrait(FPName(KN_background_color), KvValue(KvColor::fromRGB(1, 2, 3)));
    EXPECT_EQ(b->getColor(), KvColor::fromRGB(1, 2, 3));
    area->setTrait(FPName(KN_background_repeat), KvValue(KvName(KN_no_repeat)));
    // The text has two items, but layer 3 still answers fixed: the layer number does not pick an
    // item from the list.
    area->setTrait(FPName(KN_background_attachment), KvValue(UnicodeString(u"x fixed, y")));
    EXPECT_EQ(b->getRepeat(3), KN_no_repeat);
    EXPECT_EQ(b->getAttachment(3), KN_fixed);
    // The extension content size stands in for the image.
    area->setTrait(FPName(KN_background_content_height), KvValue(KvLength(20.0f)));
    EXPECT_FLOAT_EQ(b->getImageHeight(2), 20.0f);
}

TEST_F(DRBackgroundTest, ImageSizeIsTheImagesUnlessTheContentSizeIsGiven)
{
    // The sizes are in points so that they can be compared directly with the lengths read back, 40
    // and 30.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40pt' height='30pt'/>";
    DroGraphic::DRGraphicLoader loader;
    KvPtr<DroGraphic::DRGraphicImage> image =
        loader.loadFromMemory(svg.data(), svg.size(), UnicodeString(u"memory"), DroGraphic::DROParameters());
    ASSERT_TRUE(image);
    KvPtr<Area> area = make(KN_BlockArea);
    area->setGraphicImage(image.get());
    EXPECT_FLOAT_EQ(background(area.get())->getImageWidth(), 40.0f);
    EXPECT_FLOAT_EQ(background(area.get())->getImageHeight(3), 30.0f);
    area->setTrait(FPName(KN_background_content_width), KvValue(KvLength(12.0f)));
    // This value is a name and not a length, so the height stays the image's 30 while the width is
    // replaced by 12.
    area->setTrait(FPName(KN_background_content_height), KvValue(KvName(KN_scale_to_fit)));
    EXPECT_FLOAT_EQ(background(area.get())->getImageWidth(), 12.0f);
    EXPECT_FLOAT_EQ(background(area.get())->getImageHeight(), 30.0f);
}

TEST_F(DRBackgroundTest, PositionsAreOfThePaddingBoxLessTheImage)
{
    struct Case {
        KvValue position;
        float expected;
    };
    // The padding box is 100 wide and the image 40, which leaves 60 to share out: 50% gives 30 and
    // 100% gives 60. A plain length is used as it is, a sum adds its length after the percentage
    // (30 + 2 = 32), and the name center gives 0 here.
    const Case cases[] = {
        {KvValue(50.0, KU_PERCENT), 30.0f},
        {KvValue(0.0, KU_PERCENT), 0.0f},
        {KvValue(100.0, KU_PERCENT), 60.0f},
        {KvValue(KvLength(12.0f)), 12.0f},
        {KvValue(KvName(KN_center)), 0.0f},
        {KvValue(50.0, KU_PERCENT) + KvValue(KvLength(2.0f)), 32.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        KvPtr<Area> area = make(KN_BlockArea);
        area->setIPDim(KvLength(90.0f));
        area->setBPDim(KvLength(40.0f));
        area->setTrait(FPName(KN_padding_start), KvValue(KvLength(10.0f))); // padding box 100 wide
        area->setTrait(FPName(KN_background_content_width), KvValue(KvLength(40.0f)));
        area->setTrait(FPName(KN_background_position_horizontal), c.position);
        EXPECT_FLOAT_EQ(background(area.get())->getPositionHorizontal(), c.expected);
    }

    // Content turned a quarter inside a viewport: the horizontal percentage is of the height.
    KvPtr<Area> viewport = make(KN_BlockViewportArea);
    viewport->setIPDim(KvLength(100.0f));
    viewport->setBPDim(KvLength(60.0f));
    KvPtr<Area> content = make(KN_FlowReferenceArea);
    // The orientation is set on the content, not on the viewport whose background is read, so the
    // viewport has to look at its child.
    content->setTrait(FPName(KN_reference_orientation), KvValue(int32_t{90}));
    viewport->appendChild(content);
    viewport->setTrait(FPName(KN_background_position_horizontal), KvValue(50.0, KU_PERCENT));
    viewport->setTrait(FPName(KN_background_position_vertical), KvValue(50.0, KU_PERCENT));
    // No image is set, so nothing is taken off: 50% of the height 60 is 30, and the vertical 50%
    // is of the width 100, giving 50.
    EXPECT_FLOAT_EQ(background(viewport.get())->getPositionHorizontal(), 30.0f);
    EXPECT_FLOAT_EQ(background(viewport.get())->getPositionVertical(), 50.0f);
}

TEST_F(DRBackgroundTest, OriginRectangles)
{
    KvPtr<Area> block = make(KN_BlockArea);
    block->setIPDim(KvLength(50.0f));
    block->setBPDim(KvLength(20.0f));
    block->setTrait(FPName(KN_padding_before), KvValue(KvLength(5.0f)));
    // The edges are left, top, right and bottom, measured from the content corner, so a padding of
    // 5 before the content puts the top at -5.
    const KvRectT<KvLength> padded(KvLength(0.0f), KvLength(-5.0f), KvLength(50.0f), KvLength(20.0f));
    EXPECT_EQ(background(block.get())->getOriginRect(), padded);
    EXPECT_EQ(background(block.get())->getClipRect(4), padded);

    // Without a background set-up of its row, column or row group, a cell is its own origin.
    KvPtr<Area> table = make(KN_TableArea);
    KvPtr<Area> column = make(KN_TableColumnArea);
    KvPtr<Area> row = make(KN_TableRowArea);
    KvPtr<Area> cell = make(KN_TableCellArea);
    table->appendChild(column);
    table->appendChild(row);
    row->appendChild(cell);
    // The relative sides are cleared first, so that only the offsets set below enter the expected
    // rectangles.
    for (Area* a : {column.get(), row.get(), cell.get()})
        for (DRSide side : {DRSide::BEFORE, DRSide::AFTER, DRSide::START, DRSide::END})
            a->setPosition(side, KvLength(0.0f));
    cell->setPosition(DRSide::LEFT, KvLength(5.0f));
    cell->setIPDim(KvLength(30.0f));
    cell->setBPDim(KvLength(10.0f));
    row->setPosition(DRSide::TOP, KvLength(30.0f));
    column->setIPDim(KvLength(40.0f));
    column->setBPDim(KvLength(100.0f));
    EXPECT_EQ(background(cell.get())->getOriginRect(), cell->getPaddingRect());

    // A cell painting its column's background is placed in the column's padding rectangle,
    // taken into the cell's row coordinates.
    KvPtr<Area> columnCell = make(KN_TableCellArea, makeFO(KN_table_column));
    row->appendChild(columnCell);
    for (DRSide side : {DRSide::BEFORE, DRSide::AFTER, DRSide::START, DRSide::END})
        columnCell->setPosition(side, KvLength(0.0f));
    columnCell->setPosition(DRSide::LEFT, KvLength(5.0f));
    columnCell->setIPDim(KvLength(30.0f));
    columnCell->setBPDim(KvLength(10.0f));
    // The rectangles below mean nothing unless the cell takes its background from the column, so
    // the test stops here otherwise.
    ASSERT_EQ(columnCell->getBackgroundSetupName(), KN_table_column);
    // The column's rectangle is 0 to 40 across and 0 to 100 down; the row starts 30 down, so in
    // row coordinates it runs from -30 to 70. The cell, from 5 to 35 across, fits within it.
    EXPECT_EQ(background(columnCell.get())->getOriginRect(),
              KvRectT<KvLength>(KvLength(0.0f), KvLength(-30.0f), KvLength(40.0f), KvLength(70.0f)));
    // A column that does not hold the cell is passed over.
    column->setIPDim(KvLength(20.0f));
    EXPECT_EQ(background(columnCell.get())->getOriginRect(), columnCell->getPaddingRect());
}

} // namespace
