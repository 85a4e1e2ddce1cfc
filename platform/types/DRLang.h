// A language and country as the layout code uses it, with the punctuation that may hang out
// of a line.
#pragma once

#include "common/KvLang.h"
#include "common/KvScript.h"

namespace DroCommon {

// The hanging sets follow CSS Text Level 3 (hanging-punctuation) and are the same for every
// language and script; the language and script are part of the question so that a language
// with rules of its own can answer differently.
class DRLang : public KvLang {
public:
    using KvLang::KvLang;
    DRLang() = default;
    DRLang(const KvLang& lang) : KvLang(lang) {}

    // Opening brackets and quotes, which may hang before the start of a line: general
    // categories Ps, Pi and Pf, and U+0022 and U+0027.
    bool isHangingStartChar(UChar32 c, KvScript script = KvScript()) const noexcept;
    // Stops and commas, which may hang past the end of a line: U+002C, U+002E, U+060C,
    // U+06D4, U+3001, U+3002, U+FE50 to U+FE52, U+FF0C, U+FF0E, U+FF61 and U+FF64.
    bool isHangingEndChar(UChar32 c, KvScript script = KvScript()) const noexcept;
    // What may hang at the end of the last line of a block: the stops and commas above and
    // the closing brackets and quotes (Pe, Pi, Pf, U+0022, U+0027).
    bool isHangingLastChar(UChar32 c, KvScript script = KvScript()) const noexcept;
};

} // namespace DroCommon
