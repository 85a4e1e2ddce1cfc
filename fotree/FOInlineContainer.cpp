// fo:inline-container: an inline viewport holding a flow reference area, with the overflow
// policies of a block container for the content that does not fit.
#include "Area.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/AreaHooks.h"
#include "fotree/FOInlines.h"

namespace DroEngine {

void FOInlineContainer::startFormatting()
{
    FContext* ctx = getFContext();
    Area* parent = ctx ? ctx->getCurrentArea() : nullptr;
    if (!parent)
        return;
    KvPtr<Area> viewport = createArea(KvName(KN_InlineViewportArea), parent);
    if (!viewport)
        return;
    viewport->setNodeFlag(Area::kUnbreakable, true);
    ctx->beginArea(viewport.get());
    KvPtr<Area> flow = createArea(KvName(KN_FlowReferenceArea), viewport.get());
    if (!flow)
        return;
    ctx->beginArea(flow.get());
    if (!flow->getIPDimRange().getLength().isNaN())
        return;
    // Without a width of its own the container takes its line's, held within its own range.
    KvLength available = KvLength::autoLength();
    // With the axes swapped, the flow's inline direction runs along the block direction outside,
    // so the line's width is no measure for it and the limit of the enclosing reference area is
    // taken.
    if (flow->isBpIpSwapped()) {
        if (Area* reference = viewport->getContainingReferenceArea())
            available = reference->getAmountLimit(viewport.get());
    } else if (Area* line = viewport->getContainingLineArea()) {
        available = line->getIPDimRange().getLength();
    }
    DRLengthRange range(available);
    // If the line offers 300 and the container's own maximum is 200, the flow gets 200.
    range.limitMinMaxValue(flow->storedIPDimRange());
    flow->setIPDimRange(range);
}

void FOInlineContainer::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    auto* flow = kvCast<FlowReferenceArea>(closeOwnAreas(ctx, this));
    if (!flow)
        return;
    const float extent = flow->getBPDimRange().getLength();
    // The test is a negated greater-than because comparisons with NaN are false: an automatic
    // extent leaves here, where a plain less-or-equal would let it through to the overflow
    // policies.
    const float natural = flow->getContentAmount().getMinimum();
    // An automatic extent (NaN) never overflows.
    if (!(natural > extent + KvLength::kTolerance))
        return;
    switch (static_cast<KvNameEnum>(getOverflow())) {
    case KN_error_if_overflow:
        reportAreaOverflow(this, flow);
        return;
    case KN_replace:
        flow->relayoutLinesToFit();
        return;
    case KN_condense: {
        float total = 0.0f, pastLimit = 0.0f, largest = 0.0f;
        flow->measureLines(total, pastLimit, largest);
        // The fit state lives in the FO, so it outlasts the areas that a restart lays out anew. A
        // lastTotal of 0 marks the first pass. If that pass measures 120, a second one at 110 may
        // condense again, but one that still measures 120 ends the attempts.
        ContainerFitState& s = m_fitState;
        const bool shrinking = s.lastTotal == 0.0f || total < s.lastTotal - KvLength::kTolerance;
        if (total > 0.0f && pastLimit < total && shrinking && s.attempts < kMaxCondenseAttempts) {
            s.lastTotal = total;
            Area* viewport = flow->getParentArea();
            if (flow->condenseToFit(total, pastLimit) != 0 && viewport && viewport->getParentArea()) {
                ++s.attempts;
                restartCondensed(ctx, this, viewport, nullptr);
                return;
            }
        }
        // Condensing has gone as far as it can: the overrides are dropped and the counters
        // cleared, so a later layout of this FO starts from its own values.
        clearOverrideValues();
        s.lastTotal = 0.0f;
        s.attempts = 0;
        return;
    }
    default:
        return;
    }
}

} // namespace DroEngine
