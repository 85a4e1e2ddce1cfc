// Per-language spacing around punctuation, kept by the formatter options and, per document,
// by the area root.
#pragma once

#include <map>

#include "common/KvValue.h"

namespace DroEngine {

struct DR_EUPunctuationSpaces {
    // Keys are UTF-16 code units; values are what the property parser made of the option text.
    std::map<char16_t, KvValue> spaceStartPunctuation;
    std::map<char16_t, KvValue> spaceEndPunctuation;
    std::map<char16_t, KvValue> spaceBetweenPunctuationAndDigit;
    std::map<char16_t, KvValue> spaceBetweenDigitAndPunctuation;
};

} // namespace DroEngine
