// Block areas opened through the formatting context: what they read from their FO, where they
// are placed, and their answers by side.
#include <gtest/gtest.h>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "formatter/FContext.h"
#include "support/LayoutFixture.h"
#include "fotree/FObject.h"

using namespace DroEngine;

namespace {

// The FO as its start hook leaves it: shorthands expanded, properties evaluated.
FObject* prepared(FObject* fo)
{
    // Shorthands are expanded first so that the evaluation after it sees the single properties
    // they stand for. This has to happen before the FO's area is opened, as the area reads its
    // values from the FO.
    fo->expandShorthands();
    fo->resolveProperties(0);
    return fo;
}

float offsetOf(const Area* a)
{
    // The area must be a NormalArea; the cast result is used without a null check.
    return kvCast<NormalArea>(a)->getOffset().getLength();
}

TEST(BlockAreaTest, BlockInsideAnInlineOfALinkTakesTheLinkAndItsDestination)
{
    test::LayoutFixture f("<fo:block><fo:basic-link internal-destination='x'><fo:inline>"
                          "<fo:block>t</fo:block></fo:inline></fo:basic-link></fo:block>");
    FObject* outer = f.flowChild(0);
    // Only the link needs its properties evaluated, since the destination checked below comes from
    // it.
    prepared(kvCast<FObject>(outer->getFirstChild()));
    FObject* inner = kvCast<FObject>(outer->getFirstChild()->getFirstChild()->getFirstChild());
    ASSERT_TRUE(inner && inner->getFOName() == KN_block);
    f.openPage(1);
    f.open(outer, KN_BlockArea);
    // No area is opened for the link or the inline, so the block has to find the link by going up
    // its FO's ancestors, past the inline in between.
    Area* block = f.open(inner, KN_BlockArea);
    EXPECT_TRUE(block->isLink());
    EXPECT_EQ(block->getTrait(FPName(KN_internal_destination)).toString(), UnicodeString(u"x"));
}

TEST(BlockAreaTest, SpacesAndMarginsByRelativeAndAbsoluteSide)
{
    test::LayoutFixture f("<fo:block margin-left='20pt' space-after='3pt'>a</fo:block>");
    f.openPage(1);
    Area* block = f.open(prepared(f.flowChild(0)), KN_BlockArea);
    // START and LEFT name the same edge in this page's writing direction, so both must give the
    // same answers.
    for (DRSide side : {DRSide(DRSide::START), DRSide(DRSide::LEFT)}) {
        const DRSpace start = block->getSpace(side);
        EXPECT_FLOAT_EQ(start.getLength(), 20);
        // A plain margin has no stretch or shrink: 20pt is minimum, length and maximum alike.
        EXPECT_FLOAT_EQ(start.getMinimum(), 20);
        EXPECT_FLOAT_EQ(start.getMaximum(), 20);
        EXPECT_FLOAT_EQ(block->getIndent(side), 20);
    }
    EXPECT_FLOAT_EQ(block->getSpace(DRSide::AFTER).getSpecifiedRange().getLength(), 3);
    EXPECT_FLOAT_EQ(block->getSpace(DRSide::BOTTOM).getSpecifiedRange().getLength(), 3);
    // Unfinished and last, without a height: nothing after it yet.
    EXPECT_FLOAT_EQ(block->getPosition(DRSide::AFTER), 0);
    EXPECT_FLOAT_EQ(block->getPosition(DRSide::START), 20);
    block->setPosition(DRSide::BEFORE, KvLength(7.0f));
    EXPECT_FLOAT_EQ(block->getPosition(DRSide::TOP), 7);
    // An auto length carries NaN as its value, so the call leaves the position at 20.
    block->setPosition(DRSide::START, KvLength::autoLength());
    EXPECT_FLOAT_EQ(block->getPosition(DRSide::START), 20) << "NaN is not stored";
    // Set by the absolute side and read back by the relative one: TOP and BEFORE share one stored
    // space.
    block->setBlockSpace(DRSide::TOP, DRSpace(KvLength(4.0f), 0));
    EXPECT_FLOAT_EQ(block->getSpace(DRSide::BEFORE).getLength(), 4);
}

TEST(BlockAreaTest, FirstBlockOfTheRegionCollapsesWhenItsFOAsks)
{
    // The same input runs with the property on and off, so every difference in the results comes
    // from that property.
    for (bool collapse : {true, false}) {
        test::LayoutFixture f(std::string("<fo:block qvr:suppress-if-first-on-page='") + (collapse ? "true" : "false") +
                              "' space-before='10pt' space-before.conditionality='retain' padding-before='2pt'>a</fo:block>"
                              "<fo:block>b</fo:block>");
        f.openPage(1);
        Area* first = f.open(prepared(f.flowChild(0)), KN_BlockArea);
        EXPECT_EQ(kvCast<BlockArea>(first)->hasSuppressedEdges(), collapse);
        EXPECT_EQ(first->hasNodeFlag(Area::kHidden), collapse);
        // Kept, the block starts after its space and padding, 10 + 2 = 12. The retain
        // conditionality matters, as space-before is otherwise discarded at the start of a region.
        // Collapsed, both count as nothing and the offset is 0.
        EXPECT_FLOAT_EQ(offsetOf(first), collapse ? 0 : 12) << collapse;
        f.ctx()->endArea();
        // The second block never collapses, even when the first one is hidden, because a block
        // still stands before it.
        Area* second = f.open(prepared(f.flowChild(1)), KN_BlockArea);
        EXPECT_FALSE(kvCast<BlockArea>(second)->hasSuppressedEdges()) << "it has a block before it";
        if (collapse) {
            EXPECT_FLOAT_EQ(offsetOf(second), 0) << "the collapsed block takes no room";
        }
    }
}

TEST(BlockAreaTest, AnEmptyLineDroppedBeforeABlockLeavesItsIdToTheBlock)
{
    test::LayoutFixture f("<fo:block><fo:inline id='mark'/><fo:block>b</fo:block></fo:block>");
    FObject* outer = f.flowChild(0);
    FObject* inline_ = kvCast<FObject>(outer->getFirstChild());
    FObject* inner = kvCast<FObject>(inline_->getNextSibling());
    f.openPage(1);
    Area* block = f.open(outer, KN_BlockArea);
    Area* line = f.ctx()->makeLineArea(outer);
    ASSERT_TRUE(line);
    Area* mark = f.open(inline_, KN_InlineArea);
    // The id first points to the inline's area, which shows that the later lookup finds a changed
    // entry and not a first one.
    ASSERT_EQ(lookupIdMapArea(f.ctx(), KvName("mark")), mark);
    f.ctx()->endArea();
    f.ctx()->endLine(/*force=*/true);
    // Opening the nested block drops the line before it, which holds only the empty inline. The id
    // must move to the new block, or it would refer to an area no longer in the tree.
    Area* nested = f.open(inner, KN_BlockArea);
    EXPECT_EQ(nested->getPreviousSibling(), nullptr) << "the empty line is gone";
    EXPECT_EQ(nested->getParentArea(), block);
    EXPECT_EQ(lookupIdMapArea(f.ctx(), KvName("mark")), nested);
}

} // namespace
