// Collapsed borders on the FO side: which of two borders meeting at a cell's side wins, the
// cells beside a cell in the grid, and the tests that tell whether a side is shared with one
// neighbour, several, or none.
#include <algorithm>

#include "DRBorder.h"
#include "DRLengthRange.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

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

int32_t indexOf(DRSide side)
{
    return std::clamp<int32_t>(side.getIndex(), 0, TableCellBorders::kSideCount - 1);
}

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
    s.count = lastRowOf(cell) - s.row + 1;
    return s;
}

} // namespace

BorderSnapshot FOTableCell::readBorder(FObject* fo, DRSide side)
{
    BorderSnapshot b;
    if (!fo)
        return b;
    const int32_t i = indexOf(side);
    b.precedence = fo->getBorderPrecedence(side);
    if (auto* cell = kvCast<FOTableCell>(fo)) {
        // A neighbour below or beside may not have been entered by the walk yet.
        if (!cell->hasNodeFlag(FOFlag::propertiesResolved))
            cell->resolveProperties(0);
        const TableCellBorders& record = cell->getBorders();
        b.style = record.style[static_cast<size_t>(i)];
        b.color = record.color[static_cast<size_t>(i)];
        b.width = record.width[static_cast<size_t>(i)];
        return b;
    }
    const SideNames& names = kSideNames[i];
    if (const KvValue style = fo->getPropertyValue(FPName(names.style)); style.isName())
        b.style = style.getNameValue();
    if (const KvValue color = fo->getPropertyValue(FPName(names.color)); color.isColor())
        b.color = color.getColorValue();
    b.width = readLengthConditional(fo->getPropertyValue(FPName(names.width)), true).length;
    return b;
}

int32_t FOTableCell::compareBorders(FObject* a, DRSide sa, FObject* b, DRSide sb, bool precedence, bool testA,
                                    bool testB)
{
    auto discarded = [](FObject* fo, DRSide side, bool test) {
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
    if (precedence) {
        if (ba.style != bb.style && bb.style == KN_none)
            return 1;
        if (ba.style != bb.style && ba.style == KN_none)
            return -1;
        if (ba.precedence != bb.precedence)
            return ba.precedence > bb.precedence ? 1 : -1;
    }
    if (const int32_t byWidth = DRBorder::compareBorderPrecedenceByWidthStyle(ba.width, ba.style, bb.width, bb.style))
        return byWidth;
    const bool decoratedA = a->hasNodeFlag(FOFlag::hasBorderExtras), decoratedB = b->hasNodeFlag(FOFlag::hasBorderExtras);
    if (decoratedA != decoratedB)
        return decoratedA ? 1 : -1;
    const int32_t kindA = DRBorder::getBorderPrecedenceByFOName(a->getFOName());
    const int32_t kindB = DRBorder::getBorderPrecedenceByFOName(b->getFOName());
    if (kindA == kindB)
        return 0;
    return kindA > kindB ? 1 : -1;
}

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
            if (!found->hasNodeFlag(FOFlag::tableCellVisible))
                return true;
        } else if (table->isGridComplete() || r <= table->getRowsPlaced()) {
            return true;
        }
    }
    return false;
}

bool FOTableCell::isPartialNeighbour(FOTableCell* cell, DRSide side, FOTableCell* n, int32_t firstBodyRow)
{
    if (!cell || !n)
        return false;
    if (isBlockSide(side))
        return n->getTableColumnNumber() > cell->getTableColumnNumber() || lastColumnOf(n) < lastColumnOf(cell);
    const FOTable* table = getAncestorTable(cell);
    if (!table)
        return false;
    const int32_t cellStart = clampToFragment(table, cell->getTableRowNumber(), firstBodyRow);
    const int32_t nStart = clampToFragment(table, n->getTableRowNumber(), firstBodyRow);
    return nStart > cellStart || lastRowOf(n) < lastRowOf(cell);
}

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
            b.precedence != reference.precedence)
            return true;
        next = getNeighbourCell(cell, side, next, row, firstBodyRow);
    }
    return false;
}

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

} // namespace DroEngine
