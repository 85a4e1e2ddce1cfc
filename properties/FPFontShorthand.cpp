// Tokens of shorthand values, the deferred inheritance values, and the positional font
// shorthand (XSL 1.1 section 7.31.13).
#include <algorithm>
#include <cstddef>

#include <unicode/uchar.h>

#include "common/KvNameEnum.h"
#include "properties/FPAssigner.h"
#include "properties/FPEvaluator.h"

namespace DroEngine {

namespace {

bool isSingleCharacter(const KvValue& token, char16_t c)
{
    if (!token.isUnparsed())
        return false;
    const UnicodeString text = token.getStringValue();
    return text.length() == 1 && text.charAt(0) == c;
}

// Unit by unit: the word is short, and a UnicodeString made of it costs more than the test.
bool startsWithAt(const UnicodeString& text, int32_t pos, const char16_t* word, int32_t length)
{
    if (pos < 0 || pos + length > text.length())
        return false;
    for (int32_t i = 0; i < length; ++i) {
        if (text.charAt(pos + i) != word[i])
            return false;
    }
    return true;
}

// A token that separates others where it stands: "/" and "," of the font shorthand, brackets.
bool isPunctuation(const KvValue& token)
{
    if (!token.isUnparsed())
        return false;
    const UnicodeString text = token.getStringValue();
    return text.length() == 1 && !u_isalnum(text.charAt(0));
}

enum class TokenRead { kDone, kEvaluationFailed, kRunTogether };

// Reads the rest of a tokenizer into tokens, evaluating every token that starts an
// expression. Stops when an evaluation fails, or at two tokens with nothing between them
// ("1e3pt" read as "1e" and "3pt"): such text is no list of component values. evaluated is
// set when any token was evaluated (its value may depend on the FO).
TokenRead readTokens(KvTokenizer& tok, bool signedValues, std::vector<KvValue>& tokens, FPName shorthand,
                     FPEvaluator& evaluator, bool splitResults, bool& evaluated)
{
    bool afterWord = false;
    for (;;) {
        const bool adjacent = afterWord && tok.getPosition() < tok.getText().length() &&
                              !KvTokenizer::isWhiteSpace(tok.charAt(tok.getPosition()));
        const KvValue token = tok.nextTokenValue(signedValues);
        if (token.isNull())
            return TokenRead::kDone;
        if (adjacent && !isPunctuation(token))
            return TokenRead::kRunTogether;
        afterWord = !isPunctuation(token);
        if (!isFollowedByOperator(token, tok)) {
            tokens.push_back(token);
            continue;
        }
        tok.pushBack();
        evaluated = true;
        const KvValue result = evaluator.evalItem(tok, shorthand);
        if (result.isNull())
            return TokenRead::kEvaluationFailed;
        afterWord = true;
        if (splitResults && result.isUnparsed() && result.getStringValue().indexOf(u' ') >= 0) {
            // A function that gives a whole shorthand value (from-parent and the like) gives
            // its tokens, each evaluated once more where it starts an expression.
            KvTokenizer again(result.getStringValue(), KvTokenizer::TYPE_PLAIN);
            const TokenRead read = readTokens(again, false, tokens, shorthand, evaluator, false, evaluated);
            if (read != TokenRead::kDone)
                return read;
            continue;
        }
        tokens.push_back(result);
    }
}

// Font sizes: absolute and relative lengths and percentages.
bool isFontSizeUnit(KvUnitType unit) noexcept
{
    return unit == KU_PERCENT || kvIsLengthUnit(unit);
}

bool isFontSizeKeyword(KvNameEnum name) noexcept
{
    switch (name) {
    case KN_medium:
    case KN_large:
    case KN_larger:
    case KN_small:
    case KN_smaller:
    case KN_x_large:
    case KN_x_small:
    case KN_xx_large:
    case KN_xx_small:
        return true;
    default:
        return false;
    }
}

bool isSystemFontName(KvNameEnum name) noexcept
{
    switch (name) {
    case KN_caption:
    case KN_icon:
    case KN_menu:
    case KN_message_box:
    case KN_small_caption:
    case KN_status_bar:
        return true;
    default:
        return false;
    }
}

// The family text of the tokens from first on: separators stay as written, every other token
// is set off by one space. Quoted names keep their quotes, so that a comma inside one does
// not split the family list.
UnicodeString familyText(const std::vector<KvValue>& tokens, size_t first)
{
    UnicodeString text;
    for (size_t i = first; i < tokens.size(); ++i) {
        const KvValue& token = tokens[i];
        if (token.isUnparsed() && token.getStringValue().length() == 1) {
            text.append(token.getStringValue());
            continue;
        }
        if (!text.isEmpty())
            text.append(u' ');
        text.append(token.isLiteralString() ? token.toString(true) : token.toString());
    }
    return text;
}

} // namespace

bool isFollowedByOperator(const KvValue& token, const KvTokenizer& tok)
{
    if (token.isNull())
        return false;
    const UnicodeString& text = tok.getText();
    int32_t pos = tok.getPosition();
    if (pos >= text.length())
        return false;
    if (isSingleCharacter(token, u'('))
        return true;
    if (token.isName() && text.charAt(pos) == u'(')
        return true;
    if (token.isString())
        return false;
    bool spaceBefore = false;
    while (pos < text.length() && KvTokenizer::isWhiteSpace(text.charAt(pos))) {
        ++pos;
        spaceBefore = true;
    }
    if (pos >= text.length())
        return false;
    const char16_t c = text.charAt(pos);
    if (c == u'*')
        return true;
    if (c == u'+' || c == u'-')
        return !spaceBefore || KvTokenizer::isWhiteSpace(tok.charAt(pos + 1));
    if ((startsWithAt(text, pos, u"div", 3) || startsWithAt(text, pos, u"mod", 3)) &&
        KvTokenizer::isWhiteSpace(tok.charAt(pos + 3)))
        return true;
    return false;
}

namespace {

// Documents repeat a few shorthand texts ("0.5pt solid black") on every element: the tokens
// of a text read without evaluating anything depend on the text alone, so each thread keeps
// those of its recent texts.
struct TokenMemo {
    UnicodeString text;
    std::vector<KvValue> tokens;
};

constexpr int32_t kMaxMemoTextLength = 64;
constexpr size_t kTokenMemoSlots = 64;

TokenMemo& tokenMemoSlot(const UnicodeString& text)
{
    thread_local std::vector<TokenMemo> slots(kTokenMemoSlots);
    uint32_t hash = 2166136261u;
    const UChar* units = text.getBuffer();
    for (int32_t i = 0; i < text.length(); ++i)
        hash = (hash ^ units[i]) * 16777619u;
    return slots[hash & (kTokenMemoSlots - 1)];
}

// Only plain tokens are kept: a compound's or an array's items can be changed in place.
bool isShareableToken(const KvValue& token) noexcept
{
    return !token.isNull() && !token.isCompound() && !token.isArray();
}

} // namespace

int32_t splitShorthandTokens(std::vector<KvValue>& tokens, FPName shorthand, const KvValue& value,
                             FPEvaluator& evaluator)
{
    if (!value.isUnparsed()) {
        tokens.push_back(value);
        return 1;
    }
    const size_t before = tokens.size();
    const UnicodeString& text = value.getStringValue();
    TokenMemo* memo = text.length() <= kMaxMemoTextLength ? &tokenMemoSlot(text) : nullptr;
    if (memo && !memo->tokens.empty() && memo->text == text) {
        tokens.insert(tokens.end(), memo->tokens.begin(), memo->tokens.end());
        return static_cast<int32_t>(memo->tokens.size());
    }
    KvTokenizer tok(text, KvTokenizer::TYPE_PLAIN);
    bool evaluated = false;
    if (readTokens(tok, true, tokens, shorthand, evaluator, true, evaluated) == TokenRead::kRunTogether) {
        tokens.resize(before);
        return kMalformedShorthand;
    }
    if (tokens.size() == before)
        return -1;
    if (memo && !evaluated &&
        std::all_of(tokens.begin() + static_cast<std::ptrdiff_t>(before), tokens.end(), isShareableToken)) {
        memo->text = text;
        memo->tokens.assign(tokens.begin() + static_cast<std::ptrdiff_t>(before), tokens.end());
    }
    return static_cast<int32_t>(tokens.size() - before);
}

bool isDeferredInheritValue(const KvValue& value)
{
    if (value.isName(KvName(KN_inherit)))
        return true;
    if (!value.isUnparsed())
        return false;
    const UnicodeString text = value.getStringValue();
    if (!text.endsWith(UnicodeString(u")")))
        return false;
    static const char16_t* const functions[] = {u"inherited-property-value(", u"from-parent(",
                                                u"from-nearest-specified-value(", u"from-table-column(",
                                                u"merge-property-values("};
    for (const char16_t* f : functions) {
        if (text.startsWith(UnicodeString(f)))
            return true;
    }
    return false;
}

bool expandFontShorthand(const std::vector<KvValue>& tokens, KvValue& result, FPEvaluator&)
{
    static const KvNameEnum components[] = {KN_font_style, KN_font_variant, KN_font_weight, KN_font_size,
                                            KN_line_height, KN_font_family, KN_font_size_adjust, KN_font_stretch};
    if (tokens.size() == 1 && isDeferredInheritValue(tokens[0])) {
        for (KvNameEnum c : components)
            result.setNamedItem(KvName(c), tokens[0]);
        return false;
    }

    KvValue style, variant, weight, size, lineHeight, family;
    bool systemFont = false;
    bool error = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const KvValue& token = tokens[i];
        bool isSize = false;
        if (token.isPlainNumber()) {
            if (token.getRealValue(KU_NUMBER) != 0.0) {
                if (weight.isNull() && !systemFont)
                    weight = token;
            } else {
                isSize = true;
            }
        } else if (token.isNumber()) {
            if (isFontSizeUnit(token.getUnitType()))
                isSize = true;
            else
                error = true;
        } else if (token.isName()) {
            const KvNameEnum name = token.getNameValue();
            if (isSystemFontName(name)) {
                if (!systemFont) {
                    const KvName font(name);
                    style = getSystemFontProperty(font, FPName(KN_font_style));
                    variant = getSystemFontProperty(font, FPName(KN_font_variant));
                    weight = getSystemFontProperty(font, FPName(KN_font_weight));
                    size = getSystemFontProperty(font, FPName(KN_font_size));
                    lineHeight = getSystemFontProperty(font, FPName(KN_line_height));
                    family = getSystemFontProperty(font, FPName(KN_font_family));
                    systemFont = true;
                }
            } else if (systemFont) {
                // The system font named every slot.
            } else if (name == KN_italic || name == KN_oblique || name == KN_backslant) {
                if (style.isNull())
                    style = token;
            } else if (name == KN_small_caps) {
                if (variant.isNull())
                    variant = token;
            } else if (name == KN_bold || name == KN_bolder || name == KN_lighter) {
                if (weight.isNull())
                    weight = token;
            } else if (isFontSizeKeyword(name)) {
                isSize = true;
            }
        } else {
            error = true;
        }
        if (!isSize || systemFont)
            continue;
        size = token;
        size_t next = i + 1;
        if (next < tokens.size() && isSingleCharacter(tokens[next], u'/')) {
            // A separator with nothing after it is as malformed as a missing family.
            if (next + 1 < tokens.size()) {
                lineHeight = tokens[next + 1];
                next += 2;
            } else {
                error = true;
                next = tokens.size();
            }
        }
        const UnicodeString text = familyText(tokens, next);
        if (!text.isEmpty())
            family = KvValue::makeUnparsed(text);
        break;
    }

    const KvValue normal{KvName(KN_normal)};
    if (style.isNull())
        style = normal;
    if (variant.isNull())
        variant = normal;
    if (weight.isNull())
        weight = normal;
    if (lineHeight.isNull())
        lineHeight = normal;
    if ((size.isNull() || family.isNull()) && !systemFont)
        error = true;

    const KvValue* slots[] = {&style, &variant, &weight, &size, &lineHeight, &family};
    for (size_t i = 0; i < 6; ++i) {
        if (!slots[i]->isNull())
            result.setNamedItem(KvName(components[i]), *slots[i]);
    }
    result.setNamedItem(KvName(KN_font_size_adjust), KvValue(KvName(KN_none)));
    result.setNamedItem(KvName(KN_font_stretch), normal);
    return error;
}

} // namespace DroEngine
