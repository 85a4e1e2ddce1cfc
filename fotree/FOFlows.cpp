/*
 * Checks the children of flows, static content and flow-map elements, reads region names, and
 * passes the walk on when a flow finishes. FOFlow::endFormatting marks its flow ended, then either
 * enters the next chained flow or sends the walk to the leaving step of the page sequence. On a
 * hand-over the context, the nearest region viewport and, if this flow was the current one, the
 * page sequence are switched to the new flow.
 */
#include "fotree/FOFlows.h"

#include "areatree/ReferenceAreas.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

bool FOFlow::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    // Markers have to lead the flow: one is accepted as the first child or directly after another
    // marker. In marker, marker, block, marker the last is refused, because the node before it is
    // a block.
    if (fo->isMarker())
        return !previous || isMarkerNode(previous);
    return fo->isBlock() || fo->isNeutral();
}

bool FOStaticContent::isValidChild(KvNode* child, KvNode*)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isBlock() || fo->isNeutral());
}

bool FlowFO::isCurrentMainFlow() const
{
    const auto* sequence = kvCast<FOPageSequence>(getParentFO());
    return sequence && sequence->getCurrentFlow() == this;
}

void FOFlow::endFormatting()
{
    auto* sequence = kvCast<FOPageSequence>(getParentFO());
    // Set before the context check, so the flow counts as ended even without a context, and before
    // the next flow is tested, so a flow chained to itself is turned down by isEnded.
    setEnded(true);
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    // Only a flow that has not run yet takes over: a chain back to an ended flow, or on to
    // static content (a mixed source list), would walk the same content again without end.
    FlowFO* next = getNextFlow();
    if (next && (next->getFOName() != KN_flow || next->isEnded()))
        next = nullptr;
    if (!next) {
        if (sequence)
            ctx->setNextFO(sequence, FOVisit::kLeaving);
        return;
    }
    ctx->pages.currentFlow = next;
    ctx->setNextFO(next, FOVisit::kEntering);
    // Searches outward from the current area and stops at the nearest region viewport; viewports
    // further out keep their flow.
    for (Area* a = ctx->getCurrentArea(); a; a = a->getParentArea()) {
        if (auto* viewport = kvCast<RegionViewportArea>(a)) {
            viewport->setFOFlow(next);
            break;
        }
    }
    // When the sequence is paginating some other flow, its current flow is left as it is.
    if (sequence && sequence->getCurrentFlow() == this)
        sequence->setCurrentFlow(next);
}

void RegionFO::startFormatting()
{
    m_regionName = getPropertyValue(FPName(KN_region_name)).getNameValue();
    // A null name counts as missing unless the subclass permits it through allowsEmptyRegionName;
    // in both cases m_regionName stays null.
    if (m_regionName.isNull() && !allowsEmptyRegionName())
        reportError(DRERR_MISSING_REQUIRED_PROPERTY, UNICODE_STRING_SIMPLE("region-name"), getNodeName());
}

bool FOFlowMap::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_flow_assignment));
}

bool FOFlowAssignment::isValidChild(KvNode* child, KvNode* previous)
{
    return isFirstThenSecond(child, previous, KvName(KN_flow_source_list), KvName(KN_flow_target_list));
}

bool FOFlowSourceList::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_flow_name_specifier));
}

bool FOFlowTargetList::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_region_name_specifier));
}

FO_PROPERTIES(FOFlow, KN_id, KN_flow_name)
FO_PROPERTIES(FOStaticContent, KN_id, KN_flow_name)
FO_PROPERTIES(FOFlowMap, KN_flow_map_name)
FO_PROPERTIES(FOFlowNameSpecifier, KN_flow_name_reference)
FO_PROPERTIES(FORegionNameSpecifier, KN_region_name_reference)

FO_PROPERTY_GROUPS(FORegionBody, BPB, MB)
FO_PROPERTIES(FORegionBody, KN_clip, KN_column_count, KN_column_gap, KN_display_align, KN_overflow, KN_region_name,
              KN_reference_orientation, KN_writing_mode)

FO_PROPERTY_GROUPS(FORegionBefore, BPB)
FO_PROPERTIES(FORegionBefore, KN_clip, KN_display_align, KN_extent, KN_overflow, KN_precedence, KN_region_name,
              KN_reference_orientation, KN_writing_mode)

FO_PROPERTY_GROUPS(FORegionAfter, BPB)
FO_PROPERTIES(FORegionAfter, KN_clip, KN_display_align, KN_extent, KN_overflow, KN_precedence, KN_region_name,
              KN_reference_orientation, KN_writing_mode)

FO_PROPERTY_GROUPS(FORegionStart, BPB)
FO_PROPERTIES(FORegionStart, KN_clip, KN_display_align, KN_extent, KN_overflow, KN_region_name,
              KN_reference_orientation, KN_writing_mode)

FO_PROPERTY_GROUPS(FORegionEnd, BPB)
FO_PROPERTIES(FORegionEnd, KN_clip, KN_display_align, KN_extent, KN_overflow, KN_region_name,
              KN_reference_orientation, KN_writing_mode)

} // namespace DroEngine
