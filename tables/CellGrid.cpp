// The cell grid of a table: every (row, column) slot names the cell that covers it. Rows are
// numbered as the row groups stand in the tree (header, footer, bodies); the grid is built in
// passes, part when the table starts and the rest as row groups, rows and cells start.
#include <algorithm>
#include <string>

#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// Numbers a table's rows and works out which slots each cell covers, kept in m_cellGrid as a
// vector per row indexed by column - 1. buildCellGrid chooses the group to begin at and walks on;
// placeRowsOfGroup and placeCellsOfGroup hand new cells to assignCellPosition, which fills slots
// through placeCell and setGridSlot. Row number 0 means not placed yet, which lets a later pass
// resume without placing a cell twice. endRowGroup cuts spans back where a group ends. Slots are
// read and written under m_gridLock, and methods holding it call others that take it again, so it
// must be re-entrant.
bool isRowGroup(const FObject* fo)
{
    return kvCast<FOTableHeaderFooter>(fo) || kvCast<FOTableBody>(fo) || kvCast<FORetrieveTableMarker>(fo);
}

// Null counts as skipped, so the result of a cast on a node that is no FO can be passed straight
// in.
bool isSkipped(const FObject* fo)
{
    return !fo || fo->isChangeBar() || fo->isMarker();
}

// The next sibling FO, change bars passed over.
FObject* nextGroup(const FObject* group)
{
    // The FO returned need not be a row group; buildCellGrid tests it and ends its walk if it is
    // not.
    for (KvNode* node = group->getNextSibling(); node; node = node->getNextSibling()) {
        FObject* fo = kvCast<FObject>(node);
        if (fo && !fo->isChangeBar())
            return fo;
    }
    return nullptr;
}

// The next row or cell of a row group after node, markers and change bars passed over.
FObject* nextSignificant(const KvNode* node)
{
    for (KvNode* next = node->getNextSibling(); next; next = next->getNextSibling()) {
        FObject* fo = kvCast<FObject>(next);
        if (!isSkipped(fo))
            return fo;
    }
    return nullptr;
}

// Gives null for an empty group.
FObject* firstSignificantChild(const FObject* group)
{
    KvNode* first = group->getFirstChild();
    FObject* fo = kvCast<FObject>(first);
    if (!first || !isSkipped(fo))
        return fo;
    return nextSignificant(first);
}

void resolveOnce(FObject* fo)
{
    if (!fo->hasNodeFlag(FOFlag::propertiesResolved))
        fo->resolveProperties(0);
}

// A span or repeat given on the FO: at least 1, at most the limit; 1 when not given.
int32_t spanOf(FObject* fo, KvNameEnum property, int32_t limit)
{
    // The upper bound is raised to 1 because std::clamp needs its low bound no higher than its
    // high one. With a limit of 4, a given 9 becomes 4 and a given 0 becomes 1.
    const FPName name(property);
    if (!fo->hasPropertyAttribute(name))
        return 1;
    return std::clamp(fo->getPropertyValue(name).getIntegerValue(), 1, std::max(limit, 1));
}

bool isTrueProperty(FObject* fo, KvNameEnum property)
{
    return fo->getPropertyValue(FPName(property)).isTrue();
}

UnicodeString decimal(int32_t n)
{
    return UnicodeString::fromUTF8(std::to_string(n));
}

// The previous cell among the siblings, or null.
FOTableCell* previousCell(const KvNode* node)
{
    for (KvNode* previous = node->getPreviousSibling(); previous; previous = previous->getPreviousSibling()) {
        if (auto* cell = kvCast<FOTableCell>(previous))
            return cell;
    }
    return nullptr;
}

} // namespace

// One call of buildCellGrid: what started it and where it stands.
struct FOTable::GridPass {
    // What began the pass decides how far it reads: a body start leaves bodies made of rows to
    // their own row starts, and a row or cell start resumes at that child.
    enum class Kind { kTableStart, kBodyStart, kRowOrCell };
    Kind kind = Kind::kTableStart;
    // Fixed layout places rows for layout; automatic layout measures the first rows.
    bool layout = false;
    // In groups made of rows, automatic layout stops its first pass at the row with this number; 0
    // sets no limit.
    int32_t limit = 0;
    // The row number last given.
    int32_t row = 0;
    // The highest column a cell reached.
    int32_t widestColumn = 0;
};

// A null started means the table itself starts. The walk over the groups ends as soon as a placing
// method returns false, and m_rowsPlaced carries the last row number over to the next pass.
void FOTable::buildCellGrid(FObject* started)
{
    if (m_gridComplete || m_repeatingRows)
        return;
    GridPass pass;
    pass.limit = getAutoLayoutLimit();
    pass.layout = m_fixedLayout;
    FObject* group = nullptr;
    FObject* from = nullptr;
    if (!started) {
        // Stops at the first group: asking for the node after it would read that group whole.
        for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
            FObject* fo = kvCast<FObject>(node);
            if (!isSkipped(fo) && !kvCast<FOTableColumn>(fo)) {
                group = fo;
                break;
            }
        }
        // On a restart, rows still holding their old numbers would be passed over as placed, so
        // the numbers are cleared first.
        if (m_rowsPlaced != 0)
            resetGrid();
    } else if (kvCast<FOTableBody>(started)) {
        pass.kind = GridPass::Kind::kBodyStart;
        group = started;
    } else {
        pass.kind = GridPass::Kind::kRowOrCell;
        const int32_t number = started->getTableRowNumber();
        // Measured rows are in the grid already. With a limit of 5 and 5 rows placed, row 3
        // returns here, while row 5 and rows without a number go on.
        if (!m_fixedLayout && pass.limit != 0 && m_rowsPlaced >= pass.limit && number != 0 && number < m_rowsPlaced)
            return;
        // A cell inside a row is placed together with that row; cells standing directly in a group
        // go on.
        if (kvCast<FOTableCell>(started) && kvCast<FOTableRow>(started->getParentFO()))
            return;
        group = started->getParentFO();
        from = started;
    }
    if (!group || !isRowGroup(group))
        return;
    pass.row = m_rowsPlaced;

    bool stopped = false;
    // The starting child applies to the first group alone; later groups are read from their first
    // child.
    for (FObject* g = group; g; g = nextGroup(g), from = nullptr) {
        if (!isRowGroup(g))
            break;
        if (auto* marker = kvCast<FORetrieveTableMarker>(g)) {
            // A marker standing among the groups takes up one row number, given once.
            if (marker->getTableRowNumber() == 0)
                marker->setTableRowNumber(++pass.row);
            continue;
        }
        resolveOnce(g);
        if (kvCast<FOTableFooter>(g)) {
            m_hasFooter = true;
            // pass.row is still the last row of the groups before: after two header rows the
            // footer starts at row 3.
            if (m_firstFooterRow == 0)
                m_firstFooterRow = pass.row + 1;
        } else if (kvCast<FOTableHeader>(g)) {
            m_hasHeader = true;
        } else if (m_firstBodyRow == 0) {
            m_firstBodyRow = pass.row + 1;
        }
        // The first significant child decides whether the group is read as cells or as rows; an
        // empty group is read as rows.
        const bool cells = kvCast<FOTableCell>(firstSignificantChild(g)) != nullptr;
        // A stopped pass reads no further: the rest of the table may not be loaded yet.
        stopped = cells ? !placeCellsOfGroup(pass, g, from) : !placeRowsOfGroup(pass, g, from);
        if (stopped)
            break;
    }
    if (!stopped)
        m_gridComplete = true;
    // placeCellsOfGroup may set pass.row back to the row of a cell placed earlier, so the count is
    // kept from shrinking.
    m_rowsPlaced = std::max(m_rowsPlaced, pass.row);
    if (pass.widestColumn > m_columnCount)
        growColumns(pass.widestColumn);
}

// Returns false when the pass must stop inside the group, true once the group is read to its end
// and its spans are cut. Rows that have a number are passed over without touching their cells.
bool FOTable::placeRowsOfGroup(GridPass& pass, FObject* group, FObject* from)
{
    // A body's rows are placed as each row starts.
    if (pass.kind == GridPass::Kind::kBodyStart)
        return false;
    const bool body = kvCast<FOTableBody>(group) != nullptr;
    FObject* child = from ? from : firstSignificantChild(group);
    for (; child; child = nextSignificant(child)) {
        int32_t number = child->getTableRowNumber();
        if (auto* marker = kvCast<FORetrieveTableMarker>(child)) {
            if (number == 0)
                marker->setTableRowNumber(number = ++pass.row);
        } else if (auto* row = kvCast<FOTableRow>(child)) {
            if (number == 0) {
                row->setTableRowNumber(number = ++pass.row);
                resolveOnce(row);
                int32_t column = 1;
                for (KvNode* node = row->getFirstChild(); node; node = node->getNextSibling()) {
                    if (auto* cell = kvCast<FOTableCell>(node)) {
                        column = assignCellPosition(cell, number, column).second;
                        // column is the one after the cell: a cell at column 2 spanning 3 returns
                        // 5, so the widest column reached is 4.
                        pass.widestColumn = std::max(pass.widestColumn, column - 1);
                    }
                }
            }
        } else {
            continue;
        }
        const bool measuringDone = pass.kind == GridPass::Kind::kTableStart && !pass.layout && pass.limit != 0 &&
                                   number >= pass.limit;
        if (measuringDone)
            return false;
        const bool stepwise = pass.kind == GridPass::Kind::kRowOrCell ||
                              (pass.kind == GridPass::Kind::kTableStart && pass.layout && body);
        const bool more = nextSignificant(child) || nextGroup(group);
        // A step ends once no placed cell reaches below the current row. If row 1 holds a cell
        // spanning 3 rows, m_gridRowCount is 3 and rows 2 and 3 are placed in the same pass. When
        // nothing more follows, the loop runs out and the group is ended instead.
        if (stepwise && m_gridRowCount <= pass.row && more)
            return false;
    }
    endRowGroup(pass.row);
    return true;
}

bool FOTable::placeCellsOfGroup(GridPass& pass, FObject* group, FObject* from)
{
    // A pass starting at a later cell resumes behind the cell before it: one at column 2 spanning
    // 2 makes the search go on at column 4 of the same row.
    FOTableCell* previous = from ? previousCell(from) : nullptr;
    int32_t column = 1;
    if (previous && previous->getTableRowNumber() != 0) {
        pass.row = previous->getTableRowNumber();
        column = previous->getTableColumnNumber() + previous->getNumberColumnsSpanned();
    }
    for (KvNode* node = from ? from : group->getFirstChild(); node; node = node->getNextSibling()) {
        auto* cell = kvCast<FOTableCell>(node);
        if (!cell)
            continue;
        if (cell->getTableRowNumber() != 0) {
            // Placed by an earlier pass (fixed layout meets the first body at the table's
            // start and again at the body's start): its slots already name it, and placing it
            // again would report it as overlapping itself.
            pass.row = cell->getTableRowNumber();
            column = cell->getTableColumnNumber() + cell->getNumberColumnsSpanned();
            previous = cell;
            continue;
        }
        resolveOnce(cell);
        // The first cell of a group opens a row. When the previous cell ends its row and this one
        // starts one, that is still a single break.
        if (!previous || isTrueProperty(previous, KN_ends_row) || isTrueProperty(cell, KN_starts_row)) {
            ++pass.row;
            column = 1;
        }
        column = assignCellPosition(cell, pass.row, column).second;
        pass.widestColumn = std::max(pass.widestColumn, column - 1);
        previous = cell;
    }
    endRowGroup(pass.row);
    const bool stepwise = pass.kind != GridPass::Kind::kTableStart || pass.layout;
    // After endRowGroup no slot lies below pass.row, so a stepwise pass stops behind a body
    // whenever another group follows.
    return !(stepwise && kvCast<FOTableBody>(group) && m_gridRowCount <= pass.row && nextGroup(group));
}

// Cells reaching past the group's last row are found in the row after it. A cell at row 4 spanning
// 3, in a group ending at row 5, is found in row 6 and gets the span 5 - 4 + 1 = 2. This has to
// run before the next group is placed, while those rows hold nothing but overhang.
void FOTable::endRowGroup(int32_t lastRow)
{
    KvMutex hold(m_gridLock);
    if (m_gridRowCount <= lastRow)
        return;
    const FPName rowsSpanned(KN_number_rows_spanned);
    // The row may hold more slots than m_columnCount, which buildCellGrid raises after the pass.
    int32_t columns = m_columnCount;
    if (const auto next = m_cellGrid.find(lastRow + 1); next != m_cellGrid.end())
        columns = std::max(columns, static_cast<int32_t>(next->second.size()));
    for (int32_t column = 1; column <= columns; ++column) {
        FOTableCell* cell = getCell(lastRow + 1, column);
        if (!cell || cell->getTableRowNumber() > lastRow)
            continue;
        const int32_t span = lastRow - cell->getTableRowNumber() + 1;
        // A cell spanning several columns is met once for each; after the first time its span
        // already fits.
        if (span == cell->getNumberRowsSpanned())
            continue;
        cell->setNumberRowsSpanned(span);
        cell->setPropertyValue(rowsSpanned, KvValue(span));
    }
    truncateGrid(lastRow);
}

// Returns the row below and the column after the cell: at row 2, column 3, spanning 2 rows and 1
// column, that is {4, 4}.
std::pair<int32_t, int32_t> FOTable::assignCellPosition(FOTableCell* cell, int32_t row, int32_t startColumn)
{
    resolveOnce(cell);
    cell->setTableRowNumber(row);

    const FPName columnNumber(KN_column_number);
    const int32_t given = cell->hasPropertyAttribute(columnNumber) ? cell->getPropertyValue(columnNumber).getIntegerValue() : 0;
    int32_t column = 0;
    if (given > 0) {
        // A given column is taken even when its slot is held: that is an overlap.
        column = std::min(given, kMaxTableColumns);
    } else {
        // A cell without a positive given column moves right past slots held by spans from above:
        // with columns 1 and 2 held, a search from 1 ends at 3. At kMaxTableColumns it stops even
        // on a held slot.
        column = std::clamp(startColumn, 1, kMaxTableColumns);
        while (column < kMaxTableColumns && getCell(row, column))
            ++column;
    }
    cell->setTableColumnNumber(column);
    cell->setPropertyValue(columnNumber, KvValue(column));

    // The limit depends on the column, so the last column covered is at most kMaxTableColumns.
    const int32_t columnsSpanned = spanOf(cell, KN_number_columns_spanned, kMaxTableColumns - column + 1);
    const int32_t rowsSpanned = spanOf(cell, KN_number_rows_spanned, kMaxTableRowsSpanned);
    cell->setNumberColumnsSpanned(columnsSpanned);
    cell->setNumberRowsSpanned(rowsSpanned);
    cell->setPropertyValue(FPName(KN_number_columns_spanned), KvValue(columnsSpanned));
    cell->setPropertyValue(FPName(KN_number_rows_spanned), KvValue(rowsSpanned));

    // Row and column numbers must be stored on the cell by now, since setGridSlot recognises the
    // first slot by them.
    for (int32_t i = 0; i < rowsSpanned; ++i) {
        for (int32_t j = 0; j < columnsSpanned; ++j)
            placeCell(row + i, column + j, cell);
    }
    return {row + rowsSpanned, column + columnsSpanned};
}

void FOTable::placeCell(int32_t row, int32_t column, FOTableCell* cell)
{
    const FContext* context = getFContext();
    const bool reformatting = context && context->isReformatting();
    KvMutex hold(m_gridLock);
    if (setGridSlot(row, column, cell, reformatting))
        reportError(DRERR_OVERLAPPED_TABLE_CELL, decimal(row), decimal(column));
}

// Returns true when another placed cell held the slot; the new cell takes it over all the same. A
// null cell frees the slot.
bool FOTable::setGridSlot(int32_t row, int32_t column, FOTableCell* cell, bool reformatting)
{
    if (row < 1 || column < 1)
        return false;
    KvMutex hold(m_gridLock);
    if (!cell) {
        auto entry = m_cellGrid.find(row);
        if (entry == m_cellGrid.end() || static_cast<int32_t>(entry->second.size()) < column)
            return false;
        entry->second[column - 1] = nullptr;
        const auto& slots = entry->second;
        // A row without cells loses its entry, but m_gridRowCount stays as it was.
        if (std::none_of(slots.begin(), slots.end(), [](const KvPtr<FOTableCell>& c) { return c.get(); }))
            m_cellGrid.erase(entry);
        return false;
    }
    m_gridRowCount = std::max(m_gridRowCount, row);
    std::vector<KvPtr<FOTableCell>>& slots = m_cellGrid[row];
    if (static_cast<int32_t>(slots.size()) < column)
        slots.resize(static_cast<size_t>(column));
    // Visibility is the cell's for every slot, so it is decided at the first.
    if (row == cell->getTableRowNumber() && column == cell->getTableColumnNumber()) {
        const FPName visibility(KN_visibility);
        const KvName visible(KN_visible);
        cell->setNodeFlag(FOFlag::tableCellVisible, cell->getPropertyValue(visibility).isName(visible) &&
                                                        cell->fromTableColumn(visibility).isName(visible));
    }
    bool overlap = false;
    // While reformatting, the slot is taken over without an overlap test and without marking the
    // cell as placed.
    if (!reformatting) {
        const FOTableCell* held = slots[column - 1].get();
        overlap = held && held != cell && held->isPlaced() && !isMarkerLikeFO(cell);
        cell->setPlaced(true);
    }
    slots[column - 1] = cell;
    return overlap;
}

// Null stands alike for a position out of range, a row without an entry and a free slot.
FOTableCell* FOTable::getCell(int32_t row, int32_t column) const
{
    if (row < 1 || column < 1)
        return nullptr;
    KvMutex hold(m_gridLock);
    const auto entry = m_cellGrid.find(row);
    if (entry == m_cellGrid.end() || static_cast<int32_t>(entry->second.size()) < column)
        return nullptr;
    return entry->second[column - 1].get();
}

// Tells whether a cell in the row began in an earlier one (above) or goes on past it. For a cell
// covering rows 2 to 4, row 4 gives true with above and false without.
bool FOTable::hasCellCrossingRow(int32_t row, bool above) const
{
    if (row < 1)
        return false;
    KvMutex hold(m_gridLock);
    const auto entry = m_cellGrid.find(row);
    if (entry == m_cellGrid.end())
        return false;
    const size_t columns = std::min(entry->second.size(), static_cast<size_t>(std::max(m_columnCount, 0)));
    for (size_t k = 0; k < columns; ++k) {
        const FOTableCell* cell = entry->second[k].get();
        if (!cell)
            continue;
        if (above ? cell->getTableRowNumber() < row
                  : cell->getTableRowNumber() + std::max(cell->getNumberRowsSpanned(), 1) - 1 > row)
            return true;
    }
    return false;
}

void FOTable::releaseCellSlots(FOTableCell* cell)
{
    const int32_t row = cell->getTableRowNumber();
    const int32_t column = cell->getTableColumnNumber();
    if (row < 1 || column < 1)
        return;
    KvMutex hold(m_gridLock);
    for (int32_t r = row; r < row + std::max(cell->getNumberRowsSpanned(), 1); ++r) {
        for (int32_t c = column; c < column + std::max(cell->getNumberColumnsSpanned(), 1); ++c) {
            // Slots that another cell took over by overlapping stay with that cell.
            if (getCell(r, c) == cell)
                setGridSlot(r, c, nullptr, false);
        }
    }
}

void FOTable::truncateGrid(int32_t n)
{
    KvMutex hold(m_gridLock);
    // upper_bound(n) is the first row after n, so row n itself stays.
    m_cellGrid.erase(m_cellGrid.upper_bound(n), m_cellGrid.end());
    m_gridRowCount = n;
}

void FOTable::clearCellGrid()
{
    KvMutex hold(m_gridLock);
    m_cellGrid.clear();
    m_gridRowCount = 0;
}

// Brings the table back to the state before its first pass. The numbers on the FOs matter as much
// as the grid, because the placing methods read them to tell what is done.
void FOTable::resetGrid()
{
    m_rowsPlaced = 0;
    m_firstFooterRow = 0;
    m_firstBodyRow = 0;
    m_gridComplete = false;
    m_hasHeader = false;
    m_hasFooter = false;
    clearCellGrid();
    for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        FObject* group = kvCast<FObject>(node);
        if (auto* marker = kvCast<FORetrieveTableMarker>(group))
            marker->setTableRowNumber(0);
        if (auto* body = kvCast<FOTableBody>(group))
            body->forgetFirstRowNumber();
        if (!group || !isRowGroup(group))
            continue;
        // Cells inside rows need no reset, since assignCellPosition numbers them anew with their
        // row.
        for (KvNode* child = group->getFirstChild(); child; child = child->getNextSibling()) {
            if (auto* row = kvCast<FOTableRow>(child))
                row->setTableRowNumber(0);
            else if (auto* cell = kvCast<FOTableCell>(child))
                cell->setTableRowNumber(0);
            else if (auto* marker = kvCast<FORetrieveTableMarker>(child))
                marker->setTableRowNumber(0);
        }
    }
}

} // namespace DroEngine
