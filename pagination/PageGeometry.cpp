/*
 * Computes positions and content sizes for the page viewport, the page reference area, the region
 * areas and the first body column from lengths on the page master and its regions. Sizes are
 * worked out as a pair along the horizontal and vertical page axes, and one helper assigns the
 * pair to inline and block dimensions by writing mode. Sizing the page reference area stores its
 * extents in the object, and the region-body is sized from them, so that step has to come before
 * the body.
 */
#include "pagination/PageGeometry.h"

#include <algorithm>
#include <cmath>

#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

// A missing object and a NaN length both count as 0, so the sums and differences built on the
// result stay numbers.
KvLength lengthOf(FObject* fo, KvNameEnum property)
{
    if (!fo)
        return KvLength(0.0f);
    const KvLength l = fo->getPropertyValue(FPName(property), nullptr, fo).getLengthValue();
    return l.isNaN() ? KvLength(0.0f) : l;
}

KvLength sum(KvLength a, KvLength b)
{
    return KvLength(float(a) + float(b));
}

KvLength diff(KvLength a, KvLength b)
{
    return KvLength(float(a) - float(b));
}

// The extent of the master's region child of that element name, 0 without one; with
// precedenceOnly, only when that region's precedence is true.
KvLength siblingExtent(FObject* master, KvNameEnum element, bool precedenceOnly)
{
    FObject* region = master ? kvCast<FObject>(master->getChildNodeByName(KvName(element))) : nullptr;
    if (!region)
        return KvLength(0.0f);
    if (precedenceOnly && !region->getPropertyValue(FPName(KN_precedence)).isName(KvName(KN_true)))
        return KvLength(0.0f);
    return lengthOf(region, KN_extent);
}

void setPositions(Area* area, KvLength before, KvLength after, KvLength start, KvLength end)
{
    area->setPosition(DRSide::BEFORE, before);
    area->setPosition(DRSide::AFTER, after);
    area->setPosition(DRSide::START, start);
    area->setPosition(DRSide::END, end);
}

} // namespace

// A null or non-finite value gives 0. The clamp comes before the cast because converting a double
// outside the int64 range is undefined; the cast drops any fraction, so 90.7 is normalized as 90.
int32_t PageGeometry::orientationOf(const KvValue& value)
{
    if (value.isNull())
        return 0;
    const double degrees = value.getRealValue(value.isAngle() ? KU_DEG : KU_NUMBER);
    if (!std::isfinite(degrees))
        return 0;
    return Area::normalizeOrientation(static_cast<int64_t>(std::clamp(degrees, -1.0e9, 1.0e9)));
}

KvLength PageGeometry::masterLength(KvNameEnum property) const
{
    return lengthOf(m_master, property);
}

// On a vertical page the block direction runs horizontally, so x becomes the block dimension: 600
// by 800 gives BPDim 600 and IPDim 800.
void PageGeometry::putPair(Area* area, KvLength x, KvLength y) const
{
    if (m_vertical) {
        area->setBPDim(x);
        area->setIPDim(y);
    } else {
        area->setIPDim(x);
        area->setBPDim(y);
    }
}

void PageGeometry::placePageViewport(Area* page) const
{
    putPair(page, KvLength(m_master->getPageWidth()), KvLength(m_master->getPageHeight()));
}

// A 600 by 800 page with margins of 50 leaves 500 by 700; an orientation of 90 or 270 exchanges
// them to 700 by 500. Nothing is clamped, so margins wider than the page give a negative extent.
void PageGeometry::placePageReferenceArea(Area* pageReference)
{
    const KvLength mt = masterLength(KN_margin_top), mb = masterLength(KN_margin_bottom);
    const KvLength ml = masterLength(KN_margin_left), mr = masterLength(KN_margin_right);
    pageReference->setPosition(DRSide::TOP, mt);
    pageReference->setPosition(DRSide::BOTTOM, mb);
    pageReference->setPosition(DRSide::LEFT, ml);
    pageReference->setPosition(DRSide::RIGHT, mr);
    const int32_t ro = orientationOf(m_master->getPropertyValue(FPName(KN_reference_orientation)));
    if (auto* reference = kvCast<AbsoluteReferenceArea>(pageReference))
        reference->setReferenceOrientation(ro);
    KvLength x(m_master->getPageWidth() - float(ml) - float(mr));
    KvLength y(m_master->getPageHeight() - float(mt) - float(mb));
    if (isPerpendicular(ro))
        std::swap(x, y);
    putPair(pageReference, x, y);
    m_xp = x;
    m_yp = y;
}

int32_t PageGeometry::regionOrientation(FOPageSequence* sequence, FObject* region)
{
    const FPName property(KN_reference_orientation);
    FObject* source = sequence && sequence->isDefaultFromPageMasterRegion(KvName(KN_reference_orientation))
                          ? region
                          : static_cast<FObject*>(sequence);
    return source ? orientationOf(source->getPropertyValue(property)) : 0;
}

void PageGeometry::placeRegion(Area* pageReference, Area* rv, Area* rra, FObject* region, int32_t rro) const
{
    const KvLength b = rv->getBorderPlusPadding(DRSide::BEFORE);
    const KvLength a = rv->getBorderPlusPadding(DRSide::AFTER);
    const KvLength s = rv->getBorderPlusPadding(DRSide::START);
    const KvLength e = rv->getBorderPlusPadding(DRSide::END);
    const bool rotated = isPerpendicular(rro);
    auto putOnReference = [&](KvLength x, KvLength y) {
        // Only the reference area's pair is exchanged, as x and y are copies here: a 458 by 640
        // viewport turned by 90 holds a 640 by 458 reference area.
        if (rotated)
            std::swap(x, y);
        putPair(rra, x, y);
    };
    KvLength x(0.0f), y(0.0f);
    switch (static_cast<KvNameEnum>(region->getFOName())) {
    case KN_region_body: {
        const KvLength mt = lengthOf(region, KN_margin_top), mb = lengthOf(region, KN_margin_bottom);
        const KvLength ml = lengthOf(region, KN_margin_left), mr = lengthOf(region, KN_margin_right);
        // The left and right margins come off the first extent, top and bottom off the second,
        // whatever the master's orientation.
        const KvLength xr = diff(diff(m_xp, ml), mr);
        const KvLength yr = diff(diff(m_yp, mt), mb);
        rv->setPosition(DRSide::TOP, mt);
        rv->setPosition(DRSide::BOTTOM, mb);
        rv->setPosition(DRSide::LEFT, ml);
        rv->setPosition(DRSide::RIGHT, mr);
        // The margins go in by physical side and are read back by writing-mode side, so border and
        // padding add to the matching edge. These reads need the four writes above.
        setPositions(rv, sum(rv->getPosition(DRSide::BEFORE), b), sum(rv->getPosition(DRSide::AFTER), a),
                     sum(rv->getPosition(DRSide::START), s), sum(rv->getPosition(DRSide::END), e));
        if (m_vertical) {
            x = diff(xr, sum(a, b));
            y = diff(yr, sum(e, s));
        } else {
            x = diff(xr, sum(e, s));
            y = diff(yr, sum(a, b));
        }
        putPair(rv, x, y);
        putOnReference(x, y);
        break;
    }
    case KN_region_before:
    case KN_region_after: {
        // Border and padding come out of the extent, with 0 as the floor: an extent of 10 with 6
        // on each side gives 0, not -2.
        const KvLength d(std::max(0.0f, float(lengthOf(region, KN_extent)) - float(b) - float(a)));
        const bool before = region->getFOName() == KN_region_before;
        rv->setPosition(DRSide::BEFORE, before ? b : KvLength::autoLength());
        rv->setPosition(DRSide::AFTER, before ? KvLength::autoLength() : a);
        KvLength start = s, end = e;
        // Without precedence this region leaves the corners to the start and end regions, which
        // then take no inset for it. With precedence it keeps the full width and they are
        // shortened instead. A start region of extent 60 and an own start border of 1 put the
        // content 61 from the edge.
        if (!region->getPropertyValue(FPName(KN_precedence)).isName(KvName(KN_true))) {
            FObject* master = region->getParentFO();
            start = sum(start, siblingExtent(master, KN_region_start, false));
            end = sum(end, siblingExtent(master, KN_region_end, false));
        }
        rv->setPosition(DRSide::START, start);
        rv->setPosition(DRSide::END, end);
        x = diff(diff(pageReference->getIPDim(), start), end);
        y = d;
        // x was taken along the inline axis, while putPair expects page axes. This exchange and
        // the one in putPair cancel, so the viewport's IPDim is still the inline size.
        if (m_vertical)
            std::swap(x, y);
        putPair(rv, x, y);
        putOnReference(x, y);
        break;
    }
    case KN_region_start:
    case KN_region_end: {
        // Not clamped: a region narrower than its border and padding stays negative.
        const KvLength d = diff(diff(lengthOf(region, KN_extent), s), e);
        const bool start = region->getFOName() == KN_region_start;
        rv->setPosition(DRSide::START, start ? s : KvLength::autoLength());
        rv->setPosition(DRSide::END, start ? KvLength::autoLength() : e);
        FObject* master = region->getParentFO();
        const KvLength before = sum(b, siblingExtent(master, KN_region_before, true));
        const KvLength after = sum(a, siblingExtent(master, KN_region_after, true));
        rv->setPosition(DRSide::BEFORE, before);
        rv->setPosition(DRSide::AFTER, after);
        x = d;
        y = diff(diff(pageReference->getBPDim(), before), after);
        if (m_vertical)
            std::swap(x, y);
        putPair(rv, x, y);
        putOnReference(x, y);
        break;
    }
    default:
        // A region of no known kind gets no dimensions.
        break;
    }
    rra->setPosition(DRSide::TOP, KvLength(0.0f));
    rra->setPosition(DRSide::BOTTOM, KvLength(0.0f));
    rra->setPosition(DRSide::LEFT, KvLength(0.0f));
    rra->setPosition(DRSide::RIGHT, KvLength(0.0f));
}

bool PageGeometry::placeFirstColumn(Area* main, Area* column, Area* flowArea, FObject* region)
{
    const KvLength zero(0.0f);
    for (Area* area : {main, column, flowArea}) {
        if (area)
            setPositions(area, zero, zero, zero, zero);
    }
    if (!column)
        return false;
    const KvValue count = region ? region->getPropertyValue(FPName(KN_column_count)) : KvValue();
    const int32_t n = count.isNumeric() ? count.getIntegerValue() : 1;
    // Read before the width is overwritten below, for the comparison at the end.
    const KvLength before = column->getIPDimRange().getLength();
    KvLength after;
    auto* multi = kvCast<MultiColumnReferenceArea>(main);
    // A column gets a fixed width only if it spans nothing, the count exceeds one and the main
    // area is multi-column. Otherwise its width is auto, and the main area's width stands for it
    // in the comparison.
    if (column->getColumnSpan() == 0 && n > 1 && multi) {
        after = MultiColumnReferenceArea::getColumnWidth(multi);
        column->setIPDim(after);
        column->setPosition(DRSide::END, KvLength::autoLength());
    } else {
        column->setIPDim(KvLength::autoLength());
        after = main ? main->getIPDimRange().getLength() : KvLength::autoLength();
    }
    if (flowArea)
        flowArea->setIPDim(KvLength::autoLength());
    // Two NaN widths mean no change, and one NaN against a number means a change. The subtraction
    // below would give NaN in both cases.
    if (before.isNaN() || after.isNaN())
        return before.isNaN() != after.isNaN();
    return !KvLength(float(before) - float(after)).isAlmostZero();
}

} // namespace DroEngine
