// One row of the static property table, and the load-time building of the table.
// The rows themselves are data (properties/PropertyTable.tsv); everything reads them through
// FPName.
#pragma once

#include <array>
#include <cstdint>

#include "common/KvName.h"
#include "common/KvNameEnum.h"

class KvNameListInstance;
class KvValue;

namespace DroEngine {

struct PropertyDefinition {
    KvNameEnum localName;     // without prefix; null only in row 0
    KvNameEnum prefix;        // null, qvr, trait or xml
    const char* initialValue; // property syntax, may be null
    const char* keywords;     // space-separated, present exactly with PF_ENUM
    uint32_t flags;           // PropertyFlag bits
    KvNameEnum traitMapping;  // XSL trait mapping; null for the traits
    KvNameEnum group;         // XSL property group; null for most extension rows
};

// The bits of PropertyDefinition::flags, bit 0 first (the flag tokens of the data file).
enum PropertyFlag : uint32_t {
    PF_ENUM = 1u << 0,            // accepts the keywords of the keyword text
    PF_LIST = 1u << 1,            // space-separated list
    PF_CSV = 1u << 2,             // comma-separated list (font and voice families)
    PF_CSV2 = 1u << 3,            // comma-separated list of the second kind (shadows)
    PF_INTEGER = 1u << 4,
    PF_NUMBER = 1u << 5,
    PF_LENGTH = 1u << 6,
    PF_LENGTH_RANGE = 1u << 7,    // minimum, optimum, maximum
    PF_LENGTH_CONDITIONAL = 1u << 8, // length, conditionality
    PF_LENGTH_BP_IP = 1u << 9,    // block- and inline-progression-direction
    PF_SPACE = 1u << 10,          // range, precedence, conditionality
    PF_KEEP = 1u << 11,           // within-line, within-column, within-page
    PF_ANGLE = 1u << 12,
    PF_TIME = 1u << 13,
    PF_FREQUENCY = 1u << 14,
    PF_COLOR = 1u << 15,
    PF_CHARACTER = 1u << 16,
    PF_STRING = 1u << 17,
    PF_NAME = 1u << 18,           // any name, not only the keywords
    PF_ID = 1u << 19,             // id or idref
    PF_LANG = 1u << 20,           // language, country or script code
    PF_URI = 1u << 21,
    PF_DPI = 1u << 22,
    PF_NON_NEGATIVE = 1u << 23,
    PF_INHERITED = 1u << 24,
    PF_PERCENTAGE = 1u << 25,
    PF_SHORTHAND = 1u << 26,
    PF_EXTENSION = 1u << 27,
    PF_TRAIT = 1u << 28,          // non-property-based trait
    PF_POSITIVE = 1u << 29,
    PF_META = 1u << 30,
};

inline constexpr uint32_t PF_NUMERIC_MASK = 0x0000FFF0u | PF_DPI | PF_PERCENTAGE; // bits 4-15, 22, 25
inline constexpr uint32_t PF_ANY_LENGTH = PF_LENGTH | PF_LENGTH_RANGE | PF_LENGTH_CONDITIONAL |
                                          PF_LENGTH_BP_IP | PF_SPACE;           // bits 6-10
inline constexpr uint32_t PF_COMPOUND_MASK = PF_LENGTH_RANGE | PF_LENGTH_CONDITIONAL |
                                             PF_LENGTH_BP_IP | PF_SPACE | PF_KEEP | PF_META;
inline constexpr uint32_t PF_SPECIAL_SYNTAX = PF_LIST | PF_CSV | PF_CSV2;
inline constexpr uint32_t PF_STRING_NAME_ETC = PF_CHARACTER | PF_STRING | PF_NAME | PF_ID |
                                               PF_LANG | PF_URI;               // bits 16-21
inline constexpr uint32_t PF_STRING_ETC = PF_CHARACTER | PF_STRING | PF_ID | PF_LANG | PF_URI;

// Rows of the table, row 0 (the undefined property) included.
inline constexpr int32_t kPropertyTableSize = 547;

// XSL 1.1 property-group titles, as the group column holds them; interning one gives the code
// FPName::getGroup answers (the titles hold spaces, so they have no static code).
namespace PropertyGroupTitle {
inline constexpr const char* kAccessibility = "Common Accessibility Properties";
inline constexpr const char* kAbsolutePosition = "Common Absolute Position Properties";
inline constexpr const char* kAural = "Common Aural Properties";
inline constexpr const char* kBorderPaddingBackground = "Common Border, Padding, and Background Properties";
inline constexpr const char* kFont = "Common Font Properties";
inline constexpr const char* kHyphenation = "Common Hyphenation Properties";
inline constexpr const char* kMarginBlock = "Common Margin Properties-Block";
inline constexpr const char* kMarginInline = "Common Margin Properties-Inline";
inline constexpr const char* kRelativePosition = "Common Relative Position Properties";
inline constexpr const char* kAreaAlignment = "Area Alignment Properties";
inline constexpr const char* kAreaDimension = "Area Dimension Properties";
inline constexpr const char* kBlockAndLine = "Block and Line-related Properties";
inline constexpr const char* kCharacter = "Character Properties";
inline constexpr const char* kColor = "Color-related Properties";
inline constexpr const char* kFloat = "Float-related Properties";
inline constexpr const char* kKeepsAndBreaks = "Keeps and Breaks Properties";
inline constexpr const char* kLayout = "Layout-related Properties";
inline constexpr const char* kLeaderAndRule = "Leader and Rule Properties";
inline constexpr const char* kDynamicEffects = "Properties for Dynamic Effects Formatting Objects";
inline constexpr const char* kIndexing = "Properties for Indexing";
inline constexpr const char* kMarkers = "Properties for Markers";
inline constexpr const char* kNumberToString = "Properties for Number to String Conversion";
inline constexpr const char* kPagination = "Pagination and Layout Properties";
inline constexpr const char* kTable = "Table Properties";
inline constexpr const char* kWritingMode = "Writing-mode-related Properties";
inline constexpr const char* kMiscellaneous = "Miscellaneous Properties";
inline constexpr const char* kShorthand = "Shorthand Properties";
inline constexpr const char* kLineNumber = "Line Number Properties"; // extension group
} // namespace PropertyGroupTitle

// Fills the name map, the initial values and the keyword lists from the rows. Runs once, from
// the table's static initialiser at library load.
void buildPropertyTable();
// Splits a keyword text at spaces into a list stored in lists[row]; null or empty text, or a
// text of spaces only, leaves the slot alone.
void parseEnumTokenList(int32_t row, const char* text, KvNameListInstance** lists);
// Frees the PANTONE colour table (releasePantoneColorTable), then empties the property table
// (FPName::cleanup). Nothing
// in the engine calls it; a host may, when no other thread uses properties.
void releaseGlobalTables();

// The rows and the row of each static name code (0: none), read inline: every attribute of
// every FO binds its name through them.
using PropertyRowArray = std::array<PropertyDefinition, kPropertyTableSize>;
using PropertyNameMap = std::array<int16_t, KN__COUNT>;
extern PropertyRowArray g_propertyRows;
extern const PropertyNameMap g_propertyRowOfName;

// Raw access for FPName: the rows, the row bound to a local-name code (0 when none), and the
// parallel per-row structures.
inline const PropertyDefinition* getPropertyRows() noexcept
{
    return g_propertyRows.data();
}
inline int32_t findPropertyRow(KvNameEnum localName) noexcept
{
    const int32_t code = static_cast<int32_t>(localName);
    return (code > 0 && code < KN__COUNT) ? g_propertyRowOfName[static_cast<size_t>(code)] : 0;
}
// The row bound to a local-name code itself; null when none.
inline const PropertyDefinition* findPropertyRowOf(int32_t code) noexcept
{
    const int32_t row = (code > 0 && code < KN__COUNT) ? g_propertyRowOfName[static_cast<size_t>(code)] : 0;
    return row != 0 ? g_propertyRows.data() + row : nullptr;
}
const KvValue& getPropertyInitialValue(int32_t row) noexcept;
const KvNameListInstance* getPropertyKeywords(int32_t row) noexcept;
// Empties the initial values and keyword lists (FPName::cleanup).
void clearPropertyTable() noexcept;

} // namespace DroEngine
