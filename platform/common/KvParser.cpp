/*
 * Turns property text, colours and URI fragments into KvValue objects without evaluating
 * expressions. Property text goes through parseText, which settles a text of one token itself,
 * hands braces to parseCompound (the two recurse into each other) and leaves the rest as unparsed
 * text for an evaluator. Colours take a path of their own, where null means failure: a name,
 * number or function is read from the tokenizer, and function arguments are collected first and
 * interpreted afterwards. Fragment parameters are split by hand and their values sent back through
 * the property parser.
 */
#include "common/KvParser.h"

#include <cmath>

#include <unicode/locid.h>
#include <unicode/utf16.h>

#include "common/KvLimits.h"

namespace {

// A lead surrogate must be followed directly by a trail; either one alone makes the text invalid.
// The callers test this before they read tokens.
bool isValidUtf16(const UnicodeString& text)
{
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = text.charAt(i);
        if (!U16_IS_SURROGATE(c))
            continue;
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(text.charAt(i + 1))) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// Returns the text length when only white space is left, so a caller must compare the result with
// the length before reading a character there.
int32_t firstNonSpace(const UnicodeString& text, int32_t from = 0)
{
    while (from < text.length() && KvTokenizer::isWhiteSpace(text.charAt(from)))
        ++from;
    return from;
}

// When the range holds only white space, start can run past end; the negative length then gives an
// empty string.
UnicodeString trimmed(const UnicodeString& text, int32_t start, int32_t end)
{
    start = firstNonSpace(text, start);
    while (end > start && KvTokenizer::isWhiteSpace(text.charAt(end - 1)))
        --end;
    return UnicodeString(text, start, end - start);
}

// The match is case-sensitive and covers the whole token. The caller asks only after an operand,
// so in "10 div 2" the word is an operator, while a "div" at the start is an ordinary name.
bool isNamedOperator(const KvTokenizer& tok, const UnicodeString& text)
{
    const int32_t s = tok.getTokenStart();
    if (tok.getTokenEnd() - s != 3)
        return false;
    return text.compare(s, 3, UnicodeString(u"div")) == 0 || text.compare(s, 3, UnicodeString(u"mod")) == 0;
}

// Checks the token structure of an expression without evaluating it: every token readable,
// parentheses balanced and not too deep, and no operator without its operands. Separators
// and other characters ('/' of the font shorthand, '#' of rgb-icc) pass.
bool tokensWellFormed(KvTokenizer& tok, bool checkOperators)
{
    enum State { Start, Operand, Operator, Open, Separator };
    State state = Start;
    int32_t depth = 0;
    const UnicodeString& text = tok.getText();
    for (;;) {
        const int32_t t = tok.nextToken(true);
        if (t == KvTokenizer::TT_END)
            break;
        if (t == KvTokenizer::TT_ERROR)
            return false;
        switch (t) {
        case '(':
            if (++depth > kMaxPropertyNestingDepth)
                return false;
            state = Open;
            continue;
        case ')':
            // An empty pair as in "f()" passes because the state is still Open, but "f(a,)" and
            // "(1+)" are refused. This test runs whether or not operators are checked.
            if (depth == 0 || state == Operator || state == Separator)
                return false;
            --depth;
            state = Operand;
            continue;
        case ',':
        case '|':
            if (checkOperators && (state == Operator || state == Open || state == Start))
                return false;
            state = Separator;
            continue;
        default:
            break;
        }
        // Without operator checks each remaining token counts as an operand, so only unreadable
        // tokens, parentheses and a separator just before ')' can fail the text.
        if (!checkOperators) {
            state = Operand;
            continue;
        }
        if (t == '*' || t == '+') {
            if (state != Operand)
                return false;
            state = Operator;
        } else if (t == '-') {
            state = Operator; // binary after an operand, unary otherwise
        } else if (t == KvTokenizer::TT_NAME && state == Operand && isNamedOperator(tok, text)) {
            state = Operator;
        } else if (t == KvTokenizer::TT_NAME || t == KvTokenizer::TT_NUMBER || t == KvTokenizer::TT_STRING ||
                   t == KvTokenizer::TT_COLOR) {
            state = Operand;
        } else {
            // Characters such as '/' need no operand before them but may not follow an operator:
            // "12pt/14pt" passes, "12pt+/14pt" does not.
            if (state == Operator)
                return false;
            state = Separator;
        }
    }
    // Parentheses left open fail here, and so does a trailing operator as in "1 +".
    return depth == 0 && (!checkOperators || state != Operator);
}

// Declared ahead because parseCompound calls it for each item. The depth argument grows by one per
// brace level and is what ends the recursion.
KvValue parseText(const UnicodeString& text, int32_t mode, KvTokenizer& tok, int32_t depth);

// "{name:item;name:item}" as KvValue::toString writes compounds (the plain item under "."
// or the empty key): items end at ';' or '}' outside quotes and nested braces.
KvValue parseCompound(const UnicodeString& text, int32_t open, int32_t mode, int32_t depth)
{
    // A null result means malformed or too deep. parseText turns it into unparsed text and
    // isWellFormed into false, so it must stay distinct from the empty compound that "{}" gives.
    if (depth >= kMaxPropertyNestingDepth)
        return KvValue();
    KvValue result = KvValue::makeCompound();
    const int32_t n = text.length();
    int32_t i = open + 1;
    for (;;) {
        i = firstNonSpace(text, i);
        if (i >= n)
            return KvValue();
        if (text.charAt(i) == u'}')
            break;
        const int32_t colon = text.indexOf(u':', i);
        if (colon < 0)
            return KvValue();
        const UnicodeString key = trimmed(text, i, colon);
        int32_t j = colon + 1;
        int32_t nest = 0;
        char16_t quote = 0;
        // Finds the end of the item. In "{a:{b:1;c:2};d:3}" the first ';' is passed over because
        // nest is 1, the inner '}' brings nest back to 0, and the next ';' ends item a with the
        // text "{b:1;c:2}".
        for (; j < n; ++j) {
            const char16_t c = text.charAt(j);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'{') {
                // Counts the levels inside the item on top of those already entered, so text
                // nested too deeply is refused before any recursion into it.
                if (++nest + depth >= kMaxPropertyNestingDepth)
                    return KvValue();
            } else if (c == u'}') {
                if (nest == 0)
                    break;
                --nest;
            } else if (c == u';' && nest == 0) {
                break;
            }
        }
        if (j >= n)
            return KvValue();
        KvTokenizer itemTokenizer;
        const UnicodeString itemText = trimmed(text, colon + 1, j);
        KvValue item = parseText(itemText, mode, itemTokenizer, depth + 1);
        // Items are written by KvValue::toString, so a colour function there is a colour.
        if (item.isUnparsed() && mode != KvParser::MODE_GENERAL) {
            KvValue color = KvParser::parseColor(itemText);
            if (color.isColor())
                item = color;
        }
        result.setNamedItem(key.isEmpty() || key == u"." ? KvName() : KvName(key), item);
        // A closing brace is not stepped over, so that the test at the top of the loop sees it and
        // stops. A ';' is stepped over, which also lets "{a:1;}" pass.
        i = text.charAt(j) == u';' ? j + 1 : j;
    }
    // Only white space may follow the closing brace.
    if (firstNonSpace(text, i + 1) != n)
        return KvValue();
    return result;
}

KvValue parseText(const UnicodeString& text, int32_t mode, KvTokenizer& tok, int32_t depth)
{
    // Malformed text stays unparsed text, kept whole: the evaluator rejects it and the
    // error report can still quote it. Made only when it is the answer: it takes a heap block.
    const auto unparsed = [&text] { return KvValue::makeUnparsed(text); };
    // Done before any check, so a tokenizer supplied by the caller is set to this text even when
    // the answer comes without reading a token.
    tok.reset(text);
    if (!isValidUtf16(text))
        return unparsed();
    const int32_t start = firstNonSpace(text);
    // White space is a string in general text (grouping-separator=" ").
    if (start >= text.length())
        return mode == KvParser::MODE_GENERAL ? KvValue::makeString(text) : unparsed();
    if (text.charAt(start) == u'{') {
        const KvValue compound = parseCompound(text, start, mode, depth);
        return compound.isNull() ? unparsed() : compound;
    }

    const int32_t first = tok.nextToken(true);
    if (first == KvTokenizer::TT_ERROR)
        return unparsed();
    // General text never yields a number: text that does not start with a name or a quoted
    // string (a format token such as "1" or "1)", a lone character) is a string as written.
    if (mode == KvParser::MODE_GENERAL && first != KvTokenizer::TT_NAME && first != KvTokenizer::TT_STRING)
        return KvValue::makeString(trimmed(text, 0, text.length()));
    // More than one token means an expression, such as "2pt + 3pt", which is left whole for the
    // evaluator. In general mode this also holds for "a b", while "1 b" has already been answered
    // as a string.
    if (!tok.isAtEnd())
        return unparsed();
    switch (first) {
    case KvTokenizer::TT_NAME:
    case KvTokenizer::TT_STRING:
    case KvTokenizer::TT_NUMBER:
        return tok.getTokenValue();
    // General mode has answered a colour token as a string above, so here it is a value in colour
    // mode and unparsed text in the other modes.
    case KvTokenizer::TT_COLOR:
        return mode == KvParser::MODE_COLOR ? tok.getTokenValue() : unparsed();
    default:
        return unparsed();
    }
}

// Colour function arguments.
struct ColorArg {
    // Set for numbers and percentages, whose text stays empty. A default ColorArg, neither numeric
    // nor with text, stands for an argument that was not given.
    bool numeric = false;
    double number = 0.0; // plain numbers as they are, percentages as fractions
    bool percent = false;
    UnicodeString text;
};

// Enough for the longest rgb-icc form read below: three fallback numbers, the profile, a colorant
// name, a tint and four CMYK parts make 3+1+1+1+4 = 10.
constexpr int kMaxColorArgs = 10;

// Reads arguments up to ')': numbers, names, strings, and '#' joined to the name after it.
bool readColorArgs(KvTokenizer& tok, ColorArg* args, int& count)
{
    count = 0;
    bool expectArg = true;
    for (;;) {
        const int32_t t = tok.nextToken(true);
        if (t == ')')
            return !(expectArg && count > 0);
        if (t == ',') {
            if (expectArg)
                return false;
            expectArg = true;
            continue;
        }
        if (!expectArg || count >= kMaxColorArgs)
            return false;
        ColorArg& a = args[count];
        if (t == '#') {
            const int32_t hashEnd = tok.getPosition();
            // The name has to start right where '#' ended, so "# CMYK" with a space is refused.
            if (tok.nextToken() != KvTokenizer::TT_NAME || tok.getTokenStart() != hashEnd)
                return false;
            a.text = UnicodeString(u"#") + tok.getTokenText();
        } else if (t == KvTokenizer::TT_NUMBER) {
            const KvValue v = tok.getTokenValue();
            if (v.isPercentage()) {
                a.percent = true;
                a.number = v.getRealValue(KU_NUMBER);
            } else if (v.isPlainNumber()) {
                a.number = v.getRealValue(KU_NONE);
            } else {
                return false;
            }
            a.numeric = true;
        } else if (t == KvTokenizer::TT_NAME || t == KvTokenizer::TT_STRING) {
            a.text = tok.getTokenValue().getStringValue();
        } else {
            return false;
        }
        ++count;
        expectArg = false;
    }
}

int byteOf(const ColorArg& a)
{
    const double v = a.percent ? a.number * 255.0 : a.number;
    // The NaN test is needed because fmin and fmax ignore a NaN operand, which would turn it into
    // 255. Otherwise the value is clamped and rounded: 50% is 0.5 * 255 = 127.5 and becomes 128,
    // and a plain 300 becomes 255.
    return static_cast<int>(std::lround(std::isnan(v) ? 0.0 : std::fmax(0.0, std::fmin(255.0, v))));
}

// Passes the number on without clamping: 50% and 0.5 both give 0.5, but a plain 50 stays 50.
float unitOf(const ColorArg& a)
{
    return static_cast<float>(a.number);
}

// The root locale keeps the result independent of the user's language; Turkish rules would
// upper-case the i of "#registration" to a dotted capital and miss the match.
bool equalsUpper(const UnicodeString& text, const char16_t* upper)
{
    UnicodeString u(text);
    u.toUpper(icu::Locale::getRoot());
    return u == UnicodeString(upper);
}

// rgb-icc(): an optional RGB fallback, then a profile and its arguments.
KvValue makeIccColor(const ColorArg* given, int count)
{
    // Three spare slots leave room for the shift below when all ten arguments are given without a
    // fallback.
    ColorArg a[kMaxColorArgs + 3];
    for (int i = 0; i < count; ++i)
        a[i] = given[i];
    KvColor fallback;
    if (count >= 3 && a[0].numeric && a[1].numeric && a[2].numeric) {
        fallback = KvColor::fromRGB(byteOf(a[0]), byteOf(a[1]), byteOf(a[2]));
    } else {
        // Without a fallback the arguments move up by three, from the last down so that none is
        // overwritten. The profile is then at index 3 in both forms: for (#CMYK,0,0,0,1) the parts
        // land at 4 to 7 and count goes from 5 to 8.
        for (int i = count - 1; i >= 0; --i)
            a[i + 3] = a[i];
        for (int i = 0; i < 3; ++i)
            a[i] = ColorArg();
        count += 3;
    }
    const bool hasFallback = fallback.isValid();
    // Both ends are included, and an index at or past count is simply not numeric, so optional
    // arguments can be asked for without a separate length check.
    const auto numeric = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            if (i >= count || !a[i].numeric)
                return false;
        return true;
    };
    const UnicodeString& profile = a[3].text;
    KvColor c;
    if (equalsUpper(profile, u"#CMYK")) {
        if (!numeric(4, 7))
            return KvValue();
        c.setCMYK(unitOf(a[4]), unitOf(a[5]), unitOf(a[6]), unitOf(a[7]));
        c.setAlternate(fallback);
    } else if (equalsUpper(profile, u"#GRAYSCALE")) {
        if (!numeric(4, 4))
            return KvValue();
        c.setGray(unitOf(a[4]));
        c.setAlternate(fallback);
    } else if (equalsUpper(profile, u"#REGISTRATION") || equalsUpper(profile, u"#SEPARATION") ||
               equalsUpper(profile, u"#SPOTCOLOR")) {
        const bool registration = equalsUpper(profile, u"#REGISTRATION");
        // Registration has no name argument, so its tint directly follows the profile. The others
        // carry a name at 4, which must be there and must not be a number.
        const int tintAt = registration ? 4 : 5;
        if (!registration && (count <= 4 || a[4].numeric))
            return KvValue();
        const KvName name = registration || a[4].text.isEmpty() ? KvName() : KvName(a[4].text);
        const bool hasTint = numeric(tintAt, tintAt);
        // The range includes the tint, so the four CMYK parts count only when a numeric tint
        // stands before them.
        const bool hasCMYK = numeric(tintAt, tintAt + 4);
        c.setSeparation(name, hasTint ? unitOf(a[tintAt]) : 1.0f);
        if (hasCMYK)
            c.setSeparationCMYK(unitOf(a[tintAt + 1]), unitOf(a[tintAt + 2]), unitOf(a[tintAt + 3]), unitOf(a[tintAt + 4]));
        c.setAlternate(fallback);
        // Tells the colour which parts the text really gave, since a tint of 1 may be just the
        // default from above.
        c.adjustSeparationFlags(hasFallback, hasTint, hasCMYK);
    } else if (equalsUpper(profile, u"#RGB") || profile.isEmpty()) {
        // Here the three leading numbers are the colour itself. rgb-icc(255,0,0) also gets here,
        // because its missing profile leaves a[3] blank.
        if (!hasFallback)
            return KvValue();
        c = fallback;
    } else {
        // Other profiles take up to four components; further ones are dropped, one that is not a
        // number counts as 0, and n tells how many were taken.
        float comps[4] = {};
        int n = 0;
        for (int i = 4; i < count && n < 4; ++i, ++n)
            comps[n] = a[i].numeric ? unitOf(a[i]) : 0.0f;
        c.setICC(KvName(profile), comps, n);
        c.setAlternate(fallback);
    }
    return KvValue(c);
}

KvName itemName(const char* text)
{
    return KvName(text);
}

// "name=value" parameters separated by '&' or ';' into the compound.
void addFragmentParameters(KvValue& result, const UnicodeString& fragment)
{
    const int32_t n = fragment.length();
    int32_t i = 0;
    while (i < n) {
        int32_t end = i;
        while (end < n && fragment.charAt(end) != u'&' && fragment.charAt(end) != u';')
            ++end;
        // The '=' found may belong to a later parameter, hence the test against end: in
        // "zoom&page=3" it is at 9 while the first parameter ends at 4, so zoom is stored as true.
        const int32_t eq = fragment.indexOf(u'=', i);
        if (eq >= 0 && eq < end) {
            const UnicodeString key = trimmed(fragment, i, eq);
            if (!key.isEmpty()) {
                // Only the first '=' splits, so "a=b=c" gives a the text "b=c". Colour mode lets a
                // value that is a single colour token come out as a colour.
                KvValue v = KvParser::parse(trimmed(fragment, eq + 1, end), KvParser::MODE_COLOR);
                result.setNamedItem(KvName(key), v.isNull() ? KvValue::makeString(trimmed(fragment, eq + 1, end)) : v);
            }
        } else {
            const UnicodeString key = trimmed(fragment, i, end);
            if (!key.isEmpty())
                result.setNamedItem(KvName(key), KvValue(true));
        }
        i = end + 1;
    }
}

} // namespace

// Malformed text comes back as unparsed text, not as null. Items of a compound are read with
// tokenizers of their own, so the one passed in is not moved by them.
KvValue KvParser::parse(const UnicodeString& text, int32_t mode, KvTokenizer* tokenizer)
{
    KvTokenizer local;
    return parseText(text, mode, tokenizer ? *tokenizer : local, 0);
}

bool KvParser::isWellFormed(const UnicodeString& text, int32_t mode)
{
    if (!isValidUtf16(text))
        return false;
    const int32_t start = firstNonSpace(text);
    // A compound is judged by its braces and keys only; an item whose own text stays unparsed does
    // not make it fail.
    if (start < text.length() && text.charAt(start) == u'{')
        return !parseCompound(text, start, mode, 0).isNull();
    KvTokenizer tok(text);
    return tokensWellFormed(tok, mode != MODE_GENERAL);
}

// Reads one colour from the tokenizer's current position and does not ask what follows, so a
// caller can go on with the rest of the text. After a failure the tokenizer may already have
// moved.
KvValue KvParser::parseColor(KvTokenizer& tok, bool integerAsRgb)
{
    const int32_t t = tok.nextToken();
    if (t == KvTokenizer::TT_COLOR)
        return tok.getTokenValue();
    if (t == KvTokenizer::TT_NUMBER) {
        const KvValue v = tok.getTokenValue();
        // Only whole numbers from 0 to 16777215 (0xFFFFFF) fit the 24-bit form; others, and any
        // number when integerAsRgb is off, give null.
        if (integerAsRgb && v.isInteger() && v.getIntegerValue() >= 0 && v.getIntegerValue() <= 0xFFFFFF)
            return KvValue(KvColor::fromRGB24(static_cast<uint32_t>(v.getIntegerValue())));
        return KvValue();
    }
    if (t != KvTokenizer::TT_NAME)
        return KvValue();
    // Copied now because reading the arguments moves the tokenizer off the name. The position
    // after it is used to look for '(' past any white space.
    const UnicodeString name = tok.getTokenText();
    const int32_t after = tok.getPosition();
    const int32_t open = firstNonSpace(tok.getText(), after);
    if (tok.charAt(open) != '(') {
        const KvColor c = KvColor::fromName(name);
        return c.isValid() ? KvValue(c) : KvValue();
    }
    tok.setPosition(open + 1);
    ColorArg args[kMaxColorArgs];
    int count = 0;
    if (!readColorArgs(tok, args, count))
        return KvValue();
    // Function names match in any case. An unknown function gives null even when its arguments
    // could be read.
    UnicodeString fn(name);
    fn.toLower(icu::Locale::getRoot());
    KvColor c;
    if (fn == u"rgb") {
        if (count != 3 || !args[0].numeric || !args[1].numeric || !args[2].numeric)
            return KvValue();
        c.setRGB(byteOf(args[0]), byteOf(args[1]), byteOf(args[2]));
        return KvValue(c);
    }
    if (fn == u"cmyk" || fn == u"device-cmyk") {
        for (int i = 0; i < 4; ++i)
            if (count != 4 || !args[i].numeric)
                return KvValue();
        c.setCMYK(unitOf(args[0]), unitOf(args[1]), unitOf(args[2]), unitOf(args[3]));
        return KvValue(c);
    }
    if (fn == u"system-color") {
        if (count != 1 || args[0].numeric)
            return KvValue();
        c = KvColor::fromName(args[0].text);
        return c.isValid() ? KvValue(c) : KvValue();
    }
    if (fn == u"rgb-icc")
        return makeIccColor(args, count);
    return KvValue();
}

// Here the colour must be the whole text, so "red blue" gives null. Bit 0 of flags lets an integer
// stand for an RGB colour.
KvValue KvParser::parseColor(const UnicodeString& text, int32_t flags, KvTokenizer* tokenizer)
{
    KvTokenizer local;
    KvTokenizer& tok = tokenizer ? *tokenizer : local;
    tok.reset(text);
    if (!isValidUtf16(text))
        return KvValue();
    KvValue v = parseColor(tok, (flags & 1) != 0);
    if (v.isNull() || !tok.isAtEnd())
        return KvValue();
    return v;
}

KvValue KvParser::parseInternalDestination(const UnicodeString& text, int32_t flags)
{
    UnicodeString t(text);
    if (flags & 1)
        t = trimmed(text, 0, text.length());
    // One leading '#' is dropped, and the next one separates the name from its parameters:
    // "#intro#zoom=2" gives the name intro and zoom 2. Bit 0 of flags trims the text first.
    if (t.startsWith(u"#"))
        t.remove(0, 1);
    KvValue result = KvValue::makeCompound();
    const int32_t hash = t.indexOf(u'#');
    const UnicodeString id = hash < 0 ? t : UnicodeString(t, 0, hash);
    // The item is set in any case; an empty or invalid identifier is stored as the null name.
    result.setNamedItem(itemName("name"), KvValue(id.isEmpty() || !isValidUtf16(id) ? KvName() : KvName(id)));
    if (hash >= 0)
        addFragmentParameters(result, UnicodeString(t, hash + 1));
    return result;
}

KvValue KvParser::parseUriFragmentParameters(const UnicodeString& uri, int32_t flags)
{
    KvValue result = KvValue::makeCompound();
    const int32_t hash = uri.indexOf(u'#');
    // With bit 0 of flags the address before '#' is kept under the null name, the key
    // parseCompound uses for the plain item. Without a '#' that is the whole URI.
    if (flags & 1)
        result.setNamedItem(KvName(), KvValue(hash < 0 ? uri : UnicodeString(uri, 0, hash)));
    if (hash >= 0)
        addFragmentParameters(result, UnicodeString(uri, hash + 1));
    return result;
}

KvValue KvParser::parsePDFOpenParameters(const UnicodeString& uri)
{
    KvValue result = parseUriFragmentParameters(uri, 0);
    const KvName page = itemName("page");
    const KvValue v = result.getNamedItem(page);
    if (v.isNull() || v.isInteger())
        return result;
    // "page=2-4": the first page and the last one.
    const UnicodeString range = v.getStringValue();
    const int32_t dash = range.indexOf(u'-');
    KvValue first = dash > 0 ? parse(trimmed(range, 0, dash), MODE_NUMERIC) : KvValue();
    KvValue last = dash > 0 ? parse(trimmed(range, dash + 1, range.length()), MODE_NUMERIC) : KvValue();
    // The raw value is removed before the parts are looked at, so a page that is neither an
    // integer nor a range starting with one disappears from the result. "2-" still gives page 2,
    // without a last page.
    result.removeNamedItem(page);
    if (first.isInteger()) {
        result.setNamedItem(page, first);
        if (last.isInteger())
            result.setNamedItem(itemName("last-page"), last);
    }
    return result;
}
