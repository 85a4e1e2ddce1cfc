/*
 * Shapes a text into glyph records, stretches Arabic text with kashidas, cuts a text down and
 * sorts scripts by how their glyphs behave. The font has to be set before glyphSubstitution, which
 * shapes the string it is handed with this object's font and script and writes the outcome back
 * into that string. insertKashida and isKashidaPossible both rely on getKashidaPoints, which finds
 * joins from Unicode character properties without looking at the font. insertKashida changes
 * characters but does no shaping, so glyph records for the stretched text need a glyphSubstitution
 * after it.
 */
#include "text/DRText.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace DroText {

using DroFont::DRStringWithGlyphInfo;

namespace {

constexpr UChar kKashida = 0x0640;

// Scripts whose shaping joins glyphs, forms conjuncts or reorders them.
bool isComplexScript(int32_t script)
{
    switch (script) {
    case USCRIPT_ARABIC: case USCRIPT_SYRIAC: case USCRIPT_NKO: case USCRIPT_MONGOLIAN:
    case USCRIPT_MANDAIC: case USCRIPT_MANICHAEAN: case USCRIPT_PHAGS_PA: case USCRIPT_ADLAM:
    case USCRIPT_PSALTER_PAHLAVI: case USCRIPT_HANIFI_ROHINGYA: case USCRIPT_SOGDIAN: case USCRIPT_THAANA:
    case USCRIPT_DEVANAGARI: case USCRIPT_BENGALI: case USCRIPT_GURMUKHI: case USCRIPT_GUJARATI:
    case USCRIPT_ORIYA: case USCRIPT_TAMIL: case USCRIPT_TELUGU: case USCRIPT_KANNADA:
    case USCRIPT_MALAYALAM: case USCRIPT_SINHALA: case USCRIPT_TIBETAN: case USCRIPT_MYANMAR:
    case USCRIPT_KHMER: case USCRIPT_LAO: case USCRIPT_THAI: case USCRIPT_BALINESE:
    case USCRIPT_JAVANESE: case USCRIPT_SUNDANESE: case USCRIPT_LANNA: case USCRIPT_CHAKMA:
        return true;
    default:
        return false;
    }
}

bool isRightToLeftScript(int32_t script)
{
    // Hebrew and Samaritan are the entries isComplexScript lacks: their letters do not join, but
    // their direction still rules out turning glyphs one by one.
    switch (script) {
    case USCRIPT_HEBREW: case USCRIPT_ARABIC: case USCRIPT_SYRIAC: case USCRIPT_THAANA:
    case USCRIPT_NKO: case USCRIPT_SAMARITAN: case USCRIPT_MANDAIC: case USCRIPT_ADLAM:
        return true;
    default:
        return false;
    }
}

int32_t joiningType(UChar32 c)
{
    return u_getIntPropertyValue(c, UCHAR_JOINING_TYPE);
}

bool joinsForward(int32_t jt)
{
    // Left-joining means joining towards the left, which in right-to-left text is the following
    // character.
    return jt == U_JT_DUAL_JOINING || jt == U_JT_LEFT_JOINING || jt == U_JT_JOIN_CAUSING;
}

bool joinsBackward(int32_t jt)
{
    // Alef is right-joining, so it passes here but not in joinsForward: a kashida may go before an
    // alef but not after it.
    return jt == U_JT_DUAL_JOINING || jt == U_JT_RIGHT_JOINING || jt == U_JT_JOIN_CAUSING;
}

bool isLamAlef(UChar32 a, UChar32 b)
{
    // Lam followed by one of these alefs is drawn as a single ligature, which a kashida between
    // them would break up.
    return a == 0x0644 && (b == 0x0622 || b == 0x0623 || b == 0x0625 || b == 0x0627);
}

bool isArabicLetter(UChar32 c)
{
    // The kashida needs its own test because Unicode gives it the Common script, not Arabic;
    // without it, text already stretched would lose the points beside its kashidas.
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_ARABIC || c == kKashida;
}

} // namespace

void DRText::setText(const UnicodeString& text, uint32_t flags)
{
    m_string.setText(text, flags);
}

bool DRText::glyphSubstitution(DRStringWithGlyphInfo& string, KvError& error, uint32_t options,
                               const DRGlyphSubstitutionRecord& record) const
{
    const UnicodeString& text = string.getText();
    if (!m_font) {
        error = KvError(kTextErrorNoFont, UnicodeString(u"No font to set the text: ") + text,
                        UNICODE_STRING_SIMPLE("DroText::DRText::glyphSubstitution"));
        // The string is marked treated on this failure too, so that mark alone does not prove
        // shaping took place; the return value and error do.
        string.setTreatedGlyphIDInfo(true);
        return false;
    }
    if (text.isEmpty()) {
        string.setGlyphIDInfo({}, {}, m_font, 0);
        return true;
    }
    const uint32_t flags = string.getFlags();
    DroFont::DRShapeParams params;
    // Common (0) and Inherited (1) fail the comparison below as well, leaving params.script unset.
    const int32_t script = m_script.getCode();
    // Latin also stands for "no script in particular": let the shaper look at the text then.
    if (m_script.isKnown() && !m_script.isDefault() && script > USCRIPT_INHERITED)
        params.script = static_cast<UScriptCode>(script);
    params.rtl = (flags & DRStringWithGlyphInfo::kRightToLeft) != 0;
    params.layoutFeatures = (flags & DRStringWithGlyphInfo::kLayoutFeatures) != 0;
    params.options = options;
    params.eastAsianVariant = record.eastAsianVariant;
    params.featureTag = record.featureTag;
    params.featureValue = record.featureValue;
    // A joiner wins over a non-joiner when both flags are set on the same side.
    if (flags & DRStringWithGlyphInfo::kJoinerBefore)
        params.contextBefore = 0x200D;
    else if (flags & DRStringWithGlyphInfo::kNonJoinerBefore)
        params.contextBefore = 0x200C;
    if (flags & DRStringWithGlyphInfo::kJoinerAfter)
        params.contextAfter = 0x200D;
    else if (flags & DRStringWithGlyphInfo::kNonJoinerAfter)
        params.contextAfter = 0x200C;

    const auto run = m_font->shape(text.getBuffer(), text.length(), params);
    // Measuring the string shapes it so again: it finds the run kept.
    m_font->keepShapeMemo(string, params, run);
    // A reference into run, so run has to stay alive until the records are built.
    const auto& glyphs = run->glyphs;
    // One cluster: the glyphs sharing a cluster value [i, j). The first cluster also takes
    // the characters before it that shaping dropped (joiners at the start).
    auto clusterEnd = [&glyphs](size_t i) {
        size_t j = i;
        while (j < glyphs.size() && glyphs[j].cluster == glyphs[i].cluster)
            ++j;
        return j;
    };
    auto characterCount = [&](size_t i, size_t j) {
        // For text of length 5 with glyph clusters 1, 1, 3, the first cluster counts 3 - 0 = 3
        // characters and the second 5 - 3 = 2. The lower bound of 1 makes the first glyph of a
        // cluster stand for at least one character.
        const int32_t from = i == 0 ? 0 : static_cast<int32_t>(glyphs[i].cluster);
        const int32_t to = j < glyphs.size() ? static_cast<int32_t>(glyphs[j].cluster) : text.length();
        return std::max(1, to - from);
    };
    // A negative count in the run means it has not been worked out, so it is counted here.
    const int32_t substitutions = run->substitutedGlyphs >= 0
                                      ? run->substitutedGlyphs
                                      : m_font->countSubstitutedGlyphs(text.getBuffer(), text.length(), glyphs.data(),
                                                                       glyphs.size());
    if (substitutions == 0 && !record.plainRecords) {
        string.setGlyphIDInfo({}, {}, m_font, 0);
        return true;
    }
    std::vector<GlyphIDPosition> records;
    std::vector<int32_t> kerning;
    records.reserve(static_cast<size_t>(text.length()) + 4);
    kerning.reserve(records.capacity());
    // Each cluster gives one record per glyph, the first carrying the character count and the
    // others 0, then count - 1 default records. Clusters 1, 1, 3 over 5 characters give 2 + 2
    // records, then 1 + 1. The kerning list grows in step, so one index serves both.
    for (size_t i = 0; i < glyphs.size();) {
        const size_t j = clusterEnd(i);
        const int32_t count = characterCount(i, j);
        for (size_t g = i; g < j; ++g) {
            GlyphIDPosition r(static_cast<int32_t>(glyphs[g].glyph), g == i ? count : 0);
            r.advance = glyphs[g].advance;
            r.nominalAdvance = glyphs[g].advance;
            r.xOffset = glyphs[g].xOffset;
            r.yOffset = glyphs[g].yOffset;
            records.push_back(r);
            kerning.push_back(glyphs[g].kerning);
        }
        for (int32_t e = 1; e < count; ++e) {
            records.emplace_back();
            kerning.push_back(0);
        }
        i = j;
    }
    string.setGlyphIDInfo(std::move(records), std::move(kerning), m_font, substitutions);
    return true;
}

std::vector<int32_t> DRText::getKashidaPoints(const UnicodeString& text)
{
    std::vector<int32_t> points;
    // A point stands between two Arabic letters, and the Arabic script starts at U+0600.
    const UChar* units = text.getBuffer();
    // Empty text also returns here, since all_of holds for an empty range. Surrogates lie above
    // U+0600, so text with supplementary characters takes the full loop.
    if (std::all_of(units, units + text.length(), [](UChar u) { return u < 0x0600; }))
        return points;
    UChar32 prev = 0;
    int32_t prevType = U_JT_NON_JOINING;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        const int32_t jt = joiningType(c);
        // Vowel marks are skipped without becoming prev, so the letters around them still count as
        // neighbours. Beh, fatha, beh gives point 2: the kashida goes after the mark, which stays
        // on its letter.
        if (jt == U_JT_TRANSPARENT) {
            i += U16_LENGTH(c);
            continue;
        }
        // A zero-width joiner is join-causing but not an Arabic letter, so it yields no point on
        // either side; a space or non-joiner fails the joining test.
        if (prev && joinsForward(prevType) && joinsBackward(jt) && isArabicLetter(prev) && isArabicLetter(c) &&
            !isLamAlef(prev, c))
            points.push_back(i);
        prev = c;
        prevType = jt;
        i += U16_LENGTH(c);
    }
    return points;
}

bool DRText::isKashidaPossible() const
{
    if (!m_font || !m_font->hasGlyph(kKashida))
        return false;
    return !getKashidaPoints(m_string.getText()).empty();
}

bool DRText::insertKashida(int32_t count, DRStringWithGlyphInfo* glyphString, int32_t method)
{
    (void)method;
    DRStringWithGlyphInfo& target = glyphString ? *glyphString : m_string;
    if (count < 1 || !m_font || !m_font->hasGlyph(kKashida))
        return false;
    const UnicodeString& text = target.getText();
    const std::vector<int32_t> points = getKashidaPoints(text);
    if (points.empty())
        return false;
    // Even spread; what does not divide goes to the last points, where a kashida looks best.
    const int32_t n = static_cast<int32_t>(points.size());
    // With count 5 and 3 points, each is 1 and extra is 2, so the points get 1, 2 and 2. With
    // count below the number of points, each is 0 and the earliest points get nothing.
    const int32_t each = count / n;
    const int32_t extra = count % n;
    UnicodeString out(text);
    // Working from the last point back keeps the remaining indices valid, since an insertion
    // shifts only what follows it.
    for (int32_t k = n - 1; k >= 0; --k) {
        const int32_t here = each + (k >= n - extra ? 1 : 0);
        for (int32_t m = 0; m < here; ++m)
            out.insert(points[static_cast<size_t>(k)], kKashida);
    }
    // Takes the options before setText replaces the content, so that the no-break-space setting,
    // which is not among the flags passed, can be put back afterwards.
    DRStringWithGlyphInfo copy;
    copy.copyOptionsFrom(target);
    target.setText(out, target.getFlags());
    target.setNoBreakSpaceAsSpace(copy.isNoBreakSpaceAsSpace());
    return true;
}

bool DRText::truncateText(int32_t start, int32_t length, const DRStringWithGlyphInfo* from)
{
    const DRStringWithGlyphInfo& source = from ? *from : m_string;
    // A start equal to the length is accepted; length is not checked here but handed to substring
    // as it is.
    if (start < 0 || start > source.length())
        return false;
    // Substring first: source may be this text's own string.
    DRStringWithGlyphInfo part = source.substring(start, length);
    m_string = std::move(part);
    return true;
}

bool DRText::isGlyphOrientationPossible(KvScript script)
{
    const int32_t s = script.getCode();
    return !isComplexScript(s) && !isRightToLeftScript(s);
}

bool DRText::isJAutoSpaceScript(KvScript script)
{
    switch (script.getCode()) {
    case USCRIPT_LATIN: case USCRIPT_GREEK: case USCRIPT_CYRILLIC: case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN: case USCRIPT_COMMON:
        return true;
    default:
        return false;
    }
}

bool DRText::isIndependentScript(KvScript script)
{
    // Looks at shaping only, not direction: Hebrew is independent here although
    // isGlyphOrientationPossible refuses it.
    return !isComplexScript(script.getCode());
}

} // namespace DroText
