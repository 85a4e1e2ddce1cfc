/*
 * Checks a writing-mode value type against a table and against hand-picked cases. A table row
 * holds a mode's name, its code and the directions expected from it, and one loop looks up each
 * row by name and asks the result for the rest. The other tests cover what the table leaves out:
 * short and unknown names, codes with extra bits, and whether two modes run at right angles once a
 * rotation is added.
 */
#include "common/KvWritingMode.h"

#include <gtest/gtest.h>

#include "common/KvNameEnum.h"

namespace {

struct ModeCase {
    KvNameEnum name;
    uint8_t code;
    bool vertical;
    bool rtl;
    bool rtlOrBtt;
    KvNameEnum inlineDirection;
    KvNameEnum blockDirection;
    KvNameEnum shiftDirection;
};

// The directions XSL 1.1 gives each writing mode (7.29.7 and A.1).
const ModeCase kModes[] = {
    {KN_lr_tb, KvWritingMode::LR_TB, false, false, false, KN_lr, KN_tb, KN_bt},
    {KN_rl_tb, KvWritingMode::RL_TB, false, true, true, KN_rl, KN_tb, KN_bt},
    {KN_tb_rl, KvWritingMode::TB_RL, true, false, false, KN_tb, KN_rl, KN_lr},
    {KN_bt_rl, KvWritingMode::BT_RL, true, false, true, KN_bt, KN_rl, KN_lr},
    {KN_lr_bt, KvWritingMode::LR_BT, false, false, false, KN_lr, KN_bt, KN_bt},
    {KN_rl_bt, KvWritingMode::RL_BT, false, true, true, KN_rl, KN_bt, KN_bt},
    {KN_tb_lr, KvWritingMode::TB_LR, true, false, false, KN_tb, KN_lr, KN_rl},
    {KN_bt_lr, KvWritingMode::BT_LR, true, false, true, KN_bt, KN_lr, KN_rl},
};

TEST(KvWritingModeTest, DirectionsOfEveryMode)
{
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(KvName(m.name).getCode());
        bool known = false;
        const KvWritingMode wm = KvWritingMode::fromName(m.name, &known);
        EXPECT_TRUE(known);
        EXPECT_EQ(wm.getCode(), m.code);
        EXPECT_EQ(wm.getName(), KvName(m.name));
        EXPECT_EQ(wm.isVerticalText(), m.vertical);
        EXPECT_EQ(wm.isRTL(), m.rtl);
        EXPECT_EQ(wm.isRtlOrBtt(), m.rtlOrBtt);
        // The code bits other parts of the engine read directly: 2 vertical, odd reversed.
        EXPECT_EQ((wm.getCode() & 2) != 0, m.vertical);
        EXPECT_EQ((wm.getCode() & 1) != 0, m.rtlOrBtt);
        EXPECT_EQ(wm.getInlineProgressionDirection(), KvName(m.inlineDirection));
        EXPECT_EQ(wm.getBlockProgressionDirection(), KvName(m.blockDirection));
        // In the vertical modes the shift runs against the block direction, but in the horizontal
        // ones it is bt even where the blocks run bt too, so it cannot be had by reversing the
        // block direction.
        EXPECT_EQ(wm.getShiftDirection(), KvName(m.shiftDirection));
    }
}

TEST(KvWritingModeTest, ShortFormsAndUnknownNames)
{
    EXPECT_EQ(KvWritingMode::fromName(KN_lr), KvWritingMode(KvWritingMode::LR_TB));
    EXPECT_EQ(KvWritingMode::fromName(KN_rl), KvWritingMode(KvWritingMode::RL_TB));
    EXPECT_EQ(KvWritingMode::fromName(KN_tb), KvWritingMode(KvWritingMode::TB_RL));
    EXPECT_EQ(KvWritingMode::fromName(KN_tb).getName(), KvName(KN_tb_rl));

    // Starts as true, so the false checked below must have been written by the call.
    bool known = true;
    EXPECT_EQ(KvWritingMode::fromName(KN_bt, &known), KvWritingMode(KvWritingMode::LR_TB));
    EXPECT_FALSE(known);
    known = true;
    EXPECT_EQ(KvWritingMode::fromName(KvName(), &known), KvWritingMode());
    EXPECT_FALSE(known);
    // Only the low three bits of a code count, as in an area's flag word.
    EXPECT_EQ(KvWritingMode(0x0Au).getCode(), KvWritingMode::TB_RL);
}

TEST(KvWritingModeTest, PerpendicularAxes)
{
    const KvWritingMode lrtb(KvWritingMode::LR_TB);
    const KvWritingMode rltb(KvWritingMode::RL_TB);
    const KvWritingMode tbrl(KvWritingMode::TB_RL);
    EXPECT_FALSE(lrtb.isPerpendicularTo(rltb));
    EXPECT_TRUE(lrtb.isPerpendicularTo(tbrl));
    // A quarter turn swaps the axes: two horizontal modes become perpendicular at 90 or -90, a
    // horizontal and a vertical one become parallel at 270, and half or full turns change nothing.
    EXPECT_TRUE(lrtb.isPerpendicularTo(lrtb, 90));
    EXPECT_TRUE(lrtb.isPerpendicularTo(rltb, -90));
    EXPECT_FALSE(lrtb.isPerpendicularTo(tbrl, 270));
    EXPECT_FALSE(lrtb.isPerpendicularTo(lrtb, 180));
    EXPECT_FALSE(tbrl.isPerpendicularTo(tbrl, 360));
}

} // namespace
