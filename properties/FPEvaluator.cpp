#include "properties/FPEvaluator.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

// Properties whose text holds only characters, strings, names, ids, languages or URIs: their
// items are single primaries, and numbers in them are no values.
bool takesOnlyText(FPName property) noexcept
{
    return property.takesStringNameEtc() && !property.takesNumeric();
}

// Numbers must stay finite as 32-bit floats: lengths and the like are stored as floats, and
// an infinite or NaN length would poison layout arithmetic.
bool isUsableNumber(const KvValue& v) noexcept
{
    if (v.isArray()) {
        for (int32_t i = 0; i < v.getArraySize(); ++i)
            if (!isUsableNumber(v.getArrayItem(i)))
                return false;
        return true;
    }
    if (!v.isNumber())
        return !v.isNull();
    const double x = v.getRealValue(KU_NONE);
    return std::isfinite(x) && std::fabs(x) <= FLT_MAX;
}

// The text of a list item: strings quoted with apostrophes, or with double quotes when they
// hold an apostrophe.
UnicodeString itemText(const KvValue& v)
{
    if (!v.isString())
        return v.toString();
    const UnicodeString text = v.getStringValue();
    const char16_t quote = text.indexOf(u'\'') >= 0 ? u'"' : u'\'';
    UnicodeString out;
    out.append(quote).append(text).append(quote);
    return out;
}

bool isOperatorName(const KvTokenizer& tok, const char16_t* name)
{
    const int32_t start = tok.getTokenStart();
    return tok.getTokenEnd() - start == 3 && tok.getText().compare(start, 3, UnicodeString(name)) == 0;
}

// The settings the evaluator uses when the context has none: the built-in defaults, made on
// first use and kept for the life of the process.
DRSettings& defaultSettings()
{
    static DRSettings* settings = [] {
        auto* s = new DRSettings();
        s->addRef();
        return s;
    }();
    return *settings;
}

DRSettings& settingsOf(const FPEvaluationContext* context)
{
    DRSettings* s = context ? context->getSettings() : nullptr;
    return s ? *s : defaultSettings();
}

} // namespace

DRSettings& FPEvaluator::settings() const
{
    noteContextRead();
    return settingsOf(m_context);
}

void FPEvaluator::reportError(DREngineErrorCode code, const UnicodeString& a, const UnicodeString& b)
{
    noteContextRead();
    if (m_context)
        m_context->reportError(code, a, b, UnicodeString());
}

KvValue FPEvaluator::parsePropertyText(const UnicodeString& text, FPName property)
{
    int32_t mode = KvParser::MODE_GENERAL;
    if (property.takesNumeric())
        mode = property.takesColor() ? KvParser::MODE_COLOR : KvParser::MODE_NUMERIC;
    return KvParser::parse(text, mode);
}

KvValue FPEvaluator::evaluateCheckedValue(const KvValue& value, FPName property)
{
    KvValue result = evaluatePropertyValue(value, property);
    KvName failed;
    if (property.checkPropertyValue(result, &failed))
        return result;
    // A failing component of a compound is named, with its own text.
    UnicodeString name = property.getQName().toString();
    UnicodeString text = value.toString();
    if (!failed.isNull() && result.isCompound()) {
        name.append(u'.').append(failed.toString());
        text = result.getNamedItem(failed).toString();
    }
    reportError(DRERR_INVALID_PROPERTY_VALUE, name, text);
    return KvValue();
}

namespace {

// Documents repeat the same texts ("rgb(240,240,240)", "DejaVu Serif") on every element: the
// value of a text whose evaluation read nothing but the text and the property is kept, per
// thread, for the next FO that gives it.
struct EvaluatedText {
    int32_t property = 0;
    UnicodeString text;
    KvValue value;
};

constexpr int32_t kMaxEvaluatedTextLength = 64;
constexpr size_t kEvaluatedTextSlots = 256;

EvaluatedText& evaluatedTextSlot(std::vector<EvaluatedText>& slots, int32_t property, const UnicodeString& text)
{
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(property);
    const UChar* units = text.getBuffer();
    for (int32_t i = 0; i < text.length(); ++i)
        hash = (hash ^ units[i]) * 16777619u;
    return slots[hash & (kEvaluatedTextSlots - 1)];
}

// The same for values the loading parsed already (names, integers, numbers: "bold", "10pt"),
// keyed by their kind, unit and bits; values holding a text or an object are not kept.
struct EvaluatedPlain {
    int32_t property = 0;
    KvValueType type = KV_NULL;
    KvUnitType unit = KU_NONE;
    uint64_t bits = 0;
    KvValue value;
};

constexpr size_t kEvaluatedPlainSlots = 256;

bool plainBits(const KvValue& v, uint64_t& bits) noexcept
{
    switch (v.getValueType()) {
    case KV_NAME:
        bits = static_cast<uint32_t>(v.getNameValue().getCode());
        return true;
    case KV_INTEGER:
        bits = static_cast<uint32_t>(v.getIntegerValue());
        return true;
    case KV_NUMBER:
        if (v.getUnitType() == KU_UNKNOWN)
            return false;
        bits = std::bit_cast<uint64_t>(v.getRealValue(KU_NONE));
        return true;
    default:
        return false;
    }
}

EvaluatedPlain& evaluatedPlainSlot(std::vector<EvaluatedPlain>& slots, int32_t property, const KvValue& v, uint64_t bits)
{
    uint64_t h = (bits ^ (static_cast<uint64_t>(property) << 40) ^ (static_cast<uint64_t>(v.getValueType()) << 32) ^
                  (static_cast<uint64_t>(v.getUnitType()) << 36)) *
                 0x9E3779B97F4A7C15u;
    static_assert(kEvaluatedPlainSlots == 256);
    return slots[h >> 56];
}

} // namespace

struct FPEvaluator::Kept {
    std::vector<EvaluatedText> texts = std::vector<EvaluatedText>(kEvaluatedTextSlots);
    std::vector<EvaluatedPlain> plains = std::vector<EvaluatedPlain>(kEvaluatedPlainSlots);
};

KvValue FPEvaluator::evaluatePropertyValue(const KvValue& value, FPName property)
{
    // Without a context the values differ (em stays em), so only evaluations for an FO are kept.
    if (!m_context || m_depth != 0)
        return evaluateValue(value, property);
    if (!m_kept) {
        thread_local Kept kept;
        m_kept = &kept;
    }
    const int32_t code = KvName(property.getName()).getCode();
    EvaluatedText* keptText = nullptr;
    EvaluatedPlain* keptPlain = nullptr;
    UnicodeString text;
    uint64_t bits = 0;
    if (value.isUnparsed()) {
        text = value.getStringValue();
        if (text.length() > kMaxEvaluatedTextLength)
            return evaluateValue(value, property);
        keptText = &evaluatedTextSlot(m_kept->texts, code, text);
        if (!keptText->value.isNull() && keptText->property == code && keptText->text == text)
            return keptText->value;
    } else if (property.getName() != KN_id && plainBits(value, bits)) {
        // Identifiers are met once each: they would only push the others out.
        keptPlain = &evaluatedPlainSlot(m_kept->plains, code, value, bits);
        if (!keptPlain->value.isNull() && keptPlain->property == code && keptPlain->type == value.getValueType() &&
            keptPlain->unit == value.getUnitType() && keptPlain->bits == bits)
            return keptPlain->value;
    } else {
        return evaluateValue(value, property);
    }

    // What an enclosing evaluation noted stays noted, also when this one throws.
    struct Restore {
        bool& flag;
        bool before;
        ~Restore() { flag = flag || before; }
    } restore{m_readContext, std::exchange(m_readContext, false)};
    KvValue result = evaluateValue(value, property);
    // Compounds and arrays can be changed in place: never shared.
    if (!m_readContext && !result.isNull() && !result.isCompound() && !result.isArray()) {
        if (keptText) {
            keptText->property = code;
            keptText->text = text;
            keptText->value = result;
        } else {
            keptPlain->property = code;
            keptPlain->type = value.getValueType();
            keptPlain->unit = value.getUnitType();
            keptPlain->bits = bits;
            keptPlain->value = result;
        }
    }
    return result;
}

KvValue FPEvaluator::evaluateValue(const KvValue& value, FPName property)
{
    if (value.isCompound()) {
        // The parser bounds compound nesting; values built in code get the same bound.
        if (m_compoundDepth >= kMaxPropertyNestingDepth)
            return KvValue();
        ++m_compoundDepth;
        KvPtr<KvNamedValueMap> items(new KvNamedValueMap());
        for (const KvNamedValueMap::Entry& e : *value.getNamedValueMap())
            items->setNamedItem(e.name, evaluatePropertyValue(e.value, property));
        --m_compoundDepth;
        return KvValue(items.get());
    }

    KvValue result;
    if (!value.isUnparsed()) {
        result = evalNameValue(value, property);
    } else {
        KvTokenizer tok(value.getStringValue(), KvTokenizer::TYPE_DEFAULT);
        result = evalItem(tok, property);
        if (!result.isNull() && !tok.isAtEnd()) {
            if (m_depth != 0 || !property.takesSpecialSyntax())
                result = value;
            else
                result = evalList(result, value, tok, property);
        }
    }
    if (!isUsableNumber(result))
        return KvValue();

    if (result.isColor() && !property.takesColor())
        result = value;

    if (m_context) {
        if (result.isName(KvName(KN_inherit))) {
            noteContextRead();
            if (property.getName() == KN_id)
                return KvValue();
            result = m_context->inheritValue(property, m_context->getParentFO());
        } else if (result.isColor()) {
            result = resolveCurrentColor(result, property);
        }
    }

    if (property.getName() == KN_id && !result.isName())
        return KvValue();
    return result;
}

KvValue FPEvaluator::evalList(const KvValue& first, const KvValue& given, KvTokenizer& tok, FPName property)
{
    UnicodeString text = itemText(first);
    for (;;) {
        const int32_t t = tok.nextToken();
        if (t == KvTokenizer::TT_END)
            break;
        if (t == ',') {
            text.append(u',');
            continue;
        }
        tok.pushBack();
        const KvValue item = evalItem(tok, property);
        if (item.isNull())
            return given;
        text.append(u' ').append(itemText(item));
    }
    return KvValue::makeUnparsed(text);
}

KvValue FPEvaluator::resolveCurrentColor(const KvValue& value, FPName property)
{
    const KvColor c = value.getColorValue();
    if (!m_context || !(c.isCurrentColor() || c.isInvertColor()))
        return value;
    noteContextRead();
    const FPName color(KN_color);
    KvValue v = property.getName() == KN_color ? m_context->getComputedValue(color, nullptr, nullptr)
                                               : m_context->getPropertyValue(color, nullptr, nullptr);
    if (v.isName())
        v = colorFromName(v.getNameValue());
    return v.isColor() ? v : value;
}

KvValue FPEvaluator::evalItem(KvTokenizer& tok, FPName property)
{
    return takesOnlyText(property) ? evalPrimary(tok, property) : evalAdditive(tok, property);
}

KvValue FPEvaluator::evalAdditive(KvTokenizer& tok, FPName property)
{
    KvValue left = evalMultiplicative(tok, property);
    if (left.isNull())
        return left;
    for (;;) {
        const int32_t t = tok.nextToken();
        if (t == KvTokenizer::TT_END)
            return left;
        if (t != '+' && t != '-') {
            tok.pushBack();
            return left;
        }
        // In a list, a sign after white space and directly before its operand starts the next
        // item: "1pt -2pt" is two items, "1pt - 2pt" and "1pt-2pt" are differences.
        if (m_depth == 0 && property.takesSpecialSyntax() && KvTokenizer::isWhiteSpace(tok.charAt(tok.getTokenStart() - 1)) &&
            !KvTokenizer::isWhiteSpace(tok.charAt(tok.getTokenEnd()))) {
            tok.pushBack();
            return left;
        }
        const KvValue right = evalMultiplicative(tok, property);
        if (right.isNull())
            return right;
        if (t == '+')
            left += right;
        else
            left -= right;
        if (!isUsableNumber(left))
            return KvValue();
    }
}

KvValue FPEvaluator::evalMultiplicative(KvTokenizer& tok, FPName property)
{
    KvValue left = evalFactor(tok, property);
    if (left.isNull())
        return left;
    for (;;) {
        const int32_t t = tok.nextToken();
        if (t == KvTokenizer::TT_END)
            return left;
        char16_t op = 0;
        if (t == '*')
            op = u'*';
        else if (t == KvTokenizer::TT_NAME && isOperatorName(tok, u"div"))
            op = u'/';
        else if (t == KvTokenizer::TT_NAME && isOperatorName(tok, u"mod"))
            op = u'%';
        if (!op) {
            // '/' is no operator of the language (the font shorthand uses it as a separator).
            tok.pushBack();
            return left;
        }
        const KvValue right = evalFactor(tok, property);
        if (right.isNull())
            return right;
        if (op == u'*')
            left *= right;
        else if (op == u'/')
            left /= right;
        else
            left %= right;
        if (!isUsableNumber(left))
            return KvValue();
    }
}

KvValue FPEvaluator::evalFactor(KvTokenizer& tok, FPName property)
{
    const int32_t t = tok.nextToken();
    if (t == KvTokenizer::TT_END)
        return KvValue();
    if (t != '-') {
        tok.pushBack();
        return evalPrimary(tok, property);
    }
    const KvValue v = evalUnary(tok, property);
    return v.isNull() ? v : -v;
}

KvValue FPEvaluator::evalUnary(KvTokenizer& tok, FPName property)
{
    // Repeated signs are counted rather than recursed into, so that a long run of them
    // cannot exhaust the stack.
    int64_t signs = 0;
    for (;;) {
        const int32_t t = tok.nextToken();
        if (t == KvTokenizer::TT_END)
            return KvValue();
        if (t != '-') {
            tok.pushBack();
            break;
        }
        ++signs;
    }
    KvValue v = evalPrimary(tok, property);
    if (v.isNull() || signs == 0)
        return v;
    const KvValue negated = -v;
    if (negated.isNull())
        return negated;
    return (signs % 2) ? negated : v;
}

KvValue FPEvaluator::evalPrimary(KvTokenizer& tok, FPName property)
{
    const KvValue v = tok.nextTokenValue();
    const int32_t t = tok.getTokenType();
    if (v.isNull())
        return v;
    if (t == '(') {
        if (m_depth >= kMaxPropertyNestingDepth)
            return KvValue();
        ++m_depth;
        const KvValue inner = evalItem(tok, property);
        const bool closed = !inner.isNull() && tok.nextToken() == ')';
        --m_depth;
        return closed ? inner : KvValue();
    }
    if (t == KvTokenizer::TT_NAME) {
        const KvName name = v.getNameValue();
        if (tok.nextToken() == '(' && isPropertyFunctionName(name)) {
            if (m_depth >= kMaxPropertyNestingDepth)
                return KvValue();
            ++m_depth;
            const KvValue result = evalFunctionCall(name, tok, property);
            --m_depth;
            return isUsableNumber(result) ? result : KvValue();
        }
        tok.pushBack();
        return evalNameValue(v, property);
    }
    // A lone operator or other character is no operand.
    if (t >= 0 && t < KvTokenizer::TT_NAME)
        return KvValue();
    // A number with a unit nobody knows, or one too large to be a length.
    if (v.getUnitType() == KU_UNKNOWN || !isUsableNumber(v))
        return KvValue();
    return evalNameValue(v, property);
}

KvValue FPEvaluator::evalNameValue(const KvValue& v, FPName property)
{
    if (v.isName()) {
        if (v.isName(KvName(KN_inherit)))
            return v;
        return resolveKeywordValue(v.getNameValue(), property);
    }
    if (v.isString())
        return v;
    if (takesOnlyText(property))
        return KvValue();
    if (v.isNumber()) {
        const KvUnitType unit = v.getUnitType();
        if (unit == KU_PERCENT || unit == KU_EM || unit == KU_EX || unit == KU_PX)
            noteContextRead();
    }
    return resolveRelativeUnits(v, property, m_context);
}

KvValue resolveRelativeUnits(const KvValue& v, FPName property, FPEvaluationContext* context)
{
    if (!v.isNumber())
        return v.normalizeUnit();
    const double x = v.getRealValue(KU_NONE);
    switch (v.getUnitType()) {
    case KU_NUMBER:
    case KU_COLOR:
        return v;
    case KU_PERCENT: {
        if (!context || property.isUndefined() || !property.takesPercentage())
            return v;
        const KvValue base = context->getPercentageBase(property, nullptr);
        if (base.isNull())
            return v;
        const KvValue share = (base * v).normalizeUnit();
        return share.isNull() ? v : share;
    }
    case KU_EM:
    case KU_EX: {
        if (property.getName() == KN_font || !context)
            return v;
        const KvValue size = property.getName() == KN_font_size
                                 ? context->getComputedValue(property, nullptr, nullptr).normalizeUnit()
                                 : KvValue(context->getFontSize());
        if (!size.isLength() || std::isnan(size.getRealValue(KU_PT)))
            return v;
        const double factor = v.getUnitType() == KU_EX ? x * 0.5 : x;
        return size * KvValue(factor, KU_NUMBER);
    }
    case KU_PX: {
        const double px = settingsOf(context).getUnitPx().toPoints();
        return KvValue(x * px, KU_PT);
    }
    default:
        return v.normalizeUnit();
    }
}

} // namespace DroEngine
