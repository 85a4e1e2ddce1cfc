// The property-expression evaluator: turns the specified text of a property into its value.
// It reads the XSL expression language (XSL 1.1 section 5.9: numbers with units, names,
// strings, colours, + - * div mod, unary minus, parentheses and function calls), resolves
// relative units against the FO it works for, gives keywords their meaning for the property
// and re-assembles list-valued properties item by item.
//
// Built on the stack for one property value at a time. Every failure is the null value; only
// keyword resolution and the colour functions report errors themselves, through the context.
#pragma once

#include <cstdint>

#include "common/KvTokenizer.h"
#include "common/KvValue.h"
#include "properties/FPEvaluationContext.h"
#include "properties/FPName.h"

namespace DroEngine {

class DRSettings;

class FPEvaluator {
public:
    // Arguments of a function call that are kept; later ones are read and dropped.
    static constexpr int kMaxFunctionArgs = 10;

    // Without a context, inheritance, current colours, percentages, em and ex stay as they are,
    // keywords that need the FO stay names, and the built-in settings stand in for the job's.
    explicit FPEvaluator(FPEvaluationContext* context = nullptr) noexcept : m_context(context) {}
    virtual ~FPEvaluator() = default;
    FPEvaluator(const FPEvaluator&) = delete;
    FPEvaluator& operator=(const FPEvaluator&) = delete;

    FPEvaluationContext* getContext() const noexcept { return m_context; }
    int32_t getDepth() const noexcept { return m_depth; }

    // The one entry point: the value of a parsed attribute (KvParser::parse) for the property;
    // null when it cannot be evaluated. Check the result with FPName::checkPropertyValue.
    KvValue evaluatePropertyValue(const KvValue& value, FPName property);

    // One item at the tokenizer's position (also used by shorthand token splitting).
    KvValue evalItem(KvTokenizer& tokenizer, FPName property);

    // Keyword resolution: the meaning of a keyword for the property.
    KvValue resolveKeywordValue(KvName keyword, FPName property);
    // A call, the tokenizer just after '('; consumes the arguments and the ')'.
    KvValue evalFunctionCall(KvName function, KvTokenizer& tokenizer, FPName property);
    // rgb-icc(): args holds count values (at most kMaxFunctionArgs).
    KvValue evalIccColor(FPName property, const KvValue* args, int32_t count);

    // The colour of exactly three (four) numeric components, else null.
    static KvValue makeRgbColor(const KvValue* args, int32_t count);
    static KvValue makeCmykColor(const KvValue* args, int32_t count);
    static bool isPropertyFunctionName(KvName name) noexcept;

    // Passes an error to the context with an empty third text; dropped without a context.
    void reportError(DREngineErrorCode code, const UnicodeString& a, const UnicodeString& b = UnicodeString());

    // Helpers for the callers' three steps. The parse mode of a property's text: general for
    // properties without numeric kinds, colour syntax for colour properties, numeric else.
    static KvValue parsePropertyText(const UnicodeString& text, FPName property);
    // Evaluates and checks; an invalid value is reported with 10761 (the property's qualified
    // name and the value as text; for a failing component of a compound, name.component and
    // that component's text) and comes back null.
    KvValue evaluateCheckedValue(const KvValue& value, FPName property);

private:
    // evaluatePropertyValue without the kept results of repeated texts.
    KvValue evaluateValue(const KvValue& value, FPName property);
    KvValue evalAdditive(KvTokenizer& tokenizer, FPName property);
    KvValue evalMultiplicative(KvTokenizer& tokenizer, FPName property);
    KvValue evalFactor(KvTokenizer& tokenizer, FPName property);
    KvValue evalUnary(KvTokenizer& tokenizer, FPName property);
    KvValue evalPrimary(KvTokenizer& tokenizer, FPName property);
    KvValue evalNameValue(const KvValue& value, FPName property);
    KvValue evalList(const KvValue& first, const KvValue& given, KvTokenizer& tokenizer, FPName property);
    KvValue resolveCurrentColor(const KvValue& value, FPName property);
    // The settings of the context, else the built-in defaults.
    DRSettings& settings() const;

    // Noted wherever a result depends on more than the text and the property (the FO, the
    // settings, a report): such results are not kept for the next FO.
    void noteContextRead() const noexcept { m_readContext = true; }

    FPEvaluationContext* m_context;
    int32_t m_depth = 0;
    int32_t m_compoundDepth = 0;
    mutable bool m_readContext = false;
    // The thread's kept evaluations, looked up once per evaluator.
    struct Kept;
    Kept* m_kept = nullptr;
};

// Unit resolution for one number: percentages against the property's base, em and ex against
// the font size, px by the pixel length of the settings, absolute units to points.
KvValue resolveRelativeUnits(const KvValue& value, FPName property, FPEvaluationContext* context);
// The colour the name makes, or, when it makes none, the name itself as a value.
KvValue colorFromName(KvName name);
// The value of a property of a system font: there are none.
KvValue getSystemFontProperty(KvName font, FPName property);

} // namespace DroEngine
