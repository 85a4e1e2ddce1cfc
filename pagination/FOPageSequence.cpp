// The page sequence's hooks: binding to the master and flow map, the first page, and marking
// the last page at the end; the folio helpers and the way to the next sequence.
#include <algorithm>
#include <set>

#include "Area.h"
#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

bool isFlowOrStaticContent(const FObject* fo)
{
    return fo->getFOName() == KN_flow || fo->getFOName() == KN_static_content;
}

KvName masterNameOf(FObject* master)
{
    return master ? master->getPropertyValue(FPName(KN_master_name)).getNameValue() : KvName();
}

} // namespace

FOPageSequence::~FOPageSequence() = default;

void FOPageSequence::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    ctx->pages.pageTitle.remove();
    ctx->document.documentInfo = KvValue();
    const KvName masterName = getRequiredValue(FPName(KN_master_reference)).getNameValue();
    auto* masters = kvCast<FOLayoutMasterSet>(getFOLayoutMasterSet());
    if (!masters)
        return;
    m_master = masters->findMaster(masterName);
    if (!m_master) {
        reportError(DRERR_PAGE_MASTER_NOT_FOUND, masterName.toString());
        return;
    }
    if (DRSettings* settings = getSettings(); settings && settings->getDefaultFromPageMasterRegion()) {
        addDefaultFromPageMasterRegion(KvName(KN_writing_mode));
        addDefaultFromPageMasterRegion(KvName(KN_reference_orientation));
    }
    const KvName flowMapName = getPropertyValue(FPName(KN_flow_map_reference)).getNameValue();
    m_flowMap = masters->findFlowMap(flowMapName);
    if (!flowMapName.isNull() && !m_flowMap)
        reportError(DRERR_FLOW_MAP_NOT_FOUND, flowMapName.toString());

    ctx->startPageSequence(this);
    m_selectionBefore.clear();
    m_firstPageNumber = ctx->pages.firstPageNumber;
    m_firstPageIndex = ctx->pages.absolutePageCount + 1;

    FObject* flow = nullptr;
    if (!enterChildrenBeforeFlow(flow)) {
        reportError(DRERR_NOT_GIVEN, UNICODE_STRING_SIMPLE("fo:flow"));
        return;
    }
    if (!m_flowMap)
        checkFlowHasRegion(flow);

    ctx->setNextFO(flow, FOVisit::kEntering);
    createPage(nullptr, false, false);
    makePagesUntilFlowPlaced();

    // With flow maps the flow the page took need not be the first fo:flow.
    FObject* placed = ctx->pages.currentFlow;
    if (placed)
        ctx->setNextFO(placed, FOVisit::kEntering);
    m_currentFlow = placed && placed->getFOName() == KN_flow ? static_cast<FlowFO*>(placed) : nullptr;
}

bool FOPageSequence::enterChildrenBeforeFlow(FObject*& flow)
{
    FContext* ctx = getFContext();
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        child->resolveProperties(0);
        if (child->getFOName() == KN_folio_prefix)
            setPropertyValue(FPName(KN_page_number_prefix), KvValue::makeString(child->getInnerText()));
        if (isFlowOrStaticContent(child))
            child->getRequiredValue(FPName(KN_flow_name));
        if (child->getFOName() == KN_flow) {
            flow = child;
            return true;
        }
        // Entered once, its content not walked: static content is laid out on every page.
        ctx->setNextFO(child, FOVisit::kEntering);
        ctx->formatNext(nullptr);
    }
    return false;
}

void FOPageSequence::checkFlowHasRegion(FObject* flow)
{
    const KvName name = flow->getPropertyValue(FPName(KN_flow_name)).getNameValue();
    if (!masterHasRegion(name, m_master.get()))
        flow->reportError(DRERR_UNASSIGNED_FLOW, name.toString());
}

void FOPageSequence::reportFlowsNeverPlaced()
{
    if (!m_master)
        return;
    bool first = true;
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        auto* flow = kvCast<FOFlow>(child);
        if (!flow)
            continue;
        // Without a flow map the first flow was checked at the start.
        const bool checked = first && !m_flowMap;
        first = false;
        if (checked || flow->isEnded() || flow->hasNodeFlag(FOFlag::beingFormatted) ||
            flow->hasNodeFlag(FOFlag::formatted))
            continue;
        // Never entered: no page gave it a region, and its content is on none.
        flow->reportError(DRERR_UNASSIGNED_FLOW, flow->getPropertyValue(FPName(KN_flow_name)).getNameValue().toString());
    }
}

void FOPageSequence::makePagesUntilFlowPlaced()
{
    FContext* ctx = getFContext();
    std::set<KvName> seen;
    seen.insert(masterNameOf(ctx->pages.currentPageMaster));
    // A master coming back means selection cycles without ever reaching a body for the flow:
    // its report ends the job, and the loop ends with it even where the report does not.
    for (int32_t pages = 0; !ctx->pages.currentFlow && pages < kMaxPagesWithoutFlow; ++pages) {
        createPage(nullptr, false, false);
        const KvName name = masterNameOf(ctx->pages.currentPageMaster);
        if (ctx->pages.currentFlow)
            break;
        if (!seen.insert(name).second) {
            reportError(DRERR_MISSING_REGION_BODY_FLOW, name.toString());
            break;
        }
    }
}

void FOPageSequence::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    splitOverflow(/*final=*/true, /*balance=*/false, /*closing=*/true, nullptr);
    if (m_strandedFlow) {
        // The stranded flow's content ended on the page it last had, which is closed again;
        // the sequence ends on the last page it made.
        closeStrandedPage();
        AreaTree* tree = getAreaTree();
        auto* last = kvCast<PageViewportArea>(tree ? tree->getAreaRoot()->getLastChildArea() : nullptr);
        if (last && last->getGeneratedBy() == this && !last->isFinished())
            ctx->setCurrentPage(last);
        // The overflow pass that adds blank pages for force-page-count is not run for a flow
        // that stays where it is, so the pages the rule still asks for are added here.
        if (ctx->getCurrentPage() && ctx->pages.currentFlow == m_currentFlow) {
            const int32_t missing =
                std::min(countMissingPages(getForcePageCountRule(), ctx, 0), kMaxPagesWithoutFlow);
            for (int32_t i = 0; i < missing; ++i)
                createPage(nullptr, /*isBlank=*/true, /*isLast=*/i + 1 == missing);
        }
    }
    Area* page = ctx->getCurrentPage();
    if (!page) {
        reportFlowsNeverPlaced();
        return;
    }
    // The sequence's last page ends its chain.
    page->setNodeFlag(Area::kNotLast, false);
    finishPages();
    if (FlowFO* pending = m_pendingFlow; pending && !pending->isEnded() && pending->hasSavedState())
        restartPendingFlow(pending); // throws the sequence for the walk to return
    if (m_lastDependent && !m_chosenForLast && !m_lastSettled) {
        if (!reselectLastPageMaster()) {
            // The page that was last is followed by one more, blank and last.
            page->setNodeFlag(Area::kNotLast, true);
            createPage(nullptr, /*isBlank=*/true, /*isLast=*/true);
        }
        if (Area* last = ctx->getCurrentPage()) {
            last->setNodeFlag(Area::kNotLast, false);
            finishPages();
        }
    }
    // Reached once, after any restart: a flow no page took would be dropped unseen, so it
    // gets the report the first flow gets at the start.
    reportFlowsNeverPlaced();
    ctx->pages.currentFlow = nullptr;
    ctx->pages.currentRegion = nullptr;
    if (Area* last = ctx->getCurrentPage())
        last->setNodeFlag(Area::kNotLast, false);
}

void FOPageSequence::abortFormatting()
{
    m_master = nullptr;
    m_strandedPage = nullptr;
    m_strandedFlowArea = nullptr;
    FObject::abortFormatting();
}

FObject* FOPageSequence::findFolio(KvName name) const
{
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        if (isFlowOrStaticContent(child))
            return nullptr;
        if (child->getFOName() == name)
            return child;
    }
    return nullptr;
}

FObject* FOPageSequence::getFolioPrefix() const
{
    return findFolio(KvName(KN_folio_prefix));
}

FObject* FOPageSequence::getFolioSuffix() const
{
    return findFolio(KvName(KN_folio_suffix));
}

FOPageSequence* FOPageSequence::getNextPageSequence() const
{
    const KvNode* at = this;
    for (;;) {
        KvNode* next = at->getNextSibling();
        if (!next || !next->isFO()) {
            // Climb out of a wrapper and go on after it.
            KvNode* parent = at->getParentNode();
            if (!parent || !parent->isFO() || parent->getFOName() != KN_page_sequence_wrapper)
                return nullptr;
            at = parent;
            continue;
        }
        if (auto* sequence = kvCast<FOPageSequence>(next))
            return sequence;
        if (next->getFOName() == KN_page_sequence_wrapper && next->getFirstChild()) {
            KvNode* inner = next->getFirstChild();
            while (inner && inner->isFO() && inner->getFOName() == KN_page_sequence_wrapper && inner->getFirstChild())
                inner = inner->getFirstChild();
            if (auto* sequence = kvCast<FOPageSequence>(inner))
                return sequence;
            if (!inner || !inner->isFO() || inner->getFOName() != KN_page_sequence_wrapper)
                return nullptr;
            // An empty wrapper as the innermost first child: passed over.
            at = inner;
            continue;
        }
        at = next;
    }
}

} // namespace DroEngine
