// Finishing pages: static content laid out afresh into its region on every page, its overflow
// reported where the region asks for it, and the flow-content flags of each page.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "fotree/FOFlows.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

using Messages = std::vector<std::string>;

// Two sequences on a master whose 15pt region-before holds a 40pt block; the second starts
// at page 7.
std::string headerDocument(const std::string& beforeAttributes, const std::string& headerHeight)
{
    const std::string header = "<fo:static-content flow-name='xsl-region-before'><fo:block padding-before='" +
                               headerHeight + "'>Head</fo:block></fo:static-content>";
    const std::string body = "<fo:flow flow-name='xsl-region-body'><fo:block>Body</fo:block></fo:flow>";
    return document(simpleMaster("A", "page-height='200pt' page-width='200pt'",
                                 "<fo:region-body margin-top='20pt'/><fo:region-before extent='15pt' " +
                                     beforeAttributes + "/>"),
                    "<fo:page-sequence master-reference='A'>" + header + body +
                        "</fo:page-sequence><fo:page-sequence master-reference='A' initial-page-number='7'>" + header +
                        body + "</fo:page-sequence>");
}

TEST(PageFinishing, StaticContentOverflowReportedOnEveryPageWhereTheRegionAsks)
{
    struct Case {
        const char* name;
        std::string attributes;
        std::string height;
        Messages messages;
    };
    const Case cases[] = {
        {"error-if-overflow, 40pt in 15pt",
         "overflow='error-if-overflow'",
         "40pt",
         {"Area overflow: fo:region-before Page 1 (1).", "Area overflow: fo:region-before Page 2 (2).",
          "Area overflow: fo:region-before Page 7 (3)."}},
        // 2pt of padding and a 12pt line.
        {"error-if-overflow, content that fits", "overflow='error-if-overflow'", "2pt", {}},
        {"no overflow value", "", "40pt", {}},
        {"overflow hidden", "overflow='hidden'", "40pt", {}},
    };
    for (const Case& c : cases) {
        Job job = startJob(headerDocument(c.attributes, c.height));
        EXPECT_EQ(job.messages, c.messages) << c.name;
        // The first sequence ends on an even page before the odd page 7 (force-page-count
        // auto): its blank page 2 has the header too.
        ASSERT_EQ(job.pages().size(), 3u) << c.name;
        for (Area* page : job.pages()) {
            // The header is laid out on each page, as it stands, whether it overflows or not.
            Area* text = firstDescendantNamed(regionReference(page, KN_xsl_region_before), KN_TextArea);
            ASSERT_TRUE(text) << c.name;
            EXPECT_EQ(utf8(text->getText()), "Head") << c.name;
        }
    }
}

TEST(PageFinishing, StaticContentDropsOverrideValuesBeforeEachLayout)
{
    Job job = startJob(headerDocument("", "1pt"), /*pull=*/false);
    FObject* staticContent = kvCast<FObject>(job.sequence(0)->getFirstChild());
    ASSERT_TRUE(staticContent && staticContent->getFOName() == KN_static_content);
    auto* block = kvCast<FObject>(staticContent->getFirstChild());
    ASSERT_TRUE(block);
    // As a fitting of the content would impose it while a page is laid out.
    block->setOverrideValue(FPName(KN_padding_before), KvValue(KvLength(30.0f)));
    for (int i = 0; i < 10 && job.formatter->nextPage(); ++i) {
    }
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_FALSE(block->hasOverrideValue(FPName(KN_padding_before)));
    for (Area* page : pages) {
        Area* header = regionReference(page, KN_xsl_region_before);
        ASSERT_TRUE(header && firstDescendantNamed(header, KN_BlockArea));
        // 1pt of padding and one 12pt line, not the 30pt of the override.
        EXPECT_FLOAT_EQ(header->getContentAmount().getMinimum(), 13.0f);
    }
}

TEST(PageFinishing, PagesRecordWhetherTheirFlowRegionsHoldContent)
{
    struct Case {
        const char* name;
        std::string flow;
        bool flowEmpty;
        bool normalContent;
    };
    const Case cases[] = {
        {"no area in the flow", "<fo:flow flow-name='xsl-region-body'/>", true, false},
        {"one empty block", "<fo:flow flow-name='xsl-region-body'><fo:block/></fo:flow>", false, true},
        {"text", "<fo:flow flow-name='xsl-region-body'><fo:block>x</fo:block></fo:flow>", false, true},
        // Only the flows count: a page whose header holds text but whose body holds nothing
        // still has no flow content.
        {"static content only",
         "<fo:static-content flow-name='xsl-region-before'><fo:block>h</fo:block></fo:static-content>"
         "<fo:flow flow-name='xsl-region-body'/>",
         true, false},
    };
    for (const Case& c : cases) {
        Job job = startJob(document(simpleMaster("A", "", "<fo:region-body/><fo:region-before extent='10pt'/>"),
                                    "<fo:page-sequence master-reference='A'>" + c.flow + "</fo:page-sequence>"));
        ASSERT_EQ(job.pages().size(), 1u) << c.name;
        auto* page = kvCast<PageViewportArea>(job.pages()[0]);
        ASSERT_TRUE(page) << c.name;
        EXPECT_EQ(page->isFlowEmpty(), c.flowEmpty) << c.name;
        EXPECT_EQ(page->hasNormalContent(), c.normalContent) << c.name;
        EXPECT_TRUE(page->isFinished()) << c.name;
    }
}

// A master with two region-bodies side by side, flow A sent to the first and flow B to
// "aside"; B's three 150pt blocks need a page each in its 200pt region.
std::string twoFlowDocument()
{
    const std::string tall = "padding-before='140pt'";
    return document(
        simpleMaster("two", "page-width='400pt' page-height='200pt'",
                     "<fo:region-body margin-right='200pt'/><fo:region-body region-name='aside' margin-left='200pt'/>") +
            "<fo:flow-map flow-map-name='fm'>"
            "<fo:flow-assignment><fo:flow-source-list><fo:flow-name-specifier flow-name-reference='A'/>"
            "</fo:flow-source-list><fo:flow-target-list><fo:region-name-specifier "
            "region-name-reference='xsl-region-body'/></fo:flow-target-list></fo:flow-assignment>"
            "<fo:flow-assignment><fo:flow-source-list><fo:flow-name-specifier flow-name-reference='B'/>"
            "</fo:flow-source-list><fo:flow-target-list><fo:region-name-specifier region-name-reference='aside'/>"
            "</fo:flow-target-list></fo:flow-assignment></fo:flow-map>",
        "<fo:page-sequence master-reference='two' flow-map-reference='fm'>"
        "<fo:flow flow-name='A'><fo:block id='a'>A</fo:block></fo:flow>"
        "<fo:flow flow-name='B'><fo:block id='b1' " + tall + ">B1</fo:block><fo:block id='b2' " + tall +
            ">B2</fo:block><fo:block id='b3' " + tall + ">B3</fo:block></fo:flow></fo:page-sequence>");
}

TEST(PageFinishing, SecondaryFlowGoesOnOnNewPagesAfterTheMainFlowEnds)
{
    Job job = startJob(twoFlowDocument());
    EXPECT_TRUE(job.messages.empty());
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 3u);
    const KvName aside("aside");
    Area* a = job.context()->findAreaById(KvName("a"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isDescendantOf(regionReference(pages[0], KN_xsl_region_body)));
    // B was suspended on page 1 and, once A had ended, went on in its region on page 2, and
    // from there on page 3 as its own overflow asks.
    const char* bs[] = {"b1", "b2", "b3"};
    for (size_t i = 0; i < 3; ++i) {
        Area* b = job.context()->findAreaById(KvName(bs[i]));
        ASSERT_TRUE(b) << bs[i];
        EXPECT_TRUE(b->isDescendantOf(regionReference(pages[i], aside))) << bs[i];
        EXPECT_EQ(pages[i]->isLast(), i == 2) << i;
    }
    EXPECT_FALSE(kvCast<PageViewportArea>(pages[1])->isFlowEmpty());
    EXPECT_EQ(job.context()->pages.absolutePageCount, 3);
}

} // namespace

namespace {

std::string assignment(const std::string& flow, const std::string& region)
{
    return "<fo:flow-assignment><fo:flow-source-list><fo:flow-name-specifier flow-name-reference='" + flow +
           "'/></fo:flow-source-list><fo:flow-target-list><fo:region-name-specifier region-name-reference='" +
           region + "'/></fo:flow-target-list></fo:flow-assignment>";
}

// B's blocks, each too tall to share B's 200pt region with another.
std::string tallBlocks(int count)
{
    std::string blocks;
    for (int i = 1; i <= count; ++i)
        blocks += "<fo:block id='b" + std::to_string(i) + "' padding-before='140pt'>B" + std::to_string(i) +
                  "</fo:block>";
    return blocks;
}

const std::string kPageSize = "page-width='400pt' page-height='200pt'";
const std::string kAsideMaster =
    simpleMaster("two", kPageSize,
                 "<fo:region-body margin-right='200pt'/><fo:region-body region-name='aside' margin-left='200pt'/>");

// Flow A ends on page 1 while B waits for its region; flow C, whose region no master has,
// makes the sequence add one page, made with a master that has no region for any flow.
// When B goes on, that page holds no flow content: it goes, and master selection goes back
// with it, so the page made in its place is again the sequence's "empty" one and B's rest
// follows on page 3 (the one single "two" reference is not used a second time).
TEST(PageFinishing, RestartRemovesTrailingPagesWithoutFlowContent)
{
    const std::string masters =
        kAsideMaster + simpleMaster("empty", kPageSize, "<fo:region-body region-name='nothing'/>") +
        "<fo:page-sequence-master master-name='seq'><fo:single-page-master-reference master-reference='two'/>"
        "<fo:single-page-master-reference master-reference='empty'/>"
        "<fo:repeatable-page-master-reference master-reference='two'/></fo:page-sequence-master>"
        "<fo:flow-map flow-map-name='fm'>" +
        assignment("A", "xsl-region-body") + assignment("B", "aside") + assignment("C", "elsewhere") + "</fo:flow-map>";
    Job job = startJob(document(masters, "<fo:page-sequence master-reference='seq' flow-map-reference='fm'>"
                                         "<fo:flow flow-name='A'><fo:block id='a'>A</fo:block></fo:flow>"
                                         "<fo:flow flow-name='B'>" + tallBlocks(2) + "</fo:flow>"
                                         "<fo:flow flow-name='C'><fo:block/></fo:flow></fo:page-sequence>"));
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 3u);
    const KvName aside("aside");
    const char* masterNames[] = {"two", "empty", "two"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(masterOf(pages[i]), masterNames[i]) << i;
        EXPECT_EQ(pages[i]->getPageNumber(), int(i) + 1);
        EXPECT_EQ(pages[i]->isLast(), i == 2) << i;
    }
    EXPECT_TRUE(kvCast<PageViewportArea>(pages[1])->isFlowEmpty());
    Area* b1 = job.context()->findAreaById(KvName("b1"));
    Area* b2 = job.context()->findAreaById(KvName("b2"));
    ASSERT_TRUE(b1 && b2);
    EXPECT_TRUE(b1->isDescendantOf(regionReference(pages[0], aside)));
    EXPECT_TRUE(b2->isDescendantOf(regionReference(pages[2], aside)));
    EXPECT_EQ(job.context()->pages.absolutePageCount, 3);
}

// The pages after the restart go on through the page-sequence-master from where the main
// flow left it, not from where B was last saved. B is saved on page 1 ("two") and on page 3
// ("narrow", whose aside is 100pt wide); page 2 ("plain") has no aside. After A ends on page 3
// B's rest takes "narrow" pages: going on from page 1's place in the sequence would give
// page 4 the "plain" master and push B to page 5.
TEST(PageFinishing, RestartedFlowTakesTheMastersTheSequenceGivesNext)
{
    const std::string masters =
        kAsideMaster + simpleMaster("plain", kPageSize, "<fo:region-body margin-right='200pt'/>") +
        simpleMaster("narrow", kPageSize,
                     "<fo:region-body margin-right='200pt'/><fo:region-body region-name='aside' margin-left='300pt'/>") +
        "<fo:page-sequence-master master-name='seq'><fo:single-page-master-reference master-reference='two'/>"
        "<fo:single-page-master-reference master-reference='plain'/>"
        "<fo:repeatable-page-master-reference master-reference='narrow'/></fo:page-sequence-master>"
        "<fo:flow-map flow-map-name='fm'>" +
        assignment("A", "xsl-region-body") + assignment("B", "aside") + "</fo:flow-map>";
    Job job = startJob(document(masters, "<fo:page-sequence master-reference='seq' flow-map-reference='fm'>"
                                         "<fo:flow flow-name='A'><fo:block>A1</fo:block>"
                                         "<fo:block break-before='page'>A2</fo:block>"
                                         "<fo:block break-before='page'>A3</fo:block></fo:flow>"
                                         "<fo:flow flow-name='B'>" + tallBlocks(4) + "</fo:flow></fo:page-sequence>"));
    EXPECT_TRUE(job.messages.empty());
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 5u);
    const char* masterNames[] = {"two", "plain", "narrow", "narrow", "narrow"};
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(masterOf(pages[i]), masterNames[i]) << i;
    const KvName aside("aside");
    // b2 starts on page 1 below b1 and ends on page 3.
    const struct {
        const char* id;
        size_t page;
    } placed[] = {{"b1", 0}, {"b3", 3}, {"b4", 4}};
    for (const auto& p : placed) {
        Area* b = job.context()->findAreaById(KvName(p.id));
        ASSERT_TRUE(b) << p.id;
        EXPECT_TRUE(b->isDescendantOf(regionReference(pages[p.page], aside))) << p.id;
    }
    EXPECT_FLOAT_EQ(regionReference(pages[3], aside)->getIPDim(), 100.0f);
}

// A master for the last page that has no body for B (and none for A, or A's only) cannot take
// the page that ends A while B still waits: B goes on over its own pages, and a blank last page
// follows the page its content ends on. Nothing of B is lost, none of its pages is left open.
TEST(PageFinishing, LastMasterWithoutTheSecondaryFlowsBodyWaitsForItsRest)
{
    const struct {
        const char* lastRegions;
        int blocks;
    } cases[] = {
        {"<fo:region-body region-name='nothing'/>", 3},
        {"<fo:region-body margin-right='200pt'/>", 3},
        {"<fo:region-body region-name='nothing'/>", 1},
        {"<fo:region-body margin-right='200pt'/>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lastRegions) + " " + std::to_string(c.blocks));
        const std::string masters =
            kAsideMaster + simpleMaster("end", kPageSize, c.lastRegions) +
            "<fo:page-sequence-master master-name='seq'><fo:repeatable-page-master-alternatives>"
            "<fo:conditional-page-master-reference page-position='last' master-reference='end'/>"
            "<fo:conditional-page-master-reference master-reference='two'/>"
            "</fo:repeatable-page-master-alternatives></fo:page-sequence-master>"
            "<fo:flow-map flow-map-name='fm'>" +
            assignment("A", "xsl-region-body") + assignment("B", "aside") + "</fo:flow-map>";
        Job job = startJob(document(masters, "<fo:page-sequence master-reference='seq' flow-map-reference='fm'>"
                                             "<fo:flow flow-name='A'><fo:block id='a'>A</fo:block></fo:flow>"
                                             "<fo:flow flow-name='B'>" + tallBlocks(c.blocks) +
                                             "</fo:flow></fo:page-sequence>"));
        EXPECT_TRUE(job.messages.empty()) << (job.messages.empty() ? "" : job.messages.front());
        const std::vector<Area*> pages = job.pages();
        ASSERT_EQ(pages.size(), size_t(c.blocks) + 1);
        const KvName aside("aside");
        for (int i = 1; i <= c.blocks; ++i) {
            Area* b = job.context()->findAreaById(KvName(("b" + std::to_string(i)).c_str()));
            ASSERT_TRUE(b) << i;
            EXPECT_TRUE(b->isDescendantOf(regionReference(pages[size_t(i) - 1], aside))) << i;
        }
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(masterOf(pages[i]), i + 1 == pages.size() ? "end" : "two") << i;
            EXPECT_EQ(pages[i]->isLast(), i + 1 == pages.size()) << i;
            EXPECT_TRUE(pages[i]->isFinished()) << i;
        }
        EXPECT_TRUE(kvCast<PageViewportArea>(pages.back())->isFlowEmpty());
    }
}

} // namespace
