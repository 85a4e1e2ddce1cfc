// A secondary flow still waiting when the main flow has ended goes on as the driving flow of
// the page sequence, on new pages.
#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

void FOPageSequence::restartPendingFlow(FlowFO* flow)
{
    FContext* ctx = getFContext();
    if (!ctx || !flow)
        return;
    KvPtr<FObject> holdFlow(flow);
    // Trailing pages without flow content go, back to the sequence's first page at most: a
    // page of an earlier sequence, or one the host already took, stays.
    // A last page made without a region for any flow leaves the context without a current
    // page: the tree's last page is the one to look at then.
    Area* current = ctx->getCurrentPage();
    if (!current) {
        AreaTree* tree = getAreaTree();
        Area* root = tree ? tree->getAreaRoot() : nullptr;
        current = root ? root->getLastChildArea() : nullptr;
    }
    auto* page = kvCast<PageViewportArea>(current);
    while (page && page->isFlowEmpty() && page->getGeneratedBy() == this && !page->isOutputDone() &&
           page->getAbsPageNumber() > m_firstPageIndex && ctx->pages.pagesInSequence > 1) {
        auto* previous = kvCast<PageViewportArea>(page->getPreviousSiblingArea());
        if (!previous)
            break;
        KvPtr<Area> hold(page);
        ctx->setCurrentPage(previous);
        ctx->removeArea(page);
        --ctx->pages.pagesInSequence;
        rewindMasterSelection(ctx->pages.pagesInSequence);
        --ctx->pages.absolutePageCount;
        --ctx->pages.currentPageNumber;
        page = previous;
    }

    m_pendingFlow = nullptr;
    m_currentFlow = flow;
    const int32_t absolutePageCount = ctx->pages.absolutePageCount;
    const int32_t pagesInSequence = ctx->pages.pagesInSequence;
    const int32_t repeatCount = ctx->pages.repeatCount;
    FObject* subSequence = ctx->pages.currentSubSequence;
    FObject* conditional = ctx->pages.chosenConditional;
    FObject* pageMaster = ctx->pages.currentPageMaster;
    flow->getSavedState().restore(ctx);
    flow->getSavedState().release();
    ctx->pages.absolutePageCount = absolutePageCount;
    ctx->pages.pagesInSequence = pagesInSequence;
    // The flow was saved on an earlier page: where master selection stands is the sequence's.
    ctx->pages.repeatCount = repeatCount;
    ctx->pages.currentSubSequence = subSequence;
    ctx->pages.chosenConditional = conditional;
    ctx->pages.currentPageMaster = pageMaster;

    // The end hook took the page for the sequence's last; pages follow it now.
    if (Area* last = ctx->getCurrentPage())
        last->setNodeFlag(Area::kNotLast, true);
    KvPtr<Area> pending(kvCast<Area>(flow->getContinuationArea()));
    flow->setContinuationArea(nullptr);
    KvPtr<Area> area(ctx->getCurrentArea());
    KvPtr<Area> line(ctx->getCurrentLineArea());
    createPage(pending.get(), /*isBlank=*/false, /*isLast=*/false);
    if (m_strandedFlow == flow)
        throw static_cast<FObject*>(this); // no page takes it: the walk goes on where page creation left it
    // The flow was cut while these areas were being filled: they take content again, as the
    // main flow's areas do after a move, so that they can overflow onto further pages.
    if (pending && area && (area == pending || area->isDescendantOf(pending.get()))) {
        for (Area* a = area.get(); a; a = a->getParentArea()) {
            if (a->isFinished())
                a->setFinished(false);
            if (a == pending.get())
                break;
        }
    }
    ctx->setCurrentArea(area.get());
    ctx->setCurrentLineArea(line.get());
    throw static_cast<FObject*>(this);
}

} // namespace DroEngine
