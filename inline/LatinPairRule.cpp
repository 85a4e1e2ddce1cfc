/*
 * Settles a pair from the two units around cand and looks further back only across a run of
 * spaces; a test that leaves doubt returns -1.
 */
#include "inline/LatinPairRule.h"

namespace DroEngine {

namespace {

bool isAsciiLetterOrDigit(UChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

int32_t latinPairRule(const UChar* s, int32_t cand, int32_t length)
{
    if (cand <= 0 || cand >= length)
        return -1;
    const UChar a = s[cand - 1];
    const UChar b = s[cand];
    if (b == u' ')
        return a > 0x20 && a < 0x7F ? 0 : -1;
    if (b == u',' || b == u'.' || b == u':' || b == u';' || b == u'!' || b == u'?')
        return isAsciiLetterOrDigit(a) ? 0 : -1;
    if (a != u' ' || !isAsciiLetterOrDigit(b))
        return -1;
    // In "a,  b" with cand 4 the scan stops at the comma and answers 1; after ! or ? it answers
    // -1.
    int32_t i = cand - 1;
    while (i >= 0 && s[i] == u' ')
        --i;
    if (i < 0)
        return -1;
    const UChar c = s[i];
    return isAsciiLetterOrDigit(c) || c == u',' || c == u'.' || c == u':' || c == u';' ? 1 : -1;
}

} // namespace DroEngine
