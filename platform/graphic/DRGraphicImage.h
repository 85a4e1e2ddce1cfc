// Loaded images. An image knows what it is and how large it is, never its pixels: the
// formatter needs only the intrinsic size, the resolution and the pages of a multi-page file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/KvError.h"
#include "common/KvLength.h"
#include "common/KvObject.h"

namespace DroGraphic {

// Image kinds (DRGraphicImage::getKind). The numbers are part of the engine's interface:
// kind 12 is the multi-page kind whose pages a paginated background walks through, and the
// kinds 9 and 11 are sized by the font they are shown with and receive its traits.
enum DRGraphicType : int32_t {
    DRGRAPHIC_NONE = 0,      // nothing readable: the broken-image placeholder
    DRGRAPHIC_PNG = 1,
    DRGRAPHIC_JPEG = 2,      // JFIF or EXIF
    DRGRAPHIC_GIF = 3,       // the first frame of an animation
    DRGRAPHIC_BMP = 4,
    // 5 to 8 and 10 are not used.
    DRGRAPHIC_SVG = 9,
    DRGRAPHIC_MATHML = 11,   // reserved: this loader reads no MathML
    DRGRAPHIC_MULTIPAGE = 12, // TIFF, whether it holds one page or several
};

// The name of a kind for messages and dumps: "PNG", "JPEG", "GIF", "BMP", "SVG", "MathML",
// "TIFF", "none".
const char* getGraphicTypeName(DRGraphicType kind) noexcept;

class DRGraphicImage : public KvRCObject {
    KV_DECLARE_TYPE(DRGraphicImage, KvRCObject, 0x5b0e7a31u)

public:
    DRGraphicType getKind() const noexcept { return m_kind; }
    // The media type of the format read ("image/png"), empty for the broken image.
    const char* getMediaType() const noexcept;
    // The source the image was loaded from as given to the loader: a path or file URI, or
    // the base URI of in-memory data and instream objects.
    const UnicodeString& getUri() const noexcept { return m_uri; }
    void setUri(const UnicodeString& uri) { m_uri = uri; }

    // The size the image asks for when nothing scales it, in points, at most kMaxImageExtent. mode is 0 (the image as
    // shown). fontSize and exSize resolve font-relative image sizes, referenceWidth and
    // referenceHeight percentages; raster images ignore them. 0 when the size is unknown.
    virtual KvLength getIntrinsicWidth(int32_t mode, KvLength fontSize, KvLength exSize,
                                       KvLength referenceWidth) const = 0;
    virtual KvLength getIntrinsicHeight(int32_t mode, KvLength fontSize, KvLength exSize,
                                        KvLength referenceHeight) const = 0;

    // Pixel size of the current page; 0 for images without pixels (SVG).
    virtual int32_t getPixelWidth() const noexcept { return 0; }
    virtual int32_t getPixelHeight() const noexcept { return 0; }
    // The resolution the size was measured with, in pixels per inch: the file's own, or the
    // loader parameters' pixel length when the file gives none.
    virtual double getResolutionX() const noexcept { return 0.0; }
    virtual double getResolutionY() const noexcept { return 0.0; }
    // The file states its resolution.
    virtual bool hasOwnResolution() const noexcept { return false; }

    // Pages of a multi-page image (1 for every other kind) and the page this image shows,
    // counted from 1.
    int32_t getPageCount() const noexcept { return m_pageCount; }
    int32_t getCurrentPage() const noexcept { return m_currentPage; }

    // Problems met while loading that did not stop it, and for the broken image the reason it
    // stands in; in the order they were found.
    const std::vector<KvError>& getErrors() const noexcept { return m_errors; }
    void addError(const KvError& error) { m_errors.push_back(error); }

protected:
    explicit DRGraphicImage(DRGraphicType kind) noexcept : m_kind(kind) {}
    void setPages(int32_t count, int32_t current) noexcept;

private:
    DRGraphicType m_kind;
    int32_t m_pageCount = 1;
    int32_t m_currentPage = 1;
    UnicodeString m_uri;
    std::vector<KvError> m_errors;
};

// A PNG, JPEG, GIF, BMP or TIFF image: pixels at a resolution.
class DRRasterImage : public DRGraphicImage {
    KV_DECLARE_TYPE(DRRasterImage, DRGraphicImage, 0x5b0e7a32u)

public:
    // dpiX and dpiY are the file's resolution, 0 when it gives none; then the fallback
    // resolution (pixels per inch of the loader parameters) measures the image. So does it
    // when the file's resolution would make the image larger than kMaxImageExtent.
    DRRasterImage(DRGraphicType kind, int32_t pixelWidth, int32_t pixelHeight, double dpiX,
                  double dpiY, double fallbackX, double fallbackY, int32_t pageCount = 1,
                  int32_t currentPage = 1) noexcept;

    KvLength getIntrinsicWidth(int32_t mode, KvLength fontSize, KvLength exSize,
                               KvLength referenceWidth) const override;
    KvLength getIntrinsicHeight(int32_t mode, KvLength fontSize, KvLength exSize,
                                KvLength referenceHeight) const override;
    int32_t getPixelWidth() const noexcept override { return m_pixelWidth; }
    int32_t getPixelHeight() const noexcept override { return m_pixelHeight; }
    double getResolutionX() const noexcept override { return m_dpiX; }
    double getResolutionY() const noexcept override { return m_dpiY; }
    bool hasOwnResolution() const noexcept override { return m_ownResolution; }

private:
    int32_t m_pixelWidth;
    int32_t m_pixelHeight;
    double m_dpiX;
    double m_dpiY;
    bool m_ownResolution;
};

// What stands in for an image that cannot be read: a 16 by 16 pixel square at the loader
// parameters' resolution, kind 0, carrying the error that says why.
class DRBrokenImage : public DRRasterImage {
    KV_DECLARE_TYPE(DRBrokenImage, DRRasterImage, 0x5b0e7a33u)

public:
    static constexpr int32_t kPixelSize = 16;
    DRBrokenImage(double pixelsPerInchX, double pixelsPerInchY) noexcept;
};

// One length of an SVG root (width or height): a number and its unit as written.
struct DRSvgLength {
    enum Unit : uint8_t { NONE, PX, PT, PC, IN, CM, MM, Q, EM, EX, PERCENT };

    double value = 0.0;
    Unit unit = NONE;
    bool given = false; // present and well-formed

    // The attribute text as SVG writes lengths; anything else, a negative length or a number
    // beyond kMaxImageExtent gives a length that is not given.
    static DRSvgLength parse(const UnicodeString& text);
};

// An SVG document, sized by the width, height and viewBox of its root element.
class DRSvgImage : public DRGraphicImage {
    KV_DECLARE_TYPE(DRSvgImage, DRGraphicImage, 0x5b0e7a34u)

public:
    // pixelWidth and pixelHeight are the lengths of one user unit (and of "px"), in points.
    DRSvgImage(const DRSvgLength& width, const DRSvgLength& height, bool hasViewBox,
               double viewBoxWidth, double viewBoxHeight, KvLength pixelWidth,
               KvLength pixelHeight) noexcept;

    // A given width (or height) resolves in its unit; a percentage against the reference
    // length (0 when that is unknown). A missing one follows from the other through the
    // viewBox's aspect ratio, else from the viewBox itself in user units, else it is 100%.
    KvLength getIntrinsicWidth(int32_t mode, KvLength fontSize, KvLength exSize,
                               KvLength referenceWidth) const override;
    KvLength getIntrinsicHeight(int32_t mode, KvLength fontSize, KvLength exSize,
                                KvLength referenceHeight) const override;

    const DRSvgLength& getWidth() const noexcept { return m_width; }
    const DRSvgLength& getHeight() const noexcept { return m_height; }
    bool hasViewBox() const noexcept { return m_hasViewBox; }

private:
    // The length in points, NaN when it cannot be resolved (a percentage of an unknown
    // reference, a length not given).
    double resolve(const DRSvgLength& length, double fontSize, double exSize, double reference,
                   double pixel) const noexcept;
    double side(bool horizontal, double fontSize, double exSize, double reference) const noexcept;

    DRSvgLength m_width;
    DRSvgLength m_height;
    bool m_hasViewBox;
    double m_viewBoxWidth;
    double m_viewBoxHeight;
    double m_pixelWidth;
    double m_pixelHeight;
};

} // namespace DroGraphic
