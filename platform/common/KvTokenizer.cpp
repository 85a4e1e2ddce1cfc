/*
 * Splits property text into numbers, strings, names, colours and single characters, one token per
 * call. nextToken either hands back a pushed-back token or calls scan, which records the token's
 * type and bounds and, through scanNumber, its number and unit. The value is built from that
 * record only when getTokenValue asks for it. nextSeparatedValue and readRawText bypass the
 * tokens: they cut raw text from the same position and then drop the current token through
 * setPosition, so both ways of reading can alternate on one text.
 */
#include "common/KvTokenizer.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "common/KvLimits.h"

namespace {

bool isAsciiDigit(int32_t c) noexcept { return c >= '0' && c <= '9'; }
bool isAsciiLetter(int32_t c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(int32_t c) noexcept
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// NCName characters (XML Namespaces), approximated with the Unicode identifier properties
// beyond ASCII.
bool isNameStart(UChar32 c) noexcept
{
    if (c < 0x80)
        return isAsciiLetter(c) || c == '_';
    return u_isalpha(c) || u_hasBinaryProperty(c, UCHAR_ID_START);
}

// Digits, '-' and '.' may continue a name though not start one, so "a-b" is a single name and not
// a subtraction.
bool isNameChar(UChar32 c) noexcept
{
    if (c < 0x80)
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-' || c == '.';
    return c == 0xB7 || u_isalpha(c) || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

struct UnitEntry {
    const char* text;
    KvUnitType unit;
};

// Entries must be in lower case and at most 4 letters long: lookupUnit folds only the text it is
// given and turns longer ones away unread.
constexpr UnitEntry kUnits[] = {
    {"pt", KU_PT},   {"mm", KU_MM},     {"cm", KU_CM},   {"in", KU_IN},  {"pc", KU_PC},
    {"px", KU_PX},   {"em", KU_EM},     {"ex", KU_EX},   {"deg", KU_DEG}, {"grad", KU_GRAD},
    {"rad", KU_RAD}, {"ms", KU_MS},     {"s", KU_S},     {"hz", KU_HZ},  {"khz", KU_KHZ},
    {"dpi", KU_DPI},
};

// Unit names ignore case, as in CSS.
KvUnitType lookupUnit(const UnicodeString& text, int32_t start, int32_t end) noexcept
{
    const int32_t n = end - start;
    if (n > 4)
        return KU_UNKNOWN;
    char lower[5];
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = text.charAt(start + i);
        lower[i] = static_cast<char>((c >= u'A' && c <= u'Z') ? c + 32 : c);
    }
    lower[n] = '\0';
    for (const UnitEntry& e : kUnits) {
        int32_t i = 0;
        while (i < n && e.text[i] == lower[i])
            ++i;
        // Both must end together: "gra" matches the first three letters of "grad", but the entry
        // goes on, so it is no unit.
        if (i == n && e.text[n] == '\0')
            return e.unit;
    }
    return KU_UNKNOWN;
}

// The code point at an index; a lone surrogate comes back as itself (caller rejects it).
UChar32 codePointAt(const UnicodeString& s, int32_t i, int32_t& units) noexcept
{
    const char16_t c = s.charAt(i);
    units = 1;
    if (U16_IS_LEAD(c) && i + 1 < s.length() && U16_IS_TRAIL(s.charAt(i + 1))) {
        units = 2;
        return U16_GET_SUPPLEMENTARY(c, s.charAt(i + 1));
    }
    return c;
}

} // namespace

KvTokenizer::KvTokenizer(const UnicodeString& text, int32_t type) : m_text(text), m_tokenizerType(type) {}

// The tokenizer type is kept; everything tied to the old text is dropped, a pushed-back token
// included.
void KvTokenizer::reset(const UnicodeString& text)
{
    m_text = text;
    m_pos = m_tokenStart = m_tokenEnd = 0;
    m_tokenType = TT_END;
    m_pushedBack = m_hasToken = m_valueReady = false;
    m_value = KvValue();
}

void KvTokenizer::setPosition(int32_t pos)
{
    // Positions outside the text are clamped to its ends, so a caller may pass a computed position
    // unchecked.
    m_pos = pos < 0 ? 0 : (pos > m_text.length() ? m_text.length() : pos);
    m_tokenStart = m_tokenEnd = m_pos;
    m_tokenType = TT_END;
    m_pushedBack = m_hasToken = m_valueReady = false;
    m_value = KvValue();
}

bool KvTokenizer::isAtEnd() const noexcept
{
    // A pushed-back token is still to be read although m_pos already lies behind it.
    if (m_pushedBack)
        return false;
    for (int32_t i = m_pos; i < m_text.length(); ++i)
        if (!isWhiteSpace(m_text.charAt(i)))
            return false;
    return true;
}

int32_t KvTokenizer::nextToken(bool signedValue)
{
    // The token comes back as it was first scanned, with any value already built; signedValue has
    // no effect on it, so a '-' read as an operator stays one.
    if (m_pushedBack) {
        m_pushedBack = false;
        return m_tokenType;
    }
    scan(signedValue);
    return m_tokenType;
}

KvValue KvTokenizer::nextTokenValue(bool signedValue)
{
    nextToken(signedValue);
    return getTokenValue();
}

// The value is built on first request and kept until the next scan, reset or setPosition. The
// reference is to m_value itself, so copy the value before reading on.
const KvValue& KvTokenizer::getTokenValue()
{
    if (!m_valueReady)
        makeValue();
    return m_value;
}

// Gives the source text as written, with the quotes of a string and the sign and unit of a number.
UnicodeString KvTokenizer::getTokenText() const
{
    return UnicodeString(m_text, m_tokenStart, m_tokenEnd - m_tokenStart);
}

void KvTokenizer::scan(bool signedValue)
{
    m_valueReady = false;
    m_value = KvValue();
    m_hasToken = true;
    const int32_t n = m_text.length();
    while (m_pos < n && isWhiteSpace(m_text.charAt(m_pos)))
        ++m_pos;
    m_tokenStart = m_pos;
    if (m_pos >= n) {
        m_tokenEnd = m_pos;
        m_tokenType = TT_END;
        return;
    }
    const int32_t start = m_pos;
    const char16_t c = m_text.charAt(start);
    const int32_t c1 = charAt(start + 1);
    const bool numberFollows = isAsciiDigit(c1) || (c1 == '.' && isAsciiDigit(charAt(start + 2)));

    if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(c1))) {
        scanNumber(start, false);
        return;
    }
    if (signedValue && (c == u'-' || c == u'+') && numberFollows) {
        const int32_t before = charAt(start - 1);
        // A sign belongs to the number only at the start of the text or after white space, '(' or
        // ','. With signedValue, "3 -2" reads as 3 and -2, while in "3-2" the '-' follows a digit
        // and falls through to become an operator token.
        if (before < 0 || isWhiteSpace(before) || before == '(' || before == ',') {
            scanNumber(start + 1, c == u'-');
            m_tokenStart = start;
            return;
        }
    }
    if (c == u'\'' || c == u'"') {
        int32_t i = start + 1;
        for (; i < n; ++i) {
            const char16_t d = m_text.charAt(i);
            // Only the quote that opened the string closes it, so the other kind may stand inside;
            // there is no escape character.
            if (d == c)
                break;
            if (U16_IS_SURROGATE(d)) {
                if (U16_IS_LEAD(d) && i + 1 < n && U16_IS_TRAIL(m_text.charAt(i + 1))) {
                    ++i;
                    continue;
                }
                break; // lone surrogate
            }
        }
        // Reached at the end of the text or at a lone surrogate. The error token swallows the rest
        // of the text, so the next scan gives TT_END instead of tokens from inside a broken
        // string.
        if (i >= n || m_text.charAt(i) != c) {
            m_tokenType = TT_ERROR;
            m_pos = m_tokenEnd = n;
            return;
        }
        m_tokenType = TT_STRING;
        m_pos = m_tokenEnd = i + 1;
        return;
    }
    if (c == u'#') {
        int32_t i = start + 1;
        // Takes at most six digits: i - start runs from 1 to 6. A seventh is left for the
        // nameGoesOn test, which then rules the colour out.
        while (i < n && isHexDigit(m_text.charAt(i)) && i - start <= 6)
            ++i;
        const int32_t digits = i - start - 1;
        int32_t units = 0;
        const bool nameGoesOn = i < n && isNameChar(codePointAt(m_text, i, units));
        if ((digits == 3 || digits == 6) && !nameGoesOn) {
            m_tokenType = TT_COLOR;
            m_pos = m_tokenEnd = i;
            return;
        }
        // Not a colour, so only the '#' is consumed and what follows is scanned afresh: "#CMYK"
        // gives '#' and the name CMYK, and "#1234" gives '#' and the number 1234.
        m_tokenType = '#';
        m_pos = m_tokenEnd = start + 1;
        return;
    }
    int32_t units = 1;
    const UChar32 cp = codePointAt(m_text, start, units);
    if (U_IS_SURROGATE(cp)) {
        m_tokenType = TT_ERROR;
        m_pos = m_tokenEnd = n;
        return;
    }
    if (isNameStart(cp)) {
        int32_t i = start + units;
        while (i < n) {
            const UChar32 d = codePointAt(m_text, i, units);
            if (U_IS_SURROGATE(d) || !isNameChar(d))
                break;
            i += units;
            // Stops one character past the limit, enough for the check below to see that the name
            // is too long without walking the rest of it.
            if (i - start > kMaxPropertyTokenLength)
                break;
        }
        if (i - start > kMaxPropertyTokenLength) {
            m_tokenType = TT_ERROR;
            m_pos = m_tokenEnd = n;
            return;
        }
        m_tokenType = TT_NAME;
        m_pos = m_tokenEnd = i;
        return;
    }
    // Any other character is a token by itself whose type is its code point, so callers can
    // compare the type with '(' or ','.
    m_tokenType = cp;
    m_pos = m_tokenEnd = start + units;
}

// start is the first digit or the point, after any sign, so the sign does not count towards the
// length limit. Exponents are not read: letters after the digits are taken as a unit.
void KvTokenizer::scanNumber(int32_t start, bool negative)
{
    const int32_t n = m_text.length();
    int32_t i = start;
    bool point = false;
    while (i < n) {
        const char16_t d = m_text.charAt(i);
        if (isAsciiDigit(d)) {
            // A second point ends the number: "1.2.3" reads as 1.2 and then .3.
            ++i;
        } else if (d == u'.' && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
        if (i - start > kMaxPropertyTokenLength)
            break;
    }
    const int32_t numberEnd = i;
    m_unit = KU_NUMBER;
    m_unitStart = i;
    if (i < n && m_text.charAt(i) == u'%') {
        m_unit = KU_PERCENT;
        ++i;
    } else if (i < n && isAsciiLetter(m_text.charAt(i))) {
        while (i < n && isAsciiLetter(m_text.charAt(i)) && i - start <= kMaxPropertyTokenLength)
            ++i;
        // An unknown unit is no error here; the token stays a number, and makeValue keeps its
        // source text along with the value.
        m_unit = lookupUnit(m_text, m_unitStart, i);
    }
    if (i - start > kMaxPropertyTokenLength) {
        m_tokenType = TT_ERROR;
        m_pos = m_tokenEnd = n;
        return;
    }
    // The digits as ASCII for the standard conversion.
    char buf[kMaxPropertyTokenLength + 2];
    // The length check above leaves at most kMaxPropertyTokenLength units, so buf also has room
    // for a '0' put in front.
    int32_t len = 0;
    for (int32_t k = start; k < numberEnd; ++k)
        buf[len++] = static_cast<char>(m_text.charAt(k));
    double v = 0.0;
    const char* first = buf;
    if (len > 0 && buf[0] == '.') {
        // from_chars wants a digit before the point.
        std::memmove(buf + 1, buf, static_cast<size_t>(len));
        buf[0] = '0';
        ++len;
    }
    if (std::from_chars(first, buf + len, v).ec == std::errc::result_out_of_range)
        v = HUGE_VAL;
    if (negative)
        v = -v;
    m_number = v;
    // Tested after the sign is applied, so -2147483648 is still an integer while 2147483648 stays
    // a double. A point rules it out even without decimals, as in "5.". The range check is also
    // what makes the cast to int32_t in makeValue well defined.
    m_isInteger = !point && m_unit == KU_NUMBER && v >= static_cast<double>(INT32_MIN) && v <= static_cast<double>(INT32_MAX);
    m_tokenType = TT_NUMBER;
    m_pos = m_tokenEnd = i;
}

void KvTokenizer::makeValue()
{
    m_valueReady = true;
    switch (m_tokenType) {
    case TT_END:
    case TT_ERROR:
        m_value = KvValue();
        return;
    case TT_NAME:
        m_value = KvValue(KvName(getTokenText()));
        return;
    case TT_NUMBER:
        if (m_unit == KU_UNKNOWN)
            m_value = KvValue::makeUnknownUnit(m_number, getTokenText());
        else if (m_isInteger)
            m_value = KvValue(static_cast<int32_t>(m_number));
        else
            m_value = KvValue(m_number, m_unit);
        return;
    case TT_STRING:
        // Drops the two quotes: 'ab' spans 4 units and gives 2, and an empty pair gives the empty
        // string.
        m_value = KvValue::makeString(UnicodeString(m_text, m_tokenStart + 1, m_tokenEnd - m_tokenStart - 2), true);
        return;
    case TT_COLOR: {
        uint32_t rgb = 0;
        const int32_t digits = m_tokenEnd - m_tokenStart - 1;
        for (int32_t i = m_tokenStart + 1; i < m_tokenEnd; ++i) {
            const char16_t d = m_text.charAt(i);
            const uint32_t h = static_cast<uint32_t>(isAsciiDigit(d) ? d - u'0' : ((d | 0x20) - u'a' + 10));
            // In the short form each digit is doubled into a byte: #1af grows through 0x11 and
            // 0x11AA to 0x11AAFF. In the long form each digit adds four bits.
            rgb = digits == 3 ? (rgb << 8) | (h << 4) | h : (rgb << 4) | h;
        }
        m_value = KvValue(KvColor::fromRGB24(rgb));
        return;
    }
    default:
        m_value = KvValue::makeUnparsed(getTokenText());
        return;
    }
}

namespace {

// Index of the separator at or after from, outside quotes; -1 when there is none.
int32_t findOutsideQuotes(const UnicodeString& text, int32_t from, UChar separator)
{
    char16_t quote = 0;
    for (int32_t i = from; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == separator) {
            return i;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        }
    }
    return -1;
}

UnicodeString trimmedRange(const UnicodeString& text, int32_t start, int32_t end)
{
    while (start < end && KvTokenizer::isWhiteSpace(text.charAt(start)))
        ++start;
    while (end > start && KvTokenizer::isWhiteSpace(text.charAt(end - 1)))
        --end;
    return UnicodeString(text, start, end - start);
}

} // namespace

// Splits "a, 'b,c' ,d" into a, 'b,c' and d, quotes kept. Once the text is used up, further calls
// give empty text, so callers need isAtEnd to tell that from an empty item.
UnicodeString KvTokenizer::nextSeparatedValue(UChar separator)
{
    // A pushed-back token has not been consumed, so reading starts at its first character;
    // otherwise its text would be lost. This must be read before setPosition clears the flag.
    const int32_t start = m_pushedBack ? m_tokenStart : m_pos;
    const int32_t at = findOutsideQuotes(m_text, start, separator);
    const int32_t end = at < 0 ? m_text.length() : at;
    UnicodeString item = trimmedRange(m_text, start, end);
    setPosition(at < 0 ? end : at + 1);
    return item;
}

// Unlike nextSeparatedValue it keeps surrounding white space and reports whether the terminator
// was found. Without one, out receives the rest of the text and the position moves to the end;
// with one, reading resumes just behind it.
bool KvTokenizer::readRawText(UChar terminator, UnicodeString& out)
{
    const int32_t start = m_pushedBack ? m_tokenStart : m_pos;
    const int32_t at = findOutsideQuotes(m_text, start, terminator);
    const int32_t end = at < 0 ? m_text.length() : at;
    out = UnicodeString(m_text, start, end - start);
    setPosition(at < 0 ? end : at + 1);
    return at >= 0;
}
