// How strongly content on both sides of a column boundary is kept together: across the
// boundary into a column, at the top of a row's first column (reaching back through earlier
// rows and spans), and the weakest keep inside a viewport's content.
#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// Deep enough for any real nesting; a walk down a chain of first children stops there.
constexpr int32_t kMaxKeepWalk = 4096;

// A NaN length is not at zero, so a column whose before position holds no number is never taken
// for one at the top.
bool atZero(KvLength l)
{
    return !l.isNaN() && std::abs(float(l)) <= KvLength::kTolerance;
}

KeepStrengths keepOfArea(const Area* a, KvNameEnum name)
{
    return parseKeepValue(a->getTrait(FPName(name)));
}

// Reads the property of a formatting object, where keepOfArea reads the trait of an area. This
// lets keeps count for nested objects that may have no area to ask.
KeepStrengths keepOfFO(FObject* fo, KvNameEnum name)
{
    return parseKeepValue(fo->getPropertyValue(FPName(name)));
}

// Line content and table rows end a walk down first or last children: the cells of a row stand
// side by side, so its first or last child would speak for one cell alone.
bool stopsKeepWalk(const Area* a)
{
    return a->isInline() || kvCast<TableRowArea>(a);
}

// Climbs from a and returns the first object that is b or holds b, so the result is the nearest
// shared one. b must not be null; a null a gives null.
FObject* commonAncestorOrSelf(FObject* a, FObject* b)
{
    for (FObject* x = a; x; x = x->getParentFO()) {
        if (b == x || b->isDescendantOf(x))
            return x;
    }
    return nullptr;
}

// The smaller of limit and the keeps at the boundaries of the flow area, from its after edge
// back; auto ends the walk at once.
int32_t weakestKeepInFlow(Area* flow, int32_t limit)
{
    FContext* ctx = flow->getFContext();
    AreaCursor c;
    c.initBlock(flow, AreaCursor::Position::AfterEdge);
    for (; !c.isAreaCursorDone(); c.previous()) {
        int32_t s = getKeepStrength(c, ctx);
        // An unbreakable-looking viewport may still hold a boundary where it can break, so its
        // "always" is replaced by the weakest keep found inside it. With limit 5, boundaries of 7
        // and 3 give 3.
        if (s == kKeepAlways && c.isContent() && c.getArea() && c.getArea()->isViewportArea())
            s = getViewportKeepStrength(c.getArea(), limit);
        if (s < limit)
            limit = s;
        if (limit == kKeepAuto)
            return kKeepAuto;
    }
    return limit;
}

// A break after the last column of a page is a page break as well, so there the stronger of the
// within-column and within-page keeps counts. A row with no formatting object has no keep.
int32_t rowKeep(FObject* fo, KvNameEnum name, bool lastPageColumn)
{
    if (!fo)
        return kKeepAuto;
    const KeepStrengths k = keepOfFO(fo, name);
    return lastPageColumn ? std::max(k.withinColumn, k.withinPage) : k.withinColumn;
}

} // namespace

// The result is the strongest of several keeps: keep-with-next down the end of the previous
// column, keep-with-previous down the start of this one, and keep-together of the nearest object
// holding both sides. An "always" returns at once, since nothing can exceed it. The argument fo
// stands for the coming content when this column has no area that begins in it.
int32_t MultiColumnReferenceArea::getKeepBetweenColumns(Area* column, FObject* fo)
{
    if (!column)
        return kKeepAlways;
    // A column at the very top of a region or of a container that starts its own container
    // has nothing before it that could stay behind.
    if (atZero(column->getPosition(DRSide::BEFORE))) {
        // A later column of a multi-column row at position zero counts as a top too, except while
        // the chosen conditional page master has page-position "first".
        bool top = column->getColumnNumber() == 1;
        if (!top && column->getColumnCount() >= 2) {
            const FContext* ctx = column->getFContext();
            FObject* conditional = ctx ? ctx->pages.chosenConditional : nullptr;
            top = !conditional || !conditional->getPropertyValue(FPName(KN_page_position)).isName(KvName(KN_first));
        }
        if (top) {
            // Zero is measured inside the column's own surroundings. If the grandparent is a block
            // viewport that itself stands below zero, content may precede it, so the keeps are
            // worked out after all.
            Area* grand = column->getParentArea() ? column->getParentArea()->getParentArea() : nullptr;
            if (!(kvCast<BlockViewportArea>(grand) && !atZero(grand->getPosition(DRSide::BEFORE))))
                return kKeepAlways;
        }
    }
    Area* prev = column->getPreviousSiblingArea();
    if (!prev)
        return kKeepAlways;
    // The starting value is a floor, as only larger keeps replace it: none for column 1, the
    // unbreakable-pair strength for later columns.
    int32_t result = column->getColumnNumber() == 1 ? kKeepAuto : kKeepUnbreakablePair;

    Area* prevFlow = getFlowReferenceArea(prev);
    Area* trailing = prevFlow ? prevFlow->getLastChildNormalArea() : nullptr;
    FObject* trailingFO = trailing ? trailing->getGeneratedBy() : nullptr;
    for (int32_t i = 0; trailing && i < kMaxKeepWalk && !stopsKeepWalk(trailing); ++i) {
        // An area that goes on in a later fragment does not end here, so its keep-with-next says
        // nothing about this boundary.
        if (trailing->isLast()) {
            const int32_t s = keepOfArea(trailing, KN_keep_with_next).withinPage;
            if (s == kKeepAlways)
                return kKeepAlways;
            result = std::max(result, s);
        }
        trailing = trailing->getLastChildArea();
    }

    Area* flow = getFlowReferenceArea(column);
    Area* leading = flow ? flow->getFirstChildNormalArea() : nullptr;
    // Passes over continuations from the previous column until an area that begins here is found.
    // Its object then replaces the fo given by the caller.
    for (int32_t i = 0; leading && !leading->isFirst() && i < kMaxKeepWalk; ++i)
        leading = leading->getFirstChildNormalArea();
    if (leading && leading->getGeneratedBy())
        fo = leading->getGeneratedBy();
    if (fo) {
        Area* f = leading;
        for (int32_t i = 0; f && i < kMaxKeepWalk && !stopsKeepWalk(f); ++i) {
            if (f->isFirst()) {
                const int32_t s = keepOfArea(f, KN_keep_with_previous).withinPage;
                if (s == kKeepAlways)
                    return kKeepAlways;
                result = std::max(result, s);
            }
            f = f->getFirstChildArea();
        }
        // Follows the formatting objects down their first children as well, because a
        // keep-with-previous on a nested object binds this boundary too. The walk ends at a child
        // that is not an FObject.
        FObject* x = fo;
        for (int32_t i = 0; x && i < kMaxKeepWalk; ++i) {
            const KeepStrengths k = keepOfFO(x, KN_keep_with_previous);
            const int32_t v = std::max(k.withinColumn, k.withinPage);
            if (v == kKeepAlways)
                return kKeepAlways;
            result = std::max(result, v);
            x = kvCast<FObject>(x->getFirstChild());
        }
    }

    FObject* t = trailingFO;
    if (!t && prevFlow && prevFlow->getLastChildNormalArea())
        t = prevFlow->getLastChildNormalArea()->getGeneratedBy();
    if (!t)
        t = prev->getGeneratedBy();
    FObject* s = fo;
    if (!s && leading)
        s = leading->getGeneratedBy();
    if (!s)
        s = column->getGeneratedBy();
    if (t && s) {
        // A break here would split the common ancestor in two, so its keep-together applies. If
        // the keeps so far give 3 and this one is 5, the result is 5.
        if (FObject* common = commonAncestorOrSelf(t, s)) {
            const int32_t k = keepOfFO(common, KN_keep_together).withinPage;
            if (k == kKeepAlways)
                return kKeepAlways;
            result = std::max(result, k);
        }
    }
    return result;
}

// Works backward by calling itself on the first column of the row before and taking the smaller
// keep: 4 at this top and 2 at the earlier one give 2. Columns other than the first, and a column
// with nothing before it, answer "always", which leaves the other side of that minimum unchanged.
int32_t MultiColumnReferenceArea::getKeepAtColumnTop(Area* column, FObject* fo)
{
    for (int32_t depth = 0; column && depth < kMaxKeepWalk; ++depth) {
        if (column->getColumnNumber() != 1)
            return kKeepAlways;
        int32_t k = getKeepBetweenColumns(column, fo);
        if (k == kKeepAuto)
            return kKeepAuto;
        if (atZero(column->getPosition(DRSide::BEFORE)))
            return kKeepAlways;
        Area* p = column->getPreviousSiblingArea();
        if (!p)
            return kKeepAlways;
        // The previous sibling is then the end of a row of several columns; going back to its
        // column 1 is needed because the recursive call answers "always" for other columns. A
        // previous column 1 instead has the boundaries inside its flow searched, provided the flow
        // is its only child.
        if (p->getColumnNumber() != 1) {
            while (p && p->getColumnNumber() != 1)
                p = p->getPreviousSiblingArea();
            if (!p)
                return kKeepAlways;
        } else if (Area* flow = getFlowReferenceArea(p); flow && p->getFirstChild() == flow && !flow->getNextSibling()) {
            k = weakestKeepInFlow(flow, k);
            if (k == kKeepAuto)
                return kKeepAuto;
        }
        // The keep at the top of the earlier row or span bounds this one.
        const int32_t earlier = getKeepAtColumnTop(p, nullptr);
        return std::min(k, earlier);
    }
    return kKeepAlways;
}

// Gives the weakest keep inside area, bounded by limit. Unbreakable areas are the exception and
// answer "always" whatever the limit; areas with no flow or table to search hand limit back. It
// and weakestKeepInFlow call each other for viewports nested in flows.
int32_t getViewportKeepStrength(Area* area, int32_t limit)
{
    if (!area)
        return limit;
    if (area->isUnbreakable())
        return kKeepAlways;
    if (area->isFlowReferenceArea())
        return weakestKeepInFlow(area, limit);
    if (!area->isViewportArea())
        return limit;
    if (!kvCast<TableViewportArea>(area)) {
        Area* first = area->getFirstChildArea();
        return first && first->isFlowReferenceArea() ? weakestKeepInFlow(first, limit) : limit;
    }
    Area* table = nullptr;
    for (Area* c = area->getFirstChildArea(); c && !table; c = c->getNextSiblingArea())
        if (kvCast<TableArea>(c))
            table = c;
    if (!table)
        return limit;
    Area* previous = nullptr;
    for (Area* row = table->getFirstChildArea(); row; row = row->getNextSiblingArea()) {
        auto* r = kvCast<TableRowArea>(row);
        if (!r || !r->isBodyRow())
            continue;
        // The boundary between two body rows is as strong as the stronger of the two keeps facing
        // it. With limit 6, keep-with-previous 2 and keep-with-next 4, the limit becomes 4. The
        // second keep is read only when the first is below limit, as otherwise it could not change
        // the minimum.
        if (previous) {
            const bool last = row->isLastPageColumn();
            int32_t s = rowKeep(row->getGeneratedBy(), KN_keep_with_previous, last);
            if (s < limit)
                s = std::max(s, rowKeep(previous->getGeneratedBy(), KN_keep_with_next, last));
            if (s == kKeepAuto)
                return kKeepAuto;
            limit = std::min(limit, s);
        }
        int32_t m = kKeepAuto;
        // A row is held together by its strongest cell: cells of 3 and 5 under limit 6 give 5.
        // Empty cells are skipped, so a row with nothing but empty cells leaves auto and ends the
        // search.
        for (Area* cell = row->getFirstChildArea(); cell; cell = cell->getNextSiblingArea()) {
            if (!kvCast<TableCellArea>(cell) || !cell->getFirstChild())
                continue;
            m = std::max(m, getViewportKeepStrength(cell, limit));
            if (m >= limit)
                break;
        }
        if (m == kKeepAuto)
            return kKeepAuto;
        limit = std::min(limit, m);
        previous = row;
    }
    return limit;
}

} // namespace DroEngine
