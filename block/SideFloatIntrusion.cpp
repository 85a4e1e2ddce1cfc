// Side floats of a flow reference area: their positions beside the lines or blocks that
// anchor them, and how far they reach below the content.
#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

namespace {

constexpr float kFitTolerance = 0.028346457f; // 0.01 mm

float num(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

SideFloatArea* asFloat(KvNode* n)
{
    return n && n->isArea() ? kvCast<SideFloatArea>(static_cast<Area*>(static_cast<KvElement*>(n))) : nullptr;
}

bool isInside(const Area* area, const Area* ancestor)
{
    for (const Area* a = area; a; a = a->getParentArea())
        if (a == ancestor)
            return true;
    return false;
}

// The line an inline anchor stands in, or a block anchor itself.
Area* anchorLine(Area* anchor)
{
    if (!anchor)
        return nullptr;
    return anchor->isInline() ? anchor->getContainingLineArea() : anchor;
}

// A line that carries on the intrusion of the float exactly, after a line that anchored
// another float: the float stands level with it, not below it.
bool continuesBesideFloat(const Area* line, const SideFloatArea* f, KvName side, const Area* previousAnchor)
{
    if (!line->hasSideFloatIntrusion())
        return false;
    const DRSide s = side == KvName(KN_start) ? DRSide::START : DRSide::END;
    const float reach = num(f->storedIPDimRange().getLength()) + num(f->getStoredPosition(s == DRSide::START ? 2 : 3));
    if (num(line->getIntrusionAdjustment(s)) != reach)
        return false;
    const Area* previous = line->getPreviousContinued();
    return previous && previous->isLineArea() && previous->hasSideFloatAnchor() &&
           !(previousAnchor && isInside(previousAnchor, previous));
}

// Walking back from the anchor's before edge to the start of the flow, whether every place
// keeps the content together: then the float cannot move away from the top.
bool cannotBreakBefore(Area* anchor)
{
    AreaCursor c(anchor, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
    for (int32_t guard = 0; !c.isAreaCursorDone() && guard < (1 << 20); ++guard) {
        if (c.getPosition() == AreaCursor::Position::BeforeEdge && getKeepStrength(c, nullptr) < kKeepAlways)
            return false;
        c.previous();
    }
    return true;
}

} // namespace

void FlowReferenceArea::adjustSideFloatIntrusion()
{
    const Area* previousAnchor = nullptr;
    for (KvNode* n = getFirstChild(); n;) {
        KvNode* following = n->getNextSibling();
        SideFloatArea* f = asFloat(n);
        n = following;
        if (!f)
            continue;
        const KvName floatValue = f->getTrait(FPName(KN_float)).getNameValue();
        const KvName side = f->getResolvedFloatPosition(floatValue) == KvName(KN_start) ? KvName(KN_start) : KvName(KN_end);
        KvName clear(KN_none);
        if (const KvName c = f->getTrait(FPName(KN_clear)).getNameValue(); !c.isNull())
            clear = f->getResolvedFloatPosition(c);

        // A float whose page parity changed moves to the other side.
        const int32_t other = side == KvName(KN_start) ? 3 : 2;
        if ((floatValue == KvName(KN_inside) || floatValue == KvName(KN_outside)) && !f->getStoredPosition(other).isNaN()) {
            f->setPosition(DRSide::START, KvLength::autoLength());
            f->setPosition(DRSide::END, KvLength::autoLength());
            f->setIntrusionAdjustment(false);
            const DRSide s = side == KvName(KN_start) ? DRSide::START : DRSide::END;
            f->setPosition(s, KvLength(num(KvLength(f->getStoredIntrusionAdjustment(s)))));
            f->adjustSideFloatIntrusion();
            refinishSubtree(f);
        }

        // Without an anchor the float stays where it is.
        Area* anchor = f->getAnchor();
        Area* line = anchorLine(anchor);
        if (!line)
            continue;
        float extra = 0.0f;
        if (anchor->isInline() && !(line->isFirst() && anchor->isLeadingIn(line)) &&
            !continuesBesideFloat(line, f, side, previousAnchor)) {
            const DRSpace after = line->getSpace(DRSide::AFTER);
            extra = (after.isSuppressed() ? 0.0f : num(after.getLength())) + num(line->storedBPDimRange().getLength());
        }
        line->setSideFloatAnchorFlag(true);
        if (line->getContainingReferenceArea() != this) {
            // The anchor's line went on to the next fragment: the float follows it there.
            auto* next = kvCast<FlowReferenceArea>(getNextContinued());
            if (next && line->getContainingReferenceArea() == next) {
                KvPtr<Area> hold(f);
                next->insertBefore(f, next->getFirstChildNormalArea());
                next->setHasSideFloats(true);
                next->adjustSideFloatIntrusion();
                refinishSubtree(f);
            }
            previousAnchor = anchor;
            continue;
        }
        float pos = num(line->getPosition(DRSide::BEFORE)) + extra;
        const float startPos = num(f->getStoredPosition(2)), endPos = num(f->getStoredPosition(3));
        for (int guard = 0; guard < 10000; ++guard) {
            KvLength startLimit, endLimit;
            const bool ok = f->getSideFloatSpaceStartEndPos(KvLength(pos), clear, startLimit, endLimit);
            const bool fits = ok && (startLimit.isNaN() || startPos + kFitTolerance >= float(startLimit)) &&
                              (endLimit.isNaN() || endPos + kFitTolerance >= float(endLimit));
            if (fits)
                break;
            const float next = num(f->getNextSideFloatSpacePos(KvLength(pos), clear));
            if (next <= pos)
                break;
            pos = next;
            clear = KvName(KN_none);
        }
        f->setPosition(DRSide::BEFORE, KvLength(pos));
        previousAnchor = anchor;
    }
}

KvLength FlowReferenceArea::getSideFloatOverhang(const Area* stop, bool clamp) const
{
    // Only an area that holds floats needs the walk over its children, which every overflow
    // check would otherwise pay for.
    if (!m_hasSideFloats)
        return KvLength(0.0f);
    float lowest = 0.0f;
    const float limit = num(storedBPDimRange().getLength());
    for (KvNode* n = getFirstChild(); n; n = n->getNextSibling()) {
        const SideFloatArea* f = asFloat(n);
        if (!f || f->getStoredPosition(0).isNaN())
            continue;
        const Area* anchor = anchorLine(f->getAnchor());
        if (stop && anchor && (anchor == stop || !anchor->isPrecedingOf(stop)))
            continue;
        float h = num(f->storedBPDimRange().getLength());
        const float top = float(f->getStoredPosition(0));
        // A float that cannot move away counts as reaching just beyond the area.
        if (clamp && !storedBPDimRange().getLength().isNaN()) {
            if (h <= limit && top + h > limit && anchor && anchor->isNormalArea() && cannotBreakBefore(const_cast<Area*>(anchor)))
                h = limit - top + 0.001f;
            if (h > limit)
                h = limit + 0.001f;
        }
        lowest = std::max(lowest, top + h - num(m_contentAlignOffset));
    }
    return KvLength(lowest);
}

KvLength FlowReferenceArea::getSideFloatBottomAt(const AreaCursor& cursor) const
{
    Area* a = cursor.getArea();
    if (!a || cursor.isAreaCursorDone())
        return KvLength(0.0f);
    const float e = num(cursor.getEdgeEnd().getLength());
    const float extent = num(a->storedBPDimRange().getLength());
    float lowest = 0.0f;
    for (KvNode* n = getFirstChild(); n; n = n->getNextSibling()) {
        const SideFloatArea* f = asFloat(n);
        if (!f)
            continue;
        const float top = num(f->getStoredPosition(0));
        const float bottom = top + num(f->storedBPDimRange().getLength());
        bool counts = f->getAnchor() && isInside(f->getAnchor(), a);
        if (!counts) {
            const Area* intruded = a;
            while (intruded && !intruded->hasSideFloatIntrusion())
                intruded = intruded->getFirstChildArea();
            if (intruded) {
                const bool before = cursor.getPosition() == AreaCursor::Position::BeforeEdge;
                const float zoneStart = before ? e : e - extent, zoneEnd = before ? e + extent : e;
                counts = top < zoneEnd && bottom > zoneStart;
            }
            counts = counts || lowest >= top;
        }
        if (counts)
            lowest = std::max(lowest, bottom);
    }
    return KvLength(lowest);
}

} // namespace DroEngine
