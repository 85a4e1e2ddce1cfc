// Baseline alignment: where an inline area's alignment point sits against its parent's
// baseline, and the extents a line's content reaches above and below the line's baseline.
#pragma once

#include <cstdint>

#include "common/KvLength.h"

namespace DroEngine {

class Area;
class InlineArea;

// Filled by the walk over a finished line; lengths in points, offsets positive toward the
// before edge.
struct BaselineExtents {
    float above = 0.0f;
    float below = 0.0f;
    float aboveWithLeading = 0.0f;
    float belowWithLeading = 0.0f;
    // Baseline shifts do not count in the extents (line-height-shift-adjustment).
    bool disregardShifts = false;
    // Areas aligned to the line's before or after edge wait for a second pass, which places
    // them against the extents the first one found.
    bool deferBeforeEdge = false;
    bool deferAfterEdge = false;
    bool foundBeforeEdge = false;
    bool foundAfterEdge = false;
};

// The offset of the area's alignment point from its parent's baseline, without its shift.
KvLength computeBaselineOffset(const InlineArea* area);
// The area's baseline-shift as a length (sub and super against its parent's font size).
KvLength computeBaselineShift(const InlineArea* area);

} // namespace DroEngine
