// Table row areas: their queries, display order, content amount and finishing, which lines up
// the baselines of the cells, takes the row's height from the cells that end in it (spans
// included) and settles every cell of the row at that height.
#include <cmath>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"

namespace DroEngine {

namespace {

TableRowArea* asRow(Area* area)
{
    return area ? kvCast<TableRowArea>(area) : nullptr;
}

TableRowArea* nextSiblingRow(const Area* row)
{
    for (Area* a = row->getNextSiblingArea(); a; a = a->getNextSiblingArea()) {
        if (TableRowArea* r = kvCast<TableRowArea>(a))
            return r;
    }
    return nullptr;
}

TableRowArea* previousSiblingRow(const Area* row)
{
    for (Area* a = row->getPreviousSiblingArea(); a; a = a->getPreviousSiblingArea()) {
        if (TableRowArea* r = kvCast<TableRowArea>(a))
            return r;
    }
    return nullptr;
}

// Baseline alignment of a cell: display-align auto with relative-align baseline.
bool alignsOnBaseline(const Area* cell)
{
    // Both are inherited: a row or column around the cell may give them.
    return cell->getPropertyOrTrait(FPName(KN_display_align)).isName(KvName(KN_auto)) &&
           cell->getPropertyOrTrait(FPName(KN_relative_align)).isName(KvName(KN_baseline));
}

KvLength orZero(KvLength v) noexcept
{
    return v.isNaN() ? KvLength(0.0f) : v;
}

// The cell's extent in the rows it spans: its height made at least its content, its edges
// added.
DRLengthRange cellExtent(const TableCellArea* cell)
{
    DRLengthRange extent = cell->storedBPDimRange();
    // Settling leaves a cell's height unset; a height the cell was given still holds.
    if (extent.getLength().isNaN() && cell->hasNodeFlag(Area::kBPDimensionGiven)) {
        if (FObject* fo = cell->getGeneratedBy())
            extent = DRLengthRange(fo->getPropertyValue(FPName(KN_block_progression_dimension), cell->getParentArea()));
    }
    extent.toLargerEachValue(cell->getContentAmount());
    const KvLength minimum = extent.getMinimum();
    if (!minimum.isNaN()) {
        for (auto [get, set] : {std::pair{&DRLengthRange::getLength, &DRLengthRange::setLength},
                                std::pair{&DRLengthRange::getOptimum, &DRLengthRange::setOptimum},
                                std::pair{&DRLengthRange::getMaximum, &DRLengthRange::setMaximum}}) {
            const KvLength v = (extent.*get)();
            if (v.isNaN() || v < minimum)
                (extent.*set)(minimum);
        }
    }
    extent += DRLengthRange(KvLength(orZero(cell->getBorderPlusPadding(DRSide::BEFORE)) +
                                     orZero(cell->getBorderPlusPadding(DRSide::AFTER))));
    return extent;
}

// The distance from the top of the row where the cell starts down to row.
float distanceFromStartRow(const TableCellArea* cell, const TableRowArea* row)
{
    const TableRowArea* start = asRow(cell->getParentArea());
    if (!start || start == row)
        return 0.0f;
    return row->getRowPosition().getLength() - start->getRowPosition().getLength();
}

// The cell area covering (row, column): the row's own cell when the cell starts in it (no
// walk over the table's rows), else the table's answer.
TableCellArea* coveringCellArea(const TableRowArea* row, const TableArea* table, int32_t column)
{
    const FOTable* fo = table->getFOTable();
    const FOTableCell* cell = fo ? fo->getCell(row->getTableRowNumber(), column) : nullptr;
    if (!cell)
        return nullptr;
    if (cell->getTableRowNumber() == row->getTableRowNumber()) {
        if (TableCellArea* own = row->getCellArea(cell->getTableColumnNumber()))
            return own;
    }
    return table->getCellArea(row->getTableRowNumber(), column);
}

// Whether the grid slot holds a cell that starts above the row.
bool spansFromAbove(const TableRowArea* row, const TableArea* table, int32_t column)
{
    const FOTable* fo = table->getFOTable();
    const FOTableCell* cell = fo ? fo->getCell(row->getTableRowNumber(), column) : nullptr;
    return cell && cell->getTableRowNumber() < row->getTableRowNumber();
}

} // namespace

TableArea* TableRowArea::getTableArea() const
{
    Area* parent = getParentArea();
    return parent ? kvCast<TableArea>(parent) : nullptr;
}

bool TableRowArea::isBorderSeparate() const
{
    const TableArea* table = getTableArea();
    return table && table->isBorderSeparate();
}

DRBorder* TableRowArea::getBorder()
{
    if (hasNodeFlag(kBorder | kSpecialBorder))
        return static_cast<DRBorder*>(this);
    const TableArea* table = getTableArea();
    if (table && !table->isBorderSeparate() && table->hasNodeFlag(kSpecialBorder))
        return static_cast<DRBorder*>(this);
    return nullptr;
}

bool TableRowArea::canHaveBackground() const
{
    const TableArea* table = getTableArea();
    return table && !table->isBorderSeparate() && !hasCellSpanningFromAbove();
}

KvPtr<Area> TableRowArea::clone(bool deep) const
{
    KvPtr<Area> copy = AbsoluteReferenceArea::clone(deep);
    if (TableRowArea* row = kvCast<TableRowArea>(copy.get())) {
        row->m_rowNumber = m_rowNumber;
        row->m_position = m_position;
        row->m_rowGroupType = m_rowGroupType;
    }
    return copy;
}

TableCellArea* TableRowArea::getCellArea(int32_t column) const
{
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (TableCellArea* cell = kvCast<TableCellArea>(child); cell && cell->getTableColumnNumber() == column)
            return cell;
    }
    return nullptr;
}

FObject* TableRowArea::getRowGroupFO() const
{
    FObject* fo = getGeneratedBy();
    if (!fo)
        return nullptr;
    FObject* group = fo->getFOName() == KN_table_row ? fo->getParentFO() : fo;
    if (group && group->getFOName() == KN_marker) {
        if (FObject* retrieved = FObject::findRetrievePoint(group, nullptr, const_cast<TableRowArea*>(this)))
            return retrieved;
    }
    return group;
}

namespace {

bool hasSpanningCell(const TableRowArea* row, int32_t rowNumber, bool above)
{
    const TableArea* table = row->getTableArea();
    const FOTable* fo = table ? table->getFOTable() : nullptr;
    return fo && rowNumber > 0 && fo->hasCellCrossingRow(rowNumber, above);
}

} // namespace

bool TableRowArea::hasCellSpanningFromAbove() const
{
    return hasSpanningCell(this, m_rowNumber, /*above=*/true);
}

bool TableRowArea::hasCellSpanningBelow() const
{
    return hasSpanningCell(this, m_rowNumber, /*above=*/false);
}

TableRowArea* TableRowArea::getNextRowInDisplayOrder() const
{
    TableRowArea* next = nextSiblingRow(this);
    if (!next) {
        const TableArea* table = isBodyRow() ? getTableArea() : nullptr;
        return table ? asRow(table->getFirstFooterRowArea()) : nullptr;
    }
    if (isFooterRow() && next->isBodyRow())
        return nullptr;
    if (isHeaderRow() && next->isFooterRow()) {
        while (next && next->isFooterRow())
            next = nextSiblingRow(next);
        return next;
    }
    return next;
}

TableRowArea* TableRowArea::getPreviousRowInDisplayOrder() const
{
    TableRowArea* previous = previousSiblingRow(this);
    if (!previous || (isFooterRow() && previous->isHeaderRow())) {
        if (!isFooterRow())
            return previous;
        // The footer stands before the body while the table is filled: its display
        // predecessor is the last body row.
        const TableArea* table = getTableArea();
        TableRowArea* last = table ? asRow(table->getLastRowArea()) : nullptr;
        while (last && last->isFooterRow())
            last = previousSiblingRow(last);
        return last == this ? nullptr : last;
    }
    if (previous->isFooterRow() && isBodyRow()) {
        while (previous && previous->isFooterRow())
            previous = previousSiblingRow(previous);
    }
    return previous;
}

KvLength TableRowArea::getAmountLimit(Area* requester) const
{
    const TableArea* table = getTableArea();
    if (!table)
        return AbsoluteReferenceArea::getAmountLimit(requester);
    const KvLength limit = table->AbsoluteReferenceArea::getAmountLimit(requester);
    return limit.isNaN() ? limit : KvLength(limit - orZero(m_position.getLength()) - table->getRoomKeptAtCut(true));
}

DRLengthRange TableRowArea::getContentAmount() const
{
    DRLengthRange amount{KvLength(0.0f)};
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        const TableCellArea* cell = kvCast<TableCellArea>(child);
        if (!cell)
            continue;
        if (cell->getRowspan() > 1 && !(cell->isFinished() && !isLast()))
            continue;
        DRLengthRange extent = cell->getContentAmount();
        extent += DRLengthRange(KvLength(orZero(cell->getBorderPlusPadding(DRSide::BEFORE)) +
                                         orZero(cell->getBorderPlusPadding(DRSide::AFTER))));
        amount.toLargerEachValue(extent);
    }
    // Cells spanning into a finished row from above count where they end.
    const TableArea* table = isFinished() ? getTableArea() : nullptr;
    const int32_t columns = table ? table->getTableColumnCount() : 0;
    const TableCellArea* previous = nullptr;
    for (int32_t column = 1; column <= columns; ++column) {
        if (!spansFromAbove(this, table, column))
            continue;
        const TableCellArea* cell = table->getCellArea(m_rowNumber, column);
        // Only cells that start in an earlier row span into this one; a cell of this row met
        // in another part of the row is not this part's.
        if (!cell || cell == previous || cell->getParentArea() == this || cell->getTableRowNumber() >= m_rowNumber)
            continue;
        previous = cell;
        if (cell->getTableRowNumber() + cell->getRowspan() - 1 > m_rowNumber && cell->isLast())
            continue;
        DRLengthRange extent = cell->getContentAmount();
        extent += DRLengthRange(KvLength(orZero(cell->getBorderPlusPadding(DRSide::BEFORE)) +
                                         orZero(cell->getBorderPlusPadding(DRSide::AFTER)) -
                                         distanceFromStartRow(cell, this)));
        amount.toLargerEachValue(extent);
    }
    return amount;
}

bool TableRowArea::hasUnfinishedAreas() const
{
    if (!isBodyRow())
        return false;
    if (m_isSplit)
        return true;
    if (AbsoluteReferenceArea::hasUnfinishedAreas())
        return true;
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        const Area* next = kvCast<TableCellArea>(child) ? child->getNextContinued() : nullptr;
        if (next && (next->getParentArea() == this || !next->getContainingPage()))
            return true;
    }
    return false;
}

void TableRowArea::finish()
{
    TableArea* table = getTableArea();
    if (!table || !table->getFOTable()) {
        AbsoluteReferenceArea::finish();
        return;
    }
    const int32_t columns = table->getTableColumnCount();

    // The lowest first baseline of the cells aligned on baselines.
    float baseline = 0.0f;
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        const TableCellArea* cell = kvCast<TableCellArea>(child);
        if (!cell || !alignsOnBaseline(cell))
            continue;
        const float v = cell->getBorderPlusPadding(DRSide::BEFORE) + cell->getContentBaseline().getLength();
        if (!std::isnan(v) && v > baseline)
            baseline = v;
    }

    DRLengthRange height = storedBPDimRange();
    // A row without a number takes its first cell's, once: read again and again, the
    // restart would never end when the next row has the same number.
    bool restarted = false;
    const TableCellArea* previous = nullptr;
    for (int32_t column = 1; column <= columns; ++column) {
        TableCellArea* cell = getCellArea(column);
        if (!cell)
            cell = coveringCellArea(this, table, column);
        if (m_rowNumber == 0 && !restarted) {
            if (const TableCellArea* first = kvCast<TableCellArea>(getFirstChildArea())) {
                m_rowNumber = first->getTableRowNumber();
                if (const TableRowArea* next = nextSiblingRow(this); next && next->getTableRowNumber() != 0 &&
                                                                     next->getTableRowNumber() <= m_rowNumber)
                    m_rowNumber = 0;
            }
            restarted = true;
            column = 0;
            continue;
        }
        if (!cell || cell == previous)
            continue;
        previous = cell;
        const int32_t startRow = cell->getTableRowNumber();
        if (startRow == m_rowNumber && alignsOnBaseline(cell)) {
            const float own = cell->getBorderPlusPadding(DRSide::BEFORE) + cell->getContentBaseline().getLength();
            if (!std::isnan(own) && baseline > own) {
                TableCellBorders& borders = cell->getCellBorders();
                borders.padding[0] = KvLength(orZero(borders.padding[0]) + (baseline - own));
                cell->writeBordersAsTraits();
            }
        }
        if (startRow + cell->getRowspan() - 1 > m_rowNumber)
            continue;
        if (!cell->isFinished())
            cell->finish();
        DRLengthRange extent = cellExtent(cell);
        if (const float above = distanceFromStartRow(cell, this); above != 0.0f)
            extent -= DRLengthRange(KvLength(above));
        height.toLargerEachValue(extent);
    }

    // Every member at least the minimum; an unset height is none.
    if (height.getLength().isNaN()) {
        height = DRLengthRange(KvLength(0.0f));
    } else if (const KvLength minimum = height.getMinimum(); !minimum.isNaN()) {
        if (height.getLength() < minimum)
            height.setLength(minimum);
        if (height.getOptimum().isNaN() || height.getOptimum() < minimum)
            height.setOptimum(minimum);
        if (height.getMaximum().isNaN() || height.getMaximum() < minimum)
            height.setMaximum(minimum);
    } else {
        height = DRLengthRange(height.getLength());
    }
    if (!m_isSplit)
        setBPDimRange(height);

    // The cells of the row are settled at its height, where their display-align acts.
    if (isLast()) {
        previous = nullptr;
        for (int32_t column = 1; column <= columns; ++column) {
            TableCellArea* cell = coveringCellArea(this, table, column);
            if (!cell || cell == previous)
                continue;
            previous = cell;
            if (auto* fo = kvCast<FOTableCell>(cell->getGeneratedBy())) {
                fo->resolveCollapsedBorders(cell);
                cell->writeBordersAsTraits();
            }
            cell->setPosition(DRSide::BEFORE, cell->getBorderPlusPadding(DRSide::BEFORE));
            cell->setBPDimRange(DRLengthRange(KvLength::autoLength()));
            if (cell->isFinished())
                cell->refinish();
        }
        // The last fragment of a split row finishes the others with it.
        if (getPreviousContinued())
            finishSplitFragments();
    }
    AbsoluteReferenceArea::finish();
}

} // namespace DroEngine
