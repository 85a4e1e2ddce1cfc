/*
 * Turns writing-mode keywords into the 3-bit code and back, and reads the progression and shift
 * directions off its bits. getName() undoes fromName() for the direction pairs, while a short form
 * such as rl comes back as rl-tb.
 */
#include "common/KvWritingMode.h"

#include "common/KvNameEnum.h"

namespace {

// Indexed by the code, so the order must follow the enum: entry 6 is tb-lr.
constexpr KvNameEnum kModeNames[8] = {
    KN_lr_tb, KN_rl_tb, KN_tb_rl, KN_bt_rl, KN_lr_bt, KN_rl_bt, KN_tb_lr, KN_bt_lr,
};

} // namespace

KvWritingMode KvWritingMode::fromName(KvName name, bool* known) noexcept
{
    if (known)
        *known = true;
    for (uint32_t code = 0; code < 8; ++code) {
        if (name == kModeNames[code])
            return KvWritingMode(code);
    }
    if (name == KN_lr)
        return KvWritingMode(LR_TB);
    if (name == KN_rl)
        return KvWritingMode(RL_TB);
    if (name == KN_tb)
        return KvWritingMode(TB_RL);
    if (known)
        *known = false;
    return KvWritingMode(LR_TB);
}

KvName KvWritingMode::getName() const noexcept
{
    return kModeNames[m_code];
}

bool KvWritingMode::isPerpendicularTo(KvWritingMode other, int32_t referenceOrientation) const noexcept
{
    // The second remainder makes negative angles positive: -90 gives 270, which turns the axes.
    const int32_t o = ((referenceOrientation % 360) + 360) % 360;
    const bool turned = o == 90 || o == 270;
    // Two differences cancel out: lr-tb against tb-rl turned by 90 is not perpendicular.
    return (isVerticalText() != other.isVerticalText()) != turned;
}

KvName KvWritingMode::getBlockProgressionDirection() const noexcept
{
    if (isVerticalText())
        return isBlockReversed() ? KN_lr : KN_rl;
    return isBlockReversed() ? KN_bt : KN_tb;
}

KvName KvWritingMode::getInlineProgressionDirection() const noexcept
{
    if (isVerticalText())
        return isRtlOrBtt() ? KN_bt : KN_tb;
    return isRtlOrBtt() ? KN_rl : KN_lr;
}

KvName KvWritingMode::getShiftDirection() const noexcept
{
    if (!isVerticalText())
        return KN_bt;
    return isBlockReversed() ? KN_rl : KN_lr;
}
