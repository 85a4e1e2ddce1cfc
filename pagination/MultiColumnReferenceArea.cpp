// Multi-column areas: the main area of a region body and the column area of a block container
// with columns. Column count and gap, the widths and places of the columns, the content of the
// last row and the common height of a block container's columns.
#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// Works out the count, gap and width of columns, places them side by side and measures their
// content. The count and gap come from the formatting object that getColumnSource picks; the gap
// and rule width make the separation, from which getColumnWidth and then layoutColumns derive
// sizes and offsets. When a block container's column area finishes, its columns get one common
// height, which is passed up to the viewport unless a size was given there. Content is measured
// backwards from the last child to column 1, so the result describes the last row.
float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

bool isColumn(const Area* a)
{
    return a && kvCast<ColumnReferenceArea>(a);
}

// A block container's column area is preceded by content in its flow: its unfinished
// columns share the room that is left.
bool isPrecededContainer(Area* multi)
{
    Area* viewport = multi->getParentArea();
    if (!kvCast<BlockViewportArea>(viewport))
        return false;
    AreaCursor c;
    c.initBlock(viewport, AreaCursor::Position::BeforeEdge);
    // Stepping back over before edges leads out through enclosing areas that also start here; the
    // walk goes on until something else is met.
    while (!c.isAreaCursorDone() && c.getPosition() == AreaCursor::Position::BeforeEdge) {
        c.previous();
        if (c.isAreaCursorDone())
            return false;
        if (c.isContent())
            return true;
        // An area that ended earlier counts as content above, except a list item's label, which
        // stands beside the body rather than over it.
        if (c.getPosition() == AreaCursor::Position::AfterEdge)
            return c.getArea()->getAreaName() != KN_ListItemLabelArea;
    }
    return false;
}

} // namespace

// A main area is generated by the page sequence, whereas its column properties belong to the body
// region, so the region is asked first.
FObject* MultiColumnReferenceArea::getColumnSource() const
{
    if (getAreaName() == KN_MainReferenceArea) {
        if (FObject* region = getFORegion())
            return region;
    }
    return getGeneratedBy();
}

int32_t MultiColumnReferenceArea::getColumnCount() const
{
    FObject* fo = getColumnSource();
    // The stored count holds for the object it was read from; another source is read anew. Without
    // a source the trait is read on each call.
    if (fo && fo == m_countSource)
        return m_count;
    const KvValue count = fo ? fo->getPropertyValue(FPName(KN_column_count)) : getTrait(FPName(KN_column_count));
    // A keyword, 0 or a negative number gives one column, so callers can divide by the count.
    const int32_t n = std::max(count.isNumeric() ? count.getIntegerValue() : 1, 1);
    m_countSource = fo;
    m_count = n;
    return n;
}

KvLength MultiColumnReferenceArea::getColumnGap() const
{
    FObject* fo = getColumnSource();
    auto* self = const_cast<MultiColumnReferenceArea*>(this);
    const KvValue v = fo ? fo->getPropertyValue(FPName(KN_column_gap), self, fo) : getTrait(FPName(KN_column_gap));
    const float gap = v.getLengthValue();
    if (!std::isnan(gap))
        return KvLength(gap);
    // The keyword normal makes the gap one font size; anything else that is not a length falls
    // back to the fixed value.
    if (v.isName(KvName(KN_normal)))
        return getFontSize();
    return KvLength(12.0f);
}

DRLengthRange MultiColumnReferenceArea::getContentAmount() const
{
    DRLengthRange out;
    calcContentAmount(const_cast<MultiColumnReferenceArea*>(this), out, -1);
    return out;
}

void MultiColumnReferenceArea::begin()
{
    // Back to auto before the area begins, so a height set by an earlier finish does not carry
    // over.
    setBPDimRange(DRLengthRange(KvLength::autoLength()));
    AbsoluteReferenceArea::begin();
}

void MultiColumnReferenceArea::finish()
{
    Area* parent = getParentArea();
    if (getAreaName() != KN_MainReferenceArea && parent) {
        const bool swapped = isBpIpSwapped();
        // With the directions swapped, this area's height runs along the parent's inline
        // dimension, so that is the flag to ask. A given size leaves the columns as they are.
        if (!parent->hasNodeFlag(swapped ? kIPDimensionGiven : kBPDimensionGiven)) {
            const int32_t count = getColumnCount();
            float tallest = 0.0f;
            for (Area* c = getFirstChildArea(); c; c = c->getNextSiblingArea()) {
                if (!isColumn(c))
                    continue;
                // Numbers above the count lie beyond the first row. Both loops stop at the same
                // place, so the columns measured are the ones levelled: contents of 120, 80 and
                // 100 make three columns of 120.
                if (c->getColumnNumber() > count)
                    break;
                tallest = std::max(tallest, lengthOr0(c->getContentAmount().getLength()));
            }
            const DRLengthRange height{KvLength(tallest)};
            for (Area* c = getFirstChildArea(); c; c = c->getNextSiblingArea()) {
                if (!isColumn(c))
                    continue;
                if (c->getColumnNumber() > count)
                    break;
                c->setBPDimRange(height);
                c->setPosition(DRSide::AFTER, KvLength::autoLength());
                if (Area* flow = getFlowReferenceArea(c)) {
                    flow->setBPDimRange(height);
                    // A finished flow was completed with its old height and has to be finished
                    // again for the new one.
                    if (flow->isFinished())
                        flow->refinish();
                }
            }
            if (!swapped) {
                DRLengthRange r = height;
                if (FObject* fo = parent->getGeneratedBy()) {
                    const KvValue bpd = fo->getPropertyValue(FPName(KN_block_progression_dimension), parent, fo);
                    // The container's own minimum and maximum bound this area and the viewport;
                    // the columns keep the height of the tallest.
                    if (!bpd.isNull())
                        r.limitMinMaxValue(DRLengthRange(bpd));
                }
                setBPDimRange(r);
                parent->setBPDimRange(r);
            } else {
                setBPDimRange(height);
                parent->setIPDimRange(height);
            }
        }
    }
    drawColumnRules();
    AbsoluteReferenceArea::finish();
}

// A continued note area still standing beside the one it continues has yet to move on with the
// flow, so the main area counts as unfinished even if its children are all done.
bool MainReferenceArea::hasUnfinishedAreas() const
{
    Area* flow = getFlowReferenceArea(getLastChildArea());
    if (kvCast<NormalFlowReferenceArea>(flow)) {
        if (auto* sequence = kvCast<FOPageSequence>(getGeneratedBy()); sequence && sequence->hasContinuedNoteArea(flow))
            return true;
    }
    return Area::hasUnfinishedAreas();
}

KvLength MultiColumnReferenceArea::getColumnSeparation(Area* multiColumn)
{
    if (!multiColumn)
        return KvLength(0.0f);
    const KvLength gap = multiColumn->getColumnGap();
    if (gap.isNaN())
        return KvLength(0.0f);
    const auto* multi = kvCast<MultiColumnReferenceArea>(multiColumn);
    const float rule = multi ? float(multi->getColumnRuleWidth()) : 0.0f;
    // A gap of 12 with a rule of 2 separates columns by 14. A rule width that is NaN fails the
    // comparison and adds nothing.
    return rule > 0.0f ? KvLength(float(gap) + rule) : gap;
}

KvLength MultiColumnReferenceArea::getColumnWidth(Area* multiColumn)
{
    if (!multiColumn)
        return KvLength::autoLength();
    const int32_t n = std::max(multiColumn->getColumnCount(), 1);
    const float extent = multiColumn->getIPDimRange().getLength();
    // Three columns in an extent of 324 with a separation of 12 get (324 - 24) / 3 = 100 each.
    return KvLength((extent - float(n - 1) * float(getColumnSeparation(multiColumn))) / float(n));
}

void MultiColumnReferenceArea::layoutColumns(Area* multiColumn)
{
    if (!multiColumn)
        return;
    const float sep = getColumnSeparation(multiColumn);
    const int32_t n = std::max(multiColumn->getColumnCount(), 1);
    const KvLength width = getColumnWidth(multiColumn);
    const DRLengthRange autoRange{KvLength::autoLength()};
    for (Area* c = multiColumn->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        Area* f = getFlowReferenceArea(c);
        // A lone or spanning column is pinned to both edges with an auto width, and its flow
        // likewise, so it follows the full extent.
        if (n == 1 || c->getColumnSpan() != 0) {
            for (Area* a : {c, f}) {
                if (!a)
                    continue;
                a->setPosition(DRSide::START, KvLength(0.0f));
                a->setPosition(DRSide::END, KvLength(0.0f));
                a->setIPDimRange(autoRange);
            }
            continue;
        }
        int32_t k = c->getColumnNumber();
        if (k > n)
            k = (k - 1) % n + 1;
        // With a width of 100 and a separation of 12, column 3 starts at 224. Start and width fix
        // the place, so the end stays auto.
        c->setPosition(DRSide::START, KvLength(float(k - 1) * (float(width) + sep)));
        c->setPosition(DRSide::END, KvLength::autoLength());
        c->setIPDimRange(DRLengthRange(width));
        if (f) {
            f->setPosition(DRSide::START, KvLength(0.0f));
            f->setPosition(DRSide::END, KvLength::autoLength());
            f->setIPDimRange(DRLengthRange(width));
        }
    }
}

// Walks back from the given column, or from the last child, to column 1 of the same row. If the
// siblings run out sooner, the earliest one reached is returned.
Area* MultiColumnReferenceArea::getFirstColumn(Area* multiColumn, Area* column)
{
    Area* first = column ? column : (multiColumn ? multiColumn->getLastChildArea() : nullptr);
    while (first && first->getColumnNumber() > 1) {
        Area* previous = first->getPreviousSiblingArea();
        if (!previous)
            break;
        first = previous;
    }
    return first;
}

// Gives the largest content amount among the last row's columns, each with its before offset
// added. An upToColumn of -1 takes in the whole row; otherwise higher numbers are left out.
void MultiColumnReferenceArea::calcContentAmount(Area* multiColumn, DRLengthRange& out, int32_t upToColumn)
{
    out = DRLengthRange(KvLength(0.0f));
    if (!multiColumn)
        return;
    const bool preceded = upToColumn == -1 && isPrecededContainer(multiColumn);
    for (Area* c = multiColumn->getLastChildArea(); c; c = c->getPreviousSiblingArea()) {
        if (!isColumn(c))
            continue;
        const int32_t k = c->getColumnNumber();
        if (upToColumn == -1 || k <= upToColumn) {
            DRLengthRange a = c->getContentAmount();
            const float before = lengthOr0(c->getPosition(DRSide::BEFORE));
            // The divisor is the number of columns from this one to the last: content of 300 in
            // unfinished column 1 of 3 counts as 100. The floor of 1 prevents a division by zero
            // for a number past the count.
            const float share = (upToColumn == -1 && !c->isFinished() && preceded)
                                    ? float(std::max(c->getColumnCount() + 1 - k, 1))
                                    : 1.0f;
            auto adjust = [&](KvLength v) { return v.isNaN() ? v : KvLength(float(v) / share + before); };
            a = DRLengthRange(adjust(a.getMinimum()), adjust(a.getOptimum()), adjust(a.getMaximum()), adjust(a.getLength()));
            out.toLargerEachValue(a);
        }
        // Column 1 opens the row, so earlier rows do not enter the result.
        if (k == 1)
            break;
    }
}

// Adds up the unconditional space before and after along a chain of only children, starting at the
// flow's single normal child. Spaces of 6 and 4 around an area whose only child has 3 before it
// give 13. A flow with no child or several gives 0.
KvLength getSingleChildChainSpace(Area* column)
{
    Area* flow = getFlowReferenceArea(column);
    if (!flow)
        return KvLength(0.0f);
    Area* a = flow->getFirstChildNormalArea();
    if (!a || a != flow->getLastChildNormalArea())
        return KvLength(0.0f);
    float sum = 0.0f;
    for (int32_t depth = 0; a && depth < 4096; ++depth) {
        for (DRSide side : {DRSide::BEFORE, DRSide::AFTER}) {
            const DRSpace space = a->getSpace(side);
            if (space.isConditional())
                continue;
            const float v = space.isSuppressed() ? 0.0f : float(space.getLength());
            if (!std::isnan(v) && !std::isnan(sum))
                sum += v;
        }
        Area* first = a->getFirstChildNormalArea();
        Area* last = a->getLastChildNormalArea();
        // The chain ends at a leaf or where it branches; the spaces of that area itself are
        // already in the sum.
        if (!first || first != last)
            break;
        a = first;
    }
    return KvLength(std::isnan(sum) ? 0.0f : sum);
}

} // namespace DroEngine
