// Line breaking in DejaVu Sans Mono 10pt (6.0205078pt a character): where whole documents
// break their lines, the splits of text areas at a break, the hyphen a soft hyphen becomes,
// trailing white space at the end of a line, and lines that must not loop on bad widths.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FObject.h"
#include "fotree/FOTree.h"
#include "support/LayoutRun.h"
#include "support/PagePull.h"

using namespace DroEngine;

namespace {

constexpr float kAdvance = 10.0f * 1233.0f / 2048.0f;
constexpr float kTolerance = 0.001f;

std::string document(const std::string& blocks, const std::string& width = "120pt")
{
    return "<?xml version='1.0'?><fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
           "<fo:simple-page-master master-name='p' page-width='400pt' page-height='2000pt' margin='10pt'>"
           "<fo:region-body/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
           "<fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans Mono' font-size='10pt'>"
           "<fo:block-container inline-progression-dimension='" +
           width + "'>" + blocks + "</fo:block-container></fo:flow></fo:page-sequence></fo:root>";
}

// The texts of each line of the formatted document, the texts of a line joined by '|'.
std::vector<std::string> lineTexts(const std::string& fo)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("linebreak-" + std::to_string(::getpid()) + ".fo");
    std::ofstream(file) << fo;
    std::istringstream dump(droengine_test::formatToDump(file));
    std::filesystem::remove(file);
    std::vector<std::string> lines;
    const std::regex text(" text=\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (std::string row; std::getline(dump, row);) {
        if (row.find("LineArea ") != std::string::npos) {
            lines.emplace_back();
            continue;
        }
        std::smatch m;
        if (!lines.empty() && row.find("TextArea ") != std::string::npos && std::regex_search(row, m, text))
            lines.back() += (lines.back().empty() ? "" : "|") + m[1].str();
    }
    return lines;
}

struct BreakCase {
    const char* name;
    std::string blocks;
    std::vector<std::string> lines;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LineBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, LinesHoldWhatFits)
{
    EXPECT_EQ(lineTexts(document(GetParam().blocks)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreaks,
    testing::Values(
        // 19 characters fit (114.390pt); with the space after them they would not.
        BreakCase{"spaces", "<fo:block>aaaa bbbb cccc dddd eeee ffff</fo:block>", {"aaaa bbbb cccc dddd", "eeee ffff"}},
        BreakCase{"hyphen", "<fo:block>aaaaaaaaaaaaaaa-bbbbbb</fo:block>", {"aaaaaaaaaaaaaaa-", "bbbbbb"}},
        BreakCase{"soft hyphen", "<fo:block>abcdefghijklmnop&#xAD;qrstuvw</fo:block>",
                  {"abcdefghijklmnop\u2010", "qrstuvw"}},
        BreakCase{"long word", "<fo:block>aaaaaaaaaaaaaaaaaaaaaaaaa</fo:block>", {"aaaaaaaaaaaaaaaaaaa", "aaaaaa"}},
        // A word joiner after the hyphen forbids the break there, so the word is cut.
        BreakCase{"word joiner", "<fo:block>aaaaaaaaaaaa-&#x2060;bbbbbbbbbb</fo:block>",
                  {"aaaaaaaaaaaa-\u2060bbbbbb", "bbbb"}},
        BreakCase{"after a hyphen", "<fo:block>aaaaaaaaaaaa-bbbbbbbbbb</fo:block>", {"aaaaaaaaaaaa-", "bbbbbbbbbb"}},
        // A zero-width space is a break opportunity; it goes at the end of the line.
        BreakCase{"zero-width space", "<fo:block>aaaaaaaaaaaa&#x200B;bbbbbbbbbbbb</fo:block>",
                  {"aaaaaaaaaaaa", "bbbbbbbbbbbb"}},
        // A currency sign or parenthesis before digits stays with them.
        BreakCase{"numeric expression", "<fo:block>aaaaaaaaaaaaaa $(100)</fo:block>", {"aaaaaaaaaaaaaa", "$(100)"}},
        BreakCase{"inline", "<fo:block>aaaa <fo:inline>bbbb cccc</fo:inline> dddd eeee ffff</fo:block>",
                  {"aaaa |bbbb cccc| dddd", "eeee ffff"}},
        BreakCase{"no-wrap", "<fo:block wrap-option='no-wrap'>aaaa bbbb cccc dddd eeee ffff</fo:block>",
                  {"aaaa bbbb cccc dddd eeee ffff"}},
        BreakCase{"keep-together within line",
                  "<fo:block keep-together.within-line='always'>aaaa bbbb cccc dddd eeee ffff</fo:block>",
                  {"aaaa bbbb cccc dddd eeee ffff"}},
        BreakCase{"forced break", "<fo:block linefeed-treatment='preserve'>ab&#10;cd</fo:block>", {"ab|\\n", "cd"}},
        // Where the break iterator decides: after a solidus or question mark, never inside
        // an address part; between Thai words found by its dictionary; around quotes and
        // stops, which stay with their word; numbers with their signs.
        BreakCase{"address", "<fo:block>http://example.com/aaaa/bbbb?cccc=dddd&amp;eeee=ffff</fo:block>",
                  {"http://example.com/", "aaaa/bbbb?", "cccc=dddd&eeee=ffff"}},
        BreakCase{"dictionary words",
                  "<fo:block>\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E40\u0E1B\u0E47\u0E19"
                  "\u0E20\u0E32\u0E29\u0E32\u0E17\u0E35\u0E48\u0E44\u0E21\u0E48\u0E21\u0E35"
                  "\u0E0A\u0E48\u0E2D\u0E07\u0E27\u0E48\u0E32\u0E07\u0E23\u0E30\u0E2B\u0E27"
                  "\u0E48\u0E32\u0E07\u0E04\u0E33</fo:block>",
                  {"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E40\u0E1B\u0E47\u0E19\u0E20\u0E32"
                   "\u0E29\u0E32\u0E17\u0E35\u0E48\u0E44\u0E21\u0E48\u0E21\u0E35\u0E0A\u0E48\u0E2D\u0E07",
                   "\u0E27\u0E48\u0E32\u0E07\u0E23\u0E30\u0E2B\u0E27\u0E48\u0E32\u0E07\u0E04\u0E33"}},
        BreakCase{"quotes and stops", "<fo:block>aaaa \"bbbb, cccc.\" dddd! \u201Ceeee ffff\u201D gggg</fo:block>",
                  {"aaaa \\\"bbbb, cccc.\\\"", "dddd! \u201Ceeee ffff\u201D", "gggg"}},
        BreakCase{"numbers", "<fo:block>aaaa 12,345.67 bbbb (100%) cccc $200 dddd</fo:block>",
                  {"aaaa 12,345.67 bbbb", "(100%) cccc $200", "dddd"}},
        // Without a hyphenator, hyphenate changes nothing.
        BreakCase{"hyphenate", "<fo:block hyphenate='true'>aaaa bbbb cccc dddd eeee ffff</fo:block>",
                  {"aaaa bbbb cccc dddd", "eeee ffff"}}));

// A line whose last text area holds only spaces loses it; the spaces before it go too.
TEST(LineFinish, TrailingSpacesLeaveTheLine)
{
    EXPECT_EQ(lineTexts(document("<fo:block>aaa <fo:inline> </fo:inline></fo:block>")),
              std::vector<std::string>{"aaa"});
}

struct TextRow {
    std::string text;
    float width = 0.0f;
    float start = 0.0f; // left-position, 0 when absent
};

// Every text area of the formatted document, in document order.
std::vector<TextRow> textRows(const std::string& fo)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("linefinish-" + std::to_string(::getpid()) + ".fo");
    std::ofstream(file) << fo;
    std::istringstream dump(droengine_test::formatToDump(file));
    std::filesystem::remove(file);
    std::vector<TextRow> rows;
    const std::regex text(" text=\"((?:[^\"\\\\]|\\\\.)*)\""), width(" width=([-0-9.]+)pt"),
        left(" left-position=([-0-9.]+)pt");
    for (std::string row; std::getline(dump, row);) {
        std::smatch m;
        if (row.find("TextArea ") == std::string::npos || !std::regex_search(row, m, text))
            continue;
        TextRow r{m[1].str()};
        if (std::regex_search(row, m, width))
            r.width = std::stof(m[1].str());
        if (std::regex_search(row, m, left))
            r.start = std::stof(m[1].str());
        rows.push_back(r);
    }
    return rows;
}

// Spaces that white-space-collapse keeps still leave the end of a line, unless the treatment
// preserves them; an overriding right-to-left run puts its later inline first.
TEST(LineFinish, KeptSpacesAndRightToLeftRuns)
{
    const std::vector<TextRow> rows =
        textRows(document("<fo:block white-space-collapse='false'>abc  </fo:block>"
                          "<fo:block white-space-collapse='false' white-space-treatment='preserve'>abc  </fo:block>"
                          "<fo:block><fo:bidi-override unicode-bidi='bidi-override' direction='rtl'>ab"
                          "<fo:inline>cd</fo:inline></fo:bidi-override></fo:block>"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "abc");
    EXPECT_NEAR(rows[0].width, 3 * kAdvance, kTolerance);
    EXPECT_EQ(rows[1].text, "abc  ");
    EXPECT_NEAR(rows[1].width, 5 * kAdvance, kTolerance);
    EXPECT_EQ(rows[2].text, "ab");
    EXPECT_EQ(rows[3].text, "cd");
    EXPECT_LT(rows[3].start, rows[2].start) << "cd stands before ab";
}

// Where the text of each text area starts in its FO's text, for the document's text areas.
std::vector<std::pair<std::string, int32_t>> textOffsets(const std::string& fo)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lineoffsets-" + std::to_string(::getpid()) + ".fo");
    std::ofstream(file) << fo;
    KvPtr<Formatter> formatter(new Formatter());
    formatter->getFOTree()->load(UnicodeString::fromUTF8(file.string()));
    formatter->startFormatting();
    std::vector<std::pair<std::string, int32_t>> out;
    std::function<void(Area*)> collect = [&](Area* area) {
        for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            if (TextArea* text = kvCast<TextArea>(child))
                out.emplace_back(test::utf8(text->getText()), text->getStartPosition());
            else
                collect(child);
        }
    };
    droengine_test::pullPages(formatter.get(), collect);
    std::filesystem::remove(file);
    return out;
}

// The line after a break starts past the spaces the break dropped.
TEST(LineBreaks, ContinuedTextKeepsItsPlaceInTheSource)
{
    using Offsets = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(textOffsets(document("<fo:block white-space-collapse='false'>aaaa bbbb cccc ddd  word</fo:block>")),
              (Offsets{{"aaaa bbbb cccc ddd", 0}, {"word", 20}}));
    EXPECT_EQ(textOffsets(document("<fo:block>aaaa bbbb cccc dddd eeee ffff</fo:block>")),
              (Offsets{{"aaaa bbbb cccc dddd", 0}, {"eeee ffff", 20}}));
}

// Bad widths never make a line loop: every break moves content on.
TEST(LineBreaks, NarrowOrZeroWidthsEndWithOneCharacterALine)
{
    for (const char* width : {"1pt", "0pt"}) {
        const std::vector<std::string> lines = lineTexts(document("<fo:block>abc de</fo:block>", width));
        EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "e"})) << width;
    }
    const std::string text(3000, 'x');
    EXPECT_EQ(lineTexts(document("<fo:block>" + text + "</fo:block>")).size(), 158u);
}

// The first text area made for text in a 10pt DejaVu Sans Mono block.
struct MonoText : test::LayoutFixture {
    TextArea* area = nullptr;

    explicit MonoText(const std::u16string& text, const std::string& blockAttributes = "",
                      const std::string& content = "x")
        : LayoutFixture("<fo:block font-family='DejaVu Sans Mono' font-size='10pt' " + blockAttributes + ">" +
                        content + "</fo:block>")
    {
        FObject* block = flowChild(0);
        openPage(1);
        open(block, KN_BlockArea);
        Area* line = ctx()->makeLineArea(block);
        ctx()->makeTextAreas(UnicodeString(text.data(), static_cast<int32_t>(text.size())),
                             kvCast<FObject>(block->getFirstChild()));
        for (Area* a = line ? line->getFirstChildArea() : nullptr; a && !area; a = a->getNextSiblingArea())
            area = kvCast<TextArea>(a);
    }
};

UnicodeString u(const std::u16string& s)
{
    return UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

struct SplitCase {
    const char* name;
    std::string source; // the text as the FO holds it
    std::u16string text, first, second;
    int32_t kind;
    std::u16string keeps, moves, actual;
    bool hyphenated, suppressed;
    int32_t secondOffset; // where the second part starts in the FO's text
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class TextSplits : public testing::TestWithParam<SplitCase> {};

TEST_P(TextSplits, FirstPartStaysSecondPartContinues)
{
    const SplitCase& c = GetParam();
    MonoText t(c.text, "", c.source);
    ASSERT_NE(t.area, nullptr);
    t.area->setStartPosition(0);
    KvPtr<TextArea> second = splitAtHyphenationPoint(t.area, u(c.first), u(c.second), c.kind);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(t.area->getNextContinued(), second.get());
    EXPECT_EQ(test::utf8(t.area->getText()), test::utf8(u(c.keeps)));
    EXPECT_EQ(test::utf8(second->getText()), test::utf8(u(c.moves)));
    EXPECT_EQ(test::utf8(t.area->getActualText()), test::utf8(u(c.actual)));
    EXPECT_EQ(t.area->hasTextFlag(TextArea::kTextHyphenated), c.hyphenated);
    EXPECT_EQ(t.area->hasTextFlag(TextArea::kTextSuppressedAtLineBreak), c.suppressed);
    EXPECT_NEAR(t.area->getIPDimRange().getOptimum(), kAdvance * u(c.keeps).length(), kTolerance);
    EXPECT_NEAR(second->getIPDimRange().getOptimum(), kAdvance * u(c.moves).length(), kTolerance);
    EXPECT_NEAR(second->getOffset().getLength(), 0.0f, kTolerance);
    EXPECT_EQ(second->getStartPosition(), c.secondOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TextSplits,
    testing::Values(
        SplitCase{"plain", "hello world", u"hello world", u"hello ", u"world", 1, u"hello ", u"world", u"hello ",
                  false, false, 6},
        // The font has U+002D: the kept hyphen counts as suppressed at the break.
        SplitCase{"spaces dropped", "co-operate", u"co-operate", u"co-", u"operate", 2, u"co-", u"operate", u"co- ",
                  false, true, 3},
        // The added hyphen is passed over in the FO's text.
        SplitCase{"hyphenated", "hyphenation", u"hyphenation", u"hyphen\u2010", u"ation", 3, u"hyphen\u2010",
                  u"ation", u"hyphen", true, false, 6},
        // The source text is matched up to the soft hyphen, which the offset then names.
        SplitCase{"hyphenated at a soft hyphen", "hyphen&#xAD;ation", u"hyphen\u00ADation", u"hyphen\u2010",
                  u"ation", 3, u"hyphen\u2010", u"ation", u"hyphen", true, false, 6}));

TEST(TextSplits, SoftHyphenAtTheLineEndBecomesTheHyphenationCharacter)
{
    MonoText t(u"ex\u00AD");
    ASSERT_NE(t.area, nullptr);
    replaceLastCharByHyphen(t.area);
    EXPECT_EQ(test::utf8(t.area->getText()), "ex\u2010");
    EXPECT_NEAR(t.area->getIPDimRange().getOptimum(), 3 * kAdvance, kTolerance);

    MonoText preserved(u"ex\u00AD");
    ASSERT_NE(preserved.area, nullptr);
    preserved.area->setTextFlag(TextArea::kTextPreserveSoftHyphen, true);
    replaceLastCharByHyphen(preserved.area);
    EXPECT_EQ(test::utf8(preserved.area->getText()), "ex\u00AD");

    MonoText soft(u"ex", "hyphenation-character='&#xAD;'");
    ASSERT_NE(soft.area, nullptr);
    EXPECT_EQ(test::utf8(getHyphenationCharacterText(soft.area)), "\u2010");
    MonoText plus(u"ex", "hyphenation-character='+'");
    EXPECT_EQ(test::utf8(getHyphenationCharacterText(plus.area)), "+");
}

} // namespace
