// Where areas lie on their page: page rectangles through rotated and vertical reference areas,
// page and fixed positions, transforms and the page-level print settings.
#include "areatree/support/AreaFixture.h"

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"

using namespace DroEngine;

namespace {

// An absolute tolerance. Near 580, the largest coordinate checked, neighbouring floats lie about
// 6e-5 apart, so this leaves room for little more than one rounding step.
constexpr float kEpsilon = 1e-4f;

// Width and height are compared with their sign: a negative one means that the rectangle runs left
// or up from (x, y).
void expectRect(const KvRectT<KvLength>& r, float x, float y, float w, float h)
{
    EXPECT_NEAR(r.x(), x, kEpsilon);
    EXPECT_NEAR(r.y(), y, kEpsilon);
    EXPECT_NEAR(r.w(), w, kEpsilon);
    EXPECT_NEAR(r.h(), h, kEpsilon);
}

void expectPoint(KvPointT<float> p, float x, float y)
{
    EXPECT_NEAR(p.x, x, kEpsilon);
    EXPECT_NEAR(p.y, y, kEpsilon);
}

class PageGeometryTest : public DroEngine::test::AreaFixture {
protected:
    // An absolutely placed area at (left, top), width x height in its own writing mode.
    KvPtr<Area> placed(KvNameEnum kind, float left, float top, float width, float height)
    {
        KvPtr<Area> area = make(kind);
        // Zeroing comes first. In the default writing mode left and top answer for start and
        // before, as the page position test reads back, so zeroing those afterwards could undo the
        // placement.
        for (DRSide side : {DRSide::BEFORE, DRSide::AFTER, DRSide::START, DRSide::END})
            area->setPosition(side, KvLength(0.0f));
        area->setPosition(DRSide::LEFT, KvLength(left));
        area->setPosition(DRSide::TOP, KvLength(top));
        area->setWidth(KvLength(width));
        area->setHeight(KvLength(height));
        return area;
    }
};

TEST_F(PageGeometryTest, PageRectangleThroughRotatedAndVerticalReferenceAreas)
{
    // Worked for 90 degrees: the content's horizontal axis runs upwards, so x = 100 + 20 = 120 and
    // y = 200 + 300 - 10 = 490, with w = 40 and h = -30. The vertical row covers the same
    // rectangle from its opposite edge: y = 490 - 30 = 460, h = 30. At 270 degrees x = 100 + 400 -
    // 20 = 480 and y = 200 + 10 = 210.
    struct Case {
        int32_t orientation;
        bool vertical;
        float x, y, w, h;
    };
    // L 100, T 200, RW 300, RH 400; the area at (10, 20), 30 x 40.
    const Case cases[] = {
        {0, false, 110, 220, 30, 40},   {0, true, 140, 220, -30, 40},   {90, false, 120, 490, 40, -30},
        {90, true, 120, 460, 40, 30},   {180, false, 390, 580, -30, -40}, {180, true, 360, 580, 30, -40},
        {270, false, 480, 210, -40, 30}, {270, true, 480, 240, -40, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << (c.vertical ? " vertical" : " horizontal"));
        KvPtr<Area> page = placed(KN_PageViewportArea, 0, 0, 1000, 1000);
        // placed fills in the sides under the default writing mode. The real numbers are set again
        // below, once the writing mode that LEFT and TOP are read in has been chosen.
        KvPtr<Area> reference = placed(KN_RegionReferenceArea, 0, 0, 300, 400);
        if (c.vertical)
            reference->setWritingMode(KvWritingMode(KvWritingMode::TB_RL));
        // Positions and extents read in the reference area's own frame.
        reference->setPosition(DRSide::LEFT, KvLength(100.0f));
        reference->setPosition(DRSide::TOP, KvLength(200.0f));
        reference->setWidth(KvLength(300.0f));
        reference->setHeight(KvLength(400.0f));
        reference->setTrait(FPName(KN_reference_orientation), KvValue(c.orientation));
        KvPtr<Area> area = placed(KN_GraphicArea, 10, 20, 30, 40);
        // Both links must exist before getPageRect is asked, since a detached area answers just
        // its own rectangle, here (10, 20, 30, 40).
        page->appendChild(reference);
        reference->appendChild(area);
        expectRect(area->getPageRect(), c.x, c.y, c.w, c.h);
    }

    // Under the page viewport directly, or detached: the area's own rectangle.
    KvPtr<Area> page = placed(KN_PageViewportArea, 0, 0, 500, 500);
    KvPtr<Area> top = placed(KN_PageReferenceArea, 5, 6, 7, 8);
    page->appendChild(top);
    expectRect(top->getPageRect(), 5, 6, 7, 8);
    expectRect(placed(KN_GraphicArea, 1, 2, 3, 4)->getPageRect(), 1, 2, 3, 4);
}

TEST_F(PageGeometryTest, PageAndFixedPositions)
{
    // The page viewport's own offset of 3 must not show up, because positions count from its
    // corner. So inner lies at 10 + 1 = 11 and 20 + 2 = 22.
    KvPtr<Area> page = placed(KN_PageViewportArea, 3, 3, 500, 500);
    KvPtr<Area> region = placed(KN_RegionReferenceArea, 10, 20, 300, 400);
    // The block is given no position; the sum has to pass through it and add nothing.
    KvPtr<Area> block = make(KN_BlockArea);
    KvPtr<Area> inner = placed(KN_GraphicArea, 1, 2, 30, 40);
    page->appendChild(region);
    region->appendChild(block);
    block->appendChild(inner);

    expectPoint({page->getPagePosition().x, page->getPagePosition().y}, 0, 0);
    expectPoint({inner->getPagePosition().x, inner->getPagePosition().y}, 11, 22);
    EXPECT_NEAR(inner->getPagePosition(DRSide::START), 11, kEpsilon);
    EXPECT_NEAR(inner->getPagePosition(DRSide::BEFORE), 22, kEpsilon);
    EXPECT_NEAR(inner->getFixedPosition(DRSide::LEFT), 11, kEpsilon);
    EXPECT_NEAR(page->getFixedPosition(DRSide::LEFT), 0, kEpsilon);
    EXPECT_EQ(inner->getFixedReferenceArea(), page.get());
    EXPECT_EQ(page->getFixedReferenceArea(), page.get());

    // A detached subtree answers the sum it reached; it has no fixed reference area.
    region->removeChild(block);
    expectPoint({inner->getPagePosition().x, inner->getPagePosition().y}, 1, 2);
    EXPECT_EQ(inner->getFixedReferenceArea(), nullptr);
}

TEST_F(PageGeometryTest, AlignmentPointIsTheBaselineAtTheStartEdge)
{
    KvPtr<Area> area = placed(KN_GraphicArea, 10, 20, 30, 40);
    // No baseline is set on the area, so it falls on the bottom edge: y = 20 + 40 = 60.
    expectPoint({area->getAlignmentPoint().x, area->getAlignmentPoint().y}, 10, 60);
    // Right to left: measured from the end edge.
    area->setWritingMode(KvWritingMode(KvWritingMode::RL_TB));
    // In this mode the end side is the left one, so the start edge lies at x = 5 + 30 = 35; the
    // left position of 10 set by placed no longer counts.
    area->setPosition(DRSide::END, KvLength(5.0f));
    expectPoint({area->getAlignmentPoint().x, area->getAlignmentPoint().y}, 35, 60);
}

TEST_F(PageGeometryTest, Transforms)
{
    // Two probe points show both the shift and the turn. For rotate(90) about (50, 25), the point
    // (0, 0) is (-50, -25) from the centre, turns to (25, -50) and lands on (75, -25). Percentages
    // take the width for x and the height for y, so translate(2pt, 10%) moves down by 10% of 50 =
    // 5. A list with an unclosed bracket, a trailing comma or a wrong argument count gives the
    // identity.
    struct Case {
        const char16_t* transform;
        const char16_t* origin; // null: none
        float px, py;           // where (0, 0) of the content rectangle goes
        float qx, qy;           // where (100, 0) goes
    };
    // Content rectangle (0, 0) to (100, 50): the centre is (50, 25).
    const Case cases[] = {
        {u"rotate(90)", nullptr, 75, -25, 75, 75},
        {u"rotate(90deg)", u"left bottom", 50, 50, 50, 150}, // about (0, 50)
        {u"rotate(90) foo(1)", nullptr, 0, 0, 100, 0},       // one unknown function fails the list
        {u"translate(50%)", nullptr, 50, 0, 150, 0},
        {u"translate(10)", nullptr, 7.5f, 0, 107.5f, 0},     // pixels of 0.75pt
        {u"translate(2pt, 10%)", nullptr, 2, 5, 102, 5},
        {u"translateY(3pt)", nullptr, 0, 3, 100, 3},
        {u"scale(2), translatex(1pt)", nullptr, -48, -25, 152, -25}, // translated first, then scaled about the centre
        {u"matrix(1, 0, 0, 1, 4pt, 50%)", nullptr, 4, 25, 104, 25},
        {u"rotate(90)", u"nowhere", 75, -25, 75, 75},         // a failed origin is the centre
        {u"rotate(90)", u"right top", 100, -100, 100, 0},
        {u"rotate()", nullptr, 0, 0, 100, 0},
        {u"rotate(90", nullptr, 0, 0, 100, 0},
        {u"scale(1, 2, 3)", nullptr, 0, 0, 100, 0},
        {u"translate(1pt,)", nullptr, 0, 0, 100, 0},
        {u"rotate(red)", nullptr, 0, 0, 100, 0},
        {u"scale(1)", nullptr, 0, 0, 100, 0},
        {u"", nullptr, 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DroEngine::test::utf8(c.transform));
        KvPtr<Area> area = placed(KN_GraphicArea, 0, 0, 100, 50);
        area->setAttribute(KvName(KN_transform), KvValue(UnicodeString(c.transform)));
        if (c.origin)
            area->setAttribute(KvName(KN_transform_origin), KvValue(UnicodeString(c.origin)));
        const KvTransMatrix m = area->getTransform();
        expectPoint(m.apply(0.0f, 0.0f), c.px, c.py);
        expectPoint(m.apply(100.0f, 0.0f), c.qx, c.qy);
    }

    // The compound form holds the matrix itself.
    KvPtr<Area> area = placed(KN_GraphicArea, 0, 0, 100, 50);
    KvValue compound = KvValue::makeCompound();
    const float items[6] = {0, 1, -1, 0, 5, 6};
    const KvNameEnum names[6] = {KN_a, KN_b, KN_c, KN_d, KN_e, KN_f};
    // The factors a to d are plain numbers and the shifts e and f are lengths, hence the change of
    // type at index 4.
    for (int i = 0; i < 6; ++i)
        compound.setNamedItem(KvName(names[i]), i < 4 ? KvValue(double(items[i])) : KvValue(KvLength(items[i])));
    area->setAttribute(KvName(KN_transform), compound);
    // The matrix comes back exactly as given: a quarter turn about the centre would change the 5
    // and 6, so no origin is applied to this form.
    EXPECT_EQ(area->getTransform(), KvTransMatrix(0, 1, -1, 0, 5, 6));
    EXPECT_TRUE(placed(KN_GraphicArea, 0, 0, 1, 1)->getTransform().isIdentity());
}

TEST_F(PageGeometryTest, PrintSettings)
{
    KvPtr<Area> page = make(KN_PageViewportArea);
    page->setTrait(FPName(KN_bleed_top), KvValue(KvLength(3.0f)));
    page->setTrait(FPName(KN_crop_offset_top), KvValue(KvLength(9.0f)));
    page->setTrait(FPName(KN_bleed_left), KvValue(KvName(KN_auto)));
    EXPECT_FLOAT_EQ(page->getBleed(KvName(KN_top)), 3.0f);
    EXPECT_FLOAT_EQ(page->getCropOffset(KvName(KN_top)), 9.0f);
    // The paper offset at the top is 9, the crop offset, and not the sum of 12 with the bleed.
    EXPECT_FLOAT_EQ(page->getPaperOffset(KvName(KN_top)), 9.0f);
    EXPECT_FLOAT_EQ(page->getPaperOffset(KvName(KN_bottom)), 0.0f);
    // For a bleed, auto counts as zero, unlike the printer marks below, where it selects the
    // option.
    EXPECT_FLOAT_EQ(page->getBleed(KvName(KN_left)), 0.0f);
    EXPECT_FLOAT_EQ(page->getBleed(KvName(KN_inside)), 0.0f); // no such trait

    // Auto lengths take the options; the colour is invalid unless given.
    page->setTrait(FPName(KN_printer_marks_line_width), KvValue(KvName(KN_auto)));
    EXPECT_FLOAT_EQ(page->getPrinterMarksLineWidth(), 0.24f);
    // Line length and zero margin have no trait set at all, and still answer their options as the
    // explicit auto above does.
    EXPECT_NEAR(page->getPrinterMarksLineLength(), 28.3465f, 1e-3f); // 10mm
    EXPECT_NEAR(page->getPrinterMarksZeroMargin(), 8.50394f, 1e-3f); // 3mm
    page->setTrait(FPName(KN_printer_marks_line_width), KvValue(KvLength(1.0f)));
    EXPECT_FLOAT_EQ(page->getPrinterMarksLineWidth(), 1.0f);
    EXPECT_TRUE(page->getPrinterMarksLineColor().isInvalid());
    page->setTrait(FPName(KN_printer_marks_line_color), KvValue(KvColor::fromRGB(0, 0, 0)));
    EXPECT_EQ(page->getPrinterMarksLineColor(), KvColor::fromRGB(0, 0, 0));
    page->setTrait(FPName(KN_printer_marks), KvValue(KvName(KN_crop)));
    EXPECT_EQ(page->getPrinterMarks().getNameValue(), KN_crop);
    // An unset spine width is zero, where the unset line length above was not.
    EXPECT_FLOAT_EQ(page->getPrinterMarksSpineWidth(), 0.0f);
}

} // namespace
