// The property-expression evaluator over a small context: arithmetic and units, lists, keyword
// resolution, the colour functions with PANTONE separations, the property functions, and
// failures that must come back as errors rather than crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "properties/FPEvaluator.h"
#include "settings/DRSettings.h"

using namespace DroEngine;

namespace {

// Lets gtest print and compare engine strings as readable std::string; toUTF8String appends to the
// string it is given, so it starts from an empty one.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// An FO stand-in: its own values, a parent, and the errors reported to it with their messages.
class TestContext : public FPEvaluationContext {
public:
    // Settings and parent are held as plain pointers and are not owned, so both must outlive this
    // context. A null parent makes the context the top of its chain, where lookups end in initial
    // values.
    explicit TestContext(DRSettings* settings, TestContext* parent = nullptr) : m_settings(settings), m_parent(parent) {}

    // Stores a finished value under the code of the property's name, without evaluating or
    // checking it. A second call for the same property replaces the first.
    void set(const char* property, const KvValue& v) { m_values[FPName(KvName(property)).getName().getCode()] = v; }
    void set(const char* property, const char* text)
    {
        const FPName p{KvName(text ? property : property)};
        set(property, FPEvaluator(this).evaluatePropertyValue(FPEvaluator::parsePropertyText(UnicodeString::fromUTF8(text), p), p));
    }

    // Grows with every report until a test clears it, so tests that count errors clear it between
    // cases or count over the whole test.
    std::vector<std::pair<int, std::string>> errors;
    // Stands for being a table column: proportionalColumnWidth gives null unless this is set.
    bool isTableColumn = false;
    // Null until a test sets it, which plays an FO with no list around it; body-start() hands this
    // value back as it is.
    KvValue listBodyStart;

    // Formats the message at once from the code and its three arguments, so tests can compare the
    // finished wording as well as the code.
    void reportError(DREngineErrorCode code, const UnicodeString& a, const UnicodeString& b, const UnicodeString& c) override
    {
        errors.emplace_back(code, utf8(Formatter::generateErrorMessage(code, a, b, c)));
    }
    DRSettings* getSettings() const override { return m_settings; }
    // No FObject exists here. The chain of contexts is reached through m_parent, so inheritance
    // has to come through the callbacks below.
    FObject* getParentFO() const override { return nullptr; }

    // The context's own value wins; otherwise the lookup goes on to getComputedValue, which asks
    // the parent. The two call each other up the chain until a context has the value or the top is
    // reached.
    KvValue getPropertyValue(FPName name, Area*, FObject*) override
    {
        const auto it = m_values.find(name.getName().getCode());
        return it != m_values.end() ? it->second : getComputedValue(name, nullptr, nullptr);
    }
    // Passes over the context's own value. Below the top it takes the parent's value for whatever
    // property is asked, so here every unset property behaves as inherited. At the top it starts
    // from the initial value, and a keyword is resolved so that callers get, for instance, a
    // length for a named size.
    KvValue getComputedValue(FPName name, Area*, FObject*) override
    {
        if (m_parent)
            return m_parent->getPropertyValue(name, nullptr, nullptr);
        KvValue v = name.getInitialValue();
        return v.isName() ? FPEvaluator(this).resolveKeywordValue(v.getNameValue(), name) : v;
    }
    // A font-size percentage counts against the parent's size: 150% under 10pt is 15pt. Width has
    // a fixed base of 200pt, whichever context asks, so 50% is 100pt. Other properties get null,
    // meaning there is no base.
    KvValue getPercentageBase(FPName name, Area*) override
    {
        if (name.getName() == KN_font_size)
            return fromParent(name);
        if (name.getName() == KN_width)
            return KvValue(KvLength(200.0f));
        return KvValue();
    }
    // The size that em counts in outside font-size. A context without its own size gets the one
    // found up the chain, so the fixture's block answers with the root's 10pt.
    KvLength getFontSize() override { return KvLength(getPropertyValue(FPName(KN_font_size), nullptr, nullptr)); }

    KvValue inheritValue(FPName name, FObject*) override { return fromParent(name); }
    // Skips the context's own value. At the top there is no parent to ask, so the computed initial
    // value stands in.
    KvValue fromParent(FPName name) override
    {
        return m_parent ? m_parent->getPropertyValue(name, nullptr, nullptr) : getComputedValue(name, nullptr, nullptr);
    }
    // Starts above this context and stops at the first ancestor that has the property set itself,
    // passing those that would merely inherit it. From the fixture's child, font-size skips the
    // block and finds the root's 10pt. With no such ancestor the initial value is returned
    // unresolved.
    KvValue fromNearestSpecifiedValue(FPName name) override
    {
        for (TestContext* a = m_parent; a; a = a->m_parent)
            if (a->m_values.count(name.getName().getCode()))
                return a->getPropertyValue(name, nullptr, nullptr);
        return name.getInitialValue();
    }
    KvValue fromPageMasterRegion(FPName name) override { return getComputedValue(name, nullptr, nullptr); }
    KvValue fromTableColumn(FPName name) override { return name.getInitialValue(); }
    KvValue mergePropertyValues(FPName) override { return KvValue(); }
    KvValue bodyStart() override { return listBodyStart; }
    KvValue labelEnd() override { return KvValue(); }
    // Null unless the context plays a table column and the argument is a number without a unit.
    // Otherwise one share is worth 10pt, so an argument of 2 gives 20pt.
    KvValue proportionalColumnWidth(const KvValue& v) override
    {
        if (!isTableColumn || !v.isPlainNumber())
            return KvValue();
        return KvValue(KvLength(static_cast<float>(v.getRealValue(KU_NONE) * 10.0)));
    }

private:
    DRSettings* m_settings;
    TestContext* m_parent;
    // Holds just the values that were set on this context. fromNearestSpecifiedValue takes
    // presence in the map to mean "specified", so inherited results must not be stored here.
    std::map<int32_t, KvValue> m_values;
};

// The three steps a property store takes with an attribute: parse, evaluate, check.
KvValue evaluate(FPEvaluationContext* context, const char* property, const char* text)
{
    std::string local(property);
    // The cases write extension properties with their prefix, but the name is looked up without
    // it: qvr:border-top-left-radius becomes border-top-left-radius.
    if (local.rfind("qvr:", 0) == 0)
        local = local.substr(4);
    const FPName p{KvName(local.c_str())};
    // Catches a misspelt property in a case table. EXPECT is used because gtest's ASSERT macros
    // return without a value and cannot stand in a function that returns one.
    EXPECT_FALSE(p.isUndefined()) << property;
    FPEvaluator evaluator(context);
    return evaluator.evaluateCheckedValue(FPEvaluator::parsePropertyText(UnicodeString::fromUTF8(text), p), p);
}

// Expected values as property text: lengths and numbers compare by amount, the rest exactly;
// the empty text is the null value.
void expectValue(const KvValue& got, const char* expected, const std::string& what)
{
    // Handled before parsing, since an empty expectation asks for null and not for a value with
    // empty text.
    if (!*expected) {
        EXPECT_TRUE(got.isNull()) << what << " gave " << utf8(got.toString());
        return;
    }
    // The expectation goes through the parser alone, not the evaluator under test, so a fault in
    // evaluation cannot alter both sides alike.
    const KvValue want = KvParser::parse(UnicodeString::fromUTF8(expected), KvParser::MODE_NUMERIC);
    if (want.isNumeric()) {
        // Stops before numbers are read from something that is not numeric. ASSERT leaves this
        // helper alone; the calling test carries on with its next case.
        ASSERT_TRUE(got.isNumeric()) << what << " gave " << utf8(got.toString());
        // An integer counts as a plain number, so 700 matches whether it is held as an integer or
        // a real. Canonical units let lengths in different units match while a length against a
        // percentage still fails.
        EXPECT_EQ(kvCanonicalUnit(got.isInteger() ? KU_NUMBER : got.getUnitType()),
                  kvCanonicalUnit(want.isInteger() ? KU_NUMBER : want.getUnitType()))
            << what << " gave " << utf8(got.toString());
        // Both amounts are brought to the same unit first. The tolerance leaves room for
        // expectations written as rounded decimals, such as 8.33333pt for 10pt / 1.2.
        EXPECT_NEAR(got.normalizeUnit().getRealValue(KU_NONE), want.normalizeUnit().getRealValue(KU_NONE), 1e-4)
            << what;
        return;
    }
    // Names, colours, strings and lists must match to the letter, including quotes, the spacing
    // after commas and the capitals in #0000FF.
    EXPECT_EQ(utf8(got.toString()), expected) << what;
}

// gtest builds a new fixture for each test, so values set and errors reported in one test do not
// reach another.
class FPEvaluatorTest : public ::testing::Test {
protected:
    // A 10pt block (its font size inherited) inside a 10pt root, and a 12pt block inside it.
    FPEvaluatorTest() : root(&settings), block(&settings, &root), child(&settings, &block)
    {
        root.set("font-size", KvValue(KvLength(10.0f)));
        child.set("font-size", KvValue(KvLength(12.0f)));
    }

    // Members are initialised in the order declared, so the settings must come before the contexts
    // that take their address, and each parent is declared before its child.
    KvPtr<DRSettings> settingsRef{new DRSettings()};
    DRSettings& settings = *settingsRef;
    TestContext root;
    TestContext block;
    TestContext child;
};

// The members are plain pointers. Text built at run time must stay alive, unchanged, for as long
// as the table is used.
struct Case {
    const char* property;
    const char* text;
    const char* expected; // property text of the value; empty: null (and error 10761)
};

TEST_F(FPEvaluatorTest, ArithmeticAndUnitsUnderATenPointBlock)
{
    // Some of the sums: 1.2em for font-size is 1.2 × the inherited 10pt, and 2pt more gives 14pt.
    // 10% of the 200pt base is 20pt, so adding 2pt gives 22pt. 1in is 72pt and 8px is 6pt, leaving
    // 66pt. The rounding row is 3 + 2 + 1. The remainder of mod takes the sign of the dividend, so
    // -7pt mod 2 is -1pt, and 1ex counts as half an em.
    const Case cases[] = {
        {"font-size", "1.2em + 2pt", "14pt"},
        {"width", "2*3pt", "6pt"},
        {"width", "7pt mod 2", "1pt"},
        {"width", "-7pt mod 2", "-1pt"},
        {"width", "6pt div 2", "3pt"},
        {"width", "2pt * -3", "-6pt"},
        {"width", "-(2pt - 5pt)", "3pt"},
        {"width", "- - -3pt", "-3pt"},
        {"width", "(1pt + 2pt) * 2", "6pt"},
        {"margin-top", "1pt+2pt", "3pt"},
        {"width", "1pt-2pt", "-1pt"},
        {"width", "2em", "20pt"},
        {"width", "1ex", "5pt"},
        {"width", "50%", "100pt"},
        {"width", "10% + 2pt", "22pt"},
        {"width", "1in - 8px", "66pt"},
        {"width", "abs(-3pt)", "3pt"},
        {"width", "max(10pt, 20pt)", "20pt"},
        {"width", "min(10pt, 2em)", "10pt"},
        {"width", "round(2.5pt) + floor(2.7pt) + ceiling(0.2pt)", "6pt"},
        {"font-size", "150%", "15pt"},
        {"font-weight", "300 + 400", "700"},
    };
    for (const Case& c : cases)
        expectValue(evaluate(&block, c.property, c.text), c.expected, std::string(c.property) + "=" + c.text);
    // A right value is not enough: none of these texts may leave a report behind.
    EXPECT_TRUE(block.errors.empty());
}

TEST_F(FPEvaluatorTest, EmReadsTheInheritedSizeForFontSizeAndTheOwnSizeElsewhere)
{
    // child: 12pt of its own under a 10pt parent.
    expectValue(evaluate(&child, "font-size", "2em"), "20pt", "font-size=2em");
    // The same text gives 24pt here, from the child's own 12pt, because width can use the FO's
    // size. Font-size cannot count in itself and uses the parent's 10pt.
    expectValue(evaluate(&child, "width", "2em"), "24pt", "width=2em");
    // Shorthands are expanded before their components are checked: no check here.
    const FPName font(KN_font);
    // Calls the unchecked step directly. The em stays in the text because what it counts in
    // depends on the component it ends up in, which is known after expansion.
    const KvValue shorthand = FPEvaluator(&child).evaluatePropertyValue(KvValue::makeUnparsed(UnicodeString(u"2em serif")), font);
    EXPECT_EQ(utf8(shorthand.toString()), "2em serif");
}

TEST_F(FPEvaluatorTest, SignsAfterWhiteSpaceStartListItems)
{
    // A minus with white space before it and none after it starts a new item, so "1pt -2pt" is two
    // lengths. Space on both sides, or on neither, means subtraction and gives -1pt. Items are
    // still evaluated: "2pt*2 -1em" becomes 4pt and -10pt. Inside parentheses no list can form, so
    // the same spacing subtracts there.
    const Case cases[] = {
        {"qvr:border-top-left-radius", "1pt -2pt", "1pt -2pt"},
        {"qvr:border-top-left-radius", "1pt - 2pt", "-1pt"},
        {"qvr:border-top-left-radius", "1pt-2pt", "-1pt"},
        {"qvr:border-top-left-radius", "2pt*2 -1em", "4pt -10pt"},
        {"qvr:border-top-left-radius", "(1pt -2pt)", "-1pt"},
        {"font-family", "Arial, 'Times New Roman',serif", "Arial, 'Times New Roman', serif"},
        {"font-family", "\"Lucida's Hand\", serif", "\"Lucida's Hand\", serif"},
    };
    for (const Case& c : cases) {
        const KvValue v = evaluate(&block, c.property, c.text);
        expectValue(v, c.expected, std::string(c.property) + "=" + c.text);
    }
    // A list of lengths comes back as text whose items are evaluated, not as a single length, so
    // callers must still split it.
    EXPECT_TRUE(evaluate(&block, "qvr:border-top-left-radius", "1pt -2pt").isUnparsed());
}

TEST_F(FPEvaluatorTest, KeywordsTakeTheirMeaningForTheProperty)
{
    // Relative keywords look at the parent, so the values are set on bold, big and rtl while the
    // cases mostly evaluate on the empty contexts below them.
    TestContext bold(&settings, &root);
    bold.set("font-weight", KvValue(int32_t{800}));
    TestContext big(&settings, &root);
    big.set("font-size", KvValue(KvLength(20.0f)));
    TestContext underBold(&settings, &bold);
    TestContext underBig(&settings, &big);
    TestContext rtl(&settings, &root);
    rtl.set("writing-mode", KvValue(KvName(KN_rl_tb)));
    TestContext underRtl(&settings, &rtl);

    struct KeywordCase {
        TestContext* fo;
        const char* property;
        const char* text;
        const char* expected;
    };
    // With medium at 10pt and a step of 1.2, x-large is 10 × 1.2 × 1.2 = 14.4pt and xx-small is 10
    // / 1.2 / 1.2 / 1.2 = 5.787037pt, both regardless of the 20pt parent. Larger and smaller take
    // one step from the parent's size. Bolder moves 800 to 900 and the initial weight to 600. Left
    // under rl-tb is end for caption-side but stays start for float and text-align.
    const KeywordCase cases[] = {
        {&block, "font-size", "larger", "12pt"},
        {&block, "font-size", "smaller", "8.33333pt"},
        {&underBig, "font-size", "medium", "10pt"},
        {&underBig, "font-size", "x-large", "14.4pt"},
        {&underBig, "font-size", "xx-small", "5.787037pt"},
        {&underBold, "font-weight", "bolder", "900"},
        {&underBold, "font-weight", "lighter", "600"},
        {&block, "font-weight", "bolder", "600"},
        {&block, "font-weight", "bold", "700"},
        {&block, "border-top-width", "thick", "5pt"},
        {&block, "border-start-width", "thin", "1pt"},
        {&block, "qvr:diagonal-border-width", "medium", "3pt"},
        {&block, "line-height", "normal", "1.2"},
        {&block, "background-position-horizontal", "center", "50%"},
        {&block, "float", "left", "start"},
        {&underRtl, "float", "left", "start"},
        {&underRtl, "clear", "right", "end"},
        {&underRtl, "text-align", "left", "start"},
        {&block, "text-align-last", "right", "end"},
        {&block, "caption-side", "top", "before"},
        {&block, "caption-side", "left", "start"},
        {&underRtl, "caption-side", "left", "end"},
        {&block, "writing-mode", "tb", "tb-rl"},
        {&block, "writing-mode", "lr", "lr-tb"},
        {&block, "font-stretch", "wider", "semi-expanded"},
        {&block, "font-size", "bogus", ""},
    };
    for (const KeywordCase& c : cases)
        expectValue(evaluate(c.fo, c.property, c.text), c.expected, std::string(c.property) + "=" + c.text);
    // The page size keywords read the settings' default page size.
    const FPName pageHeight(KN_page_height);
    // Calls the keyword step alone and compares with the settings' own height, so the test does
    // not depend on which page size is the default.
    EXPECT_NEAR(FPEvaluator(&block).resolveKeywordValue(KvName(KN_auto), pageHeight).getRealValue(KU_PT),
                settings.getDefaultPageHeight().toPoints(), 1e-3);
}

TEST_F(FPEvaluatorTest, UnsupportedWritingModesAreReportedAndFallBackToLrTb)
{
    const char* modes[] = {"tb-lr", "bt-lr", "lr-bt", "rl-bt", "lr-alternating-rl-tb", "tb-lr-in-lr-pairs"};
    for (const char* mode : modes) {
        // One block serves the whole loop, so old reports must go before the count below can mean
        // one report per mode.
        block.errors.clear();
        // An unsupported mode is not treated as invalid: the result is a usable lr-tb and not
        // null, and the report is the sole sign of the change.
        expectValue(evaluate(&block, "writing-mode", mode), "lr-tb", mode);
        // ASSERT, because the next lines index the first error and would read past an empty
        // vector.
        ASSERT_EQ(block.errors.size(), 1u) << mode;
        EXPECT_EQ(block.errors[0].first, DRERR_NOT_YET_SUPPORTED);
        EXPECT_EQ(block.errors[0].second, std::string("Not yet supported: writing-mode=") + mode + ".");
    }
}

TEST_F(FPEvaluatorTest, InheritAndCurrentColourReadTheFO)
{
    // Two different colours show which FO was read: blue means the parent, green the block itself.
    root.set("color", KvValue(KvColor::fromRGB(0, 0, 255)));
    block.set("color", KvValue(KvColor::fromRGB(0, 128, 0)));
    expectValue(evaluate(&block, "color", "inherit"), "#0000FF", "color=inherit");
    expectValue(evaluate(&block, "border-top-color", "currentColor"), "#008000", "border-top-color=currentColor");
    // For color itself, currentColor would refer to the value being worked out, so it takes the
    // parent's blue. Border-top-color above takes the block's own green.
    expectValue(evaluate(&block, "color", "currentColor"), "#0000FF", "color=currentColor");
    expectValue(evaluate(&block, "qvr:text-line-color", "auto"), "#008000", "qvr:text-line-color=auto");
    expectValue(evaluate(&child, "font-size", "inherit"), "10pt", "font-size=inherit");
    // Here inherit gives null although the block has a parent. A quoted string is refused too,
    // while a bare name is kept.
    EXPECT_TRUE(evaluate(&block, "id", "inherit").isNull());
    EXPECT_TRUE(evaluate(&block, "id", "'quoted'").isNull());
    expectValue(evaluate(&block, "id", "sect-1"), "sect-1", "id=sect-1");
}

TEST_F(FPEvaluatorTest, ColourFunctions)
{
    const KvValue red = evaluate(&block, "color", "rgb(255,0,0)");
    EXPECT_EQ(red.getColorValue(), KvColor::fromRGB(255, 0, 0));
    // Exactly three components are needed; one too few or one too many makes the whole value null.
    EXPECT_TRUE(evaluate(&block, "color", "rgb(1,2)").isNull());
    EXPECT_TRUE(evaluate(&block, "color", "rgb(1,2,3,4)").isNull());
    // Percentages are of 255 and rounded to the nearest step: 50% is 127.5, which becomes 128.
    EXPECT_EQ(evaluate(&block, "color", "rgb(100%, 50%, 0%)").getColorValue(), KvColor::fromRGB(255, 128, 0));
    EXPECT_TRUE(evaluate(&block, "color", "cmyk(0,0,0,1)").getColorValue().isCMYK());
    EXPECT_EQ(evaluate(&block, "color", "system-color(red)").getColorValue(), KvColor::fromRGB(255, 0, 0));
    EXPECT_TRUE(evaluate(&block, "color", "system-font(caption)").isNull());
    // A colour where no colour is taken stays the text given.
    EXPECT_TRUE(evaluate(&block, "width", "rgb(1,2,3)").isNull());

    // The three numbers before the profile name are the fallback colour and the ones after it are
    // the profile's components. The result is the CMYK colour, with the fallback kept as its
    // alternate.
    const KvColor cmyk = evaluate(&block, "color", "rgb-icc(255,0,0,#CMYK,0,1,1,0)").getColorValue();
    ASSERT_TRUE(cmyk.isCMYK());
    EXPECT_FLOAT_EQ(cmyk.getMagenta(), 1.0f);
    EXPECT_FLOAT_EQ(cmyk.getBlack(), 0.0f);
    ASSERT_TRUE(cmyk.hasAlternate());
    EXPECT_EQ(cmyk.getAlternate(), KvColor::fromRGB(255, 0, 0));

    // The fallback may be left out, and then there is no alternate. The CMYK components must be
    // complete: the two given in the next call make it null.
    const KvColor bare = evaluate(&block, "color", "rgb-icc(#CMYK,0,1,1,0)").getColorValue();
    EXPECT_TRUE(bare.isCMYK());
    EXPECT_FALSE(bare.hasAlternate());
    EXPECT_TRUE(evaluate(&block, "color", "rgb-icc(255,0,0,#CMYK,0,1)").isNull());

    // With #RGB and nothing after it, the three leading numbers are themselves the colour.
    EXPECT_EQ(evaluate(&block, "color", "rgb-icc(0,255,0,#RGB)").getColorValue(), KvColor::fromRGB(0, 255, 0));
    const KvColor grey = evaluate(&block, "color", "rgb-icc(#Grayscale, 0.5)").getColorValue();
    EXPECT_TRUE(grey.isGray());
    EXPECT_FLOAT_EQ(grey.getGrayLevel(), 0.5f);
    // A name without # is kept as the profile's name, with its components in the order given;
    // index 1 is the second one, 0.5.
    const KvColor icc = evaluate(&block, "color", "rgb-icc(255,0,0, my-profile, 0.25, 0.5)").getColorValue();
    ASSERT_TRUE(icc.isICC());
    EXPECT_EQ(icc.getName(), KvName("my-profile"));
    EXPECT_EQ(icc.getComponentCount(), 2);
    EXPECT_FLOAT_EQ(icc.getComponent(1), 0.5f);
    EXPECT_TRUE(icc.hasAlternate());
    EXPECT_TRUE(evaluate(&block, "color", "rgb-icc(255,0,0,#Registration,0.5)").getColorValue().isRegistration());
    for (const auto& error : block.errors)
        EXPECT_EQ(error.first, DRERR_INVALID_PROPERTY_VALUE) << error.second;
}

TEST_F(FPEvaluatorTest, PantoneSeparations)
{
    // The number after the name is the tint. No fallback is given, so the alternate checked below
    // has to come from the lookup of the PANTONE name.
    const KvColor c = evaluate(&block, "color", "rgb-icc(#Separation, 'PANTONE 100 C', 0.5)").getColorValue();
    ASSERT_TRUE(c.isSeparation());
    EXPECT_EQ(c.getName(), KvName("PANTONE 100 C"));
    EXPECT_FLOAT_EQ(c.getTint(), 0.5f);
    ASSERT_TRUE(c.hasAlternate());
    EXPECT_EQ(c.getAlternate(), KvColor::fromRGB(243, 236, 122));

    // Without a tint the call is still valid. For this name the lookup supplies CMYK components as
    // well.
    const KvColor pc = evaluate(&block, "color", "rgb-icc(#SpotColor, 'PANTONE 100 PC')").getColorValue();
    ASSERT_TRUE(pc.hasCMYK());
    EXPECT_FLOAT_EQ(pc.getYellow(), 0.58f);
    EXPECT_TRUE(block.errors.empty());

    // Unknown name, no fallback, no components: both messages, in this order.
    const KvValue unknown = evaluate(&block, "color", "rgb-icc(#Separation, 'PANTONE 99999 C')");
    // The two errors do not make the value null: a separation with the given name is still
    // returned.
    EXPECT_TRUE(unknown.getColorValue().isSeparation());
    ASSERT_EQ(block.errors.size(), 2u);
    EXPECT_EQ(block.errors[0].first, DRERR_UNKNOWN_PANTONE_COLOR);
    EXPECT_EQ(block.errors[0].second, "Unknown PANTONE color name: 'PANTONE 99999 C'.");
    EXPECT_EQ(block.errors[1].first, DRERR_NO_SEPARATION_COLOR_VALUE);
    EXPECT_EQ(block.errors[1].second, "No color value is given in rgb-icc separation: 'PANTONE 99999 C'.");

    // With a fallback colour the separation has a value: only the unknown name is reported.
    block.errors.clear();
    const KvColor fallback = evaluate(&block, "color", "rgb-icc(0,0,255,#Separation,'PANTONE 99999 C',1)").getColorValue();
    EXPECT_EQ(fallback.getAlternate(), KvColor::fromRGB(0, 0, 255));
    ASSERT_EQ(block.errors.size(), 1u);
    EXPECT_EQ(block.errors[0].first, DRERR_UNKNOWN_PANTONE_COLOR);

    // A spot colour of the document's own with components needs no table.
    block.errors.clear();
    // After the name come the tint, 1, and then four CMYK components. Since these give the
    // separation its value, neither of the two reports above is made.
    EXPECT_TRUE(evaluate(&block, "color", "rgb-icc(#Separation, Gold, 1, 0, 0.2, 0.9, 0)").getColorValue().hasCMYK());
    EXPECT_TRUE(block.errors.empty());
}

// The same text for two FOs: whatever reads the FO (em, percentages, the property functions,
// inheritance) is evaluated for each, and a report is made at each.
TEST_F(FPEvaluatorTest, RepeatedTextsAreEvaluatedForEachFO)
{
    // The chain is root 10pt, big 30pt, small 12pt. Own and parent sizes differ for both FOs, so a
    // result worked out for one shows up as wrong for the other.
    TestContext big(&settings, &root);
    big.set("font-size", KvValue(KvLength(30.0f)));
    big.set("color", KvValue(KvColor::fromRGB(0, 0, 255)));
    big.set("font-weight", KvValue(int32_t{700}));
    TestContext small(&settings, &big);
    small.set("font-size", KvValue(KvLength(12.0f)));
    struct Repeated {
        const char* property;
        const char* text;
        const char* forBig;
        const char* forSmall;
    };
    // "2em - 4pt" is 60 - 4 = 56pt for big and 24 - 4 = 20pt for small. In the from-parent row big
    // reads 10pt and small reads 30pt, giving 11pt and 31pt. 150% for font-size is 15pt and 45pt
    // for the same reason. Bolder starts from the initial weight for big and from 700 for small.
    // Width percentages agree because the base is fixed at 200pt.
    const Repeated cases[] = {
        {"width", "2em - 4pt", "56pt", "20pt"},
        {"width", "max(1em, 15pt)", "30pt", "15pt"},
        {"width", "from-parent(font-size) + 1pt", "11pt", "31pt"},
        {"font-size", "150% + 0pt", "15pt", "45pt"},
        {"width", "3pt * 2", "6pt", "6pt"},
        // Values the loading parsed already: numbers, keywords.
        {"width", "2em", "60pt", "24pt"},
        {"width", "10%", "20pt", "20pt"},
        {"font-size", "larger", "12pt", "36pt"},
        {"font-size", "inherit", "10pt", "30pt"},
        {"font-weight", "bolder", "600", "900"},
        {"width", "3pt", "3pt", "3pt"},
    };
    // The second round repeats each text after the other FO has evaluated it, so a result kept
    // from the first round would be noticed if it belonged to the wrong FO.
    for (int round = 0; round < 2; ++round) {
        for (const Repeated& c : cases) {
            const std::string what = std::string(c.property) + "=" + c.text;
            expectValue(evaluate(&big, c.property, c.text), c.forBig, what + " (big)");
            expectValue(evaluate(&small, c.property, c.text), c.forSmall, what + " (small)");
        }
    }
    const FPName color(KN_color);
    // One value object is evaluated for both FOs. Small's parent is the blue big; big's parent is
    // the root, which has no colour set. Evaluating for small first must not fix blue for big.
    const KvValue parent = KvValue::makeUnparsed(UnicodeString(u"from-parent(color)"));
    EXPECT_TRUE(FPEvaluator(&small).evaluatePropertyValue(parent, color).getColorValue() == KvColor::fromRGB(0, 0, 255));
    EXPECT_FALSE(FPEvaluator(&big).evaluatePropertyValue(parent, color).getColorValue() == KvColor::fromRGB(0, 0, 255));

    // A keyword read from the settings: each job's own.
    KvPtr<DRSettings> otherSettings(new DRSettings());
    otherSettings->setBorderMediumWidth(KvLength(7.0f));
    TestContext elsewhere(otherSettings.get());
    const std::string medium = std::to_string(settings.getBorderMediumWidth().toPoints()) + "pt";
    // Alternates between the two settings; on the second pass each must still give its own width
    // and not the one last read by the other.
    for (int round = 0; round < 2; ++round) {
        expectValue(evaluate(&big, "border-top-width", "medium"), medium.c_str(), "medium");
        expectValue(evaluate(&elsewhere, "border-top-width", "medium"), "7pt", "medium elsewhere");
    }

    // Big comes round twice and must report twice, even though the text has been seen before. The
    // counts below cover the whole test, so a stray report from the earlier cases would break them
    // too.
    for (TestContext* fo : {&big, &small, &big})
        evaluate(fo, "color", "rgb-icc(0,0,255,#Separation,'PANTONE 99999 C',1)");
    EXPECT_EQ(big.errors.size(), 2u);
    EXPECT_EQ(small.errors.size(), 1u);
}

TEST_F(FPEvaluatorTest, PropertyFunctionsAskTheFO)
{
    // The argument names the property to read, which need not be the one being set: line-height
    // receives the parent's 10pt font size, not the child's own 12pt.
    expectValue(evaluate(&child, "line-height", "from-parent(font-size)"), "10pt", "from-parent(font-size)");
    // Without an argument the function reads the property being evaluated, and its result can be
    // used in arithmetic: 10pt × 2.
    expectValue(evaluate(&child, "font-size", "from-parent() * 2"), "20pt", "from-parent() * 2");
    expectValue(evaluate(&child, "line-height", "inherited-property-value(font-size)"), "10pt", "inherited");
    expectValue(evaluate(&child, "font-size", "from-nearest-specified-value()"), "10pt", "nearest");
    // A shorthand leaves the call to its expansion.
    const FPName font(KN_font);
    const KvValue deferred = FPEvaluator(&child).evaluatePropertyValue(KvValue::makeUnparsed(UnicodeString(u"from-parent()")), font);
    EXPECT_TRUE(deferred.isUnparsed());
    EXPECT_EQ(utf8(deferred.toString()), "from-parent()");
    EXPECT_TRUE(evaluate(&child, "width", "from-page-master-region(width)").isNull());

    // The block is not marked as a table column, so the function gives null for width and for
    // column-width alike. Marking the context below is what turns 2 shares into 20pt.
    EXPECT_TRUE(evaluate(&block, "width", "proportional-column-width(2)").isNull());
    EXPECT_TRUE(evaluate(&block, "column-width", "proportional-column-width(2)").isNull());
    TestContext column(&settings, &block);
    column.isTableColumn = true;
    expectValue(evaluate(&column, "column-width", "proportional-column-width(2)"), "20pt", "in a column");

    EXPECT_TRUE(evaluate(&block, "start-indent", "body-start()").isNull());
    // The same function that gave null above now has a value to return, and the sum is 36pt + 6pt.
    block.listBodyStart = KvValue(KvLength(36.0f));
    expectValue(evaluate(&block, "start-indent", "body-start() + 6pt"), "42pt", "body-start() + 6pt");

    // The quotes are removed, while the space inside the address is kept as written and not
    // escaped.
    const KvValue uri = evaluate(&block, "src", "url('images/a b.png')");
    EXPECT_TRUE(uri.isUriString());
    EXPECT_EQ(utf8(uri.getUriValue()), "images/a b.png");
}

TEST_F(FPEvaluatorTest, MalformedTextIsAnInvalidValueNeverACrash)
{
    // 200 nested parentheses must be refused and the 20 built below accepted, so any limit on
    // nesting has to lie between the two.
    std::string deep(200, '(');
    deep += "1pt";
    deep += std::string(200, ')');
    std::string shallow(20, '(');
    shallow += "1pt";
    shallow += std::string(20, ')');
    // An even number of minus signs cancels out, so the result is plain 1pt. At this length,
    // handling each sign with a nested call could exhaust the stack.
    std::string signs(100000, '-');
    signs += "1pt";
    // 400 digits exceed what a double can hold, about 1.8e308, so the literal itself must be
    // refused.
    const std::string huge = std::string(400, '9') + "pt";
    // A very long run of joined names inside one argument: it has to end in an ordinary error,
    // whatever its length.
    std::string joins = "rect(a";
    for (int i = 0; i < 100000; ++i)
        joins += "|a";
    joins += ")";
    // Each factor, 1e300, fits a double but the product does not, so here it is the result of the
    // arithmetic that must be caught.
    const std::string product = "1" + std::string(300, '0') + " * 1" + std::string(300, '0');

    // The last two rows are valid despite the array's name and mark what must still be accepted.
    // Among the others, a slash is not division, numbers take no exponent, and width does not
    // accept a list of two lengths.
    const Case invalid[] = {
        {"margin-top", "(1pt", ""},
        {"width", "1pt div 0", ""},
        {"width", "1pt mod 0", ""},
        {"width", "6pt/2", ""},
        {"width", "2pt *", ""},
        {"width", ")", ""},
        {"width", "1pt 2pt", ""},
        {"width", "1pt + red", ""},
        {"width", "1e5pt", ""},
        {"width", "'unterminated", ""},
        {"width", "rgb(", ""},
        {"width", "abs(1pt", ""},
        {"width", "max(1pt,,2pt)", ""},
        {"width", deep.c_str(), ""},
        {"width", joins.c_str(), ""},
        {"width", huge.c_str(), ""},
        {"font-size", product.c_str(), ""},
        {"color", "rgb-icc(#", ""},
        {"width", shallow.c_str(), "1pt"},
        {"width", signs.c_str(), "1pt"},
    };
    for (const Case& c : invalid) {
        block.errors.clear();
        // Shortens the text in failure messages, since some of these inputs are over 100000
        // characters long.
        const std::string what = std::string(c.property) + "=" + std::string(c.text).substr(0, 40);
        expectValue(evaluate(&block, c.property, c.text), c.expected, what);
        if (*c.expected)
            continue;
        // One bad text makes one report, however deep in it the failure lies; errors must not be
        // added again on the way out.
        ASSERT_EQ(block.errors.size(), 1u) << what;
        EXPECT_EQ(block.errors[0].first, DRERR_INVALID_PROPERTY_VALUE) << what;
    }
    // Components of a compound are evaluated one by one; a failing one is named.
    KvValue space = KvValue::makeCompound();
    // One component is a valid expression and the other a name that is no length, so the failure
    // can be traced to one of them.
    space.setNamedItem(KvName(KN_optimum), KvValue::makeUnparsed(UnicodeString(u"2pt * 3")));
    space.setNamedItem(KvName(KN_maximum), KvValue(KvName("red")));
    block.errors.clear();
    const FPName spaceBefore(KN_space_before);
    // A single failing component makes the whole compound null, even though the optimum evaluates
    // by itself.
    EXPECT_TRUE(FPEvaluator(&block).evaluateCheckedValue(space, spaceBefore).isNull());
    ASSERT_EQ(block.errors.size(), 1u);
    EXPECT_EQ(block.errors[0].second, "Invalid property value: space-before.maximum=\"red\".");
    // With the bad component gone the same compound passes, and its optimum comes out as 2pt × 3 =
    // 6pt.
    space.removeNamedItem(KvName(KN_maximum));
    expectValue(FPEvaluator(&block).evaluateCheckedValue(space, spaceBefore).getNamedItem(KvName(KN_optimum)), "6pt",
                "space-before.optimum");

    block.errors.clear();
    // The value is not needed here; the check is that the message quotes the text as written, with
    // its unclosed parenthesis.
    evaluate(&block, "margin-top", "(1pt");
    ASSERT_EQ(block.errors.size(), 1u);
    EXPECT_EQ(block.errors[0].second, "Invalid property value: margin-top=\"(1pt\".");
}

TEST(FPEvaluatorWithoutContext, LeavesWhatNeedsAnFO)
{
    // Built with no FO at all, so there is nothing to inherit from, no font size, no percentage
    // base and nowhere to report.
    FPEvaluator evaluator;
    const FPName color(KN_color);
    const FPName width(KN_width);
    const FPName fontSize(KN_font_size);
    // Values that depend on an FO come back unchanged, so they can still be evaluated later when
    // one is known: inherit, currentColor, em and percentages keep their form.
    EXPECT_TRUE(evaluator.evaluatePropertyValue(KvValue(KvName(KN_inherit)), color).isName(KvName(KN_inherit)));
    EXPECT_TRUE(evaluator.evaluatePropertyValue(KvValue(KvColor::getCurrentColor()), color).getColorValue().isCurrentColor());
    EXPECT_EQ(evaluator.evaluatePropertyValue(KvValue(2.0, KU_EM), width).getUnitType(), KU_EM);
    EXPECT_EQ(evaluator.evaluatePropertyValue(KvValue(50.0, KU_PERCENT), width).getUnitType(), KU_PERCENT);
    // Keywords read the built-in settings.
    EXPECT_NEAR(evaluator.evaluatePropertyValue(KvValue(KvName(KN_medium)), fontSize).getRealValue(KU_PT), 10.0, 1e-6);
    // Medium above has a fixed size to read, but larger needs the parent's size and so stays a
    // keyword.
    EXPECT_TRUE(evaluator.evaluatePropertyValue(KvValue(KvName(KN_larger)), fontSize).isName(KvName(KN_larger)));
    // Unlike the keywords, a function call that needs an FO is not kept for width: it gives null.
    EXPECT_TRUE(evaluator.evaluatePropertyValue(KvValue::makeUnparsed(UnicodeString(u"from-parent()")), width).isNull());
}

} // namespace
