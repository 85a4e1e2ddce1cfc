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

void InlineViewportArea::finish()
{
    if (LineArea* line = kvCast<LineArea>(getContainingLineArea()))
        line->addInlineContentWidth(this);
    InlineArea::finish();
}

} // namespace DroEngine
