// Small text services of the common library.
#pragma once

#include <cstdint>

#include <unicode/locid.h>

#include "common/KvNameEnum.h"
#include "common/KvObject.h"

class KvUtil {
public:
    // The argument of a url(...) value without its white space and its enclosing quotes
    // ("a b.png" and 'a b.png' both give a b.png); a text without matching quotes stays as it is.
    static UnicodeString unquoteUri(const UnicodeString& text);

    // The XSL number-to-string conversion (the format, grouping-separator, grouping-size and
    // letter-value properties, after XSLT 1.0 xsl:number). The format is a prefix, a format
    // token and a suffix; the first alphanumeric run is the token:
    //   "1", "01", ... decimal, padded to the token's length, in the digits of the token's
    //                  decimal digit set ("١" gives Arabic-Indic digits);
    //   "a", "A"       a b ... z aa ab ..., upper-case for "A" (also Greek and Cyrillic letters);
    //   "i", "I"       roman numerals (letter-value "alphabetic" makes them letters instead);
    //   "あ" "ア" "い" "イ" the kana orders a-i-u-e-o and i-ro-ha; "一" kanji numerals.
    // Any other token formats as "1". A sequence that cannot show the number (zero, negative,
    // roman above 3999) falls back to decimal. Grouping applies to decimal tokens only, and only
    // with a non-empty separator and a positive size.
    static UnicodeString formatNumber(int64_t number, const UnicodeString& format,
                                      const UnicodeString& groupingSeparator = UnicodeString(),
                                      int32_t groupingSize = 0,
                                      const icu::Locale& locale = icu::Locale::getRoot(),
                                      KvNameEnum letterValue = KN_auto);
};
