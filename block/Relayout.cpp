// Content that moved to another page or column: whether it must be laid out again, re-stacking
// its areas, and formatting its FOs again.
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"

namespace DroEngine {

bool FlowReferenceArea::needsIntrusionRelayout(FlowReferenceArea*)
{
    return false;
}

bool FlowReferenceArea::needsRelayout(FlowReferenceArea* area)
{
    return needsIntrusionRelayout(area);
}

bool FlowReferenceArea::relayoutContent(bool)
{
    // The moved content starts again at the top of the area.
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    if (NormalArea* lead = kvCast<NormalArea>(getFirstChildNormalArea())) {
        lead->setOffset(DRLengthRange(KvLength(0.0f)));
        AreaCursor first;
        first.initBlock(this, AreaCursor::Position::BeforeEdge).restackFrom();
    }
    return false;
}

void FlowReferenceArea::reformatContent() {}

} // namespace DroEngine
