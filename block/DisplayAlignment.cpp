// Display alignment of a flow's content in the block-progression direction.
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

// Until display alignment is built content stays at the before edge; the side floats are
// still positioned, as alignment ends with that.
void FlowReferenceArea::alignContent()
{
    adjustSideFloatIntrusion();
}

} // namespace DroEngine
