// A hyphenator for tests: a small table of words with their hyphenation points, answering
// as a dictionary-based hyphenator must (the last point at or before the limit that leaves
// the remain and push counts), and recording the limits it was asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "settings/DRHyphenation.h"

namespace DroEngine::test {

class WordTableHyphenator final : public DRHyphenationSource {
public:
    // Each word with its points as hyphens: "hy-phen-ation". Every language has it.
    explicit WordTableHyphenator(const std::vector<std::u16string>& words);

    bool hasDictionary(const DroCommon::DRLang&) const override { return true; }
    void* openDictionary(const DroCommon::DRLang&) const override { return const_cast<WordTableHyphenator*>(this); }
    bool hyphenate(void* dictionary, const icu::UnicodeString& word, int32_t limit, int32_t push, int32_t remain,
                   icu::UnicodeString* before, icu::UnicodeString* after) const override;
    // Letters are word characters.
    bool isWordCharacter(void*, UChar32 c) const override;

    // The limits asked of hyphenate, oldest first.
    mutable std::vector<int32_t> limits;
    // Words without an entry break at every letter when set.
    bool everyLetter = false;

private:
    std::map<std::u16string, std::vector<int32_t>> m_points;
};

} // namespace DroEngine::test
