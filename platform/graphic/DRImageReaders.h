// The format readers: each finds the size, resolution and pages of one image format from its
// header, without decoding pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphic/DRGraphicImage.h"
#include "graphic/DRImageInput.h"

namespace DroGraphic {

// What a reader found. dpiX and dpiY are 0 when the file gives no resolution.
struct DRImageInfo {
    DRGraphicType kind = DRGRAPHIC_NONE;
    int32_t width = 0;
    int32_t height = 0;
    double dpiX = 0.0;
    double dpiY = 0.0;
    int32_t pageCount = 1;
    int32_t page = 1;
};

struct DRReadResult {
    enum Status { OK, BROKEN, TOO_LARGE };
    Status status = OK;
    std::string detail; // why, in a few words ("unexpected end of file")

    static DRReadResult broken(std::string why) { return {BROKEN, std::move(why)}; }
    static DRReadResult tooLarge(std::string why) { return {TOO_LARGE, std::move(why)}; }
    bool ok() const noexcept { return status == OK; }
};

// The format the first bytes announce; DRGRAPHIC_SVG for anything that looks like XML text
// (the SVG reader decides), DRGRAPHIC_NONE for the rest. head holds up to 16 bytes.
DRGraphicType detectImageFormat(const uint8_t* head, size_t length) noexcept;
// For a format this loader does not read, a name for the message ("EPS", "PDF", "gzip").
const char* describeUnsupportedFormat(const uint8_t* head, size_t length) noexcept;

DRReadResult readPngInfo(DRImageInput& input, DRImageInfo& info);
DRReadResult readJpegInfo(DRImageInput& input, DRImageInfo& info);
DRReadResult readGifInfo(DRImageInput& input, DRImageInfo& info);
DRReadResult readBmpInfo(DRImageInput& input, DRImageInfo& info);
// page counts from 1; a page beyond the last reads the last.
DRReadResult readTiffInfo(DRImageInput& input, int32_t page, DRImageInfo& info);

// Dimensions within the limits against runaway headers.
DRReadResult checkImageSize(int64_t width, int64_t height);
// A resolution stored as whole pixels per metre, in pixels per inch. Converting a whole dpi to
// pixels per metre rounds by at most half a unit, so a value that close to a whole dpi is
// taken as that dpi (2835 is 72 dpi, not 72.009).
double dpiFromPixelsPerMetre(double pixelsPerMetre) noexcept;

} // namespace DroGraphic
