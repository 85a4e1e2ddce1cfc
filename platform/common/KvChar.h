// Character classes used by text handling and line composition, answered from ICU's Unicode
// properties (UAX #14 line-break classes, UAX #11 East Asian widths, UAX #50 vertical
// orientation) plus the few sets of Japanese composition (JIS X 4051) that Unicode does not
// name.
#pragma once

#include <cstdint>

#include <unicode/uchar.h>

#include "common/KvObject.h"

class KvChar {
public:
    KvChar() = delete;

    // XML white space: U+0020, U+0009, U+000A, U+000D.
    static constexpr bool isWhiteSpace(UChar32 c) noexcept
    {
        return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
    }
    // Characters that end a line: line feed, form feed, next line, line and paragraph
    // separator (the mandatory breaks of UAX #14 that a text keeps; CR is gone after parsing).
    static constexpr bool isLineEnd(UChar32 c) noexcept
    {
        return c == 0x0A || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
    }
    // True for the empty text and for a text of XML white space only.
    static bool isEmptyOrWhitespace(const UnicodeString& text) noexcept;
    // The last code point of the text (a trailing surrogate pair counts as one), U_SENTINEL
    // (-1) for the empty text.
    static UChar32 last(const UnicodeString& text) noexcept;

    // Unicode properties, straight from ICU.
    static ULineBreak getLineBreak(UChar32 c) noexcept;
    static UEastAsianWidth getEastAsianWidth(UChar32 c) noexcept;
    static UCharCategory getCategory(UChar32 c) noexcept;
    // General category P* (punctuation) and S* (symbols).
    static bool isPunct(UChar32 c) noexcept;
    static bool isSymbol(UChar32 c) noexcept;

    // Widths. A width value is full-width when it is Wide or Fullwidth; Ambiguous widths are
    // the ones East Asian text counts as full-width as well.
    static constexpr bool isZenkaku(UEastAsianWidth width) noexcept
    {
        return width == U_EA_FULLWIDTH || width == U_EA_WIDE;
    }
    static constexpr bool isZenkakuAmbiguous(UEastAsianWidth width) noexcept
    {
        return width == U_EA_AMBIGUOUS;
    }
    static bool isZenkaku(UChar32 c) noexcept { return isZenkaku(getEastAsianWidth(c)); }
    // Halfwidth, Narrow or Neutral: what is neither full-width nor ambiguous.
    static bool isHalf(UChar32 c) noexcept;

    // Closing brackets and what composes like them: close punctuation (Pe), the closing quotes
    // U+2019 and U+201D, and the ideographic and full-width commas and full stops (U+3001,
    // U+3002, U+FF0C, U+FF0E, U+FF61, U+FF64).
    static bool isCloseParenEtc(UChar32 c) noexcept;
    // Opening brackets: open punctuation (Ps) and the opening quotes U+2018 and U+201C.
    static bool isOpenParenEtc(UChar32 c) noexcept;
    // Brackets, quotes, commas and full stops whose glyph fills half of a full-width cell (the
    // punctuation that trimming may shorten by half an em).
    static bool isHalfPunct(UChar32 c) noexcept;
    // The characters that strict Japanese composition keeps from starting a line but looser
    // composition lets start one: small kana and the prolonged sound marks (UAX #14 class CJ).
    static bool isNonStarterJIS(UChar32 c) noexcept;
    // Invisible format controls: general category Cf that is default-ignorable (zero-width
    // space and joiners, bidi controls, word joiner, byte order mark, soft hyphen, tags).
    static bool isZeroWidthControlCode(UChar32 c) noexcept;
    // Pairs that must never be separated by a line break or by spacing: two equal dashes or
    // leaders (U+2014, U+2015, U+2025, U+2026, U+2E3A, U+2E3B), and the upper half of the
    // vertical kana repeat mark followed by its lower half (U+3033 or U+3034, then U+3035).
    static bool isInseparableChar(UChar32 before, UChar32 after) noexcept;
    // The fixed-width spaces U+2000 to U+200A and U+205F, whose width comes from the font size
    // rather than from a glyph.
    static constexpr bool isFixedWidthSpaceChar(UChar32 c) noexcept
    {
        return (c >= 0x2000 && c <= 0x200A) || c == 0x205F;
    }
    // True when the character has no vertical form and is set rotated in vertical writing
    // (Vertical_Orientation R).
    static bool isNoVerticalChar(UChar32 c) noexcept;

    // The full-width form of a half-width katakana or half-width CJK punctuation character
    // (U+FF61 to U+FF9F); the voiced sound marks become the spacing U+309B and U+309C. Any
    // other character is returned unchanged.
    static UChar32 toZenkakuKana(UChar32 c) noexcept;
    // The full-width form of a character: ASCII graphic characters to U+FF01..U+FF5E, space to
    // U+3000, the Latin-1 signs with full-width forms, and the half-width forms of U+FF61 to
    // U+FFEE to their regular forms. Characters without one are returned unchanged.
    static UChar32 toZenkaku(UChar32 c) noexcept;
    // Converts the text in place, one code unit for one code unit, so that its length and
    // every position in it stay the same. Returns whether anything changed.
    static bool toZenkaku(UnicodeString& text);
};
