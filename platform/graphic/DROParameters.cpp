/*
 * Keeps the settings of one load as they were given and works out pixel densities from them on
 * request. Both density getters pass their stored pixel length to one helper, which falls back to
 * a default for an unusable length, so the result is always positive.
 */
#include "graphic/DROParameters.h"

#include <cmath>

namespace DroGraphic {

namespace {

double pixelsPerInch(KvLength pixel)
{
    float points = pixel.toPoints();
    // The negated test also catches NaN, which a plain "points <= 0" would let through to the
    // division. The fallback is 72 / 0.75 = 96.
    if (!(points > 0.0f) || !std::isfinite(points))
        return 72.0 / DROParameters::kDefaultPixelLength;
    // An inch has 72 points: a pixel of 0.5 points gives 144.
    return 72.0 / points;
}

} // namespace

// The source line and column are not taken here; they stay -1 until their setters are called.
DROParameters::DROParameters(DRGraphicLoader* loader, const UnicodeString& contentType,
                             KvLength contentWidth, KvLength contentHeight, KvLength fontSize,
                             KvLength exSize, KvLength pixelWidth, KvLength pixelHeight,
                             KvLength referenceWidth, KvLength referenceHeight, const KvColor& color,
                             const KvColor& backgroundColor, EPSPROCESSOR epsProcessor,
                             const UnicodeString& ghostscript, const UnicodeString& gsAddOptions,
                             const UnicodeString& joboptions)
    : m_loader(loader), m_contentType(contentType), m_contentWidth(contentWidth),
      m_contentHeight(contentHeight), m_fontSize(fontSize), m_exSize(exSize),
      m_pixelWidth(pixelWidth), m_pixelHeight(pixelHeight), m_referenceWidth(referenceWidth),
      m_referenceHeight(referenceHeight), m_color(color), m_backgroundColor(backgroundColor),
      m_epsProcessor(epsProcessor), m_ghostscript(ghostscript), m_gsAddOptions(gsAddOptions),
      m_joboptions(joboptions)
{
}

double DROParameters::getPixelsPerInchX() const noexcept
{
    return pixelsPerInch(m_pixelWidth);
}

double DROParameters::getPixelsPerInchY() const noexcept
{
    return pixelsPerInch(m_pixelHeight);
}

} // namespace DroGraphic
