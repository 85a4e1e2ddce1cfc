// Content moved to a new page: whether its lines must be laid out again, and re-stacking it.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// A flow 50 pt high of one block with a 100 pt line, continued on a second page whose
// block's first line was laid out beside a float of the first page.
struct Moved : BlockAreas {
    FlowReferenceArea* flow(float offset)
    {
        Area* column = add(nullptr, KN_ColumnReferenceArea);
        return kvCast<FlowReferenceArea>(place(add(column, KN_NormalFlowReferenceArea), offset, 50));
    }
    FlowReferenceArea* first = flow(0);
    FlowReferenceArea* second = flow(0);
    Area* lastLine = nullptr;
    Area* firstLine = nullptr;

    Moved(bool lastNarrowed, bool firstNarrowed)
    {
        Area* block = place(add(first, KN_BlockArea), 0, kLineHeight);
        lastLine = line(block, 0);
        lastLine->setIPDimRange(DRLengthRange(KvLength(80.0f)));
        lastLine->setSideFloatIntrusionFlag(lastNarrowed);
        Area* rest = place(add(second, KN_BlockArea), 0, kLineHeight);
        firstLine = line(rest, 0);
        firstLine->setIPDimRange(DRLengthRange(KvLength(80.0f)));
        firstLine->setSideFloatIntrusionFlag(firstNarrowed);
        first->setNextContinued(second);
        second->setPreviousContinued(first);
        block->setNextContinued(rest);
        rest->setPreviousContinued(block);
    }
};

TEST(Relayout, FirstLineNarrowedOnThePreviousPageIsLaidOutAgain)
{
    Moved narrowed(true, true);
    EXPECT_TRUE(FlowReferenceArea::needsRelayout(narrowed.second));
    const DRLengthRange ip = narrowed.firstLine->storedIPDimRange();
    for (KvLength v : {ip.getMinimum(), ip.getOptimum(), ip.getMaximum(), ip.getLength()})
        EXPECT_TRUE(v.isNaN());
    EXPECT_FALSE(narrowed.firstLine->hasSideFloatIntrusion());

    // Neither line narrowed, the first with its width: nothing to lay out again.
    Moved plain(false, false);
    EXPECT_FALSE(FlowReferenceArea::needsRelayout(plain.second));
    EXPECT_FLOAT_EQ(float(plain.firstLine->storedIPDimRange().getLength()), 80.0f);

    // The previous page's last line was not narrowed: the first line keeps its width.
    Moved lastPlain(false, true);
    EXPECT_FALSE(FlowReferenceArea::needsRelayout(lastPlain.second));
    EXPECT_FLOAT_EQ(float(lastPlain.firstLine->storedIPDimRange().getLength()), 80.0f);

    // A first fragment and no area at all never need it.
    EXPECT_FALSE(FlowReferenceArea::needsRelayout(narrowed.first));
    EXPECT_FALSE(FlowReferenceArea::needsRelayout(nullptr));
}

TEST(Relayout, PreviousPageEndingBesideAFloatLaysOutTheMovedContent)
{
    // The area at the previous fragment's end was itself narrowed.
    Moved m(false, false);
    m.first->getLastChildArea()->setSideFloatIntrusionFlag(true);
    EXPECT_TRUE(FlowReferenceArea::needsIntrusionRelayout(m.second));
}

TEST(Relayout, RestackingPlacesMovedContentFromTheTop)
{
    BlockAreas b;
    Area* column = b.add(nullptr, KN_ColumnReferenceArea);
    auto* flow = kvCast<FlowReferenceArea>(b.place(b.add(column, KN_NormalFlowReferenceArea), 0, 50));
    std::vector<Area*> blocks;
    for (int32_t i = 0; i < 3; ++i) {
        Area* block = b.place(b.add(flow, KN_BlockArea), kLineHeight * i, kLineHeight);
        b.line(block, kLineHeight * i);
        blocks.push_back(block);
    }
    flow->setRunningContentAmount(DRLengthRange(KvLength(36.0f)));
    // Unchanged content re-stacks to the same places and reports no change.
    EXPECT_FALSE(flow->relayoutContent(false));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(blocks[i])->getOffset().getLength()), kLineHeight * i);
    EXPECT_FLOAT_EQ(float(flow->getRunningContentAmount().getLength()), 36.0f);

    // Content that kept the offsets of the page it came from starts again at 0.
    for (int32_t i = 0; i < 3; ++i) {
        kvCast<NormalArea>(blocks[i])->setOffset(DRLengthRange(KvLength(100.0f + kLineHeight * i)));
        kvCast<NormalArea>(blocks[i]->getFirstChildArea())->setOffset(DRLengthRange(KvLength(100.0f + kLineHeight * i)));
    }
    flow->relayoutContent(true);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(blocks[i])->getOffset().getLength()), kLineHeight * i);
        EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(blocks[i]->getFirstChildArea())->getOffset().getLength()), kLineHeight * i);
    }
    EXPECT_FLOAT_EQ(float(flow->getRunningContentAmount().getLength()), 36.0f);
}

} // namespace

namespace {

TEST(Relayout, ListItemBodyIsPlacedLevelWithItsLabelAgain)
{
    BlockAreas b;
    auto* flow = kvCast<FlowReferenceArea>(b.place(b.add(nullptr, KN_FlowReferenceArea), 0, 100));
    Area* first = b.place(b.add(flow, KN_BlockArea), 0, kLineHeight);
    b.line(first, 0);
    Area* item = b.place(b.add(flow, KN_ListItemArea), 12, 24);
    Area* label = b.place(b.add(item, KN_ListItemLabelArea), 12, kLineHeight);
    b.line(label, 12);
    Area* body = b.place(b.add(item, KN_ListItemBodyArea), 12, 24);
    b.line(body, 12);
    b.line(body, 24);
    // The item moved up by the first block's height: label and body start together again.
    first->setBPDimRange(DRLengthRange(KvLength(0.0f)));
    first->getFirstChildArea()->setBPDimRange(DRLengthRange(KvLength(0.0f)));
    flow->relayoutContent(false);
    const float at = float(kvCast<NormalArea>(item)->getOffset().getLength());
    EXPECT_FLOAT_EQ(at, 0.0f);
    EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(label)->getOffset().getLength()), at);
    EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(body)->getOffset().getLength()), at);
    EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(body->getLastChildArea())->getOffset().getLength()), at + kLineHeight);
}

} // namespace

namespace {

TEST(Relayout, TurnedContainerWithoutItsOwnWidthIsSizedAgain)
{
    for (bool widthGiven : {false, true}) {
        BlockAreas b;
        auto* flow = kvCast<FlowReferenceArea>(b.place(b.add(nullptr, KN_FlowReferenceArea), 0, 100));
        Area* viewport = b.place(b.add(flow, KN_BlockViewportArea), 0, 40);
        Area* inner = b.add(viewport, KN_FlowReferenceArea);
        inner->setWritingMode(KvWritingMode(KvWritingMode::TB_RL));
        inner->setIPDimRange(DRLengthRange(KvLength(40.0f)));
        inner->setNodeFlag(Area::kIPDimensionGiven, widthGiven);
        ASSERT_TRUE(inner->isBpIpSwapped());
        EXPECT_EQ(FlowReferenceArea::needsRelayout(flow), !widthGiven) << widthGiven;
        // Laid out again, both take the size the new page gives them.
        EXPECT_EQ(viewport->storedBPDimRange().getLength().isNaN(), !widthGiven) << widthGiven;
        EXPECT_EQ(inner->storedIPDimRange().getLength().isNaN(), !widthGiven) << widthGiven;
    }
}

} // namespace
