/*
 * Checks how DRBidiManager nests embedding levels and which level each UTF-16 unit of a DRBidiInfo
 * ends up with. The manager holds the state in force: the last level, the override and the
 * paragraph levels opened on top of each other. The info holds the text with its classes and
 * levels, and the manager's four phases work on it in a fixed order. The tests open levels through
 * enter or pushResetEmbedLevel, resolve a text, and compare the levels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "text/DRBidiInfo.h"
#include "text/DRBidiManager.h"

using namespace DroText;

namespace {

// Reads the levels back in text order so that a whole text compares at once; units appended as
// context appear too, as -1.
std::vector<int32_t> levels(const DRBidiInfo& info)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < info.getCount(); ++i)
        out.push_back(info.getLevel(i));
    return out;
}

// Runs the phases in the order that yields levels: weak or implicit resolution ahead of the
// explicit phase leaves the levels as they were.
void resolveAll(const DRBidiManager& m, DRBidiInfo& info)
{
    m.resolveExplicit(info);
    m.resolveWeak(info);
    m.resolveNeutrals(info);
    m.resolveImplicit(info);
}

// What entering a bidi-override element does with the manager.
int32_t enter(DRBidiManager& m, bool rtl, bool override)
{
    // Read before anything is pushed: handing this position to popCurrentStatusPos brings back the
    // level from before this call.
    const int32_t saved = m.statusPosition;
    const int32_t last = m.getLastLevel();
    // The next higher odd level for right-to-left, the next higher even one for left-to-right:
    // from 1, rtl gives 2 | 1 = 3 and ltr gives 3 & ~1 = 2.
    const int32_t level = rtl ? ((last + 1) | 1) : ((last + 2) & ~1);
    // A plain embedding carries the neutral class, which getLastOverrideClass then reports; the
    // two override fields below are set in both cases.
    m.pushCurrentStatus({level, override ? DRBidiManager::embeddingDir(level) : U_OTHER_NEUTRAL});
    m.overrideDirection = rtl ? 1 : 2;
    m.overrideLevel = level;
    m.pushCurrentStatusPos();
    return saved;
}

TEST(DRBidiManager, MixedDirectionStatusStack)
{
    KvPtr<DRBidiManager> m(new DRBidiManager(0));
    EXPECT_EQ(m->getLastLevel(), 0);
    EXPECT_LT(m->overrideLevel, 0);

    const int32_t outer = enter(*m, true, false);   // rtl at 0 opens 1
    EXPECT_EQ(m->getLastLevel(), 1);
    const int32_t middle = enter(*m, false, true);  // ltr at 1 opens 2
    EXPECT_EQ(m->getLastLevel(), 2);
    EXPECT_EQ(m->getLastOverrideClass(), U_LEFT_TO_RIGHT);
    const int32_t inner = enter(*m, true, false);   // rtl at 2 opens 3
    EXPECT_EQ(m->getLastLevel(), 3);

    // Elements are left innermost first, and each saved position restores the level around its
    // element: 3 falls to 2, then 1, then 0.
    m->popCurrentStatusPos(inner);
    EXPECT_EQ(m->getLastLevel(), 2);
    m->popCurrentStatusPos(middle);
    EXPECT_EQ(m->getLastLevel(), 1);
    EXPECT_EQ(m->getLastOverrideClass(), U_OTHER_NEUTRAL);
    m->popCurrentStatusPos(2147483647);  // never entered: ignored
    EXPECT_EQ(m->getLastLevel(), 1);
    m->popCurrentStatusPos(outer);
    EXPECT_EQ(m->getLastLevel(), 0);

    // The direction follows from parity alone: even levels run left to right, odd ones right to
    // left.
    EXPECT_EQ(DRBidiManager::embeddingDir(0), U_LEFT_TO_RIGHT);
    EXPECT_EQ(DRBidiManager::embeddingDir(3), U_RIGHT_TO_LEFT);
}

TEST(DRBidiManager, ResetEmbedLevelStartsAParagraph)
{
    DRBidiManager m(0);
    EXPECT_EQ(m.pushResetEmbedLevel(1), 1);  // rl-tb
    const int32_t saved = enter(m, false, true);
    EXPECT_EQ(m.getLastLevel(), 2);
    EXPECT_EQ(m.overrideLevel, 2);

    // A block inside the override: its own paragraph level, no override open.
    EXPECT_EQ(m.pushResetEmbedLevel(0), 0);
    EXPECT_LT(m.overrideLevel, 0);
    EXPECT_EQ(m.getLastOverrideClass(), U_OTHER_NEUTRAL);
    m.popCurrentStatusPos(0);  // an unmatched leave does not undo the block
    EXPECT_EQ(m.getLastLevel(), 0);
    // Closing the block brings back the level and the override that were in force around it, both
    // 2.
    m.popResetEmbedLevel();
    EXPECT_EQ(m.getLastLevel(), 2);
    EXPECT_EQ(m.overrideLevel, 2);

    // The override was opened inside the first paragraph, so it is left before that paragraph is
    // popped.
    m.popCurrentStatusPos(saved);
    m.popResetEmbedLevel();
    EXPECT_EQ(m.getLastLevel(), 0);
    m.popResetEmbedLevel();  // nothing open
    EXPECT_EQ(m.getLastLevel(), 0);

    EXPECT_EQ(m.pushResetEmbedLevel(3), 1);  // bt-rl counts as right-to-left
    m.popResetEmbedLevel();
    EXPECT_EQ(m.pushResetEmbedLevel(2), 0);  // tb-rl
    m.popResetEmbedLevel();

    // Levels set up by initEmbedLevel and pushEmbedLevel are not undone by popResetEmbedLevel, so
    // the level stays at 1.
    DRBidiManager away(0);
    away.initEmbedLevel(true);
    away.pushEmbedLevel(true);
    EXPECT_EQ(away.getLastLevel(), 1);
    away.popResetEmbedLevel();
    EXPECT_EQ(away.getLastLevel(), 1);
}

TEST(DRBidiInfo, LevelDataOnlyWhenNeeded)
{
    // The flag forces level data for plain text; a right-to-left letter or a directional control
    // brings it without the flag, and an empty text has none either way.
    EXPECT_FALSE(DRBidiInfo(u"plain text 123", false).hasLevelData());
    EXPECT_TRUE(DRBidiInfo(u"plain text 123", true).hasLevelData());
    EXPECT_TRUE(DRBidiInfo(u"abc \u05D0", false).hasLevelData());
    EXPECT_TRUE(DRBidiInfo(u"x\u2067y", false).hasLevelData());
    EXPECT_FALSE(DRBidiInfo(u"", true).hasLevelData());

    // Without level data everything stays at the level in force.
    DRBidiManager m(0);
    DRBidiInfo info(u"abc", false);
    resolveAll(m, info);
    EXPECT_EQ(levels(info), (std::vector<int32_t>{0, 0, 0}));

    DRBidiInfo empty(u"", true);
    resolveAll(m, empty);
    EXPECT_EQ(empty.getCount(), 0);
}

TEST(DRBidiInfo, RightToLeftWordInLeftToRightText)
{
    DRBidiManager m(0);
    DRBidiInfo info(u"ab \u05D0\u05D1 cd", false);
    EXPECT_EQ(info.getBidiClass(0), U_LEFT_TO_RIGHT);
    EXPECT_EQ(info.getBidiClass(2), U_WHITE_SPACE_NEUTRAL);
    EXPECT_EQ(info.getBidiClass(3), U_RIGHT_TO_LEFT);
    resolveAll(m, info);
    // The Hebrew letters at 3 and 4 rise from 0 to 1. The spaces at 2 and 5 each stand between
    // opposite directions and so keep the paragraph level 0.
    EXPECT_EQ(levels(info), (std::vector<int32_t>{0, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(info.isOverridden(3));
}

TEST(DRBidiInfo, ContextAfterTheTextResolvesTrailingNeutrals)
{
    DRBidiManager m(0);
    DRBidiInfo alone(u"\u05D0\u05D1 ", false);
    resolveAll(m, alone);
    EXPECT_EQ(levels(alone), (std::vector<int32_t>{1, 1, 0}));

    // The space sits between two right-to-left letters once the following text is known.
    DRBidiInfo info(u"\u05D0\u05D1 ", false);
    // Level -1 marks context: it influences the neutrals before it, but its own two units keep -1.
    info.appendText(u"\u05D2x", -1, 0, false);
    resolveAll(m, info);
    EXPECT_EQ(levels(info), (std::vector<int32_t>{1, 1, 1, -1, -1}));

    // Context starting part-way into its text.
    DRBidiInfo part(u"\u05D0 ", false);
    // Offset 2 skips "ab", so the space is followed by a right-to-left letter and gets 1; the
    // count is 2 + 1 = 3.
    part.appendText(u"ab\u05D2", -1, 2, false);
    ASSERT_EQ(part.getCount(), 3);
    resolveAll(m, part);
    EXPECT_EQ(part.getLevel(1), 1);
}

TEST(DRBidiInfo, AppendedTextAtItsOwnLevel)
{
    DRBidiManager m(0);
    DRBidiInfo info(u"ab", false);
    // At level 1 the Latin "cd" rises to the even level 2, while "ef", with the override flag,
    // counts as right-to-left and stays at 1.
    info.appendText(u"cd", 1, 0, false);
    info.appendText(u"ef", 1, 0, true);
    resolveAll(m, info);
    EXPECT_EQ(levels(info), (std::vector<int32_t>{0, 0, 2, 2, 1, 1}));
    EXPECT_FALSE(info.isOverridden(2));
    EXPECT_TRUE(info.isOverridden(4));
}

TEST(DRBidiInfo, OverrideInForceAppliesToTheText)
{
    DRBidiManager m(0);
    enter(m, true, true);
    DRBidiInfo info(u"ab1", true);
    resolveAll(m, info);
    EXPECT_EQ(levels(info), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_TRUE(info.isOverridden(0));
    EXPECT_TRUE(info.isOverridden(2));

    DRBidiManager e(0);
    // The embedding opens level 2: the Latin letter stays there and the Hebrew one goes up to 3.
    enter(e, false, false);  // embed, no override
    DRBidiInfo embedded(u"a\u05D0", true);
    resolveAll(e, embedded);
    EXPECT_EQ(levels(embedded), (std::vector<int32_t>{2, 3}));
    EXPECT_FALSE(embedded.isOverridden(1));
}

TEST(DRBidiInfo, ControlsSurrogatesAndDeepNesting)
{
    DRBidiManager m(0);
    // The controls at 1 and 3 are flagged as removed but still occupy their index, so b is unit 2
    // and c is unit 4.
    DRBidiInfo info(u"a\u202Bb\u202Cc", false);
    resolveAll(m, info);
    EXPECT_EQ(info.getLevel(0), 0);
    EXPECT_EQ(info.getLevel(2), 2);  // L inside a right-to-left embedding
    EXPECT_EQ(info.getLevel(4), 0);
    EXPECT_TRUE(info.isRemoved(1));
    EXPECT_TRUE(info.isRemoved(3));

    // Both halves of a right-to-left supplementary letter (U+10800, Cypriot).
    DRBidiInfo supplementary(u"a\U00010800", false);
    ASSERT_EQ(supplementary.getCount(), 3);
    resolveAll(m, supplementary);
    EXPECT_EQ(levels(supplementary), (std::vector<int32_t>{0, 1, 1}));

    // Embeddings beyond the deepest level are counted, not pushed.
    UnicodeString deep;
    // Odd levels 1, 3, ... 125 take 63 embeddings and the other 137 overflow. The letter a,
    // left-to-right at 125, goes up to 126; the 200 closing controls then lead back to 0 for b.
    for (int i = 0; i < 200; ++i)
        deep.append(static_cast<UChar>(0x202B));
    deep.append(u"a");
    for (int i = 0; i < 200; ++i)
        deep.append(static_cast<UChar>(0x202C));
    deep.append(u"b");
    DRBidiInfo nested(deep, false);
    resolveAll(m, nested);
    EXPECT_EQ(nested.getLevel(200), 126);
    EXPECT_EQ(nested.getLevel(nested.getCount() - 1), 0);
}

TEST(DRBidiInfo, PhasesOutOfOrderDoNothing)
{
    DRBidiManager m(0);
    DRBidiInfo info(u"\u05D0\u05D1", true);
    // Run too early, these phases leave the levels at 0 and do not spoil the complete run that
    // follows.
    m.resolveImplicit(info);
    m.resolveWeak(info);
    EXPECT_EQ(levels(info), (std::vector<int32_t>{0, 0}));
    resolveAll(m, info);
    EXPECT_EQ(levels(info), (std::vector<int32_t>{1, 1}));
    resolveAll(m, info);  // a second run changes nothing
    EXPECT_EQ(levels(info), (std::vector<int32_t>{1, 1}));
    info.appendText(u"abc", -1);  // too late: ignored
    EXPECT_EQ(info.getCount(), 2);
}

}  // namespace
