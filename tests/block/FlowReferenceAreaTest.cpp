// Flow reference areas: stacking finished children, sizing an automatic dimension from the
// content amount, and the page a normal flow fragment will stand on.
#include <gtest/gtest.h>

#include "fotree/FObject.h"
#include "block/support/BlockAreas.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Small area trees, built by hand without a formatter, are checked for what a flow derives from
// them. Children are stacked one by one and the running amount is read after each step; finishing
// the flow then turns that amount into a height when a block container made the flow. Page
// prediction uses stub areas with fixed page and column numbers, placed before the flow under one
// parent. The last test clones a flow and separates the state that travels with the copy from the
// state that stays behind.
DRSpace space(float length)
{
    return DRSpace(DRLengthRange(KvLength(length)), 0);
}

FlowReferenceArea* asFlow(Area* area)
{
    return kvCast<FlowReferenceArea>(area);
}

class FlowReferenceAreaTest : public ::testing::Test {
protected:
    BlockAreas areas;
};

// The order is inner before outer: the line goes into the flow first, so that the block around it,
// which has an automatic height, can take its extent from the amount already there.
TEST_F(FlowReferenceAreaTest, StackingMovesTheAmountPastEachChild)
{
    FlowReferenceArea* flow = asFlow(areas.add(nullptr, KN_FlowReferenceArea));
    // A plain block takes its extent from what was stacked into the flow inside it.
    Area* block = BlockAreas::place(areas.add(flow, KN_BlockArea), 0, 0);
    block->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    Area* line = areas.line(block, 0);
    kvCast<NormalArea>(line)->setSpaces(DRSpace(), space(2));
    flow->stackFinishedChild(line);
    // The line gives 12 and its space-after 2, so the amount is 14. The space still counts here
    // because the block around the line has not been stacked yet.
    expectRange(flow->getRunningContentAmount(), 14, 14, 14, 14);
    kvCast<NormalArea>(block)->setSpaces(DRSpace(), space(6));
    flow->stackFinishedChild(block);
    expectRange(block->storedBPDimRange(), 14, 14, 14, 14);
    // Both conditional spaces end the flow: suppressed while nothing follows them.
    expectRange(flow->getRunningContentAmount(), 12, 12, 12, 12);

    // A viewport without a height counts as zero; a suppressed space after adds nothing.
    Area* viewport = BlockAreas::place(areas.add(flow, KN_BlockViewportArea), 20, 0);
    // The viewport stands at 20 because content now follows the block: 12 for the line, 2 and 6
    // for the two spaces that were left out of the amount while they ended the flow.
    viewport->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    DRSpace suppressed = space(9);
    suppressed.setSuppressed();
    kvCast<NormalArea>(viewport)->setSpaces(DRSpace(), suppressed);
    flow->stackFinishedChild(viewport);
    expectRange(viewport->storedBPDimRange(), 0, 0, 0, 0);
    expectRange(flow->getRunningContentAmount(), 20, 20, 20, 20);
    expectRange(flow->getContentAmount(), 20, 20, 20, 20);

    flow->addToContentAmount(BlockAreas::place(areas.add(flow, KN_LineArea), 20, 12));
    expectRange(flow->getRunningContentAmount(), 32, 32, 32, 32);
}

// The height comes from finish(), not from stacking. An empty flow gets 0 and one line gives 12,
// while a minimum of 50 raises the same 12 to 50.
TEST_F(FlowReferenceAreaTest, AutoHeightContainerFlowIsSizedFromItsContent)
{
    struct Case {
        bool withLine;
        bool minimum50;
        float expected;
    };
    for (const Case& k : {Case{false, false, 0}, Case{true, false, 12}, Case{true, true, 50}}) {
        BlockAreas local;
        FObject* container = local.fo(KN_block_container);
        if (k.minimum50) {
            // Only the minimum is specified; the compound has no other component, so the content
            // still decides whenever it is taller.
            KvValue bpd = KvValue::makeCompound();
            bpd.setNamedItem(KvName(KN_minimum), KvValue(KvLength(50.0f)));
            BlockAreas::specify(container, KN_block_progression_dimension, bpd);
        }
        Area* viewport = local.add(local.add(nullptr, KN_FlowReferenceArea), KN_BlockViewportArea, container);
        FlowReferenceArea* flow = asFlow(local.add(viewport, KN_FlowReferenceArea, container));
        flow->begin();
        if (k.withLine)
            flow->stackFinishedChild(local.line(flow, 0));
        flow->finish();
        EXPECT_TRUE(flow->isFinished());
        const DRLengthRange bpd = flow->storedBPDimRange();
        EXPECT_FLOAT_EQ(bpd.getLength(), k.expected) << k.withLine << k.minimum50;
        EXPECT_FLOAT_EQ(bpd.getMinimum(), k.expected);
        EXPECT_FLOAT_EQ(bpd.getOptimum(), k.expected);
        EXPECT_GE(bpd.getMaximum(), k.expected);
        // The minimum changes the dimension only: in the third case the flow is 50 high, but its
        // running amount stays at the 12 that was stacked.
        EXPECT_FLOAT_EQ(flow->getRunningContentAmount().getLength(), k.withLine ? 12 : 0);
    }
}

// Counterpart of the container test: the same begin, stack and finish on a flow made by a plain
// block leave the dimension unset, which reads as NaN.
TEST_F(FlowReferenceAreaTest, FlowsOfOtherFOsKeepTheirDimension)
{
    FObject* block = areas.fo(KN_block);
    FlowReferenceArea* flow = asFlow(areas.add(nullptr, KN_FlowReferenceArea, block));
    flow->begin();
    flow->stackFinishedChild(areas.line(flow, 0));
    flow->finish();
    EXPECT_TRUE(std::isnan(flow->storedBPDimRange().getLength()));
}

// An area on a given page and column, as the page structure will answer for it.
class OnPage : public BlockArea {
public:
    OnPage(KvDocument* owner, int32_t page, int32_t column) : BlockArea(owner, nullptr), m_page(page), m_column(column) {}
    int32_t getPageNumber() const override { return m_page; }
    int32_t getColumnNumber() const override { return m_column; }

private:
    int32_t m_page;
    int32_t m_column;
};

class InColumns : public NormalFlowReferenceArea {
public:
    InColumns(KvDocument* owner, int32_t columns) : NormalFlowReferenceArea(owner, nullptr), m_columns(columns) {}
    int32_t getColumnCount() const override { return m_columns; }

private:
    int32_t m_columns;
};

// The area before is on page 4. An even-page break skips page 5 and lands on 6, an odd-page or
// page break gives 5. Without a page break the column decides: after column 2 of 3 the flow stays
// on page 4, after column 3 of 3 it moves to 5.
TEST_F(FlowReferenceAreaTest, NormalFlowPredictsItsPageFromTheAreaBefore)
{
    struct Case {
        KvNameEnum breakType;
        int32_t column;
        int32_t columns;
        int32_t expected;
    };
    const Case cases[] = {
        {KN_even_page, 1, 1, 6}, {KN_odd_page, 1, 1, 5}, {KN_page, 2, 3, 5},
        {KN_auto, 2, 3, 4},      {KN_auto, 3, 3, 5},     {KN_auto, 1, 1, 5},
        {KN_column, 1, 2, 4},
    };
    for (const Case& k : cases) {
        Area* parent = areas.add(nullptr, KN_ColumnReferenceArea);
        // The stub has to be appended before the flow, since the prediction reads the page and
        // column of the area that precedes it.
        KvPtr<OnPage> previous(new OnPage(areas.tree.get(), 4, k.column));
        parent->appendChild(previous.get());
        KvPtr<InColumns> flow(new InColumns(areas.tree.get(), k.columns));
        parent->appendChild(flow.get());
        flow->setContentBreakType(KvName(k.breakType));
        EXPECT_EQ(flow->getPageNumber(), k.expected) << k.breakType << " " << k.column << "/" << k.columns;
        // On no page yet: the absolute number moves by the same amount.
        EXPECT_EQ(flow->getAbsPageNumber(), k.expected);
    }
    Area* alone = areas.add(areas.add(nullptr, KN_ColumnReferenceArea), KN_NormalFlowReferenceArea);
    EXPECT_EQ(alone->getPageNumber(), 0) << "the parent's page";
}

// The values set here differ from those of a fresh flow, so an equal value in the clone shows that
// it was copied. Balancing and the line number chain are set for the opposite reason: the clone
// must come without them.
TEST_F(FlowReferenceAreaTest, CloneKeepsTheFlowState)
{
    FlowReferenceArea* flow = asFlow(areas.add(nullptr, KN_SideFloatArea));
    flow->setRunningContentAmount(DRLengthRange(KvLength(30.0f)));
    flow->setContentBreakType(KvName(KN_odd_page));
    flow->setContentAlignOffset(KvLength(4.0f));
    flow->setBalancing(true);
    flow->makeLineNumberChain();
    KvPtr<Area> copy = flow->clone(false);
    FlowReferenceArea* cloned = asFlow(copy.get());
    // The clone keeps the concrete type as well, and with it the behaviour checked last,
    // guardsLeadingSplit().
    ASSERT_TRUE(kvCast<SideFloatArea>(cloned));
    expectRange(cloned->getRunningContentAmount(), 30, 30, 30, 30);
    EXPECT_EQ(cloned->getContentBreakType(), KN_odd_page);
    EXPECT_FLOAT_EQ(cloned->getContentAlignOffset(), 4.0f);
    EXPECT_FALSE(cloned->isBalancing());
    EXPECT_EQ(cloned->getLineNumberChain(), nullptr);
    EXPECT_TRUE(cloned->guardsLeadingSplit());
}

} // namespace
