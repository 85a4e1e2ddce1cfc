/*
 * Checks the numbers areas report about themselves: dimension ranges, positions, limits, reference
 * heights, content rectangles, border widths and baseline offsets. Each test builds a few areas by
 * hand, sets only the inputs it needs and asks the getters directly, without running begin() or
 * finish(). Many answers depend on the parent, so areas are appended before they are asked.
 * Expected values are small sums that can be followed from the inputs.
 */
#include "areatree/support/AreaFixture.h"

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"

using namespace DroEngine;

namespace {

// A block placed by fixed positions, as block layout will place them.
class PlacedBlock : public BlockArea {
public:
    // The positions are fixed here so that the range computed by the base class depends only on
    // these two numbers, the reference area and the spaces.
    PlacedBlock(KvDocument* owner, float before, float after) : BlockArea(owner, nullptr), m_before(before), m_after(after) {}
    KvLength getPosition(DRSide side) const override
    {
        if (side == DRSide::BEFORE)
            return KvLength(m_before);
        if (side == DRSide::AFTER)
            return KvLength(m_after);
        // Sides other than BEFORE and AFTER read 0, the physical ones included, so the inline
        // range loses nothing to positions.
        return KvLength(0.0f);
    }

private:
    float m_before;
    float m_after;
};

DRSpace spaceOf(float length, bool retained)
{
    KvValue v = KvValue::makeCompound();
    // The length goes in under the empty name, as the main component of the compound. Without the
    // conditionality component the space comes out conditional, which the range test asserts.
    v.setNamedItem(KvName(), KvValue(KvLength(length)));
    if (retained)
        v.setNamedItem(KvName(KN_conditionality), KvValue(KvName(KN_retain)));
    return DRSpace(v, 0);
}

// The arguments start with the length, while the DRLengthRange constructor calls below give
// minimum, optimum, maximum and then length.
void expectRange(const DRLengthRange& r, float length, float min, float opt, float max)
{
    EXPECT_FLOAT_EQ(r.getLength(), length);
    EXPECT_FLOAT_EQ(r.getMinimum(), min);
    EXPECT_FLOAT_EQ(r.getOptimum(), opt);
    EXPECT_FLOAT_EQ(r.getMaximum(), max);
}

using AreaGeometryTest = DroEngine::test::AreaFixture;

TEST_F(AreaGeometryTest, AutoBlockRangeIsWhatTheReferenceAreaLeaves)
{
    KvPtr<Area> reference = make(KN_FlowReferenceArea);
    reference->setBPDimRange(DRLengthRange(KvLength(400.0f), KvLength(500.0f), KvLength(600.0f), KvLength(500.0f)));
    reference->setIPDimRange(DRLengthRange(KvLength(200.0f), KvLength(300.0f), KvLength(400.0f), KvLength(300.0f)));
    KvPtr<PlacedBlock> block(new PlacedBlock(tree.get(), 10.0f, 20.0f));
    reference->appendChild(block.get());

    block->setSpaces(DRSpace(), spaceOf(5.0f, true));
    // Positions 10 and 20 and the retained space 5 take 35 from each value of the reference area:
    // 500 gives 465, 400 gives 365 and 600 gives 565.
    expectRange(block->getBPDimRange(), 465.0f, 365.0f, 465.0f, 565.0f);
    block->setSpaces(DRSpace(), spaceOf(5.0f, false));
    ASSERT_TRUE(block->getSpace(DRSide::AFTER).isConditional());
    // A conditional space is not subtracted, so only the positions count: 500 - 30 = 470.
    expectRange(block->getBPDimRange(), 470.0f, 370.0f, 470.0f, 570.0f);
    DRSpace suppressed = spaceOf(5.0f, true);
    // Suppression wins over retain: this space was built as retained, yet its 5 is left out again.
    suppressed.setSuppressed();
    block->setSpaces(DRSpace(), suppressed);
    ASSERT_TRUE(block->getSpace(DRSide::AFTER).isSuppressed());
    expectRange(block->getBPDimRange(), 470.0f, 370.0f, 470.0f, 570.0f);

    // Held within the block's own minimum and maximum.
    block->setBPDimRange(DRLengthRange(KvLength(380.0f), KvLength::autoLength(), KvLength(450.0f), KvLength::autoLength()));
    // Before the limits the values are 470, 370, 470 and 570. Held between 380 and 450, the
    // minimum rises to 380 and the other three drop to 450.
    expectRange(block->getBPDimRange(), 450.0f, 380.0f, 450.0f, 450.0f);

    // The inline range takes only the reference area's length.
    expectRange(block->getIPDimRange(), 300.0f, 300.0f, 300.0f, 300.0f);
    // A definite dimension replaces the computed range, and in horizontal writing it is also the
    // height.
    block->setBPDim(KvLength(42.0f));
    EXPECT_FLOAT_EQ(block->getBPDim(), 42.0f);
    EXPECT_FLOAT_EQ(block->getHeight(), 42.0f);
}

TEST_F(AreaGeometryTest, AbsolutePositionsAndAmountLimit)
{
    KvPtr<Area> viewport = make(KN_RegionViewportArea);
    viewport->setBPDim(KvLength(300.0f));
    viewport->setIPDim(KvLength(200.0f));
    KvPtr<Area> reference = make(KN_RegionReferenceArea);
    viewport->appendChild(reference);
    for (DRSide side : {DRSide::BEFORE, DRSide::AFTER, DRSide::START, DRSide::END})
        reference->setPosition(side, KvLength(0.0f));
    // No dimension was set on the reference area. It stretches between its positions, so a before
    // position of 10 below leaves 300 - 10 = 290.
    EXPECT_FLOAT_EQ(reference->getBPDim(), 300.0f);
    EXPECT_FLOAT_EQ(reference->getIPDim(), 200.0f);
    reference->setPosition(DRSide::BEFORE, KvLength(10.0f));
    EXPECT_FLOAT_EQ(reference->getBPDim(), 290.0f);

    // A position within the tolerance reads 0; an auto one follows from the opposite side.
    reference->setPosition(DRSide::START, KvLength(0.0004f));
    // Compared exactly, since the getter has to return 0 itself and not a small remainder. LEFT
    // gives the same answer because it maps to START in left-to-right writing.
    EXPECT_EQ(float(reference->getPosition(DRSide::START)), 0.0f);
    EXPECT_EQ(float(reference->getPosition(DRSide::LEFT)), 0.0f);
    KvPtr<Area> inner = make(KN_FlowReferenceArea);
    reference->appendChild(inner);
    inner->setBPDim(KvLength(100.0f));
    inner->setPosition(DRSide::BEFORE, KvLength::autoLength());
    inner->setPosition(DRSide::AFTER, KvLength(40.0f));
    // The containing length is 290 by now, not 300, because the reference area was moved down by
    // 10. What is left before the inner area is 150.
    EXPECT_FLOAT_EQ(inner->getPosition(DRSide::BEFORE), 290.0f - 100.0f - 40.0f);

    // The limit is the usable length plus the tolerance; the reference area directly in a
    // viewport asks its viewport.
    EXPECT_FLOAT_EQ(inner->getAmountLimit(nullptr), 100.0f + KvLength::kTolerance);
    EXPECT_FLOAT_EQ(viewport->getAmountLimit(nullptr), 300.0f + KvLength::kTolerance);
    // The reference area's own length is 290, so an answer based on 300 shows that the viewport
    // was asked.
    EXPECT_FLOAT_EQ(reference->getAmountLimit(nullptr), viewport->getAmountLimit(nullptr));

    // Spaces of placed areas are their positions.
    EXPECT_FLOAT_EQ(inner->getSpace(DRSide::AFTER).getOptimum(), 40.0f);
}

TEST_F(AreaGeometryTest, ReferenceHeightIsCappedByTheAmountLimit)
{
    KvPtr<Area> reference = make(KN_FlowReferenceArea);
    reference->setBPDim(KvLength(200.0f));
    KvPtr<Area> block = make(KN_BlockArea);
    reference->appendChild(block);
    block->setBPDim(KvLength(300.0f));
    // The block's own 300 exceeds what its reference area offers, so the limit of 200 plus the
    // tolerance comes back. The 150 set next fits and is returned unchanged.
    EXPECT_FLOAT_EQ(block->getReferenceHeight(false, false), 200.0f + KvLength::kTolerance);
    block->setBPDim(KvLength(150.0f));
    EXPECT_FLOAT_EQ(block->getReferenceHeight(false, false), 150.0f);

    // Text and line areas are passed over; an area with nothing above answers NaN.
    KvPtr<Area> line = make(KN_LineArea), text = make(KN_TextArea);
    block->appendChild(line);
    line->appendChild(text);
    line->setBPDim(KvLength(12.0f));
    // With the second argument false the search climbs past the line to the block and finds 150.
    // With true it stops at the line and finds 12.
    EXPECT_FLOAT_EQ(text->getReferenceBPDim(false, false), 150.0f);
    EXPECT_FLOAT_EQ(text->getReferenceBPDim(false, true), 12.0f);
    KvPtr<Area> lone = make(KN_BlockArea);
    EXPECT_TRUE(lone->getReferenceBPDim(false, false).isNaN());
    EXPECT_TRUE(lone->getReferenceIPDim(false, false).isNaN());
    EXPECT_TRUE(lone->getReferenceWidth(false, false).isNaN());
    EXPECT_TRUE(lone->getReferenceHeight(false, false).isNaN());
}

TEST_F(AreaGeometryTest, RectanglesAndConditionalBorders)
{
    KvPtr<Area> viewport = make(KN_AbsoluteViewportArea);
    for (DRSide side : {DRSide::BEFORE, DRSide::AFTER, DRSide::START, DRSide::END})
        viewport->setPosition(side, KvLength(0.0f));
    viewport->setWidth(KvLength(100.0f));
    viewport->setHeight(KvLength(50.0f));
    // The cast is unchecked and relies on this kind of area being created as a class derived from
    // AbsoluteReferenceArea. A quarter turn swaps the content rectangle, so 100 by 50 becomes 50
    // by 100.
    static_cast<AbsoluteReferenceArea*>(viewport.get())->setReferenceOrientation(90);
    const KvRectT<KvLength> content = viewport->getContentRect();
    EXPECT_FLOAT_EQ(content.getWidth(), 50.0f);
    EXPECT_FLOAT_EQ(content.getHeight(), 100.0f);

    KvPtr<Area> first = make(KN_BlockArea), second = make(KN_BlockArea), third = make(KN_BlockArea);
    for (Area* a : {first.get(), second.get(), third.get()}) {
        a->setTrait(FPName(KN_border_before_width), KvValue(KvLength(2.0f)));
        a->setTrait(FPName(KN_border_after_width), KvValue(KvLength(3.0f)));
        // A border width counts only while this bit is set. The plain area below has the same
        // before width with the bit off and reads 0.
        a->setNodeFlag(Area::kBorder, true);
    }
    first->setNextContinued(second.get());
    second->setPreviousContinued(first.get());
    // Borders are dropped at the break only: the first part loses its after border of 3, the
    // second its before border of 2, and the outer edges keep theirs.
    EXPECT_FLOAT_EQ(first->getBorderWidth(DRSide::BEFORE), 2.0f);
    EXPECT_FLOAT_EQ(first->getBorderWidth(DRSide::AFTER), 0.0f);
    EXPECT_FLOAT_EQ(second->getBorderWidth(DRSide::BEFORE), 0.0f);
    EXPECT_FLOAT_EQ(second->getBorderWidth(DRSide::AFTER), 3.0f);
    EXPECT_FLOAT_EQ(second->getBorderWidth(DRSide::TOP), 0.0f); // lr-tb: top is before
    EXPECT_TRUE(second->isBorderSuppressed(DRSide::BEFORE));
    EXPECT_FALSE(second->isBorderSuppressed(DRSide::AFTER));
    EXPECT_FLOAT_EQ(third->getBorderPlusPadding(DRSide::AFTER), 3.0f);
    KvPtr<Area> plain = make(KN_BlockArea);
    plain->setTrait(FPName(KN_border_before_width), KvValue(KvLength(2.0f)));
    plain->setNodeFlag(Area::kBorder, false);
    EXPECT_FLOAT_EQ(plain->getBorderWidth(DRSide::BEFORE), 0.0f);

    // A discarded width of 0 still counts as suppressed.
    KvPtr<Area> thin = make(KN_BlockArea);
    thin->setTrait(FPName(KN_border_before_width), KvValue(KvLength(0.0f)));
    thin->setNodeFlag(Area::kBorder, true);
    // Only the back link is set, and the first area still continues into the second. The before
    // edge goes by the area's own previous link.
    thin->setPreviousContinued(first.get());
    EXPECT_TRUE(thin->isBorderSuppressed(DRSide::BEFORE));

    EXPECT_EQ(plain->whichSide(KvName(KN_inside)), KvName(KN_end)); // page 0 counts even
    EXPECT_EQ(plain->whichSide(KvName(KN_outside)), KvName(KN_start));
    // A physical side is returned as it is; only inside and outside depend on the page number.
    EXPECT_EQ(plain->whichSide(KvName(KN_left)), KvName(KN_left));
}

TEST_F(AreaGeometryTest, InlineViewportBaselines)
{
    KvPtr<Area> viewport = make(KN_InlineViewportArea);
    viewport->setBPDim(KvLength(20.0f));
    // Offsets are measured from the before edge, as before-edge at 0 and after-edge at 20 show.
    // The others are fixed shares of the height of 20: alphabetic 0.6, ideographic 0.7, central
    // 0.5 and hanging 0.2.
    const struct {
        KvNameEnum id;
        float offset;
    } cases[] = {{KN_ideographic, 14.0f}, {KN_alphabetic, 12.0f}, {KN_hanging, 4.0f},
                 {KN_central, 10.0f},     {KN_before_edge, 0.0f},  {KN_after_edge, 20.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_FLOAT_EQ(viewport->getBaselineIdentifierOffset(KvName(c.id)), c.offset);
    }
    // Vertical writing: top and bottom are the baseline.
    viewport->setWritingMode(KvWritingMode::fromName(KvName(KN_tb_rl)));
    EXPECT_FLOAT_EQ(viewport->getBaselineIdentifierOffset(KvName(KN_top)),
                    viewport->getBaselineIdentifierOffset(KvName(KN_baseline)));
}

TEST_F(AreaGeometryTest, TextMetricsWithoutAFont)
{
    KvPtr<Area> text = make(KN_TextArea);
    text->setTrait(FPName(KN_font_size), KvValue(KvLength(10.0f)));
    text->setTrait(FPName(KN_text_depth), KvValue(KvName(KN_use_font_metrics)));
    // Font metrics are asked for but there is no font, so the font size is divided 0.2 to 0.8.
    // Depth 2 and altitude 8 add up to the size of 10.
    EXPECT_FLOAT_EQ(text->getTextDepth(), 2.0f);
    EXPECT_FLOAT_EQ(text->getTextAltitude(), 8.0f);

    // middle of a text area with a small allocation rectangle: B - 0.25 S.
    KvPtr<Area> twelve = make(KN_TextArea);
    twelve->setTrait(FPName(KN_font_size), KvValue(KvLength(12.0f)));
    twelve->setBPDim(KvLength(15.0f));
    // A quarter of the font size 12 is the 3 subtracted here.
    EXPECT_FLOAT_EQ(twelve->getBaselineIdentifierOffset(KvName(KN_middle)), twelve->getBaselineBefore() - 3.0f);
    KvPtr<Area> block = make(KN_BlockArea);
    block->setBPDim(KvLength(30.0f));
    // An empty block has its alphabetic baseline at its after edge, the full 30, unlike the inline
    // viewport above, where it lies at 0.6 of the height.
    EXPECT_FLOAT_EQ(block->getBaselineIdentifierOffset(KvName(KN_alphabetic)), 30.0f);
}

} // namespace
