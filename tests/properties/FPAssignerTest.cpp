// Per-FO property computation: shorthand expansion, the evaluation walk with its checks and
// reports, and the corresponding properties derived after it. Small FO documents are parsed
// through an FO tree of a formatter, then every FO is evaluated parents first.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "properties/FPAssigner.h"
#include "properties/FPEvaluator.h"
#include "settings/DRSettings.h"

namespace DroEngine {
namespace {

// In points. Used where lengths are sums or conversions; plain values are compared with
// EXPECT_FLOAT_EQ.
constexpr float kTolerance = 0.001f;

std::string utf8(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A parsed document with its formatter; the FOs are evaluated by the test.
struct Doc {
    // Owns the tree that the next member points into, so FO pointers taken from a Doc are valid
    // only as long as the Doc.
    KvPtr<Formatter> formatter;
    FOTree* tree = nullptr;
    // Kept apart from the errors of the evaluation, so that a test can first make sure its
    // document was read as meant.
    std::vector<KvError> loadErrors;

    // Reads the document to its end and empties the error queue. After that, whatever takeErrors
    // returns comes from the expansion or evaluation the test started.
    explicit Doc(const std::string& xml) : formatter(new Formatter())
    {
        tree = formatter->getFOTree();
        std::istringstream in(xml);
        tree->load(in);
        tree->loadAll();
        while (formatter->hasError())
            loadErrors.push_back(formatter->popError());
    }

    // Every FO in document order, parents before children.
    std::vector<FObject*> fos() const
    {
        std::vector<FObject*> out;
        collect(tree->getDocumentElement(), out);
        return out;
    }

    // Adds a node before it goes down to its children, which gives parents before children.
    // Siblings are handled by the loop and depth by recursion. Nodes that are not FO elements are
    // not added, but their children are still visited.
    static void collect(KvNode* node, std::vector<FObject*>& out)
    {
        for (; node; node = node->getNextSibling()) {
            if (node->isFO() && node->getNodeType() == KV_ELEMENT_NODE)
                out.push_back(static_cast<FObject*>(node));
            collect(node->getFirstChild(), out);
        }
    }

    // The n-th FO of the element name.
    FObject* find(KvNameEnum name, int n = 0) const
    {
        for (FObject* fo : fos()) {
            // The counter goes down only on a matching name. Nested elements come before later
            // siblings, so in a block holding one block, index 0 is the outer and index 1 the
            // inner one.
            if (fo->getFOName() == KvName(name) && n-- == 0)
                return fo;
        }
        return nullptr;
    }

    // The order of fos() matters: inherited values, em lengths and from-parent() read the parent,
    // which must be evaluated by then.
    void resolveAll()
    {
        for (FObject* fo : fos())
            FPAssigner(fo).evaluateObjectProperties();
    }

    // Empties the queue, so a second call right after it returns nothing. The tests use this to
    // show that an error is not repeated.
    std::vector<KvError> takeErrors()
    {
        std::vector<KvError> out;
        while (formatter->hasError())
            out.push_back(formatter->popError());
        return out;
    }

    // Drops codes and positions with the errors it takes. A test that needs those calls takeErrors
    // instead, not both.
    std::vector<std::string> takeMessages()
    {
        std::vector<std::string> out;
        for (const KvError& e : takeErrors())
            out.push_back(utf8(e.getMessage()));
        return out;
    }
};

const char* const kHead = R"(<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
<fo:layout-master-set><fo:simple-page-master master-name="m"><fo:region-body/></fo:simple-page-master>
</fo:layout-master-set><fo:page-sequence master-reference="m"><fo:flow flow-name="xsl-region-body">
)";
const char* const kTail = "\n</fo:flow></fo:page-sequence></fo:root>";

// A document whose flow holds the given content.
std::string inFlow(const std::string& content)
{
    return std::string(kHead) + content + kTail;
}

// One empty block with the given attributes, which is then the only fo:block of the document:
// find(KN_block) returns it.
std::string blockWith(const std::string& attributes)
{
    return inFlow("<fo:block " + attributes + "/>");
}

// What the FO carries as an attribute, written in the document or put there by shorthand
// expansion. A null value means that there is none.
KvValue attributeOf(FObject* fo, const char* name)
{
    return fo->getAttributeValue(FPName(KvName(name)));
}

// What the evaluation stored for the FO. Comparing this with attributeOf tells a rejected or
// derived value from the one that was written.
KvValue specifiedOf(FObject* fo, const char* name)
{
    return fo->getSpecifiedValues()->getNamedItem(FPName(KvName(name)).getName());
}

// The length of a value in points: a plain length, or the plain part or length component of
// a compound.
float lengthOf(const KvValue& v)
{
    KvValue l = v;
    // A space keeps its length in the "length" component, while other compounds keep it under the
    // empty name. The named component is tried first, so one helper reads both kinds.
    if (l.isCompound())
        l = !l.getNamedItem(KvName(KN_length)).isNull() ? l.getNamedItem(KvName(KN_length)) : l.getNamedItem(KvName());
    return static_cast<float>(l.getRealValue(KU_PT));
}

// Reads one named component in points, for ranges and spacing pairs where lengthOf would have no
// single answer.
float itemOf(const KvValue& v, KvNameEnum item)
{
    return static_cast<float>(v.getNamedItem(KvName(item)).getRealValue(KU_PT));
}

// ---- Shorthand expansion: the component attributes written -----------------------------

struct ExpansionCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* label;
    const char* attributes;
    std::vector<std::pair<const char*, const char*>> written; // component, text
    // Components that must be missing as attributes, because the author gave that side another way
    // or the shorthand has no value for it.
    std::vector<const char*> notWritten;
    // The exact messages in order. An empty list demands that nothing is reported.
    std::vector<std::string> messages;
};

class ShorthandExpansion : public testing::TestWithParam<ExpansionCase> {};

// Covers expansion alone: the attributes are read back before any evaluation, so the texts are
// those the shorthand produced, not computed values.
TEST_P(ShorthandExpansion, WritesComponents)
{
    const ExpansionCase& c = GetParam();
    Doc doc(blockWith(c.attributes));
    // The streamed text is built only when the assertion fails, and then the list has a first
    // element to read.
    ASSERT_TRUE(doc.loadErrors.empty()) << utf8(doc.loadErrors[0].getMessage());
    FObject* block = doc.find(KN_block);
    ASSERT_TRUE(block);
    FPAssigner(block).expandShorthandProperties();
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::shorthandsExpanded));
    for (const auto& [component, text] : c.written)
        EXPECT_EQ(utf8(attributeOf(block, component).toString()), text) << component;
    for (const char* component : c.notWritten)
        EXPECT_FALSE(block->hasPropertyAttribute(FPName(KvName(component)))) << component;
    // Checked last and as a whole. A row with a bad shorthand can list written components and a
    // message together, since the usable part is still applied.
    EXPECT_EQ(doc.takeMessages(), c.messages);
}

// Sides are filled as top, right, bottom, left, and a side without a token copies its opposite:
// "1pt 2pt" gives top and bottom 1pt, right and left 2pt. A component given on its own wins over
// the shorthand, also under its relative name: padding-before="7pt" keeps padding-top from being
// written. In the margin rows, one token leaves margin-top out beside a given space-before, but
// two tokens write it. Surplus tokens are reported and those before them kept, as with five
// paddings.
const ExpansionCase kExpansionCases[] = {
    {"MarginOneTokenLeavesGivenSpace",
     R"(margin="1pt" space-before="3pt")",
     {{"margin-bottom", "1pt"}, {"margin-left", "1pt"}, {"margin-right", "1pt"}},
     {"margin-top"},
     {}},
    {"MarginTwoTokensWritesAllSides",
     R"(margin="1pt 2pt" space-before="3pt")",
     {{"margin-top", "1pt"}, {"margin-right", "2pt"}, {"margin-bottom", "1pt"}, {"margin-left", "2pt"}},
     {},
     {}},
    {"SignedTokenStartsANewValue",
     R"(margin="10pt -2pt")",
     {{"margin-top", "10pt"}, {"margin-right", "-2pt"}},
     {},
     {}},
    {"SpacedOperatorIsOneExpression",
     R"(margin="10pt - 2pt")",
     {{"margin-top", "8pt"}, {"margin-bottom", "8pt"}},
     {},
     {}},
    {"SpacedDivAndModAreOneExpression",
     R"(margin="10pt div 2 7pt mod 4pt")",
     {{"margin-top", "5pt"}, {"margin-right", "3pt"}, {"margin-bottom", "5pt"}},
     {},
     {}},
    {"BorderGivesStyleAndColourBorderWidthTheWidths",
     R"(border="1pt solid red" border-width="2pt")",
     {{"border-before-width", "2pt"}, {"border-end-width", "2pt"}, {"border-before-style", "solid"},
      {"border-after-color", "red"}},
     {},
     {}},
    {"BorderWithTwoWidthsIsReportedButKeepsTheStyle",
     R"(border="1pt 2pt solid")",
     {{"border-start-style", "solid"}},
     {},
     {"Invalid property value: border=\"1pt 2pt solid\"."}},
    {"BorderColorSkipsTheSideOfBorderTop",
     R"(border-color="red green" border-top="blue")",
     {{"border-top-color", "blue"}, {"border-right-color", "green"}, {"border-bottom-color", "red"}},
     {},
     {}},
    {"FivePaddingsWriteFourSidesAndReport",
     R"(padding="1pt 2pt 3pt 4pt 5pt")",
     {{"padding-top", "1pt"}, {"padding-right", "2pt"}, {"padding-bottom", "3pt"}, {"padding-left", "4pt"}},
     {},
     {"Invalid property value: padding=\"1pt 2pt 3pt 4pt 5pt\"."}},
    {"PaddingSkipsASideGivenRelatively",
     R"(padding="1pt 2pt" padding-before="7pt")",
     {{"padding-right", "2pt"}, {"padding-before", "7pt"}},
     {"padding-top"},
     {}},
    {"FontWithLineHeightAndFamily",
     R"(font="bold 12pt/14pt Times New Roman, serif")",
     {{"font-weight", "bold"}, {"font-size", "12pt"}, {"line-height", "14pt"},
      {"font-family", "Times New Roman, serif"}, {"font-style", "normal"}, {"font-variant", "normal"},
      {"font-size-adjust", "none"}, {"font-stretch", "normal"}},
     {},
     {}},
    {"FontSizeAloneLacksTheFamily", R"(font="12pt")", {{"font-size", "12pt"}}, {}, {"Invalid property value: font=\"12pt\"."}},
    {"FontSystemFontIsNoError", R"(font="caption")", {{"font-style", "normal"}, {"font-weight", "normal"}}, {"font-size"}, {}},
    {"FontKeepsTheFirstStyle", R"(font="italic bold italic 10pt serif")", {{"font-style", "italic"}, {"font-family", "serif"}}, {}, {}},
    {"FontNumberIsTheWeight", R"(font="700 12pt serif")", {{"font-weight", "700"}, {"font-size", "12pt"}}, {}, {}},
    {"FontZeroIsTheSize", R"(font="0 serif")", {{"font-size", "0"}, {"font-family", "serif"}}, {}, {}},
    {"FontTokensAfterTheSizeAreTheFamily", R"(font="12pt 14pt serif")", {{"font-family", "14pt serif"}}, {}, {}},
    {"FontSlashWithoutLineHeight", R"(font="12pt /")", {{"font-size", "12pt"}}, {"font-family"}, {"Invalid property value: font=\"12pt /\"."}},
    {"FontInheritGoesToEveryComponent", R"(font="inherit")", {{"font-size", "inherit"}, {"font-stretch", "inherit"}}, {}, {}},
    {"LangWithCountry", R"(xml:lang="en-US")", {{"language", "en"}, {"country", "US"}}, {}, {}},
    {"LangWithoutCountry", R"(xml:lang="ja")", {{"language", "ja"}, {"country", "none"}}, {}, {}},
    {"PageBreakLeftIsEvenPage",
     R"(page-break-before="left")",
     {{"break-before", "even-page"}, {"keep-with-previous", "auto"}},
     {},
     {}},
    {"PageBreakInsideAvoid", R"(page-break-inside="avoid")", {{"keep-together", "always"}}, {}, {}},
    {"WhiteSpacePreWrapIsNoRow",
     R"(white-space="pre-wrap")",
     {},
     {"wrap-option", "linefeed-treatment"},
     {"Invalid property value: white-space=\"pre-wrap\"."}},
    {"WhiteSpacePre",
     R"(white-space="pre")",
     {{"linefeed-treatment", "preserve"}, {"white-space-collapse", "false"}, {"wrap-option", "no-wrap"}},
     {},
     {}},
    {"VerticalAlignLengthIsAnAdjustment",
     R"(vertical-align="3pt")",
     {{"alignment-adjust", "3pt"}, {"alignment-baseline", "baseline"}},
     {},
     {}},
    {"PositionAbsolute",
     R"(position="absolute")",
     {{"relative-position", "static"}, {"absolute-position", "absolute"}},
     {},
     {}},
    {"BackgroundSlots",
     R"(background="red no-repeat left")",
     {{"background-color", "red"}, {"background-repeat", "no-repeat"}, {"background-position-horizontal", "left"},
      {"background-position-vertical", "center"}},
     {"background-image"},
     {}},
    {"BackgroundCenterMovesForLeft",
     R"(background="center left")",
     {{"background-position-horizontal", "left"}, {"background-position-vertical", "center"}},
     {},
     {}},
    {"BackgroundTwoColoursAreAnError",
     R"(background="red blue")",
     {{"background-color", "red"}},
     {},
     {"Invalid property value: background=\"red blue\"."}},
    {"BackgroundPositionNumberAfterVertical",
     R"(background-position="top 10%")",
     {},
     {"background-position-horizontal", "background-position-vertical"},
     {"Invalid property value: background-position=\"top 10%\"."}},
    {"BackgroundPositionTwoNumbers",
     R"(background-position="10% 2pt")",
     {{"background-position-horizontal", "10%"}, {"background-position-vertical", "2pt"}},
     {},
     {}},
    {"BackgroundImageFromAFunction",
     R"(background="url(x.png) repeat-y")",
     {{"background-image", "url(x.png)"}, {"background-repeat", "repeat-y"}},
     {"background-color", "background-position-horizontal"},
     {}},
    {"ConditionalityAloneIsNoGivenCounterpart",
     R"(border-width="1pt 2pt" border-before-width.conditionality="retain" border-end-width="4pt")",
     {{"border-top-width", "1pt"}, {"border-bottom-width", "1pt"}, {"border-left-width", "2pt"}},
     {"border-right-width"},
     {}},
    {"RadiusPairGoesToEveryCorner",
     R"(qvr:border-radius="2pt 4pt" xmlns:qvr="urn:x-droengine:fo-extensions")",
     {{"border-top-left-radius", "2pt 4pt"}, {"border-bottom-right-radius", "2pt 4pt"}},
     {},
     {}},
    {"CueTwoValues", R"(cue="a b c")", {{"cue-before", "a"}, {"cue-after", "b"}}, {}, {"Invalid property value: cue=\"a b c\"."}},
    // Two shorthands giving the same components: the later attribute wins.
    {"BackgroundPositionAfterBackgroundWins",
     R"(background="red right bottom" background-position="left top")",
     {{"background-color", "red"}, {"background-position-horizontal", "left"}, {"background-position-vertical", "top"}},
     {},
     {}},
    {"BackgroundAfterBackgroundPositionWins",
     R"(background-position="left top" background="red right bottom")",
     {{"background-position-horizontal", "right"}, {"background-position-vertical", "bottom"}},
     {},
     {}},
};

// border-spacing has no components of its own to write as separate attributes. Its two values
// become parts of one compound, border-separation: the first runs in the inline direction, the
// second in the block direction.
TEST(ShorthandExpansionCompound, BorderSpacingComponents)
{
    Doc doc(blockWith(R"(border-spacing="2pt 0")"));
    FObject* block = doc.find(KN_block);
    FPAssigner(block).expandShorthandProperties();
    const KvValue v = attributeOf(block, "border-separation");
    ASSERT_TRUE(v.isCompound());
    EXPECT_FLOAT_EQ(itemOf(v, KN_inline_progression_direction), 2.0f);
    // A bare 0 becomes a length, which the property takes.
    EXPECT_TRUE(v.getNamedItem(KvName(KN_block_progression_direction)).isLength());
}

// Makes one test for each row, named after its label, so a failure points to the row at once.
INSTANTIATE_TEST_SUITE_P(Cases, ShorthandExpansion, testing::ValuesIn(kExpansionCases),
                         [](const testing::TestParamInfo<ExpansionCase>& info) { return std::string(info.param.label); });

// The document gives only the conditionality of the padding and the shorthand only its length.
// Both must end up in one compound: 2pt with retain. Overwriting the attribute would lose the
// retain, and skipping the side would lose the length.
TEST(ShorthandExpansionOnce, CompoundComponentKeepsItsConditionality)
{
    Doc doc(blockWith(R"(padding="2pt" padding-before.conditionality="retain")"));
    FObject* block = doc.find(KN_block);
    FPAssigner(block).expandShorthandProperties();
    const KvValue v = attributeOf(block, "padding-before");
    ASSERT_TRUE(v.isCompound());
    EXPECT_FLOAT_EQ(lengthOf(v), 2.0f);
    EXPECT_TRUE(v.getNamedItem(KvName(KN_conditionality)).isName(KvName(KN_retain)));
}

// Expansion marks the FO as done and rewrites a shorthand it found invalid, so that neither a
// second call nor the evaluation meets the bad text again.
TEST(ShorthandExpansionOnce, RunsOnceAndRewritesAnInvalidShorthand)
{
    Doc doc(blockWith(R"(border="1pt 2pt solid")"));
    FObject* block = doc.find(KN_block);
    FPAssigner(block).expandShorthandProperties();
    EXPECT_EQ(doc.takeMessages().size(), 1u);
    // The rejected text is gone from the FO. If it stayed, the evaluation could report the same
    // value as an ordinary property.
    EXPECT_TRUE(attributeOf(block, "border").isNull());
    // A second expansion, or an evaluation after it, reports nothing again.
    FPAssigner(block).expandShorthandProperties();
    // Evaluation expands shorthands by itself, so this call also shows that it respects an
    // expansion made earlier.
    FPAssigner(block).evaluateObjectProperties();
    EXPECT_TRUE(doc.takeMessages().empty());
}

// The keyword alone gives no lengths, so they come from the settings: the default page is taller
// than wide, and landscape exchanges the two.
TEST(ShorthandExpansionOnce, SizeLandscapeSwapsTheDefaultPage)
{
    Doc doc(inFlow("<fo:block/>"));
    FObject* master = doc.find(KN_simple_page_master);
    ASSERT_TRUE(master);
    // The document head is fixed, so the attribute is set on the parsed master, before expansion
    // reads it.
    master->setAttributeEx(KvName(), KvName(), KvName(KN_size), u"landscape");
    FPAssigner(master).expandShorthandProperties();
    const DRSettings* settings = doc.formatter->getSettings();
    const float width = settings->getDefaultPageWidth().toPoints();
    const float height = settings->getDefaultPageHeight().toPoints();
    // The swap can be seen only when the default page is not square. This also makes clear which
    // of the two values must become the width.
    ASSERT_LT(width, height);
    EXPECT_NEAR(lengthOf(attributeOf(master, "page-width")), height, kTolerance);
    EXPECT_NEAR(lengthOf(attributeOf(master, "page-height")), width, kTolerance);
    EXPECT_NEAR(height, 841.89f, 0.01f);
    EXPECT_NEAR(width, 595.28f, 0.01f);
}

// Orientation orders two given lengths by size, whatever their units, and bad lengths are reported
// without losing the good one.
TEST(ShorthandExpansionOnce, SizeOrientationAndTooSmallPages)
{
    struct Case {
        const char* size;
        // A width of NAN stands for "page-width is not written", which no comparison of lengths
        // could express.
        float width, height;
        bool error;
    };
    // Landscape makes the longer side the width: "1in 100pt" is 72pt by 100pt and becomes 100
    // wide, 72 high. One length makes a square. A width of 0pt is refused while the height of 10pt
    // is still written. A third length is an error, and the first two count.
    const Case cases[] = {
        {"100pt 200pt landscape", 200, 100, false},
        {"200pt 100pt portrait", 100, 200, false},
        {"1in 100pt landscape", 100, 72, false},
        {"5pt", 5, 5, false},
        {"0pt 10pt", NAN, 10, true},
        {"1pt 2pt 3pt", 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Doc doc(inFlow("<fo:block/>"));
        FObject* master = doc.find(KN_simple_page_master);
        master->setAttributeEx(KvName(), KvName(), KvName(KN_size), UnicodeString::fromUTF8(c.size));
        FPAssigner(master).expandShorthandProperties();
        if (std::isnan(c.width))
            EXPECT_FALSE(master->hasPropertyAttribute(FPName(KN_page_width)));
        else
            EXPECT_NEAR(lengthOf(attributeOf(master, "page-width")), c.width, kTolerance);
        EXPECT_NEAR(lengthOf(attributeOf(master, "page-height")), c.height, kTolerance);
        // One bad value gives exactly one error, not one for each component.
        EXPECT_EQ(doc.takeErrors().size(), c.error ? 1u : 0u);
    }
}

// ---- Shorthand tokens ---------------------------------------------------------------------

TEST(ShorthandTokens, SplittingAndDeferredValues)
{
    FPEvaluator evaluator;
    const FPName margin(KN_margin);
    // Emptied between the calls, so that tokens[0] and the size belong to the latest split.
    std::vector<KvValue> tokens;
    // A sign directly before its number starts a new value, so there are two. With a space on both
    // sides, as in the next text, the sign is a minus and 10pt - 2pt is the single value 8pt.
    EXPECT_EQ(splitShorthandTokens(tokens, margin, KvValue::makeUnparsed(u"10pt -2pt"), evaluator), 2);
    tokens.clear();
    EXPECT_EQ(splitShorthandTokens(tokens, margin, KvValue::makeUnparsed(u"10pt - 2pt"), evaluator), 1);
    EXPECT_FLOAT_EQ(lengthOf(tokens[0]), 8.0f);
    tokens.clear();
    // The product takes the 3 with it and gives 6pt, and 1pt remains as the second token.
    EXPECT_EQ(splitShorthandTokens(tokens, margin, KvValue::makeUnparsed(u"2pt * 3 1pt"), evaluator), 2);
    EXPECT_FLOAT_EQ(lengthOf(tokens[0]), 6.0f);
    tokens.clear();
    // Blank text has no token at all and is answered with -1, which a caller can tell from the
    // count of a real value.
    EXPECT_EQ(splitShorthandTokens(tokens, margin, KvValue::makeUnparsed(u"   "), evaluator), -1);
    tokens.clear();
    // A value that is a length already needs no parsing and counts as one token.
    EXPECT_EQ(splitShorthandTokens(tokens, margin, KvValue(KvLength(3.0f)), evaluator), 1);
    tokens.clear();
    // "/" is no operator: the font shorthand reads it as the line-height separator.
    EXPECT_EQ(splitShorthandTokens(tokens, FPName(KN_font), KvValue::makeUnparsed(u"12pt/14pt serif"), evaluator), 4);
    // The font text gave four tokens: 12pt, the slash, 14pt and serif.
    tokens.clear();
    // Here "1e3pt" is no single number, and the text runs together without a separator. The whole
    // split is refused, and no partial tokens are left for a caller to use by mistake.
    EXPECT_EQ(splitShorthandTokens(tokens, margin, KvValue::makeUnparsed(u"1e3pt"), evaluator), kMalformedShorthand);
    EXPECT_TRUE(tokens.empty());

    // A value is deferred when it is, as a whole, one request for another FO's values. It is then
    // passed on to the components instead of being split.
    EXPECT_TRUE(isDeferredInheritValue(KvValue(KvName(KN_inherit))));
    EXPECT_TRUE(isDeferredInheritValue(KvValue::makeUnparsed(u"from-parent(font)")));
    EXPECT_TRUE(isDeferredInheritValue(KvValue::makeUnparsed(u"merge-property-values(border)")));
    // A further token after the function, or a function that only computes, such as abs(), leaves
    // an ordinary value.
    EXPECT_FALSE(isDeferredInheritValue(KvValue::makeUnparsed(u"from-parent(font) bold")));
    EXPECT_FALSE(isDeferredInheritValue(KvValue::makeUnparsed(u"abs(2pt)")));
}

// The same shorthand text on several FOs: each gets the components its own context gives (an
// expression in the text is evaluated for each FO; explicit components win per FO), and a
// malformed text is reported at each.
TEST(ShorthandTokens, RepeatedTextsGiveEachFOItsOwnComponents)
{
    // The first margin token depends on the parent, so its result differs from block to block
    // although the text is the same. Components remembered by text alone would give wrong lengths
    // here.
    const char* const shared = R"(margin="from-parent(font-size) 4pt" border="1pt solid red")";
    Doc doc(inFlow(std::string("<fo:block font-size=\"14pt\"><fo:block ") + shared + "/></fo:block>" +
                   "<fo:block font-size=\"20pt\"><fo:block " + shared + R"( border-width="3pt"/></fo:block>)" +
                   "<fo:block " + shared + R"(/><fo:block border="1e3pt solid"/><fo:block border="1e3pt solid"/>)"));
    // Blocks are counted in document order: 0 and 2 are the outer ones with font sizes, 1 and 3
    // lie inside them, 4 stands directly in the flow, and 5 and 6 carry the malformed border.
    doc.resolveAll();
    struct Expected {
        int block;
        float margin, width;
    };
    // The margin follows the parent's font size: 14pt in block 1, 20pt in block 3, and in block 4
    // the 10pt that applies without any font-size set. Block 3 also has border-width="3pt", which
    // beats the 1pt of the shared border for that block alone.
    for (const Expected& e : {Expected{1, 14, 1}, Expected{3, 20, 3}, Expected{4, 10, 1}}) {
        SCOPED_TRACE(e.block);
        FObject* block = doc.find(KN_block, e.block);
        ASSERT_TRUE(block);
        EXPECT_NEAR(lengthOf(attributeOf(block, "margin-top")), e.margin, kTolerance);
        // The second token is a fixed 4pt and goes to left and right in the three blocks, however
        // the first one turned out.
        EXPECT_NEAR(lengthOf(attributeOf(block, "margin-left")), 4, kTolerance);
        EXPECT_NEAR(lengthOf(attributeOf(block, "border-before-width")), e.width, kTolerance);
        EXPECT_EQ(utf8(attributeOf(block, "border-end-style").toString()), "solid");
        EXPECT_EQ(utf8(attributeOf(block, "border-after-color").toString()), "red");
    }
    const std::vector<std::string> messages = doc.takeMessages();
    // Two FOs hold the same bad text, so there are two messages with equal wording. A refusal
    // remembered for the text must still be reported for the second FO.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], messages[1]);
}

// ---- Evaluation ---------------------------------------------------------------------------

TEST(Evaluation, MarginsBecomeSpacesAndAbsoluteWins)
{
    {
        // The one-token margin does not write margin-top beside a given space-before, so the 3pt
        // stands. The other sides become space-after and start-indent at 1pt.
        Doc doc(blockWith(R"(margin="1pt" space-before="3pt")"));
        doc.resolveAll();
        FObject* block = doc.find(KN_block);
        EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "space-before")), 3.0f);
        const KvValue after = specifiedOf(block, "space-after");
        EXPECT_FLOAT_EQ(lengthOf(after), 1.0f);
        // A margin turned into a space gets retain.
        EXPECT_TRUE(after.getNamedItem(KvName(KN_conditionality)).isName(KvName(KN_retain)));
        EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "start-indent")), 1.0f);
        EXPECT_TRUE(block->hasNodeFlag(FOFlag::hasMarginOrSpace));
        EXPECT_TRUE(doc.takeErrors().empty());
    }
    {
        // Whatever the attribute order, the absolute margin replaces the given space.
        for (const char* attributes : {R"(margin="1pt 2pt" space-before="3pt")", R"(space-before="3pt" margin="1pt 2pt")"}) {
            SCOPED_TRACE(attributes);
            Doc doc(blockWith(attributes));
            doc.resolveAll();
            const KvValue before = specifiedOf(doc.find(KN_block), "space-before");
            // Two tokens do write margin-top, and an absolute property beats its relative
            // counterpart: 1pt replaces the given 3pt, and the retain shows that the value came
            // from the margin.
            EXPECT_FLOAT_EQ(lengthOf(before), 1.0f);
            EXPECT_TRUE(before.getNamedItem(KvName(KN_conditionality)).isName(KvName(KN_retain)));
        }
    }
    {
        // The same precedence for borders: in this writing mode top is the before side, so
        // border-top-width decides and the 3pt is given up.
        Doc doc(blockWith(R"(border-top-width="1pt" border-before-width="3pt" border-before-style="solid")"));
        doc.resolveAll();
        EXPECT_FLOAT_EQ(lengthOf(specifiedOf(doc.find(KN_block), "border-before-width")), 1.0f);
    }
    {
        // An auto margin has no length to add, so no start-indent is derived, not even one of
        // zero.
        Doc doc(blockWith(R"(margin-left="auto")"));
        doc.resolveAll();
        EXPECT_TRUE(specifiedOf(doc.find(KN_block), "start-indent").isNull());
    }
}

// An em refers to the block's own font size, so font-size must be evaluated before margin-top
// although it is written after it. The right result is 2 × 10pt = 20pt; the parent's size would
// give 60pt.
TEST(Evaluation, FontSizeComesFirstWhateverTheAttributeOrder)
{
    Doc doc(inFlow(R"(<fo:block font-size="30pt"><fo:block margin-top="2em" font-size="10pt"/></fo:block>)"));
    doc.resolveAll();
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(doc.find(KN_block, 1), "space-before")), 20.0f);
}

// Inline areas have no indents and no space before them here, so only the margins along the line
// have a counterpart: left becomes space-start, and margin-top leaves space-before unset.
TEST(Evaluation, InlineMarginsBecomeStartAndEndSpaces)
{
    Doc doc(inFlow(R"(<fo:block><fo:inline margin-left="3pt" margin-top="4pt">x</fo:inline></fo:block>)"));
    doc.resolveAll();
    FObject* inline_ = doc.find(KN_inline);
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(inline_, "space-start")), 3.0f);
    EXPECT_TRUE(specifiedOf(inline_, "space-before").isNull());
    EXPECT_TRUE(specifiedOf(inline_, "start-indent").isNull());
}

TEST(Evaluation, BorderShorthandAndBorderWidth)
{
    Doc doc(blockWith(R"(border="1pt solid red" border-width="2pt")"));
    doc.resolveAll();
    FObject* block = doc.find(KN_block);
    // The explicit border-width replaces the 1pt of the shorthand, while style and colour still
    // come from it. Checking the relative names also shows that the values arrive on the four
    // sides of the writing mode.
    for (const char* side : {"before", "after", "start", "end"}) {
        SCOPED_TRACE(side);
        const std::string prefix = std::string("border-") + side;
        EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, (prefix + "-width").c_str())), 2.0f);
        EXPECT_TRUE(specifiedOf(block, (prefix + "-style").c_str()).isName(KvName(KN_solid)));
        EXPECT_EQ(specifiedOf(block, (prefix + "-color").c_str()).getColorValue(), KvColor::fromRGB24(0xFF0000));
    }
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::hasBorder));
    EXPECT_TRUE(doc.takeErrors().empty());
}

// A border that is only partly specified is filled in: a style without a width gets the medium
// width, a missing colour follows the color property, and style none turns a given width into
// zero.
TEST(Evaluation, BorderDefaults)
{
    Doc doc(blockWith(R"(color="blue" border-before-style="solid" border-start-style="none" border-start-width="3pt")"));
    ASSERT_TRUE(doc.loadErrors.empty()) << utf8(doc.loadErrors[0].getMessage());
    doc.resolveAll();
    FObject* block = doc.find(KN_block);
    // A column on its own: only its class matters here.
    KvPtr<FObject> column = doc.tree->createFO(getFONamespaceUri(), KvName(KN_table_column));
    ASSERT_TRUE(column);
    // Same style and width as on the start side of the block, so the two results differ only
    // because of the kind of FO.
    column->setAttributeEx(KvName(), KvName(), KvName(KN_border_start_style), u"none");
    column->setAttributeEx(KvName(), KvName(), KvName(KN_border_start_width), u"3pt");
    FPAssigner(column.get()).evaluateObjectProperties();
    // Taken from the settings instead of a fixed number, so the test holds whatever medium width
    // is configured.
    const float medium = doc.formatter->getSettings()->getBorderMediumWidth().toPoints();
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "border-before-width")), medium);
    EXPECT_EQ(specifiedOf(block, "border-before-color").getColorValue(), KvColor::fromRGB24(0x0000FF));
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "border-start-width")), 0.0f);
    // On a table column the 3pt stays in spite of style none, while the block above got 0.
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(column.get(), "border-start-width")), 3.0f);
}

// The start indent is a sum: the inherited 10pt, the margin of 5pt, the border of 1pt and the
// padding of 2pt give 18pt. With style none the border counts as 0, which gives 17pt. The
// container leaves out the inherited part: 5 + 1 + 2 = 8pt.
TEST(Evaluation, StartIndentFromMarginBorderAndPadding)
{
    struct Case {
        const char* label;
        const char* element;
        const char* style;
        float indent;
    };
    const Case cases[] = {
        {"block", "fo:block", "solid", 18.0f},
        {"block without border style", "fo:block", "none", 17.0f},
        // A reference area starts afresh: the parent's indent is not counted.
        {"block-container", "fo:block-container", "solid", 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The container gets a block inside, since it needs block content to be valid; the
        // fo:block case stays empty.
        const std::string inner = std::string("<") + c.element +
                                  R"( margin-left="5pt" border-start-width="1pt" border-start-style=")" + c.style +
                                  R"(" padding-start="2pt">)" + (std::string(c.element) == "fo:block" ? "" : "<fo:block/>") +
                                  "</" + c.element + ">";
        Doc doc(inFlow(R"(<fo:block start-indent="10pt">)" + inner + "</fo:block>"));
        ASSERT_TRUE(doc.loadErrors.empty()) << utf8(doc.loadErrors[0].getMessage());
        doc.resolveAll();
        // For fo:block the element under test is the second block, because the wrapper with the
        // 10pt indent is the first.
        FObject* fo = std::string(c.element) == "fo:block" ? doc.find(KN_block, 1) : doc.find(KN_block_container);
        ASSERT_TRUE(fo);
        EXPECT_NEAR(lengthOf(specifiedOf(fo, "start-indent")), c.indent, kTolerance);
    }
}

// Two parts of the usual sum drop out: as a reference area the table ignores the parent's 10pt,
// and with collapsing borders its own border and padding do not count. Only the margin of 5pt is
// left.
TEST(Evaluation, TableIndentWithCollapsingBordersAsReferenceArea)
{
    Doc doc(inFlow(R"(<fo:block start-indent="10pt"><fo:table margin-left="5pt" border-start-width="1pt" border-start-style="solid" padding-start="2pt"><fo:table-body><fo:table-row><fo:table-cell><fo:block/></fo:table-cell></fo:table-row></fo:table-body></fo:table></fo:block>)"));
    // Has to be set before the evaluation, which reads it while deriving the indent.
    doc.formatter->getSettings()->setTableIsReferenceArea(true);
    doc.resolveAll();
    EXPECT_NEAR(lengthOf(specifiedOf(doc.find(KN_table), "start-indent")), 5.0f, kTolerance);
}

// For a page master the derivation runs the other way: its margins are what layout reads, so
// space-before fills margin-top.
TEST(Evaluation, MarginsOfAPageMasterFromItsSpaces)
{
    Doc doc(inFlow("<fo:block/>"));
    FObject* master = doc.find(KN_simple_page_master);
    master->setAttributeEx(KvName(), KvName(), KvName(KN_space_before), u"20pt");
    doc.resolveAll();
    EXPECT_NEAR(lengthOf(specifiedOf(master, "margin-top")), 20.0f, kTolerance);
    // Sides with nothing given still receive a margin, with the value 0.
    EXPECT_NEAR(lengthOf(specifiedOf(master, "margin-left")), 0.0f, kTolerance);
}

TEST(Evaluation, DimensionsBecomeAProgressionRange)
{
    {
        // min-width gives the minimum and width the optimum. The maximum is not given and becomes
        // 100pt, the same as the width, so the area may shrink to 50pt but not grow.
        Doc doc(inFlow(R"(<fo:block-container width="100pt" min-width="50pt"><fo:block/></fo:block-container>)"));
        doc.resolveAll();
        const KvValue ipd = specifiedOf(doc.find(KN_block_container), "inline-progression-dimension");
        EXPECT_FLOAT_EQ(itemOf(ipd, KN_minimum), 50.0f);
        EXPECT_FLOAT_EQ(itemOf(ipd, KN_optimum), 100.0f);
        EXPECT_FLOAT_EQ(itemOf(ipd, KN_maximum), 100.0f);
    }
    {
        // Here the relative property keeps its 30pt beside a percentage width, unlike the absolute
        // margins and borders above, which win over their counterparts.
        Doc doc(inFlow(R"(<fo:block-container width="50%" inline-progression-dimension="30pt"><fo:block/></fo:block-container>)"));
        doc.resolveAll();
        EXPECT_FLOAT_EQ(lengthOf(specifiedOf(doc.find(KN_block_container), "inline-progression-dimension")), 30.0f);
    }
    {
        // In a vertical writing mode width is the block-progression dimension.
        Doc doc(inFlow(R"(<fo:block-container writing-mode="tb-rl" width="40pt"><fo:block/></fo:block-container>)"));
        doc.resolveAll();
        EXPECT_FLOAT_EQ(lengthOf(specifiedOf(doc.find(KN_block_container), "block-progression-dimension")), 40.0f);
    }
}

// Follows the font shorthand through expansion and evaluation, down to numbers and flags.
TEST(Evaluation, FontShorthandValues)
{
    Doc doc(blockWith(R"(font="bold 12pt/14pt Times New Roman, serif")"));
    doc.resolveAll();
    FObject* block = doc.find(KN_block);
    EXPECT_TRUE(doc.takeErrors().empty());
    // The keyword bold is turned into the number 700, so users of the property can compare
    // weights.
    EXPECT_EQ(block->getPropertyValue(FPName(KN_font_weight)).getIntegerValue(), 700);
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "font-size")), 12.0f);
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "line-height")), 14.0f);
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::hasFontSize));
    const UnicodeString family = specifiedOf(block, "font-family").toString();
    // The name contains spaces and must stay one family. The checks only look for both names in
    // the text, so they do not depend on how the list is written out.
    EXPECT_GE(family.indexOf(u"Times New Roman"), 0) << utf8(family);
    EXPECT_GE(family.indexOf(u"serif"), 0) << utf8(family);
}

TEST(Evaluation, LanguageAndBreakComponents)
{
    Doc doc(blockWith(R"(xml:lang="en-US" page-break-before="left")"));
    doc.resolveAll();
    FObject* block = doc.find(KN_block);
    EXPECT_EQ(utf8(specifiedOf(block, "language").toString()), "en");
    EXPECT_EQ(utf8(specifiedOf(block, "country").toString()), "US");
    EXPECT_TRUE(specifiedOf(block, "break-before").isName(KvName(KN_even_page)));
    EXPECT_TRUE(doc.takeErrors().empty());
}

// The inner block gives one component of three. The other two come from the inherited 12pt, so the
// range is 10, 12, 12 and not a lone minimum.
TEST(Evaluation, LineHeightComponentCompletedFromTheInheritedValue)
{
    Doc doc(inFlow(R"(<fo:block line-height="12pt"><fo:block line-height.minimum="10pt"/></fo:block>)"));
    doc.resolveAll();
    const KvValue v = specifiedOf(doc.find(KN_block, 1), "line-height");
    EXPECT_FLOAT_EQ(itemOf(v, KN_minimum), 10.0f);
    EXPECT_FLOAT_EQ(itemOf(v, KN_optimum), 12.0f);
    EXPECT_FLOAT_EQ(itemOf(v, KN_maximum), 12.0f);
}

TEST(Evaluation, CompoundCompletionAndExtensions)
{
    {
        // A width given only by its conditionality still gets a length.
        Doc doc(blockWith(R"(border-before-width.conditionality="retain" border-before-style="solid")"));
        doc.resolveAll();
        const KvValue v = specifiedOf(doc.find(KN_block), "border-before-width");
        // The missing length is the medium width, the same default as for a width not given at
        // all, and the retain of the attribute survives the completion.
        EXPECT_FLOAT_EQ(lengthOf(v), doc.formatter->getSettings()->getBorderMediumWidth().toPoints());
        EXPECT_TRUE(v.getNamedItem(KvName(KN_conditionality)).isName(KvName(KN_retain)));
    }
    {
        // The absolute width takes the relative attribute's retain along.
        Doc doc(blockWith(R"(border-top-width="2pt" border-before-width.conditionality="retain" border-top-style="solid")"));
        doc.resolveAll();
        const KvValue v = specifiedOf(doc.find(KN_block), "border-before-width");
        EXPECT_FLOAT_EQ(lengthOf(v), 2.0f);
        EXPECT_TRUE(v.getNamedItem(KvName(KN_conditionality)).isName(KvName(KN_retain)));
    }
    {
        // The inner block sets within-line and inherits within-page from its parent, so both are
        // "always". A stored compound that held only the written component would break the
        // parent's keep.
        Doc doc(inFlow(R"(<fo:block keep-together.within-page="always"><fo:block keep-together.within-line="always"/></fo:block>)"));
        doc.resolveAll();
        const KvValue v = specifiedOf(doc.find(KN_block, 1), "keep-together");
        EXPECT_TRUE(v.getNamedItem(KvName(KN_within_line)).isName(KvName(KN_always)));
        EXPECT_TRUE(v.getNamedItem(KvName(KN_within_page)).isName(KvName(KN_always)));
        // within-column is written on neither block, but the stored compound still has a value for
        // it, so readers do not meet a gap.
        EXPECT_FALSE(v.getNamedItem(KvName(KN_within_column)).isNull());
    }
    {
        Doc doc(inFlow(R"(<fo:block xmlns:qvr="urn:x-droengine:fo-extensions" qvr:base-uri="http://example.com/a/" color="red"><fo:block qvr:base-uri="b/c.png" qvr:border-radius="2pt"/></fo:block>)"));
        ASSERT_TRUE(doc.loadErrors.empty()) << utf8(doc.loadErrors[0].getMessage());
        doc.resolveAll();
        FObject* inner = doc.find(KN_block, 1);
        // A relative base URI is resolved against that of the parent FO. The stored value is
        // therefore complete, and children can resolve against it in turn.
        EXPECT_EQ(utf8(specifiedOf(inner, "base-uri").toString()), "http://example.com/a/b/c.png");
        // A radius alone, without any border width or style, is enough to mark the FO as having a
        // border and border extras.
        EXPECT_TRUE(inner->hasNodeFlag(FOFlag::hasBorder));
        EXPECT_TRUE(inner->hasNodeFlag(FOFlag::hasBorderExtras));
        // No colour is given for the diagonal border, so it takes the color property, which the
        // inner block inherits as red from the outer one.
        EXPECT_EQ(specifiedOf(inner, "diagonal-border-color").getColorValue(), KvColor::fromRGB24(0xFF0000));
    }
    {
        Doc doc(inFlow(R"(<fo:block><fo:character character="x"/></fo:block>)"));
        doc.resolveAll();
        // The character property is also made the text of the FO, so that it can be read like
        // ordinary text content.
        EXPECT_EQ(utf8(doc.find(KN_character)->getText()), "x");
    }
}

// ---- Checks and reports -------------------------------------------------------------------

TEST(Reports, InvalidValuesAreReportedOnceAtTheirFO)
{
    struct Case {
        const char* attributes;
        // Both invalid values and deprecated properties end up here, since they go through the
        // same queue.
        const char* message; // null: no message
        const char* property;
    };
    // The message quotes the attribute as written, including the component name for
    // keep-together.within-page. A negative font size is dropped without a message, unlike a word
    // that is no size. A quoted empty string is reported with its quotes taken off.
    const Case cases[] = {
        {R"(font-weight="450")", "Invalid property value: font-weight=\"450\".", "font-weight"},
        {R"(font-weight="700")", nullptr, "font-weight"},
        {R"(font-size="-2pt")", nullptr, "font-size"},
        {R"(font-size="big")", "Invalid property value: font-size=\"big\".", "font-size"},
        {R"(writing-mode="sideways")", "Invalid property value: writing-mode=\"sideways\".", "writing-mode"},
        {R"(text-align="''")", "Invalid property value: text-align=\"\".", "text-align"},
        {R"(keep-together.within-page="sometimes")", "Invalid property value: keep-together.within-page=\"sometimes\".", "keep-together"},
        {R"(white-space-tab-treatment="observe")", "Deprecated property: 'white-space-tab-treatment'.", "white-space-tab-treatment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Doc doc(inFlow(std::string("\n\n  <fo:block ") + c.attributes + "/>"));
        ASSERT_TRUE(doc.loadErrors.empty()) << utf8(doc.loadErrors[0].getMessage());
        doc.resolveAll();
        FObject* block = doc.find(KN_block);
        const std::vector<KvError> errors = doc.takeErrors();
        if (!c.message) {
            EXPECT_TRUE(errors.empty()) << utf8(errors[0].getMessage());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(utf8(errors[0].getMessage()), c.message);
        // Line and column are compared with the FO's own source position, so the test does not
        // depend on which character of the tag the parser counts from.
        EXPECT_EQ(errors[0].getLineNumber(), block->getSourceLineNumber());
        EXPECT_EQ(errors[0].getColumnNumber(), block->getSourceColumnNumber());
        EXPECT_GT(block->getSourceLineNumber(), 3);
        // Evaluated again, nothing is reported a second time.
        FPAssigner(block).evaluateObjectProperties();
        EXPECT_TRUE(doc.takeErrors().empty());
    }
}

// The reports tell that a value was refused; these cases look at what is stored in its place,
// which differs by property.
TEST(Reports, RuleOutcomes)
{
    {
        Doc doc(blockWith(R"(font-weight="450")"));
        doc.resolveAll();
        FObject* block = doc.find(KN_block);
        // The refused weight leaves a name value with an empty name, not a null, and the attribute
        // is taken off the FO.
        EXPECT_TRUE(specifiedOf(block, "font-weight").isName(KvName()));
        EXPECT_TRUE(attributeOf(block, "font-weight").isNull());
    }
    {
        Doc doc(inFlow(R"(<fo:block font-size="20pt"><fo:block font-size="-2pt"/></fo:block>)"));
        doc.resolveAll();
        FObject* inner = doc.find(KN_block, 1);
        EXPECT_TRUE(doc.takeErrors().empty());
        // A negative size is treated as if it had not been written: no attribute, no stored value
        // and no flag. getFontSize then answers with the inherited 20pt.
        EXPECT_TRUE(attributeOf(inner, "font-size").isNull());
        EXPECT_TRUE(specifiedOf(inner, "font-size").isNull());
        EXPECT_FALSE(inner->hasNodeFlag(FOFlag::hasFontSize));
        EXPECT_FLOAT_EQ(inner->getFontSize().toPoints(), 20.0f);
    }
    {
        Doc doc(blockWith(R"(text-align="''")"));
        doc.resolveAll();
        // A refused text-align does not stay empty but falls back to "start".
        EXPECT_TRUE(specifiedOf(doc.find(KN_block), "text-align").isName(KvName(KN_start)));
    }
    {
        Doc doc(inFlow("<fo:block/>"));
        FObject* body = doc.find(KN_region_body);
        FObject* master = doc.find(KN_simple_page_master);
        (void)master;
        // The name is reserved for another region, so it is refused on a region-body.
        body->setAttributeEx(KvName(), KvName(), KvName(KN_region_name), u"xsl-region-before");
        doc.resolveAll();
        EXPECT_EQ(doc.takeMessages(), std::vector<std::string>{"Invalid property value: region-name=\"xsl-region-before\"."});
        // Reported but kept: the region still carries the name from the document, in contrast to
        // the font-weight case.
        EXPECT_TRUE(specifiedOf(body, "region-name").isName(KvName(KN_xsl_region_before)));
    }
}

// The second FO with an id is the one blamed, while lookups keep answering with the first.
// Document order decides, because evaluation follows it.
TEST(Reports, DuplicateIdKeepsTheFirstFO)
{
    Doc doc(inFlow(R"(<fo:block id="a"/>
<fo:block id="b"/>
    <fo:block id="a"/>)"));
    doc.resolveAll();
    FObject* first = doc.find(KN_block, 0);
    FObject* third = doc.find(KN_block, 2);
    // The block with id "b" lies between the two, so the error has to be tied to the third block
    // and not simply to the next one.
    const std::vector<KvError> errors = doc.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(utf8(errors[0].getMessage()), "Duplicate id value: id=\"a\".");
    EXPECT_EQ(errors[0].getLineNumber(), third->getSourceLineNumber());
    EXPECT_EQ(errors[0].getColumnNumber(), third->getSourceColumnNumber());
    EXPECT_EQ(doc.tree->findFOById(KvName("a")), first);
    // The losing FO is marked as registered as well. Without the mark a later evaluation would try
    // again and report the same duplicate.
    EXPECT_TRUE(third->hasNodeFlag(FOFlag::idRegistered));
    // It also keeps its own id value, although findFOById does not lead to it.
    EXPECT_FALSE(specifiedOf(third, "id").isNull());
    // Registered once: a re-evaluation reports nothing.
    FPAssigner(third).evaluateObjectProperties();
    EXPECT_TRUE(doc.takeErrors().empty());
}

// The outer block, the inner block and the attribute stand on different lines, so the position
// shows which of them is reported: it must be the inner FO.
TEST(Reports, ShorthandErrorAtItsOwnFO)
{
    Doc doc(inFlow(R"(<fo:block>
  <fo:block
     padding="1pt 2pt 3pt 4pt 5pt"/></fo:block>)"));
    doc.resolveAll();
    FObject* inner = doc.find(KN_block, 1);
    const std::vector<KvError> errors = doc.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getCode(), DRERR_INVALID_PROPERTY_VALUE);
    EXPECT_EQ(errors[0].getLineNumber(), inner->getSourceLineNumber());
    EXPECT_EQ(errors[0].getColumnNumber(), inner->getSourceColumnNumber());
}

// Text whose tokens run together is reported as the shorthand's own text, once; components
// are never blamed for pieces the document does not hold.
TEST(Reports, RunTogetherShorthandTextIsReportedAsWritten)
{
    struct Case {
        const char* attribute;
        const char* message;
    };
    // Each row holds a piece with no separator where a new value would begin. In "2pt 1e3pt" the
    // first token is fine, yet the full text is quoted, because the refusal concerns the shorthand
    // as a whole.
    const Case cases[] = {
        {R"(margin="1e3pt")", R"(Invalid property value: margin="1e3pt".)"},
        {R"(padding="2pt 1e3pt")", R"(Invalid property value: padding="2pt 1e3pt".)"},
        {R"(border-width="1pt2pt")", R"(Invalid property value: border-width="1pt2pt".)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        Doc doc(blockWith(c.attribute));
        doc.resolveAll();
        // A list with one element also rules out follow-up messages from the four sides, which
        // would name properties the document does not contain.
        EXPECT_EQ(doc.takeMessages(), std::vector<std::string>{c.message});
    }
    // Separators and expressions still split as before.
    Doc doc(blockWith(R"(margin="1pt 2pt*2" font="12pt/14pt serif,sans")"));
    // The strict rule must not catch text where tokens touch for a good reason: an operator in
    // 2pt*2, the slash before the line height, the comma between families.
    doc.resolveAll();
    EXPECT_TRUE(doc.takeMessages().empty());
}

// While the context says that formatting is being repeated, a bad attribute is skipped without a
// report but also not removed, so that a normal evaluation can still find it.
TEST(Reports, ReformattingSkipsInvalidAttributesSilently)
{
    // One valid and one invalid attribute: the first shows that evaluation goes on as usual during
    // re-formatting.
    Doc doc(blockWith(R"(font-weight="bolder" keep-together.within-page="sometimes")"));
    KvPtr<FContext> context(new FContext());
    doc.formatter->setContext(context.get());
    // Must be set before the evaluation, since the mode is read while the attributes are
    // processed.
    context->setReformatting(true);
    doc.resolveAll();
    FObject* block = doc.find(KN_block);
    EXPECT_TRUE(doc.takeErrors().empty());
    // Kept on the FO but without a stored value. In normal evaluation a refused attribute can be
    // removed at once, as with the font-weight of 450.
    EXPECT_FALSE(attributeOf(block, "keep-together").isNull());
    EXPECT_TRUE(specifiedOf(block, "keep-together").isNull());
    EXPECT_FALSE(specifiedOf(block, "font-weight").isNull());
    // Out of re-formatting, the next evaluation reports it.
    context->setReformatting(false);
    // The FO was evaluated before, so this also shows that the skipped attribute is looked at
    // again and not taken as settled.
    FPAssigner(block).evaluateObjectProperties();
    EXPECT_EQ(doc.takeErrors().size(), 1u);
}

// ---- Lifecycle ----------------------------------------------------------------------------

TEST(Lifecycle, ReEvaluationKeepsValuesStoredMeanwhile)
{
    Doc doc(blockWith(R"(space-after="4pt")"));
    doc.resolveAll();
    FObject* block = doc.find(KN_block);
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::propertiesResolved));
    // One value is stored directly, without an attribute, and one attribute is changed from 4pt to
    // 5pt. These are the two ways in which a property can change between evaluations.
    block->setPropertyValue(FPName(KN_space_before), KvValue(KvLength(9.0f)));
    block->setPropertyAttribute(FPName(KN_space_after), KvValue(KvLength(5.0f)));
    FPAssigner(block).evaluateObjectProperties();
    // The directly stored 9pt has no attribute to be computed from, so it survives only if the
    // second evaluation does not start from an empty set. The changed attribute, in contrast, must
    // replace the old 4pt.
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "space-before")), 9.0f);
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "space-after")), 5.0f);
}

// The direction code is inherited, so even an FO without attributes has to be evaluated to get the
// right one.
TEST(Lifecycle, FOWithoutAttributesAndDirectionCodes)
{
    Doc doc(inFlow(R"(<fo:block-container writing-mode="tb-rl"><fo:block/><fo:block writing-mode="rl-tb"/></fo:block-container>)"));
    doc.resolveAll();
    FObject* container = doc.find(KN_block_container);
    FObject* plain = doc.find(KN_block, 0);
    FObject* other = doc.find(KN_block, 1);
    EXPECT_EQ(container->getDirectionCode(), uint32_t{KvWritingMode::TB_RL});
    EXPECT_TRUE(plain->hasNodeFlag(FOFlag::propertiesResolved));
    // A plain FO counts as resolved although no shorthand pass was marked for it. Code that needs
    // finished values must therefore test propertiesResolved, not shorthandsExpanded.
    EXPECT_FALSE(plain->hasNodeFlag(FOFlag::shorthandsExpanded));
    EXPECT_EQ(plain->getDirectionCode(), uint32_t{KvWritingMode::TB_RL});
    // writing-mode does not apply to a block: its code stays, its value is stored.
    EXPECT_EQ(other->getDirectionCode(), uint32_t{KvWritingMode::TB_RL});
    // Value and code can differ on purpose: the stored property says rl-tb, while the block goes
    // on using the tb-rl code of its container.
    EXPECT_TRUE(specifiedOf(other, "writing-mode").isName(KvName(KN_rl_tb)));
}

// The flags let later steps skip a whole group of properties, so each must be set by a single
// property of its group and stay clear for the others.
TEST(Lifecycle, FlagsByGroup)
{
    Doc doc(blockWith(R"(background-color="yellow" padding-start="1pt" linefeed-treatment="preserve")"));
    doc.resolveAll();
    FObject* block = doc.find(KN_block);
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::hasBackground));
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::hasPadding));
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::hasWhiteSpaceHandling));
    EXPECT_FALSE(block->hasNodeFlag(FOFlag::hasBorder));
    // Padding alone leaves every border at width 0.
    EXPECT_FLOAT_EQ(lengthOf(specifiedOf(block, "border-start-width")), 0.0f);

    // Transparent is the value that paints nothing, so it does not count as a background even
    // though the attribute is present.
    Doc transparent(blockWith(R"(background-color="transparent")"));
    transparent.resolveAll();
    EXPECT_FALSE(transparent.find(KN_block)->hasNodeFlag(FOFlag::hasBackground));
}

// Hostile documents evaluate to the end: every FO, every error with its code and position.
TEST(Lifecycle, CrashDocumentsEvaluateToTheEnd)
{
    // The folder is found from a path fixed at compile time, so the test does not depend on the
    // directory it is run from.
    const std::filesystem::path folder = std::filesystem::path(DROENGINE_SOURCE_DIR) / "tests" / "crash";
    // Counts the documents that were really evaluated, not the files seen, for the check at the
    // end.
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fo")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The constructor parses and can throw. Holding the Doc by pointer lets the try block
        // cover the parsing alone, while the object stays usable after it; an error thrown by the
        // evaluation is not caught and fails the test.
        std::unique_ptr<Doc> doc;
        try {
            doc = std::make_unique<Doc>(text.str());
        } catch (const KvError&) {
            continue; // refused by the parser: nothing to evaluate
        }
        ++documents;
        doc->resolveAll();
        // An evaluation that gave up halfway would leave FOs without this flag, even if it raised
        // no error.
        for (FObject* fo : doc->fos())
            EXPECT_TRUE(fo->hasNodeFlag(FOFlag::propertiesResolved));
        for (const KvError& e : doc->takeErrors()) {
            EXPECT_NE(e.getCode(), 0);
            // A line of 0 would mean an error without a place in the document, which a user could
            // not find.
            EXPECT_GT(e.getLineNumber(), 0) << utf8(e.getMessage());
        }
    }
    // Without this check a missing set of files, or one the parser refuses entirely, would pass
    // with nothing tested.
    EXPECT_GT(documents, 0);
}

// The FO's own entry points must reach the assigner once the FO calls it.
TEST(Lifecycle, FObjectEntryPointsDelegate)
{
    Doc doc(blockWith(R"(margin="3pt")"));
    FObject* block = doc.find(KN_block);
    // The FO's own methods are called in the order the flags are checked: expansion first, which
    // must not need a resolved FO, then resolution.
    block->expandShorthands();
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::shorthandsExpanded));
    block->resolveProperties(0);
    EXPECT_TRUE(block->hasNodeFlag(FOFlag::propertiesResolved));
    // The 3pt margin has become a space, so the call went through the derivation step and did more
    // than set the flag.
    EXPECT_FALSE(specifiedOf(block, "space-before").isNull());
}

} // namespace
} // namespace DroEngine
