// The boundary cursor: its walks over the places of a reference area or a line, edge
// geometry, break positions and re-stacking.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

using Position = AreaCursor::Position;
constexpr Position kBefore = Position::BeforeEdge;
constexpr Position kAfter = Position::AfterEdge;

std::vector<Place> reversed(std::vector<Place> places)
{
    std::reverse(places.begin(), places.end());
    return places;
}

AreaCursor blockCursor(Area* area, Position edge)
{
    AreaCursor c;
    return c.initBlock(area, edge);
}

AreaCursor inlineCursor(Area* area, Position edge)
{
    AreaCursor c;
    return c.initInline(area, edge);
}

// The length sits under the empty name, and the conditionality is written just for a retained
// space; left out, it makes the space one that is dropped at a break.
DRSpace space(float length, bool retained)
{
    KvValue v = KvValue::makeCompound();
    v.setNamedItem(KvName(), KvValue(KvLength(length)));
    if (retained)
        v.setNamedItem(KvName(KN_conditionality), KvValue(KvName(KN_retain)));
    return DRSpace(v, 0);
}

// Here the length goes under KN_length, unlike in space, and the conditionality is always stated.
KvValue lengthConditional(float length, KvNameEnum conditionality)
{
    KvValue v = KvValue::makeCompound();
    v.setNamedItem(KvName(KN_length), KvValue(KvLength(length)));
    v.setNamedItem(KvName(KN_conditionality), KvValue(KvName(conditionality)));
    return v;
}

class AreaCursorTest : public ::testing::Test {
protected:
    // Must be declared before flow, whose initialiser already calls it; members are initialised in
    // declaration order.
    BlockAreas areas;
    Area* flow = areas.add(nullptr, KN_FlowReferenceArea);
};

TEST_F(AreaCursorTest, BlockWithTwoLinesWalksEveryPlaceInOrder)
{
    Area* block = BlockAreas::place(areas.add(flow, KN_BlockArea), 0, 24);
    Area* line1 = areas.line(block, 0);
    Area* line2 = areas.line(block, 12);
    // The flow's own edges are no places: a cursor set on the flow's before edge starts at the
    // block's, and the walk ends after the block's after edge. A line adds one content place
    // between its two edges.
    const std::vector<Place> expected = {
        {block, kBefore}, {line1, kBefore}, {line1, Position::LineContent}, {line1, kAfter},
        {line2, kBefore}, {line2, Position::LineContent}, {line2, kAfter}, {block, kAfter},
    };
    EXPECT_EQ(walkForward(blockCursor(flow, kBefore)), expected);
    EXPECT_EQ(walkBackward(blockCursor(flow, kAfter)), reversed(expected));
    EXPECT_TRUE(blockCursor(block, kAfter).next().isAreaCursorDone());
    EXPECT_TRUE(blockCursor(block, kBefore).previous().isAreaCursorDone());

    // nextContent moves the cursor itself and passes over edges: the first call goes from the
    // block's before edge to line1, the second on to line2.
    AreaCursor content = blockCursor(flow, kBefore);
    EXPECT_EQ(content.nextContent().getArea(), line1);
    EXPECT_EQ(content.nextContent().getArea(), line2);
    EXPECT_TRUE(content.nextContent().isAreaCursorDone());
}

TEST_F(AreaCursorTest, ViewportsAndListItemsArePassedWhole)
{
    Area* viewport = BlockAreas::place(areas.add(flow, KN_BlockViewportArea), 0, 30);
    // This flow and its line must not turn up in the walk. Having a child is what makes the
    // viewport's content SpecialContent, where the childless one below gives EmptySpecialContent.
    Area* inner = areas.add(viewport, KN_FlowReferenceArea);
    areas.line(BlockAreas::place(areas.add(inner, KN_BlockArea), 0, 12), 0);
    Area* empty = BlockAreas::place(areas.add(flow, KN_BlockViewportArea), 30, 10);
    Area* item = BlockAreas::place(areas.add(flow, KN_ListItemArea), 40, 12);
    areas.line(areas.add(areas.add(item, KN_ListItemLabelArea), KN_BlockArea), 40);
    const std::vector<Place> expected = {
        {viewport, kBefore}, {viewport, Position::SpecialContent}, {viewport, kAfter},
        {empty, kBefore},    {empty, Position::EmptySpecialContent}, {empty, kAfter},
        {item, kBefore},     {item, Position::SpecialContent},     {item, kAfter},
    };
    EXPECT_EQ(walkForward(blockCursor(flow, kBefore)), expected);
    EXPECT_EQ(walkBackward(blockCursor(flow, kAfter)), reversed(expected));
}

TEST_F(AreaCursorTest, LineNumberAreasAreNeverStops)
{
    Area* line = areas.line(areas.add(flow, KN_BlockArea), 0);
    Area* text1 = BlockAreas::place(areas.add(line, KN_TextArea), 0, 20);
    // Number areas are ordinary text areas told apart by a flag. One lies between the texts and
    // one at the end, so that both stepping over them and ending the walk are tested.
    Area* number = areas.add(line, KN_TextArea);
    Area* text2 = BlockAreas::place(areas.add(line, KN_TextArea), 20, 20);
    Area* lastNumber = areas.add(line, KN_TextArea);
    number->setFlag2(Area::kFlag2LineNumberArea, true);
    lastNumber->setFlag2(Area::kFlag2LineNumberArea, true);
    const std::vector<Place> expected = {
        {text1, kBefore}, {text1, Position::TextContent}, {text1, kAfter},
        {text2, kBefore}, {text2, Position::TextContent}, {text2, kAfter},
    };
    // Inline walks end with the line's last inline area, never at the line's after edge.
    EXPECT_EQ(walkForward(inlineCursor(line, kBefore)), expected);
    EXPECT_EQ(walkBackward(inlineCursor(line, kAfter)), reversed(expected));
    // lastNumber still follows text2 in the line, yet the after edge of text2 counts as the
    // container's end.
    EXPECT_TRUE(inlineCursor(text2, kAfter).next().isAreaCursorDone());
    EXPECT_TRUE(inlineCursor(text2, kAfter).isAtContainerEnd());
    EXPECT_TRUE(inlineCursor(text1, kBefore).isAtContainerStart());
}

TEST_F(AreaCursorTest, CursorsWithoutPlaceAreEmpty)
{
    areas.add(flow, KN_SideFloatArea);
    EXPECT_TRUE(blockCursor(flow, kBefore).isAreaCursorDone()) << "no normal child";
    Area* table = areas.add(flow, KN_TableArea);
    EXPECT_TRUE(blockCursor(table, kBefore).isAreaCursorDone()) << "a reference area that is no flow";
    EXPECT_TRUE(inlineCursor(flow, kBefore).isAreaCursorDone());

    // An area in no container: every operation acts as on an empty cursor.
    Area* loose = BlockAreas::place(areas.add(nullptr, KN_BlockArea), 10, 12);
    areas.line(loose, 10);
    EXPECT_TRUE(blockCursor(loose, kBefore).isAreaCursorDone());
    for (Position p : {kBefore, kAfter, Position::LineContent}) {
        // Built through the constructor, because blockCursor gives a done cursor for this area;
        // this one holds the area and a position but has no container to work in.
        AreaCursor c(loose, p, AreaCursor::Mode::Block);
        expectRange(c.getEdgeExtent(), 0, 0, 0, 0);
        expectRange(c.getEdgeStart(), 0, 0, 0, 0);
        expectRange(c.getEdgeEnd(), 0, 0, 0, 0);
        expectRange(c.getTrailingEdges(true), 0, 0, 0, 0);
        // Starts at 5, so that the zero read afterwards shows that the range was overwritten and
        // not left alone.
        DRLengthRange position(KvLength(5.0f));
        c.getPositionInReferenceArea(position);
        expectRange(position, 0, 0, 0, 0);
        EXPECT_FALSE(c.hasEdgeBorderOrPadding());
        EXPECT_FALSE(c.isAtSpecialAreaStart() || c.isAtSpecialAreaEnd() || c.isAtContainerStart());
        // descend, next and previous move the cursor they are called on, so each works on a copy
        // and c keeps its position for the other checks.
        EXPECT_FALSE(AreaCursor(c).descend());
        c.restackFrom();
        c.restackLine(KvLength(3.0f));
        c.restackChildren(KvLength(3.0f));
        EXPECT_TRUE(AreaCursor(c).next().isAreaCursorDone());
        EXPECT_TRUE(AreaCursor(c).previous().isAreaCursorDone());
    }
    // None of the restack calls, not even those passed 3, has moved the area from its offset of
    // 10.
    expectRange(kvCast<NormalArea>(loose)->getOffset(), 10, 10, 10, 10);
}

TEST_F(AreaCursorTest, DescendEntersSimpleAndListAreasOnly)
{
    Area* block = areas.add(flow, KN_BlockArea);
    Area* line = areas.line(block, 0);
    Area* item = areas.add(flow, KN_ListItemArea);
    Area* label = areas.add(item, KN_ListItemLabelArea);
    Area* body = areas.add(item, KN_ListItemBodyArea);
    // The line has a child, so the refusal to descend into it below is not for want of one.
    areas.add(line, KN_TextArea);
    Area* viewport = areas.add(flow, KN_BlockViewportArea);
    areas.add(viewport, KN_FlowReferenceArea);

    AreaCursor c = blockCursor(item, kBefore);
    // The edge decides the child: from the before edge the cursor lands on the first child, the
    // label, and from the after edge on the last one, the body.
    ASSERT_TRUE(c.descend());
    EXPECT_EQ(c, AreaCursor(label, kBefore, AreaCursor::Mode::Block));
    c = blockCursor(item, kAfter);
    ASSERT_TRUE(c.descend());
    EXPECT_EQ(c.getArea(), body);
    c = blockCursor(block, kBefore);
    ASSERT_TRUE(c.descend());
    EXPECT_EQ(c.getArea(), line);
    EXPECT_FALSE(c.descend()) << "a line is passed whole";
    EXPECT_EQ(c.getArea(), line);
    c = blockCursor(viewport, kBefore);
    EXPECT_FALSE(c.descend()) << "a viewport's flow is no normal area";
    // Steps from the viewport's before edge to its content place, where descending is refused too.
    c.next();
    EXPECT_FALSE(c.descend()) << "content";
}

TEST_F(AreaCursorTest, SpecialAreaEdgesAreReachedOverPlainEdgesOnly)
{
    Area* item = areas.add(flow, KN_ListItemArea);
    Area* body = areas.add(item, KN_ListItemBodyArea);
    Area* outer = areas.add(body, KN_BlockArea);
    Area* inner = areas.add(outer, KN_BlockArea);
    Area* line = areas.line(inner, 0);
    // No border or padding lies between inner and the list item body, so the edges of inner count
    // as the body's own start and end.
    EXPECT_TRUE(blockCursor(inner, kBefore).isAtSpecialAreaStart());
    EXPECT_TRUE(blockCursor(inner, kAfter).isAtSpecialAreaEnd());
    EXPECT_FALSE(blockCursor(line, kBefore).isAtSpecialAreaStart()) << "lines never are";
    EXPECT_FALSE(blockCursor(item, kBefore).isAtSpecialAreaStart()) << "the flow is no special area";
    // This padding lies between inner and the body on the before side, so just the start is lost;
    // the after side stays plain.
    outer->setTrait(FPName(KN_padding_before), KvValue(KvLength(2.0f)));
    EXPECT_FALSE(blockCursor(inner, kBefore).isAtSpecialAreaStart());
    EXPECT_TRUE(blockCursor(inner, kAfter).isAtSpecialAreaEnd());
    EXPECT_TRUE(blockCursor(outer, kBefore).isAtSpecialAreaStart()) << "its own padding lies inside";
}

TEST_F(AreaCursorTest, TrailingEdgesLeaveOutPaddingDiscardedAtBreaks)
{
    struct Case {
        KvNameEnum conditionality;
        bool atBreak;
        float expected;
    };
    // Discarded padding vanishes at a break and gives 0; retained padding gives its 5 there, and
    // away from a break even discarded padding keeps its 5.
    for (const Case& k : {Case{KN_discard, true, 0}, Case{KN_retain, true, 5}, Case{KN_discard, false, 5}}) {
        BlockAreas local;
        Area* flowArea = local.add(nullptr, KN_FlowReferenceArea);
        Area* outer = BlockAreas::place(local.add(flowArea, KN_BlockArea), 0, 17);
        Area* block = BlockAreas::place(local.add(outer, KN_BlockArea), 0, 12);
        Area* line = local.line(block, 0);
        block->setTrait(FPName(KN_padding_after), lengthConditional(5, k.conditionality));
        ASSERT_TRUE(block->hasNodeFlag(Area::kPadding));
        // A conditional space counts only below something already added.
        kvCast<NormalArea>(outer)->setSpaces(DRSpace(), space(8, false));
        // The conditional space of 8 after outer appears in none of the three results, which are 0
        // or 5.
        const DRLengthRange r = blockCursor(line, kAfter).getTrailingEdges(k.atBreak);
        EXPECT_FLOAT_EQ(r.getLength(), k.expected) << k.atBreak;
        EXPECT_FLOAT_EQ(r.getMaximum(), k.expected) << k.atBreak;
        EXPECT_EQ(blockCursor(block, kAfter).hasEdgeBorderOrPadding(), true);
        EXPECT_FALSE(blockCursor(block, kBefore).hasEdgeBorderOrPadding());
    }
}

TEST_F(AreaCursorTest, ClearOffsetLiesInsideTheBeforeEdge)
{
    Area* first = BlockAreas::place(areas.add(flow, KN_BlockArea), 0, 12);
    auto* cleared = kvCast<BlockArea>(BlockAreas::place(areas.add(flow, KN_BlockArea), 40, 12));
    cleared->setSpaces(space(6, true), DRSpace());
    // The extra offset has no effect until kSideFloatCleared is set: the extent is 6 at first,
    // then 6 + 22 = 28, which just fills the gap from 12 to 40. The cursor made before the flag
    // was set sees it, because it reads the area at each call.
    cleared->setExtraBeforeOffset(22);
    AreaCursor before = blockCursor(cleared, kBefore);
    expectRange(before.getEdgeExtent(), 6, 6, 6, 6);
    cleared->setNodeFlag(Area::kSideFloatCleared, true);
    expectRange(before.getEdgeExtent(), 28, 28, 28, 28);
    expectRange(before.getEdgeStart(), 12, 12, 12, 12);
    expectRange(before.getEdgeEnd(), 40, 40, 40, 40);
    expectRange(blockCursor(first, kAfter).getEdgeEnd(), 12, 12, 12, 12);
}

TEST_F(AreaCursorTest, BreakPositionDropsTheConditionalSpaceBeforeIt)
{
    for (const bool retained : {false, true}) {
        BlockAreas local;
        Area* flowArea = local.add(nullptr, KN_FlowReferenceArea);
        Area* first = local.add(flowArea, KN_BlockArea);
        BlockAreas::place(first, 0, 12);
        // first ends at 12, and its space of 6 leads to second at 18. A break between them falls
        // at 18 if the space is retained and at 12 if it is dropped.
        kvCast<NormalArea>(first)->setSpaces(DRSpace(), space(6, retained));
        Area* second = BlockAreas::place(local.add(flowArea, KN_BlockArea), 18, 12);
        DRLengthRange r;
        blockCursor(second, kBefore).getPositionInReferenceArea(r);
        EXPECT_FLOAT_EQ(r.getLength(), retained ? 18 : 12);
    }
    // Padding kept at a break closes the content before it.
    Area* outer = BlockAreas::place(areas.add(flow, KN_BlockArea), 0, 12);
    Area* line = areas.line(outer, 0);
    outer->setTrait(FPName(KN_padding_after), lengthConditional(4, KN_retain));
    DRLengthRange r;
    // The line ends at 12 and the retained padding adds 4, so the break lies at 16.
    blockCursor(line, kAfter).getPositionInReferenceArea(r);
    expectRange(r, 16, 16, 16, 16);
}

TEST_F(AreaCursorTest, RestackFromStopsAtTheAreaStillBeingFilled)
{
    Area* done = areas.add(flow, KN_BlockArea);
    Area* line1 = areas.line(done, 0);
    Area* open = areas.add(flow, KN_BlockArea);
    Area* line2 = areas.line(open, 0);
    Area* line3 = areas.line(open, 0);
    kvCast<NormalArea>(line2)->setSpaces(space(3, true), DRSpace());
    // Marks the area as still being filled, which keeps restackFrom from giving it a size, though
    // its lines are still placed.
    open->setFinished(false);

    blockCursor(flow, kBefore).restackFrom();
    auto offset = [](Area* a) { return kvCast<NormalArea>(a)->getOffset().getLength(); };
    EXPECT_FLOAT_EQ(offset(line1), 0);
    expectRange(done->storedBPDimRange(), 12, 12, 12, 12);
    EXPECT_FLOAT_EQ(offset(open), 12);
    // Offsets count from the flow, not from the block: line2 lies at 12 + 3 = 15 and line3 at 15 +
    // 12 = 27, and the running amount ends at 27 + 12 = 39.
    EXPECT_FLOAT_EQ(offset(line2), 15);
    EXPECT_FLOAT_EQ(offset(line3), 27);
    expectRange(kvCast<FlowReferenceArea>(flow)->getRunningContentAmount(), 39, 39, 39, 39);
    EXPECT_TRUE(std::isnan(open->storedBPDimRange().getLength())) << "an open area is not sized";
}

} // namespace
