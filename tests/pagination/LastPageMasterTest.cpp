// The last page of a sequence made again with the master chosen for a last page: its body
// content moves over as laid out, or the last overflow pass makes the page again.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "fotree/FOFlows.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Masters R (rest) and L (last) chosen by page position; lastAttributes go on L.
std::string alternativesDocument(const std::string& lastAttributes, const std::string& lastBody = "")
{
    const std::string masters =
        simpleMaster("R", "page-width='200pt' page-height='200pt'", "<fo:region-body margin-top='30pt'/>") +
        simpleMaster("L", "page-width='200pt' page-height='200pt' " + lastAttributes,
                     "<fo:region-body margin-top='30pt' " + lastBody + "/><fo:region-before extent='25pt'/>") +
        "<fo:page-sequence-master master-name='RL'><fo:repeatable-page-master-alternatives>"
        "<fo:conditional-page-master-reference page-position='last' master-reference='L'/>"
        "<fo:conditional-page-master-reference page-position='rest' master-reference='R'/>"
        "</fo:repeatable-page-master-alternatives></fo:page-sequence-master>";
    return document(masters, "<fo:page-sequence master-reference='RL'><fo:flow flow-name='xsl-region-body'>"
                             "<fo:block id='b'>Body</fo:block></fo:flow></fo:page-sequence>");
}

Area* bodyReference(Area* page)
{
    for (Area* a = page->getFirstChildArea()->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (kvCast<FORegionBody>(a->getFORegion()))
            return a->getFirstChildArea();
    }
    return nullptr;
}

// Walks on until the block stands on the first page, before the sequence ends.
Job jobWithBodyOnFirstPage(const std::string& xml)
{
    Job job = startJob(xml, /*pull=*/false);
    for (int i = 0; i < 20 && !job.context()->findAreaById(KvName("b")); ++i)
        job.context()->formatNext(nullptr);
    return job;
}

void pullRemainingPages(Job& job)
{
    for (int i = 0; i < 10 && job.formatter->nextPage(); ++i) {
    }
}

TEST(LastPageMaster, PageRebuiltWithTheLastMasterKeepsItsLaidOutBody)
{
    Job job = jobWithBodyOnFirstPage(alternativesDocument(""));
    ASSERT_EQ(job.pages().size(), 1u);
    ASSERT_EQ(masterOf(job.pages()[0]), "R");
    KvPtr<Area> reference(bodyReference(job.pages()[0]));
    KvPtr<Area> block(job.context()->findAreaById(KvName("b")));
    ASSERT_TRUE(reference && block);
    EXPECT_TRUE(job.sequence()->reselectLastPageMaster());
    ASSERT_EQ(job.pages().size(), 1u);
    Area* page = job.pages()[0];
    EXPECT_EQ(masterOf(page), "L");
    // The same reference area, with the same areas in it: moved, not laid out again.
    EXPECT_EQ(bodyReference(page), reference.get());
    EXPECT_EQ(job.context()->findAreaById(KvName("b")), block.get());
    EXPECT_TRUE(block->isDescendantOf(page));
    EXPECT_EQ(page->getAbsPageNumber(), 1);
    EXPECT_EQ(job.context()->pages.absolutePageCount, 1);

    pullRemainingPages(job);
    EXPECT_TRUE(job.messages.empty());
    ASSERT_EQ(job.pages().size(), 1u);
    EXPECT_EQ(masterOf(job.pages()[0]), "L");
    EXPECT_TRUE(job.pages()[0]->isFinished());
    EXPECT_TRUE(block->isDescendantOf(job.pages()[0]));
}

TEST(LastPageMaster, ContentThatCannotMoveAsLaidOutIsRedoneByTheLastOverflowPass)
{
    struct Case {
        const char* name;
        std::string lastAttributes;
        std::string lastBody;
    };
    const Case cases[] = {
        {"turned by a quarter", "reference-orientation='90'", ""},
        {"smaller body", "", "margin-bottom='20pt'"},
        {"more columns", "", "column-count='2'"},
    };
    for (const Case& c : cases) {
        Job job = jobWithBodyOnFirstPage(alternativesDocument(c.lastAttributes, c.lastBody));
        ASSERT_EQ(job.pages().size(), 1u) << c.name;
        Area* reference = bodyReference(job.pages()[0]);
        // The page cannot be rebuilt around its laid-out body: nothing changes.
        EXPECT_FALSE(job.sequence()->reselectLastPageMaster()) << c.name;
        ASSERT_EQ(job.pages().size(), 1u) << c.name;
        EXPECT_EQ(masterOf(job.pages()[0]), "R") << c.name;
        EXPECT_EQ(bodyReference(job.pages()[0]), reference) << c.name;

        // Left to itself, the job's last overflow pass makes the page again with L and moves
        // the body's columns onto it (laid out again where the body differs), so no blank
        // last page is needed.
        Job whole = startJob(alternativesDocument(c.lastAttributes, c.lastBody));
        EXPECT_TRUE(whole.messages.empty()) << c.name;
        const std::vector<Area*> pages = whole.pages();
        ASSERT_EQ(pages.size(), 1u) << c.name;
        EXPECT_EQ(masterOf(pages[0]), "L") << c.name;
        EXPECT_TRUE(whole.context()->findAreaById(KvName("b"))->isDescendantOf(pages[0])) << c.name;
        EXPECT_FALSE(kvCast<PageViewportArea>(pages[0])->isFlowEmpty()) << c.name;
        EXPECT_TRUE(pages[0]->isLast()) << c.name;
    }
}

TEST(LastPageMaster, MasterWithoutABodyForTheFlowLeavesThePageAndAddsABlankLastPage)
{
    // L's only body has another name: a page made with L has nowhere to put the flow.
    const std::string xml = alternativesDocument("", "region-name='other'");
    Job job = jobWithBodyOnFirstPage(xml);
    ASSERT_EQ(job.pages().size(), 1u);
    Area* reference = bodyReference(job.pages()[0]);
    EXPECT_FALSE(job.sequence()->reselectLastPageMaster());
    ASSERT_EQ(job.pages().size(), 1u);
    EXPECT_EQ(masterOf(job.pages()[0]), "R");
    EXPECT_EQ(bodyReference(job.pages()[0]), reference);

    Job whole = startJob(xml);
    EXPECT_TRUE(whole.messages.empty()) << whole.messages.front();
    const std::vector<Area*> pages = whole.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(masterOf(pages[0]), "R");
    EXPECT_TRUE(whole.context()->findAreaById(KvName("b"))->isDescendantOf(pages[0]));
    EXPECT_TRUE(pages[0]->isFinished());
    EXPECT_FALSE(pages[0]->isLast());
    EXPECT_EQ(masterOf(pages[1]), "L");
    EXPECT_TRUE(kvCast<PageViewportArea>(pages[1])->isFlowEmpty());
    EXPECT_TRUE(pages[1]->isLast());
}

} // namespace
