/*
 * Runs the number formatter and the URI unquoter over tables of input and expected text, then
 * checks UTF-8 conversion and the bogus string. The tables carry the edge cases, so a new case is
 * usually just a new row. The last two tests belong together: a bogus string differs from an empty
 * one in ICU, yet converts to zero bytes.
 */
#include <gtest/gtest.h>

#include "common/KvBogusString.h"
#include "common/KvCStr.h"
#include "common/KvUtil.h"

namespace {

// One call of formatNumber and its result. The first five fields are its arguments; the locale is
// the same for every row.
struct NumberCase {
    int64_t number;
    const char16_t* format;
    const char16_t* separator;
    // Digits per group, counted from the right. Padding comes first: 5 with format 0001 becomes
    // 0005, and groups of 2 then give 00.05.
    int32_t size;
    // Settles formats that can be read two ways: 9 with format i is the letter i under
    // KN_alphabetic, while KN_auto reads the format as Roman numerals.
    KvNameEnum letterValue;
    const char16_t* expected;
};

// Letters count without a zero: 26 is z, 27 is 1 * 26 + 1 and so aa, 702 is 26 * 26 + 26 and so
// ZZ, and 703 starts AAA. Zero and numbers a sequence cannot express fall back to decimal. A minus
// sign stands outside the padding, so -7 with 01 is -07. INT64_MIN is listed because its magnitude
// does not fit in int64_t. For the format - there is no token, so the dash is kept as punctuation
// before 7.
const NumberCase kNumberCases[] = {
    {5, u"i", u"", 0, KN_auto, u"v"},
    {5, u"I", u"", 0, KN_auto, u"V"},
    {1994, u"I", u"", 0, KN_auto, u"MCMXCIV"},
    {3999, u"i", u"", 0, KN_auto, u"mmmcmxcix"},
    {4000, u"I", u"", 0, KN_auto, u"4000"},             // beyond the numerals: decimal
    {0, u"i", u"", 0, KN_auto, u"0"},
    {-3, u"I", u"", 0, KN_auto, u"-3"},
    {9, u"i", u"", 0, KN_alphabetic, u"i"},             // letters, not numerals
    {1, u"a", u"", 0, KN_auto, u"a"},
    {26, u"a", u"", 0, KN_auto, u"z"},
    {27, u"a", u"", 0, KN_auto, u"aa"},
    {28, u"a", u"", 0, KN_auto, u"ab"},
    {702, u"A", u"", 0, KN_auto, u"ZZ"},
    {703, u"A", u"", 0, KN_auto, u"AAA"},
    {0, u"a", u"", 0, KN_auto, u"0"},
    {INT64_MAX, u"a", u"", 0, KN_auto, u"crpxnlskvljfhg"},
    {7, u"01", u"", 0, KN_auto, u"07"},
    {7, u"001", u"", 0, KN_auto, u"007"},
    {1234, u"01", u"", 0, KN_auto, u"1234"},
    {-7, u"01", u"", 0, KN_auto, u"-07"},
    {1234567, u"1", u",", 3, KN_auto, u"1,234,567"},
    {123456, u"1", u",", 3, KN_auto, u"123,456"},
    {1234567, u"1", u"", 3, KN_auto, u"1234567"},       // no separator: no grouping
    {1234567, u"1", u",", 0, KN_auto, u"1234567"},      // size 0: no grouping
    {12345, u"1", u"\u00a0", 2, KN_auto, u"1\u00a023\u00a045"},
    {5, u"0001", u".", 2, KN_auto, u"00.05"},
    {INT64_MIN, u"1", u"", 0, KN_auto, u"-9223372036854775808"},
    {0, u"1", u"", 0, KN_auto, u"0"},
    {42, u"\u0661", u"", 0, KN_auto, u"\u0664\u0662"},      // Arabic-Indic digits
    {42, u"\u0e50\u0e51", u"", 0, KN_auto, u"\u0e54\u0e52"}, // Thai, width 2
    {7, u"(1)", u"", 0, KN_auto, u"(7)"},
    {7, u"[a.1]", u"", 0, KN_auto, u"[g]"},            // one number: first token, last suffix
    {7, u"", u"", 0, KN_auto, u"7"},
    {7, u"-", u"", 0, KN_auto, u"-7"},
    {7, u"b", u"", 0, KN_auto, u"7"},                   // no such sequence: as "1"
    {3, u"\u03b1", u"", 0, KN_auto, u"\u03b3"},         // Greek
    {2, u"\u3042", u"", 0, KN_auto, u"\u3044"},         // hiragana a-i-u-e-o
    {2, u"\u30a4", u"", 0, KN_auto, u"\u30ed"},         // katakana i-ro-ha
    {10, u"\u4e00", u"", 0, KN_auto, u"\u5341"},        // 十
    {2023, u"\u4e00", u"", 0, KN_auto, u"\u4e8c\u5343\u4e8c\u5341\u4e09"}, // 二千二十三
    {10000, u"\u4e00", u"", 0, KN_auto, u"\u4e00\u4e07"},                  // 一万
};

TEST(KvUtil, FormatNumber)
{
    for (const NumberCase& c : kNumberCases) {
        // The root locale keeps the results independent of the machine's language settings.
        const UnicodeString got = KvUtil::formatNumber(c.number, c.format, c.separator, c.size,
                                                       icu::Locale::getRoot(), c.letterValue);
        // Both texts are turned into UTF-8 for the failure message, which is built from narrow
        // strings.
        std::string gotUtf8, formatUtf8;
        got.toUTF8String(gotUtf8);
        UnicodeString(c.format).toUTF8String(formatUtf8);
        EXPECT_EQ(got, UnicodeString(c.expected)) << c.number << " with '" << formatUtf8 << "' gave " << gotUtf8;
    }
}

TEST(KvUtil, UnquoteUri)
{
    // Space is trimmed outside the quotes and again inside them, so a quoted x with blanks on both
    // sides becomes x. Quotes go only as a matching pair, and a single quote character is not a
    // pair with itself, so it stays.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"\"a b.png\"", u"a b.png"}, {u"'img.png'", u"img.png"}, {u"  img.png ", u"img.png"},
        {u" \" x \" ", u"x"},          {u"\"mixed'", u"\"mixed'"}, {u"\"", u"\""},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvUtil::unquoteUri(c.in), UnicodeString(c.out));
}

TEST(KvCStr, IsUtf8)
{
    // The temporary KvCStr lives until the end of the full expression, so the pointer from c_str
    // stays valid for the comparison.
    EXPECT_STREQ(KvCStr(UnicodeString(u"PANTONE 123 C")).c_str(), "PANTONE 123 C");
    // U+00FC takes two bytes in UTF-8, C3 BC, so a Latin-1 conversion would fail here.
    EXPECT_STREQ(KvCStr(UnicodeString(u"gr\u00fcn")).c_str(), "gr\xc3\xbcn");
    EXPECT_EQ(KvCStr(KvBogusString()).length(), 0u);
}

TEST(KvBogusString, IsNotTheEmptyString)
{
    const UnicodeString bogus = KvBogusString();
    EXPECT_TRUE(bogus.isBogus());
    EXPECT_FALSE(UnicodeString().isBogus());
    // ICU treats a bogus string as equal only to another bogus one, so a missing value can be told
    // from an empty one by comparison.
    EXPECT_NE(bogus, UnicodeString());
}

} // namespace
