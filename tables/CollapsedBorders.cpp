// Collapsed borders on the FO side: which of two borders meeting at a cell's side wins, the
// cells beside a cell in the grid, and the tests that tell whether a side is shared with one
// neighbour, several, or none.
#include <algorithm>
#include <vector>

#include "DRBorder.h"
#include "DRLengthRange.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// Decides, for each side of a cell area, which of the borders meeting there is drawn, and writes
// it into the area's record. resolveCollapsedBorders gathers the surroundings in a CellSetting and
// resolves the start and end, before and after sides; each keeps a SideResolution that begins with
// the cell and is compared with row, group, column, table and neighbours through compareBorders.
// Borders are read from the FOs, not from areas already resolved. Sides on which the table's
// border was decided by the cells are marked as overridden, and finishCollapsedBorders later makes
// the table's own border there transparent.
struct SideNames {
    KvNameEnum style, color, width;
};

// In the index order of the record: before, after, start, end.
constexpr SideNames kSideNames[TableCellBorders::kSideCount] = {
    {KN_border_before_style, KN_border_before_color, KN_border_before_width},
    {KN_border_after_style, KN_border_after_color, KN_border_after_width},
    {KN_border_start_style, KN_border_start_color, KN_border_start_width},
    {KN_border_end_style, KN_border_end_color, KN_border_end_width},
};

// Clamped because the result indexes kSideNames and the four-sided border records.
int32_t indexOf(DRSide side)
{
    return std::clamp<int32_t>(side.getIndex(), 0, TableCellBorders::kSideCount - 1);
}

// The side a neighbour turns towards the cell: the cell's after side meets the before side of the
// cell below.
DRSide opposite(DRSide side)
{
    switch (side.getIndex()) {
    case DRSide::BEFORE: return DRSide::AFTER;
    case DRSide::AFTER: return DRSide::BEFORE;
    case DRSide::START: return DRSide::END;
    default: return DRSide::START;
    }
}

bool isBlockSide(DRSide side)
{
    return side.getIndex() == DRSide::BEFORE || side.getIndex() == DRSide::AFTER;
}

// The last row covered, with a span below 1 counted as 1: row 3 spanning 2 gives 4.
int32_t lastRowOf(const FOTableCell* cell)
{
    return cell->getTableRowNumber() + std::max(cell->getNumberRowsSpanned(), 1) - 1;
}

int32_t lastColumnOf(const FOTableCell* cell)
{
    return cell->getTableColumnNumber() + std::max(cell->getNumberColumnsSpanned(), 1) - 1;
}

// A body row's start is not taken above the fragment's first body row.
int32_t clampToFragment(const FOTable* table, int32_t row, int32_t firstBodyRow)
{
    // Rows before the table's first body row, such as those of the header, stay as they are. With
    // the table's bodies starting at row 2 and the fragment's at row 6, a cell starting at row 4
    // is taken from row 6, while header row 1 stays 1. A firstBodyRow of 0 turns the clamping off.
    if (firstBodyRow > 0 && table->getFirstBodyRow() > 0 && row >= table->getFirstBodyRow())
        return std::max(row, firstBodyRow);
    return row;
}

// The grid slots along a side: one row and a run of columns for before and after, a run of
// rows in one column for start and end. Empty (count 0) at the table's outer edge.
struct SideSlots {
    int32_t row = 0, column = 0, count = 0;
    bool alongRow = true;
};

// A row of 0 asks for the row next to the cell in visual order; otherwise the caller names the row
// to look in, for instance when a repeated header or footer stands there. The start and end sides
// take no notice of row.
SideSlots slotsAlong(FOTable* table, FOTableCell* cell, DRSide side, int32_t row, int32_t firstBodyRow)
{
    SideSlots s;
    if (isBlockSide(side)) {
        if (row == 0) {
            row = side.getIndex() == DRSide::AFTER
                      ? table->stepRow(cell->getTableRowNumber(), std::max(cell->getNumberRowsSpanned(), 1))
                      : table->stepRow(cell->getTableRowNumber(), -1);
        }
        if (row <= 0)
            return s;
        s.row = row;
        s.column = cell->getTableColumnNumber();
        // A cell at column 2 spanning 3 ends at column 4, which gives 4 - 2 + 1 = 3 slots.
        s.count = lastColumnOf(cell) - s.column + 1;
        return s;
    }
    const int32_t column =
        side.getIndex() == DRSide::END ? lastColumnOf(cell) + 1 : cell->getTableColumnNumber() - 1;
    if (column < 1 || column > table->getColumnCount())
        return s;
    s.alongRow = false;
    s.column = column;
    s.row = clampToFragment(table, cell->getTableRowNumber(), firstBodyRow);
    // Just the rows from the fragment's first body row on are counted. The count can drop to 0 or
    // below for a cell that ends before it, and the loops over the slots then do nothing.
    s.count = lastRowOf(cell) - s.row + 1;
    return s;
}

} // namespace

namespace {

// The kept borders of the FOs the collapsing model reads from their properties; none for a
// cell (its record holds them) or any other FO.
KeptBorders* keptBordersOf(FObject* fo)
{
    switch (static_cast<KvNameEnum>(fo->getFOName())) {
    case KN_table: return kvCast<FOTable>(fo) ? &kvCast<FOTable>(fo)->keptBorders() : nullptr;
    case KN_table_column:
        return kvCast<FOTableColumn>(fo) ? &kvCast<FOTableColumn>(fo)->keptBorders() : nullptr;
    case KN_table_header:
    case KN_table_footer:
        return kvCast<FOTableHeaderFooter>(fo) ? &kvCast<FOTableHeaderFooter>(fo)->keptBorders() : nullptr;
    case KN_table_body: return kvCast<FOTableBody>(fo) ? &kvCast<FOTableBody>(fo)->keptBorders() : nullptr;
    case KN_table_row: return kvCast<FOTableRow>(fo) ? &kvCast<FOTableRow>(fo)->keptBorders() : nullptr;
    default: return nullptr;
    }
}

// A style that is no name or a colour that is no colour value leaves the snapshot's default in
// place. The index must be 0 to 3, as indexOf gives it.
BorderSnapshot readBorderProperties(FObject* fo, int32_t i)
{
    BorderSnapshot b;
    const SideNames& names = kSideNames[i];
    if (const KvValue style = fo->getPropertyValue(FPName(names.style)); style.isName())
        b.style = style.getNameValue();
    if (const KvValue color = fo->getPropertyValue(FPName(names.color)); color.isColor())
        b.color = color.getColorValue();
    b.width = readLengthConditional(fo->getPropertyValue(FPName(names.width)), true).length;
    return b;
}

} // namespace

// Cells answer from their border record, other FOs from their properties. Those property reads are
// kept per FO, stamped with the global count of property writes, so a write anywhere makes the
// kept sides stale.
BorderSnapshot FOTableCell::readBorder(FObject* fo, DRSide side)
{
    if (!fo)
        return {};
    const int32_t i = indexOf(side);
    if (auto* cell = kvCast<FOTableCell>(fo)) {
        // A neighbour below or beside may not have been entered by the walk yet.
        if (!cell->hasNodeFlag(FOFlag::propertiesResolved))
            cell->resolveProperties(0);
        const TableCellBorders& record = cell->getBorders();
        return {record.style[static_cast<size_t>(i)], record.color[static_cast<size_t>(i)],
                record.width[static_cast<size_t>(i)]};
    }
    // Every cell along a row, group, column or table reads the same sides again. Kept only
    // where a write to the FO or those it inherits from is counted (the walk has entered it),
    // and not in marker content, which inherits from where it is retrieved.
    KeptBorders* kept = keptBordersOf(fo);
    const bool keep = kept && fo->changesKeptReads() && !fo->isMarkerContent();
    // Taken before the properties are read: should reading itself cause a write, the stamp is
    // already out of date and the next call reads again.
    const uint64_t writes = FObject::getPropertyWriteCount();
    // One bit per side in kept->read: index 2, the start side, is the value 4. Sides are filled in
    // one by one as they are asked for.
    const auto bit = static_cast<uint8_t>(1u << i);
    if (keep && kept->at == writes && (kept->read & bit))
        return kept->sides[static_cast<size_t>(i)];
    const BorderSnapshot b = readBorderProperties(fo, i);
    if (keep) {
        // A new stamp drops what was kept for all four sides, as those were read under an older
        // count.
        if (kept->at != writes) {
            kept->at = writes;
            kept->read = 0;
        }
        kept->sides[static_cast<size_t>(i)] = b;
        kept->read |= bit;
    }
    return b;
}

// Returns 1 when a wins, -1 when b wins, 0 for a tie and -2 when both drop out. The test flags say
// that the side lies at a break, where a border whose width is set to be discarded does not take
// part.
int32_t FOTableCell::compareBorders(FObject* a, DRSide sa, FObject* b, DRSide sb, bool precedence, bool testA,
                                    bool testB)
{
    auto discarded = [](FObject* fo, DRSide side, bool test) {
        // A missing FO counts as discarded, so past the three returns below both a and b are known
        // not to be null.
        if (!fo)
            return true;
        if (!test)
            return false;
        const KvValue width = fo->getPropertyValue(FPName(kSideNames[indexOf(side)].width));
        return readLengthConditional(width, true).discard;
    };
    const bool discardA = discarded(a, sa, testA), discardB = discarded(b, sb, testB);
    if (discardA && discardB)
        return -2;
    if (discardA)
        return -1;
    if (discardB)
        return 1;

    const BorderSnapshot ba = readBorder(a, sa), bb = readBorder(b, sb);
    // With precedence, a style of none loses first and the numeric precedence decides next; width
    // and style come in only when these are equal.
    if (precedence) {
        if (ba.style != bb.style && bb.style == KN_none)
            return 1;
        if (ba.style != bb.style && ba.style == KN_none)
            return -1;
        if (const int32_t pa = a->getBorderPrecedence(sa), pb = b->getBorderPrecedence(sb); pa != pb)
            return pa > pb ? 1 : -1;
    }
    if (const int32_t byWidth = DRBorder::compareBorderPrecedenceByWidthStyle(ba.width, ba.style, bb.width, bb.style))
        return byWidth;
    // The last tie-breakers: an FO with border extras beats one without, then the kind of FO
    // decides. Equal kinds, such as two cells, end in a tie and the caller keeps its current
    // winner.
    const bool decoratedA = a->hasNodeFlag(FOFlag::hasBorderExtras), decoratedB = b->hasNodeFlag(FOFlag::hasBorderExtras);
    if (decoratedA != decoratedB)
        return decoratedA ? 1 : -1;
    const int32_t kindA = DRBorder::getBorderPrecedenceByFOName(a->getFOName());
    const int32_t kindB = DRBorder::getBorderPrecedenceByFOName(b->getFOName());
    if (kindA == kindB)
        return 0;
    return kindA > kindB ? 1 : -1;
}

// Returns the first cell along the side, or the next one behind previous, so repeated calls walk
// the side without meeting a spanning cell twice. If previous covers columns 2 and 3, the search
// goes on at column 4. Null means the side has no further cell.
FOTableCell* FOTableCell::getNeighbourCell(FOTableCell* cell, DRSide side, FOTableCell* previous, int32_t row,
                                           int32_t firstBodyRow)
{
    FOTable* table = cell ? getAncestorTable(cell) : nullptr;
    if (!table)
        return nullptr;
    SideSlots s = slotsAlong(table, cell, side, row, firstBodyRow);
    if (s.alongRow) {
        int32_t from = previous ? lastColumnOf(previous) + 1 : s.column;
        for (int32_t c = std::max(from, s.column); c < s.column + s.count; ++c) {
            if (FOTableCell* found = table->getCell(s.row, c))
                return found;
        }
        return nullptr;
    }
    const int32_t from = previous ? lastRowOf(previous) + 1 : s.row;
    for (int32_t r = std::max(from, s.row); r < s.row + s.count; ++r) {
        if (FOTableCell* found = table->getCell(r, s.column))
            return found;
    }
    return nullptr;
}

// An open slot is one held by a cell that is not visible, or an empty one in rows that have been
// placed. At the table's outer edge there are no slots and the answer is false.
bool FOTableCell::hasOpenNeighbourSlot(FOTableCell* cell, DRSide side, int32_t row, int32_t firstBodyRow)
{
    FOTable* table = cell ? getAncestorTable(cell) : nullptr;
    if (!table)
        return false;
    const SideSlots s = slotsAlong(table, cell, side, row, firstBodyRow);
    for (int32_t k = 0; k < s.count; ++k) {
        const int32_t r = s.alongRow ? s.row : s.row + k;
        const int32_t c = s.alongRow ? s.column + k : s.column;
        if (FOTableCell* found = table->getCell(r, c)) {
            // Empty slots in rows not placed yet do not count, since a cell may still arrive
            // there. With 4 rows placed and the grid incomplete, an empty slot in row 4 is open
            // and one in row 5 is not.
            if (!found->hasNodeFlag(FOFlag::tableCellVisible))
                return true;
        } else if (table->isGridComplete() || r <= table->getRowsPlaced()) {
            return true;
        }
    }
    return false;
}

// True when the neighbour leaves part of the side uncovered. Beside a cell in columns 1 to 3, one
// in columns 2 to 4 is partial because it starts later; one in columns 1 to 4 is not.
bool FOTableCell::isPartialNeighbour(FOTableCell* cell, DRSide side, FOTableCell* n, int32_t firstBodyRow)
{
    if (!cell || !n)
        return false;
    if (isBlockSide(side))
        return n->getTableColumnNumber() > cell->getTableColumnNumber() || lastColumnOf(n) < lastColumnOf(cell);
    const FOTable* table = getAncestorTable(cell);
    if (!table)
        return false;
    // Both starts are moved to the fragment's first body row, so rows left on earlier pages make
    // no difference. If the fragment starts at row 6, a cell from row 5 and a neighbour from row 6
    // start level.
    const int32_t cellStart = clampToFragment(table, cell->getTableRowNumber(), firstBodyRow);
    const int32_t nStart = clampToFragment(table, n->getTableRowNumber(), firstBodyRow);
    return nStart > cellStart || lastRowOf(n) < lastRowOf(cell);
}

// Compares the facing border of every neighbour along the side with that of the first. One
// neighbour covering the whole side, or a lone partial one, gives false.
bool FOTableCell::neighboursDiffer(FOTableCell* cell, DRSide side, int32_t row, int32_t firstBodyRow)
{
    FOTableCell* first = getNeighbourCell(cell, side, nullptr, row, firstBodyRow);
    if (!first || !isPartialNeighbour(cell, side, first, firstBodyRow))
        return false;
    FOTableCell* next = getNeighbourCell(cell, side, first, row, firstBodyRow);
    if (!next)
        return false;
    const DRSide facing = opposite(side);
    const BorderSnapshot reference = readBorder(first, facing);
    // A side holds at most one neighbour per slot, so the scan ends within the span.
    for (int32_t guard = 0; next && guard < kMaxTableColumns + kMaxTableRowsSpanned; ++guard) {
        const BorderSnapshot b = readBorder(next, facing);
        if (b.style != reference.style || b.width != reference.width || !(b.color == reference.color) ||
            next->getBorderPrecedence(facing) != first->getBorderPrecedence(facing))
            return true;
        next = getNeighbourCell(cell, side, next, row, firstBodyRow);
    }
    return false;
}

// The after side asks for the last row in visual order, because the footer's row numbers come
// before those of the bodies when it stands first in the tree.
bool FOTableCell::isAtTableEdge(FOTableCell* cell, DRSide side)
{
    FOTable* table = cell ? getAncestorTable(cell) : nullptr;
    if (!table)
        return false;
    switch (side.getIndex()) {
    case DRSide::AFTER: return table->isLastVisualRow(lastRowOf(cell));
    case DRSide::BEFORE: return cell->getTableRowNumber() == 1;
    case DRSide::END: return lastColumnOf(cell) >= table->getColumnCount();
    default: return cell->getTableColumnNumber() == 1;
    }
}

// The start and end sides of a row group are those of the table.
bool FOTableCell::isAtRowGroupEdge(FOTableCell* cell, DRSide side)
{
    FOTable* table = cell ? getAncestorTable(cell) : nullptr;
    if (!table)
        return false;
    switch (side.getIndex()) {
    case DRSide::AFTER: return table->isLastRowOfGroup(lastRowOf(cell));
    case DRSide::BEFORE: return table->isFirstRowOfGroup(cell->getTableRowNumber());
    default: return isAtTableEdge(cell, side);
    }
}

// side names the border on fo and index the side of the area that receives it. They differ when a
// neighbour wins: its before border goes to this cell's after side.
void FOTableCell::copyBorderToCellArea(FObject* fo, DRSide side, TableCellArea* area, int32_t index)
{
    if (!fo || !area)
        return;
    const BorderSnapshot b = readBorder(fo, side);
    TableCellBorders& record = area->getCellBorders();
    record.setWidth(index, b.width);
    record.setStyle(index, b.style);
    record.setColor(index, b.color);
    area->setNodeFlag(Area::kBorder, true);
}

void FOTable::mapCollapsedInsetOutset(Area* area)
{
    if (!area || m_separate)
        return;
    auto mapped = [](KvName style) {
        if (style == KN_inset)
            return KvName(KN_groove);
        if (style == KN_outset)
            return KvName(KN_ridge);
        return style;
    };
    // Cell areas keep their borders in a record, while other areas such as the table's carry them
    // as traits, so each kind is changed where it is stored.
    if (auto* cell = kvCast<TableCellArea>(area)) {
        for (KvName& style : cell->getCellBorders().style)
            style = mapped(style);
        return;
    }
    for (const SideNames& names : kSideNames) {
        const KvValue style = area->getTrait(FPName(names.style));
        if (style.isName() && mapped(style.getNameValue()) != style.getNameValue())
            area->setTrait(FPName(names.style), KvValue(mapped(style.getNameValue())));
    }
}


// Has to run after the cells are resolved, because comparing them with the table sets the
// overridden marks read here. Colour alone is changed, so the border's width keeps its place in
// the table area.
void FOTable::finishCollapsedBorders(TableArea* tableArea)
{
    if (!tableArea || m_separate)
        return;
    mapCollapsedInsetOutset(tableArea);
    // Where the cells along a side took the border over, the table draws none of its own.
    for (int32_t i = 0; i < TableCellBorders::kSideCount; ++i) {
        const DRSide side(static_cast<DRSide::Value>(i));
        const FPName color(kSideNames[i].color);
        if (tableArea->isBorderOverridden(side) && !tableArea->getTrait(FPName(kSideNames[i].style)).isNull())
            tableArea->setTrait(color, KvValue(KvColor::getTransparent()));
    }
}

// Works in two rounds: the first puts each cell's own borders back into its area and looks for
// header and footer rows still present, the second resolves the cells anew and writes the results
// as traits.
void FOTable::resolveBordersAfterRetrieval(TableArea* tableArea, bool header, bool footer)
{
    if (!tableArea || m_separate)
        return;
    // Retrieved markers may have left the header or footer without rows.
    m_headerEmptyAfterMarkerRetrieval = m_headerEmptyAfterMarkerRetrieval || header;
    m_footerEmptyAfterMarkerRetrieval = m_footerEmptyAfterMarkerRetrieval || footer;
    // Marks from the earlier resolution are dropped, as other cells may now lie at the table's
    // edges.
    tableArea->clearBorderOverridden();
    std::vector<TableCellArea*> cells;
    for (Area* child = tableArea->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        const auto* row = kvCast<TableRowArea>(child);
        if (!row)
            continue;
        if (header && row->isHeaderRow())
            m_headerEmptyAfterMarkerRetrieval = false;
        if (footer && row->isFooterRow())
            m_footerEmptyAfterMarkerRetrieval = false;
        for (Area* c = child->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            auto* cell = kvCast<TableCellArea>(c);
            auto* fo = cell ? kvCast<FOTableCell>(cell->getGeneratedBy()) : nullptr;
            // Areas without a cell FO are left out, so the cast in the second round finds a cell
            // for each entry.
            if (!fo)
                continue;
            for (int32_t i = 0; i < TableCellBorders::kSideCount; ++i)
                FOTableCell::copyBorderToCellArea(fo, DRSide(static_cast<DRSide::Value>(i)), cell, i);
            cells.push_back(cell);
        }
    }
    // Every cell starts again from its own borders before any is resolved.
    for (TableCellArea* cell : cells) {
        kvCast<FOTableCell>(cell->getGeneratedBy())->resolveCollapsedBorders(cell);
        cell->writeBordersAsTraits();
    }
}

// ---- Resolving a cell area ---------------------------------------------------------------------

namespace {

TableRowArea* asRowArea(Area* area)
{
    return area ? kvCast<TableRowArea>(area) : nullptr;
}

// Change bars and nodes that are no FOs do not count as siblings.
bool hasSiblingFO(const FObject* fo, bool following)
{
    for (KvNode* n = following ? fo->getNextSibling() : fo->getPreviousSibling(); n;
         n = following ? n->getNextSibling() : n->getPreviousSibling()) {
        if (auto* sibling = kvCast<FObject>(n); sibling && !sibling->isChangeBar())
            return true;
    }
    return false;
}

// The border of one side as it is resolved: the current winner (null once both were
// discarded) and the discard test that goes with it.
struct SideResolution {
    // After both sides were discarded this is null. compareBorders treats null as discarded, so a
    // later candidate that is not discarded still takes over.
    FObject* winner;
    DRSide side;
    bool test;
    bool precedence;

    // Compares the winner with a candidate; the candidate takes over when it wins.
    int32_t against(FObject* candidate, DRSide candidateSide, bool candidateTest)
    {
        // A missing candidate leaves the winner as it is.
        if (!candidate)
            return 1;
        const int32_t result =
            FOTableCell::compareBorders(winner, side, candidate, candidateSide, precedence, test, candidateTest);
        // On a tie the winner stays, so the order in which candidates are passed in matters: the
        // cell comes first and keeps its border against an equal one.
        if (result == -1) {
            winner = candidate;
            side = candidateSide;
            test = candidateTest;
        } else if (result == -2) {
            winner = nullptr;
        }
        return result;
    }
};

// What every side of one cell area is resolved in.
struct CellSetting {
    FOTableCell* cell;
    TableCellArea* area;
    TableRowArea* rowArea;
    TableArea* tableArea;
    FOTable* table;
    // Null when the row area was made by a row group whose cells stand in it without rows.
    FObject* rowFO;
    FObject* group;
    FOTableColumn* columnFO;
    bool precedence;
    // The row number the current fragment's bodies start with, or 0 when it has no body row.
    int32_t firstBodyRow;

    SideResolution start(DRSide side, bool test) const { return SideResolution{cell, side, test, precedence}; }

    // No winner leaves the side without a border.
    void copyWinner(const SideResolution& r, DRSide side) const
    {
        // Setting the width to 0 is enough to remove the border; style and colour stay in the
        // record.
        if (!r.winner)
            area->getCellBorders().setWidth(side.getIndex(), KvLength(0.0f));
        else
            FOTableCell::copyBorderToCellArea(r.winner, r.side, area, side.getIndex());
    }

    // The neighbour compared on a side: none beside an open slot, nor one that covers only
    // part of the side beside others whose borders differ.
    FOTableCell* sharedNeighbour(DRSide side, int32_t row) const
    {
        // A given row names the one to look in; 0 takes the row beside the cell.
        if (FOTableCell::hasOpenNeighbourSlot(cell, side, row, firstBodyRow))
            return nullptr;
        FOTableCell* n = FOTableCell::getNeighbourCell(cell, side, nullptr, row, firstBodyRow);
        if (!n || (FOTableCell::isPartialNeighbour(cell, side, n, firstBodyRow) &&
                   FOTableCell::neighboursDiffer(cell, side, row, firstBodyRow)))
            return nullptr;
        return n;
    }

    // The column and the table at an outer before or after edge.
    void compareTableEdge(SideResolution& r, DRSide side, bool tableTest) const
    {
        r.against(columnFO, side, tableTest);
        // Any result but a tie marks the side: either a cell-side border beat the table's or the
        // cell area takes the table's border over. On a tie the side is not marked here.
        if (r.against(table, side, tableTest) != 0)
            tableArea->setBorderOverridden(side);
    }
};

// Page breaks do not cut these sides, so nothing is discarded. For a cell in columns 2 and 3, the
// end side is compared with column 3, the neighbour in column 4 and the start border of column 4;
// at the table's edge row, group and table take the neighbour's place.
void resolveInlineSides(const CellSetting& s)
{
    const int32_t column = s.cell->getTableColumnNumber();
    const int32_t last = column + std::max(s.cell->getNumberColumnsSpanned(), 1) - 1;
    for (const DRSide side : {DRSide(DRSide::START), DRSide(DRSide::END)}) {
        const bool start = side == DRSide::START;
        SideResolution r = s.start(side, false);
        r.against(start ? s.columnFO : s.table->findColumn(last, 1), side, false);
        if (start ? column == 1 : last >= s.table->getColumnCount()) {
            r.against(s.rowFO, side, false);
            r.against(s.group, side, false);
            if (r.against(s.table, side, false) != 0)
                s.tableArea->setBorderOverridden(side);
        } else {
            const DRSide facing = opposite(side);
            if (FOTableCell* n = s.sharedNeighbour(side, 0))
                r.against(n, facing, false);
            r.against(s.table->findColumn(start ? column - 1 : last + 1, 1), facing, false);
        }
        // The area already holds the cell's own borders, so they need no copying when the cell
        // wins.
        if (r.winner != s.cell)
            s.copyWinner(r, side);
    }
}

void resolveBeforeSide(const CellSetting& s)
{
    const DRSide before(DRSide::BEFORE), after(DRSide::AFTER);
    // An area that is not the cell's first continues it from an earlier fragment, so its before
    // side lies at a break and a discardable border drops out.
    const bool cellContinues = !s.area->isFirst();
    SideResolution r = s.start(before, cellContinues);
    r.against(s.rowFO, before, !s.rowArea->isFirst());
    if (FOTableCell::isAtRowGroupEdge(s.cell, before))
        r.against(s.group, before, cellContinues);

    const TableRowArea* row = s.rowArea;
    const TableRowArea* firstRow = asRowArea(s.tableArea->getFirstRowArea());
    // Where the first row area is a footer row and the footer is not last, the first body row is
    // still taken to lie at the table's before edge.
    const bool firstBodyAfterFooter = row == s.tableArea->getFirstBodyRowArea() && !s.tableArea->isFooterLast() &&
                                      firstRow && firstRow->isFooterRow();
    // Besides the first visual row, a body row that opens a fragment counts as the edge, and so
    // does a header row with no area before it once retrieved markers are present.
    const bool tableEdge = s.table->isFirstVisualRow(s.cell->getTableRowNumber()) ||
                           (row->isBodyRow() && (row == firstRow || firstBodyAfterFooter)) ||
                           (s.table->hasRetrievedTableMarkers() && row->isHeaderRow() && !row->getPreviousSiblingArea());
    if (tableEdge) {
        s.compareTableEdge(r, before, !s.tableArea->isFirst());
    } else if (TableRowArea* previous = row->isFooterRow() && s.tableArea->isFooterResolvedAlone()
                                            ? nullptr
                                            : row->getPreviousRowInDisplayOrder()) {
        // Between two body rows nothing above is compared here; the border they share is compared
        // from the upper cell's after side. Where a body meets a header or footer, the row
        // actually displayed above is used, since it may not be the neighbour by row number.
        const bool crossing = previous->getRowGroupType() != row->getRowGroupType() &&
                              (previous->isBodyRow() || row->isBodyRow());
        if (crossing || (!cellContinues && row->isHeaderRow())) {
            const int32_t above = previous->getTableRowNumber();
            const bool fromBody = crossing && previous->isBodyRow();
            // The neighbour must start at or above the displayed row, so a cell beginning further
            // on is not mistaken for the one above.
            if (FOTableCell* n = s.sharedNeighbour(before, above); n && n->getTableRowNumber() <= above) {
                const TableCellArea* nArea = s.tableArea->getCellArea(above, s.cell->getTableColumnNumber());
                r.against(n, after, fromBody && nArea && !nArea->isLast());
            }
            FObject* previousRowFO = kvCast<FOTableRow>(previous->getGeneratedBy()) ? previous->getGeneratedBy() : nullptr;
            r.against(previousRowFO, after, fromBody && !previous->isLast());
            FObject* previousGroup = previous->getRowGroupFO();
            if (previousGroup && previousGroup != s.group &&
                (crossing || FOTableCell::isAtRowGroupEdge(s.cell, before)))
                r.against(previousGroup, after,
                          fromBody && (!previous->isLast() || (previousRowFO && hasSiblingFO(previousRowFO, true))));
        }
    }
    if (r.winner != s.cell)
        s.copyWinner(r, before);
}

// Finds what lies below the cell in this fragment, which may be the table's edge, a break, a
// repeated footer or the next row. ended means that nothing below is left to compare, and below
// holds the number of the row to compare with.
void resolveAfterSide(const CellSetting& s)
{
    const DRSide before(DRSide::BEFORE), after(DRSide::AFTER);
    FOTableCell* cell = s.cell;
    const int32_t rows = std::max(cell->getNumberRowsSpanned(), 1);
    const int32_t lastRow = cell->getTableRowNumber() + rows - 1;
    FObject* lastRowFO = rows == 1 ? s.rowFO : s.table->findRowByNumber(lastRow);
    // With a span over several rows, the last row may have no area in this fragment; the result is
    // then null and the row's border is compared without a discard test.
    const TableRowArea* lastRowArea = rows == 1 ? s.rowArea : asRowArea(s.tableArea->getRowArea(lastRow));
    const bool cellGoesOn = !s.area->isLast();
    SideResolution r = s.start(after, cellGoesOn);
    r.against(lastRowFO, after, lastRowArea && !lastRowArea->isLast());
    if (FOTableCell::isAtRowGroupEdge(cell, after))
        r.against(s.group, after, cellGoesOn);

    const bool tableGoesOn = !s.tableArea->isLast();
    const bool tableEdge = s.table->isLastVisualRow(lastRow) ||
                           (s.table->hasRetrievedTableMarkers() && s.rowArea->isFooterRow() &&
                            !s.rowArea->getNextSiblingArea() && s.group && s.group->hasNodeFlag(FOFlag::formatted));
    bool ended = false;
    if (tableEdge) {
        s.compareTableEdge(r, after, tableGoesOn);
        ended = true;
    }
    // The row below in visual order, counted over the whole table; the fragment may show another
    // one there, and the steps that follow correct it.
    int32_t below = s.table->stepRow(cell->getTableRowNumber(), rows);
    bool crossing = false;
    const TableRowArea* starting = s.rowArea;
    if (!ended && tableGoesOn) {
        const TableRowArea* outside = nullptr;
        const TableRowArea* next = s.rowArea->getNextRowInDisplayOrder();
        for (int32_t guard = 0; next && guard <= kMaxTableRowsSpanned; ++guard) {
            // Rows the cell itself covers are passed over. For a cell in rows 4 and 5 followed by
            // areas of row 5 and footer row 2, outside becomes row 2.
            if (next->getTableRowNumber() < cell->getTableRowNumber() || next->getTableRowNumber() > lastRow) {
                outside = next;
                break;
            }
            next = next->getNextRowInDisplayOrder();
        }
        // A change of group type within the fragment replaces the row by number: below body row 7
        // a repeated footer row 2 may be shown, so below becomes 2 and not 8.
        if (outside && outside->getRowGroupType() != s.rowArea->getRowGroupType()) {
            crossing = true;
            below = outside->getTableRowNumber();
            starting = outside;
        }
        const TableRowArea* lastArea = asRowArea(s.tableArea->getLastRowArea());
        if (!outside && ((lastArea && lastArea->getTableRowNumber() == lastRow) || cellGoesOn)) {
            // The side meets the table's edge at the break.
            s.compareTableEdge(r, after, tableGoesOn);
            ended = true;
        }
    }
    // A header repeated into the last fragment meets that fragment's first body row, as in
    // the fragments before it; the table's own first body row may be gone with its page.
    if (!ended && !tableGoesOn && !s.tableArea->isFirst() && s.rowArea->isHeaderRow() && !cellGoesOn) {
        const TableRowArea* next = s.rowArea->getNextRowInDisplayOrder();
        // If the header is row 1 and the bodies start at row 2, but the last fragment opens with
        // row 9, below changes from 2 to 9.
        if (next && next->isBodyRow() && next->getTableRowNumber() != below) {
            crossing = true;
            below = next->getTableRowNumber();
            starting = next;
        }
    }
    // At a break with no other group shown below, the rest of the cell lies in a later fragment,
    // so there is no neighbour to compare with.
    if (!ended && cellGoesOn && !crossing)
        ended = true;
    if (!ended && below > 0) {
        const bool fromBody = crossing && starting->isBodyRow();
        if (FOTableCell* n = s.sharedNeighbour(after, below)) {
            const TableCellArea* nArea = s.tableArea->getCellArea(below, cell->getTableColumnNumber());
            r.against(n, before, fromBody && nArea && !nArea->isFirst());
        }
        FObject* nextRowFO = nullptr;
        // The next row is taken from the siblings when the numbers follow on directly; otherwise,
        // or if no row stands there, it is looked up by number.
        if (lastRowFO && below == lastRowFO->getTableRowNumber() + 1) {
            KvNode* n = lastRowFO->getNextSibling();
            while (n && (!kvCast<FObject>(n) || kvCast<FObject>(n)->isChangeBar()))
                n = n->getNextSibling();
            nextRowFO = n && kvCast<FOTableRow>(n) ? kvCast<FObject>(n) : nullptr;
        }
        if (!nextRowFO)
            nextRowFO = s.table->findRowByNumber(below);
        r.against(nextRowFO, before, fromBody && !starting->isFirst());
        // Without a row FO, as in a group whose cells stand in it directly, the group is found by
        // the row number.
        FObject* nextGroup = nextRowFO ? nextRowFO->getParentFO() : s.table->getRowGroupOfRow(below);
        if (nextGroup && nextGroup != s.group && (crossing || FOTableCell::isAtRowGroupEdge(cell, after)))
            r.against(nextGroup, before,
                      fromBody && (!starting->isFirst() || (nextRowFO && hasSiblingFO(nextRowFO, false))));
    }
    // A cell area that goes on gets its own after border back.
    if (r.winner != cell || cellGoesOn)
        s.copyWinner(r, after);
}

} // namespace

// The area must hold the cell's own borders on entry, because sides won by the cell are mostly
// left as they are. Nothing happens with separate borders or when the area has no table or row
// area.
void FOTableCell::resolveCollapsedBorders(TableCellArea* area)
{
    TableArea* tableArea = area ? area->getTableArea() : nullptr;
    FOTable* table = tableArea ? tableArea->getFOTable() : nullptr;
    TableRowArea* rowArea = area ? asRowArea(area->getParentArea()) : nullptr;
    if (!table || table->isSeparate() || !rowArea)
        return;
    FObject* rowFO = kvCast<FOTableRow>(rowArea->getGeneratedBy()) ? rowArea->getGeneratedBy() : nullptr;
    // A row area made without a row FO was generated by the row group itself.
    FObject* group = rowFO ? rowFO->getParentFO() : rowArea->getGeneratedBy();
    const int32_t span = std::max(m_columnsSpanned, 1);
    FOTableColumn* columnFO = table->findColumn(m_columnNumber, span);
    // No column FO for the exact span leaves the one at the cell's first column, if there is any.
    if (!columnFO)
        columnFO = table->findColumn(m_columnNumber, 1);
    const bool precedence =
        table->getPropertyValue(FPName(KN_border_collapse)).isName(KvName(KN_collapse_with_precedence));
    const TableRowArea* firstBodyArea = asRowArea(tableArea->getFirstBodyRowArea());
    const CellSetting setting{this,  area,     rowArea,    tableArea, table, rowFO,
                              group, columnFO, precedence, firstBodyArea ? firstBodyArea->getTableRowNumber() : 0};
    resolveInlineSides(setting);
    resolveBeforeSide(setting);
    resolveAfterSide(setting);
    table->mapCollapsedInsetOutset(area);
}

// Gives the width the after border would have if the fragment ended at this cell, without changing
// an area. Neighbours below are left out, as they would stand after the cut. With separate
// borders, or when every candidate is discarded, the width is 0.
KvLength FOTableCell::getAfterWidthAtCut(const TableCellArea* area, bool cellGoesOn)
{
    TableArea* tableArea = area ? area->getTableArea() : nullptr;
    FOTable* table = tableArea ? tableArea->getFOTable() : nullptr;
    const auto* rowArea = area ? kvCast<TableRowArea>(area->getParentArea()) : nullptr;
    if (!table || table->isSeparate() || !rowArea)
        return KvLength(0.0f);
    const DRSide after(DRSide::AFTER);
    FObject* rowFO = kvCast<FOTableRow>(rowArea->getGeneratedBy()) ? rowArea->getGeneratedBy() : nullptr;
    FObject* group = rowFO ? rowFO->getParentFO() : rowArea->getGeneratedBy();
    FOTableColumn* columnFO = table->findColumn(m_columnNumber, std::max(m_columnsSpanned, 1));
    if (!columnFO)
        columnFO = table->findColumn(m_columnNumber, 1);
    const bool precedence =
        table->getPropertyValue(FPName(KN_border_collapse)).isName(KvName(KN_collapse_with_precedence));
    SideResolution r{this, after, cellGoesOn, precedence};
    // With a larger span, the row of this area is not the cell's last row, so its after border
    // does not lie on the cell's after side.
    if (getNumberRowsSpanned() <= 1)
        r.against(rowFO, after, cellGoesOn);
    if (isAtRowGroupEdge(this, after))
        r.against(group, after, cellGoesOn);
    // A cut leaves the table and its column to go on, so their borders are tested for discarding
    // whatever cellGoesOn says.
    r.against(columnFO, after, true);
    r.against(table, after, true);
    return r.winner ? readBorder(r.winner, r.side).width : KvLength(0.0f);
}

} // namespace DroEngine
