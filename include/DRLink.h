// The link trait part of an area; its getters read the link traits of the area it is part of.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvObject.h"

namespace DroEngine {

class DRLink {
public:
    KvName getInternalDestination() const;
    // external-destination, normalised as below.
    UnicodeString getExternalDestination() const;
    // A URI as a renderer opens it: the local path of a file URI, the normalised text of any
    // other URI, and a text without scheme unchanged.
    static UnicodeString getExternalDestination(const UnicodeString& text);
    KvName getActionType() const;
    // true for show-destination new, false for replace, else the extension new-window trait.
    KvName getNewWindow() const;

protected:
    DRLink() = default;
    ~DRLink() = default;

    uint8_t m_linkState = 0;
};

} // namespace DroEngine
