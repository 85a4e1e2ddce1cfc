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

using Member = KvLength (DRLengthRange::*)() const noexcept;
using Setter = void (DRLengthRange::*)(KvLength) noexcept;
constexpr Member kGet[4] = {&DRLengthRange::getLength, &DRLengthRange::getMinimum, &DRLengthRange::getOptimum,
                            &DRLengthRange::getMaximum};
constexpr Setter kSet[4] = {&DRLengthRange::setLength, &DRLengthRange::setMinimum, &DRLengthRange::setOptimum,
                            &DRLengthRange::setMaximum};

bool differsBeyondEpsilon(const DRLengthRange& a, const DRLengthRange& b)
{
    for (int i = 0; i < 4; ++i) {
        const KvLength x = (a.*kGet[i])(), y = (b.*kGet[i])();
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
        const float v = orZero((d.*kGet[i])());
        if (v >= 0.0f)
            (labelShift.*kSet[i])(KvLength(v));
        else
            (bodyShift.*kSet[i])(KvLength(-v));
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
        const KvLength a = (labelSide.*kGet[i])(), b = (bodySide.*kGet[i])();
        (height.*kSet[i])(a.isNaN() ? b : (b.isNaN() ? a : KvLength(std::max(float(a), float(b)))));
    }
    setBPDimRange(height);
}

} // namespace DroEngine
