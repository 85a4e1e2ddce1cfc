#include "fotree/TextSplitting.h"

#include <algorithm>

#include "common/KvChar.h"

namespace DroEngine {

namespace {

int32_t findInWindow(const UChar* chars, int32_t start, int32_t end, UChar c) noexcept
{
    const UChar* found = std::find(chars + start, chars + end, c);
    return found == chars + end ? -1 : int32_t(found - chars);
}

// The cut in chars[0, n), as findLongTextSplit.
int32_t findSplitIn(const UChar* chars, int32_t n) noexcept
{
    if (n <= kLongTextLength || chars == nullptr)
        return -1;
    int32_t p = -1;
    for (int32_t start = kLongTextSplitWindow; start < n && p < 0; start += kLongTextSplitWindow) {
        int32_t end = std::min(n, start + kLongTextSplitWindow);
        p = findInWindow(chars, start, end, 0x0A);
        if (p < 0)
            p = findInWindow(chars, start, end, 0x20);
    }
    if (p < 0)
        return -1;
    // The characters skipped are all in the BMP, so one unit is one code point here.
    int32_t q = p + 1;
    while (q < n && KvChar::isWhiteSpace(chars[q]))
        ++q;
    return q < n ? q : -1;
}

} // namespace

int32_t findLongTextSplit(const UnicodeString& text) noexcept
{
    return findSplitIn(text.getBuffer(), text.length());
}

std::vector<int32_t> findLongTextSplits(const UnicodeString& text)
{
    std::vector<int32_t> cuts;
    const UChar* chars = text.getBuffer();
    const int32_t n = text.length();
    // Each search starts at the last cut and reads only up to the next one.
    for (int32_t at = 0;;) {
        const int32_t cut = findSplitIn(chars ? chars + at : nullptr, n - at);
        if (cut < 0)
            break;
        at += cut;
        cuts.push_back(at);
    }
    return cuts;
}

} // namespace DroEngine
