/*
 * Holds property values of many kinds in one type and does the arithmetic, comparison and printing
 * on them. Small kinds sit in the value itself; text, colors, arrays, maps and objects are
 * reference-counted payloads that copies share, and setNamedItem and appendArrayItem detach a
 * shared payload before they write. Arithmetic first sorts its operands into unit classes with
 * classOf; percentages and lengths, which cannot be added yet, become an array that sumItem later
 * resolves against a base. An operation without a meaning gives a null value, not an error.
 * Compound values rest on KvNamedValueMap, a vector kept sorted by name code.
 */
#include "common/KvValue.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/KvNameTable.h"
#include "common/KvParser.h"
#include "common/KvUtil.h"

namespace {

// The answer of getRealValue when a value has no amount in the unit asked for. Callers have to
// test it with isnan, since NaN compares unequal even to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Payloads of the kinds that do not fit in the value itself.
class KvTextPayload : public KvRCObject {
public:
    explicit KvTextPayload(const UnicodeString& t) : text(t) {}
    UnicodeString text;
};

class KvColorPayload : public KvRCObject {
public:
    explicit KvColorPayload(const KvColor& c) : color(c) {}
    KvColor color;
};

class KvArrayPayload : public KvRCObject {
public:
    KvArrayPayload() = default;
    explicit KvArrayPayload(std::vector<KvValue> v) : items(std::move(v)) {}
    std::vector<KvValue> items;
};

// Shortest decimal text that reads back as the same double, never in exponent form (the
// property syntax has none).
void appendNumber(UnicodeString& out, double v, bool keepPoint)
{
    if (std::isnan(v)) {
        out.append(u"NaN");
        return;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? u"-INF" : u"INF");
        return;
    }
    // Negative zero compares equal to 0.0, so this assignment replaces it with the positive one.
    if (v == 0.0)
        v = 0.0; // no "-0"
    // The fixed form can be long: 1e308 has 309 digits, and the smallest doubles need more than
    // 320 decimals. The buffer has room for both.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) {
        out.append(u"0");
        return;
    }
    const int32_t n = static_cast<int32_t>(res.ptr - buf);
    out.append(UnicodeString(buf, n, US_INV));
    // A whole plain number prints as "3.0", which tells it from the integer "3". Numbers with a
    // unit are printed without this.
    if (keepPoint && std::find(buf, res.ptr, '.') == res.ptr)
        out.append(u".0");
}

// A double made from the shortest decimal text of a float, so that a length of 12.3f
// reads and prints as 12.3 rather than as the float's binary expansion.
double floatToDouble(float f)
{
    if (!std::isfinite(f))
        return static_cast<double>(f);
    // A whole number below 2^24 is its own shortest text: no other number that short lies
    // within half a float step of it.
    if (std::fabs(f) < 16777216.0f && f == std::trunc(f))
        return static_cast<double>(f);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, f);
    // Preset with the widened float, because from_chars leaves its target untouched when it fails.
    double d = static_cast<double>(f);
    std::from_chars(buf, res.ptr, d);
    return d;
}

// Only s is folded, so the pattern must be given in lower case. Letters outside ASCII have to
// match exactly.
bool equalsIgnoreCaseAscii(const UnicodeString& s, const char16_t* lower)
{
    int32_t i = 0;
    for (; lower[i]; ++i) {
        if (i >= s.length())
            return false;
        char16_t c = s.charAt(i);
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != lower[i])
            return false;
    }
    return i == s.length();
}

// Numeric classes for arithmetic: values of one class combine.
enum class NumClass { None, Plain, Percent, Length, Em, Ex, Px, Angle, Time, Frequency, Resolution };

// Integers and unitless numbers share a class. Em, ex and px each get their own, so they combine
// with their own kind but not with points. Texts, arrays and numbers of unknown unit fall under
// None, which is why callers ask isSum separately.
NumClass classOf(const KvValue& v)
{
    if (v.isInteger())
        return NumClass::Plain;
    if (!v.isNumber())
        return NumClass::None;
    const KvUnitType u = v.getUnitType();
    if (u == KU_NUMBER)
        return NumClass::Plain;
    if (u == KU_PERCENT)
        return NumClass::Percent;
    if (kvIsAbsoluteLengthUnit(u))
        return NumClass::Length;
    if (u == KU_EM)
        return NumClass::Em;
    if (u == KU_EX)
        return NumClass::Ex;
    if (u == KU_PX)
        return NumClass::Px;
    if (kvIsAngleUnit(u))
        return NumClass::Angle;
    if (kvIsTimeUnit(u))
        return NumClass::Time;
    if (kvIsFrequencyUnit(u))
        return NumClass::Frequency;
    if (kvIsResolutionUnit(u))
        return NumClass::Resolution;
    return NumClass::None;
}

// The classes whose units convert through kvUnitFactor. getRealValue, canonicalAmount and
// normalizeUnit multiply by a factor only after this test.
bool hasFactor(NumClass c)
{
    return c == NumClass::Length || c == NumClass::Angle || c == NumClass::Time || c == NumClass::Frequency;
}

// The amount of a number in its class's canonical unit (its own amount for other classes).
double canonicalAmount(const KvValue& v)
{
    const double x = v.getRealValue(KU_NONE);
    const KvUnitType u = v.getUnitType();
    if (v.isNumber() && hasFactor(classOf(v)))
        return x * kvUnitFactor(u);
    return x;
}

// A term a deferred sum can hold: a percentage or an absolute length.
bool isSumTerm(const KvValue& v)
{
    return v.isPercentage() || v.isLength();
}

// Looks at the items alone, not at how the array came about: a list of 10% and 5pt is a sum, and
// so is an empty array.
bool isSum(const KvValue& v)
{
    if (!v.isArray())
        return false;
    for (int32_t i = 0; i < v.getArraySize(); ++i)
        if (!isSumTerm(v.getArrayItem(i)))
            return false;
    return true;
}

// The terms of a sum operand (a single term, or the items of a sum); false when it is
// neither.
bool sumTerms(const KvValue& v, std::vector<KvValue>& out)
{
    // Appends to out, so that add can gather both operands in one vector; when the answer is
    // false, out is unchanged.
    if (isSumTerm(v)) {
        out.push_back(v);
        return true;
    }
    if (!isSum(v))
        return false;
    for (int32_t i = 0; i < v.getArraySize(); ++i)
        out.push_back(v.getArrayItem(i));
    return true;
}

KvValue addSameClass(const KvValue& a, const KvValue& b, bool subtract);

// Combines like terms: one percentage term and one length term at most; a sum of one term
// is that term.
KvValue makeSum(const std::vector<KvValue>& terms)
{
    KvValue percent;
    KvValue length;
    for (const KvValue& t : terms) {
        KvValue& slot = t.isPercentage() ? percent : length;
        // Like terms are folded as they come: 50%, 10pt and -20% leave 30% in one slot and 10pt in
        // the other.
        slot = slot.isNull() ? t : addSameClass(slot, t, false);
    }
    // With no terms both slots are null, and so is the result.
    if (percent.isNull())
        return length;
    if (length.isNull())
        return percent;
    // A term that cancelled out leaves the other alone.
    if (percent.getRealValue(KU_NONE) == 0.0)
        return length;
    if (length.getRealValue(KU_NONE) == 0.0)
        return percent;
    // The percentage goes first whatever the order of the operands. Arrays are compared item by
    // item, so 10pt + 50% and 50% + 10pt come out equal only because of this.
    return KvValue::makeArray({percent, length});
}

// Both operands must be of one numeric class, which the callers check. Integers stay integers
// unless the result overflows: 2147483647 + 1 goes on as a double. Equal units are kept, so 1cm +
// 2cm stays in cm, while mixed units end in the canonical unit of the class.
KvValue addSameClass(const KvValue& a, const KvValue& b, bool subtract)
{
    if (a.isInteger() && b.isInteger()) {
        int32_t r;
        const bool overflow = subtract ? __builtin_sub_overflow(a.getIntegerValue(), b.getIntegerValue(), &r)
                                       : __builtin_add_overflow(a.getIntegerValue(), b.getIntegerValue(), &r);
        if (!overflow)
            return KvValue(r);
    }
    const double sign = subtract ? -1.0 : 1.0;
    const KvUnitType ua = a.isInteger() ? KU_NUMBER : a.getUnitType();
    const KvUnitType ub = b.isInteger() ? KU_NUMBER : b.getUnitType();
    if (ua == ub)
        return KvValue(a.getRealValue(KU_NONE) + sign * b.getRealValue(KU_NONE), ua);
    const KvUnitType canon = kvCanonicalUnit(ua);
    return KvValue(canonicalAmount(a) + sign * canonicalAmount(b), canon);
}

// Scales a number or every term of a sum by a plain factor.
KvValue scale(const KvValue& v, double factor)
{
    // One item that cannot be scaled makes the whole result null instead of leaving an array half
    // scaled.
    if (v.isArray()) {
        std::vector<KvValue> terms;
        for (int32_t i = 0; i < v.getArraySize(); ++i) {
            KvValue t = scale(v.getArrayItem(i), factor);
            if (t.isNull())
                return KvValue();
            terms.push_back(t);
        }
        return KvValue::makeArray(std::move(terms));
    }
    if (!v.isNumeric())
        return KvValue();
    // A scaled integer comes back as a plain double even when the result is whole.
    return KvValue(v.getRealValue(KU_NONE) * factor, v.isInteger() ? KU_NUMBER : v.getUnitType());
}

// For amounts that went through a unit conversion and carry its rounding. The tolerance is
// relative, about 1e-10 for amounts near 100. The first test also covers two equal infinities,
// whose difference would be NaN.
bool approxEqual(double a, double b)
{
    if (a == b)
        return true;
    const double scaleAB = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= scaleAB * 1e-12;
}

} // namespace

// Initialized at compile time, so initializers of other static objects can already use it. Lookups
// that find nothing return a reference to it.
constinit const KvValue KvValue::NULL_VALUE{};

KvValue::KvValue(int32_t integer) noexcept : m_type(KV_INTEGER), m_unit(KU_NUMBER) { m_int = integer; }

KvValue::KvValue(double number, KvUnitType unit) noexcept : m_type(KV_NUMBER), m_unit(unit)
{
    // These three are not units of an amount: KU_LITERAL marks strings and KU_COLOR colors. The
    // number is stored as a plain one instead.
    if (unit == KU_NONE || unit == KU_LITERAL || unit == KU_COLOR)
        m_unit = KU_NUMBER;
    m_real = number;
}

KvValue::KvValue(KvLength length) noexcept : m_type(KV_NUMBER), m_unit(KU_PT)
{
    // The length is kept in points whatever unit it came in, and goes through the shortest text so
    // that 12.3f becomes 12.3.
    m_real = floatToDouble(length.toPoints());
}

KvValue::KvValue(KvName name) noexcept : m_type(KV_NAME) { m_int = name.getCode(); }

KvValue::KvValue(KvNameEnum name) noexcept : KvValue(KvName(name)) {}

KvValue::KvValue(const UnicodeString& text) : m_type(KV_STRING)
{
    m_int = 0;
    m_payload = new KvTextPayload(text);
}

KvValue::KvValue(const KvColor& color) : m_type(KV_COLOR), m_unit(KU_COLOR)
{
    m_int = 0;
    m_payload = new KvColorPayload(color);
}

KvValue::KvValue(bool flag) noexcept : m_type(KV_BOOLEAN) { m_int = flag ? 1 : 0; }

KvValue::KvValue(KvRCObject* object) noexcept
{
    // A null pointer gives a default value rather than an object value without an object.
    if (!object)
        return;
    m_type = KV_OBJECT;
    m_int = 0;
    m_payload = object;
}

KvValue::KvValue(KvNamedValueMap* items) : m_type(KV_COMPOUND)
{
    m_int = 0;
    // A compound value always gets a map, so the methods below use the payload after checking the
    // type alone.
    m_payload = items ? items : new KvNamedValueMap();
}

KvValue::KvValue(std::vector<KvValue> items) : m_type(KV_ARRAY)
{
    m_int = 0;
    m_payload = new KvArrayPayload(std::move(items));
}

KvValue KvValue::makeString(const UnicodeString& text, bool literal)
{
    KvValue v(text);
    if (literal)
        v.m_unit = KU_LITERAL;
    return v;
}

KvValue KvValue::makeUnparsed(const UnicodeString& text)
{
    KvValue v(text);
    v.m_type = KV_UNPARSED;
    return v;
}

KvValue KvValue::makeUri(const UnicodeString& uri)
{
    // The URI goes in without quotes, and getUriValue takes the wrapping off again. White space at
    // its ends or a pair of quotes around it would therefore be lost on the way back.
    return makeUnparsed(UnicodeString(u"url(").append(uri).append(u')'));
}

KvValue KvValue::makeCompound()
{
    return KvValue(static_cast<KvNamedValueMap*>(nullptr));
}

// The unit is set after construction and the written text is kept beside the amount. toString
// gives that text back and == compares it, while getRealValue answers NaN and getIntegerValue 0.
KvValue KvValue::makeUnknownUnit(double v, const UnicodeString& text)
{
    KvValue r(v, KU_NUMBER);
    r.m_unit = KU_UNKNOWN;
    r.m_payload = new KvTextPayload(text);
    return r;
}

bool KvValue::isUriString() const
{
    if (!isText())
        return false;
    UnicodeString t(static_cast<const KvTextPayload*>(m_payload.get())->text);
    t.trim();
    // Five characters is the shortest form, "url()". The length is checked first so that the
    // closing parenthesis cannot be missing.
    return t.length() >= 5 && t.endsWith(u")") && equalsIgnoreCaseAscii(UnicodeString(t, 0, 4), u"url(");
}

// Not the opposite of isFalse: null, 5pt, NaN or the text "maybe" are neither true nor false. NaN
// needs its own test here because it differs from 0.0.
bool KvValue::isTrue() const
{
    switch (m_type) {
    case KV_BOOLEAN:
        return m_int != 0;
    case KV_INTEGER:
        return m_int != 0;
    case KV_NUMBER:
        return m_unit == KU_NUMBER && m_real != 0.0 && !std::isnan(m_real);
    case KV_NAME:
    case KV_STRING:
    case KV_UNPARSED: {
        const UnicodeString t = getStringValue();
        return equalsIgnoreCaseAscii(t, u"true") || equalsIgnoreCaseAscii(t, u"yes");
    }
    default:
        return false;
    }
}

bool KvValue::isFalse() const
{
    switch (m_type) {
    case KV_BOOLEAN:
        return m_int == 0;
    case KV_INTEGER:
        return m_int == 0;
    case KV_NUMBER:
        return m_unit == KU_NUMBER && m_real == 0.0;
    case KV_NAME:
    case KV_STRING:
    case KV_UNPARSED: {
        const UnicodeString t = getStringValue();
        return equalsIgnoreCaseAscii(t, u"false") || equalsIgnoreCaseAscii(t, u"no");
    }
    default:
        return false;
    }
}

// KU_NONE asks for the amount as stored, in whatever unit it has. A percentage asked for as
// KU_NUMBER gives its fraction, 0.5 for 50%. Otherwise a unit converts only to another with the
// same canonical unit, and NaN stands for everything else.
double KvValue::getRealValue(KvUnitType unit) const noexcept
{
    if (m_type == KV_INTEGER)
        return (unit == KU_NONE || unit == KU_NUMBER) ? static_cast<double>(m_int) : kNaN;
    if (m_type != KV_NUMBER || m_unit == KU_UNKNOWN)
        return kNaN;
    if (unit == KU_NONE || unit == m_unit)
        return m_real;
    if (unit == KU_NUMBER)
        return m_unit == KU_PERCENT ? m_real / 100.0 : kNaN;
    const NumClass mine = classOf(*this);
    // Goes up to the canonical unit with the value's own factor and down again with that of the
    // target.
    if (hasFactor(mine) && kvCanonicalUnit(unit) == kvCanonicalUnit(m_unit))
        return m_real * kvUnitFactor(m_unit) / kvUnitFactor(unit);
    return kNaN;
}

int32_t KvValue::getIntegerValue() const noexcept
{
    switch (m_type) {
    case KV_INTEGER:
        return m_int;
    case KV_BOOLEAN:
        return m_int;
    case KV_NUMBER: {
        if (m_unit == KU_UNKNOWN || std::isnan(m_real))
            return 0;
        // Cuts toward zero and ignores the unit, so -2.7pt gives -2. The limits must be tested
        // before the cast, as casting a double outside the int32_t range is undefined; 3e9 gives
        // INT32_MAX.
        const double t = std::trunc(m_real);
        if (t >= static_cast<double>(INT32_MAX))
            return INT32_MAX;
        if (t <= static_cast<double>(INT32_MIN))
            return INT32_MIN;
        return static_cast<int32_t>(t);
    }
    default:
        return 0;
    }
}

KvName KvValue::getNameValue() const
{
    if (m_type == KV_NAME)
        return KvName::fromCode(m_int);
    if (isText()) {
        const UnicodeString& t = static_cast<const KvTextPayload*>(m_payload.get())->text;
        return t.isEmpty() ? KvName() : KvName(t);
    }
    return KvName();
}

UnicodeString KvValue::getStringValue() const
{
    if (isText())
        return static_cast<const KvTextPayload*>(m_payload.get())->text;
    if (m_type == KV_NAME)
        return KvNameTable::getSharedNameString(m_int);
    return toString();
}

UnicodeString KvValue::getUriValue() const
{
    if (!isUriString())
        return getStringValue();
    UnicodeString t(static_cast<const KvTextPayload*>(m_payload.get())->text);
    t.trim();
    // Skips the four characters of "url(" and leaves out the closing parenthesis: url("a.png") has
    // 12 characters, so 7 are taken, the name with its quotes, which unquoteUri then removes.
    return KvUtil::unquoteUri(UnicodeString(t, 4, t.length() - 5));
}

KvColor KvValue::getColorValue() const
{
    switch (m_type) {
    case KV_COLOR:
        return static_cast<const KvColorPayload*>(m_payload.get())->color;
    case KV_NAME:
        return KvColor(KvName::fromCode(m_int));
    case KV_STRING:
    case KV_UNPARSED: {
        // Text is parsed anew on each call, with nothing cached; text that is no color gives the
        // default color.
        const KvValue c = KvParser::parseColor(static_cast<const KvTextPayload*>(m_payload.get())->text);
        return c.isColor() ? c.getColorValue() : KvColor();
    }
    default:
        return KvColor();
    }
}

KvLength KvValue::getLengthValue() const noexcept
{
    // Percentages and deferred sums end up here as well, so they have to be resolved with sumItem
    // first.
    if (!isLength())
        return KvLength::autoLength();
    return KvLength(m_real, m_unit);
}

KvRCObject* KvValue::getRCObject() const noexcept
{
    return m_type == KV_OBJECT ? m_payload.get() : nullptr;
}

// Copy on write: a map that other values share is cloned before it is changed. The value must be a
// compound. The clone's temporary pointer lives until the end of the statement, when m_payload
// already holds the new map.
KvNamedValueMap* KvValue::mutableMap()
{
    auto* map = static_cast<KvNamedValueMap*>(m_payload.get());
    if (map->getRefCount() > 1)
        m_payload = map->clone().get();
    return static_cast<KvNamedValueMap*>(m_payload.get());
}

// As mutableMap, for arrays. The copy is shallow: items with payloads of their own go on sharing
// them until they are written to.
std::vector<KvValue>* KvValue::mutableArray()
{
    auto* arr = static_cast<KvArrayPayload*>(m_payload.get());
    if (arr->getRefCount() > 1)
        m_payload = new KvArrayPayload(arr->items);
    return &static_cast<KvArrayPayload*>(m_payload.get())->items;
}

void KvValue::setNamedItem(KvName name, const KvValue& item)
{
    // A plain value turns into a compound and moves under the null name: 5pt given an item x
    // becomes {.:5pt;x:...}. A null value leaves no such entry. The new map has a single owner, so
    // it is written without detaching.
    if (m_type != KV_COMPOUND) {
        KvValue old = std::move(*this);
        *this = makeCompound();
        if (!old.isNull())
            static_cast<KvNamedValueMap*>(m_payload.get())->setNamedItem(KvName(), old);
    }
    mutableMap()->setNamedItem(name, item);
}

// The reference points into the map or at NULL_VALUE. Changing this value can move or free the
// entry, so copy the item before writing.
const KvValue& KvValue::getNamedItem(KvName name) const noexcept
{
    if (m_type != KV_COMPOUND)
        return NULL_VALUE;
    return static_cast<const KvNamedValueMap*>(m_payload.get())->getNamedItemFast(name);
}

bool KvValue::hasNamedItem(KvName name) const noexcept
{
    return m_type == KV_COMPOUND && static_cast<const KvNamedValueMap*>(m_payload.get())->hasNamedItem(name);
}

bool KvValue::removeNamedItem(KvName name)
{
    // Asking first avoids cloning a shared map when there is nothing to remove.
    if (!hasNamedItem(name))
        return false;
    return mutableMap()->removeNamedItem(name);
}

int32_t KvValue::getNamedItemCount() const noexcept
{
    return m_type == KV_COMPOUND ? static_cast<const KvNamedValueMap*>(m_payload.get())->getLength() : 0;
}

KvNamedValueMap* KvValue::getNamedValueMap() const noexcept
{
    // Handed out without detaching: a change made through this pointer shows in the other values
    // that share the map.
    return m_type == KV_COMPOUND ? static_cast<KvNamedValueMap*>(m_payload.get()) : nullptr;
}

int32_t KvValue::getArraySize() const noexcept
{
    if (m_type != KV_ARRAY)
        return 0;
    return static_cast<int32_t>(static_cast<const KvArrayPayload*>(m_payload.get())->items.size());
}

const KvValue& KvValue::getArrayItem(int32_t index) const noexcept
{
    // For anything but an array the size is 0, so each index ends here and the cast below sees
    // real arrays only.
    if (index < 0 || index >= getArraySize())
        return NULL_VALUE;
    return static_cast<const KvArrayPayload*>(m_payload.get())->items[static_cast<size_t>(index)];
}

void KvValue::appendArrayItem(const KvValue& item)
{
    // A plain value becomes the first item: 5pt with 6pt appended gives an array of both. A null
    // value starts an empty array.
    if (m_type != KV_ARRAY) {
        KvValue old = std::move(*this);
        *this = makeArray();
        if (!old.isNull())
            static_cast<KvArrayPayload*>(m_payload.get())->items.push_back(old);
    }
    mutableArray()->push_back(item);
}

// Resolves the percentages of a value against base: 50% + 10pt with a base of 200pt is 100pt +
// 10pt, so 110pt. A value without percentages or array is returned as it is, and base is not
// looked at. A base that is not numeric, or terms that do not add up to a value, give null.
KvValue KvValue::sumItem(const KvValue& base) const
{
    if (!isPercentage() && !isArray())
        return *this;
    if (!base.isNumeric())
        return KvValue();
    const auto resolve = [&](const KvValue& term) -> KvValue {
        if (term.isPercentage())
            return base * KvValue(term.getRealValue(KU_NUMBER), KU_NUMBER);
        // Terms that are not percentages pass unchanged; whether they fit the others shows in the
        // addition below.
        return term;
    };
    if (isPercentage())
        return resolve(*this).normalizeUnit();
    KvValue sum;
    for (int32_t i = 0; i < getArraySize(); ++i) {
        const KvValue term = resolve(getArrayItem(i));
        if (!term.isNumeric())
            return KvValue();
        sum = sum.isNull() ? term : sum + term;
        if (sum.isNull())
            return KvValue();
    }
    return sum.normalizeUnit();
}

KvValue KvValue::normalizeUnit() const
{
    switch (m_type) {
    case KV_NUMBER: {
        if (!hasFactor(classOf(*this)))
            return *this;
        const KvUnitType canon = kvCanonicalUnit(m_unit);
        // An amount already in the canonical unit is returned as it is, without another
        // multiplication.
        if (canon == m_unit)
            return *this;
        return KvValue(m_real * kvUnitFactor(m_unit), canon);
    }
    case KV_ARRAY: {
        std::vector<KvValue> items;
        items.reserve(static_cast<size_t>(getArraySize()));
        for (int32_t i = 0; i < getArraySize(); ++i)
            items.push_back(getArrayItem(i).normalizeUnit());
        return KvValue(std::move(items));
    }
    case KV_COMPOUND: {
        KvPtr<KvNamedValueMap> copy(new KvNamedValueMap());
        // The source entries come in code order, so each insert takes the append path of
        // setNamedItem.
        for (const auto& e : *getNamedValueMap())
            copy->setNamedItem(e.name, e.value.normalizeUnit());
        return KvValue(copy.get());
    }
    default:
        return *this;
    }
}

KvValue KvValue::operator-() const
{
    if (m_type == KV_INTEGER) {
        // The lowest int32_t has no positive counterpart, so its negation becomes the double
        // 2147483648.
        if (m_int == INT32_MIN)
            return KvValue(-static_cast<double>(m_int), KU_NUMBER);
        return KvValue(-m_int);
    }
    if (isNumeric() || isSum(*this))
        return scale(*this, -1.0);
    return KvValue();
}

namespace {

KvValue add(const KvValue& a, const KvValue& b, bool subtract)
{
    // Operands of one class are added directly. Otherwise both must be sum terms or sums, so 50% +
    // 10pt is deferred, while 3 + 10pt gives null.
    const NumClass ca = classOf(a);
    const NumClass cb = classOf(b);
    if (ca != NumClass::None && ca == cb)
        return addSameClass(a, b, subtract);
    // A percentage and a length, or a sum: the deferred sum of the terms.
    std::vector<KvValue> terms;
    if (!sumTerms(a, terms))
        return KvValue();
    const size_t first = terms.size();
    if (!sumTerms(b, terms))
        return KvValue();
    // Turns subtraction into addition by negating just the terms of b, which begin at first: 50% -
    // (10% + 5pt) becomes 50%, -10%, -5pt and then 40% and -5pt.
    if (subtract)
        for (size_t i = first; i < terms.size(); ++i)
            terms[i] = -terms[i];
    return makeSum(terms);
}

} // namespace

KvValue& KvValue::operator+=(const KvValue& v)
{
    *this = add(*this, v, false);
    return *this;
}

KvValue& KvValue::operator-=(const KvValue& v)
{
    *this = add(*this, v, true);
    return *this;
}

KvValue& KvValue::operator*=(const KvValue& v)
{
    const NumClass ca = classOf(*this);
    const NumClass cb = classOf(v);
    // The order of the cases decides the meaning. A plain factor is tried before the percentage
    // rule, so 3 * 50% is 150% and not 1.5, whereas 50% * 20pt takes the fraction and gives 10pt.
    // Two lengths match no case and give null. An integer product that overflows goes on as a
    // double.
    if (ca == NumClass::Plain && cb == NumClass::Plain) {
        if (isInteger() && v.isInteger()) {
            int32_t r;
            if (!__builtin_mul_overflow(m_int, v.m_int, &r))
                return *this = KvValue(r);
        }
        return *this = KvValue(getRealValue(KU_NONE) * v.getRealValue(KU_NONE), KU_NUMBER);
    }
    if (cb == NumClass::Plain && (ca != NumClass::None || isSum(*this)))
        return *this = scale(*this, v.getRealValue(KU_NONE));
    if (ca == NumClass::Plain && (cb != NumClass::None || isSum(v)))
        return *this = scale(v, getRealValue(KU_NONE));
    // A percentage of a number: the number scaled by the fraction.
    if (ca == NumClass::Percent && (cb != NumClass::None || isSum(v)))
        return *this = scale(v, getRealValue(KU_NUMBER));
    if (cb == NumClass::Percent && (ca != NumClass::None || isSum(*this)))
        return *this = scale(*this, v.getRealValue(KU_NUMBER));
    return *this = KvValue();
}

KvValue& KvValue::operator/=(const KvValue& v)
{
    const NumClass ca = classOf(*this);
    const NumClass cb = classOf(v);
    if (cb == NumClass::None)
        return *this = KvValue();
    const double divisor = cb == NumClass::Plain ? v.getRealValue(KU_NONE) : canonicalAmount(v);
    // Division by zero gives null, not infinity. The integer division further down relies on this
    // test for a divisor that is not 0.
    if (divisor == 0.0 || std::isnan(divisor))
        return *this = KvValue();
    if (cb == NumClass::Plain) {
        // Integers stay integers only when the division is exact: 6 / 2 is 3, but 7 / 2 is 3.5.
        // The test for -1 must come before the remainder, because INT32_MIN % -1 overflows; such
        // divisions are done in doubles.
        if (isInteger() && v.isInteger() && v.m_int != -1 && m_int % v.m_int == 0)
            return *this = KvValue(m_int / v.m_int);
        if (ca == NumClass::Plain)
            return *this = KvValue(getRealValue(KU_NONE) / divisor, KU_NUMBER);
        if (ca != NumClass::None || isSum(*this))
            return *this = scale(*this, 1.0 / divisor);
        return *this = KvValue();
    }
    // Two numbers of one class: their ratio.
    if (ca == cb)
        return *this = KvValue(canonicalAmount(*this) / divisor, KU_NUMBER);
    return *this = KvValue();
}

KvValue& KvValue::operator%=(const KvValue& v)
{
    const NumClass ca = classOf(*this);
    const NumClass cb = classOf(v);
    // The divisor has to be plain or of the same class as the left side. Sums have no class, so
    // they give null.
    if (ca == NumClass::None || (cb != NumClass::Plain && cb != ca))
        return *this = KvValue();
    if (isInteger() && v.isInteger()) {
        if (v.m_int == 0)
            return *this = KvValue();
        // Any integer leaves 0 here, and the early answer avoids the overflow of INT32_MIN % -1.
        if (v.m_int == -1)
            return *this = KvValue(0);
        return *this = KvValue(m_int % v.m_int);
    }
    if (cb == NumClass::Plain) {
        const double d = v.getRealValue(KU_NONE);
        if (d == 0.0 || std::isnan(d))
            return *this = KvValue();
        // A plain divisor works on the amount and keeps the unit: 7pt % 2 is 1pt. The sign follows
        // the left side, so -7pt % 2 is -1pt.
        return *this = KvValue(std::fmod(getRealValue(KU_NONE), d), isInteger() ? KU_NUMBER : m_unit);
    }
    const double d = canonicalAmount(v);
    if (d == 0.0 || std::isnan(d))
        return *this = KvValue();
    // Equal units need no conversion and keep their unit; mixed ones give a result in the
    // canonical unit.
    if (m_unit == v.m_unit)
        return *this = KvValue(std::fmod(m_real, v.m_real), m_unit);
    return *this = KvValue(std::fmod(canonicalAmount(*this), d), kvCanonicalUnit(m_unit));
}

namespace {

template <class F>
KvValue mapNumber(const KvValue& v, F f)
{
    // Integers are already whole and pass unchanged, so abs has to deal with them before it comes
    // here. Other numbers keep their unit: the ceiling of 2.3pt is 3pt.
    if (v.isInteger())
        return v;
    if (!v.isNumeric())
        return KvValue();
    return KvValue(f(v.getRealValue(KU_NONE)), v.getUnitType());
}

} // namespace

KvValue KvValue::abs() const
{
    if (m_type == KV_INTEGER && m_int != INT32_MIN)
        return KvValue(m_int < 0 ? -m_int : m_int);
    // INT32_MIN does not fit as a positive integer and becomes a double.
    if (m_type == KV_INTEGER)
        return KvValue(-static_cast<double>(m_int), KU_NUMBER);
    return mapNumber(*this, [](double x) { return std::fabs(x); });
}

KvValue KvValue::ceiling() const
{
    return mapNumber(*this, [](double x) { return std::ceil(x); });
}

KvValue KvValue::floor() const
{
    return mapNumber(*this, [](double x) { return std::floor(x); });
}

KvValue KvValue::round() const
{
    // Halves go up, toward positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round
    // would give -3.
    return mapNumber(*this, [](double x) { return std::floor(x + 0.5); });
}

bool operator==(const KvValue& a, const KvValue& b)
{
    const NumClass ca = classOf(a);
    // When either side is numeric the class decides first, so 0pt and plain 0 differ. The integer
    // 3 equals the number 3.0. Amounts in the same unit are compared exactly; only converted ones
    // get the tolerance.
    if (ca != NumClass::None || classOf(b) != NumClass::None) {
        if (ca != classOf(b))
            return false;
        if (a.isInteger() && b.isInteger())
            return a.m_int == b.m_int;
        if (a.getUnitType() == b.getUnitType() || a.isInteger() || b.isInteger())
            return a.getRealValue(KU_NONE) == b.getRealValue(KU_NONE);
        return approxEqual(canonicalAmount(a), canonicalAmount(b));
    }
    // A string and an unparsed text differ even when their characters are the same.
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case KV_NULL:
        return true;
    case KV_NAME:
    case KV_BOOLEAN:
        return a.m_int == b.m_int;
    case KV_NUMBER: // unknown units
        return a.toString() == b.toString();
    case KV_STRING:
    case KV_UNPARSED:
        return static_cast<const KvTextPayload*>(a.m_payload.get())->text ==
               static_cast<const KvTextPayload*>(b.m_payload.get())->text;
    case KV_COLOR:
        return a.getColorValue() == b.getColorValue();
    case KV_COMPOUND:
        return *a.getNamedValueMap() == *b.getNamedValueMap();
    case KV_ARRAY: {
        if (a.getArraySize() != b.getArraySize())
            return false;
        for (int32_t i = 0; i < a.getArraySize(); ++i)
            if (a.getArrayItem(i) != b.getArrayItem(i))
                return false;
        return true;
    }
    case KV_OBJECT:
        // Objects are equal only when they are the same object; their contents are not compared.
        return a.m_payload.get() == b.m_payload.get();
    default:
        return false;
    }
}

bool operator<(const KvValue& a, const KvValue& b)
{
    const NumClass ca = classOf(a);
    if (ca != NumClass::None) {
        // Operands of different classes have no order: neither is less than the other, though they
        // are not equal. Sorting therefore needs values of one class, or just texts and names.
        if (ca != classOf(b))
            return false;
        if (a.getUnitType() == b.getUnitType() || a.isInteger() || b.isInteger())
            return a.getRealValue(KU_NONE) < b.getRealValue(KU_NONE);
        return canonicalAmount(a) < canonicalAmount(b);
    }
    if ((a.isText() || a.isName()) && (b.isText() || b.isName()))
        return a.getStringValue() < b.getStringValue();
    return false;
}

UnicodeString KvValue::toString(bool quoteStrings) const
{
    UnicodeString out;
    switch (m_type) {
    case KV_NULL:
        return out;
    case KV_INTEGER:
        return out.append(UnicodeString::fromUTF8(std::to_string(m_int)));
    case KV_NUMBER:
        // An unknown unit has no suffix to print, so the text it was written as is used.
        if (m_unit == KU_UNKNOWN && m_payload)
            return static_cast<const KvTextPayload*>(m_payload.get())->text;
        appendNumber(out, m_real, m_unit == KU_NUMBER);
        return out.append(kvUnitSuffix(m_unit));
    case KV_NAME:
        return KvNameTable::getSharedNameString(m_int);
    case KV_STRING: {
        const UnicodeString& t = static_cast<const KvTextPayload*>(m_payload.get())->text;
        if (!quoteStrings)
            return t;
        // Text with an apostrophe gets double quotes and other text single ones.
        const char16_t q = t.indexOf(u'\'') >= 0 ? u'"' : u'\'';
        return out.append(q).append(t).append(q);
    }
    case KV_UNPARSED:
        return static_cast<const KvTextPayload*>(m_payload.get())->text;
    case KV_COLOR:
        return getColorValue().toString();
    case KV_COMPOUND: {
        out.append(u'{');
        bool first = true;
        for (const auto& e : *getNamedValueMap()) {
            if (!first)
                out.append(u';');
            first = false;
            // The plain item goes under ".", as the area tree's compound attributes write it.
            if (e.name.isNull())
                out.append(u'.');
            else
                out.append(KvNameTable::getSharedNameString(e.name.getCode()));
            // Strings inside a compound are quoted whatever quoteStrings says.
            out.append(u':').append(e.value.toString(true));
        }
        return out.append(u'}');
    }
    case KV_ARRAY: {
        const bool sum = isSum(*this);
        for (int32_t i = 0; i < getArraySize(); ++i) {
            const KvValue& item = getArrayItem(i);
            if (sum && i > 0) {
                // The sign of a later term turns into the operator: 50% and -10pt print as "50% -
                // 10pt". The first term keeps its own sign.
                const bool negative = item.getRealValue(KU_NONE) < 0;
                out.append(negative ? u" - " : u" + ");
                out.append((negative ? -item : item).toString());
                continue;
            }
            if (i > 0)
                out.append(u' ');
            out.append(item.toString(quoteStrings));
        }
        return out;
    }
    case KV_BOOLEAN:
        return UnicodeString(m_int ? u"true" : u"false");
    case KV_OBJECT:
    default:
        return out;
    }
}

// KvNamedValueMap

KvNamedValueMap::KvNamedValueMap(std::initializer_list<Entry> entries)
{
    // Inserting one by one lets the list come in any order; for a name given twice the last value
    // stays.
    for (const Entry& e : entries)
        setNamedItem(e.name, e.value);
}

KvPtr<KvNamedValueMap> KvNamedValueMap::clone() const
{
    KvPtr<KvNamedValueMap> copy(new KvNamedValueMap());
    // Copies the entries but not what they point to; payloads stay shared between both maps.
    copy->m_entries = m_entries;
    return copy;
}

std::vector<KvNamedValueMap::Entry>::iterator KvNamedValueMap::lowerBound(KvName name)
{
    // Searches by code, the order that setNamedItem keeps the entries in and that findEntry and ==
    // depend on.
    return std::lower_bound(m_entries.begin(), m_entries.end(), name,
                            [](const Entry& e, KvName n) { return e.name.getCode() < n.getCode(); });
}

namespace {

// The entry of the name, or null. Every property read asks a map or two: the halving picks
// its half without a branch to mispredict.
const KvNamedValueMap::Entry* findEntry(const KvNamedValueMap::Entry* base, size_t n, KvName name) noexcept
{
    // The loop below ends by reading base, which an empty map does not have.
    if (n == 0)
        return nullptr;
    const int32_t code = name.getCode();
    // The entry, if there is one, stays within the n entries from base. For code 5 in {2, 5, 9}:
    // half is 1, base moves to 5 and n is 2; then 9 is too large, base stays and n is 1. The last
    // step checks for an exact match.
    while (n > 1) {
        const size_t half = n / 2;
        base = base[half].name.getCode() <= code ? base + half : base;
        n -= half;
    }
    return base->name.getCode() == code ? base : nullptr;
}

} // namespace

const KvValue& KvNamedValueMap::getNamedItemFast(KvName name) const noexcept
{
    const Entry* e = findEntry(m_entries.data(), m_entries.size(), name);
    return e ? e->value : KvValue::NULL_VALUE;
}

bool KvNamedValueMap::hasNamedItem(KvName name) const noexcept
{
    return findEntry(m_entries.data(), m_entries.size(), name) != nullptr;
}

void KvNamedValueMap::setNamedItem(KvName name, const KvValue& value)
{
    // Names met at run time get rising codes, so most inserts append.
    if (m_entries.empty() || m_entries.back().name.getCode() < name.getCode()) {
        m_entries.push_back(Entry{name, value});
        return;
    }
    const auto it = lowerBound(name);
    if (it != m_entries.end() && it->name == name) {
        it->value = value;
        return;
    }
    // An entry is a code and a counted pointer, with no pointer into itself: the entries
    // after the new one move up one slot as bytes, with no count changed on the way, where
    // moving them one by one costs most of a property evaluation's inserts.
    const size_t at = static_cast<size_t>(it - m_entries.begin());
    // Built before the vector grows, because value may refer to an item of this same map, which
    // growing could move away.
    Entry entry{name, value};
    m_entries.emplace_back();
    Entry* slots = m_entries.data();
    const size_t last = m_entries.size() - 1;
    // Ends the life of the empty entry just added, leaving raw space for the move. With four
    // entries and an insert at 1, last is 4 and entries 1 to 3 move to 2 to 4. Slot 1 then holds
    // stale bytes of a moved entry, so it must be constructed over: assigning to it or destroying
    // it would release a reference that now belongs to slot 2. Nothing may return or throw before
    // that is done.
    slots[last].~Entry();
    std::memmove(static_cast<void*>(slots + at + 1), static_cast<const void*>(slots + at), (last - at) * sizeof(Entry));
    ::new (static_cast<void*>(slots + at)) Entry(std::move(entry));
}

bool KvNamedValueMap::removeNamedItem(KvName name)
{
    const auto it = lowerBound(name);
    if (it == m_entries.end() || it->name != name)
        return false;
    m_entries.erase(it);
    return true;
}

bool operator==(const KvNamedValueMap& a, const KvNamedValueMap& b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    // Both maps are in code order with each name once, so equal maps match index by index,
    // whatever order their items were set in.
    for (size_t i = 0; i < a.m_entries.size(); ++i)
        if (a.m_entries[i].name != b.m_entries[i].name || a.m_entries[i].value != b.m_entries[i].value)
            return false;
    return true;
}
