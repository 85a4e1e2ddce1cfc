/*
 * Opens font faces and turns UTF-16 text into positioned glyphs in font units, from which text
 * widths are measured. A shape call looks in the font's run cache, then takes either a plain
 * character-map pass or HarfBuzz, where a text with spaces may be put together from separately
 * cached words. The measuring methods use the glyph records of a string when they apply, else a
 * shaped run remembered on the string. One lock per font guards its caches and is released before
 * any shaping starts; one process-wide lock covers FreeType.
 */
#include "font/DRFont.h"

#include <algorithm>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-aat.h>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include "common/KvAssert.h"
#include "common/KvLimits.h"
#include "font/DRStringWithGlyphInfo.h"

namespace DroFont {

namespace {

// FreeType is used only while a face is opened; its library object is not thread-safe.
std::mutex& freeTypeLock()
{
    // A local static is built on first use, so the lock exists even when a font is opened during
    // the start-up of other globals.
    static std::mutex lock;
    return lock;
}

FT_Library freeTypeLibrary()
{
    // The lambda runs once. A failed start is kept as null and not tried again, so callers test
    // the result before they use it.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

std::string toUtf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// One shaping buffer per thread, reused for every text the thread shapes.
struct ThreadBuffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~ThreadBuffer() { hb_buffer_destroy(buffer); }
};

// Calls on one thread share one buffer, and each call empties it. Glyph infos and positions read
// from it must therefore be copied out before the next call, as runHarfBuzz does.
hb_buffer_t* threadBuffer()
{
    thread_local ThreadBuffer tb;
    hb_buffer_clear_contents(tb.buffer);
    return tb.buffer;
}

hb_script_t toHbScript(UScriptCode script)
{
    // Common and inherited are the codes 0 and 1 and the invalid code is negative, so one
    // comparison turns away all three; the caller then lets the script be guessed from the text.
    if (script <= USCRIPT_INHERITED || script >= USCRIPT_CODE_LIMIT)
        return HB_SCRIPT_INVALID;
    // Writing systems that mix scripts (Japanese, Korean, Chinese) have no shaping script of
    // their own: the shaper takes the script of the text, so that their fonts' Han and kana
    // features apply.
    switch (script) {
    case USCRIPT_JAPANESE: case USCRIPT_KOREAN: case USCRIPT_SIMPLIFIED_HAN: case USCRIPT_TRADITIONAL_HAN:
    case USCRIPT_KATAKANA_OR_HIRAGANA: case USCRIPT_HAN_WITH_BOPOMOFO:
        return HB_SCRIPT_INVALID;
    default:
        break;
    }
    // The short name is the four-letter script code, such as "Latn" for Latin, which HarfBuzz
    // reads as its script tag; -1 says that the string ends with a zero.
    const char* tag = uscript_getShortName(script);
    return tag ? hb_script_from_string(tag, -1) : HB_SCRIPT_INVALID;
}

bool isControl(UChar32 c)
{
    // The category holds tab, line feed and the like, but not the zero width joiners, which are
    // format characters.
    return u_charType(c) == U_CONTROL_CHAR;
}

void addFeature(std::vector<hb_feature_t>& features, hb_tag_t tag, uint32_t value)
{
    // The range covers the whole buffer whatever its length, so one feature list serves a whole
    // text and any run of its words alike.
    features.push_back(hb_feature_t{tag, value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
}

std::vector<hb_feature_t> featuresFor(const DRShapeParams& p, bool kerning, bool vertical)
{
    std::vector<hb_feature_t> f;
    // Kerning and the two ligature features are written out even when off, since HarfBuzz turns
    // them on by default and leaving them out would not disable them.
    addFeature(f, HB_TAG('k', 'e', 'r', 'n'), kerning ? 1 : 0);
    const uint32_t liga = (p.options & kShapeLigatures) ? 1 : 0;
    addFeature(f, HB_TAG('l', 'i', 'g', 'a'), liga);
    addFeature(f, HB_TAG('c', 'l', 'i', 'g'), liga);
    // Kana ligatures: a Latin run must not pick up the font's discretionary ligatures.
    const bool kana = p.script == USCRIPT_HIRAGANA || p.script == USCRIPT_KATAKANA ||
                      p.script == USCRIPT_KATAKANA_OR_HIRAGANA;
    if ((p.options & kShapeDiscretionaryLigatures) && kana)
        addFeature(f, HB_TAG('d', 'l', 'i', 'g'), 1);
    // The form is one choice out of the masked bits, while the width and ruby bits below are
    // tested one by one and may add up.
    switch (p.eastAsianVariant & kEAVariantFormMask) {
    case kEAVariantJP78: addFeature(f, HB_TAG('j', 'p', '7', '8'), 1); break;
    case kEAVariantJP83: addFeature(f, HB_TAG('j', 'p', '8', '3'), 1); break;
    case kEAVariantJP90: addFeature(f, HB_TAG('j', 'p', '9', '0'), 1); break;
    case kEAVariantJP04: addFeature(f, HB_TAG('j', 'p', '0', '4'), 1); break;
    case kEAVariantSimplified: addFeature(f, HB_TAG('s', 'm', 'p', 'l'), 1); break;
    case kEAVariantTraditional: addFeature(f, HB_TAG('t', 'r', 'a', 'd'), 1); break;
    default: break;
    }
    if (p.eastAsianVariant & kEAVariantFullWidth)
        addFeature(f, HB_TAG('f', 'w', 'i', 'd'), 1);
    if (p.eastAsianVariant & kEAVariantProportionalWidth)
        addFeature(f, HB_TAG('p', 'w', 'i', 'd'), 1);
    if (p.eastAsianVariant & kEAVariantHalfWidth)
        addFeature(f, HB_TAG('h', 'w', 'i', 'd'), 1);
    if (p.eastAsianVariant & kEAVariantRuby)
        addFeature(f, HB_TAG('r', 'u', 'b', 'y'), 1);
    // The feature must be asked for by name: runHarfBuzz sets a horizontal direction even for a
    // vertical font, and HarfBuzz adds this feature by itself just for vertical text.
    if (vertical)
        addFeature(f, HB_TAG('v', 'e', 'r', 't'), 1);
    // Added last because HarfBuzz lets the later of two settings of one tag win: a caller's 'liga'
    // with value 0 overrides the 'liga' 1 set above.
    if (p.featureTag != 0)
        addFeature(f, p.featureTag, p.featureValue);
    return f;
}

// Shapes into glyphs in logical order; clusters are indices into text. The script the run
// was shaped as.
hb_script_t runHarfBuzz(hb_font_t* font, const UChar* text, int32_t length, const DRShapeParams& p,
                        const std::vector<hb_feature_t>& features, std::vector<DRShapedGlyph>& out,
                        std::vector<uint8_t>* unsafe = nullptr, bool* rtlOut = nullptr,
                        hb_script_t givenScript = HB_SCRIPT_INVALID)
{
    hb_buffer_t* buf = threadBuffer();
    // Each context character goes in through a call with an item length of 0, which adds no
    // character to shape. The order matters: HarfBuzz takes the context before from a call that
    // finds the buffer empty, and the context after from the last call.
    UChar context[2] = {p.contextBefore, p.contextAfter};
    // The joiners around the run are handed to HarfBuzz as context, not as text.
    if (p.contextBefore)
        hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(context), 1, 1, 0);
    // The item starts at offset 0, so the cluster of each glyph is the index of a code unit in
    // text, not of a character.
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text), length, 0, length);
    if (p.contextAfter) {
        hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(context + 1), 1, 0, 0);
    }
    // The script asked for wins, then the one the caller worked out. shapeByWords passes the
    // script of the whole text, so that a part such as "12 " is not shaped differently from the
    // words around it.
    const hb_script_t ownScript = toHbScript(p.script);
    const hb_script_t script = ownScript != HB_SCRIPT_INVALID ? ownScript : givenScript;
    if (script != HB_SCRIPT_INVALID)
        hb_buffer_set_script(buf, script);
    // This fills in what is still unset: the script from the text when none was given, and the
    // language from the process default. The direction it picks is replaced below.
    hb_buffer_guess_segment_properties(buf);
    // A run is shaped in its script's own direction; the paragraph direction (rtl) only
    // decides for text of no script, such as digits and punctuation.
    hb_direction_t direction = hb_script_get_horizontal_direction(hb_buffer_get_script(buf));
    if (direction == HB_DIRECTION_INVALID)
        direction = p.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    hb_buffer_set_direction(buf, direction);
    const bool rtl = direction == HB_DIRECTION_RTL;
    // Ignorable characters such as joiners are dropped from the output, so there may be fewer
    // glyphs than characters, and a text may begin or end with characters that have no glyph. The
    // two further flags mark a true start or end of text, which a context character rules out.
    unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
    if (!p.contextBefore)
        flags |= HB_BUFFER_FLAG_BOT;
    if (!p.contextAfter)
        flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(flags));
    hb_shape(font, buf, features.data(), static_cast<unsigned>(features.size()));

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    // The vector may still hold the glyphs of an earlier run, as the scratch of shapeByWords does,
    // so the loop below assigns each value anew, kerning included.
    out.resize(count);
    if (unsafe)
        unsafe->resize(count);
    if (rtlOut)
        *rtlOut = rtl;
    // With three right-to-left glyphs, i = 0 reads glyph 2 and i = 2 reads glyph 0. The break
    // flags are turned round in the same step, so one index serves both vectors.
    for (unsigned i = 0; i < count; ++i) {
        // Right-to-left output comes in visual order; keep glyphs in text order.
        const unsigned src = rtl ? count - 1 - i : i;
        // HarfBuzz sets this flag where cutting the text before the cluster would change the
        // shapes on either side; sliceRun refuses to cut there.
        if (unsafe)
            (*unsafe)[i] = (hb_glyph_info_get_glyph_flags(&info[src]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
        DRShapedGlyph& g = out[i];
        g.glyph = info[src].codepoint;
        g.cluster = info[src].cluster;
        g.advance = pos[src].x_advance;
        g.xOffset = pos[src].x_offset;
        g.yOffset = pos[src].y_offset;
        g.kerning = 0;
    }
    // Read back from the buffer because the script may have been guessed; sliceRun later compares
    // it with what a part alone would get.
    return hb_buffer_get_script(buf);
}

// Scripts whose default positioning features move glyphs only by kerning, marks aside.
bool positionsOnlyByKerning(hb_script_t script) noexcept
{
    // A script that is not listed, the invalid one included, costs a second shaping pass when
    // kerning is on, because kerningAloneMovedGlyphs then answers false.
    switch (script) {
    case HB_SCRIPT_COMMON: case HB_SCRIPT_LATIN: case HB_SCRIPT_GREEK: case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_HAN: case HB_SCRIPT_HIRAGANA: case HB_SCRIPT_KATAKANA: case HB_SCRIPT_HANGUL:
        return true;
    default:
        return false;
    }
}

bool hasMarks(const UChar* text, int32_t length) noexcept
{
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text, i, length, c);
        // Unicode has no mark below U+0300, so the first test spares Latin text the property
        // lookup.
        if (c >= 0x0300 && (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0)
            return true;
    }
    return false;
}

// A run shaped with kerning whose advances differ from the font's own only by kerning: its
// script positions by kerning alone, no extra feature is asked for, and no glyph is a mark
// or was moved off its place.
bool kerningAloneMovedGlyphs(hb_font_t* font, hb_script_t script, const UChar* text, int32_t length,
                             const DRShapeParams& p, const std::vector<DRShapedGlyph>& glyphs)
{
    // The cheap tests come first. A feature the caller asked for might change advances in its own
    // way, and the difference from the font's advance would then be taken for kerning.
    if (p.featureTag != 0 || !positionsOnlyByKerning(script) || hasMarks(text, length))
        return false;
    hb_face_t* face = hb_font_get_face(font);
    // An offset means that something other than pair kerning placed the glyph. Marks are looked
    // for in the font's classes as well as in the text, since a font may class as a mark a glyph
    // whose character is none.
    for (const DRShapedGlyph& g : glyphs) {
        if (g.xOffset != 0 || g.yOffset != 0 ||
            hb_ot_layout_get_glyph_class(face, g.glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK)
            return false;
    }
    return true;
}

// Scripts HarfBuzz shapes with its default shaper: nothing but the font's lookups joins
// characters, so a space parts what the lookups do not reach across.
bool shapesByDefault(hb_script_t script) noexcept
{
    // The invalid script is listed so that a text of digits and punctuation alone can be split
    // into words too.
    switch (script) {
    case HB_SCRIPT_INVALID: case HB_SCRIPT_COMMON: case HB_SCRIPT_LATIN: case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
        return true;
    default:
        return false;
    }
}

// The script HarfBuzz guesses for a text: that of its first character of a real script.
hb_script_t guessScript(const UChar* text, int32_t length)
{
    // "12 abc" gives Latin, since the digits and the space belong to no script of their own; "12"
    // alone gives the invalid script.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text, i, length, c);
        const hb_script_t script = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
        if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
            return script;
    }
    return HB_SCRIPT_INVALID;
}

// A word starts after a space, at a letter, digit, punctuation or symbol: never at a mark or
// an ignorable, which would join the space's cluster or be shaped apart from their base.
bool startsWord(const UChar* text, int32_t i, int32_t length)
{
    // The index must be at least 1, as the unit before it is read. Spaces belong to the word they
    // follow: in "a  b" the sole start found is index 3, and the first word is "a" with both
    // spaces.
    if (text[i - 1] != 0x20 || text[i] == 0x20)
        return false;
    // Printable Basic Latin is all letters, digits, punctuation and symbols.
    if (text[i] > 0x20 && text[i] < 0x7F)
        return true;
    // Reads a surrogate pair as one character. A lone surrogate falls into none of the four groups
    // and so starts no word.
    UChar32 c;
    U16_GET(text, 0, i, length, c);
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

uint16_t readU16(const uint8_t* data, size_t length, size_t at, bool& ok)
{
    // The flag is cleared on a read past the end and not set again here, so a caller can make
    // several reads and test it once. Values are big-endian: the bytes 01 2C give 300.
    if (!data || at + 2 > length) {
        ok = false;
        return 0;
    }
    return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

// Whether the legacy kerning table may kern the space towards the glyph after it; tables in
// a layout other than plain pairs are taken to.
bool kernTableKernsSpace(hb_face_t* face, hb_codepoint_t space)
{
    hb_blob_t* blob = hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n'));
    unsigned length = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob, &length));
    bool kerns = false;
    // A font without the table yields a blob of length 0, and the answer stays false.
    if (length > 0) {
        bool ok = true;
        // Version 0 is the one layout read here; another version counts as kerning the space.
        kerns = readU16(data, length, 0, ok) != 0;
        const unsigned tables = readU16(data, length, 2, ok);
        // The subtables follow a 4-byte header. In each, the coverage is at byte 4, the pair count
        // at byte 6 and the first pair at byte 14; a pair is 6 bytes long and begins with its left
        // glyph.
        size_t at = 4;
        for (unsigned t = 0; ok && !kerns && t < tables; ++t) {
            const unsigned coverage = readU16(data, length, at + 4, ok);
            const unsigned pairs = readU16(data, length, at + 6, ok);
            // The high byte of the coverage is the subtable's format, and format 0 is the plain
            // list of pairs.
            kerns = (coverage >> 8) != 0;
            // Looking at the left glyph is enough. A space ends its word, so a pair of space and
            // letter lies across the cut, while a pair of letter and space stays within one word.
            for (unsigned i = 0; ok && !kerns && i < pairs; ++i)
                kerns = readU16(data, length, at + 14 + 6 * size_t(i), ok) == space;
            // Sizes of large subtables overflow their length field: the pairs give it.
            at += 14 + 6 * size_t(pairs);
        }
        // A read past the end of the table leaves the question open, and the cautious answer is
        // that the space is kerned.
        kerns = kerns || !ok;
    }
    hb_blob_destroy(blob);
    return kerns;
}

// Whether no lookup the font applies to a left-to-right text of the script with these
// features can reach across a space: none sees the space glyph, none skips its glyph class,
// no legacy or AAT table takes part.
bool lookupsPassOverSpace(hb_font_t* font, hb_script_t script, const std::vector<hb_feature_t>& features)
{
    hb_face_t* face = hb_font_get_face(font);
    // The checks below read the OpenType lookups and cannot tell what AAT tables do across a
    // space, so a font with such tables is shaped whole.
    if (hb_aat_layout_has_substitution(face) || hb_aat_layout_has_positioning(face) ||
        hb_aat_layout_has_tracking(face))
        return false;
    // Without a glyph for the space there is nothing to look for in the lookups, so the font is
    // not split.
    hb_codepoint_t space = 0;
    if (!hb_font_get_nominal_glyph(font, 0x20, &space))
        return false;
    // In a font without glyph classes the space counts as a base glyph, which is what the skip
    // test below compares with.
    const hb_ot_layout_glyph_class_t glyphClass = hb_ot_layout_has_glyph_classes(face)
                                                      ? hb_ot_layout_get_glyph_class(face, space)
                                                      : HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH;
    if (glyphClass == HB_OT_LAYOUT_GLYPH_CLASS_MARK || kernTableKernsSpace(face, space))
        return false;
    // These must match what runHarfBuzz sets or guesses for such text, the default language
    // included. Otherwise the plan would list other lookups than the ones used in shaping, and the
    // answer would not hold for the real text.
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = HB_DIRECTION_LTR;
    props.script = script;
    props.language = hb_language_get_default();
    // The plan works out which lookups the features switch on for this script. HarfBuzz keeps it
    // with the face, so later requests with the same properties can reuse it.
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(face, &props, features.data(),
                                                        static_cast<unsigned>(features.size()), nullptr);
    hb_set_t* lookups = hb_set_create();
    hb_set_t* before = hb_set_create();
    hb_set_t* input = hb_set_create();
    hb_set_t* after = hb_set_create();
    hb_set_t* output = hb_set_create();
    bool clear = true;
    // Substitution and positioning are checked in turn; the first lookup that may reach a space
    // ends the search of both, as clear is part of the inner loop's condition.
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_set_clear(lookups);
        hb_ot_shape_plan_collect_lookups(plan, table, lookups);
        hb_blob_t* blob = hb_face_reference_table(face, table);
        unsigned length = 0;
        const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob, &length));
        bool ok = true;
        // The offset of the lookup list is at byte 8 of either table. A font without the table
        // clears ok here, which has an effect only if the plan lists lookups, as ok is tested
        // inside the loop.
        const size_t list = readU16(data, length, 8, ok);
        const unsigned count = readU16(data, length, list, ok);
        // A set is walked by starting from the invalid value; each call moves i to the next lookup
        // index in the set.
        for (hb_codepoint_t i = HB_SET_VALUE_INVALID; clear && hb_set_next(lookups, &i);) {
            // The list begins with a 2-byte count, then come 2-byte offsets: that of lookup 3 is
            // at list + 8. The lookup itself has its type in the first two bytes and its flags in
            // the next two.
            const size_t at = list + readU16(data, length, list + 2 + 2 * size_t(i), ok);
            const uint16_t flag = readU16(data, length, at + 2, ok);
            // A lookup that skips the space's glyph class matches across it.
            const bool skipsSpace = ((flag & 2) && glyphClass == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH) ||
                                    ((flag & 4) && glyphClass == HB_OT_LAYOUT_GLYPH_CLASS_LIGATURE);
            // An offset that cannot be read or an index beyond the list counts as reaching the
            // space. The break leads on to the release of the blob.
            if (!ok || i >= count || skipsSpace) {
                clear = false;
                break;
            }
            for (hb_set_t* set : {before, input, after, output})
                hb_set_clear(set);
            // HarfBuzz sorts the glyphs a lookup deals with into those before the match, in it,
            // after it and put out. The space in any of the four sets is enough to refuse: even as
            // mere context it would tie the next word to this one.
            hb_ot_layout_lookup_collect_glyphs(face, table, i, before, input, after, output);
            clear = !hb_set_has(before, space) && !hb_set_has(input, space) && !hb_set_has(after, space) &&
                    !hb_set_has(output, space);
        }
        hb_blob_destroy(blob);
    }
    // There is no early return after the sets are made, so each way through the loop reaches these
    // releases.
    for (hb_set_t* set : {lookups, before, input, after, output})
        hb_set_destroy(set);
    hb_shape_plan_destroy(plan);
    return clear;
}

// Hashes the UTF-16 units with FNV-1a and mixes in the split rule, so that a word shaped with
// other features usually lands in another slot. Equal hashes prove nothing: the lookup compares
// the rule and the text as well.
size_t wordHash(const UChar* text, int32_t length, int32_t rule) noexcept
{
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < length; ++i) {
        h ^= text[i];
        h *= 1099511628211ull;
    }
    h ^= static_cast<uint64_t>(rule) * 0x9e3779b97f4a7c15ull;
    // Slots are picked by the low bits, as table sizes are powers of two; this brings the high
    // bits down into them.
    h ^= h >> 29;
    return static_cast<size_t>(h);
}

// The direct-mapped caches start small and double while a quarter of their slots hold
// something, up to their limit: a short document neither zero-fills nor frees the full tables
// of every font it opens. Sizes are powers of two, so the entry of slot i goes to slot i or
// i + n of the doubled table, and growing keeps every entry.
constexpr size_t kFirstShapeCacheSlots = 64;
// With a limit that is a power of two of at least 256, doubling from 64 goes through 128 and 256
// and can land on the limit exactly, without passing it.
static_assert((kMaxShapeCacheEntries & (kMaxShapeCacheEntries - 1)) == 0 && kMaxShapeCacheEntries >= 256);
static_assert((kMaxWordShapeCacheEntries & (kMaxWordShapeCacheEntries - 1)) == 0 && kMaxWordShapeCacheEntries >= 256);

// Makes the first table or doubles a filling one, and is called before an entry goes in. The
// member pointer names the field that is null in an empty slot. Slots move when the table grows,
// so a caller must pick its slot after this call, not before.
template <class Slot, class Held>
void makeRoom(std::vector<Slot>& slots, size_t filled, size_t most, Held Slot::*held)
{
    if (slots.empty()) {
        slots.resize(kFirstShapeCacheSlots);
        return;
    }
    // A table of 64 slots is doubled when it already holds 16 entries and another is about to
    // come; at the limit it stays as it is and entries replace each other.
    if (slots.size() >= most || filled * 4 < slots.size())
        return;
    std::vector<Slot> grown(slots.size() * 2);
    for (Slot& slot : slots)
        if (slot.*held) {
            // The stored hash is reduced again by the new size: hash 70 sits in slot 6 of 64 and
            // moves to slot 70 of 128.
            Slot& to = grown[slot.hash % grown.size()];
            DR_ASSERT(!(to.*held), "a doubled direct-mapped table gives each kept entry a slot of its own");
            to = std::move(slot);
        }
    slots.swap(grown);
}

int64_t wordBytes(size_t length, size_t glyphs)
{
    // The extra byte for each glyph is its break flag. The same sum is added when a word goes in
    // and taken off when it is replaced, so both must use this function.
    return int64_t(length * sizeof(UChar) + glyphs * (sizeof(DRShapedGlyph) + 1));
}

} // namespace

// Answers with the index of the rule for this script and feature list, or -1 when text must not be
// split. The index is also part of the key of a cached word, which is sound because rules are
// appended and not moved. A pointer would not do, since the vector may reallocate.
int32_t DRFont::wordSplitRule(uint32_t script, const std::vector<hb_feature_t>& features) const
{
    // Two numbers stand for each feature: tag and value, then start and end. The order of the
    // features counts in the comparison.
    std::vector<uint64_t> key;
    key.reserve(features.size() * 2);
    for (const hb_feature_t& f : features) {
        key.push_back(uint64_t(f.tag) << 32 | f.value);
        key.push_back(uint64_t(f.start) << 32 | f.end);
    }
    // The lambda reads the shared rules, so it must be called with m_cacheLock held, as both uses
    // do.
    auto find = [&]() -> const WordSplitRule* {
        for (const WordSplitRule& rule : m_splitRules)
            if (rule.script == script && rule.features == key)
                return &rule;
        return nullptr;
    };
    {
        std::lock_guard<std::mutex> hold(m_cacheLock);
        if (const WordSplitRule* rule = find())
            return rule->splittable ? int32_t(rule - m_splitRules.data()) : -1;
        // When the table of rules is full, a new combination is not examined at all and its text
        // is shaped whole.
        if (m_splitRules.size() >= size_t(kMaxWordSplitRules))
            return -1;
    }
    // Reading the font's lookups is slow, so it happens without the lock; other threads can go on
    // using the caches meanwhile.
    const bool splittable = lookupsPassOverSpace(m_hbFont, static_cast<hb_script_t>(script), features);
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // Another thread may have added the same rule in the meantime. Without this second search the
    // rule could be stored twice, and its words would be cached under two numbers.
    if (const WordSplitRule* rule = find())
        return rule->splittable ? int32_t(rule - m_splitRules.data()) : -1;
    if (m_splitRules.size() >= size_t(kMaxWordSplitRules))
        return -1;
    m_splitRules.push_back(WordSplitRule{script, std::move(key), splittable});
    return splittable ? int32_t(m_splitRules.size() - 1) : -1;
}

// Working vectors that keep their capacity from one text to the next. While words are put
// together, starts has one entry more than there are words; hashes, found and fresh have one entry
// for each word; glyphs and flags hold the HarfBuzz run being parted.
struct DRFont::WordScratch {
    std::vector<int32_t> starts;
    std::vector<size_t> hashes;
    std::vector<std::shared_ptr<const WordGlyphs>> found;
    std::vector<uint8_t> fresh;
    std::vector<DRShapedGlyph> glyphs;
    std::vector<uint8_t> flags;
};

// Out of line, so that a caller finds the thread's scratch once, not at every use.
[[gnu::noinline]] DRFont::WordScratch& DRFont::wordScratch()
{
    // One scratch serves all fonts used on the thread, so shapeByWords must not be entered again
    // while it is still working with it.
    thread_local WordScratch scratch;
    return scratch;
}

// Puts a text together from cached words and shapes the missing ones. False means that the caller
// has to shape the text whole; out, the flags and the totals are then untouched, since they are
// written after the last check. True also covers the case that the words could not be cached.
bool DRFont::shapeByWords(const UChar* text, int32_t length, const DRShapeParams& p,
                          const std::vector<hb_feature_t>& features, std::vector<DRShapedGlyph>& out,
                          std::vector<uint8_t>* unsafe, uint32_t& scriptOut, WordsTotal& wordsTotal) const
{
    // Context, an extra feature or an East Asian variant is not part of a cached word's use here,
    // and a vertical font is left out. The shortest text with two words is "a b", hence the 3.
    if (p.contextBefore != 0 || p.contextAfter != 0 || p.featureTag != 0 || p.eastAsianVariant != 0 || m_vertical ||
        length < 3)
        return false;
    // The script is settled for the whole text first, so that each word is shaped with the same
    // one.
    hb_script_t script = toHbScript(p.script);
    if (script == HB_SCRIPT_INVALID)
        script = guessScript(text, length);
    if (!shapesByDefault(script))
        return false;
    hb_direction_t direction = hb_script_get_horizontal_direction(script);
    if (direction == HB_DIRECTION_INVALID)
        direction = p.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    if (direction != HB_DIRECTION_LTR)
        return false;
    // The words found are let go on every exit; the scratch stays with the thread.
    WordScratch& scratch = wordScratch();
    struct LetGo {
        WordScratch& s;
        ~LetGo() { s.found.clear(); }
    } letGo{scratch};
    std::vector<int32_t>& starts = scratch.starts;
    starts.assign(1, 0);
    for (int32_t i = 1; i < length; ++i)
        if (startsWord(text, i, length))
            starts.push_back(i);
    // A single word gains nothing here; the run cache of shape already covers the whole text.
    if (starts.size() < 2)
        return false;
    const size_t words = starts.size();
    // The text's length closes the list, so word w runs from starts[w] to starts[w + 1]. "to be"
    // gives 0, 3, 5: the words "to " and "be".
    starts.push_back(length);
    {
        // The lock is let go before wordSplitRule is called, which takes the same mutex; a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> hold(m_cacheLock);
        if (!m_cacheEnabled)
            return false;
    }
    const int32_t rule = wordSplitRule(static_cast<uint32_t>(script), features);
    if (rule < 0)
        return false;

    std::vector<size_t>& hashes = scratch.hashes;
    std::vector<std::shared_ptr<const WordGlyphs>>& found = scratch.found;
    hashes.resize(words);
    // LetGo emptied this vector after the last use, so the resize fills it with null pointers,
    // which mean "not found yet".
    found.resize(words);
    for (size_t w = 0; w < words; ++w)
        hashes[w] = wordHash(text + starts[w], starts[w + 1] - starts[w], rule);
    auto matches = [&](const WordSlot& slot, size_t w) {
        const auto wordLength = static_cast<size_t>(starts[w + 1] - starts[w]);
        return slot.word && slot.hash == hashes[w] && slot.rule == rule && slot.text.size() == wordLength &&
               std::equal(slot.text.begin(), slot.text.end(), text + starts[w]);
    };
    {
        std::lock_guard<std::mutex> hold(m_cacheLock);
        // The test also keeps the modulo below from dividing by zero while no table exists.
        // Copying the shared pointer under the lock keeps the glyphs alive even if another thread
        // replaces the slot afterwards.
        if (!m_wordCache.empty())
            for (size_t w = 0; w < words; ++w) {
                const WordSlot& slot = m_wordCache[hashes[w] % m_wordCache.size()];
                if (matches(slot, w))
                    found[w] = slot.word;
            }
    }
    // Words not kept: each run of them is shaped at once and parted at the words' starts.
    std::vector<uint8_t>& fresh = scratch.fresh;
    fresh.assign(words, 0);
    std::vector<DRShapedGlyph>& glyphs = scratch.glyphs;
    std::vector<uint8_t>& flags = scratch.flags;
    // Neighbouring misses go to HarfBuzz in one call: if words 1 and 2 are missing between two
    // known ones, the text from starts[1] to starts[3] is shaped once and then cut in two.
    for (size_t w = 0; w < words;) {
        if (found[w]) {
            ++w;
            continue;
        }
        size_t last = w;
        while (last + 1 < words && !found[last + 1])
            ++last;
        const int32_t from = starts[w];
        // Clusters in the result count from the beginning of this stretch, not of the text, which
        // is why begin and end below are taken relative to from.
        runHarfBuzz(m_hbFont, text + from, starts[last + 1] - from, p, features, glyphs, &flags, nullptr, script);
        size_t g = 0;
        for (size_t k = w; k <= last; ++k) {
            const auto begin = static_cast<uint32_t>(starts[k] - from);
            const auto end = static_cast<uint32_t>(starts[k + 1] - from);
            auto word = std::make_shared<WordGlyphs>();
            // The index g runs on across the words of the stretch; each word takes the glyphs from
            // where the one before it stopped up to its own end.
            const size_t first = g;
            for (; g < glyphs.size() && glyphs[g].cluster < end; ++g) {
                // A cluster across a word's start: the glyphs left text order, shape it whole.
                if (glyphs[g].cluster < begin)
                    return false;
            }
            word->glyphs.assign(glyphs.begin() + static_cast<ptrdiff_t>(first), glyphs.begin() + static_cast<ptrdiff_t>(g));
            word->unsafeToBreak.assign(flags.begin() + static_cast<ptrdiff_t>(first), flags.begin() + static_cast<ptrdiff_t>(g));
            uint32_t previous = 0;
            for (DRShapedGlyph& part : word->glyphs) {
                // Clusters are kept relative to the word, so that the same entry fits wherever the
                // word turns up.
                part.cluster -= begin;
                word->advance += part.advance;
                word->zeroGlyph = word->zeroGlyph || part.glyph == 0;
                // A cluster below the one before it marks the word as out of text order, and the
                // whole text with it; getPrefixUnits relies on this.
                word->ordered = word->ordered && part.cluster >= previous;
                previous = part.cluster;
            }
            // Counted on the word's own text and clusters, so the number can be kept with the word
            // and added up later.
            word->substitutedGlyphs = countSubstitutedGlyphs(text + starts[k], starts[k + 1] - starts[k],
                                                             word->glyphs.data(), word->glyphs.size());
            found[k] = std::move(word);
            fresh[k] = 1;
        }
        // Glyphs left over belong to none of the words. Giving up here leaves no trace in the
        // cache, as words are stored at the very end.
        if (g != glyphs.size())
            return false;
        w = last + 1;
    }

    size_t total = 0;
    for (size_t w = 0; w < words; ++w)
        total += found[w]->glyphs.size();
    out.clear();
    out.reserve(total);
    if (unsafe) {
        unsafe->clear();
        unsafe->reserve(total);
    }
    // The words' counts of substituted glyphs add up to the whole's where every word has
    // glyphs and each after the first has its first cluster at its start: a cluster then
    // starts and ends in the word alone where it does in the whole.
    WordsTotal sum;
    for (size_t w = 0; w < words; ++w) {
        const WordGlyphs& word = *found[w];
        const auto offset = static_cast<uint32_t>(starts[w]);
        const size_t at = out.size();
        const size_t count = word.glyphs.size();
        out.insert(out.end(), word.glyphs.begin(), word.glyphs.end());
        DRShapedGlyph* to = out.data() + at;
        // Clusters move from the word to the text: in "to be" the glyphs of "be" have clusters 0
        // and 1 and get 3 and 4.
        for (size_t g = 0; g < count; ++g)
            to[g].cluster += offset;
        if (unsafe)
            unsafe->insert(unsafe->end(), word.unsafeToBreak.begin(), word.unsafeToBreak.end());
        sum.advance += word.advance;
        sum.zeroGlyph = sum.zeroGlyph || word.zeroGlyph;
        sum.ordered = sum.ordered && word.ordered;
        // Once the sum is -1 it stays so, because the first test fails for each later word: the
        // count is then unknown rather than wrong.
        if (sum.substitutedGlyphs >= 0 && !word.glyphs.empty() && (w == 0 || word.glyphs.front().cluster == 0))
            sum.substitutedGlyphs += word.substitutedGlyphs;
        else
            sum.substitutedGlyphs = -1;
    }
    scriptOut = static_cast<uint32_t>(script);
    wordsTotal = sum;

    // Declared before the lock guard, and locals are destroyed in reverse order: the mutex is
    // released first, then the old words are freed.
    std::vector<std::shared_ptr<const WordGlyphs>> replaced;   // freed outside the lock
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // The cache may have been switched off while the words were shaped. The result still stands;
    // it is just not stored.
    if (!m_cacheEnabled)
        return true;
    for (size_t w = 0; w < words; ++w) {
        const auto wordLength = static_cast<size_t>(starts[w + 1] - starts[w]);
        if (!fresh[w] || wordLength > static_cast<size_t>(kMaxShapeCacheTextLength))
            continue;
        const int64_t bytes = wordBytes(wordLength, found[w]->glyphs.size());
        // A cache over its byte budget is emptied as a whole instead of searching for old entries.
        // The number of slots stays, so the table need not grow again from 64.
        if (m_wordCacheBytes + bytes > kMaxWordShapeCacheBytes) {
            for (WordSlot& slot : m_wordCache)
                replaced.push_back(std::move(slot.word));
            m_wordCache.assign(m_wordCache.size(), WordSlot{});
            m_wordCacheBytes = 0;
            m_wordCacheFilled = 0;
        }
        // This may move the slots, so the slot is looked up after it.
        makeRoom(m_wordCache, m_wordCacheFilled, static_cast<size_t>(kMaxWordShapeCacheEntries), &WordSlot::word);
        WordSlot& slot = m_wordCache[hashes[w] % m_wordCache.size()];
        // A taken slot is simply overwritten, whichever word it held. Its bytes come off the total
        // and the count of filled slots stays. The same holds when a word occurs twice in one
        // text: the second copy replaces the first.
        if (slot.word)
            m_wordCacheBytes -= wordBytes(slot.text.size(), slot.word->glyphs.size());
        else
            ++m_wordCacheFilled;
        replaced.push_back(std::move(slot.word));
        slot.hash = hashes[w];
        slot.rule = rule;
        slot.text.assign(text + starts[w], text + starts[w + 1]);
        slot.word = found[w];
        m_wordCacheBytes += bytes;
    }
    return true;
}

// Counts the glyphs that differ from plain character mapping. A cluster is plain when one unmoved
// glyph, the one the character map gives, stands for exactly one character; otherwise each glyph
// of the cluster counts. For "fi" drawn as one ligature, the cluster spans 2 units where 'f' has
// 1, so 1 is added.
int32_t DRFont::countSubstitutedGlyphs(const UChar* text, int32_t length, const DRShapedGlyph* glyphs,
                                       size_t count) const
{
    // One cluster: the glyphs sharing a cluster value [i, j). The first cluster also takes
    // the characters before it that shaping dropped (joiners at the start).
    int32_t substituted = 0;
    for (size_t i = 0; i < count;) {
        size_t j = i + 1;
        while (j < count && glyphs[j].cluster == glyphs[i].cluster)
            ++j;
        // The character is read at the cluster's start, and the cluster ends where the next one
        // begins or at the end of the text.
        const auto at = static_cast<int32_t>(glyphs[i].cluster);
        UChar32 c = 0xFFFF;   // what char32At answers past the end
        if (at < length)
            U16_GET(text, 0, at, length, c);
        const int32_t from = i == 0 ? 0 : at;
        const int32_t to = j < count ? static_cast<int32_t>(glyphs[j].cluster) : length;
        const bool plain = j - i == 1 && std::max(1, to - from) == U16_LENGTH(c) &&
                           glyphs[i].glyph == getGlyphIDCacheInfo(c) && glyphs[i].xOffset == 0 && glyphs[i].yOffset == 0;
        if (!plain)
            substituted += static_cast<int32_t>(j - i);
        i = j;
    }
    return substituted;
}

// The shifted parameters may overlap in the mixed value, which does no harm: the hash picks the
// slot, and shape compares the parameters and the text before it uses a run.
size_t DRFont::hashKey(const UChar* text, int32_t length, const DRShapeParams& p) noexcept
{
    // FNV-1a over the text, then the parameters mixed in.
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < length; ++i) {
        h ^= text[i];
        h *= 1099511628211ull;
    }
    const uint64_t mix = (static_cast<uint64_t>(p.options) << 40) ^ (static_cast<uint64_t>(p.eastAsianVariant) << 24) ^
                         (static_cast<uint64_t>(static_cast<uint32_t>(p.script)) << 8) ^ (p.rtl ? 1u : 0u) ^
                         (p.layoutFeatures ? 2u : 0u) ^ (static_cast<uint64_t>(p.featureTag) * 31u + p.featureValue) ^
                         (static_cast<uint64_t>(p.contextBefore) << 48) ^ (static_cast<uint64_t>(p.contextAfter) << 56);
    h ^= mix + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    return static_cast<size_t>(h);
}

// Opens a face and reads its measures, or returns a null pointer with the reason in error when the
// caller passed one. FreeType supplies metrics, names and the Latin-1 map and is closed again;
// HarfBuzz stays for shaping. Leaving early releases the half-built font, whose destructor copes
// with a font that has no HarfBuzz part yet.
KvPtr<DRFont> DRFont::open(const FaceInfo& face, float stretchScale, bool vertical, float smallCapsScale,
                           UnicodeString* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = UnicodeString(why);
        return KvPtr<DRFont>();
    };
    const std::string path = toUtf8(face.path);
    KvPtr<DRFont> font(new DRFont());
    DRFont& f = *font;
    f.m_face = face;
    f.m_vertical = vertical;
    // A scale outside its range, NaN included, becomes 1, since each comparison with NaN is false.
    f.m_smallCapsScale = (smallCapsScale > 0.0f && smallCapsScale <= 1.0f) ? smallCapsScale : 1.0f;
    f.m_stretchScale = (stretchScale > 0.0f && stretchScale < 100.0f) ? stretchScale : 1.0f;
    // The mark says "no glyph for this character" until the map below fills in those the face has.
    std::fill(std::begin(f.m_latin1), std::end(f.m_latin1), kNoGlyph);
    bool haveXHeight = false;
    bool haveAvgWidth = false;
    // The file is mapped once, for HarfBuzz and FreeType alike; the font keeps the mapping.
    f.m_blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!f.m_blob)
        return fail("not a readable font file");
    {
        // The lock covers the whole block. The closer is declared later and so runs first, which
        // means the FreeType face is closed while the lock is still held.
        std::lock_guard<std::mutex> hold(freeTypeLock());
        FT_Library lib = freeTypeLibrary();
        if (!lib)
            return fail("FreeType cannot be initialised");
        unsigned int length = 0;
        const char* data = hb_blob_get_data(f.m_blob, &length);
        FT_Face ft = nullptr;
        if (!data || FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data), static_cast<FT_Long>(length),
                                        face.index, &ft) != 0 ||
            !ft)
            return fail("not a readable font file");
        struct FaceCloser {
            FT_Face f;
            ~FaceCloser() { FT_Done_Face(f); }
        } closer{ft};
        // Bitmap fonts have no outline units to measure in, and a zero em would be divided by when
        // units become points.
        if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0)
            return fail("not a scalable font");
        FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
        f.m_upem = ft->units_per_EM;
        f.m_ascender = ft->ascender;
        // FreeType gives the descender as a negative number below the baseline; here it is kept as
        // a positive depth, so -200 becomes 200.
        f.m_descender = -ft->descender;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. The typographic pair is taken
        // as soon as one of its two values is set, so that ascender and descender come from the
        // same source.
        if (os2 && os2->version != 0xFFFF) {
            if (os2->sTypoAscender != 0 || os2->sTypoDescender != 0) {
                f.m_ascender = os2->sTypoAscender;
                f.m_descender = -os2->sTypoDescender;
            }
            if (os2->xAvgCharWidth > 0) {
                f.m_avgWidth = os2->xAvgCharWidth;
                haveAvgWidth = true;
            }
            if (os2->version >= 2 && os2->sxHeight > 0) {
                f.m_xHeight = os2->sxHeight;
                haveXHeight = true;
            }
        }
        // A face that gives neither value gets four fifths and one fifth of the em: 800 and 200
        // for an em of 1000.
        if (f.m_ascender == 0 && f.m_descender == 0) {
            f.m_ascender = f.m_upem * 4 / 5;
            f.m_descender = f.m_upem / 5;
        }
        // FreeType walks a map in character order (each step the next character above):
        // Latin-1 is its start, and the rest goes on from U+00FF when it is first asked for.
        FT_UInt gid = 0;
        // A glyph index of 0 means that the map is at its end. Indices must stay below kNoGlyph,
        // as they are stored in 16 bits and that value is reserved.
        FT_ULong c = FT_Get_First_Char(ft, &gid);
        while (gid != 0 && c < 256) {
            if (gid < kNoGlyph)
                f.m_latin1[c] = static_cast<uint16_t>(gid);
            c = FT_Get_Next_Char(ft, c, &gid);
        }
        // A weight of zero or less says that the caller does not know it. The style is then read
        // from the font as well; a caller that gives a weight keeps its own style.
        if (face.weight <= 0) {
            f.m_face.weight = (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
                                  ? os2->usWeightClass
                                  : ((ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
            f.m_face.style = (ft->style_flags & FT_STYLE_FLAG_ITALIC) ? DRFontStyle::Italic : DRFontStyle::Normal;
        }
        if (face.stretch <= 0.0f) {
            static constexpr float kWidths[] = {0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.125f, 1.25f, 1.5f, 2.0f};
            // The width class runs from 1 to 9 and 5 is normal: class 3 gives 0.75, class 5 gives
            // 1. Anything else falls back to 1.
            const int w = (os2 && os2->version != 0xFFFF) ? os2->usWidthClass : 5;
            f.m_face.stretch = (w >= 1 && w <= 9) ? kWidths[w - 1] : 1.0f;
        }
        if (face.family.isEmpty() && ft->family_name)
            f.m_face.family = UnicodeString::fromUTF8(ft->family_name);
        if (face.faceName.isEmpty() && ft->style_name)
            f.m_face.faceName = UnicodeString::fromUTF8(ft->style_name);
    }
    // HarfBuzz objects are counted: the face holds on to the blob and the font to the face, so the
    // face can be let go right after the font is made.
    hb_face_t* hbFace = hb_face_create(f.m_blob, static_cast<unsigned>(face.index));
    hb_blob_t* kern = hb_face_reference_table(hbFace, HB_TAG('k', 'e', 'r', 'n'));
    // Tells shapeUncached whether a pass with kerning can make a difference at all; a font with
    // neither positioning nor a legacy table skips it.
    f.m_hasKerning = hb_ot_layout_has_positioning(hbFace) || hb_blob_get_length(kern) > 0;
    hb_blob_destroy(kern);
    f.m_hbFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // With the scale equal to the em, HarfBuzz answers in font units. The cached runs therefore
    // fit any size, and toPoints applies the size at the end.
    hb_font_set_scale(f.m_hbFont, f.m_upem, f.m_upem);
    // Nothing may change the font from here on, so threads can shape with it at the same time.
    hb_font_make_immutable(f.m_hbFont);

    // Fonts without an OS/2 x-height (version 2 and later) measure their own 'x'.
    if (!haveXHeight) {
        // The top of the glyph's box above the baseline serves as the x-height; without an 'x' or
        // an outline for it, half the em is taken.
        hb_glyph_extents_t ext;
        const uint16_t x = f.getGlyphIDCacheInfo('x');
        if (x != kNoGlyph && hb_font_get_glyph_extents(f.m_hbFont, x, &ext) && ext.y_bearing > 0)
            f.m_xHeight = ext.y_bearing;
        else
            f.m_xHeight = f.m_upem / 2;
    }
    if (!haveAvgWidth)
        f.m_avgWidth = f.m_upem / 2;
    // The style is added unless it is the plain one: family "Serif" with "Bold" gives "Serif
    // Bold", with "Regular" just "Serif".
    if (f.m_face.fullName.isEmpty()) {
        f.m_face.fullName = f.m_face.family;
        if (!f.m_face.faceName.isEmpty() && f.m_face.faceName != UNICODE_STRING_SIMPLE("Regular") &&
            f.m_face.faceName != UNICODE_STRING_SIMPLE("Book"))
            f.m_face.fullName.append(UChar(' ')).append(f.m_face.faceName);
    }
    // The leading '@' sets the vertical variant of a face apart from the horizontal one by name.
    f.m_name = vertical ? UnicodeString(UChar('@')) + f.m_face.fullName : f.m_face.fullName;
    return font;
}

bool DRFont::sameFace(const DRFont& other) const
{
    // Stretch and small capitals scales are left out, so glyph records carry over between fonts
    // that differ in those alone. The vertical flag counts because it changes which glyphs shaping
    // picks.
    return m_vertical == other.m_vertical && m_face.index == other.m_face.index && m_face.path == other.m_face.path;
}

DRFont::~DRFont()
{
    // The pointer is null when open gave up before HarfBuzz was set up; HarfBuzz itself accepts a
    // null blob.
    if (m_hbFont)
        hb_font_destroy(m_hbFont);
    hb_blob_destroy(m_blob);
}

// Fills m_cmap and is run once, through mappedGlyph. If the face cannot be opened again the map
// stays empty, and characters past Latin-1 then count as unmapped for the life of the font.
void DRFont::readCharacterMapPastLatin1() const
{
    std::lock_guard<std::mutex> hold(freeTypeLock());
    FT_Library lib = freeTypeLibrary();
    unsigned int length = 0;
    const char* data = hb_blob_get_data(m_blob, &length);
    FT_Face ft = nullptr;
    // The same bytes FreeType opened when the font was: it opens them again.
    if (!lib || !data ||
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data), static_cast<FT_Long>(length), m_face.index,
                           &ft) != 0 ||
        !ft)
        return;
    struct FaceCloser {
        FT_Face f;
        ~FaceCloser() { FT_Done_Face(f); }
    } closer{ft};
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    FT_UInt gid = 0;
    // Asking for the character after 0xFF carries on where the Latin-1 table of open stops.
    for (FT_ULong c = FT_Get_Next_Char(ft, 0xFF, &gid); gid != 0; c = FT_Get_Next_Char(ft, c, &gid)) {
        if (gid < kNoGlyph && c <= 0x10FFFF)
            m_cmap.emplace_back(static_cast<UChar32>(c), static_cast<uint16_t>(gid));
    }
    // The binary search in mappedGlyph needs rising order, so it is checked here instead of relied
    // upon.
    if (!std::is_sorted(m_cmap.begin(), m_cmap.end()))
        std::sort(m_cmap.begin(), m_cmap.end());
}

uint16_t DRFont::mappedGlyph(UChar32 c) const
{
    // Threads that arrive during the first read wait until it is finished. After that the map no
    // longer changes and can be searched without a lock.
    std::call_once(m_cmapRead, [this] { readCharacterMapPastLatin1(); });
    // Paired with glyph 0, the key sorts before any entry of the same character, so the search
    // lands on that entry if there is one.
    auto it = std::lower_bound(m_cmap.begin(), m_cmap.end(), std::make_pair(c, uint16_t(0)));
    if (it == m_cmap.end() || it->first != c)
        return kNoGlyph;
    return it->second;
}

int32_t DRFont::getGlyphAdvance(uint32_t glyph) const
{
    return hb_font_get_glyph_h_advance(m_hbFont, glyph);
}

float DRFont::getCharWidth(UChar32 c, float size) const
{
    // A character the font lacks measures 0, not the width of the missing-glyph box.
    const uint16_t g = getGlyphIDCacheInfo(c);
    return g == kNoGlyph ? 0.0f : toPoints(getGlyphAdvance(g), size);
}

float DRFont::getBaselineOffset(DRBaseline baseline, float size) const
{
    hb_position_t pos = 0;
    // Takes the baseline from the font when it has one for the default script and language, else
    // the estimate passed in.
    auto fromBase = [&](hb_ot_layout_baseline_tag_t tag, int32_t fallback) {
        if (hb_ot_layout_get_baseline(m_hbFont, tag, HB_DIRECTION_LTR, HB_OT_TAG_DEFAULT_SCRIPT,
                                      HB_OT_TAG_DEFAULT_LANGUAGE, &pos))
            return static_cast<int32_t>(pos);
        return fallback;
    };
    // Offsets are positive above the alphabetic baseline and negative below it. With an ascender
    // of 800 and a descender of 200, central is 300, the text edges are 800 and -200, and hanging
    // falls back to 640.
    int32_t units = 0;
    switch (baseline) {
    case DRBaseline::Alphabetic: units = 0; break;
    case DRBaseline::Ideographic: units = fromBase(HB_OT_LAYOUT_BASELINE_TAG_IDEO_EMBOX_BOTTOM_OR_LEFT, -m_descender); break;
    case DRBaseline::Hanging: units = fromBase(HB_OT_LAYOUT_BASELINE_TAG_HANGING, m_ascender * 4 / 5); break;
    case DRBaseline::Mathematical: units = fromBase(HB_OT_LAYOUT_BASELINE_TAG_MATH, m_xHeight / 2); break;
    case DRBaseline::Central: units = (m_ascender - m_descender) / 2; break;
    case DRBaseline::Middle: units = m_xHeight / 2; break;
    case DRBaseline::TextBeforeEdge: units = m_ascender; break;
    case DRBaseline::TextAfterEdge: units = -m_descender; break;
    }
    return size * static_cast<float>(units) / static_cast<float>(m_upem);
}

UnicodeString DRFont::getAvailableString(const UnicodeString& text, bool replaceMissing, bool spacesAvailable) const
{
    UnicodeString out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        // The loop advances by whole characters, so a surrogate pair is kept or replaced as one. A
        // missing pair becomes a single U+FFFD, and the result may be shorter than the text.
        const int32_t n = U16_LENGTH(c);
        if (hasGlyph(c) || (spacesAvailable && u_isUWhiteSpace(c)))
            out.append(text, i, n);
        else if (replaceMissing)
            out.append(UChar(0xFFFD));
        i += n;
    }
    return out;
}

// Does the real shaping, in one of three ways: nominal glyphs without layout features, one
// HarfBuzz pass, or two passes when kerning cannot be told apart otherwise. Later steps give
// control characters no room, find the first missing character and add up the width. The result is
// never null; a text of length 0 or less gives an empty run.
std::shared_ptr<const DRShapedRun> DRFont::shapeUncached(const UChar* text, int32_t length,
                                                         const DRShapeParams& p) const
{
    auto run = std::make_shared<DRShapedRun>();
    if (length <= 0)
        return run;
    // The glyphs as put together from words, with what the words tell of them, until a pass
    // changes them.
    WordsTotal words;
    bool wordsKnown = false;
    if (!p.layoutFeatures) {
        // Each glyph here depends on its own character alone, so the run may be cut between any
        // two characters without checking break flags.
        run->sliceable = true;
        run->nominal = true;
        // Plain character map and nominal advances, one glyph per character.
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            const int32_t at = i;
            U16_NEXT(text, i, length, c);
            DRShapedGlyph g;
            g.cluster = static_cast<uint32_t>(at);
            const uint16_t gid = getGlyphIDCacheInfo(c);
            // A character without a glyph is entered as glyph 0 with no advance, which the last
            // steps then report as missing.
            g.glyph = gid == kNoGlyph ? 0 : gid;
            g.advance = gid == kNoGlyph ? 0 : getGlyphAdvance(gid);
            run->glyphs.push_back(g);
        }
    } else {
        // Tries the words first and shapes whole if that fails. wordsKnown is set anew on each
        // call, so after two passes it describes the second one.
        auto harfBuzz = [&](const std::vector<hb_feature_t>& features, std::vector<DRShapedGlyph>& glyphs,
                            std::vector<uint8_t>* unsafe, bool* rtlOut) {
            uint32_t byWords = 0;
            wordsKnown = shapeByWords(text, length, p, features, glyphs, unsafe, byWords, words);
            if (wordsKnown) {
                if (rtlOut)
                    *rtlOut = false;
                return static_cast<hb_script_t>(byWords);
            }
            return runHarfBuzz(m_hbFont, text, length, p, features, glyphs, unsafe, rtlOut);
        };
        // Without kerning data in the font the first pass is skipped, and one pass with kerning
        // off is enough.
        const bool kerning = (p.options & kShapeKerning) != 0 && m_hasKerning;
        std::vector<DRShapedGlyph> kerned;
        bool shapedOnce = false;
        bool rtl = false;
        hb_script_t script = HB_SCRIPT_INVALID;
        if (kerning) {
            // One pass with kerning; where nothing but kerning can have moved a glyph, the
            // advance without kerning is the font's own advance of the glyph.
            script = harfBuzz(featuresFor(p, true, m_vertical), kerned, &run->unsafeToBreak, &rtl);
            if (kerningAloneMovedGlyphs(m_hbFont, script, text, length, p, kerned)) {
                for (DRShapedGlyph& g : kerned) {
                    // The pass gives the advance with kerning in it. If it is 560 where the font's
                    // own is 600, the glyph keeps 600 and a kerning of -40; the sum is the same.
                    const int32_t nominal = getGlyphAdvance(g.glyph);
                    g.kerning = g.advance - nominal;
                    g.advance = nominal;
                }
                run->glyphs = std::move(kerned);
                shapedOnce = true;
            }
        }
        if (!shapedOnce && !kerning) {
            script = harfBuzz(featuresFor(p, false, m_vertical), run->glyphs, &run->unsafeToBreak, &rtl);
            shapedOnce = true;
        } else if (!shapedOnce) {
            // The flags belong to the kerned pass. A run of two passes is not cut into parts, so
            // they are dropped.
            run->unsafeToBreak.clear();
            harfBuzz(featuresFor(p, false, m_vertical), run->glyphs, nullptr, nullptr);
        }
        // Runs of two passes are not read in parts: the two could part differently.
        run->sliceable = shapedOnce && !rtl && p.contextBefore == 0 && p.contextAfter == 0;
        run->script = static_cast<uint32_t>(script);
        // Noted for sliceRun: when the caller named the script, a part gets the same one and need
        // not be guessed again.
        run->scriptGiven = toHbScript(p.script) != HB_SCRIPT_INVALID;
        if (!run->sliceable)
            run->unsafeToBreak.clear();
        // The totals were summed for the pass without kerning, and the glyphs are about to change
        // below, so they no longer fit.
        if (kerning && !shapedOnce)
            wordsKnown = false;
        if (kerning && !shapedOnce) {
            // Kerning is kept apart from the advances so that it can be applied (or not)
            // later, and left out at the end of a measured range: here from a second pass
            // without kerning.
            bool same = kerned.size() == run->glyphs.size();
            for (size_t i = 0; same && i < kerned.size(); ++i)
                same = kerned[i].glyph == run->glyphs[i].glyph && kerned[i].cluster == run->glyphs[i].cluster;
            // The passes are compared glyph by glyph first. If kerning changed the choice of
            // glyphs there is no pairwise difference to take, and the kerned run is kept as it is,
            // with the kerning inside its advances.
            if (same) {
                for (size_t i = 0; i < kerned.size(); ++i) {
                    // An advance of 560 in the kerned pass against 600 without gives a kerning of
                    // -40. Offsets come from the kerned pass, which is the one to be drawn.
                    run->glyphs[i].kerning = kerned[i].advance - run->glyphs[i].advance;
                    run->glyphs[i].xOffset = kerned[i].xOffset;
                    run->glyphs[i].yOffset = kerned[i].yOffset;
                }
            } else {
                run->glyphs = std::move(kerned);
            }
        }
    }
    if (wordsKnown && !words.zeroGlyph) {
        // Nothing missing, no control to give its room: the words' sums stand for the whole
        // (kerning parted from an advance leaves their sum).
        run->width = words.advance;
        run->ordered = words.ordered;
        run->substitutedGlyphs = words.substitutedGlyphs;
        return run;
    }
    // The space's glyph stands in for control characters, so that they are not drawn as missing
    // glyphs.
    const uint16_t space = getGlyphIDCacheInfo(0x20);
    for (DRShapedGlyph& g : run->glyphs) {
        if (g.glyph != 0)
            continue;
        UChar32 c;
        U16_GET(text, 0, static_cast<int32_t>(g.cluster), length, c);
        if (isControl(c)) {
            // Controls (tab, line feed) take no room here: layout gives them their widths.
            g.glyph = space == kNoGlyph ? 0 : space;
            g.advance = 0;
            g.kerning = 0;
        } else if (run->firstMissing < 0 || static_cast<int32_t>(g.cluster) < run->firstMissing) {
            run->firstMissing = static_cast<int32_t>(g.cluster);
        }
    }
    // Summed after the loop above, which may have taken the advance of a control character away.
    // The kerning is part of the width.
    for (const DRShapedGlyph& g : run->glyphs)
        run->width += g.advance + g.kerning;
    // Some scripts reorder glyphs, so the order is tested. Equal clusters, as in a base with its
    // mark, still count as ordered.
    run->ordered = std::is_sorted(run->glyphs.begin(), run->glyphs.end(),
                                  [](const DRShapedGlyph& a, const DRShapedGlyph& b) { return a.cluster < b.cluster; });
    return run;
}

namespace {

int64_t slotBytes(int32_t length, const DRShapedRun& run)
{
    // Used both when a run goes in and when it is replaced, so that the running total returns to
    // where it was.
    return int64_t(length) * int64_t(sizeof(UChar)) + int64_t(run.glyphs.size()) * int64_t(sizeof(DRShapedGlyph));
}

} // namespace

// Returns the cached run for the same text and parameters or shapes it and stores it. Runs are
// shared and constant, so a caller may keep one after its slot has been reused.
std::shared_ptr<const DRShapedRun> DRFont::shape(const UChar* text, int32_t length, const DRShapeParams& params) const
{
    // Long texts would fill the cache with entries seldom met again, and an empty one is not worth
    // a slot.
    if (length > kMaxShapeCacheTextLength || length <= 0)
        return shapeUncached(text, length, params);
    const size_t hash = hashKey(text, length, params);
    bool enabled = true;
    {
        std::lock_guard<std::mutex> hold(m_cacheLock);
        enabled = m_cacheEnabled;
        if (enabled && !m_cache.empty()) {
            const CacheSlot& slot = m_cache[hash % m_cache.size()];
            // The hash alone could match by accident; the parameters and the full text decide.
            if (slot.run && slot.hash == hash && slot.params == params &&
                slot.text.size() == static_cast<size_t>(length) &&
                std::equal(slot.text.begin(), slot.text.end(), text))
                return slot.run;
        }
    }
    // Shaping takes the lock itself (words kept apart): never shape while holding it.
    if (!enabled)
        return shapeUncached(text, length, params);
    // Two threads may miss and shape the same text at once. Both results are valid, and the one
    // stored last keeps the slot.
    auto run = shapeUncached(text, length, params);
    std::shared_ptr<const DRShapedRun> old;   // freed outside the lock
    std::vector<CacheSlot> dropped;           // likewise
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // The flag is read again because the lock was released in between: a run must not enter a
    // cache that was switched off meanwhile.
    if (!m_cacheEnabled)
        return run;
    // Over budget, the whole table is handed to dropped and an empty one of the same size takes
    // its place, so the runs are freed after the lock is gone.
    if (m_cacheBytes + slotBytes(length, *run) > kMaxShapeCacheBytes) {
        const size_t slots = m_cache.size();
        dropped.swap(m_cache);
        m_cache.resize(slots);
        m_cacheBytes = 0;
        m_cacheFilled = 0;
    }
    // Must come before the slot is chosen, as it creates the first table and may move the entries.
    makeRoom(m_cache, m_cacheFilled, static_cast<size_t>(kMaxShapeCacheEntries), &CacheSlot::run);
    CacheSlot& slot = m_cache[hash % m_cache.size()];
    // Replacing an entry takes off its bytes and leaves the count of filled slots as it is;
    // getShapeCacheSize asserts that this count is right.
    if (slot.run)
        m_cacheBytes -= slotBytes(static_cast<int32_t>(slot.text.size()), *slot.run);
    else
        ++m_cacheFilled;
    m_cacheBytes += slotBytes(length, *run);
    old = std::move(slot.run);
    slot.hash = hash;
    slot.text.assign(text, text + length);
    slot.params = params;
    slot.run = run;
    return run;
}

void DRFont::setShapeCacheEnabled(bool on) const
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    m_cacheEnabled = on;
    // Switching off also empties both caches. Runs already handed out live on through their shared
    // pointers, and the split rules stay, since they depend on the font and not on any text.
    if (!on) {
        m_cache.clear();
        m_cacheBytes = 0;
        m_cacheFilled = 0;
        m_wordCache.clear();
        m_wordCacheBytes = 0;
        m_wordCacheFilled = 0;
    }
}

size_t DRFont::getShapeCacheSize() const
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // Counts the runs of whole texts; cached words are not part of the number.
    size_t n = 0;
    for (const CacheSlot& slot : m_cache)
        n += slot.run ? 1 : 0;
    DR_ASSERT(n == m_cacheFilled, "the count of filled slots follows every insertion and reset");
    return n;
}

void DRFont::clearShapeCache() const
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // Clearing drops the tables themselves, so the next insertion starts again with the first
    // small size. Whether the cache is enabled does not change.
    m_cache.clear();
    m_cacheBytes = 0;
    m_cacheFilled = 0;
    m_wordCache.clear();
    m_wordCacheBytes = 0;
    m_wordCacheFilled = 0;
}

float DRFont::getTextWidth(float size, const UnicodeString& text, uint32_t options, int32_t* missing) const
{
    DRShapeParams p;
    p.options = options;
    auto run = shape(text.getBuffer(), text.length(), p);
    // A negative value means that no character is missing; otherwise it is the index of the first
    // one in the text.
    if (missing)
        *missing = run->firstMissing;
    return toPoints(run->width, size);
}

bool DRFont::usesGlyphRecords(const DRStringWithGlyphInfo& string) const
{
    // Glyph numbers mean something in their own face alone. Records that name no font are taken to
    // fit this one.
    const DRFont* recordFont = string.getGlyphFont();
    return string.hasGlyphIDInfo() && (!recordFont || recordFont == this || sameFace(*recordFont));
}

namespace {

// What measuring a string shapes it with, and the key its memo is kept under.
DRShapeParams memoParams(const DRStringWithGlyphInfo& string, uint32_t options, uint32_t& memoOptions)
{
    const uint32_t flags = string.getFlags();
    // The direction and layout flags go into the key beside the options, since each of them
    // changes how the text is shaped.
    memoOptions = options | (flags & (DRStringWithGlyphInfo::kRightToLeft | DRStringWithGlyphInfo::kLayoutFeatures)) << 8;
    DRShapeParams params;
    params.options = options;
    params.rtl = (flags & DRStringWithGlyphInfo::kRightToLeft) != 0;
    params.layoutFeatures = (flags & DRStringWithGlyphInfo::kLayoutFeatures) != 0;
    return params;
}

} // namespace

std::shared_ptr<const DRShapedRun> DRFont::memoRun(const DRStringWithGlyphInfo& string, uint32_t options) const
{
    uint32_t memoOptions = 0;
    const DRShapeParams params = memoParams(string, options, memoOptions);
    // The memo is asked for by font and options. A miss goes through shape, so strings with equal
    // text still share one run from the cache.
    std::shared_ptr<const DRShapedRun> run = string.getShapeMemo(this, memoOptions);
    if (!run) {
        const UnicodeString& text = string.getText();
        run = shape(text.getBuffer(), text.length(), params);
        string.setShapeMemo(this, memoOptions, run);
    }
    return run;
}

void DRFont::keepShapeMemo(const DRStringWithGlyphInfo& string, const DRShapeParams& params,
                           std::shared_ptr<const DRShapedRun> run) const
{
    uint32_t memoOptions = 0;
    // Keeps a run the caller shaped anyway, but just when its parameters are those measuring would
    // use. One shaped with a context character, say, would give other widths and is not stored.
    if (run && params == memoParams(string, params.options, memoOptions))
        string.setShapeMemo(this, memoOptions, std::move(run));
}

float DRFont::getTextWidth2(float size, const DRStringWithGlyphInfo& string, int32_t start, int32_t length,
                            int32_t* missing, uint32_t options) const
{
    if (missing)
        *missing = -1;
    const UnicodeString& text = string.getText();
    const int32_t total = text.length();
    // A range outside the text is cut to it, and a negative length means up to the end: start 3
    // and length -1 in a text of 10 measure 7 units. Comparing with total - start avoids the
    // overflow that start + length could have.
    start = std::clamp(start, 0, total);
    if (length < 0 || length > total - start)
        length = total - start;
    if (length <= 0)
        return 0.0f;
    const int32_t end = start + length;
    const bool kerning = (options & kShapeKerning) != 0 || string.isPairKerningApplied();

    // Records made with another face (the text got another font since) do not apply here.
    if (usesGlyphRecords(string)) {
        const auto& records = string.getGlyphIDInfo();
        int64_t units = 0;
        // The first record of a cluster carries its length in characters and the others 0, so
        // lengths of 2, 0, 1 put the records at 0, 0 and 2. Empty records do not move the
        // position.
        int32_t p = 0;          // first character of the current cluster
        int32_t clusterEnd = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const GlyphIDPosition& r = records[i];
            if (r.isEmpty())
                continue;
            if (r.length > 0) {
                p = clusterEnd;
                clusterEnd = p + r.length;
            }
            // Positions do not fall from record to record, so the first one at or past the end
            // finishes the sum. A cluster counts in full when it starts inside the range.
            if (p >= end)
                break;
            if (p < start)
                continue;
            if (r.glyph == 0 && missing && *missing < 0 && !isControl(text.char32At(p)))
                *missing = p;
            const int32_t k = string.getKerning(i);
            // When pair kerning was applied, the recorded advance already contains it. It is taken
            // out here and added back below if it counts.
            int32_t advance = string.isPairKerningApplied() ? r.advance - k : r.advance;
            // Kerning towards a glyph outside the range does not count.
            const bool nextInCluster = i + 1 < records.size() && !records[i + 1].isEmpty() && records[i + 1].length == 0;
            // The next glyph lies inside the range if it shares this cluster or if its cluster
            // starts before the end.
            if (kerning && (clusterEnd < end || nextInCluster))
                advance += k;
            units += advance;
        }
        return toPoints(units, size);
    }

    // No records: the whole string is shaped once (kept on the string) and the range summed,
    // so that parts are measured in the context of the whole run.
    const std::shared_ptr<const DRShapedRun> run = memoRun(string, options);
    // For the whole text the stored width is enough, and the glyphs need not be walked.
    if (start == 0 && length == total) {
        if (missing)
            *missing = run->firstMissing;
        return toPoints(run->width, size);
    }
    const DRShapedGlyph* glyphs = run->glyphData();
    const size_t count = run->glyphCount();
    // A part of a run reads the glyphs of its base, whose clusters count from the base's text.
    // Taking off the shift makes them relative to this string.
    const uint32_t shift = run->clusterShift();
    int64_t units = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t c = static_cast<int32_t>(glyphs[i].cluster - shift);
        // The loop skips instead of stopping, because clusters need not rise in a reordered run.
        if (c < start || c >= end)
            continue;
        if (glyphs[i].glyph == 0 && missing && (*missing < 0 || c < *missing))
            *missing = c;
        units += glyphs[i].advance;
        const int32_t next = i + 1 < count ? static_cast<int32_t>(glyphs[i + 1].cluster - shift) : -1;
        const bool nextInside = i + 1 < count && next < end && next >= start;
        if (nextInside)
            units += glyphs[i].kerning;
    }
    return toPoints(units, size);
}

// Prepares units so that upTo can give the width of each prefix without measuring it from the
// start. False means that the glyphs are out of text order; the caller must then measure the
// ranges one by one.
bool DRFont::getPrefixUnits(const DRStringWithGlyphInfo& string, uint32_t options, DRPrefixUnits& units) const
{
    // The sums of getTextWidth2 from 0: a glyph counts once its cluster starts before the
    // end, its kerning once the glyph it kerns towards does too.
    const int32_t total = string.getText().length();
    units.m_total = total;
    units.m_run.reset();
    units.m_swept = 0;
    units.m_next = 0;
    // units.m_units[end] is the width up to end. units.m_added[end] is what that end adds over the
    // one before it, so an amount at cluster c is entered at c + 1.
    units.m_units.assign(static_cast<size_t>(total) + 1, 0);
    units.m_added.assign(static_cast<size_t>(total) + 2, 0);
    const bool kerning = (options & kShapeKerning) != 0 || string.isPairKerningApplied();
    if (usesGlyphRecords(string)) {
        // Records are few and rare: summed for every end at once.
        const auto& records = string.getGlyphIDInfo();
        std::vector<int64_t>& added = units.m_added;
        // Amounts that start at or after the end of the text are dropped, such as the kerning of
        // the last glyph, which has no glyph to move towards.
        auto add = [&](int32_t from, int64_t amount) {
            if (from >= 0 && from < total)
                added[static_cast<size_t>(from) + 1] += amount;
        };
        int32_t p = 0;
        int32_t clusterEnd = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const GlyphIDPosition& r = records[i];
            if (r.isEmpty())
                continue;
            if (r.length > 0) {
                p = clusterEnd;
                clusterEnd = p + r.length;
            }
            const int32_t k = string.getKerning(i);
            add(p, string.isPairKerningApplied() ? r.advance - k : r.advance);
            if (kerning) {
                const bool nextInCluster = i + 1 < records.size() && !records[i + 1].isEmpty() && records[i + 1].length == 0;
                add(nextInCluster ? p : clusterEnd, k);
            }
        }
        // Advances of 500 and 300 at clusters 0 and 1 stand in entries 1 and 2 and give the widths
        // 500 and 800.
        int64_t sum = 0;
        for (int32_t end = 1; end <= total; ++end) {
            sum += added[static_cast<size_t>(end)];
            units.m_units[static_cast<size_t>(end)] = sum;
        }
        units.m_width = sum;
        // Marking the whole text as swept makes upTo answer from the table; there is no run to
        // read in this case.
        units.m_swept = total;
        return true;
    }
    std::shared_ptr<const DRShapedRun> run = memoRun(string, options);
    if (!run->ordered && run->glyphCount() > 0)
        return false; // out of text order: the ranges are no sums of one sweep
    units.m_width = run->width;
    units.m_run = std::move(run);
    return true;
}

// Gives the width in font units up to end. The glyphs are swept as far as needed and the sums
// kept, so calls with rising ends walk the glyphs once in total, and a smaller end is a plain
// table lookup.
int64_t DRPrefixUnits::upTo(int32_t end)
{
    end = std::clamp(end, 0, m_total);
    if (end == m_total && m_total > 0)
        return m_width;
    if (end <= m_swept)
        return m_units[static_cast<size_t>(end)];
    // Every glyph whose cluster starts before the end adds its advance, and its kerning at
    // the cluster of the glyph after it: clusters rise, so the glyphs past these add nothing
    // up to the end.
    const DRShapedGlyph* glyphs = m_run->glyphData();
    const size_t count = m_run->glyphCount();
    const uint32_t shift = m_run->clusterShift();
    int64_t* added = m_added.data();
    const int32_t total = m_total;
    // Goes on with the first glyph that earlier calls did not reach. Its cluster is at or past the
    // swept end, so sums already given out do not change.
    size_t i = m_next;
    for (; i < count; ++i) {
        const int32_t c = static_cast<int32_t>(glyphs[i].cluster - shift);
        if (c >= end)
            break;
        added[c + 1] += glyphs[i].advance;
        if (i + 1 < count) {
            const int32_t next = static_cast<int32_t>(glyphs[i + 1].cluster - shift);
            // The next cluster may lie beyond this end. The kerning then waits in the table until
            // a later call sweeps over it.
            if (next < total)
                added[next + 1] += glyphs[i].kerning;
        }
    }
    m_next = i;
    int64_t* units = m_units.data();
    int64_t sum = units[m_swept];
    for (int32_t e = m_swept + 1; e <= end; ++e) {
        sum += added[e];
        units[e] = sum;
    }
    m_swept = end;
    return sum;
}

// Cuts a part out of a shaped run without shaping it again. It returns null whenever the part
// shaped by itself might look different, and the caller then has to shape it. The text must be the
// one the whole run was made from.
std::shared_ptr<const DRShapedRun> DRFont::sliceRun(const std::shared_ptr<const DRShapedRun>& wholeRun,
                                                    const UnicodeString& text, int32_t start, int32_t length) const
{
    if (!wholeRun)
        return nullptr;
    const DRShapedRun& whole = *wholeRun;
    const int32_t total = text.length();
    const DRShapedGlyph* glyphs = whole.glyphData();
    const size_t count = whole.glyphCount();
    const uint8_t* unsafe = whole.unsafeData();
    const uint32_t shift = whole.clusterShift();
    auto clusterOf = [glyphs, shift](size_t i) { return static_cast<int32_t>(glyphs[i].cluster - shift); };
    // The flags and their count belong to the run that owns the glyphs. A count that differs from
    // the number of glyphs means that the flags are not usable.
    const size_t unsafeCount = whole.base ? whole.base->unsafeToBreak.size() : whole.unsafeToBreak.size();
    const size_t wholeCount = whole.base ? whole.base->glyphs.size() : whole.glyphs.size();
    if (!whole.sliceable || length <= 0 || start < 0 || start + length > total || count == 0 ||
        (!whole.nominal && (unsafe == nullptr || unsafeCount != wholeCount)))
        return nullptr;
    const int32_t end = start + length;
    // The value count stands for "none found", which the test of first against last below turns
    // into a refusal.
    size_t first = count;
    size_t last = count;   // one past the part's glyphs
    // Rising clusters allow a binary search for both ends. Otherwise the glyphs are walked, and a
    // falling cluster on the way to the end refuses the cut.
    if (whole.ordered) {
        auto before = [shift](const DRShapedGlyph& g, int32_t at) { return static_cast<int32_t>(g.cluster - shift) < at; };
        const DRShapedGlyph* from = std::lower_bound(glyphs, glyphs + count, start, before);
        first = static_cast<size_t>(from - glyphs);
        last = static_cast<size_t>(std::lower_bound(from, glyphs + count, end, before) - glyphs);
    } else {
        for (size_t i = 0; i < count; ++i) {
            const int32_t c = clusterOf(i);
            if (i > 0 && c < clusterOf(i - 1))
                return nullptr;
            if (first == count && c >= start)
                first = i;
            if (c >= end) {
                last = i;
                break;
            }
        }
    }
    // Both ends must start a cluster the shaper lets the text break before; characters past
    // the last glyph (ignorables it dropped) leave it unsure.
    auto safeAt = [&](size_t i, int32_t at) { return clusterOf(i) == at && (whole.nominal || !unsafe[i]); };
    // In "office" with one glyph for "ffi", that glyph has cluster 1 and the next has 4. A cut at
    // 2 finds cluster 4 and is refused, as it would split the ligature. A part from 0 must have a
    // glyph at 0.
    if (first >= last || (start > 0 && !safeAt(first, start)) || (start == 0 && clusterOf(first) != 0))
        return nullptr;
    // A kerning left on the last glyph points to a glyph outside the part and would make it too
    // wide or too narrow, so such a cut is refused as well. Without a following glyph the part
    // must reach the end of the text.
    if (last < count ? !safeAt(last, end) || glyphs[last - 1].kerning != 0 : end != total)
        return nullptr;
    if (!whole.nominal && !whole.scriptGiven) {
        // The part alone gets the script the shaper guesses from its first letters.
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        hb_script_t guessed = HB_SCRIPT_INVALID;
        // Cut from "12 abc", the part "12 " has no script of its own while the whole was shaped as
        // Latin; the two differ and the part is refused.
        for (int32_t i = start; i < end;) {
            UChar32 c;
            U16_NEXT(text.getBuffer(), i, end, c);
            const hb_script_t script = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
            if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
                guessed = script;
                break;
            }
        }
        if (static_cast<uint32_t>(guessed) != whole.script)
            return nullptr;
    }
    // The part refers to the glyphs of the run they are kept in: splitting a text again and
    // again copies none of them.
    auto part = std::make_shared<DRShapedRun>();
    part->sliceable = true;
    part->nominal = whole.nominal;
    part->scriptGiven = whole.scriptGiven;
    part->ordered = true;
    part->script = whole.script;
    // A part of a part refers to the first run directly, so references do not pile up, and the
    // shared pointer keeps those glyphs alive.
    part->base = whole.base ? whole.base : wholeRun;
    // Positions add up in the base: a part that begins at glyph 4 of a part beginning at glyph 10
    // has its first glyph at 14.
    part->partFirst = (whole.base ? whole.partFirst : 0) + first;
    part->partCount = last - first;
    // The same holds for clusters: with a shift of 5 and a start of 3 the new shift is 8, and a
    // glyph at base cluster 12 lies at 4 in the part.
    part->partShift = shift + static_cast<uint32_t>(start);
    int64_t width = 0;
    int32_t missing = -1;
    // Width and first missing character must be worked out for the part alone. The missing index
    // counts from the part's own start, and control characters are not reported.
    for (size_t i = first; i < last; ++i) {
        const DRShapedGlyph& g = glyphs[i];
        width += g.advance + g.kerning;
        if (g.glyph == 0) {
            const int32_t c = clusterOf(i) - start;
            if (!isControl(text.char32At(start + c)) && (missing < 0 || c < missing))
                missing = c;
        }
    }
    part->width = width;
    part->firstMissing = missing;
    return part;
}

} // namespace DroFont
