// Image loading for the area code: background images and the images of graphic areas.
#pragma once

#include "common/KvValue.h"

namespace DroGraphic {
class DRGraphicImage;
}

namespace DroEngine {

class Area;

// Loads the image a URI value (url(...) or plain text) names, resolved against the area's base-uri
// trait, at scale 1 by 1 with the job's graphic loader (a loader of its own for a tree read
// from a file). Null for an empty URI or none; a source that cannot be read gives the
// loader's broken image, and the loader's errors go to the job's error queue.
KvPtr<DroGraphic::DRGraphicImage> loadAreaImage(const Area* area, const KvValue& uri);

} // namespace DroEngine
