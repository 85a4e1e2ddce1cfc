// The finish of a line until line finishing does the rest (trailing spaces, baselines,
// alignment, bidi, numbers): the line is stacked in its flow as it is.
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

void LineArea::finish()
{
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainingReferenceArea()))
        flow->stackFinishedChild(this);
    finishLineTexts();
    Area::finish();
}

} // namespace DroEngine
