// The record of what the graphic loader needs to know about where an image is shown: the
// requested content size, the font and reference sizes that relative image sizes resolve
// against, the length of one pixel, the colours around the image and the PDF options for
// encapsulated PostScript.
#pragma once

#include <cstdint>

#include "common/KvColor.h"
#include "common/KvLength.h"
#include "common/KvObject.h"

namespace DroGraphic {

class DRGraphicLoader;

// Who would convert encapsulated PostScript. The loader only keeps the choice: it runs no
// program to read an image.
enum EPSPROCESSOR : int32_t {
    EPSPROCESSOR_NONE = 0,
    EPSPROCESSOR_DISTILLER = 1,
    EPSPROCESSOR_GHOSTSCRIPT = 2,
};

class DROParameters {
public:
    // The length of one pixel at 96 pixels per inch, in points.
    static constexpr float kDefaultPixelLength = 0.75f;

    // Defaults: no loader, no content type, auto content size, a 12pt font, a pixel of 1/96 inch
    // and an unknown reference box.
    DROParameters() = default;
    DROParameters(DRGraphicLoader* loader, const UnicodeString& contentType, KvLength contentWidth,
                  KvLength contentHeight, KvLength fontSize, KvLength exSize, KvLength pixelWidth,
                  KvLength pixelHeight, KvLength referenceWidth, KvLength referenceHeight,
                  const KvColor& color, const KvColor& backgroundColor,
                  EPSPROCESSOR epsProcessor = EPSPROCESSOR_NONE,
                  const UnicodeString& ghostscript = UnicodeString(),
                  const UnicodeString& gsAddOptions = UnicodeString(),
                  const UnicodeString& joboptions = UnicodeString());

    // Not counted: the record lives only for the length of one load.
    DRGraphicLoader* getLoader() const noexcept { return m_loader; }
    // The content type of the graphic ("image/png", "namespace-uri:..."), empty or "auto" when
    // the document gives none.
    const UnicodeString& getContentType() const noexcept { return m_contentType; }
    KvLength getContentWidth() const noexcept { return m_contentWidth; }
    KvLength getContentHeight() const noexcept { return m_contentHeight; }
    KvLength getFontSize() const noexcept { return m_fontSize; }
    KvLength getExSize() const noexcept { return m_exSize; }
    // The length of one pixel across and down, in points; what an image without a resolution
    // of its own is measured by.
    KvLength getPixelWidth() const noexcept { return m_pixelWidth; }
    KvLength getPixelHeight() const noexcept { return m_pixelHeight; }
    // Pixels per inch from the pixel lengths; 96 when a pixel length is not a positive length.
    double getPixelsPerInchX() const noexcept;
    double getPixelsPerInchY() const noexcept;
    KvLength getReferenceWidth() const noexcept { return m_referenceWidth; }
    KvLength getReferenceHeight() const noexcept { return m_referenceHeight; }
    const KvColor& getColor() const noexcept { return m_color; }
    const KvColor& getBackgroundColor() const noexcept { return m_backgroundColor; }
    EPSPROCESSOR getEPSProcessor() const noexcept { return m_epsProcessor; }
    const UnicodeString& getGhostscript() const noexcept { return m_ghostscript; }
    const UnicodeString& getGsAddOptions() const noexcept { return m_gsAddOptions; }
    const UnicodeString& getJoboptions() const noexcept { return m_joboptions; }

    // Where an instream object stands in the document, for the errors of its image; -1 when
    // unknown.
    void setSourceLineNumber(int32_t line) noexcept { m_line = line; }
    void setSourceColumnNumber(int32_t column) noexcept { m_column = column; }
    int32_t getSourceLineNumber() const noexcept { return m_line; }
    int32_t getSourceColumnNumber() const noexcept { return m_column; }

private:
    DRGraphicLoader* m_loader = nullptr;
    UnicodeString m_contentType;
    KvLength m_contentWidth = KvLength::autoLength();
    KvLength m_contentHeight = KvLength::autoLength();
    KvLength m_fontSize = 12.0f;
    KvLength m_exSize = 6.0f;
    KvLength m_pixelWidth = kDefaultPixelLength;
    KvLength m_pixelHeight = kDefaultPixelLength;
    KvLength m_referenceWidth = KvLength::autoLength();
    KvLength m_referenceHeight = KvLength::autoLength();
    KvColor m_color;
    KvColor m_backgroundColor;
    EPSPROCESSOR m_epsProcessor = EPSPROCESSOR_NONE;
    UnicodeString m_ghostscript;
    UnicodeString m_gsAddOptions;
    UnicodeString m_joboptions;
    int32_t m_line = -1;
    int32_t m_column = -1;
};

} // namespace DroGraphic
