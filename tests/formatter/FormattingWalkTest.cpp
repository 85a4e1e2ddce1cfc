// The formatting walk: hook order, skipped inline subtrees, redirection, aborts and savers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

using Trace = std::vector<std::string>;

// An FO that records its hooks; a hook can be given an action to run after recording.
class TraceFO : public FObject {
    KV_DECLARE_TYPE(TraceFO, FObject, 0x7e57f001u)

public:
    // The trace is borrowed, not owned: hooks append to the fixture's vector through this pointer,
    // so a test may clear that vector between steps and later hooks still land in it.
    TraceFO(KvDocument* owner, std::string label, bool inlineLevel, Trace* trace, KvNameEnum name)
        : FObject(owner), m_label(std::move(label)), m_inline(inlineLevel), m_trace(trace), m_name(name)
    {
    }
    KvName getFOName() const override { return KvName(m_name); }
    // isInline and isBlock are exact opposites of one flag, so a TraceFO is one or the other
    // whatever name it carries; the name alone doesn't change its level.
    bool isInline() const override { return m_inline; }
    bool isBlock() const override { return !m_inline; }

    void beforeFormatting() override
    {
        // The base class hook runs before the entry is recorded, so an onBefore action finds the
        // base's work already done. afterFormatting keeps the same order.
        FObject::beforeFormatting();
        hook("before", onBefore);
    }
    void startFormatting() override { hook("start", onStart); }
    void endFormatting() override { hook("end", onEnd); }
    void afterFormatting() override
    {
        FObject::afterFormatting();
        hook("after", onAfter);
    }
    // Abort hooks are recorded only; they take no action, so an abort can't redirect the walk in
    // these tests.
    void abortFormatting() override { hook("abort", nullptr); }
    // The result is the parent objected to, and null means no objection. Setting refuseEveryParent
    // thus makes this FO misplaced wherever it stands.
    KvNode* checkParent(KvNode* parent) override { return refuseEveryParent ? parent : nullptr; }

    std::function<void()> onBefore, onStart, onEnd, onAfter;
    bool refuseEveryParent = false;

private:
    void hook(const char* what, const std::function<void()>& action)
    {
        // Recording comes before the action because an action may throw: "start a" is in the trace
        // even when a's start hook leaves by an exception.
        m_trace->push_back(std::string(what) + " " + m_label);
        if (action)
            action();
    }

    std::string m_label;
    bool m_inline;
    Trace* m_trace;
    KvNameEnum m_name;
};

// A formatter with a hand-built FO tree of TraceFOs.
struct WalkFixture {
    KvPtr<Formatter> formatter{new Formatter()};
    Trace trace;

    // The tree holds the node once it is appended, which keeps the returned raw pointer usable
    // after the local KvPtr is gone. Parents must be added before their children, and siblings in
    // document order.
    TraceFO* add(KvNode* parent, const char* label, bool inlineLevel = false, KvNameEnum name = KN_block)
    {
        KvPtr<TraceFO> fo(new TraceFO(formatter->getFOTree(), label, inlineLevel, &trace, name));
        parent->appendChild(fo.get());
        return fo.get();
    }
    FContext* context()
    {
        // A context is made only when the formatter has none, so repeated calls within a test act
        // on the same walk position.
        if (!formatter->getFContext())
            formatter->setContext(KvPtr<FContext>(new FContext).get());
        return formatter->getFContext();
    }
    // Walks to the end; the FOs returned.
    std::vector<std::string> walk(FObject* stop = nullptr)
    {
        std::vector<std::string> visited;
        // The bound turns a walk that never ends into a failure instead of a hang. The largest
        // tree walked here has four FOs, so eight visits, one entering and one leaving each, are
        // enough.
        for (int guard = 0; guard < 1000; ++guard) {
            FObject* fo = context()->formatNext(stop);
            if (!fo)
                return visited;
            visited.push_back(utf8(fo));
        }
        ADD_FAILURE() << "the walk did not end";
        return visited;
    }
    static std::string utf8(const KvNode* node)
    {
        // The id is given in decimal; a node that is not a TraceFO gives an empty string.
        std::string out;
        const TraceFO* fo = kvCast<TraceFO>(node);
        return fo ? std::to_string(fo->getFOId()) : out;
    }
};

// Both cases walk r(a(a1), b) and differ only in whether a is inline. As an inline it gets its
// before, end and after hooks but no start hook, and a1 leaves no entry at all.
TEST(FormattingWalk, HooksRunInOrderAroundChildren)
{
    struct Case {
        const char* name;
        bool inlineChild;
        Trace expected;
    };
    const Case cases[] = {
        {"blocks",
         false,
         {"before r", "start r", "before a", "start a", "before a1", "start a1", "end a1", "after a1", "end a",
          "after a", "before b", "start b", "end b", "after b", "end r", "after r"}},
        // Inline content with no open line: entered and left at once, its subtree skipped.
        {"inline without line",
         true,
         {"before r", "start r", "before a", "end a", "after a", "before b", "start b", "end b", "after b", "end r",
          "after r"}},
    };
    for (const Case& c : cases) {
        // Each case builds its own fixture, so the trace starts empty and the whole of it can be
        // compared.
        WalkFixture f;
        TraceFO* root = f.add(f.formatter->getFOTree(), "r");
        TraceFO* a = f.add(root, "a", c.inlineChild);
        f.add(a, "a1");
        f.add(root, "b");
        f.context()->startFormatting(root);
        f.walk();
        EXPECT_EQ(f.trace, c.expected) << c.name;
        // The ended walk stays ended.
        EXPECT_EQ(f.context()->formatNext(nullptr), nullptr) << c.name;
        EXPECT_TRUE(f.context()->hasWalkEnded()) << c.name;
    }
}

// Redirection is tried on r(a(a1), b). setNextFO only chooses the visit; the hooks run in the
// formatNext call that follows.
TEST(FormattingWalk, SetNextFOChoosesTheNextVisit)
{
    WalkFixture f;
    TraceFO* root = f.add(f.formatter->getFOTree(), "r");
    TraceFO* a = f.add(root, "a");
    f.add(a, "a1");
    TraceFO* b = f.add(root, "b");
    FContext* ctx = f.context();
    ctx->startFormatting(root);
    ASSERT_EQ(ctx->formatNext(nullptr), root);

    // Leaving: only the end hooks of a, its subtree skipped.
    f.trace.clear();
    EXPECT_EQ(ctx->setNextFO(a, FOVisit::kLeaving), a);
    EXPECT_EQ(ctx->formatNext(nullptr), a);
    EXPECT_EQ(f.trace, (Trace{"end a", "after a"}));
    // After a has been left the walk goes on to its sibling, so a1 is never visited. This step
    // also enters b for the first time, which the next redirection repeats.
    EXPECT_EQ(ctx->formatNext(nullptr), b);

    // Entering: the visit is made again.
    f.trace.clear();
    ctx->setNextFO(b, FOVisit::kEntering);
    EXPECT_EQ(ctx->formatNext(nullptr), b);
    EXPECT_EQ(f.trace, (Trace{"before b", "start b"}));

    // Null leaving: nothing more to visit.
    ctx->setNextFO(nullptr, FOVisit::kLeaving);
    EXPECT_EQ(ctx->formatNext(nullptr), nullptr);

    // Moving without hooks, forwards and back.
    f.trace.clear();
    // setCurrentFO, nextFO and previousFO move the position in document order and run no hook:
    // from r to a, on to a1, then back to a.
    ctx->setCurrentFO(root, FOVisit::kEntering);
    EXPECT_EQ(ctx->nextFO(), a);
    EXPECT_EQ(ctx->nextFO(), a->getFirstChild());
    EXPECT_EQ(ctx->previousFO(), a);
    EXPECT_TRUE(f.trace.empty());
}

TEST(FormattingWalk, AThrownFOIsTheStepsResultAndTheWalkGoesOnFromThere)
{
    WalkFixture f;
    TraceFO* root = f.add(f.formatter->getFOTree(), "r");
    TraceFO* a = f.add(root, "a");
    f.add(a, "a1");
    TraceFO* b = f.add(root, "b");
    FContext* ctx = f.context();
    // a's start hook skips the rest of a and jumps to b's leaving visit.
    a->onStart = [&] {
        // The target is set before the throw, since the throw ends the hook. The step that entered
        // a then returns b, the next one returns b again for its leaving visit, and neither a's
        // end hooks nor a1's hooks run.
        ctx->setNextFO(b, FOVisit::kLeaving);
        throw static_cast<FObject*>(b);
    };
    ctx->startFormatting(root);
    EXPECT_EQ(ctx->formatNext(nullptr), root);
    EXPECT_EQ(ctx->formatNext(nullptr), b);
    EXPECT_EQ(ctx->formatNext(nullptr), b);
    EXPECT_EQ(ctx->formatNext(nullptr), root);
    EXPECT_EQ(ctx->formatNext(nullptr), nullptr);
    EXPECT_EQ(f.trace, (Trace{"before r", "start r", "before a", "start a", "end b", "after b", "end r", "after r"}));
}

// With r entered, a nested walk starts at a1 and stops at b: it enters and leaves a1, then leaves
// a, and returns null on reaching b.
TEST(FormattingWalk, ANestedWalkEndsAtItsStopWithoutItsHooks)
{
    WalkFixture f;
    TraceFO* root = f.add(f.formatter->getFOTree(), "r");
    TraceFO* a = f.add(root, "a");
    TraceFO* a1 = f.add(a, "a1");
    TraceFO* b = f.add(root, "b");
    FContext* ctx = f.context();
    ctx->startFormatting(root);
    ASSERT_EQ(ctx->formatNext(nullptr), root);
    {
        // The nested walk over b's content leaves the outer position alone.
        FContextSaver saver(ctx, true);
        EXPECT_TRUE(ctx->isNested());
        ctx->setNextFO(a1, FOVisit::kEntering);
        f.walk(b);
        // The last entry belongs to a, which shows that b, the stop, ran none of its hooks.
        EXPECT_EQ(f.trace.back(), "after a");
    }
    // The saver's destructor has put the outer walk back at the closing brace, without a call to
    // restore. The next step enters a as if the nested walk had never passed it.
    EXPECT_FALSE(ctx->isNested());
    EXPECT_EQ(ctx->getCurrentFO(), root);
    EXPECT_EQ(ctx->formatNext(nullptr), a);
}

TEST(FormattingWalk, SaverRestoresPositionAndServices)
{
    WalkFixture f;
    TraceFO* root = f.add(f.formatter->getFOTree(), "r");
    TraceFO* a = f.add(root, "a");
    FContext* ctx = f.context();
    ctx->startFormatting(root);
    ctx->formatNext(nullptr);
    // These values mark the outer state: 7 for the change bars and 3 for the page count. The
    // nested part must see the bars as null, and may set the count to 9 without the outer walk
    // keeping it.
    ctx->document.openChangeBars = KvValue(7);
    ctx->pages.absolutePageCount = 3;
    DroText::DRTextSplitter* splitter = ctx->getTextSplitter();
    DroText::DRBidiManager* bidi = ctx->getBidiManager();
    ASSERT_TRUE(splitter && bidi);

    FContextSaver saver(ctx, true);
    EXPECT_NE(ctx->getTextSplitter(), splitter);
    EXPECT_NE(ctx->getBidiManager(), bidi);
    EXPECT_TRUE(ctx->document.openChangeBars.isNull());
    ctx->formatNext(nullptr);
    ctx->pages.absolutePageCount = 9;
    KvPtr<Area> area = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), a);
    ctx->getIdMap()->setNamedItem(KvName("x"), KvValue(static_cast<KvRCObject*>(area.get())));
    // An explicit restore acts at once and leaves the saver empty, although the saver object
    // itself lives on until the test ends.
    saver.restore(ctx);

    EXPECT_TRUE(saver.isEmpty());
    EXPECT_EQ(ctx->getCurrentFO(), root);
    EXPECT_EQ(ctx->pages.absolutePageCount, 3);
    EXPECT_EQ(ctx->getTextSplitter(), splitter);
    EXPECT_EQ(ctx->getBidiManager(), bidi);
    EXPECT_EQ(ctx->document.openChangeBars.getIntegerValue(), 7);
    EXPECT_FALSE(ctx->isNested());
    // What the nested walk registered stays.
    EXPECT_EQ(ctx->findAreaById(KvName("x")), area.get());

    // Re-formatting: everything comes back, the id map of before too.
    KvPtr<KvNamedValueMap> maps(ctx->getIdMap());
    // With this flag set, restore also brings back the id map, although shareIdMaps is called with
    // a new context in between. The maps pointer holds the old map alive, so the address
    // comparison can't match a reused block.
    ctx->setReformatting(true);
    FContextSaver again(ctx, false);
    ctx->shareIdMaps(KvPtr<FContext>(new FContext).get());
    again.restore(ctx);
    EXPECT_EQ(ctx->getIdMap(), maps.get());

    // Keeping the position: the live walk stays where the nested walk left it.
    ctx->setReformatting(false);
    FContextSaver keep(ctx, false);
    ctx->formatNext(nullptr);
    FObject* moved = ctx->getCurrentFO();
    ctx->pages.absolutePageCount = 11;
    // Everything but the position goes back: the page count returns from 11 to 3, while the
    // current FO stays the one reached by the step after saving.
    keep.restoreKeepingPosition(ctx);
    EXPECT_EQ(ctx->getCurrentFO(), moved);
    EXPECT_EQ(ctx->pages.absolutePageCount, 3);
}

TEST(FormattingWalk, MarkerContentIsCheckedWhereItIsRetrieved)
{
    WalkFixture f;
    TraceFO* root = f.add(f.formatter->getFOTree(), "r");
    TraceFO* retrieve = f.add(root, "rm", false, KN_retrieve_marker);
    TraceFO* marker = f.add(retrieve, "m", false, KN_marker);
    TraceFO* misplaced = f.add(marker, "c");
    f.add(misplaced, "c1");
    misplaced->refuseEveryParent = true;
    FContext* ctx = f.context();
    ctx->startFormatting(root);
    // Jumping straight to c means that r, rm and m are never entered, so an entry in the trace
    // could only come from c or c1.
    ctx->setNextFO(misplaced, FOVisit::kEntering);
    // Null here reports the refused entry, not the end of the walk: the next call still returns c
    // for its leaving visit. Only the third call gives null because the stop has been reached.
    EXPECT_EQ(ctx->formatNext(marker), nullptr);
    EXPECT_TRUE(f.trace.empty()) << "no hook of refused content runs on entering";
    ASSERT_TRUE(f.formatter->hasError());
    const KvError error = f.formatter->popError();
    EXPECT_EQ(error.getCode(), 10756);
    // Its subtree is skipped; only its end hooks remain.
    EXPECT_EQ(ctx->formatNext(marker), misplaced);
    EXPECT_EQ(f.trace, (Trace{"end c", "after c"}));
    EXPECT_EQ(ctx->formatNext(marker), nullptr);
}

TEST(FormattingWalk, AbortRunsInnermostFirst)
{
    WalkFixture f;
    TraceFO* root = f.add(f.formatter->getFOTree(), "r");
    TraceFO* a = f.add(root, "a");
    f.add(a, "a1");
    FContext* ctx = f.context();
    ctx->startFormatting(root);
    // Three steps enter r, a and a1 and leave none, so all three are open.
    for (int i = 0; i < 3; ++i)
        ctx->formatNext(nullptr);
    f.trace.clear();
    ctx->abortOpenFOs(a);
    EXPECT_EQ(f.trace, (Trace{"abort a1", "abort a"}));
    f.trace.clear();
    // Null means every open FO. a1 and a appear again because abortOpenFOs runs the hooks without
    // closing anything; calling it twice aborts twice.
    ctx->abortOpenFOs(nullptr);
    EXPECT_EQ(f.trace, (Trace{"abort a1", "abort a", "abort r"}));
}

} // namespace
