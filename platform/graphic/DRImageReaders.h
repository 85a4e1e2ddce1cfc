// The format readers: each finds the size, resolution and pages of one image format from its
// header, without decoding pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/KvName.h"
#include "graphic/DRGraphicImage.h"
#include "graphic/DRImageInput.h"

class KvElement;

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

// The root element of an XML image: its name and the attributes that size it.
struct DRXmlImageRoot {
    KvName namespaceUri;
    KvName localName;
    UnicodeString width;
    UnicodeString height;
    UnicodeString viewBox;
    bool hasWidth = false;
    bool hasHeight = false;
    bool hasViewBox = false;

    // DRGRAPHIC_SVG for an svg root in the SVG namespace or in none, DRGRAPHIC_MATHML for a
    // MathML math root, DRGRAPHIC_NONE for anything else.
    DRGraphicType getKind() const noexcept;
};

// Reads XML with the engine's parser up to the start tag of the document element, and no
// further. Not well-formed text up to there is broken.
DRReadResult readXmlImageRoot(DRImageInput& input, DRXmlImageRoot& root);
// The same from an element of a document already parsed (an instream object).
void readXmlImageRoot(const KvElement& element, DRXmlImageRoot& root);
// The width and height of an SVG viewBox ("min-x min-y width height", separated by white
// space and/or commas); false unless four numbers with a positive width and height.
bool parseViewBox(const UnicodeString& text, double& width, double& height);

// Dimensions within the limits against runaway headers.
DRReadResult checkImageSize(int64_t width, int64_t height);
// A resolution stored as whole pixels per metre, in pixels per inch. Converting a whole dpi to
// pixels per metre rounds by at most half a unit, so a value that close to a whole dpi is
// taken as that dpi (2835 is 72 dpi, not 72.009).
double dpiFromPixelsPerMetre(double pixelsPerMetre) noexcept;

} // namespace DroGraphic
