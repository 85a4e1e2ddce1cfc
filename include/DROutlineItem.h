// The bookmark trait part of an area; its getters read the bookmark traits of the area it is part of.
#pragma once

#include <cstdint>

#include "common/KvObject.h"

namespace DroEngine {

class DROutlineItem {
public:
    // outline-title as text; outline-level as an integer (0 when absent).
    UnicodeString getTitle() const;
    int32_t getLevel() const;

protected:
    DROutlineItem() = default;
    ~DROutlineItem() = default;

    uint8_t m_bookmarkState = 0;
};

} // namespace DroEngine
