// Splitting table rows: whether a row may break inside at the room left (every cell split on
// trial), the split of a finished row into fragments that all cells continue, the split of
// the last open cell of a continued row, and the fragments of a split row finished together.
#include <algorithm>
#include <cmath>
#include <vector>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/KeepStrengths.h"
#include "common/KvAssert.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// The trial line lies this far above the deepest content of the row: cells ending above it
// are split without a forced search.
constexpr float kTrialLineDepth = 6.0f;

TableRowArea* asRow(Area* area)
{
    return area ? kvCast<TableRowArea>(area) : nullptr;
}

KvLength orZero(KvLength v) noexcept
{
    return v.isNaN() ? KvLength(0.0f) : v;
}

int32_t effectiveKeepTogether(FObject* fo, const Area* area)
{
    if (!fo)
        return kKeepAuto;
    const KeepStrengths k = parseKeepValue(fo->getPropertyValue(FPName(KN_keep_together)));
    if (k.withinPage > k.withinColumn && area && area->isLastPageColumn())
        return k.withinPage;
    return k.withinColumn;
}

// The distance from the top of the row where the cell starts down to the top of row.
float distanceFromStartRow(const TableCellArea* cell, const TableRowArea* row)
{
    const TableRowArea* start = asRow(cell->getParentArea());
    if (!start || start == row)
        return 0.0f;
    return orZero(row->getRowPosition().getLength()) - orZero(start->getRowPosition().getLength());
}

// The cell area covering (row, column): a child of the row in that column, else the cell
// spanning into it.
TableCellArea* coveringCell(const TableRowArea* row, int32_t column)
{
    if (TableCellArea* own = row->getCellArea(column))
        return own;
    const TableArea* table = row->getTableArea();
    return table ? table->getCellArea(row->getTableRowNumber(), column) : nullptr;
}

void detach(Area* area)
{
    if (KvNode* parent = area ? area->getParentNode() : nullptr)
        parent->removeChild(area);
}

// The cell's edges around a cut: the part that stays ends at its after border and padding,
// the continuation starts below its before border and padding.
void placeAtCut(TableCellArea* cell, Area* continuation)
{
    if (cell->getRowspan() <= 1)
        cell->setPosition(DRSide::AFTER, orZero(cell->getBorderPlusPadding(DRSide::AFTER)));
    if (continuation) {
        continuation->setPosition(DRSide::BEFORE, orZero(cell->getBorderPlusPadding(DRSide::BEFORE)));
        continuation->setPosition(DRSide::AFTER, KvLength::autoLength());
        // The copy took the height the cell had in the whole row.
        continuation->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    }
}

// Inserts the cell into row in front of its first cell of a column after column.
void insertInColumnOrder(TableRowArea* row, Area* cell, int32_t column)
{
    Area* before = nullptr;
    for (Area* child = row->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        const TableCellArea* other = kvCast<TableCellArea>(child);
        if (other && other->getTableColumnNumber() > column) {
            before = child;
            break;
        }
    }
    row->insertBefore(cell, before);
}

// Carries what passes the cell's room, or an empty continuation, into the row's next part,
// in column order; the continuation of a finished cell is finished too. Null when none is made.
KvPtr<Area> carryIntoPart(TableCellArea* cell, TableRowArea* next, int32_t column)
{
    KvPtr<Area> rest = cell->splitAtOverflow(nullptr, false, false, false, false, kKeepAlways);
    if (!rest)
        rest = cell->createContinuation();
    if (!rest)
        return rest;
    placeAtCut(cell, rest.get());
    insertInColumnOrder(next, rest.get(), column);
    if (cell->isFinished() && !rest->isFinished())
        rest->finish();
    return rest;
}

// The last open cell of the row: the last child cell, back over finished cells to the last
// unfinished one (the last child cell when all are finished).
TableCellArea* lastOpenCell(const TableRowArea* row)
{
    TableCellArea* last = nullptr;
    for (Area* child = row->getLastChildArea(); child; child = child->getPreviousSiblingArea()) {
        TableCellArea* cell = kvCast<TableCellArea>(child);
        if (!cell)
            continue;
        if (!last)
            last = cell;
        if (!cell->isFinished())
            return cell;
    }
    return last;
}

// A part of a split row is as high as what it holds, and at least a given height.
float partHeight(TableRowArea* part)
{
    float height = orZero(part->getContentAmount().getLength());
    if (part->hasNodeFlag(Area::kBPDimensionGiven) && part->getGeneratedBy()) {
        const DRLengthRange given(
            part->getGeneratedBy()->getPropertyValue(FPName(KN_block_progression_dimension), part->getParentArea()));
        const KvLength least = given.getMinimum().isNaN() ? given.getLength() : given.getMinimum();
        height = std::max(height, static_cast<float>(orZero(least)));
    }
    return height;
}

// A finished part whose cells changed takes its height again, and its fragment with it. A
// split part keeps a height set from outside its finishing: it is set here, as its page may
// be handed out before the row's last part ends.
void takeHeightAgain(TableRowArea* row)
{
    if (!row->isFinished())
        return;
    const float before = orZero(row->storedBPDimRange().getLength());
    if (row->isSplit())
        row->setBPDimRange(DRLengthRange(KvLength(partHeight(row))));
    else if (!row->hasNodeFlag(Area::kBPDimensionGiven))
        row->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    row->refinish();
    TableArea* table = row->getTableArea();
    Area* viewport = table ? table->getTableViewportArea() : nullptr;
    if (std::fabs(orZero(row->storedBPDimRange().getLength()) - before) > KvLength::kTolerance && viewport &&
        table->isFinished()) {
        table->layoutRowGroups(true, false);
        table->setBPDimRange(DRLengthRange(table->getContentAmount().getLength()));
        table->refinish();
        viewport->refinish();
    }
}

FObject* asFO(KvNode* node)
{
    return node ? kvCast<FObject>(node) : nullptr;
}

} // namespace

namespace {

// The cell of the grid starting at (row, column) that has no area yet is formatted into the
// row on trial, up to a little past its room; the open FOs are then aborted. Null when the
// grid holds no such cell.
KvPtr<Area> formatCellOnTrial(TableRowArea* row, FOTable* table, int32_t column, FContext* ctx)
{
    // A cell is created in its row's first part: only that part can hold the trial.
    if (row->getPreviousContinued())
        return KvPtr<Area>();
    const int32_t number = row->getTableRowNumber();
    FOTableCell* cellFO = table->getCell(number, column);
    if (!cellFO || cellFO->getTableRowNumber() != number || cellFO->getTableColumnNumber() != column)
        return KvPtr<Area>();
    ctx->setCurrentArea(row);
    ctx->setCurrentLineArea(nullptr);
    ctx->setNextFO(cellFO, FOVisit::kEntering);
    KvPtr<Area> cell;
    float limit = 0.0f;
    bool open = false;
    for (int64_t steps = 0; steps < kMaxTrialCellSteps; ++steps) {
        FObject* visited = ctx->formatNext(nullptr);
        if (!visited || ctx->hasWalkEnded())
            break;
        if (!cell) {
            cell = KvPtr<Area>(row->getCellArea(column));
            if (cell) {
                const bool fixed = row->hasNodeFlag(Area::kBPDimensionGiven) || cell->hasNodeFlag(Area::kBPDimensionGiven);
                limit = float(orZero(cell->getAmountLimit(cell.get()))) + 10.0f * KvLength::kTolerance +
                        (fixed ? 0.0f : float(orZero(row->getRowPosition().getLength())));
            }
        }
        open = !(visited == cellFO && ctx->isLeaving());
        if (!open || (cell && orZero(cell->getContentAmount().getLength()) > limit))
            break;
    }
    if (open) {
        if (ctx->getCurrentLineArea())
            ctx->endLine();
        FObject* current = ctx->getCurrentFO();
        if (current && ctx->isLeaving())
            current = current->getParentFO();
        // From the innermost open FO up to the cell; bounded by the nesting depth.
        for (FObject* fo = current; fo; fo = fo->getParentFO()) {
            KvPtr<FObject> hold(fo);
            fo->abortFormatting();
            if (fo == cellFO)
                break;
        }
    }
    // No page is made while re-formatting: the cell's chain lies in the row.
    for (Area* next = cell ? cell->getNextContinued() : nullptr; next;) {
        Area* after = next->getNextContinued();
        if (next->getParentArea() != row)
            ctx->removeArea(next);
        next = after;
    }
    ctx->setCurrentArea(row);
    ctx->setCurrentLineArea(nullptr);
    return cell;
}

} // namespace

bool TableRowArea::canBreakInside(const Area* skipped, bool atBeforeEdge, int32_t threshold, bool modeFlag)
{
    if (!atBeforeEdge && isUnbreakable())
        return false;
    if (getNextContinued())
        return true;
    TableArea* table = getTableArea();
    FOTable* fo = table ? table->getFOTable() : nullptr;
    if (!fo)
        return false;
    // The trials split copies of the cells; the walk must not see them as new content.
    FContext* ctx = fo->getFContext();
    FContextSaver saver;
    if (ctx) {
        saver.saveAndReset(ctx, /*nested=*/true);
        ctx->setReformatting(true);
    }
    bool overflow = false;
    bool answer = true;
    const int32_t columns = table->getTableColumnCount();
    for (int32_t column = 1; column <= columns && answer; ++column) {
        TableCellArea* cell = coveringCell(this, column);
        // A cell still to come is formatted into the row on trial; it is tried as it is.
        KvPtr<Area> formatted;
        if (!cell && !atBeforeEdge && ctx) {
            formatted = formatCellOnTrial(this, fo, column, ctx);
            cell = formatted ? kvCast<TableCellArea>(formatted.get()) : nullptr;
        }
        auto dropFormatted = [&]() {
            if (formatted && formatted->getParentNode())
                ctx->removeArea(formatted.get());
        };
        if (!cell || cell->getTableColumnNumber() != column) {
            dropFormatted();
            continue;
        }
        const bool startsHere = cell->getParentArea() == this;
        const int32_t keep = effectiveKeepTogether(cell->getGeneratedBy(), this);
        if (keep == kKeepAlways) {
            if (!(atBeforeEdge && startsHere)) {
                dropFormatted();
                answer = false;
                break;
            }
        } else if (!atBeforeEdge && cell->hasNodeFlag(kBPDimensionGiven)) {
            const KvLength content = orZero(cell->getContentAmount().getLength());
            if (content > 0.0f && content <= orZero(cell->storedBPDimRange().getLength())) {
                dropFormatted();
                answer = false;
                break;
            }
        }
        const int32_t cellThreshold = std::max(threshold, keep);
        if (cell == skipped)
            continue;
        if (atBeforeEdge) {
            // Only a cell spanning in from above is cut at the row's top, and only when its
            // content reaches down to it.
            if (startsHere)
                continue;
            if (distanceFromStartRow(cell, this) + KvLength::kTolerance > orZero(cell->getContentAmount().getLength()))
                continue;
        } else if (cell->getNextContinued()) {
            overflow = false;
            break;
        }
        KvPtr<Area> copy = formatted ? formatted : cell->clone(/*deep=*/true);
        TableCellArea* trial = copy ? kvCast<TableCellArea>(copy.get()) : nullptr;
        if (!trial)
            continue;
        if (!formatted)
            appendChild(trial);
        trial->setBPDimRange(DRLengthRange(orZero(trial->getAmountLimit(trial))));
        const KvLength limit = orZero(trial->getAmountLimit(trial));
        auto dropTrial = [&](Area* area) {
            if (formatted && area && area->getParentNode())
                ctx->removeArea(area);
            else
                detach(area);
        };
        if (modeFlag && !trial->hasBreakOpportunity()) {
            // Balancing counts only cells with a place to break below their top.
            dropTrial(trial);
            continue;
        }
        KvPtr<Area> rest = trial->splitAtOverflow(nullptr, /*forceBreak=*/false, /*noColumnChecks=*/false, modeFlag,
                                                  /*noAllowance=*/true, cellThreshold);
        // A split that keeps nothing here does not break the cell within the room.
        const bool cellOverflows = rest ? !trial->getFirstChildArea()
                                        : orZero(trial->getContentAmount().getLength()) > limit + KvLength::kTolerance;
        dropTrial(rest.get());
        dropTrial(trial);
        if (!cellOverflows)
            continue;
        if (threshold != kKeepAlways) {
            answer = false;
            break;
        }
        overflow = true;
    }
    if (ctx)
        saver.restore(ctx);
    if (!answer)
        return false;
    if (overflow) {
        if (!atBeforeEdge && threshold == kKeepAlways)
            setNodeFlag(kUnbreakable, true);
        return false;
    }
    setNodeFlag(kUnbreakable, false);
    return true;
}

KvPtr<Area> TableRowArea::splitRow(KvNode* breakAt, int32_t threshold, bool trial, bool modeFlag)
{
    TableArea* table = getTableArea();
    if (!getFirstChildArea() || !table)
        return KvPtr<Area>();
    KvPtr<Area> existing(getNextContinued());
    const int32_t limit = existing ? kKeepAlways : threshold;
    KvPtr<Area> created;
    auto continuationRow = [&]() -> TableRowArea* {
        if (existing)
            return asRow(existing.get());
        if (!created)
            created = splitArea(nullptr);
        return asRow(created.get());
    };
    FObject* breakFO = asFO(breakAt);
    std::vector<TableCellArea*> splitCells;

    if (!isFinished() || existing) {
        TableCellArea* cell = lastOpenCell(this);
        if (!cell || !canBreakInside(cell, false, limit, modeFlag))
            return KvPtr<Area>();
        const bool wasFinished = cell->isFinished();
        KvPtr<Area> rest = cell->splitAtOverflow(wasFinished ? nullptr : breakFO, /*forceBreak=*/true, false, modeFlag,
                                                 /*noAllowance=*/false, limit);
        if (rest) {
            placeAtCut(cell, rest.get());
            if (TableRowArea* next = continuationRow()) {
                next->appendChild(rest.get());
                if (wasFinished && !rest->isFinished())
                    rest->finish();
            }
            splitCells.push_back(cell);
        }
    } else {
        if (!canBreakInside(nullptr, false, limit, modeFlag))
            return KvPtr<Area>();
        const int32_t columns = table->getTableColumnCount();
        // Cells whose content ends near the deepest content of the row get a forced search.
        float trialLine = 0.0f;
        if (trial) {
            float deepest = 0.0f;
            for (int32_t column = 1; column <= columns; ++column) {
                const TableCellArea* cell = coveringCell(this, column);
                if (cell && cell->getTableColumnNumber() == column)
                    deepest = std::max(deepest, orZero(cell->getContentAmount().getLength()) +
                                                    orZero(cell->getPosition(DRSide::BEFORE)) -
                                                    distanceFromStartRow(cell, this));
            }
            trialLine = deepest - kTrialLineDepth;
        }
        for (int32_t column = 1; column <= columns; ++column) {
            TableCellArea* cell = coveringCell(this, column);
            if (!cell || cell->getTableColumnNumber() != column || cell->getNextContinued())
                continue;
            const float end = orZero(cell->getContentAmount().getLength()) + orZero(cell->getPosition(DRSide::BEFORE)) -
                              distanceFromStartRow(cell, this);
            KvPtr<Area> rest = cell->splitAtOverflow(nullptr, /*forceBreak=*/trial && end >= trialLine, false, modeFlag,
                                                     /*noAllowance=*/false, limit);
            if (!rest)
                continue;
            placeAtCut(cell, rest.get());
            TableRowArea* next = continuationRow();
            if (!next) {
                cell->unsplitArea();
                continue;
            }
            insertInColumnOrder(next, rest.get(), column);
            if (!rest->isFinished())
                rest->finish();
            splitCells.push_back(cell);
        }
    }
    if (existing || splitCells.empty())
        return KvPtr<Area>();
    TableRowArea* next = asRow(created.get());
    DR_ASSERT(next, "a row whose cells were split has a continuation row");

    // Every other cell covering the row goes on in the continuation, empty where nothing
    // overflowed.
    const int32_t columns = table->getTableColumnCount();
    for (int32_t column = 1; column <= columns; ++column) {
        TableCellArea* cell = coveringCell(this, column);
        if (!cell || cell->getTableColumnNumber() != column || cell->getNextContinued())
            continue;
        carryIntoPart(cell, next, column);
    }

    m_isSplit = true;
    if (!hasNodeFlag(kBPDimensionGiven))
        setBPDimRange(DRLengthRange(KvLength::autoLength()));
    next->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    next->setSplit(false);
    if (!isFinished()) {
        finish();
        next->begin();
    } else {
        refinish();
        next->begin();
        next->finish();
    }
    return created;
}

bool TableRowArea::splitLastCell(KvNode* breakAt)
{
    TableRowArea* next = asRow(getNextContinued());
    if (!next || !getFirstChildArea())
        return false;
    TableCellArea* cell = nullptr;
    for (Area* child = getLastChildArea(); child && !cell; child = child->getPreviousSiblingArea()) {
        TableCellArea* c = kvCast<TableCellArea>(child);
        if (c && !c->isFinished())
            cell = c;
    }
    if (!cell || cell->getRowspan() > 1 || !canBreakInside(cell, false, kKeepAlways, false))
        return false;
    KvPtr<Area> rest = cell->splitAtOverflow(asFO(breakAt), false, false, false, false, kKeepAlways);
    placeAtCut(cell, rest.get());
    if (!rest)
        return false;
    next->appendChild(rest.get());
    // Line numbers run per flow: the part that stays numbers its lines again.
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(rest.get()); flow && flow->getParentArea() != this)
        cell->remakeLineNumberAreas();
    return true;
}

TableRowArea* TableRowArea::continueCellInLaterParts(TableCellArea* cell)
{
    TableRowArea* last = this;
    if (!cell || cell->getParentArea() != this)
        return last;
    // One part per table fragment; bounded by the fragments.
    for (TableRowArea* next = asRow(getNextContinued()); next; next = asRow(next->getNextContinued())) {
        KvPtr<Area> rest = carryIntoPart(cell, next, cell->getTableColumnNumber());
        auto* restCell = kvCast<TableCellArea>(rest.get());
        if (!restCell)
            break;
        cell = restCell;
        last = next;
    }
    takeHeightAgain(this);
    return last;
}

TableRowArea* TableRowArea::continueCellAtBreak(TableCellArea* cell, FObject* breakAt)
{
    if (!getNextContinued() || !cell || cell->getParentArea() != this || cell->isFinished() || cell->getRowspan() > 1)
        return nullptr;
    // What passes a part's room goes on in the next part first; the break is made where the
    // rest fits. One split per part: bounded by the fragments.
    TableRowArea* part = this;
    TableRowArea* reached = nullptr;
    for (TableRowArea* next = asRow(getNextContinued()); next; next = asRow(next->getNextContinued())) {
        KvPtr<Area> rest = cell->splitAtOverflow(breakAt, /*forceBreak=*/true, false, false, false, kKeepAlways);
        auto* restCell = kvCast<TableCellArea>(rest.get());
        if (!restCell)
            break;
        placeAtCut(cell, rest.get());
        insertInColumnOrder(next, rest.get(), cell->getTableColumnNumber());
        takeHeightAgain(part);
        reached = next;
        if (!rest->getFirstChildArea())
            break;
        cell = restCell;
        part = next;
    }
    return reached;
}

void TableRowArea::finishSplitFragments()
{
    // From the earliest fragment marked split to this, the last one.
    TableRowArea* first = this;
    for (TableRowArea* p = asRow(getPreviousContinued()); p && p->isSplit(); p = asRow(p->getPreviousContinued()))
        first = p;
    if (first == this)
        return;
    // A split row's chain has one fragment per table fragment; bounded by the rows placed.
    for (TableRowArea* f = first; f; f = f == this ? nullptr : asRow(f->getNextContinued())) {
        // The borders at the cut first: the part's height counts them.
        for (Area* child = f->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            TableCellArea* cell = kvCast<TableCellArea>(child);
            auto* fo = cell ? kvCast<FOTableCell>(cell->getGeneratedBy()) : nullptr;
            if (!fo)
                continue;
            fo->resolveCollapsedBorders(cell);
            cell->writeBordersAsTraits();
            cell->setPosition(DRSide::BEFORE, orZero(cell->getBorderPlusPadding(DRSide::BEFORE)));
        }
        f->setBPDimRange(DRLengthRange(KvLength(partHeight(f))));
        for (Area* child = f->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            if (!kvCast<TableCellArea>(child))
                continue;
            child->setBPDimRange(DRLengthRange(KvLength::autoLength()));
            if (child->isFinished())
                child->refinish();
        }
        if (f != this)
            f->setSplit(false);
    }
}

} // namespace DroEngine
