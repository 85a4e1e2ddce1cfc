// Side floats beside hand-built 12 pt lines: where they stand and how they narrow the lines.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Hangs side floats on a hand-built flow, 400 pt wide with one block of four lines, and reads back
// positions, narrowing and overhang. No layout runs, so a test has to drive the steps itself.
// Floats come first, then adjustSideFloatIntrusion on the flow positions them against their
// anchors, and only then does setIntrusionAdjustment on a line or block narrow or move that one
// area. The overhang tests read getSideFloatOverhang, which works from wherever the floats stand
// at that moment.
class SideFloatTest : public ::testing::Test {
protected:
    SideFloatTest()
    {
        flow->setIPDimRange(DRLengthRange(KvLength(400.0f)));
        block = BlockAreas::place(areas.add(flow, KN_BlockArea), 0, 48);
        for (int i = 0; i < 4; ++i)
            lines.push_back(areas.line(block, 12.0f * i));
        anchor = BlockAreas::place(areas.add(lines[0], KN_InlineAnchorArea), 0, 0);
    }
    // A float 60 wide and 30 high, made where the anchor stands.
    SideFloatArea* addFloat(KvNameEnum side, Area* at)
    {
        // The float is a child of the flow, not of the line it belongs to; setAnchor makes the
        // only link to that line.
        auto* f = kvCast<SideFloatArea>(areas.add(flow, KN_SideFloatArea));
        f->setTrait(FPName(KN_float), KvValue(KvName(side)));
        f->setBPDimRange(DRLengthRange(KvLength(30.0f)));
        f->setIPDimRange(DRLengthRange(KvLength(60.0f)));
        // Only the position across the lines is fixed here, flush with the chosen edge. The
        // position along the flow is left to adjustSideFloatIntrusion or to the test.
        f->setPosition(side == KN_start ? DRSide::START : DRSide::END, KvLength(0.0f));
        f->setAnchor(at);
        return f;
    }

    // Has to stay above flow: members are initialised in declaration order, and flow's initialiser
    // already calls areas.add.
    BlockAreas areas;
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(areas.add(nullptr, KN_FlowReferenceArea));
    Area* block = nullptr;
    Area* anchor = nullptr;
    std::vector<Area*> lines;
};

TEST_F(SideFloatTest, StartFloatNarrowsTheLinesBesideIt)
{
    SideFloatArea* f = addFloat(KN_start, anchor);
    flow->adjustSideFloatIntrusion();
    EXPECT_FLOAT_EQ(f->getPosition(DRSide::BEFORE), 0) << "level with its anchor's line";
    EXPECT_TRUE(lines[0]->hasSideFloatAnchor());
    EXPECT_FALSE(lines[1]->hasSideFloatAnchor());
    for (int i = 0; i < 4; ++i) {
        lines[i]->setIntrusionAdjustment(false);
        // The float covers 0 to 30 and the lines start at 0, 12, 24 and 36. The third overlaps it
        // by only 6 pt yet gives up the full 60; the fourth starts below it and keeps its width.
        const float expected = i < 3 ? 60 : 0;
        EXPECT_FLOAT_EQ(lines[i]->getIntrusionAdjustment(DRSide::START), expected) << "line " << i + 1;
        EXPECT_FLOAT_EQ(lines[i]->getPosition(DRSide::START), expected) << "line " << i + 1;
        EXPECT_FLOAT_EQ(lines[i]->getIntrusionAdjustment(DRSide::END), 0) << "line " << i + 1;
        EXPECT_EQ(lines[i]->hasSideFloatIntrusion(), i < 3) << "line " << i + 1;
    }
    // The overhang is the float's bottom edge measured from the top of the flow, 0 + 30.
    EXPECT_FLOAT_EQ(flow->getSideFloatOverhang(nullptr, false), 30);
}

TEST_F(SideFloatTest, SecondFloatOnTheSameSideIsPushedBelowTheFirst)
{
    addFloat(KN_start, anchor);
    SideFloatArea* second = addFloat(KN_start, anchor);
    flow->adjustSideFloatIntrusion();
    EXPECT_FLOAT_EQ(second->getPosition(DRSide::BEFORE), 30);
    EXPECT_FLOAT_EQ(flow->getSideFloatOverhang(nullptr, false), 60);
    // Floats taller than a 20 pt flow count as 0.001 pt taller than it when clamped.
    flow->setBPDimRange(DRLengthRange(KvLength(20.0f)));
    // Clamping shortens the second float from 30 to 20.001 but keeps its start at 30. The
    // tolerance is finer than the extra 0.001, so a plain 50 would fail.
    EXPECT_NEAR(flow->getSideFloatOverhang(nullptr, true), 30 + 20.001, 1e-4);
}

TEST_F(SideFloatTest, ClearMovesABlockBelowTheFloats)
{
    addFloat(KN_start, anchor);
    flow->adjustSideFloatIntrusion();
    Area* cleared = BlockAreas::place(areas.add(flow, KN_BlockArea), 48, 12);
    cleared->setTrait(FPName(KN_clear), KvValue(KvName(KN_start)));
    // Placed at 12 with its block still beside the float, it moves to the float's bottom.
    kvCast<NormalArea>(cleared)->setOffset(DRLengthRange(KvLength(12.0f)));
    // The offset must be set before this call, because the extra before offset is the distance
    // moved from it: 30 - 12 = 18.
    cleared->setIntrusionAdjustment(false);
    EXPECT_FLOAT_EQ(kvCast<NormalArea>(cleared)->getOffset().getLength(), 30);
    EXPECT_TRUE(cleared->hasSideFloatCleared());
    EXPECT_FLOAT_EQ(kvCast<BlockArea>(cleared)->getExtraBeforeOffset(), 18);
    // ignoreClear narrows only: the block stays.
    Area* other = BlockAreas::place(areas.add(flow, KN_BlockArea), 12, 12);
    other->setTrait(FPName(KN_clear), KvValue(KvName(KN_start)));
    other->setIntrusionAdjustment(true);
    // Same clear trait and same starting offset as the block above, so the argument alone accounts
    // for the different result.
    EXPECT_FLOAT_EQ(kvCast<NormalArea>(other)->getOffset().getLength(), 12);
    EXPECT_FALSE(other->hasSideFloatCleared());
}

TEST_F(SideFloatTest, FloatWithoutAnchorKeepsItsPosition)
{
    SideFloatArea* f = addFloat(KN_start, nullptr);
    // 17 is not the start of any line (0, 12, 24, 36), so snapping to a line would show.
    f->setPosition(DRSide::BEFORE, KvLength(17.0f));
    flow->adjustSideFloatIntrusion();
    EXPECT_FLOAT_EQ(f->getPosition(DRSide::BEFORE), 17);
}

TEST(SideFloatOverhang, ClampedFloatThatCannotMoveAwayEndsJustBeyondTheFlow)
{
    // A page's flow 20 pt high; the float, 15 pt high from 10 pt, is anchored in the first
    // block's line, or in the second block's.
    for (bool inSecond : {false, true}) {
        BlockAreas areas;
        auto* flow = kvCast<FlowReferenceArea>(BlockAreas::place(areas.add(nullptr, KN_NormalFlowReferenceArea), 0, 20));
        Area* first = BlockAreas::place(areas.add(flow, KN_BlockArea), 0, 12);
        Area* firstLine = areas.line(first, 0);
        Area* second = BlockAreas::place(areas.add(flow, KN_BlockArea), 12, 12);
        Area* secondLine = areas.line(second, 12);
        auto* f = kvCast<SideFloatArea>(areas.add(flow, KN_SideFloatArea));
        f->setTrait(FPName(KN_float), KvValue(KvName(KN_start)));
        BlockAreas::place(f, 0, 15);
        // Set by hand, since this test never calls adjustSideFloatIntrusion. The float then ends
        // at 10 + 15 = 25, 5 pt past the flow.
        f->setPosition(DRSide::BEFORE, KvLength(10.0f));
        f->setAnchor(inSecond ? secondLine : firstLine);
        EXPECT_FLOAT_EQ(flow->getSideFloatOverhang(nullptr, false), 25) << inSecond;
        // With nothing before its anchor where the content could break, the float cannot go
        // to the next page and counts as just filling this one; otherwise it counts whole.
        EXPECT_NEAR(flow->getSideFloatOverhang(nullptr, true), inSecond ? 25 : 20.001, 1e-4) << inSecond;
    }
}

TEST_F(SideFloatTest, FloatWhoseAnchorLineMovedOnFollowsIt)
{
    auto* next = kvCast<FlowReferenceArea>(areas.add(nullptr, KN_FlowReferenceArea));
    next->setIPDimRange(DRLengthRange(KvLength(400.0f)));
    flow->setNextContinued(next);
    next->setPreviousContinued(flow);
    Area* rest = BlockAreas::place(areas.add(next, KN_BlockArea), 0, 12);
    Area* movedLine = areas.line(rest, 0);
    // addFloat puts the float into flow while its anchor lies in next, which is the mismatch the
    // adjustment has to resolve.
    SideFloatArea* f = addFloat(KN_start, BlockAreas::place(areas.add(movedLine, KN_InlineAnchorArea), 0, 0));
    flow->adjustSideFloatIntrusion();
    EXPECT_EQ(f->getParentArea(), next);
    // The float goes in front of the block that holds its anchor, and its position is now measured
    // in the new flow.
    EXPECT_EQ(next->getFirstChildArea(), f);
    EXPECT_FLOAT_EQ(f->getPosition(DRSide::BEFORE), 0);
}

TEST_F(SideFloatTest, ForcedBreakBeforeANarrowedBlockClearsBothSides)
{
    addFloat(KN_end, anchor);
    flow->adjustSideFloatIntrusion();
    for (bool forced : {false, true}) {
        // The break is specified on the formatting object, so the block has to be created with it.
        // No clear trait is set: the move to 30 comes from the break alone.
        FObject* fo = areas.fo(KN_block);
        if (forced)
            BlockAreas::specify(fo, KN_break_before, KvValue(KvName(KN_page)));
        Area* b = BlockAreas::place(areas.add(flow, KN_BlockArea, fo), 12, 12);
        b->setTrait(FPName(KN_intrusion_displace), KvValue(KvName(KN_block)));
        b->setIntrusionAdjustment(false);
        // Unforced, the block stays at 12 beside the float and loses 60 at its end side. Forced,
        // it starts at the float's bottom, where nothing is left to narrow it.
        EXPECT_FLOAT_EQ(kvCast<NormalArea>(b)->getOffset().getLength(), forced ? 30 : 12) << forced;
        EXPECT_FLOAT_EQ(b->getIntrusionAdjustment(DRSide::END), forced ? 0 : 60) << forced;
        // Removed so that the next pass starts with the same siblings.
        flow->removeChild(b);
    }
}

TEST_F(SideFloatTest, FirstLineGivesItsTextIndentToTheFloat)
{
    addFloat(KN_start, anchor);
    flow->adjustSideFloatIntrusion();
    for (float indent : {0.0f, 10.0f}) {
        FObject* fo = areas.fo(KN_block);
        BlockAreas::specify(fo, KN_text_indent, KvValue(KvLength(indent)));
        Area* b = BlockAreas::place(areas.add(flow, KN_BlockArea, fo), 0, 12);
        Area* first = BlockAreas::place(areas.add(b, KN_LineArea, fo), 0, 12);
        first->setIntrusionAdjustment(false);
        // The indent already keeps the text away from the edge, so it counts towards the float's
        // width: 60 - 0 = 60, then 60 - 10 = 50.
        EXPECT_FLOAT_EQ(first->getIntrusionAdjustment(DRSide::START), 60 - indent) << indent;
        flow->removeChild(b);
    }
}

} // namespace
