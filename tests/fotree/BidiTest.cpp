// Bidi in the FO tree: the embedding each fo:bidi-override opens on the manager, the levels of
// text nodes and the generated overrides that the tree is split into at level changes, the
// continuation of an override into a block, and the mirroring of lines without overrides.
#include <gtest/gtest.h>

#include <string>

#include "Area.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "Bidi.h"
#include "areatree/NormalAreas.h"
#include "formatter/FContext.h"
#include "common/KvNameEnum.h"
#include "common/KvWritingMode.h"
#include "fotree/FOBidiOverride.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"
#include "fotree/support/FOTestSupport.h"
#include "properties/FPName.h"
#include "text/DRBidiManager.h"

namespace DroEngine::test {
namespace {

using DroText::DRBidiManager;

// Hebrew shalom, Arabic-Indic digits one two three.
const std::string kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
const std::string kArabicDigits = "\xD9\xA1\xD9\xA2\xD9\xA3";

std::string attributeName(FObject* fo, KvNameEnum name)
{
    return utf8(fo->getAttributeValue(FPName(name)).getNameValue().toString());
}

// The children as text: "text" in quotes, a generated override as
// bdo<level direction unicode-bidi>(...), other FOs by name with their children.
std::string shape(KvNode* parent)
{
    std::string out;
    for (KvNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        if (!out.empty())
            out += ' ';
        if (c->isTextNode()) {
            out += '"' + utf8(c->getText()) + '"';
            continue;
        }
        FObject* fo = kvCast<FObject>(c);
        if (FOBidiOverride* bdo = kvCast<FOBidiOverride>(c); bdo && bdo->isGenerated())
            out += "bdo<" + std::to_string(bdo->getLevel()) + ' ' + attributeName(bdo, KN_direction) + ' ' +
                   attributeName(bdo, KN_unicode_bidi) + '>';
        else
            out += fo ? utf8(fo->getFOName().toString()) : utf8(c->getNodeName());
        out += '(' + shape(c) + ')';
    }
    return out;
}

struct Resolved {
    LoadedFO doc;
    FObject* block = nullptr;
    bool changed = false;
};

Resolved resolveFirstText(const std::string& blockContent)
{
    Resolved r{loadFO(inFlow("<fo:block>" + blockContent + "</fo:block>"))};
    r.block = firstNamed(r.doc.tree.get(), KN_block);
    TextFO* text = r.block ? firstText(r.block) : nullptr;
    if (!text)
        return r;
    KvPtr<DRBidiManager> manager(new DRBidiManager(0));
    r.changed = Bidi::resolveBidi(manager.get(), text);
    return r;
}

TEST(Bidi, OneRightToLeftWordInLeftToRightTextGivesThreeRuns)
{
    Resolved r = resolveFirstText("abc " + kHebrew + " def");
    ASSERT_NE(r.block, nullptr);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(shape(r.block), "\"abc \" bdo<1 rtl embed>(\"" + kHebrew + "\") \" def\"");
    // Every piece carries the level it was resolved at.
    KvNode* head = r.block->getFirstChild();
    KvNode* word = head->getNextSibling()->getFirstChild();
    KvNode* tail = head->getNextSibling()->getNextSibling();
    EXPECT_EQ(static_cast<TextFO*>(head)->getBidiLevel(), 0);
    EXPECT_EQ(static_cast<TextFO*>(word)->getBidiLevel(), 1);
    EXPECT_EQ(static_cast<TextFO*>(tail)->getBidiLevel(), 0);
}

TEST(Bidi, TrailingSpaceTakesItsContextFromTheFollowingText)
{
    // The space between two right-to-left words stays with the first, at level 1; without the
    // word of the inline after it, it would fall back to the paragraph level.
    Resolved r = resolveFirstText("abc " + kHebrew + " <fo:inline>" + kHebrew + "</fo:inline>");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(shape(r.block), "\"abc \" bdo<1 rtl embed>(\"" + kHebrew + " \" inline(\"" + kHebrew + "\"))");
}

TEST(Bidi, LevelJumpsNestGeneratedOverrides)
{
    // Arabic-Indic digits after left-to-right text resolve to level 2 at once.
    Resolved jump = resolveFirstText("abc " + kArabicDigits + " def");
    EXPECT_TRUE(jump.changed);
    EXPECT_EQ(shape(jump.block), "\"abc \" bdo<1 rtl embed>(bdo<2 ltr embed>(\"" + kArabicDigits + "\")) \" def\"");

    // Up one level and another, then down two at once: back in the paragraph.
    Resolved stairs = resolveFirstText("abc " + kHebrew + " 123 xyz");
    EXPECT_TRUE(stairs.changed);
    EXPECT_EQ(shape(stairs.block), "\"abc \" bdo<1 rtl embed>(\"" + kHebrew + " \" bdo<2 ltr embed>(\"123\")) \" xyz\"");
}

TEST(Bidi, TextThatStaysAtOneLevelIsNotSplit)
{
    for (const std::string& text : {std::string("plain text, 42."), std::string("")}) {
        SCOPED_TRACE(text);
        LoadedFO doc = loadFO(inFlow("<fo:block>" + text + "</fo:block>"));
        FObject* block = firstNamed(doc.tree.get(), KN_block);
        TextFO* node = firstText(block);
        if (!node)
            continue;
        KvPtr<DRBidiManager> manager(new DRBidiManager(0));
        EXPECT_FALSE(Bidi::resolveBidi(manager.get(), node));
        EXPECT_EQ(shape(block), '"' + text + '"');
        EXPECT_TRUE(node->isBidiDone());
        EXPECT_EQ(node->getBidiLevel(), 0);
    }
    // Right-to-left text inside a right-to-left override is at the override's level.
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:bidi-override direction='rtl'>" + kHebrew + "</fo:bidi-override></fo:block>"));
    FOBidiOverride* bdo = kvCast<FOBidiOverride>(firstNamed(doc.tree.get(), KN_bidi_override));
    ASSERT_NE(bdo, nullptr);
    KvPtr<DRBidiManager> manager(new DRBidiManager(0));
    Bidi::enterBidiOverride(bdo, manager.get());
    EXPECT_FALSE(Bidi::resolveBidi(manager.get(), firstText(bdo)));
    EXPECT_EQ(firstText(bdo)->getBidiLevel(), 1);
}

// Only text with a unit at or above U+0590 can leave level 0: marks, controls and Arabic
// digits there still split the text; combining marks and symbols below stay whole.
TEST(Bidi, WhatLeavesLevelZero)
{
    const struct {
        const char* text;
        bool changes;
    } cases[] = {
        {"caf\xC3\xA9 \xCC\x81 \xC2\xA9 \xD6\x8F", false}, // U+00E9, U+0301, U+00A9, U+058F
        {"ab \xE2\x80\x8F cd", true},                        // U+200F right-to-left mark
        {"ab \xE2\x80\xAE cd", true},                        // U+202E override
        {"ab \xD6\x90 cd", true},                             // U+0590, unassigned yet right-to-left
        {"x \xD9\xA1\xD9\xA2 y", true},                     // Arabic-Indic digits
        {"ab \xF0\x90\xA4\x80 cd", true},                   // U+10900 Phoenician
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Resolved r = resolveFirstText(c.text);
        ASSERT_NE(r.block, nullptr);
        EXPECT_EQ(r.changed, c.changes) << shape(r.block);
        EXPECT_EQ(shape(r.block) == '"' + std::string(c.text) + '"', !c.changes);
    }
}

// The test for such a unit looks at several units at once: one right-to-left character is
// found at every place of a text, in the middle of a step and in the units after the last.
TEST(Bidi, RightToLeftIsFoundWhereverItFalls)
{
    const char* rightToLeft[] = {"\xD6\x90", "\xD7\x90", "\xEF\xAC\x9D", "\xF0\x90\xA4\x80"}; // U+0590 U+05D0 U+FB1D U+10900
    for (const char* c : rightToLeft) {
        for (int at = 0; at <= 9; ++at) {
            std::string text = "abcdefghi";
            text.insert(static_cast<size_t>(at), c);
            SCOPED_TRACE(text);
            Resolved r = resolveFirstText(text.c_str());
            ASSERT_NE(r.block, nullptr);
            EXPECT_TRUE(r.changed) << shape(r.block);
        }
    }
}

// Each right-to-left text opens an override in front of itself that the walk enters before it
// goes on. With no line to put the override in, the walk must still come back to the text:
// it once ran on through the rest of the document inside each text, one level deeper per
// paragraph, until the stack gave out.
TEST(Bidi, ManyRightToLeftParagraphsAreWalkedOnceInOrder)
{
    constexpr int kParagraphs = 20000;
    std::string content;
    for (int i = 0; i < kParagraphs; ++i)
        content += "<fo:block>" + kHebrew + " " + kHebrew + "</fo:block>";
    LoadedFO doc = loadFO(inFlow(content));
    Formatter* formatter = doc.formatter.get();
    formatter->startFormatting();
    for (int pulls = 0; pulls < 1000 && formatter->nextPage(); ++pulls) {
    }
    EXPECT_FALSE(formatter->hasNextPage());
    int overrides = 0;
    for (KvNode* block = firstNamed(doc.tree.get(), KN_block); block; block = block->getNextSibling()) {
        FObject* bdo = firstNamed(block, KN_bidi_override);
        overrides += bdo != nullptr;
        TextFO* text = bdo ? firstText(bdo) : nullptr;
        EXPECT_TRUE(text && text->isBidiDone() && text->getBidiLevel() == 1) << shape(block);
        if (!text)
            break;
    }
    EXPECT_EQ(overrides, kParagraphs);
}

TEST(Bidi, SplitAtTheStartOfAnInlineLeavesAnEmptyStrippedHead)
{
    Resolved r = resolveFirstText("abc <fo:inline padding-start='2pt'>" + kHebrew + "<fo:block>b</fo:block></fo:inline>");
    ASSERT_NE(r.block, nullptr);
    TextFO* inInline = firstText(firstNamed(r.block, KN_inline));
    ASSERT_NE(inInline, nullptr);
    KvPtr<DRBidiManager> manager(new DRBidiManager(0));
    EXPECT_TRUE(Bidi::resolveBidi(manager.get(), inInline));
    // The block that followed the text inside the inline moves up, after the copied inline.
    EXPECT_EQ(shape(r.block), "\"abc \" inline(\"\") bdo<1 rtl embed>(inline(\"" + kHebrew + "\")) block(\"b\")");
    FObject* head = firstNamed(r.block, KN_inline);
    FObject* copy = firstNamed(r.block->getFirstChild()->getNextSibling()->getNextSibling(), KN_inline);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(head->getSpecifiedValues()->getNamedItemFast(KvName(KN_padding_start)).getLengthValue() == 0.0f);
    EXPECT_FALSE(copy->hasPropertyValue(FPName(KN_padding_start)));
    EXPECT_FALSE(head->hasNodeFlag(FOFlag::bidiSplit));
    EXPECT_FALSE(copy->hasNodeFlag(FOFlag::bidiContinuation));
}

struct EnterCase {
    int32_t startLevel;
    const char* direction;
    const char* unicodeBidi;
    int32_t level;
    int32_t overrideClass;
};

TEST(Bidi, EnteringAnOverrideOpensTheNextLevelOfItsDirection)
{
    const EnterCase cases[] = {
        {0, "rtl", "embed", 1, U_OTHER_NEUTRAL},
        {0, "ltr", "embed", 2, U_OTHER_NEUTRAL},
        {1, "ltr", "bidi-override", 2, U_LEFT_TO_RIGHT},
        {1, "rtl", "bidi-override", 3, U_RIGHT_TO_LEFT},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.startLevel) + c.direction + c.unicodeBidi);
        LoadedFO doc = loadFO(inFlow(std::string("<fo:block><fo:bidi-override direction='") + c.direction +
                                     "' unicode-bidi='" + c.unicodeBidi + "'>x</fo:bidi-override></fo:block>"));
        FOBidiOverride* bdo = kvCast<FOBidiOverride>(firstNamed(doc.tree.get(), KN_bidi_override));
        ASSERT_NE(bdo, nullptr);
        KvPtr<DRBidiManager> manager(new DRBidiManager(c.startLevel));
        const int32_t position = manager->statusPosition;
        Bidi::enterBidiOverride(bdo, manager.get());
        EXPECT_EQ(bdo->getLevel(), c.level);
        EXPECT_EQ(manager->getLastLevel(), c.level);
        EXPECT_EQ(manager->getLastOverrideClass(), c.overrideClass);
        EXPECT_EQ(manager->overrideLevel, c.level);
        EXPECT_EQ(manager->overrideDirection, std::string(c.direction) == "rtl" ? 1 : 2);
        Bidi::leaveBidiOverride(bdo, manager.get());
        EXPECT_EQ(manager->getLastLevel(), c.startLevel);
        EXPECT_EQ(manager->overrideLevel, -1);
        EXPECT_EQ(manager->statusPosition, position);
    }
}

TEST(Bidi, GeneratedOverridesLeaveTheManagerAlone)
{
    Resolved r = resolveFirstText("abc " + kHebrew);
    FOBidiOverride* bdo = kvCast<FOBidiOverride>(firstNamed(r.block, KN_bidi_override));
    ASSERT_NE(bdo, nullptr);
    ASSERT_TRUE(bdo->isGenerated());
    KvPtr<DRBidiManager> manager(new DRBidiManager(0));
    Bidi::enterBidiOverride(bdo, manager.get());
    EXPECT_EQ(manager->getLastLevel(), 0);
    EXPECT_EQ(manager->overrideLevel, -1);
    Bidi::leaveBidiOverride(bdo, manager.get());
    EXPECT_EQ(manager->getLastLevel(), 0);
}

TEST(Bidi, ExplicitDirectionComesFromTheNearestFOThatGivesOne)
{
    LoadedFO doc = loadFO(kRoot + kMasters + "<fo:page-sequence master-reference='m'><fo:flow flow-name='xsl-region-body'>"
                          "<fo:block writing-mode='rl-tb'><fo:block><fo:inline>a</fo:inline></fo:block>"
                          "<fo:block direction='ltr'><fo:bidi-override>b</fo:bidi-override></fo:block></fo:block>"
                          "<fo:block><fo:wrapper>c</fo:wrapper></fo:block></fo:flow></fo:page-sequence></fo:root>");
    // Property resolution keeps the writing mode as the FO's direction code.
    firstNamed(doc.tree.get(), KN_block)->setDirectionCode(KvWritingMode::RL_TB);
    EXPECT_EQ(utf8(Bidi::getExplicitDirection(firstNamed(doc.tree.get(), KN_inline), true).toString()), "rtl");
    EXPECT_EQ(utf8(Bidi::getExplicitDirection(firstNamed(doc.tree.get(), KN_bidi_override), true).toString()), "ltr");
    EXPECT_EQ(utf8(Bidi::getExplicitDirection(firstNamed(doc.tree.get(), KN_wrapper), true).toString()), "ltr");
}

TEST(Bidi, NearestBidiContextHonoursTheFlags)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:leader><fo:inline>x</fo:inline></fo:leader></fo:block>"));
    FObject* inline_ = firstNamed(doc.tree.get(), KN_inline);
    FObject* leader = firstNamed(doc.tree.get(), KN_leader);
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    EXPECT_EQ(Bidi::getAncestorFOBidiOverride(inline_, 0), leader);
    EXPECT_EQ(Bidi::getAncestorFOBidiOverride(inline_, 2), nullptr);
    EXPECT_EQ(Bidi::getAncestorFOBidiOverride(leader, 0), block);
    EXPECT_EQ(Bidi::getAncestorFOBidiOverride(leader, 1), nullptr);
}

TEST(Bidi, OverrideContinuesIntoANestedBlock)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:bidi-override direction='rtl' unicode-bidi='bidi-override'>"
                                 "a<fo:block>b<fo:inline>c</fo:inline><fo:block>d</fo:block>e</fo:block>"
                                 "</fo:bidi-override></fo:block>"));
    FObject* bdo = firstNamed(doc.tree.get(), KN_bidi_override);
    FObject* inner = kvCast<FObject>(bdo->getFirstChild()->getNextSibling());
    ASSERT_NE(inner, nullptr);
    Bidi::succeedBidi(inner);
    // The content up to the nested block goes into a copy of the override.
    EXPECT_EQ(shape(inner), "bidi-override(\"b\" inline(\"c\")) block(\"d\") \"e\"");
    FObject* copy = kvCast<FObject>(inner->getFirstChild());
    EXPECT_TRUE(bdo->hasNodeFlag(FOFlag::bidiSplit));
    EXPECT_TRUE(copy->hasNodeFlag(FOFlag::bidiContinuation));
    EXPECT_EQ(attributeName(copy, KN_direction), "rtl");
    EXPECT_EQ(attributeName(copy, KN_unicode_bidi), "bidi-override");
}

TEST(Bidi, OverrideAreaRecordsDirectionAndLevel)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:bidi-override direction='rtl'>x</fo:bidi-override></fo:block>"));
    FOBidiOverride* bdo = kvCast<FOBidiOverride>(firstNamed(doc.tree.get(), KN_bidi_override));
    ASSERT_NE(bdo, nullptr);
    KvPtr<FContext> context(new FContext());
    doc.formatter->setContext(context.get());
    KvPtr<DRBidiManager> manager(new DRBidiManager(0));
    context->setBidiManager(manager.get());
    AreaTree* areas = doc.formatter->getAreaTree();
    ASSERT_NE(areas, nullptr);
    KvPtr<Area> line = areas->createArea(KvName(KN_LineArea));
    context->setCurrentArea(line.get());

    bdo->startFormatting();
    BidiOverrideArea* area = kvCast<BidiOverrideArea>(context->getCurrentArea());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getParentNode(), line.get());
    EXPECT_EQ(utf8(area->getDirection().toString()), "rtl");
    EXPECT_EQ(area->getBidiLevel(), 1);
    EXPECT_EQ(manager->getLastLevel(), 1);

    bdo->endFormatting();
    EXPECT_EQ(context->getCurrentArea(), line.get());
    EXPECT_EQ(manager->getLastLevel(), 0);
}

TEST(Bidi, LinesWithoutOverridesAreNotMirrored)
{
    LoadedFO doc = loadFO(inFlow("<fo:block>x</fo:block>"));
    AreaTree* areas = doc.formatter->getAreaTree();
    ASSERT_NE(areas, nullptr);
    KvPtr<Area> line = areas->createArea(KvName(KN_LineArea));
    KvPtr<Area> inlineArea = areas->createArea(KvName(KN_InlineArea));
    inlineArea->appendChild(areas->createArea(KvName(KN_TextArea)).get());
    line->appendChild(inlineArea.get());
    EXPECT_FALSE(Bidi::reorderBidi(line.get()));

    // A right-to-left override in a left-to-right line mirrors its content.
    KvPtr<Area> bdoArea = areas->createArea(KvName(KN_BidiOverrideArea));
    static_cast<BidiOverrideArea*>(bdoArea.get())->setDirection(KvName(KN_rtl));
    bdoArea->appendChild(areas->createArea(KvName(KN_TextArea)).get());
    line->appendChild(bdoArea.get());
    EXPECT_TRUE(Bidi::reorderBidi(line.get()));
    // Left-to-right content of it is not.
    static_cast<BidiOverrideArea*>(bdoArea.get())->setDirection(KvName(KN_ltr));
    EXPECT_FALSE(Bidi::reorderBidi(line.get()));
}

} // namespace
} // namespace DroEngine::test
