// The walk entering a table fragment again: content carried to a new place is laid out from
// the first cell of the fragment's first body row, the rows after it are made again, and the
// table's walk state is the one it had in that row.
#include <algorithm>
#include <cmath>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "block/KeepStrengths.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"

namespace DroEngine {

Area* TableArea::getCellToReenter() const
{
    Area* row = getFirstBodyRowArea();
    // A row cut at a break keeps the rest of every cell in its continuation; the walk can
    // only make whole rows again. A cell continued from a row above is no FO of this row.
    if (!row || !row->isFirst())
        return nullptr;
    Area* first = nullptr;
    for (Area* c = row->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (!kvCast<TableCellArea>(c))
            continue;
        if (!c->isFirst())
            return nullptr;
        if (!first)
            first = c;
    }
    return first;
}

void TableArea::reopenForReentry(Area* area)
{
    if (!area)
        return;
    const bool tablePart = kvCast<TableViewportArea>(area) || kvCast<TableArea>(area) ||
                           kvCast<TableRowArea>(area) || kvCast<TableCellArea>(area);
    // Finished, the viewport, table, row and cell hold the height of what they held; made
    // again, they take it from what the walk puts in them, as when they were first made.
    if (tablePart && !area->hasNodeFlag(kBPDimensionGiven))
        area->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    // Rows the walk does not make again (a repeated footer) stand where the rows after the
    // re-entered one were: they go back to their place while the body grows.
    auto* table = kvCast<TableArea>(area);
    if (!table)
        return;
    table->layoutRowGroups(false, false);
    // The viewport, begun again before its table, took the width of where it stands now: a
    // table without a width keeps its columns' width, and its end edge moves with it.
    FOTable* fo = table->getFOTable();
    const bool resuming = fo && fo->limitRowsOnReentry(table);
    Area* viewport = table->getTableViewportArea();
    const Area* reference = viewport ? viewport->getContainingReferenceArea() : nullptr;
    if (!fo || !reference)
        return;
    if (resuming) {
        // Carried whole, the fragment would have stood where its move left it: a viewport
        // narrower than the flow keeps its end edge from the flow's end.
        const float d = reference->getIPDim() - viewport->getIPDim();
        if (std::fabs(d) > KvLength::kTolerance) {
            const KvLength start = viewport->getPosition(DRSide::START);
            const KvLength end(d - (start.isNaN() ? 0.0f : float(start)));
            viewport->setPosition(DRSide::END, end.isAlmostZero() ? KvLength(0.0f) : end);
        }
    }
    const float before = viewport->getIPDim();
    fo->fitViewportToAutoWidth(table);
    const float after = viewport->getIPDim();
    if (std::fabs(after - before) > KvLength::kTolerance) {
        const KvLength start = viewport->getPosition(DRSide::START);
        viewport->setPosition(DRSide::END,
                              KvLength(reference->getIPDim() - after - (start.isNaN() ? 0.0f : float(start))));
    }
}

namespace {

// The single column of a page's main area that holds the flow, or null.
const Area* singleColumnOf(const Area* flow)
{
    const Area* column = flow ? flow->getParentArea() : nullptr;
    if (!column || !kvCast<ColumnReferenceArea>(column) || kvCast<SpanReferenceArea>(column) ||
        column->getColumnCount() != 1)
        return nullptr;
    return column;
}

// Notes a row files on its page stay filed when the row is not made again.
bool holdsNotesBelow(const FObject* top)
{
    for (const KvNode* n = top->getFirstChild(); n && n != top;) {
        if (n->isFO()) {
            const KvName name = static_cast<const FObject*>(n)->getFOName();
            if (name == KN_footnote || name == KN_float)
                return true;
        }
        if (const KvNode* child = n->getFirstChild()) {
            n = child;
            continue;
        }
        while (n && n != top && !n->getNextSibling())
            n = n->getParentNode();
        n = n && n != top ? n->getNextSibling() : nullptr;
    }
    return false;
}

} // namespace

bool FOTable::limitRowsOnReentry(TableArea* table)
{
    const bool resuming = m_resumingRowsLeft;
    m_resumingRowsLeft = false;
    m_reentryTable = nullptr;
    m_reentryRoom = 0.0f;
    m_rowsLeftToMake = false;
    // A table cut as its rows are laid out makes no more rows than a column takes; reading it
    // whole for notes would load every row at once.
    if (m_cutWhileLaidOut)
        return resuming;
    if (m_notesBelow < 0)
        m_notesBelow = holdsNotesBelow(this) ? 1 : 0;
    // Markers learn where they stand from every row; a nested table is cut with its cell.
    if (!table || m_notesBelow > 0 || holdsMarkers() || hasRetrievedTableMarkers() || getAncestorTable(this) ||
        table->getKeepTogetherStrength() != kKeepAuto)
        return resuming;
    Area* viewport = table->getTableViewportArea();
    const Area* flow = viewport ? viewport->getParentArea() : nullptr;
    // Only plain blocks between the flow and the table: the way the walk comes back to it.
    while (flow && !kvCast<NormalFlowReferenceArea>(flow)) {
        if (!kvCast<BlockArea>(flow) || flow->isSpecialNormalArea())
            return resuming;
        flow = flow->getParentArea();
    }
    const Area* column = singleColumnOf(flow);
    const KvLength room = column ? column->getBPDim() : KvLength(0.0f);
    if (room.isNaN() || float(room) <= KvLength::kTolerance)
        return resuming;
    m_reentryTable = KvPtr<KvRCObject>(table);
    m_reentryRoom = float(room);
    return resuming;
}

bool FOTable::skipsRowOnReentry(const FOTableRow* row)
{
    auto* table = static_cast<TableArea*>(static_cast<Area*>(m_reentryTable.get()));
    FContext* ctx = getFContext();
    if (!table || !row || !ctx || ctx->getCurrentArea() != table)
        return false;
    if (m_rowsLeftToMake)
        return true;
    float made = 0.0f;
    int32_t rows = 0;
    for (Area* a = table->getFirstBodyRowArea(); a; a = a->getNextSiblingArea()) {
        if (const auto* r = kvCast<TableRowArea>(a); r && r->isBodyRow()) {
            made += float(a->getBPDim());
            ++rows;
        }
    }
    // Rows start at least where the heights made so far end: past twice the column, no cut
    // of this fragment can reach them.
    if (!(made > 2.0f * m_reentryRoom))
        return false;
    // The cut falls between whole rows where the column ends only when each boundary a row
    // may start at in the column can take it, no such row is too tall to move whole and no
    // cell spans rows there (a cut across it leaves its rest at the top of the next fragment,
    // where the walk cannot come back).
    bool cutBetweenRows = rows > 1;
    const bool omitHeader = isOmitHeaderAtBreak();
    const bool omitFooter = isOmitFooterAtBreak() && table->getFirstFooterRowArea();
    float repeated = 0.0f;
    float above = 0.0f;
    int32_t lastRow = 0;
    int32_t reach = 0;
    for (Area* a = table->getFirstRowArea(); a && cutBetweenRows; a = a->getNextSiblingArea()) {
        const auto* r = kvCast<TableRowArea>(a);
        if (!r)
            continue;
        const float height = float(a->getBPDim());
        if (!r->isBodyRow()) {
            repeated += height;
            continue;
        }
        const bool inColumn = above <= m_reentryRoom;
        if (inColumn && (!a->isFirst() || !(height <= m_reentryRoom / 2.0f) ||
                         (a != table->getFirstBodyRowArea() &&
                          table->getKeepStrengthBeforeRow(r, omitHeader, omitFooter) != kKeepAuto)))
            cutBetweenRows = false;
        for (Area* c = a->getFirstChildArea(); c && cutBetweenRows; c = c->getNextSiblingArea()) {
            const auto* cell = kvCast<TableCellArea>(c);
            const auto* fo = cell ? kvCast<FOTableCell>(cell->getGeneratedBy()) : nullptr;
            if (!cell)
                continue;
            const int32_t span = fo ? std::max(fo->getNumberRowsSpanned(), 1) : 0;
            if (!fo || (inColumn && span > 1))
                cutBetweenRows = false;
            else
                reach = std::max(reach, fo->getTableRowNumber() + span - 1);
        }
        lastRow = std::max(lastRow, r->getTableRowNumber());
        above += height;
    }
    if (!cutBetweenRows || !(repeated <= m_reentryRoom / 2.0f) || lastRow <= 0) {
        m_reentryTable = nullptr;
        return false;
    }
    // A cell above reaches into this row: the walk passes over rows from the next whole
    // boundary on.
    if (reach > lastRow)
        return false;
    m_rowsLeftToMake = true;
    return true;
}

bool FOTable::resumeRowsLeftToMake(const Area* flow)
{
    // Wherever the fragment lands (another region, a column of another page), it is entered
    // again: the rows left are made nowhere else.
    for (Area* a = flow ? flow->getFirstChildNormalArea() : nullptr; a; a = a->getFirstChildNormalArea()) {
        if (kvCast<TableViewportArea>(a)) {
            const TableArea* table = nullptr;
            for (Area* c = a->getFirstChildArea(); c && !table; c = c->getNextSiblingArea())
                table = kvCast<TableArea>(c);
            FOTable* fo = table ? table->getFOTable() : nullptr;
            if (!fo || !fo->m_rowsLeftToMake || table->getNextContinued())
                return false;
            fo->m_resumingRowsLeft = true;
            return true;
        }
        if (!kvCast<BlockArea>(a) || a->isSpecialNormalArea())
            return false;
    }
    return false;
}

bool FOTable::keepsRowOnReentry(const Area* area)
{
    const auto* row = area ? kvCast<TableRowArea>(area) : nullptr;
    const auto* table = row ? kvCast<TableArea>(row->getParentArea()) : nullptr;
    FOTable* fo = table ? table->getFOTable() : nullptr;
    // A footer shown at every break was repeated into the fragment; the walk passed its FO
    // before the bodies and does not make it again.
    return fo && row->isFooterRow() && !fo->isOmitFooterAtBreak();
}

bool FOTable::isFooterDeferredAt(FObject* fo)
{
    for (FObject* f = fo; f; f = f->getParentFO()) {
        const KvName name = f->getFOName();
        if (name == KN_table_header || name == KN_table || name == KN_table_and_caption)
            return false;
        if (name == KN_table_body || name == KN_table_footer) {
            auto* table = kvCast<FOTable>(f->getParentFO());
            return table && table->getTableFooter() && table->isOmitFooterAtBreak();
        }
    }
    return false;
}

} // namespace DroEngine
