// A run's text together with its shaped glyph records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/uscript.h>

#include "common/KvObject.h"
#include "common/KvScript.h"
#include "font/KvFontService.h"

namespace DroFont {

class DRFont;
struct DRShapedRun;

class DRStringWithGlyphInfo {
public:
    // Bits of the flag word given with a text (the text area's shaping flags).
    enum Flag : uint32_t {
        kPreserveSoftHyphen = 1u << 0,
        kLayoutFeatures = 1u << 1,      // the OpenType layout of the font may be used
        kRightToLeft = 1u << 3,
        kJoinerBefore = 1u << 4,        // a zero-width joiner precedes the run
        kJoinerAfter = 1u << 5,
        kNonJoinerBefore = 1u << 6,
        kNonJoinerAfter = 1u << 7,
        kKeepJoinersInReplacedText = 1u << 14,
    };
    // Construction modes: 0 the text as given, 1 soft hyphens preserved, 2 plain text for
    // display (finished at once: soft hyphens and joiners dropped, controls as spaces).
    enum Mode : int32_t { kModeSource = 0, kModePreserveSoftHyphen = 1, kModePlain = 2 };

    DRStringWithGlyphInfo() = default;
    explicit DRStringWithGlyphInfo(const UnicodeString& text, int32_t mode = kModeSource,
                                   const DRFont* font = nullptr);

    // A new text drops the glyph records, the treated mark and the finished state.
    void setText(const UnicodeString& text, uint32_t flags);
    void setText(const UnicodeString& text) { setText(text, m_flags); }
    // The finished text once finished, else the source text.
    const UnicodeString& getText() const { return m_finished ? m_finishedText : m_text; }
    const UnicodeString& getSourceText() const { return m_text; }
    // The text the glyphs stand for: the source without the invisible controls that shaping
    // drops (soft hyphens unless preserved; joiners unless kept for the script).
    UnicodeString getReplacedText() const;
    int32_t length() const { return m_text.length(); }
    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }

    // Glyph records (see GlyphIDPosition for their layout).
    bool hasGlyphIDInfo() const { return !m_glyphs.empty(); }
    const std::vector<GlyphIDPosition>& getGlyphIDInfo() const { return m_glyphs; }
    // Replaces the records (and forgets pair kerning not yet applied); marks the string treated.
    void setGlyphIDInfo(std::vector<GlyphIDPosition> records);
    void setGlyphIDInfo(std::vector<GlyphIDPosition> records, std::vector<int32_t> kerning,
                        const DRFont* font, int32_t substitutions);
    void clearGlyphIDInfo();
    // Treated: glyph substitution has been done (or skipped on purpose) for this text.
    bool isTreatedGlyphIDInfo() const { return m_treated; }
    void setTreatedGlyphIDInfo(bool treated = true) { m_treated = treated; }
    // Glyphs that differ from the plain character map (ligatures, variants, marks, reordering).
    int32_t getSubstitutionCount() const { return m_substitutions; }
    // The font the records were made with (not owned), or null.
    const DRFont* getGlyphFont() const { return m_font; }

    // Adds the pair kerning found when the records were made to their advances, once.
    // With force it is applied again from the font even when records came without it.
    void setPairKerningIntoGlyphInfo(const DRFont* font, bool force);
    bool isPairKerningApplied() const { return m_kerningApplied; }
    // Pair kerning (font units) of record i towards the glyph after it; 0 when none.
    int32_t getKerning(size_t record) const { return record < m_kerning.size() ? m_kerning[record] : 0; }

    // Fixes the text for output: soft hyphens that are not preserved are removed, and the
    // records follow when the font they were made with is known.
    void finishText();
    bool isFinished() const { return m_finished; }

    int32_t countChar32(int32_t start = 0, int32_t length = INT32_MAX) const;
    // Under this option U+00A0 counts as a word space.
    bool isNoBreakSpaceAsSpace() const { return m_nbspAsSpace; }
    void setNoBreakSpaceAsSpace(bool on) { m_nbspAsSpace = on; }
    void copyOptionsFrom(const DRStringWithGlyphInfo& other);

    // Scripts whose shaping reads ZWJ and ZWNJ keep them in the replaced text.
    static bool includeZWNJZWJinReplacedText(KvScript script, int32_t mode);

    // The whole text shaped by a font with some options, kept so that measuring parts of the
    // string shapes it once. A string is measured by one thread at a time (its text area's).
    std::shared_ptr<const DRShapedRun> getShapeMemo(const DRFont* font, uint32_t options) const
    {
        return (m_memoFont == font && m_memoOptions == options) ? m_memo : nullptr;
    }
    void setShapeMemo(const DRFont* font, uint32_t options, std::shared_ptr<const DRShapedRun> run) const
    {
        m_memoFont = font;
        m_memoOptions = options;
        m_memo = std::move(run);
    }

    // The characters [start, start + length) with the records of the clusters inside; the
    // records are dropped (and the copy left untreated) when a cluster crosses an edge.
    DRStringWithGlyphInfo substring(int32_t start, int32_t length) const;

private:
    UnicodeString m_text;
    UnicodeString m_finishedText;
    uint32_t m_flags = kLayoutFeatures;
    std::vector<GlyphIDPosition> m_glyphs;
    std::vector<int32_t> m_kerning;     // per record, font units; empty when none known
    const DRFont* m_font = nullptr;
    int32_t m_substitutions = 0;
    bool m_treated = false;
    bool m_kerningApplied = false;
    bool m_finished = false;
    bool m_nbspAsSpace = false;
    mutable std::shared_ptr<const DRShapedRun> m_memo;
    mutable const DRFont* m_memoFont = nullptr;
    mutable uint32_t m_memoOptions = 0;
};

} // namespace DroFont
