/*
 * Writes numbers as text after a format pattern, and strips the white space and quotes around a
 * url argument. formatNumber cuts the format into prefix, token and suffix and has formatToken
 * render the number for the token: as digits of some decimal set, roman, kanji or letters of an
 * alphabet. Whatever a sequence cannot show ends in decimal(), so a number still gives text. The
 * helpers share no state beyond the constant alphabets, and they work on code points, so digits
 * and letters outside the basic plane stay whole.
 */
#include "common/KvUtil.h"

#include <string_view>

#include <unicode/uchar.h>

namespace {

// Goes by Unicode category rather than ASCII, so kana, 一 and Arabic-Indic digits can form a token.
// Combining marks are not in the list and therefore end one.
bool isAlphanumeric(UChar32 c)
{
    switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

// Negating in unsigned arithmetic keeps the lowest int64_t defined: it gives 2^63, where -n would
// overflow.
uint64_t magnitude(int64_t n)
{
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

// Decimal digits of the set whose zero is given, at least width of them, grouped.
UnicodeString decimal(int64_t number, UChar32 zero, int32_t width, const UnicodeString& separator,
                      int32_t groupingSize)
{
    char digits[24];
    int32_t count = 0;
    // Collects the digits lowest first; the count test makes zero yield one digit instead of an
    // empty text.
    for (uint64_t m = magnitude(number); m != 0 || count == 0; m /= 10)
        digits[count++] = static_cast<char>(m % 10);
    const int32_t total = width > count ? width : count;
    const bool grouped = groupingSize > 0 && !separator.isEmpty();

    UnicodeString out;
    if (number < 0)
        out.append(u'-');
    for (int32_t i = 0; i < total; ++i) {
        const int32_t place = total - 1 - i; // power of ten of this digit
        // A separator goes in front of a digit when the digits from it to the end fill whole
        // groups: in 1234567 with size 3, before the 2 (six left) and the 5 (three left). Padding
        // zeros are grouped too, so 12 at width 4 gives 0,012.
        if (grouped && i > 0 && (place + 1) % groupingSize == 0)
            out.append(separator);
        out.append(static_cast<UChar32>(zero + (place < count ? digits[place] : 0)));
    }
    return out;
}

// Bijective numbering over an alphabet: 1 is the first letter, one past the last letter is
// the first letter twice.
UnicodeString alphabetic(uint64_t n, std::u16string_view letters)
{
    const uint64_t radix = letters.size();
    char16_t buffer[64];
    int32_t pos = 64;
    // There is no zero letter, hence the decrement before each division. For 28 over 26 letters:
    // 27 % 26 gives b, 27 / 26 leaves 1, which becomes 0 and gives a, so the result is "ab".
    while (n > 0) {
        --n;
        buffer[--pos] = letters[n % radix];
        n /= radix;
    }
    return UnicodeString(buffer + pos, 64 - pos);
}

// Greedy from the largest value down, so the table must stay in descending order with the
// subtractive pairs in place: 1994 takes m, cm, xc, iv. The caller keeps n to 3999 at most; above
// that the m's would just pile up.
UnicodeString roman(uint64_t n, bool upper)
{
    static constexpr struct {
        uint64_t value;
        const char16_t* lower;
        const char16_t* upper;
    } kNumerals[] = {
        {1000, u"m", u"M"}, {900, u"cm", u"CM"}, {500, u"d", u"D"}, {400, u"cd", u"CD"},
        {100, u"c", u"C"},  {90, u"xc", u"XC"},  {50, u"l", u"L"},  {40, u"xl", u"XL"},
        {10, u"x", u"X"},   {9, u"ix", u"IX"},   {5, u"v", u"V"},   {4, u"iv", u"IV"},
        {1, u"i", u"I"},
    };
    UnicodeString out;
    for (const auto& numeral : kNumerals) {
        for (; n >= numeral.value; n -= numeral.value)
            out.append(upper ? numeral.upper : numeral.lower);
    }
    return out;
}

// Japanese numerals as written in running text: 1 is left out before 十, 百 and 千 but kept
// before the myriad units (一万).
UnicodeString kanji(uint64_t n)
{
    static constexpr char16_t kDigits[] = u"〇一二三四五六七八九";
    static constexpr char16_t kSmallUnits[] = {u'千', u'百', u'十', 0};
    static constexpr char16_t kMyriads[] = {0, u'万', u'億', u'兆', u'京'};
    if (n == 0)
        return UnicodeString(kDigits[0]);

    uint32_t groups[5] = {};
    int32_t groupCount = 0;
    for (; n > 0; n /= 10000) // 20 decimal digits at most: five groups
        groups[groupCount++] = static_cast<uint32_t>(n % 10000);
    UnicodeString out;
    // Writes groups of four digits from the highest down; an empty group drops its unit as well.
    // 10500 splits into 1 and 500 and gives 一万五百.
    for (int32_t g = groupCount - 1; g >= 0; --g) {
        const uint32_t group = groups[g];
        if (group == 0)
            continue;
        const uint32_t parts[4] = {group / 1000, group / 100 % 10, group / 10 % 10, group % 10};
        for (int i = 0; i < 4; ++i) {
            if (parts[i] == 0)
                continue;
            // The ones place (i == 3) has no small unit to stand for it, so its 1 has to be
            // written: 11 is 十一.
            if (parts[i] > 1 || i == 3)
                out.append(kDigits[parts[i]]);
            if (kSmallUnits[i])
                out.append(kSmallUnits[i]);
        }
        if (kMyriads[g])
            out.append(kMyriads[g]);
    }
    return out;
}

constexpr std::u16string_view kLatinLower = u"abcdefghijklmnopqrstuvwxyz";
constexpr std::u16string_view kLatinUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u16string_view kGreekLower = u"αβγδεζηθικλμνξοπρστυφχψω";
constexpr std::u16string_view kGreekUpper = u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ";
constexpr std::u16string_view kHiragana =
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
constexpr std::u16string_view kKatakana =
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
constexpr std::u16string_view kHiraganaIroha =
    u"いろはにほへとちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせす";
constexpr std::u16string_view kKatakanaIroha =
    u"イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセス";

// The alphabet a one-letter token starts, or an empty view.
std::u16string_view alphabetOf(UChar32 token, KvNameEnum letterValue)
{
    switch (token) {
    case u'a': return kLatinLower;
    case u'A': return kLatinUpper;
    case u'i': return letterValue == KN_alphabetic ? kLatinLower : std::u16string_view();
    case u'I': return letterValue == KN_alphabetic ? kLatinUpper : std::u16string_view();
    // The Greek capital alpha and the Latin A look alike but are different code points, so both
    // labels are needed.
    case u'α': return kGreekLower;
    case u'Α': return kGreekUpper;
    case u'あ': return kHiragana;
    case u'ア': return kKatakana;
    case u'い': return kHiraganaIroha;
    case u'イ': return kKatakanaIroha;
    default: return {};
    }
}

UnicodeString formatToken(int64_t number, const UnicodeString& token, const UnicodeString& separator,
                          int32_t groupingSize, KvNameEnum letterValue)
{
    // The token must not be empty; formatNumber calls this only after finding an alphanumeric
    // character.
    const UChar32 first = token.char32At(0);
    const bool single = token.countChar32() == 1;

    // Decimal: every character a digit of one set.
    if (u_charType(first) == U_DECIMAL_DIGIT_NUMBER) {
        const UChar32 zero = first - u_charDigitValue(first);
        int32_t width = 0;
        bool sameSet = true;
        bool padded = true; // 0...01
        for (int32_t i = 0; i < token.length(); i = token.moveIndex32(i, 1), ++width) {
            const UChar32 c = token.char32At(i);
            if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER || c - u_charDigitValue(c) != zero) {
                sameSet = false;
                break;
            }
            const bool last = token.moveIndex32(i, 1) >= token.length();
            // Only zeros followed by a final one ask for padding: 7 gives 007 with "001", but
            // plain 7 with "005" or "12". Digits from two sets make the token invalid, and it then
            // formats as "1".
            if (u_charDigitValue(c) != (last ? 1 : 0))
                padded = false;
        }
        if (sameSet)
            return decimal(number, zero, padded ? width : 1, separator, groupingSize);
        return decimal(number, u'0', 1, separator, groupingSize);
    }

    if (single && number > 0) {
        // Above 3999 this branch returns nothing and control drops to the decimal result at the
        // end, without trying the letters.
        if ((first == u'i' || first == u'I') && letterValue != KN_alphabetic) {
            if (number <= 3999)
                return roman(static_cast<uint64_t>(number), first == u'I');
        }
        else if (first == u'一') {
            return kanji(static_cast<uint64_t>(number));
        }
        else if (std::u16string_view letters = alphabetOf(first, letterValue); !letters.empty()) {
            return alphabetic(static_cast<uint64_t>(number), letters);
        }
    }
    if (single && first == u'一' && number == 0)
        return kanji(0);
    return decimal(number, u'0', 1, separator, groupingSize);
}

} // namespace

UnicodeString KvUtil::unquoteUri(const UnicodeString& text)
{
    UnicodeString s(text);
    s.trim();
    const int32_t n = s.length();
    // The length test keeps a lone quote from matching itself. One pair of quotes is removed, and
    // the white space inside it goes too.
    if (n >= 2) {
        const char16_t q = s.charAt(0);
        if ((q == u'"' || q == u'\'') && s.charAt(n - 1) == q) {
            UnicodeString inner(s, 1, n - 2);
            return inner.trim();
        }
    }
    return s;
}

UnicodeString KvUtil::formatNumber(int64_t number, const UnicodeString& format,
                                   const UnicodeString& groupingSeparator, int32_t groupingSize,
                                   const icu::Locale& locale, KvNameEnum letterValue)
{
    // Prefix, first token, and the suffix after the last token; separators between further
    // tokens only matter for lists of numbers, which XSL never formats.
    const int32_t n = format.length();
    int32_t tokenStart = 0;
    while (tokenStart < n && !isAlphanumeric(format.char32At(tokenStart)))
        tokenStart = format.moveIndex32(tokenStart, 1);
    // Without any token the whole format acts as the prefix: "- " with 5 gives "- 5", and an empty
    // format gives the bare number.
    if (tokenStart >= n) {
        UnicodeString out(format);
        return out.append(decimal(number, u'0', 1, groupingSeparator, groupingSize));
    }
    int32_t tokenEnd = tokenStart;
    while (tokenEnd < n && isAlphanumeric(format.char32At(tokenEnd)))
        tokenEnd = format.moveIndex32(tokenEnd, 1);
    // The suffix is searched from the end, and what lies between the first token and it is
    // dropped: "(1.a)" with 3 gives "(3)". Stopping at tokenEnd keeps the suffix from overlapping
    // the token.
    int32_t suffixStart = n;
    while (suffixStart > tokenEnd) {
        const int32_t prev = format.moveIndex32(suffixStart, -1);
        if (isAlphanumeric(format.char32At(prev)))
            break;
        suffixStart = prev;
    }

    UnicodeString out(format, 0, tokenStart);
    out.append(formatToken(number, UnicodeString(format, tokenStart, tokenEnd - tokenStart),
                           groupingSeparator, groupingSize, letterValue));
    out.append(format, suffixStart, n - suffixStart);
    return out;
}
