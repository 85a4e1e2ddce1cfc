// Side floats of a flow reference area: their positions and how far they reach.
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

// Until side floats are positioned they stay where they were made.
void FlowReferenceArea::adjustSideFloatIntrusion() {}

KvLength FlowReferenceArea::getSideFloatOverhang(const Area*, bool) const
{
    return KvLength(0.0f);
}

} // namespace DroEngine
