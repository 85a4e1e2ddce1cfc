/*
 * Checks how DRTextSplitter cuts a text into runs and which script, language and start offset it
 * reports for each. A text goes in through setString, each splitText call moves on to the next
 * run, and the getters describe that run until the following call; false means the text is used
 * up. Switches, script and language are set beforehand and outlive a single text, so several tests
 * reuse one splitter to see what carries over. splitBack shortens the current run and leaves the
 * rest to the next call.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "text/DRTextSplitter.h"

using DroCommon::DRLang;

using namespace DroText;

namespace {

// A copy of what the splitter reported for one run, kept because the splitter itself only
// describes the current one.
struct SplitRun {
    std::u16string text;
    UScriptCode script;
    // Offset in UTF-16 units at which the run starts, not where it ends.
    int32_t point;
};

// Drives the splitter over the whole text. The switches and the script it already has stay in
// force, so the result can depend on earlier use.
std::vector<SplitRun> splitAll(DRTextSplitter& splitter, const std::u16string& text)
{
    splitter.setString(UnicodeString(text.data(), static_cast<int32_t>(text.size())));
    std::vector<SplitRun> runs;
    while (splitter.splitText()) {
        // This is a reference into the splitter, so the text is copied out before the next
        // splitText moves on.
        const UnicodeString& s = splitter.getSplitString();
        runs.push_back({std::u16string(s.getBuffer(), static_cast<size_t>(s.length())),
            static_cast<UScriptCode>(splitter.getScript().getCode()), splitter.getSplitPoint()});
        // Ends the loop if the splitter never reports the end of the text; the 101 runs collected
        // then fail the caller's comparison.
        if (runs.size() > 100)
            break;
    }
    return runs;
}

// One bit per separation switch, so that a case can combine several with |.
enum Switches : unsigned {
    kNone = 0,
    kWordspace = 1,
    kLower = 2,
    kFixed = 4,
    kZenkaku = 8,
    kHankaku = 16,
    kHani = 32,
    kHangingStart = 64,
    kAlpha = 128,
    kMidDot = 256,
};

// One row of the table: a text, its switch bits and the expected runs. Start offsets are not
// listed because the test derives them from the run lengths.
struct SplitCase {
    // Also becomes the suffix of the test name, so it must be unique and consist of letters and
    // digits only, as googletest demands.
    const char* name;
    std::u16string text;
    unsigned switches;
    std::vector<std::pair<std::u16string, UScriptCode>> runs;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase; failures then show the name instead of raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Runs)
{
    const SplitCase& c = GetParam();
    DRTextSplitter splitter;
    splitter.setWordspaceSeparation(c.switches & kWordspace);
    splitter.setLowerCaseSeparation(c.switches & kLower);
    splitter.setFixedWidthSpaceSeparation(c.switches & kFixed);
    splitter.setZenkakuPunctSeparation(c.switches & kZenkaku);
    splitter.setHankakuPunctSeparation(c.switches & kHankaku);
    splitter.setHaniSeparation(c.switches & kHani);
    splitter.setHangingStartSeparation(c.switches & kHangingStart);
    splitter.setAlphabeticSeparation(c.switches & kAlpha);
    splitter.setZenkakuMidDotSeparation(c.switches & kMidDot);
    const std::vector<SplitRun> runs = splitAll(splitter, c.text);
    // Stops here on a wrong count, as the loop below indexes both lists with the same i.
    ASSERT_EQ(runs.size(), c.runs.size());
    int32_t point = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.runs[i].first) << "run " << i;
        EXPECT_EQ(runs[i].script, c.runs[i].second) << "run " << i;
        // Runs must join without gap or overlap: for "abc日本" the points are 0 and 3, and the final
        // sum is 5, the whole length.
        EXPECT_EQ(runs[i].point, point) << "run " << i;
        point += static_cast<int32_t>(runs[i].text.size());
    }
    EXPECT_EQ(point, static_cast<int32_t>(c.text.size()));
}

// Tabs and line feeds stand alone even without a switch. Characters with no script of their own
// join the run before them, or the one after them at the start of a text, so in "ab, αβ (cd)" the
// opening bracket ends the Greek run. When such a character is cut off alone it takes the script
// of the run before, or Latin in a fresh splitter, as the first bracket of HangingStart shows. Han
// and kana together form one Japanese run unless kHani parts them.
INSTANTIATE_TEST_SUITE_P(DRTextSplitter, SplitTest,
    testing::Values(
        SplitCase{"LatinThenHan", u"abc日本", kNone, {{u"abc", USCRIPT_LATIN}, {u"日本", USCRIPT_HAN}}},
        SplitCase{"TabAlone", u"a\tb", kNone, {{u"a", USCRIPT_LATIN}, {u"\t", USCRIPT_LATIN}, {u"b", USCRIPT_LATIN}}},
        SplitCase{"LineFeedAlone", u"a\n\nb", kNone,
            {{u"a", USCRIPT_LATIN}, {u"\n", USCRIPT_LATIN}, {u"\n", USCRIPT_LATIN}, {u"b", USCRIPT_LATIN}}},
        SplitCase{"JapaneseIsOneRun", u"日本語です。", kNone, {{u"日本語です。", USCRIPT_JAPANESE}}},
        SplitCase{"HaniApartFromKana", u"日本語です", kHani, {{u"日本語", USCRIPT_HAN}, {u"です", USCRIPT_HIRAGANA}}},
        SplitCase{"CommonJoinsAround", u"(abc) 日本", kNone, {{u"(abc) ", USCRIPT_LATIN}, {u"日本", USCRIPT_HAN}}},
        SplitCase{"LeadingCommonJoinsNext", u"123日本", kNone, {{u"123日本", USCRIPT_HAN}}},
        SplitCase{"MarkStaysWithBase", u"e\u0301\u05D0\u05B0", kNone,
            {{u"e\u0301", USCRIPT_LATIN}, {u"\u05D0\u05B0", USCRIPT_HEBREW}}},
        SplitCase{"LatinThroughAccentsAndMarks", u"ab \u00E9, cd\u0301 ef.", kNone, {{u"ab \u00E9, cd\u0301 ef.", USCRIPT_LATIN}}},
        SplitCase{"LatinGreekLatin", u"ab, \u03B1\u03B2 (cd)", kNone,
            {{u"ab, ", USCRIPT_LATIN}, {u"\u03B1\u03B2 (", USCRIPT_GREEK}, {u"cd)", USCRIPT_LATIN}}},
        SplitCase{"CyrillicLatin", u"Привет world", kNone, {{u"Привет ", USCRIPT_CYRILLIC}, {u"world", USCRIPT_LATIN}}},
        SplitCase{"ArabicWithDigits", u"\u0645\u0631 123", kNone, {{u"\u0645\u0631 123", USCRIPT_ARABIC}}},
        SplitCase{"SupplementaryHan", u"a\U0002000Bb", kNone,
            {{u"a", USCRIPT_LATIN}, {u"\U0002000B", USCRIPT_HAN}, {u"b", USCRIPT_LATIN}}},
        SplitCase{"WordSpaces", u"ab  c", kWordspace,
            {{u"ab", USCRIPT_LATIN}, {u" ", USCRIPT_LATIN}, {u" ", USCRIPT_LATIN}, {u"c", USCRIPT_LATIN}}},
        SplitCase{"SpacesJoinWithoutSwitch", u"ab  c", kNone, {{u"ab  c", USCRIPT_LATIN}}},
        SplitCase{"LowerCase", u"ABc d", kLower, {{u"AB", USCRIPT_LATIN}, {u"c d", USCRIPT_LATIN}}},
        SplitCase{"FixedWidthSpace", u"a\u2003b", kFixed, {{u"a", USCRIPT_LATIN}, {u"\u2003", USCRIPT_LATIN}, {u"b", USCRIPT_LATIN}}},
        SplitCase{"ZenkakuPunct", u"日本、語,", kZenkaku, {{u"日本", USCRIPT_HAN}, {u"、", USCRIPT_HAN}, {u"語,", USCRIPT_HAN}}},
        SplitCase{"HankakuPunct", u"a,b、", kHankaku, {{u"a", USCRIPT_LATIN}, {u",", USCRIPT_LATIN}, {u"b、", USCRIPT_LATIN}}},
        SplitCase{"HangingStart", u"「日本」", kHangingStart, {{u"「", USCRIPT_LATIN}, {u"日本」", USCRIPT_HAN}}},
        SplitCase{"Alphabetic", u"ab-cd", kAlpha, {{u"ab", USCRIPT_LATIN}, {u"-", USCRIPT_LATIN}, {u"cd", USCRIPT_LATIN}}},
        SplitCase{"MidDot", u"カ・ナ", kMidDot, {{u"カ", USCRIPT_KATAKANA}, {u"・", USCRIPT_KATAKANA}, {u"ナ", USCRIPT_KATAKANA}}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(DRTextSplitter, EmptyText)
{
    DRTextSplitter splitter;
    EXPECT_FALSE(splitter.splitText());  // no text set at all
    splitter.setString(UnicodeString());
    EXPECT_FALSE(splitter.splitText());
    EXPECT_TRUE(splitter.getSplitString().isEmpty());
    EXPECT_FALSE(splitter.isPrevZeroWidthJoiner());
    EXPECT_FALSE(splitter.isNextZeroWidthNonJoiner());
}

TEST(DRTextSplitter, SplitBackGivesTheRestToTheNextRun)
{
    DRTextSplitter splitter;
    splitter.setString(u"abcdef");
    ASSERT_TRUE(splitter.splitText());
    // Cuts at either end of the run are ignored: 0 would leave nothing here, and 6 is the full
    // length, with nothing to give back.
    splitter.splitBack(0);  // would leave an empty run: ignored
    splitter.splitBack(6);
    EXPECT_EQ(splitter.getSplitString(), u"abcdef");
    // The cut counts from the start of the run: "ab" stays, and "cdef" comes next with split point
    // 2.
    splitter.splitBack(2);
    EXPECT_EQ(splitter.getSplitString(), u"ab");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getSplitString(), u"cdef");
    EXPECT_EQ(splitter.getSplitPoint(), 2);
    EXPECT_FALSE(splitter.splitText());

    // A cut inside a surrogate pair moves behind the pair.
    splitter.setString(u"\U0002000B\U0002000B");
    ASSERT_TRUE(splitter.splitText());
    splitter.splitBack(1);
    EXPECT_EQ(splitter.getSplitString().length(), 2);
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getSplitPoint(), 2);
}

TEST(DRTextSplitter, ScriptCarriesOverUntilReset)
{
    DRTextSplitter splitter;
    splitter.setString(u"日本");
    ASSERT_TRUE(splitter.splitText());
    // Digits have no script of their own, so this run takes Han from the previous text.
    splitter.setString(u"123");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getScript().getCode(), USCRIPT_HAN);

    // setScript returns the script it replaces, here the Han carried over so far.
    EXPECT_EQ(splitter.setScript(KvScript(USCRIPT_LATIN)).getCode(), USCRIPT_HAN);
    splitter.setString(u"...");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getScript().getCode(), USCRIPT_LATIN);

    splitter.setString(u"日本");
    ASSERT_TRUE(splitter.splitText());
    // Without the reset the digits would come out as Han again, as they did above; after it they
    // are Latin.
    splitter.resetSplitter();
    splitter.setString(u"123");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getScript().getCode(), USCRIPT_LATIN);

    // A script given for the text stands for characters without a script of their own.
    splitter.setScriptLang(KvScript(USCRIPT_ARABIC), DRLang("en"), DRLang(""));
    // The letters decide the script of the whole run, digits included. In the next text, which has
    // digits only, the given Arabic wins over the Latin of this run.
    splitter.setString(u"123 abc");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getScript().getCode(), USCRIPT_LATIN);
    splitter.setString(u"123");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getScript().getCode(), USCRIPT_ARABIC);
}

TEST(DRTextSplitter, RunLanguages)
{
    struct Case {
        // Language the splitter is constructed with; it serves Han runs when the text's own
        // language is not a CJK one.
        const char* cjk;
        // Language of the text, passed as the last argument of setScriptLang; when empty, the
        // default "fr" takes its place for Latin text.
        const char* lang;
        std::u16string text;
        const char* expected;
        UScriptCode script;
    };
    // Kana settles on "ja" and Hangul on "ko" whatever languages are given. Han alone is
    // ambiguous: it takes the text's language if that is Japanese or Chinese, else the splitter's.
    // With "ja-JP" as text language even a pure Han run is reported as Japanese script.
    const Case cases[] = {
        {"ja", "en", u"abc", "en", USCRIPT_LATIN},
        {"ja", "", u"abc", "fr", USCRIPT_LATIN},  // no language: the default one
        {"ja", "en", u"日本", "ja", USCRIPT_HAN},
        {"ja", "ja-JP", u"日本", "ja-JP", USCRIPT_JAPANESE},
        {"zh-TW", "en", u"日本", "zh-TW", USCRIPT_HAN},
        {"ja", "zh-CN", u"日本", "zh-CN", USCRIPT_HAN},
        {"zh-CN", "en", u"です", "ja", USCRIPT_HIRAGANA},
        {"zh-CN", "en", u"日本です", "ja", USCRIPT_JAPANESE},
        {"ja", "en", u"한국", "ko", USCRIPT_HANGUL},
    };
    for (const Case& c : cases) {
        // A new splitter for each case, so that no script or language carries over from the row
        // before.
        DRTextSplitter splitter{DRLang(c.cjk)};
        splitter.setScriptLang(KvScript(), DRLang("fr"), DRLang(c.lang));
        splitter.setString(UnicodeString(c.text.data(), static_cast<int32_t>(c.text.size())));
        ASSERT_TRUE(splitter.splitText());
        EXPECT_EQ(splitter.getLang().toString(), UnicodeString(c.expected)) << c.cjk << " " << c.lang;
        EXPECT_EQ(splitter.getScript().getCode(), c.script) << c.cjk << " " << c.lang;
    }
}

TEST(DRTextSplitter, LanguageOfTheSplitterUntilTheTextNamesOne)
{
    // Without setScriptLang the constructor's language serves the Latin run. It is no CJK
    // language, so the Han run gets "ja", the same fallback getDefaultCJKLang gives for "en".
    DRTextSplitter splitter{DRLang("en")};
    splitter.setString(u"ab日本");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getLang().toString(), UnicodeString("en"));
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getLang().toString(), UnicodeString("ja"));
}

TEST(DRTextSplitter, DefaultCJKLang)
{
    // Languages outside CJK, and the empty one, fall back to "ja". Japanese and Korean lose their
    // region, while Chinese keeps a region it has a variety for and drops the script part:
    // "zh-Hant-TW" gives "zh-TW". A bare "zh" or an unlisted region such as US gives "zh-CN".
    const std::pair<const char*, const char*> cases[] = {
        {"en", "ja"}, {"", "ja"}, {"ja-JP", "ja"}, {"jpn", "ja"}, {"ko-KR", "ko"}, {"zh", "zh-CN"},
        {"zh-TW", "zh-TW"}, {"zh-Hant-TW", "zh-TW"}, {"zh-HK", "zh-HK"}, {"zh-Hans-SG", "zh-SG"}, {"zh-US", "zh-CN"},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(DRTextSplitter::getDefaultCJKLang(DRLang(from)).toString(), UnicodeString(to)) << from;
}

TEST(DRTextSplitter, JoinerQueries)
{
    DRTextSplitter splitter;
    // The joiner stays with the Arabic letter before it; both runs see it at their edge.
    splitter.setString(u"\u0628\u200Dabc\u200Cd");
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getSplitString(), u"\u0628\u200D");
    EXPECT_FALSE(splitter.isPrevZeroWidthJoiner());
    // The queries look at both sides of a run's edge. Here the joiner is the last character inside
    // the run; for the next run it is the character just before the start.
    EXPECT_TRUE(splitter.isNextZeroWidthJoiner());
    ASSERT_TRUE(splitter.splitText());
    EXPECT_EQ(splitter.getSplitString(), u"abc\u200Cd");
    EXPECT_TRUE(splitter.isPrevZeroWidthJoiner());
    EXPECT_FALSE(splitter.isNextZeroWidthJoiner());
    // The non-joiner sits in the middle of this run, so it only counts once splitBack(3) puts the
    // edge right before it.
    EXPECT_FALSE(splitter.isNextZeroWidthNonJoiner());
    splitter.splitBack(3);
    EXPECT_TRUE(splitter.isNextZeroWidthNonJoiner());
    ASSERT_TRUE(splitter.splitText());
    EXPECT_TRUE(splitter.isPrevZeroWidthNonJoiner());
}

}  // namespace

// A splitter kept from text to text (as layout keeps one) splits each by its switches of the
// moment: what it worked out for one set of switches must not stay for the next.
TEST(DRTextSplitter, KeptSplitterFollowsItsSwitches)
{
    // Expects run texts only; scripts and offsets are left to the table test above.
    struct Step {
        unsigned switches;
        std::u16string text;
        std::vector<std::u16string> runs;
    };
    // The order matters: neighbouring steps differ in their switches, and "ab  c" and "a b-c" come
    // again with all switches off, so a decision kept from the step before would show as extra
    // runs.
    const Step steps[] = {
        {kWordspace, u"ab  c", {u"ab", u" ", u" ", u"c"}},
        {kNone, u"ab  c", {u"ab  c"}},
        {kLower, u"ABc d", {u"AB", u"c d"}},
        {kAlpha, u"ab-cd", {u"ab", u"-", u"cd"}},
        {kHankaku, u"a,b", {u"a", u",", u"b"}},
        {kHangingStart, u"a\"b(c", {u"a", u"\"", u"b", u"(", u"c"}},
        {kWordspace | kAlpha, u"a b-c", {u"a", u" ", u"b", u"-", u"c"}},
        {kNone, u"a b-c", {u"a b-c"}},
    };
    DRTextSplitter splitter;
    for (const Step& step : steps) {
        // Each step sets all five switches, to off as well as on, which clears those of the step
        // before. The remaining switches are used by no step and keep their defaults.
        splitter.setWordspaceSeparation(step.switches & kWordspace);
        splitter.setLowerCaseSeparation(step.switches & kLower);
        splitter.setHankakuPunctSeparation(step.switches & kHankaku);
        splitter.setHangingStartSeparation(step.switches & kHangingStart);
        splitter.setAlphabeticSeparation(step.switches & kAlpha);
        std::vector<std::u16string> runs;
        for (const SplitRun& run : splitAll(splitter, step.text))
            runs.push_back(run.text);
        // The loop variable is a reference into the array, so this pointer difference is the index
        // of the step.
        EXPECT_EQ(runs, step.runs) << "step " << &step - steps;
    }
}
