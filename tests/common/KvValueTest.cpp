/*
 * Exercises KvValue as number with unit, deferred sum, name, truth value, compound of named items
 * and counted reference, together with KvNamedValueMap and KvLength, which feed into it. Small
 * helpers build the operands, and most tests compare finished values with KvValue's own equality.
 * Operands that do not combine give a null value, and a number asked for in a unit that does not
 * fit comes back as NaN. The reference tests depend on scopes: counts are read inside a block and
 * again after it has released its holders.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include "common/KvValue.h"

namespace {

KvValue len(double v, KvUnitType u = KU_PT) { return KvValue(v, u); }
KvValue pct(double v) { return KvValue(v, KU_PERCENT); }
KvValue num(double v) { return KvValue(v, KU_NUMBER); }
// Makes an integer value, a different value type from num even where the two compare equal.
KvValue integer(int32_t v) { return KvValue(v); }
KvValue name(const char* s) { return KvValue(KvName(s)); }

std::string text(const KvValue& v)
{
    std::string s;
    // toUTF8String appends to s and returns a reference to it, so the return copies the text out
    // before s goes away.
    return v.toString().toUTF8String(s);
}

TEST(KvValue, NormalizeUnitConvertsAbsoluteLengthsToPoints)
{
    const KvValue sum = (len(1, KU_IN) + len(2, KU_PT)).normalizeUnit();
    EXPECT_TRUE(sum.isLength());
    EXPECT_EQ(sum.getUnitType(), KU_PT);
    // 1in is 72pt, and 2pt more makes 74.
    EXPECT_DOUBLE_EQ(sum.getRealValue(KU_PT), 74.0);
    // KU_NONE reads the number without converting it, so 72 shows that normalizeUnit changed the
    // stored number and not just the unit: 25.4mm is one inch.
    EXPECT_DOUBLE_EQ(len(25.4, KU_MM).normalizeUnit().getRealValue(KU_NONE), 72.0);
    EXPECT_DOUBLE_EQ(len(0.5, KU_PC).normalizeUnit().getRealValue(KU_NONE), 6.0);
    // Relative units are the evaluator's to resolve and stay as they are.
    EXPECT_EQ(len(2, KU_EM).normalizeUnit().getUnitType(), KU_EM);
    EXPECT_EQ(pct(10).normalizeUnit().getUnitType(), KU_PERCENT);
}

TEST(KvValue, RealValueByUnit)
{
    // Asked for as a plain number, a percentage is a fraction, 50% being 0.5; with KU_NONE the 50
    // comes back as it stands.
    EXPECT_DOUBLE_EQ(pct(50).getRealValue(KU_NUMBER), 0.5);
    EXPECT_DOUBLE_EQ(pct(50).getRealValue(KU_NONE), 50.0);
    EXPECT_DOUBLE_EQ(num(1.5).getRealValue(KU_NUMBER), 1.5);
    EXPECT_DOUBLE_EQ(integer(3).getRealValue(KU_NUMBER), 3.0);
    EXPECT_DOUBLE_EQ(len(1, KU_IN).getRealValue(KU_PT), 72.0);
    EXPECT_DOUBLE_EQ(len(72, KU_PT).getRealValue(KU_IN), 1.0);
    // A length is neither a plain number nor an angle, and a name has no number at all. NaN never
    // equals itself, hence isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(len(12).getRealValue(KU_NUMBER)));
    EXPECT_TRUE(std::isnan(len(12).getRealValue(KU_DEG)));
    EXPECT_TRUE(std::isnan(name("auto").getRealValue(KU_NONE)));
}

TEST(KvValue, Arithmetic)
{
    struct Case {
        const char* what;
        KvValue result;
        KvValue expected; // null: the operands do not combine
    };
    // Integers stay integers while the result is exact and fits: 4 div 2 is the integer 2, but 3
    // div 2 is 1.5, and INT32_MAX + 1 or the negated INT32_MIN widen to 2147483648.0. The
    // remainder takes the sign of the dividend, so -7 mod 2 is -1. A percentage scales what it
    // multiplies: 10% of 200pt is 20pt, and 50% of 50% is 25%. Dividing two lengths cancels the
    // unit, while multiplying them would need a squared one and gives null.
    const Case cases[] = {
        {"1pt + 2pt", len(1) + len(2), len(3)},
        {"1in + 1pt", len(1, KU_IN) + len(1), len(73)},
        {"2 * 3pt", integer(2) * len(3), len(6)},
        {"3pt * 2", len(3) * integer(2), len(6)},
        {"6pt div 2", len(6) / integer(2), len(3)},
        {"6pt div 2pt", len(6) / len(2), num(3)},
        {"7pt mod 2", len(7) % integer(2), len(1)},
        {"7 mod 2", integer(7) % integer(2), integer(1)},
        {"-7 mod 2", integer(-7) % integer(2), integer(-1)},
        {"4 div 2", integer(4) / integer(2), integer(2)},
        {"3 div 2", integer(3) / integer(2), num(1.5)},
        {"10% * 2", pct(10) * integer(2), pct(20)},
        {"200pt * 10%", len(200) * pct(10), len(20)},
        {"50% * 50%", pct(50) * pct(50), pct(25)},
        {"2em * 3pt", len(2, KU_EM) * len(3), KvValue()},
        {"max int + 1", integer(INT32_MAX) + integer(1), num(2147483648.0)},
        {"-(min int)", -integer(INT32_MIN), num(2147483648.0)},
        {"3pt * 2pt", len(3) * len(2), KvValue()},
        {"1em + 1pt", len(1, KU_EM) + len(1), KvValue()},
        {"auto + 1", name("auto") + integer(1), KvValue()},
        {"5 div 0", integer(5) / integer(0), KvValue()},
        {"5pt mod 0", len(5) % integer(0), KvValue()},
        {"2pt + 1", len(2) + integer(1), KvValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nullness is compared first, so that a row expecting null needs no further checks.
        EXPECT_EQ(c.result.isNull(), c.expected.isNull()) << text(c.result);
        if (!c.expected.isNull()) {
            EXPECT_EQ(c.result, c.expected) << text(c.result);
            // Equality alone would let a number pass for an integer, since integer 2 equals number
            // 2.0. Comparing the types closes that gap.
            EXPECT_EQ(c.result.getValueType(), c.expected.getValueType());
        }
    }
}

TEST(KvValue, PercentagePlusLengthIsADeferredSum)
{
    const KvValue sum = pct(10) + len(2);
    // The percentage has no base yet, so the two terms are kept side by side in an array. The test
    // stops here if they are not, as everything below relies on it.
    ASSERT_TRUE(sum.isArray());
    EXPECT_EQ(sum.getArraySize(), 2);
    // sumItem supplies the base: 10% of 200pt is 20pt, plus 2pt gives 22pt. A KvLength works as
    // the base just as a value does.
    EXPECT_EQ(sum.sumItem(len(200)), len(22));
    EXPECT_EQ(sum.sumItem(KvLength(200.0f)), len(22));

    // Terms combine, sums scale, and a sum that loses its percentage is a plain length again.
    const KvValue longer = sum + len(1, KU_IN) - pct(5);
    // The terms have merged to 5% + 74pt, since the added inch is 72pt. On a base of 200pt that is
    // 10 + 74 = 84.
    EXPECT_EQ(longer.sumItem(len(200)), len(84));
    // Scaling reaches both terms: 20% + 4pt on 200pt is 44pt.
    EXPECT_EQ((sum * integer(2)).sumItem(len(200)), len(44));
    // The order of subtraction is kept: 2pt less 20pt is -18pt.
    EXPECT_EQ((len(2) - pct(10)).sumItem(len(200)), len(-18));
    EXPECT_EQ((sum - pct(10)), len(2));
    EXPECT_EQ(text(sum), "10% + 2pt");
    // The percentage is printed first, whichever operand it came from.
    EXPECT_EQ(text(len(2) - pct(10)), "-10% + 2pt");

    // A percentage alone resolves too; other values come back as they are.
    EXPECT_EQ(pct(50).sumItem(len(30)), len(15));
    EXPECT_EQ(len(4).sumItem(len(30)), len(4));
    // A base that is no length cannot resolve the percentage, so the whole sum becomes null.
    // Multiplying a sum by a length fails the same way, as its length term has no valid product.
    EXPECT_TRUE(sum.sumItem(name("auto")).isNull());
    EXPECT_TRUE((sum * len(2)).isNull());
}

TEST(KvValue, ComparisonAcrossUnits)
{
    // Absolute lengths compare by size, not by unit, but a length never equals a bare number or a
    // percentage with the same digits.
    EXPECT_EQ(len(1, KU_IN), len(72));
    EXPECT_EQ(len(25.4, KU_MM), len(1, KU_IN));
    EXPECT_EQ(integer(2), num(2.0));
    EXPECT_NE(len(2), num(2));
    EXPECT_NE(pct(10), len(10));
    EXPECT_TRUE(len(10) < len(20));
    EXPECT_TRUE(len(1, KU_IN) > len(10));
    // Without a base neither side is the smaller one, so both orders are false. A false result of
    // < therefore does not mean greater or equal.
    EXPECT_FALSE(len(10) < pct(50));
    EXPECT_FALSE(pct(50) < len(10));
    EXPECT_EQ(name("auto"), name("auto"));
    // A name and a string with the same letters are different types and so not equal.
    EXPECT_NE(name("auto"), KvValue(UnicodeString(u"auto")));
    EXPECT_EQ(KvValue(), KvValue::NULL_VALUE);
}

TEST(KvValue, IntegerValueAndRounding)
{
    // Conversion drops the fraction towards zero, for negative numbers too.
    EXPECT_EQ(num(12.7).getIntegerValue(), 12);
    EXPECT_EQ(num(-12.7).getIntegerValue(), -12);
    // Too large a number is clamped to the int32_t limit, and NaN becomes 0, since casting either
    // directly would be undefined in C++.
    EXPECT_EQ(num(1e12).getIntegerValue(), INT32_MAX);
    EXPECT_EQ(num(NAN).getIntegerValue(), 0);
    // A number with an unknown unit does not count as a number here: the 128 is ignored and 0
    // returned.
    EXPECT_EQ(KvValue::makeUnknownUnit(128, UnicodeString(u"128AES")).getIntegerValue(), 0);
    EXPECT_EQ(name("auto").getIntegerValue(), 0);
    EXPECT_EQ(num(2.5).round(), num(3));
    // Halves round upwards, not away from zero: -2.5 gives -2, where std::round would give -3.
    EXPECT_EQ(num(-2.5).round(), num(-2));
    EXPECT_EQ(len(-2.5).abs(), len(2.5));
    // Rounding works on the number and keeps the unit, here points.
    EXPECT_EQ(len(2.1).ceiling(), len(3));
    EXPECT_EQ(len(2.9).floor(), len(2));
    EXPECT_TRUE(name("auto").abs().isNull());
}

TEST(KvValue, Truth)
{
    // Truth has three outcomes, so isFalse is not the opposite of isTrue: the name auto and the
    // null value answer false to both.
    struct Case {
        KvValue v;
        bool isTrue, isFalse;
    };
    const Case cases[] = {
        {KvValue(true), true, false},     {KvValue(false), false, true},
        {name("true"), true, false},      {name("false"), false, true},
        {name("yes"), true, false},       {name("no"), false, true},
        {KvValue(UnicodeString(u"TRUE")), true, false},
        {integer(1), true, false},        {integer(0), false, true},
        {name("auto"), false, false},     {KvValue(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.v));
        EXPECT_EQ(c.v.isTrue(), c.isTrue);
        EXPECT_EQ(c.v.isFalse(), c.isFalse);
    }
}

TEST(KvValue, NamedItems)
{
    const KvName conditionality("conditionality");
    KvValue v = len(10);
    // Setting a named item on a plain value turns it into a compound one.
    v.setNamedItem(conditionality, name("retain"));
    ASSERT_TRUE(v.isCompound());
    EXPECT_EQ(v.getNamedItem(KvName()), len(10)); // the old value became the plain item
    EXPECT_EQ(v.getNamedItem(conditionality), name("retain"));
    EXPECT_TRUE(v.getNamedItem(KvName("precedence")).isNull());

    // Copies share the items until one of them changes.
    KvValue copy = v;
    // This write must give copy its own items first, or v would change along with it.
    copy.setNamedItem(KvName(), len(20));
    EXPECT_EQ(v.getNamedItem(KvName()), len(10));
    EXPECT_EQ(copy.getNamedItem(KvName()), len(20));
    EXPECT_TRUE(copy.removeNamedItem(conditionality));
    // v still has its plain item and conditionality, while copy is left with the plain item alone.
    EXPECT_EQ(v.getNamedItemCount(), 2);
    EXPECT_EQ(copy.getNamedItemCount(), 1);
    EXPECT_NE(v, copy);
}

TEST(KvNamedValueMap, OrderedByCodeWithFastLookupAndClone)
{
    KvPtr<KvNamedValueMap> map(new KvNamedValueMap());
    const KvName b("zz-map-b"), a("zz-map-a"), c("zz-map-c");
    map->setNamedItem(b, integer(2));
    map->setNamedItem(a, integer(1));
    map->setNamedItem(c, integer(3));
    // Setting a name that is already present replaces its value, so the length stays 3.
    map->setNamedItem(b, integer(20));
    EXPECT_EQ(map->getLength(), 3);
    EXPECT_EQ(map->getNamedItemFast(b), integer(20));
    EXPECT_TRUE(map->getNamedItemFast(KvName("zz-map-absent")).isNull());

    // The clone has its own entries: removing one from it leaves the source map as it was.
    KvPtr<KvNamedValueMap> copy = map->clone();
    copy->removeNamedItem(a);
    EXPECT_TRUE(map->hasNamedItem(a));

    // Starts below the first code, so the strict comparison in the loop holds for the first entry
    // too.
    int32_t last = -1;
    int count = 0;
    KvNamedValueMapIterator it(map.get());
    // next has to be called before the first entry can be read, and it returns false once past the
    // last.
    while (it.next()) {
        // Strictly rising codes prove the order and also rule out duplicate names.
        EXPECT_LT(last, it.getName().getCode());
        last = it.getName().getCode();
        ++count;
    }
    EXPECT_EQ(count, 3);
}

// A counted object with no content of its own, used to watch how values and maps take and release
// references.
class Thing : public KvRCObject {
    KV_DECLARE_TYPE(Thing, KvRCObject, 0x7e570001u)
};

// Inserts before the end move the later entries up; what they hold keeps its counts, and a
// value read from the map itself stays valid across the growth its insert causes.
TEST(KvNamedValueMap, InsertsBeforeTheEndKeepEveryValueAndCount)
{
    KvPtr<Thing> thing(new Thing());
    std::vector<KvName> names;
    for (int i = 0; i < 40; ++i)
        names.push_back(KvName(("zz-insert-" + std::to_string(i)).c_str()));
    // The second reference, next to the one in thing; both outlive the map.
    const KvValue held(thing);
    {
        KvPtr<KvNamedValueMap> map(new KvNamedValueMap());
        map->setNamedItem(names[39], held);
        // The last name goes in first and the loop runs downwards, so new entries land ahead of
        // those already stored as long as codes rise in the order the names were made.
        for (int i = 38; i >= 0; --i) {
            // The value passed in comes straight from the map that is about to grow, so the insert
            // must not lose it while entries move.
            if (i % 3 == 0)
                map->setNamedItem(names[static_cast<size_t>(i)], map->getNamedItemFast(names[39]));
            else
                map->setNamedItem(names[static_cast<size_t>(i)], KvValue(UnicodeString::fromUTF8(std::to_string(i))));
        }
        ASSERT_EQ(map->getLength(), 40);
        // thing and held make 2, the entry for names[39] makes 1, and the multiples of 3 from 0 to
        // 36 make 13, so 16 in all. A move that copied without releasing, or released twice, would
        // shift this number.
        EXPECT_EQ(thing->getRefCount(), 2 + 1 + 13);
        for (int i = 0; i < 40; ++i) {
            const KvValue& v = map->getNamedItemFast(names[static_cast<size_t>(i)]);
            if (i % 3 == 0 || i == 39)
                EXPECT_EQ(v.getRCObject(), thing.get()) << i;
            else
                EXPECT_EQ(v.getStringValue(), UnicodeString::fromUTF8(std::to_string(i))) << i;
        }
        for (int i = 1; i < map->getLength(); ++i)
            EXPECT_LT(map->getEntry(i - 1).name.getCode(), map->getEntry(i).name.getCode());
    }
    // The map has gone with its block and must have given back all 14 of its references.
    EXPECT_EQ(thing->getRefCount(), 2);
}

TEST(KvValue, ObjectReferenceIsCounted)
{
    KvPtr<Thing> thing(new Thing());
    {
        const KvValue v(thing);
        EXPECT_EQ(thing->getRefCount(), 2);
        EXPECT_EQ(v.getRCObject(), thing.get());
        EXPECT_EQ(v.getObject<Thing>(), thing.get());
        const KvValue list = KvValue::makeArray({v, v});
        // One reference each for thing and v, and one for each of the two array items.
        EXPECT_EQ(thing->getRefCount(), 4);
    }
    EXPECT_EQ(thing->getRefCount(), 1);
    // A null object pointer gives the null value, not an object value holding nothing. The cast
    // selects the constructor for object pointers.
    EXPECT_EQ(KvValue(static_cast<KvRCObject*>(nullptr)), KvValue());
}

TEST(KvLength, FromValuesAndUnits)
{
    EXPECT_FLOAT_EQ(KvLength(len(1, KU_IN)), 72.0f);
    EXPECT_FLOAT_EQ(KvLength(10.0, KU_MM), 28.346457f);
    // A pixel is three quarters of a point, so 4px are 3pt.
    EXPECT_FLOAT_EQ(KvLength(4.0, KU_PX), 3.0f);
    // Percentages and em need a context that KvLength does not have, so they turn into auto, as do
    // names and the null value.
    EXPECT_TRUE(KvLength(pct(50)).isAuto());
    EXPECT_TRUE(KvLength(len(2, KU_EM)).isAuto());
    EXPECT_TRUE(KvLength(name("auto")).isAuto());
    EXPECT_TRUE(KvLength(KvValue()).isAuto());
    // The limit for almost zero lies between 0.002 and 0.003 points. An automatic length is not a
    // small one and must not pass.
    EXPECT_TRUE(KvLength(0.002f).isAlmostZero());
    EXPECT_FALSE(KvLength(0.003f).isAlmostZero());
    EXPECT_FALSE(KvLength::autoLength().isAlmostZero());
    // A float length prints as the decimal it was given as.
    EXPECT_EQ(text(KvValue(KvLength(12.3f))), "12.3pt");
}

// A length becomes the double of its shortest decimal text, whole numbers included: each
// value is compared with that text read back, at float steps around 1, 2^20, 2^23 and 2^24
// (past which whole floats are 2 apart).
TEST(KvLength, ValueIsTheShortestDecimalOfTheFloat)
{
    // The reference result: to_chars without a precision writes the fewest digits that read back
    // as the same float, and from_chars turns them into the nearest double. The text has no
    // terminating zero, so end marks where it stops.
    auto shortest = [](float f) {
        char buf[64];
        const auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
        double d = 0;
        std::from_chars(buf, end, d);
        return d;
    };
    std::vector<float> cases = {0.0f, -0.0f, 0.1f, 0.5f, 1.0f, -1.0f, 12.3f, 72.0f, 595.2756f, 1e-30f, 3.4e38f};
    for (float base : {1.0f, 1048576.0f, 8388608.0f, 16777216.0f}) {
        // Two walkers leave the base in opposite directions, since the gap between floats changes
        // at a power of two and both sides need covering.
        float down = base, up = base;
        for (int i = 0; i < 100; ++i) {
            for (float f : {down, up}) {
                cases.push_back(f);
                cases.push_back(-f);
            }
            // The second argument only sets the direction; each call moves to the very next float.
            down = std::nextafter(down, 0.0f);
            up = std::nextafter(up, 1e30f);
        }
    }
    // Whole numbers up to 99,995, all below 2^24 and so held exactly by a float.
    for (int32_t n = 0; n < 100000; n += 7)
        cases.push_back(static_cast<float>(n));
    for (float f : cases) {
        const double v = KvValue(KvLength(f)).getRealValue(KU_PT);
        // Exact equality is intended: EXPECT_DOUBLE_EQ would accept a neighbouring double, which
        // is not the shortest decimal.
        EXPECT_EQ(v, shortest(f)) << f;
        // -0.0 equals 0.0, so the comparison above cannot notice a lost sign.
        EXPECT_EQ(std::signbit(v), std::signbit(f)) << f;
    }
}

} // namespace
