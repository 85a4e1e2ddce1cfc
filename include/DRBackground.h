// The background trait part of an area; its getters read the background traits of the area it
// is part of.
#pragma once

#include <cstdint>

namespace DroEngine {

class DRBackground {
protected:
    DRBackground() = default;
    ~DRBackground() = default;

    uint8_t m_backgroundState = 1;
};

} // namespace DroEngine
