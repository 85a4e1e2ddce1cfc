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

} // namespace

int32_t findLongTextSplit(const UnicodeString& text) noexcept
{
    const int32_t n = text.length();
    const UChar* chars = text.getBuffer();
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

} // namespace DroEngine
