// Block viewports on a page: their width checked against the flow's region, and a given
// height kept whatever the content.
#include <gtest/gtest.h>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

using Messages = std::vector<std::string>;

// The page is 200pt square and the master sets no margins, so the region is 200pt wide, the width
// the cases below are measured against. The first argument goes on the region-body, the second on
// the container.
std::string containerDocument(const std::string& bodyAttributes, const std::string& containerAttributes,
                              const std::string& content = "<fo:block>x</fo:block>")
{
    return document(simpleMaster("A", "page-width='200pt' page-height='200pt'", "<fo:region-body " + bodyAttributes + "/>"),
                    "<fo:page-sequence master-reference='A'><fo:flow flow-name='xsl-region-body'><fo:block-container " +
                        containerAttributes + ">" + content + "</fo:block-container></fo:flow></fo:page-sequence>");
}

TEST(ViewportAreas, WiderThanTheRegionReportedBeyondTheTolerance)
{
    // The tolerance is 0.001 mm (0.0028346pt).
    struct Case {
        const char* width;
        // Set on the region-body, not on the container, since the message is about the region that
        // is overflowed.
        const char* overflow;
        Messages messages;
    };
    // The two 250pt rows have the same excess and differ in the overflow value alone: with
    // "visible" even 50pt too much is no message. The 199pt row shows that a narrower viewport is
    // not reported.
    const Case cases[] = {
        {"200.003pt", "error-if-overflow", {"Area overflow: fo:region-body Page 1 (1)."}},
        {"200.002pt", "error-if-overflow", {}},
        {"200.0005pt", "error-if-overflow", {}},
        {"250pt", "error-if-overflow", {"Area overflow: fo:region-body Page 1 (1)."}},
        {"250pt", "visible", {}},
        {"199pt", "error-if-overflow", {}},
    };
    for (const Case& c : cases) {
        Job job = startJob(containerDocument(std::string("overflow='") + c.overflow + "'",
                                             std::string("inline-progression-dimension='") + c.width + "'"));
        // The whole list is compared, so a second report of the same overflow would fail as well
        // as a missing one.
        EXPECT_EQ(job.messages, c.messages) << c.width << " " << c.overflow;
        ASSERT_EQ(job.pages().size(), 1u);
        Area* viewport = firstDescendantNamed(job.pages()[0], KN_BlockViewportArea);
        ASSERT_TRUE(viewport);
        // Reported, not changed: the viewport keeps its width.
        EXPECT_NEAR(viewport->getIPDim(), std::stof(c.width), 1e-4) << c.width;
    }
}

// One job fixes the height and one the width; the dimension that is given must survive formatting
// unchanged.
TEST(ViewportAreas, FixedHeightKeptAndAutomaticHeightTakenFromContent)
{
    // An empty block with 80pt of padding is taller than the 50pt container without needing a
    // font. If the content decided the height, the viewport would come out at 80pt or more.
    const std::string tall = "<fo:block padding-before='80pt'/>";
    Job fixed = startJob(containerDocument("", "block-progression-dimension='50pt'", tall));
    // at() throws when no page was made, so a failed job ends the test here instead of reading
    // past the vector.
    Area* viewport = firstDescendantNamed(fixed.pages().at(0), KN_BlockViewportArea);
    ASSERT_TRUE(viewport);
    EXPECT_FLOAT_EQ(viewport->getBPDim(), 50.0f);
    // Narrower than the flow: the rest of the width becomes its end indent.
    Job narrow = startJob(containerDocument("", "inline-progression-dimension='120pt'"));
    viewport = firstDescendantNamed(narrow.pages().at(0), KN_BlockViewportArea);
    ASSERT_TRUE(viewport);
    EXPECT_FLOAT_EQ(viewport->getIPDim(), 120.0f);
    // The region is 200pt wide and the viewport 120pt, which leaves 200 - 120 = 80pt on the end
    // side.
    EXPECT_FLOAT_EQ(viewport->getIndent(DRSide::END), 80.0f);
}

} // namespace

namespace {

// The title is read from the pages, not from the page sequence, so the test covers its way into
// the area tree.
TEST(ViewportAreas, PagesTakeTheSequenceTitle)
{
    // The second sequence follows in the same document. If the title were kept between sequences,
    // its page would show the first one's text.
    Job job = startJob(document(simpleMaster("A"), "<fo:page-sequence master-reference='A'><fo:title>Chapter one</fo:title>"
                                                   "<fo:flow flow-name='xsl-region-body'><fo:block/></fo:flow>"
                                                   "</fo:page-sequence>" +
                                                       sequenceOf("A")));
    const std::vector<Area*> pages = job.pages();
    // One page for each sequence: the first index below is the titled one, the second the untitled
    // one.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(utf8(pages[0]->getPageTitle()), "Chapter one");
    // The next sequence has no title of its own.
    EXPECT_EQ(utf8(pages[1]->getPageTitle()), "");
}

} // namespace
