#include "areatree/NormalAreas.h"

namespace DroEngine {

LineArea* LineArea::breakLine(bool, int32_t)
{
    // Finding the break position comes with line layout; until then a line never breaks.
    return nullptr;
}

} // namespace DroEngine
