/*
 * Decides whether a line may break between two characters under Japanese rules, and prepares text
 * for a break search by swapping characters for others that break in the wanted way. Quotation
 * marks are first classed by language convention as opening, closing or dependent on nearby white
 * space, then turned into parentheses. Both text functions work on a copy and replace one unit by
 * one unit, so a position found in the copy is valid in the original. The pair rule takes each
 * character in original and mapped form: user settings are checked against the original, the
 * built-in rules against the mapped one.
 */
#include "inline/JapaneseLineBreak.h"

#include <algorithm>
#include <cstring>

#include "common/KvChar.h"
#include "formatter/FContext.h"

namespace DroEngine {

namespace {

// How a language treats the quotation marks whose direction differs between languages.
// The groups follow the CLDR quotation delimiters: Default opens with U+201C and U+00AB;
// LowNineGuillemets opens with a low-9 mark and uses guillemets pointing outwards;
// LowNineInward opens with a low-9 mark and uses guillemets pointing inwards; SameBothSides
// uses one mark on both sides; InwardGuillemets closes with U+201D and uses inward
// guillemets; Japanese leaves its own quotes alone.
enum class Convention { Default, LowNineGuillemets, LowNineInward, SameBothSides, InwardGuillemets, Japanese };

// What a mark becomes.
enum class Mark { Unchanged, Open, Close, Context };

// Matches the three-letter code exactly; a language not in the table, such as "fra", gets Default.
// "deu" gives LowNineInward, but "deu-CHE" gives Default.
Convention conventionOf(const DroCommon::DRLang& language)
{
    struct Entry {
        const char* code;
        Convention convention;
    };
    static constexpr Entry kLanguages[] = {
        {"bel", Convention::LowNineGuillemets}, {"bul", Convention::LowNineGuillemets},
        {"lit", Convention::LowNineGuillemets}, {"pol", Convention::LowNineGuillemets},
        {"ron", Convention::LowNineGuillemets}, {"rus", Convention::LowNineGuillemets},
        {"ukr", Convention::LowNineGuillemets},
        {"ces", Convention::LowNineInward},     {"deu", Convention::LowNineInward},
        {"est", Convention::LowNineInward},     {"hrv", Convention::LowNineInward},
        {"isl", Convention::LowNineInward},     {"slk", Convention::LowNineInward},
        {"slv", Convention::LowNineInward},
        {"fin", Convention::SameBothSides},     {"heb", Convention::SameBothSides},
        {"swe", Convention::SameBothSides},
        {"hun", Convention::InwardGuillemets},
        {"jpn", Convention::Japanese},
    };
    const char* code = language.getISO3Language();
    for (const Entry& e : kLanguages) {
        if (std::strcmp(code, e.code) != 0)
            continue;
        // Swiss German sets guillemets pointing outwards and opens with them.
        if (e.convention == Convention::LowNineInward && language.toISO3String() == UnicodeString(u"deu-CHE"))
            return Convention::Default;
        return e.convention;
    }
    return Convention::Default;
}

// The same mark can change direction with the convention: U+201C closes in German, opens by
// default and depends on context in Swedish. The low-9 marks U+201A and U+201E have no case and
// stay unchanged.
Mark markOf(UChar c, Convention convention)
{
    switch (c) {
    case 0x2018:
    case 0x201C:
        switch (convention) {
        case Convention::LowNineGuillemets:
        case Convention::LowNineInward: return Mark::Close;
        case Convention::SameBothSides: return Mark::Context;
        case Convention::Japanese: return Mark::Unchanged;
        default: return Mark::Open;
        }
    case 0x2019:
    case 0x201D:
    case 0x301F:
        switch (convention) {
        case Convention::LowNineGuillemets:
        case Convention::LowNineInward:
        case Convention::SameBothSides: return Mark::Context;
        case Convention::Japanese: return Mark::Unchanged;
        default: return Mark::Close;
        }
    case 0x00AB:
    case 0x2039:
        // Japanese has no case of its own for guillemets, so here and in the next group it takes
        // the default directions and they do become parentheses.
        switch (convention) {
        case Convention::LowNineInward:
        case Convention::InwardGuillemets: return Mark::Close;
        case Convention::SameBothSides: return Mark::Context;
        default: return Mark::Open;
        }
    case 0x00BB:
    case 0x203A:
        switch (convention) {
        case Convention::LowNineInward:
        case Convention::InwardGuillemets: return Mark::Open;
        case Convention::SameBothSides: return Mark::Context;
        default: return Mark::Close;
        }
    case 0x301D: return convention == Convention::Japanese ? Mark::Unchanged : Mark::Open;
    // These marks get no fixed direction under any convention, so the white space around them
    // decides.
    case 0x0022:
    case 0x0027:
    case 0x201B:
    case 0x201F:
    case 0x2E00:
    case 0x2E01:
    case 0x2E06:
    case 0x2E07:
    case 0x2E08:
    case 0x2E0B:
    case 0x275B:
    case 0x275C:
    case 0x275D:
    case 0x275E: return Mark::Context;
    case 0x2E02:
    case 0x2E04:
    case 0x2E09:
    case 0x2E0C:
    case 0x2E1C: return Mark::Open;
    case 0x2E03:
    case 0x2E05:
    case 0x2E0A:
    case 0x2E0D:
    case 0x2E1D: return Mark::Close;
    default: return Mark::Unchanged;
    }
}

// Only tab, line feed, carriage return and the plain space count; a no-break space or the
// ideographic space U+3000 does not.
constexpr bool isQuoteSpace(UChar c) noexcept
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
}

// A mark whose direction follows from the white space around it.
UChar byContext(const UChar* s, int32_t i, int32_t n)
{
    const UChar c = s[i];
    if (n <= 1)
        return c;
    // The text's start and end act like white space on the outer side: a first mark opens and a
    // last one closes, unless white space is on the inner side too.
    if (i == 0)
        return isQuoteSpace(s[1]) ? c : u'(';
    if (i == n - 1)
        return isQuoteSpace(s[n - 2]) ? c : u')';
    const bool spaceBefore = isQuoteSpace(s[i - 1]);
    const bool spaceAfter = isQuoteSpace(s[i + 1]);
    // With white space on both sides or on neither there is no direction to infer, so the
    // apostrophe in "don't" stays. In: say "hi" now, the first mark becomes an opening parenthesis
    // and the second a closing one.
    if (spaceBefore == spaceAfter)
        return c;
    return spaceBefore ? u'(' : u')';
}

void mapMarksInPlace(UChar* s, int32_t n, Convention convention)
{
    // Context marks see neighbours that may already be replaced. That does not alter their result,
    // since a replacement is a parenthesis and no mark is white space.
    for (int32_t i = 0; i < n; ++i) {
        switch (markOf(s[i], convention)) {
        case Mark::Unchanged: break;
        case Mark::Open: s[i] = u'('; break;
        case Mark::Close: s[i] = u')'; break;
        case Mark::Context: s[i] = byContext(s, i, n); break;
        }
    }
}

bool isAlphaOrNumber(ULineBreak lb) noexcept
{
    return lb == U_LB_ALPHABETIC || lb == U_LB_NUMERIC;
}

bool isLetterLike(ULineBreak lb) noexcept
{
    return isAlphaOrNumber(lb) || lb == U_LB_HEBREW_LETTER;
}

} // namespace

// Tests the character after the break as a line start and the one before it as a line end. The
// appended sets come first, so a prohibition wins when a pair is also in an excepted set.
int32_t checkUserBreakCharacters(UChar32 before, UChar32 after, const FContext& context)
{
    const FContext::LineState& sets = context.lines;
    if (sets.appendedNonStarters.contains(after))
        return kNoBreak;
    if (sets.appendedNonEndOfLine.contains(before))
        return kNoBreak;
    if (sets.exceptedNonStarters.contains(after))
        return kBreakAllowed;
    if (sets.exceptedNonEndOfLine.contains(before))
        return kBreakAllowed;
    return kBreakUndecided;
}

int32_t getJapaneseBreakRule(UChar32 before, UChar32 after, UChar32 mappedBefore, UChar32 mappedAfter,
                             const FContext* context)
{
    // A user setting overrides all the rules below; without a context only those rules apply.
    if (context) {
        const int32_t user = checkUserBreakCharacters(before, after, *context);
        if (user != kBreakUndecided)
            return user;
    }
    const UChar32 a = mappedBefore;
    const UChar32 b = mappedAfter;
    const ULineBreak lbA = KvChar::getLineBreak(a);
    const ULineBreak lbB = KvChar::getLineBreak(b);
    const bool fwA = KvChar::isZenkaku(a);
    const bool fwB = KvChar::isZenkaku(b);

    // Between a full-width bracket and a half-width letter or digit on its outer side a break is
    // allowed, whichever of the two comes first.
    if (fwA) {
        if (KvChar::isCloseParenEtc(a) && KvChar::isHalf(b) && isAlphaOrNumber(lbB))
            return kBreakAllowed;
    } else if (fwB) {
        if (KvChar::isOpenParenEtc(b) && KvChar::isHalf(a) && isAlphaOrNumber(lbA))
            return kBreakAllowed;
    }
    // After other closing brackets, letters, digits and Hebrew letters may start a line only if
    // the bracket is full-width; a narrow one stays joined to them.
    if (KvChar::isCloseParenEtc(a)) {
        if (lbB == U_LB_AMBIGUOUS)
            return kBreakAllowed;
        if (isLetterLike(lbB))
            return fwA ? kBreakAllowed : kNoBreak;
    }
    if (KvChar::isOpenParenEtc(b)) {
        if (lbA == U_LB_AMBIGUOUS)
            return kBreakAllowed;
        // The width tested is that of the character before the bracket: a half-width letter stays
        // with the opening bracket that follows it.
        if (isLetterLike(lbA))
            return fwA ? kBreakAllowed : kNoBreak;
    }
    // Lets a line break between a full-width ideograph and an inseparable character of ambiguous
    // width, such as the ellipsis U+2026.
    if (lbB == U_LB_INSEPARABLE && fwA && KvChar::isZenkakuAmbiguous(KvChar::getEastAsianWidth(b)) &&
        lbA == U_LB_IDEOGRAPHIC)
        return kBreakAllowed;
    // No rule applied, so the decision is left to the caller.
    return kBreakUndecided;
}

UChar mapCharForLineBreak(UChar c)
{
    // Half-width katakana are returned as their full-width forms directly, without going through
    // the replacements below. A result that does not fit one unit is dropped, since the text must
    // keep its length.
    if (c >= 0xFF61 && c <= 0xFF9F) {
        const UChar32 full = KvChar::toZenkakuKana(c);
        return full <= 0xFFFF ? static_cast<UChar>(full) : c;
    }
    switch (c) {
    case 0x3001:
    case 0x3002:
    case 0xFF0C:
    // Ideographic and full-width commas and full stops take the place of a sound mark that is a
    // non-starter in Unicode line breaking, instead of closing punctuation.
    case 0xFF0E: return 0x309B;
    case 0x2015: return 0x2014;
    case 0x2018:
    case 0x201C:
    case 0x301D: return 0xFF08;
    case 0x2019:
    case 0x201D:
    case 0x301F: return 0xFF09;
    default: break;
    }
    // Ambiguous characters are treated as ideographic by putting the hiragana U+3042 in their
    // place. U+2015 is handled above because it would otherwise end up here.
    return KvChar::getLineBreak(c) == U_LB_AMBIGUOUS ? UChar(0x3042) : c;
}

namespace {

// A copy of the text changed in place on its buffer, unit for unit.
template <class Map>
UnicodeString mappedCopy(const UnicodeString& text, Map map)
{
    UnicodeString copy(text);
    const int32_t n = copy.length();
    if (n == 0)
        return copy;
    // The string is open for writing from here until releaseBuffer, so map must touch only the n
    // units and not change their number. If no buffer can be had, the text is returned unmapped.
    UChar* s = copy.getBuffer(n);
    if (!s)
        return UnicodeString(text);
    map(s, n);
    copy.releaseBuffer(n);
    return copy;
}

} // namespace

UnicodeString prepareJapaneseBreakText(const UnicodeString& text, bool replaceNonStarters)
{
    return mappedCopy(text, [replaceNonStarters](UChar* s, int32_t n) {
        // Marks go first. The Japanese convention leaves U+201C for mapCharForLineBreak, which
        // makes it the full-width U+FF08, while U+00AB becomes a plain parenthesis here.
        mapMarksInPlace(s, n, Convention::Japanese);
        // The non-starter test sees the character before mapCharForLineBreak does, so with
        // replaceNonStarters such a character becomes U+3042 and may start a line.
        for (int32_t i = 0; i < n; ++i)
            s[i] = (replaceNonStarters && KvChar::isNonStarterJIS(s[i])) ? UChar(0x3042) : mapCharForLineBreak(s[i]);
    });
}

bool holdsQuotationMarks(const UnicodeString& text)
{
    // Every mark is one under the default convention.
    auto isMark = [](UChar c) {
        // In Basic Latin only the two straight quotes are marks.
        return c < 0x80 ? (c == 0x22 || c == 0x27) : markOf(c, Convention::Default) != Mark::Unchanged;
    };
    // Every line's search asks of its whole text: Basic Latin is read four units at a time.
    auto hasZeroLane = [](uint64_t v) {
        // Taking 1 from a zero lane sets its top bit: 0x0000 becomes 0xFFFF, while 0x0041 becomes
        // 0x0040. A borrow can only disturb lanes above a real zero, so the yes or no answer stays
        // right, in either byte order.
        return ((v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull) != 0;
    };
    const UChar* units = text.getBuffer();
    const int32_t length = text.length();
    int32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint64_t v;
        // Copying avoids an unaligned read, as the units need not lie on an eight-byte boundary.
        std::memcpy(&v, units + i, sizeof v);
        // A bit above 0x7F in one of the four units sends them to the full test. Otherwise the XOR
        // turns a quote, 0x22 or 0x27, into a zero lane.
        if (v & 0xFF80FF80FF80FF80ull) {
            if (std::any_of(units + i, units + i + 4, isMark))
                return true;
        } else if (hasZeroLane(v ^ 0x0022002200220022ull) || hasZeroLane(v ^ 0x0027002700270027ull)) {
            return true;
        }
    }
    // Checks the last zero to three units: for length 10 the loop covers 0 to 7 and this covers 8
    // and 9.
    return std::any_of(units + i, units + length, isMark);
}

UnicodeString mapQuotationMarks(const UnicodeString& text, const DroCommon::DRLang& language)
{
    // A text without any mark is left as it is, whatever its language.
    if (!holdsQuotationMarks(text))
        return text;
    // The language is looked up only once a mark is found. In German text opened by U+201E and
    // closed by U+201C, the first stays and the second becomes a closing parenthesis.
    const Convention convention = conventionOf(language);
    return mappedCopy(text, [convention](UChar* s, int32_t n) { mapMarksInPlace(s, n, convention); });
}

} // namespace DroEngine
