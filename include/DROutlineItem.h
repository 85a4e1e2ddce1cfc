// The bookmark trait part of an area; its getters read the bookmark traits of the area it is part of.
#pragma once

#include <cstdint>

#include "common/KvColor.h"
#include "common/KvName.h"
#include "common/KvObject.h"

namespace DroEngine {

class DROutlineItem {
public:
    // outline-title as text; outline-level as an integer (0 when absent).
    UnicodeString getTitle() const;
    UnicodeString getGroup() const;
    int32_t getLevel() const;
    // True unless outline-expand is false.
    bool getExpand() const;
    KvColor getColor() const;
    KvName getFontStyle() const;
    KvName getFontWeight() const;
    KvName getInternalDestination() const;
    // Normalised as a link's external destination.
    UnicodeString getExternalDestination() const;
    KvName getActionType() const;
    // The rule of DRLink::getNewWindow.
    KvName getNewWindow() const;

protected:
    DROutlineItem() = default;
    ~DROutlineItem() = default;

    uint8_t m_bookmarkState = 0;
};

} // namespace DroEngine
