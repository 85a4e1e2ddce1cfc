// List items built as list layout fills them: label and body begun at the item's offset,
// lines stacked into the flow, the item aligned and stacked when it finishes.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"
#include "common/KvValue.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

constexpr float kItemOffset = 5.0f;

// A flow with one list item begun at kItemOffset; relative-align baseline when asked.
struct ListItemFixture {
    explicit ListItemFixture(bool baseline = false)
    {
        item = kvCast<ListItemArea>(areas.add(flow, KN_ListItemArea));
        if (baseline)
            item->setTrait(FPName(KN_relative_align), KvValue(KvName(KN_baseline)));
        item->begin();
        // As if content stood before it.
        item->setOffset(DRLengthRange(KvLength(kItemOffset)));
        flow->setRunningContentAmount(DRLengthRange(KvLength(kItemOffset)));
    }
    // A line of the given height between two half-leading spaces, its baseline baselineAfter
    // above its after edge, stacked where the flow's running amount stands.
    Area* stackLine(Area* parent, float height, float halfLeading = 0.0f, float baselineAfter = 0.0f)
    {
        const float at = float(flow->getRunningContentAmount().getLength()) + halfLeading;
        Area* line = BlockAreas::place(areas.add(parent, KN_LineArea), at, height);
        const DRSpace leading(KvLength(halfLeading), 1);
        kvCast<NormalArea>(line)->setSpaces(leading, leading);
        line->setBaselineAfter(KvLength(baselineAfter));
        flow->setRunningContentAmount(DRLengthRange(KvLength(at + height + halfLeading)));
        return line;
    }
    Area* begin(KvNameEnum kind, Area* parent = nullptr)
    {
        Area* sub = areas.add(parent ? parent : item, kind);
        sub->begin();
        return sub;
    }
    float offsetOf(const Area* area) { return kvCast<NormalArea>(area)->getOffset().getLength(); }

    BlockAreas areas;
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(areas.add(nullptr, KN_FlowReferenceArea));
    ListItemArea* item = nullptr;

    // Label lines of 20 pt text (2 pt half-leading, baseline 15 below the line's top), body
    // lines of 10 pt text (1 pt, 7.5): a body moves down by (2 + 15) - (1 + 7.5).
    Area* labelWithLine()
    {
        Area* label = begin(KN_ListItemLabelArea);
        stackLine(label, 20, 2, 5);
        label->finish();
        return label;
    }
};

class ListItemTest : public ::testing::Test, protected ListItemFixture {};

class BaselineAlignTest : public ::testing::Test, protected ListItemFixture {
protected:
    BaselineAlignTest() : ListItemFixture(/*baseline=*/true) {}
};

TEST_F(ListItemTest, LabelAndBodyStartAtTheItemAndTheItemTakesTheTallerHeight)
{
    Area* label = begin(KN_ListItemLabelArea);
    stackLine(label, kLineHeight);
    label->finish();
    Area* body = begin(KN_ListItemBodyArea);
    for (int i = 0; i < 3; ++i)
        stackLine(body, kLineHeight);
    body->finish();
    item->finish();

    EXPECT_FLOAT_EQ(offsetOf(label), kItemOffset);
    EXPECT_FLOAT_EQ(offsetOf(body), kItemOffset);
    expectRange(label->storedBPDimRange(), 12, 12, 12, 12);
    expectRange(item->storedBPDimRange(), 36, 36, 36, 36);
    // The item, not its parts, is stacked into the flow.
    EXPECT_FLOAT_EQ(flow->getRunningContentAmount().getLength(), kItemOffset + 36);
    EXPECT_FLOAT_EQ(body->getSpace(DRSide::BEFORE).getLength(), 0);
}

TEST_F(ListItemTest, AnItemWithOneSideOrNoneTakesThatSidesHeight)
{
    Area* body = begin(KN_ListItemBodyArea);
    stackLine(body, kLineHeight);
    stackLine(body, kLineHeight);
    body->finish();
    item->finish();
    EXPECT_FLOAT_EQ(offsetOf(body), kItemOffset);
    expectRange(item->storedBPDimRange(), 24, 24, 24, 24);

    auto* empty = kvCast<ListItemArea>(areas.add(flow, KN_ListItemArea));
    empty->begin();
    empty->finish();
    expectRange(empty->storedBPDimRange(), 0, 0, 0, 0);
}

TEST_F(BaselineAlignTest, TheBodyMovesDownToTheLabelsFirstBaseline)
{
    Area* label = labelWithLine();
    Area* body = begin(KN_ListItemBodyArea);
    Area* bodyLine = stackLine(body, 10, 1, 2.5);
    body->finish();
    item->finish();

    const DRSpace shift = body->getSpace(DRSide::BEFORE);
    EXPECT_EQ(shift.getSpaceType(), 9);
    EXPECT_FLOAT_EQ(shift.getLength(), 8.5f);
    EXPECT_FLOAT_EQ(label->getSpace(DRSide::BEFORE).getLength(), 0);
    EXPECT_FLOAT_EQ(offsetOf(body), kItemOffset + 8.5f);
    // The body's content moved with it.
    EXPECT_FLOAT_EQ(offsetOf(bodyLine), kItemOffset + 8.5f + 1);
    // max(24 + 0, 12 + 8.5)
    EXPECT_FLOAT_EQ(item->storedBPDimRange().getLength(), 24);
    // The saved tree carries the shift.
    body->finishAttributes();
    EXPECT_FLOAT_EQ(body->getAttribute(KvName(KN_space_before)).getLengthValue(), 8.5f);

    // A refinished item after a move re-stacks both sides from its new offset.
    item->setOffset(DRLengthRange(KvLength(50.0f)));
    item->refinish();
    EXPECT_FLOAT_EQ(offsetOf(label), 50);
    EXPECT_FLOAT_EQ(offsetOf(bodyLine), 50 + 8.5f + 1);
}

TEST_F(BaselineAlignTest, TheFirstLineInsideABlockContainerCounts)
{
    labelWithLine();
    Area* body = begin(KN_ListItemBodyArea);
    Area* viewport = BlockAreas::place(areas.add(body, KN_BlockViewportArea), kItemOffset, 12);
    Area* inner = areas.add(viewport, KN_FlowReferenceArea);
    Area* line = BlockAreas::place(areas.add(inner, KN_LineArea), 1, 10);
    const DRSpace leading(KvLength(1.0f), 1);
    kvCast<NormalArea>(line)->setSpaces(leading, leading);
    line->setBaselineAfter(KvLength(2.5f));
    flow->setRunningContentAmount(DRLengthRange(KvLength(kItemOffset + 12)));
    body->finish();
    item->finish();
    EXPECT_FLOAT_EQ(body->getSpace(DRSide::BEFORE).getLength(), 8.5f);
}

TEST_F(BaselineAlignTest, ASideWithoutAFirstLineSwitchesTheAlignmentOff)
{
    struct Case {
        const char* name;
        KvNameEnum firstChild; // the body's first child; 0 for an empty body
    };
    for (const Case& k : {Case{"table", KN_TableViewportArea}, Case{"empty", KvNameEnum(0)}}) {
        ListItemFixture local(/*baseline=*/true);
        local.labelWithLine();
        Area* body = local.begin(KN_ListItemBodyArea);
        if (k.firstChild) {
            Area* table = BlockAreas::place(local.areas.add(body, k.firstChild), kItemOffset, 30);
            local.areas.add(table, KN_TableArea);
            local.flow->setRunningContentAmount(DRLengthRange(KvLength(kItemOffset + 30)));
        }
        body->finish();
        local.item->finish();
        EXPECT_FLOAT_EQ(body->getSpace(DRSide::BEFORE).getLength(), 0) << k.name;
        EXPECT_FLOAT_EQ(local.offsetOf(body), kItemOffset) << k.name;
        EXPECT_FLOAT_EQ(local.item->storedBPDimRange().getLength(), k.firstChild ? 30 : 24) << k.name;
    }
}

} // namespace
