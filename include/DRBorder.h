// The border trait part of an area. It holds no values of its own: its getters read the
// border traits of the area it is part of, resolving table cells, collapsed table corners and
// sides suppressed at breaks. DRBorderInfo is a value snapshot of one side, with the
// precedence comparison of the collapsing border model.
#pragma once

#include <cstdint>
#include <utility>

#include "common/KvColor.h"
#include "common/KvLength.h"
#include "common/KvName.h"
#include "types/DRSide.h"

namespace DroEngine {

class DRBorder {
public:
    // Absolute corners of the area's border box.
    enum Corner : int32_t { TOP_LEFT = 0, TOP_RIGHT = 1, BOTTOM_LEFT = 2, BOTTOM_RIGHT = 3 };
    // 0 and 1 are the two diagonals whatever the writing mode; 2 and 3 follow the writing mode.
    enum DiagonalDirection : int32_t { DIAGONAL_0 = 0, DIAGONAL_1 = 1, DIAGONAL_2 = 2, DIAGONAL_3 = 3 };

    // One shadow of box-shadow. The empty record is all zeros, the default colour, not inset
    // and not valid.
    struct BoxShadow {
        bool inset = false;
        KvLength horizontalOffset{0.0f};
        KvLength verticalOffset{0.0f};
        KvLength blurRadius{0.0f};
        KvLength spread{0.0f};
        KvColor color;
        bool valid = false;
    };

    // How rounded corners meet the borders beside them; 0 for the plain join.
    virtual int32_t getRoundingBorderMode() const { return 0; }

    // Per side (relative or absolute): transparent for a side the table code overrides; the
    // cell's own record for table cells; else the side's trait (transparent, none when unset).
    KvColor getBorderColor(DroCommon::DRSide side) const;
    KvName getBorderStyle(DroCommon::DRSide side) const;
    KvLength getBorderWidth(DroCommon::DRSide side) const;
    // The corner's radii (horizontal, vertical), (0, 0) when it is not rounded; a non-zero
    // adjustment is added to each non-zero radius, which then stays at 0 or more. Always true.
    bool getBorderRadius(Corner corner, std::pair<KvLength, KvLength>& size, KvLength adjustment) const;
    // The index-th (0-based) shadow of box-shadow; the empty record when there is none.
    BoxShadow getBoxShadow(int32_t index) const;
    // Without special borders: the default colour, none and 0.
    KvColor getDiagonalBorderColor(DiagonalDirection direction) const;
    KvName getDiagonalBorderStyle(DiagonalDirection direction) const;
    KvLength getDiagonalBorderWidth(DiagonalDirection direction) const;
    // The direction reads the reverse-diagonal traits.
    bool isReverseDiagonalDirection(DiagonalDirection direction) const;

    // The collapsing-model comparison: 1 when border 1 wins, -1 when border 2 wins, 0 for a tie.
    // hidden wins and none loses whatever the widths; then the wider; then the style's rank.
    static int32_t compareBorderPrecedenceByWidthStyle(KvLength width1, KvName style1, KvLength width2,
                                                       KvName style2);
    // hidden 19 down to wave 1; none and unknown styles 0.
    static int32_t getBorderPrecedenceByStyle(KvName style);
    // Which table object's border wins a tie: the cell 8 down to the table 1; others 0.
    static int32_t getBorderPrecedenceByFOName(KvName foName);

protected:
    DRBorder() = default;
    DRBorder(const DRBorder&) = default;
    DRBorder& operator=(const DRBorder&) = default;
    // Never deleted through this part: areas are freed through their count.
    ~DRBorder() = default;
};

// A snapshot of one border side. A side is visible when its colour is not transparent, its
// width exceeds the layout tolerance and its style is neither none nor hidden; an invisible
// side is kept with width 0.
class DRBorderInfo {
public:
    DRBorderInfo() = default;
    // A null border gives the default record.
    DRBorderInfo(const DRBorder* border, DroCommon::DRSide side);

    int32_t comparePrecedence(const DRBorderInfo& other) const
    {
        return DRBorder::compareBorderPrecedenceByWidthStyle(m_width, m_style, other.m_width, other.m_style);
    }
    // With visibleOnly, an invisible side answers 0, none and transparent.
    KvLength getWidth(bool visibleOnly = false) const;
    KvName getStyle(bool visibleOnly = false) const;
    KvColor getColor(bool visibleOnly = false) const;
    bool isVisible() const noexcept { return m_visible; }

private:
    KvLength m_width{0.0f};
    KvName m_style;
    KvColor m_color;
    bool m_visible = false;
};

} // namespace DroEngine
