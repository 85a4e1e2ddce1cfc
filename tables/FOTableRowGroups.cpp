// Start hooks of row groups and rows: each places in the grid what the table's start left.
#include "fotree/FOTables.h"

namespace DroEngine {

void FOTableBody::startFormatting()
{
    if (auto* table = kvCast<FOTable>(getParentFO()))
        table->buildCellGrid(this);
}

void FOTableRow::startFormatting()
{
    FObject* group = getParentFO();
    auto* table = group ? kvCast<FOTable>(group->getParentFO()) : nullptr;
    if (!table)
        table = getAncestorTable(this);
    if (table)
        table->buildCellGrid(this);
}

} // namespace DroEngine
