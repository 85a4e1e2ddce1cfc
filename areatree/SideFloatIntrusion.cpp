// How side floats narrow the blocks and lines beside them, and where an area must move to
// clear them. Positions are along the block-progression axis of the flow reference area that
// holds the floats.
#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// 0.01 mm: floats closer than this neither overlap nor block a fit.
constexpr float kBandTolerance = 0.028346457f;
// 0.001 mm: the least inline space left to an area beside floats.
constexpr float kLeastSpace = 0.0028346457f;

float num(KvLength v, float fallback = 0.0f)
{
    return v.isNaN() ? fallback : float(v);
}

SideFloatArea* asFloat(KvNode* n)
{
    return n && n->isArea() ? kvCast<SideFloatArea>(static_cast<Area*>(static_cast<KvElement*>(n))) : nullptr;
}

FlowReferenceArea* floatContext(const Area* area)
{
    return kvCast<FlowReferenceArea>(area->getContainingReferenceArea());
}

// start, or end for every other resolved float value.
bool isStartFloat(const SideFloatArea* s)
{
    return s->getResolvedFloatPosition(s->getTrait(FPName(KN_float)).getNameValue()) == KvName(KN_start);
}

// The float comes before the area in the flow: its anchor precedes it.
bool stopsAt(const SideFloatArea* s, const Area* self)
{
    if (s == self)
        return true;
    if (!self->isNormalArea())
        return false;
    // An anchor inside the area (a float anchored in a line) counts as before it.
    const Area* anchor = s->getAnchor();
    if (!anchor || anchor == self || anchor->isPrecedingOf(self))
        return false;
    for (const Area* a = anchor->getParentArea(); a; a = a->getParentArea())
        if (a == self)
            return false;
    return true;
}

// Calls visit with each side float of the flow that comes before self, in child order, while
// visit answers true.
template <class Visit>
void forFloatsBefore(const FlowReferenceArea* flow, const Area* self, Visit visit)
{
    for (KvNode* n = flow->getFirstChild(); n; n = n->getNextSibling()) {
        const SideFloatArea* s = asFloat(n);
        if (!s)
            continue;
        if (stopsAt(s, self) || !visit(s))
            return;
    }
}

float floatTop(const SideFloatArea* s)
{
    return num(s->getStoredPosition(0));
}

float floatBottom(const SideFloatArea* s)
{
    return floatTop(s) + num(s->storedBPDimRange().getLength());
}

float floatReach(const SideFloatArea* s, bool start)
{
    return num(s->storedIPDimRange().getLength()) + num(s->getStoredPosition(start ? 2 : 3));
}

} // namespace

KvLength Area::getNextSideFloatSpacePos(KvLength pos, KvName side) const
{
    const FlowReferenceArea* flow = floatContext(this);
    if (!flow)
        return KvLength(0.0f);
    const float p = num(pos);
    float result = 0.0f, highestTop = 0.0f;
    bool found = false;
    const bool selfFloat = kvCast<SideFloatArea>(this) != nullptr;
    forFloatsBefore(flow, this, [&](const SideFloatArea* s) {
        const KvName sSide(isStartFloat(s) ? KN_start : KN_end);
        const float top = floatTop(s), bottom = floatBottom(s);
        if (bottom <= p || (selfFloat && bottom < highestTop)) {
            highestTop = std::max(highestTop, top);
            return true;
        }
        if (result == 0.0f) {
            result = bottom;
        } else if (sSide == side || side == KvName(KN_both)) {
            if (!found || result < bottom) {
                found = true;
                result = bottom;
            }
        } else if (!found && bottom < result) {
            result = bottom;
        }
        highestTop = std::max(highestTop, top);
        return true;
    });
    return KvLength(result);
}

bool Area::getSideFloatSpaceStartEndPos(KvLength pos, KvName clear, KvLength& startIntrusion, KvLength& endIntrusion) const
{
    startIntrusion = endIntrusion = KvLength::autoLength();
    const FlowReferenceArea* flow = floatContext(this);
    if (!flow)
        return true;
    float h = num(storedBPDimRange().getLength());
    if (!(h > 0.0f))
        h = num(getFontSize());
    const float p = num(pos);
    const bool selfFloat = kvCast<SideFloatArea>(this) != nullptr;
    bool answer = true;
    forFloatsBefore(flow, this, [&](const SideFloatArea* s) {
        if (clear != KvName(KN_none) && isNormalArea() && !isLineArea() && isFirst()) {
            const FObject* own = getGeneratedBy();
            const FObject* other = s->getGeneratedBy();
            if (own && other && !other->isPrecedingOf(own))
                clear = KvName(KN_none);
        }
        const bool start = isStartFloat(s);
        const float top = floatTop(s), bottom = floatBottom(s);
        if (p < top && selfFloat) {
            startIntrusion = endIntrusion = KvLength::autoLength();
            answer = false;
            return false;
        }
        if (top + kBandTolerance < p + h && p + kBandTolerance < bottom) {
            if (clear == KvName(start ? KN_start : KN_end) || clear == KvName(KN_both)) {
                answer = false;
                return false;
            }
            const float v = floatReach(s, start);
            KvLength& out = start ? startIntrusion : endIntrusion;
            if (out.isNaN() || float(out) < v)
                out = KvLength(v);
        }
        return true;
    });
    if (!answer)
        return false;
    auto intrudes = [](KvLength v) { return !v.isNaN() && float(v) > 0.0f; };
    if (clear == KvName(KN_start))
        return !intrudes(startIntrusion);
    if (clear == KvName(KN_end))
        return !intrudes(endIntrusion);
    if (clear == KvName(KN_both))
        return !intrudes(startIntrusion) && !intrudes(endIntrusion);
    return true;
}

void Area::setIntrusionAdjustment(bool ignoreClear)
{
    BlockArea* block = kvCast<BlockArea>(this);
    SideFloatArea* selfFloat = kvCast<SideFloatArea>(this);
    if ((!block && !selfFloat) || isInline() || getAreaName() == KN_BlockAnchorArea ||
        (kvCast<BlockViewportArea>(this) && !isFirst()))
        return;
    FlowReferenceArea* flow = floatContext(this);
    if (!flow)
        return;
    const KvName displace = getTrait(FPName(KN_intrusion_displace)).getNameValue();
    const bool blockMode = selfFloat || displace == KvName(KN_block) ||
                           ((displace.isNull() || displace == KvName(KN_auto)) && isReferenceArea());
    const bool listItem = getAreaName() == KN_ListItemArea;
    auto store = [&](float start, float end) {
        if (selfFloat)
            selfFloat->setIntrusionAdjustments(start, end);
        else
            block->setIntrusionAdjustments(start, end);
        setSideFloatIntrusionFlag((!std::isnan(start) && start != 0.0f) || (!std::isnan(end) && end != 0.0f));
    };
    auto stored = [&](DRSide side) {
        return selfFloat ? selfFloat->getStoredIntrusionAdjustment(side) : block->getStoredIntrusionAdjustment(side);
    };

    bool anyFloat = false;
    for (KvNode* n = flow->hasSideFloats() ? flow->getFirstChild() : nullptr; n && !anyFloat; n = n->getNextSibling())
        anyFloat = asFloat(n) != nullptr;
    if (!anyFloat) {
        float start = stored(DRSide::START), end = stored(DRSide::END);
        if (const BlockArea* parent = kvCast<BlockArea>(getParentArea())) {
            if (!blockMode || std::isnan(start))
                start = parent->getStoredIntrusionAdjustment(DRSide::START);
            if (!blockMode || std::isnan(end))
                end = parent->getStoredIntrusionAdjustment(DRSide::END);
        }
        store(start, end);
        return;
    }

    KvName clear(KN_none);
    if (!isLineArea() && !ignoreClear) {
        const KvName c = getTrait(FPName(KN_clear)).getNameValue();
        if (!c.isNull())
            clear = getResolvedFloatPosition(c);
    }
    const bool narrowing = blockMode || isLineArea() || getAreaName() == KN_TableViewportArea ||
                           getAreaName() == KN_TableAndCaptionArea || listItem;
    if (!narrowing && clear == KvName(KN_none))
        return;

    float p;
    if (selfFloat) {
        p = num(flow->getRunningContentAmount().getLength());
    } else {
        p = num(block->getOffset().getLength()) - num(getBorderPlusPadding(DRSide::BEFORE));
        if (isLineArea() && !block->getSpace(DRSide::BEFORE).isSuppressed())
            p -= num(block->getSpace(DRSide::BEFORE).getLength());
    }
    if (selfFloat)
        setPosition(DRSide::BEFORE, KvLength(p));

    KvLength startIntrusion, endIntrusion;
    float s = 0.0f, e = 0.0f, moved = 0.0f;
    KvName search = clear;
    const float width = num(flow->storedIPDimRange().getLength());
    // Each round moves p down to where the floats change; it stops when they no longer do.
    for (int guard = 0; guard < 10000; ++guard) {
        const bool ok = getSideFloatSpaceStartEndPos(KvLength(p), clear, startIntrusion, endIntrusion);
        if (ok) {
            float need = num(getFontSize()) / 2;
            if (selfFloat)
                need = num(storedIPDimRange().getLength(), need);
            else if (narrowing && !isLineArea() && !storedIPDimRange().getLength().isNaN())
                need = float(storedIPDimRange().getLength());
            s = num(startIntrusion);
            e = num(endIntrusion);
            if (need <= width - s - e + kBandTolerance || (s == 0.0f && e == 0.0f))
                break;
        }
        const float next = num(getNextSideFloatSpacePos(KvLength(p), search));
        if (next <= p) {
            if (width - s - e < kLeastSpace) {
                e = width - s - kLeastSpace;
                if (e < 0.0f) {
                    e = 0.0f;
                    s = width - kLeastSpace;
                }
            }
            break;
        }
        const float d = next - p;
        p += d;
        moved += d;
        if (selfFloat) {
            setPosition(DRSide::BEFORE, KvLength(p));
        } else {
            block->setOffset(block->getOffset() + DRLengthRange(KvLength(d)));
            block->setExtraBeforeOffset(moved);
            DRLengthRange amount = flow->getRunningContentAmount();
            amount.toLargerEachValue(block->getOffset());
            flow->setRunningContentAmount(amount);
        }
        setSideFloatClearedFlag(true);
        search = KvName(KN_none);
        clear = KvName(KN_none);
    }
    if (!narrowing)
        return;

    const bool any = !startIntrusion.isNaN() || !endIntrusion.isNaN();
    float start = s, end = e;
    if (!selfFloat) {
        const float si = num(getIndent(DRSide::START)), ei = num(getIndent(DRSide::END));
        if (start != 0.0f && si != 0.0f)
            start = std::max(start - si, 0.0f);
        if (end != 0.0f && ei != 0.0f)
            end = std::max(end - ei, 0.0f);
        BlockArea* parent = kvCast<BlockArea>(getParentArea());
        if (parent && !parent->isReferenceArea()) {
            if (parent->isFirst() && parent->getFirstChildArea() == this)
                parent->setIntrusionAdjustment(true);
            start = std::max(start, num(parent->getIntrusionAdjustment(DRSide::START)));
            end = std::max(end, num(parent->getIntrusionAdjustment(DRSide::END)));
        }
        if (listItem && !blockMode) {
            start = end = 0.0f;
            store(start, end);
            setSideFloatIntrusionFlag(false);
            return;
        }
    }
    store(start, end);
    setSideFloatIntrusionFlag(any);
}

} // namespace DroEngine
