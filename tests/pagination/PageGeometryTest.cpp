// The areas of a page and their sizes and positions, from the master's page size, margins,
// regions, extents, paddings and orientation.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Lays out small FO documents with startJob and compares the resulting areas with hand-computed
// numbers. geometryDocument supplies one master whose margins all differ, so a mix-up of sides
// changes a result, and expectBox compares an area with a Box. The tests reach areas by walking
// first children and siblings from the page, so they rely on the sibling order body, before,
// start. In a Box, ip and bp exclude padding, and the other four are distances from the parent's
// edges.
struct Box {
    float ip, bp;
    float top, bottom, left, right;
};

// ASSERT_NE leaves only this helper on a null area, and the calling test goes on. Failures are
// reported at lines in here, so what tells which area was wrong.
void expectBox(const Area* area, const Box& box, const char* what)
{
    ASSERT_NE(area, nullptr) << what;
    EXPECT_NEAR(area->getIPDim(), box.ip, 1e-3) << what;
    EXPECT_NEAR(area->getBPDim(), box.bp, 1e-3) << what;
    EXPECT_NEAR(area->getPosition(DRSide::TOP), box.top, 1e-3) << what;
    EXPECT_NEAR(area->getPosition(DRSide::BOTTOM), box.bottom, 1e-3) << what;
    EXPECT_NEAR(area->getPosition(DRSide::LEFT), box.left, 1e-3) << what;
    EXPECT_NEAR(area->getPosition(DRSide::RIGHT), box.right, 1e-3) << what;
}

// The page reference area comes to 200 - 30 - 40 = 130 by 300 - 10 - 20 = 270. Neither side region
// sets precedence, which decides who gets their shared corner.
std::string geometryDocument(const std::string& orientation)
{
    return document(simpleMaster("A",
                                 "page-width='200pt' page-height='300pt' margin-top='10pt' margin-bottom='20pt' "
                                 "margin-left='30pt' margin-right='40pt' reference-orientation='" +
                                     orientation + "'",
                                 "<fo:region-body margin-top='5pt' margin-bottom='6pt' margin-left='7pt' "
                                 "margin-right='8pt' padding='2pt'/>"
                                 "<fo:region-before extent='15pt'/><fo:region-start extent='12pt'/>"),
                    sequenceOf("A"));
}

TEST(PageGeometry, PageAndRegionsFromTheMaster)
{
    Job job = startJob(geometryDocument("0"));
    EXPECT_TRUE(job.messages.empty());
    ASSERT_EQ(job.pages().size(), 1u);
    Area* page = job.pages()[0];
    Area* pageReference = page->getFirstChildArea();
    ASSERT_TRUE(kvCast<PageReferenceArea>(pageReference));
    Area* body = pageReference->getFirstChildArea();
    ASSERT_TRUE(body);
    Area* before = body->getNextSiblingArea();
    ASSERT_TRUE(before);
    Area* start = before->getNextSiblingArea();

    expectBox(page, {200, 300, 0, 0, 0, 0}, "page viewport");
    expectBox(pageReference, {130, 270, 10, 20, 30, 40}, "page reference area");
    // Margin and 2pt padding come off each side: 130 - (7 + 2) - (8 + 2) = 111 and 270 - (5 + 2) -
    // (6 + 2) = 255.
    expectBox(body, {111, 255, 7, 8, 9, 10}, "region-body viewport");
    expectBox(body->getFirstChildArea(), {111, 255, 0, 0, 0, 0}, "region-body reference area");
    // Without precedence the before region gives up the corner: 130 less the start region's 12
    // leaves 118, while the start region keeps the full 270.
    expectBox(before, {118, 15, 0, 255, 12, 0}, "region-before viewport");
    expectBox(start, {12, 270, 0, 0, 0, 118}, "region-start viewport");

    // The body's main, column and flow areas follow its reference area.
    Area* main = body->getFirstChildArea()->getFirstChildArea();
    ASSERT_TRUE(kvCast<MainReferenceArea>(main));
    Area* column = main->getFirstChildArea();
    ASSERT_TRUE(kvCast<ColumnReferenceArea>(column));
    Area* flow = column->getFirstChildArea();
    ASSERT_TRUE(kvCast<NormalFlowReferenceArea>(flow));
    for (Area* a : {main, column, flow})
        expectBox(a, {111, 255, 0, 0, 0, 0}, "flow areas");
    EXPECT_TRUE(page->isFinished());
    EXPECT_TRUE(page->isFirst() && page->isLast()) << "the sequence's only page";
}

TEST(PageGeometry, ReferenceOrientation)
{
    struct Case {
        const char* given;
        int32_t normalised;
    };
    // Angles come out as quarter turns from 0 to 270: -90 equals 270, 405 equals 45, and the
    // halfway 45 goes up to 90 while 44 drops to 0.
    for (const Case c : {Case{"90", 90}, Case{"-90", 270}, Case{"45", 90}, Case{"44", 0}, Case{"405", 90}}) {
        Job job = startJob(geometryDocument(c.given));
        ASSERT_EQ(job.pages().size(), 1u) << c.given;
        Area* pageReference = job.pages()[0]->getFirstChildArea();
        EXPECT_EQ(pageReference->getReferenceOrientation(), c.normalised) << c.given;
        if (c.normalised != 90)
            continue;
        // A quarter turn swaps 130 by 270. The body's insets turn along: 270 - 9 - 10 = 251 and
        // 130 - 7 - 8 = 115.
        EXPECT_NEAR(pageReference->getIPDim(), 270, 1e-3) << c.given;
        EXPECT_NEAR(pageReference->getBPDim(), 130, 1e-3) << c.given;
        Area* body = pageReference->getFirstChildArea();
        EXPECT_NEAR(body->getIPDim(), 251, 1e-3) << c.given;
        EXPECT_NEAR(body->getBPDim(), 115, 1e-3) << c.given;
    }
}

TEST(PageGeometry, SideRegionsNarrowerThanTheirPaddingAndPrecedence)
{
    Job job = startJob(document(simpleMaster("A", "page-width='200pt' page-height='300pt'",
                                             "<fo:region-body/><fo:region-before extent='3pt' padding='2pt' "
                                             "precedence='true'/><fo:region-start extent='3pt' padding='2pt'/>"),
                                sequenceOf("A")));
    ASSERT_EQ(job.pages().size(), 1u);
    Area* before = job.pages()[0]->getFirstChildArea()->getFirstChildArea()->getNextSiblingArea();
    Area* start = before->getNextSiblingArea();
    // Extent 3 less 2pt of padding on both sides would be -1; the before region's block size stops
    // at 0, while the start region's inline size keeps the -1.
    EXPECT_NEAR(before->getBPDim(), 0, 1e-3) << "never negative";
    EXPECT_NEAR(before->getIPDim(), 196, 1e-3) << "with precedence the before region runs the full width";
    EXPECT_NEAR(start->getIPDim(), -1, 1e-3) << "not clamped";
    // The before region's extent of 3 plus the start region's own padding of 2.
    EXPECT_NEAR(start->getPosition(DRSide::BEFORE), 5, 1e-3) << "below the before region's extent";
}

} // namespace
