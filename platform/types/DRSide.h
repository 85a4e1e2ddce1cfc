// Sides of a box: the relative sides before, after, start and end, the absolute sides top,
// bottom, left and right, and inside and outside (which depend on the page, not on the
// writing mode), with their mapping under a writing mode (XSL 1.1, 5.3 and 7.29.7).
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvWritingMode.h"

namespace DroCommon {

class DRSide {
public:
    // The relative sides come first, in the order of their indices.
    enum Value : uint8_t {
        BEFORE = 0,
        AFTER = 1,
        START = 2,
        END = 3,
        TOP = 4,
        BOTTOM = 5,
        LEFT = 6,
        RIGHT = 7,
        INSIDE = 8,
        OUTSIDE = 9,
        NONE = 10,
    };

    constexpr DRSide() noexcept = default;
    constexpr DRSide(Value value) noexcept : m_value(value) {}
    // The side of a keyword (before, after, start, end, top, bottom, left, right, inside,
    // outside); NONE for any other name.
    explicit DRSide(KvName name) noexcept;

    constexpr Value getValue() const noexcept { return m_value; }
    constexpr operator Value() const noexcept { return m_value; }
    // The keyword of the side; the null name for NONE.
    KvName getName() const noexcept;

    constexpr bool isRelative() const noexcept { return m_value <= END; }
    constexpr bool isAbsolute() const noexcept { return m_value >= TOP && m_value <= RIGHT; }

    // The absolute side a relative side lies on under the writing mode; other sides are
    // returned unchanged.
    DRSide toAbsolute(KvWritingMode wm) const noexcept;
    // The relative side an absolute side is under the writing mode; other sides are returned
    // unchanged.
    DRSide toRelative(KvWritingMode wm) const noexcept;

    // 0 before, 1 after, 2 start, 3 end; -1 for any other side.
    constexpr int32_t getIndex() const noexcept { return isRelative() ? static_cast<int32_t>(m_value) : -1; }
    // The same after turning an absolute side into a relative one under the writing mode.
    int32_t getIndex(KvWritingMode wm) const noexcept { return toRelative(wm).getIndex(); }

    // The sides met along the vertical axis, top and bottom (which bound a box's height), and
    // along the horizontal axis, left and right. A relative side is neither unless a writing
    // mode places it.
    constexpr bool isVertical() const noexcept { return m_value == TOP || m_value == BOTTOM; }
    constexpr bool isHorizontal() const noexcept { return m_value == LEFT || m_value == RIGHT; }
    bool isVertical(KvWritingMode wm) const noexcept { return toAbsolute(wm).isVertical(); }
    bool isHorizontal(KvWritingMode wm) const noexcept { return toAbsolute(wm).isHorizontal(); }

    // The relative property that an absolute one stands for under the writing mode:
    // margin-<side> gives space-<side>, padding-, border-<side>, border-<side>-color, -style and
    // -width their relative forms, width and height the inline- or block-progression-dimension.
    // The null name for every other name.
    static KvName toRelativeName(KvName absoluteName, KvWritingMode wm) noexcept;
    // The inverse: the absolute property a relative one lies on under the writing mode
    // (space-before gives margin-top in lr-tb); the null name for every other name.
    static KvName toAbsoluteName(KvName relativeName, KvWritingMode wm) noexcept;
    // The side-specific name of a family: border-width and the end side give border-end-width
    // (every border-* family takes the side after "border-"); position, offset, indent and
    // intrusion-adjustment take the side in front (top-position, start-indent); any other
    // family takes it at the end (padding-start, margin-left). The null name for NONE or a
    // null family.
    static KvName concatName(DRSide side, KvName family);

    friend constexpr bool operator==(DRSide a, DRSide b) noexcept { return a.m_value == b.m_value; }
    friend constexpr bool operator==(DRSide a, Value b) noexcept { return a.m_value == b; }

private:
    Value m_value = NONE;
};

} // namespace DroCommon
