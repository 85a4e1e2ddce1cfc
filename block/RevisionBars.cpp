// Revision bars of a flow reference area, drawn beside the content that carries change marks.
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

// Until revision bars are laid out no bar is drawn.
void FlowReferenceArea::placeRevisionBars() {}

} // namespace DroEngine
