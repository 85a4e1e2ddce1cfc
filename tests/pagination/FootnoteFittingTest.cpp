// Fitting footnotes against the room the flow leaves: the first footnote that does not fit
// moves, with every footnote after it, into a continuation of the reference area.
#include <gtest/gtest.h>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

constexpr float kTolerance = 0.001f;

// Two 12pt lines citing footnotes whose bodies are empty blocks of the given heights.
std::string notesDocument(const std::vector<int>& heights)
{
    std::string content;
    for (size_t i = 0; i < heights.size(); ++i) {
        const std::string half = std::to_string(heights[i] / 2) + "pt";
        content += "<fo:footnote><fo:inline>" + std::to_string(i + 1) +
                   "</fo:inline><fo:footnote-body><fo:block padding-top='" + half + "' padding-bottom='" + half +
                   "'/></fo:footnote-body></fo:footnote>";
    }
    return document(simpleMaster("A", "page-height='250pt' page-width='300pt'"),
                    "<fo:page-sequence master-reference='A'><fo:flow flow-name='xsl-region-body' "
                    "font-family='DejaVu Sans Mono' font-size='10pt' line-height='12pt'>"
                    "<fo:block>a" + content + "</fo:block><fo:block>b</fo:block></fo:flow></fo:page-sequence>");
}

std::vector<float> extentsOf(const Area* notes)
{
    std::vector<float> out;
    for (Area* c = notes ? notes->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (kvCast<FootnoteArea>(c))
            out.push_back(float(c->getBPDimRange().getLength()));
    }
    return out;
}

struct Fitted {
    bool moved = false;
    std::vector<float> stayed;
    std::vector<float> continued;
    bool continuationDeferred = true;
};

// The footnotes of the first page's reference area and of its continuations, in chain order.
void collect(Area* notes, Fitted& out)
{
    out.stayed = extentsOf(notes);
    out.continued.clear();
    out.continuationDeferred = true;
    for (Area* cont = notes->getNextContinued(); cont; cont = cont->getNextContinued()) {
        for (float e : extentsOf(cont))
            out.continued.push_back(e);
        for (Area* c = cont->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            if (auto* note = kvCast<FootnoteArea>(c))
                out.continuationDeferred = out.continuationDeferred && note->isDeferred();
        }
    }
}

// Lays the document out (its pages fit their footnotes), then fits the first page again.
Fitted fit(const std::vector<int>& heights, bool reformatting = false, Fitted* laidOut = nullptr)
{
    Job job = startJob(notesDocument(heights));
    Fitted out;
    Area* page = job.pages().empty() ? nullptr : job.pages().front();
    Area* flow = firstDescendantNamed(page, KN_NormalFlowReferenceArea);
    Area* notes = firstDescendantNamed(page, KN_FootnoteReferenceArea);
    EXPECT_TRUE(flow && notes);
    if (!flow || !notes)
        return out;
    if (laidOut)
        collect(notes, *laidOut);
    job.context()->setReformatting(reformatting);
    out.moved = job.sequence()->fitFloatsAndFootnotes(flow, nullptr, false, false, false);
    job.context()->setReformatting(false);
    collect(notes, out);
    return out;
}

void expectExtents(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kTolerance) << what << " #" << i;
}

} // namespace

TEST(FootnoteFitting, TheFirstFootnoteBeyondTheRoomMovesWithTheOnesAfterIt)
{
    // 40 + 200 exceeds the 250pt region less the 24pt of text. On the continuation an eighth of
    // the region is kept for text, so 200 + 20 goes on to the fragment after it.
    Fitted laidOut;
    const Fitted again = fit({40, 200, 20}, false, &laidOut);
    for (const Fitted* f : {static_cast<const Fitted*>(&laidOut), static_cast<const Fitted*>(&again)}) {
        expectExtents(f->stayed, {40}, "stayed");
        expectExtents(f->continued, {200, 20}, "continued, in order");
        EXPECT_TRUE(f->continuationDeferred);
    }
}

TEST(FootnoteFitting, NothingMovesWhenAllFitOrWhileReformatting)
{
    struct Case {
        const char* name;
        std::vector<int> heights;
        bool reformatting;
        std::vector<float> stayed;
    };
    const Case cases[] = {
        {"40 and 180 fit", {40, 180}, false, {40, 180}},
        {"re-formatting", {40, 180}, true, {40, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fitted f = fit(c.heights, c.reformatting);
        EXPECT_FALSE(f.moved);
        expectExtents(f.stayed, c.stayed, "stayed");
        EXPECT_TRUE(f.continued.empty());
    }
}

TEST(FootnoteFitting, ALoneFootnoteTallerThanTheRegionIsNeverMovedBySize)
{
    Job job = startJob(notesDocument({300}));
    ASSERT_FALSE(job.pages().empty());
    // Wherever the footnote ended up, fitting its page again leaves it there.
    for (Area* page : job.pages()) {
        Area* notes = firstDescendantNamed(page, KN_FootnoteReferenceArea);
        Area* flow = firstDescendantNamed(page, KN_NormalFlowReferenceArea);
        if (!notes || !flow || extentsOf(notes).empty())
            continue;
        const std::vector<float> before = extentsOf(notes);
        EXPECT_FALSE(job.sequence()->fitFloatsAndFootnotes(flow, nullptr, false, false, false));
        expectExtents(extentsOf(notes), before, "kept");
    }
}

TEST(FootnoteFitting, EqualFootnotesRenumberedOnALaterPageShareANumberWhenMerged)
{
    // Numbers restart on each page; two footnotes of equal text, kept with their citations,
    // move with their line to page 2 and are renumbered there: 1 and 1 when merged, else 1, 2.
    const std::string note = "<fo:footnote qvr:footnote-keep='always'><fo:inline id='c{}'><qvr:footnote-number/>"
                             "</fo:inline><fo:footnote-body><fo:block padding-bottom='48pt'>Same</fo:block>"
                             "</fo:footnote-body></fo:footnote>";
    auto cite = [&](int i) {
        std::string n = note;
        n.replace(n.find("{}"), 2, std::to_string(i));
        return n;
    };
    for (const bool merged : {true, false}) {
        SCOPED_TRACE(merged ? "merged" : "not merged");
        std::string lines;
        for (int i = 1; i <= 20; ++i)
            lines += "<fo:block>l" + (i == 18 ? cite(1) + cite(2) : std::string()) + "</fo:block>";
        Job job = startJob(document(simpleMaster("A", "page-height='250pt' page-width='300pt'"),
                                    "<fo:page-sequence master-reference='A' qvr:footnote-number-reset='page' "
                                    "xmlns:qvr='urn:x-droengine:fo-extensions'><fo:flow flow-name='xsl-region-body' "
                                    "font-family='DejaVu Sans Mono' font-size='10pt' line-height='12pt' "
                                    "qvr:suppress-duplicate-footnote='" + std::string(merged ? "true" : "false") + "'>" +
                                        lines + "</fo:flow></fo:page-sequence>"));
        ASSERT_EQ(job.pages().size(), 2u);
        Area* first = job.context()->findAreaById(KvName("c1"));
        Area* second = job.context()->findAreaById(KvName("c2"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->getAbsPageNumber(), 2);
        EXPECT_EQ(first->getActualText(), UnicodeString(u"1"));
        EXPECT_EQ(second->getActualText(), UnicodeString(merged ? u"1" : u"2"));
        // Merged, the second is hidden as the first's duplicate.
        std::vector<FootnoteArea*> notes;
        Area* ref = firstDescendantNamed(job.pages()[1], KN_FootnoteReferenceArea);
        for (Area* c = ref ? ref->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
            if (auto* n = kvCast<FootnoteArea>(c))
                notes.push_back(n);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_FALSE(notes[0]->isSuppressed());
        EXPECT_EQ(notes[1]->isSuppressed(), merged);
    }
}
