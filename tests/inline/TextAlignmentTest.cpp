// Text alignment of finished lines in DejaVu Sans Mono 10pt (6.0205078pt a character): the
// alignment each line resolves to by its place in the block and the page side, and where
// justification, centring and end alignment put the content of 120pt lines.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Formatter.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "support/PagePull.h"

using namespace DroEngine;

namespace {

// Font size times the glyph advance in font units over the units per em: 10 * 1233 / 2048 =
// 6.0205078pt. The expected lengths below are multiples of it, which works because the font gives
// each character, the space included, the same width.
constexpr float kAdvance = 10.0f * 1233.0f / 2048.0f;
constexpr float kTolerance = 0.001f;
const KvNameEnum kNoAlign = KN_NULL;

// A plain copy of what the tests compare. It holds no pointer to an area, so it can still be read
// after the page it came from is gone.
struct Line {
    int32_t page = 0;
    KvNameEnum resolved = kNoAlign;
    float contentLength = 0.0f;
    float alignOffset = 0.0f;
};

// The flow content goes inside a 120pt container unless inContainer is false.
std::string document(const std::string& flow, bool inContainer, const std::string& sequenceAttributes)
{
    // The flow is pasted in as markup without escaping. Callers must pass well-formed XML and
    // write a line feed as a character reference.
    const std::string content =
        inContainer ? "<fo:block-container inline-progression-dimension='120pt'>" + flow + "</fo:block-container>" : flow;
    // The page leaves 300 - 2 * 10 = 280pt for the region body, so the 120pt container, not the
    // page, sets the line width.
    return "<?xml version='1.0'?><fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' "
           "xmlns:qvr='urn:x-droengine:fo-extensions'><fo:layout-master-set>"
           "<fo:simple-page-master master-name='p' page-width='300pt' page-height='400pt' margin='10pt'>"
           "<fo:region-body/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p' " +
           sequenceAttributes + ">"
           "<fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans Mono' font-size='10pt'>"
           + content + "</fo:flow></fo:page-sequence></fo:root>";
}

// Walks depth first, so lines come out in document order. It does not go below a line, so a line
// nested in another line's inline content would not be counted as one of its own.
void collectLines(Area* area, int32_t page, std::vector<Line>& out)
{
    for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (LineArea* line = kvCast<LineArea>(child)) {
            Line l;
            l.page = page;
            l.resolved = static_cast<KvNameEnum>(line->getResolvedTextAlign().getCode());
            l.contentLength = line->getContentAmount().getLength();
            l.alignOffset = line->getContentAlignOffset();
            out.push_back(l);
            continue;
        }
        collectLines(child, page, out);
    }
}

// Every line of the formatted document, in order, read before its page is handed back.
std::vector<Line> formatLines(const std::string& flow, bool inContainer = true, const std::string& sequenceAttributes = "")
{
    KvPtr<Formatter> formatter(new Formatter());
    std::istringstream in(document(flow, inContainer, sequenceAttributes));
    // The tree has to be loaded to its end before formatting starts, and pages are then pulled one
    // at a time.
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    formatter->startFormatting();
    std::vector<Line> lines;
    // Counts the pages pulled, starting from 1. It is not the page number of the document, which
    // initial-page-number can change.
    int32_t page = 0;
    EXPECT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* p) { collectLines(p, ++page, lines); }));
    return lines;
}

struct AlignCase {
    const char* name;
    std::string flow;
    std::vector<KvNameEnum> resolved;
    std::string sequenceAttributes = "";
};

// GoogleTest finds this by the argument's type and prints the case name in messages instead of the
// bytes of the struct.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class ResolvedTextAlign : public testing::TestWithParam<AlignCase> {};

TEST_P(ResolvedTextAlign, ByThePlaceOfTheLine)
{
    // The vectors are compared whole, so a line too many or too few fails as well as a wrong
    // alignment.
    std::vector<KvNameEnum> resolved;
    for (const Line& l : formatLines(GetParam().flow, true, GetParam().sequenceAttributes))
        resolved.push_back(l.resolved);
    EXPECT_EQ(resolved, GetParam().resolved);
}

// 19 characters take 114.39pt and 20 take 120.41pt, so "aaaa bbbb cccc dddd" fills a 120pt line
// and "eeee ffff" goes to the next. The preserved line feed gives three lines: "aaaa" ends at the
// feed and counts as a last line, so it resolves to start, and so does the closing "ffff gggg".
// The two inside cases differ in the number of the first page alone: 1 is odd and gives start, 2
// is even and gives end.
INSTANTIATE_TEST_SUITE_P(
    Lines, ResolvedTextAlign,
    testing::Values(
        AlignCase{"justifiedLastLineStarts", "<fo:block text-align='justify'>aaaa bbbb cccc dddd eeee ffff</fo:block>",
                  {KN_justify, KN_start}},
        AlignCase{"lastLineTakesTextAlignLast",
                  "<fo:block text-align='justify' text-align-last='end'>aaaa bbbb cccc dddd eeee ffff</fo:block>",
                  {KN_justify, KN_end}},
        AlignCase{"preservedLineFeedEndsALastLine",
                  "<fo:block text-align='justify' linefeed-treatment='preserve'>aaaa&#10;bbbb cccc dddd eeee ffff gggg</fo:block>",
                  {KN_start, KN_justify, KN_start}},
        AlignCase{"firstLineAlignmentWinsOnAOneLineBlock",
                  "<fo:block qvr:text-align-first='center' text-align-last='end'>aaaa</fo:block>", {KN_center}},
        AlignCase{"insideOnAnOddPage", "<fo:block text-align='inside'>aaaa</fo:block>", {KN_start}},
        AlignCase{"insideOnAnEvenPage", "<fo:block text-align='inside'>aaaa</fo:block>", {KN_end}, "initial-page-number='2'"}));

TEST(TextAlignment, JustifiedCentredAndEndAlignedLinesIn120pt)
{
    const std::string words = "aaaa bbbb cccc dddd eeee ffff";
    const float lastLength = 9 * kAdvance; // "eeee ffff"
    struct Case {
        const char* align;
        float firstLength;
        float lastOffset;
    };
    // Justifying stretches the first line from 114.39pt to the full 120pt, while centring and end
    // alignment leave its length alone and move the content. The last line is 9 * 6.0205 =
    // 54.185pt long, which leaves 65.815pt: half of it is the offset for center, the whole for
    // end, and none for justify, whose last line starts.
    const Case cases[] = {
        {"justify", 120.0f, 0.0f},
        {"center", 19 * kAdvance, (120.0f - lastLength) / 2.0f},
        {"end", 19 * kAdvance, 120.0f - lastLength},
    };
    for (const Case& c : cases) {
        const std::vector<Line> lines = formatLines("<fo:block text-align='" + std::string(c.align) + "'>" + words + "</fo:block>");
        // Asserted, since both lines are indexed below.
        ASSERT_EQ(lines.size(), 2u) << c.align;
        EXPECT_NEAR(lines[0].contentLength, c.firstLength, kTolerance) << c.align;
        EXPECT_NEAR(lines[1].contentLength, lastLength, kTolerance) << c.align;
        EXPECT_NEAR(lines[1].alignOffset, c.lastOffset, kTolerance) << c.align;
    }
    // Ties the formula to a literal number, so a mistake in kAdvance could not cancel out on both
    // sides of the checks above.
    EXPECT_NEAR((120.0f - lastLength) / 2.0f, 32.908f, kTolerance);
}

// Content as wide as the line within the tolerance is left as it is, whatever the alignment.
TEST(TextAlignment, ALineAsWideAsItsWidthIsNotChanged)
{
    // 20 characters of 6.0205078pt come to 120.41pt: 120.41pt wide lines hold them exactly.
    for (const char* align : {"justify", "center", "end"}) {
        // The single line is also the last one, so text-align-last has to be set too. Without it
        // the justify case would resolve to start and never try to justify.
        const std::string flow = "<fo:block-container inline-progression-dimension='120.41016pt'><fo:block text-align='" +
                                 std::string(align) + "' text-align-last='" + align +
                                 "'>aaaaaaaaaaaaaaaaaaaa</fo:block></fo:block-container>";
        // The flow brings its own container. Inside the usual 120pt one the width under test would
        // not be the one that counts.
        const std::vector<Line> lines = formatLines(flow, /*inContainer=*/false);
        ASSERT_EQ(lines.size(), 1u) << align;
        EXPECT_NEAR(lines[0].contentLength, 20 * kAdvance, kTolerance) << align;
        EXPECT_NEAR(lines[0].alignOffset, 0.0f, kTolerance) << align;
    }
}

// The alignment properties a line keeps are read again once a property was written.
TEST(TextAlignment, ALineIsAlignedByAPropertyWrittenAfterItsFirstAlignment)
{
    // The setup of formatLines is repeated because the property must be written while the page and
    // its areas are still held, inside the callback.
    KvPtr<Formatter> formatter(new Formatter());
    std::istringstream in(document("<fo:block text-align='start' text-align-last='start'>aaaa</fo:block>", true, ""));
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    formatter->startFormatting();
    // Counts the lines that were checked. Without it the test would pass if the walk met no line.
    int32_t checked = 0;
    EXPECT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* page) {
        // A std::function, because the lambda calls itself and needs a name it can capture.
        std::function<void(Area*)> visit = [&](Area* area) {
            for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
                LineArea* line = kvCast<LineArea>(child);
                if (!line) {
                    visit(child);
                    continue;
                }
                EXPECT_EQ(line->getResolvedTextAlign(), KvName(KN_start));
                // The property is written on the object that generated the line, not on the line
                // itself, so refinish has to read it from there again. The content is 4 * 6.0205 =
                // 24.082pt long, so end alignment moves it by 95.918pt.
                line->getGeneratedBy()->setPropertyValue(FPName(KN_text_align_last), KvValue(KvName(KN_end)));
                line->refinish();
                EXPECT_EQ(line->getResolvedTextAlign(), KvName(KN_end));
                EXPECT_NEAR(float(line->getContentAlignOffset()), 120.0f - 4 * kAdvance, kTolerance);
                ++checked;
            }
        };
        visit(page);
    }));
    EXPECT_EQ(checked, 1);
}

} // namespace
