/*
 * Classifies code points by width, punctuation and line-breaking class, and maps characters to
 * their full-width forms. The tests read ICU property data, with short code point lists where a
 * category alone falls short. Widening shifts printable ASCII by a fixed offset, looks other signs
 * up in a table, and sends half-width forms through ICU decomposition. No state is kept between
 * calls, and a character without a wider form comes back unchanged.
 */
#include "common/KvChar.h"

#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace {

// The regular form of a half-width form (Decomposition_Type Narrow), or 0 when there is none.
UChar32 narrowToRegular(UChar32 c) noexcept
{
    if (u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) != U_DT_NARROW)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
    if (U_FAILURE(status))
        return 0;
    // The NFKC decomposition of a narrow form is the single regular character.
    UChar buffer[4];
    // The raw mapping goes one step only: U+FFA1 gives U+3131, where full NFKC would go on to
    // U+1100. A mapping longer than the buffer sets a failure status and so yields 0.
    const int32_t length = unorm2_getRawDecomposition(nfkc, c, buffer, 4, &status);
    if (U_FAILURE(status) || length <= 0)
        return 0;
    UChar32 result;
    int32_t i = 0;
    U16_NEXT(buffer, i, length, result);
    return i == length ? result : 0;
}

} // namespace

bool KvChar::isEmptyOrWhitespace(const UnicodeString& text) noexcept
{
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        if (!isWhiteSpace(text.charAt(i)))
            return false;
    }
    return true;
}

UChar32 KvChar::last(const UnicodeString& text) noexcept
{
    const int32_t n = text.length();
    if (n == 0)
        return U_SENTINEL;
    // For an index on a trail surrogate, char32At gives the whole pair, so n - 1 is enough.
    return text.char32At(n - 1);
}

ULineBreak KvChar::getLineBreak(UChar32 c) noexcept
{
    return static_cast<ULineBreak>(u_getIntPropertyValue(c, UCHAR_LINE_BREAK));
}

UEastAsianWidth KvChar::getEastAsianWidth(UChar32 c) noexcept
{
    return static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
}

UCharCategory KvChar::getCategory(UChar32 c) noexcept
{
    return static_cast<UCharCategory>(u_charType(c));
}

bool KvChar::isPunct(UChar32 c) noexcept
{
    return u_ispunct(c);
}

bool KvChar::isSymbol(UChar32 c) noexcept
{
    return (U_GET_GC_MASK(c) & U_GC_S_MASK) != 0;
}

bool KvChar::isHalf(UChar32 c) noexcept
{
    const UEastAsianWidth w = getEastAsianWidth(c);
    // Neutral counts as half, but ambiguous does not: U+2018 answers false.
    return w == U_EA_HALFWIDTH || w == U_EA_NARROW || w == U_EA_NEUTRAL;
}

bool KvChar::isCloseParenEtc(UChar32 c) noexcept
{
    // The listed quotes, commas and stops are not in the end punctuation category, so that test
    // alone would miss them.
    switch (c) {
    case 0x2019:
    case 0x201D:
    case 0x3001:
    case 0x3002:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF61:
    case 0xFF64:
        return true;
    default:
        return u_charType(c) == U_END_PUNCTUATION;
    }
}

bool KvChar::isOpenParenEtc(UChar32 c) noexcept
{
    if (c == 0x2018 || c == 0x201C)
        return true;
    return u_charType(c) == U_START_PUNCTUATION;
}

bool KvChar::isHalfPunct(UChar32 c) noexcept
{
    if (!isCloseParenEtc(c) && !isOpenParenEtc(c))
        return false;
    // The ambiguous quotes are full-width in East Asian fonts.
    const UEastAsianWidth w = getEastAsianWidth(c);
    return isZenkaku(w) || w == U_EA_AMBIGUOUS;
}

bool KvChar::isNonStarterJIS(UChar32 c) noexcept
{
    // Covers small kana such as U+3041; ordinary non-starters have another class and answer false.
    return getLineBreak(c) == U_LB_CONDITIONAL_JAPANESE_STARTER;
}

bool KvChar::isZeroWidthControlCode(UChar32 c) noexcept
{
    // Both tests are needed: U+0600 is a format character but visible, and variation selectors are
    // ignorable but are marks.
    return u_charType(c) == U_FORMAT_CHAR && u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool KvChar::isInseparableChar(UChar32 before, UChar32 after) noexcept
{
    switch (before) {
    case 0x2014:
    case 0x2015:
    case 0x2025:
    case 0x2026:
    case 0x2E3A:
    case 0x2E3B:
        return after == before;
    // Upper halves of the vertical repeat mark, which hold only to the lower half U+3035.
    case 0x3033:
    case 0x3034:
        return after == 0x3035;
    default:
        return false;
    }
}

bool KvChar::isNoVerticalChar(UChar32 c) noexcept
{
    return u_getIntPropertyValue(c, UCHAR_VERTICAL_ORIENTATION) == U_VO_ROTATED;
}

UChar32 KvChar::toZenkakuKana(UChar32 c) noexcept
{
    if (c < 0xFF61 || c > 0xFF9F)
        return c;
    // The half-width voiced marks decompose to combining marks; standing alone they are the
    // spacing ones.
    if (c == 0xFF9E)
        return 0x309B;
    if (c == 0xFF9F)
        return 0x309C;
    const UChar32 regular = narrowToRegular(c);
    return regular != 0 ? regular : c;
}

UChar32 KvChar::toZenkaku(UChar32 c) noexcept
{
    // 0x41 becomes 0xFF21. Space stays out of this range because 0xFF00 is no character; the table
    // gives it U+3000.
    if (c >= 0x21 && c <= 0x7E)
        return c + 0xFEE0;
    switch (c) {
    case 0x20:
        return 0x3000;
    case 0xA2:
        return 0xFFE0;
    case 0xA3:
        return 0xFFE1;
    case 0xAC:
        return 0xFFE2;
    case 0xAF:
        return 0xFFE3;
    case 0xA6:
        return 0xFFE4;
    case 0xA5:
        return 0xFFE5;
    case 0x20A9:
        return 0xFFE6;
    case 0x2985:
        return 0xFF5F;
    case 0x2986:
        return 0xFF60;
    default:
        break;
    }
    if (c >= 0xFF61 && c <= 0xFF9F)
        return toZenkakuKana(c);
    // Signs here that are already full-width, such as U+FFE5, are not of narrow type and stay as
    // they are.
    if (c >= 0xFFA0 && c <= 0xFFEE) {
        const UChar32 regular = narrowToRegular(c);
        return regular != 0 ? regular : c;
    }
    return c;
}

// Works in place and tells whether anything changed. Units map one by one, so U+FF76 U+FF9E
// becomes U+30AB U+309B, not the composed U+30AC.
bool KvChar::toZenkaku(UnicodeString& text)
{
    bool changed = false;
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        const UChar u = text.charAt(i);
        // Half of a pair is no character by itself, so supplementary characters stay untouched.
        if (U16_IS_SURROGATE(u))
            continue;
        const UChar32 z = toZenkaku(u);
        // Every full-width form lies in the BMP, so one unit stays one unit.
        if (z != u && z <= 0xFFFF) {
            text.setCharAt(i, static_cast<UChar>(z));
            changed = true;
        }
    }
    return changed;
}
