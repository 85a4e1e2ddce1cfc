// The checks of a flow map's name specifiers: a flow (a region) may be named only once in one
// flow map.
#include "fotree/FOFlows.h"

namespace DroEngine {

namespace {

KvName referenceOf(FObject* specifier, KvNameEnum property)
{
    return specifier->getPropertyValue(FPName(property)).getNameValue();
}

// Counts the earlier specifiers of the same flow map that name the same name: first the
// earlier siblings in the specifier's own list, then the matching list of every earlier
// assignment, each from its end backwards.
int32_t countEarlierNamings(FObject* specifier, KvName name, KvNameEnum listName, KvNameEnum property)
{
    int32_t count = 0;
    auto countBackwardsFrom = [&](FObject* last) {
        for (FObject* s = last; s; s = s->getPreviousSiblingFO()) {
            if (referenceOf(s, property) == name)
                ++count;
        }
    };
    countBackwardsFrom(specifier->getPreviousSiblingFO());
    FObject* list = specifier->getParentFO();
    FObject* assignment = list ? list->getParentFO() : nullptr;
    if (!assignment)
        return count;
    for (FObject* earlier = assignment->getPreviousSiblingFO(); earlier; earlier = earlier->getPreviousSiblingFO()) {
        FObject* earlierList = kvCast<FObject>(earlier->getChildNodeByName(KvName(listName)));
        if (earlierList)
            countBackwardsFrom(kvCast<FObject>(earlierList->getLastChild()));
    }
    return count;
}

void checkSpecifier(FObject* specifier, KvNameEnum listName, KvNameEnum property, DREngineErrorCode code)
{
    const KvName name = specifier->getRequiredValue(FPName(property)).getNameValue();
    if (name.isNull())
        return;
    const int32_t repeats = countEarlierNamings(specifier, name, listName, property);
    if (repeats == 0)
        return;
    FObject* list = specifier->getParentFO();
    FObject* assignment = list ? list->getParentFO() : nullptr;
    FObject* flowMap = assignment ? assignment->getParentFO() : nullptr;
    const UnicodeString mapName =
        flowMap ? flowMap->getPropertyValue(FPName(KN_flow_map_name)).getStringValue() : UnicodeString();
    for (int32_t i = 0; i < repeats; ++i)
        specifier->reportError(code, mapName, name.toString());
}

} // namespace

void FOFlowNameSpecifier::startFormatting()
{
    checkSpecifier(this, KN_flow_source_list, KN_flow_name_reference, DRERR_FLOW_MAP_SAME_FLOW_NAME);
}

void FORegionNameSpecifier::startFormatting()
{
    checkSpecifier(this, KN_flow_target_list, KN_region_name_reference, DRERR_FLOW_MAP_SAME_REGION_NAME);
}

} // namespace DroEngine
