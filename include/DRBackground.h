// The background trait part of an area; its getters read the background traits of the area it
// is part of.
#pragma once

#include <cstdint>

#include "common/KvObject.h"

namespace DroGraphic {
class DRGraphicImage;
}

namespace DroEngine {

class DRBackground {
public:
    // An area carries one background layer: every layer index answers the same image.
    DroGraphic::DRGraphicImage* getGraphicImage(int32_t layer = 0) const;
    void setGraphicImage(DroGraphic::DRGraphicImage* image);
    // Loads the image background-image names, at scale 1 by 1; a failed load keeps the
    // loader's broken image. Nothing happens when the trait names no image.
    void initGraphicImage();

protected:
    DRBackground() = default;
    ~DRBackground() = default;

    uint8_t m_backgroundState = 1;

private:
    // Held here rather than as an attribute so that a saved tree never carries it.
    KvPtr<KvRCObject> m_graphicImage;
};

} // namespace DroEngine
