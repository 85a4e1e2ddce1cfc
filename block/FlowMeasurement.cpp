// Measurement of a flow's content: the inline extent a shrink-to-fit area narrows to.
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

// Until content is measured an area keeps the width its parent gives it.
void FlowReferenceArea::shrinkToContentWidth(KvLength) {}

} // namespace DroEngine
