/*
 * Checks how sides and property names change between the absolute form (top, left) and the form
 * relative to the writing mode (before, start). One table gives the expected sides for each of the
 * eight modes and is itself first checked against the mode keywords. The tests then convert sides
 * and names in both directions, so a mistake in one direction shows up as a failed return. The
 * last test covers building a property name from a side and a base name.
 */
#include "types/DRSide.h"

#include <gtest/gtest.h>

#include <string>

#include "common/KvNameEnum.h"

using DroCommon::DRSide;

namespace {

// The same eight modes as in kModeCases, listed by constant. A mode added to one belongs in the
// other too.
const KvWritingMode kAllModes[] = {
    KvWritingMode::LR_TB, KvWritingMode::RL_TB, KvWritingMode::TB_RL, KvWritingMode::BT_RL,
    KvWritingMode::LR_BT, KvWritingMode::RL_BT, KvWritingMode::TB_LR, KvWritingMode::BT_LR,
};

// Where before, after, start and end lie in each writing mode, found by the mode's keyword.
// The keyword names the inline-progression direction, then the block-progression direction
// (XSL 1.1, 7.29.7): in tb-rl lines run top to bottom and stack from right to left, so start
// is the top and before the right.
struct ModeCase {
    const char* keyword;
    DRSide::Value before, after, start, end;
};
const ModeCase kModeCases[] = {
    {"lr-tb", DRSide::TOP, DRSide::BOTTOM, DRSide::LEFT, DRSide::RIGHT},  // Latin, Greek
    {"rl-tb", DRSide::TOP, DRSide::BOTTOM, DRSide::RIGHT, DRSide::LEFT},  // Arabic, Hebrew
    {"tb-rl", DRSide::RIGHT, DRSide::LEFT, DRSide::TOP, DRSide::BOTTOM},  // vertical Japanese
    {"tb-lr", DRSide::LEFT, DRSide::RIGHT, DRSide::TOP, DRSide::BOTTOM},  // Mongolian
    {"bt-rl", DRSide::RIGHT, DRSide::LEFT, DRSide::BOTTOM, DRSide::TOP},
    {"bt-lr", DRSide::LEFT, DRSide::RIGHT, DRSide::BOTTOM, DRSide::TOP},
    {"lr-bt", DRSide::BOTTOM, DRSide::TOP, DRSide::LEFT, DRSide::RIGHT},
    {"rl-bt", DRSide::BOTTOM, DRSide::TOP, DRSide::RIGHT, DRSide::LEFT},
};

// The side a direction letter starts from: l(eft), r(ight), t(op), b(ottom).
DRSide::Value sideOfLetter(char c)
{
    // Anything other than l, r or t counts as bottom, so a mistyped letter is not noticed here.
    // Call it only with letters from a mode keyword.
    switch (c) {
    case 'l': return DRSide::LEFT;
    case 'r': return DRSide::RIGHT;
    case 't': return DRSide::TOP;
    default: return DRSide::BOTTOM;
    }
}

// Guards the expected data itself, so that a slip in the table is not blamed on DRSide. The
// letters at 0 and 1 give start and end, those at 3 and 4 before and after, and 2 is the hyphen.
// For tb-rl they read t, b, r, l: start top, end bottom, before right, after left.
TEST(DRSideTest, TheCasesReadAsTheirKeywords)
{
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.keyword);
        const std::string k = c.keyword;
        EXPECT_EQ(c.start, sideOfLetter(k[0]));
        EXPECT_EQ(c.end, sideOfLetter(k[1]));
        EXPECT_EQ(c.before, sideOfLetter(k[3]));
        EXPECT_EQ(c.after, sideOfLetter(k[4]));
    }
}

TEST(DRSideTest, SidesUnderEveryWritingMode)
{
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.keyword);
        bool known = false;
        // An unknown keyword is signalled through the flag, so it is checked before the mode is
        // used.
        const KvWritingMode wm = KvWritingMode::fromName(KvName(UnicodeString::fromUTF8(c.keyword)), &known);
        ASSERT_TRUE(known);
        // The order before, after, start, end must match the values 0 to 3 of DRSide, because the
        // loop casts its index to a side.
        const DRSide::Value absolute[4] = {c.before, c.after, c.start, c.end};
        for (int r = 0; r < 4; ++r) {
            const DRSide rel = static_cast<DRSide::Value>(r);
            EXPECT_EQ(rel.toAbsolute(wm), absolute[r]);
            EXPECT_EQ(DRSide(absolute[r]).toRelative(wm), rel);
            // With a mode, an absolute side yields the index of the relative side it stands for:
            // in tb-rl the right side gives 0, the index of before. Without a mode only relative
            // sides have an index and absolute ones give -1, as the last two checks show.
            EXPECT_EQ(DRSide(absolute[r]).getIndex(wm), r);
            EXPECT_EQ(rel.getIndex(), r);
            EXPECT_EQ(DRSide(absolute[r]).getIndex(), -1);
        }
        // Before and after bound the block progression: top and bottom in lr-tb, left and
        // right in tb-rl.
        const bool horizontalLines = c.start == DRSide::LEFT || c.start == DRSide::RIGHT;
        EXPECT_EQ(wm.isVerticalText(), !horizontalLines);
        // Vertical here means lying on the vertical axis, as top and bottom do. Before and after
        // are therefore vertical when lines run horizontally, while isVerticalText on the mode is
        // then false.
        EXPECT_EQ(DRSide(DRSide::BEFORE).isVertical(wm), horizontalLines);
        EXPECT_EQ(DRSide(DRSide::AFTER).isVertical(wm), horizontalLines);
        EXPECT_EQ(DRSide(DRSide::START).isHorizontal(wm), horizontalLines);
        EXPECT_EQ(DRSide(DRSide::END).isHorizontal(wm), horizontalLines);
        EXPECT_EQ(DRSide(DRSide::START).isVertical(wm), !horizontalLines);
        // Sides that no writing mode moves.
        for (DRSide other : {DRSide(DRSide::INSIDE), DRSide(DRSide::OUTSIDE), DRSide()}) {
            EXPECT_EQ(other.toAbsolute(wm), other);
            EXPECT_EQ(other.toRelative(wm), other);
            EXPECT_EQ(other.getIndex(wm), -1);
        }
    }
    // The short keywords stand for their full modes.
    EXPECT_EQ(DRSide(DRSide::START).toAbsolute(KvWritingMode::fromName(KvName(KN_rl))), DRSide::RIGHT);
    // The short tb means tb-rl and not tb-lr, otherwise before would be on the left.
    EXPECT_EQ(DRSide(DRSide::BEFORE).toAbsolute(KvWritingMode::fromName(KvName(KN_tb))), DRSide::RIGHT);
    // Without a mode the axis of a relative side is not known, so the answer is false; top and
    // left need no mode.
    EXPECT_FALSE(DRSide(DRSide::BEFORE).isVertical());
    EXPECT_TRUE(DRSide(DRSide::TOP).isVertical());
    EXPECT_TRUE(DRSide(DRSide::LEFT).isHorizontal());
}

TEST(DRSideTest, SideKeywords)
{
    // Listed in the order of the side values, 0 for before up to 9 for outside. The loop uses the
    // index as the expected value, so the array has to follow the enum if that changes.
    const KvNameEnum names[] = {KN_before, KN_after, KN_start, KN_end, KN_top,
                                KN_bottom, KN_left, KN_right, KN_inside, KN_outside};
    for (int s = 0; s < 10; ++s) {
        const DRSide side{KvName(names[s])};
        EXPECT_EQ(side.getValue(), s);
        EXPECT_EQ(side.getName(), KvName(names[s]));
    }
    // A name that is not a side gives the default side, whose own name is null.
    EXPECT_EQ(DRSide(KvName(KN_width)), DRSide());
    EXPECT_TRUE(DRSide().getName().isNull());
}

// Each row is checked in both directions, so within its mode the two names must be each other's
// only counterpart.
struct NameCase {
    KvNameEnum absolute;
    KvWritingMode wm;
    KvNameEnum relative;
};

TEST(DRSideTest, AbsoluteAndRelativeNames)
{
    // Margins become spaces, so margin-top in lr-tb is space-before. Width and height depend on
    // the direction of the lines: in tb-rl lines run downwards and stack sideways, so width is the
    // block-progression dimension and height the inline one.
    const NameCase cases[] = {
        {KN_margin_top, KvWritingMode::LR_TB, KN_space_before},
        {KN_margin_left, KvWritingMode::RL_TB, KN_space_end},
        {KN_border_left_width, KvWritingMode::TB_RL, KN_border_after_width},
        {KN_width, KvWritingMode::TB_RL, KN_block_progression_dimension},
        {KN_width, KvWritingMode::LR_TB, KN_inline_progression_dimension},
        {KN_height, KvWritingMode::TB_RL, KN_inline_progression_dimension},
        {KN_margin_right, KvWritingMode::TB_RL, KN_space_before},
        {KN_margin_bottom, KvWritingMode::LR_BT, KN_space_before},
        {KN_padding_right, KvWritingMode::RL_TB, KN_padding_start},
        {KN_padding_top, KvWritingMode::TB_LR, KN_padding_start},
        {KN_border_top_color, KvWritingMode::BT_RL, KN_border_end_color},
        {KN_border_bottom_style, KvWritingMode::LR_TB, KN_border_after_style},
        {KN_border_right, KvWritingMode::TB_LR, KN_border_after},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << KvName(c.absolute).getCode() << " in mode " << int(c.wm.getCode()));
        EXPECT_EQ(DRSide::toRelativeName(c.absolute, c.wm), KvName(c.relative));
        EXPECT_EQ(DRSide::toAbsoluteName(c.relative, c.wm), KvName(c.absolute));
    }
}

TEST(DRSideTest, NamesRoundTripInEveryMode)
{
    const KvNameEnum absolutes[] = {
        KN_margin_top, KN_margin_bottom, KN_margin_left, KN_margin_right, KN_padding_left,
        KN_border_bottom_width, KN_border_right_color, KN_border_top_style, KN_border_left,
        KN_width, KN_height,
    };
    // Eleven names in eight modes make 88 round trips. A null name in between stops the test, as
    // there would be nothing to convert back.
    for (const KvWritingMode wm : kAllModes) {
        for (KvNameEnum a : absolutes) {
            const KvName relative = DRSide::toRelativeName(a, wm);
            ASSERT_FALSE(relative.isNull());
            EXPECT_EQ(DRSide::toAbsoluteName(relative, wm), KvName(a));
        }
    }
}

TEST(DRSideTest, NamesWithoutCounterpart)
{
    const KvWritingMode wm(KvWritingMode::LR_TB);
    // There is no relative name for a property without a side, one that is already relative, a
    // shorthand for all four sides, or null. The list below does the same for the way back, where
    // a name that is already absolute has no result either.
    for (KvNameEnum n : {KN_letter_spacing, KN_space_before, KN_border_width, KN_start_indent, KN_NULL})
        EXPECT_TRUE(DRSide::toRelativeName(n, wm).isNull()) << KvName(n).getCode();
    for (KvNameEnum n : {KN_margin_top, KN_letter_spacing, KN_border_width, KN_NULL})
        EXPECT_TRUE(DRSide::toAbsoluteName(n, wm).isNull()) << KvName(n).getCode();
}

TEST(DRSideTest, ConcatName)
{
    // The place of the side depends on the base name. With border it goes right after that word,
    // giving border-end-width; with padding, margin and space it goes last; with position, indent
    // and intrusion-adjustment it goes first, giving top-position.
    EXPECT_EQ(DRSide::concatName(DRSide::END, KN_border_width), KvName(KN_border_end_width));
    EXPECT_EQ(DRSide::concatName(DRSide::LEFT, KN_border_width), KvName(KN_border_left_width));
    EXPECT_EQ(DRSide::concatName(DRSide::BEFORE, KN_border_precedence), KvName(KN_border_before_precedence));
    EXPECT_EQ(DRSide::concatName(DRSide::TOP, KN_border_color), KvName(KN_border_top_color));
    EXPECT_EQ(DRSide::concatName(DRSide::AFTER, KN_border), KvName(KN_border_after));
    EXPECT_EQ(DRSide::concatName(DRSide::START, KN_padding), KvName(KN_padding_start));
    EXPECT_EQ(DRSide::concatName(DRSide::RIGHT, KN_margin), KvName(KN_margin_right));
    EXPECT_EQ(DRSide::concatName(DRSide::BEFORE, KN_space), KvName(KN_space_before));
    EXPECT_EQ(DRSide::concatName(DRSide::TOP, KN_position), KvName(KN_top_position));
    EXPECT_EQ(DRSide::concatName(DRSide::START, KN_indent), KvName(KN_start_indent));
    EXPECT_EQ(DRSide::concatName(DRSide::END, KN_intrusion_adjustment), KvName(KN_end_intrusion_adjustment));
    // Names the engine does not know statically are interned the same way.
    EXPECT_EQ(DRSide::concatName(DRSide::BEFORE, KN_margin).toString(), UnicodeString(u"margin-before"));
    EXPECT_EQ(DRSide::concatName(DRSide::START, KvName("border-foo")).toString(), UnicodeString(u"border-start-foo"));
    EXPECT_EQ(DRSide::concatName(DRSide::LEFT, KvName("widget")).toString(), UnicodeString(u"widget-left"));
    // If either the side or the name is missing, the result is null and not half a name.
    EXPECT_TRUE(DRSide::concatName(DRSide(), KN_padding).isNull());
    EXPECT_TRUE(DRSide::concatName(DRSide::TOP, KvName()).isNull());
}

} // namespace
