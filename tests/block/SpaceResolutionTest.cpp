// Space resolution between blocks that hold one 12 pt line each, placed and stacked the way
// block layout opens and closes them.
#include <gtest/gtest.h>

#include <cmath>

#include "block/SpaceResolution.h"
#include "block/support/BlockAreas.h"
#include "fotree/FObject.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Builds blocks one after another in a flow and checks which of their spaces end up suppressed and
// where the next block lands. A Spec becomes a DRSpace through space(); open and close carry a
// block through placing and stacking, and block() does both for the common case. These helpers
// work on the tree that cur and flow point to, which use() can switch in mid-test. As each line is
// 12 pt high, an offset minus the lines before it is the space that survived.
struct Spec {
    Spec(float l, float mn = NAN, float mx = NAN, KvValue p = KvValue(), bool r = false)
        : length(l), min(mn), max(mx), precedence(p), retained(r)
    {
    }
    float length;
    // NaN marks a limit that was not given, which keeps 0 usable as a real limit.
    float min, max;
    KvValue precedence;
    bool retained;
};

DRSpace space(const Spec& s)
{
    KvValue v = KvValue::makeCompound();
    v.setNamedItem(KvName(), KvValue(KvLength(s.length)));
    v.setNamedItem(KvName(KN_optimum), KvValue(KvLength(s.length)));
    // A limit that was not given stays out of the compound instead of being stored as NaN.
    if (!std::isnan(s.min))
        v.setNamedItem(KvName(KN_minimum), KvValue(KvLength(s.min)));
    if (!std::isnan(s.max))
        v.setNamedItem(KvName(KN_maximum), KvValue(KvLength(s.max)));
    if (!s.precedence.isNull())
        v.setNamedItem(KvName(KN_precedence), s.precedence);
    if (s.retained)
        v.setNamedItem(KvName(KN_conditionality), KvValue(KvName(KN_retain)));
    return DRSpace(v, 0);
}

DRSpace space(float length)
{
    // Naming Spec selects the other overload; passing the bare float would call this function
    // again without end.
    return space(Spec{length});
}

class SpaceResolutionTest : public ::testing::Test {
protected:
    // Opens a block in parent: placed, then a 12 pt line placed and stacked inside it.
    Area* open(Area* parent, const DRSpace& before = DRSpace(), const DRSpace& after = DRSpace())
    {
        // Goes through cur rather than areas, so that the block lands in the same tree as flow
        // after use().
        Area* block = cur->add(parent, KN_BlockArea);
        kvCast<NormalArea>(block)->setSpaces(before, after);
        block->setFinished(false);
        flow->placeChild(block);
        Area* line = cur->add(block, KN_LineArea);
        line->setFinished(false);
        flow->placeChild(line);
        // The height has to be known before stacking, which advances the flow by it. The finished
        // flag follows only after stackFinishedChild.
        line->setBPDimRange(DRLengthRange(KvLength(kLineHeight)));
        flow->stackFinishedChild(line);
        line->setFinished(true);
        return block;
    }
    void close(Area* block)
    {
        // An auto height leaves the extent to the stacked content, so nested blocks must be closed
        // from the inside out.
        block->setBPDimRange(DRLengthRange(KvLength::autoLength()));
        flow->stackFinishedChild(block);
        block->setFinished(true);
    }
    Area* block(const DRSpace& before = DRSpace(), const DRSpace& after = DRSpace())
    {
        Area* b = open(flow, before, after);
        close(b);
        return b;
    }
    static float offset(const Area* a) { return kvCast<NormalArea>(a)->getOffset().getLength(); }
    // Returns a copy, so a space has to be read again after another block has been added.
    static DRSpace spaceOf(const Area* a, DRSide side) { return a->getSpace(side); }

    // A fresh flow in another tree, for one case of a table.
    void use(BlockAreas& local)
    {
        // Both pointers now lead into local, so the helpers may be used only while it lives or
        // after another use().
        cur = &local;
        flow = kvCast<FlowReferenceArea>(local.add(nullptr, KN_FlowReferenceArea));
    }

    // Stays first, because the initialisers of cur and flow below depend on it.
    BlockAreas areas;
    BlockAreas* cur = &areas;
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(areas.add(nullptr, KN_FlowReferenceArea));
};

TEST_F(SpaceResolutionTest, AdjacentSpacesMergeIntoTheirWinner)
{
    struct Case {
        const char* what;
        Spec after, before;
        float offset;
        bool firstKept, secondKept;
    };
    const KvValue force{KvName(KN_force)};
    for (const Case& k : {Case{"larger optimum wins", Spec(12), Spec(6), 24, true, false},
                          Case{"a forcing space suppresses the ordinary one", Spec(12), Spec(6, NAN, NAN, force), 18, false, true},
                          Case{"two forcing spaces both stay", Spec(12, NAN, NAN, force), Spec(6, NAN, NAN, force), 30, true, true},
                          Case{"higher precedence beats a larger optimum", Spec(12), Spec(6, NAN, NAN, KvValue(int32_t(3))), 18, false, true}}) {
        // Each case needs an empty flow, or blocks of the previous case would shift the offsets
        // and meet the first block's spaces.
        BlockAreas local;
        use(local);
        Area* first = block(DRSpace(), space(k.after));
        Area* second = block(space(k.before));
        // The first line takes 12 and the surviving space is added: 12 + 12 = 24, 12 + 6 = 18, or
        // 12 + 12 + 6 = 30 when both force.
        EXPECT_FLOAT_EQ(offset(second), k.offset) << k.what;
        EXPECT_EQ(!spaceOf(first, DRSide::AFTER).isSuppressed(), k.firstKept) << k.what;
        EXPECT_EQ(!spaceOf(second, DRSide::BEFORE).isSuppressed(), k.secondKept) << k.what;
    }
}

TEST_F(SpaceResolutionTest, LaterOfEqualSpacesWinsWithTheTighterRange)
{
    Area* first = block(DRSpace(), space(Spec(6, 2, 10)));
    Area* second = block(space(Spec(6, 4, 8)));
    EXPECT_TRUE(spaceOf(first, DRSide::AFTER).isSuppressed());
    const DRSpace winner = spaceOf(second, DRSide::BEFORE);
    ASSERT_FALSE(winner.isSuppressed());
    // The optimums tie at 6, so the winner carries the higher minimum, 4 over 2, and the lower
    // maximum, 8 under 10.
    EXPECT_FLOAT_EQ(winner.getMinimum(), 4);
    EXPECT_FLOAT_EQ(winner.getMaximum(), 8);
    EXPECT_FLOAT_EQ(offset(second), 18);
}

TEST_F(SpaceResolutionTest, ConditionalSpacesAreSuppressedAtTheEndsOfTheFlow)
{
    // At the start: a conditional space goes, a retained one stays.
    Area* first = block(space(10), space(7));
    EXPECT_FLOAT_EQ(offset(first), 0);
    EXPECT_TRUE(spaceOf(first, DRSide::BEFORE).isSuppressed());
    // At the end while it is last, back as soon as something follows.
    EXPECT_TRUE(spaceOf(first, DRSide::AFTER).isSuppressed());
    // Only the line counts; neither the 10 before nor the 7 after is included yet.
    EXPECT_FLOAT_EQ(flow->getRunningContentAmount().getLength(), 12);
    Area* second = block();
    EXPECT_FALSE(spaceOf(first, DRSide::AFTER).isSuppressed());
    // The 7 after the first block now lies between two blocks and counts again: 12 + 7 = 19.
    EXPECT_FLOAT_EQ(offset(second), 19);

    // A second tree is needed because only the first block of a flow meets its start.
    BlockAreas local;
    use(local);
    Area* retained = block(space(Spec(10, NAN, NAN, KvValue(), true)));
    EXPECT_FLOAT_EQ(offset(retained), 10);
}

TEST_F(SpaceResolutionTest, PaddingAfterSeparatesTheRunsInsideAndOutsideIt)
{
    for (bool padded : {true, false}) {
        BlockAreas local;
        use(local);
        // Built by hand instead of with open(), since it holds a block rather than a line and its
        // padding must be set before it is placed.
        Area* outer = local.add(flow, KN_BlockArea);
        kvCast<NormalArea>(outer)->setSpaces(DRSpace(), space(10));
        if (padded)
            outer->setTrait(FPName(KN_padding_after), KvValue(KvLength(1.0f)));
        outer->setFinished(false);
        flow->placeChild(outer);
        Area* inner = open(outer, DRSpace(), space(5));
        close(inner);
        close(outer);
        Area* third = block();
        // Padded, both spaces survive around the 1 pt: 12 + 5 + 1 + 10 = 28. Unpadded, the 5 and
        // the 10 meet, the larger wins, and 12 + 10 = 22.
        EXPECT_FLOAT_EQ(offset(third), padded ? 28 : 22) << padded;
        EXPECT_EQ(spaceOf(inner, DRSide::AFTER).isSuppressed(), !padded) << padded;
        // Trailing resolution when the flow ends leaves the amount where the last block ends.
        AreaCursor end;
        resolveSpaces(end.initBlock(flow, AreaCursor::Position::AfterEdge), SpaceRun::Trailing);
        EXPECT_FLOAT_EQ(flow->getRunningContentAmount().getLength(), offset(third) + 12) << padded;
    }
}

TEST_F(SpaceResolutionTest, AnEmptyMarkerAreaDoesNotSeparateSpaces)
{
    block(DRSpace(), space(12));
    Area* anchor = areas.add(flow, KN_BlockAnchorArea);
    anchor->setFinished(false);
    flow->placeChild(anchor);
    // The marker goes through the same placing and stacking as a block, but with no height.
    anchor->setBPDimRange(DRLengthRange(KvLength(0.0f)));
    flow->stackFinishedChild(anchor);
    anchor->setFinished(true);
    EXPECT_TRUE(isEmptyInlineOrAnchorArea(anchor));
    Area* second = block(space(6));
    // The 12 and the 6 still meet across the marker and the 12 wins: 12 + 12 = 24. Kept apart,
    // they would give 30.
    EXPECT_FLOAT_EQ(offset(second), 24);
}

TEST_F(SpaceResolutionTest, CursorOutsideAnyContainerDoesNothing)
{
    Area* lone = areas.add(nullptr, KN_BlockArea);
    kvCast<NormalArea>(lone)->setSpaces(space(5), space(5));
    AreaCursor c(lone, AreaCursor::Position::AfterEdge, AreaCursor::Mode::Block);
    resolveSpaces(c, SpaceRun::Leading);
    resolveSpaces(c, SpaceRun::Trailing);
    // Neither direction may touch the space here, though at the end of a flow a conditional space
    // like this one is suppressed.
    EXPECT_FALSE(lone->getSpace(DRSide::AFTER).isSuppressed());
    // Null is accepted and answered with false.
    EXPECT_FALSE(isEmptyInlineOrAnchorArea(nullptr));
}

} // namespace
