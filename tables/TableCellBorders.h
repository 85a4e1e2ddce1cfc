// The border and padding of each relative side of a table cell. A cell keeps the values it
// specifies; its cell area starts from a copy and changes it as collapsed borders, breaks and
// row finishing decide, and answers border and padding queries from it, not from its traits.
#pragma once

#include <array>
#include <cstdint>

#include "common/KvColor.h"
#include "common/KvLength.h"
#include "common/KvName.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

class TableCellBorders {
public:
    // Sides in the index order of DRSide: before, after, start, end. -1 selects all four.
    static constexpr int32_t kAllSides = -1;
    static constexpr int32_t kSideCount = 4;

    TableCellBorders() { style.fill(KvName(KN_none)); }

    // No setter checks its value: negative, unset or transparent values are stored as given.
    void setBorder(int32_t side, KvName s, const KvColor& c, KvLength w)
    {
        forSides(side, [&](int32_t i) {
            style[i] = s;
            color[i] = c;
            width[i] = w;
        });
    }
    void setStyle(int32_t side, KvName s) { forSides(side, [&](int32_t i) { style[i] = s; }); }
    void setColor(int32_t side, const KvColor& c) { forSides(side, [&](int32_t i) { color[i] = c; }); }
    void setWidth(int32_t side, KvLength w) { forSides(side, [&](int32_t i) { width[i] = w; }); }
    void setPadding(int32_t side, KvLength p) { forSides(side, [&](int32_t i) { padding[i] = p; }); }

    std::array<KvName, kSideCount> style;
    std::array<KvColor, kSideCount> color{};
    std::array<KvLength, kSideCount> width{};
    std::array<KvLength, kSideCount> padding{};
    // The side's border is drawn by a neighbour instead of this cell.
    std::array<uint8_t, kSideCount> overridden{};

    // The property (and trait) names of each side, in the index order above.
    struct SideNames {
        KvNameEnum style, color, width, padding;
    };
    static constexpr SideNames kSideNames[kSideCount] = {
        {KN_border_before_style, KN_border_before_color, KN_border_before_width, KN_padding_before},
        {KN_border_after_style, KN_border_after_color, KN_border_after_width, KN_padding_after},
        {KN_border_start_style, KN_border_start_color, KN_border_start_width, KN_padding_start},
        {KN_border_end_style, KN_border_end_color, KN_border_end_width, KN_padding_end},
    };

private:
    // A side index outside 0..3 other than -1 selects nothing.
    template <typename F>
    static void forSides(int32_t side, F&& set)
    {
        if (side == kAllSides) {
            for (int32_t i = 0; i < kSideCount; ++i)
                set(i);
        } else if (side >= 0 && side < kSideCount) {
            set(side);
        }
    }
};

} // namespace DroEngine
