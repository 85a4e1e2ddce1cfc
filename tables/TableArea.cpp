// The table viewport and the table area of each fragment: the border model, the row-group
// layout that places the rows (header, body, footer), the table's height and the queries by
// which the other table code finds rows and cells.
#include <algorithm>
#include <cmath>

#include "DRLengthRange.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"

namespace DroEngine {

namespace {

TableRowArea* asRow(Area* area)
{
    return area ? kvCast<TableRowArea>(area) : nullptr;
}

// The next sibling when it is a row; a non-row child ends a run of rows.
TableRowArea* nextRowSibling(const Area* row)
{
    return asRow(row ? row->getNextSiblingArea() : nullptr);
}

// The first row of the consecutive rows from first whose group matches.
template <typename Test>
Area* firstRowWhere(Area* first, Test test)
{
    for (TableRowArea* row = asRow(first); row; row = nextRowSibling(row)) {
        if (test(*row))
            return row;
    }
    return nullptr;
}

KvLength orZero(KvLength v) noexcept
{
    return v.isNaN() ? KvLength(0.0f) : v;
}

// Member by member; an unset member of a stays unset.
void addEach(DRLengthRange& a, const DRLengthRange& b) noexcept
{
    a += b;
}

} // namespace

// ---- Table viewport --------------------------------------------------------------------------

void TableViewportArea::begin()
{
    if (FObject* fo = getGeneratedBy()) {
        const KvValue collapse = fo->getPropertyValue(FPName(KN_border_collapse));
        m_borderCollapse = collapse.isName() ? collapse.getNameValue() : KvName(KN_collapse);
    }
    BlockViewportArea::begin();
    readViewportDimensions(this);
}

void TableViewportArea::finish()
{
    // An automatic height is the table area's; a given one the table area has set.
    if (!hasNodeFlag(kBPDimensionGiven)) {
        for (const Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            if (kvCast<TableArea>(child)) {
                setBPDimRange(DRLengthRange(orZero(child->storedBPDimRange().getLength())));
                break;
            }
        }
    }
    BlockViewportArea::finish();
}

KvPtr<Area> TableViewportArea::clone(bool deep) const
{
    KvPtr<Area> copy = BlockViewportArea::clone(deep);
    if (TableViewportArea* viewport = kvCast<TableViewportArea>(copy.get()))
        viewport->m_borderCollapse = m_borderCollapse;
    return copy;
}

// ---- Table area: model and identity --------------------------------------------------------

bool TableArea::canHaveBorder() const
{
    const Area* viewport = getTableViewportArea();
    return viewport && !viewport->isBorderSeparate();
}

bool TableArea::isBorderSeparate() const
{
    const Area* viewport = getTableViewportArea();
    return viewport && viewport->isBorderSeparate();
}

FOTable* TableArea::getFOTable() const
{
    FObject* fo = getGeneratedBy();
    return fo ? kvCast<FOTable>(fo) : nullptr;
}

float TableArea::getBlockSeparation() const
{
    const FOTable* table = getFOTable();
    return table ? table->getBlockSeparation() : 0.0f;
}

KvLength TableArea::getAmountLimit(Area* requester) const
{
    const KvLength limit = AbsoluteReferenceArea::getAmountLimit(requester);
    return limit.isNaN() ? limit : KvLength(float(limit) - getRoomKeptAtCut(false));
}

float TableArea::getRoomKeptAtCut(bool withSeparation) const
{
    float kept = withSeparation ? getBlockSeparation() : 0.0f;
    Area* viewport = getTableViewportArea();
    if (!viewport)
        return kept;
    if (viewport->isBorderSeparate() && float(orZero(viewport->getBorderPlusPadding(DRSide::AFTER))) > 0.0f) {
        for (const KvNameEnum edge : {KN_border_width, KN_padding}) {
            const FPName name(DRSide::concatName(DRSide::AFTER, KvName(edge)));
            if (!readLengthConditional(viewport->getTrait(name), true).discard)
                kept += float(orZero(edge == KN_padding ? viewport->getPadding(DRSide::AFTER) : viewport->getBorderWidth(DRSide::AFTER)));
        }
    }
    if (!(kept > 0.0f))
        return 0.0f;
    // The flow fits the fragment by shrinking those spaces where it must.
    AreaCursor c;
    c.initBlock(viewport, AreaCursor::Position::BeforeEdge);
    for (; kept > 0.0f && !c.isAreaCursorDone() && c.isEdge(); c.previous()) {
        const DRLengthRange extent = c.getEdgeExtent();
        if (!extent.getMinimum().isNaN())
            kept -= std::max(0.0f, float(orZero(extent.getLength())) - float(extent.getMinimum()));
    }
    return std::max(kept, 0.0f);
}

int32_t TableArea::getTableColumnCount() const
{
    const FOTable* table = getFOTable();
    return table ? table->getColumnCount() : 0;
}

int32_t TableArea::getTableRowCount() const
{
    const FOTable* table = getFOTable();
    return table ? table->getRowsPlaced() : 0;
}

KvPtr<Area> TableArea::clone(bool deep) const
{
    KvPtr<Area> copy = AbsoluteReferenceArea::clone(deep);
    if (TableArea* table = kvCast<TableArea>(copy.get())) {
        table->m_breakType = m_breakType;
        table->m_borderOverridden = m_borderOverridden;
        table->m_fragmentNumber = m_fragmentNumber;
    }
    return copy;
}

// A continuation cut off but not yet moved reports the page it will land on: the next one,
// when its flow stands in the last column of its page.
int32_t TableArea::getPageNumber() const
{
    const int32_t own = AbsoluteReferenceArea::getPageNumber();
    const Area* previous = getPreviousContinued();
    if (!previous)
        return own;
    const Area* parent = getParentArea();
    const Area* grand = parent ? parent->getParentArea() : nullptr;
    const Area* previousParent = previous->getParentArea();
    const bool together = previousParent == parent || (grand && previousParent && previousParent->getParentArea() == grand);
    if (!together)
        return own;
    for (const Area* a = parent; a; a = a->getParentArea()) {
        if (kvCast<NormalFlowReferenceArea>(a))
            return a->getColumnNumber() == a->getColumnCount() ? a->getPageNumber() + 1 : own;
    }
    return own;
}

int32_t TableArea::getAbsPageNumber() const
{
    const int32_t own = AbsoluteReferenceArea::getAbsPageNumber();
    if (getPageNumber() == AbsoluteReferenceArea::getPageNumber())
        return own;
    return own + 1;
}

// ---- Table area: rows --------------------------------------------------------------------------

Area* TableArea::getFirstRowArea() const
{
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (kvCast<TableRowArea>(child))
            return child;
    }
    return nullptr;
}

Area* TableArea::getLastRowArea() const
{
    for (Area* child = getLastChildArea(); child; child = child->getPreviousSiblingArea()) {
        if (kvCast<TableRowArea>(child))
            return child;
    }
    return nullptr;
}

Area* TableArea::getFirstHeaderRowArea() const
{
    return firstRowWhere(getFirstRowArea(), [](const TableRowArea& r) { return r.isHeaderRow(); });
}

Area* TableArea::getFirstBodyRowArea() const
{
    return firstRowWhere(getFirstRowArea(), [](const TableRowArea& r) { return r.isBodyRow(); });
}

Area* TableArea::getFirstFooterRowArea() const
{
    return firstRowWhere(getFirstRowArea(), [](const TableRowArea& r) { return r.isFooterRow(); });
}

namespace {

const TableRowArea* asBodyRow(const Area* area)
{
    const TableRowArea* row = kvCast<TableRowArea>(area);
    return row && row->isBodyRow() ? row : nullptr;
}

// The first body row numbered rowNumber, walking from hint through the body rows next to it;
// null when the walk leaves them first (the number is then looked for from the start).
Area* bodyRowFrom(Area* hint, int32_t rowNumber)
{
    Area* a = hint;
    if (asBodyRow(a)->getTableRowNumber() < rowNumber) {
        do {
            a = a->getNextSiblingArea();
            if (!asBodyRow(a))
                return nullptr;
        } while (asBodyRow(a)->getTableRowNumber() < rowNumber);
    } else {
        for (Area* p = a->getPreviousSiblingArea(); asBodyRow(p) && asBodyRow(p)->getTableRowNumber() >= rowNumber;
             p = p->getPreviousSiblingArea())
            a = p;
    }
    return asBodyRow(a)->getTableRowNumber() == rowNumber ? a : nullptr;
}

} // namespace

// Body rows stand together in the order of their numbers (the parts of a split row one after
// the other), so the search for one goes from the last answer; header and footer rows are
// numbered apart from where they stand and are looked for from the start.
Area* TableArea::getRowArea(int32_t rowNumber) const
{
    const FOTable* table = getFOTable();
    const int32_t firstBody = table ? table->getFirstBodyRow() : 0;
    if (firstBody > 0 && rowNumber > 0 && rowNumber < firstBody) {
        // Header and footer rows stand before the body rows or after them; one standing
        // between them (while the walk enters the fragment again) is found from the start.
        for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            const TableRowArea* row = kvCast<TableRowArea>(child);
            if (row && row->isBodyRow())
                break;
            if (row && row->getTableRowNumber() == rowNumber)
                return child;
        }
        Area* found = nullptr;
        for (Area* child = getLastChildArea(); child; child = child->getPreviousSiblingArea()) {
            const TableRowArea* row = kvCast<TableRowArea>(child);
            if (row && row->isBodyRow())
                break;
            if (row && row->getTableRowNumber() == rowNumber)
                found = child;
        }
        if (found)
            return found;
    } else if (firstBody > 0 && rowNumber >= firstBody) {
        // Body rows stand in the order of their numbers: one numbered past the last is not
        // here (not made yet, or carried on).
        for (Area* child = getLastChildArea(); child; child = child->getPreviousSiblingArea()) {
            const TableRowArea* row = kvCast<TableRowArea>(child);
            if (!row || !row->isBodyRow())
                continue;
            if (row->getTableRowNumber() < rowNumber)
                return nullptr;
            break;
        }
    }
    if (m_rowHint && m_rowHint->getParentArea() == this && asBodyRow(m_rowHint.get())) {
        if (Area* found = bodyRowFrom(m_rowHint.get(), rowNumber)) {
            m_rowHint = found;
            return found;
        }
    }
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (const TableRowArea* row = kvCast<TableRowArea>(child); row && row->getTableRowNumber() == rowNumber) {
            if (row->isBodyRow())
                m_rowHint = child;
            return child;
        }
    }
    return nullptr;
}

TableCellArea* TableArea::getCellArea(int32_t row, int32_t column) const
{
    const FOTable* table = getFOTable();
    const FOTableCell* cell = table ? table->getCell(row, column) : nullptr;
    if (!cell)
        return nullptr;
    const int32_t cellRow = cell->getTableRowNumber();
    const int32_t cellColumn = cell->getTableColumnNumber();
    if (const TableRowArea* own = asRow(getRowArea(cellRow)))
        return own->getCellArea(cellColumn);
    if (isFirst())
        return nullptr;
    // A continuation shows a cell begun in an earlier fragment in its first (body) row, the
    // row where the cut fell, whatever that row's number.
    for (Area* candidate : {getFirstRowArea(), getFirstBodyRowArea()}) {
        const TableRowArea* r = asRow(candidate);
        if (!r)
            continue;
        for (Area* child = r->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            TableCellArea* found = kvCast<TableCellArea>(child);
            if (found && found->getGeneratedBy() == cell)
                return found;
        }
    }
    return nullptr;
}

bool TableArea::isFooterLast() const
{
    const TableRowArea* last = asRow(getLastRowArea());
    if (!last || last->isFooterRow())
        return true;
    for (TableRowArea* row = asRow(getFirstRowArea()); row; row = nextRowSibling(row)) {
        if (row->isHeaderRow())
            continue;
        return row->isBodyRow();
    }
    return true;
}

bool TableArea::hasCompleteLastRow() const
{
    const FOTable* table = getFOTable();
    const TableRowArea* last = asRow(getLastRowArea());
    if (!last)
        return table && table->isGridComplete() && table->getRowsPlaced() == 0;
    const int32_t row = last->getTableRowNumber();
    if (row == 0 || !table)
        return false;
    for (int32_t column = table->getColumnCount(); column >= 1; --column) {
        if (table->getCell(row, column))
            return getCellArea(row, column) != nullptr;
    }
    return true;
}

DRLengthRange TableArea::getFooterRowsExtent() const
{
    DRLengthRange extent{KvLength(0.0f)};
    const DRLengthRange separation{KvLength(getBlockSeparation())};
    for (TableRowArea* row = asRow(getFirstFooterRowArea()); row && row->isFooterRow(); row = nextRowSibling(row)) {
        extent += row->storedBPDimRange();
        extent += separation;
    }
    return extent;
}

bool TableArea::isBorderOverridden(DRSide side) const
{
    const int32_t i = side.toRelative(getWritingMode()).getIndex();
    return i >= 0 && i < 4 && m_borderOverridden[static_cast<size_t>(i)] != 0;
}

void TableArea::setBorderOverridden(DRSide side)
{
    const int32_t i = side.toRelative(getWritingMode()).getIndex();
    if (i >= 0 && i < 4)
        m_borderOverridden[static_cast<size_t>(i)] = 1;
}

DRLengthRange TableArea::getContentAmount() const
{
    DRLengthRange amount{KvLength(getBlockSeparation())};
    const TableRowArea* last = asRow(getLastRowArea());
    if (!last)
        return amount;
    addEach(amount, last->getRowPosition());
    const DRLengthRange& own = last->storedBPDimRange();
    addEach(amount, (!own.getLength().isNaN() && !last->isSplit()) ? own : last->getContentAmount());
    amount.normalize();
    return amount;
}

// ---- Row-group layout --------------------------------------------------------------------------

void TableArea::placeRow(Area* row, DRLengthRange& running) const
{
    TableRowArea* r = asRow(row);
    if (!r)
        return;
    r->setRowPosition(running);
    r->setPosition(DRSide::BEFORE, running.getLength());
    r->setPosition(DRSide::AFTER, KvLength::autoLength());
    addEach(running, r->storedBPDimRange());
    addEach(running, DRLengthRange(KvLength(getBlockSeparation())));
}

void TableArea::layoutRowGroups(bool full, bool skipHeaderFooter)
{
    FOTable* table = getFOTable();
    if (full && !skipHeaderFooter && table && table->hasRetrievedTableMarkers() && hasCompleteLastRow()) {
        m_headerFooterFormattedComplete = true;
        m_headerFooterFormattedAtBreak = false;
        table->formatTableHeaderFooter(this);
    }
    DRLengthRange running{KvLength(getBlockSeparation())};

    // Header rows first, moved to the front when they stand elsewhere.
    if (Area* header = getFirstHeaderRowArea()) {
        Area* firstRow = getFirstRowArea();
        const bool atFront = asRow(firstRow) && asRow(firstRow)->isHeaderRow();
        for (Area* row = header; row && asRow(row) && asRow(row)->isHeaderRow();) {
            Area* next = row->getNextSiblingArea();
            if (!atFront)
                insertBefore(row, firstRow);
            placeRow(row, running);
            row = next;
        }
    }

    Area* firstBody = getFirstBodyRowArea();
    Area* firstFooter = getFirstFooterRowArea();
    const bool footerLast = isFooterLast() && (!firstBody || !firstFooter || firstFooter->isFollowingOf(firstBody));

    if (!full && firstFooter) {
        // The footer's space is reserved while the body grows; a footer omitted at breaks is
        // not repeated, so the body may run over its reserve.
        const DRLengthRange beforeFooter = running;
        for (Area* row = firstFooter; row && asRow(row) && asRow(row)->isFooterRow();) {
            Area* next = row->getNextSiblingArea();
            if (footerLast && firstBody)
                insertBefore(row, firstBody);
            placeRow(row, running);
            row = next;
        }
        if (table && table->isOmitFooterAtBreak())
            running = beforeFooter;
    }

    for (Area* row = getFirstBodyRowArea(); row && asRow(row) && asRow(row)->isBodyRow(); row = row->getNextSiblingArea())
        placeRow(row, running);

    if (!full)
        return;
    if (Area* footer = getFirstFooterRowArea()) {
        const bool hasBody = getFirstBodyRowArea() != nullptr;
        for (Area* row = footer; row && asRow(row) && asRow(row)->isFooterRow();) {
            Area* next = row->getNextSiblingArea();
            if (!footerLast && hasBody)
                appendChild(row);
            placeRow(row, running);
            row = next;
        }
    }
    if (table)
        table->createColumnAndGroupAreas(this);
    // The borders where header and footer meet the body may have changed row heights.
    if ((getFirstHeaderRowArea() || getFirstFooterRowArea())) {
        resolveJunctionBorders();
        running = DRLengthRange(KvLength(getBlockSeparation()));
        for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea())
            placeRow(child, running);
    }
}

KvLength TableArea::computeTableHeight(const Area* first, const Area* last) const
{
    const float separation = getBlockSeparation();
    KvLength specified = KvLength::autoLength();
    if (FObject* fo = getGeneratedBy()) {
        const DRLengthRange range(fo->getPropertyValue(FPName(KN_block_progression_dimension), getParentArea()));
        specified = range.getLength().isNaN() ? range.getMinimum() : range.getOptimum();
        if (!specified.isNaN())
            specified = KvLength(specified - 2.0f * separation);
    }
    const TableRowArea* from = asRow(const_cast<Area*>(first ? first : getFirstRowArea()));
    const TableRowArea* to = asRow(const_cast<Area*>(last ? last : getLastRowArea()));
    if (!from || !to)
        return KvLength::autoLength();
    const float extent = to->getRowPosition().getLength() + orZero(to->storedBPDimRange().getLength()) -
                         from->getRowPosition().getLength();
    if (!specified.isNaN() && specified - extent >= 0.0f)
        return KvLength(specified + 2.0f * separation);
    // Rows taller than asked: the rows with the separations before and after them.
    return KvLength(extent + 2.0f * separation);
}

void TableArea::finish()
{
    if (TableRowArea* last = asRow(getLastRowArea()); last && last->isSplit()) {
        DRLengthRange range = last->storedBPDimRange();
        range.intersectRange(last->getContentAmount());
        last->setBPDimRange(range);
    }
    const bool complete = hasCompleteLastRow();
    if (complete)
        layoutRowGroups(true, false);
    KvLength height = KvLength::autoLength();
    if (complete && hasNodeFlag(kBPDimensionGiven))
        height = computeTableHeight();
    if (!height.isNaN()) {
        setBPDimRange(DRLengthRange(height));
        if (Area* viewport = getTableViewportArea()) {
            if (isBpIpSwapped())
                viewport->setIPDimRange(DRLengthRange(height));
            else
                viewport->setBPDimRange(DRLengthRange(height));
        }
    } else if (complete || storedBPDimRange().getLength().isNaN()) {
        // A fragment left with an incomplete row still takes the height of what it holds.
        setBPDimRange(DRLengthRange(getContentAmount().getLength()));
    }
    if (FOTable* table = getFOTable())
        table->finishCollapsedBorders(this);
    AbsoluteReferenceArea::finish();
}

void TableArea::refinish()
{
    const TableRowArea* last = asRow(getLastRowArea());
    const int32_t columns = getTableColumnCount();
    if (last) {
        for (int32_t column = 1; column <= columns; ++column) {
            if (TableCellArea* cell = getCellArea(last->getTableRowNumber(), column))
                cell->refinish();
        }
    }
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (kvCast<TableRowArea>(child))
            child->setNodeFlag(kUnbreakable, false);
    }
    AbsoluteReferenceArea::refinish();
}

} // namespace DroEngine
