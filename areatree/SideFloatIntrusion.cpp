// How side floats narrow the blocks and lines beside them.
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

namespace {

bool holdsSideFloat(const Area* flow)
{
    for (const KvNode* n = flow->getFirstChild(); n; n = n->getNextSibling())
        if (n->isArea() && kvCast<SideFloatArea>(static_cast<const Area*>(static_cast<const KvElement*>(n))))
            return true;
    return false;
}

} // namespace

void Area::setIntrusionAdjustment(bool)
{
    BlockArea* self = kvCast<BlockArea>(this);
    if (!self || isInline() || getAreaName() == KN_BlockAnchorArea || (kvCast<BlockViewportArea>(this) && !isFirst()))
        return;
    const Area* flow = getContainingReferenceArea();
    if (!flow || !flow->isFlowReferenceArea())
        return;
    // Beside floats the adjustment stays as the float positioning left it.
    if (holdsSideFloat(flow))
        return;
    float start = self->getStoredIntrusionAdjustment(DRSide::START);
    float end = self->getStoredIntrusionAdjustment(DRSide::END);
    if (const BlockArea* parent = kvCast<BlockArea>(getParentArea())) {
        // A block keeps what it has; a line takes its block's pair.
        const bool blockMode = isReferenceArea();
        const float ps = parent->getStoredIntrusionAdjustment(DRSide::START);
        const float pe = parent->getStoredIntrusionAdjustment(DRSide::END);
        if (!blockMode || std::isnan(start))
            start = ps;
        if (!blockMode || std::isnan(end))
            end = pe;
    }
    self->setIntrusionAdjustments(start, end);
    setSideFloatIntrusionFlag((!std::isnan(start) && start != 0.0f) || (!std::isnan(end) && end != 0.0f));
}

} // namespace DroEngine
