// Master selection through page-sequence-masters, and the masters a page sequence names.
#include <gtest/gtest.h>

#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Checks which page master each new page gets and what is reported when none fits. Most tests wrap
// a list of specifiers in one page-sequence-master, start a job that makes the first page, then
// call createPage directly with chosen blank and last flags. Page names and messages gather in the
// job, so the order of the calls is part of each expectation. Two tests build their own documents,
// for a master without a body and for unknown or duplicate names.
const std::string kMastersABFRL = simpleMaster("A") + simpleMaster("B") + simpleMaster("F") + simpleMaster("R") +
                                  simpleMaster("L") + simpleMaster("Z");

// Starts the job (its first page made) and makes further pages with the flags given.
struct Selection {
    Job job;
    // The job is started without pulling the remaining pages, so the sequence is still open and a
    // test decides which pages follow. Page 1 already exists at this point, which is why masters()
    // starts with a page that no nextPage call made.
    explicit Selection(const std::string& psm, const std::string& psmAttributes = "")
        : job(startJob(document(kMastersABFRL + "<fo:page-sequence-master master-name='psm' " + psmAttributes + ">" +
                                    psm + "</fo:page-sequence-master>",
                                sequenceOf("psm")),
                       /*pull=*/false))
    {
    }
    FOPageSequence* sequence() const { return job.sequence(); }
    std::string nextPage(bool isBlank = false, bool isLast = false)
    {
        // The null argument means that no content is carried over to the page, so the flags and
        // the page counters drive the choice of master.
        sequence()->createPage(nullptr, isBlank, isLast);
        // Brings the errors of this page into job.messages, where the tests read them.
        job.takeErrors();
        return masterOf(job.pages().back());
    }
    std::vector<std::string> masters() const
    {
        std::vector<std::string> out;
        for (Area* page : job.pages())
            out.push_back(masterOf(page));
        return out;
    }
};

TEST(MasterSelection, SpecifiersAreUsedInOrderUntilExhausted)
{
    const std::string specifiers = "<fo:single-page-master-reference master-reference='A'/>"
                                   "<fo:repeatable-page-master-reference master-reference='B' maximum-repeats='2'/>";
    // A serves page 1 and B pages 2 and 3, which uses up its two repeats. The fourth page finds
    // nothing left: it stays with B and causes the one message. Checking for no messages after
    // page 3 shows that using the last repeat is not yet an error.
    Selection s(specifiers);
    s.nextPage();
    s.nextPage();
    EXPECT_TRUE(s.job.messages.empty());
    EXPECT_EQ(s.nextPage(), "B");
    EXPECT_EQ(s.masters(), (std::vector<std::string>{"A", "B", "B", "B"}));
    ASSERT_EQ(s.job.messages.size(), 1u);
    EXPECT_EQ(s.job.messages[0],
              "Sub-sequence-specifiers in fo:page-sequence-master master-name=\"psm\" are exhausted.");
    EXPECT_TRUE(s.sequence()->areSpecifiersExhausted());

    // Restarting from the first specifier instead.
    Selection restart(specifiers, "qvr:repeat-page-master='true'");
    // These two calls use up B's repeats on pages 2 and 3, so page 4 starts over with A and
    // nothing counts as exhausted.
    restart.nextPage();
    restart.nextPage();
    EXPECT_EQ(restart.nextPage(), "A");
    EXPECT_TRUE(restart.job.messages.empty());
    EXPECT_FALSE(restart.sequence()->areSpecifiersExhausted());
}

TEST(MasterSelection, ZeroRepeatsSkipsTheSpecifier)
{
    const std::string a = "<fo:single-page-master-reference master-reference='A'/>";
    const std::string b = "<fo:repeatable-page-master-reference master-reference='B'/>";
    // Z marks a specifier that must be passed over, so its name in a result shows that a
    // zero-repeat entry was used. The exception is the case in which no other specifier exists.
    const std::string z = "<fo:repeatable-page-master-reference master-reference='Z' maximum-repeats='0'/>";
    const std::string zAlternatives = "<fo:repeatable-page-master-alternatives maximum-repeats='0'>"
                                      "<fo:conditional-page-master-reference master-reference='Z'/>"
                                      "</fo:repeatable-page-master-alternatives>";
    struct Case {
        const char* what;
        std::string specifiers;
        std::string psmAttributes;
        std::vector<std::string> masters;
        bool exhausted;
    };
    // Each list covers three pages. In "middle", A takes page 1, Z is skipped and the unlimited B
    // takes pages 2 and 3. With restarting, "last" goes from A past Z back to A, so it is never
    // exhausted. Restarting over nothing but zero-repeat entries could go round forever, so that
    // case also guards against an endless walk.
    const Case cases[] = {
        {"first", z + b, "", {"B", "B", "B"}, false},
        {"middle", a + z + b, "", {"A", "B", "B"}, false},
        {"two in a row", a + z + z + b, "", {"A", "B", "B"}, false},
        {"alternatives", a + zAlternatives + b, "", {"A", "B", "B"}, false},
        // Nothing left after A: A stays in use, reported as exhausted.
        {"last", a + z, "", {"A", "A", "A"}, true},
        {"last, restarting", a + z, "qvr:repeat-page-master='true'", {"A", "A", "A"}, false},
        // No specifier has any repeats: the walk ends, a page is still made and reported.
        {"all, restarting", z + z, "qvr:repeat-page-master='true'", {"Z", "Z", "Z"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Selection s(c.specifiers, c.psmAttributes);
        s.nextPage();
        s.nextPage();
        EXPECT_EQ(s.masters(), c.masters);
        EXPECT_EQ(s.sequence()->areSpecifiersExhausted(), c.exhausted);
        // A message is expected exactly when the specifiers ran out, so a silent exhaustion fails
        // as well as a needless report.
        EXPECT_EQ(s.job.messages.empty(), !c.exhausted);
    }
}

TEST(MasterSelection, PagePositionsAndTheLastPageFlags)
{
    Selection s("<fo:repeatable-page-master-alternatives>"
                "<fo:conditional-page-master-reference master-reference='F' page-position='first'/>"
                "<fo:conditional-page-master-reference master-reference='R' page-position='rest'/>"
                "<fo:conditional-page-master-reference master-reference='L' page-position='last'/>"
                "</fo:repeatable-page-master-alternatives>");
    EXPECT_EQ(s.masters(), std::vector<std::string>{"F"});
    EXPECT_EQ(s.nextPage(), "R");
    // Page 2 got R, but a last page would get L. The first flag records that the choice depends on
    // being last, the second whether the page was chosen as the last one; they must be told apart
    // so that a page can be made again with another master later.
    EXPECT_TRUE(s.sequence()->isLastDependent());
    EXPECT_FALSE(s.sequence()->isChosenForLast());
    EXPECT_EQ(s.nextPage(/*isBlank=*/false, /*isLast=*/true), "L");
    EXPECT_TRUE(s.sequence()->isChosenForLast());
    EXPECT_TRUE(s.job.messages.empty());

    // A lone last reference serves as the fallback of a page not known to be the last.
    Selection last("<fo:repeatable-page-master-alternatives>"
                   "<fo:conditional-page-master-reference master-reference='L' page-position='last'/>"
                   "</fo:repeatable-page-master-alternatives>");
    EXPECT_EQ(last.masters(), std::vector<std::string>{"L"});
    EXPECT_TRUE(last.sequence()->isLastDependent());
    // L was taken here for want of anything else, so having the last-page master does not by
    // itself mean that the page was chosen as last.
    EXPECT_FALSE(last.sequence()->isChosenForLast());
}

TEST(MasterSelection, OddAndBlankConditions)
{
    // The blank reference stands first, so page 1 also shows that a page with content passes it by
    // and goes on to the odd one.
    Selection s("<fo:repeatable-page-master-alternatives>"
                "<fo:conditional-page-master-reference master-reference='B' blank-or-not-blank='blank'/>"
                "<fo:conditional-page-master-reference master-reference='A' odd-or-even='odd'/>"
                "</fo:repeatable-page-master-alternatives>");
    EXPECT_EQ(s.masters(), std::vector<std::string>{"A"});
    EXPECT_EQ(s.nextPage(/*isBlank=*/true), "B");

    // An even page that no reference takes: nothing is chosen.
    FContext* ctx = s.job.context();
    // The number is set by hand because selectPageMaster is called directly, without making a
    // page. Page 2 is neither blank nor odd, so both references refuse it and the result is null
    // with one message.
    ctx->pages.currentPageNumber = 2;
    EXPECT_EQ(s.sequence()->selectPageMaster(false, false), nullptr);
    s.job.takeErrors();
    ASSERT_EQ(s.job.messages.size(), 1u);
    EXPECT_EQ(s.job.messages[0], "Satisfied conditional-page-master-reference is not found in "
                                 "fo:page-sequence-master master-name=\"psm\".");
}

TEST(MasterSelection, PagesThatTakeNoFlow)
{
    // After the page with the flow, a master without body repeats without limit: its pages
    // cannot take the flow, and the first made without a flow area to come from reports it.
    Job job = startJob(document(simpleMaster("A") + simpleMaster("N", "", "<fo:region-before extent='9pt'/>") +
                                    "<fo:page-sequence-master master-name='psm'>"
                                    "<fo:single-page-master-reference master-reference='A'/>"
                                    "<fo:repeatable-page-master-reference master-reference='N'/>"
                                    "</fo:page-sequence-master>",
                                sequenceOf("psm")),
                       /*pull=*/false);
    FOPageSequence* sequence = job.sequence();
    // The current area still lies in the flow of the page made with A, so the missing body is
    // reported but not yet the unassigned flow.
    sequence->createPage(nullptr, false, false);
    job.takeErrors();
    EXPECT_EQ(job.messages, std::vector<std::string>{"fo:region-body is not given."}) << "it came from a flow area";
    // Cleared before each further page, because the comparisons below cover the whole list and
    // would otherwise include earlier messages.
    job.messages.clear();
    sequence->createPage(nullptr, false, false);
    job.takeErrors();
    EXPECT_EQ(job.messages, (std::vector<std::string>{"fo:region-body is not given.",
                                                      "fo:flow is not assigned on page: master-name=\"N\"."}));
    // A blank page is not expected to take the flow.
    job.messages.clear();
    sequence->createPage(nullptr, /*isBlank=*/true, false);
    job.takeErrors();
    EXPECT_EQ(job.messages, std::vector<std::string>{"fo:region-body is not given."});
    // None of the N pages offered a flow area, so the current area has ended up at the root of the
    // area tree.
    EXPECT_EQ(job.context()->getCurrentArea(), job.areaRoot()) << "no flow area to continue in";
}

TEST(MasterSelection, UnknownAndDuplicateMasterNames)
{
    // No page for the sequence that names no master; the next one formats.
    Job job = startJob(document(simpleMaster("A", "page-width='100pt'") + simpleMaster("A", "page-width='200pt'"),
                                sequenceOf("nope") + sequenceOf("A")));
    // The whole list is compared, so the order counts: the duplicate name comes before the unknown
    // one.
    EXPECT_EQ(job.messages, (std::vector<std::string>{"Duplicate master-name: \"A\".",
                                                      "Page-master with master-name=\"nope\" is not found."}));
    // The single page belongs to the second sequence; the first, whose master is unknown, adds
    // none and does not stop the job.
    ASSERT_EQ(job.pages().size(), 1u);
    EXPECT_FLOAT_EQ(job.pages()[0]->getIPDim(), 100.0f) << "pages use the first A";
    // Index 0 is the sequence naming "nope": its master stays null, so code using getMaster() must
    // allow for that.
    EXPECT_EQ(job.sequence(0)->getMaster(), nullptr);
}

} // namespace
