/*
 * Classifies the code points that may hang at the edge of a line, by ICU general category and a
 * fixed list of stops and commas; the script argument does not affect the answer.
 */
#include "types/DRLang.h"

#include <unicode/uchar.h>

namespace DroCommon {

namespace {

// Both are category Po in ICU, so the category tests below would miss them.
bool isQuote(UChar32 c) noexcept
{
    return c == 0x22 || c == 0x27;
}

} // namespace

bool DRLang::isHangingStartChar(UChar32 c, KvScript) const noexcept
{
    if (isQuote(c))
        return true;
    const int8_t gc = u_charType(c);
    return gc == U_START_PUNCTUATION || gc == U_INITIAL_PUNCTUATION || gc == U_FINAL_PUNCTUATION;
}

bool DRLang::isHangingEndChar(UChar32 c, KvScript) const noexcept
{
    switch (c) {
    case 0x002C:
    case 0x002E:
    case 0x060C:
    case 0x06D4:
    case 0x3001:
    case 0x3002:
    case 0xFE50:
    case 0xFE51:
    case 0xFE52:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF61:
    case 0xFF64:
        return true;
    default:
        return false;
    }
}

bool DRLang::isHangingLastChar(UChar32 c, KvScript script) const noexcept
{
    if (isHangingEndChar(c, script) || isQuote(c))
        return true;
    const int8_t gc = u_charType(c);
    // Pi and Pf count here as well as at the start, because languages differ on which one opens:
    // U+00BB closes in French but opens in German.
    return gc == U_END_PUNCTUATION || gc == U_INITIAL_PUNCTUATION || gc == U_FINAL_PUNCTUATION;
}

} // namespace DroCommon
