// Loading the image of a graphic area and the size it is shown at.
#pragma once

#include "common/KvLength.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

namespace DroGraphic {
class DRGraphicImage;
}

namespace DroEngine {

class Area;

// Content size after scaling (W, H), intrinsic size (iw, ih; 0 when none) and scale factors.
struct DRGraphicSizes {
    KvLength width = 0.0f;
    KvLength height = 0.0f;
    KvLength intrinsicWidth = 0.0f;
    KvLength intrinsicHeight = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// Loads the image named by the area's FO (property sourceName), issues the loader's errors
// with the FO as their source, and sizes it by content-width, content-height, scaling and the
// allowed scales. A graphic that cannot be read shows the loader's broken image; a missing,
// empty or "none" source loads nothing. The caller keeps the result in a counted pointer.
KvPtr<DroGraphic::DRGraphicImage> loadGraphicImage(DRGraphicSizes& sizes, Area* area, FPName sourceName);

// The scale an allowed-width-scale or allowed-height-scale value permits for a requested one.
float chooseAllowedScale(float requested, const KvValue& allowed);

} // namespace DroEngine
