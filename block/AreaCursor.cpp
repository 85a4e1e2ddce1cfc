/*
 * Moves a cursor through an area tree, along the blocks of a reference area or the inlines of one
 * line, and converts its place into offsets there. An area is met at its before edge, then its
 * content, then its after edge; the content is either its children or a single position for text,
 * lines and special areas. Stepping, measuring and restacking share this order: the restack
 * functions add up the same extents that the queries report and write the sums back as offsets. A
 * cursor that runs out of places is cleared, and the public queries then answer zero or false.
 */
#include "block/AreaCursor.h"

#include <vector>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvTreeIterator.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

Area* asArea(KvNode* node) noexcept
{
    // Nothing checks the cast at run time, so the isArea question has to come first. A null node
    // gives null.
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

DRLengthRange zero() noexcept
{
    return DRLengthRange(KvLength(0.0f));
}

// A cursor never stands on a line number.
bool isStop(const Area* area)
{
    return area && area->isNormalArea() && !area->isLineNumberArea();
}

// Looks at direct children only and passes over line numbers and areas that are not normal. Null
// means there is no place to stand on among them.
Area* firstStopChild(const Area* parent)
{
    for (Area* a = parent->getFirstChildArea(); a; a = a->getNextSiblingArea())
        if (isStop(a))
            return a;
    return nullptr;
}

Area* lastStopChild(const Area* parent)
{
    for (Area* a = parent->getLastChildArea(); a; a = a->getPreviousSiblingArea())
        if (isStop(a))
            return a;
    return nullptr;
}

// Adds the same amount to every member that is set.
void addEach(DRLengthRange& r, KvLength amount) noexcept
{
    auto add = [amount](KvLength v) { return v.isNaN() ? v : KvLength(v + amount); };
    r = DRLengthRange(add(r.getMinimum()), add(r.getOptimum()), add(r.getMaximum()), add(r.getLength()));
}

// The space as specified, whether or not resolution suppressed it.
DRLengthRange unsuppressed(const DRSpace& space) noexcept
{
    // The change is made to a copy, so asking leaves the area's own space as it was resolved.
    DRSpace copy(space);
    copy.resolveConditionality(false);
    return copy.getLengthRange();
}

// A border or padding width read as a length-conditional: 0 when absent, and when discarded
// at a break while atBreak holds.
KvLength trailingWidth(const Area* area, DRSide side, KvNameEnum family, bool atBreak)
{
    const KvValue value = area->getTrait(FPName(DRSide::concatName(side, KvName(family))));
    const LengthConditional lc = readLengthConditional(value, /*defaultDiscard=*/true);
    // A width of 2pt marked as discarded gives 0 when atBreak holds and 2pt when it does not. An
    // unset width gives 0 rather than NaN, so callers can add the result directly.
    if (lc.length.isNaN() || lc.length.isZero() || (atBreak && lc.discard))
        return KvLength(0.0f);
    return lc.length;
}

bool hasBorderPaddingOn(const Area* area, DRSide side)
{
    return !area->getBorderPlusPadding(side).isZero();
}

} // namespace

// A normal area is taken as it is. A flow reference area is no stop itself, so the cursor goes to
// the before edge of its first stop or the after edge of its last one. A null or other area, a
// content position, or an empty flow leaves the cursor cleared.
AreaCursor& AreaCursor::initBlock(Area* area, Position edge)
{
    // The mode must be set before getContainer is asked, since it decides which kind of container
    // is looked up.
    m_mode = Mode::Block;
    m_position = edge;
    m_area = nullptr;
    if (!area || (edge != Position::BeforeEdge && edge != Position::AfterEdge)) {
        clear();
        return *this;
    }
    if (area->isNormalArea())
        m_area = area;
    else if (area->isFlowReferenceArea())
        m_area = edge == Position::BeforeEdge ? firstStopChild(area) : lastStopChild(area);
    if (!m_area || !getContainer())
        clear();
    return *this;
}

AreaCursor& AreaCursor::initInline(Area* area, Position edge)
{
    m_mode = Mode::Inline;
    m_position = edge;
    m_area = nullptr;
    if (!area || (edge != Position::BeforeEdge && edge != Position::AfterEdge)) {
        clear();
        return *this;
    }
    if (area->isInline())
        m_area = area;
    else if (area->isLineArea())
        m_area = edge == Position::BeforeEdge ? firstStopChild(area) : lastStopChild(area);
    // An inline handed in directly has not passed the stop test yet, unlike a child found in a
    // line.
    if (!m_area || !isStop(m_area) || !getContainer())
        clear();
    return *this;
}

// Found afresh from the current area each time. It bounds the walks: an inline cursor stays within
// its line, a block cursor within its reference area.
Area* AreaCursor::getContainer() const
{
    if (!m_area)
        return nullptr;
    return isInlineMode() ? m_area->getContainingLineArea() : m_area->getContainingReferenceArea();
}

// Only normal areas say they are: one virtual question instead of the class walk of kvCast.
const NormalArea* AreaCursor::normal() const noexcept
{
    return (m_area && m_area->isNormalArea()) ? static_cast<const NormalArea*>(m_area) : nullptr;
}

NormalArea* AreaCursor::normal() noexcept
{
    return (m_area && m_area->isNormalArea()) ? static_cast<NormalArea*>(m_area) : nullptr;
}

bool AreaCursor::isUsable() const
{
    return usableContainer() != nullptr;
}

// One test for all that a step needs: not done, on a normal area, and inside a container.
// Returning the container saves next and previous a second lookup. The private helpers that read
// the area without a check rely on this having succeeded.
Area* AreaCursor::usableContainer() const
{
    return (!isAreaCursorDone() && normal()) ? getContainer() : nullptr;
}

DRLengthRange AreaCursor::extent() const
{
    return isInlineMode() ? m_area->getIPDimRange() : m_area->getBPDimRange();
}

DRLengthRange AreaCursor::offset() const
{
    return normal()->getOffset();
}

// restackFrom keeps the extent of such an area instead of deriving it from the content.
bool AreaCursor::isDimensionFixed() const
{
    return m_area->hasNodeFlag(isInlineMode() ? Area::kIPDimensionGiven : Area::kBPDimensionGiven);
}

// The walk reports each node on entering and on leaving; a node that is no place is passed
// over whole by treating it as left at once.
void AreaCursor::walkForward(Area* container, bool entering)
{
    KvTreeIterator walk(container);
    // Set as entered, the area's children come next; set as left, its next sibling or the end of
    // its parent does. From the before edge of a block this reaches its first child, and from the
    // after edge of a last child it reaches the parent's after edge.
    walk.setCurrent(m_area, !entering);
    for (KvNode* n = walk.nextNode(); n && n != container; n = walk.nextNode()) {
        Area* a = asArea(n);
        if (isStop(a)) {
            // In inline mode any line area ends the walk, so the cursor cannot slip into lines
            // nested in an inline.
            if (isInlineMode() && a->isLineArea())
                break;
            m_area = a;
            m_position = walk.isLeaving() ? Position::AfterEdge : Position::BeforeEdge;
            return;
        }
        if (!walk.isLeaving())
            walk.skipSubtree();
    }
    clear();
}

// The mirror of walkForward, except that a node that is no area ends the walk.
void AreaCursor::walkBackward(Area* container, bool leaving)
{
    KvTreeIterator walk(container);
    walk.setCurrent(m_area, leaving);
    for (KvNode* n = walk.previousNode(); n && n != container; n = walk.previousNode()) {
        Area* a = asArea(n);
        if (!a)
            break;
        if (!isStop(a)) {
            // Going backwards, a node is met first on its leaving side. Moving to its entering
            // side makes the next step go to what precedes it, past all its children.
            if (walk.isLeaving())
                walk.setCurrent(a, /*leaving=*/false);
            continue;
        }
        if (isInlineMode() && a->isLineArea())
            break;
        m_area = a;
        m_position = walk.isLeaving() ? Position::AfterEdge : Position::BeforeEdge;
        return;
    }
    clear();
}

// Used by next from the before edge and by previous from the after edge. False means the area has
// no content position of its own and its children must be walked. In block mode a line is one
// closed place, so its inlines are not visited.
bool AreaCursor::stepIntoContent()
{
    if (m_area->isTextArea())
        m_position = Position::TextContent;
    else if (!isInlineMode() && m_area->isLineArea())
        m_position = Position::LineContent;
    else if (m_area->isSpecialNormalArea())
        m_position = m_area->hasChildNodes() ? Position::SpecialContent : Position::EmptySpecialContent;
    else
        return false;
    return true;
}

// A block holding one line is passed in five places: block before edge, line before edge, line
// content, line after edge, block after edge.
AreaCursor& AreaCursor::next()
{
    Area* container = usableContainer();
    if (!container) {
        clear();
        return *this;
    }
    switch (m_position) {
    case Position::BeforeEdge:
        if (!stepIntoContent())
            walkForward(container, /*entering=*/true);
        break;
    case Position::AfterEdge:
        walkForward(container, /*entering=*/false);
        break;
    // The remaining positions are content, which leads to the after edge of the same area.
    default:
        m_position = Position::AfterEdge;
        break;
    }
    return *this;
}

// Goes through the same places in reverse. A cleared cursor has no area to start from, so it
// cannot be brought back by stepping.
AreaCursor& AreaCursor::previous()
{
    Area* container = usableContainer();
    if (!container) {
        clear();
        return *this;
    }
    switch (m_position) {
    case Position::AfterEdge:
        if (!stepIntoContent())
            walkBackward(container, /*leaving=*/true);
        break;
    case Position::BeforeEdge:
        walkBackward(container, /*leaving=*/false);
        break;
    default:
        m_position = Position::BeforeEdge;
        break;
    }
    return *this;
}

// Moves at least one step, even when already on content, so repeated calls get on. Without further
// content the cursor ends up done.
AreaCursor& AreaCursor::nextContent()
{
    do
        next();
    while (!isAreaCursorDone() && !isContent());
    return *this;
}

AreaCursor& AreaCursor::previousContent()
{
    do
        previous();
    while (!isAreaCursorDone() && !isContent());
    return *this;
}

// Moves to the same edge of the first or last child, depending on the edge it stands on. This is
// also the way into a special non-reference area, which next passes as a single content place. On
// false the cursor has not moved.
bool AreaCursor::descend()
{
    if (!isUsable() || !isEdge())
        return false;
    if (!m_area->isSimpleNormalArea() && !m_area->isSpecialNonReferenceNormalArea())
        return false;
    Area* child = asArea(m_position == Position::BeforeEdge ? m_area->getFirstChild() : m_area->getLastChild());
    // Only the outermost child node is tried; when it is no stop, no sibling is searched for in
    // its place.
    if (!isStop(child))
        return false;
    m_area = child;
    return true;
}

DRSide AreaCursor::getEdgeSide() const noexcept
{
    if (m_position == Position::BeforeEdge)
        return beforeSide();
    if (m_position == Position::AfterEdge)
        return afterSide();
    return DRSide::NONE;
}

DRLengthRange AreaCursor::getEdgeExtent() const
{
    return isUsable() ? usableEdgeExtent() : zero();
}

// The caller must have found the cursor usable. For content this is the area's own extent, so
// adding the results along a walk gives the full length covered.
DRLengthRange AreaCursor::usableEdgeExtent() const
{
    if (isContent())
        return extent();
    const DRSide side = getEdgeSide();
    DRLengthRange r = DRLengthRange(m_area->getBorderPlusPadding(side)) + m_area->getSpace(side).getLengthRange();
    // A block moved down to clear a side float has extra distance before it, which belongs to its
    // before edge in block mode.
    if (m_position == Position::BeforeEdge && !isInlineMode() && m_area->hasSideFloatCleared())
        if (const BlockArea* block = kvCast<BlockArea>(m_area))
            r = r + DRLengthRange(KvLength(block->getExtraBeforeOffset()));
    return r;
}

// The offset of an area marks where its content starts, inside its before edge. With offset 100,
// before edge 9, extent 50 and after edge 4, the before edge runs from 91 to 100, the content from
// 100 to 150 and the after edge from 150 to 154.
DRLengthRange AreaCursor::getEdgeStart() const
{
    if (!isUsable())
        return zero();
    if (m_position == Position::BeforeEdge)
        return offset() - usableEdgeExtent();
    if (m_position == Position::AfterEdge)
        return offset() + extent();
    return offset();
}

DRLengthRange AreaCursor::getEdgeEnd() const
{
    if (!isUsable())
        return zero();
    if (m_position == Position::BeforeEdge)
        return offset();
    if (m_position == Position::AfterEdge)
        return offset() + extent() + usableEdgeExtent();
    return offset() + extent();
}

bool AreaCursor::hasEdgeBorderOrPadding() const
{
    if (!isUsable())
        return false;
    // An area that is not simple counts as having border or padding at any position, whatever its
    // traits say.
    if (!m_area->isSimpleNormalArea())
        return true;
    return isEdge() && hasBorderPaddingOn(m_area, getEdgeSide());
}

// Adds up the after edges still to be closed between the cursor and its container, as if
// everything ended here. With atBreak set, widths that are discarded at a break are left out.
DRLengthRange AreaCursor::getTrailingEdges(bool atBreak) const
{
    DRLengthRange r = zero();
    if (!isUsable())
        return r;
    const Area* inner = m_area;
    // On content the area itself is still open and counts. At its after edge it is already closed,
    // and a break at its before edge comes before it opens, so in those cases counting starts at
    // the parent.
    if ((atBreak && isEdge()) || (!atBreak && m_position == Position::AfterEdge))
        inner = m_area->getParentArea();
    const Area* container = getContainer();
    // The enclosing areas, innermost first: one climb, not one per level.
    constexpr size_t kShallow = 32;
    const Area* shallow[kShallow];
    std::vector<const Area*> deep;
    size_t depth = 0;
    const Area* a = inner;
    for (; a && a != container; a = a->getParentArea(), ++depth) {
        if (depth < kShallow) {
            shallow[depth] = a;
            continue;
        }
        // The 33rd level moves the list from the stack to the heap; the usual shallow nesting
        // needs no allocation.
        if (deep.empty())
            deep.assign(shallow, shallow + kShallow);
        deep.push_back(a);
    }
    // The climb left the tree without meeting the container, so there is nothing to add up.
    if (!a)
        return r;
    const Area* const* levels = deep.empty() ? shallow : deep.data();
    // Outermost first: a conditional space counts once something outside it was added.
    const DRSide side = afterSide();
    // Within one area the space comes before border and padding, as it lies outside them. Say an
    // outer area has a conditional space of 6 and a kept border of 1, and an inner one a
    // conditional space of 4: the 6 is dropped, the border counts, and so the 4 does too, giving
    // 5.
    bool added = false;
    for (size_t level = depth; level-- > 0;) {
        a = levels[level];
        const DRSpace space = a->getSpace(side);
        const DRLengthRange spaceRange = unsuppressed(space);
        if (!spaceRange.getLength().isZero() && (!space.isConditional() || added)) {
            r += spaceRange;
            added = true;
        }
        if (a->hasNodeFlag(Area::kBorder)) {
            if (const KvLength w = trailingWidth(a, side, KN_border_width, atBreak); !w.isZero()) {
                addEach(r, w);
                added = true;
            }
        }
        if (a->hasNodeFlag(Area::kPadding)) {
            if (const KvLength w = trailingWidth(a, side, KN_padding, atBreak); !w.isZero()) {
                addEach(r, w);
                added = true;
            }
        }
    }
    return r;
}

// The cursor needs an area here. A parent that can be stood on gives its own after edge; a flow or
// line goes through the init functions, which choose its last stop.
AreaCursor AreaCursor::parentEndPlace() const
{
    AreaCursor end;
    Area* parent = m_area->getParentArea();
    if (!parent)
        return end;
    if (!isInlineMode()) {
        if (parent->isNormalArea())
            return AreaCursor(parent, Position::AfterEdge, Mode::Block);
        return end.initBlock(parent, Position::AfterEdge);
    }
    if (parent->isInline())
        return AreaCursor(parent, Position::AfterEdge, Mode::Inline);
    return end.initInline(parent, Position::AfterEdge);
}

// Trailing spaces that a line break would remove do not count at the end of a line.
void AreaCursor::subtractTrailingSpaces(DRLengthRange& r) const
{
    // Goes back on a copy, over edges, to the nearest content. A text of "ab" and two spaces loses
    // the width of the two and ends the search; a text of spaces alone lets it go on to the text
    // before. Other content or a text without trailing spaces ends it at once.
    for (AreaCursor c = *this; !c.isAreaCursorDone(); c.previous()) {
        if (!c.isContent())
            continue;
        if (c.m_position != Position::TextContent)
            return;
        const UnicodeString text = c.m_area->getText();
        int32_t first = text.length();
        while (first > 0 && text.charAt(first - 1) == 0x20)
            --first;
        if (first == text.length())
            return;
        if (FObject* fo = c.m_area->getGeneratedBy(); fo && fo->isSuppressedAtLineBreak(0x20)) {
            const KvNameEnum treatment = fo->getWhiteSpaceHandling().whiteSpaceTreatment;
            if (treatment == KN_ignore_if_before_linefeed || treatment == KN_ignore_if_surrounding_linefeed)
                r -= c.m_area->calcTextWidthRange(first, text.length() - first, nullptr);
        }
        if (first > 0)
            return;
    }
}

// Gives the extent the container's content would have if a break were taken at the cursor. Edges
// that enclosing areas still need are added; without any, conditional spaces just before the break
// are taken off.
void AreaCursor::getPositionInReferenceArea(DRLengthRange& r) const
{
    if (!isUsable()) {
        r = zero();
        return;
    }
    r = m_position == Position::AfterEdge ? getEdgeEnd() : getEdgeStart();
    const DRLengthRange trailing = getTrailingEdges(/*atBreak=*/true);
    const bool noTrailing = trailing.getLength().isZero();
    if (!noTrailing) {
        if (m_position == Position::BeforeEdge && parentEndPlace().getTrailingEdges(/*atBreak=*/true).getLength().isZero()) {
            // The enclosing edges come back after the break: the edges just before it go.
            AreaCursor c = *this;
            for (; c.m_position == Position::BeforeEdge; c.previous()) {
                if (!c.isInlineMode() && c.m_area->hasSideFloatCleared() && c.m_area->isBlock())
                    break;
                r -= c.getEdgeExtent();
            }
            for (; c.m_position == Position::AfterEdge && c.m_area->isSimpleNormalArea(); c.previous()) {
                if (c.m_area->getSpace(afterSide()).isForcingEx() || hasBorderPaddingOn(c.m_area, afterSide()))
                    break;
                r -= c.getEdgeExtent();
            }
        }
        r = r + trailing;
    } else if (isEdge()) {
        // Conditional spaces before the break are discarded there.
        AreaCursor c = *this;
        // The position of a before edge is its start, so its own space is not in the sum and
        // trimming begins one place earlier.
        if (c.m_position == Position::BeforeEdge)
            c.previous();
        bool retained = false;
        for (; c.m_position == Position::AfterEdge; c.previous()) {
            const DRSpace space = c.m_area->getSpace(afterSide());
            if (!space.isConditional()) {
                retained = true;
                break;
            }
            // With conditional after spaces of 6 on an outer area and 4 on its last child, both
            // go, 10 in all. Border or padding on the outer area shields the inner space, and only
            // the 6 goes.
            r -= space.getLengthRange();
            if (!c.m_area->isSimpleNormalArea() || hasBorderPaddingOn(c.m_area, afterSide()))
                break;
        }
        // A retained space suppressed by the one after it stands again once the break is
        // taken.
        for (; retained && c.m_position == Position::AfterEdge; c.previous()) {
            const DRSpace space = c.m_area->getSpace(afterSide());
            if (space.isConditional() || !space.isSuppressed())
                break;
            r += unsuppressed(space);
            if (!c.m_area->isSimpleNormalArea() || hasBorderPaddingOn(c.m_area, afterSide()))
                break;
        }
        if (isInlineMode())
            subtractTrailingSpaces(r);
    }
    if (isInlineMode())
        return;
    const FContext* context = m_area->getFContext();
    if (context && context->isReformatting())
        return;
    if (const FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainer())) {
        const KvLength overhang = flow->getSideFloatOverhang(m_area, /*clamp=*/false);
        if (overhang.isNaN())
            return;
        // Content cannot end above a side float that hangs lower: with an overhang of 120, a
        // position of 80 becomes 120 and one of 150 stays. Unset members stay unset.
        auto raise = [overhang](KvLength v) { return (v.isNaN() || v >= overhang) ? v : overhang; };
        r = DRLengthRange(raise(r.getMinimum()), raise(r.getOptimum()), raise(r.getMaximum()), raise(r.getLength()));
    }
}

// True only for a direct child of the line or flow. The first child of a first block is not at the
// start in this sense, while a line number in front does not matter.
bool AreaCursor::isAtContainerStart() const
{
    if (!isUsable() || m_position != Position::BeforeEdge)
        return false;
    const Area* parent = m_area->getParentArea();
    if (!parent || !(isInlineMode() ? parent->isLineArea() : parent->isFlowReferenceArea()))
        return false;
    return firstStopChild(parent) == m_area;
}

bool AreaCursor::isAtContainerEnd() const
{
    if (!isUsable() || m_position != Position::AfterEdge)
        return false;
    const Area* parent = m_area->getParentArea();
    if (!parent || !(isInlineMode() ? parent->isLineArea() : parent->isFlowReferenceArea()))
        return false;
    return lastStopChild(parent) == m_area;
}

// Steps back over before edges until it meets the special area around them. Border or padding on
// the before side of an area in between, or any other position, separates the two and gives false.
bool AreaCursor::isAtSpecialAreaStart() const
{
    if (!isUsable() || m_position != Position::BeforeEdge || m_area->isLineArea() || m_area->isTextArea())
        return false;
    for (AreaCursor c = AreaCursor(*this).previous(); c.m_position == Position::BeforeEdge; c.previous()) {
        if (c.m_area->isSpecialNonReferenceNormalArea())
            return true;
        if (!c.m_area->isSimpleNormalArea() || hasBorderPaddingOn(c.m_area, beforeSide()))
            return false;
    }
    return false;
}

// Does the same towards the end, stepping forward over after edges.
bool AreaCursor::isAtSpecialAreaEnd() const
{
    if (!isUsable() || m_position != Position::AfterEdge || m_area->isLineArea() || m_area->isTextArea())
        return false;
    for (AreaCursor c = AreaCursor(*this).next(); c.m_position == Position::AfterEdge; c.next()) {
        if (c.m_area->isSpecialNonReferenceNormalArea())
            return true;
        if (!c.m_area->isSimpleNormalArea() || hasBorderPaddingOn(c.m_area, afterSide()))
            return false;
    }
    return false;
}

// Recomputes offsets and extents from the cursor to the end of the container, keeping what lies
// before it. The running amount starts at 91, say; a before edge of 9 puts the area at 100, and if
// its children end at 150, its extent becomes 50.
void AreaCursor::restackFrom()
{
    if (!isUsable())
        return;
    Area* container = getContainer();
    FlowReferenceArea* flow = isInlineMode() ? nullptr : kvCast<FlowReferenceArea>(container);
    LineArea* line = isInlineMode() ? kvCast<LineArea>(container) : nullptr;
    if (!flow && !line)
        return;
    DRLengthRange amount = getEdgeStart();
    for (AreaCursor c = *this; c.isUsable(); c.next()) {
        // An unfinished area still gets its offset at the before edge, but its extent is not
        // settled, so stacking stops inside it.
        if (c.m_position != Position::BeforeEdge && !c.m_area->isFinished())
            break;
        if (c.m_position == Position::AfterEdge) {
            if (c.isDimensionFixed()) {
                // A given dimension wins over the content: what follows starts after that size,
                // however far the children reached.
                amount = c.offset() + c.extent();
            } else {
                DRLengthRange e = amount - c.offset();
                if (c.isInlineMode())
                    c.m_area->setIPDimRange(e);
                else
                    c.m_area->setBPDimRange(e);
            }
        }
        amount += c.usableEdgeExtent();
        if (c.m_position != Position::BeforeEdge)
            continue;
        NormalArea* area = c.normal();
        // Only a changed length makes a finished area finish again, which spares areas that did
        // not move.
        if (area->getOffset().getLength() != amount.getLength()) {
            area->setOffset(amount);
            if (area->isFinished())
                area->refinish();
        } else if (area->getOffset() != amount && area->isTextArea()) {
            // The length is the same but another member of the range differs; a text area takes
            // the new range without being finished again.
            area->setOffset(amount);
        }
    }
    // The container gets the sum last, as the place where its next content goes. One of the two
    // pointers is set, or the function would have returned above.
    if (flow)
        flow->setRunningContentAmount(amount);
    else
        line->setRunningContentAmount(amount);
}

void AreaCursor::restackLine(KvLength delta)
{
    if (!isUsable())
        return;
    // The loop adds the first edge back, so it is taken off here. At a before edge of 3 with
    // offset 40 and delta 5, the sum starts at 42 and the area lands at 45. Extents are read but
    // not changed, and the container's running amount stays as it was.
    DRLengthRange amount = offset() + DRLengthRange(delta) - getEdgeExtent();
    for (AreaCursor c = *this; c.isUsable(); c.next()) {
        amount += c.usableEdgeExtent();
        if (c.m_position != Position::BeforeEdge)
            continue;
        NormalArea* area = c.normal();
        if (area->getOffset().getLength() != amount.getLength()) {
            area->setOffset(amount);
            area->refinish();
        }
    }
}

void AreaCursor::restackChildren(KvLength delta)
{
    if (!isUsable())
        return;
    Area* first = firstStopChild(m_area);
    if (!first || (isInlineMode() && !first->isInline()))
        return;
    // Children use the same origin as their parent, so they start at its content. With offset 100,
    // delta 10 and a child's before edge of 4, the child goes to 114.
    DRLengthRange amount = offset() + DRLengthRange(delta);
    // Coming back to the area itself, at its after edge, ends the loop, so its siblings are not
    // moved.
    for (AreaCursor c(first, Position::BeforeEdge, m_mode); c.isUsable() && c.m_area != m_area; c.next()) {
        amount += c.usableEdgeExtent();
        if (c.m_position != Position::BeforeEdge)
            continue;
        NormalArea* area = c.normal();
        if (area->getOffset().getLength() != amount.getLength()) {
            area->setOffset(amount);
            area->refinish();
        }
    }
}

} // namespace DroEngine
