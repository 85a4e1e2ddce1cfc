// Taking room from the main reference area when content kept with a span row does not fit.
// The row is not laid out again in the smaller room: reopening it here would drop the content
// the walk has already left.
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

void FOPageSequence::shrinkMainReferenceArea(Area* rowArea)
{
    Area* main = rowArea ? rowArea->getParentArea() : nullptr;
    if (!main || main->getAreaName() != KN_MainReferenceArea)
        return;
    const KvLength h = main->getBPDimRange().getLength();
    if (h.isNaN() || float(h) - 10.0f <= 10.0f)
        return;
    main->setBPDimRange(DRLengthRange(KvLength(float(h) - 10.0f)));
}

} // namespace DroEngine
