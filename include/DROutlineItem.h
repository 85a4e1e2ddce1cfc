// The bookmark trait part of an area; its getters read the bookmark traits of the area it is part of.
#pragma once

#include <cstdint>

namespace DroEngine {

class DROutlineItem {
protected:
    DROutlineItem() = default;
    ~DROutlineItem() = default;

    uint8_t m_bookmarkState = 0;
};

} // namespace DroEngine
