// List item areas: label and body stand side by side from the item's offset; when the item
// finishes they are aligned by relative-align and the item takes the height of the taller.
#include <algorithm>
#include <utility>

#include "areatree/NormalAreas.h"

namespace DroEngine {

namespace {

// The space type of a label's or body's alignment shift.
constexpr DRSpace::SSType kListAlignShift = 9;

KvLength orZero(KvLength v)
{
    return v.isNaN() ? KvLength(0.0f) : v;
}

// The four components of a range by index (length, minimum, optimum, maximum); a switch
// rather than a table of member pointers, which GCC's bounds sanitizer misreads.
KvLength component(const DRLengthRange& r, int i)
{
    switch (i) {
    case 0: return r.getLength();
    case 1: return r.getMinimum();
    case 2: return r.getOptimum();
    default: return r.getMaximum();
    }
}

void setComponent(DRLengthRange& r, int i, KvLength v)
{
    switch (i) {
    case 0: r.setLength(v); break;
    case 1: r.setMinimum(v); break;
    case 2: r.setOptimum(v); break;
    default: r.setMaximum(v); break;
    }
}

bool differsBeyondEpsilon(const DRLengthRange& a, const DRLengthRange& b)
{
    for (int i = 0; i < 4; ++i) {
        const KvLength x = component(a, i), y = component(b, i);
        if (x.isNaN() != y.isNaN() || (!x.isNaN() && !DRLengthRange::equalWithinEpsilon(x, y)))
            return true;
    }
    return false;
}

} // namespace

NormalArea* ListItemArea::getLabelArea() const
{
    return kvCast<ListItemLabelArea>(getFirstChildArea());
}

NormalArea* ListItemArea::getBodyArea() const
{
    return kvCast<ListItemBodyArea>(getLastChildArea());
}

void ListItemArea::finish()
{
    alignLabelAndBody();
    BlockArea::finish();
}

void ListItemArea::refinish()
{
    if (isFinished())
        alignLabelAndBody();
    Area::refinish();
}

void ListItemArea::alignLabelAndBody()
{
    NormalArea* label = getLabelArea();
    NormalArea* body = getBodyArea();
    if (!label && !body) {
        setBPDimRange(DRLengthRange(KvLength(0.0f)));
        return;
    }
    if (!label || !body) {
        NormalArea* only = label ? label : body;
        only->setOffset(m_offset);
        setBPDimRange(only->storedBPDimRange());
        return;
    }

    DRLengthRange d(KvLength(0.0f));
    // Inherited: a list block may give it for all its items.
    if (getPropertyOrTrait(FPName(KN_relative_align)).isName(KvName(KN_baseline))) {
        const DRLengthRange labelBaseline = kvCast<ListItemSubArea>(label)->getFirstBaselineOffset();
        const DRLengthRange bodyBaseline = kvCast<ListItemSubArea>(body)->getFirstBaselineOffset();
        // A side without a first line switches the alignment off for this item.
        if (!labelBaseline.getLength().isNaN() && !bodyBaseline.getLength().isNaN())
            d = bodyBaseline - labelBaseline;
    }

    // Whichever side has the lower first baseline stays; the other moves down to it.
    DRLengthRange labelShift(KvLength(0.0f)), bodyShift(KvLength(0.0f));
    for (int i = 0; i < 4; ++i) {
        const float v = orZero(component(d, i));
        if (v >= 0.0f)
            setComponent(labelShift, i, KvLength(v));
        else
            setComponent(bodyShift, i, KvLength(-v));
    }
    label->setBlockSpace(DRSide::BEFORE, DRSpace(labelShift, kListAlignShift));
    body->setBlockSpace(DRSide::BEFORE, DRSpace(bodyShift, kListAlignShift));

    for (auto [sub, shift] : {std::pair{label, labelShift}, std::pair{body, bodyShift}}) {
        const DRLengthRange target = m_offset + shift;
        if (differsBeyondEpsilon(sub->getOffset(), target)) {
            sub->setOffset(target);
            sub->refinish();
        }
    }

    DRLengthRange height;
    const DRLengthRange labelSide = label->storedBPDimRange() + labelShift;
    const DRLengthRange bodySide = body->storedBPDimRange() + bodyShift;
    for (int i = 0; i < 4; ++i) {
        const KvLength a = component(labelSide, i), b = component(bodySide, i);
        setComponent(height, i, a.isNaN() ? b : (b.isNaN() ? a : KvLength(std::max(float(a), float(b)))));
    }
    setBPDimRange(height);
}

} // namespace DroEngine
