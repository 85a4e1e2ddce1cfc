// text-transform: the keyword bit set, locale-aware case mapping, capitalisation across inline
// boundaries, full-width forms and the double prime quotation marks of Japanese.
#include <gtest/gtest.h>

#include "common/KvNameEnum.h"
#include "fotree/TextTransform.h"
#include "fotree/support/FOTestSupport.h"

namespace DroEngine::test {
namespace {

using namespace TextTransformFlag;

// Keywords are folded from left to right into one bit set. A later case keyword replaces an
// earlier one, and so does a later width keyword, but the two groups do not touch each other:
// "uppercase fullwidth" keeps both bits, while "uppercase lowercase" ends as lowercase alone.
// Words that merely resemble a keyword, such as capitalize-lowercase, add nothing.
TEST(TextTransform, KeywordsFoldInOrder)
{
    struct Case {
        const char16_t* value;
        int32_t flags;
    };
    const Case cases[] = {
        {u"none", 0},
        {u"uppercase", uppercase},
        {u"uppercase lowercase", lowercase},
        {u"lowercase capitalize", capitalize},
        {u"capitalize uppercase", uppercase},
        {u"fullwidth fullwidth-if-vertical", fullwidthIfVertical},
        {u"fullwidth-if-vertical fullwidth", fullwidth},
        {u"uppercase fullwidth", uppercase | fullwidth},
        {u"fullsize-kana capitalize-lowercase full-size-kana", 0},
        {u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textTransformFlags(UnicodeString(c.value)), c.flags) << utf8(UnicodeString(c.value));
    // Folding also starts from bits that are already set: a case keyword clears caseReserved and
    // leaves the fullwidth bit of the other group in place.
    EXPECT_EQ(foldTextTransformKeyword(caseReserved | fullwidth, KN_lowercase), lowercase | fullwidth);
}

struct Case {
    const char* language;
    int32_t flags;
    const char16_t* text;
    const char16_t* expected;
};

TEST(TextTransform, CaseMappingFollowsTheLanguage)
{
    const Case cases[] = {
        {"", uppercase, u"istanbul", u"ISTANBUL"},
        {"tr", uppercase, u"istanbul", u"\u0130STANBUL"},
        {"tr", lowercase, u"D\u0130YARBAKIR", u"diyarbak\u0131r"},
        {"en", lowercase, u"D\u0130YARBAKIR", u"di\u0307yarbakir"},
        {"el", uppercase, u"\u03AC\u03B4\u03B9\u03BA\u03BF\u03C2", u"\u0391\u0394\u0399\u039A\u039F\u03A3"},
        {"en", uppercase, u"\u03AC\u03B4\u03B9\u03BA\u03BF\u03C2", u"\u0386\u0394\u0399\u039A\u039F\u03A3"},
        {"el", lowercase, u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2"},
        {"", uppercase, u"stra\u00DFe", u"STRASSE"},
        {"", lowercase, u"Hello World", u"hello world"},
        {"", capitalize, u"hELLO wORLD", u"Hello World"},
        {"tr", capitalize, u"istanbul izmir", u"\u0130stanbul \u0130zmir"},
        // Supplementary letters (Deseret) are mapped as one code point each.
        {"", uppercase, u"\U00010428\U0001042F", u"\U00010400\U00010407"},
        {"", capitalize, u"\U00010428\U0001042F", u"\U00010400\U0001042F"},
        {"", lowercase, u"\U00010400\U00010407", u"\U00010428\U0001042F"},
    };
    for (const Case& c : cases) {
        TextTransformContext context;
        context.language = DroCommon::DRLang(UnicodeString(c.language), UnicodeString());
        context.textNode = true;
        UnicodeString text(c.text);
        // Every row alters its text, so the result must be true throughout; a row whose text
        // equals its expected value would fail here.
        EXPECT_TRUE(transformText(text, c.flags, context)) << c.language << " " << utf8(UnicodeString(c.text));
        EXPECT_EQ(utf8(text), utf8(UnicodeString(c.expected))) << c.language << " " << utf8(UnicodeString(c.text));
    }
}

TEST(TextTransform, CapitalizeDoesNotRestartAWordContinuedFromTheLine)
{
    struct LineCase {
        const char16_t* text;
        // Wide enough for a supplementary letter such as 0x10428 and for U_SENTINEL, ICU's -1,
        // used here for no character before the text.
        UChar32 preceding;
        bool textNode;
        const char16_t* expected;
    };
    // Only a letter before the text continues a word: after a the b of bc stays small, after a
    // space, a digit or a full stop the first letter is raised. With textNode false the preceding
    // character has no effect. In "bc de" only the first word is a continuation, so de still
    // becomes De.
    const LineCase cases[] = {
        {u"bc", u'a', true, u"bc"},
        {u"bc", u' ', true, u"Bc"},
        {u"bc", u'1', true, u"Bc"},
        {u"bc", U_SENTINEL, true, u"Bc"},
        {u"bc", 0x10428, true, u"bc"},
        {u"bc", u'a', false, u"Bc"},
        {u"bc de", u'A', true, u"bc De"},
        {u"\U00010428x", u'a', true, u"\U00010428x"},
        {u"\U00010428x", u'.', true, u"\U00010400x"},
    };
    for (const LineCase& c : cases) {
        TextTransformContext context;
        context.textNode = c.textNode;
        context.precedingChar = c.preceding;
        UnicodeString text(c.text);
        transformText(text, capitalize, context);
        EXPECT_EQ(utf8(text), utf8(UnicodeString(c.expected))) << utf8(UnicodeString(c.text)) << " after U+"
                                                              << std::hex << c.preceding;
    }
}

TEST(TextTransform, UnchangedTextsReportNoChange)
{
    TextTransformContext context;
    UnicodeString spaces(u"   ");
    // Plain spaces stay U+0020 with this horizontal context, although the vertical one in
    // FullWidthForms turns a space into U+3000.
    EXPECT_FALSE(transformText(spaces, uppercase | fullwidth, context));
    EXPECT_EQ(spaces, UnicodeString(u"   "));

    UnicodeString upper(u"ABC");
    EXPECT_FALSE(transformText(upper, uppercase, context));
    UnicodeString plain(u"ab");
    EXPECT_FALSE(transformText(plain, fullwidthIfVertical, context));
    EXPECT_EQ(plain, UnicodeString(u"ab"));
}

TEST(TextTransform, FullWidthForms)
{
    TextTransformContext vertical;
    vertical.vertical = true;
    // ASCII moves up by 0xFEE0, so a (0x61) becomes U+FF41 and 1 (0x31) becomes U+FF11. A space
    // does not follow that offset and becomes the ideographic space U+3000.
    UnicodeString text(u"a1 ");
    EXPECT_TRUE(transformText(text, fullwidthIfVertical, vertical));
    EXPECT_EQ(text, UnicodeString(u"\uFF41\uFF11\u3000"));

    UnicodeString horizontal(u"a1");
    // fullwidth needs no vertical context, and both groups act on the same letter: a ends as the
    // full-width capital U+FF21.
    EXPECT_TRUE(transformText(horizontal, fullwidth | uppercase, TextTransformContext()));
    EXPECT_EQ(horizontal, UnicodeString(u"\uFF21\uFF11"));
}

TEST(TextTransform, DoublePrimeQuotationInJapanese)
{
    struct QuoteCase {
        const char* language;
        bool option;
        bool vertical;
        const char16_t* text;
        const char16_t* expected;
    };
    const QuoteCase cases[] = {
        {"ja", true, true, u"\u201C\u65E5\u201D", u"\u301D\u65E5\u301F"},
        {"jpn", true, false, u"\u301D\u65E5\u301F", u"\u201C\u65E5\u201D"},
        {"ja", true, false, u"\u201C\u65E5\u201D", u"\u201C\u65E5\u201D"},
        {"ja", false, true, u"\u201C\u65E5\u201D", u"\u201C\u65E5\u201D"},
        {"zh", true, true, u"\u201C\u65E5\u201D", u"\u201C\u65E5\u201D"},
        {"", true, true, u"\u201Cx\u201D", u"\u201Cx\u201D"},
    };
    for (const QuoteCase& c : cases) {
        TextTransformContext context;
        context.language = DroCommon::DRLang(UnicodeString(c.language), UnicodeString());
        context.convertDoublePrimeQuotation = c.option;
        context.vertical = c.vertical;
        UnicodeString text(c.text);
        // No keyword is set: the conversion depends on the language, the option and the direction
        // alone.
        bool changed = transformText(text, 0, context);
        EXPECT_EQ(utf8(text), utf8(UnicodeString(c.expected))) << c.language << " vertical " << c.vertical;
        // The expected result is computed from the text itself, so true must mean a real change:
        // the first two rows change, the other four do not.
        EXPECT_EQ(changed, text != UnicodeString(c.text));
    }
}

} // namespace
} // namespace DroEngine::test
