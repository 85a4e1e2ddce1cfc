// fo:block-container: a viewport in the flow, or placed absolutely or fixed on the page, with a
// flow reference area or a row of columns inside; on leaving, the columns are split, the
// areas closed and the overflow policy applied.
#include <climits>
#include <cmath>

#include "Area.h"
#include "areatree/LineNumberChain.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/AreaHooks.h"
#include "fotree/FOBlocks.h"

namespace DroEngine {

namespace {

// A column count that is not numeric reads as 1. The callers compare with 2, so 0 or a negative
// number also means a container without columns.
int32_t columnCountOf(FObject* fo)
{
    const KvValue v = fo->getPropertyValue(FPName(KN_column_count));
    return v.isNumeric() ? v.getIntegerValue() : 1;
}

bool isPlaced(KvName position)
{
    return position == KN_absolute || position == KN_fixed;
}

// top, bottom, left or right of the FO as a length; auto is NaN.
KvLength offsetOf(FObject* fo, KvNameEnum name, Area* area)
{
    const KvValue v = fo->getPropertyValue(FPName(name), area);
    return (v.isNumeric() || v.isLength()) ? KvLength(v.getLengthValue()) : KvLength::autoLength();
}

struct Offsets {
    KvLength top, bottom, left, right;
};

Offsets offsetsOf(FObject* fo, Area* area)
{
    return {offsetOf(fo, KN_top, area), offsetOf(fo, KN_bottom, area), offsetOf(fo, KN_left, area),
            offsetOf(fo, KN_right, area)};
}

// The positions of an absolute or fixed viewport while its content is laid out: auto reads 0.
// Both offsets of an axis given fix the dimension along it.
void placeViewport(Area* viewport, const Offsets& o)
{
    auto orZero = [](KvLength v) { return v.isNaN() ? KvLength(0.0f) : v; };
    viewport->setPosition(DRSide::TOP, orZero(o.top));
    viewport->setPosition(DRSide::BOTTOM, orZero(o.bottom));
    viewport->setPosition(DRSide::LEFT, orZero(o.left));
    viewport->setPosition(DRSide::RIGHT, orZero(o.right));
    // In vertical text the inline direction runs from top to bottom, so top and bottom together
    // fix the inline dimension, and left and right the block one; in horizontal text it is the
    // other way round.
    const bool vertical = viewport->isVerticalText();
    if (!o.top.isNaN() && !o.bottom.isNaN())
        viewport->setNodeFlag(vertical ? Area::kIPDimensionGiven : Area::kBPDimensionGiven, true);
    if (!o.left.isNaN() && !o.right.isNaN())
        viewport->setNodeFlag(vertical ? Area::kBPDimensionGiven : Area::kIPDimensionGiven, true);
}

// After the content: an offset that was auto against a given opposite one is auto again.
void unplaceViewport(Area* viewport, const Offsets& o)
{
    // With top auto and bottom 10, the content was laid out with top 0, and top now goes back to
    // auto so that bottom alone places the viewport. When both are auto neither test holds, and
    // both keep the 0 from placeViewport.
    if (o.top.isNaN() && !o.bottom.isNaN())
        viewport->setPosition(DRSide::TOP, KvLength::autoLength());
    if (!o.top.isNaN() && o.bottom.isNaN())
        viewport->setPosition(DRSide::BOTTOM, KvLength::autoLength());
    if (o.left.isNaN() && !o.right.isNaN())
        viewport->setPosition(DRSide::LEFT, KvLength::autoLength());
    if (!o.left.isNaN() && o.right.isNaN())
        viewport->setPosition(DRSide::RIGHT, KvLength::autoLength());
}

// The page area already holds a fixed viewport of the FO.
bool holdsAreaOf(const Area* page, const FObject* fo)
{
    for (const Area* child = page->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (child->getGeneratedBy() == fo)
            return true;
    }
    return false;
}

Area* open(FContext* ctx, FObject* fo, KvNameEnum kind, Area* parent)
{
    KvPtr<Area> area = fo->createArea(KvName(kind), parent);
    return area ? ctx->beginArea(area.get()) : nullptr;
}

// Counted from 1 within its multi-column area.
int32_t columnNumberOf(const Area* column)
{
    // Other kinds of children are passed over, so they do not shift the number. It is counted
    // afresh from the siblings on each call, which is why a column moved to a new parent gets a
    // new number.
    int32_t n = 1;
    for (const Area* a = column->getPreviousSiblingArea(); a; a = a->getPreviousSiblingArea())
        n += a->getAreaName() == KN_ColumnReferenceArea ? 1 : 0;
    return n;
}

Area* flowOfColumn(const Area* column)
{
    for (Area* a = column->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (a->isFlowReferenceArea())
            return a;
    }
    return nullptr;
}

void restackFromBefore(Area* reference)
{
    if (!reference)
        return;
    AreaCursor cursor;
    cursor.initBlock(reference, AreaCursor::Position::BeforeEdge).restackFrom();
}

// The reference area whose extent bounds the columns while they are spread: a footnote area
// or a column of a multi-column row, given the room the viewport starts at plus natural. Its
// range is put back by the caller.
Area* widenBoundingArea(Area* viewport, float natural, DRLengthRange& saved)
{
    // Adds up the before offsets of the flow and normal areas between the viewport and the
    // bounding area. A viewport at 20 in a flow at 30 gives avail 50; with natural 500 the
    // bounding area gets an extent of 550.
    Area* ref = viewport->getContainingReferenceArea();
    float avail = viewport->getPosition(DRSide::BEFORE);
    if (ref && !kvCast<FootnoteReferenceArea>(ref)) {
        while (ref && (ref->isFlowReferenceArea() || ref->isNormalArea()) && !kvCast<FootnoteReferenceArea>(ref)) {
            avail += ref->getPosition(DRSide::BEFORE);
            ref = ref->getContainingReferenceArea();
        }
    }
    if (!ref)
        return nullptr;
    const bool bounding = kvCast<FootnoteReferenceArea>(ref) ||
                          (ref->getAreaName() == KN_ColumnReferenceArea && ref->getColumnCount() > 1);
    if (!bounding)
        return nullptr;
    // The saved range is written only on the path that answers an area, so the caller may restore
    // it only when the answer is not null.
    saved = ref->storedBPDimRange();
    ref->setBPDimRange(DRLengthRange(KvLength(avail + natural)));
    return ref;
}

} // namespace

FOBlockContainer::~FOBlockContainer() = default;

// The saved current area is a plain pointer that keeps nothing alive, so it must not outlast the
// formatting run. Leaving, aborting and resetting all come through here.
void FOBlockContainer::clearSavedState()
{
    m_savedCurrentArea = nullptr;
    m_savedPendingAreas.clear();
}

void FOBlockContainer::abortFormatting()
{
    clearSavedState();
    FObject::abortFormatting();
}

void FOBlockContainer::resetFormatting()
{
    clearSavedState();
    FObject::resetFormatting();
}

// Opens the areas from the outside in and leaves them open for the content. The areas carry this
// FO as their generator, which is how endFormatting finds out what it has to close.
void FOBlockContainer::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    // Taken before any area is opened. A placed viewport hangs from a reference area or the page,
    // so closing it does not by itself lead back to where the flow stood; endFormatting uses this
    // pointer for that.
    m_savedCurrentArea = ctx->getCurrentArea();
    m_savedPendingAreas = ctx->copyPendingAreas();
    const int32_t columns = columnCountOf(this);
    const KvName position = getPropertyValue(FPName(KN_absolute_position)).getNameValue();

    Area* viewport = nullptr;
    if (isPlaced(position)) {
        Area* parent = ctx->getCurrentReferenceArea();
        if (position == KN_fixed) {
            if (Area* page = parent ? parent->getContainingPage() : nullptr) {
                // Placed on this page already: the content is not laid out twice.
                if (holdsAreaOf(page, this)) {
                    // Skips the content but not endFormatting, which finds no open area of this FO
                    // and just puts the saved current area back.
                    ctx->setNextFO(this, FOVisit::kLeaving);
                    return;
                }
                parent = page;
            }
        }
        if (!parent)
            parent = ctx->getCurrentArea();
        if (!parent)
            return;
        viewport = open(ctx, this, position == KN_fixed ? KN_FixedViewportArea : KN_AbsoluteViewportArea, parent);
        if (!viewport)
            return;
        // Holds while the content is laid out; finishColumns lifts it again for a container with
        // columns, before these are split.
        viewport->setNodeFlag(Area::kUnbreakable, true);
        placeViewport(viewport, offsetsOf(this, viewport));
    } else {
        Area* parent = ctx->getCurrentArea();
        if (!parent)
            return;
        KvPtr<Area> area = createArea(KvName(KN_BlockViewportArea), parent);
        if (!area)
            return;
        // A container restarted by condensing keeps the dimensions its viewport had.
        if (!m_fitState.savedIPDim.getLength().isNaN()) {
            // The saved dimension is NaN when there is nothing to keep. The flag goes with the
            // range, so that the dimension counts as given, as it does for a placed viewport with
            // both offsets set.
            area->setIPDimRange(m_fitState.savedIPDim);
            area->setNodeFlag(Area::kIPDimensionGiven, true);
        }
        if (!m_fitState.savedBPDim.getLength().isNaN()) {
            area->setBPDimRange(m_fitState.savedBPDim);
            area->setNodeFlag(Area::kBPDimensionGiven, true);
        }
        viewport = ctx->beginArea(area.get());
    }

    // Without columns the flow sits directly in the viewport. With columns the nesting is
    // viewport, multi-column area, column, flow, and finishColumns and handleOverflow rely on this
    // depth when they climb from a column to the viewport.
    if (columns < 2) {
        open(ctx, this, KN_FlowReferenceArea, viewport);
        return;
    }
    auto* multi = kvCast<MultiColumnReferenceArea>(open(ctx, this, KN_MultiColumnReferenceArea, viewport));
    Area* column = multi ? open(ctx, this, KN_ColumnReferenceArea, multi) : nullptr;
    if (!column)
        return;
    // Only the first column is made here and takes all the content; the others come from the split
    // in finishColumns. The end edge stays auto because the width is set and the start edge
    // follows later from the column number.
    const DRLengthRange width{MultiColumnReferenceArea::getColumnWidth(multi)};
    column->setIPDimRange(width);
    column->setPosition(DRSide::END, KvLength::autoLength());
    if (Area* flow = open(ctx, this, KN_FlowReferenceArea, column))
        flow->setIPDimRange(width);
}

// Expects the flow to be closed already and the first column to be the current area. If the areas
// are not nested that way, the flow comes back untouched and nothing is split.
Area* FOBlockContainer::finishColumns(Area* flow)
{
    FContext* ctx = getFContext();
    Area* column = ctx->getCurrentArea();
    auto* multi = column ? kvCast<MultiColumnReferenceArea>(column->getParentArea()) : nullptr;
    Area* viewport = multi ? multi->getParentArea() : nullptr;
    if (!viewport || column->getAreaName() != KN_ColumnReferenceArea)
        return flow;
    // Keeps a reference to the multi-column area being worked on. Once the loop moves on to a
    // continuation, this is what holds that piece after the local pointer from the split is gone.
    KvPtr<Area> holdMulti(multi);
    if (viewport->isAbsolute())
        viewport->setNodeFlag(Area::kUnbreakable, false);

    const int32_t columns = columnCountOf(this);
    if (flow) {
        const float natural = flow->getContentAmount().getMinimum();
        const float limit = flow->getAmountLimit(nullptr);
        DRLengthRange saved;
        // The bounding area is widened only when the content exceeds the limit of the flow, and
        // only for the length of the split; its own range is put back right after.
        Area* bounding = natural > limit ? widenBoundingArea(viewport, natural, saved) : nullptr;
        MultiColumnReferenceArea::splitColumns(column, true, true, false, nullptr, false, INT32_MAX);
        if (bounding)
            bounding->setBPDimRange(saved);
    }

    const float gap = MultiColumnReferenceArea::getColumnSeparation(multi);
    const float cw = column->getIPDimRange().getLength();
    const KvName overflow = getOverflow();
    Area* c = multi->getFirstChildArea();
    // Only splits count towards the bound on pieces; stepping over columns is limited by the
    // number of siblings.
    for (int32_t pieces = 0; c && pieces < kMaxRepeatPieces;) {
        if (c->getAreaName() != KN_ColumnReferenceArea) {
            c = c->getNextSiblingArea();
            continue;
        }
        const int32_t n = columnNumberOf(c);
        // With 2 columns allowed and 5 made, column 3 starts a second piece. There the columns 3
        // to 5 are numbered 1 to 3, so the last one is split off again: pieces of 2, 2 and 1. In
        // any other kind of viewport the surplus columns stay and are placed further along.
        if (n > columns && kvCast<BlockViewportArea>(multi->getParentArea())) {
            // The columns past the count move into a continuation of the viewport.
            multi->finish();
            KvPtr<Area> next = multi->splitArea(c);
            Area* holder = multi->getParentArea();
            if (!next || !holder)
                break;
            ++pieces;
            for (Area* moved = next->getFirstChildArea(); moved; moved = moved->getNextSiblingArea()) {
                // The number is already that within the new piece. Columns still past the count
                // are left alone, as a later round moves them once more.
                const int32_t m = columnNumberOf(moved);
                if (m > columns)
                    continue;
                moved->setPosition(DRSide::START, KvLength(float(m - 1) * (cw + gap)));
                if (overflow == KN_repeat)
                    moved->refinish();
            }
            holder->finish();
            KvPtr<Area> nextViewport = holder->splitArea(next.get());
            if (nextViewport) {
                restackFromBefore(nextViewport->getContainingReferenceArea());
                if (nextViewport->isFinished())
                    nextViewport->setFinished(true);
                if (overflow != KN_repeat)
                    nextViewport->setFlag2(Area::kFlag2OverflowedContinuation, true);
            }
            multi = kvCast<MultiColumnReferenceArea>(next.get());
            holdMulti = next;
            if (!multi)
                break;
            // Starts over at the first column of the new piece, so that its columns are numbered,
            // placed and if need be split like those before.
            c = multi->getFirstChildArea();
            continue;
        }
        // Column n starts after n - 1 columns and gaps: with a width of 200 and a gap of 12,
        // column 3 starts at 424.
        c->setPosition(DRSide::START, KvLength(float(n - 1) * (cw + gap)));
        Area* inner = n > 1 ? flowOfColumn(c) : nullptr;
        // The flow with the largest minimum content is kept, because endFormatting hands the
        // answer to handleOverflow, which measures just that one flow.
        if (inner && flow && inner->getContentAmount().getMinimum() > flow->getContentAmount().getMinimum())
            flow = inner;
        c = c->getNextSiblingArea();
    }
    if (multi && !multi->isLast() && multi->isFinished())
        multi->setFinished(true);

    // The pointer is null only when the split gave something other than a multi-column area; that
    // piece is then made current through the held reference.
    ctx->setCurrentArea(multi ? multi : holdMulti.get());
    if (!viewport->isAbsolute() && ctx->splitPageIfOverflow(/*force=*/false, nullptr)) {
        // A page split may have continued the current area, so formatting goes on in its last
        // continuation.
        if (Area* current = ctx->getCurrentArea())
            ctx->setCurrentArea(current->getLastContinued());
    }
    return flow;
}

// The columns are finished first, then the remaining areas closed from the inside out, then the
// overflow policy applied to the finished flow. The saved current area comes back last, after all
// steps that may move the current area.
void FOBlockContainer::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx) {
        clearSavedState();
        return;
    }
    const KvName position = getPropertyValue(FPName(KN_absolute_position)).getNameValue();
    Area* flow = nullptr;
    Area* current = ctx->getCurrentArea();
    // A skipped fixed container (or one whose areas could not be made) has nothing open here.
    if (columnCountOf(this) >= 2 && current && current->getGeneratedBy() == this) {
        if (current->isFlowReferenceArea()) {
            flow = current;
            ctx->endArea();
        }
        flow = finishColumns(flow);
    }
    for (current = ctx->getCurrentArea(); current && current->getGeneratedBy() == this; current = ctx->getCurrentArea()) {
        // The auto offsets must be restored before endArea closes the viewport. The flow is picked
        // up here only if the column branch has not found one already.
        if (current->isAbsolute() && current->isViewportArea())
            unplaceViewport(current, offsetsOf(this, current));
        else if (!flow && current->isFlowReferenceArea())
            flow = current;
        ctx->endArea();
        // Ends the loop if closing did not change the current area; it would otherwise never
        // finish.
        if (ctx->getCurrentArea() == current)
            break;
    }
    if (!ctx->isReformatting() && flow)
        handleOverflow(m_fitState, this, flow);
    if (isPlaced(position) && m_savedCurrentArea)
        ctx->setCurrentArea(m_savedCurrentArea);
    clearSavedState();
}

void FOBlockContainer::handleOverflow(ContainerFitState& s, FObject* fo, Area* area)
{
    auto* flow = kvCast<FlowReferenceArea>(area);
    FContext* ctx = fo ? fo->getFContext() : nullptr;
    if (!flow || !ctx)
        return;
    const KvName overflow = fo->getOverflow();
    s.limit = flow->getColumnAmountLimit(false);
    const float natural = flow->getContentAmount().getMinimum();
    const bool overflows = natural > s.limit + KvLength::kTolerance;
    // Condensing goes on even without overflow in the block direction: lines that are too wide are
    // found only by measuring them below, and the state of earlier attempts has to be cleared once
    // the content fits.
    if (overflow != KN_condense && !overflows)
        return;
    switch (static_cast<KvNameEnum>(overflow)) {
    case KN_condense: {
        float total = 0.0f, pastLimit = 0.0f, largest = 0.0f;
        flow->measureLines(total, pastLimit, largest);
        s.width = flow->getIPDimRange().getLength();
        // Positive when the widest line is larger than the flow: a line of 320 in a width of 300
        // gives 20, which alone is enough for an attempt.
        s.excessIP = largest - s.width;
        s.excessBP = natural - s.limit;
        // Each attempt must shrink the content by more than the tolerance, and only so often.
        const bool excess = s.excessBP > KvLength::kTolerance || s.excessIP > KvLength::kTolerance;
        // A last total of 0 marks the first attempt. After one with total 500, the next goes ahead
        // only if the total or the natural extent has dropped by more than the tolerance.
        const bool shrinking = s.lastTotal == 0.0f || total < s.lastTotal - KvLength::kTolerance ||
                               natural < s.lastNatural - KvLength::kTolerance;
        if (excess && total > 0.0f && shrinking && s.attempts < kMaxCondenseAttempts) {
            s.lastNatural = natural;
            s.lastTotal = total;
            if (flow->condenseToFit(total, pastLimit) != 0) {
                // Climbs from the flow to the viewport, which is two levels further up when the
                // flow stands in a column.
                Area* viewport = flow->getParentArea();
                if (viewport && viewport->getAreaName() == KN_ColumnReferenceArea) {
                    Area* multi = viewport->getParentArea();
                    viewport = multi ? multi->getParentArea() : nullptr;
                }
                if (viewport && viewport->getParentArea()) {
                    ++s.attempts;
                    // Returns with the counters kept, so that the next run through handleOverflow
                    // can compare its result with this one.
                    restartCondensed(ctx, fo, viewport, &s);
                    return;
                }
            }
        }
        // Reached when the content fits, when no further attempt is allowed and when condensing
        // changed nothing. Clearing the counters lets a later run begin with a first attempt
        // again.
        fo->clearOverrideValues();
        s.lastTotal = s.lastNatural = 0.0f;
        s.attempts = 0;
        return;
    }
    case KN_error_if_overflow:
        reportAreaOverflow(fo, flow);
        return;
    case KN_repeat: {
        // Applies to a flow directly in a block viewport. In a column the parent is the column
        // area, so nothing happens here; finishColumns has already made the continuations.
        Area* piece = kvCast<BlockViewportArea>(flow->getParentArea());
        if (!piece)
            return;
        // Each split makes one piece; a split that makes nothing ends the repetition.
        for (int32_t n = 0; n < kMaxRepeatPieces; ++n) {
            Area* next = static_cast<BlockViewportArea*>(piece)->splitOverflowingContent(false, false, false, INT32_MAX,
                                                                                        false);
            if (!next || next == piece || !kvCast<BlockViewportArea>(next))
                break;
            piece = next;
        }
        restackFromBefore(piece->getContainingReferenceArea());
        return;
    }
    case KN_replace:
        flow->relayoutLinesToFit();
        return;
    default:
        return;
    }
}

} // namespace DroEngine
