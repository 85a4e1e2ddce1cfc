// Questions about the rows of a table: which row group holds a row, the rows before and after
// it in visual order (header, bodies, footer), and the row groups themselves.
#include <cstdlib>

#include "fotree/FOTables.h"

namespace DroEngine {

namespace {

FObject* nextSiblingFO(const KvNode* node)
{
    for (KvNode* next = node->getNextSibling(); next; next = next->getNextSibling()) {
        FObject* fo = kvCast<FObject>(next);
        if (fo && !fo->isChangeBar())
            return fo;
    }
    return nullptr;
}

// The first child that is neither a marker, a change bar nor a table-column.
FObject* firstRowGroup(const FObject* table)
{
    for (KvNode* node = table->getFirstChild(); node; node = node->getNextSibling()) {
        FObject* fo = kvCast<FObject>(node);
        if (fo && !fo->isChangeBar() && !fo->isMarker() && !kvCast<FOTableColumn>(fo))
            return fo;
    }
    return nullptr;
}

// The next body among the children read so far: a body the loader has not reached has no row
// placed yet, so the row groups of placed rows are known without reading on.
FOTableBody* nextLoadedBody(const FObject* body)
{
    const KvNode* parent = body->getParentNode();
    // The last child is recognised before its next sibling is asked for, so the walk stays within
    // the children already read.
    for (const KvNode* node = body; parent && node != parent->getLastChild();) {
        node = node->getNextSibling();
        if (auto* next = kvCast<FOTableBody>(const_cast<KvNode*>(node)))
            return next;
    }
    return nullptr;
}

} // namespace

// A header counts only as the first row group; one placed further on is not found.
FObject* FOTable::getTableHeader() const
{
    FObject* first = firstRowGroup(this);
    return kvCast<FOTableHeader>(first) ? first : nullptr;
}

// The footer is either the first row group or the one right after the header. One that follows a
// body is not found.
FObject* FOTable::getTableFooter() const
{
    FObject* first = firstRowGroup(this);
    if (kvCast<FOTableFooter>(first))
        return first;
    if (!kvCast<FOTableHeader>(first))
        return nullptr;
    FObject* next = nextSiblingFO(first);
    return kvCast<FOTableFooter>(next) ? next : nullptr;
}

FObject* FOTable::getFirstTableBody() const
{
    for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        if (auto* body = kvCast<FOTableBody>(node))
            return body;
    }
    return nullptr;
}

// Rows are numbered header first, then footer, then bodies. With a header in rows 1 and 2, a
// footer in row 3 and bodies from row 4, row 3 gives the footer and row 2 the header. Row 0 is not
// refused here, so stepRow tests for it first.
FObject* FOTable::getRowGroupOfRow(int32_t row)
{
    if (m_firstBodyRow == 0 || row < m_firstBodyRow) {
        if (m_hasFooter && row >= m_firstFooterRow)
            return getTableFooter();
        return getTableHeader();
    }
    // Until the grid is complete, a row past the last placed one is not refused: the walk below
    // answers with the last body that has rows.
    if (m_gridComplete && row > m_rowsPlaced)
        return nullptr;
    // Looking from the end spares the walk over all bodies. The nearest numbered child decides; if
    // it is no body starting at or before the row, the forward walk takes over.
    if (row == m_rowsPlaced) {
        // The newest row mostly belongs to the last group placed.
        for (KvNode* node = getLastChild(); node; node = node->getPreviousSibling()) {
            FObject* fo = kvCast<FObject>(node);
            if (!fo || fo->getTableRowNumber() == 0)
                continue;
            if (kvCast<FOTableBody>(fo) && fo->getTableRowNumber() <= row)
                return fo;
            break;
        }
    }
    // A body holds the rows from its own first up to the next body's first. With bodies starting
    // at 4 and 9, row 8 belongs to the first and row 9 to the second.
    for (FOTableBody* body = kvCast<FOTableBody>(getFirstTableBody()); body; body = nextLoadedBody(body)) {
        const int32_t first = body->getTableRowNumber();
        if (first == 0 || first > row)
            return nullptr;
        const FOTableBody* later = nextLoadedBody(body);
        const int32_t laterFirst = later ? later->getTableRowNumber() : 0;
        if (!later || laterFirst == 0 || laterFirst > row)
            return body;
    }
    return nullptr;
}

// Moves n rows in visual order, backward when n is negative, and gives 0 once a step leaves the
// table. With header rows 1 and 2, footer row 3 and body rows 4 to 9, the order is 1, 2, 4 to 9,
// 3.
int32_t FOTable::stepRow(int32_t row, int32_t n)
{
    if (row == 0 || !getRowGroupOfRow(row))
        return 0;
    const bool footer = m_hasFooter && m_firstFooterRow != 0;
    for (int32_t step = 0; step < std::abs(n); ++step) {
        // In that table, going back from 3 leads to 9, and from 4 to 2, jumping over the footer's
        // numbers.
        if (n < 0) {
            if (footer && row == m_firstFooterRow)
                row = m_rowsPlaced;
            else if (row == m_firstBodyRow)
                row = footer ? m_firstFooterRow - 1 : m_firstBodyRow - 1;
            else
                --row;
        } else {
            // Going forward, 2 leads to 4, 9 to 3, and 3 ends the walk. The jump from 9 needs a
            // complete grid; before that, the step goes to 10, which may not be placed yet.
            const bool headerRow = m_firstBodyRow != 0 && row < m_firstBodyRow && (!footer || row < m_firstFooterRow);
            const bool lastFooterRow = footer && m_firstBodyRow != 0 && row == m_firstBodyRow - 1;
            if (headerRow && footer && row + 1 == m_firstFooterRow)
                row = m_firstBodyRow;
            else if (footer && m_gridComplete && row == m_rowsPlaced && row >= m_firstBodyRow)
                row = m_firstFooterRow;
            else if (lastFooterRow)
                return 0;
            else
                ++row;
        }
        if (row < 1 || !getRowGroupOfRow(row))
            return 0;
    }
    return row;
}

FOTableRow* FOTable::findRowByNumber(int32_t n)
{
    int32_t number = 0;
    for (FObject* group = firstRowGroup(this); group; group = nextSiblingFO(group)) {
        for (KvNode* node = group->getFirstChild(); node; node = node->getNextSibling()) {
            auto* row = kvCast<FOTableRow>(node);
            if (!row)
                continue;
            // A row without a number counts as one more than the row before it, so 4, 0, 0 reads
            // as 4, 5, 6. Numbers rise in child order, which lets the search stop at the first
            // larger one.
            number = row->getTableRowNumber() != 0 ? row->getTableRowNumber() : number + 1;
            if (number == n)
                return row;
            if (number > n)
                return nullptr;
        }
    }
    return nullptr;
}

bool FOTable::isFirstVisualRow(int32_t row) const
{
    // With a footer but no header, row 1 is the footer's, shown last, so the first body row comes
    // first.
    if (m_hasFooter && !m_hasHeader)
        return row == m_firstBodyRow;
    return row == 1;
}

bool FOTable::isLastVisualRow(int32_t row)
{
    // The footer's last row lies just before the first body row in number. A footer left empty
    // after marker retrieval does not count, and the bodies decide.
    if (m_hasFooter && !m_footerEmptyAfterMarkerRetrieval && m_firstBodyRow != 0)
        return row == m_firstBodyRow - 1;
    if (row < m_rowsPlaced)
        return false;
    if (m_gridComplete)
        return true;
    if (FOTableRow* found = findRowByNumber(row)) {
        FObject* group = found->getParentFO();
        // The row after it first: asking for the group after the body would read the body whole.
        return group && !nextSiblingFO(found) && !nextSiblingFO(group);
    }
    // Reached when no FOTableRow has this number, as with cells directly in a row group. The group
    // must be the last one and its last child already placed at or before this row.
    FObject* group = getRowGroupOfRow(row);
    if (!group || nextSiblingFO(group))
        return false;
    const FObject* last = kvCast<FObject>(group->getLastChild());
    return last && last->getTableRowNumber() != 0 && last->getTableRowNumber() <= row;
}

bool FOTable::isFirstRowOfGroup(int32_t row)
{
    if (row == 1 || (m_firstBodyRow != 0 && row == m_firstBodyRow) || (m_hasFooter && row == m_firstFooterRow))
        return true;
    const FObject* group = kvCast<FOTableBody>(getRowGroupOfRow(row));
    // A body's own row number is that of its first row.
    return group && group->getTableRowNumber() == row;
}

// Compares groups by row number, not by visual order. While the grid is incomplete, the newest
// body row is not reported as last, since the row after it still resolves to the same body.
bool FOTable::isLastRowOfGroup(int32_t row)
{
    FObject* next = getRowGroupOfRow(row + 1);
    return !next || next != getRowGroupOfRow(row);
}

} // namespace DroEngine
