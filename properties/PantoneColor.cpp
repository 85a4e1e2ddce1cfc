/*
 * Resolves PANTONE names to RGB or CMYK colours from a static table. A find function cuts the
 * variant suffix off the name, looks up the remainder by normalised key and uses the suffix's
 * variant number to pick the colour values in the row. The key map is built under a lock on the
 * first lookup and then read without it, so releasing it must not overlap a lookup. A leading
 * "PANTONE" is not removed by the lookups; stripPantonePrefix does that.
 */
#include "properties/PantoneColor.h"

#include <atomic>
#include <map>
#include <string>

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include "common/KvCStr.h"
#include "common/KvLock.h"

namespace DroEngine {

namespace {

const PantoneColor kPantoneColors[] = {
#include "properties/PantoneColors.inc"
};

struct Suffix {
    const char16_t* text;
    int variant;
};
// The variant number indexes the row's rgb array here and its cmyk array in the next table, so it
// must match the column order there.
const Suffix kRgbSuffixes[] = {{u" C", 0}, {u" U", 1}, {u" M", 2}};
const Suffix kCmykSuffixes[] = {{u" PC", 0}, {u" EC", 1}};

using PantoneMap = std::map<std::string, const PantoneColor*>;

std::atomic<bool> g_built{false};
PantoneMap* g_map = nullptr;

KvLock& pantoneLock()
{
    static KvLock lock;
    return lock;
}

UnicodeString upperTrimmed(const UnicodeString& name)
{
    UnicodeString s(name);
    // The fixed locale keeps keys independent of the system language; Turkish rules would turn "i"
    // into a dotted capital.
    s.toUpper(icu::Locale::getEnglish());
    s.trim();
    return s;
}

// Finds the row for the first suffix that ends the name; no further suffix is tried.
const PantoneColor* lookupWithSuffix(const UnicodeString& name, const Suffix* suffixes, size_t count,
                                     int& variant)
{
    UnicodeString s = upperTrimmed(name);
    for (size_t i = 0; i < count; ++i) {
        UnicodeString suffix(suffixes[i].text);
        if (!s.endsWith(suffix))
            continue;
        variant = suffixes[i].variant;
        // "cool gray 1 c" becomes "COOL GRAY 1 C", matches " C" with variant 0 and is looked up as
        // "COOL GRAY 1", key "COOLGRAY1".
        return getPantoneColorTable(UnicodeString(s, 0, s.length() - suffix.length()));
    }
    return nullptr;
}

} // namespace

UnicodeString stripPantonePrefix(const UnicodeString& name)
{
    UnicodeString s = upperTrimmed(name);
    if (!s.startsWith(UnicodeString(u"PANTONE")))
        return UnicodeString();
    UnicodeString rest(s, 7);
    rest.trim();
    return rest;
}

std::string makePantoneKey(const UnicodeString& name)
{
    UnicodeString s = upperTrimmed(name);
    UnicodeString key;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        if (u_isalnum(c))
            key.append(c);
        // Steps over both halves of a surrogate pair.
        i += U16_LENGTH(c);
    }
    return KvCStr(key).str();
}

const PantoneColor* getPantoneColorTable(const UnicodeString& name)
{
    if (!g_built.load(std::memory_order_acquire)) {
        KvMutex hold(pantoneLock());
        // Another thread may have built the map while this one waited for the lock.
        if (!g_built.load(std::memory_order_relaxed)) {
            auto* map = new PantoneMap;
            for (const PantoneColor& row : kPantoneColors)
                map->emplace(makePantoneKey(UnicodeString(row.name)), &row); // first row wins
            g_map = map;
            // Set last, so a thread that sees true also sees the finished map.
            g_built.store(true, std::memory_order_release);
        }
    }
    auto it = g_map->find(makePantoneKey(name));
    return it == g_map->end() ? nullptr : it->second;
}

bool findPantoneRgbColor(const UnicodeString& name, KvColor& out)
{
    int variant = 0;
    const PantoneColor* row = lookupWithSuffix(name, kRgbSuffixes, std::size(kRgbSuffixes), variant);
    if (!row)
        return false;
    out = KvColor::fromRGB(row->rgb[variant][0], row->rgb[variant][1], row->rgb[variant][2]);
    return true;
}

bool findPantoneCmykColor(const UnicodeString& name, KvColor& out)
{
    int variant = 0;
    const PantoneColor* row = lookupWithSuffix(name, kCmykSuffixes, std::size(kCmykSuffixes), variant);
    if (!row)
        return false;
    const uint8_t* c = row->cmyk[variant];
    out = KvColor();
    out.setCMYK(c[0] / 100.0f, c[1] / 100.0f, c[2] / 100.0f, c[3] / 100.0f);
    return true;
}

void releasePantoneColorTable()
{
    KvMutex hold(pantoneLock());
    // Rows are static, so row pointers already handed out stay valid; the next lookup rebuilds the
    // map.
    delete g_map;
    g_map = nullptr;
    g_built.store(false, std::memory_order_release);
}

int32_t getPantoneColorCount()
{
    return static_cast<int32_t>(std::size(kPantoneColors));
}

} // namespace DroEngine
