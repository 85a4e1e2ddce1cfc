// Measurement of a flow's content: the amount it holds while parts of it are still open, the
// room a column leaves it, and the first place where it could break.
#include <algorithm>
#include <cmath>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/FlowSplitting.h"
#include "block/KeepStrengths.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// Lengths are floats, so comparisons that decide between two branches allow this much slack;
// without it, rounding alone could make a line look wider than its kept amount or a column look
// unsized.
constexpr float kTolerance = 0.001f;

DRLengthRange all(float v)
{
    return DRLengthRange(KvLength(v));
}

// The amount an open viewport at the end of the flow adds, measured from the flow's start.
DRLengthRange openViewportAmount(const FlowReferenceArea* flow, Area* last)
{
    // The viewport answers for its content: a flow, a row of columns or a table.
    DRLengthRange result = last->getContentAmount();
    DRLengthRange r = last->storedBPDimRange();
    // Without a fixed height the content amount is the base and the stored range limits it; with
    // one, the stored range is the base and the content narrows it.
    if (!last->hasNodeFlag(Area::kBPDimensionGiven)) {
        if (last->getOverflow() == KvName(KN_condense) && r.isAllAuto()) {
            result = all(0.0f);
        } else {
            // A continued viewport whose height is not known yet may fill the flow.
            const Area* prev = last->getPreviousContinued();
            const KvLength flowLength = flow->getBPDimRange().getLength();
            // The height is raised only if the previous part of the same viewport is also the
            // sibling just before it, and its own height is unknown or smaller. With 200 stored
            // and a flow of 700, the bound becomes 700. The NaN test comes first so that the
            // comparison sees a known height.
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
        // The content amount starts at the viewport's own edge, so the offset is added to count
        // from the flow's start: offset 120 and content 300 give 420. Unset parts of the offset
        // are turned to zero before the sum.
        DRLengthRange offset = normal->getOffset();
        offset.normalizeZeroDefault();
        result += offset;
    }
    return result;
}

// The flow of a column: its first child that is a flow reference area.
const FlowReferenceArea* flowOfColumn(const Area* column)
{
    // A null column is accepted and gives null, as does a column with no flow. Just the direct
    // children are looked at, so a flow nested deeper is not found.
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
            // The edge is tested before descending, so an outer area wins over its first child
            // when both could break at the same place. A strength equal to the limit already
            // forbids the break.
            if (getKeepStrength(cursor, nullptr) < kKeepUnbreakablePair)
                return cursor;
            if (cursor.descend())
                continue;
        }
        cursor.next();
    }
    // A cursor that was never initialised stands for "no break place".
    return AreaCursor();
}

} // namespace

// Side floats count here with their full, unclamped overhang; callers that need other float
// handling use calcContentAmount directly.
DRLengthRange FlowReferenceArea::getContentAmount() const
{
    return calcContentAmount(false, false);
}

// A finished flow answers with its kept amount. An unfinished one also takes in its last open
// area, and side floats are applied last, when the in-flow amount is complete.
DRLengthRange FlowReferenceArea::calcContentAmount(bool clampFloats, bool skipFloats) const
{
    DRLengthRange result = m_contentAmount;
    if (!isFinished()) {
        Area* last = getLastUnfinishedNormalArea();
        if (const NormalArea* normal = kvCast<NormalArea>(last)) {
            if (last->isViewportArea())
                result = openViewportAmount(this, last);
            // Space after the open area is added unless it is conditional, because conditional
            // space may be dropped at the end of a reference area and would then overstate the
            // amount.
            const DRSpace after = normal->getSpace(DRSide::AFTER);
            if (!after.isConditional())
                result += DRLengthRange(after.getMinimum(), after.getOptimum(), after.getMaximum(), after.getLength());
        }
    }
    if (!skipFloats) {
        // A float overhang is compared with the amount, not added, since floats stand beside the
        // content: content 300 with an overhang of 350 gives 350. NaN means there is no overhang
        // to consider.
        const KvLength s = getSideFloatOverhang(nullptr, clampFloats);
        if (!s.isNaN())
            result.toLargerEachValue(DRLengthRange(s));
    }
    return result;
}

// The limit starts as the flow's own height, which is the answer outside a multi-column area.
// Inside one it is cut to what the area leaves below the column's top, or scaled when that area
// has no usable height. Unknown lengths count as 0.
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
    // A column starting at 150 in a multi-column area of height 700 has 550 left, so a flow height
    // of 600 is cut to 550.
    limit = std::min(limit, h - lengthOr0(column->getPosition(DRSide::BEFORE)));
    Area* first = MultiColumnReferenceArea::getFirstColumn(column);
    if (!first)
        return KvLength(limit);
    const float top = lengthOr0(first->getPosition(DRSide::BEFORE));
    // A height reaching below the top of the first column is taken as real, and the limit found so
    // far stands.
    if (h > top + kTolerance)
        return KvLength(limit);
    // The multi-column area is not sized yet: scale the content by its share of the tallest
    // column.
    float tallest = 0.0f;
    // Siblings that are not columns are passed over, and a column without a flow adds nothing to
    // the maximum.
    for (Area* c = first; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() != KN_ColumnReferenceArea)
            continue;
        if (const FlowReferenceArea* flow = flowOfColumn(c))
            tallest = std::max(tallest, lengthOr0(flow->getContentAmount().getLength()));
    }
    // The divisor is the height the area would need for its tallest column. For example h 20, top
    // 20, tallest 180 and own content 100 give 100 * 20 / 200 = 10. A divisor near zero is skipped
    // and leaves the earlier limit in place.
    const float d = top + tallest;
    if (std::abs(d) > kTolerance)
        limit = lengthOr0(getContentAmount().getLength()) * h / d;
    return KvLength(limit);
}

// Gives the area whose before edge can break. Unlike the two methods below, this walk does not ask
// block viewports for breaks of their own.
Area* FlowReferenceArea::findFirstBreakArea() const
{
    return firstBreakPlace(this).getArea();
}

// Returns true when a break exists and leaves position untouched otherwise. True does not promise
// a usable number: position can be NaN when a viewport knows it can break but not where, so
// callers must test it.
bool FlowReferenceArea::getFirstBreakOffset(KvLength& position) const
{
    // A block viewport met on the way may break inside first.
    AreaCursor cursor;
    cursor.initBlock(const_cast<FlowReferenceArea*>(this), AreaCursor::Position::BeforeEdge);
    while (!cursor.isAreaCursorDone()) {
        if (cursor.getPosition() == AreaCursor::Position::BeforeEdge) {
            // The offset is taken before the tests because both ways of succeeding need it.
            DRLengthRange at;
            cursor.getPositionInReferenceArea(at);
            if (getKeepStrength(cursor, nullptr) < kKeepUnbreakablePair) {
                position = at.getLength();
                return true;
            }
            KvLength inner;
            if (const BlockViewportArea* bv = kvCast<BlockViewportArea>(cursor.getArea()); bv && bv->getFirstBreakPosition(inner)) {
                // The viewport reports its break from its own start, so the viewport's place in
                // the flow is added: 200 and 50 give 250. An unknown inner position is passed on
                // as it is.
                position = inner.isNaN() ? inner : KvLength(at.getLength() + inner);
                return true;
            }
            if (cursor.descend())
                continue;
        }
        cursor.next();
    }
    return false;
}

// Makes the same tests in the same order as getFirstBreakOffset but skips the positions. Keep the
// two in step, or a flow could claim a break that the other method does not find.
bool FlowReferenceArea::hasBreakOpportunity() const
{
    AreaCursor cursor;
    cursor.initBlock(const_cast<FlowReferenceArea*>(this), AreaCursor::Position::BeforeEdge);
    while (!cursor.isAreaCursorDone()) {
        if (cursor.getPosition() == AreaCursor::Position::BeforeEdge) {
            if (getKeepStrength(cursor, nullptr) < kKeepUnbreakablePair)
                return true;
            if (const BlockViewportArea* bv = kvCast<BlockViewportArea>(cursor.getArea()); bv && bv->hasBreakOpportunity())
                return true;
            if (cursor.descend())
                continue;
        }
        cursor.next();
    }
    return false;
}

namespace {

// Every place of the flow in order, descending at before edges; visit answers false to stop.
template <typename Visit>
void walkPlaces(const FlowReferenceArea* flow, Visit visit)
{
    AreaCursor c;
    for (c.initBlock(const_cast<FlowReferenceArea*>(flow), AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone();) {
        // The visitor sees before edges as well as line content and other places, so it has to
        // filter by position itself. It runs before the cursor descends or moves on.
        if (!visit(c))
            return;
        if (c.getPosition() == AreaCursor::Position::BeforeEdge && c.descend())
            continue;
        c.next();
    }
}

// Where the line ends in the block-progression direction: its offset plus its extent.
float lineEnd(const Area* line)
{
    // The line must be a NormalArea, since the cast result is used directly. Unset offset or
    // extent counts as zero, so an unset offset with an extent of 12 ends at 12.
    DRLengthRange end = kvCast<NormalArea>(line)->getOffset();
    end.normalizeZeroDefault();
    DRLengthRange extent = line->storedBPDimRange();
    extent.normalizeZeroDefault();
    return lengthOr0((end + extent).getLength());
}

// Assigned as an inline dimension to clear the stored width before refinish, so that an old width
// is not carried over.
const DRLengthRange kUnset{KvLength::autoLength()};

// The inline content of a line: its running amount, or, where that falls short of its inline
// children (an amount not kept), where the last of them ends.
DRLengthRange lineContentWidth(const Area* line)
{
    const DRLengthRange amount = line->getContentAmount();
    float end = 0.0f;
    for (Area* c = line->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        const NormalArea* inl = kvCast<NormalArea>(c);
        if (!inl)
            continue;
        // The furthest end is kept, not that of the last child in order, because offsets need not
        // rise from child to child.
        end = std::max(end, lengthOr0(inl->getOffset().getLength()) + lengthOr0(c->storedIPDimRange().getLength()));
    }
    // With a kept amount of 80 and a child at 60 that is 40 wide, the result is 100. That result
    // is built from one length, so the line's separate minimum and optimum are lost in this case.
    // A line with neither amount nor children gives 0.
    if (amount.getLength().isNaN() || float(amount.getLength()) < end - kTolerance)
        return DRLengthRange(KvLength(end));
    return amount;
}

// Every block area below area (not area itself), parents first.
template <typename Visit>
void forEachBlockIn(Area* area, Visit visit)
{
    for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        // A child that is not a block is skipped together with all below it, so blocks nested
        // under it are not visited. The visitor must leave the area in the tree, since its next
        // sibling is read afterwards.
        if (!kvCast<BlockArea>(c))
            continue;
        visit(c);
        forEachBlockIn(c, visit);
    }
}

// The FO's end-indent as computed for the area; 0 when it has none.
KvLength endIndentOf(Area* area)
{
    FObject* fo = area->getGeneratedBy();
    const KvValue v = fo ? fo->getComputedValue(FPName(KN_end_indent), area) : KvValue();
    const KvLength l = v.isNull() ? KvLength(0.0f) : v.getLengthValue();
    return l.isNaN() ? KvLength(0.0f) : l;
}

} // namespace

// Adds up the minimum inline widths of the lines; despite the comparison with a block limit, none
// of the three results is a height. A flow without lines gives 0 for all of them.
void FlowReferenceArea::measureLines(float& total, float& pastLimit, float& largest) const
{
    total = 0.0f;
    pastLimit = 0.0f;
    largest = 0.0f;
    const float limit = lengthOr0(getColumnAmountLimit());
    float lastWidth = 0.0f;
    bool firstLine = true;
    walkPlaces(this, [&](const AreaCursor& c) {
        const Area* line = c.getArea();
        if (c.getPosition() != AreaCursor::Position::LineContent)
            return true;
        const float h = lengthOr0(lineContentWidth(line).getMinimum());
        total += h;
        largest = std::max(largest, h);
        // The first line always stays, whatever it reaches.
        if (!firstLine && lineEnd(line) > limit)
            pastLimit += h;
        firstLine = false;
        lastWidth = h;
        return true;
    });
    // When no line passes the limit, the last line's width is reported instead. Widths 100, 80 and
    // 60 give 60 both when all fit and when just the third is past the limit, so callers cannot
    // tell these cases apart by this value.
    if (pastLimit == 0.0f)
        pastLimit = lastWidth;
}

// Returns the width of the longest paragraph as if its lines were laid end to end. A paragraph is
// a run of lines ended by the start of another block or by a forced line break. Each output
// pointer may be null.
float FlowReferenceArea::measureContent(float* overflowWidth, float* widestLine, int32_t* paragraphs, int32_t* fittingLines,
                                        float* totalWidth, float* largestInline, float* largestBlock) const
{
    const float limit = lengthOr0(getColumnAmountLimit());
    const float width = lengthOr0(getIPDimRange().getLength());
    float overflow = 0.0f, widest = 0.0f, total = 0.0f, inlineMax = 0.0f, blockMax = 0.0f;
    float lastPositive = 0.0f, paragraph = 0.0f, longest = 0.0f;
    int32_t paragraphCount = 0, fitting = 0;
    bool newParagraph = true;
    walkPlaces(this, [&](const AreaCursor& c) {
        const Area* a = c.getArea();
        // A block start just sets a flag, and the count rises when a line follows. Nested or empty
        // blocks therefore do not add paragraphs of their own.
        if (c.getPosition() == AreaCursor::Position::BeforeEdge && kvCast<BlockArea>(a) && !a->isLineArea()) {
            newParagraph = true;
            return true;
        }
        if (c.getPosition() != AreaCursor::Position::LineContent)
            return true;
        if (newParagraph) {
            paragraph = 0.0f;
            ++paragraphCount;
            newParagraph = false;
        }
        float w = 0.0f, lineInline = 0.0f, lineBlock = 0.0f;
        static_cast<const LineArea*>(a)->measureContentWidth(w, nullptr, &lineInline, &lineBlock);
        inlineMax = std::max(inlineMax, lineInline);
        blockMax = std::max(blockMax, lineBlock);
        // The total takes the measured width before the fallback below, so a line measured as zero
        // can still raise the widest line and the paragraph length without raising the total.
        total += w;
        if (std::abs(w) <= kTolerance)
            w = lengthOr0(lineContentWidth(a).getLength());
        if (w > 0.0f)
            lastPositive = w;
        widest = std::max(widest, w);
        // While the paragraph's running width is zero the line counts as fitting without a look at
        // the limit, so the first line of a paragraph is never tested. This relies on the width
        // being added after the test.
        if (paragraph == 0.0f) {
            ++fitting;
        } else if (lineEnd(a) <= limit) {
            ++fitting;
            // A line that fits in height can still be too wide: 320 in a width of 300 adds 20.
            if (w > width)
                overflow += w - width;
        } else {
            // Only the part of the line inside the room counts as fitting.
            const float top = lengthOr0(kvCast<NormalArea>(a)->getOffset().getLength());
            const float extent = lengthOr0(a->storedBPDimRange().getLength());
            overflow += (top < limit - kTolerance && extent > 0.0f) ? w * (limit - top) / extent : w;
        }
        paragraph += w;
        longest = std::max(longest, paragraph);
        // The next line starts a new paragraph although no new block edge comes between them.
        if (endsWithForcedLineBreak(a))
            newParagraph = true;
        return true;
    });
    // Without overflow the last positive line width is handed out, so zero here means that no line
    // had any width.
    if (overflowWidth)
        *overflowWidth = overflow == 0.0f ? lastPositive : overflow;
    if (widestLine)
        *widestLine = widest;
    if (paragraphs)
        *paragraphs = paragraphCount;
    if (fittingLines)
        *fittingLines = fitting;
    if (totalWidth)
        *totalWidth = total;
    if (largestInline)
        *largestInline = inlineMax;
    if (largestBlock)
        *largestBlock = blockMax;
    return longest;
}

// Finds the smallest unused width over all content and takes it off the flow's own width. With a
// width of 400 and pieces leaving 150 and 90 unused, the result is 310. Slack starts at the full
// width, so an empty flow gives 0 before the property limits, and negative slack makes the result
// wider than the flow.
KvLength FlowReferenceArea::calcContentInlineExtent() const
{
    const float own = lengthOr0(getIPDimRange().getLength());
    const bool turned = isBpIpSwapped();
    const FContext* context = getFContext();
    const bool reformatting = context && context->isReformatting();
    float slack = own;
    for (AreaCursor c = AreaCursor().initBlock(const_cast<FlowReferenceArea*>(this), AreaCursor::Position::BeforeEdge);
         !c.isAreaCursorDone();) {
        Area* a = c.getArea();
        if (c.getPosition() == AreaCursor::Position::BeforeEdge) {
            if (a->getAreaName() == KN_ListItemArea) {
                // Only the body decides how wide the item is.
                Area* body = a->getFirstChildArea();
                while (body && body->getAreaName() != KN_ListItemBodyArea)
                    body = body->getNextSiblingArea();
                if (body) {
                    // The cursor is replaced by one at the body's before edge, which leaves the
                    // label unmeasured. An item without a body is walked like other areas.
                    c = AreaCursor(body, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
                    continue;
                }
            }
            if (c.descend())
                continue;
            c.next();
            continue;
        }
        // Unfinished areas are left out because their width may still change.
        if (!c.isContent() || !a->isFinished()) {
            c.next();
            continue;
        }
        float slack1;
        if (c.getPosition() == AreaCursor::Position::LineContent) {
            const float ip = lengthOr0(a->getIPDimRange().getLength());
            const DRLengthRange amount = lineContentWidth(a);
            float intrusion = 0.0f;
            if (const BlockArea* line = kvCast<BlockArea>(a); line && !turned) {
                // Room taken at the start side by an intrusion is not free for the line. NaN means
                // none was stored, and a turned flow ignores it.
                const float stored = line->getStoredIntrusionAdjustment(DRSide::START);
                if (!std::isnan(stored))
                    intrusion = stored;
            }
            slack1 = ip - lengthOr0(amount.getOptimum()) - intrusion;
            // A line too wide at its optimum may still be squeezed. For a width of 300 and an
            // optimum of 310, a minimum of 290 gives slack 0 and a minimum of 305 gives -5. In a
            // turned flow or while reformatting, the -10 from the optimum stands.
            if (slack1 < 0.0f && !turned && !reformatting) {
                const float byMinimum = ip - lengthOr0(amount.getMinimum()) - intrusion;
                slack1 = byMinimum <= 0.0f ? byMinimum : 0.0f;
            }
        } else {
            const Area* p = a->getParentArea();
            float w = lengthOr0(a->getIPDimRange().getLength());
            // A viewport without a given width is as wide as its inner flow needs, so the inner
            // flow is measured in turn. If that flow is turned, its block amount runs along this
            // flow's inline direction and is used instead.
            if (kvCast<BlockViewportArea>(a) && !a->hasNodeFlag(kIPDimensionGiven)) {
                if (const FlowReferenceArea* inner = kvCast<FlowReferenceArea>(a->getFirstChildArea()))
                    w = inner->isBpIpSwapped() ? lengthOr0(inner->getContentAmount().getLength())
                                               : lengthOr0(inner->calcContentInlineExtent());
            }
            slack1 = p ? lengthOr0(p->getIPDimRange().getLength()) + lengthOr0(p->getPosition(DRSide::START)) +
                             lengthOr0(p->getPosition(DRSide::END)) - w
                       : own - w;
            if (kvCast<BlockArea>(a))
                slack1 -= lengthOr0(a->getIndent(DRSide::START)) + lengthOr0(a->getIndent(DRSide::END));
            // This takes back the two positions added above, so inside a side float just the
            // float's own width counts.
            if (p && p->getAreaName() == KN_SideFloatArea)
                slack1 -= lengthOr0(p->getPosition(DRSide::END)) + lengthOr0(p->getPosition(DRSide::START));
        }
        slack = std::min(slack, slack1);
        c.next();
    }
    float result = own - slack;
    FObject* fo = getGeneratedBy();
    const FPName ipd(KN_inline_progression_dimension);
    // The maximum is applied after the minimum and wins if they conflict: a minimum of 200 with a
    // maximum of 150 gives 150. A NaN bound is skipped.
    if (fo && foIsApplicable(fo, ipd)) {
        const DRLengthRange wanted(readFOProperty(fo, ipd, this));
        if (!wanted.getMinimum().isNaN())
            result = std::max(result, float(wanted.getMinimum()));
        if (!wanted.getMaximum().isNaN())
            result = std::min(result, float(wanted.getMaximum()));
    }
    return KvLength(result);
}

// Sets the flow to the given width, or to the measured one if given is NaN, and then adjusts what
// was laid out for the old width. The old width is read and the content measured before the new
// width is set, because both depend on the current range.
void FlowReferenceArea::shrinkToContentWidth(KvLength given)
{
    const float old = lengthOr0(getIPDimRange().getLength());
    const KvLength width = given.isNaN() ? calcContentInlineExtent() : given;
    if (width.isNaN())
        return;
    setIPDimRange(DRLengthRange(width));
    const float delta = old - float(width);
    // Unset indents stay unset. If the flow becomes wider, the difference is negative and the
    // indents grow.
    auto lowerIndent = [](Area* area, DRSide side, float by) {
        if (BlockArea* block = kvCast<BlockArea>(area); block && !block->getIndent(side).isNaN())
            block->setIndent(side, KvLength(float(block->getIndent(side)) - by));
    };
    for (AreaCursor c = AreaCursor().initBlock(this, AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone();) {
        Area* a = c.getArea();
        if (c.getPosition() == AreaCursor::Position::BeforeEdge && a->getAreaName() == KN_ListItemArea) {
            Area* body = nullptr;
            for (Area* part = a->getFirstChildArea(); part; part = part->getNextSiblingArea()) {
                // The walk jumps to the body and does not come back to the label, so the label's
                // blocks get their end indents changed here.
                if (part->getAreaName() == KN_ListItemLabelArea)
                    forEachBlockIn(part, [&](Area* block) { lowerIndent(block, DRSide::END, delta); });
                else if (part->getAreaName() == KN_ListItemBodyArea)
                    body = part;
            }
            if (body) {
                c = AreaCursor(body, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
                if (!c.descend())
                    c.next();
                continue;
            }
        }
        if (c.getPosition() == AreaCursor::Position::LineContent) {
            a->setIPDimRange(kUnset);
            a->refinish();
        } else if (c.isContent() && a->isReferenceArea() && a->isBlock() && !a->storedIPDimRange().getLength().isNaN()) {
            FlowReferenceArea* inner = kvCast<FlowReferenceArea>(a->getFirstChildArea());
            // A viewport without a given width drops its stored one and takes its end indent from
            // the FO again instead of having it lowered. A turned inner flow is not shrunk, since
            // its inline direction is not the one that changed.
            if (kvCast<BlockViewportArea>(a) && !a->hasNodeFlag(kIPDimensionGiven) && inner) {
                a->setIPDimRange(kUnset);
                if (!inner->isBpIpSwapped()) {
                    if (BlockArea* block = kvCast<BlockArea>(a))
                        block->setIndent(DRSide::END, endIndentOf(a));
                    inner->shrinkToContentWidth(inner->getIPDimRange().getLength());
                }
            } else if (Area* parent = a->getParentArea(); parent && parent->getAreaName() == KN_TableAndCaptionArea) {
                // The table's alignment decides which side gives up the width. With a difference
                // of 90, end alignment lowers the start indent by 90, centring lowers both by 45,
                // and other values lower the end indent by 90.
                const KvName align = parent->getResolvedTextAlign();
                if (align == KvName(KN_end)) {
                    lowerIndent(a, DRSide::START, delta);
                } else if (align == KvName(KN_center)) {
                    lowerIndent(a, DRSide::START, delta / 2);
                    lowerIndent(a, DRSide::END, delta / 2);
                } else {
                    lowerIndent(a, DRSide::END, delta);
                }
            } else {
                lowerIndent(a, DRSide::END, delta);
            }
            // Runs after the width and indents are changed, so the area is finished again with the
            // new values.
            a->refinish();
        }
        // Descending comes after the area itself is handled, so parents are adjusted before the
        // lines and areas inside them.
        if (c.getPosition() == AreaCursor::Position::BeforeEdge && c.descend())
            continue;
        c.next();
    }
}

} // namespace DroEngine
