// PANTONE colour names: the built-in table and the lookups by name and variant suffix.
#pragma once

#include <cstdint>

#include "common/KvColor.h"
#include "common/KvObject.h"

namespace DroEngine {

struct PantoneColor {
    const char* name;    // upper case, without "PANTONE" and without variant suffix
    uint8_t rgb[3][3];   // variants C, U, M
    uint8_t cmyk[2][4];  // variants PC, EC, in percent
};

// The name upper-cased and trimmed, after a leading "PANTONE"; empty when there is none.
UnicodeString stripPantonePrefix(const UnicodeString& name);
// Upper case, trimmed, letters and digits only.
std::string makePantoneKey(const UnicodeString& name);
// The row of a name without suffix, or null; builds the name map on first use.
const PantoneColor* getPantoneColorTable(const UnicodeString& name);
bool findPantoneRgbColor(const UnicodeString& name, KvColor& out);
bool findPantoneCmykColor(const UnicodeString& name, KvColor& out);
// Frees the name map; only while no lookup runs.
void releasePantoneColorTable();
int32_t getPantoneColorCount();

} // namespace DroEngine
