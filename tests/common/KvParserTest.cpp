/*
 * Checks the way from property text to typed values. KvParser::parse() turns a single token into a
 * value and keeps longer expressions as unparsed text, which KvTokenizer then reads token by
 * token; parseColor() reads colour functions and names itself. The mode decides how the same text
 * is taken, so "1" is an integer in numeric mode and a string in general mode. Other tests write
 * values with toString() and parse them again, and feed in malformed text, which must come back
 * whole and unparsed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KvParser.h"
#include "common/KvTokenizer.h"

namespace {

// ICU writes an unpaired surrogate as U+FFFD in UTF-8, so malformed text is compared as
// UnicodeString below and this form serves for its traces.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

UnicodeString u(const char* s) { return UnicodeString::fromUTF8(s); }

TEST(KvParser, SingleTokensBecomeTypedValues)
{
    const KvValue len = KvParser::parse(u("12pt"), KvParser::MODE_NUMERIC);
    EXPECT_TRUE(len.isLength());
    EXPECT_EQ(len, KvValue(12.0, KU_PT));

    EXPECT_TRUE(KvParser::parse(u("12"), KvParser::MODE_NUMERIC).isInteger());
    EXPECT_EQ(KvParser::parse(u(" -2.5mm "), KvParser::MODE_NUMERIC), KvValue(-2.5, KU_MM));
    // The decimal point alone makes this a number with unit KU_NUMBER, while "12" above is an
    // integer.
    EXPECT_EQ(KvParser::parse(u("1."), KvParser::MODE_NUMERIC), KvValue(1.0, KU_NUMBER));
    EXPECT_EQ(KvParser::parse(u(".5em"), KvParser::MODE_NUMERIC), KvValue(0.5, KU_EM));
    EXPECT_EQ(KvParser::parse(u("12PT"), KvParser::MODE_NUMERIC), KvValue(12.0, KU_PT));
    EXPECT_TRUE(KvParser::parse(u("auto"), KvParser::MODE_NUMERIC).isName(KvName("auto")));
    // The quotes are removed, but the blanks inside them belong to the string.
    const KvValue quoted = KvParser::parse(u("' a b '"), KvParser::MODE_NUMERIC);
    EXPECT_TRUE(quoted.isLiteralString());
    EXPECT_EQ(utf8(quoted.getStringValue()), " a b ");

    const KvValue color = KvParser::parse(u("#FF8000"), KvParser::MODE_COLOR);
    ASSERT_TRUE(color.isColor());
    EXPECT_TRUE(color.getColorValue().isRGB());
    EXPECT_EQ(color.getColorValue(), KvColor::fromRGB(255, 128, 0));
    // Three-digit colours double each digit: #f80 is #ff8800, and 0x88 is 136.
    EXPECT_EQ(KvParser::parse(u("#f80"), KvParser::MODE_COLOR).getColorValue(), KvColor::fromRGB(255, 136, 0));
}

TEST(KvParser, GeneralTextNeverYieldsANumber)
{
    // In general text a digit string is data. Read as a number, "01" below would lose its zero.
    const KvValue one = KvParser::parse(u("1"), KvParser::MODE_GENERAL);
    EXPECT_FALSE(one.isNumeric());
    EXPECT_TRUE(one.isString());
    EXPECT_EQ(utf8(one.getStringValue()), "1");
    EXPECT_EQ(utf8(KvParser::parse(u("01"), KvParser::MODE_GENERAL).getStringValue()), "01");
    EXPECT_EQ(utf8(KvParser::parse(u("1)"), KvParser::MODE_GENERAL).getStringValue()), "1)");
    EXPECT_EQ(utf8(KvParser::parse(u("-"), KvParser::MODE_GENERAL).getStringValue()), "-");
    EXPECT_EQ(utf8(KvParser::parse(u(","), KvParser::MODE_GENERAL).getStringValue()), ",");
    EXPECT_EQ(utf8(KvParser::parse(u(" "), KvParser::MODE_GENERAL).getStringValue()), " ");
    EXPECT_EQ(utf8(KvParser::parse(u("3d.png"), KvParser::MODE_GENERAL).getStringValue()), "3d.png");
    // A lone blank is a value in general text, but in numeric mode it is left unparsed.
    EXPECT_TRUE(KvParser::parse(u(" "), KvParser::MODE_NUMERIC).isUnparsed());
    EXPECT_TRUE(KvParser::parse(u("lr-tb"), KvParser::MODE_GENERAL).isName(KvName("lr-tb")));
    EXPECT_TRUE(KvParser::parse(u("Times New Roman, serif"), KvParser::MODE_GENERAL).isUnparsed());
}

TEST(KvParser, ExpressionsStayUnparsedForTheEvaluator)
{
    // The value keeps the source text, and the tokenizer reads the operands and the operator from
    // it. An operator comes back as its own character code.
    const KvValue v = KvParser::parse(u("1.2em + 2pt"), KvParser::MODE_NUMERIC);
    ASSERT_TRUE(v.isUnparsed());
    KvTokenizer tok(v.getStringValue());
    EXPECT_EQ(tok.nextTokenValue(), KvValue(1.2, KU_EM));
    EXPECT_EQ(tok.nextToken(), '+');
    EXPECT_EQ(tok.nextTokenValue(), KvValue(2.0, KU_PT));
    EXPECT_EQ(tok.nextToken(), KvTokenizer::TT_END);

    for (const char* text : {"7pt mod 2", "rgb(255,0,0)", "1pt 2pt", "from-parent(font-size)", "12pt/14pt serif",
                             "rgb-icc(0,0,0,#CMYK,0,0,0,1)", "url('a b.png')"}) {
        SCOPED_TRACE(text);
        // Colour functions stay unparsed even in colour mode; parseColor() is the call that
        // evaluates them.
        EXPECT_TRUE(KvParser::parse(u(text), KvParser::MODE_COLOR).isUnparsed());
    }
}

TEST(KvParser, UnknownUnitIsNoInteger)
{
    // The digits are followed by letters that are no known unit. The whole text must survive, and
    // the leading 128 must not pass for the value.
    const KvValue v = KvParser::parse(u("128AES"), KvParser::MODE_COLOR);
    EXPECT_FALSE(v.isInteger());
    EXPECT_FALSE(v.isNumeric());
    EXPECT_EQ(v.getUnitType(), KU_UNKNOWN);
    EXPECT_NE(v.getIntegerValue(), 128);
    EXPECT_EQ(utf8(v.toString()), "128AES");
    EXPECT_TRUE(KvParser::parse(u("40RC4"), KvParser::MODE_COLOR).getIntegerValue() != 40);
    EXPECT_EQ(KvParser::parse(u("128"), KvParser::MODE_COLOR).getIntegerValue(), 128);
}

TEST(KvParser, ToStringReadsBack)
{
    KvValue compound = KvValue::makeCompound();
    // The null name holds the main value of a compound, here the length, beside its named parts.
    compound.setNamedItem(KvName(), KvValue(10.0, KU_PT));
    compound.setNamedItem(KvName("conditionality"), KvValue(KvName("retain")));
    compound.setNamedItem(KvName("precedence"), KvValue(KvName("force")));
    KvValue nested = KvValue::makeCompound();
    // The apostrophe, braces and semicolon would end or split the compound if they were written
    // without quoting.
    nested.setNamedItem(KvName("title"), KvValue::makeString(u("it's {a; b}")));
    nested.setNamedItem(KvName("space"), compound);
    nested.setNamedItem(KvName("color"), KvValue(KvColor::fromRGB(1, 2, 3)));
    KvColor cmyk;
    cmyk.setCMYK(0.1f, 0.2f, 0.3f, 0.4f);
    nested.setNamedItem(KvName("border-color"), KvValue(cmyk));

    const KvValue cases[] = {
        KvValue(12.0, KU_PT), KvValue(0.5, KU_IN), KvValue(-3.25, KU_MM), KvValue(1.5, KU_EM),
        KvValue(50.0, KU_PERCENT), KvValue(12.5, KU_PERCENT), KvValue(42), KvValue(1.5, KU_NUMBER),
        KvValue(2.0, KU_NUMBER), KvValue(90.0, KU_DEG),
        KvValue(KvName("auto")), KvValue(KvName("xsl-region-body")),
        KvValue::makeString(u("Hello, world")), KvValue::makeString(u("O'Brien")), KvValue::makeString(u("")),
        KvValue(KvColor::fromRGB(255, 128, 0)), compound, nested,
    };
    for (const KvValue& v : cases) {
        const UnicodeString text = v.toString(true);
        SCOPED_TRACE(utf8(text));
        const KvValue back = KvParser::parse(text, KvParser::MODE_COLOR);
        EXPECT_EQ(back, v);
        EXPECT_EQ(back.getValueType(), v.getValueType());
        // Strings made by makeString() have unit KU_NONE but come back from quoted text as
        // KU_LITERAL. That is the one difference accepted here.
        EXPECT_EQ(back.getUnitType() == KU_LITERAL ? KU_NONE : back.getUnitType(), v.getUnitType());
    }
}

TEST(KvParser, ColorsReadBackWithParseColor)
{
    KvColor cmyk;
    cmyk.setCMYK(0, 0.5f, 1, 0.25f);
    KvColor cmykWithAlternate = cmyk;
    // The alternate is a second colour carried along with the CMYK one, and it must survive the
    // round trip as well.
    cmykWithAlternate.setAlternate(KvColor::fromRGB(255, 0, 0));
    KvColor gray;
    gray.setGray(0.5f);
    KvColor spot;
    spot.setSeparation(KvName("PANTONE 123 C"), 0.4f);
    spot.setSeparationCMYK(0, 0.2f, 0.9f, 0);
    spot.setAlternate(KvColor::fromRGB(255, 200, 0));
    KvColor spotOnly;
    spotOnly.setSeparation(KvName("Gold"), 1.0f);
    spotOnly.adjustSeparationFlags(false, false, false);
    KvColor registration;
    // A separation with the null name must also read back as itself, not as an error.
    registration.setSeparation(KvName(), 1.0f);
    const float comps[] = {0.1f, 0.2f, 0.3f};
    KvColor icc;
    icc.setICC(KvName("MyProfile"), comps, 3);
    icc.setAlternate(KvColor::fromRGB(10, 20, 30));

    const KvColor cases[] = {KvColor::fromRGB(0, 0, 0), cmyk, cmykWithAlternate, gray, spot, spotOnly, registration,
                             icc, KvColor::getTransparent(), KvColor::getCurrentColor(), KvColor::getInvertColor()};
    for (const KvColor& c : cases) {
        SCOPED_TRACE(utf8(c.toString()));
        const KvValue back = KvParser::parseColor(c.toString());
        ASSERT_TRUE(back.isColor());
        EXPECT_EQ(back.getColorValue(), c);
        // Wrapping a colour in a value must keep all of it, including any alternate, separation or
        // profile.
        EXPECT_EQ(KvValue(c).getColorValue(), c);
    }
}

TEST(KvParser, ColorSyntax)
{
    struct Case {
        const char* text;
        bool valid;
        uint32_t rgb;
    };
    // The last column counts for valid rows alone. 50% of 255 is 127.5 and becomes 0x80; cmyk
    // 0,1,1,0 leaves full red and no green or blue.
    const Case cases[] = {
        {"rgb(255,0,0)", true, 0xFF0000},
        {"rgb(100%, 50%, 0%)", true, 0xFF8000},
        {"cmyk(0,0,0,1)", true, 0x000000},
        {"red", true, 0xFF0000},
        {"LightGoldenRodYellow", true, 0xFAFAD2},
        {"system-color(navy)", true, 0x000080},
        {"rgb-icc(255,0,0,#CMYK,0,1,1,0)", true, 0xFF0000},
        {"rgb-icc(#CMYK,0,1,1,0)", true, 0xFF0000},
        {"rgb-icc(255,0,0,#CMYK,0,1)", false, 0},
        {"rgb(1,2)", false, 0},
        {"rgb(1,2,3", false, 0},
        {"red blue", false, 0},
        {"nosuchcolour", false, 0},
        {"12", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KvValue v = KvParser::parseColor(u(c.text));
        EXPECT_EQ(v.isColor(), c.valid);
        if (c.valid) {
            EXPECT_EQ(v.getColorValue().getRGB24(), c.rgb);
        }
    }
    // The colour after #CMYK becomes the main one, and the RGB values in front of it are kept as
    // the alternate.
    const KvValue alt = KvParser::parseColor(u("rgb-icc(255,0,0,#CMYK,0,1,1,0)"));
    EXPECT_TRUE(alt.getColorValue().isCMYK());
    EXPECT_TRUE(alt.getColorValue().hasAlternate());
    // With 1 as second argument a bare number is taken as packed RGB: 4096 is 0x001000, a green of
    // 16. Without it, "12" in the table above is no colour.
    EXPECT_EQ(KvParser::parseColor(u("4096"), 1).getColorValue(), KvColor::fromRGB24(4096));

    // The tokenizer form reads one colour and stops after it.
    KvTokenizer tok(u("red 1pt"));
    EXPECT_TRUE(KvParser::parseColor(tok).isColor());
    EXPECT_EQ(tok.nextTokenValue(), KvValue(1.0, KU_PT));
}

TEST(KvParser, BadInputStaysInvalidTextNeverACrash)
{
    // These break the syntax in different places: unmatched brackets, missing operands or
    // arguments, open quotes, and compounds that are incomplete or followed by more text.
    std::vector<UnicodeString> bad = {u("(1pt"), u("1pt)"), u("1pt +"), u("* 2pt"), u("1pt + * 2pt"),
                                      u("min(1pt,)"), u("'unterminated"), u("a'b"), u("{a:1pt"), u("{a}"),
                                      u("{a:1pt} x")};
    // This entry has index 11 and is read again by that index after the loop, so new entries must
    // not be put before it.
    bad.push_back(UnicodeString(100000, U'a', 100000));
    // A number of 100000 digits is far beyond the range of a double.
    bad.push_back(UnicodeString(100000, U'7', 100000) + u("pt"));
    UnicodeString lone(u"12pt ");
    // A high surrogate without its partner; the entry after it is a lone low surrogate.
    lone.append(static_cast<UChar>(0xD800));
    bad.push_back(lone);
    bad.push_back(UnicodeString(static_cast<UChar>(0xDC00)));
    // The brackets match, so the depth of 200 is what makes this text unacceptable.
    bad.push_back(UnicodeString(200, U'(', 200) + u("1") + UnicodeString(200, U')', 200));
    UnicodeString deep;
    for (int i = 0; i < 200; ++i)
        deep.append(u"{a:");
    bad.push_back(deep);
    for (const UnicodeString& text : bad) {
        // The trace shows the first 40 units, as some entries are 100000 long.
        SCOPED_TRACE(utf8(UnicodeString(text, 0, 40)));
        // Kept whole as unparsed text, so that the evaluator rejects it and the report quotes it.
        const KvValue v = KvParser::parse(text, KvParser::MODE_NUMERIC);
        EXPECT_TRUE(v.isUnparsed());
        EXPECT_EQ(v.getStringValue(), text);
        EXPECT_FALSE(KvParser::isWellFormed(text, KvParser::MODE_NUMERIC));
        EXPECT_TRUE(KvParser::parseColor(text).isNull());
        EXPECT_FALSE(KvParser::parse(text, KvParser::MODE_COLOR).isNumeric());
        // The result is not checked, since general text may accept some of these; the call just
        // has to return.
        KvParser::parse(text, KvParser::MODE_GENERAL);
    }
    // The over-long name reaches no name table: reading it is an error token.
    KvTokenizer tok(bad[11]);
    EXPECT_EQ(tok.nextToken(), KvTokenizer::TT_ERROR);
    EXPECT_TRUE(tok.getTokenValue().isNull());

    // These are checked for form and not evaluated, so mixed units such as em and pt are no
    // obstacle.
    EXPECT_TRUE(KvParser::isWellFormed(u("1.2em + 2pt")));
    EXPECT_TRUE(KvParser::isWellFormed(u("-(2pt) * 3 mod 2")));
    EXPECT_TRUE(KvParser::isWellFormed(u("rgb-icc(0,0,0,#CMYK,0,0,0,1)"), KvParser::MODE_COLOR));
    EXPECT_TRUE(KvParser::isWellFormed(u("bold 12pt/14pt Times, serif")));
    // Quoted strings may be long (data URIs).
    EXPECT_TRUE(KvParser::parse(u("'") + UnicodeString(100000, U'x', 100000) + u("'"), KvParser::MODE_GENERAL)
                    .isLiteralString());
}

TEST(KvTokenizer, SignedTokensPushBackAndPositions)
{
    const auto count = [](const char* text, bool signedValues) {
        KvTokenizer tok(u(text));
        int n = 0;
        while (tok.nextToken(signedValues) != KvTokenizer::TT_END)
            ++n;
        return n;
    };
    // With signed values a minus joins the number directly after it when a blank or an opening
    // bracket precedes it. "1pt -2pt" is then two tokens, and three without the flag.
    EXPECT_EQ(count("1pt -2pt", true), 2);
    EXPECT_EQ(count("1pt -2pt", false), 3);
    EXPECT_EQ(count("1pt - 2pt", true), 3);
    // Directly after an operand the minus is an operator, even with signed values on.
    EXPECT_EQ(count("1pt-2pt", true), 3);
    EXPECT_EQ(count("(-2pt)", true), 3);

    KvTokenizer tok(u("1pt -2pt"));
    EXPECT_EQ(tok.nextTokenValue(), KvValue(1.0, KU_PT));
    EXPECT_EQ(tok.nextToken(), '-');
    tok.pushBack();
    // The position stays after the pushed-back token, so its surroundings can be looked at.
    EXPECT_EQ(tok.getPosition(), 5);
    EXPECT_EQ(tok.charAt(tok.getPosition() - 1), '-');
    EXPECT_TRUE(KvTokenizer::isWhiteSpace(tok.charAt(tok.getPosition() - 2)));
    EXPECT_EQ(tok.getTokenStart(), 4);
    // The pushed-back token is delivered again, and reading then goes on from position 5.
    EXPECT_EQ(tok.nextToken(), '-');
    EXPECT_EQ(tok.nextTokenValue(), KvValue(2.0, KU_PT));
    EXPECT_TRUE(tok.isAtEnd());

    KvTokenizer names(u("keep-together.within-page div #CMYK"));
    EXPECT_EQ(names.nextToken(), KvTokenizer::TT_NAME);
    // Hyphens and a dot belong to the name, while '#' further on is a token of its own.
    EXPECT_EQ(utf8(names.getTokenText()), "keep-together.within-page");
    EXPECT_EQ(names.nextToken(), KvTokenizer::TT_NAME);
    EXPECT_EQ(names.nextToken(), '#');
    EXPECT_TRUE(names.nextTokenValue().isName(KvName("CMYK")));
}

TEST(KvTokenizer, SeparatedValues)
{
    KvTokenizer tok(u("Arial, 'Times, New' , serif"));
    EXPECT_EQ(utf8(tok.nextSeparatedValue(u',')), "Arial");
    // A comma inside quotes does not separate. Blanks around the value are trimmed, but its quotes
    // stay.
    EXPECT_EQ(utf8(tok.nextSeparatedValue(u',')), "'Times, New'");
    EXPECT_EQ(utf8(tok.nextSeparatedValue(u',')), "serif");
    EXPECT_TRUE(tok.isAtEnd());
    EXPECT_EQ(utf8(tok.nextSeparatedValue(u',')), "");

    KvTokenizer gap(u("a,,b"));
    EXPECT_EQ(utf8(gap.nextSeparatedValue()), "a");
    EXPECT_EQ(utf8(gap.nextSeparatedValue()), "");
    // An empty value in the middle looks the same as one read at the end, so a loop must ask
    // isAtEnd() to tell them apart.
    EXPECT_FALSE(gap.isAtEnd());

    KvTokenizer raw(u("url( 'a)b.png' ) rest"));
    EXPECT_EQ(raw.nextToken(), KvTokenizer::TT_NAME);
    EXPECT_EQ(raw.nextToken(), '(');
    UnicodeString arg;
    // The bracket inside the quotes does not end the raw text. The closing one is consumed but not
    // returned, and blanks are kept.
    EXPECT_TRUE(raw.readRawText(u')', arg));
    EXPECT_EQ(utf8(arg), " 'a)b.png' ");
    EXPECT_TRUE(raw.nextTokenValue().isName(KvName("rest")));
}

TEST(KvParser, UriFragmentsDestinationsAndPdfParameters)
{
    // With 1 as second argument the part before '#' is stored under the null name; with 0, as
    // below, it is left out.
    const KvValue profile = KvParser::parseUriFragmentParameters(u("file:///p/sRGB.icc#n=3&mode=cmyk&flag"), 1);
    EXPECT_EQ(utf8(profile.getNamedItem(KvName()).getStringValue()), "file:///p/sRGB.icc");
    EXPECT_EQ(profile.getNamedItem(KvName("n")), KvValue(3));
    EXPECT_TRUE(profile.getNamedItem(KvName("mode")).isName(KvName("cmyk")));
    // A parameter without '=' counts as true.
    EXPECT_TRUE(profile.getNamedItem(KvName("flag")).isTrue());
    EXPECT_FALSE(KvParser::parseUriFragmentParameters(u("a.icc"), 0).hasNamedItem(KvName()));

    EXPECT_EQ(KvParser::parsePDFOpenParameters(u("doc.pdf#page=3")).getNamedItem(KvName("page")), KvValue(3));
    // A page range is split: "2-4" gives page 2 and last-page 4.
    const KvValue range = KvParser::parsePDFOpenParameters(u("doc.pdf#page=2-4&zoom=50"));
    EXPECT_EQ(range.getNamedItem(KvName("page")), KvValue(2));
    EXPECT_EQ(range.getNamedItem(KvName("last-page")), KvValue(4));
    EXPECT_TRUE(KvParser::parsePDFOpenParameters(u("doc.pdf")).getNamedItem(KvName("page")).isNull());
    // A page that is no number is treated like a missing one and gives null.
    EXPECT_TRUE(KvParser::parsePDFOpenParameters(u("doc.pdf#page=x")).getNamedItem(KvName("page")).isNull());

    // The blanks and the leading '#' are removed, which leaves the bare name.
    EXPECT_EQ(KvParser::parseInternalDestination(u(" #chap1 "), 1).getNamedItem(KvName("name")).getNameValue(),
              KvName("chap1"));
    EXPECT_TRUE(KvParser::parseInternalDestination(u(""), 1).getNamedItem(KvName("name")).getNameValue().isNull());
}

TEST(KvValue, UriStrings)
{
    // The blanks around url() and inside its brackets are dropped together with the quotes; the
    // blank within the path stays.
    const KvValue uri = KvValue::makeUnparsed(u(" url( 'images/a b.png' ) "));
    EXPECT_TRUE(uri.isUriString());
    EXPECT_EQ(utf8(uri.getUriValue()), "images/a b.png");
    // A plain string is no URI, however much it looks like a path: the url() form or makeUri()
    // makes the difference.
    EXPECT_FALSE(KvValue::makeString(u("images/a.png")).isUriString());
    const KvValue page = KvValue::makeUri(u("doc.pdf#page=2"));
    EXPECT_TRUE(page.isUriString());
    EXPECT_EQ(utf8(page.getUriValue()), "doc.pdf#page=2");
    // The written form must read back as a URI, with the fragment still part of it.
    EXPECT_EQ(KvParser::parse(page.toString(), KvParser::MODE_GENERAL), page);
}

} // namespace
