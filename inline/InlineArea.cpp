// Inline areas in their line: spaces, start offset, height and baseline, and the positions
// renderers read, by side.
#include <cmath>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"

namespace DroEngine {

namespace {

// Maps an absolute side through the area's writing mode and passes a relative one through, so
// callers need compare only with START, END, BEFORE and AFTER.
DRSide relative(const Area* area, DRSide side)
{
    return side.isAbsolute() ? side.toRelative(area->getWritingMode()) : side;
}

// Counts an unset (NaN) length as zero. One NaN term would otherwise turn a whole position sum
// into NaN.
float lengthOr0(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

// Null when the area is in no line, so each caller tests the result before using it.
LineArea* lineOf(const Area* area)
{
    return kvCast<LineArea>(area->getContainingLineArea());
}

DRSpace foSpace(FObject* fo, KvNameEnum name, Area* area)
{
    const KvValue v = fo->getPropertyValue(FPName(name), area);
    return v.isNull() ? DRSpace() : DRSpace(v, 0);
}

} // namespace

DRSpace InlineArea::getSpace(DRSide side) const
{
    side = relative(this, side);
    if (side == DRSide::START)
        return m_spaceBefore;
    if (side == DRSide::END)
        return m_spaceAfter;
    // Only the two sides along the line hold a space; BEFORE and AFTER give an empty one, and
    // setInlineSpace ignores them.
    return DRSpace();
}

void InlineArea::setInlineSpace(DRSide side, const DRSpace& space)
{
    side = relative(this, side);
    if (side == DRSide::START)
        m_spaceBefore = space;
    else if (side == DRSide::END)
        m_spaceAfter = space;
}

KvLength InlineArea::getAllocContentOffset(DRSide side) const
{
    side = relative(this, side);
    if (side == DRSide::START || side == DRSide::END)
        return getBorderPlusPadding(side);
    // Across the line, border and padding count only with the large allocation rectangle; along
    // the line they count in either case.
    if ((side == DRSide::BEFORE || side == DRSide::AFTER) && usesLargeAllocationRect())
        return getBorderPlusPadding(side);
    return KvLength(0.0f);
}

// Adds the offsets of this area and its inline ancestors, stopping at the first parent that is not
// inline. An area shifted by 2 inside one shifted by 3 gives 5.
KvLength InlineArea::getBaselineOffsetTotal() const
{
    float total = 0.0f;
    for (const Area* a = this; a && a->isInline(); a = a->getParentArea())
        total += float(a->getBaselineOffset());
    return KvLength(total);
}

KvLength InlineArea::getPosition(DRSide side) const
{
    // A loaded area is not computed from its line: its position is read from the trait named after
    // the absolute side, and a missing trait gives 0.
    if (isLoaded()) {
        const DRSide absolute = side.isAbsolute() ? side : side.toAbsolute(getWritingMode());
        const KvValue* v = findTraitAttribute(FPName(DRSide::concatName(absolute, KvName(KN_position))));
        return KvLength(v && !v->isNull() ? lengthOr0(v->getLengthValue()) : 0.0f);
    }
    const LineArea* line = lineOf(this);
    if (!line)
        return KvLength(0.0f);
    side = relative(this, side);
    const float align = lengthOr0(line->getContentAlignOffset());
    // A positive baseline offset moves the area towards the before edge, so it is subtracted here
    // and added for AFTER. With line baseline 10, line position 100, offset 2, own baseline 8 and
    // no border or padding, the result is 10 + 100 - 2 - 8 = 100.
    if (side == DRSide::BEFORE)
        return KvLength(float(line->getBaselineBefore()) + lengthOr0(line->getPosition(DRSide::BEFORE)) -
                        float(getBaselineOffsetTotal()) - float(getBaselineBefore()) +
                        float(getAllocContentOffset(DRSide::BEFORE)));
    if (side == DRSide::AFTER)
        return KvLength(lengthOr0(line->getBaselineAfter()) + lengthOr0(line->getPosition(DRSide::AFTER)) +
                        float(getBaselineOffsetTotal()) - lengthOr0(getBaselineAfter()) +
                        float(getAllocContentOffset(DRSide::AFTER)));
    if (side == DRSide::START)
        return KvLength(align + lengthOr0(line->getPosition(DRSide::START)) + lengthOr0(m_offset.getLength()));
    if (side != DRSide::END)
        return KvLength(0.0f);
    const KvLength own = storedIPDimRange().getLength();
    if (!own.isNaN()) {
        // What remains of the line after this area: line length 200, line end position 20, offset
        // 30, alignment 0 and own length 50 give 220 - 80 = 140. Remainders within 0.001 of zero
        // are rounding noise and become 0.
        const float v = lengthOr0(line->getIPDimRange().getLength()) + lengthOr0(line->getPosition(DRSide::END)) -
                        (lengthOr0(m_offset.getLength()) + align + float(own));
        return KvLength(std::isnan(v) || std::fabs(v) <= 0.001f ? 0.0f : v);
    }
    // Not measured yet: what follows the area's end edge in the line.
    AreaCursor c;
    float sum = 0.0f;
    for (c.initInline(const_cast<InlineArea*>(this), AreaCursor::Position::AfterEdge); !c.isAreaCursorDone(); c.next())
        sum += lengthOr0(c.getEdgeExtent().getLength());
    return KvLength(sum);
}

// The inverse of getPosition for START and END: it stores the offset that makes getPosition return
// the value. START 50 with line start 20 and alignment 5 stores 25. Without a line, with a NaN
// value or for another side, the old offset stays.
void InlineArea::setPosition(DRSide side, KvLength value)
{
    const LineArea* line = lineOf(this);
    if (!line || value.isNaN())
        return;
    side = relative(this, side);
    const float align = lengthOr0(line->getContentAlignOffset());
    float offset = NAN;
    if (side == DRSide::START)
        offset = float(value) - lengthOr0(line->getPosition(DRSide::START)) - align;
    else if (side == DRSide::END)
        offset = lengthOr0(line->getIPDimRange().getLength()) + lengthOr0(line->getPosition(DRSide::END)) - align -
                 lengthOr0(storedIPDimRange().getLength()) - float(value);
    if (!std::isnan(offset))
        m_offset = DRLengthRange(KvLength(offset));
}

void InlineArea::begin()
{
    Area::begin();
    FObject* fo = getGeneratedBy();
    if (fo && foHasFlag(fo, FOFlag::hasMarginOrSpace))
        setSpaces(foSpace(fo, KN_space_start, this), foSpace(fo, KN_space_end, this));
    // The flag is only ever set here, not cleared, so an area already marked unbreakable skips the
    // property lookups.
    if (fo && !hasNodeFlag(kUnbreakable)) {
        if (!fo->getWhiteSpaceHandling().wrap ||
            parseKeepValue(fo->getPropertyValue(FPName(KN_keep_together), this)).withinLine == kKeepAlways)
            setNodeFlag(kUnbreakable, true);
    }
    if (!usesLargeAllocationRect()) {
        // Both are inherited: a block around the leader may give them.
        if (isLeader() && getPropertyOrTrait(FPName(KN_leader_pattern)).getNameValue() == KN_rule) {
            const float thickness = lengthOr0(KvLength(getPropertyOrTrait(FPName(KN_rule_thickness)).getLengthValue()));
            setBPDimRange(DRLengthRange(KvLength(thickness)));
            // Half the thickness lies after the baseline, so a rule 4 thick is centred on it with
            // 2 on each side.
            m_baselineAfter = KvLength(thickness / 2.0f);
        } else {
            const float depth = lengthOr0(getTextDepth());
            const float h = lengthOr0(getTextAltitude()) + depth;
            const KvLength given = storedBPDimRange().getLength();
            if (hasNodeFlag(kBPDimensionGiven) && !given.isNaN()) {
                // The difference between the given height and the text height is split evenly
                // above and below. Depth 3, text height 12 and given height 20 yield 3 + 4 = 7; a
                // given height of 10 yields 3 - 1 = 2.
                m_baselineAfter = KvLength(depth + (float(given) - h) / 2.0f);
            } else {
                setBPDimRange(DRLengthRange(KvLength(h)));
                m_baselineAfter = KvLength(depth);
            }
        }
    }
    // The line is told of the area last, once its spaces, height and baseline are set and the
    // offset is back to auto.
    m_baselineOffset = KvLength::autoLength();
    if (LineArea* line = lineOf(this))
        line->beginInlineArea(this);
}

void InlineArea::finish()
{
    // The reverse of begin(): the line handles the area before the base class finishes it.
    if (LineArea* line = lineOf(this))
        line->finishInlineArea(this);
    Area::finish();
}

KvPtr<Area> InlineArea::clone(bool deep) const
{
    KvPtr<Area> copy = NormalArea::clone(deep);
    // The baseline values are set on top of the base class's copy, so the clone has them without a
    // begin() of its own.
    if (InlineArea* inlineCopy = kvCast<InlineArea>(copy.get())) {
        inlineCopy->m_baselineOffset = m_baselineOffset;
        inlineCopy->m_baselineAfter = m_baselineAfter;
    }
    return copy;
}

} // namespace DroEngine
