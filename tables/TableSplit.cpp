// Breaking a table across columns and pages: the keeps and forced breaks at row boundaries,
// the search for the row before which a fragment breaks, the cut into a continuation
// fragment and the header and footer formatted again into it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "DRLengthRange.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvUUID.h"
#include "formatter/FContext.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// A nested walk over a header or footer visits each FO at most twice; this many steps mean
// the walk went astray.
constexpr int32_t kMaxRepeatSteps = 1 << 24;

TableRowArea* asRow(Area* area)
{
    return area ? kvCast<TableRowArea>(area) : nullptr;
}

FObject* asFO(KvNode* node)
{
    return node ? kvCast<FObject>(node) : nullptr;
}

bool hasName(const FObject* fo, KvNameEnum name)
{
    return fo && fo->getFOName() == name;
}

KvLength orZero(KvLength v) noexcept
{
    return v.isNaN() ? KvLength(0.0f) : v;
}

// The strength of a keep property for an area: within-column, or within-page when that is
// stronger and the area stands in the last column of its page.
int32_t effectiveKeep(FObject* fo, KvNameEnum property, const Area* area)
{
    if (!fo)
        return kKeepAuto;
    const KeepStrengths k = parseKeepValue(fo->getPropertyValue(FPName(property)));
    if (k.withinPage > k.withinColumn && area && area->isLastPageColumn())
        return k.withinPage;
    return k.withinColumn;
}

// The object whose keep-together covers a row: its fo:table-row, or the row group of a row
// made of cells placed directly in the group.
FObject* rowObject(const TableRowArea* row)
{
    return row ? row->getGeneratedBy() : nullptr;
}

FObject* groupOf(const TableRowArea* row)
{
    FObject* fo = rowObject(row);
    return hasName(fo, KN_table_row) ? fo->getParentFO() : fo;
}

// The border width as a compound with conditionality retain.
KvValue retained(KvLength width)
{
    KvValue compound = KvValue::makeCompound();
    compound.setNamedItem(KvName(), KvValue(width));
    compound.setNamedItem(KvName(KN_conditionality), KvValue(KvName(KN_retain)));
    return compound;
}

// Resolves one side of a cell again. The side starts from the cell's own border, so that a
// neighbour it met before no longer counts; a width discarded at breaks is 0 where the cell
// goes on. The content moves to its new start. Answers the growth of the side's border plus
// padding over the cell's own.
float resolveCellSide(TableCellArea* cell, FOTableCell* fo, DRSide side)
{
    const int32_t index = side.getIndex();
    FOTableCell::copyBorderToCellArea(fo, side, cell, index);
    const bool cut = side == DRSide::BEFORE ? !cell->isFirst() : !cell->isLast();
    const FPName width(index == DRSide::BEFORE ? KN_border_before_width : KN_border_after_width);
    if (cut && readLengthConditional(fo->getPropertyValue(width), true).discard)
        cell->getCellBorders().setWidth(index, KvLength(0.0f));
    const float own = orZero(cell->getBorderPlusPadding(side));
    fo->resolveCollapsedBorders(cell);
    cell->writeBordersAsTraits();
    cell->setPosition(DRSide::BEFORE, KvLength(orZero(cell->getBorderPlusPadding(DRSide::BEFORE))));
    return orZero(cell->getBorderPlusPadding(side)) - own;
}

// How far a cell of one row, its content with its border and padding, passes the row's
// height. Measured against the content rather than as a change of border, since a row's height
// may have been taken while a side of a cell was resolved otherwise.
float overRow(const TableRowArea* row, const TableCellArea* cell)
{
    const float needed = orZero(cell->getBorderPlusPadding(DRSide::BEFORE)) + orZero(cell->getContentAmount().getLength()) +
                         orZero(cell->getBorderPlusPadding(DRSide::AFTER));
    return needed - orZero(row->storedBPDimRange().getLength());
}

// The same for a cell spanning rows, against the rows it covers in its fragment: its side may
// be resolved at a cut more than once, and rows the span covers may already hold it.
float overSpan(const TableCellArea* cell)
{
    const TableRowArea* own = kvCast<TableRowArea>(cell->getParentArea());
    if (!own)
        return 0.0f;
    const int32_t lastRow = cell->getTableRowNumber() + cell->getRowspan() - 1;
    const TableRowArea* end = own;
    for (int32_t guard = 0; guard < kMaxTableRowsSpanned; ++guard) {
        const auto* next = kvCast<TableRowArea>(end->getNextSiblingArea());
        if (!next || next->getRowGroupType() != own->getRowGroupType() || next->getTableRowNumber() > lastRow)
            break;
        end = next;
    }
    const float covered = orZero(end->getRowPosition().getLength()) + orZero(end->storedBPDimRange().getLength()) -
                          orZero(own->getRowPosition().getLength());
    // A whole cell keeps its given height.
    float content = orZero(cell->getContentAmount().getLength());
    if (FObject* fo = cell->getGeneratedBy(); fo && cell->hasNodeFlag(Area::kBPDimensionGiven) && cell->isFirst() && cell->isLast()) {
        const DRLengthRange given(fo->getPropertyValue(FPName(KN_block_progression_dimension), cell->getParentArea()));
        const KvLength least = given.getMinimum().isNaN() ? given.getLength() : given.getMinimum();
        content = std::max(content, static_cast<float>(orZero(least)));
    }
    const float needed =
        orZero(cell->getBorderPlusPadding(DRSide::BEFORE)) + content + orZero(cell->getBorderPlusPadding(DRSide::AFTER));
    return needed - covered;
}

// Resolves one side of the row's own cells again; the growth the row needs.
float resolveSide(TableRowArea* row, DRSide side)
{
    float growth = 0.0f;
    for (Area* child = row->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        TableCellArea* cell = kvCast<TableCellArea>(child);
        auto* fo = cell ? kvCast<FOTableCell>(cell->getGeneratedBy()) : nullptr;
        if (!fo)
            continue;
        resolveCellSide(cell, fo, side);
        if (cell->getRowspan() <= 1)
            growth = std::max(growth, overRow(row, cell));
    }
    return growth;
}

// How much the last row grows when the fragment is cut after it (collapsing models): its
// cells' after sides then meet the fragment's edge, whose border may be wider than the one
// they met below.
float growthAtCut(const TableArea* table, const TableRowArea* last)
{
    const FOTable* fo = table->getFOTable();
    if (!last || !last->isBodyRow() || table->isBorderSeparate() || !fo || (fo->hasFooter() && !fo->isOmitFooterAtBreak()))
        return 0.0f;
    float growth = 0.0f;
    for (Area* child = last->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        const TableCellArea* cell = kvCast<TableCellArea>(child);
        auto* cellFO = cell ? kvCast<FOTableCell>(cell->getGeneratedBy()) : nullptr;
        if (!cellFO || cell->getRowspan() > 1 || !cell->isLast())
            continue;
        const float now = orZero(cell->getCellBorders().width[1]) * 0.5f;
        const float atCut = orZero(cellFO->getAfterWidthAtCut(cell, false)) * 0.5f;
        growth = std::max(growth, atCut - now + overRow(last, cell));
    }
    return growth;
}

void growCell(TableCellArea* cell, const DRLengthRange& range)
{
    cell->setBPDimRange(range);
    if (cell->isFinished())
        cell->refinish();
}

void growRow(TableRowArea* row, float growth)
{
    if (growth == 0.0f || row->isHeightFixed(growth))
        return;
    DRLengthRange range = row->storedBPDimRange();
    range += DRLengthRange(KvLength(growth));
    row->setBPDimRange(range);
    for (Area* child = row->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (kvCast<TableCellArea>(child) && child->isFinished())
            child->refinish();
    }
}

// The normal flow the table stands in directly (not inside a cell or a container's flow).
NormalFlowReferenceArea* enclosingNormalFlow(const Area* area)
{
    for (Area* a = area ? area->getParentArea() : nullptr; a; a = a->getParentArea()) {
        if (kvCast<FlowReferenceArea>(a))
            return kvCast<NormalFlowReferenceArea>(a);
    }
    return nullptr;
}

int32_t countFootnotes(const Area* area)
{
    int32_t count = 0;
    for (Area* child = area ? area->getFirstChildArea() : nullptr; child; child = child->getNextSiblingArea())
        count += (kvCast<FootnoteArea>(child) ? 1 : 0) + countFootnotes(child);
    return count;
}

// A break that breakAt (an FO starting in the fragment's last, open cell) asks for at the end
// of that cell's content; auto when none.
KvName cellForcedBreak(const TableArea* table, KvNode* breakAt)
{
    FObject* fo = asFO(breakAt);
    const TableRowArea* last = asRow(table->getLastRowArea());
    Area* cell = last ? last->getLastChildArea() : nullptr;
    if (!fo || hasName(fo, KN_table_row) || !cell || !kvCast<TableCellArea>(cell) || cell->isFinished())
        return KvName(KN_auto);
    AreaCursor c;
    c.initBlock(cell, AreaCursor::Position::AfterEdge);
    // Back to the last finished area; bounded by the cell's areas.
    while (!c.isAreaCursorDone() && c.getArea() != cell && !c.getArea()->isFinished()) {
        if (c.getPosition() == AreaCursor::Position::AfterEdge && c.descend())
            continue;
        c.previous();
    }
    if (!c.isAreaCursorDone() && c.getArea() == cell)
        c = AreaCursor();
    return AreaCursor::getBreakType(c, fo);
}

KvName breakProperty(FObject* fo, KvNameEnum property)
{
    if (!fo)
        return KvName(KN_auto);
    const KvValue v = fo->getPropertyValue(FPName(property));
    return v.isName() ? v.getNameValue() : KvName(KN_auto);
}

} // namespace

// ---- Keeps and breaks --------------------------------------------------------------------------

int32_t TableArea::getKeepTogetherStrength() const
{
    if (isUnbreakable())
        return kKeepAlways;
    return effectiveKeep(getGeneratedBy(), KN_keep_together, this);
}

int32_t TableRowArea::getRowKeepTogetherStrength() const
{
    if (isUnbreakable())
        return kKeepAlways;
    return effectiveKeep(rowObject(this), KN_keep_together, this);
}

int32_t TableArea::getKeepStrengthBeforeRow(const TableRowArea* row, bool omitHeader, bool omitFooter) const
{
    if (!row)
        return kKeepAlways;
    if (row->isFooterRow() && !(omitFooter && isFinished()))
        return kKeepAlways;
    if (row->isHeaderRow() && !omitHeader)
        return kKeepAlways;
    TableRowArea* previous = asRow(row->getPreviousSiblingArea());
    if (!previous)
        return kKeepAlways;
    if (!previous->isBodyRow()) {
        if (!omitHeader)
            return kKeepAlways;
        while (previous && previous->isFooterRow())
            previous = asRow(previous->getPreviousSiblingArea());
        if (!previous)
            return kKeepAlways;
    }
    // A cell spanning into the row from above must be cut at the row's top.
    if (row->hasCellSpanningFromAbove() &&
        !const_cast<TableRowArea*>(row)->canBreakInside(nullptr, /*atBeforeEdge=*/true, kKeepAlways, false))
        return kKeepAlways;

    int32_t strength = kKeepAuto;
    // The keep-together of what holds both rows: their group, or the table for rows of two
    // groups.
    FObject* group = groupOf(row);
    FObject* previousObject = rowObject(previous);
    FObject* common = nullptr;
    if (previousObject == group || (previousObject && previousObject->getParentFO() == group))
        common = group;
    else if (group && previousObject && previousObject->getParentFO() &&
             previousObject->getParentFO()->getParentFO() == group->getParentFO())
        common = group->getParentFO();
    if (common)
        strength = std::max(strength, effectiveKeep(common, KN_keep_together, this));
    strength = std::max(strength, effectiveKeep(getGeneratedBy(), KN_keep_together, this));

    // Rows of cells placed directly in a group have no keep-with values of their own.
    FObject* own = rowObject(row);
    if (hasName(own, KN_table_row)) {
        strength = std::max(strength, effectiveKeep(own, KN_keep_with_previous, row));
        if (strength == kKeepAlways)
            return kKeepAlways;
        if (hasName(previousObject, KN_table_row))
            strength = std::max(strength, effectiveKeep(previousObject, KN_keep_with_next, previous));
    }
    return strength;
}

KvName TableArea::getBreakTypeBeforeRow(FObject* row)
{
    if (!hasName(row, KN_table_row))
        return KvName(KN_auto);
    FObject* previous = row->getPreviousSiblingFO();
    while (previous && !hasName(previous, KN_table_row))
        previous = previous->getPreviousSiblingFO();
    if (!previous) {
        FObject* group = row->getParentFO();
        FObject* before = group ? group->getPreviousSiblingFO() : nullptr;
        if (hasName(before, KN_table_body)) {
            FObject* last = asFO(before->getLastChild());
            if (hasName(last, KN_table_row))
                previous = last;
        }
    }
    const KvName after = breakProperty(previous, KN_break_after);
    const KvName before = breakProperty(row, KN_break_before);
    if (before == KN_auto)
        return after;
    if (after == KN_auto || after == KN_column || before == KN_even_page || before == KN_odd_page)
        return before;
    return after;
}

bool TableArea::hasBreakOpportunity() const
{
    if (getKeepTogetherStrength() == kKeepAlways)
        return false;
    const FOTable* table = getFOTable();
    if (!table)
        return false;
    const bool omitHeader = table->isOmitHeaderAtBreak();
    const bool omitFooter = table->isOmitFooterAtBreak();
    const TableRowArea* row = asRow(getLastRowArea());
    // From the last row in display order.
    if (row && row->isFooterRow()) {
        for (Area* a = getFirstRowArea(); a; a = a->getNextSiblingArea()) {
            if (const TableRowArea* r = asRow(a); r && r->isBodyRow())
                row = r;
        }
    }
    // Bounded by the rows: display order visits each row once.
    int32_t guard = static_cast<int32_t>(getChildCount()) + 1;
    for (; row && guard > 0; --guard, row = row->getPreviousRowInDisplayOrder()) {
        if ((row->isFooterRow() && !omitFooter) || (row->isHeaderRow() && !omitHeader))
            continue;
        if (getKeepStrengthBeforeRow(row, omitHeader, omitFooter) != kKeepAlways)
            return true;
    }
    return false;
}

bool TableArea::hasForcedRowBreak() const
{
    const FOTable* table = getFOTable();
    if (!table || getKeepTogetherStrength() == kKeepAlways)
        return false;
    const Area* firstBody = getFirstBodyRowArea();
    for (Area* a = getFirstRowArea(); a; a = a->getNextSiblingArea()) {
        const TableRowArea* r = asRow(a);
        if (r && r->isBodyRow() && a != firstBody && getBreakTypeBeforeRow(rowObject(r)) != KvName(KN_auto) &&
            getKeepStrengthBeforeRow(r, table->isOmitHeaderAtBreak(), table->isOmitFooterAtBreak()) != kKeepAlways)
            return true;
    }
    return false;
}

// ---- Finding the break row ---------------------------------------------------------------------

bool TableArea::isWalkInHeaderOrFooter() const
{
    const FOTable* table = getFOTable();
    const FContext* ctx = table ? table->getFContext() : nullptr;
    for (const Area* a = ctx ? ctx->getCurrentArea() : nullptr; a; a = a->getParentArea()) {
        if (a->getParentArea() == this) {
            const TableRowArea* row = asRow(const_cast<Area*>(a));
            return row && !row->isBodyRow();
        }
    }
    return false;
}

Area* TableArea::findBreakRow(KvNode* breakAt, KvName& breakType, bool force, bool modeFlag, int32_t keepLimit)
{
    breakType = KvName(KN_auto);
    FOTable* table = getFOTable();
    // A break asked inside the open last cell splits even a table kept together.
    const bool cellForced = cellForcedBreak(this, breakAt) != KvName(KN_auto);
    if (!table || (!cellForced && getKeepTogetherStrength() == kKeepAlways))
        return nullptr;
    const bool omitFooter = table->isOmitFooterAtBreak() && getFirstFooterRowArea();
    float avail = orZero(getAmountLimit(this));
    if (avail <= KvLength::kTolerance && keepLimit != kKeepAlways)
        return nullptr;
    if (omitFooter && !isFooterLast() && isFinished())
        layoutRowGroups(true, false);
    else if (!cellForced && !isFirst() && !isFinished() && avail < orZero(getFooterRowsExtent().getLength()))
        return nullptr;
    // A header or footer retrieving table markers is formatted for the fragment as it breaks,
    // unless the walk is inside one of them.
    if (table->hasRetrievedTableMarkers() && !isWalkInHeaderOrFooter()) {
        m_headerFooterFormattedAtBreak = true;
        table->formatTableHeaderFooter(this);
    }
    layoutRowGroups(omitFooter && !modeFlag, false);

    // Footnotes and floats are fitted again against each row; room they give back restarts
    // the search, a bounded number of times.
    NormalFlowReferenceArea* flow = enclosingNormalFlow(this);
    FOPageSequence* sequence = flow ? kvCast<FOPageSequence>(table->getFOPageSequence()) : nullptr;
    const bool alwaysFootnoteBefore = flow && flow->findAlwaysFootnote();
    int32_t restartsLeft = -1;
    for (;;) {
        bool restart = false;
        Area* found = scanForBreakRow(breakAt, breakType, force, modeFlag, keepLimit, avail, [&](Area* row) {
            if (!sequence || !sequence->fitFloatsAndFootnotes(flow, row, false, modeFlag, false))
                return false;
            const float now = orZero(getAmountLimit(this));
            const bool grew = now > avail + KvLength::kTolerance && !alwaysFootnoteBefore && !flow->findAlwaysFootnote();
            avail = now;
            if (!grew)
                return false;
            if (restartsLeft < 0)
                restartsLeft = countFootnotes(getContainingPage()) + 1;
            if (restartsLeft == 0)
                return false;
            --restartsLeft;
            restart = true;
            return true;
        });
        if (!restart)
            return found;
    }
}

Area* TableArea::scanForBreakRow(KvNode* breakAt, KvName& breakType, bool force, bool modeFlag, int32_t keepLimit,
                                 float avail, const std::function<bool(Area*)>& refit)
{
    breakType = KvName(KN_auto);
    FOTable* table = getFOTable();
    const bool omitHeader = table->isOmitHeaderAtBreak();
    const bool omitFooter = table->isOmitFooterAtBreak() && getFirstFooterRowArea();
    const DRLengthRange content = getContentAmount();
    const KvName cellForced = cellForcedBreak(this, breakAt);
    const bool fits = orZero(content.getLength()) <= avail;
    if (fits && !force && cellForced == KvName(KN_auto)) {
        // Content that fits still breaks where a row asks for a page or column break.
        bool forced = false;
        for (Area* a = getFirstBodyRowArea(); a && !forced; a = a->getNextSiblingArea()) {
            const TableRowArea* r = asRow(a);
            forced = r && r->isBodyRow() && a != getFirstBodyRowArea() &&
                     getBreakTypeBeforeRow(rowObject(r)) != KvName(KN_auto);
        }
        if (!forced)
            return nullptr;
    }

    // A fragment that could not be broken to fit goes on from its last rows.
    TableRowArea* start = asRow(getFirstRowArea());
    if (isOverflowed() && !isFinished()) {
        start = asRow(getLastRowArea());
        while (start && getKeepStrengthBeforeRow(start, omitHeader, omitFooter) >= kKeepUnbreakablePair &&
               asRow(start->getPreviousSiblingArea()))
            start = asRow(start->getPreviousSiblingArea());
    }

    // A footnote kept with its citation that had to move on: the citation moves with it.
    FlowReferenceArea* flow = nullptr;
    for (Area* a = getParentArea(); a && !flow; a = a->getParentArea())
        flow = kvCast<FlowReferenceArea>(a);
    TableRowArea* candidate = nullptr;
    DRLengthRange candidatePosition;
    bool forcedCandidate = false;
    int32_t threshold = keepLimit;
    const Area* firstBody = getFirstBodyRowArea();
    const TableRowArea* lastRow = asRow(getLastRowArea());
    auto becomeCandidate = [&](TableRowArea* row, int32_t k) {
        candidate = row;
        candidatePosition = row->getRowPosition();
        threshold = k;
    };
    for (TableRowArea* row = start; row; row = asRow(row->getNextSiblingArea())) {
        if ((row->isHeaderRow() && !omitHeader) || (row->isFooterRow() && !omitFooter))
            continue;
        if (refit(row))
            return nullptr;
        const DRLengthRange& position = row->getRowPosition();
        const int32_t k = getKeepStrengthBeforeRow(row, omitHeader, omitFooter);
        // A cut before the row grows the one above it by the border the cut gives it.
        const float top = orZero(position.getLength()) + growthAtCut(this, asRow(row->getPreviousSiblingArea()));
        if (orZero(position.getMinimum()) != 0.0f && top > avail) {
            // The row starts beyond the room: the best place found so far, else a break the
            // keeps only allow as a last resort.
            if (candidate)
                return candidate;
            if (keepLimit == kKeepAlways && k != kKeepAlways) {
                becomeCandidate(row, k);
                forcedCandidate = true;
            }
        }
        if (top <= avail) {
            // A row forced onto a new column or page.
            if (row->isBodyRow() && row != firstBody && k != kKeepAlways) {
                const KvName forced = getBreakTypeBeforeRow(rowObject(row));
                if (forced != KvName(KN_auto)) {
                    breakType = forced;
                    return row;
                }
            }
            if (k < kKeepUnbreakablePair && k <= threshold) {
                Area* always = flow ? flow->findAlwaysFootnote() : nullptr;
                if (always && candidate && !always->isPrecedingOf(candidate) && always->isPrecedingOf(row))
                    return candidate;
                if (candidate && avail < orZero(position.getOptimum())) {
                    // Both places pass the room in part: the one nearer to it.
                    return candidatePosition.getDeviation(KvLength(avail)) <= -position.getDeviation(KvLength(avail))
                               ? candidate
                               : row;
                }
                becomeCandidate(row, k);
            }
        }
        if (!(orZero(position.getOptimum()) < avail) && threshold < kKeepAlways)
            continue;
        const TableRowArea* next = asRow(row->getNextSiblingArea());
        const float end = next ? orZero(next->getRowPosition().getOptimum()) : orZero(content.getOptimum());
        if (!(end > avail) && !(force && fits && row == lastRow))
            continue;
        // Rows that pass the room are split, from this one back to the candidate.
        for (TableRowArea* tried = row; tried && tried != candidate && (candidate || !isOverflowed());
             tried = asRow(tried->getPreviousSiblingArea())) {
            const bool eligible = tried->isBodyRow() || (tried->isHeaderRow() && omitHeader) ||
                                  (tried->isFooterRow() && omitFooter);
            const int32_t keep = tried->getRowKeepTogetherStrength();
            if (!eligible || keep == kKeepAlways || keep > threshold)
                continue;
            if (tried->getNextContinued())
                return nullptr;
            if (KvPtr<Area> split = tried->splitRow(tried == lastRow ? breakAt : nullptr, threshold, /*trial=*/true, modeFlag))
                return split.get();
        }
    }
    if (cellForced != KvName(KN_auto)) {
        // The break asked inside the last cell splits the last row there.
        TableRowArea* last = asRow(getLastRowArea());
        if (last && last->getNextContinued())
            return nullptr;
        if (KvPtr<Area> split = last ? last->splitRow(breakAt, kKeepAlways, /*trial=*/false, modeFlag) : KvPtr<Area>()) {
            const auto* cell = kvCast<FlowReferenceArea>(split->getLastChildArea());
            const KvName recorded = cell ? cell->getContentBreakType() : KvName(KN_auto);
            breakType = recorded != KvName(KN_auto) ? recorded : cellForced;
            return split.get();
        }
        // In the table's first body row the break belongs before the table: the viewport
        // takes it (read by the viewport's split).
        if (last && last == firstBody && isFirst()) {
            setBreakType(cellForced);
            return nullptr;
        }
    }
    // A break asked before anything of its cell is laid out breaks before a row instead.
    if (fits && !force && cellForced == KvName(KN_auto))
        return nullptr;
    if (cellForced != KvName(KN_auto) && candidate && !forcedCandidate) {
        // Not after the header alone: that break belongs before the table.
        if (candidate == firstBody)
            return nullptr;
        breakType = cellForced;
    }
    if (forcedCandidate || (!candidate && orZero(content.getLength()) > avail)) {
        if (keepLimit != kKeepAlways)
            return nullptr;
        setOverflowed(true);
    }
    return candidate;
}

// ---- The cut -----------------------------------------------------------------------------------

KvPtr<Area> TableArea::createContinuation(Area* breakRow)
{
    FOTable* table = getFOTable();
    if (!table)
        return KvPtr<Area>();
    const bool omitHeader = table->isOmitHeaderAtBreak();
    const bool omitFooter = table->isOmitFooterAtBreak();
    TableRowArea* cut = asRow(breakRow);
    if (table->hasFooter() && !(cut && cut->isFooterRow()))
        layoutRowGroups(false, false);

    KvPtr<Area> created = splitArea(breakRow);
    TableArea* next = created ? kvCast<TableArea>(created.get()) : nullptr;
    if (!next)
        return KvPtr<Area>();
    next->m_fragmentNumber = m_fragmentNumber + 1;
    setBPDimRange(DRLengthRange(KvLength::autoLength()));
    next->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    for (size_t i = 1; i < 4; ++i)
        next->m_borderOverridden[i] = m_borderOverridden[i];

    // A table border discarded at breaks leaves the cut edges to the cells.
    if (!isBorderSeparate()) {
        const LengthConditional before = readLengthConditional(table->getPropertyValue(FPName(KN_border_before_width)), true);
        const LengthConditional after = readLengthConditional(table->getPropertyValue(FPName(KN_border_after_width)), true);
        if ((omitHeader || !table->hasHeader()) && (before.discard || orZero(before.length).isZero()))
            next->m_borderOverridden[0] = 1;
        if ((omitFooter || !table->hasFooter()) && (after.discard || orZero(after.length).isZero()))
            m_borderOverridden[1] = 1;
    }

    continueCellsAcrossCut(next, asRow(breakRow));
    // Markers of the rows that moved now count in the new fragment: the header and footer
    // retrieve from the fragment they stand in.
    if (table->holdsMarkers())
        FOMarker::updateMarkerSpans(next, /*recurse=*/true, 0);

    FObject* footer = nullptr;
    if (table->hasFooter() && !omitFooter) {
        footer = table->getTableFooter();
    } else if (table->hasFooter()) {
        // A footer shown only at the end goes on with the rows.
        Area* firstNext = next->getFirstRowArea();
        const TableRowArea* firstRow = asRow(firstNext);
        if (next->getFirstBodyRowArea() || !next->getFirstFooterRowArea()) {
            for (Area* row = getFirstFooterRowArea(); row && asRow(row) && asRow(row)->isFooterRow();) {
                Area* after = row->getNextSiblingArea();
                next->insertBefore(row, firstRow ? firstNext : nullptr);
                row = after;
            }
        }
    }
    FObject* header = nullptr;
    if (table->hasHeader() && !omitHeader)
        header = table->getTableHeader();
    if (header || footer)
        repeatHeaderFooterRows(next, header, footer);
    else
        next->layoutRowGroups(true, false);
    next->resolveCollapsedBordersAtBreak(this);
    return created;
}

void TableArea::continueCellsAcrossCut(TableArea* next, TableRowArea* cut)
{
    TableRowArea* last = asRow(getLastRowArea());
    if (!last || !last->isBodyRow() || last->getNextContinued() || !last->hasCellSpanningBelow())
        return;
    const int32_t columns = getTableColumnCount();
    const int32_t rowNumber = last->getTableRowNumber();
    std::vector<TableCellArea*> cells;
    float excess = 0.0f;
    for (int32_t column = 1; column <= columns; ++column) {
        TableCellArea* cell = getCellArea(rowNumber, column);
        if (!cell || cell->getTableColumnNumber() != column ||
            cell->getTableRowNumber() + cell->getRowspan() - 1 <= rowNumber || cell->getNextContinued())
            continue;
        const TableRowArea* own = asRow(cell->getParentArea());
        if (!own)
            continue;
        // The cell ends at the cut, less what of its after edge stays there.
        const float h = orZero(last->storedBPDimRange().getLength()) + orZero(last->getRowPosition().getLength()) -
                        orZero(own->getRowPosition().getLength()) - orZero(cell->getBorderPlusPadding(DRSide::BEFORE)) -
                        orZero(cell->getAfterEdgeAtBreak(false));
        cell->setBPDimRange(DRLengthRange(KvLength(std::max(h, 0.0f))));
        KvPtr<Area> rest = cell->splitAtOverflow(nullptr, false, false, false, false, kKeepAlways);
        if (!rest) {
            rest = cell->createContinuation();
            if (rest && cell->isFinished() && !rest->isFinished())
                rest->finish();
        }
        cell->setPosition(DRSide::AFTER, KvLength::autoLength());
        excess = std::max(excess, orZero(cell->getContentAmount().getLength()) - std::max(h, 0.0f));
        cells.push_back(cell);
        if (!rest)
            continue;
        // The rest lands in the first row of the new fragment at its column; with no row there
        // it has nowhere to show.
        if (cut && cut->getParentArea() == next) {
            Area* before = nullptr;
            for (Area* c = cut->getFirstChildArea(); c && !before; c = c->getNextSiblingArea()) {
                const TableCellArea* other = kvCast<TableCellArea>(c);
                if (other && other->getTableColumnNumber() >= column)
                    before = c;
            }
            cut->insertBefore(rest.get(), before);
        } else {
            next->appendChild(rest.get());
            rest->setTrait(FPName(KN_visibility), KvValue(KvName(KN_hidden)));
        }
        rest->setPosition(DRSide::BEFORE, orZero(cell->getBorderPlusPadding(DRSide::BEFORE)));
        rest->setPosition(DRSide::AFTER, KvLength::autoLength());
        rest->setBPDimRange(DRLengthRange(KvLength::autoLength()));
        if (!rest->isFinished())
            rest->finish();
    }
    // Rows of the new fragment take the cells' rest again: the row where it lands and the row
    // where it ends.
    if (cut && cut->getParentArea() == next && !cells.empty()) {
        for (TableRowArea* r = cut; r; r = asRow(r->getNextSiblingArea())) {
            if (!r->isFinished() || r->hasNodeFlag(kBPDimensionGiven))
                continue;
            r->setBPDimRange(DRLengthRange(KvLength::autoLength()));
            r->finish();
        }
    }
    if (excess > KvLength::kTolerance) {
        for (TableCellArea* cell : cells) {
            DRLengthRange range = cell->storedBPDimRange();
            range += DRLengthRange(KvLength(excess));
            cell->setBPDimRange(range);
            if (cell->isFinished())
                cell->refinish();
        }
        DRLengthRange range = last->storedBPDimRange();
        range += DRLengthRange(KvLength(excess));
        last->setBPDimRange(range);
    }
}

bool TableRowArea::isHeightFixed(float growth) const
{
    FObject* fo = getGeneratedBy();
    if (!hasNodeFlag(kBPDimensionGiven) || !fo)
        return false;
    const DRLengthRange given(fo->getPropertyValue(FPName(KN_block_progression_dimension), getParentArea()));
    const KvLength own = storedBPDimRange().getLength();
    if (given.getLength().isNaN() || own.isNaN())
        return false;
    return std::fabs(own - given.getLength()) <= std::fabs(growth) + KvLength::kTolerance;
}

void TableArea::resolveRowAtCut(TableRowArea* row, DRSide side, bool endingInRow)
{
    // The cells that cover the row and start in their column: its own and those spanning
    // into it from above.
    std::vector<TableCellArea*> cells;
    const int32_t columns = getTableColumnCount();
    const int32_t number = row->getTableRowNumber();
    auto endsBelow = [&](const TableCellArea* cell) {
        return endingInRow && cell->getTableRowNumber() + cell->getRowspan() - 1 > number;
    };
    for (int32_t column = 1; column <= columns && number > 0; ++column) {
        TableCellArea* cell = getCellArea(number, column);
        if (cell && cell->getTableColumnNumber() == column && kvCast<TableRowArea>(cell->getParentArea()) &&
            !endsBelow(cell))
            cells.push_back(cell);
    }
    if (cells.empty() && !endingInRow) {
        for (Area* child = row->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            if (TableCellArea* cell = kvCast<TableCellArea>(child))
                cells.push_back(cell);
        }
    }
    float largest = 0.0f;
    for (TableCellArea* cell : cells) {
        auto* fo = kvCast<FOTableCell>(cell->getGeneratedBy());
        if (!fo)
            continue;
        resolveCellSide(cell, fo, side);
        const bool spanning = cell->getRowspan() > 1;
        const float g = spanning ? overSpan(cell) : overRow(row, cell);
        largest = std::max(largest, g);
        // A row held at its given height leaves the growth to the cells that span it.
        // Met by the row below, a cell only takes more room: its row was sized at its end.
        if (spanning && g != 0.0f && !(endingInRow && g < 0.0f) && cell->hasNodeFlag(kBPDimensionGiven) &&
            row->isHeightFixed(largest)) {
            DRLengthRange range = cell->getBPDimRange();
            range += DRLengthRange(KvLength(g));
            growCell(cell, range);
        }
    }
    if (largest == 0.0f || row->isHeightFixed(largest))
        return;
    growRow(row, largest);
    if (side != DRSide::AFTER || largest <= 0.0f)
        return;
    // The cells reach down to the row's new end.
    for (TableCellArea* cell : cells) {
        const TableRowArea* own = kvCast<TableRowArea>(cell->getParentArea());
        DRLengthRange height = row->getRowPosition();
        height += row->storedBPDimRange();
        height -= DRLengthRange(KvLength(orZero(own->getRowPosition().getLength()) +
                                         orZero(cell->getPosition(DRSide::BEFORE)) +
                                         orZero(cell->getBorderPlusPadding(DRSide::AFTER))));
        const KvLength now = cell->storedBPDimRange().getLength();
        if (!height.getLength().isNaN() && (now.isNaN() || height.getLength() > now + KvLength::kTolerance))
            growCell(cell, height);
    }
}

void TableArea::resolveCollapsedBordersAtBreak(TableArea* previous)
{
    if (isBorderSeparate() || !getTableViewportArea())
        return;
    // The continuation's first body row now meets the fragment's before edge (or a header).
    if (TableRowArea* first = asRow(getFirstBodyRowArea()))
        resolveRowAtCut(first, DRSide::BEFORE);
    if (previous) {
        if (TableRowArea* last = asRow(previous->getLastRowArea()))
            previous->resolveRowAtCut(last, DRSide::AFTER);
        // An edge the cells took over carries their border, half of it inside the fragment.
        if (previous->isBorderOverridden(DRSide::AFTER)) {
            const TableRowArea* last = asRow(previous->getLastRowArea());
            const Area* cell = last ? last->getFirstChildArea() : nullptr;
            if (cell && kvCast<TableCellArea>(cell)) {
                const KvLength w = orZero(cell->getBorderWidth(DRSide::AFTER));
                previous->setTrait(FPName(KN_border_after_width), retained(w));
                previous->setTrait(FPName(KN_padding_after), retained(KvLength(-w * 0.5f)));
            }
        }
    }
    if (isBorderOverridden(DRSide::BEFORE)) {
        const TableRowArea* first = asRow(getFirstRowArea());
        if (first && first->isFooterRow())
            first = asRow(getFirstBodyRowArea());
        const Area* cell = first ? first->getFirstChildArea() : nullptr;
        if (cell && kvCast<TableCellArea>(cell)) {
            const KvLength w = orZero(cell->getBorderWidth(DRSide::BEFORE));
            setTrait(FPName(KN_border_before_width), retained(w));
            setTrait(FPName(KN_padding_before), retained(KvLength(-w * 0.5f)));
        }
    }
}

void TableArea::resolveJunctionBorders()
{
    if (isBorderSeparate() || !getTableViewportArea())
        return;
    if (!isFirst()) {
        auto* previous = kvCast<TableArea>(getPreviousContinued());
        resolveCollapsedBordersAtBreak(previous && previous->hasUnfinishedAreas() ? previous : nullptr);
        if (TableRowArea* header = asRow(getFirstHeaderRowArea())) {
            while (TableRowArea* next = asRow(header->getNextSiblingArea())) {
                if (!next->isHeaderRow())
                    break;
                header = next;
            }
            if (TableRowArea* body = asRow(header->getNextSiblingArea()); body && body->isBodyRow()) {
                growRow(header, resolveSide(header, DRSide::AFTER));
                growRow(body, resolveSide(body, DRSide::BEFORE));
            }
        }
    }
    TableRowArea* footer = asRow(getFirstFooterRowArea());
    TableRowArea* last = footer ? asRow(footer->getPreviousSiblingArea()) : nullptr;
    if (last && last->isBodyRow()) {
        growRow(last, resolveSide(last, DRSide::AFTER));
        growRow(footer, resolveSide(footer, DRSide::BEFORE));
    }
}

KvPtr<Area> TableArea::splitAtBreak(KvNode* breakAt, bool force, bool modeFlag, int32_t keepLimit)
{
    if (!getFirstChildArea())
        return KvPtr<Area>();
    const bool wasFinished = isFinished();
    if (TableRowArea* footer = asRow(getFirstFooterRowArea())) {
        // A finished fragment's footer met its last body row; at a cut it meets another row,
        // so the search reserves it as it stood before it met the body.
        if (wasFinished && !isBorderSeparate()) {
            m_footerResolvedAlone = true;
            resolveSide(footer, DRSide::BEFORE);
            // The border may have narrowed: the row takes its cells' height again.
            if (!footer->hasNodeFlag(kBPDimensionGiven)) {
                footer->setBPDimRange(DRLengthRange(KvLength::autoLength()));
                footer->finish();
            }
            m_footerResolvedAlone = false;
        }
        if (isFooterLast() || wasFinished)
            layoutRowGroups(false, false);
    }
    KvName breakType(KN_auto);
    Area* row = findBreakRow(breakAt, breakType, force, modeFlag, keepLimit);
    if (!row) {
        // No break: the header and footer are formatted for the whole fragment again.
        const bool formattedAtBreak = m_headerFooterFormattedAtBreak && m_headerFooterFormattedComplete;
        if (formattedAtBreak) {
            m_headerFooterFormattedAtBreak = false;
            FOMarker::updateMarkerSpans(this, /*recurse=*/true, 0);
        }
        if (wasFinished || formattedAtBreak)
            layoutRowGroups(true, false);
        return KvPtr<Area>();
    }
    KvPtr<Area> created = createContinuation(row);
    TableArea* next = created ? kvCast<TableArea>(created.get()) : nullptr;
    if (!next) {
        if (wasFinished)
            layoutRowGroups(true, false);
        return KvPtr<Area>();
    }
    next->setBreakType(breakType);
    if (wasFinished) {
        if (hasCompleteLastRow())
            layoutRowGroups(true, false);
        setBPDimRange(DRLengthRange(getContentAmount().getLength()));
        refinish();
    } else {
        finish();
    }
    for (Area* a = next->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (kvCast<TableRowArea>(a))
            a->setNodeFlag(kUnbreakable, false);
    }
    next->layoutRowGroups(false, false);
    return created;
}

// ---- Repeated header and footer ------------------------------------------------------------

void TableArea::repeatHeaderFooterRows(Area* next, FObject* header, FObject* footer)
{
    FOTable* table = getFOTable();
    TableArea* fragment = next ? kvCast<TableArea>(next) : nullptr;
    FContext* ctx = table ? table->getFContext() : nullptr;
    if (!table || !fragment || !ctx || ctx->tables.headerFooterRewalk)
        return;
    const bool repeating = table->isRepeatingRows();
    table->setRepeatingRows(true);
    Formatter* formatter = table->getFormatter();
    {
        KvMutex hold(getPendingAreaLock());
        // A trial cut (a row of an outer table tried for splitting) is thrown away: notes
        // filed by its copies would stay behind.
        const bool trial = ctx->isReformatting();
        FContextSaver saver(ctx, true);
        if (auto* saved = static_cast<FContext*>(table->getSavedWalkPosition()))
            ctx->copyPosition(saved);
        ctx->setCurrentArea(fragment);
        ctx->pages.currentFlow = nullptr;
        // Identifiers made in the repeated rows take a suffix of their own, the same in both
        // passes of a two-pass job.
        UnicodeString suffix;
        if (formatter && formatter->getTwoPassState() == 2 && formatter->hasDuplicatedIdSuffix())
            suffix = formatter->refDuplicatedIdSuffix();
        else
            suffix = KvUUID::generate().toString();
        if (formatter && formatter->getTwoPassState() == 1)
            formatter->addDuplicatedIdSuffix(suffix);
        ctx->tables.duplicatedIdSuffix = suffix;
        ctx->tables.repeatCutPage = getPageNumber();
        // Footnotes are repeated only in the last column: a column further on the page has
        const bool lastColumn = getColumnCount() <= 1 || getColumnNumber() == getColumnCount();
        for (FObject* part : {header, footer}) {
            if (!part)
                continue;
            const FPName repeatNotes(part == header ? KN_repeat_table_header : KN_repeat_table_footer);
            ctx->notes.footnotesSuppressed =
                trial || !lastColumn || !part->getPropertyValue(repeatNotes).isTrue();
            ctx->tables.headerFooterRewalk = true;
            ctx->setNextFO(part, FOVisit::kEntering);
            ctx->setCurrentArea(fragment);
            for (int32_t steps = 0; steps < kMaxRepeatSteps; ++steps) {
                FObject* visited = ctx->formatNext(nullptr);
                if (!visited || ctx->hasWalkEnded() || (visited == part && ctx->isLeaving()))
                    break;
            }
        }
        saver.restore(ctx);
    }
    fragment->layoutRowGroups(true, false);
    table->setRepeatingRows(repeating);
}

} // namespace DroEngine
