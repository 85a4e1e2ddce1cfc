// Measuring a flow's content: the amount while its last area is still open, the room a
// column leaves, and the first place where the content could break.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"
#include "common/KvValue.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

class FlowMeasurementTest : public ::testing::Test {
protected:
    FlowReferenceArea* flow(float height)
    {
        auto* f = kvCast<FlowReferenceArea>(BlockAreas::place(areas.add(nullptr, KN_NormalFlowReferenceArea), 0, height));
        return f;
    }
    // A block of one 12 pt line at offset, stacked into the flow.
    Area* block(FlowReferenceArea* f, float offset)
    {
        Area* b = BlockAreas::place(areas.add(f, KN_BlockArea), offset, kLineHeight);
        areas.line(b, offset);
        f->setRunningContentAmount(DRLengthRange(KvLength(offset + kLineHeight)));
        return b;
    }
    BlockAreas areas;
};

TEST_F(FlowMeasurementTest, OpenViewportAtTheEndDecidesTheAmount)
{
    FlowReferenceArea* f = flow(50);
    block(f, 0);
    f->setFinished(false);
    // A finished flow answers what was stacked.
    Area* viewport = BlockAreas::place(areas.add(f, KN_BlockViewportArea), 12, 0);
    viewport->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    FlowReferenceArea* inner = kvCast<FlowReferenceArea>(BlockAreas::place(areas.add(viewport, KN_FlowReferenceArea), 0, 30));
    inner->setRunningContentAmount(DRLengthRange(KvLength(20.0f)));
    viewport->setFinished(false);
    inner->setFinished(false);
    expectRange(f->getRunningContentAmount(), 12, 12, 12, 12);
    // The open viewport's content (20) counts from its offset (12); its conditional space
    // after does not.
    expectRange(f->getContentAmount(), 32, 32, 32, 32);

    // Overflow condense with an automatic height adds nothing beyond the offset.
    viewport->setTrait(FPName(KN_overflow), KvValue(KvName(KN_condense)));
    expectRange(f->getContentAmount(), 12, 12, 12, 12);

    // Finished, the flow answers its stacked amount.
    viewport->setFinished(true);
    inner->setFinished(true);
    f->setFinished(true);
    expectRange(f->getContentAmount(), 12, 12, 12, 12);
}

TEST_F(FlowMeasurementTest, FixedHeightViewportLimitsItsContent)
{
    FlowReferenceArea* f = flow(50);
    f->setFinished(false);
    Area* viewport = BlockAreas::place(areas.add(f, KN_BlockViewportArea), 4, 10);
    viewport->setNodeFlag(Area::kBPDimensionGiven, true);
    FlowReferenceArea* inner = kvCast<FlowReferenceArea>(BlockAreas::place(areas.add(viewport, KN_FlowReferenceArea), 0, 10));
    inner->setRunningContentAmount(DRLengthRange(KvLength(5.0f), KvLength(30.0f), KvLength(40.0f), KvLength(30.0f)));
    viewport->setFinished(false);
    inner->setFinished(false);
    // [5, 30, 40] meets the fixed 10 at 10; plus the offset 4.
    const DRLengthRange amount = f->getContentAmount();
    EXPECT_FLOAT_EQ(float(amount.getMaximum()), 14.0f);
    EXPECT_FLOAT_EQ(float(amount.getOptimum()), 14.0f);
}

TEST_F(FlowMeasurementTest, FirstBreakIsAfterTheFirstContent)
{
    FlowReferenceArea* empty = flow(50);
    EXPECT_EQ(empty->findFirstBreakArea(), nullptr);
    EXPECT_FALSE(empty->hasBreakOpportunity());
    KvLength at(-1.0f);
    EXPECT_FALSE(empty->getFirstBreakOffset(at));

    FlowReferenceArea* f = flow(50);
    block(f, 0);
    Area* second = block(f, 12);
    EXPECT_EQ(f->findFirstBreakArea(), second);
    EXPECT_TRUE(f->hasBreakOpportunity());
    ASSERT_TRUE(f->getFirstBreakOffset(at));
    EXPECT_FLOAT_EQ(float(at), 12.0f);

    // A single one-line block offers no break.
    FlowReferenceArea* one = flow(50);
    block(one, 0);
    EXPECT_FALSE(one->hasBreakOpportunity());
}

TEST_F(FlowMeasurementTest, ColumnRoomIsLimitedByTheMultiColumnArea)
{
    Area* multi = BlockAreas::place(areas.add(nullptr, KN_MultiColumnReferenceArea), 0, 40);
    Area* column = areas.add(multi, KN_ColumnReferenceArea);
    column->setPosition(DRSide::BEFORE, KvLength(10.0f));
    FlowReferenceArea* f = kvCast<FlowReferenceArea>(BlockAreas::place(areas.add(column, KN_FlowReferenceArea), 0, 50));
    EXPECT_FLOAT_EQ(float(f->getColumnAmountLimit()), 30.0f);
    // Outside columns the flow's own height.
    EXPECT_FLOAT_EQ(float(flow(50)->getColumnAmountLimit()), 50.0f);
}

// Lines of one text of the given natural widths (shrinkable to 90 %), one block each, in a flow 100 pt
// wide; the flow's room is 30 pt, so the third line ends beyond it.
struct Lines : FlowMeasurementTest {
    FlowReferenceArea* lines(std::initializer_list<float> widths)
    {
        FlowReferenceArea* f = flow(30);
        f->setIPDimRange(DRLengthRange(KvLength(100.0f)));
        float offset = 0;
        for (float w : widths) {
            Area* b = block(f, offset);
            auto* l = kvCast<LineArea>(b->getFirstChildArea());
            l->setIPDimRange(DRLengthRange(KvLength(100.0f)));
            l->setRunningContentAmount(DRLengthRange(KvLength(w * 0.9f), KvLength(w), KvLength(w), KvLength(w)));
            BlockAreas::place(areas.add(l, KN_TextArea), 0, w);
            offset += kLineHeight;
        }
        return f;
    }
};

TEST_F(Lines, LineStatisticsCountOnlyLinesBeyondTheRoom)
{
    float total = 0, beyond = 0, largest = 0;
    lines({40, 60, 50})->measureLines(total, beyond, largest);
    EXPECT_FLOAT_EQ(total, 135.0f);
    EXPECT_FLOAT_EQ(largest, 54.0f);
    EXPECT_FLOAT_EQ(beyond, 45.0f);
    // Nothing beyond the room: the last line's minimum; the first line never counts.
    lines({40, 20})->measureLines(total, beyond, largest);
    EXPECT_FLOAT_EQ(beyond, 18.0f);
    FlowReferenceArea* tall = lines({40});
    tall->setBPDimRange(DRLengthRange(KvLength(5.0f)));
    tall->measureLines(total, beyond, largest);
    EXPECT_FLOAT_EQ(beyond, 36.0f);
}

TEST_F(Lines, ParagraphWidthsAndTheOverflowBeyondTheRoom)
{
    float overflow = 0, widest = 0, total = 0;
    int32_t paragraphs = 0, fitting = 0;
    // Each block is a paragraph.
    FlowReferenceArea* f = lines({40, 120, 50});
    EXPECT_FLOAT_EQ(f->measureContent(&overflow, &widest, &paragraphs, &fitting, &total, nullptr, nullptr), 120.0f);
    EXPECT_EQ(paragraphs, 3);
    EXPECT_EQ(fitting, 3);
    EXPECT_FLOAT_EQ(widest, 120.0f);
    EXPECT_FLOAT_EQ(total, 210.0f);
    // No line continues a paragraph, so nothing overflows: the last positive width.
    EXPECT_FLOAT_EQ(overflow, 50.0f);
    // Absent outputs are allowed.
    EXPECT_FLOAT_EQ(f->measureContent(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 120.0f);

    // One paragraph of three lines: the third starts 6 pt before the room ends, so half of it
    // overflows, and the second is 10 pt wider than the flow.
    FlowReferenceArea* one = flow(30);
    one->setIPDimRange(DRLengthRange(KvLength(100.0f)));
    Area* b = BlockAreas::place(areas.add(one, KN_BlockArea), 0, 36);
    const float widths[] = {40, 110, 50};
    for (int32_t i = 0; i < 3; ++i) {
        auto* l = kvCast<LineArea>(areas.line(b, kLineHeight * i));
        l->setRunningContentAmount(DRLengthRange(KvLength(widths[i])));
    }
    EXPECT_FLOAT_EQ(one->measureContent(&overflow, nullptr, &paragraphs, &fitting, nullptr, nullptr, nullptr), 200.0f);
    EXPECT_EQ(paragraphs, 1);
    EXPECT_EQ(fitting, 2);
    EXPECT_FLOAT_EQ(overflow, 10.0f + 25.0f);
}

TEST_F(Lines, ShrinkingToTheWidestLine)
{
    FlowReferenceArea* f = lines({40, 60, 50});
    EXPECT_FLOAT_EQ(float(f->calcContentInlineExtent()), 60.0f);
    f->shrinkToContentWidth(KvLength::autoLength());
    EXPECT_FLOAT_EQ(float(f->getIPDimRange().getLength()), 60.0f);
    for (Area* b = f->getFirstChildArea(); b; b = b->getNextSiblingArea())
        EXPECT_TRUE(b->getFirstChildArea()->storedIPDimRange().getLength().isNaN()) << "lines take the new width";
    // A given width wins over the content's.
    f->shrinkToContentWidth(KvLength(45.0f));
    EXPECT_FLOAT_EQ(float(f->getIPDimRange().getLength()), 45.0f);
}

} // namespace
