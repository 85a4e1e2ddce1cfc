// Markers chosen and retrieved, page numbers and their citations, index page citations and
// scaling-value citations, over small documents walked by the formatter.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Area.h"
#include "AreaRoot.h"
#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOTree.h"
#include "fotree/support/FOTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Starts with a space because it is pasted straight behind a closed attribute quote inside an open
// tag. The family is monospaced, so the width of a run of digits follows from their count alone.
const std::string kFont = " font-family='DejaVu Sans Mono' font-size='10pt'";
// Advance of one character of that font at 10pt, about 0.602 of the font size. Width checks
// multiply it by a digit count, so it has to change together with kFont.
constexpr float kCharWidth = 6.0205078f;

// Wraps the content in one page sequence with one flow. Nothing is escaped, so content must be
// well-formed FO markup, and sequenceAttributes must begin with a space since it directly follows
// the quote of master-reference.
std::string document(const std::string& content, const std::string& sequenceAttributes = "")
{
    return kRoot + kMasters + "<fo:page-sequence master-reference='m'" + sequenceAttributes +
           "><fo:flow flow-name='xsl-region-body'" + kFont + ">" + content + "</fo:flow></fo:page-sequence></fo:root>";
}

// One document together with its formatting run. Construction loads and starts it but does not
// walk, so a test can inspect the tree first and then walk in stages. The context is borrowed from
// the formatter held in fo and is usable only while this object lives.
struct Walked {
    LoadedFO fo;
    FContext* ctx = nullptr;
    std::vector<std::string> messages;

    // Load errors are recorded with EXPECT because the ASSERT macros return from the enclosing
    // function, which a constructor does not allow. A document that is meant to fail at loading
    // therefore goes through loadFO directly, as ParentChecks does.
    explicit Walked(const std::string& xml) : fo(loadFO(xml))
    {
        EXPECT_TRUE(fo.errors.empty()) << (fo.errors.empty() ? "" : fo.messages().front());
        fo.formatter->startFormatting();
        ctx = fo.formatter->getFContext();
    }
    // Counts from 0, so nth(KN_block, 1) is the second block of the document.
    FObject* nth(KvNameEnum name, int32_t n = 0) const { return findFO(fo.tree.get(), name, n); }
    // Walks until the walk enters stop (null: to the end).
    void walkTo(const FObject* stop = nullptr)
    {
        // The bound keeps a walk that does not finish from hanging the whole test run.
        for (int32_t steps = 0; steps < 1000000; ++steps) {
            FObject* visited = ctx->formatNext(nullptr);
            // A null result alone does not finish the loop. The context must also say that the
            // walk has ended, otherwise the next call goes on.
            if (!visited && ctx->hasWalkEnded())
                break;
            // An object can be reported on entering and again on leaving. Stopping only on entry
            // leaves the areas as they are before the content of stop is formatted. With a null
            // stop this branch is not taken.
            if (stop && visited == stop && !ctx->isLeaving())
                break;
        }
        // Errors are popped off the formatter, so each one is seen once. Messages of a second
        // walkTo are appended to those of the first.
        while (fo.formatter->hasError())
            messages.push_back(utf8(fo.formatter->popError().getMessage()));
    }
    AreaRoot* root() const { return kvCast<AreaRoot>(fo.formatter->getAreaTree()->getAreaRoot()); }
};

// Walks depth first, parents before their children, so the result is in tree order. The area
// passed as from is not added itself, and a null fo accepts every area below it.
void collect(const Area* from, const FObject* fo, std::vector<Area*>& out)
{
    for (Area* c = from->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (!fo || c->getGeneratedBy() == fo)
            out.push_back(c);
        // Descends whether or not the area matched. A matching area inside another matching one is
        // therefore listed too, and callers that join text must allow for that.
        collect(c, fo, out);
    }
}

// Reads the area tree as it stands at the moment of the call and returns plain pointers. Collect
// again after walking further, because the areas of a citation can be replaced once its number is
// known.
std::vector<Area*> areasOf(const Walked& run, const FObject* fo)
{
    std::vector<Area*> out;
    collect(run.root(), fo, out);
    return out;
}

// Takes only text areas generated by fo itself. Text that comes from a child object, such as the
// text node of a marker, has to be asked for through that child.
std::vector<TextArea*> textAreasOf(const Walked& run, const FObject* fo)
{
    std::vector<TextArea*> out;
    for (Area* a : areasOf(run, fo))
        if (auto* t = kvCast<TextArea>(a))
            out.push_back(t);
    return out;
}

// The text of the text areas below the areas fo generated, in order.
std::string textBelow(const Walked& run, const FObject* fo)
{
    std::string out;
    for (Area* a : areasOf(run, fo)) {
        // An area whose parent was also generated by fo is skipped, since its text was already
        // gathered through that parent. If an outer and an inner area of one citation enclose the
        // text "5", the result is "5" and not "55".
        if (a->getParentArea() && a->getParentArea()->getGeneratedBy() == fo)
            continue;
        // The area a is not part of this list, so a text area that is itself an outermost area of
        // fo adds nothing. The text has to lie below an area of fo.
        std::vector<Area*> inside;
        collect(a, nullptr, inside);
        for (Area* t : inside)
            if (kvCast<TextArea>(t))
                out += utf8(t->getText());
    }
    return out;
}

// Builds a marker that hangs under no parent and gets its page span by hand, so selection can be
// tested without formatting anything. A last page of 0 stands for a span that is still open.
KvPtr<FOMarker> markerOf(FOTree* tree, const char* cls, int32_t first, int32_t last)
{
    KvPtr<FOMarker> m(new FOMarker(tree));
    m->setMarkerClassName(KvName(UnicodeString(cls)));
    m->setPages(first, last);
    return m;
}

} // namespace

// Markers of class c starting on pages 3 and 5 (each ending there), and one of another class.
TEST(Markers, RetrievalChoosesByPositionBoundaryAndPage)
{
    // The document only supplies a tree to create the markers in. It is not walked, and the page
    // numbers below exist only in the markers and the queries.
    LoadedFO doc = loadFO(document("<fo:block/>"));
    FOTree* tree = doc.tree.get();
    KvPtr<FOMarker> m3 = markerOf(tree, "c", 3, 3);
    KvPtr<FOMarker> other = markerOf(tree, "d", 4, 4);
    KvPtr<FOMarker> m5 = markerOf(tree, "c", 5, 5);
    // The marker of class d lies between the two of class c and starts on page 4. The queries for
    // page 4 would hit it if the class name were ignored.
    const std::vector<KvPtr<FObject>> list{KvPtr<FObject>(m3.get()), KvPtr<FObject>(other.get()),
                                           KvPtr<FObject>(m5.get())};
    struct Case {
        const char* position;
        const char* boundary;
        int32_t page;
        bool blank;
        int32_t sequenceFirst;
        FOMarker* expected;
    };
    // For class c on page 4 no marker starts there, so the page-sequence boundary falls back to
    // the one from page 3, while the page boundary gives null. On page 2 the result is null as
    // well, because a marker of a later page does not count. On page 5 the marker starting there
    // replaces the earlier one.
    const Case cases[] = {
        {"first-starting-within-page", "page-sequence", 1, false, 1, nullptr},
        {"first-starting-within-page", "page-sequence", 2, false, 1, nullptr},
        {"first-starting-within-page", "page-sequence", 3, false, 1, m3.get()},
        {"first-starting-within-page", "page-sequence", 4, false, 1, m3.get()},
        {"first-starting-within-page", "page-sequence", 5, false, 1, m5.get()},
        {"first-starting-within-page", "page", 4, false, 1, nullptr},
        {"first-starting-within-page", "document", 4, false, 1, m3.get()},
        // Ended before the sequence began: never retrieved within it.
        {"first-starting-within-page", "page-sequence", 4, false, 4, nullptr},
        {"last-ending-within-page", "page-sequence", 4, false, 1, m3.get()},
        {"last-ending-within-page", "page-sequence", 5, false, 1, m5.get()},
        {"last-starting-within-page", "page-sequence", 6, false, 1, m5.get()},
        {"first-including-carryover", "page", 5, false, 1, m5.get()},
        {"first-including-carryover", "page", 4, true, 1, nullptr},
    };
    // Each case fills a fresh query, so no setting leaks from one row into the next.
    for (const Case& c : cases) {
        FORetrieveMarker::Query q;
        q.className = KvName(UNICODE_STRING_SIMPLE("c"));
        q.position = KvName(UnicodeString(c.position));
        q.boundary = KvName(UnicodeString(c.boundary));
        q.page = c.page;
        q.blankPage = c.blank;
        q.sequenceFirstPage = c.sequenceFirst;
        // Compares pointers, so the very marker object from the list must come back and not just
        // one of an equal class.
        EXPECT_EQ(FORetrieveMarker::selectMarker(list, q), c.expected)
            << c.position << " " << c.boundary << " page " << c.page << (c.blank ? " blank" : "");
    }
}

// A marker whose parent's areas reach from page 3 to 6 (or are still open) carries over onto
// page 4, unless page 4 is blank; a marker starting on the page wins over it.
TEST(Markers, CarryOverStopsAtBlankPagesAndLosesToAMarkerOfThePage)
{
    LoadedFO doc = loadFO(document("<fo:block/>"));
    KvPtr<FOMarker> spanning = markerOf(doc.tree.get(), "c", 3, 6);
    KvPtr<FOMarker> open = markerOf(doc.tree.get(), "c", 2, 0);
    KvPtr<FOMarker> starting = markerOf(doc.tree.get(), "c", 4, 4);
    FORetrieveMarker::Query q;
    q.className = KvName(UNICODE_STRING_SIMPLE("c"));
    // With the page boundary there is no falling back to earlier pages. Whatever is found for page
    // 4 must start there or reach onto it.
    q.position = KvName(KN_first_starting_within_page);
    q.boundary = KvName(KN_page);
    q.page = 4;
    q.sequenceFirstPage = 1;
    // Both markers cover page 4 without starting on it: one spans 3 to 6, the other starts on 2
    // and is still open. The two calls differ only in list order, and the first in the list wins
    // each time, whatever its start page.
    EXPECT_EQ(FORetrieveMarker::selectMarker({KvPtr<FObject>(spanning.get()), KvPtr<FObject>(open.get())}, q),
              spanning.get());
    EXPECT_EQ(FORetrieveMarker::selectMarker({KvPtr<FObject>(open.get()), KvPtr<FObject>(spanning.get())}, q),
              open.get());
    // The marker that starts on page 4 stands last in the list and is still chosen, so starting on
    // the page outranks list order.
    EXPECT_EQ(FORetrieveMarker::selectMarker({KvPtr<FObject>(spanning.get()), KvPtr<FObject>(starting.get())}, q),
              starting.get());
    // Only the blank flag changes. The marker that was retrieved for page 4 a moment ago is now
    // refused.
    q.blankPage = true;
    EXPECT_EQ(FORetrieveMarker::selectMarker({KvPtr<FObject>(spanning.get())}, q), nullptr);
}

// The marker sits in an 8pt block and is retrieved four times: twice in a 20pt block, once
// directly in the flow and once under a class that does not exist. The font size of the resulting
// text tells where its properties were inherited from.
TEST(Markers, RetrievedContentInheritsAtTheRetrievalAndTheMarkerGoesBack)
{
    Walked run(document("<fo:block font-size='8pt'><fo:marker marker-class-name='c'>M3</fo:marker>A<fo:inline/></fo:block>"
                     "<fo:block font-size='20pt'>R<fo:retrieve-marker retrieve-class-name='c'/>"
                     "<fo:retrieve-marker retrieve-class-name='c'/></fo:block>"
                     "<fo:retrieve-marker retrieve-class-name='c'/><fo:retrieve-marker retrieve-class-name='none'/>"));
    // The parent is noted before the walk, because retrieval moves the marker and the test has to
    // prove that it returned to the same place.
    FObject* marker = run.nth(KN_marker);
    FObject* parent = marker->getParentFO();
    run.walkTo();
    // The streamed text is evaluated only when the check fails, that is when messages is not
    // empty, so front() is not called on an empty vector.
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    // Back between its old siblings: first child, before the text.
    EXPECT_EQ(marker->getParentFO(), parent);
    EXPECT_EQ(parent->getFirstChild(), marker);
    // Four retrievals leave a single registration. An assertion is used because the next line
    // indexes the vector.
    ASSERT_EQ(run.ctx->document.markers.size(), 1u);
    EXPECT_EQ(run.ctx->document.markers[0].get(), marker);

    std::vector<TextArea*> retrieved;
    for (TextArea* t : textAreasOf(run, firstText(marker)))
        retrieved.push_back(t);
    // Twice in the 20pt block; in the flow itself (a block context) text is not retrieved.
    ASSERT_EQ(retrieved.size(), 2u);
    // 20pt is the size of the retrieving block. 8pt here would mean that the text still inherited
    // from the block in which the marker was written.
    for (TextArea* t : retrieved) {
        EXPECT_EQ(utf8(t->getText()), "M3");
        EXPECT_EQ(t->getTextFontSize(), KvLength(20.0f));
    }
    // Both retrievals went into one line: its keeper holds the marker twice.
    const Area* holder = retrieved[0]->getParentArea();
    // The keeper is an attribute on the parent area of the text, holding an array of the markers
    // retrieved into it. The same marker retrieved twice fills two entries, so the array is not a
    // set.
    const KvValue keeper = holder->getAttribute(FORetrieveMarker::markerKeeperName());
    ASSERT_TRUE(keeper.isArray());
    ASSERT_EQ(keeper.getArraySize(), 2);
    EXPECT_EQ(keeper.getArrayItem(1).getObject<FObject>(), marker);
    // The keeper is not part of the saved area tree.
    std::ostringstream saved;
    // Looking for M3 as well proves that the retrieved text was written. Without it, an empty
    // output would also pass the search for the keeper's name.
    ASSERT_TRUE(run.fo.formatter->getAreaTree()->save(saved, run.root()));
    EXPECT_EQ(saved.str().find("markerKeeper"), std::string::npos);
    EXPECT_NE(saved.str().find("M3"), std::string::npos);
}

// The page span of a marker follows the areas of its parent.
TEST(Markers, RegistrationMarksTheAreaAndSpansFollowItsParent)
{
    // The first marker is a direct child of its block, while the second hangs under a wrapper.
    // Both have to end up with page 1 as their first page.
    Walked run(document("<fo:block><fo:marker marker-class-name='c'>x</fo:marker>A</fo:block>"
                     "<fo:block><fo:wrapper><fo:marker marker-class-name='w'>y</fo:marker></fo:wrapper>B</fo:block>"));
    auto* direct = kvCast<FOMarker>(run.nth(KN_marker, 0));
    auto* wrapped = kvCast<FOMarker>(run.nth(KN_marker, 1));
    run.walkTo();
    ASSERT_EQ(run.ctx->document.markers.size(), 2u);
    EXPECT_EQ(direct->getMarkerClassName(), KvName(UNICODE_STRING_SIMPLE("c")));
    EXPECT_EQ(direct->getFirstPage(), 1);
    EXPECT_EQ(direct->getLastPage(), 1);
    EXPECT_EQ(wrapped->getFirstPage(), 1);
    // The span belongs to the areas of the marker's parent, so the flag is looked for on the
    // block's area and not on one made by the marker.
    const std::vector<Area*> blockAreas = areasOf(run, direct->getParentFO());
    ASSERT_FALSE(blockAreas.empty());
    EXPECT_TRUE(blockAreas[0]->hasNodeFlag(Area::kHoldsMarkers));
    // A move to page 4 carries the span along.
    FOMarker::updateMarkerSpans(blockAreas[0]->getParentArea(), /*recurse=*/true, 4);
    // The update started at the parent of the block's area and reached the marker by recursion.
    // Both ends move from 1 to 4, as the block has no area on another page.
    EXPECT_EQ(direct->getFirstPage(), 4);
    EXPECT_EQ(direct->getLastPage(), 4);
}

// These rules are checked while loading, so nothing is walked. In the first case the marker's
// direct parent is an ordinary block and the footnote is several levels up, which shows that
// ancestors count and not only the parent.
TEST(Markers, ParentChecks)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<fo:block><fo:footnote><fo:inline/><fo:footnote-body><fo:block><fo:marker marker-class-name='c'/>"
         "</fo:block></fo:footnote-body></fo:footnote></fo:block>",
         "Unexpected FO element: 'fo:marker' as descendant of 'fo:footnote'."},
        {"<fo:block><fo:marker marker-class-name='c'><fo:retrieve-marker retrieve-class-name='c'/></fo:marker></fo:block>",
         "Unexpected FO element: 'fo:retrieve-marker' as descendant of 'fo:marker'."},
        {"<fo:block><fo:retrieve-table-marker/></fo:block>",
         "Unexpected FO element: 'fo:retrieve-table-marker' as descendant of 'fo:block'."},
    };
    for (const auto& [content, message] : cases) {
        LoadedFO doc = loadFO(document(content));
        // An assertion, because the next line takes the first message. Only that first one is
        // compared, so further errors of the same document do not matter.
        ASSERT_FALSE(doc.errors.empty()) << content;
        EXPECT_EQ(doc.messages().front(), message);
    }
}

// Three numbers on one page that starts at 1000: plain, letter-spaced, and inside a right-to-left
// embedding. The first serves as the yardstick for the width of the second.
TEST(PageNumbers, NumbersGrowByLetterSpacingAndKeepTheirOrderInRightToLeftText)
{
    Walked run(document("<fo:block><fo:page-number/></fo:block><fo:block letter-spacing='1pt'><fo:page-number/></fo:block>"
                     "<fo:block><fo:bidi-override unicode-bidi='embed' direction='rtl'><fo:page-number/>"
                     "</fo:bidi-override></fo:block>",
                     " initial-page-number='1000'"));
    run.walkTo();
    std::vector<TextArea*> plain = textAreasOf(run, run.nth(KN_page_number, 0));
    std::vector<TextArea*> spaced = textAreasOf(run, run.nth(KN_page_number, 1));
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_EQ(utf8(spaced[0]->getText()), "1000");
    // Four digits have three gaps between them, so 1pt of letter spacing makes the number 3pt
    // wider and not 4pt.
    EXPECT_NEAR(spaced[0]->getIPDimRange().getOptimum() - plain[0]->getIPDimRange().getOptimum(), 3.0f, 1e-3f);
    EXPECT_TRUE(spaced[0]->getFlag2(Area::kFlag2FixedDimension));

    std::vector<TextArea*> inRtl = textAreasOf(run, run.nth(KN_page_number, 2));
    ASSERT_EQ(inRtl.size(), 1u);
    // The number gets a left-to-right override area of its own, which keeps its digits in order.
    // The paragraph is at level 0, the right-to-left embedding at 1, and left-to-right text within
    // that at 2. The area is credited to the page number, not to the surrounding fo:bidi-override.
    auto* bdo = kvCast<BidiOverrideArea>(inRtl[0]->getParentArea());
    ASSERT_NE(bdo, nullptr);
    EXPECT_EQ(bdo->getDirection(), KvName(KN_ltr));
    EXPECT_EQ(bdo->getBidiLevel(), 2);
    EXPECT_EQ(bdo->getGeneratedBy(), run.nth(KN_page_number, 2));
}

TEST(PageNumbers, CitationOfLaterContentReservesAnAssumedNumberUntilThePageEnds)
{
    Walked run(document("<fo:block id='a'>x</fo:block><fo:block><fo:page-number-citation ref-id='a'/>"
                     "<fo:page-number-citation ref-id='later'/></fo:block><fo:block id='later'>y</fo:block>",
                     " initial-page-number='12'"));
    FObject* earlier = run.nth(KN_page_number_citation, 0);
    FObject* later = run.nth(KN_page_number_citation, 1);
    // Stops on entering the third block. By then both citations have been formatted, but the id
    // 'later' has no area yet, so the second one still shows its placeholder.
    run.walkTo(run.nth(KN_block, 2));
    std::vector<TextArea*> final = textAreasOf(run, earlier);
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(utf8(final[0]->getText()), "12");
    std::vector<TextArea*> placeholder = textAreasOf(run, later);
    ASSERT_EQ(placeholder.size(), 2u);
    // The prefix, a space now, and "0" as wide as the page number plus 500.
    EXPECT_EQ(utf8(placeholder[0]->getText()), " ");
    EXPECT_EQ(utf8(placeholder[1]->getText()), "0");
    // The page number is 12, and 12 + 500 = 512 has three digits, so three character widths are
    // reserved although the text is a single "0".
    EXPECT_NEAR(placeholder[1]->getIPDimRange().getOptimum(), 3 * kCharWidth, 1e-3f);
    EXPECT_TRUE(placeholder[1]->hasTextFlag(TextArea::kTextRefreshable));
    // Pending areas are compared by identity. The placeholder must be on this list to be refreshed
    // once the cited page is known.
    std::vector<KvPtr<Area>> pending = run.ctx->copyPendingAreas();
    const auto isPending = [&](const Area* a) {
        for (const KvPtr<Area>& p : pending)
            if (p.get() == a)
                return true;
        return false;
    };
    EXPECT_TRUE(isPending(placeholder[1]));
    run.walkTo();
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    // The number's areas are made again for the cited page.
    const std::vector<TextArea*> resolved = textAreasOf(run, later);
    // The areas are collected afresh, as the placeholder pointers from before the second walk may
    // no longer be in use. The number is the last text area, since a prefix may come before it.
    ASSERT_FALSE(resolved.empty());
    EXPECT_EQ(utf8(resolved.back()->getText()), "12");
}

// Two citations lack a ref-id. The other two name an id that exists but belongs to a block, which
// is neither a footnote nor a graphic. All four are reported, in document order.
TEST(PageNumbers, BadCitationsReportAndShowASpace)
{
    Walked run(document("<fo:block id='b'><fo:page-number-citation/>|<fo:page-number-citation-last/>"
                     "<fo:footnote><fo:inline>*</fo:inline><fo:footnote-body><fo:block>"
                     "<qvr:footnote-number-citation ref-id='b'/></fo:block></fo:footnote-body></fo:footnote>"
                     "<fo:scaling-value-citation ref-id='b'/></fo:block>"));
    run.walkTo();
    const std::vector<std::string> expected = {
        "Missing required property value: 'ref-id' on fo:page-number-citation.",
        "Missing required property value: 'ref-id' on fo:page-number-citation-last.",
        "Invalid qvr:footnote-number-citation with ref-id=\"b\".",
        "Invalid fo:scaling-value-citation with ref-id=\"b\".",
    };
    std::vector<std::string> got;
    // Drops other messages that mention footnotes, so the test does not depend on them. The
    // expected footnote citation message also contains that word and is kept because it says
    // Invalid.
    for (const std::string& m : run.messages)
        if (m.find("footnote") == std::string::npos || m.find("Invalid") != std::string::npos)
            got.push_back(m);
    EXPECT_EQ(got, expected);
    // A failed citation still yields a space, except the footnote number citation, which leaves no
    // area at all.
    EXPECT_EQ(textBelow(run, run.nth(KN_page_number_citation)), " ");
    EXPECT_EQ(textBelow(run, run.nth(KN_page_number_citation_last)), " ");
    EXPECT_EQ(textBelow(run, run.nth(KN_scaling_value_citation)), " ");
    EXPECT_TRUE(areasOf(run, run.nth(KN_footnote_number_citation)).empty());
}

// Both citations name page 1 and stand in one line with ", " between them. Dropping the second
// must take the separator along, otherwise "1, " would remain.
TEST(PageNumbers, DuplicateCitationsInALineLeaveTheFirst)
{
    Walked run(document("<fo:block id='t'>t</fo:block><fo:block><fo:page-number-citation ref-id='t'"
                     " qvr:suppress-duplicate-page-number='true'/>, <fo:page-number-citation ref-id='t'"
                     " qvr:suppress-duplicate-page-number='true'/></fo:block>"));
    run.walkTo();
    FObject* block = run.nth(KN_block, 1);
    std::vector<Area*> lines;
    for (Area* a : areasOf(run, block))
        if (a->isLineArea())
            lines.push_back(a);
    // The duplicates are expected within one line, so the test first makes sure that the block was
    // not broken into several.
    ASSERT_EQ(lines.size(), 1u);
    std::vector<Area*> inside;
    // Text is gathered from the whole line and not per citation, because the separator belongs to
    // the block's own text and would otherwise go unnoticed.
    collect(lines[0], nullptr, inside);
    std::string text;
    for (Area* a : inside)
        if (kvCast<TextArea>(a))
            text += utf8(a->getText());
    EXPECT_EQ(text, "1");
}

TEST(ScalingValueCitation, CitesTheScaleOfTheGraphic)
{
    const std::string image = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
                              "+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    struct Case {
        const char* width;
        const char* citation;
        const char* expected;
    };
    // The cited value is the graphic's scale relative to its intrinsic scale: 50% of an image
    // whose intrinsic scale is 50% gives 100. Fractions are rounded to the nearest whole number,
    // so 123.4 gives 123 and 123.6 gives 124.
    const Case cases[] = {
        {"50%", "", "50"},
        {"50%", " intrinsic-scale-value='50%'", "100"},
        {"123.4%", "", "123"},
        {"123.6%", "", "124"},
    };
    for (const Case& c : cases) {
        Walked run(document("<fo:block><fo:external-graphic id='g' src='" + image + "' content-width='" + c.width +
                         "'/><fo:scaling-value-citation ref-id='g'" + c.citation + "/></fo:block>"));
        run.walkTo();
        EXPECT_EQ(textBelow(run, run.nth(KN_scaling_value_citation)), c.expected) << c.width << c.citation;
    }
    // Before its graphic: "100" until the page ends, then the graphic's scale.
    Walked before(document("<fo:block><fo:scaling-value-citation ref-id='g'/><fo:external-graphic id='g' src='" + image +
                        "' content-width='50%'/></fo:block>"));
    // Stops on entering the graphic, before its scale is known, to see the provisional value. The
    // second walk continues the same run to its end.
    before.walkTo(before.nth(KN_external_graphic));
    EXPECT_EQ(textBelow(before, before.nth(KN_scaling_value_citation)), "100");
    before.walkTo();
    EXPECT_EQ(textBelow(before, before.nth(KN_scaling_value_citation)), "50");
}

namespace {

// A document on two-column pages, so that citations may name a column too.
std::string columnPages(const std::string& content)
{
    // Brings its own page master instead of kMasters, since a break-before='column' needs a second
    // column to land in. Content is inserted unescaped, as in document().
    return kRoot +
           "<fo:layout-master-set><fo:simple-page-master master-name='m' page-height='200pt' page-width='300pt'>"
           "<fo:region-body column-count='2'/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference='m'><fo:flow flow-name='xsl-region-body'" +
           kFont + ">" + content + "</fo:flow></fo:page-sequence></fo:root>";
}

// Empty pages up to (not including) page n.
std::string pagesBefore(int n)
{
    // Counting starts at 2 because the caller's content before these blocks fills page 1.
    // pagesBefore(3) yields one block, for page 2, so the next block with a page break lands on
    // page 3. Each of these pages shows its own number as text.
    std::string out;
    for (int i = 2; i < n; ++i)
        out += "<fo:block break-before='page'>" + std::to_string(i) + "</fo:block>";
    return out;
}

} // namespace

TEST(RefreshedNumbers, CitationsOfLaterPagesShowThePageTheColumnOrTheCountFromAnOrigin)
{
    struct Case {
        const char* name;
        std::string content;
        const char* expected;
    };
    // The second target stands on page 3 in column 2, and the two numbers are joined without a
    // separator to "32". In the third case the origin is on page 5 and the target on page 7. The
    // origin's page counts as 1, so the result is 7 - 5 + 1 = 3.
    const Case cases[] = {
        {"the page", "<fo:block><fo:page-number-citation ref-id='t'/></fo:block>" + pagesBefore(3) +
                         "<fo:block break-before='page' id='t'>t</fo:block>",
         "3"},
        {"page and column", "<fo:block><fo:page-number-citation ref-id='t' qvr:number-type='page-and-column' "
                            "qvr:column-number-format='1'/></fo:block>" + pagesBefore(3) +
                                "<fo:block break-before='page'>3</fo:block><fo:block break-before='column' id='t'>t</fo:block>",
         "32"},
        {"counted from an origin on page 5", "<fo:block><fo:page-number-citation ref-id='t' qvr:origin-id='o'/></fo:block>" +
                                                 pagesBefore(5) + "<fo:block break-before='page' id='o'>5</fo:block>"
                                                 "<fo:block break-before='page'>6</fo:block><fo:block break-before='page' id='t'>t</fo:block>",
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walked run(columnPages(c.content));
        run.walkTo();
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        std::vector<TextArea*> texts = textAreasOf(run, run.nth(KN_page_number_citation));
        ASSERT_FALSE(texts.empty());
        // The last text area holds the number, as a prefix may precede it.
        EXPECT_EQ(utf8(texts.back()->getText()), c.expected);
        // Refreshed once, the number stays.
        EXPECT_EQ(texts.back()->refreshNumberText(), 0);
    }
}

TEST(RefreshedNumbers, ARefreshedCitationThatRepeatsTheOneBeforeItIsDropped)
{
    struct Case {
        const char* switchOn;
        const char* expected;
    };
    // The target comes two pages later, so the two citations can be recognised as equal only when
    // their numbers are filled in. With suppression the ", " between them goes too. Without it
    // both remain.
    const Case cases[] = {{" qvr:suppress-duplicate-page-number='true'", "p. 3"}, {"", "p. 3, 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string cite = std::string("<fo:page-number-citation ref-id='t'") + c.switchOn + "/>";
        Walked run(columnPages("<fo:block>p. " + cite + ", " + cite + "</fo:block>" + pagesBefore(3) +
                               "<fo:block break-before='page' id='t'>t</fo:block>"));
        run.walkTo();
        // Reads the whole first block, so leftovers of the dropped citation or of its separator
        // would show up in the comparison.
        EXPECT_EQ(textBelow(run, run.nth(KN_block, 0)), c.expected);
    }
}

// One citation stands in the flow and the other inside a footnote body, and neither id exists
// anywhere. Missing targets are known only at the end of the walk.
TEST(RefreshedNumbers, CitationsWhoseTargetsNeverComeAreReportedOnceEach)
{
    Walked run(document("<fo:block><fo:page-number-citation-last ref-id='x'/></fo:block>"
                        "<fo:block><fo:footnote><fo:inline>1</fo:inline><fo:footnote-body><fo:block>"
                        "<qvr:footnote-number-citation ref-id='y'/></fo:block></fo:footnote-body></fo:footnote></fo:block>"));
    run.walkTo();
    // Compares the complete list, so a repeated report or any additional message fails the test.
    EXPECT_EQ(run.messages, (std::vector<std::string>{"Unresolved id value: \"x\".", "Unresolved id value: \"y\"."}));
}

// The citing sequence fills page 1 and has no folio. The cited sequence continues with page 2, so
// its number reads "A-2-z".
TEST(RefreshedNumbers, ACitationOfALaterSequenceTakesItsFolio)
{
    // Made again for the cited page, the number brings that sequence's folio prefix and suffix.
    Walked run(kRoot + kMasters + "<fo:page-sequence master-reference='m'><fo:flow flow-name='xsl-region-body'" +
               kFont + "><fo:block>see <fo:page-number-citation ref-id='b'/></fo:block></fo:flow></fo:page-sequence>"
               "<fo:page-sequence master-reference='m'><fo:folio-prefix>A-</fo:folio-prefix>"
               "<fo:folio-suffix>-z</fo:folio-suffix><fo:flow flow-name='xsl-region-body'" + kFont +
               "><fo:block id='b'>b</fo:block></fo:flow></fo:page-sequence></fo:root>");
    run.walkTo();
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    // Joins the text of the citing block's lines, which covers the prefix and suffix together with
    // the number and the words before them.
    std::string line;
    for (Area* a : areasOf(run, run.nth(KN_block, 0)))
        if (a->isLineArea())
            line += utf8(a->getInnerText());
    EXPECT_EQ(line, "see A-2-z");
}

TEST(RefreshedNumbers, LastPageCitationsByStrategy)
{
    // The document's last page is the blank one that force-page-count adds.
    std::string root = kRoot;
    // Puts the id inside the opening root tag by inserting it just before the last character. This
    // relies on kRoot ending with the closing bracket of that tag.
    root.insert(root.size() - 1, " id='doc'");
    Walked run(root + kMasters + "<fo:page-sequence master-reference='m' force-page-count='even'>"
               "<fo:flow flow-name='xsl-region-body'" + kFont + "><fo:block>"
               "<fo:page-number-citation-last ref-id='doc'/>|"
               "<fo:page-number-citation-last ref-id='doc' page-citation-strategy='non-blank'/>|"
               "<fo:page-number-citation-last ref-id='doc' page-citation-strategy='normal'/>"
               "</fo:block></fo:flow></fo:page-sequence></fo:root>");
    run.walkTo();
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    std::string got;
    // The content fills page 1 and the even page count adds blank page 2. The default strategy
    // counts the blank page and gives 2, while 'non-blank' and 'normal' both give 1.
    for (int32_t n = 0; n < 3; ++n)
        got += textBelow(run, run.nth(KN_page_number_citation_last, n)) + "|";
    EXPECT_EQ(got, "2|1|1|");
}

TEST(RefreshedNumbers, ScalingCitationsOfAGraphicScaledByHeight)
{
    const std::string image = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
                              "+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    Walked run(document("<fo:block><fo:scaling-value-citation ref-id='g' scale-option='height'/><fo:external-graphic "
                        "id='g' src='" + image + "' content-height='62.5%'/></fo:block>"));
    run.walkTo();
    // 62.5 is rounded up to 63, so an exact half goes upwards. The scale-option selects the
    // height, the one dimension that the graphic sets here.
    EXPECT_EQ(textBelow(run, run.nth(KN_scaling_value_citation)), "63");
}

TEST(RefreshedNumbers, ANumberInAScriptOfItsOwnTakesThatScript)
{
    // The placeholder is a space; the number that replaces it is written in Thai digits.
    const std::string image = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
                              "+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    // The format is the Thai digit one, so the value 50 is written as the Thai digits five and
    // zero. The Latin "x " before it belongs to the block and is not looked at below.
    Walked run(document("<fo:block>x <fo:scaling-value-citation ref-id='g' format='\u0E51'/><fo:external-graphic "
                        "id='g' src='" + image + "' content-width='50%'/></fo:block>"));
    run.walkTo();
    EXPECT_EQ(textBelow(run, run.nth(KN_scaling_value_citation)), "\u0E55\u0E50");
    std::vector<Area*> inside;
    for (Area* a : areasOf(run, run.nth(KN_scaling_value_citation)))
        collect(a, nullptr, inside);
    int32_t thai = 0;
    // Counts the non-empty text areas whose script is Thai. Exactly one is expected, so the number
    // must not keep the script of its placeholder nor be split up.
    for (Area* a : inside)
        if (auto* text = kvCast<TextArea>(a); text && !text->getText().isEmpty())
            thai += text->getScript().getCode() == USCRIPT_THAI;
    EXPECT_EQ(thai, 1);
}

namespace {

// An index list after blocks whose entries are given by hand: each key's occurrences as page
// ranges, on page areas of those absolute numbers.
struct IndexRun {
    // Members are destroyed in reverse order, so the page areas in pages are let go before the run
    // whose area tree created them.
    Walked run;
    std::vector<KvPtr<Area>> pages;

    // Each entry is a key with its first and last page. The order of steps matters: walk up to the
    // block with the list, add the entries, then finish, so that they are in place before the list
    // is formatted.
    IndexRun(const std::string& list, const std::vector<std::tuple<const char*, int32_t, int32_t>>& entries)
        : run(document("<fo:block>x</fo:block><fo:block>" + list + "</fo:block>"))
    {
        run.walkTo(run.nth(KN_block, 1));
        AreaTree* tree = run.fo.formatter->getAreaTree();
        // Every call makes a new area, even for a number used before. The entry {"k", 3, 3} thus
        // has two different areas for page 3 and must still print as "3", so pages are told apart
        // by number and not by area.
        auto page = [&](int32_t n) {
            KvPtr<Area> p = tree->createArea(KvName(KN_PageViewportArea));
            // The absolute and the displayed number are set alike, so the expected strings can be
            // read directly from the entries.
            p->setAbsPageNumber(n);
            p->setPageNumber(n);
            pages.push_back(p);
            return p;
        };
        // All entries point at the first block, which lies outside the list, so its text does not
        // get into the result of text().
        for (const auto& [key, first, last] : entries)
            run.ctx->document.indexKeyEntries.push_back(FContext::IndexKeyEntry{
                KvName(UnicodeString(key)), KvName(), KvPtr<FObject>(run.nth(KN_block, 0)), page(first), page(last)});
        run.walkTo();
    }
    std::string text() const { return textBelow(run, run.nth(KN_block, 1)); }
};

} // namespace

TEST(IndexPageCitations, PagesAreMergedSeparatedAndLinked)
{
    const std::string merge = "<fo:index-page-citation-list merge-sequential-page-numbers='merge'";
    struct Case {
        std::string list;
        std::vector<std::tuple<const char*, int32_t, int32_t>> entries;
        const char* expected;
    };
    // Pages 3, 4 and 5 merge into a range, but 3 and 4 alone stay separate. Page 7 under two keys
    // appears once or twice depending on the setting for merging across references. An entry that
    // itself runs from 10 to 12 prints as a range. In the last case a custom separator and a
    // prefix appear with each number.
    const Case cases[] = {
        {merge + "><fo:index-key-reference ref-index-key='k'/></fo:index-page-citation-list>",
         {{"k", 3, 3}, {"k", 4, 4}, {"k", 5, 5}, {"k", 9, 9}},
         "3\u20135, 9"},
        {merge + "><fo:index-key-reference ref-index-key='k'/></fo:index-page-citation-list>",
         {{"k", 3, 3}, {"k", 4, 4}, {"k", 9, 9}},
         "3, 4, 9"},
        {merge + " merge-pages-across-index-key-references='merge'><fo:index-key-reference ref-index-key='a'/>"
                 "<fo:index-key-reference ref-index-key='b'/></fo:index-page-citation-list>",
         {{"a", 7, 7}, {"b", 7, 7}},
         "7"},
        {merge + " merge-pages-across-index-key-references='leave-separate'><fo:index-key-reference "
                 "ref-index-key='a'/><fo:index-key-reference ref-index-key='b'/></fo:index-page-citation-list>",
         {{"a", 7, 7}, {"b", 7, 7}},
         "7, 7"},
        {merge + "><fo:index-key-reference ref-index-key='r'/></fo:index-page-citation-list>", {{"r", 10, 12}}, "10\u201312"},
        {"<fo:index-page-citation-list><fo:index-page-citation-list-separator>; </fo:index-page-citation-list-separator>"
         "<fo:index-key-reference ref-index-key='k'><fo:index-page-number-prefix>p</fo:index-page-number-prefix>"
         "</fo:index-key-reference></fo:index-page-citation-list>",
         {{"k", 2, 2}, {"k", 6, 6}},
         "p2; p6"},
    };
    for (const Case& c : cases) {
        IndexRun index(c.list, c.entries);
        EXPECT_EQ(index.text(), c.expected) << c.list;
        EXPECT_TRUE(index.run.messages.empty()) << index.run.messages.front();
    }
}

TEST(IndexPageCitations, UnknownKeysAreReportedAndLinksPointAtTheirArea)
{
    // With no entries given and no index-key in the document, the key 'k' cannot be resolved.
    // Exactly one message is expected.
    IndexRun unknown("<fo:index-page-citation-list>\n<fo:index-key-reference ref-index-key='k'/>"
                     "</fo:index-page-citation-list>",
                     {});
    ASSERT_EQ(unknown.run.messages.size(), 1u);
    EXPECT_EQ(unknown.run.messages[0], "Unresolved index-key value: \"k\".");

    // Keys collected by the walk itself: the block's area on page 1.
    Walked run(document("<fo:block id='e' index-key='k'>x</fo:block><fo:block><fo:index-page-citation-list>"
                     "<fo:index-key-reference ref-index-key='k' page-number-treatment='link'/>"
                     "</fo:index-page-citation-list></fo:block>"));
    run.walkTo();
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    FObject* reference = run.nth(KN_index_key_reference);
    std::vector<Area*> numbers;
    // Leaves out the text areas so that only the area enclosing the number remains, which is the
    // one that carries the link.
    for (Area* a : areasOf(run, reference))
        if (!kvCast<TextArea>(a))
            numbers.push_back(a);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_TRUE(numbers[0]->hasNodeFlag(Area::kLink));
    // The destination is the id of the block that carries the index key, not the key: "e" and not
    // "k".
    EXPECT_EQ(numbers[0]->getTrait(FPName(KN_internal_destination)).getNameValue(), KvName(UNICODE_STRING_SIMPLE("e")));
    EXPECT_EQ(textBelow(run, reference), "1");
}

TEST(Markers, TableRetrievalTakesTheTablePositionForAPagePosition)
{
    Walked run(document("<fo:table><fo:table-header><fo:table-row><fo:table-cell><fo:block>"
                        "<fo:retrieve-table-marker retrieve-class-name='c'"
                        " retrieve-position-within-table='first-starting-within-page'/></fo:block></fo:table-cell>"
                        "</fo:table-row></fo:table-header><fo:table-body><fo:table-row><fo:table-cell><fo:block>"
                        "<fo:marker marker-class-name='c'>t</fo:marker>b</fo:block></fo:table-cell></fo:table-row>"
                        "</fo:table-body></fo:table>"));
    FObject* retrieve = run.nth(KN_retrieve_table_marker);
    run.walkTo();
    // An assertion, because the first message is read next. Only that one is checked, so later
    // messages do not affect the result.
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages[0], "Formatting error 11154.");
    // Read after the walk, so the replacement must have been stored on the retrieving object
    // itself: the page position written in the document has become its table counterpart.
    EXPECT_EQ(retrieve->getPropertyValue(FPName(KN_retrieve_position_within_table)).getNameValue(),
              KvName(KN_first_starting));
}
