// A table cell's own border record and its hooks, which open its area in its row.
#include <algorithm>

#include "DRLengthRange.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

// The record is filled in two passes: all sides are zeroed, then each side takes what its
// properties give. When the flag test fails, the record is left exactly as it was, without
// zeroing.
void FOTableCell::takeBordersFromProperties()
{
    if (!hasNodeFlag(FOFlag::hasBorder | FOFlag::hasPadding))
        return;
    m_borders.setWidth(TableCellBorders::kAllSides, KvLength(0.0f));
    m_borders.setPadding(TableCellBorders::kAllSides, KvLength(0.0f));
    for (int32_t side = 0; side < TableCellBorders::kSideCount; ++side) {
        const TableCellBorders::SideNames& names = TableCellBorders::kSideNames[side];
        // Style and color are stored only when the value has the expected kind; otherwise the side
        // keeps what the record held before.
        if (const KvValue style = getPropertyValue(FPName(names.style)); style.isName())
            m_borders.setStyle(side, style.getNameValue());
        if (const KvValue color = getPropertyValue(FPName(names.color)); color.isColor())
            m_borders.setColor(side, color.getColorValue());
        // The width is read for each side, but padding only where the property is present, so a
        // side without one keeps the zero set above.
        m_borders.setWidth(side, readLengthConditional(getPropertyValue(FPName(names.width)), true).length);
        if (hasPropertyValue(FPName(names.padding)))
            m_borders.setPadding(side, readLengthConditional(getPropertyValue(FPName(names.padding)), true).length);
    }
}

// Works in three steps: find the row area, settle the cell's row, column and spans, then create
// and size the area. Without both a row and a table it returns before any area is made, which
// endFormatting allows for.
void FOTableCell::startFormatting()
{
    FOTable* table = getAncestorTable(this);
    FContext* ctx = getFContext();
    Area* current = ctx ? ctx->getCurrentArea() : nullptr;
    TableRowArea* row = current ? kvCast<TableRowArea>(current) : nullptr;
    if (row) {
        if (m_rowNumber == 0 && m_columnNumber == 0 && table)
            table->buildCellGrid(this);
    } else {
        // A cell directly in a row group places itself when no earlier pass has, and starts
        // a row when the table area is open.
        if (m_rowNumber == 0 && table)
            table->buildCellGrid(this);
        // A row is started only when the table area itself is current. A following cell of the
        // same row finds that row current and takes the branch above.
        if (table && current && kvCast<TableArea>(current)) {
            Area* made = table->createRowArea(this);
            row = made ? kvCast<TableRowArea>(made) : nullptr;
        }
    }
    if (!row || !table)
        return;
    // A cell is always created in its row's first fragment.
    if (!row->isFirst()) {
        row = kvCast<TableRowArea>(row->getFirstContinued());
        if (!row)
            return;
        // Area and page move back together, so that the cell is begun in the first fragment;
        // endFormatting moves them forward again. The context cannot be null here, as the row came
        // from it.
        ctx->setCurrentArea(row);
        if (Area* page = row->getContainingPage())
            ctx->setCurrentPage(page);
    }

    // What the grid has not placed is taken from the properties and the row.
    const bool unplaced = m_rowNumber == 0 && m_columnNumber == 0 && m_rowsSpanned == 0 && m_columnsSpanned == 0;
    // A value that is not numeric counts as 1, and the clamp turns 0 or -2 into 1, so both spans
    // are at least 1 from here on.
    auto spanOf = [this](KvNameEnum property) {
        const KvValue v = getPropertyValue(FPName(property));
        const int32_t n = v.isNumeric() ? v.getIntegerValue() : 1;
        return std::clamp(n, 1, property == KN_number_rows_spanned ? kMaxTableRowsSpanned : kMaxTableColumns);
    };
    if (m_columnsSpanned == 0)
        m_columnsSpanned = spanOf(KN_number_columns_spanned);
    if (m_rowsSpanned == 0)
        m_rowsSpanned = spanOf(KN_number_rows_spanned);
    // The row area's own number wins. Failing that, it is one more than the row area before it, so
    // 5 after row 4, or 1 when there is none, and it is stored in the row so that later cells
    // agree.
    if (m_rowNumber == 0) {
        int32_t number = row->getTableRowNumber();
        if (number == 0) {
            const Area* before = row->getPreviousSiblingArea();
            const TableRowArea* previousRow = before ? kvCast<TableRowArea>(before) : nullptr;
            number = previousRow ? previousRow->getTableRowNumber() + 1 : 1;
            row->setTableRowNumber(number);
        }
        m_rowNumber = number;
    }
    // A missing, zero or negative column number means the cell follows its neighbour: after a cell
    // at column 2 spanning 3, it gets column 5.
    if (m_columnNumber == 0) {
        const KvValue given = getPropertyValue(FPName(KN_column_number));
        int32_t column = given.isNumeric() ? given.getIntegerValue() : 0;
        if (column <= 0) {
            const FObject* previous = getPreviousSiblingFO();
            const auto* previousCell = previous ? kvCast<FOTableCell>(previous) : nullptr;
            column = previousCell ? previousCell->m_columnNumber + std::max(previousCell->m_columnsSpanned, 1) : 1;
        }
        m_columnNumber = std::clamp(column, 1, kMaxTableColumns);
        setPropertyValue(FPName(KN_column_number), KvValue(m_columnNumber));
    }
    // The flag had to be read before the defaults above filled the four fields. A cell at row 2,
    // column 3 spanning 2 by 2 takes (2,3), (2,4), (3,3) and (3,4); columns past the limit are
    // dropped.
    if (unplaced) {
        for (int32_t r = 0; r < m_rowsSpanned; ++r)
            for (int32_t c = 0; c < m_columnsSpanned && m_columnNumber + c <= kMaxTableColumns; ++c)
                table->placeCell(m_rowNumber + r, m_columnNumber + c, this);
    }

    const float width = table->getSpannedColumnsWidth(m_columnNumber, m_columnsSpanned);
    KvPtr<Area> created = createArea(KvName(KN_TableCellArea), row);
    auto* cell = created ? kvCast<TableCellArea>(created.get()) : nullptr;
    if (!cell)
        return;
    cell->getCellBorders() = m_borders;
    // The cell's own visibility with its column's.
    cell->setNodeFlag(Area::kHidden, !hasNodeFlag(FOFlag::tableCellVisible));
    cell->setFlag2(Area::kFlag2VisibilityComputed, true);
    // The full spanned width holds only until the borders are known; the last statement narrows it
    // to the content width.
    cell->setIPDimRange(DRLengthRange(KvLength(width)));
    ctx->beginArea(cell);
    // Collapsed borders are settled before border plus padding is read, because the positions and
    // the final width depend on it.
    resolveCollapsedBorders(cell);
    cell->writeBordersAsTraits();
    const float start = cell->getBorderPlusPadding(DRSide::START);
    const float end = cell->getBorderPlusPadding(DRSide::END);
    cell->setPosition(DRSide::BEFORE, cell->getBorderPlusPadding(DRSide::BEFORE));
    cell->setPosition(DRSide::START, KvLength(table->getColumnOffset(m_columnNumber) + start));
    cell->setPosition(DRSide::AFTER, KvLength::autoLength());
    cell->setPosition(DRSide::END, KvLength::autoLength());
    // With a width of 100 and insets of 3 and 5, the content gets 92. Insets wider than the cell
    // give 0, not a negative width.
    cell->setIPDimRange(DRLengthRange(KvLength(std::max(width - start - end, 0.0f))));
}

void FOTableCell::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (ctx->getCurrentLineArea())
        ctx->endLine();
    Area* current = ctx->getCurrentArea();
    // The current area is ended only if this cell generated it, since startFormatting may have
    // returned without creating one.
    if (current && current->getGeneratedBy() == this && kvCast<TableCellArea>(current)) {
        alignOnCharacter(current);
        ctx->endArea();
        // A row cut before the cell started: the cell goes on in the row's later parts.
        auto* own = kvCast<TableRowArea>(ctx->getCurrentArea());
        // A cell that went on into a part at a break it asked makes that part take its height.
        if (own && (own->getNextContinued() || (own->getPreviousContinued() && own->isFinished())) &&
            !ctx->isReformatting()) {
            // The last part reached becomes current, with its page. A later cell of the row finds
            // its way back to the first part in startFormatting.
            TableRowArea* last = own->continueCellInLaterParts(kvCast<TableCellArea>(current));
            ctx->setCurrentArea(last);
            if (Area* page = last->getContainingPage())
                ctx->setCurrentPage(page);
            // The held page is released only after the row's last cell, because a later cell still
            // starts in the row's first part.
            bool laterCell = false;
            for (KvNode* n = getNextSibling(); n && !laterCell; n = n->getNextSibling())
                laterCell = kvCast<FOTableCell>(n) != nullptr;
            if (FOTable* table = getAncestorTable(this); table && !laterCell)
                table->releaseHeldPage(own->getGeneratedBy());
        }
    }
    // Read again, since ending the cell and continuing it in later parts both change the current
    // area. A row generated by an FOTableRow is left for that object's own endFormatting to close.
    current = ctx->getCurrentArea();
    auto* row = current ? kvCast<TableRowArea>(current) : nullptr;
    if (!row || kvCast<FOTableRow>(row->getGeneratedBy()) || ctx->isReformatting())
        return;
    // A cell directly in a row group ends its row by ends-row, by being the group's last
    // cell, or when the next cell starts a row.
    const FObject* next = nullptr;
    // Change bars are passed over, so one standing between two cells does not end the row.
    for (KvNode* n = getNextSibling(); n && !next; n = n->getNextSibling()) {
        if (auto* fo = kvCast<FObject>(n); fo && !fo->isChangeBar())
            next = fo;
    }
    const auto* nextCell = next ? kvCast<FOTableCell>(next) : nullptr;
    if (getPropertyValue(FPName(KN_ends_row)).isTrue() || !nextCell ||
        const_cast<FOTableCell*>(nextCell)->getPropertyValue(FPName(KN_starts_row)).isTrue())
        if (FOTable* table = getAncestorTable(this))
            table->closeRowArea();
}

} // namespace DroEngine
