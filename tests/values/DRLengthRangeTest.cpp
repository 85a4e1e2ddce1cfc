/*
 * Checks the arithmetic of a length with a minimum, optimum and maximum, and of the space type
 * built on it. NaN marks a part that is not set, and much of the file is about how it passes
 * through normalising, adding and clamping. The later tests cover what a space adds: a type that
 * sets its precedence and conditionality, suppression that can be undone, and a maximum that was
 * filled in by default.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "DRLengthRange.h"

using DroEngine::DRLengthRange;
using DroEngine::DRSpace;

namespace {

const float kNaN = std::nanf("");

// Takes the length first, while the constructor takes minimum, optimum, maximum and then an
// optional length. NaN never equals itself, so the helper counts two NaNs as a match and compares
// everything else exactly.
void expectRange(const DRLengthRange& r, float len, float min, float opt, float max)
{
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    EXPECT_TRUE(same(r.getLength(), len)) << "length " << float(r.getLength()) << " != " << len;
    EXPECT_TRUE(same(r.getMinimum(), min)) << "minimum " << float(r.getMinimum()) << " != " << min;
    EXPECT_TRUE(same(r.getOptimum(), opt)) << "optimum " << float(r.getOptimum()) << " != " << opt;
    EXPECT_TRUE(same(r.getMaximum(), max)) << "maximum " << float(r.getMaximum()) << " != " << max;
}

TEST(DRLengthRange, ConstructionAndNegation)
{
    DRLengthRange r(1.0f, 2.0f, 3.0f);
    expectRange(r, 2, 1, 2, 3);
    // Negating the parts gives minimum -1, optimum -2 and maximum -3, which is out of order. The
    // expected range has both bounds pulled onto the optimum, -2.
    expectRange(-r, -2, -2, -2, -2);
    expectRange(DRLengthRange(), 0, 0, 0, 0);
    expectRange(DRLengthRange(KvLength(4.0f)), 4, 4, 4, 4);
}

TEST(DRLengthRange, Normalize)
{
    DRLengthRange a(kNaN, kNaN, kNaN, kNaN);
    a.setMinimum(7.0f);
    a.normalize(); // no optimum: untouched
    expectRange(a, kNaN, 7, kNaN, kNaN);

    // With an optimum present, an unset minimum becomes 0, but an unset maximum stays unset.
    DRLengthRange b(kNaN, 5.0f, kNaN);
    expectRange(b, 5, 0, 5, kNaN);

    // The minimum is so close to the optimum that it is snapped onto it.
    DRLengthRange c(0.0f, 1e-7f, 9.0f);
    EXPECT_EQ(float(c.getMinimum()), 1e-7f);

    // Both bounds are on the wrong side of the optimum 5 and move to it; the explicit length 42
    // stays.
    DRLengthRange d(8.0f, 5.0f, 2.0f, 42.0f); // length never touched
    expectRange(d, 42, 5, 5, 5);
}

TEST(DRLengthRange, DeviationRoundTrip)
{
    DRLengthRange r(0.0f, 10.0f, 20.0f);
    // A deviation is the share of the stretch or shrink that is used: 10 + 0.5 * (20 - 10) = 15,
    // and 10 - 0.5 * (10 - 0) = 5. getDeviation is the inverse.
    EXPECT_FLOAT_EQ(r.getLengthByDeviation(0.5f), 15.0f);
    EXPECT_FLOAT_EQ(r.getLengthByDeviation(-0.5f), 5.0f);
    EXPECT_FLOAT_EQ(r.getDeviation(KvLength(15.0f)), 0.5f);
    EXPECT_FLOAT_EQ(r.getDeviation(KvLength(5.0f)), -0.5f);
    EXPECT_EQ(r.getDeviation(KvLength(10.0f)), 0.0f);

    // With no room to stretch or shrink the share would be a division by zero, so any difference
    // gives the largest float with its sign.
    DRLengthRange fixed(KvLength(3.0f));
    EXPECT_EQ(fixed.getDeviation(KvLength(4.0f)), FLT_MAX);
    EXPECT_EQ(fixed.getDeviation(KvLength(2.0f)), -FLT_MAX);
    EXPECT_EQ(fixed.getDeviation(KvLength(3.0f)), 0.0f);

    // An unset maximum offers no stretch to share out, so the length stays at the optimum and the
    // deviation is 0.
    DRLengthRange open(0.0f, 10.0f, kNaN);
    EXPECT_EQ(float(open.getLengthByDeviation(0.7f)), 10.0f);
    EXPECT_EQ(open.getDeviation(KvLength(30.0f)), 0.0f);
}

TEST(DRLengthRange, OperatorsNormaliseOnlyWhenReturningANewRange)
{
    DRLengthRange a(0.0f, 5.0f, 10.0f);
    // Built unset and filled through setters, which do not normalise, so the minimum -1 can stay
    // above the optimum -8.
    DRLengthRange b(kNaN, kNaN, kNaN, kNaN);
    b.setOptimum(-8.0f);
    b.setMinimum(-1.0f);
    b.setMaximum(0.0f);
    b.setLength(-8.0f);

    // min -1, opt -3, max 10: the new range pulls its minimum onto the optimum.
    expectRange(a + b, -3, -3, -3, 10);
    DRLengthRange c = a;
    c += b;
    expectRange(c, -3, -1, -3, 10);

    // NaN plus 1 is NaN, so a length that is auto stays auto.
    DRLengthRange nanLength(1.0f, 2.0f, 3.0f, kNaN);
    nanLength += DRLengthRange(KvLength(1.0f));
    EXPECT_TRUE(nanLength.isAuto());
}

TEST(DRLengthRange, Clamping)
{
    // The constructor turns the unset minimum into 0, so it is set back to NaN by hand.
    DRLengthRange r(kNaN, 5.0f, kNaN, 5.0f);
    r.setMinimum(kNaN);
    DRLengthRange unbounded(kNaN, kNaN, kNaN, kNaN);
    DRLengthRange before = r;
    r.limitMinMaxValue(unbounded);
    expectRange(r, float(before.getLength()), float(before.getMinimum()), float(before.getOptimum()),
                float(before.getMaximum()));

    DRLengthRange upper(kNaN, kNaN, kNaN, kNaN);
    upper.setMaximum(3.0f);
    r.limitMinMaxValue(upper);
    expectRange(r, 3, kNaN, 3, 3); // a NaN minimum survives an upper clamp

    DRLengthRange x(1.0f, 5.0f, 9.0f);
    // The bounds meet as 2 to 8 or join as 0 to 12, while length and optimum keep the left
    // operand's 5.
    x.intersectRange(DRLengthRange(2.0f, 4.0f, 8.0f));
    expectRange(x, 5, 2, 5, 8);
    DRLengthRange y(1.0f, 5.0f, 9.0f);
    y.unionRange(DRLengthRange(0.0f, 4.0f, 12.0f));
    expectRange(y, 5, 0, 5, 12);
}

TEST(DRLengthRange, Predicates)
{
    EXPECT_TRUE(DRLengthRange(KvLength(2.0f)).isFixed());
    EXPECT_FALSE(DRLengthRange(1.0f, 2.0f, 3.0f).isFixed());
    EXPECT_TRUE(DRLengthRange(KvLength(0.002f)).isAlmostZero());
    EXPECT_FALSE(DRLengthRange(KvLength(0.003f)).isAlmostZero());
    EXPECT_TRUE(DRLengthRange(KvLength(kNaN)).isAllAuto());
    EXPECT_FALSE(DRLengthRange(KvLength(kNaN)) == DRLengthRange(KvLength(kNaN)));
    // Near 1 floats are about 1e-7 apart, so adding 1e-8 rounds back to 1 and both sides hold the
    // same value.
    EXPECT_TRUE(DRLengthRange(KvLength(1.0f)) == DRLengthRange(KvLength(1.0f + 1e-8f)));
}

TEST(DRSpace, InitByType)
{
    struct Case {
        DRSpace::SSType type;
        int32_t precedence;
        bool conditional;
    };
    const Case cases[] = {
        {0, 0, true}, {1, DRSpace::kSemiForce, false}, {2, DRSpace::kSemiForce, true},
        {3, DRSpace::kSemiForce, true}, {4, 0, true}, {5, DRSpace::kSemiForce, false},
        {7, DRSpace::kSemiForce, false}, {8, DRSpace::kSemiForce, false}, {9, DRSpace::kForce, false},
    };
    for (const Case& c : cases) {
        DRSpace s(KvLength(0.0f), c.type);
        EXPECT_EQ(s.getPrecedence(), c.precedence) << "type " << int(c.type);
        EXPECT_EQ(s.isConditional(), c.conditional) << "type " << int(c.type);
    }
}

TEST(DRSpace, DefaultedMaximumKeepsTheReplacedStretch)
{
    DRSpace target(DRLengthRange(0.0f, 5.0f, 8.0f), 0);
    DRSpace defaulted(DRLengthRange(0.0f, 2.0f, kNaN), 0);
    ASSERT_TRUE(defaulted.isMaximumDefaulted());
    ASSERT_EQ(float(defaulted.getMaximum()), 2.0f);
    // The target had a stretch of 8 - 5 = 3. The new maximum was only defaulted to the optimum 2,
    // so assignment carries the old stretch over: 2 + 3 = 5.
    target = defaulted;
    EXPECT_EQ(float(target.getMaximum()), 5.0f);

    DRSpace self(DRLengthRange(0.0f, 2.0f, kNaN), 0);
    DRSpace& alias = self;
    self = alias;
    EXPECT_EQ(float(self.getMaximum()), 2.0f);
}

TEST(DRSpace, SuppressionAndConditionality)
{
    DRSpace s(DRLengthRange(1.0f, 2.0f, 3.0f), 0);
    // Type 0 is conditional, so it is suppressed and its lengths read as 0. The values are kept
    // underneath, and resolving with false brings back the length 2. Type 1, below, is not
    // conditional and is never suppressed.
    s.resolveConditionality(true);
    EXPECT_TRUE(s.isSuppressed());
    EXPECT_EQ(float(s.getLength()), 0.0f);
    EXPECT_EQ(float(s.getMaximum()), 0.0f);
    EXPECT_TRUE(s.isZero());
    EXPECT_EQ(s.getPrecedence(), 0);
    s.resolveConditionality(false);
    EXPECT_FALSE(s.isSuppressed());
    EXPECT_EQ(float(s.getLength()), 2.0f);

    DRSpace retained(KvLength(4.0f), 1);
    retained.resolveConditionality(true);
    EXPECT_FALSE(retained.isSuppressed());
}

TEST(DRSpace, TrimmingSpace)
{
    // A space that already has a type keeps it, and a trimming of zero sets none.
    DRSpace typed(KvLength(1.0f), 4);
    typed.setTrimmingSpace(KvLength(2.0f), 5);
    EXPECT_EQ(typed.getSpaceType(), 4);

    DRSpace zero;
    zero.setTrimmingSpace(KvLength(0.0f), 5);
    EXPECT_EQ(zero.getSpaceType(), 0);

    DRSpace grow(DRLengthRange(0.0f, 0.0f, 3.0f), 0);
    // The trimming adds to the maximum, 3 + 2 = 5, and the type is taken over. In the negative
    // case below, the minimum stays at -4.
    grow.setTrimmingSpace(KvLength(2.0f), 5);
    EXPECT_EQ(grow.getSpaceType(), 5);
    EXPECT_EQ(float(grow.getMaximum()), 5.0f);

    DRSpace shrink(DRLengthRange(-4.0f, 0.0f, 0.0f), 0);
    shrink.setTrimmingSpace(KvLength(-1.0f), 5);
    EXPECT_EQ(float(shrink.getMinimum()), -4.0f);
}

} // namespace
