// Space resolution over one run of touching spaces: suppression at the ends of containers and
// special areas, forcing and semi-forcing spaces, the winner of ordinary ones, and re-stacking
// from the start of the run so that offsets and the running amount follow.
#include "block/SpaceResolution.h"

#include <cmath>
#include <limits>
#include <vector>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

// Smaller differences are rounding and must not set off another refinish.
constexpr float kMoveTolerance = 0.001f;

// Works on a copy, so the caller's range keeps its unset parts.
DRLengthRange zeroDefault(DRLengthRange r) noexcept
{
    r.normalizeZeroDefault();
    return r;
}

// The space a place carries: an edge's space of its normal area; none elsewhere.
DRSpace* spaceAt(const AreaCursor& c)
{
    if (c.isAreaCursorDone() || !c.isEdge())
        return nullptr;
    NormalArea* area = kvCast<NormalArea>(c.getArea());
    // Points into the area itself: flags set through it change the area's space.
    return area ? &area->edgeSpace(c.getPosition() == Position::AfterEdge) : nullptr;
}

// The maximum counts too: a space of 0 that may stretch to 5 is not empty.
bool isEmptySpace(const DRSpace& s) noexcept
{
    const DRLengthRange& r = s.getSpecifiedRange();
    auto zero = [](KvLength v) { return v.isNaN() || float(v) == 0.0f; };
    return zero(r.getLength()) && zero(r.getMinimum()) && zero(r.getOptimum()) && zero(r.getMaximum());
}

bool isDiscardable(const AreaCursor& c)
{
    const DRSpace* s = spaceAt(c);
    // A place without a space has nothing to keep, so suppression may pass over it.
    return !s || s->isConditional() || isEmptySpace(*s);
}

void setSuppressed(const AreaCursor& c, bool suppressed)
{
    if (DRSpace* s = spaceAt(c))
        s->setSuppressedFlag(suppressed);
}

bool hasBorderPaddingAt(const AreaCursor& c)
{
    return !c.getArea()->getBorderPlusPadding(c.getEdgeSide()).isZero();
}

// A simple normal area without border or padding on the place's side lets spaces touch.
bool isTransparentEdge(const AreaCursor& c)
{
    return c.getArea()->isSimpleNormalArea() && !hasBorderPaddingAt(c);
}

// The cursor comes in by value, so looking back does not move the caller's own; after does the
// same forwards.
AreaCursor before(AreaCursor c)
{
    return c.previous();
}

AreaCursor after(AreaCursor c)
{
    return c.next();
}

bool isAt(const AreaCursor& c, Position p)
{
    return !c.isAreaCursorDone() && c.getPosition() == p;
}

// Unset parts become 0, so that they can be added to a running amount.
DRLengthRange extentOf(const Area* area, bool inlineMode)
{
    return zeroDefault(inlineMode ? area->getIPDimRange() : area->getBPDimRange());
}

DRLengthRange offsetOf(const Area* area)
{
    const NormalArea* n = kvCast<NormalArea>(area);
    return n ? n->getOffset() : DRLengthRange();
}

// A given dimension is not recomputed from the content stacked inside it.
bool isDimensionFixed(const Area* area, bool inlineMode)
{
    return area->hasNodeFlag(inlineMode ? Area::kIPDimensionGiven : Area::kBPDimensionGiven);
}

bool differs(KvLength a, KvLength b)
{
    const float x = a.isNaN() ? 0.0f : float(a), y = b.isNaN() ? 0.0f : float(b);
    return std::fabs(x - y) > kMoveTolerance;
}

// Flow areas and lines keep a running amount; for other containers this does nothing.
void setRunningAmount(Area* container, const DRLengthRange& amount)
{
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(container))
        flow->setRunningContentAmount(amount);
    else if (LineArea* line = kvCast<LineArea>(container))
        line->setRunningContentAmount(amount);
}

// Offsets, extents and the running amount from start on, in leading mode up to the cursor.
void restack(const AreaCursor& start, const AreaCursor& cursor, bool trailing)
{
    // Reads the edges as they stand, so the suppression flags of the run have to be settled before
    // the call.
    const bool inlineMode = start.isInlineMode();
    Area* container = start.getContainer();
    if (!container)
        return;
    DRLengthRange amount;
    if (start.getPosition() == Position::BeforeEdge) {
        // A before edge starts where the previous place ends. If that is the before edge of an
        // enclosing area, the area's offset alone is the start of its content.
        const AreaCursor q = before(start);
        if (!q.isAreaCursorDone()) {
            amount = offsetOf(q.getArea());
            if (q.getPosition() != Position::BeforeEdge)
                amount += extentOf(q.getArea(), inlineMode);
            // Behind a finished neighbour its border, padding and space count too: offset 100,
            // extent 50, padding 5 and space 10 start the amount at 165.
            if (q.getPosition() == Position::AfterEdge) {
                amount += DRLengthRange(q.getArea()->getBorderPlusPadding(q.getEdgeSide()));
                if (const DRSpace* s = spaceAt(q))
                    amount += zeroDefault(s->getLengthRange());
            }
        }
    } else {
        // From an after edge the amount starts at the end of the area's own content, so the edge
        // itself is still to be added by the loop.
        amount = offsetOf(start.getArea());
        if (start.getPosition() == Position::AfterEdge)
            amount += extentOf(start.getArea(), inlineMode);
    }
    amount.normalizeZeroDefault();
    for (AreaCursor c = start; !c.isAreaCursorDone(); c.next()) {
        Area* area = c.getArea();
        if (!trailing && c == cursor) {
            // The walk stops ahead of the cursor's own edge. Where the area's dimension is given,
            // the amount comes from that dimension, not from the content.
            if (c.getPosition() == Position::AfterEdge && isDimensionFixed(area, inlineMode))
                amount = c.getEdgeStart();
            break;
        }
        if (c.getPosition() == Position::AfterEdge && area->isFinished()) {
            const DRLengthRange edgeStart = c.getEdgeStart();
            // The content now ends elsewhere than the area's extent says. With offset 100 and an
            // amount of 160 the extent becomes 60; a given dimension stays, and the amount moves
            // to its end instead.
            if (differs(edgeStart.getLength(), amount.getLength())) {
                if (!isDimensionFixed(area, inlineMode)) {
                    const DRLengthRange e = zeroDefault(amount - offsetOf(area));
                    if (inlineMode)
                        area->setIPDimRange(e);
                    else
                        area->setBPDimRange(e);
                    area->refinish();
                } else {
                    amount = edgeStart;
                }
            }
        }
        amount += zeroDefault(c.getEdgeExtent());
        if (c.getPosition() == Position::BeforeEdge) {
            NormalArea* normal = kvCast<NormalArea>(area);
            // With the edge added, the amount is where the area's content begins, which is its
            // offset. It is written only when it really moved.
            if (normal && differs(normal->getOffset().getLength(), amount.getLength())) {
                normal->setOffset(amount);
                if (area->isFinished() && area->isSpecialNormalArea())
                    area->refinish();
            }
        }
    }
    // In leading mode this is the amount just before the cursor's edge, in trailing mode the one
    // after the last place.
    setRunningAmount(container, amount);
}

// Merges the run's spaces: semi-forcing ends leave it, forcing spaces suppress the ordinary
// ones, else one winner stands for all.
void resolveRun(DRSpace* const* run, size_t count)
{
    if (count == 0)
        return;
    size_t first = 0, last = count - 1;
    if (first == last) {
        run[first]->setSuppressedFlag(false);
        return;
    }
    // A semi-forcing space at the outer end stands by itself and takes no part in the contest. Two
    // of them side by side are both left in.
    if (run[first]->isSemiForcing() && !run[first + 1]->isSemiForcing()) {
        run[first]->setSuppressedFlag(false);
        // One space is left and has no rival, so it stands as well.
        if (++first == last) {
            run[last]->setSuppressedFlag(false);
            return;
        }
    }
    // The mirror case at the other end. At least two spaces remain here, so last - 1 is a valid
    // index.
    if (run[last]->isSemiForcing() && !run[last - 1]->isSemiForcing()) {
        run[last]->setSuppressedFlag(false);
        if (first == --last) {
            run[first]->setSuppressedFlag(false);
            return;
        }
    }
    bool forcing = false;
    for (size_t i = first; i <= last; ++i)
        forcing = forcing || run[i]->isForcing();
    // One forcing space is enough to end the contest: the spaces that are not isForcingEx are
    // suppressed, and no winner is chosen.
    if (forcing) {
        for (size_t i = first; i <= last; ++i)
            run[i]->setSuppressedFlag(!run[i]->isForcingEx());
        return;
    }
    DRSpace* winner = nullptr;
    int32_t precedence = std::numeric_limits<int32_t>::min();
    // Starting values that any candidate beats, so the first one compared becomes the winner.
    float opt = -std::numeric_limits<float>::max(), min = opt, max = std::numeric_limits<float>::max();
    auto value = [](KvLength v, float fallback) { return v.isNaN() ? fallback : float(v); };
    for (size_t i = first; i <= last; ++i) {
        DRSpace* s = run[i];
        if (s->isForcingEx())
            continue;
        const DRLengthRange& r = s->getSpecifiedRange();
        const float sOpt = value(r.getOptimum(), 0.0f);
        // A missing minimum or maximum falls back to the optimum, and a missing optimum to 0.
        const float sMin = value(r.getMinimum(), sOpt);
        const float sMax = value(r.getMaximum(), sOpt);
        // Higher precedence wins, whatever the size; at equal precedence the larger optimum does.
        if (s->getPrecedence() > precedence || (s->getPrecedence() == precedence && sOpt > opt)) {
            winner = s;
            precedence = s->getPrecedence();
            opt = sOpt;
            min = sMin;
            max = sMax;
        } else if (s->getPrecedence() == precedence && sOpt == opt) {
            // On a full tie the later space stands and the ranges are narrowed to what they share:
            // 6 to 14 and 8 to 20, both with optimum 10, give 8 to 14.
            winner = s;
            min = std::max(min, sMin);
            max = std::min(max, sMax);
        }
    }
    for (size_t i = first; i <= last; ++i)
        run[i]->setSuppressedFlag(!run[i]->isSemiForcing() && run[i] != winner);
    // There is no winner when the loop skipped every candidate.
    if (winner)
        winner->setMinMax(KvLength(min), KvLength(max));
}

// Works on copies of the cursor, so the caller's stays where it is. Nothing happens unless it
// stands at an edge of a normal area within a container.
void resolve(AreaCursor& cursor, SpaceRun mode, bool restarted)
{
    Area* container = cursor.getContainer();
    if (cursor.isAreaCursorDone() || !cursor.isEdge() || !kvCast<NormalArea>(cursor.getArea()) || !container)
        return;
    const bool trailing = mode == SpaceRun::Trailing;

    // 0. A trailing run is resolved from the container's last child.
    if (trailing && !cursor.isAtContainerEnd() && !restarted) {
        AreaCursor end;
        // Inline content is tried first; if that finds no place, the container's block children
        // are used.
        if (cursor.isInlineMode())
            end.initInline(container, Position::AfterEdge);
        if (end.isAreaCursorDone())
            end.initBlock(container, Position::AfterEdge);
        // The flag keeps the second call from starting over again.
        resolve(end, mode, true);
        return;
    }

    // 1. The end of the run, and suppression at the end of a container or special area.
    AreaCursor last = cursor;
    // Set when the space at the cursor comes last in its container or special area and therefore
    // has to vanish.
    bool endSuppression = false;
    if (cursor.getPosition() == Position::AfterEdge) {
        if (isDiscardable(cursor)) {
            const Area* area = cursor.getArea();
            if (cursor.isAtContainerEnd()) {
                endSuppression = true;
            } else if (!area->isInline() && !area->isLineArea()) {
                // Looks outwards through after edges without border or padding: the space is last
                // if the walk ends there or meets the after edge of a special area, even from
                // several levels down.
                AreaCursor look = after(cursor);
                while (isAt(look, Position::AfterEdge) && isTransparentEdge(look))
                    look.next();
                endSuppression = look.isAreaCursorDone() ||
                                 (look.getPosition() == Position::AfterEdge && look.getArea()->isSpecialNonReferenceNormalArea());
            }
        } else {
            // A space that is not discardable goes only at the end of a special area.
            endSuppression = cursor.isAtSpecialAreaEnd();
        }
    }
    if (endSuppression) {
        for (;;) {
            setSuppressed(last, true);
            if (!isTransparentEdge(last)) {
                const AreaCursor p = before(last);
                // The cursor's edge has border or padding, or is no simple area, but another after
                // edge lies directly inside. The spaces there form a run of their own, which the
                // following steps resolve.
                if (last == cursor && isAt(p, Position::AfterEdge)) {
                    last = p;
                    break;
                }
                restack(last, cursor, trailing);
                return;
            }
            const AreaCursor p = before(last);
            // Content or the beginning was reached, so no space is left to resolve and only the
            // stacking has to follow.
            if (p.isAreaCursorDone() || p.isContent()) {
                restack(last, cursor, trailing);
                return;
            }
            last = p;
            // Further discardable spaces on the way back vanish as well; the first one that has to
            // stay ends the walk.
            if ((last.getPosition() == Position::AfterEdge && isDiscardable(last)) || last.isAtSpecialAreaEnd())
                continue;
            if (!trailing || last.getPosition() == Position::BeforeEdge)
                break;
            // In a trailing run, empty inline areas and anchors do not shield the spaces before
            // them.
            if (isEmptyInlineOrAnchorArea(last.getArea()))
                continue;
            const DRSpace* s = spaceAt(last);
            if (s && s->isSuppressed() && last.getArea()->hasNodeFlag(Area::kNotLast))
                continue;
            break;
        }
    }

    // 2. The start of the run, walking back over touching spaces.
    if (last.isContent())
        last.next();
    if (!last.isEdge())
        return;
    AreaCursor first = last;
    // Flags from an earlier resolution are cleared on the way back, since the run is decided
    // afresh.
    setSuppressed(first, false);
    for (;;) {
        const AreaCursor p = before(first);
        if (first.getPosition() == Position::BeforeEdge) {
            if (first.isAtContainerStart() || p.isAreaCursorDone() || p.isContent())
                break;
            // The space after the previous area lies outside its border and still touches, so that
            // edge joins the run as its first place. A before edge with border or padding
            // separates, and stays out.
            if (!isTransparentEdge(p)) {
                if (p.getPosition() == Position::AfterEdge) {
                    first = p;
                    setSuppressed(first, false);
                }
                break;
            }
        } else {
            if (!isTransparentEdge(first) || p.isAreaCursorDone())
                break;
            const Area* area = first.getArea();
            // Nothing lies between the two edges of an empty inline area, so the run goes on
            // through it.
            const bool emptyInline = first.isInlineMode() && !area->hasChildNodes() && p.getArea() == area &&
                                     p.getPosition() == Position::BeforeEdge;
            const bool marker = isEmptyInlineOrAnchorArea(area) && isAt(after(first), Position::BeforeEdge);
            if (p.getPosition() != Position::AfterEdge && !emptyInline && !marker)
                break;
        }
        first = p;
        setSuppressed(first, false);
    }
    // Kept apart because the next step moves first forward, while the offsets of the spaces
    // suppressed there must be restacked too.
    const AreaCursor runStart = first;

    // 3. Suppression at the start of a container or special area.
    if (first.getPosition() == Position::BeforeEdge &&
        ((isDiscardable(first) && first.isAtContainerStart()) || first.isAtSpecialAreaStart())) {
        for (;;) {
            setSuppressed(first, true);
            // The suppression used up the whole run, so no space is left to compete.
            if (first == last) {
                restack(runStart, cursor, trailing);
                return;
            }
            const AreaCursor n = after(first);
            if (isEmptyInlineOrAnchorArea(first.getArea()) && n == last) {
                restack(runStart, cursor, trailing);
                return;
            }
            first = n;
            // Stops at the first space that is to be kept, or at an after edge; from there on the
            // spaces compete normally.
            if (!isAt(first, Position::BeforeEdge) || !(isDiscardable(first) || first.isAtSpecialAreaStart()))
                break;
        }
    }

    // 4. The run from first to last: a few spaces, held without the heap unless many.
    constexpr size_t kShortRun = 16;
    DRSpace* shortRun[kShortRun];
    std::vector<DRSpace*> longRun;
    size_t count = 0;
    // Collected in the order of the places, on which resolveRun relies for its first and last
    // space.
    for (AreaCursor c = first; !c.isAreaCursorDone(); c.next()) {
        if (DRSpace* s = spaceAt(c)) {
            if (count < kShortRun) {
                shortRun[count] = s;
            } else {
                // The seventeenth space moves the first sixteen over, so the vector holds the full
                // run and not just its rest.
                if (longRun.empty())
                    longRun.assign(shortRun, shortRun + kShortRun);
                longRun.push_back(s);
            }
            ++count;
        }
        // Tested after the space was taken, so that last itself belongs to the run.
        if (c == last)
            break;
    }
    resolveRun(count > kShortRun ? longRun.data() : shortRun, count);

    // 5. Offsets and amounts follow from the start of the run.
    restack(runStart, cursor, trailing);
}

} // namespace

// Null and areas with children give false. The FO that generated the area decides for wrappers and
// index range starts, whatever kind of area they made.
bool isEmptyInlineOrAnchorArea(const Area* area)
{
    if (!area || area->hasChildNodes())
        return false;
    if (area->getAreaClass() == KN_xsl_anchor || area->getAreaName() == KN_InlineArea)
        return true;
    const FObject* fo = area->getGeneratedBy();
    return fo && (fo->getFOName() == KN_wrapper || fo->getFOName() == KN_index_range_begin);
}

void resolveSpaces(AreaCursor& cursor, SpaceRun run)
{
    // The first call may start over from the container's end; the nested one may not.
    resolve(cursor, run, false);
}

} // namespace DroEngine
