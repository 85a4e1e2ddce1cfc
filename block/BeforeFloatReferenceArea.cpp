// The before-float area of a page: it measures exactly the floats stacked in it, so that the
// region body below it gets everything the floats leave.
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"

namespace DroEngine {

void BeforeFloatReferenceArea::refinish()
{
    if (NormalArea* first = kvCast<BeforeFloatArea>(getFirstChildArea())) {
        first->setOffset(DRLengthRange(KvLength(0.0f)));
        AreaCursor start;
        start.initBlock(this, AreaCursor::Position::BeforeEdge).restackFrom();
    } else {
        setRunningContentAmount(DRLengthRange(KvLength(0.0f)));
    }
    setBPDimRange(getRunningContentAmount());
    Area::refinish();
}

void BeforeFloatReferenceArea::finish()
{
    refinish();
    FlowReferenceArea::finish();
}

int32_t BeforeFloatReferenceArea::getPageNumber() const
{
    const Area* parent = getParentArea();
    if (!parent)
        return 0;
    const Area* previous = getPreviousSiblingArea();
    const bool follows = previous && previous->getAreaName() == getAreaName();
    return parent->getPageNumber() + (follows ? 1 : 0);
}

int32_t BeforeFloatReferenceArea::getAbsPageNumber() const
{
    const Area* parent = getParentArea();
    if (!parent)
        return 0;
    const Area* previous = getPreviousSiblingArea();
    const bool follows = previous && previous->getAreaName() == getAreaName();
    return parent->getAbsPageNumber() + (follows ? 1 : 0);
}

} // namespace DroEngine
