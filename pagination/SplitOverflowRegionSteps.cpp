// Taking room from the main reference area when content kept with a span row does not fit:
// the main area gives up 10pt and a row holding content is laid out again in the smaller room,
// so that the kept content and the span's end move on together.
#include <cmath>
#include <limits>

#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

constexpr float kShrinkStep = 10.0f;

bool holdsContent(Area* row)
{
    Area* flow = getFlowReferenceArea(row);
    if (!flow)
        return false;
    const float amount = float(flow->getContentAmount().getLength());
    return !std::isnan(amount) && std::abs(amount) > KvLength::kTolerance;
}

// The row laid out again: one with content two places before rowArea or earlier, else the
// first with content from the top; rowArea itself only when it is not a span.
Area* findShrinkTarget(Area* main, Area* rowArea)
{
    Area* previous = rowArea->getPreviousSiblingArea();
    for (Area* a = previous ? previous->getPreviousSiblingArea() : nullptr; a; a = a->getPreviousSiblingArea())
        if (holdsContent(a))
            return a;
    for (Area* a = main->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (a == rowArea)
            return kvCast<SpanReferenceArea>(rowArea) ? nullptr : rowArea;
        if (holdsContent(a))
            return a;
    }
    return nullptr;
}

} // namespace

void FOPageSequence::shrinkMainReferenceArea(Area* rowArea)
{
    auto* main = rowArea ? kvCast<MainReferenceArea>(rowArea->getParentArea()) : nullptr;
    FContext* ctx = getFContext();
    if (!main || !ctx || main->getShrinkCount() >= kMaxMainAreaShrinks)
        return;
    Area* target = findShrinkTarget(main, rowArea);
    Area* nf = target ? getFlowReferenceArea(target) : nullptr;
    if (!nf || nf->getAreaName() != KN_NormalFlowReferenceArea)
        return;
    const float h = float(main->getBPDimRange().getLength());
    if (std::isnan(h) || h - kShrinkStep <= kShrinkStep)
        return;
    // Content taller than the whole main area overflows on any page: room taken above it
    // would only squeeze the page, never let the kept content fit.
    Area* kept = getFlowReferenceArea(rowArea);
    const float keptAmount = kept ? float(kept->getContentAmount().getLength()) : 0.0f;
    if (!std::isnan(keptAmount) && keptAmount > h + main->getShrinkAmount() + KvLength::kTolerance)
        return;
    // Kept on the area: refits to the notes recompute its length and must not give it back.
    main->addShrink(kShrinkStep);
    main->setBPDimRange(DRLengthRange(KvLength(h - kShrinkStep)));
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    target->setBPDimRange(DRLengthRange(KvLength(nan)));
    nf->setBPDimRange(DRLengthRange(KvLength(nan)));
    nf->setOverflowed(false);
    ctx->openContinuedAreas(nf);
}

} // namespace DroEngine
