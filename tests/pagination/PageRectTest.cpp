// Where the areas of real pages lie on the page: the page rectangles of the regions' flow areas
// through the page reference area's orientation.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

TEST(PageRect, FlowAreaOfTheBodyThroughTheTurnedPage)
{
    struct Case {
        const char* orientation;
        float x, y, w, h;
    };
    // Page reference area at (30, 10), 130 x 270 on the page; the body 7, 8, 9 and 10 in from
    // its top, bottom, left and right (margins and 2pt of padding), in the turned frame.
    const Case cases[] = {
        {"0", 39, 17, 111, 255},
        {"90", 37, 271, 115, -251},
        {"180", 151, 273, -111, -255},
        {"270", 153, 19, -115, 251},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Job job = startJob(document(simpleMaster("A",
                                                 std::string("page-width='200pt' page-height='300pt' margin-top='10pt' "
                                                             "margin-bottom='20pt' margin-left='30pt' margin-right='40pt' "
                                                             "reference-orientation='") + c.orientation + "'",
                                                 "<fo:region-body margin-top='5pt' margin-bottom='6pt' margin-left='7pt' "
                                                 "margin-right='8pt' padding='2pt'/>"),
                                    sequenceOf("A")));
        ASSERT_EQ(job.pages().size(), 1u);
        Area* page = job.pages()[0];
        Area* flow = page;
        while (flow && !kvCast<NormalFlowReferenceArea>(flow))
            flow = flow->getFirstChildArea();
        ASSERT_TRUE(flow);
        const KvRectT<KvLength> r = flow->getPageRect();
        EXPECT_NEAR(r.x(), c.x, 1e-3);
        EXPECT_NEAR(r.y(), c.y, 1e-3);
        EXPECT_NEAR(r.w(), c.w, 1e-3);
        EXPECT_NEAR(r.h(), c.h, 1e-3);
        EXPECT_EQ(flow->getFixedReferenceArea(), page);
    }
}

} // namespace
