// The border trait part of an area. It holds no values of its own: its getters read the
// border traits of the area it is part of.
#pragma once

#include <cstdint>

namespace DroEngine {

class DRBorder {
public:
    // How rounded corners meet the borders beside them; 0 for the plain join.
    virtual int32_t getRoundingBorderMode() const { return 0; }

protected:
    DRBorder() = default;
    DRBorder(const DRBorder&) = default;
    DRBorder& operator=(const DRBorder&) = default;
    // Never deleted through this part: areas are freed through their count.
    ~DRBorder() = default;
};

} // namespace DroEngine
