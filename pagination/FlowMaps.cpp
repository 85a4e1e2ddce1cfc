// Which flow fills which region: by flow-name against region-name, or through the page
// sequence's flow map, whose target lists chain regions and source lists chain flows.
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "pagination/SubtreeSearch.h"

namespace DroEngine {

namespace {

bool isSideRegionName(KvName name)
{
    return name == KN_xsl_region_before || name == KN_xsl_region_after || name == KN_xsl_region_start ||
           name == KN_xsl_region_end;
}

KvName nameOf(FObject* fo, KvNameEnum property)
{
    return fo->getPropertyValue(FPName(property)).getNameValue();
}

// The children of a list that are specifiers of the element name, in order.
template <class Visit>
void forEachSpecifier(FObject* list, KvNameEnum element, Visit visit)
{
    for (FObject* s = kvCast<FObject>(list->getFirstChild()); s && s->getFOName() == element;
         s = s->getNextSiblingFO()) {
        if (!visit(s))
            return;
    }
}

RegionFO* regionNamedBy(FOSimplePageMaster* master, FObject* specifier)
{
    return master ? kvCast<RegionFO>(master->findRegion(nameOf(specifier, KN_region_name_reference))) : nullptr;
}

// Chains the regions of the target list around the matching specifier, in list order.
void linkTargetList(FOSimplePageMaster* master, FObject* matching, RegionFO* region)
{
    RegionFO* reached = region;
    for (FObject* s = matching->getPreviousSiblingFO(); s; s = s->getPreviousSiblingFO()) {
        RegionFO* r = regionNamedBy(master, s);
        if (!r || r == reached)
            continue;
        r->setNextRegion(reached);
        reached->setPreviousRegion(r);
        reached = r;
    }
    reached = region;
    for (FObject* s = matching->getNextSiblingFO(); s; s = s->getNextSiblingFO()) {
        RegionFO* r = regionNamedBy(master, s);
        if (!r || r == reached)
            continue;
        reached->setNextRegion(r);
        r->setPreviousRegion(reached);
        reached = r;
    }
}

} // namespace

FObject* FOPageSequence::findFlowByName(KvName name) const
{
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        if (!kvCast<FlowFO>(child))
            continue;
        const KvName flowName = nameOf(child, KN_flow_name);
        if (flowName == name)
            return child;
        // Static content comes before the flows, so a side region's default name finds
        // nothing past the first flow.
        if (child->getFOName() == KN_flow && isSideRegionName(name))
            return nullptr;
    }
    return nullptr;
}

FlowFO* FOPageSequence::findFlowForRegion(RegionFO* region)
{
    if (!region)
        return nullptr;
    const KvName name = region->getRegionName();
    if (m_flowMap && !name.isNull()) {
        FObject* sourceList = nullptr;
        FObject* matching = nullptr;
        for (FObject* assignment = kvCast<FObject>(m_flowMap->getFirstChild());
             assignment && assignment->getFOName() == KN_flow_assignment && !matching;
             assignment = assignment->getNextSiblingFO()) {
            FObject* sources = kvCast<FObject>(assignment->getChildNodeByName(KvName(KN_flow_source_list)));
            FObject* targets = kvCast<FObject>(assignment->getChildNodeByName(KvName(KN_flow_target_list)));
            if (!sources || !targets)
                continue;
            forEachSpecifier(targets, KN_region_name_specifier, [&](FObject* s) {
                if (nameOf(s, KN_region_name_reference) != name)
                    return true;
                matching = s;
                sourceList = sources;
                return false;
            });
        }
        if (matching) {
            linkTargetList(kvCast<FOSimplePageMaster>(region->getParentFO()), matching, region);
            // A later region of the list is reached from the region before it on the page.
            if (region->getPreviousRegion())
                return nullptr;
            return flowsOfSourceList(sourceList);
        }
    }
    return kvCast<FlowFO>(findFlowByName(name));
}

FlowFO* FOPageSequence::flowsOfSourceList(FObject* sourceList)
{
    const UnicodeString mapName = m_flowMap->getPropertyValue(FPName(KN_flow_map_name)).getStringValue();
    FObject* firstSpecifier = kvCast<FObject>(sourceList->getFirstChild());
    if (!firstSpecifier || firstSpecifier->getFOName() != KN_flow_name_specifier)
        return nullptr;
    const KvName firstName = nameOf(firstSpecifier, KN_flow_name_reference);
    FlowFO* first = kvCast<FlowFO>(findFlowByName(firstName));
    FObject* second = firstSpecifier->getNextSiblingFO();
    if (!second || second->getFOName() != KN_flow_name_specifier)
        return first;
    if (!first) {
        reportError(DRERR_FLOW_MAP_FLOW_NAME_NOT_FOUND, mapName, firstName.toString());
        return nullptr;
    }
    FlowFO* tail = first;
    for (FObject* s = second; s && s->getFOName() == KN_flow_name_specifier; s = s->getNextSiblingFO()) {
        FlowFO* g = kvCast<FlowFO>(findFlowByName(nameOf(s, KN_flow_name_reference)));
        if (!g || g == tail)
            continue;
        // The same source list is resolved again on every page: link (and report) once.
        if (tail->getNextFlow() != g) {
            if (g->getFOName() != first->getFOName())
                reportError(DRERR_FLOW_MAP_MIXED_FLOWS, mapName);
            tail->setNextFlow(g);
            g->setPreviousFlow(tail);
        }
        tail = g;
    }
    return first;
}

FObject* FOPageSequence::findRegionByName(KvName name, FObject* root) const
{
    return findRegionByName(name, root, 0);
}

FObject* FOPageSequence::findRegionByName(KvName name, FObject* root, int32_t depth) const
{
    // Masters refer to masters; a reference cycle must not recurse without end.
    if (!root || depth > 8)
        return nullptr;
    auto* masters = kvCast<FOLayoutMasterSet>(getFOLayoutMasterSet());
    const FPName regionName(KN_region_name);
    const FPName reference(KN_master_reference);
    FObject* found = nullptr;
    findFOInSubtree(root, [&](FObject* fo) {
        if (fo->isApplicableProperty(regionName)) {
            if (fo->getPropertyValue(regionName).getNameValue() == name)
                found = fo;
        } else if (masters && fo->isApplicableProperty(reference)) {
            found = findRegionByName(name, masters->findMaster(nameOf(fo, KN_master_reference)), depth + 1);
        }
        return found != nullptr;
    });
    return found;
}

} // namespace DroEngine
