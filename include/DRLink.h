// The link trait part of an area; its getters read the link traits of the area it is part of.
#pragma once

#include <cstdint>

namespace DroEngine {

class DRLink {
protected:
    DRLink() = default;
    ~DRLink() = default;

    uint8_t m_linkState = 0;
};

} // namespace DroEngine
