/*
 * Checks the classification of single characters against tables of code points with known answers,
 * and then the conversion to full-width forms and the helpers that look at whole strings. A table
 * row puts several questions about one character, so that overlapping predicates are seen
 * together. In the table tests a trace names the code point in hex when a check fails. The tests
 * change no shared state and can run in any order.
 */
#include "common/KvChar.h"

#include <gtest/gtest.h>

namespace {

// The last two fields are not opposites. Wide and full-width characters are zenkaku; narrow,
// half-width and neutral ones are half; ambiguous ones, such as U+00E9, are neither.
struct ClassCase {
    UChar32 c;
    ULineBreak lineBreak;
    UEastAsianWidth width;
    bool zenkaku;
    bool half;
};

// Line-break classes and widths of the characters Japanese composition rules look at.
const ClassCase kClassCases[] = {
    {0x0041, U_LB_ALPHABETIC, U_EA_NARROW, false, true},                    // A
    {0x0031, U_LB_NUMERIC, U_EA_NARROW, false, true},                       // 1
    {0x05D0, U_LB_HEBREW_LETTER, U_EA_NEUTRAL, false, true},                // alef
    {0x00E9, U_LB_ALPHABETIC, U_EA_AMBIGUOUS, false, false},                // e acute
    {0x0028, U_LB_OPEN_PUNCTUATION, U_EA_NARROW, false, true},              // (
    {0x0029, U_LB_CLOSE_PARENTHESIS, U_EA_NARROW, false, true},             // )
    {0x0022, U_LB_QUOTATION, U_EA_NARROW, false, true},                     // "
    {0x0021, U_LB_EXCLAMATION, U_EA_NARROW, false, true},                   // !
    {0x0025, U_LB_POSTFIX_NUMERIC, U_EA_NARROW, false, true},               // %
    {0x0024, U_LB_PREFIX_NUMERIC, U_EA_NARROW, false, true},                // $
    {0x2026, U_LB_INSEPARABLE, U_EA_AMBIGUOUS, false, false},               // ellipsis
    {0x201C, U_LB_QUOTATION, U_EA_AMBIGUOUS, false, false},                 // left double quote
    {0x3002, U_LB_CLOSE_PUNCTUATION, U_EA_WIDE, true, false},               // ideographic full stop
    {0x300C, U_LB_OPEN_PUNCTUATION, U_EA_WIDE, true, false},                // corner bracket
    {0x3042, U_LB_IDEOGRAPHIC, U_EA_WIDE, true, false},                     // hiragana a
    {0x3041, U_LB_CONDITIONAL_JAPANESE_STARTER, U_EA_WIDE, true, false},    // small a
    {0x4E00, U_LB_IDEOGRAPHIC, U_EA_WIDE, true, false},                     // ideograph one
    {0xFF09, U_LB_CLOSE_PUNCTUATION, U_EA_FULLWIDTH, true, false},          // full-width )
    {0xFF71, U_LB_IDEOGRAPHIC, U_EA_HALFWIDTH, false, true},                // half-width katakana a
    {0x200B, U_LB_ZWSPACE, U_EA_NEUTRAL, false, true},                      // zero-width space
};

TEST(KvCharTest, LineBreakClassesAndWidths)
{
    for (const ClassCase& k : kClassCases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << k.c);
        EXPECT_EQ(KvChar::getLineBreak(k.c), k.lineBreak);
        EXPECT_EQ(KvChar::getEastAsianWidth(k.c), k.width);
        EXPECT_EQ(KvChar::isZenkaku(k.c), k.zenkaku);
        // isZenkaku takes a character or a width already looked up, and both forms must agree.
        EXPECT_EQ(KvChar::isZenkaku(KvChar::getEastAsianWidth(k.c)), k.zenkaku);
        EXPECT_EQ(KvChar::isZenkakuAmbiguous(KvChar::getEastAsianWidth(k.c)), k.width == U_EA_AMBIGUOUS);
        EXPECT_EQ(KvChar::isHalf(k.c), k.half);
    }
}

// halfPunct is narrower than the other two together: an ASCII bracket opens or closes but is not
// halfPunct, while its full-width form is.
struct PunctCase {
    UChar32 c;
    bool close;
    bool open;
    bool halfPunct;
};

// Each row is asked all three questions, so a character put in the wrong class fails even when its
// own class also claims it.
TEST(KvCharTest, BracketsAndTrimmablePunctuation)
{
    const PunctCase cases[] = {
        {0x0029, true, false, false},  // ) is a closing bracket but not a full-width one
        {0x0028, false, true, false},
        {0xFF09, true, false, true},
        {0xFF08, false, true, true},
        {0x300D, true, false, true},
        {0x300C, false, true, true},
        {0x3001, true, false, true},   // ideographic comma composes like a closing bracket
        {0x3002, true, false, true},
        {0xFF0E, true, false, true},
        {0x2019, true, false, true},
        {0x201C, false, true, true},
        {0x002E, false, false, false}, // an ASCII full stop is no bracket
        {0x3042, false, false, false},
        {0x30FB, false, false, false}, // middle dot
    };
    for (const PunctCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << k.c);
        EXPECT_EQ(KvChar::isCloseParenEtc(k.c), k.close);
        EXPECT_EQ(KvChar::isOpenParenEtc(k.c), k.open);
        EXPECT_EQ(KvChar::isHalfPunct(k.c), k.halfPunct);
    }
}

TEST(KvCharTest, CompositionClasses)
{
    // Small kana and the prolonged sound mark may start a line in loose composition only.
    EXPECT_TRUE(KvChar::isNonStarterJIS(0x3041));
    // The small tsu, followed by the prolonged sound mark.
    EXPECT_TRUE(KvChar::isNonStarterJIS(0x30C3));
    EXPECT_TRUE(KvChar::isNonStarterJIS(0x30FC));
    EXPECT_FALSE(KvChar::isNonStarterJIS(0x3042));
    // The ideographic full stop is closing punctuation, a class of its own.
    EXPECT_FALSE(KvChar::isNonStarterJIS(0x3002));

    // Includes the soft hyphen, U+00AD, beside joiners, direction marks and the byte order mark.
    for (UChar32 c : {0x200B, 0x200C, 0x200D, 0x200E, 0x202A, 0x2060, 0xFEFF, 0x00AD})
        EXPECT_TRUE(KvChar::isZeroWidthControlCode(c)) << std::hex << c;
    // U+0600 is a format character by category but has a visible shape, so the category alone does
    // not decide. Spaces have a width and do not count either.
    for (UChar32 c : {0x0020, 0x00A0, 0x0041, 0x0600, 0x3000})
        EXPECT_FALSE(KvChar::isZeroWidthControlCode(c)) << std::hex << c;

    // The answer belongs to the pair: the same dash or ellipsis twice, or the upper and lower
    // halves of the vertical repeat mark. Two different leaders do not count, nor does a repeated
    // letter.
    EXPECT_TRUE(KvChar::isInseparableChar(0x2026, 0x2026));
    EXPECT_TRUE(KvChar::isInseparableChar(0x2014, 0x2014));
    EXPECT_TRUE(KvChar::isInseparableChar(0x3033, 0x3035));
    EXPECT_FALSE(KvChar::isInseparableChar(0x2026, 0x2025));
    EXPECT_FALSE(KvChar::isInseparableChar(0x0041, 0x0041));

    // Both ends of the run U+2000 to U+200A, and U+205F outside it. U+200B comes right after the
    // run and has no width.
    EXPECT_TRUE(KvChar::isFixedWidthSpaceChar(0x2000));
    EXPECT_TRUE(KvChar::isFixedWidthSpaceChar(0x200A));
    EXPECT_TRUE(KvChar::isFixedWidthSpaceChar(0x205F));
    EXPECT_FALSE(KvChar::isFixedWidthSpaceChar(0x200B));
    EXPECT_FALSE(KvChar::isFixedWidthSpaceChar(0x3000));

    // Latin letters turn in vertical writing; kana, ideographs and the bracket (which has a
    // vertical form) stand upright.
    EXPECT_TRUE(KvChar::isNoVerticalChar(0x0041));
    EXPECT_FALSE(KvChar::isNoVerticalChar(0x3042));
    EXPECT_FALSE(KvChar::isNoVerticalChar(0x4E00));
    EXPECT_FALSE(KvChar::isNoVerticalChar(0x300C));

    EXPECT_TRUE(KvChar::isPunct(0x3001));
    // The plus sign is a mathematical symbol, which Unicode keeps apart from punctuation.
    EXPECT_FALSE(KvChar::isPunct(0x002B));
    EXPECT_TRUE(KvChar::isSymbol(0x002B));
    EXPECT_EQ(KvChar::getCategory(0x0061), U_LOWERCASE_LETTER);
}

TEST(KvCharTest, FullWidthForms)
{
    EXPECT_EQ(KvChar::toZenkakuKana(0xFF71), 0x30A2);
    EXPECT_EQ(KvChar::toZenkakuKana(0xFF61), 0x3002);
    EXPECT_EQ(KvChar::toZenkakuKana(0xFF64), 0x3001);
    EXPECT_EQ(KvChar::toZenkakuKana(0xFF70), 0x30FC);
    // The half-width sound marks become the spacing marks, not the combining ones.
    EXPECT_EQ(KvChar::toZenkakuKana(0xFF9E), 0x309B);
    EXPECT_EQ(KvChar::toZenkakuKana(0xFF9F), 0x309C);
    // Characters without a half-width kana form come back unchanged.
    EXPECT_EQ(KvChar::toZenkakuKana(0x0041), 0x0041);

    // Mixes ASCII, a space, the yen sign, half-width kana and Hangul, an emoji and a letter that
    // is already wide. Each is replaced one for one: ka and its voicing mark stay two characters
    // and are not joined into ga, and the emoji keeps both of its code units, so the length does
    // not change.
    UnicodeString text(u"Ab 1~\u00A5\uFF76\uFF9E\uFFA1\U0001F600\u3042");
    const int32_t length = text.length();
    EXPECT_TRUE(KvChar::toZenkaku(text));
    EXPECT_EQ(text, UnicodeString(u"\uFF21\uFF42\u3000\uFF11\uFF5E\uFFE5\u30AB\u309B\u3131\U0001F600\u3042"));
    EXPECT_EQ(text.length(), length);
    // The result tells whether anything changed, and a converted text has nothing left to convert.
    EXPECT_FALSE(KvChar::toZenkaku(text));
}

TEST(KvCharTest, TextHelpers)
{
    EXPECT_TRUE(KvChar::isEmptyOrWhitespace(UnicodeString()));
    EXPECT_TRUE(KvChar::isEmptyOrWhitespace(UnicodeString(u" \t\r\n")));
    // A no-break space is content here, not white space.
    EXPECT_FALSE(KvChar::isEmptyOrWhitespace(UnicodeString(u" \u00A0")));
    // An empty string has no last character, and the sentinel is no valid code point.
    EXPECT_EQ(KvChar::last(UnicodeString()), U_SENTINEL);
    EXPECT_EQ(KvChar::last(UnicodeString(u"from-parent(font)")), u')');
    // The two code units of a pair are read as one character.
    EXPECT_EQ(KvChar::last(UnicodeString(u"a\U0001F600")), 0x1F600);
    // A lone surrogate is returned as it stands.
    EXPECT_EQ(KvChar::last(UnicodeString(u"a").append(static_cast<UChar>(0xD800))), 0xD800);
}

} // namespace
