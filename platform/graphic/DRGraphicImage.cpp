/*
 * Turns what was read from an image file into intrinsic sizes in points, limited to the range 0 to
 * kMaxImageExtent. Raster images settle on one resolution at construction and divide their pixels
 * by it on request. SVG images keep their root lengths as parsed and resolve them on each request,
 * because font sizes and reference lengths arrive only then. Inside the SVG code NaN stands for an
 * unknown length, and the last conversion turns whatever is still unusable into 0.
 */
#include "graphic/DRGraphicImage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "common/KvLimits.h"

namespace DroGraphic {

namespace {

// NaN fails the comparison and infinity the second test, so with a positive finite fallback the
// result can be used as a divisor.
double positiveOr(double value, double fallback) noexcept
{
    return (value > 0.0 && std::isfinite(value)) ? value : fallback;
}

// Zero counts as known: an SVG width of 0 stays 0 and is not replaced from the viewBox.
bool isKnown(double length) noexcept
{
    return std::isfinite(length) && length >= 0.0;
}

// Sizes handed out stay finite whatever the inputs were.
KvLength toExtent(double points) noexcept
{
    // Written as a negation so that NaN, for which every comparison is false, also ends as 0.
    if (!(points > 0.0))
        return KvLength(0.0f);
    return KvLength(static_cast<float>(std::min(points, kMaxImageExtent)));
}

} // namespace

const char* getGraphicTypeName(DRGraphicType kind) noexcept
{
    // Without a default label the compiler can warn when a new kind is left out; unlisted values
    // still reach the return below.
    switch (kind) {
    case DRGRAPHIC_PNG: return "PNG";
    case DRGRAPHIC_JPEG: return "JPEG";
    case DRGRAPHIC_GIF: return "GIF";
    case DRGRAPHIC_BMP: return "BMP";
    case DRGRAPHIC_SVG: return "SVG";
    case DRGRAPHIC_MATHML: return "MathML";
    case DRGRAPHIC_MULTIPAGE: return "TIFF";
    case DRGRAPHIC_NONE: break;
    }
    return "none";
}

const char* DRGraphicImage::getMediaType() const noexcept
{
    switch (m_kind) {
    case DRGRAPHIC_PNG: return "image/png";
    case DRGRAPHIC_JPEG: return "image/jpeg";
    case DRGRAPHIC_GIF: return "image/gif";
    case DRGRAPHIC_BMP: return "image/bmp";
    case DRGRAPHIC_SVG: return "image/svg+xml";
    case DRGRAPHIC_MATHML: return "application/mathml+xml";
    case DRGRAPHIC_MULTIPAGE: return "image/tiff";
    case DRGRAPHIC_NONE: break;
    }
    return "";
}

void DRGraphicImage::setPages(int32_t count, int32_t current) noexcept
{
    // The count must be settled first, since clamp needs an upper bound of at least 1. A count of
    // 0 with page 5 becomes page 1 of 1.
    m_pageCount = std::max(count, 1);
    m_currentPage = std::clamp(current, 1, m_pageCount);
}

// The file's resolution counts only when both axes are usable; if one is missing, both axes take
// the fallback, so the two are never mixed.
DRRasterImage::DRRasterImage(DRGraphicType kind, int32_t pixelWidth, int32_t pixelHeight, double dpiX,
                             double dpiY, double fallbackX, double fallbackY, int32_t pageCount,
                             int32_t currentPage) noexcept
    : DRGraphicImage(kind), m_pixelWidth(std::max(pixelWidth, 0)),
      m_pixelHeight(std::max(pixelHeight, 0)),
      m_ownResolution(dpiX > 0.0 && dpiY > 0.0 && std::isfinite(dpiX) && std::isfinite(dpiY))
{
    // A resolution so low that the image would outgrow any page is no resolution.
    if (m_ownResolution && (m_pixelWidth * 72.0 / dpiX > kMaxImageExtent ||
                            m_pixelHeight * 72.0 / dpiY > kMaxImageExtent))
        m_ownResolution = false;
    double fx = positiveOr(fallbackX, 96.0);
    double fy = positiveOr(fallbackY, 96.0);
    // Both branches give positive finite values, on which the divisions in the size getters rely.
    m_dpiX = m_ownResolution ? dpiX : fx;
    m_dpiY = m_ownResolution ? dpiY : fy;
    setPages(pageCount, currentPage);
}

KvLength DRRasterImage::getIntrinsicWidth(int32_t, KvLength, KvLength, KvLength) const
{
    // Pixels over pixels per inch give inches, at 72 points each: 300 pixels at 150 dpi are 144
    // points.
    return toExtent(m_pixelWidth * 72.0 / m_dpiX);
}

KvLength DRRasterImage::getIntrinsicHeight(int32_t, KvLength, KvLength, KvLength) const
{
    return toExtent(m_pixelHeight * 72.0 / m_dpiY);
}

// The zero resolution forces the fallback path: at 96 pixels per inch the square measures 12 by 12
// points.
DRBrokenImage::DRBrokenImage(double pixelsPerInchX, double pixelsPerInchY) noexcept
    : DRRasterImage(DRGRAPHIC_NONE, kPixelSize, kPixelSize, 0.0, 0.0, pixelsPerInchX, pixelsPerInchY)
{
}

DRSvgLength DRSvgLength::parse(const UnicodeString& text)
{
    // Stays not given until number and unit have both been accepted, so each early return reports
    // failure.
    DRSvgLength result;
    std::string s;
    text.toUTF8String(s);
    size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return result;
    size_t end = s.find_last_not_of(" \t\r\n") + 1;
    s = s.substr(begin, end - begin);

    // Number: sign, digits, optional fraction, optional exponent (SVG's number grammar).
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Digits on both sides of the point are counted together: ".5" and "5." pass, "." alone does
    // not.
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    }
    if (digits == 0)
        return result;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // Looks ahead with j so that i stays on the "e" when no exponent digits follow.
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        size_t expDigits = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') { ++j; ++expDigits; }
        // "1em" is a length in em, not an exponent.
        if (expDigits > 0)
            i = j;
    }
    double value = 0.0;
    const char* first = s.data();
    // from_chars accepts a minus sign but no leading plus.
    if (*first == '+')
        ++first;
    // Parsing ends at i, so the unit is never read as part of the number. A value out of double's
    // range comes back as an error.
    auto parsed = std::from_chars(first, s.data() + i, value);
    if (parsed.ec != std::errc() || !std::isfinite(value) || value < 0.0 || value > kMaxImageExtent)
        return result;

    // The rest must match a unit exactly, apart from case: "10PX" is accepted, "10 px" is not, as
    // the space remains in the unit.
    std::string unit = s.substr(i);
    for (char& c : unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr struct { const char* name; Unit unit; } kUnits[] = {
        {"", NONE}, {"px", PX}, {"pt", PT}, {"pc", PC}, {"in", IN}, {"cm", CM},
        {"mm", MM}, {"q", Q}, {"em", EM}, {"ex", EX}, {"%", PERCENT},
    };
    for (const auto& u : kUnits) {
        if (unit == u.name) {
            result.value = value;
            result.unit = u.unit;
            result.given = true;
            break;
        }
    }
    return result;
}

// A viewBox counts only with two positive finite sides, which keeps the ratios in side() free of
// division by zero. The default unit of 0.75 points is one pixel at 96 per inch.
DRSvgImage::DRSvgImage(const DRSvgLength& width, const DRSvgLength& height, bool hasViewBox,
                       double viewBoxWidth, double viewBoxHeight, KvLength pixelWidth,
                       KvLength pixelHeight) noexcept
    : DRGraphicImage(DRGRAPHIC_SVG), m_width(width), m_height(height),
      m_hasViewBox(hasViewBox && viewBoxWidth > 0.0 && viewBoxHeight > 0.0 &&
                   std::isfinite(viewBoxWidth) && std::isfinite(viewBoxHeight)),
      m_viewBoxWidth(viewBoxWidth), m_viewBoxHeight(viewBoxHeight),
      m_pixelWidth(positiveOr(pixelWidth.toPoints(), 0.75)),
      m_pixelHeight(positiveOr(pixelHeight.toPoints(), 0.75))
{
}

double DRSvgImage::resolve(const DRSvgLength& length, double fontSize, double exSize, double reference,
                           double pixel) const noexcept
{
    if (!length.given)
        return NAN;
    double v = length.value;
    switch (length.unit) {
    case DRSvgLength::NONE:
    case DRSvgLength::PX: return v * pixel;
    case DRSvgLength::PT: return v;
    case DRSvgLength::PC: return v * 12.0;
    case DRSvgLength::IN: return v * 72.0;
    case DRSvgLength::CM: return v * 72.0 / 2.54;
    case DRSvgLength::MM: return v * 72.0 / 25.4;
    // A Q is a quarter of a millimetre, so an inch holds 4 * 25.4 = 101.6.
    case DRSvgLength::Q: return v * 72.0 / 101.6;
    case DRSvgLength::EM: return isKnown(fontSize) ? v * fontSize : NAN;
    case DRSvgLength::EX: return isKnown(exSize) ? v * exSize : NAN;
    case DRSvgLength::PERCENT: return isKnown(reference) ? v * reference / 100.0 : NAN;
    }
    return NAN;
}

// Tries the side's own length, then the viewBox, then the reference. A given length that cannot be
// resolved, such as em without a font size, also moves on to the viewBox.
double DRSvgImage::side(bool horizontal, double fontSize, double exSize, double reference) const noexcept
{
    const DRSvgLength& own = horizontal ? m_width : m_height;
    const DRSvgLength& other = horizontal ? m_height : m_width;
    double pixel = horizontal ? m_pixelWidth : m_pixelHeight;
    double otherPixel = horizontal ? m_pixelHeight : m_pixelWidth;

    double length = resolve(own, fontSize, exSize, reference, pixel);
    if (isKnown(length))
        return length;
    if (m_hasViewBox) {
        // With a 200 by 100 viewBox, no width and a height of 50 points, the ratio is 2 and the
        // width 100 points.
        double ratio = horizontal ? m_viewBoxWidth / m_viewBoxHeight : m_viewBoxHeight / m_viewBoxWidth;
        // The other side's percentage would need the other reference, which is not known here.
        if (other.unit != DRSvgLength::PERCENT) {
            double across = resolve(other, fontSize, exSize, NAN, otherPixel);
            if (isKnown(across))
                return across * ratio;
        }
        // Neither side helped, so the viewBox is measured in user units: 200 units of 0.75 points
        // are 150 points.
        return (horizontal ? m_viewBoxWidth : m_viewBoxHeight) * pixel;
    }
    // Only an absent length takes the full reference; a given one that could not be resolved ends
    // as 0.
    if (!own.given && isKnown(reference))
        return reference;
    return 0.0;
}

KvLength DRSvgImage::getIntrinsicWidth(int32_t, KvLength fontSize, KvLength exSize,
                                       KvLength referenceWidth) const
{
    return toExtent(side(true, fontSize, exSize, referenceWidth));
}

KvLength DRSvgImage::getIntrinsicHeight(int32_t, KvLength fontSize, KvLength exSize,
                                        KvLength referenceHeight) const
{
    return toExtent(side(false, fontSize, exSize, referenceHeight));
}

} // namespace DroGraphic
