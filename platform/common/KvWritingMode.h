// Writing modes of XSL 1.1 as a 3-bit code.
#pragma once

#include <cstdint>

#include "common/KvName.h"

// The code packs the two progression directions:
//   value 1: the inline progression runs backwards (right-to-left, or bottom-to-top when vertical);
//   value 2: vertical writing (the inline progression runs along the vertical axis);
//   value 4: the block progression runs backwards (bottom-to-top, or left-to-right when vertical).
// So the four modes the engine formats, lr-tb, rl-tb, tb-rl and bt-rl, fit in the low two bits,
// which is all an FO keeps of its writing mode.
class KvWritingMode {
public:
    enum Code : uint8_t {
        LR_TB = 0,
        RL_TB = 1,
        TB_RL = 2,
        BT_RL = 3,
        LR_BT = 4,
        RL_BT = 5,
        TB_LR = 6,
        BT_LR = 7,
    };

    constexpr KvWritingMode() noexcept = default;
    // Only the low three bits of the code count.
    constexpr KvWritingMode(uint32_t code) noexcept : m_code(static_cast<uint8_t>(code & 7u)) {}

    // The writing mode of a keyword: the eight direction pairs and the short forms lr, rl and
    // tb (lr-tb, rl-tb, tb-rl). Any other name gives lr-tb and clears *known when given.
    static KvWritingMode fromName(KvName name, bool* known = nullptr) noexcept;
    // The keyword of the mode, always a direction pair (lr-tb, not lr).
    KvName getName() const noexcept;

    constexpr uint8_t getCode() const noexcept { return m_code; }
    constexpr bool isVerticalText() const noexcept { return (m_code & 2u) != 0; }
    // Horizontal writing whose inline progression runs right-to-left.
    constexpr bool isRTL() const noexcept { return (m_code & 3u) == 1u; }
    // The inline progression runs right-to-left or bottom-to-top.
    constexpr bool isRtlOrBtt() const noexcept { return (m_code & 1u) != 0; }
    // The block progression runs against its usual way (bottom-to-top, or left-to-right).
    constexpr bool isBlockReversed() const noexcept { return (m_code & 4u) != 0; }

    // Whether the axes of this mode are turned against those of other, which is rotated by
    // referenceOrientation degrees (any multiple of 90; 90 and 270, and their equivalents,
    // turn the axes).
    bool isPerpendicularTo(KvWritingMode other, int32_t referenceOrientation = 0) const noexcept;

    // The progression directions as the XSL trait values tb, bt, lr or rl.
    KvName getBlockProgressionDirection() const noexcept;
    KvName getInlineProgressionDirection() const noexcept;
    // The direction in which baseline shifts move upwards (superscripts): bt for every
    // horizontal mode, against the block progression for vertical ones.
    KvName getShiftDirection() const noexcept;

    friend constexpr bool operator==(KvWritingMode a, KvWritingMode b) noexcept { return a.m_code == b.m_code; }

private:
    uint8_t m_code = LR_TB;
};
