// The reference area of a region: a region other than the body draws its revision bars.
#include "areatree/ReferenceAreas.h"

#include "fotree/FOFlows.h"

namespace DroEngine {

void RegionReferenceArea::finish()
{
    FlowReferenceArea::finish();
    const Area* viewport = getParentArea();
    const RegionFO* region = viewport ? kvCast<RegionFO>(viewport->getFORegion()) : nullptr;
    if (!region || region->getRegionName() != KN_xsl_region_body)
        placeRevisionBars();
}

} // namespace DroEngine
