// The least forms of the note steps page creation calls: until continued note areas come, no
// note area waits in a continuation.
#include "Area.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

bool FOPageSequence::hasContinuedNoteArea(const Area*) const
{
    return false;
}

void FOPageSequence::moveContinuedNoteAreas(Area*, Area*) {}

} // namespace DroEngine
