// Text into text areas: runs at script changes linked as one chain, citations as one area,
// nothing outside a flow, and the reports of missing and substituted glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FOTree.h"
#include "settings/DRSettings.h"

using namespace DroEngine;

namespace {

using test::utf8;

// One block in the flow and a line of it opened by hand.
struct LineFixture : test::LayoutFixture {
    // Borrowed from the FO tree of the fixture. The line below stays null until openLine() runs.
    FObject* block = nullptr;
    Area* line = nullptr;

    // Content and attributes are pasted into the markup as they are, so they have to be
    // well-formed XML. The base class has built its tree before the block is looked up.
    explicit LineFixture(const std::string& blockContent, const std::string& blockAttributes = "")
        : LayoutFixture("<fo:block " + blockAttributes + ">" + blockContent + "</fo:block>")
    {
        block = flowChild(0);
    }
    // Opens page, block area and line from the outside in, as each is made inside the one before.
    // It is a separate step so that a test can first change settings, as the glyph reports do, or
    // ask for a page outside a flow.
    void openLine(bool inFlow = true)
    {
        openPage(1, inFlow);
        open(block, KN_BlockArea);
        line = ctx()->makeLineArea(block);
    }
    // Looks only at the direct children of the line and returns them in sibling order. Before
    // openLine() the result is empty. The areas still belong to the tree.
    std::vector<TextArea*> texts() const
    {
        std::vector<TextArea*> out;
        for (Area* a = line ? line->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea())
            if (TextArea* t = kvCast<TextArea>(a))
                out.push_back(t);
        return out;
    }
};

TEST(TextAreas, ScriptChangesGiveOneChainOfAreas)
{
    LineFixture f("Hello 日本語");
    f.openLine();
    FObject* text = kvCast<FObject>(f.block->getFirstChild());
    ASSERT_TRUE(text);
    const int32_t made = f.ctx()->makeTextAreas(UnicodeString::fromUTF8("Hello 日本語"), text);
    const std::vector<TextArea*> areas = f.texts();
    // The exact number of pieces is left open; at least a Latin and a Japanese one are needed, and
    // the returned count has to match what stands in the line.
    ASSERT_GE(areas.size(), 2u);
    EXPECT_EQ(made, static_cast<int32_t>(areas.size()));
    // A search backwards from position 0 can only match at the start, so this tests for a prefix.
    // It leaves open whether the space after "Hello" is in the first area.
    EXPECT_EQ(utf8(areas.front()->getText()).rfind("Hello", 0), 0u);
    EXPECT_EQ(utf8(areas.back()->getText()), "日本語");
    EXPECT_TRUE(areas.front()->isFirst());
    EXPECT_TRUE(areas.back()->isLast());
    // Neighbours have to be linked both ways, and start positions have to grow strictly: two areas
    // starting at the same character would fail.
    for (size_t i = 1; i < areas.size(); ++i) {
        EXPECT_EQ(areas[i - 1]->getNextContinued(), areas[i]);
        EXPECT_EQ(areas[i]->getPreviousContinued(), areas[i - 1]);
        EXPECT_GT(areas[i]->getStartPosition(), areas[i - 1]->getStartPosition());
    }
    EXPECT_NE(areas.front()->getScript(), areas.back()->getScript());
    for (TextArea* a : areas) {
        EXPECT_TRUE(a->isFinished());
        EXPECT_GT(float(a->getIPDim()), 0.0f);
        EXPECT_GT(float(a->getBPDim()), 0.0f);
    }
    // The walk stands in the line again, the last text area is the chain's end.
    EXPECT_EQ(f.ctx()->getCurrentArea(), f.line);
    EXPECT_EQ(f.ctx()->getLastTextArea(), areas.back());
    EXPECT_TRUE(f.errors().empty());
}

TEST(TextAreas, BegunTextAreasCarryTheDecorationOfTheirFOs)
{
    // The inline cancels the underline it would get from the block and adds an overline, so the
    // two texts need opposite results.
    LineFixture f("plain <fo:inline text-decoration='no-underline overline'>over</fo:inline>",
                  "text-decoration='underline' qvr:text-line-color='red' xmlns:qvr='urn:x-droengine:fo-extensions'");
    f.openLine();
    FObject* text = kvCast<FObject>(f.block->getFirstChild());
    FObject* inline_ = kvCast<FObject>(text->getNextSibling());
    ASSERT_TRUE(inline_ && inline_->getFOName() == KN_inline);
    // Each call passes the text node that its characters belong to. The second node sits inside
    // the inline, and that is how the inline's decoration reaches its area.
    f.ctx()->makeTextAreas(UnicodeString(u"plain"), text);
    f.ctx()->makeTextAreas(UnicodeString(u"over"), kvCast<FObject>(inline_->getFirstChild()));
    const std::vector<TextArea*> areas = f.texts();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_TRUE(areas[0]->getUnderlineScore());
    EXPECT_EQ(areas[0]->getUnderlineScoreColor(), KvColor::fromRGB(255, 0, 0));
    EXPECT_FALSE(areas[0]->getOverlineScore());
    EXPECT_FALSE(areas[1]->getUnderlineScore());
    EXPECT_TRUE(areas[1]->getOverlineScore());
}

TEST(TextAreas, TextOutsideAFlowMakesNothingAndReportsNothing)
{
    // The bytes EE 80 80 are U+E000, the character the glyph report cases below use as one without
    // a glyph. An empty error list thus shows that the text was not reported on, besides making no
    // area.
    LineFixture f("x\xee\x80\x80");
    f.openLine(/*inFlow=*/false);
    FObject* text = kvCast<FObject>(f.block->getFirstChild());
    EXPECT_EQ(f.ctx()->makeTextAreas(UnicodeString::fromUTF8("x\xee\x80\x80"), text), 0);
    EXPECT_TRUE(f.texts().empty());
    EXPECT_TRUE(f.errors().empty());
}

TEST(TextAreas, ACitationMakesOneAreaWithItsPlaceholder)
{
    LineFixture f("<fo:page-number-citation ref-id='x'/> and text");
    f.openLine();
    FObject* citation = kvCast<FObject>(f.block->getFirstChild());
    ASSERT_TRUE(citation && citation->getFOName() == KN_page_number_citation);
    // The string passed is the citation's own placeholder text, and the FO passed is the citation
    // itself rather than a text node.
    EXPECT_EQ(f.ctx()->makeTextAreas(citation->getText(), citation), 1);
    const std::vector<TextArea*> areas = f.texts();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0]->getText(), citation->getText());
    EXPECT_EQ(areas[0]->getGeneratedBy(), citation);
}

TEST(TextAreas, WhiteSpaceHandlingComesFirst)
{
    LineFixture f("a");
    f.openLine();
    FObject* text = kvCast<FObject>(f.block->getFirstChild());
    // Puts the walk at the text node before makeTextAreasForFO is called; the other tests call
    // makeTextAreas directly and skip this step.
    f.ctx()->setCurrentFO(text, FOVisit::kEntering);
    // The space, the line feed and the two spaces between the letters collapse to one space, so
    // six characters become the three of "a b".
    EXPECT_EQ(f.ctx()->makeTextAreasForFO(text, UnicodeString(u"a \n  b")), 1);
    ASSERT_EQ(f.texts().size(), 1u);
    EXPECT_EQ(utf8(f.texts()[0]->getText()), "a b");
}

// One setting of the report levels with the reports it has to give. Level 0 is silent, and levels
// 1 and 2 report the same event under different codes: 23426 and 23042 for a missing glyph, 23427
// and 23043 for a substituted one.
struct GlyphReportCase {
    // Becomes the end of the test's name, so it has to be unique and made of characters that
    // GoogleTest accepts there.
    const char* name;
    int32_t missingLevel;
    int32_t fallbackLevel;
    bool everyOccurrence;
    const char* text;             // UTF-8
    std::vector<int32_t> codes;   // the reports, in order
    // Only a prefix is compared. It is not looked at when no report is expected.
    const char* messageStart;     // of the first report
};

class GlyphReports : public testing::TestWithParam<GlyphReportCase> {};

// The levels are set before any text area is made, because the reports arise while makeTextAreas
// runs.
TEST_P(GlyphReports, ReportOncePerFontUnlessEveryOccurrence)
{
    const GlyphReportCase& c = GetParam();
    LineFixture f(c.text, "font-family='DejaVu Sans'");
    DroFont::DRFontManager* fonts = f.formatter->getSettings()->getFontManager();
    // Cleared here and again at the end, so that once-only reporting starts afresh in each case
    // and nothing is left for the next.
    fonts->clearError(true);
    fonts->setMissingGlyphReportLevel(c.missingLevel);
    fonts->setFallbackGlyphReportLevel(c.fallbackLevel);
    fonts->setReportEveryOccurrence(c.everyOccurrence);
    f.openLine();
    FObject* text = kvCast<FObject>(f.block->getFirstChild());
    f.ctx()->makeTextAreas(UnicodeString::fromUTF8(c.text), text);
    const std::vector<KvError> errors = f.errors();
    std::vector<int32_t> codes;
    for (const KvError& e : errors)
        codes.push_back(e.getCode());
    EXPECT_EQ(codes, c.codes);
    if (!errors.empty()) {
        EXPECT_EQ(utf8(errors[0].getMessage()).rfind(c.messageStart, 0), 0u) << utf8(errors[0].getMessage());
    }
    // The text is never dropped.
    UnicodeString all;
    // A substituted glyph may split the text into several areas, so the pieces are joined before
    // they are compared with the input.
    for (TextArea* a : f.texts())
        all.append(a->getText());
    EXPECT_EQ(utf8(all), c.text);
    fonts->clearError(true);
}

// The first case has U+E000 twice but expects one report, while MissingEvery expects two. Some
// literals are split after \x80 because a following "a" or "b" is a hex digit and would be read as
// part of the escape.
INSTANTIATE_TEST_SUITE_P(
    TextAreas, GlyphReports,
    testing::Values(
        GlyphReportCase{"MissingLevel1", 1, 0, false, "a\xee\x80\x80" "b\xee\x80\x80", {23426},
                        "Missing glyph U+E000 (\xee\x80\x80) in '"},
        GlyphReportCase{"MissingLevel2", 2, 0, false, "a\xee\x80\x80", {23042}, "Missing glyph U+E000"},
        GlyphReportCase{"MissingEvery", 1, 0, true, "\xee\x80\x80" "a\xee\x80\x80", {23426, 23426}, "Missing glyph"},
        GlyphReportCase{"MissingOff", 0, 0, false, "a\xee\x80\x80", {}, ""},
        GlyphReportCase{"FallbackLevel1", 0, 1, false, "a\xe6\x97\xa5", {23427},
                        "Fallbacked glyph U+65E5 (\xe6\x97\xa5) to '"},
        GlyphReportCase{"FallbackLevel2", 0, 2, false, "a\xe6\x97\xa5", {23043}, "Fallbacked glyph U+65E5"}),
    [](const testing::TestParamInfo<GlyphReportCase>& info) { return std::string(info.param.name); });

} // namespace
