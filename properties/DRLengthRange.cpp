/*
 * Arithmetic on length ranges (minimum, optimum, maximum and the actual length) and on spaces,
 * which add precedence, conditionality and a type to a range. NaN stands for auto throughout, and
 * since comparisons with NaN are false, most steps test for it first. Operations that can put the
 * members out of order mostly finish with normalize(), while the in-place scaling and limiting
 * ones leave the members as computed. A space goes through init(), which replaces auto members and
 * sets the defaults of its type before explicit components are applied. The last functions read
 * compound property values into plain structures.
 */
#include "DRLengthRange.h"

#include <algorithm>
#include <cmath>

#include "common/KvNameEnum.h"
#include "common/KvValue.h"

namespace DroEngine {

namespace {

inline bool isNaN(KvLength l) noexcept { return std::isnan(float(l)); }
inline bool eq(float a, float b) noexcept { return DRLengthRange::equalWithinEpsilon(a, b); }

} // namespace

// The actual length starts out at the optimum.
DRLengthRange::DRLengthRange(KvLength min, KvLength opt, KvLength max) noexcept
    : m_length(opt), m_minimum(min), m_optimum(opt), m_maximum(max)
{
    normalize();
}

DRLengthRange::DRLengthRange(KvLength min, KvLength opt, KvLength max, KvLength length) noexcept
    : m_length(length), m_minimum(min), m_optimum(opt), m_maximum(max)
{
    normalize();
}

DRLengthRange& DRLengthRange::toZero() noexcept
{
    m_length = m_minimum = m_optimum = m_maximum = KvLength(0.0f);
    return *this;
}

// Only the actual length decides; the other three may still hold values. isAllAuto() tests all
// four.
bool DRLengthRange::isAuto() const noexcept { return isNaN(m_length); }

bool DRLengthRange::isAlmostZero() const noexcept { return m_length.isAlmostZero(); }

// When this holds, toDRValue() writes one plain length instead of a compound.
bool DRLengthRange::isFixed() const noexcept
{
    return !isNaN(m_length) && eq(m_length, m_minimum) && eq(m_minimum, m_optimum) && eq(m_optimum, m_maximum);
}

bool DRLengthRange::isAllAuto() const noexcept
{
    return isNaN(m_length) && isNaN(m_minimum) && isNaN(m_optimum) && isNaN(m_maximum);
}

// The comparison is exact, and an auto member makes it false; isAllZeroOrAuto() accepts auto as
// well.
bool DRLengthRange::isAllZero() const noexcept
{
    return float(m_length) == 0.0f && float(m_minimum) == 0.0f && float(m_optimum) == 0.0f && float(m_maximum) == 0.0f;
}

bool DRLengthRange::isAllZeroOrAuto() const noexcept
{
    auto zeroOrAuto = [](KvLength l) { return isNaN(l) || float(l) == 0.0f; };
    return zeroOrAuto(m_length) && zeroOrAuto(m_minimum) && zeroOrAuto(m_optimum) && zeroOrAuto(m_maximum);
}

bool DRLengthRange::isAllAlmostZero(float tol) const noexcept
{
    // NaN fails both comparisons, so a range with an auto member is not almost zero.
    auto within = [tol](KvLength l) { return float(l) >= -tol && float(l) <= tol; };
    return within(m_length) && within(m_minimum) && within(m_optimum) && within(m_maximum);
}

// Equality is within a tolerance and therefore not transitive, so it does not suit hashing or
// ordering.
bool DRLengthRange::operator==(const DRLengthRange& o) const noexcept
{
    return eq(m_length, o.m_length) && eq(m_minimum, o.m_minimum) && eq(m_optimum, o.m_optimum) &&
           eq(m_maximum, o.m_maximum);
}

DRLengthRange DRLengthRange::operator*(float f) const noexcept
{
    // The in-place operator only multiplies; normalizing is added here because a negative factor
    // reverses the order of minimum and maximum.
    DRLengthRange r(*this);
    r *= f;
    r.normalize();
    return r;
}

DRLengthRange DRLengthRange::operator/(float f) const noexcept
{
    // The divisor must not be zero: 0 / 0 gives NaN, which would read as auto.
    DRLengthRange r(*this);
    r /= f;
    r.normalize();
    return r;
}

DRLengthRange DRLengthRange::operator-() const noexcept
{
    // Minimum and maximum are not exchanged: normalize pulls both onto the optimum.
    DRLengthRange r;
    r.m_length = -float(m_length);
    r.m_minimum = -float(m_minimum);
    r.m_optimum = -float(m_optimum);
    r.m_maximum = -float(m_maximum);
    r.normalize();
    return r;
}

DRLengthRange& DRLengthRange::operator*=(float f) noexcept
{
    m_length = float(m_length) * f;
    m_minimum = float(m_minimum) * f;
    m_optimum = float(m_optimum) * f;
    m_maximum = float(m_maximum) * f;
    return *this;
}

DRLengthRange& DRLengthRange::operator/=(float f) noexcept
{
    m_length = float(m_length) / f;
    m_minimum = float(m_minimum) / f;
    m_optimum = float(m_optimum) / f;
    m_maximum = float(m_maximum) / f;
    return *this;
}

// Gives a range with an auto length a definite one, taken from the minimum. An optimum that was
// already set is overwritten too, and an auto maximum stays auto.
void DRLengthRange::normalizeZeroDefault() noexcept
{
    if (!isNaN(m_length))
        return;
    if (isNaN(m_minimum))
        m_minimum = (!isNaN(m_maximum) && float(m_maximum) < 0.0f) ? float(m_maximum) : 0.0f;
    m_optimum = m_minimum;
    m_length = m_minimum;
}

void DRLengthRange::toNonNegative() noexcept
{
    // The minimum is taken as the lowest member, so if it is auto or not negative nothing is
    // changed.
    if (isNaN(m_minimum) || float(m_minimum) >= 0.0f)
        return;
    // The whole range lies below zero, so nothing of it can be kept.
    if (!isNaN(m_maximum) && float(m_maximum) < 0.0f) {
        toZero();
        return;
    }
    // Only the negative part is cut off: -4, -1, 5 becomes 0, 0, 5. Auto members fail the
    // comparisons below and stay auto.
    m_minimum = 0.0f;
    if (float(m_length) < 0.0f)
        m_length = 0.0f;
    if (float(m_optimum) < 0.0f)
        m_optimum = 0.0f;
}

// Clamps the members to the bounds of the other range; an auto bound there sets no limit. The
// upper bound is applied first, so the lower one wins if the two conflict.
DRLengthRange& DRLengthRange::limitMinMaxValue(const DRLengthRange& o) noexcept
{
    if (!isNaN(o.m_maximum)) {
        const float mx = o.m_maximum;
        // An auto length takes the bound itself. Limited to 10 to 20 it becomes 20 here, and the
        // lower bound then leaves it alone.
        if (isNaN(m_length) || float(m_length) > mx)
            m_length = mx;
        // An auto minimum is not given the upper bound; it can still take the lower bound below.
        if (!isNaN(m_minimum) && float(m_minimum) > mx)
            m_minimum = mx;
        if (isNaN(m_optimum) || float(m_optimum) > mx)
            m_optimum = mx;
        if (isNaN(m_maximum) || float(m_maximum) > mx)
            m_maximum = mx;
    }
    if (!isNaN(o.m_minimum)) {
        const float mn = o.m_minimum;
        if (isNaN(m_length) || float(m_length) < mn)
            m_length = mn;
        if (isNaN(m_minimum) || float(m_minimum) < mn)
            m_minimum = mn;
        if (isNaN(m_optimum) || float(m_optimum) < mn)
            m_optimum = mn;
        if (!isNaN(m_maximum) && float(m_maximum) < mn)
            m_maximum = mn;
    }
    return *this;
}

// Works member by member: an auto member takes the other's value, and an auto value on the other
// side changes nothing.
void DRLengthRange::toLargerEachValue(const DRLengthRange& o) noexcept
{
    auto larger = [](KvLength& m, KvLength other) {
        if (!isNaN(other) && (isNaN(m) || float(other) > float(m)))
            m = other;
    };
    larger(m_length, o.m_length);
    larger(m_minimum, o.m_minimum);
    larger(m_optimum, o.m_optimum);
    larger(m_maximum, o.m_maximum);
}

// The mirror of toLargerEachValue(): auto again gives way to a value, so it does not count as the
// smaller one.
void DRLengthRange::toSmallerEachValue(const DRLengthRange& o) noexcept
{
    auto smaller = [](KvLength& m, KvLength other) {
        if (!isNaN(other) && (isNaN(m) || float(other) < float(m)))
            m = other;
    };
    smaller(m_length, o.m_length);
    smaller(m_minimum, o.m_minimum);
    smaller(m_optimum, o.m_optimum);
    smaller(m_maximum, o.m_maximum);
}

// Keeps the tighter of each pair of bounds: 10 to 20 with 15 to 30 gives 15 to 20. Optimum and
// length are kept unless auto, even if they now lie outside the bounds. Ranges that do not overlap
// leave the minimum above the maximum until normalize() runs.
void DRLengthRange::intersectRange(const DRLengthRange& o) noexcept
{
    if (isNaN(m_minimum) || (!isNaN(o.m_minimum) && float(o.m_minimum) > float(m_minimum)))
        m_minimum = o.m_minimum;
    if (isNaN(m_maximum) || (!isNaN(o.m_maximum) && float(o.m_maximum) < float(m_maximum)))
        m_maximum = o.m_maximum;
    if (isNaN(m_optimum))
        m_optimum = o.m_optimum;
    if (isNaN(m_length))
        m_length = o.m_length;
    normalize();
}

// Keeps the wider of each pair of bounds: 10 to 20 with 15 to 30 gives 10 to 30. An auto bound is
// replaced by the other's value rather than treated as unlimited.
void DRLengthRange::unionRange(const DRLengthRange& o) noexcept
{
    if (isNaN(m_minimum) || (!isNaN(o.m_minimum) && float(o.m_minimum) < float(m_minimum)))
        m_minimum = o.m_minimum;
    if (isNaN(m_maximum) || (!isNaN(o.m_maximum) && float(o.m_maximum) > float(m_maximum)))
        m_maximum = o.m_maximum;
    if (isNaN(m_optimum))
        m_optimum = o.m_optimum;
    if (isNaN(m_length))
        m_length = o.m_length;
    normalize();
}

// Expresses a length as a share of the shrink or stretch: 0 at the optimum, -1 at the minimum, 1
// at the maximum, and beyond these outside the range. With 8, 10, 16, a length of 9 gives -1 / 2 =
// -0.5 and 13 gives 3 / 6 = 0.5. An auto bound on the side in question gives 0.
float DRLengthRange::getDeviation(KvLength l) const noexcept
{
    if (isNaN(m_optimum) || eq(l, m_optimum))
        return 0.0f;
    const float opt = m_optimum;
    if (float(l) < opt) {
        if (isNaN(m_minimum))
            return 0.0f;
        const float span = opt - float(m_minimum);
        // There is no room to shrink, so the largest negative value stands in for a division by
        // zero.
        if (eq(span, 0.0f))
            return -FLT_MAX;
        return (float(l) - opt) / span;
    }
    if (isNaN(m_maximum))
        return 0.0f;
    const float span = float(m_maximum) - opt;
    if (eq(span, 0.0f))
        return FLT_MAX;
    return (float(l) - opt) / span;
}

// The inverse of getDeviation(): with 8, 10, 16, a deviation of -0.5 gives 10 + 2 * -0.5 = 9.
KvLength DRLengthRange::getLengthByDeviation(float d) const noexcept
{
    const float opt = m_optimum;
    if (eq(d, 0.0f))
        return opt;
    if (d < 0.0f) {
        const float span = opt - float(m_minimum);
        // Without a span the optimum is returned for any deviation, including the -FLT_MAX that
        // getDeviation() gives in that case.
        if (eq(span, 0.0f))
            return opt;
        return opt + span * d;
    }
    if (!isNaN(m_maximum)) {
        const float span = float(m_maximum) - opt;
        if (!eq(span, 0.0f))
            return opt + span * d;
    }
    return opt;
}

DRSpace::DRSpace(KvLength l, SSType t) noexcept : m_range(l)
{
    init(t);
}

DRSpace::DRSpace(const DRLengthRange& r, SSType t) noexcept : m_range(r)
{
    init(t);
}

DRSpace& DRSpace::operator=(const DRSpace& other) noexcept
{
    // Needed for more than speed: a space with a defaulted maximum would otherwise add its own
    // stretch to itself.
    if (this == &other)
        return *this;
    // Has to be taken before m_range is overwritten. If this space has optimum 10 and maximum 14,
    // the stretch is 4, and assigning a space of 6 with a defaulted maximum of 6 gives a maximum
    // of 10.
    const float stretch = float(m_range.getMaximum()) - float(m_range.getOptimum());
    m_range = other.m_range;
    m_precedence = other.m_precedence;
    m_type = other.m_type;
    m_conditional = other.m_conditional;
    m_suppressed = other.m_suppressed;
    m_maximumDefaulted = other.m_maximumDefaulted;
    // A maximum that was only defaulted keeps the stretch of the space it replaces.
    if (other.m_maximumDefaulted && !isNaN(m_range.getMaximum()) && !std::isnan(stretch))
        m_range.setMaximum(float(m_range.getMaximum()) + stretch);
    return *this;
}

// Only the ranges are added; precedence, type and the flags are taken over from the right-hand
// space, so the last one added decides them.
DRSpace& DRSpace::operator+=(const DRSpace& other) noexcept
{
    m_range += other.m_range;
    m_precedence = other.m_precedence;
    m_type = other.m_type;
    m_conditional = other.m_conditional;
    m_suppressed = other.m_suppressed;
    m_maximumDefaulted = other.m_maximumDefaulted;
    return *this;
}

void DRSpace::init(SSType t) noexcept
{
    // Must come first: it makes the length definite, and the optimum below may be copied from it.
    m_range.normalizeZeroDefault();
    if (isNaN(m_range.getOptimum()))
        m_range.setOptimum(m_range.getLength());
    // The default minimum is never above zero and the default maximum never below it, so an
    // optimum of -3 gives -3 as minimum and 0 as maximum.
    if (isNaN(m_range.getMinimum()))
        m_range.setMinimum(std::min(0.0f, float(m_range.getOptimum())));
    // Recorded before the maximum is filled in, because operator= treats a defaulted maximum
    // differently.
    m_maximumDefaulted = isNaN(m_range.getMaximum());
    if (m_maximumDefaulted)
        m_range.setMaximum(std::max(0.0f, float(m_range.getOptimum())));
    m_type = t;
    m_suppressed = false;
    // The type sets only the starting values; the constructor from a property value may replace
    // them afterwards.
    switch (t) {
    case 1: case 5: case 7: case 8:
        m_precedence = kSemiForce;
        m_conditional = false;
        break;
    case 2: case 3:
        m_precedence = kSemiForce;
        m_conditional = true;
        break;
    case 9:
        m_precedence = kForce;
        m_conditional = false;
        break;
    default:
        m_precedence = 0;
        m_conditional = true;
        break;
    }
}

void DRSpace::setTrimmingSpace(KvLength amount, SSType t) noexcept
{
    // Only a space of type 0 accepts a trimming amount, so once a nonzero type has been set,
    // further calls have no effect.
    if (float(amount) == 0.0f || m_type != 0)
        return;
    // Both are saved because the assignment below replaces the range.
    const KvLength oldMax = m_range.getMaximum();
    const KvLength oldMin = m_range.getMinimum();
    *this = DRSpace(amount, t);
    // A negative amount keeps the old minimum if that is lower; any other amount adds the old
    // maximum to the new one.
    if (float(amount) < 0.0f) {
        if (float(oldMin) < float(m_range.getMinimum()))
            m_range.setMinimum(oldMin);
    } else if (!isNaN(m_range.getMaximum())) {
        m_range.setMaximum(float(m_range.getMaximum()) + float(oldMax));
    }
}

DRLengthRange::DRLengthRange(const KvValue& v)
{
    if (!v.isCompound()) {
        m_length = m_minimum = m_optimum = m_maximum = KvLength(v);
        return;
    }
    // The unnamed item is the base for all four members and the named items then replace their
    // own. An unnamed 5 with minimum 3 and maximum 8 gives 3, 5, 8 and a length of 5.
    m_length = m_minimum = m_optimum = m_maximum = KvLength(v.getNamedItem(KvName()));
    const KvValue& min = v.getNamedItem(KN_minimum);
    if (!min.isNull())
        m_minimum = KvLength(min);
    const KvValue& opt = v.getNamedItem(KN_optimum);
    if (!opt.isNull()) {
        m_optimum = KvLength(opt);
        // An explicit optimum also sets the actual length, overriding the unnamed item.
        m_length = m_optimum;
    }
    const KvValue& max = v.getNamedItem(KN_maximum);
    if (!max.isNull())
        m_maximum = KvLength(max);
    normalize();
}

KvValue DRLengthRange::toDRValue() const
{
    if (isFixed())
        return KvValue(m_length);
    KvValue v = KvValue::makeCompound();
    v.setNamedItem(KN_minimum, KvValue(m_minimum));
    v.setNamedItem(KN_optimum, KvValue(m_optimum));
    v.setNamedItem(KN_maximum, KvValue(m_maximum));
    // Written as a negated equality so that an auto length, which equals nothing, is stored too.
    if (!(float(m_length) == float(m_optimum)))
        v.setNamedItem(KvName(), KvValue(m_length));
    return v;
}

DRSpace::DRSpace(const KvValue& v, SSType t) : m_range(v)
{
    // Has to run before the components are read, since it would reset precedence and
    // conditionality to the defaults of the type.
    init(t);
    if (!v.isCompound())
        return;
    const KvValue& precedence = v.getNamedItem(KN_precedence);
    if (precedence.isName(KN_force)) {
        // The keyword force does not change a type that starts at kSemiForce, whereas a number
        // replaces any default.
        if (m_precedence != kSemiForce)
            m_precedence = kForce;
    } else if (!precedence.isNull()) {
        m_precedence = precedence.getIntegerValue();
    }
    const KvValue& conditionality = v.getNamedItem(KN_conditionality);
    if (!conditionality.isNull())
        m_conditional = !conditionality.isName(KN_retain);
}

void DRSpace::addTextSpace(const KvValue& v, SSType t)
{
    // The addition below also takes over the type, so after a call with a nonzero type later text
    // spaces are ignored.
    if (m_type != 0)
        return;
    *this += DRSpace(v, t);
}

KvValue DRSpace::toDRValue() const
{
    KvValue v = KvValue::makeCompound();
    v.setNamedItem(KN_minimum, KvValue(getMinimum()));
    v.setNamedItem(KN_optimum, KvValue(getOptimum()));
    v.setNamedItem(KN_maximum, KvValue(getMaximum()));
    // A suppressed space leaves its differing length out of the value.
    if (!m_suppressed && !(float(m_range.getLength()) == float(m_range.getOptimum())))
        v.setNamedItem(KvName(), KvValue(m_range.getLength()));
    v.setNamedItem(KN_conditionality, KvValue(m_conditional ? KN_discard : KN_retain));
    // From kSemiForce upwards the precedence is written as the keyword force, not as its number.
    if (m_precedence < kSemiForce)
        v.setNamedItem(KN_precedence, KvValue(m_precedence));
    else
        v.setNamedItem(KN_precedence, KvValue(KN_force));
    return v;
}

// A null value counts as a length of zero. In a compound, the length component wins over the
// unnamed item, and the default for discarding holds unless a conditionality is given; any
// conditionality other than retain means discard.
LengthConditional readLengthConditional(const KvValue& v, bool defaultDiscard)
{
    LengthConditional r;
    r.discard = defaultDiscard;
    if (!v.isCompound()) {
        r.length = v.isNull() ? KvLength(0.0f) : KvLength(v);
        return r;
    }
    const KvValue& plain = v.getNamedItem(KvName());
    r.length = plain.isNull() ? KvLength(0.0f) : KvLength(plain);
    const KvValue& length = v.getNamedItem(KN_length);
    if (!length.isNull())
        r.length = KvLength(length);
    const KvValue& conditionality = v.getNamedItem(KN_conditionality);
    if (!conditionality.isNull())
        r.discard = !conditionality.isName(KN_retain);
    return r;
}

// One plain length serves both directions, and in a compound each direction can replace it
// separately: an unnamed 2 with 5 for block progression gives 5 and 2. Null counts as zero.
LengthBpIpDirection readLengthBpIpDirection(const KvValue& v)
{
    LengthBpIpDirection r;
    if (!v.isCompound()) {
        r.blockProgression = r.inlineProgression = v.isNull() ? KvLength(0.0f) : KvLength(v);
        return r;
    }
    const KvValue& plain = v.getNamedItem(KvName());
    r.blockProgression = r.inlineProgression = plain.isNull() ? KvLength(0.0f) : KvLength(plain);
    const KvValue& bpd = v.getNamedItem(KN_block_progression_direction);
    if (!bpd.isNull())
        r.blockProgression = KvLength(bpd);
    const KvValue& ipd = v.getNamedItem(KN_inline_progression_direction);
    if (!ipd.isNull())
        r.inlineProgression = KvLength(ipd);
    return r;
}

} // namespace DroEngine
