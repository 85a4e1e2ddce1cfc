// Property names: binding (prefixed, compound and namespaced names), shorthands, components
// and the value check with its normalisations.
#include <gtest/gtest.h>

#include <string>

#include "common/KvNameEnum.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

using namespace DroEngine;

namespace {

// Builds a name from its text, so that names without a KN_ code can be compared with coded ones.
// The tests rely on both forms being equal: name("space-before") and KvName(KN_space_before) are
// the same name.
KvName name(const char* text)
{
    return KvName(text);
}

// Renders a value for failure messages. toUTF8String appends to the string it is given and returns
// a reference to it, so the local is copied out before it goes away.
std::string text(const KvValue& v)
{
    std::string out;
    return v.toString().toUTF8String(out);
}

// A compound name splits at its '.', and the row is looked up by the part before it.
// "keep-together.within-page" therefore binds to the keep-together row, and getName() no longer
// tells which component was asked for; the component has to be taken from the name with
// getSubPartFromCompoundName.
TEST(FPName, CompoundNamesBindTheirMainPart)
{
    const KvName compound = name("keep-together.within-page");
    const FPName bound(compound);
    EXPECT_EQ(bound.getName(), KvName(KN_keep_together));
    EXPECT_EQ(FPName::getMainPartFromCompoundName(compound), KvName(KN_keep_together));
    EXPECT_EQ(FPName::getSubPartFromCompoundName(compound), KvName(KN_within_page));
    EXPECT_EQ(FPName(name("space-before.optimum")).getName(), KvName(KN_space_before));

    // A leading '.' splits nothing.
    EXPECT_EQ(FPName::getSubPartFromCompoundName(name(".x")), KvName());
    // The whole text, dot included, is the main part. No row is called ".x", so binding ends at
    // the undefined row.
    EXPECT_EQ(FPName::getMainPartFromCompoundName(name(".x")), name(".x"));
    EXPECT_TRUE(FPName(name(".x")).isUndefined());
    // Without a dot the component is the null name, which lets a caller tell a plain name from a
    // compound one.
    EXPECT_EQ(FPName::getSubPartFromCompoundName(KvName(KN_space_before)), KvName());

    // With a null component the main name comes back as it is, without a trailing dot. With a
    // component the two are joined by '.', the reverse of the split above.
    EXPECT_EQ(FPName::makeCompoundName(KN_space_before, KvName()), KvName(KN_space_before));
    EXPECT_EQ(FPName::makeCompoundName(KN_space_before, KN_optimum), name("space-before.optimum"));
    // A known component does not help an unknown property: the lookup uses "no-such" and finds no
    // row.
    EXPECT_TRUE(FPName(name("no-such.within-page")).isUndefined());
}

// The one-argument constructor drops whatever stands before ':' and does not compare it with the
// row's own prefix. "fo:font-size" binds although the font-size row has no prefix. Prefix and
// component can be dropped together: "qvr:keep-together.within-line" leaves keep-together.
TEST(FPName, PrefixedNamesBindTheirLocalPartWhateverThePrefix)
{
    EXPECT_EQ(FPName(name("qvr:outline-level")).getName(), KvName(KN_outline_level));
    EXPECT_EQ(FPName(name("fo:font-size")).getName(), KvName(KN_font_size));
    EXPECT_EQ(FPName(name("qvr:keep-together.within-line")).getName(), KvName(KN_keep_together));
    // A value that holds a name binds like that name; a value of another kind, here the integer 3,
    // gives the undefined row.
    EXPECT_EQ(FPName(KvValue(KvName(KN_font_size))).getName(), KvName(KN_font_size));
    EXPECT_TRUE(FPName(KvValue(int32_t{3})).isUndefined());
}

// With the namespace given separately, the row must belong to it, unlike in the one-argument form.
// A standard name is not found in the extension namespace, nor an extension name in the null one.
TEST(FPName, NamespacesSeparateStandardAndExtensionRows)
{
    const KvName ext(kExtensionNamespaceUri);
    const KvName none;
    EXPECT_TRUE(FPName(ext, KN_font_size).isUndefined());
    EXPECT_TRUE(FPName(none, KN_outline_level).isUndefined());
    // A prefix inside the local name does not replace the namespace argument: the null namespace
    // still leaves this name undefined.
    EXPECT_TRUE(FPName(none, name("qvr:outline-level")).isUndefined());

    const FPName outline(ext, KN_outline_level);
    EXPECT_TRUE(outline.isExtProperty());
    EXPECT_FALSE(outline.isStdProperty());
    EXPECT_EQ(outline.getPrefix(), KvName(KN_qvr));
    EXPECT_EQ(outline.getNamespaceUri(), ext);
    // getQName puts the row's prefix back in front of the local name. The standard row below has
    // none, so its qualified name is its plain name.
    EXPECT_EQ(outline.getQName(), name("qvr:outline-level"));

    const FPName fontSize(none, KN_font_size);
    EXPECT_TRUE(fontSize.isStdProperty());
    EXPECT_EQ(fontSize.getQName(), KvName(KN_font_size));

    // The lang row sits under the xml prefix, so it needs the XML namespace here; with the null
    // namespace the same local name is undefined.
    const FPName lang(KvName(kXmlNamespaceUri), KN_lang);
    EXPECT_EQ(lang.getName(), KvName(KN_lang));
    EXPECT_EQ(lang.getQName(), name("xml:lang"));
    EXPECT_TRUE(FPName(none, KN_lang).isUndefined());
    EXPECT_TRUE(FPName(none, KN_page_number).isUndefined());
    // Trait rows follow the same rule: page-number is found through the trait namespace and not
    // through the null one checked just before.
    EXPECT_FALSE(FPName(KvName(kTraitNamespaceUri), KN_page_number).isUndefined());
}

// The answers come from the bound row, so they hold for the property and not for a particular
// value. font-size stands for a row with many kinds at once: keywords, lengths and percentages,
// plus inheritance.
TEST(FPName, TestsReadTheRowFlags)
{
    const FPName fontSize(KN_font_size);
    EXPECT_TRUE(fontSize.isInheritable());
    EXPECT_TRUE(fontSize.takesEnumToken(KN_medium));
    EXPECT_TRUE(fontSize.takesEnumToken(name("xxx-large")));
    // auto is a known name but not a keyword of this row; the test goes by the row's own list.
    EXPECT_FALSE(fontSize.takesEnumToken(KN_auto));
    EXPECT_TRUE(fontSize.takesLength());
    EXPECT_TRUE(fontSize.takesPercentage());
    EXPECT_TRUE(fontSize.takesSpecifiedName());
    EXPECT_FALSE(fontSize.isShorthand());
    // isTrait covers more than the rows of the trait namespace: font-size, a standard property,
    // answers yes, while the border shorthand below answers no.
    EXPECT_TRUE(fontSize.isTrait());

    EXPECT_TRUE(FPName(KN_border).isShorthand());
    EXPECT_FALSE(FPName(KN_border).isTrait());
    EXPECT_FALSE(FPName(KN_width).isInheritable());
    EXPECT_TRUE(FPName(KN_orphans).isPositive());
    // A positive row also counts as non-negative, so a caller that needs just the weaker bound can
    // ask for that alone.
    EXPECT_TRUE(FPName(KN_orphans).isNonNegative());
    EXPECT_TRUE(FPName(KN_font_family).takesCsvSyntax());
    EXPECT_TRUE(FPName(KN_text_shadow).takesCommaSyntax());
    // The two comma syntaxes are separate answers. font-family has the first, text-shadow the
    // second, and a row with one does not pass for the other.
    EXPECT_FALSE(FPName(KN_text_shadow).takesCsvSyntax());
    EXPECT_TRUE(FPName(KN_switch_to).takesName());
    // takesSpecifiedName is about a fixed set of keywords, takesName about names in general.
    // font-size above answers yes to the first, switch-to just to the second.
    EXPECT_FALSE(FPName(KN_switch_to).takesSpecifiedName());
    EXPECT_TRUE(FPName(KN_line_height).takesNumber());
    EXPECT_TRUE(FPName(KN_line_height).takesCompoundValue());
    EXPECT_TRUE(FPName(KN_text_decoration).takesSpecialSyntax());
    // This test is static because it looks at the keyword alone; no property row is involved.
    EXPECT_TRUE(FPName::isInheritEtcKeyword(KN_inherit));
    EXPECT_FALSE(FPName::isInheritEtcKeyword(KN_auto));
}

// The component set follows the compound kind of the row. A space takes precedence and
// conditionality but no length; a conditional length such as padding-start takes length and
// conditionality but no minimum.
TEST(FPName, ComponentsFollowTheCompoundDatatype)
{
    struct Case {
        KvNameEnum property;
        KvNameEnum component;
        bool taken;
    };
    // Most kinds appear with an accepted and a refused component, so a check that says yes or no
    // to everything fails. width has no compound kind and refuses minimum; the last entry uses the
    // undefined row, which refuses length.
    const Case cases[] = {
        {KN_space_before, KN_precedence, true},       {KN_space_before, KN_conditionality, true},
        {KN_space_before, KN_length, false},          {KN_line_height, KN_optimum, true},
        {KN_leader_length, KN_minimum, true},         {KN_leader_length, KN_precedence, false},
        {KN_padding_start, KN_length, true},          {KN_padding_start, KN_conditionality, true},
        {KN_padding_start, KN_minimum, false},        {KN_border_separation, KN_block_progression_direction, true},
        {KN_keep_together, KN_within_page, true},     {KN_keep_together, KN_optimum, false},
        {KN_width, KN_minimum, false},                {KvNameEnum{}, KN_length, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FPName(c.property).takesComponent(c.component), c.taken)
            << KvName(c.property).getCode() << " " << KvName(c.component).getCode();
}

// The answer is the shorthand of the whole group, not the nearest one: border-after-color gives
// border, not border-after. A shorthand can answer with itself, as font does, or with a wider one,
// as border-top does. Some groups cross property families, for example keep-with-next with
// page-break-after.
TEST(FPName, ShorthandNamesGoByGroup)
{
    struct Case {
        const char* property;
        const char* shorthand; // null: none
    };
    const Case cases[] = {
        {"background-position-vertical", "background"}, {"padding-start", "padding"},
        {"border-after-color", "border"},               {"space-before", "margin"},
        {"start-indent", "margin"},                     {"keep-with-next", "page-break-after"},
        {"keep-with-previous", "page-break-before"},    {"keep-together", "page-break-inside"},
        {"page-height", "size"},                        {"font", "font"},
        {"font-weight", "font"},                        {"line-height", "font"},
        {"wrap-option", "white-space"},                 {"baseline-shift", "vertical-align"},
        {"language", "lang"},                           {"border-top", "border"},
        {"background-position", "background"},          {"relative-position", "position"},
        {"border-separation", "border-spacing"},        {"cue-before", "cue"},
        {"qvr:background-scaling", "background"},       {"orphans", nullptr},
        {"display-align", nullptr},                     {"script", nullptr},
        {"width", nullptr},                             {"text-align", nullptr},
    };
    for (const Case& c : cases) {
        // A null entry becomes the null name here, so that no null pointer reaches the text
        // constructor.
        const KvName expected = c.shorthand ? KvName(c.shorthand) : KvName();
        EXPECT_EQ(FPName(name(c.property)).getShorthandName(), expected) << c.property;
    }
}

// One run of the value check: the value going in, the verdict, and what must be left in the value
// afterwards.
struct CheckCase {
    const char* property;
    KvValue value;
    bool valid;
    KvValue normalised; // null: unchanged
};

// checkPropertyValue takes the value by reference and may rewrite it, so a true result can come
// with a different value. The test compares verdict, final value and reported component for each
// entry.
TEST(FPName, CheckPropertyValueValidatesAndNormalises)
{
    // What a plain 0 must turn into where a length is wanted.
    const KvValue zeroPt(KvLength(0.0f));
    // Too small integers are raised, not refused: orphans -3 becomes 1, maximum-repeats -1 becomes
    // 0, while z-index keeps -5. An integer is a colour up to 16777215, which is 0xFFFFFF; one
    // more is refused. A unitless number is a length just when it is 0, so width 0 becomes 0pt and
    // 5 fails. The comma list "a,,b" fails on its empty item.
    const CheckCase cases[] = {
        // Integer floors go by property name.
        {"orphans", KvValue(int32_t{0}), true, KvValue(int32_t{1})},
        {"orphans", KvValue(int32_t{-3}), true, KvValue(int32_t{1})},
        {"orphans", KvValue(int32_t{4}), true, {}},
        {"qvr:hyphenation-minimum-character-count", KvValue(int32_t{0}), true, KvValue(int32_t{1})},
        {"maximum-repeats", KvValue(int32_t{-1}), true, KvValue(int32_t{0})},
        {"maximum-repeats", KvValue(int32_t{0}), true, KvValue(int32_t{0})},
        {"z-index", KvValue(int32_t{-5}), true, {}},
        // Plain integers as colours and lengths.
        {"color", KvValue(int32_t{16777215}), true, KvValue(KvColor::fromRGB24(0xFFFFFF))},
        {"color", KvValue(int32_t{16777216}), false, {}},
        {"color", KvValue(int32_t{-1}), false, {}},
        {"width", KvValue(int32_t{0}), true, zeroPt},
        {"width", KvValue(int32_t{5}), false, {}},
        {"width", KvValue(0.0, KU_NUMBER), true, zeroPt},
        {"width", KvValue(12.0, KU_PT), true, {}},
        {"width", KvValue(50.0, KU_PERCENT), true, {}},
        {"width", KvValue(2.0, KU_EM), false, {}},
        {"font-size", KvValue(1.5, KU_NUMBER), false, {}},
        {"line-height", KvValue(1.5, KU_NUMBER), true, {}},
        {"pause-after", KvValue(2.0, KU_S), true, {}},
        {"azimuth", KvValue(30.0, KU_DEG), true, {}},
        {"pitch", KvValue(100.0, KU_HZ), true, {}},
        {"width", KvValue(2.0, KU_S), false, {}},
        {"border-before-width", KvValue(1.0, KU_PERCENT), false, {}},
        {"color", KvValue(KvColor::fromRGB24(0x102030)), true, {}},
        {"width", KvValue(KvColor::fromRGB24(0x102030)), false, {}},
        // Names: the row's keywords, or any name for string-like properties.
        {"font-size", KvValue(KvName(KN_medium)), true, {}},
        {"font-size", KvValue(name("huge")), false, {}},
        {"text-align", KvValue(name("huge")), true, {}},
        {"id", KvValue(name("sect-1")), true, {}},
        // Comma lists.
        {"font-family", KvValue::makeUnparsed(u"a,,b"), false, {}},
        {"font-family", KvValue::makeUnparsed(u""), false, {}},
        {"font-family", KvValue::makeUnparsed(u"a, b"), true, {}},
        {"voice-family", KvValue::makeUnparsed(u"male, 'Voice B'"), true, {}},
        // Space-separated lists of keywords.
        {"text-decoration", KvValue::makeUnparsed(u"underline overline"), true, {}},
        {"text-decoration", KvValue::makeUnparsed(u"underline wavy"), false, {}},
        {"source-document", KvValue::makeUnparsed(u"a.xml b.xml"), true, {}},
        {"text-shadow", KvValue::makeUnparsed(u"1pt 1pt red, 2pt 2pt blue"), true, {}},
        {"width", KvValue::makeUnparsed(u"1pt 2pt"), false, {}},
        {"format", KvValue::makeUnparsed(u"1 a"), true, {}},
        {"format", KvValue::makeString(u"1.", true), true, {}},
        {"width", KvValue::makeString(u"1.", true), false, {}},
        // A deferred sum of a percentage and a length.
        {"width", KvValue(50.0, KU_PERCENT) + KvValue(2.0, KU_PT), true, {}},
        {"color", KvValue(), false, {}},
    };
    for (const CheckCase& c : cases) {
        // The check works on a copy, since c.value is needed unchanged for the comparison and the
        // message.
        KvValue v = c.value;
        KvName failed;
        EXPECT_EQ(FPName(name(c.property)).checkPropertyValue(v, &failed), c.valid)
            << c.property << " = " << text(c.value);
        // Refused entries have no normalised value either, so this also shows that a failed check
        // leaves the value as it was.
        EXPECT_EQ(v, c.normalised.isNull() ? c.value : c.normalised) << c.property;
        // The name is for components of compound values. For the simple values here it stays null,
        // even when the check fails.
        EXPECT_TRUE(failed.isNull()) << c.property;
    }
}

// Builds a compound value from name and value pairs, set in the order given. Values can themselves
// be compounds, which the keep cases below use.
KvValue compound(std::initializer_list<std::pair<KvName, KvValue>> items)
{
    KvValue v = KvValue::makeCompound();
    for (const auto& [n, item] : items)
        v.setNamedItem(n, item);
    return v;
}

// A compound is valid when its components are ones the property takes and their values fit them.
// On failure the out parameter receives the component at fault, so a caller can name it in a
// message.
TEST(FPName, CheckPropertyValueChecksEveryComponent)
{
    const KvValue zeroPt(KvLength(0.0f));
    struct Case {
        const char* property;
        KvValue value;
        bool valid;
        const char* failed; // the component reported, null when valid
    };
    // The rules differ by component: auto passes as the maximum of a space but fails as its
    // conditionality. They differ by property too: a percentage fits a leader-length maximum but
    // not a border-separation direction, and force suits precedence but not a keep. The unknown
    // "foo" fails although the precedence beside it is valid. width takes no components, so its
    // otherwise good minimum is the one reported.
    const Case cases[] = {
        {"space-before", compound({{KN_conditionality, KvValue(KvName(KN_retain))}, {KN_precedence, KvValue(KvName(KN_force))}}), true, nullptr},
        {"space-before", compound({{KN_precedence, KvValue(KvName(KN_force))}, {name("foo"), KvValue(int32_t{1})}}), false, "foo"},
        {"space-before", compound({{KN_minimum, KvValue(3.0, KU_PT)}, {KN_optimum, KvValue(10.0, KU_PERCENT)}, {KN_maximum, KvValue(KvName(KN_auto))}}), true, nullptr},
        {"space-before", compound({{KN_conditionality, KvValue(KvName(KN_auto))}}), false, "conditionality"},
        {"space-before", compound({{KN_precedence, KvValue(int32_t{3})}}), true, nullptr},
        {"space-before", compound({{KN_length, KvValue(3.0, KU_PT)}}), false, "length"},
        {"padding-start", compound({{KN_length, KvValue(3.0, KU_PT)}, {KN_conditionality, KvValue(KvName(KN_discard))}}), true, nullptr},
        {"padding-start", compound({{KN_length, KvValue(3.0, KU_EM)}}), false, "length"},
        {"border-separation", compound({{KN_block_progression_direction, KvValue(2.0, KU_PT)}}), true, nullptr},
        {"border-separation", compound({{KN_inline_progression_direction, KvValue(2.0, KU_PERCENT)}}), false, "inline-progression-direction"},
        {"keep-together", compound({{KN_within_page, KvValue(KvName(KN_always))}, {KN_within_line, KvValue(int32_t{5})}}), true, nullptr},
        {"keep-together", compound({{KN_within_column, KvValue(KvName(KN_force))}}), false, "within-column"},
        {"keep-together", compound({{KvName(), KvValue(KvName(KN_always))}}), true, nullptr},
        {"leader-length", compound({{KN_minimum, KvValue(1.0, KU_PT)}, {KN_maximum, KvValue(100.0, KU_PERCENT)}}), true, nullptr},
        {"line-height", compound({{KN_optimum, KvValue(1.2, KU_NUMBER)}}), true, nullptr},
        {"width", compound({{KN_minimum, KvValue(1.0, KU_PT)}}), false, "minimum"},
    };
    for (const Case& c : cases) {
        KvValue v = c.value;
        KvName failed;
        EXPECT_EQ(FPName(name(c.property)).checkPropertyValue(v, &failed), c.valid) << c.property;
        // A valid value must leave the name null, so a wrongly reported component fails the test
        // even when the verdict is right.
        EXPECT_EQ(failed, c.failed ? name(c.failed) : KvName()) << c.property;
    }

    // A plain 0 of a length component becomes 0pt in the value itself.
    KvValue range = compound({{KN_minimum, KvValue(int32_t{0})}, {KN_optimum, KvValue(2.0, KU_PT)}});
    // Taken before the check, so that the last comparison can show that rewriting a component of
    // range does not reach a copy made earlier.
    const KvValue before = range;
    // Callers that do not need the name of the failing component may pass null.
    ASSERT_TRUE(FPName(KN_space_before).checkPropertyValue(range, nullptr));
    EXPECT_EQ(range.getNamedItem(KN_minimum), zeroPt);
    EXPECT_EQ(range.getNamedItem(KN_optimum), KvValue(2.0, KU_PT));
    EXPECT_EQ(before.getNamedItem(KN_minimum), KvValue(int32_t{0})); // copies are left alone

    // A keep component holding a whole compound stands for the value and is checked in turn.
    KvValue keep = compound({{KN_within_page, compound({{KN_within_line, KvValue(KvName(KN_auto))}})}});
    ASSERT_TRUE(FPName(KN_keep_together).checkPropertyValue(keep, nullptr));
    // The outer within-page is gone and the inner compound has taken the place of the whole value.
    EXPECT_EQ(keep, compound({{KN_within_line, KvValue(KvName(KN_auto))}}));
    // A length is no keep value, so the inner compound fails its own check. The name reported is
    // the inner within-line, not the within-page that held it.
    KvValue badKeep = compound({{KN_within_page, compound({{KN_within_line, KvValue(1.0, KU_PT)}})}});
    KvName failed;
    EXPECT_FALSE(FPName(KN_keep_together).checkPropertyValue(badKeep, &failed));
    EXPECT_EQ(failed, KvName(KN_within_line));
}

} // namespace
