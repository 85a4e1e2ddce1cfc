// What a container that fits its content to its viewport (condensing it) keeps across the
// re-formattings each attempt starts.
#pragma once

#include "DRLengthRange.h"

namespace DroEngine {

struct ContainerFitState {
    // Total line extent and natural content extent measured at the last condense attempt.
    float lastTotal = 0.0f;
    float lastNatural = 0.0f;
    // The dimensions the viewport had when an attempt restarted the container; all NaN
    // until then.
    DRLengthRange savedIPDim{KvLength::autoLength()};
    DRLengthRange savedBPDim{KvLength::autoLength()};
    // Space available to the content, inline extent of the flow area, and how far the
    // content passes each.
    float limit = 0.0f;
    float width = 0.0f;
    float excessBP = 0.0f;
    float excessIP = 0.0f;
    // Attempts that restarted the container so far.
    int32_t attempts = 0;
};

} // namespace DroEngine
