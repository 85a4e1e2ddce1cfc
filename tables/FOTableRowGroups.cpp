// Hooks of row groups and rows: each places in the grid what the table's start left, rows
// open and close their areas, and a footer omitted at breaks is formatted after the bodies.
#include "areatree/ReferenceAreas.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"

namespace DroEngine {

namespace {

FOTable* tableOfGroup(const FObject* group)
{
    FObject* parent = group->getParentFO();
    return parent ? kvCast<FOTable>(parent) : nullptr;
}

// The table of a row: its grandparent when that is a table, else the nearest one.
FOTable* tableOfRow(FObject* row)
{
    FObject* group = row->getParentFO();
    auto* table = group ? kvCast<FOTable>(group->getParentFO()) : nullptr;
    return table ? table : getAncestorTable(row);
}

bool isLastBody(const FObject* body)
{
    for (KvNode* n = body->getNextSibling(); n; n = n->getNextSibling()) {
        if (const auto* fo = kvCast<FObject>(n); fo && fo->getFOName() == KN_table_body)
            return false;
    }
    return true;
}

} // namespace

void FOTableBody::startFormatting()
{
    if (FOTable* table = tableOfGroup(this))
        table->buildCellGrid(this);
}

void FOTableBody::endFormatting()
{
    FContext* ctx = getFContext();
    FOTable* table = tableOfGroup(this);
    if (!ctx || !table || !ctx->tables.tableFlag || !isLastBody(this))
        return;
    if (FObject* footer = table->getTableFooter())
        ctx->setNextFO(footer, FOVisit::kEntering);
}

void FOTableFooter::beforeFormatting()
{
    FOTableHeaderFooter::beforeFormatting();
    FContext* ctx = getFContext();
    FOTable* table = tableOfGroup(this);
    if (!ctx || !table || ctx->tables.tableFlag || ctx->tables.headerFooterRewalk || !table->isOmitFooterAtBreak())
        return;
    FObject* body = table->getFirstTableBody();
    if (!body)
        return;
    // The footer's subtree waits: the walk goes on at the first body and comes back to the
    // footer after the last one.
    ctx->setNextFO(body, FOVisit::kEntering);
    ctx->tables.tableFlag = true;
    throw body;
}

void FOTableFooter::endFormatting()
{
    FContext* ctx = getFContext();
    FOTable* table = tableOfGroup(this);
    if (!ctx || !table || !ctx->tables.tableFlag || ctx->tables.headerFooterRewalk)
        return;
    ctx->setNextFO(table, FOVisit::kLeaving);
    ctx->tables.tableFlag = false;
}

void FOTableRow::beforeFormatting()
{
    FObject* group = getParentFO();
    auto* table = group && group->getFOName() == KN_table_body ? kvCast<FOTable>(group->getParentFO()) : nullptr;
    FContext* ctx = getFContext();
    if (ctx && table && table->skipsRowOnReentry(this)) {
        // The rest of the group waits for the fragment that carries it on.
        ctx->setNextFO(group, FOVisit::kLeaving);
        throw group;
    }
    FObject::beforeFormatting();
}

void FOTableRow::startFormatting()
{
    if (FOTable* table = tableOfRow(this)) {
        table->buildCellGrid(this);
        table->createRowArea(this);
    }
}

void FOTableRow::endFormatting()
{
    FContext* ctx = getFContext();
    FOTable* table = tableOfRow(this);
    Area* current = ctx ? ctx->getCurrentArea() : nullptr;
    if (table && current && current->getGeneratedBy() == this && kvCast<TableRowArea>(current))
        table->closeRowArea();
    if (table)
        table->releaseHeldPage(this);
}

} // namespace DroEngine
