/*
 * Splits a limit property's value into tokens and reads at most two of them: the first as the
 * limit, the second as the overflow keyword. Lists and plain texts go through the same splitting,
 * so the checks that follow see one form. The limit is stored before the keyword is checked, so an
 * error in the second token still leaves a usable limit behind. condenseLimitText takes no part in
 * reading; it turns the same value back into text for messages.
 */
#include "block/CondenseLimit.h"

#include <cmath>
#include <vector>

#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "unicode/uchar.h"

namespace DroEngine {

namespace {

// The items of the value: a list gives its items, a text is split at white space.
std::vector<KvValue> tokensOf(const KvValue& value)
{
    std::vector<KvValue> tokens;
    if (value.isArray()) {
        for (int32_t i = 0; i < value.getArraySize(); ++i)
            tokens.push_back(value.getArrayItem(i));
        return tokens;
    }
    // A single value that is neither a list nor a text, such as a length, becomes the only token.
    // Null gives no tokens, which readCondenseLimit accepts as no limit.
    if (!value.isText()) {
        if (!value.isNull())
            tokens.push_back(value);
        return tokens;
    }
    const UnicodeString text = value.getStringValue();
    int32_t i = 0;
    while (i < text.length()) {
        while (i < text.length() && u_isUWhiteSpace(text.charAt(i)))
            ++i;
        int32_t end = i;
        while (end < text.length() && !u_isUWhiteSpace(text.charAt(end)))
            ++end;
        if (end > i)
            tokens.push_back(KvParser::parse(text.tempSubString(i, end - i), KvParser::MODE_NUMERIC));
        i = end;
    }
    return tokens;
}

bool isLimitKeyword(KvName name)
{
    switch (static_cast<KvNameEnum>(name.getCode())) {
    case KN_visible:
    case KN_hidden:
    case KN_scroll:
    case KN_error_if_overflow:
    case KN_repeat:
        return true;
    default:
        return false;
    }
}

// The first token as a limit; false when it is of the wrong kind.
bool readFirst(const KvValue& token, CondenseLimitKind kind, float& limit)
{
    if (token.isName(KvName(KN_none))) {
        limit = 0.0f;
        return true;
    }
    float v = NAN;
    if (kind == CondenseLimitKind::FontSize) {
        if (token.isLength())
            v = token.getLengthValue();
        else if (token.isPlainNumber() && token.getRealValue(KU_NUMBER) == 0.0)
            v = 0.0f;
        else
            return false;
    } else {
        if (!token.isPercentage() && !token.isPlainNumber())
            return false;
        // A percentage counts as its fraction: 90% limits the stretch to 0.9.
        v = float(token.getRealValue(KU_NUMBER));
    }
    // A negative or NaN limit becomes 0, which means no limit; it is accepted, not reported as an
    // error.
    limit = std::isnan(v) || v < 0.0f ? 0.0f : v;
    return true;
}

} // namespace

CondenseLimitError readCondenseLimit(const KvValue& value, CondenseLimitKind kind, CondenseLimit& limit)
{
    limit = CondenseLimit();
    const std::vector<KvValue> tokens = tokensOf(value);
    if (tokens.empty())
        return CondenseLimitError::None;
    if (!readFirst(tokens[0], kind, limit.limit))
        return CondenseLimitError::FirstToken;
    if (tokens.size() < 2)
        return CondenseLimitError::None;
    // A third token is reported as an error of the second, and the limit already read stays: 8pt
    // hidden scroll keeps 8pt without a keyword.
    if (tokens.size() > 2 || !tokens[1].isName() || !isLimitKeyword(tokens[1].getNameValue()))
        return CondenseLimitError::SecondToken;
    limit.keyword = tokens[1].getNameValue();
    return CondenseLimitError::None;
}

UnicodeString condenseLimitText(const KvValue& value)
{
    if (!value.isArray())
        return value.getStringValue();
    UnicodeString text;
    for (int32_t i = 0; i < value.getArraySize(); ++i) {
        if (i > 0)
            text += u' ';
        text += value.getArrayItem(i).getStringValue();
    }
    return text;
}

} // namespace DroEngine
