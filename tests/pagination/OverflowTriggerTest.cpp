// Where the walk may move overflowing content on to a new page: each place that refuses
// answers false and leaves the single page as it is; elsewhere the overflow moves on.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "fotree/FOPageMasters.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Page 1 (250pt high) holds three 100pt blocks, laid by the walk as content laid out again
// (which never moves on), so the third overflows; the walk stops before the fourth block,
// standing in the flow area. A table with a header follows.
struct Overflowing {
    // Every case builds its own instance, so what one case changes in the context cannot reach the
    // next.
    Job job;
    Area* flowArea = nullptr;
    FObject* headerBlock = nullptr;
    FObject* last = nullptr;
    Overflowing()
        : job(startJob(document(simpleMaster("A", "page-width='300pt' page-height='250pt'"),
                                "<fo:page-sequence master-reference='A'><fo:flow flow-name='xsl-region-body'>"
                                "<fo:block padding-top='50pt' padding-bottom='50pt'/>"
                                "<fo:block padding-top='50pt' padding-bottom='50pt'/>"
                                "<fo:block padding-top='50pt' padding-bottom='50pt'/><fo:block/>"
                                "<fo:table><fo:table-header><fo:table-row><fo:table-cell><fo:block/></fo:table-cell>"
                                "</fo:table-row></fo:table-header><fo:table-body><fo:table-row><fo:table-cell>"
                                "<fo:block/></fo:table-cell></fo:table-row></fo:table-body></fo:table>"
                                "</fo:flow></fo:page-sequence>"),
                       /*pull=*/false))
    {
        FContext* ctx = job.context();
        FObject* flow = kvCast<FObject>(job.sequence()->getLastChild());
        // Counts only formatting objects, so other nodes between them do not shift the index; the
        // fourth one, n equal to 3, is the empty block where the walk is to stop.
        int n = 0;
        for (KvNode* c = flow ? flow->getFirstChild() : nullptr; c; c = c->getNextSibling())
            if (c->isFO() && n++ == 3)
                last = static_cast<FObject*>(c);
        // The table is the last child of the flow. Following first children from it leads through
        // header, row and cell to the block in the header, never into the table body.
        if (FObject* table = flow ? kvCast<FObject>(flow->getLastChild()) : nullptr)
            for (KvNode* c = table->getFirstChild(); c && !headerBlock; c = c->getFirstChild())
                if (c->isFO() && kvCast<FObject>(c)->getFOName() == KN_block)
                    headerBlock = static_cast<FObject*>(c);
        // Has to be on during the walk, or the third block would be moved to a second page before
        // the test gets to ask for it.
        ctx->setReformatting(true);
        // The walk ends when formatNext returns false; the limit of 1000 steps keeps a walk that
        // never gets there from hanging the test.
        for (int steps = 0; steps < 1000 && ctx->formatNext(last); ++steps) {
        }
        // Switched off again because the flag by itself makes trySplitOverflow refuse, as the
        // reformattingForced case shows.
        ctx->setReformatting(false);
        flowArea = ctx->getCurrentArea();
    }
    // An area of the kind in the flow area, made current.
    Area* openInFlow(KvNameEnum kind)
    {
        // The area is made for the fourth block whatever its kind, since the cases depend on the
        // kind of area that is current and not on the object behind it.
        KvPtr<Area> area = FContext::createAreaFor(last, KvName(kind), flowArea);
        return job.context()->beginArea(area.get());
    }
};

// One situation to try: place changes the prepared state, force is handed to trySplitOverflow, and
// moves is both the expected answer and the reason to expect a second page.
struct TriggerCase {
    const char* name;
    std::function<void(Overflowing&)> place;
    bool force;
    bool moves;
};

// GoogleTest finds this by the type of its argument and prints the case name in failure messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class OverflowTrigger : public testing::TestWithParam<TriggerCase> {};

TEST_P(OverflowTrigger, MovesOnOnlyWhereAllowed)
{
    const TriggerCase& c = GetParam();
    Overflowing o;
    // These checks come before place runs, so a failure here means the common starting state is
    // wrong and not the case itself.
    ASSERT_TRUE(o.flowArea && o.flowArea->getAreaName() == KN_NormalFlowReferenceArea);
    ASSERT_TRUE(o.headerBlock);
    ASSERT_EQ(o.job.pages().size(), 1u);
    c.place(o);
    EXPECT_EQ(o.job.context()->trySplitOverflow(c.force, nullptr), c.moves);
    // The page count is checked besides the answer, so a call that refuses but still adds a page
    // fails too.
    EXPECT_EQ(o.job.pages().size(), c.moves ? 2u : 1u);
}

// A nested context and a table refuse only without force, so both appear twice with opposite
// results. The other refusing cases pass force as true, to show that it does not override them.
INSTANTIATE_TEST_SUITE_P(
    Places, OverflowTrigger,
    testing::Values(
        TriggerCase{"inTheFlow", [](Overflowing&) {}, false, true},
        TriggerCase{"noPage", [](Overflowing& o) { o.job.context()->setCurrentPage(nullptr); }, true, false},
        TriggerCase{"nested", [](Overflowing& o) { o.job.context()->setNested(true); }, false, false},
        TriggerCase{"nestedForced", [](Overflowing& o) { o.job.context()->setNested(true); }, true, true},
        TriggerCase{"noFlow", [](Overflowing& o) { o.job.context()->pages.currentFlow = nullptr; }, true, false},
        TriggerCase{"reformattingForced", [](Overflowing& o) { o.job.context()->setReformatting(true); }, true, false},
        TriggerCase{"inASideFloat", [](Overflowing& o) { o.openInFlow(KN_SideFloatArea); }, true, false},
        TriggerCase{"inAnAbsoluteContainer", [](Overflowing& o) { o.openInFlow(KN_AbsoluteViewportArea); }, true,
                    false},
        TriggerCase{"outsideTheFlowArea",
                    [](Overflowing& o) { o.job.context()->setCurrentArea(o.job.context()->getCurrentPage()); }, true,
                    false},
        TriggerCase{"inAHeaderRow",
                    [](Overflowing& o) {
                        // Uses the same kind of area as the body row case; only the group type
                        // differs, so that alone decides between refusing and moving on.
                        auto* row = kvCast<TableRowArea>(o.openInFlow(KN_TableRowArea));
                        row->setRowGroupType(KvName(KN_table_header));
                    },
                    true, false},
        TriggerCase{"inABodyRow",
                    [](Overflowing& o) {
                        // Runs without force, so a row of the body has to allow the move by
                        // itself.
                        auto* row = kvCast<TableRowArea>(o.openInFlow(KN_TableRowArea));
                        row->setRowGroupType(KvName(KN_table_body));
                    },
                    false, true},
        TriggerCase{"walkInATableHeader",
                    [](Overflowing& o) { o.job.context()->setCurrentFO(o.headerBlock, FOVisit::kEntering); }, true,
                    false},
        TriggerCase{"atATable", [](Overflowing& o) { o.openInFlow(KN_TableArea); }, false, false},
        // Forced, so that only the choice of a blank page refuses.
        TriggerCase{"blankPageSelectedForced", [](Overflowing& o) { o.job.sequence()->selectPageMaster(true, false); },
                    true, false},
        TriggerCase{"atATableForced", [](Overflowing& o) { o.openInFlow(KN_TableArea); }, true, true}));

} // namespace
