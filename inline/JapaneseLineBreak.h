// Line-break rules the engine applies before the ICU line-break iterator, and the mapped copy
// of a text that the iterator is given. Every mapping replaces one UTF-16 unit by one unit,
// so a position in the copy is the same position in the real text.
#pragma once

#include <cstdint>

#include <unicode/unistr.h>

#include "types/DRLang.h"

namespace DroEngine {

class FContext;

using icu::UnicodeString;

// Decisions: 0 no break, 1 break allowed, 2 undecided (the iterator decides).
enum : int32_t { kNoBreak = 0, kBreakAllowed = 1, kBreakUndecided = 2 };

// The user break-character sets of the current page sequence; a forbidding set wins.
int32_t checkUserBreakCharacters(UChar32 before, UChar32 after, const FContext& context);
// before and after are the real characters around the position, mappedBefore and
// mappedAfter those of the mapped copy; context may be null.
int32_t getJapaneseBreakRule(UChar32 before, UChar32 after, UChar32 mappedBefore, UChar32 mappedAfter,
                             const FContext* context);
UChar mapCharForLineBreak(UChar c);
// CJK text: Japanese quotation conventions, then the character mapping; JIS non-starters
// become an ideograph-like kana when replaceNonStarters is set.
UnicodeString prepareJapaneseBreakText(const UnicodeString& text, bool replaceNonStarters);
// Quotation marks become parentheses by the quotation convention of the language.
UnicodeString mapQuotationMarks(const UnicodeString& text, const DroCommon::DRLang& language);
// Whether mapQuotationMarks may change the text in some language: it holds a mark.
bool holdsQuotationMarks(const UnicodeString& text);

} // namespace DroEngine
