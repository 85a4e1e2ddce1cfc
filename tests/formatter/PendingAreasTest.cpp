// Pending citations resolved as pages end and at the end of the document; the reports of
// what stays unresolved; removal of areas with the context's references to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

using test::utf8;

// A citation in the first block, its target the second block (id "t").
struct CitationFixture : test::LayoutFixture {
    FObject* citing = nullptr;
    FObject* citation = nullptr;
    FObject* target = nullptr;

    // The default ref-id "t" matches the id of the second block, so the citation can be resolved.
    // Any other value, such as "x", gives a citation that no object in the document answers,
    // because the target keeps the id "t".
    explicit CitationFixture(const char* refId = "t")
        : LayoutFixture(std::string("<fo:block>See <fo:page-number-citation ref-id='") + refId +
                        "'/></fo:block><fo:block id='t'>target</fo:block>")
    {
        citing = flowChild(0);
        // The citation follows the text "See ", so it is the last child of the first block, not
        // the first.
        citation = kvCast<FObject>(citing->getLastChild());
        target = flowChild(1);
    }
    // The citation's text area, registered as pending as its FO does.
    TextArea* cite()
    {
        // A page must be open before this. The areas are opened from the outside in, block, line
        // and then inline, so that the text made last ends up inside the citation's own inline
        // area.
        open(citing, KN_BlockArea);
        ctx()->makeLineArea(citing);
        open(citation, KN_InlineArea);
        ctx()->makeTextAreas(citation->getText(), citation);
        // The text area is fetched back as the last child of the current area, which at this point
        // is the citation's inline area.
        TextArea* text = kvCast<TextArea>(ctx()->getCurrentArea()->getLastChildArea());
        ctx()->addPendingArea(text);
        return text;
    }
};

TEST(PendingAreas, ACitationWaitsForItsTargetsPage)
{
    CitationFixture f;
    f.openPage(1);
    TextArea* text = f.cite();
    ASSERT_TRUE(text);
    // The resolved number is made again inside the citation's inline area.
    KvPtr<Area> citationArea(text->getParentArea());
    // Held by value, so the later comparison is with the text as it stood before any page ended.
    const UnicodeString placeholder = text->getText();
    Area* page1 = f.ctx()->getCurrentPage();
    EXPECT_TRUE(f.ctx()->hasPendingContent(page1));
    // The target has no area yet when page 1 ends, so the citation stays on the list and its text
    // is untouched.
    f.closePage();
    EXPECT_FALSE(f.ctx()->isPendingEmpty());
    EXPECT_EQ(text->getText(), placeholder);

    // A page without the target changes nothing: the end of a page alone does not settle the
    // citation.
    f.openPage(2);
    f.closePage();
    EXPECT_FALSE(f.ctx()->isPendingEmpty());

    f.openPage(3);
    // The target's first area goes on page 3, and closing that page is what turns the citation
    // into "3".
    f.open(f.target, KN_BlockArea);
    f.closePage();
    EXPECT_TRUE(f.ctx()->isPendingEmpty());
    // The number is read through the inline area that was held above, since the text area it
    // replaces may no longer be in the tree.
    auto* number = kvCast<TextArea>(citationArea->getLastChildArea());
    ASSERT_TRUE(number);
    EXPECT_EQ(utf8(number->getText()), "3");
    EXPECT_TRUE(f.errors().empty());
}

TEST(PendingAreas, AnUnknownIdIsReportedOnceAtTheEndAndThePlaceholderStays)
{
    CitationFixture f("x");
    f.openPage(1);
    TextArea* text = f.cite();
    const UnicodeString placeholder = text->getText();
    f.closePage();
    // An id still unknown at the end of a page is no error, as a later page could bring it.
    EXPECT_TRUE(f.errors().empty());
    // A null page stands for the end of the document, where whatever is still unresolved gets
    // reported.
    f.ctx()->resolvePendingAreas(nullptr);
    const std::vector<KvError> errors = f.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getCode(), DRERR_UNRESOLVED_ID);
    EXPECT_EQ(utf8(errors[0].getMessage()), "Unresolved id value: \"x\".");
    EXPECT_EQ(text->getText(), placeholder);
    // A second call must add no report. The check after it also relies on errors() handing over
    // what was collected and starting afresh, or the first error would be seen again.
    f.ctx()->resolvePendingAreas(nullptr);
    EXPECT_TRUE(f.errors().empty());
}

TEST(PendingAreas, TheEndReportsUnknownDestinationsAndOpenChangeBars)
{
    // No page is opened and cite() is not called, so the citation is never registered and adds no
    // message of its own.
    CitationFixture f;
    f.formatter->getFOTree()->addPendingDestination(f.ctx(), UnicodeString(u"nowhere"));
    KvValue bar = KvValue::makeCompound();
    bar.setNamedItem(KvName(KN_change_bar_class), KvValue(UnicodeString(u"c")));
    f.ctx()->document.openChangeBars = bar;
    f.ctx()->resolvePendingAreas(nullptr);
    std::vector<std::string> messages;
    for (const KvError& e : f.errors())
        messages.push_back(utf8(e.getMessage()));
    // Comparing whole vectors fixes the order too: destinations are reported before change bars.
    EXPECT_EQ(messages, (std::vector<std::string>{"Unresolved internal-destination: \"nowhere\".",
                                                  "fo:change-bar-end with change-bar-class=\"c\" is not found."}));
    // Unlike the change bars, the reported destinations leave their list.
    EXPECT_TRUE(f.formatter->getFOTree()->getPendingDestinations().empty());
    // The context keeps its change bars: only the report was made.
    EXPECT_EQ(f.ctx()->document.openChangeBars, bar);
}

TEST(PendingAreas, RemovingAnAreaTreeDropsEveryReferenceToIt)
{
    CitationFixture f;
    Area* page = f.openPage(1);
    TextArea* text = f.cite();
    Area* block = text->getContainingBlockArea()->getParentArea();
    f.closePage();
    // Two areas of one object, linked by hand in both directions as continued pieces are. The
    // assertion below shows that the id finds the first of them.
    KvPtr<Area> targetArea = FContext::createAreaFor(f.target, KvName(KN_BlockArea), page);
    KvPtr<Area> second = FContext::createAreaFor(f.target, KvName(KN_BlockArea), page);
    targetArea->setNextContinued(second.get());
    second->setPreviousContinued(targetArea.get());
    ASSERT_EQ(f.ctx()->findAreaById(KvName("t")), targetArea.get());
    ASSERT_FALSE(f.ctx()->isPendingEmpty());

    // This reference keeps the block alive after its removal, so its parent can still be asked
    // for.
    KvPtr<Area> holdBlock(block);
    f.ctx()->removeAreaTree(block);
    // The pending text lay inside the removed block, so its entry goes along with the subtree.
    EXPECT_TRUE(f.ctx()->isPendingEmpty());
    EXPECT_EQ(block->getParentNode(), nullptr);

    // With the first piece gone the id finds nothing, although the second piece of the same object
    // still exists. That piece counts as first now, because its link back was cut.
    f.ctx()->removeArea(targetArea.get());
    EXPECT_EQ(f.ctx()->findAreaById(KvName("t")), nullptr);
    EXPECT_TRUE(second->isFirst());
    EXPECT_EQ(targetArea->getParentNode(), nullptr);
}

// A footnote number pending on the last numbered page is written again as the footnote shows
// it, its FO's text-transform applied, and leaves the list.
TEST(PendingAreas, ARenumberedFootnoteNumberKeepsItsTextTransform)
{
    test::LayoutFixture f("<fo:block>a<fo:footnote><fo:inline>*</fo:inline><fo:footnote-body><fo:block>"
                          "<fo:inline><qvr:footnote-number text-transform='fullwidth'/></fo:inline> x</fo:block>"
                          "</fo:footnote-body></fo:footnote></fo:block>");
    FObject* block = f.flowChild(0);
    FObject* number = nullptr;
    // The walk goes down the last children and reaches the footnote, but the number is off that
    // path because " x" follows its inline. From the footnote the inner loop therefore takes the
    // body, its block and the inline, then follows first children to the number.
    for (KvNode* n = block; n && !number; n = n->getLastChild())
        if (n->isFO() && static_cast<FObject*>(n)->getFOName() == KN_footnote_number)
            number = static_cast<FObject*>(n);
        else if (n->isFO() && static_cast<FObject*>(n)->getFOName() == KN_footnote)
            for (KvNode* c = n->getLastChild()->getFirstChild()->getFirstChild(); c && !number; c = c->getFirstChild())
                if (c->isFO() && static_cast<FObject*>(c)->getFOName() == KN_footnote_number)
                    number = static_cast<FObject*>(c);
    ASSERT_TRUE(number);
    f.openPage(1);
    f.open(block, KN_BlockArea);
    f.ctx()->makeLineArea(block);
    f.open(number, KN_InlineArea);
    // The text "0" differs from the expected number, so a pass shows that it was really written
    // again.
    f.ctx()->makeTextAreas(UnicodeString(u"0"), number);
    TextArea* text = kvCast<TextArea>(f.ctx()->getCurrentArea()->getLastChildArea());
    ASSERT_TRUE(text);
    f.ctx()->addPendingArea(text);
    // Page and column are taken from the text itself, which puts it exactly at the last numbered
    // place.
    f.ctx()->numbering.lastNumberedPage = text->getPageNumber();
    f.ctx()->numbering.lastNumberedColumn = text->getColumnNumber();
    f.ctx()->updateFootnoteNumbers(/*recount=*/false);
    // These three bytes are U+FF11 in UTF-8: the first footnote's number 1 after the fullwidth
    // transform.
    EXPECT_EQ(utf8(text->getText()), "\xEF\xBC\x91") << "full-width digit one";
    EXPECT_FALSE(text->hasPendingContent());
}

} // namespace
