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
class RegionViewportArea;

// Content size after scaling (W, H), intrinsic size (iw, ih; 0 when none) and scale factors.
struct DRGraphicSizes {
    KvLength width = 0.0f;
    KvLength height = 0.0f;
    KvLength intrinsicWidth = 0.0f;
    KvLength intrinsicHeight = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// Loads the image named by the area's FO (property sourceName: src, or background-image with
// the background-content-* properties), issues the loader's errors with the FO as their
// source, and sizes it by content-width, content-height, scaling and the allowed scales. A
// graphic that cannot be read shows the loader's broken image, a background nothing; a
// missing, empty or "none" source loads nothing. An area of a tree read from a file reloads
// silently, from local files and data URIs only. The caller keeps the result in a counted
// pointer.
KvPtr<DroGraphic::DRGraphicImage> loadGraphicImage(DRGraphicSizes& sizes, Area* area, FPName sourceName);

// For a background: whether the area's background-repeat is paginate, and the page range its
// image is to show (0: not set). An area continuing a paginated background asks for the page
// after the one its source shows (the URI and the background-image trait then name it).
bool selectGraphicPage(Area* area, UnicodeString& uri, int32_t& first, int32_t& last);

// The region viewport of the page before (or the one before it) whose paginated background
// this region continues: the one of the same flow, else of the same region name.
Area* findPaginatedRegionOnPreviousPage(RegionViewportArea* region);

// The scale an allowed-width-scale or allowed-height-scale value permits for a requested one.
float chooseAllowedScale(float requested, const KvValue& allowed);

} // namespace DroEngine
