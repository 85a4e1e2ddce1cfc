// A page's flow formatted again after a move: its content is laid out anew, the footnotes it
// placed the first time stay as they are.
#include <gtest/gtest.h>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

int countNamed(const Area* area, KvNameEnum kind)
{
    int n = 0;
    for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea())
        n += (c->getAreaName() == kind) + countNamed(c, kind);
    return n;
}

TEST(ReformatAfterMove, FootnotesAreNotPlacedAgain)
{
    Job job = startJob(document(simpleMaster("A", "page-width='300pt' page-height='250pt'"),
                                "<fo:page-sequence master-reference='A'><fo:flow flow-name='xsl-region-body'>"
                                "<fo:block>a<fo:footnote><fo:inline>1</fo:inline><fo:footnote-body>"
                                "<fo:block>note</fo:block></fo:footnote-body></fo:footnote></fo:block>"
                                "</fo:flow></fo:page-sequence>"));
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(countNamed(pages[0], KN_FootnoteArea), 1);
    auto* flow = kvCast<FlowReferenceArea>(firstDescendantNamed(pages[0], KN_NormalFlowReferenceArea));
    ASSERT_TRUE(flow);
    flow->reformatContent();
    EXPECT_EQ(countNamed(flow, KN_BlockArea), 1);
    EXPECT_EQ(countNamed(pages[0], KN_FootnoteArea), 1);
    // The footnote now belongs to the citation made again.
    auto* note = kvCast<FootnoteArea>(firstDescendantNamed(pages[0], KN_FootnoteArea));
    ASSERT_TRUE(note && note->getAnchor());
    EXPECT_TRUE(note->getAnchor()->isDescendantOf(flow));
    EXPECT_FALSE(job.context()->pages.resolvingPending);
}

} // namespace
