// The hooks every FO shares: entering and leaving it in the walk, its areas and id areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Area.h"
#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/TextFO.h"
#include "fotree/WhiteSpaceHandling.h"
#include "fotree/support/FOTestSupport.h"
#include "properties/FPName.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Wraps flow content in the smallest document these tests need: one page master and one page
// sequence. The static content comes before the flow and has a block of its own, so in document
// order block 0 is the static one and the blocks of the flow start at 1.
std::string document(const std::string& flowContent)
{
    return std::string("<fo:root xmlns:fo='") + kFONamespace +
           "'><fo:layout-master-set><fo:simple-page-master master-name='p'><fo:region-body/>"
           "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
           "<fo:static-content flow-name='xsl-region-after'><fo:block id='s'>s</fo:block></fo:static-content>"
           "<fo:flow flow-name='xsl-region-body'>" +
           flowContent + "</fo:flow></fo:page-sequence></fo:root>";
}

// Goes through the tree depth first, parents before children, and appends matches to out without
// clearing it, so results are in document order. Foreign elements are passed over by the isFO()
// test, which also has to come before the cast.
void collect(KvNode* node, KvNameEnum name, std::vector<FObject*>& out)
{
    if (node->isFO() && node->getFOName() == KvName(name))
        out.push_back(static_cast<FObject*>(node));
    for (KvNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        collect(c, name, out);
}

// Looks at direct children only and returns null when there are fewer text nodes than asked for.
TextFO* textChild(KvNode* parent, int nth = 0)
{
    for (KvNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        // The count goes down for text nodes alone, because the right side is not evaluated for
        // other children. With nth = 1 and the children text, inline, text, the third child is
        // returned.
        if (c->isTextNode() && nth-- == 0)
            return kvCast<TextFO>(c);
    }
    return nullptr;
}

// A formatter that has entered the page sequence, with the area root open.
struct Hooks {
    // Keeps the loaded tree and its formatter for the lifetime of the fixture. The raw pointers
    // that the other members return lead into it, so they must not outlive it.
    LoadedFO fo;
    FContext* ctx = nullptr;

    // Loads the document, starts formatting and then picks up the context. The check is an EXPECT
    // because a constructor cannot use the ASSERT macros, which return from the function.
    explicit Hooks(const std::string& flowContent) : fo(loadFO(document(flowContent)))
    {
        EXPECT_TRUE(fo.errors.empty()) << (fo.errors.empty() ? "" : fo.messages().front());
        fo.formatter->startFormatting();
        ctx = fo.formatter->getFContext();
        // Pagination is what marks the sequence in the context.
        ctx->pages.pageSequence = nth(KN_page_sequence);
    }
    // Searches the tree anew on each call and returns null when n is out of range. Formatting can
    // insert FOs, such as the continuing copy of a bidi-override, so an index may mean another
    // object afterwards; tests that change the tree fetch their pointers first.
    FObject* nth(KvNameEnum name, size_t n = 0) const
    {
        std::vector<FObject*> all;
        collect(fo.tree.get(), name, all);
        return n < all.size() ? all[n] : nullptr;
    }
    Area* areaRoot() const { return fo.formatter->getAreaTree()->getAreaRoot(); }
    // Makes an area of the FO as the last child of the current area and opens it.
    Area* open(FObject* f, KvNameEnum kind) const
    {
        KvPtr<Area> area = f->createArea(KvName(kind), ctx->getCurrentArea());
        return ctx->beginArea(area.get());
    }
    // Walks until the FO has been entered (true) or the walk ends (false).
    bool enter(FObject* f) const
    {
        while (FObject* visited = ctx->formatNext(nullptr)) {
            // The walk returns an FO on entering and again on leaving it, so identity alone is not
            // enough. If f has been passed already, the walk runs to its end and the result is
            // false.
            if (visited == f && !ctx->isLeaving())
                return true;
        }
        return false;
    }
    void walkToEnd() const
    {
        while (ctx->formatNext(nullptr)) {
        }
    }
    // Enters the first block, gives it an area where the walk stands (the page's flow area),
    // and walks to the end, so that its inline content gets lines; the block's area.
    Area* formatFirstBlockInArea() const
    {
        // Index 1 skips the block in the static content.
        FObject* block = nth(KN_block, 1);
        if (!enter(block))
            return nullptr;
        // Holds a reference of its own during the walk, so the area can still be asked for
        // afterwards.
        KvPtr<Area> area(open(block, KN_BlockArea));
        walkToEnd();
        return area.get();
    }
};

// Both passes use the same content and differ only in the kind of area opened for the override.
// That area, not the FO tree, decides whether the nested block carries on in the line or ends it.
TEST(FormattingHooks, ABlockInsideABidiOverrideKeepsTheLineAndContinuesTheOverride)
{
    for (const bool insideOverride : {true, false}) {
        Hooks h("<fo:block>a<fo:bidi-override direction='rtl' unicode-bidi='bidi-override'>b"
                "<fo:block>c</fo:block></fo:bidi-override></fo:block>");
        FObject* outer = h.nth(KN_block, 1);
        FObject* inner = h.nth(KN_block, 2);
        FObject* bdo = h.nth(KN_bidi_override);
        ASSERT_TRUE(inner && bdo);
        // The state a walk would have reached is built by hand: a block area under the area root,
        // a line in it, and the override's area in that line. The order matters because open()
        // attaches to whatever area is current.
        h.ctx->setCurrentArea(h.areaRoot());
        h.open(outer, KN_BlockArea);
        Area* line = h.ctx->makeLineArea(outer);
        ASSERT_TRUE(line);
        Area* current = h.open(bdo, insideOverride ? KN_BidiOverrideArea : KN_InlineArea);
        inner->beforeFormatting();
        if (insideOverride) {
            // The nested block neither closes the line nor opens an area: both current pointers
            // are the same as before it was entered.
            EXPECT_EQ(h.ctx->getCurrentLineArea(), line);
            EXPECT_EQ(h.ctx->getCurrentArea(), current);
            // The override goes on inside the block: a continuing copy holds its content.
            FObject* copy = kvCast<FObject>(inner->getFirstChild());
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->getFOName(), KvName(KN_bidi_override));
            EXPECT_TRUE(copy->hasNodeFlag(FOFlag::bidiContinuation));
            EXPECT_TRUE(bdo->hasNodeFlag(FOFlag::bidiSplit));
            EXPECT_EQ(textChild(copy)->getText(), UnicodeString(u"c"));
        } else {
            // Without an override area the nested block closes the line, and its text stays its
            // direct child.
            EXPECT_EQ(h.ctx->getCurrentLineArea(), nullptr);
            EXPECT_TRUE(textChild(inner));
        }
        inner->afterFormatting();
    }
}

// The outer block's first text is "a " and stands right before a nested block, which breaks the
// line as a line feed would. Both ignore treatments therefore shorten it to "a", and preserve
// leaves the space in place.
TEST(FormattingHooks, TrailingSpacesBeforeANestedBlockGoUnlessPreserved)
{
    struct Case {
        const char* treatment;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"ignore-if-surrounding-linefeed", u"a"},
        {"ignore-if-before-linefeed", u"a"},
        {"preserve", u"a "},
    };
    for (const Case& c : cases) {
        Hooks h(std::string("<fo:block white-space-treatment='") + c.treatment +
                "'>a <fo:block>b</fo:block> z </fo:block>");
        h.walkToEnd();
        FObject* outer = h.nth(KN_block, 1);
        // The text is read after the walk, because the spaces are removed in the FO tree itself
        // and not just in the areas.
        EXPECT_EQ(textChild(outer)->getText(), UnicodeString(c.expected)) << c.treatment;
    }
}

// Transforming replaces the text in the node, so the original has to be kept beside it.
TEST(FormattingHooks, ATransformedTextKeepsItsSourceForTheNextVisit)
{
    Hooks h("<fo:block text-transform='uppercase'>aBc</fo:block>");
    h.walkToEnd();
    FObject* block = h.nth(KN_block, 1);
    TextFO* text = textChild(block);
    EXPECT_EQ(text->getText(), UnicodeString(u"ABC"));
    EXPECT_EQ(text->getSourceText(), UnicodeString(u"aBc"));
    // A second visit starts from the saved text, not from the transformed one.
    block->setPropertyValue(FPName(KN_text_transform), KvValue(KvName(KN_none)));
    text->beforeFormatting();
    EXPECT_EQ(text->getText(), UnicodeString(u"aBc"));
    text->afterFormatting();
}

// A leader inside a right-to-left embedding with left-to-right text around it gets a marked text
// node in front, holding U+200B ZERO WIDTH SPACE and U+202A LEFT-TO-RIGHT EMBEDDING. Without the
// embedding no node is added.
TEST(FormattingHooks, ALeaderAgainstTheEmbeddingGetsOneMarkInFront)
{
    struct Case {
        const char* content;
        const char16_t* mark; // null: none
    };
    const Case cases[] = {
        {"<fo:bidi-override direction='rtl' unicode-bidi='embed'>abc <fo:leader/> d</fo:bidi-override>", u"\u200B\u202A"},
        {"abc <fo:leader/> d", nullptr},
    };
    for (const Case& c : cases) {
        Hooks h(std::string("<fo:block>") + c.content + "</fo:block>");
        // The returned area is not needed. The call is made so that the leader is met inside a
        // block area where lines can be built.
        h.formatFirstBlockInArea();
        auto* leader = kvCast<FOLeader>(h.nth(KN_leader));
        ASSERT_TRUE(leader);
        // The flag is set in both cases, so it says that the leader has been examined, not that a
        // mark was added.
        EXPECT_TRUE(leader->isBidiDone()) << c.content;
        // Collects from the tree on each call, so the same lambda can count the marks before and
        // after the second visit.
        auto marks = [&] {
            std::vector<TextFO*> found;
            std::vector<FObject*> texts;
            collect(h.fo.tree.get(), KN__text, texts);
            for (FObject* t : texts)
                if (t->hasNodeFlag(FOFlag::leaderBidiMark))
                    found.push_back(static_cast<TextFO*>(t));
            return found;
        };
        if (!c.mark) {
            EXPECT_TRUE(marks().empty()) << c.content;
            continue;
        }
        std::vector<TextFO*> found = marks();
        ASSERT_EQ(found.size(), 1u) << c.content;
        EXPECT_EQ(found[0]->getNextSibling(), leader);
        EXPECT_EQ(found[0]->text(), UnicodeString(c.mark));
        EXPECT_TRUE(found[0]->hasNodeFlag(FOFlag::formatted)) << "the walk ran over the mark";
        // Entering the leader again adds nothing.
        leader->beforeFormatting();
        leader->afterFormatting();
        EXPECT_EQ(marks().size(), 1u);
    }
}

// Nothing here closes an area explicitly. The line was opened by the text and the inline area by
// the walk, so leaving the FOs has to close them and bring the current area back to the area root.
TEST(FormattingHooks, LeavingAnFOClosesTheAreasItLeftOpen)
{
    Hooks h("<fo:block>one <fo:inline>two</fo:inline></fo:block>");
    KvPtr<Area> block(h.formatFirstBlockInArea());
    ASSERT_TRUE(block);
    EXPECT_EQ(h.ctx->getCurrentArea(), h.areaRoot());
    EXPECT_EQ(h.ctx->getCurrentLineArea(), nullptr);
    EXPECT_TRUE(block->isFinished());
    // The text opened the line; the inline was put into it.
    Area* line = kvCast<Area>(block->getFirstChild());
    ASSERT_TRUE(line && line->isLineArea());
    EXPECT_TRUE(line->isFinished());
    EXPECT_FALSE(h.nth(KN_inline)->hasNodeFlag(FOFlag::beingFormatted));
    EXPECT_TRUE(h.nth(KN_inline)->hasNodeFlag(FOFlag::formatted));
    // The map of computed values exists while the FO is being formatted and is gone once it has
    // been left, so code must not expect one on a finished FO.
    EXPECT_EQ(h.nth(KN_inline)->getComputedValues(), nullptr);
}

TEST(FormattingHooks, ChangeBarsTravelThroughTheWalkButNotIntoStaticContent)
{
    Hooks h("<fo:block>a</fo:block><fo:block>b</fo:block>");
    FObject* first = h.nth(KN_block, 1);
    FObject* second = h.nth(KN_block, 2);
    FObject* inStatic = h.nth(KN_block, 0);
    const KvValue bars(UnicodeString(u"bars"));
    const KvValue own(UnicodeString(u"own"));

    // An FO without its own takes the context's; one with its own passes it on.
    h.ctx->document.openChangeBars = bars;
    first->beforeFormatting();
    EXPECT_EQ(first->getChangeBarsInForce(), bars);
    first->afterFormatting();
    second->setChangeBarsInForce(own);
    second->beforeFormatting();
    EXPECT_EQ(h.ctx->document.openChangeBars, own);
    second->afterFormatting();

    // Static content and re-formatting leave both alone.
    inStatic->beforeFormatting();
    // An FO that has been given no bars answers with a name rather than null, so a name here means
    // the context's value was not taken over.
    EXPECT_TRUE(inStatic->getChangeBarsInForce().isName());
    EXPECT_EQ(h.ctx->document.openChangeBars, own);
    inStatic->afterFormatting();
    // The second block now carries bars while the context still has own. Re-formatting must not
    // bring the older position's value into the context, so own has to survive.
    h.ctx->setReformatting(true);
    second->setChangeBarsInForce(bars);
    second->beforeFormatting();
    EXPECT_EQ(h.ctx->document.openChangeBars, own);
    second->afterFormatting();
}

// Nothing taken from the context is kept as nothing, not as none: the FO passes it on when
// entered again, where none would take the context's bars. Own values survive being set
// from themselves and give way to none or nothing.
TEST(FormattingHooks, ChangeBarsKeepNothingApartFromNone)
{
    Hooks h("<fo:block>a</fo:block><fo:block>b</fo:block>");
    FObject* block = h.nth(KN_block, 1);
    const KvValue bars(UnicodeString(u"bars"));
    // A null value in the context is itself a value to take over: the block stores null instead of
    // staying without a setting.
    h.ctx->document.openChangeBars = KvValue();
    block->beforeFormatting();
    block->afterFormatting();
    EXPECT_TRUE(block->getChangeBarsInForce().isNull());
    h.ctx->document.openChangeBars = bars;
    block->beforeFormatting();
    block->afterFormatting();
    // The block had stored null on its first visit, so on the second it counts as having its own
    // setting and overwrites the bars in the context.
    EXPECT_TRUE(h.ctx->document.openChangeBars.isNull());

    block->setChangeBarsInForce(bars);
    // Feeds the stored value back to its own setter, which must not lose it by releasing the old
    // value before taking the new one.
    block->setChangeBarsInForce(block->getChangeBarsInForce());
    EXPECT_EQ(block->getChangeBarsInForce(), bars);
    block->setChangeBarsInForce(KvValue(KN_none));
    EXPECT_TRUE(block->getChangeBarsInForce().isName());
    // A number is kept as it is, so own values are not limited to strings.
    block->setChangeBarsInForce(KvValue(int32_t(3)));
    EXPECT_EQ(block->getChangeBarsInForce().getIntegerValue(), 3);
    block->setChangeBarsInForce(KvValue());
    EXPECT_TRUE(block->getChangeBarsInForce().isNull());
}

// The key is opened on entering and closed on leaving, so the open list is empty after the walk
// while the entry stays. A repeated visit during re-formatting must not add a second entry for the
// same block.
TEST(FormattingHooks, IndexKeysAreEnteredOncePerFirstVisit)
{
    Hooks h("<fo:block index-key='k'>a</fo:block><fo:block>b</fo:block>");
    FObject* keyed = h.nth(KN_block, 1);
    h.walkToEnd();
    ASSERT_EQ(h.ctx->document.indexKeyEntries.size(), 1u);
    EXPECT_EQ(h.ctx->document.indexKeyEntries[0].fo.get(), keyed);
    EXPECT_TRUE(h.ctx->document.openIndexKeys.empty());
    h.ctx->setReformatting(true);
    keyed->beforeFormatting();
    keyed->afterFormatting();
    EXPECT_EQ(h.ctx->document.indexKeyEntries.size(), 1u);
    EXPECT_TRUE(h.ctx->document.openIndexKeys.empty());
}

// Two maps are involved. The first area with an id stays where it is, and the last one moves on,
// except to an area nested inside the current last. For id a the first remains the outer block's
// area and the last goes from there to the twin's.
TEST(FormattingHooks, IdsOfNewAreasKeepTheFirstAndFollowTheLastOutsideThePrevious)
{
    Hooks h("<fo:block id='a'><fo:block>in</fo:block></fo:block><fo:block id='a'>twin</fo:block>");
    FObject* outer = h.nth(KN_block, 1);
    FObject* nested = h.nth(KN_block, 2);
    FObject* twin = h.nth(KN_block, 3);
    // The areas need a page above them, so one is made by hand, numbered and put under the area
    // root before the blocks create theirs.
    KvPtr<Area> page = h.fo.formatter->getAreaTree()->createArea(KvName(KN_PageViewportArea), nullptr);
    static_cast<PageViewportArea*>(page.get())->setAbsPageNumber(1);
    h.areaRoot()->appendChild(page.get());
    // Both lambdas look the id up afresh, so each check sees the maps as they are after the latest
    // createArea().
    auto first = [&] { return h.ctx->findAreaById(KvName("a")); };
    auto last = [&] { return h.ctx->getLastIdMap()->getNamedItemFast(KvName("a")).getObject<Area>(); };

    KvPtr<Area> outerArea = outer->createArea(KvName(KN_BlockArea), page.get());
    EXPECT_EQ(outerArea->getParentNode(), page.get());
    KvPtr<Area> nestedArea = nested->createArea(KvName(KN_BlockArea), outerArea.get());
    EXPECT_EQ(last(), outerArea.get()) << "the nested block's area lies inside the outer one";
    KvPtr<Area> twinArea = twin->createArea(KvName(KN_BlockArea), page.get());
    EXPECT_EQ(first(), outerArea.get());
    EXPECT_EQ(last(), twinArea.get());

    // The area root registers nothing.
    KvPtr<Area> rootArea = h.nth(KN_root)->createArea(KvName(KN_AreaRoot), nullptr);
    EXPECT_FALSE(rootArea->hasNodeFlag(Area::kIdRegistered));
}

// The new area keeps with the next one if something real follows the wrapper. White space alone
// does not count, while a block after white space or a single letter does.
TEST(FormattingHooks, IdTraitsMakeAnEmptyAreaThatKeepsWithWhatFollows)
{
    struct Case {
        const char* content;
        bool keep;
    };
    const Case cases[] = {
        {"<fo:wrapper id='w'/> \n ", false},
        {"<fo:wrapper id='w'/> <fo:block>b</fo:block>", true},
        {"<fo:wrapper id='w'/>x", true},
    };
    for (const Case& c : cases) {
        Hooks h(std::string("<fo:block>") + c.content + "</fo:block>");
        FObject* wrapper = h.nth(KN_wrapper);
        ASSERT_TRUE(wrapper) << c.content;
        h.ctx->setCurrentArea(h.areaRoot());
        Area* block = h.open(h.nth(KN_block, 1), KN_BlockArea);
        // No line is open here, so the traits get a block area of their own, which becomes the
        // current area. It is a child of the block's area, is generated by the wrapper and has no
        // extent in either direction.
        ASSERT_TRUE(wrapper->setIdTraits());
        Area* area = h.ctx->getCurrentArea();
        ASSERT_NE(area, block);
        EXPECT_EQ(area->getParentArea(), block);
        EXPECT_EQ(area->getAreaName(), KvName(KN_BlockArea));
        EXPECT_EQ(area->getGeneratedBy(), wrapper);
        EXPECT_TRUE(area->getBPDimRange().isAllZero());
        EXPECT_TRUE(area->getIPDimRange().isAllZero());
        EXPECT_TRUE(area->getFlag2(Area::kFlag2NoBoxTraits));
        // Only the presence of the trait is compared; its value is left open.
        EXPECT_EQ(area->findTraitAttribute(FPName(KN_keep_with_next)) != nullptr, c.keep) << c.content;
    }
}

// The counterpart to the test above: with a line open, the same call produces an inline area
// inside it, and the line stays the current one instead of being broken by a block area.
TEST(FormattingHooks, IdTraitsGoIntoTheOpenLineAsAnInlineArea)
{
    Hooks h("<fo:block>a<fo:wrapper id='w'/></fo:block>");
    FObject* block = h.nth(KN_block, 1);
    h.ctx->setCurrentArea(h.areaRoot());
    h.open(block, KN_BlockArea);
    Area* line = h.ctx->makeLineArea(block);
    ASSERT_TRUE(h.nth(KN_wrapper)->setIdTraits());
    EXPECT_EQ(h.ctx->getCurrentArea()->getAreaName(), KvName(KN_InlineArea));
    EXPECT_EQ(h.ctx->getCurrentArea()->getParentArea(), line);
    EXPECT_EQ(h.ctx->getCurrentLineArea(), line);
}

// The root and the page master lie outside the page sequence, so looking through ancestors could
// not find it for them. The answer comes from the context, where the fixture has entered it. In
// the second document nothing was entered and the result is null.
TEST(FormattingHooks, EveryFOFindsItsPageSequence)
{
    Hooks h("<fo:block>a</fo:block>");
    FObject* sequence = h.nth(KN_page_sequence);
    for (KvNameEnum name : {KN_block, KN_page_sequence, KN_root, KN_simple_page_master})
        EXPECT_EQ(h.nth(name)->getFOPageSequence(), sequence) << utf8(KvName(name).toString());
    EXPECT_EQ(h.nth(KN_block)->getAreaTree(), h.fo.formatter->getAreaTree());
    EXPECT_EQ(h.nth(KN_block)->getFContext(), h.ctx);

    LoadedFO bare = loadFO(std::string("<fo:root xmlns:fo='") + kFONamespace +
                           "'><fo:layout-master-set/></fo:root>");
    std::vector<FObject*> masters;
    collect(bare.tree.get(), KN_layout_master_set, masters);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->getFOPageSequence(), nullptr);
}

} // namespace

// Visits blocks one after the other and leaves a probe value in each cache, to show that a map
// that is reused is emptied first.
TEST(FormattingHooks, AComputedCacheLeftBehindNeverCarriesValuesIntoTheNextFO)
{
    LoadedFO fo = loadFO(document("<fo:block>a</fo:block><fo:block>b</fo:block><fo:block>c</fo:block>"));
    ASSERT_TRUE(fo.errors.empty());
    const std::vector<FObject*> blocks = fosNamed(fo.tree.get(), KN_block);
    ASSERT_EQ(blocks.size(), 4u); // the static content's block first
    // Any name would do, as long as entering a block does not put it into the cache by itself.
    const KvName marked(KN_country);
    const auto cacheOf = [](FObject* block) {
        // Asked for again on each use, because the block may have been given another map since the
        // last call.
        KvNamedValueMap* cache = block->getComputedValues();
        EXPECT_NE(cache, nullptr);
        return cache;
    };

    blocks[1]->beforeFormatting();
    cacheOf(blocks[1])->setNamedItem(marked, KvValue(UnicodeString(u"first")));
    blocks[1]->afterFormatting();
    // The next FO may get the same map again, but never what the last one left in it.
    blocks[2]->beforeFormatting();
    EXPECT_FALSE(cacheOf(blocks[2])->hasNamedItem(marked));
    cacheOf(blocks[2])->setNamedItem(marked, KvValue(UnicodeString(u"second")));
    // Entered again without leaving: empty as well.
    blocks[2]->beforeFormatting();
    EXPECT_FALSE(cacheOf(blocks[2])->hasNamedItem(marked));
    // A cache still held elsewhere when its FO is left stays as it was and is not handed on.
    cacheOf(blocks[2])->setNamedItem(marked, KvValue(UnicodeString(u"held")));
    // This extra reference is what stops the map from being reused. The next block then has to get
    // a different one, and the held map still contains its value at the end.
    KvPtr<KvNamedValueMap> held(cacheOf(blocks[2]));
    blocks[2]->afterFormatting();
    blocks[3]->beforeFormatting();
    EXPECT_NE(cacheOf(blocks[3]), held.get());
    EXPECT_FALSE(cacheOf(blocks[3])->hasNamedItem(marked));
    blocks[3]->afterFormatting();
    EXPECT_EQ(held->getNamedItem(marked).getStringValue(), UnicodeString(u"held"));
}

// What an FO keeps while it is formatted (the white-space settings it passes down, where its
// font size comes from, the line-height from its ancestors) goes with it when it is left:
// the next FO, which may be handed the same room, reads its own.
TEST(FormattingHooks, WhatAnFOKeptWhileFormattedNeverReachesTheNextFO)
{
    LoadedFO fo = loadFO(document("<fo:block linefeed-treatment='preserve' font-size='8pt' line-height='2'>"
                                  "<fo:inline>a</fo:inline></fo:block>"
                                  "<fo:block white-space-collapse='false' font-size='16pt' line-height='3'>"
                                  "<fo:inline>b</fo:inline></fo:block>"));
    ASSERT_TRUE(fo.errors.empty());
    const std::vector<FObject*> blocks = fosNamed(fo.tree.get(), KN_block);
    const std::vector<FObject*> inlines = fosNamed(fo.tree.get(), KN_inline);
    ASSERT_EQ(blocks.size(), 3u); // the static content's block first
    ASSERT_EQ(inlines.size(), 2u);
    struct Expected {
        KvNameEnum linefeed;
        bool collapse;
        float fontSize;
        double lineHeight;
    };
    // The two blocks differ in all four values, so anything left over from the other one shows.
    // Where a block does not set a property, the initial value is expected: collapse is true for
    // the first, and treat-as-space applies to the second.
    const Expected expected[] = {{KN_preserve, true, 8.0f, 2.0}, {KN_treat_as_space, false, 16.0f, 3.0}};
    // The second round makes the first block follow the second as well, so leftovers are looked
    // for in both directions.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < 2; ++i) {
            FObject* block = blocks[i + 1];
            FObject* inl = inlines[i];
            // The block is entered before its inline and left after it, as the walk would do it,
            // since the inline takes its values from the block.
            block->beforeFormatting();
            inl->beforeFormatting();
            // The second read may be answered from what the first one stored, and must give the
            // same result.
            for (int read = 0; read < 2; ++read) {
                // Asked first, so that both FOs hold their room before the other reads.
                EXPECT_EQ(block->getEnclosingKinds(), 0u);
                EXPECT_EQ(inl->getEnclosingKinds(), 0u);
                const WhiteSpaceHandling handling = inl->getWhiteSpaceHandling();
                EXPECT_EQ(handling.linefeedTreatment, expected[i].linefeed) << i;
                EXPECT_EQ(handling.collapse, expected[i].collapse) << i;
                EXPECT_FLOAT_EQ(inl->getFontSize().toPoints(), expected[i].fontSize) << i;
                // A line-height given as a number is inherited as that number: the first inline
                // reads 2.0, not the 16pt that 2 times 8pt would make.
                EXPECT_DOUBLE_EQ(inl->getPropertyValue(FPName(KN_line_height)).getRealValue(), expected[i].lineHeight)
                    << i;
            }
            inl->afterFormatting();
            block->afterFormatting();
        }
    }
}
