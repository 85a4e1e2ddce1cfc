// Inline viewports: their dimensions from the FO.
#include "DRBackground.h"
#include "areatree/NormalAreas.h"

namespace DroEngine {

void InlineViewportArea::begin()
{
    InlineArea::begin();
    // Graphic viewports size themselves from their image.
    if (getAreaName() != KN_InlineViewportArea)
        return;
    readViewportDimensions(this);
    // A background loaded before the dimensions were read is sized again.
    if (!hasNodeFlag(kBPDimensionGiven) && !hasNodeFlag(kIPDimensionGiven))
        return;
    if (DRBackground* background = getBackground(); background && background->getGraphicImage())
        background->initGraphicImage();
}

} // namespace DroEngine
