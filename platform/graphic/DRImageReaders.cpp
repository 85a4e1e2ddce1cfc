/*
 * Recognises image formats by their first bytes, names the known but unsupported ones for
 * messages, and holds checks shared by the readers for pixel sizes and resolutions. Detection runs
 * first; the description is meant for data it did not recognise.
 */
#include "graphic/DRImageReaders.h"

#include <cmath>
#include <cstring>

#include "common/KvLimits.h"

namespace DroGraphic {

namespace {

bool startsWith(const uint8_t* head, size_t length, const char* magic, size_t magicLength) noexcept
{
    // The length is passed in because some signatures contain zero bytes, which would end a string
    // comparison early.
    return length >= magicLength && std::memcmp(head, magic, magicLength) == 0;
}

// XML text, perhaps after a byte order mark and white space.
bool looksLikeXml(const uint8_t* head, size_t length) noexcept
{
    size_t i = 0;
    if (length >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        i = 3;
    while (i < length && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    // If white space fills all the bytes given, no '<' is seen and the data does not count as XML.
    return i < length && head[i] == '<';
}

} // namespace

DRGraphicType detectImageFormat(const uint8_t* head, size_t length) noexcept
{
    if (startsWith(head, length, "\x89PNG\r\n\x1a\n", 8))
        return DRGRAPHIC_PNG;
    if (startsWith(head, length, "\xff\xd8\xff", 3))
        return DRGRAPHIC_JPEG;
    if (startsWith(head, length, "GIF87a", 6) || startsWith(head, length, "GIF89a", 6))
        return DRGRAPHIC_GIF;
    if (startsWith(head, length, "BM", 2))
        return DRGRAPHIC_BMP;
    // Classic TIFF and BigTIFF, either byte order.
    if (startsWith(head, length, "II*\0", 4) || startsWith(head, length, "MM\0*", 4) ||
        startsWith(head, length, "II+\0", 4) || startsWith(head, length, "MM\0+", 4))
        return DRGRAPHIC_MULTIPAGE;
    // The loosest test comes last, after the exact signatures.
    if (looksLikeXml(head, length))
        return DRGRAPHIC_SVG;
    return DRGRAPHIC_NONE;
}

const char* describeUnsupportedFormat(const uint8_t* head, size_t length) noexcept
{
    if (length == 0)
        return "empty";
    if (startsWith(head, length, "%!PS", 4) || startsWith(head, length, "\xc5\xd0\xd3\xc6", 4))
        return "EPS";
    if (startsWith(head, length, "%PDF", 4))
        return "PDF";
    if (startsWith(head, length, "\x1f\x8b", 2))
        return "gzip";
    // The first four bytes alone are too common to identify EMF, so the mark at offset 40 must
    // match too, which takes at least 44 bytes.
    if (startsWith(head, length, "\x01\0\0\0", 4) && length >= 44 &&
        std::memcmp(head + 40, " EMF", 4) == 0)
        return "EMF";
    if (startsWith(head, length, "\xd7\xcd\xc6\x9a", 4))
        return "WMF";
    return "unknown";
}

DRReadResult checkImageSize(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return DRReadResult::broken("no pixels");
    if (width > kMaxImageDimension || height > kMaxImageDimension)
        return DRReadResult::tooLarge(std::to_string(width) + " x " + std::to_string(height) + " pixels");
    // Both sides are capped by now, which bounds the product.
    if (width * height > kMaxImagePixels)
        return DRReadResult::tooLarge(std::to_string(width) + " x " + std::to_string(height) + " pixels");
    return {};
}

double dpiFromPixelsPerMetre(double pixelsPerMetre) noexcept
{
    // Written as a negated comparison so that NaN is caught as well; 0.0 stands for no usable
    // resolution.
    if (!(pixelsPerMetre > 0.0) || !std::isfinite(pixelsPerMetre))
        return 0.0;
    double dpi = pixelsPerMetre * 0.0254;
    double whole = std::round(dpi);
    // Files store whole pixels per metre, so up to half a unit, 0.0127 dpi, is rounding. 96 dpi is
    // stored as 3780, which gives 96.012 and snaps back to 96; 3800 gives 96.52 and is kept.
    if (whole > 0.0 && std::fabs(dpi - whole) <= 0.5 * 0.0254 + 1e-9)
        return whole;
    return dpi;
}

} // namespace DroGraphic
