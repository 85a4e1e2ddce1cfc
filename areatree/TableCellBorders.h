// The per-side border record of a table cell after border resolution: what the cell's border
// getters answer in place of its traits. Sides are indexed 0 before, 1 after, 2 start, 3 end.
#pragma once

#include <cstdint>

#include "common/KvColor.h"
#include "common/KvLength.h"
#include "common/KvName.h"

namespace DroEngine {

class TableCellBorders {
public:
    struct Side {
        KvName style;
        KvColor color;
        KvLength width{0.0f};
        KvLength padding = KvLength::autoLength(); // NaN until set
        // The table code draws this side itself; the cell's own border is transparent.
        bool overridden = false;
    };

    const Side& side(int32_t index) const noexcept { return m_sides[index & 3]; }
    Side& side(int32_t index) noexcept { return m_sides[index & 3]; }

    // One side, or all four with side -1.
    void setBorder(int32_t side, KvName style, KvLength width, KvColor color) noexcept
    {
        forSides(side, [&](Side& s) {
            s.style = style;
            s.width = width;
            s.color = color;
        });
    }
    void setPadding(int32_t side, KvLength padding) noexcept
    {
        forSides(side, [&](Side& s) { s.padding = padding; });
    }
    void setWidth(int32_t side, KvLength width) noexcept { forSides(side, [&](Side& s) { s.width = width; }); }
    void setOverridden(int32_t side, bool overridden) noexcept
    {
        forSides(side, [&](Side& s) { s.overridden = overridden; });
    }

private:
    template <class F>
    void forSides(int32_t side, F f) noexcept
    {
        if (side < 0) {
            for (Side& s : m_sides)
                f(s);
        } else if (side < 4) {
            f(m_sides[side]);
        }
    }

    Side m_sides[4];
};

} // namespace DroEngine
