// The table's area hooks: its start and end (viewport and table area, the collapsing model's
// border and padding adjustments), the row areas of rows and of cells that start rows, the
// column and row-group areas that carry backgrounds, and the header and footer formatted
// again into a fragment.
#include <cmath>
#include <string>
#include <vector>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "fotree/FOTree.h"
#include "pagination/SubtreeSearch.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// A nested walk over a header or footer visits each FO at most twice; this many steps mean
// the walk went astray.
constexpr int32_t kMaxRewalkSteps = 1 << 24;

TableRowArea* asRow(Area* area)
{
    return area ? kvCast<TableRowArea>(area) : nullptr;
}

TableArea* asTable(Area* area)
{
    return area ? kvCast<TableArea>(area) : nullptr;
}

bool hasName(const FObject* fo, KvNameEnum name)
{
    return fo && fo->getFOName() == name;
}

constexpr KvNameEnum kPaddings[] = {KN_padding_before, KN_padding_after, KN_padding_start, KN_padding_end};
constexpr KvNameEnum kBorderWidths[] = {KN_border_before_width, KN_border_after_width, KN_border_start_width,
                                        KN_border_end_width};
constexpr DRSide kSides[] = {DRSide::BEFORE, DRSide::AFTER, DRSide::START, DRSide::END};

// The border width as a compound with conditionality retain.
KvValue retained(KvLength width)
{
    KvValue compound = KvValue::makeCompound();
    compound.setNamedItem(KvName(), KvValue(width));
    compound.setNamedItem(KvName(KN_conditionality), KvValue(KvName(KN_retain)));
    return compound;
}

// Whether two simple page masters, and their region bodies, run their lines one way. A table
// keeps the widths it took at its start on every page (its fragments carried onto a page of
// another width are laid out again with them), so only the direction of its rows matters.
bool sameLineDirection(FObject* a, FObject* b)
{
    auto alike = [](FObject* x, FObject* y) {
        return x->getPropertyValue(FPName(KN_reference_orientation)) ==
                   y->getPropertyValue(FPName(KN_reference_orientation)) &&
               x->getPropertyValue(FPName(KN_writing_mode)) == y->getPropertyValue(FPName(KN_writing_mode));
    };
    auto bodies = [](FObject* master) {
        std::vector<FObject*> out;
        findFOInSubtree(master, [&](FObject* fo) {
            if (hasName(fo, KN_region_body))
                out.push_back(fo);
            return false;
        });
        return out;
    };
    const std::vector<FObject*> ba = bodies(a), bb = bodies(b);
    if (!alike(a, b) || ba.size() != bb.size())
        return false;
    for (size_t i = 0; i < ba.size(); ++i)
        if (!alike(ba[i], bb[i]))
            return false;
    return true;
}

// Whether every page the sequence can take runs its lines one way.
bool pagesRunLinesOneWay(FObject* master)
{
    if (hasName(master, KN_simple_page_master))
        return true;
    auto* masters = master ? kvCast<FOLayoutMasterSet>(master->getParentFO()) : nullptr;
    if (!masters || !hasName(master, KN_page_sequence_master))
        return false;
    const FPName reference(KN_master_reference);
    FObject* first = nullptr;
    const FObject* other = findFOInSubtree(master, [&](FObject* fo) {
        if (!fo->isApplicableProperty(reference))
            return false;
        FObject* named = masters->findMaster(fo->getPropertyValue(reference).getNameValue());
        if (!hasName(named, KN_simple_page_master))
            return true;
        if (!first)
            first = named;
        return named != first && !sameLineDirection(first, named);
    });
    return first && !other;
}

} // namespace

bool FOTable::standsInReopenedFragment(const Area* area)
{
    for (const Area* a = area ? area->getParentArea() : nullptr; a; a = a->getParentArea()) {
        const auto* table = kvCast<TableArea>(const_cast<Area*>(a));
        const FOTable* fo = table ? table->getFOTable() : nullptr;
        if (fo && !table->isFirst() && fo->m_reopenedFragment == table->getFragmentNumber())
            return true;
    }
    return false;
}

bool FOTable::isOmitHeaderAtBreak() const
{
    return const_cast<FOTable*>(this)->getPropertyValue(FPName(KN_table_omit_header_at_break)).isTrue();
}

bool FOTable::isOmitFooterAtBreak() const
{
    return const_cast<FOTable*>(this)->getPropertyValue(FPName(KN_table_omit_footer_at_break)).isTrue();
}

// ---- The table's start and end -----------------------------------------------------------------

void FOTable::startFormatting()
{
    FContext* ctx = getFContext();
    Area* tableArea = nullptr;
    m_reentryTable = nullptr;
    m_rowsLeftToMake = false;
    m_resumingRowsLeft = false;
    m_reopenedFragment = 0;
    if (ctx) {
        m_savedDeferredFooter = ctx->tables.tableFlag;
        ctx->tables.tableFlag = false;
        m_savedWalkPosition = KvPtr<KvRCObject>(ctx->clonePosition().get());
        if (auto* tree = kvCast<FOTree>(getOwnerDocument()))
            tree->holdSavedWalkPosition(this);
        if (Area* parent = ctx->getCurrentArea()) {
            KvPtr<Area> viewport = createArea(KvName(KN_TableViewportArea), parent);
            if (viewport && ctx->beginArea(viewport.get())) {
                KvPtr<Area> area = createArea(KvName(KN_TableArea), viewport.get());
                if (area) {
                    area->setPosition(DRSide::BEFORE, KvLength(0.0f));
                    area->setPosition(DRSide::START, KvLength(0.0f));
                    tableArea = ctx->beginArea(area.get());
                }
            }
        }
    }

    m_separate = getPropertyValue(FPName(KN_border_collapse)).isName(KvName(KN_separate));

    // The collapsing models lay half the table's border over the outer cells; a border that
    // a repeated header or footer meets at a break is kept there.
    if (!m_separate && hasNodeFlag(FOFlag::hasBorder) && tableArea) {
        auto retainAtRepeat = [&](bool has, bool omitted, KvNameEnum width) {
            if (!has || omitted)
                return;
            const LengthConditional lc = readLengthConditional(getPropertyValue(FPName(width)), true);
            if (lc.discard)
                setPropertyValue(FPName(width), retained(lc.length));
        };
        retainAtRepeat(getTableHeader() != nullptr, isOmitHeaderAtBreak(), KN_border_before_width);
        retainAtRepeat(getTableFooter() != nullptr, isOmitFooterAtBreak(), KN_border_after_width);
        setCollapsedTablePadding(tableArea);
    }

    // Layout choice: fixed when the table's width is known.
    m_fixedLayout = false;
    m_widthsFromSpecificationsOnly = false;
    if (getPropertyValue(FPName(KN_table_layout)).isName(KvName(KN_fixed))) {
        if (isAutoInlineDimension())
            m_widthsFromSpecificationsOnly = true;
        else
            m_fixedLayout = true;
    }

    m_inlineSeparation = 0.0f;
    m_blockSeparation = 0.0f;
    if (m_separate) {
        const LengthBpIpDirection separation = readLengthBpIpDirection(getPropertyValue(FPName(KN_border_separation)));
        m_inlineSeparation = separation.inlineProgression;
        m_blockSeparation = separation.blockProgression;
    }

    setUpColumns();
    buildCellGrid(nullptr);
    if (tableArea && !m_fixedLayout) {
        measureCellsForAutoLayout();
        if (m_proportionalTotal == 0.0f) {
            computeAutoColumnWidths();
            finishColumnWidths(tableArea);
        }
    }
    if (tableArea) {
        setFinalColumnWidths(tableArea);
        fitViewportToAutoWidth(tableArea);
    }
    decideCutWhileLaidOut();
}

void FOTable::decideCutWhileLaidOut()
{
    // Automatic layout has its widths once the table starts, and every table keeps its widths
    // on pages of other widths; pages that turn the lines lay the rows another way: tables on
    // them are cut once finished. Every other table is cut while laid out with nothing read
    // ahead of its rows: the cut carries whatever they hold. In the collapsing model the
    // borders at a cut are resolved there, the last fragment's after side at the table's end.
    FContext* ctx = getFContext();
    auto* sequence = ctx ? kvCast<FOPageSequence>(ctx->pages.pageSequence) : nullptr;
    m_cutWhileLaidOut = sequence && pagesRunLinesOneWay(sequence->getMaster());
}

void FOTable::endFormatting()
{
    releaseHeldPage();
    if (FContext* ctx = getFContext()) {
        KvPtr<Area> viewport;
        if (Area* current = ctx->getCurrentArea(); asTable(current) && current->getGeneratedBy() == this)
            viewport = current->getParentArea();
        // The table area, then the viewport (and anything a row or cell left open).
        for (int32_t open = 0; open < 64; ++open) {
            Area* current = ctx->getCurrentArea();
            if (!current || current->getGeneratedBy() != this || !current->getParentArea())
                break;
            ctx->endArea();
            if (ctx->getCurrentArea() == current)
                break;
        }
        // A table inside rows that a cut while laid out put into a fragment opened again stands
        // where the finished table's cut would have moved it, and is fitted into its cell as
        // the moved rows are.
        if (viewport && viewport->isFinished() && standsInReopenedFragment(viewport.get()))
            viewport->refinish();
        ctx->tables.tableFlag = m_savedDeferredFooter;
        // A caption placed after the table comes now.
        if (auto* parent = kvCast<FOTableAndCaption>(getParentFO()); parent && parent->getCaptionSide() == KN_after) {
            if (FOTableCaption* caption = parent->getCaption())
                ctx->setNextFO(caption, FOVisit::kEntering);
        }
    }
    // The saved walk position stays: a finished table is cut at breaks later and formats its
    // header and footer again from there.
    releaseSavedWalkAreas();
    m_savedDeferredFooter = false;
}

void FOTable::holdPageOfRow(Area* row)
{
    Area* page = row ? row->getContainingPage() : nullptr;
    if (!page || m_heldPage)
        return;
    if (page->isFinished()) {
        page->setFinished(false);
    } else {
        // Cut into the next column: the page is finished by a later cut, before these cells.
        auto* sequence = kvCast<FOPageSequence>(page->getGeneratedBy());
        if (!sequence || !sequence->holdOpenPage(page))
            return;
        m_heldOpen = true;
    }
    m_heldPage = KvPtr<KvRCObject>(page);
    m_heldRow = row->getGeneratedBy();
}

void FOTable::releaseHeldPage(const FObject* row)
{
    // Rows formatted meanwhile (a header repeated into the continuation) end before it.
    if (row && row != m_heldRow)
        return;
    if (auto* page = static_cast<Area*>(m_heldPage.get())) {
        auto* sequence = m_heldOpen ? kvCast<FOPageSequence>(page->getGeneratedBy()) : nullptr;
        if (!m_heldOpen || (sequence && sequence->releaseOpenPage(page)))
            page->setFinished(true);
    }
    m_heldPage = nullptr;
    m_heldRow = nullptr;
    m_heldOpen = false;
}

void FOTable::releaseSavedWalkAreas()
{
    // It lets go of its areas, so that it keeps no page alive once the host has it back.
    if (auto* saved = static_cast<FContext*>(m_savedWalkPosition.get())) {
        saved->setCurrentLineArea(nullptr);
        saved->setLastTextArea(nullptr);
        saved->setCurrentArea(nullptr);
        saved->setCurrentPage(nullptr);
        saved->numbering.lastNumberedArea = nullptr;
    }
}

void FOTable::abortFormatting()
{
    releaseHeldPage();
    m_savedWalkPosition = nullptr;
    if (FContext* ctx = getFContext())
        ctx->tables.tableFlag = m_savedDeferredFooter;
    m_savedDeferredFooter = false;
    clearCellGrid();
    m_columns.clear();
    FObject::abortFormatting();
}

void FOTable::setCollapsedTablePadding(Area* tableArea)
{
    if (!tableArea)
        return;
    for (size_t i = 0; i < 4; ++i) {
        const LengthConditional lc = readLengthConditional(getPropertyValue(FPName(kBorderWidths[i])), true);
        if (lc.length.isNaN())
            continue;
        const KvLength half(-lc.length * 0.5f);
        const FPName padding(DRSide::concatName(kSides[i], KvName(KN_padding)));
        if (half.isZero()) {
            if (hasPropertyValue(FPName(kPaddings[i])))
                tableArea->setTrait(padding, KvValue(KvLength(0.0f)));
            continue;
        }
        tableArea->setTrait(padding, lc.discard ? KvValue(half) : retained(half));
    }
}

// ---- Rows --------------------------------------------------------------------------------------

namespace {

// The finished row whose cells' after sides meet a row just created: its cells were settled
// at its end, before this row was read, and so met no row below. None in the separate model,
// while trial formatting, across a footer (its junction is resolved when the rows are laid out
// in full) or for a row cut into parts.
TableRowArea* rowAboveToMeet(FOTable* fo, const FContext* ctx, TableRowArea* row)
{
    if (fo->isSeparate() || ctx->isReformatting())
        return nullptr;
    TableRowArea* above = row->getPreviousRowInDisplayOrder();
    const int32_t number = row->getTableRowNumber();
    if (!above || !above->isFinished() || !above->isFirst() || !above->isLast() || above->isSplit() ||
        above->getTableRowNumber() <= 0 || above->getTableRowNumber() >= number)
        return nullptr;
    const bool sameGroupKind = above->getRowGroupType() == row->getRowGroupType();
    if (!sameGroupKind && !(above->isHeaderRow() && row->isBodyRow()))
        return nullptr;
    // Only a border given on the new row, its group or its cells can beat what the row above
    // already has: without one, nothing changes (most rows).
    FObject* rowFO = kvCast<FOTableRow>(row->getGeneratedBy()) ? row->getGeneratedBy() : nullptr;
    FObject* group = row->getRowGroupFO();
    bool bordered = (rowFO && rowFO->hasNodeFlag(FOFlag::hasBorder)) ||
                    (group && group != above->getRowGroupFO() && group->hasNodeFlag(FOFlag::hasBorder));
    for (int32_t c = 1; !bordered && c <= fo->getColumnCount(); ++c) {
        FOTableCell* cell = fo->getCell(number, c);
        if (!cell || cell->getTableRowNumber() != number)
            continue;
        if (!cell->hasNodeFlag(FOFlag::propertiesResolved))
            cell->resolveProperties(0);
        bordered = cell->hasNodeFlag(FOFlag::hasBorder);
    }
    return bordered ? above : nullptr;
}

} // namespace

Area* FOTable::createRowArea(FObject* fo)
{
    FContext* ctx = getFContext();
    TableArea* table = ctx ? asTable(ctx->getCurrentArea()) : nullptr;
    if (!fo || !table)
        return nullptr;
    FObject* group = fo->getParentFO();
    if (hasName(group, KN_marker)) {
        if (FObject* retrieved = FObject::findRetrievePoint(group, nullptr, table))
            group = retrieved;
    }
    KvName kind(KN_table_body);
    if (hasName(group, KN_table_header) || hasName(group, KN_table_footer) || hasName(group, KN_table_body))
        kind = group->getFOName();
    FObject* generating = hasName(fo, KN_table_row) ? fo : fo->getParentFO();
    const bool footer = kind == KN_table_footer;
    const bool header = kind == KN_table_header;
    const DRLengthRange separation{KvLength(getBlockSeparation())};

    DRLengthRange position = table->getContentAmount();
    // The footer's reserve is laid out while the body grows; a footer formatted after the
    // bodies needs none, and laying it out would move its first rows before the body.
    if (footer && !ctx->tables.tableFlag)
        table->layoutRowGroups(false, false);

    KvPtr<Area> created = generating->createArea(KvName(KN_TableRowArea), table);
    TableRowArea* row = asRow(created.get());
    if (!row)
        return nullptr;
    const int32_t number = fo->getTableRowNumber();
    TableRowArea* previous = asRow(row->getPreviousSiblingArea());
    // A header formatted into a fragment that already holds body rows goes in front of them.
    if (header && previous && previous->isBodyRow() && previous->getTableRowNumber() > number) {
        table->insertBefore(row, table->getFirstBodyRowArea());
        previous = asRow(row->getPreviousSiblingArea());
        position = previous ? previous->getRowPosition() + previous->storedBPDimRange() + separation : separation;
    }
    row->setTableRowNumber(number);
    row->setRowGroupType(kind);
    row->setTraitAttribute(FPName(KN_row_group_type), KvValue(kind));
    row->setIdSuffix(ctx->tables.duplicatedIdSuffix);
    if (TableRowArea* above = rowAboveToMeet(this, ctx, row)) {
        const KvLength was = above->storedBPDimRange().getLength();
        table->resolveRowAtCut(above, DRSide::AFTER, /*endingInRow=*/true);
        const KvLength now = above->storedBPDimRange().getLength();
        if (!was.isNaN() && !now.isNaN() && now != was) {
            // This row stands below the row that grew.
            if (above == previous) {
                position += DRLengthRange(KvLength(now - was));
            } else if (previous) {
                table->layoutRowGroups(false, false);
                position = previous->getRowPosition() + previous->storedBPDimRange() + separation;
            }
        }
    }
    // With the footer omitted at breaks, a body row takes the footer's place and the footer
    // is laid out after it.
    if (hasFooter() && previous && previous->isFooterRow() && !footer && isOmitFooterAtBreak()) {
        TableRowArea* earliest = previous;
        for (TableRowArea* r = asRow(previous->getPreviousSiblingArea()); r && r->isFooterRow();
             r = asRow(r->getPreviousSiblingArea()))
            earliest = r;
        position = earliest->getRowPosition();
    }
    row->setRowPosition(position);
    row->setPosition(DRSide::BEFORE, position.getLength());
    row->setPosition(DRSide::AFTER, KvLength::autoLength());
    row->setPosition(DRSide::START, KvLength(0.0f));
    ctx->beginArea(row);
    // Rows have no padding: what a row or group specifies is not applied.
    for (KvNameEnum padding : kPaddings) {
        if (generating->hasPropertyValue(FPName(padding)))
            row->setTrait(FPName(padding), KvValue(KvLength(0.0f)));
    }
    return row;
}

void FOTable::closeRowArea()
{
    FContext* ctx = getFContext();
    if (ctx && asRow(ctx->getCurrentArea()))
        ctx->endArea();
}

// ---- Background areas --------------------------------------------------------------------------

void FOTable::createColumnAndGroupAreas(Area* tableArea)
{
    if (!tableArea)
        return;
    for (Area* child = tableArea->getFirstChildArea(); child;) {
        Area* next = child->getNextSiblingArea();
        if (kvCast<TableColumnArea>(child) || kvCast<TableRowGroupArea>(child))
            tableArea->removeChild(child);
        child = next;
    }
    // Columns in order, each placed in front of the first child: the last column ends first.
    std::vector<std::pair<FOTableColumn*, int32_t>> columns;
    // The columns stand before the row groups: reading past them would read the table whole.
    for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        if (kvCast<FOTableHeaderFooter>(node) || kvCast<FOTableBody>(node))
            break;
        auto* column = kvCast<FOTableColumn>(node);
        if (!column || !column->hasNodeFlag(FOFlag::hasBackground) || column->getTableColumnNumber() <= 0)
            continue;
        const int32_t span = std::max(column->getNumberColumnsSpanned(), 1);
        const int32_t repeats = std::max(column->getNumberColumnsRepeated(), 1);
        for (int32_t k = 0; k < repeats && column->getTableColumnNumber() + k * span <= m_columnCount; ++k)
            columns.emplace_back(column, column->getTableColumnNumber() + k * span);
    }
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        KvPtr<Area> area = it->first->createArea(KvName(KN_TableColumnArea), nullptr);
        if (!area)
            continue;
        tableArea->insertBefore(area.get(), tableArea->getFirstChildArea());
        area->begin();
        area->setPosition(DRSide::START, getColumnOffset(it->second));
        area->setPosition(DRSide::END, KvLength::autoLength());
        area->setPosition(DRSide::BEFORE, KvLength(0.0f));
        area->setIPDimRange(DRLengthRange(getSpannedColumnsWidth(it->second, std::max(it->first->getNumberColumnsSpanned(), 1))));
        area->finish();
    }
    // Runs of rows of one group with a background.
    std::vector<std::pair<TableRowArea*, TableRowArea*>> runs;
    for (Area* child = tableArea->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        TableRowArea* row = asRow(child);
        FObject* group = row ? row->getRowGroupFO() : nullptr;
        if (!group || !group->hasNodeFlag(FOFlag::hasBackground))
            continue;
        if (!runs.empty() && runs.back().second == asRow(row->getPreviousSiblingArea()) &&
            runs.back().second->getRowGroupFO() == group)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        KvPtr<Area> area = it->first->getRowGroupFO()->createArea(KvName(KN_TableRowGroupArea), nullptr);
        if (!area)
            continue;
        tableArea->insertBefore(area.get(), tableArea->getFirstChildArea());
        area->begin();
        const KvLength before = it->first->getPosition(DRSide::BEFORE);
        area->setPosition(DRSide::BEFORE, before);
        area->setPosition(DRSide::START, KvLength(0.0f));
        area->setPosition(DRSide::AFTER, KvLength::autoLength());
        const KvLength end(it->second->getPosition(DRSide::BEFORE) + it->second->storedBPDimRange().getLength());
        area->setBPDimRange(DRLengthRange(KvLength(end - before)));
        area->finish();
    }
}

// ---- Header and footer of a fragment -------------------------------------------------------

void FOTable::formatTableHeaderFooter(Area* tableArea)
{
    FContext* ctx = getFContext();
    TableArea* table = asTable(tableArea);
    if (!ctx || !table || ctx->tables.headerFooterRewalk)
        return;
    const bool omitFooter = !table->isLast() && isOmitFooterAtBreak();
    const bool omitHeader = !table->isFirst() && isOmitHeaderAtBreak();
    for (Area* child = table->getFirstChildArea(); child;) {
        Area* next = child->getNextSiblingArea();
        if (const TableRowArea* row = asRow(child); row && !row->isBodyRow())
            table->removeChild(child);
        child = next;
    }
    // Whether the header and the footer took their content from retrieved markers.
    bool headerRetrieved = false, footerRetrieved = false;
    for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        FObject* part = kvCast<FObject>(node);
        const bool isHeader = hasName(part, KN_table_header);
        const bool isFooter = hasName(part, KN_table_footer);
        if (!isHeader && !isFooter && !hasName(part, KN_retrieve_table_marker))
            continue;
        if ((isHeader && omitHeader) || (isFooter && omitFooter))
            continue;
        FContextSaver saver(ctx, true);
        if (auto* saved = static_cast<FContext*>(m_savedWalkPosition.get()))
            ctx->copyPosition(saved);
        ctx->tables.headerFooterRewalk = true;
        ctx->setNextFO(part, FOVisit::kEntering);
        ctx->setCurrentArea(table);
        ctx->pages.currentFlow = nullptr;
        for (int32_t steps = 0; steps < kMaxRewalkSteps; ++steps) {
            FObject* visited = ctx->formatNext(nullptr);
            if (!visited || ctx->hasWalkEnded() || (visited == part && ctx->isLeaving()))
                break;
            if (!m_separate && !ctx->isLeaving() && hasName(visited, KN_retrieve_table_marker)) {
                headerRetrieved = headerRetrieved || isHeader;
                footerRetrieved = footerRetrieved || isFooter;
            }
        }
        saver.restore(ctx);
    }
    if (headerRetrieved || footerRetrieved)
        resolveBordersAfterRetrieval(table, headerRetrieved, footerRetrieved);
    // Header and footer rows go in front of the body rows; the row-group layout places them.
    if (Area* firstBody = table->getFirstBodyRowArea()) {
        for (Area* child = firstBody->getNextSiblingArea(); child;) {
            Area* next = child->getNextSiblingArea();
            if (const TableRowArea* row = asRow(child); row && !row->isBodyRow())
                table->insertBefore(child, firstBody);
            child = next;
        }
    }
}

} // namespace DroEngine
