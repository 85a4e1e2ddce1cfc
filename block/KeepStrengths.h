// How strongly keeps forbid a break at a place between areas. Three strengths, within-line,
// within-column and within-page; the smallest 32-bit integer is auto, the largest always.
#pragma once

#include <cstdint>
#include <limits>

#include "common/KvName.h"

class KvValue;

namespace DroEngine {

class AreaCursor;
class FContext;

inline constexpr int32_t kKeepAuto = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kKeepAlways = std::numeric_limits<int32_t>::max();
// A place that only widows or orphans forbid, or, inside a line, one line breaking forbids.
inline constexpr int32_t kKeepUnbreakablePair = kKeepAlways - 1;

struct KeepStrengths {
    int32_t withinLine = kKeepAuto;
    int32_t withinColumn = kKeepAuto;
    int32_t withinPage = kKeepAuto;
    bool operator==(const KeepStrengths&) const = default;
};

// The value of keep-together, keep-with-next or keep-with-previous. A component that is
// neither a keyword nor a number is no keep.
KeepStrengths parseKeepValue(const KvValue& value);

// The strength against a break at cursor, normally the before (start) edge of the area that
// would begin after the break. Smaller values are the better breaks. context, when given,
// brings in the user break characters of the page sequence; reason, when given, receives
// the property that forbade the break in the cases that name one.
int32_t getKeepStrength(const AreaCursor& cursor, FContext* context, KvName* reason = nullptr);

} // namespace DroEngine
