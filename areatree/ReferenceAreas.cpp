/*
 * Resolves where side-positioned areas stand and how large they are, from stored positions, FO
 * properties and the parent's range. Calling begin reads orientation and dimensions from the
 * formatting objects. While those dimensions are auto, the getters work them out from the parent
 * at each call instead of storing a result. Calling finish first puts the children in z-index
 * order, then finishes the area. The page, graphic and table areas add small rules of their own,
 * chiefly page numbers that count on from an earlier page and the reloading of a saved image.
 */
#include "areatree/ReferenceAreas.h"

#include <climits>
#include <vector>

#include "areatree/FOAccess.h"
#include "common/KvNameEnum.h"
#include "graphic/DRGraphicImage.h"
#include "fotree/FObject.h"
#include "inline/GraphicImageLoading.h"

namespace DroEngine {

namespace {

KvLength zeroWithinTolerance(KvLength v) noexcept
{
    // NaN marks an unset length and must pass through unchanged, since callers test for it; only
    // tiny real values collapse to 0.
    return (!v.isNaN() && v.isAlmostZero()) ? KvLength(0.0f) : v;
}

// The parent's range less the two positions on the axis (auto counting 0), each step
// normalised, then held within the area's own minimum and maximum.
DRLengthRange followParent(DRLengthRange parentRange, KvLength first, KvLength second, const DRLengthRange& own)
{
    // With a parent length of 500, a first position of 50 and an auto second one, the result is
    // 450; an own maximum of 400 then brings it down to 400.
    DRLengthRange r = parentRange - DRLengthRange(first.isNaN() ? KvLength(0.0f) : first);
    r = r - DRLengthRange(second.isNaN() ? KvLength(0.0f) : second);
    r.limitMinMaxValue(own);
    return r;
}

// z of a child: its z-index when it is absolutely positioned and not auto, else 0.
int32_t zOrderOf(const Area* child)
{
    if (!child->isAbsolute())
        return 0;
    const KvValue z = child->getTrait(FPName(KN_z_index));
    if (z.isNull() || z.isName())
        return 0;
    return z.getIntegerValue();
}

} // namespace

KvLength AbsoluteReferenceArea::getPosition(DRSide side) const
{
    const KvWritingMode wm = getWritingMode();
    // A loaded tree keeps its positions as traits on absolute sides, so m_positions is not
    // consulted. An unset one reads as 0 here, while a formatted area may answer NaN.
    if (isLoaded()) {
        const DRSide absolute = side.toAbsolute(wm);
        const KvLength v(getTrait(FPName(DRSide::concatName(absolute, KvName(KN_position)))).getLengthValue());
        return v.isNaN() ? KvLength(0.0f) : zeroWithinTolerance(v);
    }
    const DRSide relative = side.toRelative(wm);
    const int32_t index = relative.getIndex();
    if (index < 0)
        return KvLength(0.0f);
    KvLength v = m_positions[index];
    if (v.isNaN()) {
        // Sides are stored in pairs (0 with 1, 2 with 3), so flipping the lowest bit gives the
        // opposite side. With a parent length of 300, an own length of 100 and an opposite
        // position of 50, the missing position is 150.
        const KvLength opposite = m_positions[index ^ 1];
        const Area* parent = getParentArea();
        if (!opposite.isNaN() && parent && parent->isReferenceArea()) {
            const bool block = index < 2;
            const KvLength parentLength = block ? parent->getBPDimRange().getLength() : parent->getIPDimRange().getLength();
            // The stored range is used, not the derived one: an auto dimension stays NaN and
            // leaves the position unset, instead of yielding one from a length that already
            // counted this side as 0.
            const KvLength ownLength = block ? storedBPDimRange().getLength() : storedIPDimRange().getLength();
            if (!parentLength.isNaN() && !ownLength.isNaN())
                v = KvLength(parentLength - ownLength - opposite);
        }
    }
    return zeroWithinTolerance(v);
}

// A set length is answered as stored. An auto one asks the parent's getter, so a chain of auto
// areas resolves upwards; without a reference-area parent the range stays auto.
DRLengthRange AbsoluteReferenceArea::getBPDimRange() const
{
    const DRLengthRange& own = storedBPDimRange();
    if (!own.getLength().isNaN())
        return own;
    const Area* parent = getParentArea();
    if (!parent || !parent->isReferenceArea())
        return own;
    // With the axes swapped, this area's block axis runs along the parent's inline axis, so the
    // start and end positions are the ones subtracted.
    if (isBpIpSwapped())
        return followParent(parent->getIPDimRange(), m_positions[2], m_positions[3], own);
    return followParent(parent->getBPDimRange(), m_positions[0], m_positions[1], own);
}

DRLengthRange AbsoluteReferenceArea::getIPDimRange() const
{
    const DRLengthRange& own = storedIPDimRange();
    if (!own.getLength().isNaN())
        return own;
    const Area* parent = getParentArea();
    if (!parent || !parent->isReferenceArea())
        return own;
    if (isBpIpSwapped())
        return followParent(parent->getBPDimRange(), m_positions[0], m_positions[1], own);
    return followParent(parent->getIPDimRange(), m_positions[2], m_positions[3], own);
}

// Inside a viewport the limit is normally the viewport's own answer. The area uses its own extent
// only when the viewport repeats on overflow and has a given block dimension. With swapped axes
// the room is the viewport's inline length.
KvLength AbsoluteReferenceArea::getAmountLimit(Area* requester) const
{
    if (isChildOfViewportArea()) {
        Area* parent = getParentArea();
        if (isBpIpSwapped())
            return KvLength(parent->getIPDimRange().getLength() + KvLength::kTolerance);
        const bool repeats = parent->getOverflow() == KN_repeat && parent->hasNodeFlag(kBPDimensionGiven);
        if (!repeats)
            return parent->getAmountLimit(requester);
    }
    return KvLength(getBPDimRange().getLength() + KvLength::kTolerance);
}

DRSpace AbsoluteReferenceArea::getSpace(DRSide side) const
{
    return DRSpace(DRLengthRange(getPosition(side)), 0);
}

// Three cases: a reference area directly inside a viewport takes its orientation and copies the
// viewport's given-dimension flags; a non-viewport area of a block container outside a viewport
// reads a height only if it is a column; the rest read their dimensions from the generating FO.
void AbsoluteReferenceArea::begin()
{
    Area::begin();
    Area* parent = getParentArea();
    FObject* fo = getGeneratedBy();
    if (parent && parent->isViewportArea() && !isViewportArea()) {
        FObject* setup = getSetupBy();
        if (foIsApplicable(setup, FPName(KN_reference_orientation))) {
            const KvValue o = readFOProperty(setup, FPName(KN_reference_orientation), this);
            if (!o.isNull())
                m_referenceOrientation = normalizeOrientation(static_cast<int64_t>(o.getRealValue(o.isAngle() ? KU_DEG : KU_NUMBER)));
        }
        // The dimensions themselves stay untouched, so an auto one keeps following the viewport.
        // The flags are exchanged when the axes are, and are only ever set here, not cleared.
        const bool swapped = isBpIpSwapped();
        if (parent->hasNodeFlag(swapped ? kIPDimensionGiven : kBPDimensionGiven))
            setNodeFlag(kBPDimensionGiven, true);
        if (parent->hasNodeFlag(swapped ? kBPDimensionGiven : kIPDimensionGiven))
            setNodeFlag(kIPDimensionGiven, true);
        return;
    }
    if (!fo)
        return;
    const bool blockContainer = fo->getFOName() == KN_block_container;
    if (blockContainer && !isViewportArea() && !(parent && parent->isViewportArea())) {
        if (getAreaName() != KN_ColumnReferenceArea)
            return;
        DRLengthRange bp(readFOProperty(fo, FPName(KN_block_progression_dimension), this));
        // The column starts below its before position, so that part is taken off: a height of 400
        // with a before position of 30 leaves 370. An unset position counts as 0.
        bp = bp - DRLengthRange(KvLength(m_positions[0].isNaN() ? 0.0f : float(m_positions[0])));
        setBPDimRange(bp);
        setNodeFlag(kBPDimensionGiven, !bp.getLength().isNaN());
        return;
    }
    bool swap = false;
    if (isViewportArea() && blockContainer && parent) {
        const KvValue o = readFOProperty(fo, FPName(KN_reference_orientation), this);
        const int32_t orientation = o.isNull() ? 0 : normalizeOrientation(static_cast<int64_t>(o.getRealValue(o.isAngle() ? KU_DEG : KU_NUMBER)));
        const bool foVertical = (foWritingModeCode(fo) & 2u) != 0;
        // The axes swap when exactly one of two things holds: the writing modes differ in
        // direction, or the content is turned by a quarter. Horizontal in horizontal at 90 degrees
        // swaps; vertical in horizontal at 0 swaps; vertical in horizontal at 90 does not, as the
        // two cancel out.
        swap = (foVertical == parent->isVerticalText()) == (orientation == 90 || orientation == 270);
    }
    // The flag follows the value just read, so an auto dimension also clears a flag set earlier.
    auto takeDimension = [&](KvNameEnum property, bool intoIP) {
        const DRLengthRange r(readFOProperty(fo, FPName(property), this));
        if (intoIP) {
            setIPDimRange(r);
            setNodeFlag(kIPDimensionGiven, !r.getLength().isNaN());
        } else {
            setBPDimRange(r);
            setNodeFlag(kBPDimensionGiven, !r.getLength().isNaN());
        }
    };
    if (foIsApplicable(fo, FPName(KN_block_progression_dimension)))
        takeDimension(KN_block_progression_dimension, swap);
    else if (getAreaName() == KN_TableRowArea)
        setBPDimRange(DRLengthRange(KvLength::autoLength()));
    // Only the first area reads the inline dimension; later ones keep the inline range they
    // already have.
    if (!isFirst())
        return;
    if (!foIsApplicable(fo, FPName(KN_inline_progression_dimension)))
        return;
    if (swap) {
        takeDimension(KN_inline_progression_dimension, false);
        return;
    }
    // A cell whose inline range is already fixed keeps it over the FO's own value.
    if (getAreaName() == KN_TableCellArea && storedIPDimRange().isFixed())
        return;
    takeDimension(KN_inline_progression_dimension, true);
}

// Ordering comes first, so that finishing already sees the children in their final order. An area
// finished before takes the refinish path.
void AbsoluteReferenceArea::finish()
{
    orderChildrenByZIndex();
    if (isFinished())
        refinish();
    else
        Area::finish();
}

void AbsoluteReferenceArea::orderChildrenByZIndex()
{
    // Only flow reference areas and page viewports are reordered; with fewer than two child areas,
    // or no absolute one, the order stands.
    if (!isFlowReferenceArea() && getAreaName() != KN_PageViewportArea)
        return;
    std::vector<Area*> children;
    int32_t absolutes = 0;
    for (KvNode* n = getFirstChild(); n; n = n->getNextSibling()) {
        if (!n->isArea())
            continue;
        Area* child = static_cast<Area*>(static_cast<KvElement*>(n));
        // The order is copied first because the passes below relink the siblings while they still
        // need the original sequence.
        children.push_back(child);
        absolutes += child->isAbsolute() ? 1 : 0;
    }
    if (children.size() < 2 || absolutes == 0)
        return;
    std::vector<int32_t> z(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        z[i] = zOrderOf(children[i]);

    // One pass per distinct z, lowest first; each pass moves its children to the end.
    int64_t previous = int64_t{INT32_MIN} - 1;
    for (;;) {
        int64_t current = INT64_MAX;
        for (const int32_t v : z)
            if (v > previous && v < current)
                current = v;
        if (current == INT64_MAX)
            break;
        // Normal children all have z 0 and move as one block at the first of them, so absolute
        // ones never end up between them. For A (z 1), N1, B (z -1), N2, C (z 0), the passes give
        // B, N1, N2, C, A.
        bool normalsMoved = false;
        for (size_t i = 0; i < children.size(); ++i) {
            if (z[i] != current)
                continue;
            if (children[i]->isAbsolute()) {
                appendChild(children[i]);
                continue;
            }
            if (normalsMoved)
                continue;
            normalsMoved = true;
            for (size_t j = i; j < children.size(); ++j)
                if (!children[j]->isAbsolute())
                    appendChild(children[j]);
        }
        previous = current;
    }
}

void AbsoluteReferenceArea::setPosition(DRSide side, KvLength value)
{
    // A side without an index is ignored silently. Storing NaN makes the position unset again, so
    // getPosition derives it from the opposite side.
    const int32_t index = side.getIndex(getWritingMode());
    if (index >= 0)
        m_positions[index] = value;
}

// Walks back over unnumbered pages instead of recursing, so that a long tree read from a file
// without stored numbers does not go deep.
template <class Get>
static int32_t countOn(const Area* area, Get stored)
{
    int32_t steps = 0;
    for (;;) {
        const PageViewportArea* page = kvCast<PageViewportArea>(area);
        if (!page)
            return (stored(nullptr, area)) + steps;
        // Zero means not numbered. For stored numbers 5, 0, 0 the third page takes two steps back
        // and answers 7; if none is numbered, the walk ends at the first page and the third
        // answers 3.
        if (const int32_t n = stored(page, area); n != 0)
            return n + steps;
        const Area* previous = area->getPreviousSiblingArea();
        if (!previous)
            return 1 + steps;
        area = previous;
        ++steps;
    }
}

int32_t PageViewportArea::getPageNumber() const
{
    // A page's field is read directly, as calling its getter would start another walk; an area
    // that is not a page viewport answers through its own getter.
    return countOn(this, [](const PageViewportArea* page, const Area* area) {
        return page ? page->m_pageNumber : area->getPageNumber();
    });
}

int32_t PageViewportArea::getAbsPageNumber() const
{
    return countOn(this, [](const PageViewportArea* page, const Area* area) {
        return page ? page->m_absPageNumber : area->getAbsPageNumber();
    });
}

UnicodeString PageViewportArea::getFormat() const
{
    return getTrait(FPName(KN_format)).getStringValue();
}

PageViewportArea::PageViewportArea(KvDocument* owner, FObject* generatedBy) : AbsoluteViewportArea(owner, generatedBy)
{
    // A page's positions start as set rather than auto, so none is derived from the opposite side.
    setAllPositions(KvLength(0.0f));
}

PageViewportArea::~PageViewportArea() = default;

bool PageViewportArea::getOutputVolumeBreak() const
{
    return getTrait(FPName(KN_output_volume_break)).isTrue();
}

UnicodeString PageViewportArea::getOutputVolumeFilename() const
{
    return getTrait(FPName(KN_output_volume_filename)).getStringValue();
}

DroGraphic::DRGraphicImage* GraphicArea::getGraphicImage() const
{
    return kvCast<DroGraphic::DRGraphicImage>(m_graphicImage.get());
}

void GraphicArea::setGraphicImage(DroGraphic::DRGraphicImage* image)
{
    m_graphicImage = image;
}

// The sizes found while loading go into a local and are dropped, so the saved geometry stays. A
// null result also replaces the image held so far.
void GraphicArea::reloadGraphicImage()
{
    DRGraphicSizes sizes; // a saved graphic keeps its sizes
    KvPtr<DroGraphic::DRGraphicImage> image = loadGraphicImage(sizes, this, FPName(KN_src));
    if (image.get() != getGraphicImage())
        setGraphicImage(image.get());
}

void PageViewportArea::setFOPageMaster(FObject* pageMaster)
{
    m_pageMaster = pageMaster;
}

Area* TableArea::getTableViewportArea() const
{
    Area* parent = getParentArea();
    return (parent && parent->getAreaName() == KN_TableViewportArea) ? parent : nullptr;
}

bool TableColumnArea::isBorderSeparate() const
{
    // Only a direct table parent is asked. Without one the answer is false, which lets the area
    // carry a background.
    const Area* parent = getParentArea();
    return parent && parent->getAreaName() == KN_TableArea && parent->isBorderSeparate();
}

bool TableRowGroupArea::isBorderSeparate() const
{
    const Area* parent = getParentArea();
    return parent && parent->getAreaName() == KN_TableArea && parent->isBorderSeparate();
}

} // namespace DroEngine
