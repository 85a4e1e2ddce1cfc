// Measurement of a flow's content: the amount it holds while parts of it are still open, the
// room a column leaves it, and the first place where it could break.
#include <algorithm>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

namespace {

constexpr float kTolerance = 0.001f;

DRLengthRange all(float v)
{
    return DRLengthRange(KvLength(v));
}

float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// The amount an open viewport at the end of the flow adds, measured from the flow's start.
DRLengthRange openViewportAmount(const FlowReferenceArea* flow, Area* last)
{
    DRLengthRange result(KvLength(0.0f));
    if (const FlowReferenceArea* inner = kvCast<FlowReferenceArea>(last->getFirstChildArea()))
        result = inner->getContentAmount();
    DRLengthRange r = last->storedBPDimRange();
    if (!last->hasNodeFlag(Area::kBPDimensionGiven)) {
        if (last->getOverflow() == KvName(KN_condense) && r.isAllAuto()) {
            result = all(0.0f);
        } else {
            // A continued viewport whose height is not known yet may fill the flow.
            const Area* prev = last->getPreviousContinued();
            const KvLength flowLength = flow->getBPDimRange().getLength();
            if (prev && prev == last->getPreviousSiblingNormalArea() && (r.getLength().isNaN() || r.getLength() < flowLength))
                r = DRLengthRange(flowLength);
            result.limitMinMaxValue(r);
        }
    } else {
        // A fixed height keeps its own length; the content only narrows its range.
        r.intersectRange(result);
        result = r;
    }
    if (const NormalArea* normal = kvCast<NormalArea>(last)) {
        DRLengthRange offset = normal->getOffset();
        offset.normalizeZeroDefault();
        result += offset;
    }
    return result;
}

// The flow of a column: its first child that is a flow reference area.
const FlowReferenceArea* flowOfColumn(const Area* column)
{
    for (Area* c = column ? column->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (const FlowReferenceArea* flow = kvCast<FlowReferenceArea>(c))
            return flow;
    }
    return nullptr;
}

// The first before edge, descending, where a break is allowed.
AreaCursor firstBreakPlace(const FlowReferenceArea* flow)
{
    AreaCursor cursor;
    cursor.initBlock(const_cast<FlowReferenceArea*>(flow), AreaCursor::Position::BeforeEdge);
    while (!cursor.isAreaCursorDone()) {
        if (cursor.getPosition() == AreaCursor::Position::BeforeEdge) {
            if (getKeepStrength(cursor, nullptr) < kKeepUnbreakablePair)
                return cursor;
            if (cursor.descend())
                continue;
        }
        cursor.next();
    }
    return AreaCursor();
}

} // namespace

DRLengthRange FlowReferenceArea::getContentAmount() const
{
    return calcContentAmount(false, false);
}

DRLengthRange FlowReferenceArea::calcContentAmount(bool clampFloats, bool skipFloats) const
{
    DRLengthRange result = m_contentAmount;
    if (!isFinished()) {
        Area* last = getLastUnfinishedNormalArea();
        if (const NormalArea* normal = kvCast<NormalArea>(last)) {
            if (last->isViewportArea())
                result = openViewportAmount(this, last);
            const DRSpace after = normal->getSpace(DRSide::AFTER);
            if (!after.isConditional())
                result += DRLengthRange(after.getMinimum(), after.getOptimum(), after.getMaximum(), after.getLength());
        }
    }
    if (!skipFloats) {
        const KvLength s = getSideFloatOverhang(nullptr, clampFloats);
        if (!s.isNaN())
            result.toLargerEachValue(DRLengthRange(s));
    }
    return result;
}

KvLength FlowReferenceArea::getColumnAmountLimit() const
{
    float limit = lengthOr0(getBPDimRange().getLength());
    Area* column = getParentArea();
    if (!column || column->getAreaName() != KN_ColumnReferenceArea)
        return KvLength(limit);
    Area* multi = column->getParentArea();
    if (!kvCast<MultiColumnReferenceArea>(multi))
        return KvLength(limit);
    const float h = lengthOr0(multi->getBPDimRange().getLength());
    limit = std::min(limit, h - lengthOr0(column->getPosition(DRSide::BEFORE)));
    Area* first = MultiColumnReferenceArea::getFirstColumn(column);
    if (!first)
        return KvLength(limit);
    const float top = lengthOr0(first->getPosition(DRSide::BEFORE));
    if (h > top + kTolerance)
        return KvLength(limit);
    // The multi-column area is not sized yet: scale the content by its share of the tallest
    // column.
    float tallest = 0.0f;
    for (Area* c = first; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() != KN_ColumnReferenceArea)
            continue;
        if (const FlowReferenceArea* flow = flowOfColumn(c))
            tallest = std::max(tallest, lengthOr0(flow->getContentAmount().getLength()));
    }
    const float d = top + tallest;
    if (std::abs(d) > kTolerance)
        limit = lengthOr0(getContentAmount().getLength()) * h / d;
    return KvLength(limit);
}

Area* FlowReferenceArea::findFirstBreakArea() const
{
    return firstBreakPlace(this).getArea();
}

bool FlowReferenceArea::getFirstBreakOffset(KvLength& position) const
{
    const AreaCursor place = firstBreakPlace(this);
    if (place.isAreaCursorDone())
        return false;
    DRLengthRange at;
    place.getPositionInReferenceArea(at);
    position = at.getLength();
    return true;
}

bool FlowReferenceArea::hasBreakOpportunity() const
{
    return !firstBreakPlace(this).isAreaCursorDone();
}

// Until content is measured an area keeps the width its parent gives it.
void FlowReferenceArea::shrinkToContentWidth(KvLength) {}

float FlowReferenceArea::measureContent(float* overflowWidth, float* widestLine, int32_t* paragraphs, int32_t* fittingLines,
                                        float* totalWidth, float* largestInline, float* largestBlock) const
{
    for (float* out : {overflowWidth, widestLine, totalWidth, largestInline, largestBlock})
        if (out)
            *out = 0.0f;
    for (int32_t* out : {paragraphs, fittingLines})
        if (out)
            *out = 0;
    return 0.0f;
}

KvLength FlowReferenceArea::calcContentInlineExtent() const
{
    return getIPDimRange().getLength();
}

} // namespace DroEngine
