// Display alignment of a flow's content in the block-progression direction: the difference
// between the area's length and its content is spread over the flexible spaces and extents
// of the content, and display-align after or center shifts the whole content.
#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

constexpr float kTolerance = 0.001f;
// Beyond this much of the room to stretch, content is left at its optimum rather than
// stretched to the maxima.
constexpr float kLargestStretchDeviation = 2.0f;

float orZero(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

// Every boundary of the flow in order, list items, labels and bodies entered at their before
// edges.
template <typename Visit>
void walkBoundaries(FlowReferenceArea* flow, Visit visit)
{
    AreaCursor c;
    for (c.initBlock(flow, Position::BeforeEdge); !c.isAreaCursorDone();) {
        visit(c);
        if (c.getPosition() == Position::BeforeEdge && c.descend())
            continue;
        c.next();
    }
}

NormalArea* normalOf(const AreaCursor& c)
{
    return kvCast<NormalArea>(c.getArea());
}

// The space on the edge's side takes the length its range gives for dev.
void setEdgeSpace(const AreaCursor& c, float dev)
{
    NormalArea* area = normalOf(c);
    if (!area)
        return;
    DRSpace& space = area->edgeSpace(c.getPosition() == Position::AfterEdge);
    space.setRangeLength(space.getSpecifiedRange().getLengthByDeviation(dev));
}

bool isBodyBeforeEdge(AreaCursor c)
{
    c.next();
    return c.getPosition() == Position::BeforeEdge && c.getArea() && c.getArea()->getAreaName() == KN_ListItemBodyArea;
}

// Content laid out off its optimum goes back to its optimum before it is measured again.
void resetToOptima(FlowReferenceArea* flow)
{
    walkBoundaries(flow, [](AreaCursor& c) {
        if (c.isEdge()) {
            setEdgeSpace(c, 0.0f);
        } else if (Area* a = c.getArea()) {
            DRLengthRange r = a->storedBPDimRange();
            if (!r.getLength().isNaN()) {
                r.setToOptimum();
                a->setBPDimRange(r);
            }
        }
    });
    flow->relayoutContent(/*checkLeadingLines=*/false);
}

// A viewport whose extent justification changed keeps it, and its flow aligns to it.
void fixViewport(Area* viewport, KvLength length)
{
    auto* flow = kvCast<FlowReferenceArea>(viewport->getFirstChildArea());
    if (!flow || flow->isBpIpSwapped())
        return;
    const DRLengthRange fixed(length);
    viewport->setBPDimRange(fixed);
    viewport->setNodeFlag(Area::kBPDimensionGiven, true);
    flow->setBPDimRange(fixed);
    flow->setNodeFlag(Area::kBPDimensionGiven, true);
    flow->alignContent();
}

void justify(FlowReferenceArea* flow, float dev)
{
    float run = 0.0f;
    walkBoundaries(flow, [&run, dev](AreaCursor& c) {
        Area* a = c.getArea();
        NormalArea* area = normalOf(c);
        switch (c.getPosition()) {
        case Position::BeforeEdge: {
            setEdgeSpace(c, dev);
            run += orZero(c.getEdgeExtent().getLength());
            if (area) {
                DRLengthRange offset = area->getOffset();
                offset.setLength(KvLength(run));
                area->setOffset(offset);
            }
            break;
        }
        case Position::AfterEdge: {
            if (!area)
                break;
            if (a->isSpecialNonReferenceNormalArea()) {
                a->refinish();
                if (a->getAreaName() == KN_ListItemLabelArea && isBodyBeforeEdge(c)) {
                    // The body starts level with its label.
                    const NormalArea* item = kvCast<NormalArea>(a->getParentArea());
                    run = item ? orZero(item->getOffset().getLength()) : run;
                } else {
                    run = orZero(area->getOffset().getLength()) + orZero(a->storedBPDimRange().getLength());
                }
            } else {
                DRLengthRange extent = a->storedBPDimRange();
                extent.setLength(KvLength(run - orZero(area->getOffset().getLength())));
                a->setBPDimRange(extent);
            }
            setEdgeSpace(c, dev);
            run += orZero(c.getEdgeExtent().getLength());
            break;
        }
        default: {
            DRLengthRange extent = a->storedBPDimRange();
            if (extent.getLength().isNaN())
                break;
            extent.setLength(extent.getLengthByDeviation(dev));
            a->setBPDimRange(extent);
            if (std::fabs(float(extent.getLength()) - float(extent.getOptimum())) > kTolerance && kvCast<BlockViewportArea>(a))
                fixViewport(a, extent.getLength());
            run += orZero(a->storedBPDimRange().getLength());
            break;
        }
        }
    });
    DRLengthRange amount = flow->getRunningContentAmount();
    amount.setLength(KvLength(run));
    flow->setRunningContentAmount(amount);
}

} // namespace

KvName FlowReferenceArea::readDisplayAlign()
{
    const FPName displayAlign(KN_display_align);
    if (const KvValue* trait = findTraitAttribute(displayAlign); trait && !trait->isNull())
        return trait->getNameValue();
    // Only a cell's value is kept: it comes from its FO alone, where a region's comes from
    // the region of the page the area is on; and only while writes to the cell are counted.
    const FObject* cellFO = getGeneratedBy();
    const bool cell = kvCast<TableCellArea>(this) && !isLoaded() && cellFO && cellFO->changesKeptReads();
    const uint64_t writes = FObject::getPropertyWriteCount();
    if (cell && m_displayAlignRead && m_displayAlignReadAt == writes)
        return m_displayAlign;
    // The value is inherited: a cell or container takes it from a row or block around it. Regions
    // keep their own (their trait comes from the region FO).
    KvValue alignValue = getTrait(displayAlign);
    if (FObject* fo = getGeneratedBy(); alignValue.isNull() && fo && fo->isApplicableProperty(displayAlign))
        alignValue = fo->getPropertyValue(displayAlign, this);
    const KvName align = alignValue.getNameValue();
    if (cell) {
        m_displayAlign = align;
        m_displayAlignReadAt = writes;
        m_displayAlignRead = true;
    }
    return align;
}

void FlowReferenceArea::alignContent()
{
    const KvLength length = getBPDimRange().getLength();
    if (length.isNaN())
        return;
    const float L = float(length);
    const KvName align = readDisplayAlign();
    const bool afterOrCenter = align == KN_after || align == KN_center;
    if (orZero(m_contentAlignOffset) != 0.0f) {
        m_contentAlignOffset = KvLength(0.0f);
        adjustSideFloatIntrusion();
    }

    DRLengthRange a = m_contentAmount;
    if (std::fabs(L - orZero(a.getLength())) > kTolerance) {
        if (std::fabs(orZero(a.getOptimum()) - orZero(a.getLength())) > kTolerance) {
            resetToOptima(this);
            a = m_contentAmount;
        }
        float dev = a.getDeviation(length);
        if (dev <= 0.0f) {
            dev = std::max(dev, -1.0f);
            if (dev != 0.0f)
                justify(this, dev);
        } else if (!afterOrCenter && a.getMaximum() != a.getOptimum() && dev <= kLargestStretchDeviation) {
            justify(this, std::min(dev, 1.0f));
        }
    }

    if (afterOrCenter) {
        const float room = L - orZero(getContentAmount().getLength());
        m_contentAlignOffset = KvLength(align == KN_after ? room : room / 2.0f);
    }
    adjustSideFloatIntrusion();
}

} // namespace DroEngine
