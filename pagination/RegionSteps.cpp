// Region steps of overflow splitting: flows still without a region on the first page, a
// column kept to the span row before it, and ids that end a column before a blank page.
#include <cmath>

#include "Area.h"
#include "areatree/FOAccess.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "platform/common/KvLimits.h"

namespace DroEngine {

bool FOPageSequence::hasUnplacedFlow()
{
    FContext* ctx = getFContext();
    if (!ctx || ctx->pages.pagesInSequence != 1 || m_pendingFlow)
        return false;
    FObject* master = ctx->pages.currentPageMaster;
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        auto* flow = kvCast<FOFlow>(child);
        if (!flow || flow == ctx->pages.currentFlow || flow->isEnded() ||
            flow->hasNodeFlag(FOFlag::beingFormatted) || flow->hasNodeFlag(FOFlag::formatted))
            continue;
        if (!m_flowMap) {
            const KvName name = flow->getPropertyValue(FPName(KN_flow_name)).getNameValue();
            FObject* region = findRegionByName(name, master);
            if (region && region->getFOName() != KN_region_body)
                continue;
        }
        bool placed = false;
        for (FObject* r = master ? kvCast<FObject>(master->getFirstChild()) : nullptr; r && !placed;
             r = r->getNextSiblingFO()) {
            if (auto* region = kvCast<RegionFO>(r))
                placed = findFlowForRegion(region) == flow;
        }
        if (!placed)
            return true;
    }
    return false;
}

void FOPageSequence::transferTrailingIds(Area* newArea, Area* container)
{
    FContext* ctx = getFContext();
    if (!ctx || !newArea || !container)
        return;
    Area* flow = container->getLastChildArea();
    while (flow && !kvCast<NormalFlowReferenceArea>(flow))
        flow = flow->getPreviousSiblingArea();
    if (!flow)
        return;
    int32_t depth = 0;
    for (Area* a = flow->getLastChildNormalArea(); a && depth < kMaxXmlNestingDepth; a = a->getLastChildNormalArea(), ++depth) {
        if (!a->hasNodeFlag(Area::kIdRegistered))
            continue;
        const KvName id = a->getID();
        if (!id.isNull() && ctx->findAreaById(id) == a) {
            moveIdMapEntry(ctx, id, a, newArea);
            newArea->setNodeFlag(Area::kIdRegistered, true);
        }
    }
}

} // namespace DroEngine
