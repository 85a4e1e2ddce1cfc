// Content carried over to a new page: a block that asks to be suppressed at the top of a region
// loses its edges there, and the flow around it is stacked again.
#include <gtest/gtest.h>

#include <string>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

Area* ancestorNamed(Area* area, KvNameEnum kind)
{
    for (Area* a = area; a; a = a->getParentArea()) {
        if (a->getAreaName() == kind)
            return a;
    }
    return nullptr;
}

TEST(CarriedOverContent, BlockAtTheTopOfTheNewPageLosesItsEdgesWhereItAsks)
{
    struct Case {
        const char* name;
        const char* suppress;
        const char* edges;
        bool suppressed;
    };
    const Case cases[] = {
        {"asks", "true", "padding-before='10pt' border-before-style='solid' border-before-width='2pt'", true},
        {"does not ask", "false", "padding-before='10pt' border-before-style='solid' border-before-width='2pt'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = "<fo:flow flow-name='xsl-region-body'><fo:block id='a'>A</fo:block><fo:block id='b' qvr:suppress-if-first-on-page='" +
                                    std::string(c.suppress) + "' " + c.edges + ">B</fo:block><fo:block id='c'>C</fo:block></fo:flow>";
        Job job = startJob(document(simpleMaster("p"), sequenceOf("p", "", content)), /*pull=*/false);
        // Walk on until the last block stands on the first page, before the sequence ends.
        for (int i = 0; i < 40 && !job.context()->findAreaById(KvName("c")); ++i)
            job.context()->formatNext(nullptr);
        Area* b = job.context()->findAreaById(KvName("b"));
        Area* column = ancestorNamed(b, KN_ColumnReferenceArea);
        ASSERT_TRUE(b && column);
        ASSERT_TRUE(b->isFinished());
        // b started below a: it kept its edges where it began.
        ASSERT_GT(float(b->getBPDim()), 0.0f);

        // The column is cut before b and carried to a new page, as overflow splitting does.
        KvPtr<Area> rest = column->splitArea(b);
        ASSERT_TRUE(rest);
        job.sequence()->createPage(rest.get(), /*isBlank=*/false, /*isLast=*/false);
        ASSERT_EQ(job.pages().size(), 2u);
        EXPECT_TRUE(b->isDescendantOf(job.pages()[1]));
        Area* flow = b->getParentArea();
        ASSERT_TRUE(flow && flow->isFlowReferenceArea());
        const float amount = float(static_cast<FlowReferenceArea*>(flow)->getRunningContentAmount().getLength());
        if (c.suppressed) {
            EXPECT_FLOAT_EQ(float(b->getBPDim()), 0.0f);
            EXPECT_TRUE(b->hasNodeFlag(Area::kHidden));
            // c now stands at the top of the flow area.
            Area* after = job.context()->findAreaById(KvName("c"));
            ASSERT_TRUE(after);
            EXPECT_FLOAT_EQ(float(after->getPosition(DRSide::BEFORE)), 0.0f);
        } else {
            EXPECT_GE(float(b->getBPDim()), 12.0f);
            EXPECT_FALSE(b->hasNodeFlag(Area::kHidden));
            EXPECT_GE(amount, 12.0f);
        }
    }
}

} // namespace
