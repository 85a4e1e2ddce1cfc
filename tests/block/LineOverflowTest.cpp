// Condensing a line by its word or letter spaces, and the limits of condensing.
#include <gtest/gtest.h>

#include "block/CondenseLimit.h"
#include "block/support/BlockAreas.h"
#include "common/KvParser.h"
#include "common/KvValue.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// A line 100 pt wide in a container whose FO condenses by method, holding texts 10 pt wide
// whose start spaces have the type and the lengths given.
struct SpacedLine : BlockAreas {
    FObject* container = fo(KN_block_container);
    Area* flow = place(add(nullptr, KN_FlowReferenceArea, container), 0, 100);
    LineArea* lineArea = kvCast<LineArea>(place(add(flow, KN_LineArea), 0, kLineHeight));
    std::vector<Area*> texts;

    SpacedLine(KvNameEnum method, DRSpace::SSType type, const std::vector<float>& spaces, float over)
    {
        specify(container, KN_overflow_condense, KvValue(KvName(method)));
        lineArea->setIPDimRange(DRLengthRange(KvLength(100.0f)));
        for (float s : spaces) {
            Area* t = place(add(lineArea, KN_TextArea), 0, 10);
            t->setInlineSpace(DRSide::START, DRSpace(KvLength(s), type));
            texts.push_back(t);
        }
        // Only how far the content passes the line matters to spacing.
        lineArea->setRunningContentAmount(DRLengthRange(KvLength(100.0f + over)));
    }
    float space(size_t i) const { return float(texts[i]->getSpace(DRSide::START).getLength()); }
};

TEST(LineOverflow, SpacesCondenseByTheirShareOfTheOverflow)
{
    struct Case {
        KvNameEnum method;
        DRSpace::SSType type;
        std::vector<float> spaces;
        float over;
        std::vector<float> expected;
    };
    const Case cases[] = {
        // Spaces summing to 3 pt absorb 1 pt: each keeps 2/3 of itself.
        {KN_word_spacing, 2, {1.0f, 1.5f, 0.5f}, 1.0f, {2.0f / 3, 1.0f, 1.0f / 3}},
        // 5 pt is more than they hold: each of the three becomes (3 - 5) / 3.
        {KN_word_spacing, 2, {1.0f, 1.5f, 0.5f}, 5.0f, {-2.0f / 3, -2.0f / 3, -2.0f / 3}},
        // Letter spaces beyond what they hold: the ends get nothing, the others share.
        {KN_letter_spacing, 3, {1.0f, 1.0f, 1.0f, 1.0f}, 6.0f, {0.0f, -1.0f, -1.0f, 0.0f}},
        // Exactly two letter spaces: both vanish.
        {KN_letter_spacing, 3, {0.5f, 0.5f}, 2.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SpacedLine l(c.method, c.type, c.spaces, c.over);
        l.lineArea->condenseToFit();
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(l.space(i), c.expected[i], 1e-4) << c.over << " space " << i;
            EXPECT_EQ(l.texts[i]->getSpace(DRSide::START).getPrecedence(), DRSpace::kSemiForce);
        }
    }
    // Spaces of the other type are left alone.
    SpacedLine other(KN_word_spacing, 3, {1.0f, 1.0f}, 1.0f);
    other.lineArea->condenseToFit();
    EXPECT_FLOAT_EQ(other.space(0), 1.0f);
}

TEST(LineOverflow, ALineWithoutTextIsNotCondensed)
{
    SpacedLine l(KN_word_spacing, 2, {}, 5.0f);
    Area* graphic = l.place(l.add(l.lineArea, KN_InlineArea), 0, 50);
    graphic->setInlineSpace(DRSide::START, DRSpace(KvLength(2.0f), 2));
    l.lineArea->condenseToFit();
    EXPECT_FLOAT_EQ(float(graphic->getSpace(DRSide::START).getLength()), 2.0f);
}

TEST(CondenseLimit, ReadsALimitAndItsKeyword)
{
    struct Case {
        const char16_t* text;
        CondenseLimitKind kind;
        CondenseLimitError error;
        float limit;
        KvNameEnum keyword;
    };
    const Case cases[] = {
        {u"0.9", CondenseLimitKind::FontStretch, CondenseLimitError::None, 0.9f, KN_none},
        {u"90% error-if-overflow", CondenseLimitKind::FontStretch, CondenseLimitError::None, 0.9f, KN_error_if_overflow},
        {u"9pt hidden", CondenseLimitKind::FontSize, CondenseLimitError::None, 9.0f, KN_hidden},
        {u"0", CondenseLimitKind::FontSize, CondenseLimitError::None, 0.0f, KN_none},
        {u"none", CondenseLimitKind::FontSize, CondenseLimitError::None, 0.0f, KN_none},
        {u"-3", CondenseLimitKind::FontStretch, CondenseLimitError::None, 0.0f, KN_none},
        {u"x", CondenseLimitKind::FontStretch, CondenseLimitError::FirstToken, 0.0f, KN_none},
        {u"5", CondenseLimitKind::FontSize, CondenseLimitError::FirstToken, 0.0f, KN_none},
        {u"9pt wide", CondenseLimitKind::FontSize, CondenseLimitError::SecondToken, 9.0f, KN_none},
    };
    for (const Case& c : cases) {
        std::string text;
        UnicodeString(c.text).toUTF8String(text);
        CondenseLimit limit;
        EXPECT_EQ(readCondenseLimit(KvValue(UnicodeString(c.text)), c.kind, limit), c.error) << text;
        EXPECT_FLOAT_EQ(limit.limit, c.limit) << text;
        EXPECT_EQ(limit.keyword, c.keyword == KN_none ? KvName() : KvName(c.keyword)) << text;
    }
}

} // namespace
