// Property computation for one FO: shorthand expansion into component attributes, evaluation
// of every property attribute into the FO's specified values (with the checks, id
// registration and error reports that go with it), and the corresponding properties derived
// afterwards (relative from absolute, border defaults, indents and margins, dimensions).
//
// An FPAssigner is built on the stack around one FO by FObject::resolveProperties and
// FObject::expandShorthands; the FO outlives it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/KvTokenizer.h"
#include "common/KvValue.h"
#include "common/KvWritingMode.h"
#include "properties/FPName.h"

namespace DroEngine {

class DRSettings;
class FObject;
class FPEvaluator;

class FPAssigner {
public:
    explicit FPAssigner(FObject* fo) noexcept : m_fo(fo) {}

    FObject* getFO() const noexcept { return m_fo; }

    // Evaluates the FO's attributes into its specified values. The first call also expands
    // the shorthands; later calls re-evaluate and keep what formatting code stored meanwhile.
    void evaluateObjectProperties();

    // Writes the components of the FO's shorthand attributes as attributes of their own.
    // Runs once per FO; does nothing when the shorthands were already expanded.
    void expandShorthandProperties();

    // Border widths and colours for every side whose style shows a border.
    void resolveBorderProperties();
    // start-indent and end-indent of a block-level FO from its start and end margins (either
    // may be null).
    void computeIndentsFromMargins(const KvValue& startMargin, const KvValue& endMargin);
    // The margins of a page master or region body that are not given, from its spaces and
    // indents under the writing mode.
    void computeMarginsFromIndents(KvWritingMode writingMode);
    // The progression dimensions from width and height and their limits (null when absent).
    void mapDimensionProperties(uint32_t directionCode, const KvValue& width, const KvValue& minWidth,
                                const KvValue& maxWidth, const KvValue& height, const KvValue& minHeight,
                                const KvValue& maxHeight);
    // Whether the element gives the relative counterpart of an absolute property itself; an
    // attribute that only sets a component such as the conditionality does not count.
    bool hasSpecifiedRelativeCounterpart(KvWritingMode writingMode, FPName absoluteProperty) const;
    // Fills the minimum, optimum and maximum a compound value lacks from the FO's computed
    // value; a value with a plain part is left alone.
    void completeCompoundValue(FPName property, KvValue& value);

private:
    // The job's settings, or the built-in defaults for an FO outside a formatter.
    DRSettings& settings() const;

    FObject* m_fo;
};

// ---- Shorthand tokens -------------------------------------------------------------------

// Appends the tokens of a shorthand's value; an expression inside it is evaluated as one
// token. The count appended, -1 when unparsed text yields no token, kMalformedShorthand (and
// nothing appended) when its tokens run together ("1e3pt").
inline constexpr int32_t kMalformedShorthand = -2;
int32_t splitShorthandTokens(std::vector<KvValue>& tokens, FPName shorthand, const KvValue& value,
                             FPEvaluator& evaluator);
// Whether the token just read starts an expression: a function call, a parenthesis, or an
// operator after it ("1pt -2pt" stays two tokens, "1pt - 2pt" is one expression; "/" is no
// operator, so that the font shorthand keeps "12pt/14pt" apart).
bool isFollowedByOperator(const KvValue& token, const KvTokenizer& tokenizer);
// "inherit" and the inheritance functions, which shorthands hand to every component as they
// stand.
bool isDeferredInheritValue(const KvValue& value);
// The positional font shorthand: adds font-style, font-variant, font-weight, font-size,
// line-height, font-family, font-size-adjust and font-stretch to the result (also when in
// error). True when the value is in error.
bool expandFontShorthand(const std::vector<KvValue>& tokens, KvValue& result, FPEvaluator& evaluator);

} // namespace DroEngine
