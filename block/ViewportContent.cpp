// Block viewports measured by their content: dimensions taken from it, its amount, and the
// places where it may break.
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

namespace {

// Both conditions must hold before the content is kept from setting a dimension: one that was
// given but whose range is not fixed is still replaced.
bool isGivenAndFixed(const Area* area, uint32_t givenBit, const DRLengthRange& range)
{
    return area->hasNodeFlag(givenBit) && range.isFixed();
}

// The flow area of the last column of a multi-column content.
FlowReferenceArea* lastColumnFlow(const Area* multiColumn)
{
    // The result is null when there is no column or the column holds no flow area, so callers test
    // it before use.
    const Area* column = multiColumn->getLastChildArea();
    for (Area* c = column ? column->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (auto* flow = kvCast<FlowReferenceArea>(c))
            return flow;
    }
    return nullptr;
}

} // namespace

// Sizes the viewport from its first child, then puts what is left of the reference area's width
// into the indents. The order matters, since the indents are worked out from the new inline
// dimension.
void BlockViewportArea::fitToContent()
{
    const Area* content = getFirstChildArea();
    if (!content)
        return;
    const bool swapped = content->isBpIpSwapped();
    // The block dimension waits until the content is finished; the inline one below does not. With
    // swapped axes the content's inline dimension runs along the viewport's block direction, so
    // the two are exchanged.
    if (content->isFinished() && !isGivenAndFixed(this, kBPDimensionGiven, storedBPDimRange()))
        setBPDimRange(swapped ? DRLengthRange(content->getIPDim()) : content->getBPDimRange());
    if (!isGivenAndFixed(this, kIPDimensionGiven, storedIPDimRange()))
        setIPDimRange(DRLengthRange(swapped ? content->getBPDim() : content->getIPDim()));

    const Area* reference = getContainingReferenceArea();
    if (!reference)
        return;
    // Room the viewport leaves in its reference area, negative when it is wider: 400 against 300
    // gives 100.
    const float d = reference->getIPDim() - getIPDim();
    // Written as a negated comparison so that a NaN difference also returns here and leaves the
    // indents alone.
    if (!(std::abs(d) > KvLength::kTolerance))
        return;
    const Area* parent = getParentArea();
    if (parent && parent->getAreaName() == KN_TableAndCaptionArea && getGeneratedBy()) {
        const KvName align = parent->getResolvedTextAlign();
        if (align == KN_end) {
            // The end indent holds and the start one takes the rest: with d = 100 and an end
            // indent of 10, it becomes 90.
            m_startIndent = KvLength(d - m_endIndent);
        } else if (align == KN_center) {
            // Half of what both indents leave goes to each side: d = 100 with indents 10 and 30
            // gives a share of 30, hence 40 and 60, which again add up to d.
            const float share = (d - m_startIndent - m_endIndent) / 2.0f;
            if (!m_startIndent.isNaN())
                m_startIndent = KvLength(m_startIndent + share);
            if (!m_endIndent.isNaN())
                m_endIndent = KvLength(m_endIndent + share);
        } else {
            m_endIndent = KvLength(d - m_startIndent);
        }
    } else {
        m_endIndent = KvLength(d - m_startIndent);
    }
    // Rounding residue from the subtractions is replaced by an exact zero.
    if (m_startIndent.isAlmostZero())
        m_startIndent = KvLength(0.0f);
    if (m_endIndent.isAlmostZero())
        m_endIndent = KvLength(0.0f);
}

void BlockViewportArea::refinish()
{
    // Without content there is nothing to fit, and the visibility is left as it was.
    if (!getFirstChildArea())
        return;
    fitToContent();
    Area::refinish();
}

DRLengthRange BlockViewportArea::getContentAmount() const
{
    const Area* content = getFirstChildArea();
    if (!content)
        return DRLengthRange(KvLength(0.0f));
    if (content->isBpIpSwapped())
        return DRLengthRange(content->getIPDim());
    return content->getContentAmount();
}

bool BlockViewportArea::hasBreakOpportunity() const
{
    const Area* content = getFirstChildArea();
    // A given block dimension or swapped axes rule out a break inside, whatever the content holds.
    // getFirstBreakPosition applies the same test.
    if (!content || content->hasNodeFlag(kBPDimensionGiven) || content->isBpIpSwapped())
        return false;
    if (auto* flow = kvCast<FlowReferenceArea>(content))
        return flow->hasBreakOpportunity();
    // Just the last column is asked; breaks in earlier columns do not count.
    if (kvCast<MultiColumnReferenceArea>(content)) {
        const FlowReferenceArea* flow = lastColumnFlow(content);
        return flow && flow->hasBreakOpportunity();
    }
    if (const TableArea* table = kvCast<TableArea>(content))
        return table->hasBreakOpportunity();
    return false;
}

// Read position only when the result is true.
bool BlockViewportArea::getFirstBreakPosition(KvLength& position) const
{
    const Area* content = getFirstChildArea();
    if (!content || content->hasNodeFlag(kBPDimensionGiven) || content->isBpIpSwapped())
        return false;
    if (auto* flow = kvCast<FlowReferenceArea>(content))
        return flow->getFirstBreakOffset(position);
    if (kvCast<MultiColumnReferenceArea>(content)) {
        const Area* column = MultiColumnReferenceArea::getFirstColumn(content->getLastChildArea());
        if (!column)
            return false;
        const float before = column->getPosition(DRSide::BEFORE);
        // A column with this flag breaks at its own end: one placed at 50 with a block dimension
        // of 200 gives 250, and its flow is not searched.
        if (column->hasNodeFlag(kNotLast)) {
            position = KvLength(column->getBPDim() + before);
            return true;
        }
        const FlowReferenceArea* flow = nullptr;
        for (Area* c = column->getFirstChildArea(); c && !flow; c = c->getNextSiblingArea())
            flow = kvCast<FlowReferenceArea>(c);
        if (!flow || !flow->getFirstBreakOffset(position))
            return false;
        // Shifts the flow's offset by the column's place, so 120 in a column at 50 becomes 170. A
        // NaN offset is passed on as it is.
        if (!position.isNaN())
            position = KvLength(position + before);
        return true;
    }
    // Table content ends here too: a position is found just for flow and multi-column content.
    return false;
}

} // namespace DroEngine
