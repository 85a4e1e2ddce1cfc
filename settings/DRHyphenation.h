// The hyphenator the settings hand out to line breaking. This engine has no hyphenation
// dictionaries: every language answers that it has none, and callers then break lines
// without dictionary hyphenation points.
#pragma once

#include <unicode/unistr.h>

#include "common/KvObject.h"
#include "types/DRLang.h"

namespace DroEngine {

class Formatter;

class DRHyphenation : public KvRCObject {
    KV_DECLARE_TYPE(DRHyphenation, KvRCObject, 0x325422c6u)

public:
    DRHyphenation() = default;

    // A dictionary handle is opaque and belongs to the hyphenator; null means none. Every
    // answer here is "no hyphenation point", which callers treat as a missing hyphenator.
    using Dictionary = void*;

    bool hasDictionary(const DroCommon::DRLang&) const noexcept { return false; }
    Dictionary openDictionary(const DroCommon::DRLang&, Formatter*) const noexcept { return nullptr; }
    // word, language, the word length less the remain count, the push and remain counts, the
    // parts before and after the break; the last two are unused.
    bool hyphenateWord(const icu::UnicodeString&, const DroCommon::DRLang&, int32_t, int32_t, int32_t,
                       icu::UnicodeString*, icu::UnicodeString*, void*, void*) const noexcept
    {
        return false;
    }
    // dictionary, word, the last index a break may fall at, two counts, the parts before and
    // after the break; the last one is unused.
    bool hyphenateWordEx(Dictionary, const icu::UnicodeString&, int32_t, int32_t, int32_t, icu::UnicodeString*,
                         icu::UnicodeString*, void*) const noexcept
    {
        return false;
    }
    bool getLanguageString(const icu::UnicodeString&, const DroCommon::DRLang&, Formatter*) const noexcept
    {
        return false;
    }
    bool isWordCharacter(Dictionary, UChar32) const noexcept { return false; }
};

} // namespace DroEngine
