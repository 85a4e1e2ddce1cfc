// Areas opened and closed through the context: viewport anchors in text spacing, lines that
// continue open inlines, the first-line mark of blocks, lines closed innermost first.
#include <gtest/gtest.h>

#include <vector>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FObject.h"

using namespace DroEngine;

namespace {

using test::utf8;

// A text area for "a" is current before the viewport opens, so the test can follow the last text
// area through three states: the "a", nothing while the viewport is open, and the anchor once it
// is closed.
TEST(AreasOpenedClosed, AViewportStandsInTextSpacingAsAnAnchorCharacter)
{
    test::LayoutFixture f("<fo:block>a<fo:external-graphic src='x.png'/>b</fo:block>");
    FObject* block = f.flowChild(0);
    FObject* graphic = nullptr;
    // The block's children are the text "a", the graphic and the text "b", so the graphic is
    // picked by its FO name.
    for (KvNode* c = block->getFirstChild(); c; c = c->getNextSibling())
        if (c->isFO() && static_cast<FObject*>(c)->getFOName() == KN_external_graphic)
            graphic = static_cast<FObject*>(c);
    ASSERT_TRUE(graphic);
    f.openPage(1);
    f.open(block, KN_BlockArea);
    Area* line = f.ctx()->makeLineArea(block);
    f.ctx()->makeTextAreas(UnicodeString(u"a"), kvCast<FObject>(block->getFirstChild()));
    ASSERT_TRUE(f.ctx()->getLastTextArea());

    // Opening the viewport also creates its anchor, so the anchor can be checked before anything
    // is put inside the viewport.
    auto* viewport = kvCast<InlineViewportArea>(f.open(graphic, KN_GraphicViewportArea));
    ASSERT_TRUE(viewport);
    TextArea* anchor = kvCast<TextArea>(viewport->getAnchorTextArea());
    ASSERT_TRUE(anchor);
    EXPECT_TRUE(anchor->hasTextFlag(TextArea::kTextAnchor));
    EXPECT_EQ(anchor->getText(), UnicodeString(static_cast<UChar>(0xFFFC)));
    // The anchor has no parent: it is reached through the viewport, and a walk over the line's
    // children doesn't meet it.
    EXPECT_EQ(anchor->getParentNode(), nullptr);
    // While the viewport is open there is no last text area, so text made inside it has no earlier
    // neighbour to be spaced against.
    EXPECT_EQ(f.ctx()->getLastTextArea(), nullptr);

    f.ctx()->endArea();
    // Closing the viewport makes the anchor, not the "a", the last text area. Text that follows
    // meets U+FFFC, the object replacement character, as its neighbour.
    EXPECT_EQ(f.ctx()->getLastTextArea(), anchor);
    EXPECT_EQ(f.ctx()->getCurrentArea(), line);
}

// Two nested inlines are left open when their line is ended by force. The next line must recreate
// both in the same nesting and link each new area to the one it continues, or the two halves of an
// inline would be unrelated areas.
TEST(AreasOpenedClosed, ANewLineContinuesTheInlinesLeftOpen)
{
    test::LayoutFixture f("<fo:block>x<fo:inline font-weight='bold'><fo:inline>deep</fo:inline></fo:inline></fo:block>");
    FObject* block = f.flowChild(0);
    FObject* outer = kvCast<FObject>(block->getLastChild());
    FObject* inner = kvCast<FObject>(outer->getFirstChild());
    FObject* text = kvCast<FObject>(inner->getFirstChild());
    ASSERT_TRUE(outer && inner && text);
    f.openPage(1);
    Area* blockArea = f.open(block, KN_BlockArea);
    // The flag has to be read before the first makeLineArea, because making that line is what sets
    // it; opening the block area alone does not.
    EXPECT_FALSE(block->hasNodeFlag(FOFlag::firstLineMade));
    Area* first = f.ctx()->makeLineArea(block);
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::firstLineMade));
    Area* outerArea = f.open(outer, KN_InlineArea);
    Area* innerArea = f.open(inner, KN_InlineArea);
    // Both inlines are still open here, so ending the line has to leave them as well: the current
    // area goes back to the block rather than to an inline.
    f.ctx()->endLine(/*force=*/true);
    EXPECT_EQ(f.ctx()->getCurrentArea(), blockArea);
    EXPECT_EQ(f.ctx()->getCurrentLineArea(), nullptr);

    // Text deep inside the inlines asks for a new line: it continues both of them.
    f.ctx()->setCurrentFO(text, FOVisit::kEntering);
    // No block is passed, so the context works from the current FO set just above. That text sits
    // in inner, which sits in outer, so the new line gets an area for outer holding an area for
    // inner.
    Area* second = f.ctx()->makeLineArea(nullptr);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    Area* outerNext = second->getFirstChildArea();
    ASSERT_TRUE(outerNext);
    Area* innerNext = outerNext->getFirstChildArea();
    ASSERT_TRUE(innerNext);
    EXPECT_EQ(outerNext->getGeneratedBy(), outer);
    EXPECT_EQ(innerNext->getGeneratedBy(), inner);
    EXPECT_EQ(outerArea->getNextContinued(), outerNext);
    EXPECT_EQ(innerArea->getNextContinued(), innerNext);
    // Text made next lands in the innermost continued inline, not directly in the line.
    EXPECT_EQ(f.ctx()->getCurrentArea(), innerNext);
    EXPECT_EQ(f.ctx()->getCurrentLineArea(), second);
    // Continuing adds new areas and moves none: the first line keeps its own area for outer.
    EXPECT_EQ(first->getFirstChildArea(), outerArea);
}

// The inline is still the current area when its line is ended, so endLine has to finish the inline
// before the line that holds it, and then return to the block.
TEST(AreasOpenedClosed, EndingALineClosesItsInlinesInnermostFirst)
{
    test::LayoutFixture f("<fo:block><fo:inline>in</fo:inline></fo:block>");
    FObject* block = f.flowChild(0);
    FObject* inline_ = kvCast<FObject>(block->getFirstChild());
    f.openPage(1);
    Area* blockArea = f.open(block, KN_BlockArea);
    Area* line = f.ctx()->makeLineArea(block);
    Area* inlineArea = f.open(inline_, KN_InlineArea);
    f.ctx()->makeTextAreas(UnicodeString(u"in"), kvCast<FObject>(inline_->getFirstChild()));
    EXPECT_EQ(f.ctx()->getCurrentArea(), inlineArea);
    // A line never breaks yet: breaking answers that nothing was broken.
    EXPECT_FALSE(f.ctx()->breakCurrentLine(/*force=*/true));
    f.ctx()->endLine(/*force=*/true);
    EXPECT_TRUE(inlineArea->isFinished());
    EXPECT_TRUE(line->isFinished());
    EXPECT_EQ(f.ctx()->getCurrentArea(), blockArea);
}

// Two pages are built by hand as if one text had been broken across them, then the second page's
// flow area is handed to openContinuedAreas. It must empty that area, split the text FO at the
// break and leave the context ready to lay out the rest.
TEST(AreasOpenedClosed, AMovedFlowAreaIsLaidOutAgainFromTheContinuedText)
{
    test::LayoutFixture f("<fo:block>hello world</fo:block><fo:block>after</fo:block>");
    FObject* block = f.flowChild(0);
    auto* text = kvCast<FObject>(block->getFirstChild());
    FObject* after = f.flowChild(1);
    // Page 1 ends after "hello "; page 2 holds the continuation of the block and the next one.
    f.openPage(1);
    Area* first = f.open(block, KN_BlockArea);
    f.ctx()->makeLineArea(block);
    f.ctx()->makeTextAreas(UnicodeString(u"hello "), text);
    // The text area is fetched while its line is still the current one, since closePage ends the
    // work on that page.
    auto* head = kvCast<TextArea>(f.ctx()->getCurrentLineArea()->getLastChildArea());
    f.closePage();
    Area* flowArea = f.openPage(2)->getFirstChildArea();
    Area* continued = f.open(block, KN_BlockArea);
    // The same block is opened once on each page, and the test itself joins the two areas. Both
    // directions are set, here and for the text areas below, so the chain can be followed either
    // way.
    first->setNextContinued(continued);
    continued->setPreviousContinued(first);
    Area* line = f.ctx()->makeLineArea(block);
    f.ctx()->makeTextAreas(UnicodeString(u"world"), text);
    auto* tail = kvCast<TextArea>(line->getLastChildArea());
    ASSERT_TRUE(head && tail);
    head->setNextContinued(tail);
    tail->setPreviousContinued(head);
    // "hello " takes positions 0 to 5, so "world" starts at 6. This is where the text FO is split
    // later on.
    tail->setStartPosition(6);
    f.ctx()->endLine(/*force=*/true);
    f.ctx()->endArea();
    f.open(after, KN_BlockArea);
    f.ctx()->endArea();

    FObject* resumed = nullptr;
    try {
        // The place to resume from arrives as a thrown FObject*, not as a return value. With a
        // plain return, resumed would stay null and the assertion below would end the test.
        f.ctx()->openContinuedAreas(flowArea);
    } catch (FObject* thrown) {
        resumed = thrown;
    }
    ASSERT_TRUE(resumed);
    EXPECT_EQ(utf8(resumed->getText()), "world");
    EXPECT_EQ(utf8(text->getText()), "hello ");
    // The split keeps "hello " in the original FO and puts "world" in a new FO right after it, so
    // the first page's text area still matches its FO.
    EXPECT_EQ(text->getNextSibling(), resumed);
    // The continued block stays, open again and empty; the block after it is gone.
    EXPECT_EQ(flowArea->getFirstChildArea(), continued);
    EXPECT_EQ(continued->getNextSiblingArea(), nullptr);
    EXPECT_EQ(continued->getFirstChildArea(), nullptr);
    EXPECT_FALSE(continued->isFinished());
    // The tail was removed with the content of page 2, so the head must not keep pointing to it.
    EXPECT_EQ(head->getNextContinued(), nullptr);
    EXPECT_EQ(f.ctx()->getCurrentArea(), continued);
    EXPECT_EQ(f.ctx()->getCurrentLineArea(), nullptr);
    // Formatting goes on with the new FO, inside the reopened block and with no line open yet.
    EXPECT_EQ(f.ctx()->nextFO(), resumed);
}

// Side notes on the page of a moved flow area that were cited from the resume point on go with
// the content laid out again; those cited before it stay.
TEST(AreasOpenedClosed, AMovedFlowAreaTakesItsLaterSideNotesAlong)
{
    test::LayoutFixture f("<fo:block>hello<fo:footnote><fo:inline>1</fo:inline><fo:footnote-body><fo:block>A</fo:block>"
                          "</fo:footnote-body></fo:footnote> world<fo:footnote><fo:inline>2</fo:inline><fo:footnote-body>"
                          "<fo:block>B</fo:block></fo:footnote-body></fo:footnote></fo:block>");
    FObject* block = f.flowChild(0);
    std::vector<FObject*> texts;
    std::vector<FObject*> bodies;
    // In document order this gives texts "hello" and " world", and the bodies of notes A and B. A
    // footnote's body is its last child, after the inline that cites it.
    for (KvNode* c = block->getFirstChild(); c; c = c->getNextSibling()) {
        auto* fo = kvCast<FObject>(c);
        if (fo && fo->isText())
            texts.push_back(fo);
        else if (fo && fo->getFOName() == KN_footnote)
            bodies.push_back(kvCast<FObject>(fo->getLastChild()));
    }
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(bodies.size(), 2u);
    // Page 1 ends after "hello"; page 2 holds " world" and, beside it, both notes.
    f.openPage(1);
    Area* first = f.open(block, KN_BlockArea);
    f.ctx()->makeLineArea(block);
    f.ctx()->makeTextAreas(UnicodeString(u"hello"), texts[0]);
    auto* head = kvCast<TextArea>(f.ctx()->getCurrentLineArea()->getLastChildArea());
    f.closePage();
    Area* page = f.openPage(2);
    Area* flowArea = page->getFirstChildArea();
    AreaTree* tree = f.formatter->getAreaTree();
    KvPtr<Area> reference = tree->createArea(KvName(KN_PageReferenceArea), f.sequence);
    // The reference area goes in front of the flow area, which is then no longer the page's first
    // child. That is why flowArea was fetched earlier.
    page->insertBefore(reference.get(), flowArea);
    KvPtr<Area> notes = tree->createArea(KvName(KN_SideNoteReferenceArea), f.sequence);
    reference->appendChild(notes.get());
    for (FObject* body : bodies) {
        // Each note is generated by its footnote body, which ties it to the place in the text
        // where it is cited.
        KvPtr<Area> note = tree->createArea(KvName(KN_BlockArea), body);
        notes->appendChild(note.get());
    }
    Area* continued = f.open(block, KN_BlockArea);
    first->setNextContinued(continued);
    continued->setPreviousContinued(first);
    f.ctx()->makeLineArea(block);
    f.ctx()->makeTextAreas(UnicodeString(u" world"), texts[1]);
    auto* tail = kvCast<TextArea>(f.ctx()->getCurrentLineArea()->getLastChildArea());
    ASSERT_TRUE(head && tail);
    // Head and tail come from different text FOs here. The tail begins at the start of its own, so
    // no start position is set.
    head->setNextContinued(tail);
    tail->setPreviousContinued(head);
    f.ctx()->endLine(/*force=*/true);
    f.ctx()->endArea();

    try {
        // The thrown FO is caught and dropped because this test looks only at the notes that
        // remain.
        f.ctx()->openContinuedAreas(flowArea);
    } catch (FObject*) {
    }
    // The order is "hello", note A, " world", note B, and layout resumes at " world". A is cited
    // before that point and stays; B comes after it and goes, so one note is left.
    ASSERT_TRUE(notes->getFirstChildArea());
    EXPECT_EQ(notes->getFirstChildArea()->getGeneratedBy(), bodies[0]);
    EXPECT_EQ(notes->getFirstChildArea()->getNextSiblingArea(), nullptr);
}

TEST(AreasOpenedClosedDeathTest, EndingWithNothingOpenStopsWithTheAssertionsMessage)
{
#if !(defined(DROENGINE_ASSERTIONS) && DROENGINE_ASSERTIONS)
    // Without assertions endArea does not stop with the expected message, so the death check could
    // not hold.
    GTEST_SKIP() << "assertions are compiled out of this build";
#endif
    // In this style the child process runs the test program again from its start, instead of
    // carrying on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KvPtr<FContext> ctx(new FContext);
    EXPECT_DEATH(ctx->endArea(), "assertion failed: endArea needs an open area");
}

} // namespace
