// The static property table: rows generated from properties/PropertyTable.tsv, completed once
// at library load (trait and group names interned, initial values parsed, keyword lists made).
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "common/KvNameEnum.h"
#include "common/KvNameListInstance.h"
#include "common/KvParser.h"
#include "common/KvValue.h"
#include "properties/FPName.h"
#include "properties/PantoneColor.h"
#include "properties/PropertyDefinition.h"

namespace DroEngine {

namespace {

struct PropertyRowData {
    KvNameEnum localName;
    KvNameEnum prefix;
    const char* initialValue;
    const char* keywords;
    uint32_t flags;
    uint8_t traitMapping; // index into kTraitMappingTexts
    uint8_t group;        // index into kGroupTexts
};

#include "properties/PropertyTable.inc"

static_assert(kPropertyRowCount == kPropertyTableSize, "the data file and kPropertyTableSize disagree");

using RowArray = PropertyRowArray;

// Everything but the interned trait and group names is known at compile time.
consteval RowArray makeRows()
{
    RowArray rows{};
    for (int32_t i = 0; i < kPropertyTableSize; ++i) {
        const PropertyRowData& d = kPropertyRows[i];
        rows[i] = PropertyDefinition{d.localName, d.prefix, d.initialValue, d.keywords, d.flags,
                                     KvNameEnum{}, KvNameEnum{}};
    }
    return rows;
}

// Row of each static name code (0: no row). Row names are static names, so their codes are
// constants and the map needs no building at load; a lookup is one load.
using NameMap = PropertyNameMap;

consteval NameMap makeNameMap()
{
    static_assert(kPropertyTableSize <= INT16_MAX);
    NameMap map{};
    for (int32_t i = 1; i < kPropertyTableSize; ++i) {
        const int32_t code = static_cast<int32_t>(kPropertyRows[i].localName);
        if (code <= 0 || code >= KN__COUNT)
            throw "a row of the property table has no static name";
        if (map[code] != 0)
            throw "two rows of the property table share a name";
        map[code] = static_cast<int16_t>(i);
    }
    return map;
}

} // namespace

constinit RowArray g_propertyRows = makeRows();
constexpr NameMap g_propertyRowOfName = makeNameMap();

namespace {

// Load order: the initial-value slots (null values), then the tables that fill them.
KvValue g_initialValues[kPropertyTableSize];
KvNameListInstance* g_keywordLists[kPropertyTableSize] = {};

void freeKeywordLists() noexcept
{
    for (KvNameListInstance*& list : g_keywordLists) {
        delete list;
        list = nullptr;
    }
}

int32_t parseModeFor(uint32_t flags) noexcept
{
    if ((flags & PF_NUMERIC_MASK) == 0)
        return KvParser::MODE_GENERAL;
    return (flags & PF_COLOR) ? KvParser::MODE_COLOR : KvParser::MODE_NUMERIC;
}

struct PropertyTableLoader {
    PropertyTableLoader() { buildPropertyTable(); }
    ~PropertyTableLoader() { freeKeywordLists(); }
};
const PropertyTableLoader g_loader;

} // namespace

void buildPropertyTable()
{
    KvName traits[kTraitMappingCount];
    KvName groups[kGroupCount];
    for (int32_t i = 1; i < kTraitMappingCount; ++i)
        traits[i] = KvName(kTraitMappingTexts[i]);
    for (int32_t i = 1; i < kGroupCount; ++i)
        groups[i] = KvName(kGroupTexts[i]);

    // About 130 distinct initial texts for 360 rows ("auto", "none", "0pt"...): each text is
    // parsed once per mode. Compound values are parsed for each row, so no two rows share one.
    struct TextAndMode {
        std::string_view text;
        int32_t mode;
        bool operator==(const TextAndMode&) const = default;
    };
    struct TextAndModeHash {
        size_t operator()(const TextAndMode& k) const noexcept
        {
            return std::hash<std::string_view>()(k.text) ^ static_cast<size_t>(k.mode);
        }
    };
    std::unordered_map<TextAndMode, KvValue, TextAndModeHash> parsed;
    parsed.reserve(256);
    for (int32_t row = 0; row < kPropertyTableSize; ++row) {
        const PropertyRowData& d = kPropertyRows[row];
        PropertyDefinition& def = g_propertyRows[row];
        def.traitMapping = traits[d.traitMapping];
        def.group = groups[d.group];
        if (def.initialValue && *def.initialValue) {
            const TextAndMode key{def.initialValue, parseModeFor(def.flags)};
            if (auto found = parsed.find(key); found != parsed.end()) {
                g_initialValues[row] = found->second;
            } else {
                g_initialValues[row] = KvParser::parse(UnicodeString::fromUTF8(def.initialValue), key.mode);
                const KvValue& v = g_initialValues[row];
                if (!v.isCompound() && !v.isArray() && !v.isObject())
                    parsed.emplace(key, v);
            }
        }
        // The keywords come as static name codes (the generator checks that each is a name),
        // so nothing is interned here.
        const int32_t first = kKeywordStarts[row];
        const int32_t count = kKeywordStarts[row + 1] - first;
        delete g_keywordLists[row];
        g_keywordLists[row] = count > 0 ? new KvNameListInstance(kKeywordCodes + first, count) : nullptr;
    }
}

void parseEnumTokenList(int32_t row, const char* text, KvNameListInstance** lists)
{
    if (!text || !*text || row < 0 || row >= kPropertyTableSize)
        return;
    int32_t count = 0;
    for (const char* p = text; *p;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        ++count;
        while (*p && *p != ' ')
            ++p;
    }
    if (count == 0)
        return;
    delete lists[row];
    auto* list = new KvNameListInstance(count);
    int32_t index = 0;
    for (const char* p = text; *p;) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        if (p > start)
            list->set(index++, KvName(UnicodeString::fromUTF8(icu::StringPiece(start, static_cast<int32_t>(p - start)))));
    }
    lists[row] = list;
}

void releaseGlobalTables()
{
    releasePantoneColorTable();
    FPName::cleanup();
}

const KvValue& getPropertyInitialValue(int32_t row) noexcept
{
    return (row > 0 && row < kPropertyTableSize) ? g_initialValues[row] : KvValue::NULL_VALUE;
}

const KvNameListInstance* getPropertyKeywords(int32_t row) noexcept
{
    return (row > 0 && row < kPropertyTableSize) ? g_keywordLists[row] : nullptr;
}

void clearPropertyTable() noexcept
{
    for (KvValue& v : g_initialValues)
        v = KvValue();
    freeKeywordLists();
}

} // namespace DroEngine
