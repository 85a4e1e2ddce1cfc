// Line numbers of the lines stacked in a numbering flow reference area.
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

// Until line numbering is built no line-number area is made.
void FlowReferenceArea::remakeLineNumberAreas() {}

} // namespace DroEngine
