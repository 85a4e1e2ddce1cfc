// The property table as data: its size, the per-flag row counts that show it is complete,
// the consistency of prefixes, keywords and initial values, and load-time parsing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/KvNameEnum.h"
#include "common/KvNameListInstance.h"
#include "common/KvValue.h"
#include "properties/FPName.h"
#include "properties/PropertyDefinition.h"

using namespace DroEngine;

namespace {

// A row's name for failure messages.
std::string rowName(int32_t row)
{
    std::string out;
    return KvName(getPropertyRows()[row].localName).toString().toUTF8String(out);
}

// Counts the rows that have the bit set. Row 0, the undefined row, is included in the walk.
int32_t countRows(uint32_t bit)
{
    int32_t n = 0;
    const PropertyDefinition* rows = getPropertyRows();
    for (int32_t i = 0; i < kPropertyTableSize; ++i)
        n += (rows[i].flags & bit) ? 1 : 0;
    return n;
}

// The size includes row 0, which unknown names bind to, so 546 rows carry a property or trait
// name. The loop starts at 1 for that reason.
TEST(PropertyTable, HasRowsForEveryProperty)
{
    EXPECT_EQ(kPropertyTableSize, 547);
    const PropertyDefinition* rows = getPropertyRows();
    std::set<int32_t> names;
    for (int32_t i = 1; i < kPropertyTableSize; ++i) {
        EXPECT_NE(rows[i].localName, KvNameEnum{}) << rowName(i);
        // insert reports false for a name already present. Local names must be unique over the
        // whole table, whatever their prefixes, because a lookup by local name alone has to lead
        // to a single row.
        EXPECT_TRUE(names.insert(static_cast<int32_t>(rows[i].localName)).second) << rowName(i);
        // Every row binds back to itself through the name map.
        EXPECT_EQ(&FPName(KvName(rows[i].localName)).getDefinition(), &rows[i]) << rowName(i);
    }
}

// A row left out, or a flag lost from one, shifts at least one of these totals. Whoever adds a row
// or changes its flags has to adjust the matching counts here. The entries expecting 0 show that
// no row uses those bits.
TEST(PropertyTable, PerFlagCountsShowTheTableIsComplete)
{
    struct Count {
        const char* what;
        uint32_t bit;
        int32_t rows;
    };
    // Integer, number and length reach 39, 17 and 107 with the XSL 1.1 value kinds; those
    // three are left out on purpose. The column-rule width and colour rows add one keyword, one
    // non-negative and one colour row and two extension rows.
    const Count counts[] = {
        {"keywords", PF_ENUM, 309},         {"inherited", PF_INHERITED, 167},
        {"shorthand", PF_SHORTHAND, 27},    {"extension", PF_EXTENSION, 209},
        {"trait", PF_TRAIT, 59},            {"list", PF_LIST, 51},
        {"comma list", PF_CSV, 4},          {"shadow list", PF_CSV2, 2},
        {"length-range", PF_LENGTH_RANGE, 3}, {"length-conditional", PF_LENGTH_CONDITIONAL, 8},
        {"bp-ip direction", PF_LENGTH_BP_IP, 1}, {"space", PF_SPACE, 7},
        {"keep", PF_KEEP, 3},               {"angle", PF_ANGLE, 6},
        {"time", PF_TIME, 2},               {"frequency", PF_FREQUENCY, 1},
        {"colour", PF_COLOR, 33},           {"character", PF_CHARACTER, 3},
        {"string", PF_STRING, 59},          {"name", PF_NAME, 16},
        {"id", PF_ID, 5},                   {"language", PF_LANG, 3},
        {"uri", PF_URI, 17},                {"dpi", PF_DPI, 0},
        {"non-negative", PF_NON_NEGATIVE, 33}, {"percentage", PF_PERCENTAGE, 78},
        {"positive", PF_POSITIVE, 10},      {"meta", PF_META, 0},
        {"bit 31", 1u << 31, 0},
    };
    for (const Count& c : counts)
        EXPECT_EQ(countRows(c.bit), c.rows) << c.what;
}

// The trait prefix and PF_TRAIT must go together in both directions. For qvr just one direction
// holds: the prefix requires PF_EXTENSION, but an extension row may lack the prefix. Such rows are
// collected and compared with a fixed set.
TEST(PropertyTable, PrefixesMatchTheExtensionAndTraitFlags)
{
    const PropertyDefinition* rows = getPropertyRows();
    // Name codes of the extension rows whose prefix is not qvr.
    std::set<int32_t> unprefixedExtensions;
    for (int32_t i = 1; i < kPropertyTableSize; ++i) {
        const PropertyDefinition& r = rows[i];
        EXPECT_EQ((r.flags & PF_TRAIT) != 0, r.prefix == KN_trait) << rowName(i);
        if (r.prefix == KN_qvr) {
            EXPECT_NE(r.flags & PF_EXTENSION, 0u) << rowName(i);
        } else if (r.flags & PF_EXTENSION) {
            unprefixedExtensions.insert(static_cast<int32_t>(r.localName));
        }
        if (r.prefix == KN_xml) {
            // No other row may use the xml prefix.
            EXPECT_EQ(r.localName, KN_lang);
        }
        // Trait rows have no trait mapping; standard rows all have one.
        if (r.flags & PF_TRAIT) {
            // Extension rows under qvr are in neither branch, so they may have a mapping or not.
            EXPECT_EQ(r.traitMapping, KvNameEnum{}) << rowName(i);
        } else if (r.prefix != KN_qvr) {
            EXPECT_NE(r.traitMapping, KvNameEnum{}) << rowName(i);
        }
    }
    // A new extension row without the prefix fails here until it is added to the set.
    EXPECT_EQ(unprefixedExtensions, (std::set<int32_t>{KN_text_decoration_style, KN_box_decoration_break}));
}

// Three things must agree for each row: its keyword text, its PF_ENUM flag and its built list. A
// text without the flag, or a flag without a list, fails. Row 0 is checked as well and has to
// satisfy the same rule.
TEST(PropertyTable, KeywordListsExistExactlyForKeywordRows)
{
    const PropertyDefinition* rows = getPropertyRows();
    for (int32_t i = 0; i < kPropertyTableSize; ++i) {
        const bool hasText = rows[i].keywords != nullptr;
        EXPECT_EQ(hasText, (rows[i].flags & PF_ENUM) != 0) << rowName(i);
        const KvNameListInstance* list = getPropertyKeywords(i);
        EXPECT_EQ(list != nullptr, hasText) << rowName(i);
        if (list) {
            // A keyword that is not one of the static names is reported with its row and its code.
            for (KvName k : *list)
                EXPECT_TRUE(k.isStatic()) << rowName(i) << " keyword " << k.getCode();
        }
    }
}

// The lists are built from name codes: each holds the names of its row's keyword text, in order.
TEST(PropertyTable, KeywordListsHoldTheirRowsKeywordTexts)
{
    const PropertyDefinition* rows = getPropertyRows();
    // One slot for each row, null at first, because parseEnumTokenList stores its result at the
    // row's index. The lists belong to this test, which deletes them at the end.
    std::vector<KvNameListInstance*> parsed(kPropertyTableSize, nullptr);
    for (int32_t i = 0; i < kPropertyTableSize; ++i) {
        parseEnumTokenList(i, rows[i].keywords, parsed.data());
        const KvNameListInstance* list = getPropertyKeywords(i);
        // Both sides must be null or both present before either is used; the next test then skips
        // rows that have no keywords.
        ASSERT_EQ(list != nullptr, parsed[i] != nullptr) << rowName(i);
        if (!list)
            continue;
        // The counts are compared first, so the loop below cannot ask the parsed list for an item
        // it lacks.
        ASSERT_EQ(list->getCount(), parsed[i]->getCount()) << rowName(i);
        for (int32_t k = 0; k < list->getCount(); ++k)
            EXPECT_EQ(list->get(k), parsed[i]->get(k)) << rowName(i) << " keyword " << k;
    }
    // Slots of rows without keywords are still null, and deleting null does nothing.
    for (KvNameListInstance* l : parsed)
        delete l;
}

// The two sets must be equal, which works both ways: a row with a title outside the list fails,
// and so does a listed title that no row uses.
TEST(PropertyTable, GroupsAreTheKnownTitles)
{
    const char* titles[] = {
        PropertyGroupTitle::kAccessibility, PropertyGroupTitle::kAbsolutePosition,
        PropertyGroupTitle::kAural, PropertyGroupTitle::kBorderPaddingBackground,
        PropertyGroupTitle::kFont, PropertyGroupTitle::kHyphenation,
        PropertyGroupTitle::kMarginBlock, PropertyGroupTitle::kMarginInline,
        PropertyGroupTitle::kRelativePosition, PropertyGroupTitle::kAreaAlignment,
        PropertyGroupTitle::kAreaDimension, PropertyGroupTitle::kBlockAndLine,
        PropertyGroupTitle::kCharacter, PropertyGroupTitle::kColor,
        PropertyGroupTitle::kFloat, PropertyGroupTitle::kKeepsAndBreaks,
        PropertyGroupTitle::kLayout, PropertyGroupTitle::kLeaderAndRule,
        PropertyGroupTitle::kDynamicEffects, PropertyGroupTitle::kIndexing,
        PropertyGroupTitle::kMarkers, PropertyGroupTitle::kNumberToString,
        PropertyGroupTitle::kPagination, PropertyGroupTitle::kTable,
        PropertyGroupTitle::kWritingMode, PropertyGroupTitle::kMiscellaneous,
        PropertyGroupTitle::kShorthand, PropertyGroupTitle::kLineNumber,
    };
    // Starts with 0, the code for having no title. Since the sets must be equal, at least one row
    // is expected to have no group.
    std::set<int32_t> known{0};
    for (const char* t : titles)
        known.insert(KvName(t).getCode());
    std::set<int32_t> used;
    const PropertyDefinition* rows = getPropertyRows();
    for (int32_t i = 0; i < kPropertyTableSize; ++i)
        used.insert(static_cast<int32_t>(rows[i].group));
    EXPECT_EQ(used, known);
    EXPECT_EQ(FPName(KN_padding_start).getGroup(), KvName(PropertyGroupTitle::kBorderPaddingBackground));
    // The trait mapping is a name like the group, but an independent column: a property can be
    // asked for both.
    EXPECT_EQ(FPName(KN_border_after_width).getTraitMapping(), KvName("Formatting and Rendering"));
    EXPECT_EQ(FPName(KN_id).getTraitMapping(), KvName(KN_Reference));
}

// Every initial value the table parses is one its own property accepts: a keyword of the
// row, or a value of one of its kinds. Colour keywords reach the check as colours.
TEST(PropertyTable, InitialValuesAreValidValuesOfTheirProperty)
{
    const PropertyDefinition* rows = getPropertyRows();
    for (int32_t i = 1; i < kPropertyTableSize; ++i) {
        const PropertyDefinition& r = rows[i];
        const FPName name(KvName(r.localName));
        // A copy, which the colour step and the check below are free to change.
        KvValue v = name.getInitialValue();
        // No initial text must mean a null value. The reverse is checked after this block: a text
        // that is present must have parsed to something.
        if (!r.initialValue) {
            EXPECT_TRUE(v.isNull()) << rowName(i);
            continue;
        }
        ASSERT_FALSE(v.isNull()) << rowName(i) << ": " << r.initialValue;
        // For shorthands it is enough that the text parsed; the value is not put through the
        // check.
        if (name.isShorthand())
            continue;
        // Turns a colour name into the colour itself. A name that is no colour keeps its form and
        // has to pass as one of the row's keywords.
        if (name.takesColor() && v.isName() && KvColor(v.getNameValue()).isValid())
            v = KvValue(KvColor(v.getNameValue()));
        EXPECT_TRUE(name.checkPropertyValue(v)) << rowName(i) << ": " << r.initialValue;
    }
}

// These samples cover the forms an initial value can take: none at all, a keyword, an integer, a
// length, a percentage and an angle. The lookups return the parsed value, so 12pt reads back as a
// length of 12 and 100% as a percentage, not as text.
TEST(PropertyTable, InitialValuesAreParsedOnceAtLoad)
{
    EXPECT_TRUE(FPName(KN_color).getInitialValue().isNull());
    EXPECT_TRUE(FPName(KN_max_width).getInitialValue().isName(KvName(KN_none)));
    EXPECT_TRUE(FPName(KN_max_height).getInitialValue().isName(KvName(KN_none)));
    EXPECT_TRUE(FPName(KN_show_destination).getInitialValue().isNull());
    EXPECT_TRUE(FPName(KN_font_size).getInitialValue().isName(KvName(KN_medium)));
    EXPECT_EQ(FPName(KN_orphans).getInitialValue(), KvValue(int32_t{2}));
    EXPECT_EQ(FPName(KN_column_gap).getInitialValue().getLengthValue(), KvLength(12.0f));
    EXPECT_EQ(FPName(KN_intrinsic_scale_value).getInitialValue(), KvValue(100.0, KU_PERCENT));
    EXPECT_EQ(FPName(KN_glyph_orientation_horizontal).getInitialValue(), KvValue(0.0, KU_DEG));
    // Numeric rows parse with the numeric syntax, string rows with the general one.
    EXPECT_FALSE(FPName(KN_format).getInitialValue().isNumeric());
    // Rows sharing an initial text share its parse only within one syntax: "1" of format
    // is not the integer of column-count.
    EXPECT_EQ(FPName(KN_column_count).getInitialValue(), KvValue(int32_t{1}));
    EXPECT_EQ(FPName(KN_number_columns_spanned).getInitialValue(), KvValue(int32_t{1}));
    // getInitialValue hands out copies.
    KvValue copy = FPName(KN_orphans).getInitialValue();
    // Assigning to the copy must not reach the table; the next line reads the row again and still
    // finds 2.
    copy = KvValue(int32_t{7});
    EXPECT_EQ(FPName(KN_orphans).getInitialValue(), KvValue(int32_t{2}));
}

// Four ways of missing: a default object, a null name, an unknown name and an unknown name with a
// prefix. All of them bind to row 0, so the queries can be made without first testing isUndefined
// and give negative or null answers.
TEST(PropertyTable, UndefinedRowAnswersNothing)
{
    for (const FPName& name : {FPName(), FPName(KvName()), FPName(KvName("no-such-property")),
                               FPName(KvName("qvr:no-such-property"))}) {
        // Compares addresses: the definition must be row 0 itself, not a row that merely looks
        // empty.
        EXPECT_EQ(&name.getDefinition(), getPropertyRows());
        EXPECT_TRUE(name.isUndefined());
        EXPECT_FALSE(name.isProperty());
        EXPECT_FALSE(name.isTrait());
        EXPECT_FALSE(name.takesEnumTokens());
        EXPECT_FALSE(name.takesEnumToken(KvName(KN_auto)));
        EXPECT_TRUE(name.getInitialValue().isNull());
        EXPECT_TRUE(name.getShorthandName().isNull());
        EXPECT_TRUE(name.getNamespaceUri().isNull());
    }
}

// Runs of spaces count as one separator, and those at either end add no empty names, so "  auto
// always " gives two keywords. The indexes 5, 6 and 7 just keep the results apart.
TEST(PropertyTable, KeywordTextSplitsAtSpaces)
{
    // The slots start as null, so the ones that are never filled can be deleted with the rest.
    KvNameListInstance* lists[kPropertyTableSize] = {};
    parseEnumTokenList(5, "  auto   always ", lists);
    ASSERT_NE(lists[5], nullptr);
    EXPECT_EQ(lists[5]->getCount(), 2);
    EXPECT_EQ(lists[5]->get(0), KvName(KN_auto));
    EXPECT_EQ(lists[5]->get(1), KvName(KN_always));
    // Null, empty and blank texts give no list at all rather than an empty one. The cast gives the
    // three items one type, without which the braced list would not compile.
    for (const char* empty : {static_cast<const char*>(nullptr), "", "   "}) {
        parseEnumTokenList(6, empty, lists);
        EXPECT_EQ(lists[6], nullptr);
    }
    parseEnumTokenList(7, "one", lists);
    ASSERT_NE(lists[7], nullptr);
    EXPECT_EQ(lists[7]->getCount(), 1);
    EXPECT_EQ(lists[7]->get(0), KvName("one"));
    for (KvNameListInstance* l : lists)
        delete l;
}

// Being an extension depends on the row's flag, not on its prefix or namespace. These two rows are
// extensions although both are null, so code that looks at the namespace alone would take them for
// standard ones.
TEST(PropertyTable, ExtensionRowsOfTheStandardNamespace)
{
    for (KvNameEnum n : {KN_text_decoration_style, KN_box_decoration_break}) {
        const FPName name(n);
        EXPECT_TRUE(name.isExtProperty());
        EXPECT_FALSE(name.isStdProperty());
        EXPECT_TRUE(name.isProperty());
        EXPECT_TRUE(name.getPrefix().isNull());
        EXPECT_TRUE(name.getNamespaceUri().isNull());
    }
    // The one-argument form finds a trait by its local name. The row is defined, yet it is not a
    // property, so isUndefined and isProperty are not opposites.
    const FPName trait(KN_page_number);
    EXPECT_FALSE(trait.isUndefined());
    EXPECT_FALSE(trait.isProperty());
    EXPECT_TRUE(trait.isNonPropertyBasedTrait());
    EXPECT_EQ(trait.getPrefix(), KvName(KN_trait));
    // The namespace is derived from the row's trait prefix; the caller gave none.
    EXPECT_EQ(trait.getNamespaceUri(), KvName(kTraitNamespaceUri));
}

} // namespace
