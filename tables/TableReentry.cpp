// The walk entering a table fragment again: content carried to a new place is laid out from
// the first cell of the fragment's first body row, the rows after it are made again, and the
// table's walk state is the one it had in that row.
#include <cmath>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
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
    Area* viewport = table->getTableViewportArea();
    const Area* reference = viewport ? viewport->getContainingReferenceArea() : nullptr;
    if (!fo || !reference)
        return;
    const float before = viewport->getIPDim();
    fo->fitViewportToAutoWidth(table);
    const float after = viewport->getIPDim();
    if (std::fabs(after - before) > KvLength::kTolerance) {
        const KvLength start = viewport->getPosition(DRSide::START);
        viewport->setPosition(DRSide::END,
                              KvLength(reference->getIPDim() - after - (start.isNaN() ? 0.0f : float(start))));
    }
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
