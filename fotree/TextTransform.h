// text-transform of character data (XSL 1.1 section 7.17.6, with the full-width values of
// CSS Text Level 3), shared by text nodes and by the FOs that produce text of their own: page
// numbers, citations, footnote numbers.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvObject.h"
#include "types/DRLang.h"

namespace DroEngine {

// The bit set read from a text-transform value.
namespace TextTransformFlag {
inline constexpr int32_t uppercase = 1;
inline constexpr int32_t lowercase = 2;
inline constexpr int32_t capitalize = 4;
inline constexpr int32_t caseReserved = 8; // cleared by every case keyword, set by none
inline constexpr int32_t fullwidth = 16;
inline constexpr int32_t fullwidthIfVertical = 32;
inline constexpr int32_t caseMask = uppercase | lowercase | capitalize | caseReserved;
} // namespace TextTransformFlag

// The bits that change text; a set without any of them leaves every text as it is.
inline constexpr int32_t kTextTransformChanges = TextTransformFlag::uppercase | TextTransformFlag::lowercase |
                                                 TextTransformFlag::capitalize | TextTransformFlag::fullwidth |
                                                 TextTransformFlag::fullwidthIfVertical;

// Folds one keyword into the bit set: a case keyword replaces the case bits, a full-width
// keyword the full-width bits; "none" and the kana keywords change nothing, and so does any
// other name.
int32_t foldTextTransformKeyword(int32_t flags, KvName keyword) noexcept;
// The bit set of a text-transform value in its string form, its name tokens folded in order,
// so that "uppercase lowercase" lower-cases.
int32_t textTransformFlags(const UnicodeString& value);

// What the transformation needs to know of the FO and of the line the text goes into.
struct TextTransformContext {
    // The FO's language and country; without a language, case mapping follows English.
    DroCommon::DRLang language;
    // The text is a text node's character data. Only then does capitalisation look back at
    // the text before it on the line.
    bool textNode = false;
    // The last code point of the text already on the current line, when the context's last
    // text area is the line's trailing content; U_SENTINEL when there is none. A cased letter
    // here means the text continues a word across an inline boundary, which was capitalised
    // where it began.
    UChar32 precedingChar = U_SENTINEL;
    // The FO's writing-mode is vertical.
    bool vertical = false;
    // The formatter option that turns double quotation marks into double prime quotation
    // marks in vertical Japanese, and back in horizontal Japanese.
    bool convertDoublePrimeQuotation = false;
};

// Applies the bit set to the text in place, with the locale's case mapping; returns whether
// the text changed. An empty or all-white-space text is left alone.
bool transformText(UnicodeString& text, int32_t flags, const TextTransformContext& context);

} // namespace DroEngine
