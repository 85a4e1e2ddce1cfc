// Region steps of overflow splitting: flows still without a region on the first page, a
// column kept to the span row before it, and ids that end a column before a blank page.
#include <cmath>

#include "Area.h"
#include "areatree/FOAccess.h"
#include "areatree/ReferenceAreas.h"
#include "block/KeepStrengths.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "platform/common/KvLimits.h"

namespace DroEngine {

namespace {

// A within-page keep that is set and at least strength.
bool keptAtLeast(const Area* a, KvNameEnum property, int32_t strength)
{
    // The strength passed in can itself be kKeepAuto, so an unset keep is ruled out separately;
    // the >= test alone would accept it.
    const int32_t s = parseKeepValue(a->getTrait(FPName(property))).withinPage;
    return s != kKeepAuto && s >= strength;
}

// A keep across the boundary between the previous column's flow and this column's flow.
bool keptBoundary(const Area* previousFlow, const Area* flow, int32_t strength)
{
    int32_t depth = 0;
    // Follows the last children down, since a keep on a nested block that ends the flow also holds
    // across the boundary. A table row ends the walk, so neither its own keep nor those inside it
    // count.
    for (const Area* a = previousFlow->getLastChildNormalArea(); a && depth < kMaxXmlNestingDepth;
         a = a->getLastChildNormalArea(), ++depth) {
        if (a->getAreaName() == KN_TableRowArea)
            break;
        if (keptAtLeast(a, KN_keep_with_next, strength))
            return true;
    }
    depth = 0;
    for (const Area* a = flow->getFirstChildNormalArea(); a && a->isFirst() && depth < kMaxXmlNestingDepth;
         a = a->getFirstChildNormalArea(), ++depth) {
        if (keptAtLeast(a, KN_keep_with_previous, strength))
            return true;
    }
    return false;
}

void setAllBP(Area* a, KvLength length)
{
    a->setBPDimRange(DRLengthRange(length));
}

KvLength contentLength(const Area* a)
{
    const KvLength l = a->getContentAmount().getLength();
    return l.isNaN() ? KvLength(0.0f) : l;
}

} // namespace

// Returns the column that starts the content kept together with the given column across the row
// boundary, or null when no keep applies or nothing can be moved. That is a new column split off
// the previous row, or else the first column of the previous row or of an earlier one reached by
// recursion.
Area* FOPageSequence::splitSpanForColumnKeep(Area* column)
{
    // Each call looks at an earlier row, so the rows of the main area bound the recursion.
    Area* previous = column ? column->getPreviousSiblingArea() : nullptr;
    if (!previous || column->getColumnNumber() != 1)
        return nullptr;
    Area* flow = getFlowReferenceArea(column);
    Area* previousFlow = getFlowReferenceArea(previous);
    if (!flow || !previousFlow)
        return nullptr;
    Area* parent = column->getParentArea();
    const float limit = parent ? float(parent->getAmountLimit(nullptr)) : 0.0f;
    const float before = float(column->getPosition(DRSide::BEFORE));
    // A column that starts past the parent's limit is examined even when its own between-columns
    // keep is auto.
    const bool atLimit = !std::isnan(limit) && !std::isnan(before) && limit + KvLength::kTolerance <= before;
    if (!atLimit && MultiColumnReferenceArea::getKeepBetweenColumns(column, nullptr) == kKeepAuto)
        return nullptr;
    if (!keptBoundary(previousFlow, flow, MultiColumnReferenceArea::getKeepBetweenColumns(previous, nullptr)))
        return nullptr;

    auto* splittable = kvCast<FlowReferenceArea>(previousFlow);
    // The split is tried only when the previous row stopped at its first column and that column
    // holds nothing but its flow.
    if (previous->getColumnNumber() == 1 && splittable && previous->getFirstChildArea() == previousFlow &&
        previous->getLastChildArea() == previousFlow) {
        if (KvPtr<Area> continuation = splittable->splitAtOverflow(nullptr, true, false, false, false)) {
            // Both flows are cut to their content and refinished first, because the columns below
            // take their lengths from them.
            setAllBP(previousFlow, contentLength(previousFlow));
            setAllBP(continuation.get(), contentLength(continuation.get()));
            previousFlow->refinish();
            continuation->refinish();
            KvPtr<Area> newColumn = previous->splitArea(continuation.get());
            if (newColumn) {
                setAllBP(previous, previousFlow->getBPDimRange().getLength());
                setAllBP(newColumn.get(), continuation->getBPDimRange().getLength());
                previous->refinish();
                newColumn->refinish();
                return newColumn.get();
            }
        }
    }
    const float previousBefore = float(previous->getPosition(DRSide::BEFORE));
    // A row at position 0 cannot move as a whole, as nothing would be left above it. A NaN
    // position is treated alike.
    if (std::isnan(previousBefore) || previousBefore == 0.0f)
        return nullptr;
    Area* first = previous;
    while (first->getColumnNumber() > 1 && first->getPreviousSiblingArea())
        first = first->getPreviousSiblingArea();
    // The previous row may itself be kept to the one above. With rows A, B and C all kept, no
    // split possible and A at 0, a call for C reaches B, the inner call stops at A with null, and
    // B is returned.
    Area* earlier = splitSpanForColumnKeep(first);
    return earlier ? earlier : first;
}

// Can be true only on the first page of the sequence and while no flow is pending.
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
        // Without a flow map, a flow named for a region of this master other than region-body is
        // passed over; the region test below decides for the rest.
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
        // An unregistered area is skipped, but the walk still goes down into it.
        if (!a->hasNodeFlag(Area::kIdRegistered))
            continue;
        const KvName id = a->getID();
        // The id map may name another area for the same id; that entry is left alone.
        if (!id.isNull() && ctx->findAreaById(id) == a) {
            moveIdMapEntry(ctx, id, a, newArea);
            newArea->setNodeFlag(Area::kIdRegistered, true);
        }
    }
}

} // namespace DroEngine
