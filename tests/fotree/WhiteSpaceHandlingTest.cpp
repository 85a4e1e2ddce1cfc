// White-space handling of character data: linefeed-treatment, white-space-treatment and
// white-space-collapse in their combinations, and the trimming at line starts and before
// blocks.
#include <gtest/gtest.h>

#include "common/KvNameEnum.h"
#include "fotree/WhiteSpaceHandling.h"
#include "fotree/support/FOTestSupport.h"

namespace DroEngine::test {
namespace {

// Records made here always wrap and take the constructor's default for the source kind, so a test
// varies only the four values it passes.
WhiteSpaceHandling handling(KvNameEnum linefeed, KvNameEnum whiteSpace, bool collapse,
    KvNameEnum lineStart = KN_auto)
{
    return WhiteSpaceHandling(linefeed, whiteSpace, collapse ? KN_true : KN_false, KN_wrap, lineStart);
}

struct Case {
    const char16_t* text;
    KvNameEnum linefeed;
    KvNameEnum whiteSpace;
    bool collapse;
    const char16_t* expected;
};

// Collapsing removes spaces beside a preserved line feed even where the treatment keeps them: "ab
// \n" with KN_preserve twice gives "ab\n". A line feed that is dropped or replaced no longer
// counts as one for its neighbours, so "a \n b" with KN_ignore for the line feed gives "a b", not
// "ab". Tabs turn into spaces only when collapsing, and a carriage return is left as it is.
constexpr Case kCases[] = {
    // Around a preserved line feed.
    {u"ab  \n  cd", KN_preserve, KN_ignore_if_surrounding_linefeed, true, u"ab\ncd"},
    {u"ab  \n  cd", KN_preserve, KN_ignore_if_surrounding_linefeed, false, u"ab\ncd"},
    {u"ab  \n  cd", KN_preserve, KN_ignore_if_before_linefeed, true, u"ab\ncd"},
    {u"ab  \n  cd", KN_preserve, KN_ignore_if_before_linefeed, false, u"ab\n  cd"},
    {u"ab  \n  cd", KN_preserve, KN_ignore_if_after_linefeed, false, u"ab  \ncd"},
    {u"ab \t\n\t cd", KN_preserve, KN_ignore_if_surrounding_linefeed, false, u"ab\ncd"},
    {u"a \n \n b", KN_preserve, KN_ignore_if_surrounding_linefeed, false, u"a\n\nb"},
    {u" \nx", KN_preserve, KN_ignore_if_before_linefeed, false, u"\nx"},
    {u"ab  \n", KN_preserve, KN_preserve, true, u"ab\n"},
    {u"a \t\n b", KN_preserve, KN_preserve, false, u"a \t\n b"},
    {u"a \n b", KN_preserve, KN_ignore, false, u"a\nb"},
    // The initial values.
    {u"a \n\t b", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u"a b"},
    {u"a\t\tb", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u"a b"},
    {u"  a  ", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u" a "},
    {u"\n", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u" "},
    {u"a\r\nb", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u"a\r b"},
    {u"\U00010400  \n  \U0001F600", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true,
        u"\U00010400 \U0001F600"},
    {u"", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u""},
    // Spaces ignored: line feeds that would become spaces go too.
    {u"a\nb \n c", KN_treat_as_space, KN_ignore, true, u"abc"},
    {u"a\nb", KN_treat_as_space, KN_ignore, false, u"ab"},
    {u"a \n b", KN_treat_as_zero_width_space, KN_ignore, false, u"a\u200Bb"},
    // Other line-feed treatments.
    {u"a\n b", KN_ignore, KN_preserve, false, u"a b"},
    {u"a \n b", KN_ignore, KN_ignore_if_surrounding_linefeed, true, u"a b"},
    {u"a \n b", KN_treat_as_zero_width_space, KN_ignore_if_surrounding_linefeed, true, u"a \u200B b"},
    {u"a\r\nb", KN_preserve, KN_preserve, false, u"a\r\nb"},
    // No line feed: only tabs, runs of spaces and ignored spaces change anything.
    {u"a b c", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u"a b c"},
    {u" a b ", KN_preserve, KN_ignore_if_surrounding_linefeed, true, u" a b "},
    {u"a b  ", KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, u"a b "},
    {u"a\tb", KN_preserve, KN_preserve, true, u"a b"},
    {u"a\tb  c", KN_treat_as_space, KN_preserve, false, u"a\tb  c"},
    {u"a b", KN_treat_as_space, KN_ignore, false, u"ab"},
    {u"a\tb", KN_preserve, KN_ignore, false, u"ab"},
};

TEST(WhiteSpaceHandling, CombinationsOfTheThreeProperties)
{
    for (const Case& c : kCases) {
        const WhiteSpaceHandling rec = handling(c.linefeed, c.whiteSpace, c.collapse);
        UnicodeString text(c.text);
        rec.apply(text);
        EXPECT_EQ(utf8(text), utf8(UnicodeString(c.expected)))
            << "text \"" << utf8(UnicodeString(c.text)) << "\", " << utf8(KvName(c.linefeed).toString())
            << ", " << utf8(KvName(c.whiteSpace).toString()) << ", collapse " << c.collapse;
        // A later visit of a text node handles its saved, already handled text again.
        UnicodeString again(text);
        // Each expected text must come through its own handling unchanged, which a new row has to
        // satisfy too: "a b" stays "a b" when it is collapsed again.
        rec.apply(again);
        EXPECT_EQ(again, text) << "second pass over \"" << utf8(UnicodeString(c.text)) << "\"";
    }
}

// A text the handling leaves as it is stays shared with the text it came from, not copied.
TEST(WhiteSpaceHandling, UnchangedTextsStayShared)
{
    // ICU keeps short strings inside the UnicodeString object, where each copy has a buffer of its
    // own. Only with text on the heap do equal buffer addresses show that nothing was copied.
    const UnicodeString words(u"some words with single spaces, long enough to live on the heap");
    const UnicodeString tabbed(u"some\twords  with tabs and runs, long enough to live on the heap");
    struct Shared {
        // Refers to words or tabbed, so those must outlive the table.
        const UnicodeString& text;
        WhiteSpaceHandling handling;
        bool shared;
    };
    const Shared cases[] = {
        {words, handling(KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true), true},
        {words, handling(KN_preserve, KN_preserve, false), true},
        {tabbed, handling(KN_preserve, KN_preserve, false), true},
        {tabbed, handling(KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true), false},
        {words, handling(KN_treat_as_space, KN_ignore, true), false},
    };
    for (const Shared& c : cases) {
        // Copying a heap string shares its buffer, and the first write to the copy gives it a
        // buffer of its own.
        UnicodeString text(c.text);
        c.handling.apply(text);
        EXPECT_EQ(text.getBuffer() == c.text.getBuffer(), c.shared) << utf8(c.text);
        // A row marked false must really have changed its text; a copy with equal content is not
        // enough.
        EXPECT_EQ(text == c.text, c.shared) << utf8(c.text);
    }
}

// The scan for something to change reads several units at a time: a run of two spaces, a tab
// or a line feed is found wherever it falls, and text with single spaces anywhere is left
// shared.
TEST(WhiteSpaceHandling, ChangesAreFoundAtEveryPosition)
{
    const WhiteSpaceHandling initial = handling(KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true);
    const UnicodeString letters(u"abcdefghijklmnopqrstuvwxyz0123456789");
    // The offsets 1 to 19 lie inside the 36 letters, so an insertion always has a letter on both
    // sides.
    for (int32_t at = 1; at < 20; ++at) {
        struct Inserted {
            const char16_t* what;
            const char16_t* becomes;
        };
        for (const Inserted& c : {Inserted{u"  ", u" "}, Inserted{u"\t", u" "}, Inserted{u"\n", u" "}}) {
            UnicodeString text(letters);
            text.insert(at, c.what);
            UnicodeString expected(letters);
            expected.insert(at, c.becomes);
            initial.apply(text);
            EXPECT_EQ(utf8(text), utf8(expected)) << "at " << at << ": " << utf8(UnicodeString(c.what));
        }
        UnicodeString single(letters);
        // After each insertion i skips the new space and the next at letters, so no two spaces
        // touch. With at = 1 the text becomes "a b c ...", with at = 3 "abc def ghi ...". The
        // length grows by one each round but i by at least two, so the loop ends.
        for (int32_t i = at; i < single.length(); i += at + 1)
            single.insert(i, u' ');
        UnicodeString text(single);
        initial.apply(text);
        // Compares addresses, not characters: the pointers agree only while apply has not written
        // to the copy.
        EXPECT_EQ(text.getBuffer(), single.getBuffer()) << utf8(single);
    }
}

TEST(WhiteSpaceHandling, RecordFromPropertyValues)
{
    // A default record must equal one built from the five initial keywords spelled out.
    WhiteSpaceHandling initial;
    EXPECT_EQ(initial.linefeedTreatment, KN_treat_as_space);
    EXPECT_EQ(initial.whiteSpaceTreatment, KN_ignore_if_surrounding_linefeed);
    EXPECT_TRUE(initial.collapse);
    EXPECT_TRUE(initial.wrap);
    EXPECT_EQ(initial.lineStartWhiteSpace, KN_auto);
    EXPECT_EQ(initial.sourceKind, 4);
    EXPECT_EQ(initial, WhiteSpaceHandling(KN_treat_as_space, KN_ignore_if_surrounding_linefeed, KN_true,
                           KN_wrap, KN_auto));

    // The keywords for collapse and wrap end up as booleans, and the sixth argument replaces the
    // default source kind; kSourceCSS is stored as -1.
    WhiteSpaceHandling pre(KN_preserve, KN_preserve, KN_false, KN_no_wrap, KN_ignore, WhiteSpaceHandling::kSourceCSS);
    EXPECT_FALSE(pre.collapse);
    EXPECT_FALSE(pre.wrap);
    EXPECT_EQ(pre.lineStartWhiteSpace, KN_ignore);
    EXPECT_EQ(pre.sourceKind, -1);
}

TEST(WhiteSpaceHandling, LeadingSpacesGoOnlyWhereTheTextStartsALine)
{
    struct LineCase {
        const char16_t* text;
        WhiteSpaceHandling rec;
        // Empty braces stand for a text that starts a line. Either flag alone is enough to stop
        // the trimming, as the third and fourth rows show.
        LineStartState line;
        const char16_t* expected;
    };
    // Where the text does not start a line, or lineStartWhiteSpace is KN_ignore, the spaces are
    // still collapsed to one, hence " a" from "  a". Without collapsing, the white-space treatment
    // decides: ignoring after a line feed removes the spaces, ignoring only before one keeps both.
    // A leading line feed goes with the spaces, and a text of nothing but spaces ends empty.
    const LineCase cases[] = {
        {u"  a", WhiteSpaceHandling(), {}, u"a"},
        {u"\n a", WhiteSpaceHandling(), {}, u"a"},
        {u"  a", WhiteSpaceHandling(), {true, false}, u" a"},
        {u"  a", WhiteSpaceHandling(), {false, true}, u" a"},
        {u"  a", handling(KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, KN_ignore), {}, u" a"},
        {u"  a", handling(KN_treat_as_space, KN_ignore_if_after_linefeed, false), {}, u"a"},
        {u"  a", handling(KN_treat_as_space, KN_ignore_if_before_linefeed, false), {}, u"  a"},
        {u"\t a", handling(KN_preserve, KN_preserve, false), {}, u"\t a"},
        {u"   ", WhiteSpaceHandling(), {}, u""},
    };
    for (const LineCase& c : cases) {
        UnicodeString text(c.text);
        trimLeadingLineSpace(c.rec, text, c.line);
        EXPECT_EQ(utf8(text), utf8(UnicodeString(c.expected))) << utf8(UnicodeString(c.text));
    }
}

TEST(WhiteSpaceHandling, TrailingSpacesBeforeABlock)
{
    UnicodeString text(u"a  ");
    EXPECT_TRUE(trimTrailingSpaceBeforeBlock(WhiteSpaceHandling(), text));
    EXPECT_EQ(text, UnicodeString(u"a"));

    UnicodeString kept(u"a  ");
    // Neither call may touch the text, so both use the same string and its content is checked once
    // afterwards. Preserved white space is kept, and so are the spaces under KN_ignore for the
    // line start, although collapsing is on.
    EXPECT_FALSE(trimTrailingSpaceBeforeBlock(handling(KN_preserve, KN_preserve, false), kept));
    EXPECT_FALSE(trimTrailingSpaceBeforeBlock(
        handling(KN_treat_as_space, KN_ignore_if_surrounding_linefeed, true, KN_ignore), kept));
    EXPECT_EQ(kept, UnicodeString(u"a  "));

    UnicodeString spaces(u"  ");
    // A text of spaces alone is trimmed to nothing and still reports a change.
    EXPECT_TRUE(trimTrailingSpaceBeforeBlock(WhiteSpaceHandling(), spaces));
    EXPECT_TRUE(spaces.isEmpty());
}

} // namespace
} // namespace DroEngine::test
