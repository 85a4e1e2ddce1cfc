// The before-float reference area of a region body: made when the first before-float of a
// page needs it, just before the region's main reference area.
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

Area* FOPageSequence::formatBeforeFloatSeparator(Area* normalFlow)
{
    Area* main = normalFlow ? kvCast<Area>(normalFlow->getAncestorByName(KvName(KN_MainReferenceArea))) : nullptr;
    Area* region = main ? main->getParentArea() : nullptr;
    if (!region)
        return nullptr;
    KvPtr<Area> floats = createArea(KvName(KN_BeforeFloatReferenceArea), nullptr);
    if (!floats)
        return nullptr;
    region->insertBefore(floats.get(), main);
    // The separator's static content is laid out here once before-floats are placed on the
    // page; until then the area holds the floats alone.
    return floats.get();
}

} // namespace DroEngine
