// Moving overflowing content from column to column: each column whose flow passed its room is
// split at its best break into a continuation column placed after it, and the columns of a row
// are balanced to a common height when asked.
#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

constexpr float kTol = KvLength::kTolerance;

float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// Null and finished areas are passed over, so it can be called on a fragment whatever its state.
void finishIfOpen(Area* a)
{
    if (a && !a->isFinished())
        a->finish();
}

void setAllBP(Area* a, KvLength v)
{
    a->setBPDimRange(DRLengthRange(v));
}

// The tallest content of the columns before col in its row.
float tallestBefore(Area* col)
{
    float tallest = 0.0f;
    for (Area* p = col->getPreviousSiblingArea(); p && kvCast<ColumnReferenceArea>(p); p = p->getPreviousSiblingArea()) {
        tallest = std::max(tallest, lengthOr0(p->getContentAmount().getLength()));
        // Column 1 is measured before the walk stops; rows and spans further back do not count.
        if (p->getColumnNumber() <= 1)
            break;
    }
    return tallest;
}

bool holdsFootnoteArea(Area* a)
{
    for (Area* c = a ? a->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        if (kvCast<FootnoteReferenceArea>(c))
            return true;
    return false;
}

// Looks at direct children only and takes the first match; a null area gives null.
Area* footnoteAreaOf(Area* a)
{
    for (Area* c = a ? a->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        if (kvCast<FootnoteReferenceArea>(c))
            return c;
    return nullptr;
}

// The keep strength at the boundaries before a viewport and its viewport ancestors bounds the
// keeps a split inside it may break.
int32_t viewportKeepLimit(Area* viewport, int32_t limit)
{
    FContext* ctx = viewport->getFContext();
    // Outer viewports count too, since a split inside the inner one also divides those around it.
    // From each before edge the cursor goes back over the earlier boundaries until it is done or
    // the limit has fallen to auto.
    for (Area* v = viewport; v && limit != kKeepAuto; v = v->getParentArea()) {
        if (!kvCast<BlockViewportArea>(v))
            continue;
        AreaCursor c;
        c.initBlock(v, AreaCursor::Position::BeforeEdge);
        for (; !c.isAreaCursorDone(); c.previous()) {
            limit = std::min(limit, getKeepStrength(c, ctx));
            if (limit == kKeepAuto)
                break;
        }
    }
    return limit;
}

// Marks a viewport's space-after suppressed while its columns split (a conditional one is
// dropped at the break), and unmarks it afterwards.
class SpaceAfterSuppression {
public:
    // Acts only on a conditional space-after that is positive and not yet suppressed. m_area stays
    // null otherwise, so the destructor clears only a flag that this object set, on whichever way
    // out splitColumns takes.
    explicit SpaceAfterSuppression(Area* viewport)
    {
        auto* normal = kvCast<NormalArea>(viewport);
        if (!normal)
            return;
        DRSpace& space = normal->edgeSpace(true);
        if (space.isSuppressed() || !(float(space.getLength()) > 0.0f) || !space.isConditional())
            return;
        space.setSuppressedFlag(true);
        m_area = normal;
    }
    ~SpaceAfterSuppression()
    {
        if (m_area)
            m_area->edgeSpace(true).setSuppressedFlag(false);
    }
    // A copy would clear the flag when it went, while the first object still relied on it.
    SpaceAfterSuppression(const SpaceAfterSuppression&) = delete;
    SpaceAfterSuppression& operator=(const SpaceAfterSuppression&) = delete;

private:
    NormalArea* m_area = nullptr;
};

} // namespace

// Splits one fragment per pass, then goes on with the continuation just made, so overflow travels
// from column to column. Returns the number of fragments including the first, hence 1 when nothing
// was split. With final set, the flow and column left at the end are finished; without it they may
// stay open for more content.
int32_t MultiColumnReferenceArea::splitColumns(Area* column, bool final, bool balance, bool closing, FObject* fo,
                                               bool passFlag, int32_t keepLimit)
{
    if (!column)
        return 1;
    // Both are held for the whole call, because splitting and fitting notes rearrange the tree
    // around them.
    KvPtr<Area> holdColumn(column);
    KvPtr<Area> flow(getFlowReferenceArea(column));
    if (!flow || !flow->getFirstChild()) {
        if (final) {
            finishIfOpen(flow.get());
            finishIfOpen(column);
        }
        return 1;
    }
    FObject* generator = column->getGeneratedBy();
    auto* seq = generator ? kvCast<FOPageSequence>(generator->getFOPageSequence()) : nullptr;
    FContext* ctx = column->getFContext();
    FObject* ctxFlow = ctx ? ctx->pages.currentFlow : nullptr;
    // Tells the flow of a region from the columns inside a container. The first is split by the
    // room on the page; the second must also respect its viewport, its minimum height and the
    // keeps around it.
    const bool regionFlow = kvCast<NormalFlowReferenceArea>(flow.get()) != nullptr;

    // Everything here has ended already. A region's flow then needs only its floats and footnotes
    // fitted, while a container's column goes on to the splitting below.
    if (column->isFinished() && !flow->getLastUnfinishedNormalArea() &&
        (!seq || static_cast<FObject*>(seq->getCurrentFlow()) == ctxFlow)) {
        // The innermost continued row around the walk splits its last cell: the content still
        // coming goes on in the row's continuation.
        Area* current = ctx ? ctx->getCurrentArea() : nullptr;
        for (Area* a = current; a && a != column && a->isDescendantOf(column); a = a->getParentArea()) {
            auto* row = kvCast<TableRowArea>(a);
            if (!row || !row->getNextContinued())
                continue;
            if (row->splitLastCell(fo)) {
                // The area being filled now has a later fragment, so the current area and page
                // move there; otherwise the coming content would go into the part left behind.
                Area* last = current->getLastContinued();
                ctx->setCurrentArea(last);
                if (Area* page = last ? last->getContainingPage() : nullptr)
                    ctx->setCurrentPage(page);
            }
            break;
        }
        if (regionFlow) {
            if (seq)
                seq->fitFloatsAndFootnotes(flow.get(), nullptr, false, false, false);
            return 1;
        }
    }
    // The column was split before, and its continuation already holds the rest.
    if (column->getNextContinued())
        return 1;

    int32_t count = 1;
    bool balancing = balance;
    bool direct = regionFlow;
    float minHeight = 0.0f;
    Area* viewport = nullptr;
    int32_t limit = keepLimit;

    if (!regionFlow) {
        if (column->getTrait(FPName(KN_overflow)).getNameValue() != KN_condense) {
            // The column's own minimum: the resolved range would give the container's room.
            const KvLength m = column->storedBPDimRange().getMinimum();
            if (!m.isNaN())
                minHeight = float(m);
        }
        // The flow's own height is released so that it follows its content rather than an earlier
        // setting.
        setAllBP(flow.get(), KvLength::autoLength());
        Area* grand = column->getParentArea() ? column->getParentArea()->getParentArea() : nullptr;
        viewport = kvCast<BlockViewportArea>(grand) ? grand : nullptr;
        // Without balancing, a viewport with no given height is split directly by its room, as a
        // region's flow is. In the other cases a span is left whole and only finished.
        if (!balance && viewport && !viewport->hasNodeFlag(kBPDimensionGiven)) {
            direct = true;
        } else if (kvCast<SpanReferenceArea>(column)) {
            if (final) {
                finishIfOpen(flow.get());
                finishIfOpen(column);
            }
            return 1;
        }
        if (viewport)
            limit = viewportKeepLimit(viewport, limit);
    }
    SpaceAfterSuppression suppressed(viewport);
    // limit is worked out anew for later columns, so the starting value is kept to bound the last
    // column of a viewport's row.
    const int32_t initialLimit = limit;

    KvPtr<Area> col(column);
    bool toEnd = true;
    // Each pass splits one fragment; the count is bounded so that a flow that never stops
    // overflowing cannot make fragments without end.
    for (int32_t fragments = 0; fragments < kMaxPagesWithoutFlow * 16; ++fragments) {
        int32_t k = col->getColumnNumber();
        const int32_t n = std::max(col->getColumnCount(), 1);
        // A split from here on would leave the current row of columns. Static content does not go
        // on to a further row, and before the final pass a sequence chosen for the last page stops
        // here as well.
        if (k >= n) {
            if (ctxFlow && ctxFlow->getFOName() == KN_static_content)
                break;
            if (!final && seq && seq->isChosenForLast()) {
                toEnd = false;
                break;
            }
        }
        Area* notes = footnoteAreaOf(col.get());
        // The fragment lies past the row and waits to be moved. It is split further only while its
        // flow is still the current one, or, in a container, once the first column is finished.
        // Footnotes stop it, whether in the fragment itself or, when not balancing, beside its
        // container.
        if (k > n) {
            if (regionFlow) {
                if (!seq || column->getFOFlow() != static_cast<FObject*>(seq->getCurrentFlow()))
                    break;
            } else if (!column->isFinished()) {
                break;
            }
            if (notes)
                break;
            Area* grand = column->getParentArea() ? column->getParentArea()->getParentArea() : nullptr;
            if (!balance && holdsFootnoteArea(grand))
                break;
            // Turns the running number into a place within a row: in three columns, number 7
            // becomes (7 - 1) % 3 + 1 = 1, the start of a new row.
            k = (k - 1) % n + 1;
        }
        bool splitBalance = false;
        bool splitClosing = closing;
        int32_t splitLimit = limit;
        bool goSplit = false;
        if (k == 1) {
            // Balancing may have been given up in the row before, so each row starts from the
            // caller's wish. A single column has nothing to balance with.
            balancing = balance && n != 1;
            // A row begun by this call takes the full height; the first row keeps its position,
            // and the keep at its top may lower the limit instead.
            if (count > 1) {
                col->setPosition(DRSide::BEFORE, KvLength(0.0f));
                col->setPosition(DRSide::AFTER, KvLength(0.0f));
                setAllBP(col.get(), KvLength::autoLength());
            } else {
                const int32_t kt = getKeepAtColumnTop(col.get(), nullptr);
                if (kt < limit && !balancing) {
                    limit = kt;
                    splitLimit = limit;
                    goSplit = true;
                }
            }
        } else {
            // A later column is bounded by the keep across the boundary before it, not by the
            // limit used for its predecessor.
            limit = getKeepBetweenColumns(col.get(), nullptr);
            if (viewport && k == n)
                limit = std::min(limit, initialLimit);
            splitLimit = limit;
        }
        if (!goSplit && balancing) {
            if (k < n) {
                // Shares what is left among this column and the m after it. In three columns, 600
                // at column 1 gives 600 / 3 = 200, and a chain space of 9 adds 2 * 9 / 3 = 6,
                // making 206. From column 2 on a fixed 6 is added as well.
                const float amount = lengthOr0(col->getContentAmount().getLength());
                const int32_t m = n - k;
                float extra = k > 1 ? 6.0f : 0.0f;
                extra += float(m) * float(getSingleChildChainSpace(col.get())) / float(m + 1);
                float target = amount / float(m + 1) + extra;
                const float colHeight = lengthOr0(col->getBPDimRange().getLength());
                // A container's column is at least its minimum height. Failing that, unless
                // overflow is "condense", later columns do not grow past the height they have.
                if (!regionFlow) {
                    if (minHeight > target)
                        target = minHeight;
                    else if (col->getTrait(FPName(KN_overflow)).getNameValue() != KN_condense && k > 1 && target > colHeight)
                        target = colHeight;
                }
                // If the target fits, it is raised to the tallest earlier column, so that a later
                // column does not end short of its neighbours.
                if (k > 1 && colHeight >= target)
                    target = std::max(target, tallestBefore(col.get()));
                // In a table cell, a first column that would have to grow to reach the target is
                // not balanced but split by its room.
                if (target > colHeight + kTol && viewport && k == 1 && col->getAncestorByName(KvName(KN_TableCellArea))) {
                    balancing = false;
                } else {
                    setAllBP(col.get(), KvLength(target));
                    col->setPosition(DRSide::AFTER, KvLength::autoLength());
                }
                // With the height fixed and the after side set to auto, this is the room left
                // below the target. In a direct split, none left means the column is full anyway:
                // balancing is dropped and the column fills its whole height.
                const float y = lengthOr0(col->getPosition(DRSide::AFTER));
                setAllBP(flow.get(), KvLength::autoLength());
                if (!balancing) {
                    splitClosing = true;
                } else if (!direct) {
                    // A balanced container raises the limit to "always" for the split, so the
                    // limit found from the keeps does not apply.
                    splitBalance = true;
                    splitLimit = kKeepAlways;
                } else if (y <= kTol) {
                    balancing = false;
                    setAllBP(col.get(), KvLength::autoLength());
                    col->setPosition(DRSide::AFTER, KvLength(0.0f));
                    splitClosing = true;
                } else {
                    splitBalance = true;
                }
            } else {
                // The last column has no later one to share with, so it is split only if its
                // content does not fit. A container with a given height, or a viewport with a
                // keep-together, keeps the excess in this column instead.
                if (!direct) {
                    if (column->hasNodeFlag(kBPDimensionGiven))
                        break;
                    Area* grand = column->getParentArea() ? column->getParentArea()->getParentArea() : nullptr;
                    if (kvCast<BlockViewportArea>(grand) && grand->getGeneratedBy() &&
                        parseKeepValue(grand->getGeneratedBy()->getPropertyValue(FPName(KN_keep_together))).withinPage !=
                            kKeepAuto)
                        break;
                }
                float room = lengthOr0(col->getBPDimRange().getLength()) + lengthOr0(col->getPosition(DRSide::AFTER));
                if (!regionFlow && viewport)
                    room = lengthOr0(viewport->getAmountLimit(nullptr));
                if (lengthOr0(col->getContentAmount().getLength()) <= room)
                    break;
                // The column is made as tall as its tallest neighbour if that passes the room,
                // else it fills the room.
                const float tallest = tallestBefore(col.get());
                if (tallest > room) {
                    setAllBP(col.get(), KvLength(tallest));
                    col->setPosition(DRSide::AFTER, KvLength::autoLength());
                } else {
                    setAllBP(col.get(), KvLength::autoLength());
                    col->setPosition(DRSide::AFTER, KvLength(0.0f));
                }
                splitBalance = balancing;
                splitLimit = (balancing && !direct) ? kKeepAlways : limit;
            }
        }

        // The split itself.
        auto* flowArea = kvCast<FlowReferenceArea>(flow.get());
        if (!flowArea)
            break;
        // The flag on the flow holds for this one split and is put back at once, as later passes
        // may not balance.
        const bool wasBalancing = flowArea->isBalancing();
        flowArea->setBalancing(splitBalance);
        KvPtr<Area> next = flowArea->splitAtOverflow(fo, passFlag, final, splitBalance, splitClosing, splitLimit);
        flowArea->setBalancing(wasBalancing);
        // The height set for the split is released before the result is tested, so it does not
        // stay on the column when no split was made.
        setAllBP(col.get(), KvLength::autoLength());
        if (!next)
            break;
        KvPtr<Area> newCol = col->splitArea(next.get());
        if (!newCol)
            break;
        // Content may still follow, so a balanced flow is finished again at the amount it holds
        // now and then left free to grow.
        if (!final && splitBalance) {
            setAllBP(flow.get(), flowArea->getRunningContentAmount().getLength());
            flow->refinish();
            setAllBP(flow.get(), KvLength::autoLength());
        } else {
            flow->refinish();
        }
        // The footnote area was found before the split; if splitting moved it, it returns to the
        // column it belonged to.
        if (notes && notes->getParentArea() != col.get())
            col->appendChild(notes);
        // The continuation takes over the column's state. Parts of a finished column are both
        // finished again; an open column is closed here and the new one begun, ready for content
        // still to come.
        if (col->isFinished()) {
            col->refinish();
            finishIfOpen(next.get());
            newCol->refinish();
        } else {
            col->finish();
            newCol->begin();
        }
        // Notes and main area share the page's height, so both fragments are fitted again after a
        // split. A flow whose notes are continued is left alone.
        if (regionFlow && seq && generator == seq && kvCast<NormalFlowReferenceArea>(next.get()) &&
            !seq->hasContinuedNoteArea(flow.get())) {
            if (holdsFootnoteArea(column))
                seq->fitFloatsAndFootnotes(flow.get(), nullptr, false, false, false);
            seq->fitMainAreaToNotes(flow.get());
            seq->fitMainAreaToNotes(next.get());
        }
        ++count;
        // If the area numbered last went into the new fragment, its column number moves on by one.
        // Zero means there is no such column, and stays.
        if (ctx && ctx->numbering.lastNumberedColumn != 0 && ctx->numbering.lastNumberedArea &&
            ctx->numbering.lastNumberedArea->isDescendantOrSelfOf(next.get()))
            ++ctx->numbering.lastNumberedColumn;
        flow = next;
        col = newCol;
    }
    // Only the last fragment can still be open, since each earlier one was finished when it was
    // split.
    if (toEnd && final) {
        finishIfOpen(flow.get());
        finishIfOpen(col.get());
    }
    return count;
}

} // namespace DroEngine
