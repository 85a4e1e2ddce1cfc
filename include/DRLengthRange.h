// Length ranges and space specifiers: the values in which layout carries every stretchable
// dimension and every space between areas.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "common/KvLength.h"

// Layout sizes are carried as a current length plus a minimum, optimum and maximum, and DRSpace
// wraps such a range with the rules for dropping it at a break. Range arithmetic works member by
// member: the compound operators leave the raw result, while binary plus and minus copy, apply the
// compound operator and then normalize around the optimum. DRSpace never erases its range when
// suppressed; its plain getters answer zero while the flag is set, so clearing the flag brings the
// old values back. The two small structs at the end pair lengths read from property values.
class KvValue;

namespace DroEngine {

// length, minimum, optimum, maximum; NaN members are unset (auto).
class DRLengthRange {
public:
    // Starts as a fixed zero, not as auto: all four members are 0, and auto has to be set
    // explicitly with NaN.
    DRLengthRange() noexcept = default;
    // Implicit on purpose of use: a plain length passed as a range becomes a rigid one, so 12
    // gives 12 for all four members, and NaN gives a range with every member unset.
    DRLengthRange(KvLength l) noexcept : m_length(l), m_minimum(l), m_optimum(l), m_maximum(l) {}
    DRLengthRange(KvLength min, KvLength opt, KvLength max) noexcept;
    DRLengthRange(KvLength min, KvLength opt, KvLength max, KvLength length) noexcept;
    explicit DRLengthRange(const KvValue& v);

    KvLength getLength() const noexcept { return m_length; }
    KvLength getMinimum() const noexcept { return m_minimum; }
    KvLength getOptimum() const noexcept { return m_optimum; }
    KvLength getMaximum() const noexcept { return m_maximum; }
    void setLength(KvLength l) noexcept { m_length = l; }
    void setMinimum(KvLength l) noexcept { m_minimum = l; }
    void setOptimum(KvLength l) noexcept { m_optimum = l; }
    void setMaximum(KvLength l) noexcept { m_maximum = l; }
    // Moves only the current length; the limits stay. If the optimum is unset, the length becomes
    // NaN too.
    void setToOptimum() noexcept { m_length = m_optimum; }
    void setToMinimum() noexcept { m_length = m_minimum; }
    void setToMaximum() noexcept { m_length = m_maximum; }
    void setLengthByDeviation(float d) noexcept { m_length = getLengthByDeviation(d); }
    DRLengthRange& toZero() noexcept;

    bool isAuto() const noexcept;
    // Looks at the current length alone and compares exactly, so a range of length 0 that can
    // stretch to 5 still counts as zero, and an unset length does not.
    bool isZero() const noexcept { return float(m_length) == 0.0f; }
    bool isAlmostZero() const noexcept;
    bool isFixed() const noexcept;
    bool isAllAuto() const noexcept;
    bool isAllZero() const noexcept;
    bool isAllZeroOrAuto() const noexcept;
    bool isAllAlmostZero(float tol) const noexcept;
    bool operator==(const DRLengthRange& o) const noexcept;
    bool operator!=(const DRLengthRange& o) const noexcept { return !(*this == o); }

    // These normalise their result.
    DRLengthRange operator+(const DRLengthRange& o) const noexcept;
    DRLengthRange operator-(const DRLengthRange& o) const noexcept;
    DRLengthRange operator*(float f) const noexcept;
    DRLengthRange operator/(float f) const noexcept;
    DRLengthRange operator-() const noexcept;
    // These do not; a NaN member of this range stays NaN.
    DRLengthRange& operator+=(const DRLengthRange& o) noexcept;
    DRLengthRange& operator-=(const DRLengthRange& o) noexcept;
    DRLengthRange& operator*=(float f) noexcept;
    DRLengthRange& operator/=(float f) noexcept;

    void normalize() noexcept;
    void normalizeZeroDefault() noexcept;
    void toNonNegative() noexcept;
    DRLengthRange& limitMinMaxValue(const DRLengthRange& o) noexcept;
    void toLargerEachValue(const DRLengthRange& o) noexcept;
    void toSmallerEachValue(const DRLengthRange& o) noexcept;
    void intersectRange(const DRLengthRange& o) noexcept;
    void unionRange(const DRLengthRange& o) noexcept;
    float getDeviation() const noexcept { return getDeviation(m_length); }
    float getDeviation(KvLength l) const noexcept;
    KvLength getLengthByDeviation(float d) const noexcept;
    KvValue toDRValue() const;

    // Equal within FLT_EPSILON points; false when either is NaN.
    static bool equalWithinEpsilon(float a, float b) noexcept
    {
        // The tolerance is absolute, not relative. Neighbouring floats from 2 upwards lie further
        // apart than FLT_EPSILON, so for such values this amounts to exact equality. A NaN
        // difference fails both comparisons.
        float d = a - b;
        return d >= -FLT_EPSILON && d <= FLT_EPSILON;
    }

private:
    KvLength m_length{0.0f};
    KvLength m_minimum{0.0f};
    KvLength m_optimum{0.0f};
    KvLength m_maximum{0.0f};
};

// The sums and differences of ranges are taken at nearly every step of stacking and
// measuring: they are inline.
inline DRLengthRange& DRLengthRange::operator+=(const DRLengthRange& o) noexcept
{
    // An unset member on either side makes the sum unset. Nothing is clamped here, so a chain of
    // additions can be normalized once at the end.
    m_length = float(m_length) + float(o.m_length);
    m_minimum = float(m_minimum) + float(o.m_minimum);
    m_optimum = float(m_optimum) + float(o.m_optimum);
    m_maximum = float(m_maximum) + float(o.m_maximum);
    return *this;
}

inline DRLengthRange& DRLengthRange::operator-=(const DRLengthRange& o) noexcept
{
    // Minimum is taken from minimum and maximum from maximum, so the result can be inverted:
    // 10/12/14 less 0/5/10 gives 10/7/4. The binary operator's normalize turns that into 7/7/7.
    m_length = float(m_length) - float(o.m_length);
    m_minimum = float(m_minimum) - float(o.m_minimum);
    m_optimum = float(m_optimum) - float(o.m_optimum);
    m_maximum = float(m_maximum) - float(o.m_maximum);
    return *this;
}

inline void DRLengthRange::normalize() noexcept
{
    // The optimum is the anchor the limits are moved to; without one, nothing is changed. The
    // current length is never touched and may end up outside the limits.
    const float opt = m_optimum;
    if (std::isnan(opt))
        return;
    // Must come before the clamp below: with an optimum of -3, an unset minimum first becomes 0
    // and is then lowered to -3.
    if (std::isnan(float(m_minimum)))
        m_minimum = 0.0f;
    if (float(m_minimum) > opt)
        m_minimum = opt;
    // An unset maximum stays unset, leaving the range without an upper limit.
    if (!std::isnan(float(m_maximum)) && float(m_maximum) < opt)
        m_maximum = opt;
    // Rounding residue is snapped away so that later exact comparisons see the limit and the
    // optimum as the same value.
    if (equalWithinEpsilon(m_minimum, opt))
        m_minimum = opt;
    if (equalWithinEpsilon(m_maximum, opt))
        m_maximum = opt;
}

inline DRLengthRange DRLengthRange::operator+(const DRLengthRange& o) const noexcept
{
    DRLengthRange r(*this);
    r += o;
    r.normalize();
    return r;
}

inline DRLengthRange DRLengthRange::operator-(const DRLengthRange& o) const noexcept
{
    DRLengthRange r(*this);
    r -= o;
    r.normalize();
    return r;
}

// A space specifier: a range with precedence, conditionality and the suppression a break
// resolution applies.
class DRSpace {
public:
    using SSType = uint8_t;
    // The two top int32 values double as markers, so forcing outranks every numeric precedence and
    // semi-forcing all but forcing. A numeric precedence must stay below both to be told apart
    // from them.
    static constexpr int32_t kForce = 2147483647;
    static constexpr int32_t kSemiForce = 2147483646;

    DRSpace() noexcept = default;
    DRSpace(KvLength l, SSType t) noexcept;
    DRSpace(const DRLengthRange& r, SSType t) noexcept;
    DRSpace(const KvValue& v, SSType t);
    DRSpace(const DRSpace&) noexcept = default;

    DRSpace& operator=(const DRSpace& other) noexcept;
    DRSpace& operator+=(const DRSpace& other) noexcept;

    // Goes through getLength, so a suppressed space used as a length counts as 0.
    operator KvLength() const noexcept { return getLength(); }
    KvLength getLength() const noexcept { return m_suppressed ? KvLength(0.0f) : m_range.getLength(); }
    KvLength getMinimum() const noexcept { return m_suppressed ? KvLength(0.0f) : m_range.getMinimum(); }
    KvLength getOptimum() const noexcept { return m_suppressed ? KvLength(0.0f) : m_range.getOptimum(); }
    KvLength getMaximum() const noexcept { return m_suppressed ? KvLength(0.0f) : m_range.getMaximum(); }
    DRLengthRange getLengthRange() const noexcept { return m_suppressed ? DRLengthRange() : m_range; }

    int32_t getPrecedence() const noexcept { return m_precedence; }
    SSType getSpaceType() const noexcept { return m_type; }
    bool isConditional() const noexcept { return m_conditional; }
    bool isSuppressed() const noexcept { return m_suppressed; }
    bool isMaximumDefaulted() const noexcept { return m_maximumDefaulted; }
    void setSuppressed() noexcept { m_suppressed = true; }
    // Space resolution: the specified range whatever the suppression, the flag itself, and
    // the merged minimum and maximum of a run's winner.
    const DRLengthRange& getSpecifiedRange() const noexcept { return m_range; }
    void setSuppressedFlag(bool suppressed) noexcept { m_suppressed = suppressed; }
    // Writes to the stored range even while suppressed, and neither clamps the values nor moves
    // the optimum or length.
    void setMinMax(KvLength minimum, KvLength maximum) noexcept
    {
        m_range.setMinimum(minimum);
        m_range.setMaximum(maximum);
    }
    // At a break (true) a discardable space is suppressed; otherwise suppression is cleared.
    void resolveConditionality(bool atBreak) noexcept { m_suppressed = m_conditional && atBreak; }
    bool isForcing() const noexcept { return m_precedence == kForce; }
    bool isSemiForcing() const noexcept { return m_precedence == kSemiForce; }
    bool isForcingEx() const noexcept { return m_precedence >= kSemiForce; }
    // A suppressed space is zero whatever its stored length.
    bool isZero() const noexcept { return m_suppressed || float(m_range.getLength()) == 0.0f; }

    void init(SSType t) noexcept;
    void setPrecedence(int32_t precedence) noexcept { m_precedence = precedence; }
    void setSpaceType(SSType t) noexcept { m_type = t; }
    void setRangeMinimum(KvLength l) noexcept { m_range.setMinimum(l); }
    void setRangeMaximum(KvLength l) noexcept { m_range.setMaximum(l); }
    void setRangeLength(KvLength l) noexcept { m_range.setLength(l); }
    void addTextSpace(const KvValue& v, SSType t);
    void setTrimmingSpace(KvLength amount, SSType t) noexcept;
    KvValue toDRValue() const;

private:
    DRLengthRange m_range;
    int32_t m_precedence = 0;
    SSType m_type = 0;
    // Spaces are discardable unless told otherwise; resolveConditionality only suppresses when
    // this is set.
    bool m_conditional = true;
    bool m_suppressed = false;
    bool m_maximumDefaulted = true;
};

// Defaults to a zero length that is discarded, in line with the initial conditionality of DRSpace.
struct LengthConditional {
    KvLength length{0.0f};
    bool discard = true;
};

// One length for each progression direction, both starting at 0 rather than unset.
struct LengthBpIpDirection {
    KvLength blockProgression{0.0f};
    KvLength inlineProgression{0.0f};
};

LengthConditional readLengthConditional(const KvValue& v, bool defaultDiscard);
LengthBpIpDirection readLengthBpIpDirection(const KvValue& v);

} // namespace DroEngine
