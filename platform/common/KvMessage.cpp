/*
 * Expands a message template in one pass: literal runs are copied in bulk, and each placeholder is
 * replaced by its argument once that is cut. Inserted text is not scanned again, so braces or
 * doubled apostrophes inside an argument stay as they are.
 */
#include "common/KvMessage.h"

#include "common/KvLimits.h"

KvMessage::KvMessage(const UnicodeString& pattern, const UnicodeString& a0, const UnicodeString& a1,
                     const UnicodeString& a2, const UnicodeString& a3, const UnicodeString& a4)
{
    const UnicodeString* args[] = {&a0, &a1, &a2, &a3, &a4};
    const int32_t n = pattern.length();
    int32_t literalStart = 0;
    auto flush = [&](int32_t end) { m_text.append(pattern, literalStart, end - literalStart); };
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'' && i + 1 < n && pattern.charAt(i + 1) == u'\'') {
            flush(i + 1); // keeps one of the two
            ++i;
            literalStart = i + 1;
            continue;
        }
        // For "{7}" or "{12}" nothing is flushed, so the characters stay in the pending literal
        // run and come out unchanged.
        if (c == u'{' && i + 2 < n && pattern.charAt(i + 2) == u'}') {
            const char16_t d = pattern.charAt(i + 1);
            if (d >= u'0' && d <= u'4') {
                flush(i);
                m_text.append(excerpt(*args[d - u'0']));
                // Leaves i on the closing brace, which the loop's own increment then passes.
                i += 2;
                literalStart = i + 1;
            }
        }
    }
    flush(n);
}

UnicodeString KvMessage::excerpt(const UnicodeString& text)
{
    if (text.length() <= kMaxMessageQuoteLength)
        return text;
    // "..." counts in the limit, so that an excerpt is never cut again.
    int32_t cut = kMaxMessageQuoteLength - 3;
    if (U16_IS_LEAD(text.charAt(cut - 1)))
        --cut;
    return UnicodeString(text, 0, cut).append(UNICODE_STRING_SIMPLE("..."));
}
