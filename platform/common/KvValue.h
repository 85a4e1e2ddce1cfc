// The generic value of every property, trait and option: null, integer, number with a unit,
// name, string, unparsed property text, colour, compound with named items, array, boolean
// and counted object reference. Values copy cheaply: large payloads are counted and shared,
// and a shared payload is copied before it is changed.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/KvColor.h"
#include "common/KvLength.h"
#include "common/KvName.h"
#include "common/KvObject.h"
#include "common/KvUnitType.h"

class KvNamedValueMap;

enum KvValueType : uint8_t {
    KV_NULL = 0,
    KV_INTEGER,   // 32-bit integer, unit KU_NUMBER
    KV_NUMBER,    // double with a unit
    KV_NAME,      // a KvName code
    KV_STRING,    // a text (unit KU_LITERAL when it was written quoted)
    KV_UNPARSED,  // property text not yet evaluated (an expression, a list, a function call)
    KV_COLOR,     // a KvColor, unit KU_COLOR
    KV_COMPOUND,  // named items; the null name is the plain item
    KV_ARRAY,     // a list of items; with numeric items, also their deferred sum
    KV_BOOLEAN,
    KV_OBJECT,    // a counted reference to an engine object
};

class KvValue {
public:
    // The null value: no value, failure.
    static const KvValue NULL_VALUE;

    constexpr KvValue() noexcept = default;
    explicit KvValue(int32_t integer) noexcept;
    // Other integer types: an integer when it fits 32 bits, else a plain number.
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, int32_t>)
    explicit KvValue(T n) noexcept
        : KvValue(std::in_range<int32_t>(n) ? KvValue(static_cast<int32_t>(n)) : KvValue(static_cast<double>(n), KU_NUMBER))
    {
    }
    // A number with a unit; KU_NONE is taken as the plain number.
    KvValue(double number, KvUnitType unit) noexcept;
    // A plain number.
    explicit KvValue(double number) noexcept : KvValue(number, KU_NUMBER) {}
    // A length in points (NaN stays NaN).
    explicit KvValue(KvLength length) noexcept;
    explicit KvValue(KvName name) noexcept;
    explicit KvValue(KvNameEnum name) noexcept;
    // A string (unquoted text); see makeString for a literal.
    explicit KvValue(const UnicodeString& text);
    explicit KvValue(const KvColor& color);
    explicit KvValue(bool flag) noexcept;
    // A counted reference (null pointer: the null value).
    explicit KvValue(KvRCObject* object) noexcept;
    template <class T>
    explicit KvValue(const KvPtr<T>& object) noexcept : KvValue(static_cast<KvRCObject*>(object.get())) {}
    // A compound over the map (shared, not copied; null pointer: an empty compound).
    explicit KvValue(KvNamedValueMap* items);
    // An array of the items.
    explicit KvValue(std::vector<KvValue> items);
    KvValue(const char*) = delete; // would silently become a boolean

    static KvValue makeInteger(int32_t n) noexcept { return KvValue(n); }
    static KvValue makeNumber(double v, KvUnitType unit = KU_NUMBER) noexcept { return KvValue(v, unit); }
    static KvValue makeLength(KvLength l) noexcept { return KvValue(l); }
    static KvValue makeName(KvName n) noexcept { return KvValue(n); }
    // literal: the text was written quoted (unit KU_LITERAL; its text is never trimmed).
    static KvValue makeString(const UnicodeString& text, bool literal = false);
    static KvValue makeUnparsed(const UnicodeString& text);
    // A URI value: the unparsed text url(uri), as the evaluator's url() function leaves it.
    static KvValue makeUri(const UnicodeString& uri);
    static KvValue makeColor(const KvColor& c) { return KvValue(c); }
    static KvValue makeBoolean(bool b) noexcept { return KvValue(b); }
    static KvValue makeCompound();
    static KvValue makeArray(std::vector<KvValue> items = {}) { return KvValue(std::move(items)); }
    // A number followed by a unit nobody knows, keeping its text ("128AES").
    static KvValue makeUnknownUnit(double v, const UnicodeString& text);

    // Kind tests.
    KvValueType getValueType() const noexcept { return m_type; }
    // KU_NUMBER for integers, KU_COLOR for colours, KU_LITERAL for quoted strings,
    // the number's unit for numbers, KU_NONE for everything else.
    KvUnitType getUnitType() const noexcept { return m_unit; }
    bool isNull() const noexcept { return m_type == KV_NULL; }
    bool isInteger() const noexcept { return m_type == KV_INTEGER; }
    // A double with a unit (not an integer).
    bool isNumber() const noexcept { return m_type == KV_NUMBER; }
    // Integer or number with a known unit.
    bool isNumeric() const noexcept { return m_type == KV_INTEGER || (m_type == KV_NUMBER && m_unit != KU_UNKNOWN); }
    // Integer or plain number.
    bool isPlainNumber() const noexcept { return m_type == KV_INTEGER || (m_type == KV_NUMBER && m_unit == KU_NUMBER); }
    // A number in an absolute length unit (pt, mm, cm, in, pc); em, ex and px are not.
    bool isLength() const noexcept { return m_type == KV_NUMBER && kvIsAbsoluteLengthUnit(m_unit); }
    bool isPercentage() const noexcept { return m_type == KV_NUMBER && m_unit == KU_PERCENT; }
    bool isAngle() const noexcept { return m_type == KV_NUMBER && kvIsAngleUnit(m_unit); }
    bool isTime() const noexcept { return m_type == KV_NUMBER && kvIsTimeUnit(m_unit); }
    bool isFrequency() const noexcept { return m_type == KV_NUMBER && kvIsFrequencyUnit(m_unit); }
    bool isResolution() const noexcept { return m_type == KV_NUMBER && kvIsResolutionUnit(m_unit); }
    bool isUnknownUnit() const noexcept { return m_type == KV_NUMBER && m_unit == KU_UNKNOWN; }
    bool isName() const noexcept { return m_type == KV_NAME; }
    bool isName(KvName n) const noexcept { return m_type == KV_NAME && m_int == n.getCode(); }
    bool isString() const noexcept { return m_type == KV_STRING; }
    bool isLiteralString() const noexcept { return m_type == KV_STRING && m_unit == KU_LITERAL; }
    bool isUnparsed() const noexcept { return m_type == KV_UNPARSED; }
    // A string or unparsed text.
    bool isText() const noexcept { return m_type == KV_STRING || m_type == KV_UNPARSED; }
    // A string or unparsed text of the form url(...).
    bool isUriString() const;
    bool isColor() const noexcept { return m_type == KV_COLOR; }
    bool isCompound() const noexcept { return m_type == KV_COMPOUND; }
    bool isArray() const noexcept { return m_type == KV_ARRAY; }
    bool isBoolean() const noexcept { return m_type == KV_BOOLEAN; }
    bool isObject() const noexcept { return m_type == KV_OBJECT; }
    // The boolean true, the names or texts "true" and "yes" (any case), a non-zero number.
    bool isTrue() const;
    // The boolean false, the names or texts "false" and "no" (any case), the number 0.
    bool isFalse() const;

    // Typed getters.
    // The number read in a unit: KU_NONE gives the number as written (50% gives 50);
    // KU_NUMBER gives plain numbers as they are and a percentage as its fraction (50% gives
    // 0.5); a unit of a class converts within the class (1in in KU_PT gives 72). NaN when
    // the value is no number or cannot be read in that unit.
    double getRealValue(KvUnitType unit = KU_NONE) const noexcept;
    // Integers as they are, numbers with a known unit truncated toward zero (clamped to
    // 32 bits), booleans as 0 or 1; 0 for everything else.
    int32_t getIntegerValue() const noexcept;
    // The name of a name value; for a string or unparsed text, the name of its text
    // (interned); the null name otherwise.
    KvName getNameValue() const;
    // The name a value holds, to bind a property name: as getNameValue.
    KvName toDRName() const { return getNameValue(); }
    // The text of strings and unparsed text, the text of names; toString() otherwise.
    UnicodeString getStringValue() const;
    // The URI of a url(...) text, unquoted; the text itself for any other text value.
    UnicodeString getUriValue() const;
    // The colour of a colour value; a colour keyword name or a colour text read as a colour;
    // the invalid colour otherwise.
    KvColor getColorValue() const;
    // The length in points of an absolute length; NaN otherwise.
    KvLength getLengthValue() const noexcept;
    bool getBooleanValue() const { return isTrue(); }
    // The object of an object value; null otherwise.
    KvRCObject* getRCObject() const noexcept;
    template <class T>
    T* getObject() const noexcept { return kvCast<T>(getRCObject()); }

    // Named items of a compound value.
    // Makes the value a compound when it is not: a non-null value becomes its plain item.
    void setNamedItem(KvName name, const KvValue& item);
    // The item, or the null value when absent or when the value is no compound.
    const KvValue& getNamedItem(KvName name) const noexcept;
    bool hasNamedItem(KvName name) const noexcept;
    bool removeNamedItem(KvName name);
    int32_t getNamedItemCount() const noexcept;
    // The map of a compound (shared: clone it before changing it); null otherwise.
    KvNamedValueMap* getNamedValueMap() const noexcept;

    // Items of an array value.
    int32_t getArraySize() const noexcept;
    // The item, or the null value outside the array.
    const KvValue& getArrayItem(int32_t index) const noexcept;
    // Makes the value an array when it is not: a non-null value becomes its first item.
    void appendArrayItem(const KvValue& item);

    // Deferred sums. A percentage, or an array of terms, resolved against a base: the
    // percentages taken of the base, all terms summed. Other values come back unchanged;
    // a term that cannot be summed gives the null value.
    KvValue sumItem(const KvValue& base) const;
    KvValue sumItem(KvLength base) const { return sumItem(KvValue(base)); }
    // Absolute lengths to points, angles to degrees, times to seconds, frequencies to hertz;
    // array terms and compound items alike. Other values come back unchanged.
    KvValue normalizeUnit() const;

    // Arithmetic of the XSL expression language. The result is the null value for operands
    // that do not combine (a name, a length times a length, em plus pt). A percentage plus an
    // absolute length gives an array of the two terms, their deferred sum; such a sum takes
    // further percentages and lengths, and scales by plain numbers. A percentage times a
    // number is that share of it (10% * 200pt is 20pt).
    KvValue operator-() const;
    KvValue& operator+=(const KvValue& v);
    KvValue& operator-=(const KvValue& v);
    KvValue& operator*=(const KvValue& v);
    KvValue& operator/=(const KvValue& v); // div
    KvValue& operator%=(const KvValue& v); // mod: the remainder with the sign of the dividend
    friend KvValue operator+(KvValue a, const KvValue& b) { a += b; return a; }
    friend KvValue operator-(KvValue a, const KvValue& b) { a -= b; return a; }
    friend KvValue operator*(KvValue a, const KvValue& b) { a *= b; return a; }
    friend KvValue operator/(KvValue a, const KvValue& b) { a /= b; return a; }
    friend KvValue operator%(KvValue a, const KvValue& b) { a %= b; return a; }
    // The XSL functions abs, ceiling, floor and round (halves round up); numbers keep their
    // unit; the null value for anything that is no number.
    KvValue abs() const;
    KvValue ceiling() const;
    KvValue floor() const;
    KvValue round() const;

    // Equality: numbers compare by amount across units of a class (1in == 72pt, integer 2 ==
    // 2.0); every other kind by kind and content; objects by identity.
    friend bool operator==(const KvValue& a, const KvValue& b);
    friend bool operator!=(const KvValue& a, const KvValue& b) { return !(a == b); }
    // Order of numbers of one class (and of strings and names by text); false when the two
    // do not compare.
    friend bool operator<(const KvValue& a, const KvValue& b);
    friend bool operator>(const KvValue& a, const KvValue& b) { return b < a; }

    // Property text: numbers with their unit ("12pt", "50%", "1.5"), names and strings as
    // their text, colours as KvColor::toString, compounds as "{name:item;...}" (the plain
    // item under the name "."), arrays of numbers as their sum ("10% + 2pt"), other arrays
    // as their items separated by spaces, booleans as true or false; null as the empty text.
    // With quoteStrings, strings (also inside compounds) are written quoted, so that
    // KvParser::parse reads every kind back to an equal value.
    UnicodeString toString(bool quoteStrings = false) const;

private:
    KvNamedValueMap* mutableMap();
    std::vector<KvValue>* mutableArray();

    KvValueType m_type = KV_NULL;
    KvUnitType m_unit = KU_NONE;
    union {
        int32_t m_int;   // integer, name code, boolean
        double m_real = 0.0;
    };
    KvPtr<KvRCObject> m_payload; // text, colour, map, array or referenced object
};

// A counted map from name code to value, kept in ascending order of the codes.
class KvNamedValueMap : public KvRCObject {
    KV_DECLARE_TYPE(KvNamedValueMap, KvRCObject, 0x4b564e4du)

public:
    struct Entry {
        KvName name;
        KvValue value;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    KvNamedValueMap() = default;
    KvNamedValueMap(std::initializer_list<Entry> entries);

    // A new map with the same entries.
    KvPtr<KvNamedValueMap> clone() const;

    // The value, or the null value when absent.
    KvValue getNamedItem(KvName name) const { return getNamedItemFast(name); }
    // The stored value by reference, valid until the map changes; NULL_VALUE when absent.
    const KvValue& getNamedItemFast(KvName name) const noexcept;
    bool hasNamedItem(KvName name) const noexcept;
    void setNamedItem(KvName name, const KvValue& value);
    bool removeNamedItem(KvName name);
    void clear() noexcept { m_entries.clear(); }
    // Room for this many entries in all, so that filling the map grows it at most once more.
    void reserve(int32_t count) { m_entries.reserve(count > 0 ? static_cast<size_t>(count) : 0); }

    int32_t getLength() const noexcept { return static_cast<int32_t>(m_entries.size()); }
    bool isEmpty() const noexcept { return m_entries.empty(); }
    const Entry& getEntry(int32_t index) const { return m_entries[static_cast<size_t>(index)]; }

    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }

    friend bool operator==(const KvNamedValueMap& a, const KvNamedValueMap& b);

private:
    std::vector<Entry>::iterator lowerBound(KvName name);
    std::vector<Entry> m_entries;
};

// Walks a map in ascending name order: while (it.next()) { it.getName(); it.getValue(); }
class KvNamedValueMapIterator {
public:
    explicit KvNamedValueMapIterator(const KvNamedValueMap* map) noexcept : m_map(map) {}
    bool next() noexcept
    {
        if (!m_map || m_index + 1 >= m_map->getLength())
            return false;
        ++m_index;
        return true;
    }
    KvName getName() const { return m_map->getEntry(m_index).name; }
    const KvValue& getValue() const { return m_map->getEntry(m_index).value; }

private:
    const KvNamedValueMap* m_map;
    int32_t m_index = -1;
};
