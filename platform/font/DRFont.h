// One font face at no particular size: metrics, glyph coverage, shaping and text widths.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <unicode/uscript.h>

#include "common/KvObject.h"
#include "font/KvFontService.h"

struct hb_blob_t;
struct hb_font_t;
struct hb_feature_t;

namespace DroFont {

class DRStringWithGlyphInfo;

enum class DRFontStyle : uint8_t { Normal, Italic, Oblique, Backslant };

// Baselines a font can place, measured from the alphabetic baseline, positive upward.
enum class DRBaseline : uint8_t {
    Alphabetic, Ideographic, Hanging, Mathematical, Central, Middle, TextBeforeEdge, TextAfterEdge
};

// Bits of the substitution options word that glyph substitution and width measurement take.
enum DRShapeOption : uint32_t {
    kShapeKerning = 2,                // pair kerning
    kShapeLigatures = 4,              // standard and contextual ligatures
    kShapeDiscretionaryLigatures = 8, // kana ligatures: discretionary ligatures of kana runs only
};

// East Asian glyph variants for glyph substitution: one form (low byte) plus width and style bits.
enum DREastAsianVariant : uint32_t {
    kEAVariantNone = 0,
    kEAVariantJP78 = 1,
    kEAVariantJP83 = 2,
    kEAVariantJP90 = 3,
    kEAVariantJP04 = 4,
    kEAVariantSimplified = 5,
    kEAVariantTraditional = 6,
    kEAVariantFormMask = 0xFF,
    kEAVariantFullWidth = 0x100,
    kEAVariantProportionalWidth = 0x200,
    kEAVariantHalfWidth = 0x400,
    kEAVariantRuby = 0x800,
};

// What to shape a text with, beyond the font.
struct DRShapeParams {
    UScriptCode script = USCRIPT_INVALID_CODE; // USCRIPT_INVALID_CODE: guess from the text
    bool rtl = false;
    bool layoutFeatures = true;       // false: cmap glyphs and nominal advances only
    uint32_t options = 0;             // DRShapeOption bits
    uint32_t eastAsianVariant = 0;    // DREastAsianVariant bits
    uint32_t featureTag = 0;          // one extra OpenType feature (hb tag), 0 for none
    uint32_t featureValue = 0;
    UChar contextBefore = 0;          // a joiner standing before the text (ZWJ or ZWNJ), 0 for none
    UChar contextAfter = 0;

    friend bool operator==(const DRShapeParams&, const DRShapeParams&) = default;
};

struct DRShapedGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;   // index of the first UTF-16 unit of the glyph's cluster
    int32_t advance = 0;    // font units, without kerning
    int32_t kerning = 0;    // pair kerning added to the advance when kerning is asked for
    int32_t xOffset = 0;
    int32_t yOffset = 0;
};

// A shaped text, kept in the font's cache and shared by every reader.
struct DRShapedRun {
    std::vector<DRShapedGlyph> glyphs;   // in logical (text) order
    int64_t width = 0;                   // font units, kerning included when it was asked for
    int32_t firstMissing = -1;           // first character (UTF-16 index) without a glyph
    // What sliceRun needs to know: whether a part of the text shaped alone can be read off
    // this run (left to right, no joiner context, kerning from the same single pass), the
    // script the shaper took (guessed from the text unless scriptGiven), and per glyph
    // whether the text may not be broken before its cluster.
    bool sliceable = false;
    bool nominal = false;                // one cmap glyph per character, no layout
    bool scriptGiven = false;
    bool ordered = false;                // clusters never decrease from glyph to glyph
    uint32_t script = 0;                 // hb_script_t
    std::vector<uint8_t> unsafeToBreak;
    // DRFont::countSubstitutedGlyphs of the glyphs when shaping worked it out, else -1.
    int32_t substitutedGlyphs = -1;
    // A part read off a longer run shares that run's glyphs instead of copying them: glyphs
    // and unsafeToBreak stay empty, and the part's glyphs are [partFirst, partFirst +
    // partCount) of base, their clusters partShift more than the part's own.
    std::shared_ptr<const DRShapedRun> base;   // never itself a part
    size_t partFirst = 0;
    size_t partCount = 0;
    uint32_t partShift = 0;

    size_t glyphCount() const { return base ? partCount : glyphs.size(); }
    const DRShapedGlyph* glyphData() const { return base ? base->glyphs.data() + partFirst : glyphs.data(); }
    // Subtracted from a glyph's cluster for the character of this run's text it starts at.
    uint32_t clusterShift() const { return base ? partShift : 0; }
    const uint8_t* unsafeData() const
    {
        const std::vector<uint8_t>& flags = base ? base->unsafeToBreak : unsafeToBreak;
        return flags.empty() ? nullptr : flags.data() + (base ? partFirst : 0);
    }
};

// getTextWidth2's font units for [0, end) of one string at any end, summed from the start
// only as far as the ends asked so far: a line-break search stops within its first line.
class DRPrefixUnits {
public:
    int64_t upTo(int32_t end);   // 0 <= end <= the text's length

private:
    friend class DRFont;
    std::shared_ptr<const DRShapedRun> m_run;   // null: m_units holds every end
    int64_t m_width = 0;                        // the whole text's units
    std::vector<int64_t> m_units;               // right for ends [0, m_swept]
    std::vector<int64_t> m_added;               // what each end adds to the one before
    int32_t m_total = 0;
    int32_t m_swept = 0;
    size_t m_next = 0;                          // the first glyph not yet added
};

class DRFont : public KvRCObject {
    KV_DECLARE_TYPE(DRFont, KvRCObject, 0x5d0f7a31u)

public:
    static constexpr uint16_t kNoGlyph = 0xFFFF;

    struct FaceInfo {
        UnicodeString path;
        int32_t index = 0;
        UnicodeString family;
        UnicodeString faceName;      // style name of the face, "Regular", "Bold", ...
        UnicodeString fullName;
        int32_t weight = 0;          // CSS weight; 0: read from the file
        DRFontStyle style = DRFontStyle::Normal;
        float stretch = 0.0f;        // width of the face as a ratio of normal; 0: read from the file
    };

    // Opens the face; returns null (and sets *error to a message) when the file cannot be
    // read as a font. stretchScale condenses or expands the glyphs horizontally.
    // smallCapsScale is the size ratio small capitals are emulated with (1: none).
    static KvPtr<DRFont> open(const FaceInfo& face, float stretchScale, bool vertical,
                              float smallCapsScale, UnicodeString* error);
    ~DRFont() override;
    DRFont(const DRFont&) = delete;
    DRFont& operator=(const DRFont&) = delete;

    // Names. getFontName is the name used in messages; a vertical font's starts with '@'.
    const UnicodeString& getFamilyName() const { return m_face.family; }
    const UnicodeString& getFaceName() const { return m_face.faceName; }
    const UnicodeString& getFontName() const { return m_name; }
    const FaceInfo& getFaceInfo() const { return m_face; }
    int32_t getWeight() const { return m_face.weight; }
    DRFontStyle getStyle() const { return m_face.style; }
    // The width this font sets: the face's own width times its synthetic scale.
    float getStretch() const { return m_face.stretch * m_stretchScale; }
    bool isVertical() const { return m_vertical; }
    // Same font file and face, in the same direction: glyph indices and advances agree.
    bool sameFace(const DRFont& other) const;
    float getSmallCapsScale() const { return m_smallCapsScale; }

    // Metrics. Ascender and descender come from the OS/2 typographic values (hhea only when
    // a font has no OS/2 table or leaves them zero), so that one face keeps one line box.
    int32_t getUnitsPerEm() const { return m_upem; }
    float getAltitude(float size) const { return size * m_ascender / m_upem; }
    float getDepth(float size) const { return size * m_descender / m_upem; }
    float getXHeight(float size) const { return size * m_xHeight / m_upem; }
    float getAverageCharWidth(float size) const { return size * m_avgWidth * getEmWidthFactor() / m_upem; }
    // Width of one em as a fraction of the font size.
    float getEmWidthFactor() const { return m_stretchScale * m_hScale; }
    float getStretchScale() const { return m_stretchScale; }
    float getHorizontalScale() const { return m_hScale; }
    float getBaselineOffset(DRBaseline baseline, float size) const;

    // Glyph presence from the character map: the glyph index, or kNoGlyph.
    uint16_t getGlyphIDCacheInfo(UChar32 c) const
    {
        return (c >= 0 && c < 256) ? m_latin1[c] : mappedGlyph(c);
    }
    bool hasGlyph(UChar32 c) const { return getGlyphIDCacheInfo(c) != kNoGlyph; }
    int32_t getGlyphAdvance(uint32_t glyph) const;  // font units
    float getCharWidth(UChar32 c, float size) const;
    // The characters of text that this font can show: missing ones are dropped, or replaced
    // by U+FFFD with replaceMissing; with spacesAvailable white space always counts as shown.
    UnicodeString getAvailableString(const UnicodeString& text, bool replaceMissing,
                                     bool spacesAvailable) const;

    // Width in points of [start, start + length) of the string (length < 0: to the end),
    // from its glyph records when it has them, else by shaping (cached). *missing, when
    // given, receives -1 or the index of the first character without a glyph.
    float getTextWidth2(float size, const DRStringWithGlyphInfo& string, int32_t start,
                        int32_t length, int32_t* missing, uint32_t options) const;
    float getTextWidth(float size, const UnicodeString& text, uint32_t options,
                       int32_t* missing = nullptr) const;
    // Prepares units to answer the font units getTextWidth2 gives for [0, end) of the string;
    // false when the shaped glyphs leave the text's order. The string must outlive units
    // unchanged.
    bool getPrefixUnits(const DRStringWithGlyphInfo& string, uint32_t options, DRPrefixUnits& units) const;

    // Shapes text (cached by text and parameters; size plays no part, shaping is unhinted
    // in font units). Never null.
    std::shared_ptr<const DRShapedRun> shape(const UChar* text, int32_t length,
                                             const DRShapeParams& params) const;
    // Keeps run, the string's text shaped with params, as the string's shape memo when
    // params are what measuring the string shapes it with.
    void keepShapeMemo(const DRStringWithGlyphInfo& string, const DRShapeParams& params,
                       std::shared_ptr<const DRShapedRun> run) const;
    // The run [start, start + length) of text would get when shaped alone with the same
    // parameters, read off the run of the whole text where the shaper marks both ends safe to
    // break; null where it cannot tell (the part is then shaped).
    std::shared_ptr<const DRShapedRun> sliceRun(const std::shared_ptr<const DRShapedRun>& whole,
                                                const UnicodeString& text, int32_t start, int32_t length) const;
    // The glyphs of text's clusters that are not one character-map glyph per character
    // without offsets (ligatures, decompositions, contextual forms, moved glyphs).
    int32_t countSubstitutedGlyphs(const UChar* text, int32_t length, const DRShapedGlyph* glyphs,
                                   size_t count) const;
    // Font units to points at a size, horizontal scales applied.
    float toPoints(int64_t units, float size) const { return static_cast<float>(units) * size * getEmWidthFactor() / m_upem; }

    // The shaping cache of this font, for tests and benchmarks.
    void setShapeCacheEnabled(bool on) const;
    size_t getShapeCacheSize() const;
    void clearShapeCache() const;

private:
    DRFont() = default;
    uint16_t mappedGlyph(UChar32 c) const;   // the character map past Latin-1
    bool usesGlyphRecords(const DRStringWithGlyphInfo& string) const;
    // The string shaped whole with the options, kept on the string.
    std::shared_ptr<const DRShapedRun> memoRun(const DRStringWithGlyphInfo& string, uint32_t options) const;
    std::shared_ptr<const DRShapedRun> shapeUncached(const UChar* text, int32_t length,
                                                     const DRShapeParams& params) const;
    // HarfBuzz's glyphs for the whole text put together from its words, each shaped once and
    // kept, where no lookup the font applies to the script and features reaches across a
    // space. False when that does not hold (the caller shapes the text whole).
    // What the words put together tell of the whole: the sum of the advances, whether a glyph
    // is 0 (missing, or a control that takes no room), whether clusters rise throughout, and
    // the substituted glyphs (-1: not known from the words).
    struct WordsTotal {
        int64_t advance = 0;
        bool zeroGlyph = false;
        bool ordered = true;
        int32_t substitutedGlyphs = 0;
    };
    bool shapeByWords(const UChar* text, int32_t length, const DRShapeParams& params,
                      const std::vector<hb_feature_t>& features, std::vector<DRShapedGlyph>& out,
                      std::vector<uint8_t>* unsafe, uint32_t& script, WordsTotal& total) const;
    // Whether the lookups of the script and features never see the space glyph: the index of
    // the answer kept for them, or -1 when they may.
    int32_t wordSplitRule(uint32_t script, const std::vector<hb_feature_t>& features) const;

    FaceInfo m_face;
    UnicodeString m_name;
    bool m_vertical = false;
    float m_stretchScale = 1.0f;
    float m_hScale = 1.0f;
    float m_smallCapsScale = 1.0f;
    int32_t m_upem = 1000;
    int32_t m_ascender = 800;
    int32_t m_descender = 200;       // positive below the baseline
    int32_t m_xHeight = 500;
    int32_t m_avgWidth = 500;
    hb_font_t* m_hbFont = nullptr;
    bool m_hasKerning = false;       // GPOS or a kern table: shaping with kerning can differ

    // Character map: a direct table for Latin-1, read at open, and sorted pairs for the rest,
    // read from the font's bytes (m_blob) the first time a character past Latin-1 is asked:
    // most documents ask none, and the whole map is thousands of characters.
    uint16_t m_latin1[256] = {};
    hb_blob_t* m_blob = nullptr;
    mutable std::once_flag m_cmapRead;
    mutable std::vector<std::pair<UChar32, uint16_t>> m_cmap;
    void readCharacterMapPastLatin1() const;

    // Direct-mapped: a text goes to the slot its hash names and replaces what was there, so
    // the cache is bounded by construction and a lookup is one comparison.
    struct CacheSlot {
        size_t hash = 0;
        std::u16string text;
        DRShapeParams params;
        std::shared_ptr<const DRShapedRun> run;
    };
    static size_t hashKey(const UChar* text, int32_t length, const DRShapeParams& params) noexcept;
    mutable std::mutex m_cacheLock;
    mutable std::vector<CacheSlot> m_cache;   // allocated on first use, grown as it fills
    mutable int64_t m_cacheBytes = 0;         // text and glyphs held by the slots
    mutable size_t m_cacheFilled = 0;         // slots holding a run
    mutable bool m_cacheEnabled = true;

    // Words shaped apart (same locking), keyed by their text and split rule.
    struct WordGlyphs {
        std::vector<DRShapedGlyph> glyphs;   // clusters from the word's start
        std::vector<uint8_t> unsafeToBreak;
        int64_t advance = 0;
        int32_t substitutedGlyphs = 0;       // counted as if the word were the whole text
        bool zeroGlyph = false;
        bool ordered = true;
    };
    struct WordSlot {
        size_t hash = 0;
        int32_t rule = -1;
        std::u16string text;
        std::shared_ptr<const WordGlyphs> word;
    };
    struct WordSplitRule {
        uint32_t script = 0;
        std::vector<uint64_t> features;      // tag, value and range of each feature
        bool splittable = false;
    };
    struct WordScratch;                  // a thread's buffers for putting words together
    static WordScratch& wordScratch();
    mutable std::vector<WordSlot> m_wordCache;   // allocated on first use, grown as it fills
    mutable int64_t m_wordCacheBytes = 0;
    mutable size_t m_wordCacheFilled = 0;
    mutable std::vector<WordSplitRule> m_splitRules;
};

} // namespace DroFont
