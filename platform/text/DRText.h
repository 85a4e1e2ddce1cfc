// The text object of a text area: one run of text in one font, size and script, with the
// glyph substitution, kashida insertion and truncation that layout asks of it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/KvError.h"
#include "common/KvObject.h"
#include "common/KvScript.h"
#include "font/DRFont.h"
#include "font/DRStringWithGlyphInfo.h"

namespace DroText {

// What the generating FO asks of glyph substitution beyond kerning and ligatures.
struct DRGlyphSubstitutionRecord {
    uint32_t eastAsianVariant = 0;   // DroFont::DREastAsianVariant bits
    uint32_t featureTag = 0;         // one OpenType feature tag (hb tag order), 0 for none
    uint32_t featureValue = 0;
    // false: a text whose glyphs are all the character map's gets no records (measuring
    // reads such a text from its shaped run).
    bool plainRecords = true;
};

// Code of the error glyph substitution leaves when it cannot run.
inline constexpr uint16_t kTextErrorNoFont = 0x5A20;   // "No font to set the text: {0}"

class DRText {
public:
    // Kashida methods of insertKashida.
    enum KashidaMethod : int32_t {
        kKashidaEven = 0,   // spread over the joining points, the later points of the text first
    };

    DRText() = default;

    DroFont::DRFont* getFont() const { return m_font; }
    void setFont(DroFont::DRFont* font) { m_font = font; }
    float getFontSize() const { return m_size; }
    void setFontSize(float size) { m_size = size; }
    KvScript getScript() const { return m_script; }
    void setScript(KvScript script) { m_script = script; }

    // flags: the shaping flag word (DRStringWithGlyphInfo::Flag bits).
    void setText(const UnicodeString& text, uint32_t flags);
    const UnicodeString& getText() const { return m_string.getText(); }
    DroFont::DRStringWithGlyphInfo& getStringWithGlyphInfo() { return m_string; }
    const DroFont::DRStringWithGlyphInfo& getStringWithGlyphInfo() const { return m_string; }

    // Shapes string with this text's font and script: kerning and ligatures by options
    // (DroFont::DRShapeOption), the variants and feature of record, 'vert' for a vertical
    // font. Fills the string's glyph records and marks it treated. False, with error set,
    // when there is no font.
    bool glyphSubstitution(DroFont::DRStringWithGlyphInfo& string, KvError& error, uint32_t options,
                           const DRGlyphSubstitutionRecord& record) const;

    // Inserts count kashidas (U+0640) at the joining points of the text (of glyphString when
    // given, else of this text). False when none can be inserted: no joining point, no
    // kashida glyph in the font, or count below 1.
    bool insertKashida(int32_t count, DroFont::DRStringWithGlyphInfo* glyphString, int32_t method);
    // Whether insertKashida can insert anything into this text.
    bool isKashidaPossible() const;
    // Positions (UTF-16 indices) before which a kashida may go.
    static std::vector<int32_t> getKashidaPoints(const UnicodeString& text);

    // Keeps the characters [start, start + length) of from (of this text when null), with
    // their glyph records. False when start lies outside the text.
    bool truncateText(int32_t start, int32_t length, const DroFont::DRStringWithGlyphInfo* from);

    DRText clone() const { return *this; }

    // Script policies.
    // Glyphs of the script may be turned one by one (glyph-orientation): not for scripts
    // whose glyphs join, reorder or run right to left.
    static bool isGlyphOrientationPossible(KvScript script);
    // Characters of the script get Japanese automatic spacing next to ideographs: the
    // alphabets and the script of digits and punctuation.
    static bool isJAutoSpaceScript(KvScript script);
    // The script's characters are shaped on their own, needing no joiners or neighbours.
    static bool isIndependentScript(KvScript script);

private:
    DroFont::DRFont* m_font = nullptr;   // owned by the font manager
    float m_size = 0.0f;
    KvScript m_script;
    DroFont::DRStringWithGlyphInfo m_string;
};

} // namespace DroText
