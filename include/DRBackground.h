// The background trait part of an area; its getters read the background traits of the area it
// is part of. An area carries one background layer: every layer index answers that layer.
#pragma once

#include <cstdint>

#include "common/KvColor.h"
#include "common/KvGeometry.h"
#include "common/KvName.h"
#include "common/KvObject.h"

namespace DroGraphic {
class DRGraphicImage;
}

namespace DroEngine {

class DRBackground {
public:
    // background-color when it is a colour, else transparent.
    KvColor getColor() const;
    DroGraphic::DRGraphicImage* getGraphicImage(int32_t layer = 0) const;
    void setGraphicImage(DroGraphic::DRGraphicImage* image);
    // Loads the image background-image names, sized by the background-content-* properties;
    // an image that cannot be read, or a paginated background past its image's last page,
    // leaves the area without image.
    void initGraphicImage();
    // repeat and scroll when the traits give no name.
    KvName getRepeat(int32_t layer = 0) const;
    KvName getAttachment(int32_t layer = 0) const;
    // Always padding-box: the image is clipped to and placed in the padding rectangle.
    KvName getClip(int32_t layer = 0) const;
    KvName getOrigin(int32_t layer = 0) const;
    KvRectT<KvLength> getClipRect(int32_t layer = 0) const;
    // The rectangle the image is positioned in; for table cells and rows, that of the row,
    // row group or column whose background they paint, in their own coordinates.
    KvRectT<KvLength> getOriginRect(int32_t layer = 0) const;
    // The extension content width or height when it is an absolute length; else the image's
    // intrinsic size, 0 without image. The length argument does not change the answer.
    KvLength getImageWidth(int32_t layer = 0, KvLength length = KvLength(0.0f)) const;
    KvLength getImageHeight(int32_t layer = 0, KvLength length = KvLength(0.0f)) const;
    // Percentages are of the padding box less the image; 0 for 0% and anything unreadable.
    KvLength getPositionHorizontal(int32_t layer = 0) const;
    KvLength getPositionVertical(int32_t layer = 0) const;

protected:
    DRBackground() = default;
    ~DRBackground() = default;

    uint8_t m_backgroundState = 1;

private:
    KvLength getPosition(bool horizontal) const;

    // Held here rather than as an attribute so that a saved tree never carries it.
    KvPtr<KvRCObject> m_graphicImage;
};

} // namespace DroEngine
