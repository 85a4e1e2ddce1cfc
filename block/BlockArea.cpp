// Block areas in block layout: opened, they are placed in their flow reference area after the
// spaces before them are resolved; finished, they are stacked into its running amount.
#include <cmath>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// An absolute side is turned by the area's own writing mode, a relative one passes unchanged, so
// callers need to compare only with BEFORE, AFTER, START and END.
DRSide relative(const Area* area, DRSide side)
{
    return side.isAbsolute() ? side.toRelative(area->getWritingMode()) : side;
}

// NaN marks a length that is not set; taken as 0, it cannot turn a whole sum into NaN.
float lengthOr0(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

// The collapse applies only at the very top of a region: no area before it on any level up to
// the region viewport; an empty area before a span counts as nothing.
bool isAtRegionTop(const Area* area)
{
    for (const Area* a = area; a; a = a->getParentArea()) {
        // The viewport test comes before the sibling test, so what stands beside the region
        // viewport itself does not matter.
        if (a->getAreaName() == KN_RegionViewportArea)
            return true;
        const KvNode* previous = a->getPreviousSibling();
        if (a->getAreaName() == KN_SpanReferenceArea && previous && previous->isArea()) {
            const Area* empty = static_cast<const Area*>(static_cast<const KvElement*>(previous));
            const KvLength extent = empty->isVerticalText() ? empty->getIPDim() : empty->getBPDim();
            if (lengthOr0(extent) == 0.0f) {
                // The empty area has the same parent as the span, so the climb goes on unchanged,
                // while previous now tells what stands before the empty area. One empty area is
                // stepped over per level: with anything more before it the answer is false.
                a = empty;
                previous = a->getPreviousSibling();
            }
        }
        if (previous)
            return false;
    }
    return false;
}

// A line that holds nothing but one chain of empty inlines.
bool isUselessLine(const Area* line)
{
    const LineArea* l = kvCast<LineArea>(line);
    if (!l || !l->isFirst() || !l->isLast() || lengthOr0(l->getContentAmount().getLength()) != 0.0f)
        return false;
    // Follows the first child down level by level. A sibling, a node that is no area, or an area
    // other than an inline or bdo means real content; a line without children passes.
    for (const KvNode* n = l->getFirstChild(); n; n = n->getFirstChild()) {
        if (!n->isArea() || n->getNextSibling())
            return false;
        if (!static_cast<const Area*>(static_cast<const KvElement*>(n))->isInlineOrBdoArea())
            return false;
    }
    return true;
}

// The ids of the areas of a line that is removed stay with the block after it: an entry that
// names one of them (under its own FO's id or an enclosing inline's) names the block.
void moveLineIds(FContext* context, Area* line, Area* to)
{
    const Area* block = line->getParentArea();
    // The climb from each area's FO ends below the FO of the enclosing block, whose own id
    // therefore keeps its entry.
    const FObject* stop = block ? block->getGeneratedBy() : nullptr;
    const FPName idProperty(KN_id);
    // Following first children reaches every area of the line only because isUselessLine has
    // proved that it holds a single chain.
    for (KvNode* n = line; n && n->isArea(); n = n->getFirstChild()) {
        Area* a = static_cast<Area*>(static_cast<KvElement*>(n));
        for (FObject* f = a->getGeneratedBy(); f && f != stop; f = f->getParentFO()) {
            if (f->hasPropertyAttribute(idProperty))
                moveIdMapEntry(context, f->getPropertyValue(idProperty).getNameValue(), a, to);
        }
    }
}

// Gives a block inside a basic-link the link's destination. Neutral FOs are passed over to find
// the real parent; unless that is inline-level and no inline-block, nothing is set. The climb ends
// at the first basic-link, so the innermost of nested links wins.
void takeLink(Area* area, FObject* fo)
{
    FObject* f = fo ? fo->getParentFO() : nullptr;
    while (f && f->isNeutral())
        f = f->getParentFO();
    if (!f || !f->isInlineLevel() || f->isInlineBlock())
        return;
    for (; f && (f->isInlineLevel() || f->isNeutral()); f = f->getParentFO()) {
        if (f->getFOName() != KN_basic_link)
            continue;
        const KvValue internal = readFOProperty(f, FPName(KN_internal_destination), area);
        area->setNodeFlag(Area::kLink, true);
        // The internal destination wins; the external one is read only when the internal is null
        // or empty.
        if (!internal.isNull() && !internal.getStringValue().isEmpty())
            area->setTrait(FPName(KN_internal_destination), internal);
        else
            area->setTrait(FPName(KN_external_destination), readFOProperty(f, FPName(KN_external_destination), area));
        return;
    }
}

DRSpace readSpace(FObject* fo, KvNameEnum name, Area* area)
{
    const KvValue v = fo->getPropertyValue(FPName(name), area);
    if (v.isNull())
        return DRSpace();
    return DRSpace(v, 0);
}

// A null or NaN value becomes 0, so the indents that begin stores from here are real numbers.
KvLength readLength(FObject* fo, KvNameEnum name, Area* area, bool computed)
{
    const KvValue v = computed ? fo->getComputedValue(FPName(name), area) : fo->getPropertyValue(FPName(name), area);
    if (v.isNull())
        return KvLength(0.0f);
    const KvLength l = v.getLengthValue();
    return l.isNaN() ? KvLength(0.0f) : l;
}

} // namespace

// The order matters: suppression comes before the spaces are read, a useless line goes before the
// block is placed, and spaces and indents are known by the time placeChild needs them.
void BlockArea::begin()
{
    FObject* fo = getGeneratedBy();
    if (fo && (fo->getFOName() == KN_block || fo->getFOName() == KN_block_container) && !getPreviousSibling() &&
        readFOProperty(fo, FPName(KN_suppress_if_first_on_page), this).isTrue() && isAtRegionTop(this))
        suppressBlockEdges();
    Area::begin();
    takeLink(this, fo);

    FContext* context = getFContext();
    KvNode* previous = getPreviousSibling();
    if (previous && previous->isArea()) {
        Area* line = static_cast<Area*>(static_cast<KvElement*>(previous));
        if (isUselessLine(line)) {
            if (context) {
                // The ids move first, while the areas their entries name are still in the tree.
                // Neither line nor previous may be used after the removal.
                moveLineIds(context, line, this);
                context->removeArea(line);
            }
        }
    }

    // A suppressed block skips the reading, which would otherwise overwrite the zero spaces set by
    // suppressBlockEdges. A caption viewport takes computed indents and reads no spaces.
    if (fo && !m_edgesSuppressed) {
        if (getAreaName() == KN_TableCaptionViewportArea) {
            m_startIndent = readLength(fo, KN_start_indent, this, true);
            m_endIndent = readLength(fo, KN_end_indent, this, true);
        } else {
            if (foHasFlag(fo, FOFlag::hasMarginOrSpace) && canHaveMargin()) {
                m_spaceBefore = readSpace(fo, KN_space_before, this);
                m_spaceAfter = readSpace(fo, KN_space_after, this);
            }
            m_startIndent = readLength(fo, KN_start_indent, this, false);
            m_endIndent = readLength(fo, KN_end_indent, this, false);
        }
    }
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainingReferenceArea()))
        flow->placeChild(this);
    setIntrusionAdjustment(false);
}

// The block is stacked here, so its extent has to be settled before the call;
// BlockViewportArea::finish calls fitToContent first for this reason.
void BlockArea::finish()
{
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainingReferenceArea()))
        flow->stackFinishedChild(this);
    Area::finish();
}

// Collapses the block to zero height. The zeros are also written to the FO, so later reads of its
// properties find no edges either. With kBPDimensionGiven set, readViewportDimensions does not
// replace the zero height with the FO's.
void BlockArea::suppressBlockEdges()
{
    m_edgesSuppressed = true;
    setNodeFlag(kHidden | kUnbreakable | kBPDimensionGiven, true);
    setBPDimRange(DRLengthRange(KvLength(0.0f)));
    if (FObject* fo = getGeneratedBy()) {
        fo->setNodeFlag(FOFlag::hasMarginOrSpace, false);
        for (KvNameEnum name : {KN_padding_after, KN_padding_before, KN_space_after, KN_space_before,
                                KN_border_after_width, KN_border_before_width})
            fo->setPropertyValue(FPName(name), KvValue(KvLength(0.0f)));
        fo->setPropertyValue(FPName(KN_border_after_style), KvValue(KvName(KN_none)));
        fo->setPropertyValue(FPName(KN_border_before_style), KvValue(KvName(KN_none)));
    }
    m_spaceBefore = DRSpace(KvLength(0.0f), 0);
    m_spaceAfter = DRSpace(KvLength(0.0f), 0);
}

DRSpace BlockArea::getSpace(DRSide side) const
{
    side = relative(this, side);
    if (side == DRSide::BEFORE)
        return m_spaceBefore;
    if (side == DRSide::AFTER)
        return m_spaceAfter;
    // Start and end spaces are not stored but are what the content offset leaves after border and
    // padding: an offset of 8 with 3 of border and padding gives 5.
    if (side == DRSide::START || side == DRSide::END)
        return DRSpace(KvLength(getAllocContentOffset(side) - getBorderPlusPadding(side)), 0);
    return DRSpace();
}

// Start and end are ignored, because getSpace derives them from the indents.
void BlockArea::setBlockSpace(DRSide side, const DRSpace& space)
{
    side = relative(this, side);
    if (side == DRSide::BEFORE)
        m_spaceBefore = space;
    else if (side == DRSide::AFTER)
        m_spaceAfter = space;
}

KvLength BlockArea::getIndent(DRSide side) const
{
    side = relative(this, side);
    if (side == DRSide::START)
        return m_startIndent;
    if (side == DRSide::END)
        return m_endIndent;
    return KvLength(0.0f);
}

void BlockArea::setIndent(DRSide side, KvLength value)
{
    side = relative(this, side);
    if (side == DRSide::START)
        m_startIndent = value;
    else if (side == DRSide::END)
        m_endIndent = value;
}

// Indents count from the reference area, so the part already taken by a parent block is
// subtracted: an indent of 20 inside a parent with 12 gives 8. A parent that is itself a reference
// area takes nothing off, and the result is 20.
KvLength BlockArea::getAllocContentOffset(DRSide side) const
{
    side = relative(this, side);
    if (side == DRSide::BEFORE || side == DRSide::AFTER)
        return getBorderPlusPadding(side);
    if (side != DRSide::START && side != DRSide::END)
        return KvLength(0.0f);
    const Area* parent = getParentArea();
    const float parentIndent = parent && !parent->isReferenceArea() ? lengthOr0(parent->getIndent(side)) : 0.0f;
    return KvLength(lengthOr0(getIndent(side)) - parentIndent);
}

KvLength BlockArea::getPosition(DRSide side) const
{
    if (isLoaded()) {
        // A tree read from a file keeps its positions as traits.
        const DRSide absolute = side.isAbsolute() ? side : side.toAbsolute(getWritingMode());
        const KvValue* v = findTraitAttribute(FPName(DRSide::concatName(absolute, KvName(KN_position))));
        return KvLength(v && !v->isNull() ? lengthOr0(v->getLengthValue()) : 0.0f);
    }
    side = relative(this, side);
    const Area* reference = getContainingReferenceArea();
    const float align = reference ? lengthOr0(reference->getContentAlignOffset()) : 0.0f;
    const float offset = lengthOr0(m_offset.getLength());
    if (side == DRSide::BEFORE)
        return KvLength(offset + align);
    if (side == DRSide::AFTER) {
        const KvLength own = storedBPDimRange().getLength();
        if (!own.isNaN()) {
            if (!reference)
                return KvLength(0.0f);
            // What the reference area has left below the block: height 500, offset 100, no
            // alignment offset and an extent of 150 give 250. A rest within 0.001 of zero is
            // rounding and becomes 0.
            const float v = lengthOr0(reference->getBPDim()) - (offset + align + float(own));
            return KvLength(std::isnan(v) || std::fabs(v) <= 0.001f ? 0.0f : v);
        }
        if (isFinished() || !isLast()) {
            // Without an extent of its own the block cannot be subtracted from the reference area,
            // so the places from its after edge to the end of the container are added up. The
            // first one counted is the block's own after edge.
            AreaCursor c;
            c.initBlock(const_cast<BlockArea*>(this), AreaCursor::Position::AfterEdge);
            float sum = 0.0f;
            for (; !c.isAreaCursorDone(); c.next())
                sum += lengthOr0(c.getEdgeExtent().getLength());
            return KvLength(sum);
        }
        return KvLength(0.0f);
    }
    if (side == DRSide::START)
        return KvLength(lengthOr0(m_startIndent) + lengthOr0(getIntrusionAdjustment(DRSide::START)));
    if (side == DRSide::END) {
        // A viewport of given width is shifted by a start intrusion, not narrowed: with indents 10
        // and 30 and an adjustment of 5 the positions are 15 and 25, still 40 together.
        if (isViewportArea() && hasNodeFlag(kIPDimensionGiven))
            return KvLength(lengthOr0(m_endIndent) - lengthOr0(getIntrusionAdjustment(DRSide::START)));
        return KvLength(lengthOr0(m_endIndent) + lengthOr0(getIntrusionAdjustment(DRSide::END)));
    }
    return KvLength(0.0f);
}

// NaN leaves everything as it was. The alignment offset is taken out before storing because
// getPosition adds it again.
void BlockArea::setPosition(DRSide side, KvLength value)
{
    if (value.isNaN())
        return;
    side = relative(this, side);
    const Area* reference = getContainingReferenceArea();
    const float align = reference ? lengthOr0(reference->getContentAlignOffset()) : 0.0f;
    if (side == DRSide::BEFORE) {
        m_offset = DRLengthRange(KvLength(float(value) - align));
    } else if (side == DRSide::AFTER) {
        const KvLength own = storedBPDimRange().getLength();
        if (own.isNaN() || !reference)
            return;
        // Solves the after position for the offset: height 500, extent 150 and a value of 250
        // store 100 when there is no alignment offset. Without an extent or a reference area there
        // is nothing to solve, and the offset stays.
        const float v = lengthOr0(reference->getBPDim()) - align - float(own) - float(value);
        if (!std::isnan(v))
            m_offset = DRLengthRange(KvLength(v));
    } else if (side == DRSide::START || side == DRSide::END) {
        const float v = float(value) - lengthOr0(getIntrusionAdjustment(side));
        if (std::isnan(v))
            return;
        (side == DRSide::START ? m_startIndent : m_endIndent) = KvLength(v);
    }
}

// The limit is counted from the block's own before edge, hence the offset taken off the reference
// area's limit. Without a reference area the block's own extent serves, with 0.001 of slack.
KvLength BlockArea::getAmountLimit(Area* arg) const
{
    const Area* reference = getContainingReferenceArea();
    if (!reference)
        return KvLength(lengthOr0(getBPDim()) + 0.001f);
    float limit = lengthOr0(reference->getAmountLimit(arg)) - lengthOr0(m_offset.getLength());
    if (isViewportArea()) {
        // A viewport also leaves room for the after spaces of itself and the blocks directly
        // around it, up to the first area that is no block. Conditional spaces are passed over: a
        // limit of 700, an offset of 100, an own space of 12 and a conditional 6 on the parent
        // give 588.
        for (const Area* a = this; a && kvCast<BlockArea>(a); a = a->getParentArea()) {
            const DRSpace s = a->getSpace(DRSide::AFTER);
            // When the viewport holds columns, its own after space counts even if conditional, and
            // its after border and padding are taken off too; enclosing blocks never get this
            // treatment.
            const bool columns = a == this && a->getFirstChild() && a->getFirstChild()->isArea() &&
                                 static_cast<const Area*>(static_cast<const KvElement*>(a->getFirstChild()))->getAreaName() ==
                                     KN_MultiColumnReferenceArea;
            if (!s.isConditional() || columns)
                limit -= lengthOr0(s.getLength());
            if (columns)
                limit -= lengthOr0(a->getBorderPlusPadding(DRSide::AFTER));
        }
    }
    return KvLength(limit);
}

} // namespace DroEngine
