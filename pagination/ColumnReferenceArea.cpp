// What a column answers of itself: its number in its row, the count and gap of its
// multi-column area, its content, its height past the row, and the page a fragment not yet
// moved will stand on.
#include <algorithm>
#include <limits>

#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

namespace {

float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// Compares exactly, without tolerance; NaN counts as zero.
bool isNonZero(KvLength l)
{
    return !l.isNaN() && float(l) != 0.0f;
}

} // namespace

// Counts back over the neighbouring columns of the same span, so a change of span starts again at
// 1. The number can pass the column count: a third fragment in a two-column area is number 3 until
// it is moved.
int32_t ColumnReferenceArea::getColumnNumber() const
{
    // A detached column (a saved tree's top area) carries its number as an attribute.
    if (!getParentNode())
        return Area::getColumnNumber();
    const int32_t span = getColumnSpan();
    int32_t n = 1;
    for (const Area* p = getPreviousSiblingArea(); p && p->getColumnSpan() == span && kvCast<ColumnReferenceArea>(p);
         p = p->getPreviousSiblingArea()) {
        if (n == std::numeric_limits<int32_t>::max())
            break;
        ++n;
    }
    return n;
}

// Never below 1, so callers can divide by it.
int32_t ColumnReferenceArea::getColumnCount() const
{
    const Area* parent = getParentArea();
    const int32_t n = parent ? parent->getColumnCount() : Area::getColumnCount();
    return n < 1 ? 1 : n;
}

KvLength ColumnReferenceArea::getColumnGap() const
{
    const Area* parent = getParentArea();
    return parent ? parent->getColumnGap() : KvLength(0.0f);
}

// Adds up only the flow areas with their border and padding; rules, footnote areas and other
// children do not count as content.
DRLengthRange ColumnReferenceArea::getContentAmount() const
{
    DRLengthRange sum(KvLength(0.0f));
    for (Area* c = getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (!c->isFlowReferenceArea())
            continue;
        sum += c->getContentAmount();
        sum.normalize();
        sum += DRLengthRange(c->getBorderPlusPadding(DRSide::AFTER));
        sum.normalize();
        sum += DRLengthRange(c->getBorderPlusPadding(DRSide::BEFORE));
        sum.normalize();
    }
    return sum;
}

DRLengthRange ColumnReferenceArea::getBPDimRange() const
{
    const DRLengthRange own = storedBPDimRange();
    if (!own.getLength().isNaN())
        return own;
    const Area* parent = getParentArea();
    // A column numbered past the column count of the main area is waiting to be moved to another
    // page, so it takes the whole region's range rather than the room left beside its siblings.
    if (parent && parent->getAreaName() == KN_MainReferenceArea && getColumnNumber() > getColumnCount()) {
        if (const Area* region = parent->getContainingReferenceArea())
            return region->getBPDimRange();
    }
    return AbsoluteReferenceArea::getBPDimRange();
}

// Works out the page a waiting fragment will reach from the column before it, which may in turn
// ask its own predecessor. A loaded or detached column needs no such forecast.
int32_t ColumnReferenceArea::getPageNumber() const
{
    const Area* parent = getParentArea();
    if (isLoaded() || !parent)
        return parent ? parent->getPageNumber() : Area::getPageNumber();
    const Area* prev = getPreviousSiblingArea();
    const KvName bt = getFlowBreakType(const_cast<ColumnReferenceArea*>(this));
    // First column of its span: it starts on the page reached so far unless the break asks for the
    // other parity. On page 4 an odd-page break gives 5, while an even-page break stays on 4.
    if (!prev || prev->getColumnSpan() != getColumnSpan()) {
        const int32_t p = std::max(parent->getPageNumber(), prev ? prev->getPageNumber() : 0);
        if ((p % 2 == 0 && bt == KN_odd_page) || (p % 2 != 0 && bt == KN_even_page))
            return p + 1;
        // A plain page break moves on only if something already takes up room on the page; at the
        // very top it would leave an empty page.
        if (prev && bt == KN_page &&
            (isNonZero(getPosition(DRSide::BEFORE)) || isNonZero(prev->getPosition(DRSide::BEFORE)) ||
             isNonZero(KvLength(lengthOr0(prev->getBPDimRange().getLength())))))
            return p + 1;
        return p;
    }
    // Here a column of the same span comes before, so a break always leaves its page: an even-page
    // break gives 4 after page 3 and 6 after page 4.
    const int32_t p = prev->getPageNumber();
    switch (static_cast<KvNameEnum>(bt)) {
    case KN_even_page:
        return p % 2 == 0 ? p + 2 : p + 1;
    case KN_odd_page:
        return p % 2 != 0 ? p + 2 : p + 1;
    case KN_page:
        return p + 1;
    default:
        // Without a break, a two-column area stays on the page after column 1 and goes to the next
        // after column 2. A single-column area moves on each time.
        return (getColumnCount() != 1 && prev->getColumnNumber() != getColumnCount()) ? p : p + 1;
    }
}

int32_t ColumnReferenceArea::getAbsPageNumber() const
{
    // Shifts the absolute number by as many pages as the forecast differs from the base answer: 7
    // forecast as 9 turns 21 into 23.
    return Area::getAbsPageNumber() + (getPageNumber() - Area::getPageNumber());
}

// A normal flow area wins wherever it stands among the children; failing that, the first child
// named as a flow area is returned, or null.
Area* getFlowReferenceArea(Area* column)
{
    if (!column)
        return nullptr;
    Area* flow = nullptr;
    for (Area* c = column->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (kvCast<NormalFlowReferenceArea>(c))
            return c;
        if (!flow && c->getAreaName() == KN_FlowReferenceArea)
            flow = c;
    }
    return flow;
}

KvName getFlowBreakType(Area* column)
{
    auto* flow = kvCast<FlowReferenceArea>(getFlowReferenceArea(column));
    return flow ? flow->getContentBreakType() : KvName(KN_auto);
}

} // namespace DroEngine
