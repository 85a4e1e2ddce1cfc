// The spaces between neighbouring texts in IPAGothic 10pt Japanese (one em = 10pt), each
// character in an inline of its own where a one-em text area is needed: automatic spacing
// next to ideographs, trimming of full-width brackets and punctuation, and a boundary
// decided twice.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "support/PagePull.h"

using namespace DroEngine;

namespace {

constexpr float kTolerance = 0.001f;

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// A side's space as the check reads it: 0 of type 0 when nothing was written.
struct Side {
    float length = 0.0f;
    int type = 0;
    // Lengths may differ by rounding, but the type must match exactly: a space of the right width
    // made for another reason still fails.
    bool operator==(const Side& o) const { return std::fabs(length - o.length) <= kTolerance && type == o.type; }
};

void PrintTo(const Side& s, std::ostream* os) { *os << s.length << "pt/" << s.type; }

// A suppressed space counts as zero length but keeps its type, so it equals an unwritten side only
// if that type is 0 too.
Side sideOf(const Area* area, DRSide side)
{
    const DRSpace space = area->getSpace(side);
    return Side{space.isSuppressed() ? 0.0f : float(space.getLength()), int(space.getSpaceType())};
}

struct Text {
    std::string text;
    Side start;
    Side end;
};

// Walks the areas depth first and does not descend into a text area. The result is in the order of
// the area tree, so neighbours in the list are the two sides of a boundary.
void collectTexts(Area* area, std::vector<Text>& out)
{
    for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (child->isTextArea()) {
            out.push_back(Text{utf8(child->getText()), sideOf(child, DRSide::START), sideOf(child, DRSide::END)});
            continue;
        }
        collectTexts(child, out);
    }
}

// Formats one block on a page whose body is 300 - 2 x 10 = 280pt wide, so the few characters of a
// test fit on one line. The attributes and content are pasted in as markup and must be
// well-formed.
std::vector<Text> formatTexts(const std::string& blockAttributes, const std::string& content)
{
    KvPtr<Formatter> formatter(new Formatter());
    std::istringstream in(
        "<?xml version='1.0'?><fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' "
        "xmlns:qvr='urn:x-droengine:fo-extensions'><fo:layout-master-set>"
        "<fo:simple-page-master master-name='p' page-width='300pt' page-height='400pt' margin='10pt'>"
        "<fo:region-body/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
        "<fo:flow flow-name='xsl-region-body' font-family='IPAGothic' font-size='10pt'><fo:block " +
        blockAttributes + ">" + content + "</fo:block></fo:flow></fo:page-sequence></fo:root>");
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    formatter->startFormatting();
    std::vector<Text> texts;
    // The texts are copied out while each page is at hand. They hold strings and numbers only, so
    // they stay valid after the formatter is gone.
    EXPECT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* page) { collectTexts(page, texts); }));
    return texts;
}

struct SpacingCase {
    const char* name;
    std::string blockAttributes;
    std::string content;
    // The end of the first text and the start of the second.
    Side previousEnd;
    // Both sides are stated because a space may be put on one of them alone: automatic spacing is
    // expected on the end of the first text, while adjacent brackets are trimmed on both.
    Side nextStart;
};

// Test output shows the row's name in place of a dump of the structure.
void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }

class AdjacentTexts : public testing::TestWithParam<SpacingCase> {};

TEST_P(AdjacentTexts, SpacesOfTheBoundary)
{
    const SpacingCase& c = GetParam();
    const std::vector<Text> texts = formatTexts(c.blockAttributes, c.content);
    // Later texts are ignored, but with fewer than two the indexing below would run past the end.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].end, c.previousEnd) << texts[0].text;
    EXPECT_EQ(texts[1].start, c.nextStart) << texts[1].text;
}

// The blank at the end is needed, because the rows append further attributes directly.
const std::string kJa = "language='ja' ";
const Side kNothing{0.0f, 0};

// In these rows type 4 goes with automatic spacing, a quarter em or 2.5pt, and type 5 with
// trimming. Two facing brackets each lose half an em, -5pt. With a spacing of 10% + 1pt, which is
// 2pt at this font size, each side gets 1pt back and stands at -4pt. The rows expecting nothing
// show that a digit is not covered by ideograph-alpha, and that brackets keep their full width in
// English or with trimming off.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, AdjacentTexts,
    testing::Values(
        SpacingCase{"ideographThenLetter", kJa + "qvr:text-autospace='ideograph-alpha'",
                    "<fo:inline>\u4E00</fo:inline><fo:inline>A</fo:inline>", Side{2.5f, 4}, kNothing},
        SpacingCase{"noAutospace", kJa + "qvr:text-autospace='none'",
                    "<fo:inline>\u4E00</fo:inline><fo:inline>A</fo:inline>", kNothing, kNothing},
        SpacingCase{"aDigitIsNoLetter", kJa + "qvr:text-autospace='ideograph-alpha'",
                    "<fo:inline>\u4E00</fo:inline><fo:inline>1</fo:inline>", kNothing, kNothing},
        SpacingCase{"ideographThenDigit", kJa + "qvr:text-autospace='ideograph-numeric'",
                    "<fo:inline>\u4E00</fo:inline><fo:inline>1</fo:inline>", Side{2.5f, 4}, kNothing},
        SpacingCase{"closeThenOpenBracket", kJa + "qvr:punctuation-trim='adjacent' qvr:punctuation-spacing='0'",
                    "<fo:inline>\u300D</fo:inline><fo:inline>\u300C</fo:inline>", Side{-5.0f, 5}, Side{-5.0f, 5}},
        SpacingCase{"spacingGivenAsASum", kJa + "qvr:punctuation-trim='adjacent' qvr:punctuation-spacing='10% + 1pt'",
                    "<fo:inline>\u300D</fo:inline><fo:inline>\u300C</fo:inline>", Side{-4.0f, 5}, Side{-4.0f, 5}},
        SpacingCase{"contextualKerningAloneTrimsNothing", kJa + "qvr:punctuation-trim='none' qvr:kerning-mode='contextual'",
                    "<fo:inline>\u300D</fo:inline><fo:inline>\u300C</fo:inline>", kNothing, kNothing},
        SpacingCase{"notInEnglish", "language='en'", "<fo:inline>\u300D</fo:inline><fo:inline>\u300C</fo:inline>",
                    kNothing, kNothing}));

TEST(AdjacentTextSpacing, ACloseBracketAtTheLineEndIsTrimmed)
{
    // The ideograph needs no inline of its own, as only the bracket's outer side is checked.
    // Nothing follows the bracket, so its trim comes from the line end and not from a neighbour.
    const std::vector<Text> texts = formatTexts(kJa + "qvr:punctuation-trim='end'", "\u4E00<fo:inline>\u300D</fo:inline>");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].end, (Side{-5.0f, 5})) << texts[1].text;
}

TEST(AdjacentTextSpacing, TrimAllTakesAQuarterEmFromAMiddleDot)
{
    const std::vector<Text> texts =
        formatTexts(kJa + "qvr:punctuation-trim='all'", "<fo:inline>\u4E00</fo:inline><fo:inline>\u30FB</fo:inline><fo:inline>\u4E01</fo:inline>");
    ASSERT_EQ(texts.size(), 3u);
    // The dot gives up 2.5pt on both sides, so it takes 5pt of its 10pt in all.
    EXPECT_EQ(texts[1].start, (Side{-2.5f, 5}));
    EXPECT_EQ(texts[1].end, (Side{-2.5f, 5}));
}

// The second call resets what the first decided before deciding again; word and letter
// spaces stay as they were.
TEST(AdjacentTextSpacing, DecidingTwiceGivesTheSameSpaces)
{
    // The document is formatted here and not through formatTexts, because the areas themselves are
    // needed again, and only copies come back from there.
    KvPtr<Formatter> formatter(new Formatter());
    std::istringstream in(
        "<?xml version='1.0'?><fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' "
        "xmlns:qvr='urn:x-droengine:fo-extensions'><fo:layout-master-set>"
        "<fo:simple-page-master master-name='p' page-width='300pt' page-height='400pt' margin='10pt'>"
        "<fo:region-body/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
        "<fo:flow flow-name='xsl-region-body' font-family='IPAGothic' font-size='10pt'><fo:block language='ja' "
        "qvr:punctuation-trim='adjacent' qvr:punctuation-spacing='0' qvr:text-autospace='ideograph-alpha'>"
        "<fo:inline>\u300D</fo:inline><fo:inline>\u300C</fo:inline><fo:inline>\u4E00</fo:inline>"
        "<fo:inline letter-spacing='1pt'>AB</fo:inline></fo:block></fo:flow></fo:page-sequence></fo:root>");
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    formatter->startFormatting();
    // A fatal assertion inside the callback leaves only the callback, and with no page it would
    // not run at all. The flag is set on its last line, so the final check catches both.
    bool checked = false;
    EXPECT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* page) {
        std::vector<TextArea*> texts;
        // A std::function, since the lambda has to call itself by name.
        std::function<void(Area*)> walk = [&](Area* a) {
            for (Area* c = a->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
                if (TextArea* t = kvCast<TextArea>(c))
                    texts.push_back(t);
                else
                    walk(c);
            }
        };
        walk(page);
        // The letter-spaced AB comes one character per area.
        ASSERT_EQ(texts.size(), 5u);
        // Index 4 is the B. The letter spacing of 1pt leaves half, 0.5pt, on its start side, with
        // type 3. This makes sure there is a letter space that the second pass could damage.
        EXPECT_EQ(sideOf(texts[4], DRSide::START), (Side{0.5f, 3}));
        // Both sides of each text are recorded before anything is decided again, as the calls
        // below write to the same areas.
        std::vector<std::pair<Side, Side>> once;
        for (TextArea* t : texts)
            once.emplace_back(sideOf(t, DRSide::START), sideOf(t, DRSide::END));
        // Each call takes a text and the one before it, so five texts give four inner boundaries,
        // decided from left to right.
        for (size_t i = 1; i < texts.size(); ++i)
            computeTextAreaSpacing(texts[i], texts[i - 1], 0);
        // No next text stands for the end of the line, which decides the end side of the last one.
        computeTextAreaSpacing(nullptr, texts.back(), 0);
        // All sides are compared, not only the trimmed ones, so a trim applied twice, -10 for -5,
        // or a lost letter space would show up with its index.
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(sideOf(texts[i], DRSide::START), once[i].first) << i;
            EXPECT_EQ(sideOf(texts[i], DRSide::END), once[i].second) << i;
        }
        checked = true;
    }));
    EXPECT_TRUE(checked);
}

} // namespace
