// The master-name map of the layout master set and the lookups that page sequences make in it.
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

void FOLayoutMasterSet::startFormatting()
{
    // Names left from an earlier run would make the same masters count as duplicates below.
    m_masterNameMap.clear();
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        // Flow maps carry no master-name; they are found by findFlowMap instead.
        if (!kvCast<PageMasterFO>(child))
            continue;
        const KvName name = child->getRequiredValue(FPName(KN_master_name)).getNameValue();
        if (name.isNull())
            continue;
        // emplace keeps the entry already there: of two masters named "a", the first child stays
        // in the map and the second is only reported.
        if (!m_masterNameMap.emplace(name, child).second)
            child->reportError(DRERR_DUPLICATE_NAME, UNICODE_STRING_SIMPLE("master-name"), name.toString());
    }
}

// Null names are never stored, so a null name gives nullptr just as an unknown one does.
FObject* FOLayoutMasterSet::findMaster(KvName name) const
{
    const auto it = m_masterNameMap.find(name);
    return it == m_masterNameMap.end() ? nullptr : it->second;
}

FObject* FOLayoutMasterSet::findFlowMap(KvName name) const
{
    // The page sequence passes a null name when it has no flow map reference; it must not match a
    // flow map that has no name itself.
    if (name.isNull())
        return nullptr;
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        if (child->getFOName() == KN_flow_map &&
            child->getPropertyValue(FPName(KN_flow_map_name)).getNameValue() == name)
            return child;
    }
    return nullptr;
}

FObject* FOSimplePageMaster::findRegion(KvName name) const
{
    for (FObject* child = kvCast<FObject>(getFirstChild()); child; child = child->getNextSiblingFO()) {
        const RegionFO* region = kvCast<RegionFO>(child);
        // Returns child because region is a pointer to const.
        if (region && region->getRegionName() == name)
            return child;
    }
    return nullptr;
}

} // namespace DroEngine
