// A place between areas: the before edge of an area, its content, its after edge. Keeps,
// breaks, space resolution, break positions and re-stacking all reason about these places.
// A cursor walks from one place to the next in document order without ever leaving its
// container: the reference area that holds its area (block mode) or the line (inline mode).
#pragma once

#include <cstdint>

#include "DRLengthRange.h"
#include "common/KvName.h"
#include "types/DRSide.h"

namespace DroEngine {

class Area;
class FObject;
class NormalArea;

using DroCommon::DRSide;

class AreaCursor {
public:
    enum class Position : int8_t {
        None = 0,                // empty: the walk has left its container
        BeforeEdge = 1,          // before edge (start edge in inline mode)
        AfterEdge = 2,           // after edge (end edge in inline mode)
        LineContent = 3,         // a line's content as a whole (block mode only)
        TextContent = 4,         // a text's content as a whole
        SpecialContent = 5,      // a special area's children, passed as a whole
        EmptySpecialContent = 6, // a special area without children
    };
    // Block mode walks the block-progression direction of a reference area, inline mode the
    // inline-progression direction of one line.
    enum class Mode : uint8_t { Block = 0, Inline = 1 };

    AreaCursor() noexcept = default;
    AreaCursor(Area* area, Position position, Mode mode) noexcept : m_area(area), m_position(position), m_mode(mode) {}

    // edge is BeforeEdge or AfterEdge. A normal area gives its own edge; a flow reference
    // area the edge of its first or last normal child; anything else an empty cursor.
    AreaCursor& initBlock(Area* area, Position edge);
    // An inline-level area gives its own edge; a line the edge of its first or last normal
    // child (line numbers passed over); anything else an empty cursor.
    AreaCursor& initInline(Area* area, Position edge);

    Area* getArea() const noexcept { return m_area; }
    Position getPosition() const noexcept { return m_position; }
    Mode getMode() const noexcept { return m_mode; }
    bool isInlineMode() const noexcept { return m_mode == Mode::Inline; }
    bool isAreaCursorDone() const noexcept { return m_position == Position::None || !m_area; }
    bool isEdge() const noexcept { return m_position == Position::BeforeEdge || m_position == Position::AfterEdge; }
    bool isContent() const noexcept { return static_cast<int8_t>(m_position) >= static_cast<int8_t>(Position::LineContent); }
    bool operator==(const AreaCursor&) const noexcept = default;

    // The reference area (block mode) or line (inline mode) the walk stays in; null for an
    // empty cursor. A cursor whose area has none acts as an empty one in every operation.
    Area* getContainer() const;

    // The neighbouring place; the cursor itself.
    AreaCursor& next();
    AreaCursor& previous();
    // Repeats next (previous) until the cursor is empty or stands on content.
    AreaCursor& nextContent();
    AreaCursor& previousContent();
    // From an edge of a simple area or of a list item, label, body, leader or hidden footnote,
    // to the same edge of its first (last) child when that is a normal area. The only way into
    // a list item.
    bool descend();

    // before or start at a before edge, after or end at an after edge, NONE elsewhere.
    DRSide getEdgeSide() const noexcept;
    // The size of the place: an edge's border, padding and space (and a clear offset before a
    // block), a content's extent.
    DRLengthRange getEdgeExtent() const;
    DRLengthRange getEdgeStart() const;
    DRLengthRange getEdgeEnd() const;
    // Whether a walk that stops at border or padding stops here.
    bool hasEdgeBorderOrPadding() const;
    // The after (end) edges of the areas that enclose the place inside its container. With
    // atBreak, border and padding widths discarded at a break are left out.
    DRLengthRange getTrailingEdges(bool atBreak) const;
    // Where the content before a break at this place would end.
    void getPositionInReferenceArea(DRLengthRange& out) const;

    bool isAtContainerStart() const;
    bool isAtContainerEnd() const;
    // An edge reached from a list item, label, body, leader or hidden footnote edge over edges
    // of simple areas without border or padding on that side.
    bool isAtSpecialAreaStart() const;
    bool isAtSpecialAreaEnd() const;

    // The forced break in force at the place: auto, column, page, even-page or odd-page. fo
    // is the formatting object whose content will start there, or null.
    static KvName getBreakType(const AreaCursor& cursor, FObject* fo);
    // The break that fo and its previous sibling (with that one's last descendants) ask for
    // between them.
    static KvName getBreakTypeBefore(FObject* fo);

    // After an area changed size: offsets and extents from this place on, up to the first
    // area still open, and the container's running amount.
    void restackFrom();
    // Moves the area by delta and everything after it to the end of the container.
    void restackLine(KvLength delta);
    // Re-stacks the area's descendants from its offset plus delta.
    void restackChildren(KvLength delta);

private:
    const NormalArea* normal() const noexcept;
    NormalArea* normal() noexcept;
    // The area's extent and offset in the cursor's direction.
    DRLengthRange extent() const;
    DRLengthRange offset() const;
    bool isDimensionFixed() const;
    DRSide beforeSide() const noexcept { return isInlineMode() ? DRSide::START : DRSide::BEFORE; }
    DRSide afterSide() const noexcept { return isInlineMode() ? DRSide::END : DRSide::AFTER; }
    // The area and a container to walk in; false acts as an empty cursor.
    bool isUsable() const;
    // The container of a usable cursor; null otherwise.
    Area* usableContainer() const;
    // getEdgeExtent of a cursor known usable.
    DRLengthRange usableEdgeExtent() const;
    void clear() noexcept
    {
        m_area = nullptr;
        m_position = Position::None;
    }
    // From an edge into the area's own content place (text, a line, a special area); false
    // when the area has none and the walk goes on through its children.
    bool stepIntoContent();
    // container: the cursor's own, already asked by the caller.
    void walkForward(Area* container, bool entering);
    void walkBackward(Area* container, bool leaving);
    // The place where the parent of the cursor's area ends.
    AreaCursor parentEndPlace() const;
    void subtractTrailingSpaces(DRLengthRange& r) const;

    Area* m_area = nullptr;
    Position m_position = Position::None;
    Mode m_mode = Mode::Block;
};

} // namespace DroEngine
