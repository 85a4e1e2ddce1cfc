// Page creation: every page of a document is made here. One call closes the page being
// filled, advances the page counters, chooses the master, builds the page with its regions
// and leaves the walk's current area in the new page's flow area.
#include <algorithm>
#include <cstdint>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvLimits.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "pagination/ClosedContent.h"
#include "pagination/PageGeometry.h"
#include "pagination/RegionAreas.h"

namespace DroEngine {

namespace {

Area* ancestorOfKind(Area* area, KvNameEnum kind)
{
    for (Area* a = area; a; a = a->getParentArea()) {
        if (a->getAreaName() == kind)
            return a;
    }
    return nullptr;
}

// Moves first and every area after it into main, in order.
void moveRunInto(Area* main, Area* first)
{
    for (Area* a = first; a;) {
        Area* next = a->getNextSiblingArea();
        KvPtr<Area> hold(a);
        main->appendChild(a);
        if (a->isFinished())
            a->refinish();
        a = next;
    }
}

bool isLastSpecifier(FObject* specifier)
{
    return !specifier->getNextSiblingFO();
}

bool hasNoRepeatLimit(FObject* specifier)
{
    return specifier->getPropertyValue(FPName(KN_maximum_repeats)).isName(KvName(KN_no_limit));
}

// The first block met going down the first children of the area carried to the new page,
// when its FO asks to be suppressed at the top of a region. Only a block that starts there:
// the rest of a block begun on the page before is content, not an edge to drop.
BlockArea* blockToSuppress(Area* breakArea)
{
    for (KvNode* n = breakArea->getFirstChild(); n && n->isArea(); n = n->getFirstChild()) {
        auto* block = kvCast<BlockArea>(static_cast<Area*>(n));
        FObject* fo = block && !block->isLineArea() ? block->getGeneratedBy() : nullptr;
        if (!fo || (fo->getFOName() != KN_block && fo->getFOName() != KN_block_container))
            continue;
        if (!readFOProperty(fo, FPName(KN_suppress_if_first_on_page), block).isTrue())
            return nullptr;
        return block->isFirst() ? block : nullptr;
    }
    return nullptr;
}

// A block carried to the top of the new page loses its edges where it asks to, and what holds
// it is stacked again around it, innermost first.
void suppressEdgesAtPageTop(Area* breakArea)
{
    BlockArea* block = blockToSuppress(breakArea);
    if (!block)
        return;
    block->suppressBlockEdges();
    block->setPosition(DRSide::TOP, KvLength(0.0f));
    block->setPosition(DRSide::BOTTOM, KvLength::autoLength());
    for (Area* a = block->getParentArea(); a && a != breakArea; a = a->getParentArea()) {
        if (a->isFlowReferenceArea()) {
            AreaCursor().initBlock(a, AreaCursor::Position::BeforeEdge).restackFrom();
        } else if (auto* table = kvCast<TableArea>(a)) {
            table->layoutRowGroups(table->isFinished(), false);
        }
        if (!a->isFinished())
            continue;
        if (kvCast<TableRowArea>(a)) {
            a->setBPDimRange(DRLengthRange(KvLength::autoLength()));
            a->finish();
        } else {
            a->refinish();
        }
    }
    auto* flow = kvCast<FlowReferenceArea>(flowAreaOf(breakArea));
    if (!flow)
        return;
    flow->relayoutContent(false);
    if (!breakArea->isFinished())
        return;
    const DRLengthRange amount(flow->getContentAmount().getLength());
    flow->setBPDimRange(amount);
    if (flow->isFinished())
        flow->refinish();
    else
        flow->finish();
    breakArea->setBPDimRange(amount);
    breakArea->refinish();
}

bool lengthsDiffer(KvLength a, KvLength b)
{
    return !KvLength(a - b).isAlmostZero();
}

// Whether content carried over to the new page must be laid out again: its column changed
// size, it was laid out for a narrower first line, or it runs past its finished length.
bool carriedContentNeedsRelayoutAsPlaced(Area* breakArea, FlowReferenceArea* flow, bool widthChanged, bool chosenForLast)
{
    if (widthChanged)
        return true;
    Area* previous = kvCast<ColumnReferenceArea>(breakArea->getPreviousContinued());
    if (previous && lengthsDiffer(previous->getIPDim(), breakArea->getIPDim()))
        return true;
    if (!chosenForLast && breakArea->getNextContinued() && previous &&
        lengthsDiffer(previous->getBPDim(), breakArea->getBPDim()))
        return true;
    if (!flow->isRelayoutRequested() && FlowReferenceArea::needsRelayout(flow)) {
        flow->setRelayoutRequested(true);
        return true;
    }
    if (!flow->isFinished() || breakArea->getColumnCount() <= 1 || flow->getContentBreakType() != KvName(KN_page))
        return false;
    const float amount = flow->getContentAmount().getLength();
    return amount - float(flow->getBPDim()) > KvLength::kTolerance;
}

// A table fragment carried on with rows still to make is entered again where it now stands.
bool carriedContentNeedsRelayout(Area* breakArea, FlowReferenceArea* flow, bool widthChanged, bool chosenForLast)
{
    return carriedContentNeedsRelayoutAsPlaced(breakArea, flow, widthChanged, chosenForLast) ||
           FOTable::resumeRowsLeftToMake(flow);
}

} // namespace

// What the page just made leaves to do.
enum class FOPageSequence::PageOutcome { done, againForBreakArea, stranded, stop };

void FOPageSequence::createPage(Area* breakArea, bool isBlank, bool isLast)
{
    FContext* ctx = getFContext();
    if (breakArea && m_strandedFlow && m_currentFlow == m_strandedFlow)
        return; // reported once when it was found; its content stays where it is
    KvPtr<Area> holdBreak(breakArea);
    // Where the walk stands: a flow that no page takes goes on there.
    const WalkPosition walk{ctx ? ctx->getCurrentArea() : nullptr, ctx ? ctx->getCurrentLineArea() : nullptr};
    std::vector<SelectionKey> tried;
    for (int32_t made = 0;; ++made) {
        // Pages are made until one offers a region to the flow. Master selection that comes
        // back to where it stood before a page without one will never offer it.
        if (!isBlank && !isLast && ctx) {
            const SelectionKey key = nextSelectionKey();
            if (made > 0 && std::find(tried.begin(), tried.end(), key) != tried.end()) {
                strandFlow(breakArea, walk, /*report=*/true);
                return;
            }
            tried.push_back(key);
        }
        const PageOutcome outcome = makePage(breakArea, isBlank, isLast);
        if (outcome == PageOutcome::stranded)
            strandFlow(breakArea, walk, /*report=*/false);
        if (outcome != PageOutcome::againForBreakArea)
            return;
        // Past the limit the flow cannot be placed at all.
        if (made + 1 >= kMaxPagesWithoutFlow) {
            strandFlow(breakArea, walk, /*report=*/true);
            return;
        }
        isBlank = false;
        isLast = false;
    }
}

void FOPageSequence::strandFlow(Area* breakArea, const WalkPosition& walk, bool report)
{
    FContext* ctx = getFContext();
    if (report)
        reportError(DRERR_FLOW_NOT_ASSIGNED_ON_PAGE, masterNameText(ctx->pages.currentPageMaster));
    m_strandedFlow = m_currentFlow;
    takeBackBreakArea(breakArea, walk);
}

void FOPageSequence::takeBackBreakArea(Area* breakArea, const WalkPosition& walk)
{
    // The content moved on for a page that never comes goes back to the column it left, and
    // the rest of the flow follows it there, overflowing: in a column of no page, or dropped,
    // it would be lost unseen. The report says the flow has no further page.
    FContext* ctx = getFContext();
    Area* root = getAreaTree()->getAreaRoot();
    Area* previous = breakArea ? breakArea->getPreviousContinued() : nullptr;
    Area* resume = nullptr;
    if (previous && previous->isDescendantOf(root) && breakArea->getParentArea() == previous->getParentArea()) {
        // The walk's open areas, innermost first, with the pieces they continue: a piece of the
        // moved part leaves the tree when it joins the piece before it.
        std::vector<std::pair<KvPtr<Area>, KvPtr<Area>>> open;
        for (Area* a = walk.area.get(); a && a != root; a = a->getParentArea()) {
            open.emplace_back(a, a->getPreviousContinued());
            if (a == breakArea)
                break;
        }
        previous->unsplitArea();
        for (const auto& [a, before] : open) {
            if (a->isDescendantOrSelfOf(previous))
                resume = a.get();
            else if (before && before->isDescendantOrSelfOf(previous))
                resume = before.get();
            if (resume)
                break;
        }
        if (Area* flow = flowAreaOf(previous)) {
            AreaCursor().initBlock(flow, AreaCursor::Position::BeforeEdge).restackFrom();
            if (float(flow->getContentAmount().getLength()) - float(flow->getBPDim()) > KvLength::kTolerance)
                flow->setOverflowed(true);
            if (!resume)
                resume = flow;
            reopenStrandedPage(flow);
        }
    } else if (breakArea && !previous && breakArea->isDescendantOf(root)) {
        // A whole row that was to start the next page stays in the main area it stands in,
        // below the rows above it again, and the walk goes on in it.
        if (Area* above = breakArea->getPreviousSiblingArea()) {
            const KvLength top = above->getPosition(DRSide::BEFORE);
            const KvLength height = above->getBPDimRange().getLength();
            breakArea->setPosition(DRSide::BEFORE, KvLength((top.isNaN() ? 0.0f : float(top)) +
                                                            (height.isNaN() ? 0.0f : float(height))));
        }
        for (Area* a = walk.area.get(); a && !resume && a != root; a = a->getParentArea())
            if (a->isDescendantOrSelfOf(breakArea))
                resume = a;
        if (Area* flow = flowAreaOf(breakArea)) {
            AreaCursor().initBlock(flow, AreaCursor::Position::BeforeEdge).restackFrom();
            if (!resume)
                resume = flow;
            reopenStrandedPage(flow);
        }
    }
    ctx->setCurrentArea(resume ? resume : root);
    Area* line = walk.line.get();
    ctx->setCurrentLineArea(resume && line && line->isDescendantOf(root) ? line : nullptr);
}

void FOPageSequence::reopenStrandedPage(Area* flow)
{
    // The page the flow stays on takes its remaining content: it is not handed out before the
    // sequence ends and closes it again.
    Area* page = flow;
    for (Area* a = flow; a; a = a->getParentArea()) {
        a->setFinished(false);
        page = a;
        if (kvCast<PageViewportArea>(a))
            break;
    }
    m_strandedPage = page;
    m_strandedFlowArea = flow;
}

void FOPageSequence::closeStrandedPage()
{
    Area* page = m_strandedPage;
    Area* flowArea = m_strandedFlowArea;
    m_strandedPage = nullptr;
    m_strandedFlowArea = nullptr;
    // Only areas still in the tree are touched: the pointers are not counted, so they are
    // compared with live areas before use.
    AreaTree* tree = getAreaTree();
    Area* root = tree ? tree->getAreaRoot() : nullptr;
    Area* found = nullptr;
    for (Area* p = root ? root->getLastChildArea() : nullptr; p && !found; p = p->getPreviousSiblingArea())
        if (p == page)
            found = p;
    if (!found)
        return;
    Area* flow = nullptr;
    Area* pageReference = found->getFirstChildArea();
    for (Area* viewport = pageReference ? pageReference->getFirstChildArea() : nullptr; viewport && !flow;
         viewport = viewport->getNextSiblingArea()) {
        Area* main = childAreaOfKind(viewport->getFirstChildArea(), KN_MainReferenceArea);
        for (Area* row = main ? main->getFirstChildArea() : nullptr; row && !flow; row = row->getNextSiblingArea())
            if (flowAreaOf(row) == flowArea)
                flow = flowArea;
    }
    if (flow)
        AreaCursor().initBlock(flow, AreaCursor::Position::BeforeEdge).restackFrom();
    // Besides the flow's ancestors, areas that its content added to the page after the page
    // was first closed (the footnotes it cites) are still open.
    finishSubtree(found);
    if (flow && float(flow->getContentAmount().getLength()) - float(flow->getBPDim()) > KvLength::kTolerance)
        flow->setOverflowed(true);
    // The content taken back was counted on the page it moved on to: its markers are on this
    // page again. This page and those closed after it showed the markers laid out by then; the
    // page still open is finished later and needs nothing here.
    if (flow)
        FOMarker::updateMarkerSpans(flow, /*recurse=*/true, 0);
    for (Area* p = found; p; p = p->getNextSiblingArea())
        if (p->getGeneratedBy() == this && p->isFinished())
            reformatStaticContent(p);
}

UnicodeString FOPageSequence::masterNameText(FObject* master)
{
    return master ? master->getPropertyValue(FPName(KN_master_name)).getStringValue() : UnicodeString();
}

FOPageSequence::PageOutcome FOPageSequence::makePage(Area* breakArea, bool isBlank, bool isLast)
{
    FContext* ctx = getFContext();
    AreaTree* tree = getAreaTree();
    Area* root = tree ? tree->getAreaRoot() : nullptr;
    if (!ctx || !root)
        return PageOutcome::stop;

    if (breakArea)
        suppressEdgesAtPageTop(breakArea);
    FlowFO* flow = kvCast<FlowFO>(ctx->pages.currentFlow);
    if (flow && flow == m_currentFlow && continueInNextRegion(flow, breakArea))
        return PageOutcome::done;
    if (m_currentFlow && flow && flow != m_currentFlow) {
        // A secondary flow only records where it must go on.
        flow->setContinuationPending(true);
        flow->setContinuationArea(breakArea);
        return PageOutcome::done;
    }

    Area* cur = ctx->getCurrentNormalFlowReferenceArea();
    KvPtr<Area> page = createArea(KvName(KN_PageViewportArea), root);
    if (!page)
        return PageOutcome::stop;

    KvPtr<Area> oldPage(ctx->getCurrentPage());
    const bool closed = oldPage && !oldPage->isFinished();
    if (closed) {
        if (cur)
            fitFloatsAndFootnotes(cur, nullptr, false, false, isLast);
        if (breakArea) {
            const int32_t next = ctx->pages.absolutePageCount + 1;
            FOMarker::updateMarkerSpans(breakArea, /*recurse=*/true, next);
            moveFixedViewports(oldPage.get(), breakArea, next);
        }
        finishPages();
    }

    const int32_t newNumber = static_cast<int32_t>(
        std::min<int64_t>(int64_t(ctx->pages.firstPageNumber) + ctx->pages.pagesInSequence, INT32_MAX));
    ctx->pages.currentPageNumber = newNumber;
    m_selectionBefore.resize(static_cast<size_t>(std::max(ctx->pages.pagesInSequence, 0)));
    m_selectionBefore.push_back({ctx->pages.currentSubSequence, ctx->pages.chosenConditional,
                                 ctx->pages.currentPageMaster, ctx->pages.repeatCount});
    ++ctx->pages.repeatCount;
    ++ctx->pages.pagesInSequence;
    ++ctx->pages.absolutePageCount;

    if (ctx->numbering.lastNumberedArea && breakArea) {
        Area* numbered = ctx->numbering.lastNumberedArea.get();
        if (numbered == breakArea || numbered->isDescendantOf(breakArea)) {
            ctx->numbering.lastNumberedPage = newNumber;
            if (ctx->numbering.lastNumberedColumn != 0)
                ctx->numbering.lastNumberedColumn = 1;
        } else {
            ctx->numbering.lastNumberedArea = nullptr;
        }
    }

    FObject* lastMaster = ctx->pages.currentPageMaster;
    FObject* previousConditional = ctx->pages.chosenConditional;
    FObject* master = selectPageMaster(isBlank, isLast);
    if (!master)
        master = lastMaster;
    if (!master) {
        // Reported as fatal: no page can be built without a master.
        reportError(DRERR_NEXT_PAGE_MASTER_NOT_FOUND, getRequiredValue(FPName(KN_master_reference)).getStringValue());
        root->removeChild(page.get());
        return PageOutcome::stop;
    }
    ctx->pages.currentPageMaster = master;

    auto* viewport = static_cast<PageViewportArea*>(page.get());
    viewport->setFOPageMaster(master);
    viewport->setFlowEmpty(isBlank);
    viewport->setHasNormalContent(!isBlank);
    viewport->setNodeFlag(Area::kNotLast, true);
    viewport->setNodeFlag(Area::kNotFirst, ctx->pages.pagesInSequence != 1);
    viewport->setPageNumber(newNumber);
    viewport->setAbsPageNumber(ctx->pages.absolutePageCount);
    viewport->setWritingMode(KvWritingMode(master->getDirectionCode() & 3u));
    ctx->beginArea(viewport);
    PageGeometry geometry(master, viewport->isVerticalText());
    geometry.placePageViewport(viewport);

    KvPtr<Area> pageReference = createArea(KvName(KN_PageReferenceArea), viewport);
    ctx->beginArea(pageReference.get());
    geometry.placePageReferenceArea(pageReference.get());

    PlacedFlow placed;
    bool hasBody = false;
    for (FObject* child = kvCast<FObject>(master->getFirstChild()); child; child = child->getNextSiblingFO()) {
        auto* region = kvCast<RegionFO>(child);
        if (!region)
            continue;
        hasBody |= region->getFOName() == KN_region_body;
        makeRegion(region, pageReference.get(), geometry, cur, breakArea, placed);
    }

    if (!hasBody)
        reportError(DRERR_NOT_GIVEN, UNICODE_STRING_SIMPLE("fo:region-body"));
    if (closed)
        finishSideNoteAreas(oldPage.get());
    bool missingFlowReported = false;
    if (m_currentFlow && !placed.flow &&
        isMissingFlowError(isBlank, isLast, cur != nullptr, lastMaster != nullptr, breakArea, previousConditional)) {
        reportError(DRERR_FLOW_NOT_ASSIGNED_ON_PAGE, masterNameText(master));
        missingFlowReported = true;
    }

    if (!placed.flow && breakArea) {
        if (breakArea->getPageNumber() <= newNumber && !missingFlowReported)
            return PageOutcome::againForBreakArea;
        // Reported for a page the flow's content waits for: no later page will take it either.
        if (missingFlowReported && !isLast)
            return PageOutcome::stranded;
        ctx->setCurrentArea(nullptr);
    } else {
        ctx->setCurrentArea(placed.flowArea);
        ctx->pages.currentFlow = placed.flow;
        ctx->pages.currentRegion = placed.region;
        auto* carried = breakArea && !isBlank ? kvCast<NormalFlowReferenceArea>(flowAreaOf(breakArea)) : nullptr;
        // Laid out again, the walk goes on from the first content to redo (this throws it).
        if (carried && carriedContentNeedsRelayout(breakArea, carried, placed.widthChanged, m_chosenForLast))
            ctx->openContinuedAreas(carried);
        else if (carried)
            carried->remakeLineNumberAreas(); // carried numbered lines reset or turn with the new page
    }
    if (!ctx->getCurrentArea())
        ctx->setCurrentArea(root);
    return PageOutcome::done;
}

void FOPageSequence::makeRegion(RegionFO* region, Area* pageReference, PageGeometry& geometry, Area* cur,
                                Area* breakArea, PlacedFlow& placed)
{
    FContext* ctx = getFContext();
    ctx->pages.currentRegion = region;
    FlowFO* flow = findFlowForRegion(region);
    while (flow && flow->isEnded() && flow->getNextFlow() && flow != ctx->pages.currentFlow)
        flow = flow->getNextFlow();

    KvPtr<Area> viewportArea = createArea(KvName(KN_RegionViewportArea), pageReference);
    auto* rv = static_cast<RegionViewportArea*>(viewportArea.get());
    rv->setFOFlow(flow);
    rv->setFORegion(region);
    ctx->beginArea(rv);
    KvPtr<Area> rra = createArea(KvName(KN_RegionReferenceArea), rv);
    ctx->beginArea(rra.get());
    const int32_t rro = PageGeometry::regionOrientation(this, region);
    if (auto* reference = kvCast<AbsoluteReferenceArea>(rra.get()))
        reference->setReferenceOrientation(rro);
    geometry.placeRegion(pageReference, rv, rra.get(), region, rro);

    if (region->getFOName() != KN_region_body)
        return;
    KvPtr<Area> main = createArea(KvName(KN_MainReferenceArea), rra.get());
    ctx->beginArea(main.get());
    if (!flow) {
        ctx->endArea();
        return;
    }
    Area* column = nullptr;
    Area* nf = nullptr;
    Area* pending = kvCast<Area>(flow->getContinuationArea());
    if (flow->getFOName() == KN_flow && flow != m_currentFlow && !flow->isEnded() && pending) {
        moveRunInto(main.get(), pending);
        column = pending;
        nf = flowAreaOf(column);
        flow->setContinuationArea(nullptr);
    } else if (breakArea && breakArea->getFOFlow() == flow) {
        moveRunInto(main.get(), breakArea);
        column = breakArea;
        nf = flowAreaOf(column);
    } else {
        KvPtr<Area> newColumn = createArea(KvName(KN_ColumnReferenceArea), main.get());
        ctx->beginArea(newColumn.get());
        KvPtr<Area> newFlowArea = createArea(KvName(KN_NormalFlowReferenceArea), newColumn.get());
        ctx->beginArea(newFlowArea.get());
        column = newColumn.get();
        nf = newFlowArea.get();
    }
    placed.widthChanged = PageGeometry::placeFirstColumn(main.get(), column, nf, region);
    carryOverNoteAreas(flow, cur, breakArea, main.get(), nf);

    const bool registers = !placed.flow && flow->getFOName() == KN_flow && nf &&
                           (!flow->isEnded() || breakArea || hasContinuedNoteArea(nf)) &&
                           (!m_currentFlow || flow == m_currentFlow);
    if (registers) {
        placed.flow = flow;
        placed.flowArea = nf;
        placed.region = region;
        ctx->pages.pageCountMark = ctx->pages.absolutePageCount;
    }
}

void FOPageSequence::carryOverNoteAreas(FlowFO* flow, Area* cur, Area* breakArea, Area* main, Area*& nf)
{
    Area* previous = nullptr;
    if (flow != m_currentFlow) {
        previous = nf ? nf->getPreviousContinued() : nullptr;
    } else if (cur && cur == nf) {
        Area* oldMain = ancestorOfKind(cur, KN_MainReferenceArea);
        Area* last = oldMain ? flowAreaOf(oldMain->getLastChildArea()) : nullptr;
        previous = last != cur ? last : nullptr;
    } else if (!cur && breakArea) {
        Area* breakFlow = flowAreaOf(breakArea);
        previous = breakFlow ? breakFlow->getPreviousContinued() : nullptr;
    } else {
        previous = cur;
        Area* oldMain = ancestorOfKind(cur, KN_MainReferenceArea);
        if (oldMain && !oldMain->getFirstChildArea()) {
            Area* first = flowAreaOf(MultiColumnReferenceArea::getFirstColumn(main->getLastChildArea()));
            if (first && first != nf)
                nf = first;
        }
    }
    if (!kvCast<NormalFlowReferenceArea>(previous))
        return;
    if (previous != nf && hasContinuedNoteArea(previous))
        moveContinuedNoteAreas(previous, nf);
}

bool FOPageSequence::continueInNextRegion(FlowFO* flow, Area* breakArea)
{
    FContext* ctx = getFContext();
    auto* region = kvCast<RegionFO>(ctx->pages.currentRegion);
    Area* page = ctx->getCurrentPage();
    if (!region || !region->getNextRegion() || !page)
        return false;
    Area* pageReference = page->getFirstChildArea();
    RegionViewportArea* target = nullptr;
    for (Area* a = pageReference ? pageReference->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea()) {
        auto* rv = kvCast<RegionViewportArea>(a);
        if (!rv)
            break;
        if (rv->getFORegion() == region->getNextRegion()) {
            target = rv;
            break;
        }
    }
    if (!target)
        return false;
    target->setFOFlow(flow);
    Area* main = nullptr;
    for (Area* a = flowAreaOf(target) ? flowAreaOf(target)->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea()) {
        if (a->getAreaName() == KN_MainReferenceArea)
            main = a;
    }
    if (!main)
        return false;
    ctx->pages.currentRegion = target->getFORegion();
    if (!breakArea)
        return true;
    const KvLength ip = breakArea->getIPDim();
    const KvLength bp = breakArea->getBPDim();
    main->appendChild(breakArea);
    MultiColumnReferenceArea::layoutColumns(main);
    if (breakArea->isFinished())
        breakArea->refinish();
    auto* nf = kvCast<NormalFlowReferenceArea>(flowAreaOf(breakArea));
    Area* previous = nf ? nf->getPreviousContinued() : nullptr;
    if (kvCast<NormalFlowReferenceArea>(previous) && hasContinuedNoteArea(previous))
        moveContinuedNoteAreas(previous, nf);
    if (nf && (lengthsDiffer(ip, breakArea->getIPDim()) || (nf->isFinished() && lengthsDiffer(bp, breakArea->getBPDim())) ||
               FOTable::resumeRowsLeftToMake(nf)))
        ctx->openContinuedAreas(nf);
    return true;
}

bool FOPageSequence::isMissingFlowError(bool isBlank, bool isLast, bool hadCurrentFlowArea, bool hadMaster,
                                        Area* breakArea, FObject* previousConditional)
{
    FContext* ctx = getFContext();
    FObject* specifier = ctx->pages.currentSubSequence;
    if (!isBlank && !hadCurrentFlowArea && hadMaster) {
        if (m_specifiersExhausted || !specifier)
            return true;
        switch (static_cast<KvNameEnum>(specifier->getFOName())) {
        case KN_single_page_master_reference:
            if (isLastSpecifier(specifier))
                return true;
            break;
        case KN_repeatable_page_master_reference:
            if (hasNoRepeatLimit(specifier) || isLastSpecifier(specifier))
                return true;
            break;
        case KN_repeatable_page_master_alternatives:
            if (ctx->pages.chosenConditional == previousConditional &&
                (hasNoRepeatLimit(specifier) || isLastSpecifier(specifier)))
                return true;
            break;
        default:
            break;
        }
    }
    if (ctx->pages.absolutePageCount - ctx->pages.pageCountMark > 99) {
        // The master sequence can still change, a paginated background is still being shown,
        // or force-page-count still asks for pages: such pages have no flow by design.
        if (specifier && specifier->getFOName() != KN_single_page_master_reference && !hasNoRepeatLimit(specifier))
            return false;
        if (m_backgroundPageCount != 0)
            return false;
        const ForcePageCountRule rule = getForcePageCountRule();
        return rule.kind == 0 || countMissingPages(rule, ctx, -1) == 0;
    }
    return isLast && !isBlank && breakArea && m_chosenForLast;
}

void FOPageSequence::moveFixedViewports(Area* oldPage, Area* breakArea, int32_t pageNumber)
{
    Area* target = oldPage ? oldPage->getNextSiblingArea() : nullptr;
    Area* flowArea = flowAreaOf(breakArea);
    Area* x = flowArea ? flowArea->getFirstChildNormalArea() : nullptr;
    if (!target || !x)
        return;
    while (x && !x->isFirst())
        x = x->getFirstChildNormalArea();
    FObject* fo = x ? x->getGeneratedBy() : nullptr;
    if (!fo)
        return;
    for (Area* a = oldPage->getFirstChildArea(); a;) {
        Area* next = a->getNextSiblingArea();
        FObject* generatedBy = a->getGeneratedBy();
        if (kvCast<FixedViewportArea>(a) && generatedBy && !generatedBy->isPrecedingOf(fo)) {
            KvPtr<Area> hold(a);
            target->appendChild(a);
            FOMarker::updateMarkerSpans(a, /*recurse=*/true, pageNumber);
        }
        a = next;
    }
}

} // namespace DroEngine
