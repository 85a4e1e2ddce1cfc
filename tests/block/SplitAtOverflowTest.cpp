// Splitting a flow 50 pt high whose 12 pt lines passed its room: four lines fit, a fifth does
// not.
#include <gtest/gtest.h>

#include "block/KeepStrengths.h"
#include "block/support/BlockAreas.h"
#include "common/KvValue.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

struct Page : BlockAreas {
    Area* column = add(nullptr, KN_ColumnReferenceArea);
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(place(add(column, KN_NormalFlowReferenceArea), 0, 50));

    // One block of count lines, with its widows and orphans.
    std::vector<Area*> paragraph(int32_t count, int32_t widows, int32_t orphans)
    {
        Area* block = place(add(flow, KN_BlockArea), 0, kLineHeight * count);
        std::vector<Area*> lines;
        for (int32_t i = 0; i < count; ++i) {
            Area* l = line(block, kLineHeight * i);
            l->setTraitAttribute(FPName(KN_widows), KvValue(widows));
            l->setTraitAttribute(FPName(KN_orphans), KvValue(orphans));
            lines.push_back(l);
        }
        flow->setRunningContentAmount(DRLengthRange(KvLength(kLineHeight * count)));
        return lines;
    }
    // count blocks of one line each.
    std::vector<Area*> blocks(int32_t count)
    {
        std::vector<Area*> made;
        for (int32_t i = 0; i < count; ++i) {
            Area* block = place(add(flow, KN_BlockArea), kLineHeight * i, kLineHeight);
            line(block, kLineHeight * i);
            made.push_back(block);
        }
        flow->setRunningContentAmount(DRLengthRange(KvLength(kLineHeight * count)));
        return made;
    }
};

int32_t lineCount(Area* area)
{
    int32_t n = 0;
    for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea())
        n += c->isLineArea() ? 1 : lineCount(c);
    return n;
}

TEST(SplitAtOverflow, WidowsAndOrphansChooseTheLineBreak)
{
    struct Case {
        int32_t widows, orphans, staying;
    };
    // Before line 5 only one line would follow; of the places both counts allow, the later
    // one wins.
    const Case cases[] = {{2, 2, 3}, {3, 2, 2}, {1, 1, 4}};
    for (const Case& c : cases) {
        Page page;
        page.paragraph(5, c.widows, c.orphans);
        KvPtr<Area> cont = page.flow->splitAtOverflow();
        ASSERT_TRUE(cont) << c.widows << c.orphans;
        EXPECT_EQ(lineCount(page.flow), c.staying) << c.widows << c.orphans;
        EXPECT_EQ(lineCount(cont.get()), 5 - c.staying) << c.widows << c.orphans;
        EXPECT_FALSE(page.flow->isOverflowed());
    }
}

TEST(SplitAtOverflow, OpenBlockSplitEndsWhereItsStayingLinesEnd)
{
    // The block is still being filled. While its last line starts inside the room nothing is
    // split: more lines may follow that widows and orphans must weigh.
    Page waiting;
    waiting.paragraph(5, 2, 2)[0]->getParentArea()->setFinished(false);
    EXPECT_FALSE(waiting.flow->splitAtOverflow());

    // Once a line starts beyond the room, the part that stays is finished at its fourth line
    // and the part that moves stays open for the rest of the content.
    Page page;
    std::vector<Area*> lines = page.paragraph(6, 2, 2);
    Area* block = lines[0]->getParentArea();
    block->setFinished(false);
    KvPtr<Area> cont = page.flow->splitAtOverflow();
    ASSERT_TRUE(cont);
    EXPECT_TRUE(block->isFinished());
    EXPECT_FALSE(block->isLast());
    EXPECT_FLOAT_EQ(float(block->getBPDimRange().getLength()), 48.0f);
    EXPECT_FLOAT_EQ(float(page.flow->getRunningContentAmount().getLength()), 48.0f);
    Area* rest = cont->getFirstChildArea();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->getPreviousContinued(), block);
    EXPECT_FALSE(rest->isFinished());
    EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(lines[4])->getOffset().getLength()), 0.0f);
    EXPECT_FLOAT_EQ(float(kvCast<FlowReferenceArea>(cont.get())->getRunningContentAmount().getLength()), 24.0f);
}

TEST(SplitAtOverflow, KeepWithNextMovesTheBlockAlong)
{
    Page plain;
    std::vector<Area*> b = plain.blocks(5);
    KvPtr<Area> cont = plain.flow->splitAtOverflow();
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->getFirstChildArea(), b[4]);
    EXPECT_EQ(lineCount(plain.flow), 4);
    // The moved block starts at the top of the continuation.
    EXPECT_FLOAT_EQ(float(kvCast<NormalArea>(b[4])->getOffset().getLength()), 0.0f);

    Page kept;
    b = kept.blocks(5);
    b[3]->setTraitAttribute(FPName(KN_keep_with_next), KvValue(KvName(KN_always)));
    cont = kept.flow->splitAtOverflow();
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->getFirstChildArea(), b[3]);
    EXPECT_EQ(lineCount(kept.flow), 3);
    EXPECT_EQ(lineCount(cont.get()), 2);
}

TEST(SplitAtOverflow, KeptTogetherBlockOverflowsTheFlow)
{
    Page page;
    Area* block = page.place(page.add(page.flow, KN_BlockArea), 0, 72);
    block->setTraitAttribute(FPName(KN_keep_together), KvValue(KvName(KN_always)));
    for (int32_t i = 0; i < 6; ++i)
        page.line(block, kLineHeight * i);
    Area* after = page.place(page.add(page.flow, KN_BlockArea), 72, kLineHeight);
    page.line(after, 72);
    page.flow->setRunningContentAmount(DRLengthRange(KvLength(84.0f)));

    KvPtr<Area> cont = page.flow->splitAtOverflow();
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->getFirstChildArea(), after);
    EXPECT_EQ(lineCount(page.flow), 6);
    EXPECT_TRUE(page.flow->isOverflowed());
}

TEST(SplitAtOverflow, KeptBlockBelowASpanOverflowsWithoutASplit)
{
    // Below a span nothing keeps the column's content to what precedes it: the kept block does
    // not push its follower on here, the whole column is left to move instead.
    struct Below : BlockAreas {
        Area* main = add(nullptr, KN_MainReferenceArea);
        Area* span = add(main, KN_SpanReferenceArea);
        Area* column = place(add(main, KN_ColumnReferenceArea), 20, 50);
        FlowReferenceArea* flow = kvCast<FlowReferenceArea>(place(add(column, KN_NormalFlowReferenceArea), 0, 50));
    } page;
    page.column->setPosition(DRSide::BEFORE, KvLength(20.0f));
    Area* block = page.place(page.add(page.flow, KN_BlockArea), 0, 72);
    block->setTraitAttribute(FPName(KN_keep_together), KvValue(KvName(KN_always)));
    for (int32_t i = 0; i < 6; ++i)
        page.line(block, kLineHeight * i);
    page.line(page.place(page.add(page.flow, KN_BlockArea), 72, kLineHeight), 72);
    page.flow->setRunningContentAmount(DRLengthRange(KvLength(84.0f)));
    ASSERT_EQ(MultiColumnReferenceArea::getKeepAtColumnTop(page.column, nullptr), kKeepAuto);

    EXPECT_FALSE(page.flow->splitAtOverflow());
    EXPECT_TRUE(page.flow->isOverflowed());
    EXPECT_EQ(lineCount(page.flow), 7);
}

TEST(SplitAtOverflow, LeadingSplitAtThePageTopIsDeclined)
{
    // A before-float anchored earlier makes the flow's very top a place to break, and the kept
    // block leaves no other. At the top of the page moving everything would only leave the page
    // empty; below a span of the same page the column's content may move on.
    struct Case {
        float columnTop;
        bool split;
    };
    for (const Case c : {Case{0.0f, false}, Case{20.0f, true}}) {
        struct Region : BlockAreas {
            Area* holder = add(nullptr, KN_PageReferenceArea);
            Area* anchor = add(holder, KN_BlockArea);
            Area* region = add(holder, KN_RegionReferenceArea);
            Area* floats = add(region, KN_BeforeFloatReferenceArea);
            Area* main = add(region, KN_MainReferenceArea);
            Area* column = add(main, KN_ColumnReferenceArea);
            FlowReferenceArea* flow = kvCast<FlowReferenceArea>(place(add(column, KN_NormalFlowReferenceArea), 0, 50));
        } page;
        kvCast<BeforeFloatArea>(page.add(page.floats, KN_BeforeFloatArea))->setAnchor(page.anchor);
        page.column->setPosition(DRSide::BEFORE, KvLength(c.columnTop));
        page.main->setPosition(DRSide::BEFORE, KvLength(0.0f));
        Area* block = page.place(page.add(page.flow, KN_BlockArea), 0, 72);
        block->setTraitAttribute(FPName(KN_keep_together), KvValue(KvName(KN_always)));
        for (int32_t i = 0; i < 6; ++i)
            page.line(block, kLineHeight * i);
        page.flow->setRunningContentAmount(DRLengthRange(KvLength(72.0f)));

        KvName type(KN_none);
        Area* brk = page.flow->fitContent(nullptr, type);
        ASSERT_TRUE(brk) << c.columnTop;
        EXPECT_TRUE(brk->isLeadingIn(page.flow)) << c.columnTop;
        KvPtr<Area> cont = page.flow->splitAtOverflow();
        EXPECT_EQ(bool(cont), c.split) << c.columnTop;
        EXPECT_EQ(lineCount(page.flow), c.split ? 0 : 6) << c.columnTop;
    }
}

TEST(SplitAtOverflow, NothingToSplit)
{
    // Content that fits.
    Page fits;
    fits.blocks(4);
    KvName type(KN_none);
    EXPECT_EQ(fits.flow->fitContent(nullptr, type), nullptr);
    EXPECT_EQ(type, KvName(KN_auto));
    EXPECT_FALSE(fits.flow->splitAtOverflow());

    // An empty flow answers the break-before of the FO about to start and splits nothing.
    struct Case {
        KvNameEnum earlier, before, after;
    };
    const Case cases[] = {
        {KN_auto, KN_page, KN_page},
        {KN_column, KN_page, KN_page},
        {KN_odd_page, KN_page, KN_odd_page},
        {KN_odd_page, KN_even_page, KN_even_page},
    };
    for (const Case& c : cases) {
        Page empty;
        FObject* block = empty.fo(KN_block);
        BlockAreas::specify(block, KN_break_before, KvValue(KvName(c.before)));
        empty.flow->setContentBreakType(KvName(c.earlier));
        EXPECT_EQ(empty.flow->fitContent(block, type), nullptr);
        EXPECT_EQ(type, KvName(c.before));
        EXPECT_EQ(empty.flow->getContentBreakType(), KvName(c.after));
        EXPECT_FALSE(empty.flow->splitAtOverflow(block));
    }
}

} // namespace

namespace {

TEST(SplitAtOverflow, ShrinkingPlaceWinsOnlyWhenItDeviatesLess)
{
    // The best place so far (before the fourth block) fits the room by stretching 14 pt; the
    // place before the fifth block fits only by shrinking. Offsets are taken from the room
    // itself so that the deviations compare exactly.
    struct Case {
        float bestMax, shrinkOpt, shrinkMin;
        bool shrinkWins;
    };
    const Case cases[] = {
        {10.0f, 2.0f, -6.0f, true},   // stretch 14/24 against shrink 2/8
        {10.0f, 2.0f, -1.0f, false},  // against 2/3
        {12.0f, 7.0f, -6.0f, false},  // 14/26 against 7/13: equal, the best stays
    };
    for (const Case& c : cases) {
        Page page;
        const float room = float(page.flow->getAmountLimit(page.flow));
        std::vector<Area*> b;
        for (int32_t i = 0; i < 5; ++i)
            b.push_back(page.place(page.add(page.flow, KN_BlockArea), kLineHeight * i, kLineHeight));
        const KvLength best(room - 14.0f);
        kvCast<NormalArea>(b[3])->setOffset(DRLengthRange(best, best, KvLength(room + c.bestMax), best));
        const KvLength shrink(room + c.shrinkOpt);
        kvCast<NormalArea>(b[4])->setOffset(DRLengthRange(KvLength(room + c.shrinkMin), shrink, shrink, shrink));
        page.flow->setRunningContentAmount(DRLengthRange(KvLength(room + c.shrinkOpt + kLineHeight)));
        KvName type(KN_auto);
        EXPECT_EQ(page.flow->fitContent(nullptr, type), c.shrinkWins ? b[4] : b[3]) << c.bestMax << " " << c.shrinkMin;
    }
}

} // namespace
