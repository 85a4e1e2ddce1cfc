// Inline viewports: their dimensions from the FO.
#include "areatree/NormalAreas.h"

namespace DroEngine {

void InlineViewportArea::begin()
{
    InlineArea::begin();
    // Graphic viewports size themselves from their image.
    if (getAreaName() == KN_InlineViewportArea)
        readViewportDimensions(this);
}

} // namespace DroEngine
