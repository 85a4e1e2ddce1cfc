// Finishing a page: every region visited once, static content and secondary flows formatted
// into their regions, open areas ended, the flow-content flags of the page, then the page.
#include <vector>

#include "Area.h"
#include "areatree/ReferenceAreas.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "pagination/ClosedContent.h"
#include "pagination/RegionAreas.h"

namespace DroEngine {

namespace {

// The open areas of the subtree, parents before children.
void collectOpenAreas(Area* area, std::vector<Area*>& open)
{
    for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (isClosedContent(c))
            continue;
        if (!c->isFinished())
            open.push_back(c);
        collectOpenAreas(c, open);
    }
}

// Finishes what is still open below area, innermost first, so that every area is finished
// after what it holds.
void finishOpenDescendants(Area* area)
{
    std::vector<Area*> open;
    collectOpenAreas(area, open);
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->finish();
}

bool isFlowFO(const FObject* fo)
{
    return fo && fo->getFOName() == KN_flow;
}

// Whether a child of a region's reference area holds flow content: a main area holds it when
// one of its columns' flow areas has a child.
void scanForFlowContent(Area* child, bool& examined, bool& hasNormal)
{
    if (hasNormal)
        return;
    if (!kvCast<MainReferenceArea>(child)) {
        examined = true;
        return;
    }
    for (Area* column = child->getFirstChildArea(); column; column = column->getNextSiblingArea()) {
        Area* flow = nullptr;
        for (Area* c = column->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            if (kvCast<NormalFlowReferenceArea>(c)) {
                flow = c;
                break;
            }
        }
        for (Area* a = flow ? flow->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea()) {
            examined = true;
            if (a->isNormalArea()) {
                hasNormal = true;
                return;
            }
        }
    }
}

void finishAndScanChildren(Area* ref, bool scan, bool& examined, bool& hasNormal)
{
    for (Area* c = ref->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        finishSubtree(c);
        if (scan)
            scanForFlowContent(c, examined, hasNormal);
    }
}

// Ends what static content or a secondary flow left open in the region, up to ref.
void endOpenAreasUpTo(FContext* ctx, Area* ref)
{
    for (Area* a = ctx->getCurrentArea(); a && a != ref;) {
        if (!a->isDescendantOf(ref))
            break;
        Area* parent = a->getParentArea();
        if (!a->isFinished()) {
            ctx->endArea();
            if (ctx->getCurrentArea() == a)
                break;
        } else {
            ctx->setCurrentArea(parent);
        }
        a = ctx->getCurrentArea();
    }
}

} // namespace

void finishSubtree(Area* area)
{
    finishOpenDescendants(area);
    if (!area->isFinished())
        area->finish();
}

void FOPageSequence::finishPages()
{
    FContext* ctx = getFContext();
    Area* page = ctx ? ctx->getCurrentPage() : nullptr;
    if (!page || page->isFinished())
        return;
    KvPtr<Area> holdPage(page);
    KvPtr<FObject> mainFlowHold(kvCast<FlowFO>(ctx->pages.currentFlow));
    auto* mainFlow = static_cast<FlowFO*>(mainFlowHold.get());
    KvPtr<FObject> regionHold(kvCast<RegionFO>(ctx->pages.currentRegion));
    KvPtr<Area> savedArea(ctx->getCurrentArea());
    if (mainFlow && mainFlow != m_currentFlow)
        m_currentFlow = mainFlow;

    FlowFO* pendingAside = m_pendingFlow;
    m_pendingFlow = nullptr;
    bool examined = false;
    bool hasNormal = false;

    Area* pageReference = page->getFirstChildArea();
    for (Area* a = pageReference ? pageReference->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea()) {
        if (auto* viewport = kvCast<RegionViewportArea>(a)) {
            KvPtr<Area> holdViewport(viewport);
            finishRegion(viewport, mainFlow, savedArea.get(), examined, hasNormal);
        }
    }

    if (auto* viewport = kvCast<PageViewportArea>(page)) {
        viewport->setHasNormalContent(hasNormal);
        viewport->setFlowEmpty(!examined);
    }

    if (pendingAside && !m_pendingFlow) {
        if (!pendingAside->isEnded()) {
            m_pendingFlow = pendingAside;
        } else if (m_currentFlow && m_currentFlow->isEnded()) {
            // The pending flow ended on this page as well: the last pass runs over the main
            // flow, and the page is finished once more (with nothing pending this time).
            ctx->setCurrentArea(savedArea.get());
            ctx->pages.currentFlow = m_currentFlow;
            splitOverflow(/*final=*/true, /*balance=*/false, /*closing=*/true, nullptr);
            finishPages();
            return;
        }
    }

    finishSideNoteAreas(page);
    // Areas outside the regions (absolute and fixed viewports) are finished with the page.
    if (pageReference && !pageReference->isFinished()) {
        finishOpenDescendants(pageReference);
        ctx->setCurrentArea(pageReference);
        ctx->endArea();
    }
    finishOpenDescendants(page);
    if (!page->isFinished()) {
        ctx->setCurrentArea(page);
        ctx->endArea();
    }
    if (m_openPageHeld && page == static_cast<Area*>(m_openPageHeld.get()) && page->isFinished()) {
        page->setFinished(false);
        m_openPageFinished = true;
    }
}

bool FOPageSequence::holdOpenPage(Area* page)
{
    // One at a time: a table nested in the row's later cells holds none of its own.
    if (m_openPageHeld || !page || page->isFinished())
        return false;
    m_openPageHeld = KvPtr<KvRCObject>(page);
    m_openPageFinished = false;
    return true;
}

bool FOPageSequence::releaseOpenPage(const Area* page)
{
    if (!page || !m_openPageHeld || page != static_cast<Area*>(m_openPageHeld.get()))
        return false;
    const bool finished = m_openPageFinished;
    m_openPageHeld = nullptr;
    m_openPageFinished = false;
    return finished;
}

// A page closed before later content of the sequence was laid out (pages made while a
// stranded flow still went on) takes its static content again, so that markers retrieved there
// see that content.
void FOPageSequence::reformatStaticContent(Area* page)
{
    FContext* ctx = getFContext();
    Area* pageReference = page ? page->getFirstChildArea() : nullptr;
    if (!ctx || !pageReference)
        return;
    KvPtr<Area> holdPage(page);
    KvPtr<Area> savedPage(ctx->getCurrentPage());
    KvPtr<Area> savedArea(ctx->getCurrentArea());
    FObject* savedFlow = ctx->pages.currentFlow;
    FObject* savedRegion = ctx->pages.currentRegion;
    ctx->setCurrentPage(page);
    for (Area* a = pageReference->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        auto* viewport = kvCast<RegionViewportArea>(a);
        auto* ref = viewport ? kvCast<RegionReferenceArea>(viewport->getFirstChildArea()) : nullptr;
        FObject* flow = viewport ? viewport->getFOFlow() : nullptr;
        FObject* region = viewport ? viewport->getFORegion() : nullptr;
        if (!ref || !flow || !region || flow->getFOName() != KN_static_content)
            continue;
        KvPtr<Area> holdRef(ref);
        while (Area* c = ref->getFirstChildArea())
            ref->removeChild(c);
        ref->setFinished(false);
        ctx->setCurrentArea(ref);
        ctx->pages.currentFlow = flow;
        ctx->pages.currentRegion = region;
        formatStaticContent(flow);
        endOpenAreasUpTo(ctx, ref);
        finishSubtree(ref);
    }
    ctx->pages.currentFlow = savedFlow;
    ctx->pages.currentRegion = savedRegion;
    ctx->setCurrentPage(savedPage.get());
    ctx->setCurrentArea(savedArea.get());
}

void FOPageSequence::finishRegion(RegionViewportArea* viewport, FlowFO* mainFlow, Area* savedArea, bool& examined,
                                  bool& hasNormal)
{
    FContext* ctx = getFContext();
    Area* first = viewport->getFirstChildArea();
    Area* ref = kvCast<RegionReferenceArea>(first);
    auto* flow = kvCast<FlowFO>(viewport->getFOFlow());
    auto* region = kvCast<RegionFO>(viewport->getFORegion());
    KvPtr<Area> holdRef(ref);
    if (ref && flow && region) {
        if (flow == mainFlow) {
            raiseFootnoteAreas(ref);
            finishAndScanChildren(ref, isFlowFO(flow), examined, hasNormal);
        } else {
            ctx->setCurrentArea(ref);
            if (region->getFOName() == KN_region_body) {
                if (Area* main = childAreaOfKind(ref, KN_MainReferenceArea)) {
                    Area* last = main->getLastChildArea();
                    Area* target = last ? flowAreaOf(last) : main;
                    if (target)
                        ctx->setCurrentArea(target);
                }
            }
            ctx->pages.currentFlow = flow;
            ctx->pages.currentRegion = region;
            if (isFlowFO(flow)) {
                finishSecondaryFlow(viewport, flow, ref, examined, hasNormal);
            } else if (flow->getFOName() == KN_static_content) {
                formatStaticContent(flow);
                if (ctx->getCurrentArea() == ref && ref->isErrorIfOverflow()) {
                    const KvLength amount = ref->getContentAmount().getMinimum();
                    const KvLength room = ref->getBPDimRange().getLength();
                    if (amount - room > KvLength::kTolerance) {
                        reportError(DRERR_AREA_OVERFLOW, region->getNodeName(), ref->getFormattedPageNumber(),
                                    UnicodeString(std::to_string(ref->getAbsPageNumber()).c_str()));
                    }
                }
            }
            endOpenAreasUpTo(ctx, ref);
            ctx->pages.currentFlow = nullptr;
            ctx->pages.currentRegion = nullptr;
            ctx->setCurrentArea(savedArea);
        }
    }
    if (ref)
        finishSubtree(ref);
    else if (first)
        finishOpenDescendants(viewport);
    if (!viewport->isFinished())
        viewport->finish();
}

void FOPageSequence::finishSecondaryFlow(RegionViewportArea* viewport, FlowFO* flow, Area* ref, bool& examined,
                                         bool& hasNormal)
{
    FContext* ctx = getFContext();
    if (auto* pending = kvCast<Area>(flow->getContinuationArea()); pending && kvCast<MainReferenceArea>(ctx->getCurrentArea())) {
        KvPtr<Area> hold(pending);
        auto* main = static_cast<MainReferenceArea*>(ctx->getCurrentArea());
        ctx->setCurrentArea(ref);
        flow->setContinuationArea(nullptr);
        main->appendChild(pending);
        MultiColumnReferenceArea::layoutColumns(main);
    }
    if (ctx->getCurrentArea() && ctx->getCurrentArea()->isFlowReferenceArea())
        formatFlowOnPage(flow);
    raiseFootnoteAreas(ref);
    finishAndScanChildren(ref, true, examined, hasNormal);

    FlowFO* open = flow;
    while (open && open->isEnded())
        open = open->getNextFlow();
    if (!open)
        return;
    auto* region = kvCast<RegionFO>(viewport->getFORegion());
    RegionFO* following = region ? region->getNextRegion() : nullptr;
    if (following) {
        // The flow goes on in the next region of its target list on this page: that region is
        // moved to be visited next.
        RegionViewportArea* target = nullptr;
        for (Area* a = viewport->getPreviousSiblingArea(); a && !target; a = a->getPreviousSiblingArea()) {
            auto* rv = kvCast<RegionViewportArea>(a);
            if (rv && rv->getFORegion() == following)
                target = rv;
        }
        for (Area* a = viewport->getNextSiblingArea(); a && !target; a = a->getNextSiblingArea()) {
            auto* rv = kvCast<RegionViewportArea>(a);
            if (rv && rv->getFORegion() == following)
                target = rv;
        }
        // A region already finished (visited earlier on this page) takes nothing more.
        if (target && !target->isFinished()) {
            KvPtr<Area> hold(target);
            if (Area* parent = viewport->getParentArea(); parent && target != viewport->getNextSiblingArea())
                parent->insertBefore(target, viewport->getNextSiblingArea());
            target->setFOFlow(open);
            return;
        }
    }
    if (!m_pendingFlow)
        m_pendingFlow = open;
}

void FOPageSequence::formatFlowOnPage(FlowFO* flow)
{
    FContext* ctx = getFContext();
    if (!ctx || !flow)
        return;
    if (flow->isEnded()) {
        flow->getSavedState().release();
        return;
    }
    KvPtr<FObject> holdFlow(flow);
    FContextSaver mainWalk;
    mainWalk.saveAndReset(ctx, false);
    const bool lastDependent = m_lastDependent;
    const bool chosenForLast = m_chosenForLast;
    const bool lastSettled = m_lastSettled;

    FContextSaver& saved = flow->getSavedState();
    if (saved.isEmpty()) {
        ctx->setNextFO(flow, FOVisit::kEntering);
    } else {
        FContext* state = saved.getSaved();
        if (state && state->isLeaving() && isFlowFO(state->getCurrentFO()))
            flow->setEnded(true);
        if (state)
            state->pages.currentRegion = ctx->pages.currentRegion;
        saved.restore(ctx);
        // The page and its counters are the main walk's, not the flow's.
        const FContext* main = mainWalk.getSaved();
        ctx->setCurrentPage(main->getCurrentPage());
        ctx->pages.absolutePageCount = main->pages.absolutePageCount;
        ctx->pages.pagesInSequence = main->pages.pagesInSequence;
        ctx->pages.repeatCount = main->pages.repeatCount;
        ctx->pages.currentSubSequence = main->pages.currentSubSequence;
        ctx->pages.chosenConditional = main->pages.chosenConditional;
        ctx->pages.currentPageMaster = main->pages.currentPageMaster;
        Area* nf = ctx->getCurrentNormalFlowReferenceArea();
        Area* previous = nf ? nf->getPreviousContinued() : nullptr;
        if (kvCast<NormalFlowReferenceArea>(previous) &&
            (!KvLength(nf->getIPDim() - previous->getIPDim()).isAlmostZero(0.0f) || FOTable::resumeRowsLeftToMake(nf))) {
            try {
                ctx->openContinuedAreas(nf);
            } catch (FObject*) {
                // The walk is already set to enter the FO laid out again.
            }
            flow->setEnded(false);
        }
    }

    if (!flow->isEnded()) {
        while (FObject* fo = ctx->formatNext(nullptr)) {
            if (flow->isContinuationPending())
                break;
            if (isFlowFO(fo) && ctx->isLeaving()) {
                auto* done = static_cast<FlowFO*>(fo);
                done->setEnded(true);
                FlowFO* next = done->getNextFlow();
                if (!isFlowFO(next) || next->isEnded())
                    break;
                ctx->setNextFO(next, FOVisit::kEntering);
                continue;
            }
            // A walk that left the flows (a redirect past them) must not run the sequence's
            // own hooks from here.
            KvNode* at = ctx->getWalkNode();
            if (!at || at == this || !at->isDescendantOf(this))
                break;
        }
    }
    if (flow->isEnded() && !flow->isContinuationPending())
        splitOverflow(/*final=*/true, /*balance=*/false, /*closing=*/true, nullptr);

    m_lastDependent = lastDependent;
    m_chosenForLast = chosenForLast;
    m_lastSettled = lastSettled;

    if (flow->isContinuationPending()) {
        if (flow->getContinuationArea()) {
            flow->setEnded(false);
            flow->getSavedState().saveAndReset(ctx, false);
        }
        flow->setContinuationPending(false);
    }
    mainWalk.restore(ctx);
}

} // namespace DroEngine
