// The force-page-count rule of a page sequence and the pages still missing at its end.
#include <gtest/gtest.h>

#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// The rule of the first sequence, with the errors it reported.
struct RuleOf {
    ForcePageCountRule rule;
    std::vector<std::string> messages;
    // Kept in the result because the context obtained from it is still used after ruleOf returns.
    Job job;
};

RuleOf ruleOf(const std::string& firstAttributes, const std::string& nextSequence = "")
{
    RuleOf r{{}, {}, startJob(document(simpleMaster("A"), sequenceOf("A", firstAttributes) + nextSequence), false)};
    // Drops what starting the job reported, so that the messages gathered below come from reading
    // the rule.
    r.job.messages.clear();
    r.rule = r.job.sequence()->getForcePageCountRule();
    r.job.takeErrors();
    r.messages = r.job.messages;
    return r;
}

TEST(ForcePageCount, RulesFromTheValue)
{
    struct Case {
        const char* first;
        const char* next; // the following sequence, if any
        // Written as kind, modulus and remainder. Kind 0 asks nothing; 1 tests the pages in the
        // sequence, 2 the current page number and 3 the absolute page count.
        ForcePageCountRule rule;
    };
    // Parity of the page count becomes a condition on the last page number. A sequence starting on
    // page 2 with an even count ends on an odd number, as with pages 2 and 3, hence remainder 1;
    // with an odd count it ends on an even one, hence 0. For auto, a next sequence starting at 7
    // needs this one to end on an even page, and one starting at 8 on an odd page.
    const Case cases[] = {
        {"force-page-count='3'", "", {1, 3, 0}},
        {"force-page-count='end-on 4 1'", "", {2, 4, 1}},
        {"force-page-count='document 2'", "", {3, 2, 0}},
        {"force-page-count='document 3 2'", "", {3, 3, 2}},
        {"force-page-count='doubly-even'", "", {1, 4, 0}},
        {"force-page-count='end-on-doubly-even'", "", {2, 4, 0}},
        {"force-page-count='no-force'", "", {0, 1, 0}},
        {"force-page-count='even'", "", {2, 2, 0}},
        {"force-page-count='even' initial-page-number='2'", "", {2, 2, 1}},
        {"force-page-count='odd' initial-page-number='2'", "", {2, 2, 0}},
        // auto follows the next sequence's own initial-page-number.
        {"", "", {0, 1, 0}},
        {"", "initial-page-number='7'", {2, 2, 0}},
        {"", "initial-page-number='8'", {2, 2, 1}},
        {"", "initial-page-number='auto-odd'", {2, 2, 0}},
        {"", "initial-page-number='auto-even'", {2, 2, 1}},
        {"", "initial-page-number='auto'", {0, 1, 0}},
        {"", "-", {0, 1, 0}},
    };
    // An empty next adds no sequence and "-" adds one without attributes. Other values are put
    // inside a wrapper, so the rule must find the following sequence through it.
    for (const Case& c : cases) {
        std::string next;
        if (std::string(c.next) == "-")
            next = sequenceOf("A");
        else if (*c.next)
            next = "<fo:page-sequence-wrapper>" + sequenceOf("A", c.next) + "</fo:page-sequence-wrapper>";
        const RuleOf r = ruleOf(c.first, next);
        EXPECT_EQ(r.rule, c.rule) << c.first << " / " << c.next << ": " << r.rule.kind << " " << r.rule.modulus << " "
                                  << r.rule.remainder;
        EXPECT_TRUE(r.messages.empty()) << c.first;
    }
}

TEST(ForcePageCount, InvalidExtensionFormsAskNothing)
{
    // The remainder must be below the modulus, the modulus must not be zero, and "document" needs
    // a number. Each value here breaks one of these and yields the default rule with a single
    // message.
    for (const char* value : {"end-on 4 4", "end-on 0", "document"}) {
        const RuleOf r = ruleOf(std::string("force-page-count='") + value + "'");
        EXPECT_EQ(r.rule, ForcePageCountRule{}) << value;
        ASSERT_EQ(r.messages.size(), 1u) << value;
        EXPECT_EQ(r.messages[0], std::string("Invalid property value: force-page-count=\"") + value + "\".");
    }
}

TEST(ForcePageCount, MissingPages)
{
    // The rule itself is not used here; the job only supplies a context whose counters can be set.
    // It must outlive ctx.
    const RuleOf r = ruleOf("");
    FContext* ctx = r.job.context();
    struct Case {
        ForcePageCountRule rule;
        // The adjustment is added to the counter before the test: 4 pages with -1 count as 3, so a
        // multiple of 4 lacks one page.
        int32_t pagesInSequence, currentPageNumber, absolutePageCount, adjustment;
        int32_t missing;
    };
    const Case cases[] = {
        {{1, 4, 0}, 5, 5, 5, 0, 3},   // doubly-even on 5 pages
        {{1, 4, 0}, 4, 4, 4, 0, 0},
        {{1, 4, 0}, 4, 4, 4, -1, 1},  // the page being made not counted yet
        {{2, 2, 0}, 3, 3, 3, 0, 1},   // even from page 1 ending on page 3
        {{2, 2, 0}, 3, 4, 3, 0, 0},
        {{3, 2, 0}, 1, 1, 7, 0, 1},
        {{0, 1, 0}, 5, 5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        // All three counters are set for each case, so that nothing carries over from the case
        // before and a rule reading the wrong counter shows up where they differ. With 7 absolute
        // pages and the others at 1, a multiple of 2 lacks one page.
        ctx->pages.pagesInSequence = c.pagesInSequence;
        ctx->pages.currentPageNumber = c.currentPageNumber;
        ctx->pages.absolutePageCount = c.absolutePageCount;
        EXPECT_EQ(FOPageSequence::countMissingPages(c.rule, ctx, c.adjustment), c.missing)
            << c.rule.kind << " " << c.rule.modulus << " " << c.pagesInSequence << " " << c.adjustment;
    }
}

} // namespace
