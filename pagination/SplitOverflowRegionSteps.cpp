// The region steps overflow splitting calls, in their least form for pages without spans:
// no span to move with a column, no trailing ids to carry to a blank page.
#include <algorithm>

#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

Area* FOPageSequence::splitSpanForColumnKeep(Area*)
{
    return nullptr;
}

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
