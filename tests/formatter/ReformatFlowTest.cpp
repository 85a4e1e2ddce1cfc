// A flow area formatted again: its old areas are thrown away and its FO's content laid out anew.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "formatter/FContext.h"
#include "support/LayoutFixture.h"

using namespace DroEngine;

namespace {

int32_t childCount(const Area* area)
{
    int32_t n = 0;
    for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea())
        ++n;
    return n;
}

TEST(ReformatFlow, WhiteSpaceOnlyContentFormatsToNothing)
{
    test::LayoutFixture f("\n   \n");
    f.openPage(1);
    auto* flow = kvCast<FlowReferenceArea>(f.ctx()->getCurrentArea());
    ASSERT_TRUE(flow);
    // What an earlier layout left there goes.
    f.open(f.sequence, KN_BlockArea);
    f.ctx()->endArea();
    ASSERT_EQ(childCount(flow), 1);
    flow->reformatContent();
    EXPECT_EQ(childCount(flow), 0);
    EXPECT_EQ(f.ctx()->getCurrentArea(), flow);
}

TEST(ReformatFlow, BlocksAreFormattedAgain)
{
    test::LayoutFixture f("<fo:block>a</fo:block><fo:block>b</fo:block>");
    f.openPage(1);
    auto* flow = kvCast<FlowReferenceArea>(f.ctx()->getCurrentArea());
    ASSERT_TRUE(flow);
    flow->reformatContent();
    ASSERT_EQ(childCount(flow), 2);
    for (Area* c = flow->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        EXPECT_EQ(c->getAreaName(), KvName(KN_BlockArea));
        EXPECT_TRUE(c->isFinished());
    }
    EXPECT_EQ(f.ctx()->getCurrentArea(), flow);
}

} // namespace
