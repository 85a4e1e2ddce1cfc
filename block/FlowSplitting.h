// Small helpers shared by the search for a flow's break and the split there.
#pragma once

#include "Area.h"
#include "common/KvChar.h"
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

// The line's text ends with a character that forces the break after it.
inline bool endsWithForcedLineBreak(const Area* line)
{
    const Area* last = line->getLastChildArea();
    while (last && !last->isTextArea() && last->getLastChildArea())
        last = last->getLastChildArea();
    if (!last || !last->isTextArea())
        return false;
    const UnicodeString text = last->getText();
    if (text.length() == 0)
        return false;
    const UChar ch = text.charAt(text.length() - 1);
    return KvChar::isLineEnd(ch);
}

inline bool isPageParityBreak(KvName v)
{
    return v == KvName(KN_even_page) || v == KvName(KN_odd_page);
}

} // namespace DroEngine
