// Geometry of areas: dimensions (with the auto dimensions of block areas), rectangles, border
// and padding widths with their conditionality at breaks, writing mode and axes, and the
// dimensions of the reference areas an area lives in.
#include "Area.h"

#include <cmath>

#include "areatree/FOAccess.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

namespace {

bool isQuarterTurn(int32_t orientation) noexcept
{
    // Compares exact values, so the orientation must already be brought into the range from 0 to
    // 359.
    return orientation == 90 || orientation == 270;
}

// Subtracts a length from every member of the range; NaN lengths are skipped.
void subtractEach(DRLengthRange& r, KvLength l) noexcept
{
    if (l.isNaN())
        return;
    r.setLength(KvLength(r.getLength() - l));
    r.setMinimum(KvLength(r.getMinimum() - l));
    r.setOptimum(KvLength(r.getOptimum() - l));
    r.setMaximum(KvLength(r.getMaximum() - l));
}

// The break sides: a continued area loses the leading side, one that continues the trailing
// side, start and end for inline-level areas, before and after for the others.
bool isBreakSide(const Area& area, DRSide relative)
{
    const bool inlineLevel = area.isInline();
    // A middle part of a chain passes both tests and so loses its leading and its trailing side.
    if (!area.isFirst() && relative == (inlineLevel ? DRSide::START : DRSide::BEFORE))
        return true;
    return !area.isLast() && relative == (inlineLevel ? DRSide::END : DRSide::AFTER);
}

// The border or padding width of a side: the trait read as a length-conditional, 0 when it
// is discarded at a break on that side.
KvLength conditionalWidth(const Area& area, DRSide side, KvNameEnum family)
{
    // The traits are stored under relative names, so a physical side is translated first: in
    // left-to-right horizontal text, LEFT becomes START. The writing mode used is the area's own.
    const DRSide relative = side.toRelative(area.getWritingMode());
    const KvValue value = area.getTrait(FPName(DRSide::concatName(relative, KvName(family))));
    if (value.isNull())
        return KvLength(0.0f);
    const LengthConditional lc = readLengthConditional(value, true);
    if (lc.length.isNaN() || lc.length.isZero())
        return KvLength(0.0f);
    if (lc.discard && isBreakSide(area, relative))
        return KvLength(0.0f);
    return lc.length;
}

// Moves the edges outwards: left and top go down, right and bottom go up. A rectangle from 10 to
// 110 widened by 5 on the left and right runs from 5 to 115.
KvRectT<KvLength> widen(KvRectT<KvLength> r, KvLength l, KvLength t, KvLength rt, KvLength b)
{
    r.left = KvLength(r.left - l);
    r.top = KvLength(r.top - t);
    r.right = KvLength(r.right + rt);
    r.bottom = KvLength(r.bottom + b);
    return r;
}

} // namespace

// A stored length is returned as it is, and so is the range of an area that is not a block. An
// auto block takes what its reference area leaves: 500 less a before position of 20 and an after
// position of 30 gives 450.
DRLengthRange Area::getBPDimRange() const
{
    if (!m_bpDimRange.getLength().isNaN() || !isBlock())
        return m_bpDimRange;
    const Area* reference = getContainingReferenceArea();
    if (!reference)
        return m_bpDimRange;
    DRLengthRange r = reference->getBPDimRange();
    subtractEach(r, getPosition(DRSide::BEFORE));
    subtractEach(r, getPosition(DRSide::AFTER));
    const DRSpace after = getSpace(DRSide::AFTER);
    // The space after takes room only if it is certain to stay, so a conditional, suppressed or
    // non-positive space is not subtracted. A space of 10 would turn 450 into 440.
    if (!after.isConditional() && !after.isSuppressed() && after.getLength() > 0.0f)
        r = r - after.getLengthRange();
    // The area's own range is still applied to the computed one, so its limits hold even though
    // its length is auto.
    r.limitMinMaxValue(m_bpDimRange);
    return r;
}

// Only the reference area's length is taken over, not its minimum and maximum.
DRLengthRange Area::getIPDimRange() const
{
    if (!m_ipDimRange.getLength().isNaN() || !isBlock())
        return m_ipDimRange;
    const Area* reference = getContainingReferenceArea();
    if (!reference)
        return m_ipDimRange;
    DRLengthRange r(reference->getIPDimRange().getLength());
    subtractEach(r, getPosition(DRSide::START));
    subtractEach(r, getPosition(DRSide::END));
    r.limitMinMaxValue(m_ipDimRange);
    return r;
}

// In vertical text the width lies along block progression, so the writing mode must be set before
// the size. The whole range is replaced, including a minimum and maximum set earlier. setHeight is
// the mirror image.
void Area::setWidth(KvLength l) noexcept
{
    (isVerticalText() ? m_bpDimRange : m_ipDimRange) = DRLengthRange(l);
}

void Area::setHeight(KvLength l) noexcept
{
    (isVerticalText() ? m_ipDimRange : m_bpDimRange) = DRLengthRange(l);
}

KvLength Area::getAllocBPDim() const
{
    return KvLength(getBPDim() + getAllocContentOffset(DRSide::BEFORE) + getAllocContentOffset(DRSide::AFTER));
}

KvRectT<KvLength> Area::getContentRect() const
{
    const KvLength x = getPosition(DRSide::LEFT);
    const KvLength y = getPosition(DRSide::TOP);
    KvLength w = getWidth();
    KvLength h = getHeight();
    // Width and height are measured along the area's own axes, the position along those outside
    // it. An area of 200 by 100 at 10, 20 with a quarter turn therefore covers 10, 20 to 110, 220.
    if (isQuarterTurn(getReferenceOrientation()))
        std::swap(w, h);
    return KvRectT<KvLength>(x, y, KvLength(x + w), KvLength(y + h));
}

KvRectT<KvLength> Area::getPaddingRect() const
{
    return widen(getContentRect(), getPadding(DRSide::LEFT), getPadding(DRSide::TOP), getPadding(DRSide::RIGHT),
                 getPadding(DRSide::BOTTOM));
}

KvRectT<KvLength> Area::getBorderRect() const
{
    return widen(getContentRect(), getBorderPlusPadding(DRSide::LEFT), getBorderPlusPadding(DRSide::TOP),
                 getBorderPlusPadding(DRSide::RIGHT), getBorderPlusPadding(DRSide::BOTTOM));
}

KvRectT<KvLength> Area::getAllocationRect() const
{
    return widen(getContentRect(), getAllocContentOffset(DRSide::LEFT), getAllocContentOffset(DRSide::TOP),
                 getAllocContentOffset(DRSide::RIGHT), getAllocContentOffset(DRSide::BOTTOM));
}

KvLength Area::getBorderWidth(DRSide side) const
{
    // The flag decides before the trait is read: without it the width is 0 even if a width trait
    // is present. getPadding does the same with its own flag.
    if (!hasNodeFlag(kBorder))
        return KvLength(0.0f);
    return conditionalWidth(*this, side, KN_border_width);
}

KvLength Area::getPadding(DRSide side) const
{
    if (!hasNodeFlag(kPadding))
        return KvLength(0.0f);
    return conditionalWidth(*this, side, KN_padding);
}

KvLength Area::getBorderPlusPadding(DRSide side) const
{
    if (!hasNodeFlag(kBorder | kPadding))
        return KvLength(0.0f);
    return KvLength(getPadding(side) + getBorderWidth(side));
}

// Unlike getBorderWidth, a discarded width of 0 still counts as suppressed.
bool Area::isBorderSuppressed(DRSide side) const
{
    if (!hasNodeFlag(kBorder))
        return false;
    const DRSide relative = side.toRelative(getWritingMode());
    const KvValue value = getTrait(FPName(DRSide::concatName(relative, KvName(KN_border_width))));
    if (value.isNull())
        return false;
    return isBreakSide(*this, relative) && readLengthConditional(value, true).discard;
}

KvWritingMode Area::getReferenceWritingMode() const
{
    const Area* reference = getContainingReferenceArea();
    return reference ? reference->getWritingMode() : getWritingMode();
}

bool Area::isBpIpSwapped() const
{
    const Area* parent = getParentArea();
    const KvWritingMode parentMode = parent ? parent->getWritingMode() : getWritingMode();
    const bool turned = isQuarterTurn(getReferenceOrientation());
    // Two reasons for a swap cancel out. A quarter turn alone swaps the axes, and so does vertical
    // text in a horizontal parent, but an area with both has its block progression along that of
    // the parent again. Without a parent area only the turn counts.
    return (isVerticalText() != parentMode.isVerticalText()) != turned;
}

KvName Area::whichSide(KvName side) const
{
    if (side != KN_inside && side != KN_outside)
        return side;
    // On page 3 inside means start and outside means end; on page 4 it is the reverse. An area
    // without a page has number 0 and is treated as being on an even page.
    const bool odd = (getPageNumber() & 1) != 0;
    const bool inside = side == KN_inside;
    return KvName((inside == odd) ? KN_start : KN_end);
}

KvLength Area::getReferenceBPDim(bool perpendicular, bool includeInline) const
{
    bool useIP = perpendicular;
    // Climbs from the area itself to the first one with a length. The direction asked for must
    // stay the same physically, so useIP changes whenever an area with swapped axes is left: for
    // an area without a length, turned by 90 degrees in a parent with an inline dimension of 300,
    // the answer is 300.
    for (const Area* a = this; a; a = a->getParentArea()) {
        // Inline and line areas are passed over unless asked for, but a viewport area counts even
        // when it is inline. getReferenceIPDim makes no such exception.
        if (!includeInline && !a->isViewportArea() && (a->isInline() || a->isLineArea()))
            continue;
        const KvLength v = useIP ? a->getIPDimRange().getLength() : a->getBPDimRange().getLength();
        if (!v.isNaN())
            return v;
        if (a->isBpIpSwapped())
            useIP = !useIP;
    }
    return KvLength::autoLength();
}

KvLength Area::getReferenceIPDim(bool perpendicular, bool includeInline) const
{
    bool useBP = perpendicular;
    for (const Area* a = this; a; a = a->getParentArea()) {
        if (!includeInline && (a->isInline() || a->isLineArea()))
            continue;
        const KvLength v = useBP ? a->getBPDimRange().getLength() : a->getIPDimRange().getLength();
        if (!v.isNaN())
            return v;
        if (a->isBpIpSwapped())
            useBP = !useBP;
    }
    return KvLength::autoLength();
}

// Reading a block-progression length, the nearest reference area's amount limit caps it.
KvLength Area::getReferenceHeight(bool perpendicular, bool stored) const
{
    // flip means that the horizontal extent is wanted in the axes of the current area. Together
    // with its writing mode this selects the dimension: block progression is read when flip and
    // vertical are equal, inline progression otherwise.
    bool flip = perpendicular;
    for (const Area* a = this; a; a = a->getParentArea()) {
        if ((a->isInline() || a->isLineArea()) && !(stored && a->isViewportArea()))
            continue;
        const bool vertical = a->isVerticalText();
        KvLength v;
        // The stored form reads the fields directly, so an auto block is passed over and an
        // ancestor answers, instead of a size being computed from its reference area.
        if (stored)
            v = (flip == vertical) ? a->m_bpDimRange.getLength() : a->m_ipDimRange.getLength();
        else if (!flip)
            v = vertical ? a->getIPDim() : a->getBPDim();
        else
            v = vertical ? a->getBPDim() : a->getIPDim();
        if (!v.isNaN() && !stored && flip == vertical) {
            const Area* reference = a->isReferenceArea() ? a : a->getContainingReferenceArea();
            if (reference) {
                const KvLength limit = reference->getAmountLimit(nullptr);
                // A limit that is NaN or not above the tolerance sets no cap. With a length of 700
                // and a limit of 500 the answer is 500; a limit of 800 changes nothing.
                if (!limit.isNaN() && limit > KvLength::kTolerance && limit < v)
                    v = limit;
            }
        }
        if (!v.isNaN())
            return v;
        // Only a quarter turn changes the direction on the way up. The writing mode is looked at
        // anew for each area and must not be counted here a second time.
        if (isQuarterTurn(a->getReferenceOrientation()))
            flip = !flip;
    }
    return KvLength::autoLength();
}

KvLength Area::getReferenceWidth(bool perpendicular, bool stored) const
{
    // Width is the height question with the direction turned, so both share one walk, including
    // the cap and the stored form.
    return getReferenceHeight(!perpendicular, stored);
}

bool Area::isPercentageHeight() const
{
    const FObject* fo = getGeneratedBy();
    if (!fo)
        return false;
    // The FO's properties are named along the axes of the parent, so an area with swapped axes has
    // to look at the inline progression and width properties to learn about its height.
    const bool swapped = isBpIpSwapped();
    const KvNameEnum names[4] = {swapped ? KN_inline_progression_dimension : KN_block_progression_dimension,
                                 swapped ? KN_width : KN_height, swapped ? KN_max_width : KN_max_height,
                                 swapped ? KN_min_width : KN_min_height};
    for (const KvNameEnum name : names) {
        const KvValue v = foAttributeValue(fo, FPName(name));
        if (valueHasPercentage(v))
            return true;
        // A compound value counts if one of its parts is a percentage: a maximum of 50% is enough
        // even when minimum and optimum are plain lengths.
        if (v.isCompound()) {
            for (const KvNameEnum part : {KN_minimum, KN_optimum, KN_maximum})
                if (valueHasPercentage(v.getNamedItem(KvName(part))))
                    return true;
        }
    }
    return false;
}

KvName Area::getOverflow(bool) const
{
    return getTrait(FPName(KN_overflow)).getNameValue();
}

} // namespace DroEngine
