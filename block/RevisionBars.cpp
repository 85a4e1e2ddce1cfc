// Revision bars of a flow reference area: the stretches of content that carry change marks
// are collected per bar description, merged, and drawn as thin areas beside the content whose
// start or end border is the bar.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

namespace {

// Positions follow the block-progression direction of the flow area (its inline direction
// when the collection turned by a quarter).
struct RevisionBarSpan {
    // Lines are numbered from 1 upwards, so 0 is free to mark the bar an area carries itself;
    // mergeSpans treats the two kinds differently.
    int32_t sequence; // 0 for an area's own bar, else the place of the line in the walk
    float start;
    float end;
    // Merging collapses an absorbed span by setting its end to its start, so the exact comparison
    // is enough. An area without extent counts as empty too and gets no bar.
    bool isEmpty() const noexcept { return start == end; }
};

using SpanMap = std::map<Area::RevisionBarInfo, std::vector<RevisionBarSpan>>;

constexpr float kTolerance = 0.001f;

// Unresolved lengths are NaN, which would spread through sums and make comparisons fail; they
// count as 0 here.
float orZero(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

// Which side's position gives the start of a span, and whether its length is the inline or the
// block extent.
struct Sides {
    DRSide first;
    bool inlineExtent;
};

// Expects a normalized angle: 90 measures from the END side along the inline extent, 180 from
// AFTER along the block extent. Other values, -90 included, fall to the unturned case.
Sides sidesFor(int32_t orientation)
{
    switch (orientation) {
    case 90: return {DRSide::END, true};
    case 180: return {DRSide::AFTER, false};
    case 270: return {DRSide::START, true};
    default: return {DRSide::BEFORE, false};
    }
}

float extentOf(const Area* area, const Sides& sides)
{
    return orZero(sides.inlineExtent ? area->getIPDim() : area->getBPDim());
}

// The test comes before any descent, so a skipped area takes its whole subtree out of the
// collection.
bool isSkipped(const Area* area)
{
    const KvNameEnum kind = area->getAreaName();
    return kind == KN_ColumnReferenceArea || kind == KN_SpanReferenceArea || kind == KN_SideFloatArea ||
           area->getVisibility() != KN_visible;
}

// Declared ahead because the functions call one another: the table case walks through
// collectSpansOf, which comes back here for children that are not lines.
void collectRevisionBarSpans(const Area* area, SpanMap& map, float offset, int32_t& sequence, int32_t orientation);
void collectSpansOf(const Area* area, SpanMap& map, float offset, int32_t& sequence, int32_t orientation);

// A table still being filled keeps its footer in front of its body, where it reserves its
// room: the bars are collected with the rows in their final order, and the table is laid out
// back afterwards.
bool collectFooterLast(const Area* area, SpanMap& map, float offset, int32_t& sequence, int32_t orientation)
{
    // The walk reads const areas, but this table has to be laid out anew for a moment, and laid
    // out back before returning.
    auto* table = const_cast<TableArea*>(kvCast<TableArea>(area));
    // False means that nothing was collected, and the caller then does the ordinary walk.
    // Returning true without walking would lose the table's bars.
    if (!table || !table->getFirstFooterRowArea() || !table->getFirstBodyRowArea() || table->isFooterLast())
        return false;
    KvPtr<Area> hold(table);
    table->layoutRowGroups(/*full=*/true, /*skipHeaderFooter=*/true);
    collectSpansOf(table, map, offset, sequence, orientation);
    table->layoutRowGroups(/*full=*/false, /*skipHeaderFooter=*/false);
    return true;
}

void collectRevisionBarSpans(const Area* area, SpanMap& map, float offset, int32_t& sequence, int32_t orientation)
{
    if (isSkipped(area))
        return;
    if (!collectFooterLast(area, map, offset, sequence, orientation))
        collectSpansOf(area, map, offset, sequence, orientation);
}

void collectSpansOf(const Area* area, SpanMap& map, float offset, int32_t& sequence, int32_t orientation)
{
    // The orientation is a by-value parameter, so the turn holds for this area and its descendants
    // and does not leak to its siblings.
    if (area->isReferenceArea() && area->isBpIpSwapped())
        orientation = Area::normalizeOrientation(int64_t(area->getReferenceOrientation()) + orientation);
    const Sides sides = sidesFor(orientation);

    const Area::RevisionBarInfo own(area);
    if (Area::isRevisionBarAvailable(own.style, own.width)) {
        // Measured before the offset grows below, else the position of a reference area would
        // count twice. At position 20 with offset 100 its own bar starts at 120, and its children
        // then also count from 120.
        const float start = float(area->getPosition(sides.first)) + offset;
        map[own].push_back({0, start, start + extentOf(area, sides)});
    }
    // Positions are relative to the nearest reference area, so other areas hand the offset on
    // unchanged.
    if (area->isReferenceArea())
        offset += float(area->getPosition(sides.first));

    for (const Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (!child->isLineArea()) {
            collectRevisionBarSpans(child, map, offset, sequence, orientation);
        } else {
            // A set, so that several inline children with the same bar description give one span
            // for the line, not one per child.
            std::set<Area::RevisionBarInfo> bars;
            for (const Area* c = child->getFirstChildArea(); c; c = c->getNextSiblingArea())
                c->findRevisionBar(bars);
            const float start = float(child->getPosition(sides.first)) + offset;
            for (const Area::RevisionBarInfo& bar : bars)
                map[bar].push_back({sequence, start, start + extentOf(child, sides)});
        }
        // Blocks advance the count as well, after their content has. Two lines in a first block
        // get 1 and 2, the end of the block moves the count to 4, and the first line of the next
        // block is 4, not 3; lines of different blocks therefore do not pass as consecutive.
        ++sequence;
    }
}

// Works in place: an absorbed span is made empty instead of being erased, so that the pointers to
// head and ownBar stay valid. The caller skips the empty ones.
void mergeSpans(const Area::RevisionBarInfo& bar, std::vector<RevisionBarSpan>& spans)
{
    if (spans.size() < 2)
        return;
    if (!bar.className.isNull()) {
        // One bar covers everything of a class.
        RevisionBarSpan& first = spans.front();
        // The first span grows to the hull, gaps included: 10 to 20 and 50 to 60 become 10 to 60.
        for (size_t i = 1; i < spans.size(); ++i) {
            first.start = std::min(first.start, spans[i].start);
            first.end = std::max(first.end, spans[i].end);
            spans[i].end = spans[i].start;
        }
        return;
    }
    RevisionBarSpan* head = &spans.front();
    int32_t expected = head->sequence + 1;
    RevisionBarSpan* ownBar = nullptr;
    // A line in first place is already the head and is passed over; an own bar in first place has
    // to be visited to become ownBar.
    for (size_t i = head->sequence != 0 ? 1 : 0; i < spans.size(); ++i) {
        RevisionBarSpan& s = spans[i];
        if (s.sequence == 0) {
            // Own bars that overlap or just touch are united: 10 to 50 and 50 to 80 give 10 to 80.
            // A detached one takes over as ownBar, and the earlier one stays as it is.
            if (ownBar && ownBar != &s && s.start <= ownBar->end && s.end >= ownBar->start) {
                ownBar->start = std::min(ownBar->start, s.start);
                ownBar->end = std::max(ownBar->end, s.end);
                s.end = s.start;
            } else {
                ownBar = &s;
            }
        } else if (ownBar && s.end <= ownBar->end + kTolerance) {
            // The line ends no lower than the area's own bar, give or take the tolerance, so a
            // second bar would only double it.
            s.end = s.start;
        } else if (s.sequence == expected) {
            // Consecutive lines make one bar.
            head->end = s.end;
            s.end = s.start;
            ++expected;
        } else {
            head = &s;
            expected = s.sequence + 1;
        }
    }
}

enum class BarSide { Start, End, Both };

// The column counts from 1 to columns; both are 1 when the area is not placed as a column.
BarSide sideFor(const Area::RevisionBarInfo& bar, int32_t page, int32_t column, int32_t columns)
{
    const bool even = page % 2 == 0;
    switch (bar.placement.getCode()) {
    case KN_end:
    case KN_right:
        return BarSide::End;
    case KN_both:
        return BarSide::Both;
    case KN_inside:
        return even ? BarSide::End : BarSide::Start;
    case KN_outside:
        return even ? BarSide::Start : BarSide::End;
    case KN_alternate:
        if (!bar.className.isNull()) {
            // With two columns a class bar goes to the outer side of its column; with another
            // number of columns the page parity decides.
            if (columns == 2)
                return column == columns ? BarSide::End : BarSide::Start;
            return even ? BarSide::Start : BarSide::End;
        }
        // Without a class, the last of several columns has its bar at the end and the others at
        // the start. A single column stays at the start.
        return columns > 1 && column == columns ? BarSide::End : BarSide::Start;
    default:
        return BarSide::Start;
    }
}

void drawBorder(Area* area, const Area::RevisionBarInfo& bar, bool end)
{
    area->setTrait(FPName(end ? KN_border_end_style : KN_border_start_style), KvValue(bar.style));
    area->setTrait(FPName(end ? KN_border_end_width : KN_border_start_width), KvValue(bar.width));
    area->setTrait(FPName(end ? KN_border_end_color : KN_border_start_color), KvValue(bar.color));
}

// The region viewport's border and padding on the start and end sides of the flow's content.
void regionInsets(const Area* flow, float& insetStart, float& insetEnd)
{
    // Both insets stay 0 when no region viewport encloses the flow.
    insetStart = insetEnd = 0.0f;
    const Area* viewport = flow->getParentArea();
    while (viewport && viewport->getAreaName() != KN_RegionViewportArea)
        viewport = viewport->getParentArea();
    if (!viewport)
        return;
    const KvRectT<KvLength> border = viewport->getBorderRect();
    const KvRectT<KvLength> content = viewport->getContentRect();
    // The distance from border edge to content edge is border plus padding: content at 30 and
    // border at 18 give 12.
    const float left = orZero(content.left) - orZero(border.left);
    const float right = orZero(border.right) - orZero(content.right);
    const float top = orZero(content.top) - orZero(border.top);
    const float bottom = orZero(border.bottom) - orZero(content.bottom);
    // The rectangles are physical, so the flow's rotation picks the sides: turned by 90, its start
    // lies at the bottom and its end at the top.
    switch (flow->getReferenceOrientation()) {
    case 90: insetStart = bottom, insetEnd = top; break;
    case 180: insetStart = right, insetEnd = left; break;
    case 270: insetStart = top, insetEnd = bottom; break;
    default: insetStart = left, insetEnd = right; break;
    }
}

// Everything of one change-bar class in the area makes one bar, whichever pair of the class
// marked it: the spans of later pairs join the first pair's.
void joinClasses(SpanMap& map)
{
    for (auto it = map.begin(); it != map.end();) {
        auto next = std::next(it);
        // Compares neighbouring entries, which relies on the map's order keeping a class together.
        while (!it->first.className.isNull() && next != map.end() && next->first.className == it->first.className) {
            // The spans must be copied before the erase destroys them. The first entry's key
            // survives, so its style, width, color and placement hold for the whole class.
            it->second.insert(it->second.end(), next->second.begin(), next->second.end());
            next = map.erase(next);
        }
        it = next;
    }
}

// Remembers where a placed bar stands, so that bars of different descriptions can be sorted among
// each other.
struct MadeBar {
    Area* area;
    float start;
    float end;
};

} // namespace

void FlowReferenceArea::placeRevisionBars()
{
    if (!hasRevisionBar())
        return;
    const int32_t own = getReferenceOrientation();
    // The walk adds the flow's own turn when its dimensions are swapped; starting from the
    // negative cancels it. For 90 the walk starts at -90 and returns to 0, so the flow is measured
    // from its BEFORE side.
    const int32_t orientation = own % 180 == 0 ? 0 : normalizeOrientation(-int64_t(own));
    SpanMap map;
    int32_t sequence = 1;
    collectRevisionBarSpans(this, map, 0.0f, sequence, orientation);
    if (map.empty()) {
        // Nothing was marked, so later calls can leave at the first test.
        setRevisionBarFlag(false);
        return;
    }
    AreaTree* tree = getAreaTree();
    if (!tree)
        return;
    // Has to precede the loop, as mergeSpans sees the spans of one map entry at a time.
    joinClasses(map);

    float insetS = 0.0f, insetE = 0.0f;
    regionInsets(this, insetS, insetE);
    int32_t column = 1, columns = 1;
    Area* container = this;
    const int32_t count = kvCast<FootnoteReferenceArea>(this) ? 0 : getColumnCount();
    if (count > 0 && getParentArea()) {
        columns = count;
        // Wraps any column number into 1 to columns: 5 of 2 gives 1. Adding columns before the
        // second remainder keeps numbers below 1 in range: 0 of 3 gives 3.
        column = ((getColumnNumber() - 1) % columns + columns) % columns + 1;
        container = getParentArea();
    }
    // Spans include the flow's own position, because the walk added it; it comes off again for
    // bars placed inside the flow.
    const float ownBefore = orZero(getPosition(DRSide::BEFORE));
    const int32_t page = getPageNumber();

    std::vector<MadeBar> made;
    for (auto& [bar, spans] : map) {
        mergeSpans(bar, spans);
        for (const RevisionBarSpan& span : spans) {
            if (span.isEmpty())
                continue;
            KvPtr<Area> area = tree->createArea(KvName(KN_RevisionbarArea), nullptr);
            // Bars stand in the order of their starts, a shorter one first at the same start.
            auto at = std::find_if(made.begin(), made.end(), [&span](const MadeBar& m) {
                return m.start > span.start || (m.start == span.start && m.end > span.end);
            });
            // Without a later bar the new one goes right behind the last one made, and to the end
            // of the container when there is none yet or nothing follows it.
            if (at != made.end())
                container->insertBefore(area.get(), at->area);
            else if (!made.empty() && made.back().area->getNextSibling())
                container->insertBefore(area.get(), made.back().area->getNextSibling());
            else
                container->appendChild(area.get());
            // Done after the tree insertion, since growing the vector invalidates the iterator
            // that was used there.
            made.insert(at, MadeBar{area.get(), span.start, span.end});

            area->setWritingMode(getWritingMode());
            const BarSide side = sideFor(bar, page, column, columns);
            area->setNodeFlag(kBorder, true);
            // Both passes this test and the next, so such a bar gets two borders.
            if (side != BarSide::End)
                drawBorder(area.get(), bar, /*end=*/false);
            if (side != BarSide::Start)
                drawBorder(area.get(), bar, /*end=*/true);

            // Only the outermost columns reach across the viewport's border and padding. With
            // offset 6 and insets of 12, column 1 of 2 gets 18 at the start and 6 at the end.
            const float insetStart = orZero(bar.offset) + (column == 1 ? insetS : 0.0f);
            const float insetEnd = orZero(bar.offset) + (column == columns ? insetE : 0.0f);
            if (container == this) {
                area->setPosition(DRSide::BEFORE, KvLength(span.start - ownBefore));
            } else {
                area->setPosition(DRSide::BEFORE, KvLength(span.start));
                // The distance from the far edge of the container: a span from 100 to 250 in an
                // extent of 700 gives 450.
                area->setPosition(DRSide::AFTER, KvLength(orZero(container->getBPDim()) - span.end));
            }
            area->setBPDimRange(DRLengthRange(KvLength(span.end - span.start)));
            // Negative positions push the edges out beyond the content, which puts the bar beside
            // it.
            area->setPosition(DRSide::START, KvLength(-insetStart));
            area->setPosition(DRSide::END, KvLength(-insetEnd));
        }
    }
}

} // namespace DroEngine
