// The break search beyond widows, orphans and keeps: forced breaks before the next FO, column
// containers kept together, and footnotes that must stay with their citation.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"
#include "common/KvValue.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// A region whose column holds a normal flow 50 pt high of one-line blocks.
struct Region : BlockAreas {
    Area* region = add(nullptr, KN_RegionReferenceArea);
    Area* column = add(region, KN_ColumnReferenceArea);
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(place(add(column, KN_NormalFlowReferenceArea), 0, 50));

    std::vector<Area*> blocks(FlowReferenceArea* into, int32_t count)
    {
        std::vector<Area*> made;
        for (int32_t i = 0; i < count; ++i) {
            Area* block = place(add(into, KN_BlockArea), kLineHeight * i, kLineHeight);
            line(block, kLineHeight * i);
            made.push_back(block);
        }
        into->setRunningContentAmount(DRLengthRange(KvLength(kLineHeight * count)));
        return made;
    }
};

TEST(FitContent, ForcedBreakBeforeTheNextFOSplitsAfterTheContent)
{
    struct Case {
        KvNameEnum breakBefore, breakAfterLast, expected;
    };
    const Case cases[] = {
        {KN_page, KN_auto, KN_page},
        {KN_auto, KN_odd_page, KN_odd_page},
        {KN_column, KN_auto, KN_column},
    };
    for (const Case& c : cases) {
        Region r;
        std::vector<Area*> b = r.blocks(r.flow, 2);
        if (c.breakAfterLast != KN_auto)
            b[1]->setTraitAttribute(FPName(KN_break_after), KvValue(KvName(c.breakAfterLast)));
        FObject* next = r.fo(KN_block);
        if (c.breakBefore != KN_auto)
            BlockAreas::specify(next, KN_break_before, KvValue(KvName(c.breakBefore)));
        KvPtr<Area> cont = r.flow->splitAtOverflow(next);
        ASSERT_TRUE(cont) << c.expected;
        // Everything stays; the continuation waits empty for the FO.
        EXPECT_EQ(cont->getFirstChildArea(), nullptr);
        EXPECT_EQ(r.flow->getLastChildArea(), b[1]);
        EXPECT_EQ(kvCast<FlowReferenceArea>(cont.get())->getContentBreakType(), KvName(c.expected));
    }
    // Without a forced break, content that fits is not split.
    Region plain;
    plain.blocks(plain.flow, 2);
    EXPECT_FALSE(plain.flow->splitAtOverflow(plain.fo(KN_block)));
}

TEST(FitContent, ColumnOfAKeptTogetherContainerIsNotSplit)
{
    for (bool kept : {true, false}) {
        Region r;
        Area* viewport = r.add(r.flow, KN_BlockViewportArea);
        viewport->setBPDimRange(DRLengthRange(KvLength::autoLength()));
        if (kept)
            viewport->setTraitAttribute(FPName(KN_keep_together), KvValue(KvName(KN_always)));
        Area* multi = r.add(viewport, KN_MultiColumnReferenceArea);
        Area* column = r.add(multi, KN_ColumnReferenceArea);
        auto* inner = kvCast<FlowReferenceArea>(BlockAreas::place(r.add(column, KN_FlowReferenceArea), 0, 30));
        ASSERT_EQ(inner->getColumnBlockViewport(), viewport);
        r.blocks(inner, 4);
        EXPECT_EQ(bool(inner->splitAtOverflow()), !kept) << (kept ? "kept" : "free");
    }
    // Only the flow of such a column has a column container.
    Region r;
    EXPECT_EQ(r.flow->getColumnBlockViewport(), nullptr);
}

TEST(FitContent, MovedFootnoteKeptWithItsCitationPullsTheCitationAlong)
{
    // The footnote of the third block did not fit and went on to the next page's footnote
    // area: the block that cites it follows, although all the content fits.
    Region r;
    std::vector<Area*> b = r.blocks(r.flow, 3);
    Area* notes = r.add(r.region, KN_FootnoteReferenceArea);
    Area* moved = r.add(nullptr, KN_FootnoteReferenceArea);
    notes->setNextContinued(moved);
    moved->setPreviousContinued(notes);
    FObject* footnote = r.fo(KN_footnote);
    Area* note = r.add(moved, KN_FootnoteArea, footnote);
    kvCast<FootnoteArea>(note)->setAnchor(b[2]->getFirstChildArea());

    KvName type(KN_none);
    EXPECT_EQ(r.flow->fitContent(nullptr, type), nullptr) << "a footnote free to part from its citation";
    BlockAreas::specify(footnote, KN_footnote_keep, KvValue(KvName(KN_always)));
    EXPECT_EQ(r.flow->findAlwaysFootnote(), b[2]->getFirstChildArea());
    KvPtr<Area> cont = r.flow->splitAtOverflow();
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->getFirstChildArea(), b[2]);
    EXPECT_EQ(r.flow->getLastChildArea(), b[1]);
}

} // namespace
