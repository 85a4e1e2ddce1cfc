// Small helpers shared by the search for a flow's break and the split there.
#pragma once

#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

// Block positions, extents and amounts count as changed, and content as overflowing, only
// beyond this many points.
inline constexpr float kFlowTolerance = 0.001f;

// An unset length counts as zero.
inline float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// The FO's break-before; auto without FO or value.
inline KvName breakBeforeOf(FObject* fo)
{
    const FPName name(KN_break_before);
    if (!fo || !fo->isApplicableProperty(name))
        return KvName(KN_auto);
    const KvName v = fo->getPropertyValue(name).getNameValue();
    return v.isNull() ? KvName(KN_auto) : v;
}

inline bool isPageParityBreak(KvName v)
{
    return v == KvName(KN_even_page) || v == KvName(KN_odd_page);
}

} // namespace DroEngine
