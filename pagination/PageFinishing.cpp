// The least forms of the steps page creation calls that belong to overflow, notes and
// floats: until those come, a page holds no notes or floats and overflowing content stays
// where it is.
#include "Area.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

bool FOPageSequence::splitOverflow(bool, bool)
{
    // The notes of the page are fitted, whatever overflow splitting does after.
    if (FContext* ctx = getFContext())
        fitMainAreaToNotes(ctx->getCurrentNormalFlowReferenceArea());
    return false;
}

bool FOPageSequence::hasContinuedNoteArea(const Area*) const
{
    return false;
}

void FOPageSequence::moveContinuedNoteAreas(Area*, Area*) {}

} // namespace DroEngine
