// Pending citations resolved as pages end and at the end of the document; the reports of
// what stays unresolved; removal of areas with the context's references to them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// A citation in the first block, its target the second block (id "t"); pages, flow areas and
// lines made by hand.
struct CitationFixture {
    KvPtr<Formatter> formatter{new Formatter()};
    FObject* sequence = nullptr;
    FObject* flow = nullptr;
    FObject* citing = nullptr;
    FObject* citation = nullptr;
    FObject* target = nullptr;

    explicit CitationFixture(const char* refId = "t")
    {
        std::istringstream in(std::string("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                                          "<fo:simple-page-master master-name='p'><fo:region-body/></fo:simple-page-master>"
                                          "</fo:layout-master-set><fo:page-sequence master-reference='p'>"
                                          "<fo:flow flow-name='xsl-region-body'><fo:block>See <fo:page-number-citation ref-id='") +
                              refId + "'/></fo:block><fo:block id='t'>target</fo:block></fo:flow></fo:page-sequence></fo:root>");
        formatter->getFOTree()->load(in);
        formatter->getFOTree()->loadAll();
        formatter->startFormatting();
        formatter->clearError();
        sequence = kvCast<FObject>(formatter->getFOTree()->getRootFO()->getLastChild());
        flow = kvCast<FObject>(sequence->getFirstChild());
        citing = kvCast<FObject>(flow->getFirstChild());
        citation = kvCast<FObject>(citing->getLastChild());
        target = kvCast<FObject>(flow->getLastChild());
    }
    FContext* ctx() const { return formatter->getFContext(); }
    Area* open(FObject* fo, KvNameEnum kind)
    {
        KvPtr<Area> area = FContext::createAreaFor(fo, KvName(kind), ctx()->getCurrentArea());
        return ctx()->beginArea(area.get());
    }
    Area* openPage(int32_t n)
    {
        Area* page = open(sequence, KN_PageViewportArea);
        page->setPageNumber(n);
        page->setAbsPageNumber(n);
        open(flow, KN_NormalFlowReferenceArea);
        return page;
    }
    void closePage()
    {
        while (ctx()->getCurrentPage())
            ctx()->endArea();
    }
    // The citation's text area, registered as pending as its FO does.
    TextArea* cite()
    {
        open(citing, KN_BlockArea);
        ctx()->makeLineArea(citing);
        open(citation, KN_InlineArea);
        ctx()->makeTextAreas(citation->getText(), citation);
        TextArea* text = kvCast<TextArea>(ctx()->getCurrentArea()->getLastChildArea());
        ctx()->addPendingArea(text);
        return text;
    }
    std::vector<KvError> errors()
    {
        std::vector<KvError> out;
        while (formatter->hasError())
            out.push_back(formatter->popError());
        return out;
    }
};

TEST(PendingAreas, ACitationWaitsForItsTargetsPage)
{
    CitationFixture f;
    f.openPage(1);
    TextArea* text = f.cite();
    ASSERT_TRUE(text);
    const UnicodeString placeholder = text->getText();
    Area* page1 = f.ctx()->getCurrentPage();
    EXPECT_TRUE(f.ctx()->hasPendingContent(page1));
    f.closePage();
    EXPECT_FALSE(f.ctx()->isPendingEmpty());
    EXPECT_EQ(text->getText(), placeholder);

    f.openPage(2);
    f.closePage();
    EXPECT_FALSE(f.ctx()->isPendingEmpty());

    f.openPage(3);
    f.open(f.target, KN_BlockArea);
    f.closePage();
    EXPECT_TRUE(f.ctx()->isPendingEmpty());
    EXPECT_EQ(utf8(text->getText()), "3");
    EXPECT_TRUE(f.errors().empty());
}

TEST(PendingAreas, AnUnknownIdIsReportedOnceAtTheEndAndThePlaceholderStays)
{
    CitationFixture f("x");
    f.openPage(1);
    TextArea* text = f.cite();
    const UnicodeString placeholder = text->getText();
    f.closePage();
    EXPECT_TRUE(f.errors().empty());
    f.ctx()->resolvePendingAreas(nullptr);
    const std::vector<KvError> errors = f.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getCode(), DRERR_UNRESOLVED_ID);
    EXPECT_EQ(utf8(errors[0].getMessage()), "Unresolved id value: \"x\".");
    EXPECT_EQ(text->getText(), placeholder);
    f.ctx()->resolvePendingAreas(nullptr);
    EXPECT_TRUE(f.errors().empty());
}

TEST(PendingAreas, TheEndReportsUnknownDestinationsAndOpenChangeBars)
{
    CitationFixture f;
    f.formatter->getFOTree()->addPendingDestination(f.ctx(), UnicodeString(u"nowhere"));
    KvValue bar = KvValue::makeCompound();
    bar.setNamedItem(KvName(KN_change_bar_class), KvValue(UnicodeString(u"c")));
    f.ctx()->document.openChangeBars = bar;
    f.ctx()->resolvePendingAreas(nullptr);
    std::vector<std::string> messages;
    for (const KvError& e : f.errors())
        messages.push_back(utf8(e.getMessage()));
    EXPECT_EQ(messages, (std::vector<std::string>{"Unresolved internal-destination: \"nowhere\".",
                                                  "fo:change-bar-end with change-bar-class=\"c\" is not found."}));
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
    KvPtr<Area> targetArea = FContext::createAreaFor(f.target, KvName(KN_BlockArea), page);
    KvPtr<Area> second = FContext::createAreaFor(f.target, KvName(KN_BlockArea), page);
    targetArea->setNextContinued(second.get());
    second->setPreviousContinued(targetArea.get());
    ASSERT_EQ(f.ctx()->findAreaById(KvName("t")), targetArea.get());
    ASSERT_FALSE(f.ctx()->isPendingEmpty());

    KvPtr<Area> holdBlock(block);
    f.ctx()->removeAreaTree(block);
    EXPECT_TRUE(f.ctx()->isPendingEmpty());
    EXPECT_EQ(block->getParentNode(), nullptr);

    f.ctx()->removeArea(targetArea.get());
    EXPECT_EQ(f.ctx()->findAreaById(KvName("t")), nullptr);
    EXPECT_TRUE(second->isFirst());
    EXPECT_EQ(targetArea->getParentNode(), nullptr);
}

} // namespace
