// The hooks of the simple FO classes, the extension elements and colour profiles, run by the
// formatting walk over small documents.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "areatree/NormalAreas.h"
#include "Area.h"
#include "AreaRoot.h"
#include "AreaTree.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "fotree/support/FOTestSupport.h"
#include "properties/FPName.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// A formatter that has started on the document; the walk goes on from there.
struct Walk {
    // Owns the loaded tree and its formatter; ctx and the pointers nth returns belong to it. A
    // test that assigns a new LoadedFO here must fetch ctx again from the new formatter, as the
    // bookmark tree test does.
    LoadedFO fo;
    FContext* ctx = nullptr;
    // Filled by walkToEnd and added to on a further call, so a test that wants the errors of a
    // later pass alone has to clear it first.
    std::vector<KvError> errors;

    // The default state 0 leaves two-pass formatting out altogether. Another value is handed to
    // prepareTwoPassFormatting before startFormatting, and ctx is taken after both.
    explicit Walk(const std::string& xml, int32_t twoPassState = 0) : fo(loadFO(xml))
    {
        EXPECT_TRUE(fo.errors.empty()) << (fo.errors.empty() ? "" : fo.messages().front());
        if (twoPassState)
            fo.formatter->prepareTwoPassFormatting(twoPassState);
        fo.formatter->startFormatting();
        ctx = fo.formatter->getFContext();
    }
    // n counts from 0, so nth(KN_block, 1) is the second block of the document. The result is null
    // when there is no such FO, which lets a caller ask whether an element is present.
    FObject* nth(KvNameEnum name, int32_t n = 0) const { return findFO(fo.tree.get(), name, n); }
    AreaRoot* root() const { return kvCast<AreaRoot>(fo.formatter->getAreaTree()->getAreaRoot()); }
    void walkToEnd()
    {
        // A null result from formatNext ends the walk; the FOs it returns on the way are not
        // needed here. The errors are popped afterwards, so they also include those queued before
        // this call, by a hook that a test ran by hand.
        while (ctx->formatNext(nullptr)) {
        }
        while (fo.formatter->hasError())
            errors.push_back(fo.formatter->popError());
    }
    // Walks into the flow's first block, gives the flow a flow reference area in the area
    // root and the block a block area in it, and walks on to the end, so that inline content
    // gets lines and text areas.
    void walkInFlowArea()
    {
        // The first block of the whole document, so the content under test has to lie in that
        // block or after it. List FOs around the first block would already be passed when the
        // areas are set up.
        FObject* block = nth(KN_block);
        // formatNext also returns an FO when the walk leaves it, hence the isLeaving check: the
        // loop has to stop on the way in, before the block's content is visited. If the block is
        // never entered, the loop ends with the document.
        while (FObject* visited = ctx->formatNext(nullptr)) {
            if (visited == block && !ctx->isLeaving())
                break;
        }
        // The root must be current before the loop. The flow's area is made in the current area,
        // and beginArea then makes it the current one, so the block's area in the second round
        // lands inside the flow's area.
        ctx->setCurrentArea(root());
        // Inside this loop fo is the FObject of the pair and hides the member fo.
        for (const auto& [fo, kind] : {std::pair{nth(KN_flow), KN_FlowReferenceArea}, std::pair{block, KN_BlockArea}}) {
            KvPtr<Area> area = fo->createArea(KvName(kind), ctx->getCurrentArea());
            ctx->beginArea(area.get());
        }
        walkToEnd();
    }
    // Without the report of change bars still open at the end of the document.
    std::vector<std::string> messages() const
    {
        // The change-bar tests leave bars open on purpose, which is why that one error is dropped
        // here. It stays in errors, so a test that needs an empty errors vector still sees it.
        std::vector<std::string> out;
        for (const KvError& e : errors)
            if (e.getCode() != DRERR_CHANGE_BAR_END_NOT_FOUND)
                out.push_back(utf8(e.getMessage()));
        return out;
    }
    int32_t count(DREngineErrorCode code) const
    {
        // The comparison adds 1 for a match and 0 otherwise. Nothing is filtered here, unlike in
        // messages().
        int32_t n = 0;
        for (const KvError& e : errors)
            n += e.getCode() == code;
        return n;
    }
};

// The areas of the tree below from that the FO generated, in document order.
void areasOf(const KvNode* from, const FObject* fo, std::vector<Area*>& out)
{
    // A matching area is searched as well, so an area and a nested one of the same FO are both
    // listed, the outer first; the tests index the result by that order. A child that is not an
    // Area is skipped together with what is below it.
    for (KvNode* c = from->getFirstChild(); c; c = c->getNextSibling()) {
        if (Area* area = kvCast<Area>(c)) {
            if (area->getGeneratedBy() == fo)
                out.push_back(area);
            areasOf(area, fo, out);
        }
    }
}

// Starts with the children of the area root, so the root itself is never in the result. The
// pointers are borrowed from the area tree and are good as long as the run keeps it.
std::vector<Area*> areasOf(const Walk& run, const FObject* fo)
{
    std::vector<Area*> out;
    areasOf(run.root(), fo, out);
    return out;
}

// The change-bar classes of the open chain, innermost first.
std::string openBars(const KvValue& chain)
{
    // Follows the next items until a value is not compound, so a chain without bars gives an empty
    // string. With a begun first and b after it the result is "ba". The classes are joined without
    // a separator, which is why the tests use one-letter names.
    std::string out;
    for (const KvValue* bar = &chain; bar->isCompound(); bar = &bar->getNamedItem(KvName(KN_next)))
        out += utf8(bar->getNamedItem(KvName(KN_change_bar_class)).getStringValue());
    return out;
}

// A bar is ended by class and not by nesting, so an end may reach past inner bars of other
// classes.
TEST(SimpleFOHooks, ChangeBarsEndTheInnermostOpenBarOfTheirClass)
{
    struct Case {
        const char* content;
        // Set on the context before the walk reaches the change-bar elements.
        bool reformatting;
        // What openBars should return after the whole document has been walked.
        const char* open;
        const char* message; // null: none
    };
    // The second row tells the two a bars apart: after a, b, a the chain reads "aba", and ending
    // the inner a leaves "ba", while ending the outer one would leave "ab". An end without a
    // matching begin leaves the open bars alone. Class 'none' opens nothing and its end is not
    // reported. The last row repeats the mismatch of the third while reformatting, where no bar is
    // opened and no error raised.
    const Case cases[] = {
        {"<fo:change-bar-begin change-bar-class='a'/><fo:change-bar-begin change-bar-class='b'/>"
         "<fo:change-bar-end change-bar-class='a'/>",
         false, "b", nullptr},
        {"<fo:change-bar-begin change-bar-class='a'/><fo:change-bar-begin change-bar-class='b'/>"
         "<fo:change-bar-begin change-bar-class='a'/><fo:change-bar-end change-bar-class='a'/>",
         false, "ba", nullptr},
        {"<fo:change-bar-begin change-bar-class='a'/><fo:change-bar-end change-bar-class='c'/>", false, "a",
         "fo:change-bar-begin with change-bar-class=\"c\" is not found."},
        {"<fo:change-bar-begin change-bar-class='none'/><fo:change-bar-end change-bar-class='none'/>", false, "",
         nullptr},
        {"<fo:change-bar-begin/>", false, "",
         "Missing required property value: 'change-bar-class' on fo:change-bar-begin."},
        {"<fo:change-bar-begin change-bar-class='a'/><fo:change-bar-end change-bar-class='c'/>", true, "", nullptr},
    };
    for (const Case& c : cases) {
        Walk run(inFlow(std::string("<fo:block>") + c.content + "</fo:block>"));
        run.ctx->setReformatting(c.reformatting);
        run.walkToEnd();
        EXPECT_EQ(openBars(run.ctx->document.openChangeBars), c.open) << c.content;
        // An absent message becomes an empty list, so one comparison checks both the text and that
        // nothing further was reported.
        const std::vector<std::string> expected = c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        EXPECT_EQ(run.messages(), expected) << c.content;
    }
}

// The inner block takes over the chain while a and b are both open. Bar a lies below b in that
// chain, so ending a changes what follows b. That must not be done in the shared record, or the
// inner block would lose a as well.
TEST(SimpleFOHooks, AnEndedBarLeavesTheRecordsOthersTookOverAsTheyWere)
{
    Walk run(inFlow("<fo:block><fo:change-bar-begin change-bar-class='a'/><fo:change-bar-begin change-bar-class='b'/>"
                   "<fo:block>in</fo:block><fo:change-bar-end change-bar-class='a'/></fo:block>"));
    run.walkToEnd();
    const KvValue& b = run.ctx->document.openChangeBars;
    EXPECT_EQ(openBars(b), "b");
    // Index 1 is the second change-bar-begin, the one of class b. The record left in the chain
    // still has to name the FO that opened it and carry its style.
    EXPECT_EQ(b.getNamedItem(KvName(KN_id)).getRCObject(), run.nth(KN_change_bar_begin, 1));
    EXPECT_TRUE(b.hasNamedItem(KvName(KN_change_bar_style)));
    // Block 1 is the inner block, whose record still holds both bars although the document's chain
    // is down to "b".
    EXPECT_EQ(openBars(run.nth(KN_block, 1)->getChangeBarsInForce()), "ba");
}

// Which FOs the walk formats where hooks redirect it.
TEST(SimpleFOHooks, HooksSkipTheContentThatMustNotBeFormatted)
{
    struct Case {
        const char* content;
        // Entry i belongs to block i + 1 of the document, since block 0 is the one the test wraps
        // around the content.
        std::vector<bool> blocksFormatted; // the fo:block FOs inside the flow's first block
        // Entry i belongs to inline i; the wrapping adds no inline, so there is no shift as for
        // the blocks.
        std::vector<bool> inlinesFormatted;
    };
    // In a multi-switch the first case that is not hidden wins: case 2 gives no starting-state and
    // is formatted, and case 3 is passed over although it says 'show'. If each case is hidden,
    // none is formatted and the walk goes on with the block after the switch. The content of a
    // leader is formatted for 'use-content' alone.
    const Case cases[] = {
        {"<fo:multi-switch><fo:multi-case starting-state='hide'><fo:block>1</fo:block></fo:multi-case>"
         "<fo:multi-case><fo:block>2</fo:block></fo:multi-case>"
         "<fo:multi-case starting-state='show'><fo:block>3</fo:block></fo:multi-case></fo:multi-switch>",
         {false, true, false}, {}},
        {"<fo:multi-switch><fo:multi-case starting-state='hide'><fo:block>1</fo:block></fo:multi-case>"
         "</fo:multi-switch><fo:block>after</fo:block>",
         {false, true}, {}},
        {"x<fo:leader leader-pattern='rule'><fo:inline>c</fo:inline></fo:leader>", {}, {false}},
        {"x<fo:leader leader-pattern='dots'><fo:inline>c</fo:inline></fo:leader>", {}, {false}},
        {"x<fo:leader leader-pattern='use-content'><fo:inline>c</fo:inline></fo:leader>", {}, {true}},
        {"<fo:inline index-key='k'>x</fo:inline><fo:index-page-citation-list><fo:index-key-reference ref-index-key='k'/>"
         "</fo:index-page-citation-list>",
         {}, {}},
    };
    for (const Case& c : cases) {
        Walk run(inFlow(std::string("<fo:block>") + c.content + "</fo:block>"));
        run.walkInFlowArea();
        EXPECT_TRUE(run.errors.empty()) << c.content << ": " << run.messages().front();
        for (size_t i = 0; i < c.blocksFormatted.size(); ++i)
            EXPECT_EQ(run.nth(KN_block, int32_t(i + 1))->hasNodeFlag(FOFlag::formatted), c.blocksFormatted[i])
                << c.content << " block " << i;
        for (size_t i = 0; i < c.inlinesFormatted.size(); ++i)
            EXPECT_EQ(run.nth(KN_inline, int32_t(i))->hasNodeFlag(FOFlag::formatted), c.inlinesFormatted[i])
                << c.content << " inline " << i;
        // Present in the last row alone; nth gives null for the others. The reference stays
        // unformatted even though an inline with its key exists.
        if (FObject* reference = run.nth(KN_index_key_reference)) {
            EXPECT_FALSE(reference->hasNodeFlag(FOFlag::formatted));
        }
    }
}

// The text on both sides puts the leader in the middle of a line, with content still to be set
// after it.
TEST(SimpleFOHooks, ALeaderMakesItsAreaWithDotsAsTextAndPutsTheScriptBack)
{
    for (const char* pattern : {"dots", "rule", "space"}) {
        Walk run(inFlow(std::string("<fo:block>x<fo:leader leader-pattern='") + pattern + "'/>y</fo:block>"));
        run.walkInFlowArea();
        const std::vector<Area*> areas = areasOf(run, run.nth(KN_leader));
        const bool dots = std::string(pattern) == "dots";
        // For dots the leader also generates the area that holds the pattern, nested in the leader
        // area; rule and space get by with the leader area. ASSERT is needed because the next
        // lines index the vector.
        ASSERT_EQ(areas.size(), dots ? 2u : 1u) << pattern;
        EXPECT_EQ(areas[0]->getAreaName(), KvName(KN_LeaderArea));
        EXPECT_TRUE(areas[0]->isFinished());
        if (dots) {
            EXPECT_EQ(areas[1]->getParentArea(), areas[0]);
            // The pattern is "."; an unset leader-length (0) holds no copy of it.
            EXPECT_EQ(kvCast<LeaderArea>(areas[0])->getPatternText(), UnicodeString(u"."));
        }
        // The flag must be down again after the leader, or the bidi state pushed for it would
        // still count as open.
        EXPECT_FALSE(run.nth(KN_leader)->hasNodeFlag(FOFlag::bidiResetPushed));
    }
}

TEST(SimpleFOHooks, AForeignObjectGetsAGraphicViewportAndIsNotWalked)
{
    Walk run(inFlow("<fo:block>x<fo:instream-foreign-object> \n <svg:svg xmlns:svg='http://www.w3.org/2000/svg'>"
                   "<svg:rect width='1' height='1'/></svg:svg> </fo:instream-foreign-object></fo:block>"));
    FObject* ifo = run.nth(KN_instream_foreign_object);
    // Makes sure the white space is there before the walk. If loading had already dropped it, the
    // check after the walk would prove nothing about the hook.
    ASSERT_TRUE(ifo->getFirstChild() && ifo->getFirstChild()->isTextNode());
    run.walkInFlowArea();
    ASSERT_TRUE(ifo->getFirstChild());
    EXPECT_TRUE(ifo->getFirstChild()->isElement()) << "the leading white space is gone";
    // Both areas name the foreign object as their generator. In document order the viewport comes
    // first and the graphic area inside it second.
    const std::vector<Area*> areas = areasOf(run, ifo);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]->getAreaName(), KvName(KN_GraphicViewportArea));
    EXPECT_EQ(areas[1]->getAreaName(), KvName(KN_GraphicArea));
    EXPECT_EQ(areas[1]->getParentArea(), areas[0]);
    EXPECT_TRUE(areas[0]->isFinished());
    EXPECT_TRUE(areas[1]->isFinished());
}

// The link area is made in both modes. What depends on the mode is the link flag and the recording
// of the destination, so laying out the same link again does not register it twice.
TEST(SimpleFOHooks, ALinkMarksItsAreaAndRecordsItsDestinationOnlyOnTheFirstLayout)
{
    for (const bool reformatting : {false, true}) {
        Walk run(inFlow("<fo:block>a<fo:basic-link internal-destination='x'>go</fo:basic-link></fo:block>"));
        run.ctx->setReformatting(reformatting);
        run.walkInFlowArea();
        const std::vector<Area*> areas = areasOf(run, run.nth(KN_basic_link));
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(areas[0]->getAreaName(), KvName(KN_InlineArea));
        EXPECT_TRUE(areas[0]->isFinished());
        // No element has the id x, so a recorded destination must end as unresolved. The message
        // checked below is thus the proof of the recording, and its absence shows that
        // reformatting recorded nothing.
        EXPECT_EQ(areas[0]->hasNodeFlag(Area::kLink), !reformatting);
        // Recorded, the destination is looked for at the end of the document.
        const std::vector<std::string> expected =
            reformatting ? std::vector<std::string>{} : std::vector<std::string>{"Unresolved internal-destination: \"x\"."};
        EXPECT_EQ(run.messages(), expected);
    }
}

// The area gives the id something to point to when the wrapper has no content that could carry it.
TEST(SimpleFOHooks, AWrapperWithNothingOfItsOwnGetsOneEmptyIdArea)
{
    struct Case {
        const char* content;
        // Whether the outer wrapper should generate an area of its own.
        bool idArea;
    };
    // Markers and white space around them do not count as content, nor does a nested wrapper that
    // holds just a marker. Text counts, also after a marker or inside a nested wrapper, and so
    // does an inline.
    const Case cases[] = {
        {"<fo:marker marker-class-name='m'>a</fo:marker>", true},
        {" <fo:marker marker-class-name='m'>a</fo:marker> ", true},
        {"", true},
        {"<fo:wrapper><fo:marker marker-class-name='m'>a</fo:marker></fo:wrapper>", true},
        {"<fo:inline>i</fo:inline>", false},
        {"<fo:marker marker-class-name='m'>a</fo:marker>text", false},
        {"<fo:wrapper>text</fo:wrapper>", false},
    };
    for (const Case& c : cases) {
        Walk run(inFlow(std::string("<fo:block><fo:wrapper id='w'>") + c.content + "</fo:wrapper></fo:block>"));
        run.walkInFlowArea();
        // The first wrapper in the document is the outer one with the id. Areas of a nested
        // wrapper or of the inline have another generator and are not counted.
        FObject* wrapper = run.nth(KN_wrapper);
        const std::vector<Area*> areas = areasOf(run, wrapper);
        if (!c.idArea) {
            EXPECT_TRUE(areas.empty()) << c.content;
            continue;
        }
        ASSERT_EQ(areas.size(), 1u) << c.content;
        const Area* area = areas[0];
        // Zero in both directions and without box traits, the area takes up no room and does not
        // disturb the layout around it.
        EXPECT_TRUE(area->getBPDimRange().isAllZero());
        EXPECT_TRUE(area->getIPDimRange().isAllZero());
        EXPECT_TRUE(area->getFlag2(Area::kFlag2NoBoxTraits));
        EXPECT_TRUE(area->isFinished());
        // A lookup of the id has to give this very area, so that references to the wrapper
        // resolve.
        EXPECT_EQ(run.ctx->findAreaById(KvName("w")), area) << c.content;
    }
}

// Loading such a document raises no error, which the Walk constructor checks; the message comes
// from the formatting walk.
TEST(SimpleFOHooks, ARootWithoutLayoutMastersIsReportedAtItsEnd)
{
    Walk run(kRoot + "</fo:root>");
    run.walkToEnd();
    EXPECT_EQ(run.messages(), std::vector<std::string>{"fo:layout-master-set is not given."});
}

// Calls the hooks by hand, because the state of the line has to be set between opening the block's
// area and visiting the property set.
TEST(SimpleFOHooks, AnInitialPropertySetAfterLineContentIsReportedAndNotFormatted)
{
    for (const bool lineOpen : {false, true}) {
        Walk run(inFlow("<fo:block><fo:initial-property-set color='red'/>a</fo:block>"));
        FObject* block = run.nth(KN_block);
        FObject* ips = run.nth(KN_initial_property_set);
        // The block's area is set up directly under the root, without a flow area, since the hook
        // under test looks at the block and its line.
        run.ctx->setCurrentArea(run.root());
        KvPtr<Area> area = block->createArea(KvName(KN_BlockArea), run.root());
        run.ctx->beginArea(area.get());
        // An open line area stands for content that the block already has in front of the property
        // set.
        if (lineOpen)
            run.ctx->makeLineArea(block);
        bool thrown = false;
        // The hook refuses an FO by throwing a pointer to it. The handler compares that pointer
        // with ips, so a refusal of another FO does not pass for this one.
        try {
            ips->beforeFormatting();
        } catch (FObject* fo) {
            thrown = fo == ips;
        }
        EXPECT_EQ(thrown, lineOpen);
        // Also collects the error that the call by hand queued in the formatter.
        run.walkToEnd();
        const std::vector<std::string> expected =
            lineOpen ? std::vector<std::string>{"Unexpected FO element: 'fo:initial-property-set' as first child of "
                                                "'fo:block'."}
                     : std::vector<std::string>{};
        EXPECT_EQ(run.messages(), expected);
        // Pairs with the beforeFormatting call that went through. After a throw there is nothing
        // to close, so the call is left out.
        if (!lineOpen)
            ips->afterFormatting();
    }
}

TEST(SimpleFOHooks, ListFOsOpenTheirAreasInsideEachOther)
{
    // The leading block is the one walkInFlowArea stops at. Without it the first block would be
    // the one in the label, and the list FOs around it would have been visited before an area was
    // there to hold theirs.
    Walk run(inFlow("<fo:block>x</fo:block><fo:list-block><fo:list-item><fo:list-item-label><fo:block>1</fo:block>"
                    "</fo:list-item-label><fo:list-item-body><fo:block>b</fo:block></fo:list-item-body></fo:list-item>"
                    "</fo:list-block>"));
    run.walkInFlowArea();
    EXPECT_TRUE(run.errors.empty()) << run.messages().front();
    const Area* parent = nullptr;
    // From the outside in, so that parent holds the area of the previous round and each area can
    // be checked against it.
    for (const auto& [name, kind] : {std::pair{KN_list_block, KN_ListBlockArea}, std::pair{KN_list_item, KN_ListItemArea},
                                     std::pair{KN_list_item_label, KN_ListItemLabelArea}}) {
        const std::vector<Area*> areas = areasOf(run, run.nth(name));
        ASSERT_EQ(areas.size(), 1u) << utf8(KvName(kind).toString());
        EXPECT_EQ(areas[0]->getAreaName(), KvName(kind));
        EXPECT_TRUE(areas[0]->isFinished());
        if (parent) {
            EXPECT_EQ(areas[0]->getParentArea(), parent);
        }
        parent = areas[0];
    }
    const std::vector<Area*> body = areasOf(run, run.nth(KN_list_item_body));
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0]->getAreaName(), KvName(KN_ListItemBodyArea));
    // After the loop parent is the label's area, so its parent is the list item's area: label and
    // body are siblings, not nested.
    EXPECT_EQ(body[0]->getParentArea(), parent->getParentArea());
}

// White space is removed at both ends of the title, the line feed included, while the two spaces
// between the words stay.
TEST(SimpleFOHooks, ATitleNamesItsPageSequence)
{
    Walk run(kRoot + kMasters + "<fo:page-sequence master-reference='m'><fo:title>  Two  words \n</fo:title>"
             "<fo:flow flow-name='xsl-region-body'><fo:block>a</fo:block></fo:flow></fo:page-sequence></fo:root>");
    run.walkToEnd();
    EXPECT_EQ(run.ctx->pages.pageTitle, UnicodeString(u"Two  words"));
}

TEST(SimpleFOHooks, ABookmarkTreeIsBuiltOutsideTheFirstOfTwoPasses)
{
    // One bookmark nested in another, so that the tree needs a child entry and the level has to go
    // up and come down again.
    const std::string xml = kRoot + kMasters +
                            "<fo:bookmark-tree><fo:bookmark internal-destination='x'><fo:bookmark-title>A\ntitle"
                            "</fo:bookmark-title><fo:bookmark internal-destination='y'><fo:bookmark-title>Sub"
                            "</fo:bookmark-title></fo:bookmark></fo:bookmark></fo:bookmark-tree>"
                            "<fo:page-sequence master-reference='m'><fo:flow flow-name='xsl-region-body'>"
                            "<fo:block>a</fo:block></fo:flow></fo:page-sequence></fo:root>";
    const std::string path = testing::TempDir() + "bookmarks.fo";
    {
        // The inner scope closes the stream, so that the text is written out before loadFOFile
        // reads it.
        std::ofstream out(path);
        out << xml;
    }
    // 0 is plain formatting, 1 is the first of two passes alone, and 2 is both passes one after
    // the other.
    for (const int32_t pass : {0, 1, 2}) {
        // Case 2 also begins in state 1; the document loaded here is then replaced by the one read
        // from the file.
        Walk run(xml, pass == 2 ? 1 : pass);
        if (pass == 2) {
            // The second pass parses the document again, from its file.
            run.fo = loadFOFile(path);
            run.fo.formatter->prepareTwoPassFormatting(1);
            run.fo.formatter->startFormatting();
            run.ctx = run.fo.formatter->getFContext();
            run.walkToEnd();
            // The second pass runs on the same formatter as the first. The context is fetched
            // again after startFormatting, and the errors of the first pass are cleared so that
            // the count below covers the second alone.
            run.fo.formatter->prepareTwoPassFormatting(2);
            run.fo.formatter->startFormatting();
            run.ctx = run.fo.formatter->getFContext();
            run.errors.clear();
        }
        run.walkToEnd();
        const KvValue tree = run.root()->getBookmarkTree();
        // Entering a bookmark and leaving it must balance, also in the pass that builds no tree.
        EXPECT_EQ(run.ctx->document.bookmarkLevel, 0);
        // x and y are recorded as destinations, and no id defines them.
        EXPECT_EQ(run.count(DRERR_UNRESOLVED_PENDING_DESTINATION), pass == 0 ? 2 : 0) << pass;
        if (pass == 1) {
            EXPECT_TRUE(tree.isNull());
            continue;
        }
        // The line feed in the title has become a space.
        EXPECT_EQ(tree.getNamedItem(KvName(KN_title)).getStringValue(), UnicodeString(u"A title")) << pass;
        EXPECT_EQ(tree.getNamedItem(KvName(KN_internal_destination)).getStringValue(), UnicodeString(u"x"));
        const KvValue& child = tree.getNamedItem(KvName(KN_child));
        EXPECT_EQ(child.getNamedItem(KvName(KN_title)).getStringValue(), UnicodeString(u"Sub"));
    }
}

// Calls setBookmarkTree directly. The tree value is the first entry of level 1; child leads to the
// first entry one level down and next to the following entry of the same level.
TEST(SimpleFOHooks, BookmarkEntriesGoUnderTheLastEntryOfTheLevelAbove)
{
    Walk run(inFlow("<fo:block/>"));
    Area* root = run.root();
    const KvColor black = KvColor::fromRGB(0, 0, 0);
    const auto add = [&](int32_t level, const char16_t* title, int32_t weight = 400) {
        root->setBookmarkTree(level, title, u"", u"", KvName(KN_auto), KvName(KN_show), KvName(KN_normal), weight,
                              black, u"");
    };
    // Level 2 comes before there is a level 1 entry to hang it on.
    add(2, u"orphan");
    EXPECT_TRUE(root->getBookmarkTree().isNull()) << "a level without parent is dropped";
    add(1, u"one");
    // 600 and 599 sit on both sides of the limit for bold: the first entry gets a bold font
    // weight, the second gets no font-weight item at all.
    add(2, u"one.one", 600);
    add(2, u"one.two", 599);
    add(1, u"two");
    const KvValue tree = root->getBookmarkTree();
    const KvValue& first = tree.getNamedItem(KvName(KN_child));
    const KvValue& second = first.getNamedItem(KvName(KN_next));
    EXPECT_EQ(first.getNamedItem(KvName(KN_title)).getStringValue(), UnicodeString(u"one.one"));
    EXPECT_EQ(first.getNamedItem(KvName(KN_font_weight)), KvValue(KvName(KN_bold)));
    EXPECT_EQ(second.getNamedItem(KvName(KN_title)).getStringValue(), UnicodeString(u"one.two"));
    EXPECT_FALSE(second.hasNamedItem(KvName(KN_font_weight)));
    // A new level 1 entry after two of level 2 goes next to "one", not below "one.two".
    EXPECT_EQ(tree.getNamedItem(KvName(KN_next)).getNamedItem(KvName(KN_title)).getStringValue(),
              UnicodeString(u"two"));
}

// The same element has a different target depending on its parent, so the rows check both places,
// including the one that must stay without an entry.
TEST(SimpleFOHooks, DocumentInformationGoesToTheRootOrToThePageSequence)
{
    struct Case {
        const char* atRoot;     // children of fo:root before the masters
        const char* inDecls;    // children of fo:declarations
        const char* inSequence; // first children of fo:page-sequence
        const char* name;
        const char16_t* rootValue;     // null: no entry
        const char16_t* sequenceValue; // null: no entry
    };
    // In a page sequence the title is kept for the sequence, but creator is stored in neither
    // place. Under the declarations creator reaches the root. Of two titles at the root the later
    // value, 2, replaces the first. A name that is not known, such as colour, is dropped without
    // an error.
    const Case cases[] = {
        {"", "", "<qvr:document-info qvr:name='title' qvr:value='T'/>", "title", nullptr, u"T"},
        {"", "", "<qvr:document-info qvr:name='creator' qvr:value='C'/>", "creator", nullptr, nullptr},
        {"", "<qvr:document-info qvr:name='creator' qvr:value='C'/>", "", "creator", u"C", nullptr},
        {"<qvr:document-info qvr:name='title' qvr:value='1'/><qvr:document-info qvr:name='title' qvr:value='2'/>",
         "", "", "title", u"2", nullptr},
        {"<qvr:document-info qvr:name='colour' qvr:value='x'/>", "", "", "colour", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Without content the declarations element is left out altogether rather than written
        // empty.
        const std::string decls = *c.inDecls ? std::string("<fo:declarations>") + c.inDecls + "</fo:declarations>" : "";
        Walk run(kRoot + c.atRoot + kMasters + decls + "<fo:page-sequence master-reference='m'>" + c.inSequence +
                "<fo:flow flow-name='xsl-region-body'><fo:block>a</fo:block></fo:flow></fo:page-sequence></fo:root>");
        run.walkToEnd();
        EXPECT_TRUE(run.errors.empty()) << c.name << ": " << run.messages().front();
        const KvName name(c.name);
        const KvValue atRoot = run.root()->getDocumentInfo(name);
        EXPECT_EQ(atRoot.isNull(), c.rootValue == nullptr) << c.name;
        if (c.rootValue) {
            EXPECT_EQ(atRoot.getStringValue(), UnicodeString(c.rootValue));
        }
        const KvValue& inSequence = run.ctx->document.documentInfo.getNamedItem(name);
        EXPECT_EQ(inSequence.isNull(), c.sequenceValue == nullptr) << c.name;
        if (c.sequenceValue) {
            EXPECT_EQ(inSequence.getStringValue(), UnicodeString(c.sequenceValue));
        }
    }
}

// The element loads without an error, as the Walk constructor checks; the missing value is noticed
// in formatting, and no title is stored.
TEST(SimpleFOHooks, AMissingDocumentInformationValueIsReportedOnce)
{
    Walk run(kRoot + "<qvr:document-info qvr:name='title'/>" + kMasters + "</fo:root>");
    FObject* info = run.nth(KN_document_info);
    run.walkToEnd();
    info->startFormatting();
    EXPECT_EQ(run.count(DRERR_MISSING_REQUIRED_PROPERTY), 1);
    EXPECT_TRUE(run.root()->getDocumentInfo(KvName(KN_title)).isNull());
}

// Title is removed from between author and subject, so the check on subject shows that later
// entries survive. The null value for keywords adds no entry. Author and subject remain, which
// makes the count 2.
TEST(SimpleFOHooks, DocumentInformationEntriesAreRemovedByAnEmptyValue)
{
    Walk run(inFlow("<fo:block/>"));
    Area* root = run.root();
    root->setDocumentInfo(KvName(KN_author), KvValue(UnicodeString(u"A")));
    root->setDocumentInfo(KvName(KN_title), KvValue(UnicodeString(u"T")));
    root->setDocumentInfo(KvName(KN_subject), KvValue(UnicodeString(u"S")));
    root->setDocumentInfo(KvName(KN_title), KvValue(UnicodeString()));
    root->setDocumentInfo(KvName(KN_keywords), KvValue());
    // The entries are the named items of one compound trait on the root.
    const KvValue* info = root->findTraitAttribute(FPName(KN_document_info));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getNamedItemCount(), 2);
    EXPECT_FALSE(info->hasNamedItem(KvName(KN_title)));
    EXPECT_EQ(info->getNamedItem(KvName(KN_subject)).getStringValue(), UnicodeString(u"S"));
    // An area below the root finds the root's entries.
    KvPtr<Area> page = run.fo.formatter->getAreaTree()->createArea(KvName(KN_PageViewportArea), nullptr);
    // The page is created without a parent; the lookup can climb to the root's entries once it has
    // been appended.
    root->appendChild(page.get());
    EXPECT_EQ(page->getDocumentInfo(KvName(KN_author)).getStringValue(), UnicodeString(u"A"));
}

// The volume element has no attributes, so the values checked are the defaults that its hook
// writes to the root.
TEST(SimpleFOHooks, OutputVolumeAndPunctuationElementsSetTheAreaRoot)
{
    Walk run(kRoot + "<qvr:output-volume-info/>" + kMasters +
            "<fo:declarations><qvr:space-before-punctuation language='fr' qvr:code-points='( (' "
            "qvr:space-amount='thin'/><qvr:space-after-punctuation language='fr' qvr:code-points='' "
            "qvr:space-amount='thin'/></fo:declarations></fo:root>");
    run.walkToEnd();
    AreaRoot* root = run.root();
    EXPECT_EQ(root->getOutputVolumeInfo(KvName(KN_initial_volume_number)), KvValue(1));
    EXPECT_EQ(root->getOutputVolumeInfo(KvName(KN_format)).getStringValue(), UnicodeString(u"1"));
    EXPECT_EQ(root->getOutputVolumeInfo(KvName(KN_bookmark_include)), KvValue(KvName(KN_separate)));
    const DR_EUPunctuationSpaces* spaces = root->getEUPunctuationSpaces(DroCommon::DRLang(KvLang("fr")));
    ASSERT_TRUE(spaces);
    // The code points '( (' give a single entry: the space separates and the repeated character
    // falls on the same key.
    ASSERT_EQ(spaces->spaceStartPunctuation.size(), 1u);
    EXPECT_EQ(spaces->spaceStartPunctuation.begin()->first, u'(');
    EXPECT_EQ(spaces->spaceStartPunctuation.begin()->second, KvValue(KvName(KN_thin)));
    EXPECT_TRUE(spaces->spaceEndPunctuation.empty());
}

TEST(SimpleFOHooks, ColourProfilesRegisterUnderTheirKeyOnce)
{
    struct Profile {
        const char* attributes;
        // The key the profile is stored under, which can differ from the name in the attributes.
        const char* key;
        const char16_t* uri;  // the plain item of the registered profile; null: not registered
        const char* message;  // null: none
    };
    struct Case {
        std::vector<Profile> profiles;
    };
    // Names starting with # are stored in upper case, so '#cmyk' and '#Cmyk' clash, and a profile
    // without a name takes the key #RGB. The first profile keeps its key, and the message quotes
    // the later name as it was written. The last row has white space around src and a base URI of
    // its own, which wins over the document's.
    const Case cases[] = {
        {{{"color-profile-name='p' src='p.icc'", "p", u"file:///tmp/d/p.icc", nullptr},
          {"color-profile-name='p' src='q.icc'", "p", nullptr, "Duplicate color-profile-name: 'p'."}}},
        // Not resolved: the reference stays a fragment alone, its parameters the profile's items.
        {{{"color-profile-name='#cmyk' src='#x'", "#CMYK", u"", nullptr},
          {"color-profile-name='#Cmyk' src='#y'", "#CMYK", nullptr, "Duplicate color-profile-name: '#Cmyk'."}}},
        {{{"src='a.icc'", "#RGB", u"file:///tmp/d/a.icc", nullptr},
          {"color-profile-name='#rgb' src='b.icc'", "#RGB", nullptr, "Duplicate color-profile-name: '#rgb'."}}},
        {{{"color-profile-name='b' src=' p.icc ' qvr:base-uri='http://example.org/icc/'", "b",
           u"http://example.org/icc/p.icc", nullptr}}},
    };
    for (const Case& c : cases) {
        std::string declarations;
        for (const Profile& p : c.profiles)
            declarations += std::string("<fo:color-profile ") + p.attributes + "/>";
        // Loads by hand instead of through Walk, whose constructor starts formatting at once: the
        // document URI that relative src values are resolved against has to be set before that.
        LoadedFO loaded = loadFO(kRoot + kMasters + "<fo:declarations>" + declarations + "</fo:declarations></fo:root>");
        ASSERT_TRUE(loaded.errors.empty()) << loaded.messages().front();
        loaded.tree->setDocumentUri(u"file:///tmp/d/a.fo");
        loaded.formatter->startFormatting();
        FContext* ctx = loaded.formatter->getFContext();
        while (ctx->formatNext(nullptr)) {
        }
        std::vector<std::string> messages;
        while (loaded.formatter->hasError())
            messages.push_back(utf8(loaded.formatter->popError().getMessage()));
        std::vector<std::string> expected;
        for (const Profile& p : c.profiles)
            if (p.message)
                expected.push_back(p.message);
        EXPECT_EQ(messages, expected) << c.profiles[0].attributes;
        const AreaRoot* root = kvCast<AreaRoot>(loaded.formatter->getAreaTree()->getAreaRoot());
        // Each case ends with one registered profile, also where two were declared.
        EXPECT_EQ(root->getColorProfileNames(nullptr), 1);
        for (const Profile& p : c.profiles) {
            // A rejected duplicate has no entry of its own; its key belongs to the first profile.
            if (!p.uri)
                continue;
            const KvValue profile = root->getColorProfile(KvName(p.key));
            // The item with the unnamed key holds the resolved URI.
            EXPECT_EQ(profile.getNamedItem(KvName()).getStringValue(), UnicodeString(p.uri)) << p.attributes;
            if (*p.uri == 0) {
                // The fragment of src='#x' has become an item x of the profile, set to true.
                EXPECT_TRUE(profile.getNamedItem(KvName("x")).isTrue());
            }
        }
    }
}

// With 'auto' the profile gets no rendering-intent item, so a reader can tell by its absence that
// no intent was chosen; another intent is stored as a name.
TEST(SimpleFOHooks, AColourProfileKeepsItsRenderingIntentUnlessAuto)
{
    for (const char* intent : {"perceptual", "auto"}) {
        Walk run(kRoot + kMasters + "<fo:declarations><fo:color-profile color-profile-name='p' src='#p' rendering-intent='" +
                intent + "'/></fo:declarations></fo:root>");
        run.walkToEnd();
        const KvValue profile = run.root()->getColorProfile(KvName("p"));
        const bool auto_ = std::string(intent) == "auto";
        EXPECT_EQ(profile.hasNamedItem(KvName(KN_rendering_intent)), !auto_) << intent;
        if (!auto_) {
            EXPECT_EQ(profile.getNamedItem(KvName(KN_rendering_intent)), KvValue(KvName(KN_perceptual)));
        }
    }
}

} // namespace
