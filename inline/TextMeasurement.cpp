// Text measurement: the width range of a text after glyph substitution and pair kerning,
// with the stretch and shrink justification may give it, and the fixed-width spaces.
#include "areatree/NormalAreas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Formatter.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "fotree/FObject.h"
#include "inline/TextPrefixWidths.h"
#include "settings/DRSettings.h"
#include "text/DRText.h"

namespace DroEngine {

namespace {

// Inter-word spaces and ideographs may shrink: the mask of a text without FO.
constexpr uint16_t kDefaultJustifyTrim = 128 + 64;
constexpr uint16_t kTrimPunctuation = 4;
// Only narrows kTrimPunctuation: it exempts U+3002 and U+FF0E and does nothing when set alone.
constexpr uint16_t kTrimPunctuationButStops = 8;
constexpr uint16_t kTrimKana = 32;
constexpr uint16_t kTrimIdeographs = 64;
constexpr uint16_t kTrimSpaces = 128;

// Without an area or a generating object the default mask applies, so spaces and ideographs may
// shrink but punctuation is not trimmed.
uint16_t justifyTrim(const Area* area)
{
    FObject* fo = area ? area->getGeneratedBy() : nullptr;
    return fo ? fo->getJustifyTrim() : kDefaultJustifyTrim;
}

uint32_t substitutionOptions(const Area* area)
{
    if (!area)
        return 0;
    uint32_t options = 0;
    if (area->getFlag2(Area::kFlag2KerningMark))
        options |= DroFont::kShapeKerning;
    if (area->getFlag2(Area::kFlag2LatinLigatures))
        options |= DroFont::kShapeLigatures;
    if (area->getFlag2(Area::kFlag2KanaLigatures))
        options |= DroFont::kShapeDiscretionaryLigatures;
    return options;
}

// A NaN bound is left as it is, so an unset limit does not turn into a number here or in
// addToMinimum.
void addToMaximum(DRLengthRange& range, float amount)
{
    const float max = range.getMaximum();
    if (!std::isnan(max))
        range.setMaximum(KvLength(max + amount));
}

void addToMinimum(DRLengthRange& range, float amount)
{
    const float min = range.getMinimum();
    if (!std::isnan(min))
        range.setMinimum(KvLength(min + amount));
}

// The justification units of a text: stretch, shrink and trim; all 0 unless CJK-justifying.
float stretchUnit(KvScript script, float size) { return script.isCJKJustify() ? 0.1f * size : 0.0f; }
// Shrink and trim are negative, so callers add them to a minimum: at size 10 they are -0.5 and -5,
// beside a stretch of 1.
float shrinkUnit(KvScript script, float size) { return script.isCJKJustify() ? -0.05f * size : 0.0f; }
float trimUnit(KvScript script, float size) { return script.isCJKJustify() ? -0.5f * size : 0.0f; }

} // namespace

// Rounds to the nearest quarter turn, halves away from zero, and wraps into 0 to 270: 44 gives 0,
// 45 gives 90, -45 gives quotient -1 and so 270, 360 gives 0. The 64-bit sum keeps angles near the
// int32_t limits from overflowing.
int32_t roundGlyphOrientation(int32_t angle) noexcept
{
    const int64_t a = angle;
    const int64_t quotient = (a >= 0 ? a + 45 : a - 45) / 90;
    return static_cast<int32_t>(quotient & 3) * 90;
}

namespace {

// Glyph substitution of the string, once: later calls find it treated. Answers the shaping
// options the area asks for.
uint32_t substituteGlyphs(DroFont::DRFont* font, float size, KvScript script, const Area* area,
                          DroFont::DRStringWithGlyphInfo& string)
{
    // Worked out even for a treated string, because the caller passes the options on to the width
    // measurement.
    const uint32_t options = substitutionOptions(area);
    if (string.isTreatedGlyphIDInfo())
        return options;
    const UnicodeString& text = string.getText();
    DRSettings* settings = area ? area->getSettings() : nullptr;
    // With the Windows font API in use for the text's script, the string is marked as treated
    // without being shaped here.
    if (settings && settings->isWindowsFontAPI(KvScript::getScriptFromText(text, false))) {
        string.setTreatedGlyphIDInfo();
        return options;
    }
    DroText::DRText shaper;
    shaper.setFont(font);
    shaper.setFontSize(size);
    shaper.setScript(script);
    DroText::DRGlyphSubstitutionRecord record;
    record.plainRecords = false;   // dropped below when nothing is substituted
    // A text area brings its own variant and font feature; other areas take them from the object
    // that generated them.
    if (const TextArea* text = kvCast<TextArea>(area)) {
        record.eastAsianVariant = text->getEastAsianVariant();
        record.featureTag = text->getFontFeatureTag();
        record.featureValue = static_cast<uint32_t>(text->getFontFeatureValue());
    } else if (FObject* fo = area ? area->getGeneratedBy() : nullptr) {
        record.eastAsianVariant = fo->getEastAsianVariant();
        const FontFeature feature = fo->getFontFeature();
        record.featureTag = feature.tag;
        record.featureValue = static_cast<uint32_t>(feature.value);
    }
    KvError error;
    shaper.glyphSubstitution(string, error, options, record);
    if (error.isError()) {
        // Measuring goes on with what was substituted.
        if (Formatter* formatter = area ? area->getFormatter() : nullptr)
            formatter->issueError(error, false);
    }
    string.setTreatedGlyphIDInfo();
    // When nothing was substituted the glyph info is dropped. Otherwise pair kerning is written
    // into it if kerning was asked for, except for fonts whose name starts with '@'.
    if (string.getSubstitutionCount() == 0)
        string.clearGlyphIDInfo();
    else if (string.hasGlyphIDInfo() && (options & DroFont::kShapeKerning) &&
             !font->getFontName().startsWith(UnicodeString(u'@')))
        string.setPairKerningIntoGlyphInfo(font, false);
    return options;
}

// What the range of a measured part adds to its width: the stretch and shrink of its spaces,
// or of its ideographs in CJK justification.
DRLengthRange rangeOfWidth(float width, const TextCounts& counts, const UnicodeString& text, float size,
                           KvScript script, uint16_t mask)
{
    DRLengthRange range{KvLength(width)};
    if (script.isCJKJustify()) {
        // Justification works on the gaps between characters, so one character has none. Five
        // characters at size 10 have 4 gaps: the maximum grows by 4 and, if the mask allows, the
        // minimum falls by 2.
        if (counts.characters > 1) {
            const UChar32 first = text.char32At(0);
            const UChar32 second = text.char32At(text.moveIndex32(0, 1));
            if (!KvChar::isInseparableChar(first, second)) {
                const float gaps = static_cast<float>(counts.characters - 1);
                addToMaximum(range, gaps * stretchUnit(script, size));
                // Ideograph trimming permits shrinking whatever the script; kana trimming permits
                // it only when the text begins with kana.
                if ((mask & kTrimIdeographs) || ((mask & kTrimKana) && KvScript::getScript(first).isKanaScript()))
                    addToMinimum(range, gaps * shrinkUnit(script, size));
            }
        }
    } else {
        // Zero-width spaces can stretch but not shrink. At size 10, three spaces and one
        // zero-width space add 10 to the maximum and take 3 off the minimum.
        addToMaximum(range, static_cast<float>(counts.spaces + counts.zeroWidth) * size * 0.25f);
        if (mask & kTrimSpaces)
            addToMinimum(range, -static_cast<float>(counts.spaces) * size * 0.1f);
    }
    return range;
}

bool isWordSpace(UChar c, bool nbspIsSpace)
{
    return c == u' ' || (nbspIsSpace && c == 0x00A0);
}

// How many of the four 16-bit lanes of v are 0 (exact: no borrow crosses a lane).
int32_t zeroLanes(uint64_t v)
{
    constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFull;
    // Adding 0x7FFF to the low 15 bits sets a lane's top bit unless they are all 0, and at most
    // reaches 0xFFFE, so nothing carries over. OR with v brings in the lane's own top bit, and the
    // complement leaves only the lanes that were 0 marked.
    const uint64_t zero = ~(((v & kLow) + kLow) | v | kLow);   // 0x8000 in each zero lane
    // The shift turns each mark into a 1, and the multiplication sums the four lanes into the top
    // one, which the last shift brings down.
    return int32_t(((zero >> 15) * 0x0001000100010001ull) >> 48);
}

// The counts of units[0, length). An ASCII text, the usual one, is read four units at a time:
// it holds no surrogate, no-break or zero-width space.
TextCounts countText(const UChar* units, int32_t length, bool countSpaces, bool nbspIsSpace)
{
    TextCounts counts;
    int32_t spaces = 0;
    uint64_t seen = 0;
    int32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint64_t v;
        // memcpy because units + i need not be aligned for a 64-bit read.
        std::memcpy(&v, units + i, sizeof v);
        seen |= v;
        // The XOR turns each lane holding a space into 0, which zeroLanes then counts.
        spaces += zeroLanes(v ^ 0x0020002000200020ull);
    }
    for (; i < length; ++i) {
        seen |= units[i];
        spaces += int32_t(units[i] == u' ');
    }
    // seen gathers the bits of all units, the tail's in the lowest lane. A bit at 0x80 or above in
    // any lane means the text is not ASCII; the quick counts are then dropped and the walk below
    // starts again.
    if (!(seen & 0xFF80FF80FF80FF80ull)) {
        counts.characters = length;
        if (countSpaces)
            counts.spaces = spaces;
        return counts;
    }
    for (i = 0; i < length; ++i) {
        const UChar c = units[i];
        // A trail surrogate adds nothing when its lead stands just before it inside the range, so
        // a pair counts once. Half a pair cut off by the range still counts as one.
        if (!(U16_IS_TRAIL(c) && i > 0 && U16_IS_LEAD(units[i - 1])))
            ++counts.characters;
        if (!countSpaces)
            continue;
        if (isWordSpace(c, nbspIsSpace))
            ++counts.spaces;
        else if (c == 0x200B)
            ++counts.zeroWidth;
    }
    return counts;
}

} // namespace

// Measures the units from start, with length -1 for the rest, and writes glyph info into string on
// the way. When missing is given it receives what the font reports as missing, or -1; a report
// makes the result a zero range, so callers must look at missing before using the width.
DRLengthRange measureTextWithGlyphSubstitution(DroFont::DRFont* font, float size, KvScript script,
                                               const Area* area, DroFont::DRStringWithGlyphInfo& string,
                                               int32_t start, int32_t length, bool emBoxes, int32_t* missing)
{
    if (missing)
        *missing = -1;
    const UnicodeString& text = string.getText();
    const int32_t total = text.length();
    if (start < 0)
        start = 0;
    if (start >= total)
        return DRLengthRange(KvLength(0.0f));
    if (length < 0 || length > total - start)
        length = total - start;
    if (length <= 0)
        return DRLengthRange(KvLength(0.0f));
    // A lone line feed has no width and is marked as treated, so it is not shaped.
    if (total == 1 && text[0] == u'\n') {
        string.setTreatedGlyphIDInfo();
        return DRLengthRange(KvLength(0.0f));
    }
    if (!font)
        return DRLengthRange(KvLength(0.0f));

    // The whole string is substituted even if only a part is measured, so later calls for other
    // parts find the same glyphs ready.
    const uint32_t options = substituteGlyphs(font, size, script, area, string);
    // Code points as countChar32 takes them (a pair only when both halves are inside), and the
    // word and zero-width spaces that justification stretches, in one walk.
    const TextCounts counts = countText(text.getBuffer() + start, length, !script.isCJKJustify(),
                                        string.isNoBreakSpaceAsSpace());
    float width = 0.0f;
    // Em boxes depend only on the number of characters: 3 characters at size 10 with factor 1 are
    // 30 wide. The font is not asked for glyphs, so missing stays -1.
    if (emBoxes) {
        width = static_cast<float>(counts.characters) * size * font->getEmWidthFactor();
    } else {
        int32_t reported = -1;
        width = font->getTextWidth2(size, string, start, length, missing ? &reported : nullptr, options);
        if (missing) {
            *missing = reported;
            if (reported >= 0)
                return DRLengthRange(KvLength(0.0f));
        }
    }
    return rangeOfWidth(width, counts, text, size, script, justifyTrim(area));
}

TextPrefixWidths::TextPrefixWidths(const TextArea* text) : m_text(text) {}

bool TextPrefixWidths::prepare()
{
    // Set before any early return, so prepare runs once and upTo falls back to ordinary measuring
    // unless the sweep below succeeds.
    m_state = State::Measured;
    const UnicodeString& text = m_text->m_text.getText();
    m_length = text.length();
    DroFont::DRFont* font = m_text->m_font;
    // What measuring answers at once, or in em boxes, needs no sweep.
    if (!font || m_length <= 1 || m_text->usesEmBoxWidth()) {
        m_whole = m_text->calcTextWidthRange(0, -1, nullptr);
        m_wholeMeasured = true;
        return false;
    }
    // The glyphs are substituted as measuring the whole text would; the whole is measured
    // only when asked for, as a search mostly stops within its first line.
    const uint32_t options =
        substituteGlyphs(font, m_text->m_fontSize, m_text->m_script, m_text, m_text->m_text);
    // If the font cannot give prefix units, the state stays Measured and each prefix is measured
    // on its own.
    if (!font->getPrefixUnits(m_text->m_text, options, m_units))
        return false;
    m_mask = justifyTrim(m_text);
    const UChar* units = text.getBuffer();
    m_ascii = std::all_of(units, units + m_length, [](UChar c) { return c < 0x80; });
    m_state = State::Swept;
    return true;
}

// Prepares on the first call. A swept text then takes its width from the prefix units and its
// stretch and shrink from the running counts, through the same rangeOfWidth as an ordinary
// measurement.
DRLengthRange TextPrefixWidths::upTo(int32_t end)
{
    if (m_state == State::Unprepared)
        prepare();
    if (end < 0 || end >= m_length) {
        // Measured once and kept, since a search may ask for the whole text more than once.
        if (!m_wholeMeasured) {
            m_whole = m_text->calcTextWidthRange(0, -1, nullptr);
            m_wholeMeasured = true;
        }
        return m_whole;
    }
    if (end == 0 || m_state != State::Swept)
        return m_text->calcTextWidthRange(0, end, nullptr);
    const DroFont::DRStringWithGlyphInfo& string = m_text->m_text;
    const UnicodeString& text = string.getText();
    // Counts carry on from the last end, so rising ends read each unit once: after upTo(10),
    // upTo(14) reads units 10 to 13. A smaller end starts again from 0.
    if (end < m_counted) {
        m_counted = 0;
        m_counts = TextCounts();
    }
    // Counts as calcTextWidthRange takes them over [0, end): code points, word spaces, and
    // zero-width spaces.
    const bool nbspIsSpace = string.isNoBreakSpaceAsSpace();
    const UChar* units = text.getBuffer();
    TextCounts counts = m_counts;
    if (m_ascii) {
        counts.characters = end;
        for (int32_t i = m_counted; i < end; ++i)
            counts.spaces += int32_t(units[i] == u' ');
    } else {
        for (int32_t i = m_counted; i < end; ++i) {
            const UChar c = units[i];
            // Looking back past m_counted is intended: if the last end fell between the halves of
            // a pair, its lead is already counted and the trail adds nothing.
            if (!(U16_IS_TRAIL(c) && i > 0 && U16_IS_LEAD(units[i - 1])))
                ++counts.characters;
            if (isWordSpace(c, nbspIsSpace))
                ++counts.spaces;
            else if (c == 0x200B)
                ++counts.zeroWidth;
        }
    }
    m_counts = counts;
    m_counted = end;
    const float width = m_text->m_font->toPoints(m_units.upTo(end), m_text->m_fontSize);
    return rangeOfWidth(width, m_counts, text, m_text->m_fontSize, m_text->m_script, m_mask);
}

// Though const, this puts glyph info into m_text on the first measurement; later ones reuse it.
DRLengthRange TextArea::calcTextWidthRange(int32_t start, int32_t length, int32_t* missing) const
{
    return measureTextWithGlyphSubstitution(m_font, m_fontSize, m_script, this, m_text, start, length,
                                            usesEmBoxWidth(), missing);
}

// Measures a foreign string with this area's font, options and flags in a string of its own,
// leaving m_text untouched.
DRLengthRange TextArea::getStringWidth(const UnicodeString& string) const
{
    DroFont::DRStringWithGlyphInfo measured;
    measured.copyOptionsFrom(m_text);
    measured.setText(string, m_text.getFlags());
    return measureTextWithGlyphSubstitution(getFont(false), m_fontSize, m_script, this, measured, 0, -1,
                                            usesEmBoxWidth(), nullptr);
}

bool TextArea::hasVerticalForm(UChar32 c) const
{
    // 0xFFFF stands for the first character of the area's own text; an empty text counts as having
    // a vertical form.
    if (c == 0xFFFF) {
        const UnicodeString& text = m_text.getText();
        if (text.isEmpty())
            return true;
        c = text.char32At(0);
    }
    return !KvChar::isNoVerticalChar(c);
}

// Tells whether glyph orientation makes each character take an em box instead of its glyph's
// width. Without the flag, a script that allows it or a generating object, the answer is false.
bool TextArea::usesEmBoxWidth() const
{
    if (!hasTextFlag(kTextGlyphOrientation) || !DroText::DRText::isGlyphOrientationPossible(m_script))
        return false;
    FObject* fo = getGeneratedBy();
    if (!fo)
        return false;
    auto angle = [fo](KvName name) {
        const double degrees = fo->getPropertyValue(FPName(name)).getRealValue(KU_DEG);
        // An angle that is no number counts as 0, upright.
        return std::isnan(degrees) ? 0 : roundGlyphOrientation(static_cast<int32_t>(degrees));
    };
    if (!isVerticalText()) {
        const int32_t a = angle(KvName(KN_glyph_orientation_horizontal));
        return a == 90 || a == 270;
    }
    const int32_t a = angle(KvName(KN_glyph_orientation_vertical));
    const bool vertical = hasVerticalForm(0xFFFF);
    // The text's first character decides for all of it: with a vertical form, 90 and 270 give em
    // boxes; without one, 0 and 180 do.
    return ((a == 90 || a == 270) && vertical) || ((a == 0 || a == 180) && !vertical);
}

// Compares the area's present extent with the em, so the width range has to be set before;
// setTextWidthRange keeps that order.
bool TextArea::isSingleEmWideChar() const
{
    if (m_text.getText().countChar32() != 1 || !m_font)
        return false;
    const float em = m_font->getEmWidthFactor() * m_fontSize;
    return std::fabs(static_cast<float>(getIPDim()) - em) <= 0.001f;
}

// The width a fixed-width space gets from its font size.
static float fixedSpaceWidth(const TextArea& area, UChar32 c, float em, float size, float factor)
{
    switch (c) {
    case 0x2000:
    case 0x2002:
        return 0.5f * em;
    case 0x2001:
    case 0x2003:
        return em;
    case 0x2004:
        return em / 3.0f;
    case 0x2005:
        return 0.25f * em;
    case 0x2006:
        return em / 6.0f;
    case 0x2007:
        return area.getStringWidth(UnicodeString(u'0')).getLength();
    case 0x2008:
        return area.getStringWidth(UnicodeString(u'.')).getLength();
    case 0x2009:
    case 0x200A: {
        const DRSettings* settings = area.getSettings();
        if (!settings)
            return 0.0f;
        // The setting is a share of the em, so size is scaled by the factor here.
        return size * factor * (c == 0x2009 ? settings->getThinSpaceWidth() : settings->getHairSpaceWidth());
    }
    case 0x205F:
        return em * 4.0f / 18.0f;
    default:
        return 0.0f;
    }
}

int32_t TextArea::setTextWidthRange()
{
    int32_t missing = -1;
    // A converted space now holds a plain U+0020; measuring it again would replace its nominal
    // width by that of the font's space.
    if (hasTextFlag(kTextFixedWidthSpace))
        return missing;
    const UnicodeString& text = m_text.getText();
    if (text.length() > 0 && text.length() <= 2 && text.countChar32() == 1 &&
        KvChar::isFixedWidthSpaceChar(text.char32At(0))) {
        const UChar32 c = text.char32At(0);
        const DRSettings* settings = getSettings();
        const int32_t treatment = settings ? settings->getFixedWidthSpaceTreatment() : FWST_FALSE;
        // FWST_ALWAYS takes the nominal width at once, FWST_TRUE only when the font has no glyph
        // for the character. Otherwise, or without settings, the space is measured like other
        // text.
        const bool nominal = treatment == FWST_ALWAYS ||
                             (treatment == FWST_TRUE && m_font && m_font->getGlyphIDCacheInfo(c) == DroFont::DRFont::kNoGlyph);
        if (nominal) {
            const float factor = m_font ? m_font->getEmWidthFactor() : 1.0f;
            const float width = fixedSpaceWidth(*this, c, factor * m_fontSize, m_fontSize, factor);
            setIPDimRange(DRLengthRange(KvLength(width)));
            setText(UnicodeString(u' '));
            setTextFlag(kTextFixedWidthSpace, true);
            return missing;
        }
    }
    setIPDimRange(calcTextWidthRange(0, -1, &missing));
    // Only after the range is set: setJustifySpace reads the area's width.
    setJustifySpace(DRSide::START);
    setJustifySpace(DRSide::END);
    return missing;
}

// Gives one side of a CJK-justified text its share of stretch, shrink and punctuation trim. Other
// scripts have a stretch unit of 0 and leave their spaces unchanged.
void TextArea::setJustifySpace(DRSide side)
{
    if (!m_font)
        return;
    const float k = m_font->getEmWidthFactor();
    const float u = stretchUnit(m_script, m_fontSize);
    if (k * u == 0.0f)
        return;
    const bool start = side == DRSide::START;
    if (start && std::fabs(static_cast<float>(getTextWidth())) <= 0.001f)
        return;
    DRSpace& space = start ? m_spaceBefore : m_spaceAfter;
    // Hanging punctuation keeps its own space.
    if (space.getSpaceType() == 7)
        return;
    const UnicodeString& text = m_text.getText();
    if (text.isEmpty())
        return;
    const uint16_t mask = justifyTrim(this);
    const float opt = space.getOptimum();
    space.setPrecedence(std::numeric_limits<int32_t>::max() - 1);
    // Each side takes half a unit, so two neighbouring areas together offer one full gap: at size
    // 10 with factor 1, 0.5 on each side makes 1.
    space.setRangeMaximum(KvLength(opt + k * u * 0.5f));
    // At the last unit char32At returns the whole code point, even when that unit is a trail
    // surrogate.
    const UChar32 c = start ? text.char32At(0) : text.char32At(text.length() - 1);
    const float shrink = opt + 0.5f * k * shrinkUnit(m_script, m_fontSize);
    if (c == u' ' || (c == 0x00A0 && m_text.isNoBreakSpaceAsSpace())) {
        if (mask & kTrimSpaces)
            space.setRangeMinimum(KvLength(shrink));
        return;
    }
    const bool trimmable = (mask & kTrimPunctuation) && KvChar::isHalfPunct(c) &&
                           !((mask & kTrimPunctuationButStops) && (c == 0x3002 || c == 0xFF0E));
    // Characters not trimmed as punctuation shrink by half a unit, 0.25 at size 10, if the mask
    // allows kana or ideographs.
    if (!trimmable) {
        if (((mask & kTrimKana) && KvScript::getScript(c).isKanaScript()) || (mask & kTrimIdeographs))
            space.setRangeMinimum(KvLength(shrink));
        return;
    }
    // Only punctuation filling a whole em has blank space to give up; narrower forms keep their
    // minimum.
    if (!isSingleEmWideChar())
        return;
    // Half an em, negative: -5 at size 10 with factor 1. Closing marks give it up at their end,
    // opening marks at their start, and other marks half of it, -2.5, on each side.
    const float f = k * trimUnit(m_script, m_fontSize);
    if (KvChar::isCloseParenEtc(c)) {
        if (!start)
            space.setRangeMinimum(KvLength(opt + f));
    } else if (KvChar::isOpenParenEtc(c)) {
        if (start)
            space.setRangeMinimum(KvLength(opt + f));
    } else {
        space.setRangeMinimum(KvLength(opt + f * 0.5f));
    }
}

KvLength TextArea::getFontSize() const
{
    return m_font ? m_fontSize : InlineArea::getFontSize();
}

} // namespace DroEngine
