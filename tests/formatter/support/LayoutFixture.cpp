/*
 * Wraps the caller's flow content in a one-master document, loads it and starts a formatter on it,
 * then lets a test open and close areas by hand. The constructor finds the page sequence and flow
 * that openPage later opens areas for. Each new area is created against the context's current
 * area, and closePage unwinds them.
 */
#include "formatter/support/LayoutFixture.h"

#include <sstream>

#include "AreaTree.h"
#include "Area.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "properties/FPName.h"

namespace DroEngine::test {

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

LayoutFixture::LayoutFixture(const std::string& flowContent, const std::string& sequenceAttributes)
{
    std::istringstream in(std::string("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:qvr='") +
                          kExtensionNamespaceUri +
                          "'><fo:layout-master-set><fo:simple-page-master master-name='p'><fo:region-body/>"
                          "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p' " +
                          sequenceAttributes + "><fo:flow flow-name='xsl-region-body'>" + flowContent +
                          "</fo:flow></fo:page-sequence></fo:root>");
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    formatter->startFormatting();
    // Drops what loading and starting queued, so errors() reports only what comes later.
    formatter->clearError();
    sequence = kvCast<FObject>(formatter->getFOTree()->getRootFO()->getLastChild());
    flow = sequence ? kvCast<FObject>(sequence->getFirstChild()) : nullptr;
}

FObject* LayoutFixture::flowChild(int32_t n) const
{
    // Only FO children count, so text between them does not shift n; null comes back when there
    // are too few or no flow.
    for (KvNode* c = flow ? flow->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (c->isFO() && n-- == 0)
            return static_cast<FObject*>(c);
    return nullptr;
}

Area* LayoutFixture::open(FObject* fo, KvNameEnum kind)
{
    KvPtr<Area> area = FContext::createAreaFor(fo, KvName(kind), ctx()->getCurrentArea());
    return ctx()->beginArea(area.get());
}

Area* LayoutFixture::openPage(int32_t n, bool inFlow)
{
    Area* page = open(sequence, KN_PageViewportArea);
    page->setPageNumber(n);
    page->setAbsPageNumber(n);
    if (inFlow)
        open(flow, KN_NormalFlowReferenceArea);
    return page;
}

void LayoutFixture::closePage()
{
    // endArea is repeated until no page is current, so areas still open inside the page close
    // before it does.
    while (ctx()->getCurrentPage())
        ctx()->endArea();
}

std::vector<KvError> LayoutFixture::errors()
{
    std::vector<KvError> out;
    while (formatter->hasError())
        out.push_back(formatter->popError());
    return out;
}

} // namespace DroEngine::test
