// Hyphenation at the line end with a hyphenator that knows a few words, in DejaVu Sans Mono
// 10pt (6.0205078pt a character): where the word at the end of a 120pt line is cut, the
// limits asked of the hyphenator, the ladder of hyphenated lines and the Thai cell count.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "formatter/support/WordTableHyphenator.h"
#include "settings/DRSettings.h"
#include "support/PagePull.h"

using namespace DroEngine;

namespace {

// Checks hyphenation at three levels: whole flows formatted with a small word table, single calls
// on lines built by hand, and the plain cell count for Thai text. For whole flows, formatLines
// wraps its text in a 120pt container and hands it to formatFlow, which loads, formats and pulls
// the pages while collectLines copies each line into a Line. The tests then compare those texts
// with the expected breaks. A hyphenator reads from the source object it was given by pointer, so
// each test keeps that source alive until its formatting is done.
constexpr float kAdvance = 10.0f * 1233.0f / 2048.0f;
constexpr float kTolerance = 0.001f;

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// What is kept of one line area: the joined text of its direct text areas, the line's own actual
// text, and the width of its first text area.
struct Line {
    std::string text;
    std::string actual;
    float firstTextWidth = 0.0f;
};

// Goes down through the tree until it meets a line area and does not look for further lines inside
// one, so the lines come out in document order. Text areas nested deeper in a line, as in an
// inline, are not collected.
void collectLines(Area* area, std::vector<Line>& out)
{
    for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (!child->isLineArea()) {
            collectLines(child, out);
            continue;
        }
        Line l;
        for (Area* a = child->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
            if (!a->isTextArea())
                continue;
            // Empty text so far marks the first text area, so its width is taken before the text
            // is added.
            if (l.text.empty())
                l.firstTextWidth = a->getIPDimRange().getLength();
            l.text += utf8(a->getText());
        }
        l.actual = utf8(child->getActualText());
        out.push_back(l);
    }
}

// The lines of a flow, in order over its columns and pages, formatted with the hyphenator
// given (none when null).
std::vector<Line> formatFlow(const std::string& pageAttributes, const std::string& bodyAttributes,
                             const std::string& flowContent, const DRHyphenationSource* source)
{
    KvPtr<Formatter> formatter(new Formatter());
    // The hyphenator goes into the settings before loading and formatting begin.
    if (source)
        formatter->getSettings()->setHyphenator(KvPtr<DRHyphenation>(new DRHyphenation(source)).get());
    std::istringstream in(
        "<?xml version='1.0'?><fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' "
        "xmlns:qvr='urn:x-droengine:fo-extensions'><fo:layout-master-set>"
        "<fo:simple-page-master master-name='p' margin='10pt' " +
        pageAttributes + "><fo:region-body " + bodyAttributes +
        "/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
        "<fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans Mono' font-size='10pt'>" +
        flowContent + "</fo:flow></fo:page-sequence></fo:root>");
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    formatter->startFormatting();
    std::vector<Line> lines;
    // Only strings and a number are copied out, so the lines stay valid whatever becomes of the
    // page afterwards.
    EXPECT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* page) { collectLines(page, lines); }));
    return lines;
}

// The lines of one block in a 120pt container.
std::vector<Line> formatLines(const std::string& blockAttributes, const std::string& text,
                              const DRHyphenationSource* source)
{
    // The page leaves 280pt between its margins, so the container alone limits the line: 19
    // characters take 114.39pt and fit, 20 would take 120.41pt.
    return formatFlow("page-width='300pt' page-height='400pt'", "",
                      "<fo:block-container inline-progression-dimension='120pt'><fo:block " + blockAttributes + ">" +
                          text + "</fo:block></fo:block-container>",
                      source);
}

std::vector<std::string> textsOf(const std::vector<Line>& lines)
{
    std::vector<std::string> texts;
    for (const Line& l : lines)
        texts.push_back(l.text);
    return texts;
}

const std::string kEnglish = "hyphenate='true' language='en'";

TEST(LineEndHyphenation, WithoutAHyphenatorNoHyphenIsAdded)
{
    // With the word, the line would need 10 + 11 = 21 characters, two more than fit, so the whole
    // word moves down.
    EXPECT_EQ(textsOf(formatLines(kEnglish, "aaaa bbbb hyphenation", nullptr)),
              (std::vector<std::string>{"aaaa bbbb", "hyphenation"}));
}

TEST(LineEndHyphenation, TheWordAtTheEndIsCutWhereTheHyphenatorAllows)
{
    // The table allows cuts after 2 and after 6 letters. The later one fits: 10 characters,
    // "hyphen" and the added hyphen make 17 of the 19 possible.
    const test::WordTableHyphenator source({u"hy-phen-ation"});
    const std::vector<Line> lines = formatLines(kEnglish, "aaaa bbbb hyphenation", &source);
    ASSERT_EQ(textsOf(lines), (std::vector<std::string>{"aaaa bbbb hyphen\u2010", "ation"}));
    EXPECT_NEAR(lines[0].firstTextWidth, 17 * kAdvance, kTolerance);
    EXPECT_NEAR(lines[0].firstTextWidth, 102.349f, kTolerance);
    // The added hyphen shows in the text but not in the actual text.
    EXPECT_EQ(lines[0].actual, "aaaa bbbb hyphen");
}

TEST(LineEndHyphenation, AWordShorterThanTheMinimumIsNotCut)
{
    // The word has 11 letters, one below the minimum of 12, so its points are not used even though
    // the cut would fit.
    const test::WordTableHyphenator source({u"hy-phen-ation"});
    EXPECT_EQ(textsOf(formatLines(kEnglish + " qvr:hyphenation-minimum-character-count='12'", "aaaa bbbb hyphenation",
                                  &source)),
              (std::vector<std::string>{"aaaa bbbb", "hyphenation"}));
}

// remain 2 and push 3: the first point asked for a 10-letter word lies at 7 at most; each
// candidate that does not fit lowers the limit, down to the remain count.
TEST(LineEndHyphenation, LimitsAskedFromPushCountDownToRemainCount)
{
    test::LayoutFixture f("<fo:block font-family='DejaVu Sans Mono' font-size='10pt' language='en' "
                          "hyphenation-remain-character-count='2' hyphenation-push-character-count='3'>x</fo:block>");
    test::WordTableHyphenator source({});
    // The table has no words, so the break points come from this switch alone, and the source
    // records each limit it is asked for.
    source.everyLetter = true;
    KvPtr<DRHyphenation> hyphenator(new DRHyphenation(&source));
    f.formatter->getSettings()->setHyphenator(hyphenator.get());
    FObject* block = f.flowChild(0);
    // The page and the block area have to be open before the line is made, since the context
    // builds inside what is open.
    f.openPage(1);
    f.open(block, KN_BlockArea);
    LineArea* line = kvCast<LineArea>(f.ctx()->makeLineArea(block));
    ASSERT_NE(line, nullptr);
    f.ctx()->makeTextAreas(UnicodeString(u"abcdefghij"), kvCast<FObject>(block->getFirstChild()));
    TextArea* text = kvCast<TextArea>(line->getFirstChildArea());
    ASSERT_NE(text, nullptr);
    HyphenationParameters parameters;
    parameters.remainCount = 2;
    parameters.pushCount = 3;
    UnicodeString first;
    UnicodeString rest;
    DRLengthRange range;
    // 5pt is less than one character of 6.02pt, so no candidate fits and the search runs through
    // to its end.
    EXPECT_FALSE(line->hyphenateAtLineEnd(text, 5.0f, DRLengthRange(KvLength(0.0f)), 0, 10, first, rest, range, parameters));
    // 10 letters less the push count of 3 gives 7; each failure asks again one letter lower, and
    // the remain count of 2 is the last limit tried.
    EXPECT_EQ(source.limits, (std::vector<int32_t>{7, 6, 5, 4, 3, 2}));
    EXPECT_TRUE(first.isEmpty());
}

// Lines made by hand in one block's chain: each given text ends one line before the line
// asked about.
struct LadderCase {
    const char* name;
    const char* blockAttributes;
    std::vector<std::u16string> before;
    // The limit passed to the count; -1 means that the block's own hyphenation-ladder-count
    // applies.
    int32_t ladder;
    // The number of hyphenated lines directly before the last one, or -1 when that number has
    // reached the limit.
    int32_t expected;
    // Asked without a limit argument, so it rests on the block's attributes alone.
    bool forbidden;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes.
void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

class HyphenationLadder : public testing::TestWithParam<LadderCase> {};

TEST_P(HyphenationLadder, CountsTheHyphenatedLinesBefore)
{
    const LadderCase& c = GetParam();
    test::LayoutFixture f(std::string("<fo:block font-family='DejaVu Sans Mono' font-size='10pt' ") + c.blockAttributes +
                          ">x</fo:block>");
    FObject* block = f.flowChild(0);
    AreaTree* tree = f.formatter->getAreaTree();
    // The lines have no parent area, so these pointers keep them alive while they are linked.
    std::vector<KvPtr<Area>> lines;
    // Runs one step past the given texts: the extra line, with the text "last", is the one asked
    // about.
    for (size_t i = 0; i <= c.before.size(); ++i) {
        KvPtr<Area> line = tree->createArea(KvName(KN_LineArea), block);
        KvPtr<Area> text = tree->createArea(KvName(KN_TextArea), block);
        if (i < c.before.size())
            text->setText(UnicodeString(c.before[i].data(), static_cast<int32_t>(c.before[i].size())));
        else
            text->setText(UnicodeString(u"last"));
        line->appendChild(text.get());
        // Linked in both directions, so that the earlier lines can be reached from the last one.
        if (!lines.empty()) {
            lines.back()->setNextContinued(line.get());
            line->setPreviousContinued(lines.back().get());
        }
        lines.push_back(line);
    }
    EXPECT_EQ(checkHyphenationLadder(lines.back().get(), c.ladder), c.expected);
    EXPECT_EQ(isHyphenationForbiddenAtLineEnd(lines.back().get()), c.forbidden);
}

// With a limit of 2, two hyphenated lines give -1 and one gives 1. A plain line directly before
// gives 0, even if an older line is hyphenated. Without any limit the three hyphenated lines are
// simply counted as 3.
INSTANTIATE_TEST_SUITE_P(
    Lines, HyphenationLadder,
    testing::Values(
        LadderCase{"twoRefuseAThird", "hyphenation-ladder-count='2'", {u"ab\u2010", u"cd\u2010"}, 2, -1, true},
        LadderCase{"oneAllowsASecond", "hyphenation-ladder-count='2'", {u"ab", u"cd\u2010"}, 2, 1, false},
        LadderCase{"aHyphenMinusCountsWhateverTheCharacter", "hyphenation-ladder-count='2' hyphenation-character='='",
                   {u"ab-", u"cd-"}, 2, -1, true},
        LadderCase{"theLinesOwnCountWhenNoneIsGiven", "hyphenation-ladder-count='2'", {u"ab\u2010", u"cd\u2010"}, -1, -1,
                   true},
        LadderCase{"noLimitNeverRefuses", "hyphenation-keep='auto'", {u"ab\u2010", u"cd\u2010", u"ef\u2010"}, -1, 3, false},
        LadderCase{"aPlainLineEndsTheCount", "hyphenation-ladder-count='1'", {u"ab\u2010", u"cd"}, -1, 0, false}));

// Columns 120pt wide and three lines high (a line is 12pt apart): the word at the end of the
// third line is hyphenated unless hyphenation-keep holds the hyphen back at the end of a
// column (any column, or the last one of the page).
struct KeepCase {
    const char* name;
    const char* keep;
    int32_t columns;
    bool hyphenated;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class HyphenationKeep : public testing::TestWithParam<KeepCase> {};

TEST_P(HyphenationKeep, TheLastLineOfAColumnKeepsItsWordWhole)
{
    const KeepCase& c = GetParam();
    const test::WordTableHyphenator source({u"hy-phen-ation"});
    // After the 10pt margins, one column gets 140 - 20 = 120pt, and two get 272 - 20 = 252pt,
    // which is 2 * 120 plus the 12pt gap. The height of 56 - 20 = 36pt holds three lines of 12pt.
    const std::string page = c.columns == 1 ? "page-width='140pt' page-height='56pt'" : "page-width='272pt' page-height='56pt'";
    const std::string body = "column-count='" + std::to_string(c.columns) + "' column-gap='12pt'";
    const std::vector<Line> lines =
        formatFlow(page, body,
                   "<fo:block " + kEnglish + " hyphenation-keep='" + c.keep +
                       "'>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj hyphenation more</fo:block>",
                   &source);
    // The third line has room for "iiii jjjj hyphen" and its hyphen, 17 characters, but not for
    // the whole word, which would make 21. The fourth line already belongs to the next column or
    // page.
    const std::vector<std::string> hyphenated{"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh", "iiii jjjj hyphen\u2010",
                                              "ation more"};
    const std::vector<std::string> whole{"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh", "iiii jjjj", "hyphenation more"};
    EXPECT_EQ(textsOf(lines), c.hyphenated ? hyphenated : whole);
}

// With a single column, its end is also the end of the page's last column, so "page" holds the
// word back. With two columns the third line ends only the first, so "page" lets the cut through
// while "column" still refuses it.
INSTANTIATE_TEST_SUITE_P(Columns, HyphenationKeep,
                         testing::Values(KeepCase{"autoNeverHolds", "auto", 1, true},
                                         KeepCase{"columnHoldsAtThePageEnd", "column", 1, false},
                                         KeepCase{"columnHoldsAtAFirstColumnEnd", "column", 2, false},
                                         KeepCase{"pageHoldsInTheLastColumn", "page", 1, false},
                                         KeepCase{"pageLetsAFirstColumnEndBeCut", "page", 2, true}));

struct ThaiCase {
    const char16_t* text;
    int32_t cells;
};

TEST(ThaiCells, CombiningMarksTakeNoCell)
{
    // The first text is a consonant with a vowel sign and a tone mark above it, so three
    // characters take one cell. The vowels in the next two texts take a cell of their own, which
    // makes 2.
    const ThaiCase cases[] = {
        {u"\u0E01\u0E34\u0E48", 1}, {u"\u0E01\u0E32", 2}, {u"\u0E01\u0E33", 2},
        {u"\u0E2F", 0},             {u"\u0E3F", 1},       {u"a", 1},
    };
    for (const ThaiCase& c : cases) {
        const UnicodeString text(c.text);
        EXPECT_EQ(countThaiCells(text, 0, text.length()), c.cells) << utf8(text);
    }
    // The last two arguments are a start and an end, not a length: 1 to 1 is empty and gives 0,
    // although the character at 1 would take a cell. A start past the end gives 0 as well.
    const UnicodeString text(u"\u0E01\u0E32");
    EXPECT_EQ(countThaiCells(text, 1, 1), 0);
    EXPECT_EQ(countThaiCells(text, 2, 0), 0);
}

} // namespace
