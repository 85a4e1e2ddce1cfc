// Text decoration resolved from the FOs around a text area, and the leader part of leader
// areas.
#include "areatree/support/AreaFixture.h"

#include <sstream>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

// A text area whose decoration the test resolves, as inline layout does when it begins one.
class DecoratedText : public TextArea {
public:
    using TextArea::TextArea;
    void decorate(FObject* start = nullptr, const KvColor* color = nullptr)
    {
        initTextDecoration(FPName(KN_text_decoration), color, start);
    }
};

class DRTextDecorationTest : public DroEngine::test::AreaFixture {
protected:
    using AreaFixture::makeFO;
    // An FO below parent (null: a root of its own) with attributes as the document writes them.
    KvPtr<FObject> makeFO(FObject* parent, KvNameEnum element,
                          std::initializer_list<std::pair<KvNameEnum, const char16_t*>> attributes = {})
    {
        KvPtr<FObject> fo = makeFO(element);
        if (parent)
            parent->appendChild(fo.get());
        for (const auto& [name, value] : attributes)
            write(fo, name, value);
        return fo;
    }
    KvPtr<DecoratedText> textOf(FObject* fo)
    {
        KvPtr<DecoratedText> text(new DecoratedText(tree.get(), fo));
        text->decorate();
        return text;
    }
};

const KvColor kRed = KvColor::fromRGB(255, 0, 0);
const KvColor kBlue = KvColor::fromRGB(0, 0, 255);

TEST_F(DRTextDecorationTest, InnermostFODecides)
{
    KvPtr<FObject> block = makeFO(nullptr, KN_block,
                                  {{KN_text_decoration, u"underline"}, {KN_text_line_color, u"blue"},
                                   {KN_text_line_style, u"dashed"}, {KN_text_line_width, u"2pt"},
                                   {KN_text_underline_position, u"under"}});
    KvPtr<FObject> cancelled = makeFO(block, KN_inline, {{KN_text_decoration, u"no-underline"}});
    KvPtr<FObject> red = makeFO(block, KN_inline, {{KN_text_decoration, u"underline"}, {KN_text_line_color, u"red"}});
    KvPtr<FObject> both = makeFO(block, KN_inline, {{KN_text_decoration, u"underline overline"}});

    KvPtr<DecoratedText> outside = textOf(block);
    EXPECT_TRUE(outside->getUnderlineScore());
    EXPECT_TRUE(outside->hasNodeFlag(Area::kTextDecoration));
    EXPECT_EQ(outside->getUnderlineScoreColor(), kBlue);
    EXPECT_EQ(outside->getUnderlineScoreStyle(), KN_dashed);
    EXPECT_FLOAT_EQ(outside->getUnderlineScoreWidth().getLengthValue(), 2.0f);
    EXPECT_EQ(outside->getUnderlineScorePosition().getNameValue(), KN_under);
    EXPECT_FALSE(outside->getOverlineScore());

    KvPtr<DecoratedText> inside = textOf(cancelled);
    EXPECT_FALSE(inside->getUnderlineScore());
    EXPECT_FALSE(inside->hasNodeFlag(Area::kTextDecoration));

    EXPECT_EQ(textOf(red)->getUnderlineScoreColor(), kRed);

    KvPtr<DecoratedText> two = textOf(both);
    EXPECT_TRUE(two->getUnderlineScore());
    EXPECT_TRUE(two->getOverlineScore());
    EXPECT_FALSE(two->getThroughScore());
    EXPECT_FALSE(two->getBlink());
    // The inner FO decides the underline: its own line traits, not the block's.
    EXPECT_EQ(two->getUnderlineScoreStyle(), KN_solid);

    // A given colour (line numbers pass their own) wins over the FOs'; a start FO replaces the
    // area's own FO.
    KvPtr<DecoratedText> numbered(new DecoratedText(tree.get(), nullptr));
    numbered->decorate(red, &kBlue);
    EXPECT_EQ(numbered->getUnderlineScoreColor(), kBlue);
}

TEST_F(DRTextDecorationTest, NoDecorationAndOutOfLineContent)
{
    KvPtr<FObject> plain = makeFO(nullptr, KN_block);
    KvPtr<DecoratedText> text = textOf(plain);
    EXPECT_FALSE(text->getThroughScore());
    EXPECT_EQ(text->getThroughScoreStyle(), KN_solid);
    EXPECT_FALSE(text->hasNodeFlag(Area::kTextDecoration));

    // A footnote's body is not decorated by the block it stands in; its citation is.
    KvPtr<FObject> block = makeFO(nullptr, KN_block, {{KN_text_decoration, u"line-through blink"}});
    KvPtr<FObject> footnote = makeFO(block, KN_footnote);
    KvPtr<FObject> citation = makeFO(footnote, KN_inline);
    KvPtr<FObject> body = makeFO(footnote, KN_footnote_body);
    KvPtr<FObject> note = makeFO(body, KN_block);
    ASSERT_TRUE(footnote->isOutOfLine());
    EXPECT_FALSE(textOf(note)->getThroughScore());
    EXPECT_FALSE(textOf(note)->getBlink());
    EXPECT_FALSE(textOf(citation)->getThroughScore());
    EXPECT_TRUE(textOf(block)->getThroughScore());
    EXPECT_TRUE(textOf(block)->getBlink());

    // Marker content with no retrieval under way keeps only its own decorations.
    KvPtr<FObject> decorated = makeFO(nullptr, KN_block, {{KN_text_decoration, u"overline"}});
    KvPtr<FObject> marker = makeFO(decorated, KN_marker);
    KvPtr<FObject> inMarker = makeFO(marker, KN_inline, {{KN_text_decoration, u"underline"}});
    KvPtr<DecoratedText> markerText = textOf(inMarker);
    EXPECT_TRUE(markerText->getUnderlineScore());
    EXPECT_FALSE(markerText->getOverlineScore());
}

TEST_F(DRTextDecorationTest, SavedTreeCarriesTheScoreTraits)
{
    KvPtr<FObject> block = makeFO(nullptr, KN_block,
                                  {{KN_text_decoration, u"underline line-through"}, {KN_text_line_color, u"red"}});
    KvPtr<Area> root = make(KN_AreaRoot), page = make(KN_PageViewportArea);
    tree->appendChild(root);
    root->appendChild(page);
    page->appendChild(textOf(block));
    std::stringstream saved;
    ASSERT_TRUE(tree->save(saved, page.get()));

    // Read back, the text area answers its decoration from the file alone.
    KvPtr<AreaTree> loaded(new AreaTree());
    loaded->load(saved);
    loaded->loadAll();
    const Area* loadedPage = loaded->getAreaRoot() ? loaded->getAreaRoot()->getFirstChildArea() : nullptr;
    ASSERT_NE(loadedPage, nullptr);
    const TextArea* text = kvCast<TextArea>(loadedPage->getFirstChildArea());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->getUnderlineScore());
    EXPECT_TRUE(text->getThroughScore());
    EXPECT_FALSE(text->getOverlineScore());
    EXPECT_EQ(text->getUnderlineScoreColor(), kRed);
    EXPECT_EQ(text->getThroughScoreStyle(), KN_solid);
    EXPECT_EQ(text->getUnderlineScoreWidth().getStringValue(), UnicodeString(u"auto"));
}

TEST_F(DRTextDecorationTest, LeaderPatternAndRuleStyle)
{
    KvPtr<FObject> leader = makeFO(nullptr, KN_leader, {{KN_leader_pattern, u"rule"}, {KN_rule_style, u"dashed"}});
    KvPtr<Area> area = make(KN_LeaderArea, leader);
    DRLeader* part = area->getLeader();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getLeaderPattern(), KN_rule);
    EXPECT_EQ(part->getRuleStyle(), KN_dashed);
    EXPECT_EQ(make(KN_InlineArea, leader)->getLeader(), nullptr);
}

// What the leader's FO inherits, or its initial value, is what the renderer is told: the area
// stores only what the FO itself sets.
TEST_F(DRTextDecorationTest, LeaderReadsInheritedAndInitialValues)
{
    KvPtr<FObject> block = makeFO(nullptr, KN_block, {{KN_leader_pattern, u"rule"}, {KN_rule_style, u"dashed"}});
    KvPtr<FObject> inherited = makeFO(block, KN_leader);
    KvPtr<FObject> bare = makeFO(nullptr, KN_leader);
    const struct {
        FObject* fo;
        KvNameEnum pattern;
        KvNameEnum style;
    } cases[] = {
        {inherited.get(), KN_rule, KN_dashed},
        {bare.get(), KN_space, KN_solid},
    };
    for (const auto& c : cases) {
        KvPtr<Area> area = make(KN_LeaderArea, c.fo);
        DRLeader* part = area->getLeader();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getLeaderPattern(), c.pattern);
        EXPECT_EQ(part->getRuleStyle(), c.style);
    }
}

} // namespace
