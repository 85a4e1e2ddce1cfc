// The engine's own line-break rules and the mapped copy of a text given to the line-break
// iterator.
#include <gtest/gtest.h>

#include "formatter/FContext.h"
#include "inline/JapaneseLineBreak.h"
#include "settings/DRHyphenation.h"

namespace DroEngine {
namespace {

using DroCommon::DRLang;

// The contexts here have no user sets filled. An opening bracket before and a closing bracket or
// ideographic full stop after still give no decision, so this function must leave the built-in
// bracket rules to getJapaneseBreakRule.
TEST(UserBreakCharacters, NoSetsLeaveEveryPairUndecided)
{
    KvPtr<FContext> ctx(new FContext());
    for (UChar32 before : {UChar32(U'a'), UChar32(U'('), UChar32(0x3001), UChar32(0x4E00)})
        for (UChar32 after : {UChar32(U'a'), UChar32(U')'), UChar32(0x3002), UChar32(0x30C3)})
            EXPECT_EQ(checkUserBreakCharacters(before, after, *ctx), kBreakUndecided) << before << " " << after;
}

TEST(UserBreakCharacters, ForbiddingSetsWinOverAllowingOnes)
{
    KvPtr<FContext> ctx(new FContext());
    // x and p stand in both a forbidding and an allowing set, y and q in an allowing one alone.
    // The overlap is what makes the precedence visible: if the allowing sets were read first, the
    // first two checks would give kBreakAllowed.
    ctx->lines.appendedNonStarters = {U'x'};
    ctx->lines.exceptedNonStarters = {U'x', U'y'};
    ctx->lines.appendedNonEndOfLine = {U'p'};
    ctx->lines.exceptedNonEndOfLine = {U'p', U'q'};
    EXPECT_EQ(checkUserBreakCharacters(U'a', U'x', *ctx), kNoBreak);
    EXPECT_EQ(checkUserBreakCharacters(U'p', U'a', *ctx), kNoBreak);
    // Non-starters are looked up with the character after the break, end-of-line characters with
    // the one before. Here both sides allow the break.
    EXPECT_EQ(checkUserBreakCharacters(U'q', U'y', *ctx), kBreakAllowed);
    // One allowing side is enough: q may end a line, and a is in none of the sets.
    EXPECT_EQ(checkUserBreakCharacters(U'q', U'a', *ctx), kBreakAllowed);
    EXPECT_EQ(checkUserBreakCharacters(U'a', U'b', *ctx), kBreakUndecided);
    // The user sets decide before the bracket rules.
    EXPECT_EQ(getJapaneseBreakRule(0xFF09, U'x', 0xFF09, U'x', ctx.get()), kNoBreak);
}

TEST(JapaneseBreakRule, BracketsAndAmbiguousWidths)
{
    struct Case {
        UChar32 before, after;
        int32_t rule;
    };
    // The same letter gets opposite answers after U+FF09 and after ')', so the width of the
    // bracket decides, not its being a closing one. The ellipsis takes its width from the
    // character before it: a break is allowed after an ideograph, undecided after a half-width
    // letter.
    const Case cases[] = {
        {0xFF09, U'a', kBreakAllowed}, // full-width closing bracket, half-width letter
        {0xFF09, U'1', kBreakAllowed},
        {U')', U'a', kNoBreak},        // half-width closing bracket, letter
        {U'a', 0xFF08, kBreakAllowed}, // half-width letter, full-width opening bracket
        {U'a', U'(', kNoBreak},
        {0x4E00, 0x2026, kBreakAllowed}, // ideograph, ambiguous-width ellipsis
        {U'a', 0x2026, kBreakUndecided},
        {0x4E00, 0x4E01, kBreakUndecided},
    };
    // Each pair is passed twice, so both forms of a character that the function takes are the same
    // here. The null context means no user sets take part, and the function has to accept it.
    for (const Case& c : cases)
        EXPECT_EQ(getJapaneseBreakRule(c.before, c.after, c.before, c.after, nullptr), c.rule)
            << std::hex << c.before << " " << c.after;
}

TEST(JapanesePreparation, MapsUnitForUnitWithAndWithoutNonStarters)
{
    // Eight units must come back as eight, so that a position found in the mapped copy is also a
    // position in the text. Quotes become full-width brackets, half-width U+FF71 becomes
    // full-width U+30A2, and the Latin letter stays.
    const UnicodeString text(u"\u201C\u201D\uFF71\u3002\u30C3a\u2015\u00A7");
    const UnicodeString plain = prepareJapaneseBreakText(text, false);
    EXPECT_EQ(plain, UnicodeString(u"\uFF08\uFF09\u30A2\u309B\u30C3a\u2014\u3042"));
    const UnicodeString replaced = prepareJapaneseBreakText(text, true);
    // The length is asserted because the next check indexes into the result. Unit 4 is the small
    // U+30C3: it was kept with false above, and with true it turns into the ordinary letter
    // U+3042.
    ASSERT_EQ(replaced.length(), text.length());
    EXPECT_EQ(replaced[4], 0x3042);
    EXPECT_EQ(prepareJapaneseBreakText(UnicodeString(), true), UnicodeString());
}

TEST(QuotationMarks, EnglishDecidesStraightQuotesByContext)
{
    const DRLang en("en");
    struct Case {
        const char16_t* text;
        const char16_t* mapped;
    };
    // A straight quote needs context: between two letters it is an apostrophe and stays, before a
    // word it opens, after one it closes, and alone it stays. Curly quotes and guillemets show
    // their side by themselves, while the low marks U+201A and U+201E are left alone in English.
    const Case cases[] = {
        {u"it's", u"it's"},
        {u"'word", u"(word"},
        {u"a 'b' c", u"a (b) c"},
        {u"word' x", u"word) x"},
        {u"\"a", u"(a"},
        {u"\"", u"\""},
        {u"\u201Cx\u201D", u"(x)"},
        {u"\u00ABx\u00BB", u"(x)"},
        {u"\u201Ax\u201E", u"\u201Ax\u201E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapQuotationMarks(UnicodeString(c.text), en), UnicodeString(c.mapped));
}

TEST(QuotationMarks, LanguagesFollowTheirConventions)
{
    struct Case {
        const char* lang;
        const char16_t* text;
        const char16_t* mapped;
    };
    // The same mark changes sides with the language: U+00BB opens in German and closes in Russian.
    // Where one mark serves both sides, as U+201D in Swedish, its neighbours decide; in the second
    // Russian case the U+201D after a space has nothing to its right and stays. Japanese keeps its
    // curly quotes but maps guillemets.
    const Case cases[] = {
        {"de", u"\u201Ex\u201C \u00BBy\u00AB", u"\u201Ex) (y)"},      // inward guillemets
        {"de-CH", u"\u00ABx\u00BB \u201Cy\u201D", u"(x) (y)"},        // Swiss: as English
        {"ru", u"\u00ABx\u00BB \u201Ex\u201C", u"(x) \u201Ex)"},      // outward guillemets
        {"ru", u"\u201Dx \u201D", u"(x \u201D"},                      // by context
        {"sv", u"\u201Dx\u201D \u00BBy\u00BB", u"(x) (y)"},            // one mark both sides
        {"hu", u"\u201Ex\u201D \u00BBy\u00AB", u"\u201Ex) (y)"},
        {"ja", u"\u201Cx\u201D\u00ABy\u00BB", u"\u201Cx\u201D(y)"},
    };
    for (const Case& c : cases) {
        const UnicodeString text(c.text);
        const UnicodeString mapped = mapQuotationMarks(text, DRLang(c.lang));
        EXPECT_EQ(mapped, UnicodeString(c.mapped)) << c.lang;
        // A mark is replaced in place by a single unit, so offsets into the original text stay
        // valid.
        EXPECT_EQ(mapped.length(), text.length());
    }
}

// Texts are read in blocks of four units: a mark is found wherever it stands, in Basic Latin
// and beside other letters, and a text without one is not taken for one that has.
TEST(QuotationMarks, FoundAtEveryPlaceOfTheText)
{
    const char16_t marks[] = {u'"', u'\'', 0x201C, 0x00AB};
    // The fills are a letter and a space from Basic Latin, a Latin-1 letter and an ideograph, so a
    // block is read both with and without units above 0x7F beside the mark.
    const char16_t fills[] = {u'a', u' ', 0x00E9, 0x4E00};
    for (char16_t fill : fills) {
        // With blocks of four, lengths 0 to 9 cover the empty text, a text shorter than a block,
        // exactly one and two blocks, and a tail of one to three units after them.
        for (int32_t length = 0; length <= 9; ++length) {
            UnicodeString text;
            for (int32_t i = 0; i < length; ++i)
                text.append(fill);
            EXPECT_FALSE(holdsQuotationMarks(text)) << length;
            for (int32_t at = 0; at < length; ++at)
                for (char16_t mark : marks) {
                    // Each mark goes into a fresh copy, so a mark set in an earlier round cannot
                    // make this one pass.
                    UnicodeString marked(text);
                    marked.setCharAt(at, mark);
                    EXPECT_TRUE(holdsQuotationMarks(marked)) << length << " " << at << " " << int(mark);
                }
        }
    }
    // Units that differ from a straight quote by one bit, and their neighbours.
    EXPECT_FALSE(holdsQuotationMarks(UnicodeString(u"!#&(\u00a2\u0122\u0127#")));
}

TEST(Hyphenator, AnswersNoToEveryQuery)
{
    KvPtr<DRHyphenation> h(new DRHyphenation());
    const DRLang en("en");
    EXPECT_TRUE(h->isA(0x325422c6u));
    EXPECT_TRUE(h->isA(0xd18d040au));
    EXPECT_TRUE(h->isA(0xdf537371u));
    // A fourth id is refused, so isA has to compare its argument and cannot simply return true.
    EXPECT_FALSE(h->isA(0x12345678u));
    EXPECT_FALSE(h->hasDictionary(en));
    EXPECT_EQ(h->openDictionary(en, nullptr), nullptr);
    // The two output strings are shared by both hyphenation calls and checked after them: a
    // refused word must leave them empty, not half filled.
    UnicodeString first, rest;
    EXPECT_FALSE(h->hyphenateWord(UnicodeString(u"hyphenation"), en, 9, 2, 2, &first, &rest, nullptr, nullptr));
    EXPECT_FALSE(h->hyphenateWordEx(nullptr, UnicodeString(u"hyphenation"), 9, 2, 2, &first, &rest, nullptr));
    EXPECT_TRUE(first.isEmpty() && rest.isEmpty());
    EXPECT_FALSE(h->getLanguageString(UnicodeString(), en, nullptr));
    EXPECT_FALSE(h->isWordCharacter(nullptr, U'a'));
}

} // namespace
} // namespace DroEngine
