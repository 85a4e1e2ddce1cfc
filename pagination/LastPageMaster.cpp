// The last page of a sequence made again with the master chosen for a last page, its body
// content moved over as laid out.
#include <algorithm>
#include <string>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "pagination/RegionAreas.h"

namespace DroEngine {

namespace {

KvName regionNameOf(FObject* region)
{
    if (auto* r = kvCast<RegionFO>(region); r && !r->getRegionName().isNull())
        return r->getRegionName();
    return region->getPropertyValue(FPName(KN_region_name)).getNameValue();
}

FObject* findBodyNamed(FObject* master, KvName name)
{
    for (FObject* c = kvCast<FObject>(master->getFirstChild()); c; c = c->getNextSiblingFO()) {
        if (kvCast<FORegionBody>(c) && regionNameOf(c) == name)
            return c;
    }
    return nullptr;
}

int32_t columnCountOf(FObject* region)
{
    const KvValue count = region ? region->getPropertyValue(FPName(KN_column_count)) : KvValue();
    return std::max(count.isNumeric() ? count.getIntegerValue() : 1, 1);
}

// The body viewports whose content can move: a body region that a flow fills.
bool isMovableBody(const RegionViewportArea* viewport)
{
    return kvCast<FORegionBody>(viewport->getFORegion()) && kvCast<FOFlow>(viewport->getFOFlow());
}

// Whether the region reference area's content size differs from the new master's region.
bool sizeChanged(Area* ref, FObject* master, FObject* region)
{
    KvLength width = ref->getIPDimRange().getLength();
    KvLength height = ref->getBPDimRange().getLength();
    if (ref->isVerticalText())
        std::swap(width, height);
    // The reference area stands inside the viewport's border and padding: so is the size
    // compared with.
    const float newWidth = master->getRegionContentWidth(region, true);
    const float newHeight = master->getRegionContentHeight(region, true);
    return !(std::abs(newWidth - width) <= KvLength::kTolerance) || !(std::abs(newHeight - height) <= KvLength::kTolerance);
}

} // namespace

bool FOPageSequence::reselectLastPageMaster()
{
    FContext* ctx = getFContext();
    AreaTree* tree = getAreaTree();
    Area* root = tree ? tree->getAreaRoot() : nullptr;
    if (!ctx || !root)
        return true;
    FObject* oldMaster = ctx->pages.currentPageMaster;
    FObject* newMaster = selectPageMaster(/*isBlank=*/false, /*isLast=*/true);
    if (!newMaster || newMaster == oldMaster)
        return true;
    KvPtr<Area> page(kvCast<PageViewportArea>(root->getLastChildArea()));
    Area* pageReference = page ? page->getFirstChildArea() : nullptr;
    if (!pageReference || page->getGeneratedBy() != this)
        return false;

    const KvValue orientation = newMaster->getPropertyValue(FPName(KN_reference_orientation));
    const int32_t turned = Area::normalizeOrientation(
        orientation.isNumeric() ? static_cast<int64_t>(orientation.getRealValue(orientation.isAngle() ? KU_DEG : KU_NUMBER)) : 0);
    if (turned != pageReference->getReferenceOrientation())
        return false;

    for (Area* a = pageReference->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        auto* viewport = kvCast<RegionViewportArea>(a);
        if (!viewport || !isMovableBody(viewport))
            continue;
        Area* ref = childAreaOfKind(viewport, KN_RegionReferenceArea);
        Area* main = childAreaOfKind(ref, KN_MainReferenceArea);
        Area* flowArea = flowAreaOf(main ? main->getFirstChildArea() : nullptr);
        if (!flowArea || !flowArea->getFirstChildArea())
            continue;
        // A master without a body for content already laid out would drop it with the page:
        // the page stays and a blank last page follows, as for any master that cannot take it.
        FObject* region = findBodyNamed(newMaster, regionNameOf(viewport->getFORegion()));
        if (!region)
            return false;
        if (columnCountOf(viewport->getFORegion()) != columnCountOf(region))
            return false;
        // A changed size would need the content laid out again from its start; that is left
        // to a blank last page instead.
        if (sizeChanged(ref, newMaster, region))
            return false;
    }

    // The page goes; its body content waits to move onto the page made in its place.
    --ctx->pages.repeatCount;
    --ctx->pages.pagesInSequence;
    --ctx->pages.absolutePageCount;
    --ctx->pages.currentPageNumber;
    root->removeChild(page.get());
    ctx->setCurrentPage(kvCast<PageViewportArea>(root->getLastChildArea()));
    ctx->pages.currentPageMaster = oldMaster;
    m_currentFlow = nullptr;

    Area* before = ctx->getCurrentPage();
    createPage(nullptr, /*isBlank=*/false, /*isLast=*/true);
    Area* newPage = ctx->getCurrentPage();
    Area* newReference = newPage && newPage != before ? newPage->getFirstChildArea() : nullptr;
    if (!newReference) {
        // No page was made in its place: the old page comes back as it was.
        root->appendChild(page.get());
        ctx->setCurrentPage(page.get());
        ++ctx->pages.repeatCount;
        ++ctx->pages.pagesInSequence;
        ++ctx->pages.absolutePageCount;
        ++ctx->pages.currentPageNumber;
        return true;
    }

    for (Area* a = pageReference->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        auto* viewport = kvCast<RegionViewportArea>(a);
        if (!viewport || !isMovableBody(viewport))
            continue;
        if (!findBodyNamed(newMaster, regionNameOf(viewport->getFORegion())))
            continue;
        RegionViewportArea* target = nullptr;
        for (Area* b = newReference->getFirstChildArea(); b && !target; b = b->getNextSiblingArea()) {
            auto* rv = kvCast<RegionViewportArea>(b);
            if (rv && rv->getFOFlow() == viewport->getFOFlow())
                target = rv;
        }
        KvPtr<Area> ref(childAreaOfKind(viewport, KN_RegionReferenceArea));
        if (!target || !childAreaOfKind(ref.get(), KN_MainReferenceArea))
            continue;
        if (Area* own = childAreaOfKind(target, KN_RegionReferenceArea)) {
            Area* current = ctx->getCurrentArea();
            if (current && (current == own || current->isDescendantOf(own)))
                ctx->setCurrentArea(newPage);
            ctx->removeArea(own);
        }
        target->appendChild(ref.get());
        ref->setIPDimRange(DRLengthRange(KvLength::autoLength()));
        ref->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    }
    // What stays of the old page (its other regions) leaves the id maps and pending list.
    ctx->removeArea(page.get());
    return true;
}

} // namespace DroEngine
