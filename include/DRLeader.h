// What a renderer asks of a leader area.
#pragma once

#include "common/KvName.h"

namespace DroEngine {

class DRLeader {
public:
    virtual KvName getLeaderPattern() const = 0;
    virtual KvName getRuleStyle() const = 0;

protected:
    DRLeader() = default;
    // Copies nothing: the interface has no state.
    DRLeader(const DRLeader&) {}
    DRLeader& operator=(const DRLeader&) { return *this; }
    // Leader areas are freed through their count, never through this interface.
    virtual ~DRLeader() = default;
};

} // namespace DroEngine
