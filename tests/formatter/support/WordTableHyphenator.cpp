/*
 * Hyphenates from a table of test words. The constructor turns each hyphenated entry into its
 * plain word and break offsets; hyphenate looks the word up and picks one offset that fits the
 * caller's three bounds.
 */
#include "formatter/support/WordTableHyphenator.h"

#include <unicode/uchar.h>

namespace DroEngine::test {

WordTableHyphenator::WordTableHyphenator(const std::vector<std::u16string>& words)
{
    for (const std::u16string& w : words) {
        std::u16string plain;
        std::vector<int32_t> points;
        for (char16_t c : w) {
            if (c == u'-')
                points.push_back(static_cast<int32_t>(plain.size()));
            else
                plain += c;
        }
        m_points[plain] = points;
    }
}

bool WordTableHyphenator::hyphenate(void*, const icu::UnicodeString& word, int32_t limit, int32_t push, int32_t remain,
                                    icu::UnicodeString* before, icu::UnicodeString* after) const
{
    limits.push_back(limit);
    const std::u16string key(word.getBuffer(), static_cast<size_t>(word.length()));
    std::vector<int32_t> points;
    if (const auto it = m_points.find(key); it != m_points.end())
        points = it->second;
    else if (everyLetter)
        for (int32_t i = 1; i < word.length(); ++i)
            points.push_back(i);
    // Tried from the back, so the first point that passes is the last one allowed. With
    // "hy-phen-ation" (points 2 and 6), limit 5, push 2 and remain 2, 6 exceeds the limit and 2
    // passes, splitting "hy" from "phenation".
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        const int32_t p = *it;
        if (p > limit || p < remain || word.length() - p < push)
            continue;
        if (before)
            *before = icu::UnicodeString(word, 0, p);
        if (after)
            *after = icu::UnicodeString(word, p);
        return true;
    }
    return false;
}

bool WordTableHyphenator::isWordCharacter(void*, UChar32 c) const
{
    return u_isalpha(c) != 0;
}

} // namespace DroEngine::test
