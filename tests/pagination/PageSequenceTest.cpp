// Page sequences: what they report about their masters and flows, which flow each region
// takes, and the numbers of their pages.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "fotree/FOFlows.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

using Messages = std::vector<std::string>;

// Runs whole documents through startJob and checks what the job then holds: messages or codes in
// order, the fatal flag, the pages and the FO tree behind them. A table covers sequences with
// master, flow or flow map errors; the later tests take region names, flow maps, page numbers and
// the links between sequences. Areas lead to their FO objects through getFOFlow and getFORegion,
// and job.sequence reaches the same tree from the other side, so pointers from both can be
// compared. Each test builds its own jobs.
TEST(PageSequence, ErrorsAboutMastersAndFlows)
{
    struct Case {
        const char* name;
        std::string xml;
        Messages messages;
        size_t pages;
        bool fatal;
    };
    // Messages are compared as a whole ordered list, so the region-body message that comes twice
    // must be listed twice. Pages made before a fatal stop still count. The row with a body of
    // another name has two sequences, yet expects one set of messages and 2 pages, just as the row
    // with an empty region-name does for its single sequence: nothing is added after the fatal
    // error.
    const Case cases[] = {
        {"no flow",
         document(simpleMaster("A"), "<fo:page-sequence master-reference='A'/>" + sequenceOf("A")),
         {"fo:flow is not given."},
         1,
         false},
        {"no region-body",
         document(simpleMaster("A", "", "<fo:region-before extent='10pt'/>"), sequenceOf("A")),
         {"Unassigned flow: flow-name=\"xsl-region-body\".", "fo:region-body is not given.",
          "fo:region-body is not given.", "Missing region-body flow: master-name=\"A\"."},
         2,
         true},
        {"empty region-name",
         document(simpleMaster("A", "", "<fo:region-body region-name=''/>"), sequenceOf("A")),
         {"Missing required property value: 'region-name' on fo:region-body.",
          "Unassigned flow: flow-name=\"xsl-region-body\".", "Missing region-body flow: master-name=\"A\"."},
         2,
         true},
        {"body of another name",
         document(simpleMaster("A", "", "<fo:region-body region-name='other'/>"), sequenceOf("A") + sequenceOf("A")),
         {"Unassigned flow: flow-name=\"xsl-region-body\".", "Missing region-body flow: master-name=\"A\"."},
         2,
         true},
        {"later flow of no region",
         document(simpleMaster("A"), "<fo:page-sequence master-reference='A'>"
                                     "<fo:flow flow-name='xsl-region-body'><fo:block>main</fo:block></fo:flow>"
                                     "<fo:flow flow-name='nowhere'><fo:block>lost</fo:block></fo:flow>"
                                     "</fo:page-sequence>"),
         {"Unassigned flow: flow-name=\"nowhere\"."},
         2,
         false},
        {"later flow of a side region",
         document(simpleMaster("A", "", "<fo:region-body/><fo:region-before region-name='side' extent='20pt'/>"),
                  "<fo:page-sequence master-reference='A'>"
                  "<fo:flow flow-name='xsl-region-body'><fo:block>main</fo:block></fo:flow>"
                  "<fo:flow flow-name='side'><fo:block>aside</fo:block></fo:flow>"
                  "</fo:page-sequence>"),
         {},
         1,
         false},
        {"flow the flow map assigns to no region",
         document(simpleMaster("A") + "<fo:flow-map flow-map-name='fm'><fo:flow-assignment><fo:flow-source-list>"
                                      "<fo:flow-name-specifier flow-name-reference='main'/></fo:flow-source-list>"
                                      "<fo:flow-target-list><fo:region-name-specifier region-name-reference="
                                      "'xsl-region-body'/></fo:flow-target-list></fo:flow-assignment></fo:flow-map>",
                  "<fo:page-sequence master-reference='A' flow-map-reference='fm'>"
                  "<fo:flow flow-name='main'><fo:block>main</fo:block></fo:flow>"
                  "<fo:flow flow-name='other'><fo:block>lost</fo:block></fo:flow>"
                  "</fo:page-sequence>"),
         {"Unassigned flow: flow-name=\"other\"."},
         2,
         false},
        {"unknown flow map",
         document(simpleMaster("A"), sequenceOf("A", "flow-map-reference='fm'")),
         {"fo:flow-map with flow-map-name=\"fm\" is not found."},
         1,
         false},
    };
    for (const Case& c : cases) {
        Job job = startJob(c.xml);
        EXPECT_EQ(job.messages, c.messages) << c.name;
        EXPECT_EQ(job.pages().size(), c.pages) << c.name;
        EXPECT_EQ(job.fatal, c.fatal) << c.name;
    }
}

// Unlike the fatal rows of the table, where no master offers the flow a region, the sequence
// master here uses A once and then repeats B, so the second page gives the flow its place.
TEST(PageSequence, LaterMasterPlacesTheFlow)
{
    // The first page's body takes no flow; the second master's does, and nothing is reported.
    Job job = startJob(document(simpleMaster("A", "", "<fo:region-body region-name='other'/>") + simpleMaster("B") +
                                    "<fo:page-sequence-master master-name='psm'>"
                                    "<fo:single-page-master-reference master-reference='A'/>"
                                    "<fo:repeatable-page-master-reference master-reference='B'/>"
                                    "</fo:page-sequence-master>",
                                sequenceOf("psm")));
    // The streamed front() is evaluated only when the check fails, that is when messages is not
    // empty, so it never reads from an empty vector.
    EXPECT_TRUE(job.messages.empty()) << job.messages.front();
    ASSERT_EQ(job.pages().size(), 2u);
    EXPECT_EQ(masterOf(job.pages()[0]), "A");
    EXPECT_EQ(masterOf(job.pages()[1]), "B");
}

TEST(PageSequence, RegionsTakeFlowsByName)
{
    // The body and before regions keep their default names. The after region is renamed, so its
    // content has to ask for foot instead of xsl-region-after.
    const std::string regions = "<fo:region-body/><fo:region-before extent='10pt'/>"
                                "<fo:region-after region-name='foot' extent='10pt'/>";
    const std::string content = "<fo:static-content flow-name='xsl-region-before'><fo:block/></fo:static-content>"
                                "<fo:static-content flow-name='foot'><fo:block/></fo:static-content>";
    Job job = startJob(document(simpleMaster("A", "", regions), sequenceOf("A", "", content)));
    EXPECT_TRUE(job.messages.empty());
    ASSERT_EQ(job.pages().size(), 1u);
    std::vector<KvName> flows;
    // Walks the region viewports. A region without a flow adds an empty name instead of being
    // skipped, so entries stay in step with the regions.
    for (Area* rv = job.pages()[0]->getFirstChildArea()->getFirstChildArea(); rv; rv = rv->getNextSiblingArea()) {
        FObject* flow = rv->getFOFlow();
        flows.push_back(flow ? flow->getPropertyValue(FPName(KN_flow_name)).getNameValue() : KvName());
    }
    EXPECT_EQ(flows, (std::vector<KvName>{KvName(KN_xsl_region_body), KvName(KN_xsl_region_before), KvName("foot")}));
}

// Maps the given source flows, in order, to r1 and then r2. The sequence holds static content S
// and flows A and B whatever the sources say, and no region carries the name of a flow, so a flow
// left out of the sources has nowhere to go. The A of the master and the A of the flow are
// unrelated names.
std::string flowMapDocument(const std::string& sources)
{
    return document(simpleMaster("A", "",
                                 "<fo:region-body region-name='r1'/><fo:region-before region-name='r2' extent='9pt'/>") +
                        "<fo:flow-map flow-map-name='fm'><fo:flow-assignment><fo:flow-source-list>" + sources +
                        "</fo:flow-source-list><fo:flow-target-list>"
                        "<fo:region-name-specifier region-name-reference='r1'/>"
                        "<fo:region-name-specifier region-name-reference='r2'/>"
                        "</fo:flow-target-list></fo:flow-assignment></fo:flow-map>",
                    "<fo:page-sequence master-reference='A' flow-map-reference='fm'>"
                    "<fo:static-content flow-name='S'><fo:block/></fo:static-content>"
                    "<fo:flow flow-name='A'><fo:block/></fo:flow><fo:flow flow-name='B'><fo:block/></fo:flow>"
                    "</fo:page-sequence>");
}

TEST(PageSequence, FlowMapsChainFlowsAndRegions)
{
    // One source list makes A and B a single run of content, and one target list links r1 and r2
    // in the same way.
    Job job = startJob(flowMapDocument("<fo:flow-name-specifier flow-name-reference='A'/>"
                                       "<fo:flow-name-specifier flow-name-reference='B'/>"));
    EXPECT_TRUE(job.messages.empty()) << job.messages.front();
    ASSERT_EQ(job.pages().size(), 1u);
    Area* r1 = job.pages()[0]->getFirstChildArea()->getFirstChildArea();
    Area* r2 = r1->getNextSiblingArea();
    FOPageSequence* sequence = job.sequence();
    auto* flowA = kvCast<FlowFO>(sequence->findFlowByName(KvName("A")));
    auto* flowB = kvCast<FlowFO>(sequence->findFlowByName(KvName("B")));
    ASSERT_TRUE(flowA && flowB);
    EXPECT_EQ(flowA->getNextFlow(), flowB);
    EXPECT_EQ(flowB->getPreviousFlow(), flowA);
    auto* region1 = kvCast<RegionFO>(r1->getFORegion());
    ASSERT_TRUE(region1);
    EXPECT_EQ(region1->getNextRegion(), r2->getFORegion());
    // The lookup gives the head of the flow chain even after layout has moved on to B, whereas
    // getFOFlow on the area reports the flow that used it last.
    EXPECT_EQ(sequence->findFlowForRegion(region1), flowA);
    EXPECT_EQ(sequence->findFlowForRegion(kvCast<RegionFO>(r2->getFORegion())), nullptr)
        << "the second region is reached from the first";
    // The flows hold just empty blocks, so r1 does not fill up and nothing moves on to r2.
    EXPECT_EQ(r2->getFOFlow(), nullptr);
    // A ended and B went on in the region A used.
    EXPECT_EQ(r1->getFOFlow(), flowB);
    EXPECT_TRUE(flowA->isEnded() && flowB->isEnded());

    // S is static content and A is a flow, so this source list mixes the two kinds. The codes are
    // compared in order.
    Job mixed = startJob(flowMapDocument("<fo:flow-name-specifier flow-name-reference='A'/>"
                                         "<fo:flow-name-specifier flow-name-reference='S'/>"));
    // B, named by no source list, is never placed.
    EXPECT_EQ(mixed.codes, (std::vector<int>{10247, 10245}));

    // A source list naming a flow twice chains back to it: the walk still ends.
    Job cycle = startJob(flowMapDocument("<fo:flow-name-specifier flow-name-reference='A'/>"
                                         "<fo:flow-name-specifier flow-name-reference='B'/>"
                                         "<fo:flow-name-specifier flow-name-reference='A'/>"));
    // With the sources A, B, A, simply following next flows would go round without end. Only the
    // end of the walk is checked here, not the codes reported.
    EXPECT_TRUE(cycle.context()->hasWalkEnded());

    Job missing = startJob(flowMapDocument("<fo:flow-name-specifier flow-name-reference='none'/>"
                                           "<fo:flow-name-specifier flow-name-reference='A'/>"));
    ASSERT_FALSE(missing.codes.empty());
    // Only the first message is compared, so later reports can change without failing the test.
    EXPECT_EQ(missing.messages[0], "Incorrect flow-map (not found flow-name): flow-map-name=\"fm\", flow-name=\"none\".");
}

TEST(PageSequence, FlowMapNamesEachFlowAndRegionOnce)
{
    // The two assignments are identical, so the second repeats both a source flow and a target
    // region. Exactly two codes are expected, in this order.
    Job job = startJob(document(simpleMaster("A") +
                                    "<fo:flow-map flow-map-name='fm'>"
                                    "<fo:flow-assignment><fo:flow-source-list>"
                                    "<fo:flow-name-specifier flow-name-reference='xsl-region-body'/>"
                                    "</fo:flow-source-list><fo:flow-target-list>"
                                    "<fo:region-name-specifier region-name-reference='xsl-region-body'/>"
                                    "</fo:flow-target-list></fo:flow-assignment>"
                                    "<fo:flow-assignment><fo:flow-source-list>"
                                    "<fo:flow-name-specifier flow-name-reference='xsl-region-body'/>"
                                    "</fo:flow-source-list><fo:flow-target-list>"
                                    "<fo:region-name-specifier region-name-reference='xsl-region-body'/>"
                                    "</fo:flow-target-list></fo:flow-assignment></fo:flow-map>",
                                sequenceOf("A")));
    EXPECT_EQ(job.codes, (std::vector<int>{10248, 10249}));
}

TEST(PageSequence, PageNumbers)
{
    // Each start depends on the page before it. The first is given as 7, auto-odd takes 9 after
    // the blank 8, the following 10 is already even and needs no blank, and the last sequence goes
    // on with 11.
    Job job = startJob(document(simpleMaster("A"), sequenceOf("A", "initial-page-number='7'") +
                                                       sequenceOf("A", "initial-page-number='auto-odd'") +
                                                       sequenceOf("A", "initial-page-number='auto-even'") +
                                                       sequenceOf("A")));
    EXPECT_TRUE(job.messages.empty());
    std::vector<std::pair<int32_t, int32_t>> numbers;
    for (Area* page : job.pages())
        numbers.emplace_back(page->getPageNumber(), page->getAbsPageNumber());
    // force-page-count auto: page 7 is followed by an auto-odd sequence, so a blank page 8 ends
    // the first sequence.
    EXPECT_EQ(numbers, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}, {8, 2}, {9, 3}, {10, 4}, {11, 5}}));
    // The blank page belongs to the first sequence, so the second starts at the job's third page,
    // counted from 1 like the absolute numbers.
    EXPECT_EQ(job.sequence(1)->getFirstPageIndex(), 3);

    // A number at the top of the range is held where counting on from it stays exact.
    Job extreme = startJob(document(simpleMaster("A"), sequenceOf("A", "initial-page-number='2147483647'") +
                                                           sequenceOf("A")));
    numbers.clear();
    for (Area* page : extreme.pages())
        numbers.emplace_back(page->getPageNumber(), page->getAbsPageNumber());
    // 2147483647 is the largest int32_t, and adding one would overflow. The start is held at 1 <<
    // 30 = 1073741824, and the next sequence goes on at 1073741825.
    EXPECT_EQ(numbers, (std::vector<std::pair<int32_t, int32_t>>{{1 << 30, 1}, {(1 << 30) + 1, 2}}));
}

TEST(PageSequence, FolioPrefixAndNextSequence)
{
    // The second sequence lies two wrappers deep, behind an empty wrapper. Finding it means
    // passing the empty one and going down into its sibling; a search among direct siblings alone
    // would return null.
    Job job = startJob(document(simpleMaster("A"),
                                sequenceOf("A", "", "<fo:folio-prefix>Chapter </fo:folio-prefix>") +
                                    "<fo:page-sequence-wrapper><fo:page-sequence-wrapper/><fo:page-sequence-wrapper>" +
                                    sequenceOf("A") + "</fo:page-sequence-wrapper></fo:page-sequence-wrapper>"));
    FOPageSequence* first = job.sequence(0);
    ASSERT_TRUE(first && first->getFolioPrefix());
    EXPECT_EQ(first->getFolioSuffix(), nullptr);
    // The prefix is read back as a property of the sequence, and its trailing space must be kept.
    EXPECT_EQ(utf8(first->getPropertyValue(FPName(KN_page_number_prefix)).getStringValue()), "Chapter ");
    FOPageSequence* second = first->getNextPageSequence();
    ASSERT_TRUE(second);
    // From inside both wrappers the search has to end with null, not lead back to an earlier
    // sequence.
    EXPECT_EQ(second->getNextPageSequence(), nullptr);
    EXPECT_EQ(job.pages().size(), 2u);
}

} // namespace
