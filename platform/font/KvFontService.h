// Records of the font-service layer: font file types and glyph-position records.
#pragma once

#include <cstdint>

// How a registered font file is to be read. Formats of a font-face `src` list map to 10, 14
// and 15 (see DRFontManager::getFontFileType); 13 names a font installed on the system.
enum FS_FontFileType : int32_t {
    FS_FONT_AUTO = 0,       // detect from the file
    FS_FONT_TRUETYPE = 10,  // format("truetype")
    FS_FONT_LOCAL = 13,     // local(name): an installed font of that name
    FS_FONT_OPENTYPE = 14,  // format("opentype")
    FS_FONT_WOFF = 15,      // format("woff") and format("woff2")
};

// One glyph of a shaped string. Records run in text order; a glyph that covers n characters
// (UTF-16 units) is followed by n - 1 empty records, further glyphs of the same cluster count
// 0 characters, so that with one glyph per character record i lines up with character i.
// Advances and offsets are in font units.
struct GlyphIDPosition {
    static constexpr uint16_t kNoGlyph = 0xFFFF;

    uint16_t length = 0;            // characters covered (0: an empty record or a further glyph)
    uint16_t glyph = kNoGlyph;      // glyph index; kNoGlyph marks an empty record
    int32_t advance = 0;            // advance as set, kerning included once applied
    int32_t xOffset = 0;
    int32_t nominalAdvance = 0;     // advance without pair kerning
    int32_t yOffset = 0;

    GlyphIDPosition() = default;
    GlyphIDPosition(int32_t glyphID, int32_t count)
        : length(static_cast<uint16_t>(count)), glyph(static_cast<uint16_t>(glyphID)) {}

    bool isEmpty() const { return glyph == kNoGlyph; }
    friend bool operator==(const GlyphIDPosition&, const GlyphIDPosition&) = default;
};
