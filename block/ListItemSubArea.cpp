// List item labels and bodies: each starts at its item's offset, is filled by the flow's
// normal stacking and takes its height from the running amount, without being stacked.
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// A missing FO, a null value and a NaN length all become 0, so the indents stored from here are
// plain numbers.
KvLength computedLength(FObject* fo, KvNameEnum name, Area* area)
{
    if (!fo)
        return KvLength(0.0f);
    const KvValue v = fo->getComputedValue(FPName(name), area);
    const KvLength l = v.isNull() ? KvLength(0.0f) : v.getLengthValue();
    return l.isNaN() ? KvLength(0.0f) : l;
}

// Gives zero when the parent is not a normal area.
DRLengthRange itemOffset(const Area* sub)
{
    const NormalArea* item = kvCast<NormalArea>(sub->getParentArea());
    return item ? item->getOffset() : DRLengthRange(KvLength(0.0f));
}
} // namespace

void ListItemSubArea::begin()
{
    Area::begin();
    FObject* fo = getGeneratedBy();
    m_startIndent = computedLength(fo, KN_start_indent, this);
    m_endIndent = computedLength(fo, KN_end_indent, this);
    // Set before the flow's running amount, which is rewound to this same offset. The content then
    // stacks from the item's top, and finish() can subtract the offset again.
    m_offset = itemOffset(this);
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainingReferenceArea()))
        flow->setRunningContentAmount(m_offset);
    setIntrusionAdjustment(false);
}

void ListItemSubArea::finish()
{
    // The height is what the content added since begin(): with an offset of 100 and a running
    // amount of 140, it is 40.
    if (const FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainingReferenceArea()))
        setBPDimRange(flow->getRunningContentAmount() - m_offset);
    Area::finish();
}

void ListItemSubArea::refinish()
{
    // The offset is rebuilt from the item's, not added to the old one, so repeated calls do not
    // accumulate the shift: an item at 100 with a shift of 5 gives 105 each time.
    const KvLength shift = m_spaceBefore.getLength(); // 0 when suppressed
    m_offset = itemOffset(this) + DRLengthRange(shift.isNaN() ? KvLength(0.0f) : shift);
    AreaCursor self(this, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
    self.restackChildren(KvLength(0.0f));
    Area* last = getLastChildArea();
    // Without a block-level normal area as last child, the height stored earlier stays.
    if (last && last->isBlock() && last->isNormalArea()) {
        AreaCursor after(last, AreaCursor::Position::AfterEdge, AreaCursor::Mode::Block);
        setBPDimRange(after.getEdgeEnd() - m_offset);
    }
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainingReferenceArea()))
        flow->adjustSideFloatIntrusion();
    Area::refinish();
}

// Sums the edges passed on the way down to the first line, then adds its baseline: edges of 6 and
// 2 and a baseline of 9 give 17. A NaN length means no line was reached, which makes the item skip
// baseline alignment.
DRLengthRange ListItemSubArea::getFirstBaselineOffset() const
{
    const DRLengthRange none(KvLength::autoLength());
    Area* first = getFirstChildArea();
    if (!first || !first->isNormalArea())
        return none;
    AreaCursor c(first, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
    DRLengthRange sum(KvLength(0.0f));
    while (!c.isAreaCursorDone()) {
        if (c.getPosition() == AreaCursor::Position::LineContent) {
            sum += DRLengthRange(c.getArea()->getBaselineBefore());
            return sum;
        }
        // Meeting another edge first, such as the end of an empty block, means that no line leads
        // the content.
        if (c.getPosition() != AreaCursor::Position::BeforeEdge)
            return none;
        sum += c.getEdgeExtent();
        if (kvCast<BlockViewportArea>(c.getArea())) {
            // The first line inside the container counts, below the container's own edge.
            Area* flow = c.getArea()->getFirstChildArea();
            if (!flow || !flow->isFlowReferenceArea())
                return none;
            // The cursor restarts inside the container, so the flow's own edge is added here
            // before next() moves past it.
            c.initBlock(flow, AreaCursor::Position::BeforeEdge);
            if (c.isAreaCursorDone())
                return none;
            sum += c.getEdgeExtent();
        }
        c.next();
    }
    return none;
}

} // namespace DroEngine
