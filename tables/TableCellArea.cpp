// Table cell areas: the table side of a cell's flow reference area. Its border record, its
// height across the rows it spans, its room for content, its edges in the two border models
// and at breaks, its first baseline and whether a side lies on the table's outer edge.
#include <bit>
#include <cmath>
#include <cstdint>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"

namespace DroEngine {

namespace {

// Entry i is the side kept at index i of the record's arrays. The load loop uses one index for
// both, so the two orders must stay the same.
constexpr DRSide kRelativeSides[TableCellBorders::kSideCount] = {DRSide::BEFORE, DRSide::AFTER, DRSide::START,
                                                                 DRSide::END};

// Null both for an area no FO generated and for one generated by an FO of another class. The
// number and span queries below turn that into 0 or 1.
const FOTableCell* cellFO(const TableCellArea* area)
{
    FObject* fo = area->getGeneratedBy();
    return fo ? kvCast<FOTableCell>(fo) : nullptr;
}

TableRowArea* rowOf(const TableCellArea* cell)
{
    Area* parent = cell->getParentArea();
    return parent ? kvCast<TableRowArea>(parent) : nullptr;
}

// One unset length would make a whole sum NaN, so edges pass through here before they are added
// up.
KvLength orZero(KvLength v) noexcept
{
    return v.isNaN() ? KvLength(0.0f) : v;
}

// Subtracts from every set member.
DRLengthRange lessEach(DRLengthRange r, float amount) noexcept
{
    r -= DRLengthRange(KvLength(amount));
    return r;
}

// The first line met walking down the first children, not into nested reference areas.
const LineArea* firstLine(const Area* area)
{
    for (const Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (const LineArea* line = kvCast<LineArea>(child))
            return line;
        // Lines inside a nested reference area, or in an area out of the normal flow, do not
        // count, and the search goes on with the next sibling.
        if (child->isReferenceArea() || !child->isNormalArea())
            continue;
        // Null here means either an empty child or one with content but no line. The test that
        // follows tells them apart: an empty block is passed over, the other ends the search.
        if (const LineArea* line = firstLine(child))
            return line;
        // A block with content but no line holds no baseline before what follows it.
        if (child->getFirstChildArea())
            return nullptr;
    }
    return nullptr;
}

// Field by field, lengths bit for bit (an unset length is NaN, unequal to itself).
bool sameRecord(const TableCellBorders& a, const TableCellBorders& b)
{
    // The bit comparison makes two unset lengths with the same bits equal, where == would report a
    // change every time. It also tells 0 from -0, which costs no more than writing the traits once
    // again.
    auto sameLength = [](KvLength x, KvLength y) {
        return std::bit_cast<uint32_t>(float(x)) == std::bit_cast<uint32_t>(float(y));
    };
    for (size_t i = 0; i < size_t(TableCellBorders::kSideCount); ++i) {
        if (a.style[i] != b.style[i] || !(a.color[i] == b.color[i]) || !sameLength(a.width[i], b.width[i]) ||
            !sameLength(a.padding[i], b.padding[i]) || a.overridden[i] != b.overridden[i])
            return false;
    }
    return true;
}

} // namespace

// Columns count from 1, so the 0 of an area without a cell FO never passes for the start column.
int32_t TableCellArea::getTableColumnNumber() const
{
    const FOTableCell* cell = cellFO(this);
    return cell ? cell->getTableColumnNumber() : 0;
}

int32_t TableCellArea::getTableRowNumber() const
{
    const FOTableCell* cell = cellFO(this);
    return cell ? cell->getTableRowNumber() : 0;
}

// At least 1, so that first column + span - 1 never falls before the first column. The row span
// follows the same rule.
int32_t TableCellArea::getColspan() const
{
    const FOTableCell* cell = cellFO(this);
    return cell ? std::max(cell->getNumberColumnsSpanned(), 1) : 1;
}

int32_t TableCellArea::getRowspan() const
{
    const FOTableCell* cell = cellFO(this);
    return cell ? std::max(cell->getNumberRowsSpanned(), 1) : 1;
}

TableArea* TableCellArea::getTableArea() const
{
    const TableRowArea* row = rowOf(this);
    return row ? row->getTableArea() : nullptr;
}

bool TableCellArea::isBorderSeparate() const
{
    const TableArea* table = getTableArea();
    return table ? table->isBorderSeparate() : FlowReferenceArea::isBorderSeparate();
}

// The side is first turned into a relative one in the cell's writing mode, since the record is
// indexed that way. In the separate model the cell owns its whole border; in the collapsing models
// it shares it, and half the width counts. With width 4 and padding 3 the answer is 7 when
// separate and 5 when collapsed. An unset width or padding makes the result NaN, which callers
// here pass through orZero.
KvLength TableCellArea::getBorderPlusPadding(DRSide side) const
{
    const int32_t i = side.toRelative(getWritingMode()).getIndex();
    if (i < 0)
        return KvLength(0.0f);
    const KvLength width = m_cellBorders.width[static_cast<size_t>(i)];
    const KvLength padding = m_cellBorders.padding[static_cast<size_t>(i)];
    if (isBorderSeparate())
        return KvLength(width + padding);
    return KvLength(width * 0.5f + padding);
}

// Splits the after edge at a break into the part that stays (discarded false) and the part that
// goes (true). In the separate model, with a border of 2 that is discarded and a padding of 3 that
// is retained, false gives 3 and true gives 2.
KvLength TableCellArea::getAfterEdgeAtBreak(bool discarded) const
{
    const TableArea* table = getTableArea();
    const FOTable* fo = table ? table->getFOTable() : nullptr;
    // A footer repeated at the break follows the cell, so the cell's after side does not meet the
    // cut: the whole edge stays and nothing is discarded.
    if (fo && fo->hasFooter() && !fo->isOmitFooterAtBreak())
        return discarded ? KvLength(0.0f) : orZero(getBorderPlusPadding(DRSide::AFTER));
    // The conditionality is the cell's own: the area's traits hold the resolved widths alone.
    FObject* cell = getGeneratedBy();
    auto conditional = [&](KvNameEnum name) {
        const FPName property(name);
        return readLengthConditional(cell ? cell->getPropertyValue(property) : getTrait(property), true);
    };
    float edge = 0.0f;
    if (!isBorderSeparate()) {
        // Collapsing: the cut gives the side the border its resolution there will find.
        auto* own = kvCast<FOTableCell>(cell);
        // Half the width, as in getBorderPlusPadding for collapsed borders. The border counts
        // wholly as kept here, so a query for the discarded part gets no border at all.
        if (!discarded && own)
            edge += orZero(KvLength(own->getAfterWidthAtCut(this, true) * 0.5f));
    } else if (conditional(KN_border_after_width).discard == discarded) {
        edge += orZero(m_cellBorders.width[1]);
    }
    if (conditional(KN_padding_after).discard == discarded)
        edge += orZero(m_cellBorders.padding[1]);
    return KvLength(edge);
}

// This area is the part before the break and the continuation the part after it. The after side of
// the first and the before side of the second meet the cut, and each loses what its conditionality
// discards.
void TableCellArea::takeEdgesAtCut(TableCellArea* continuation)
{
    FObject* fo = getGeneratedBy();
    const FOTableCell* cell = cellFO(this);
    if (!continuation || !cell)
        return;
    auto discarded = [fo](KvNameEnum name) {
        return readLengthConditional(fo->getPropertyValue(FPName(name)), true).discard;
    };
    const int32_t before = DRSide(DRSide::BEFORE).getIndex();
    const int32_t after = DRSide(DRSide::AFTER).getIndex();
    // In the collapsing models the cut's own resolution sets the widths from the cell's
    // borders, measuring the rows' growth against the widths the cut found.
    if (isBorderSeparate()) {
        // The copy comes from the FO and not from this area, whose before padding may have grown
        // when its row aligned baselines. It must precede the discards, or it would bring the
        // dropped before width back.
        continuation->m_cellBorders = cell->getBorders();
        if (discarded(KN_border_after_width))
            m_cellBorders.setWidth(after, KvLength(0.0f));
        if (discarded(KN_border_before_width))
            continuation->m_cellBorders.setWidth(before, KvLength(0.0f));
    } else {
        continuation->m_cellBorders.setPadding(before, cell->getBorders().padding[static_cast<size_t>(before)]);
    }
    // Zero and not unset: writeBordersAsTraits skips an unset padding, and the trait written
    // earlier would then survive the cut.
    if (discarded(KN_padding_after))
        m_cellBorders.setPadding(after, KvLength(0.0f));
    if (discarded(KN_padding_before))
        continuation->m_cellBorders.setPadding(before, KvLength(0.0f));
}

// Joined again, the cell ends where its continuation ended, so it takes that part's after side. In
// the collapsing models only the padding is taken over, as the width comes from border resolution.
void TableCellArea::rejoinEdgesOf(const TableCellArea* continuation)
{
    if (!continuation)
        return;
    const size_t after = static_cast<size_t>(DRSide(DRSide::AFTER).getIndex());
    if (isBorderSeparate())
        m_cellBorders.width[after] = continuation->m_cellBorders.width[after];
    m_cellBorders.padding[after] = continuation->m_cellBorders.padding[after];
}

// The distance to the first baseline without the cell's before edge, which the row's finish adds
// itself. A cell with no line to align answers auto.
DRLengthRange TableCellArea::getContentBaseline() const
{
    const LineArea* line = firstLine(this);
    if (!line)
        return DRLengthRange(KvLength::autoLength());
    DRLengthRange offset = line->getOffset();
    offset += DRLengthRange(line->getBaselineBefore());
    return offset;
}

bool TableCellArea::isAtTableEdge(DRSide side) const
{
    const TableArea* table = getTableArea();
    const TableRowArea* row = rowOf(this);
    if (!table || !row)
        return false;
    switch (side.toRelative(getWritingMode()).getValue()) {
    case DRSide::BEFORE:
        return table->getFirstRowArea() == row;
    case DRSide::AFTER: {
        // A cell in row 3 spanning 2 rows ends in row 3 + 2 - 1 = 4 and is at the edge when the
        // last row is number 4. The row group must match too, so a body cell does not pass by its
        // number alone when the last row is a footer row.
        const Area* lastArea = table->getLastRowArea();
        const TableRowArea* last = lastArea ? kvCast<TableRowArea>(lastArea) : nullptr;
        return last && getTableRowNumber() + getRowspan() - 1 >= last->getTableRowNumber() &&
               row->getRowGroupType() == last->getRowGroupType();
    }
    case DRSide::START:
        return getTableColumnNumber() == 1;
    case DRSide::END:
        // Column 2 with a span of 3 ends in column 4. The comparison is >= so that a span running
        // past the last column still counts as reaching the edge.
        return getTableColumnNumber() + getColspan() - 1 >= table->getTableColumnCount();
    default:
        return false;
    }
}

bool TableCellArea::isBorderOverridden(DRSide side) const
{
    if (!getGeneratedBy() || isBorderSeparate())
        return false;
    const DRSide relative = side.toRelative(getWritingMode());
    const int32_t i = relative.getIndex();
    if (i < 0)
        return false;
    // On the table's outer edge the cell's border competes with the table's, so the answer is the
    // reverse of the table's own. The record's flag serves the inner sides alone.
    if (isAtTableEdge(relative)) {
        const TableArea* table = getTableArea();
        return table && !table->isBorderOverridden(relative);
    }
    return m_cellBorders.overridden[static_cast<size_t>(i)] != 0;
}

// The content height, taken from the first source that has one: the stored height, the cell's row,
// then the rows it spans. Heights taken from rows include the cell's edges, which are therefore
// subtracted; a row of 20 with edges of 5 leaves 15.
DRLengthRange TableCellArea::getBPDimRange() const
{
    const DRLengthRange& own = storedBPDimRange();
    if (!own.getLength().isNaN())
        return own;
    const TableRowArea* row = rowOf(this);
    if (!row)
        return FlowReferenceArea::getBPDimRange();
    const float edges = orZero(getBorderPlusPadding(DRSide::BEFORE)) + orZero(getBorderPlusPadding(DRSide::AFTER));
    // A row that continues after a break bounds even a spanning cell, since this part of the cell
    // ends with this part of the row.
    if (getRowspan() <= 1 || !row->isLast()) {
        DRLengthRange r = lessEach(row->getBPDimRange(), edges);
        r.normalize();
        // The stored length is unset here, but its minimum and maximum may be set. They limit the
        // content height, so they apply after the edges are gone.
        r.limitMinMaxValue(own);
        return r;
    }
    const TableArea* table = row->getTableArea();
    const int32_t lastNumber = getTableRowNumber() + getRowspan() - 1;
    const TableRowArea* last = nullptr;
    if (table) {
        if (Area* a = table->getRowArea(lastNumber))
            last = kvCast<TableRowArea>(a);
        // The span may reach past the rows present. For a body row without a given height the
        // table's last row then stands in, provided it lies below this one: a cell in row 2
        // spanning 4 wants row 5 and settles for row 4.
        if (!last && !row->hasNodeFlag(kBPDimensionGiven) && row->isBodyRow()) {
            Area* a = table->getLastRowArea();
            const TableRowArea* tail = a ? kvCast<TableRowArea>(a) : nullptr;
            if (tail && tail->getTableRowNumber() > getTableRowNumber())
                last = tail;
        }
    }
    if (last) {
        // From the top of the cell's row to the top of the last one, plus that row's height. With
        // rows at 10 and 50, the last 20 high and edges of 6, the result is 40 + 20 - 6 = 54.
        DRLengthRange distance = last->getRowPosition() - row->getRowPosition();
        distance.normalize();
        DRLengthRange r = distance + last->getBPDimRange();
        return lessEach(r, edges);
    }
    DRLengthRange r = row->getBPDimRange();
    // With no end row to measure to, the cell gets its own row's height or what the table has from
    // this row down, whichever is larger. A table of 100 with the row at 30 gives 70.
    if (table)
        r.toLargerEachValue(lessEach(table->getBPDimRange(), row->getPosition(DRSide::BEFORE)));
    r = lessEach(r, edges);
    r.normalize();
    return r;
}

KvLength TableCellArea::getAmountLimit(Area* requester) const
{
    TableRowArea* row = rowOf(this);
    if (!row)
        return FlowReferenceArea::getAmountLimit(requester);
    // Content that fills the room ends at a break, so the after edge counted is the part that
    // stays there and not the full one.
    const float edges = orZero(getAfterEdgeAtBreak(false)) + orZero(getBorderPlusPadding(DRSide::BEFORE));
    if (getRowspan() <= 1)
        return KvLength(row->getAmountLimit(requester) - edges);
    const int32_t cellRow = getTableRowNumber();
    const TableRowArea* first = row;
    // The area may stand in a row below the one where its cell starts. The walk goes back to the
    // earliest sibling row that still belongs to the span, and stops at the first area that is no
    // row or has a lower number.
    if (row->getTableRowNumber() > cellRow) {
        for (Area* a = row->getPreviousSiblingArea(); a; a = a->getPreviousSiblingArea()) {
            const TableRowArea* r = kvCast<TableRowArea>(a);
            if (!r || r->getTableRowNumber() < cellRow)
                break;
            first = r;
        }
    }
    const TableArea* table = row->getTableArea();
    Area* lastArea = table ? table->getRowArea(cellRow + getRowspan() - 1) : nullptr;
    const TableRowArea* last = lastArea ? kvCast<TableRowArea>(lastArea) : nullptr;
    if (!last)
        return KvLength(first->getAmountLimit(requester) - edges);
    // The last row's limit counts only from its own top, so the distance down from the first row
    // is added. With rows at 10 and 70, a limit of 30 and edges of 5, the room is 60 + 30 - 5 =
    // 85.
    return KvLength(last->getRowPosition().getLength() - first->getRowPosition().getLength() +
                    last->getAmountLimit(requester) - edges);
}

void TableCellArea::writeBordersAsTraits()
{
    // Written at the cell's start, its finish and its row's finish, the record mostly stands
    // as it was; nothing else writes these traits of a cell area.
    if (m_bordersWritten && sameRecord(m_cellBorders, m_writtenBorders))
        return;
    // This copy must match what the traits hold. A write to these traits from elsewhere would go
    // unnoticed, and the early return would leave it standing.
    m_writtenBorders = m_cellBorders;
    m_bordersWritten = true;
    for (int32_t i = 0; i < TableCellBorders::kSideCount; ++i) {
        const TableCellBorders::SideNames& names = TableCellBorders::kSideNames[i];
        const size_t k = static_cast<size_t>(i);
        const KvName style = m_cellBorders.style[k];
        if (!style.isNull() && style != KN_none) {
            setTrait(FPName(names.style), KvValue(style));
            setTrait(FPName(names.width), KvValue(m_cellBorders.width[k]));
            setTrait(FPName(names.color),
                     KvValue(m_cellBorders.overridden[k] ? KvColor::getTransparent() : m_cellBorders.color[k]));
        } else {
            // A side the cell does not draw (taken at a break or by a neighbour) says so, or the
            // FO's own style would stand for it in the saved tree.
            const FPName styleName(names.style);
            const KvValue current = getTrait(styleName);
            // Only a style name other than none is replaced; a side that has no style trait is
            // left without one.
            if (current.isName() && !current.isName(KvName(KN_none)))
                setTrait(styleName, KvValue(KvName(KN_none)));
        }
        // A padding a cut took away replaces the one written before.
        const FPName paddingName(names.padding);
        // An unset padding leaves the trait alone. A zero is written only over a trait that
        // exists, so sides that never had padding gain none.
        if (const KvLength padding = m_cellBorders.padding[k];
            !padding.isNaN() && (!padding.isZero() || findTraitAttribute(paddingName)))
            setTrait(paddingName, KvValue(padding));
    }
}

// Writes the record as it stands at this point. The row's finish may still add baseline padding or
// resolve collapsed borders, and writes the traits again after each.
void TableCellArea::finish()
{
    FlowReferenceArea::finish();
    writeBordersAsTraits();
}

void TableCellArea::finishTraitsOnLoad()
{
    FlowReferenceArea::finishTraitsOnLoad();
    // The record again from the written traits; a hidden side keeps the initial values.
    m_cellBorders = TableCellBorders();
    for (int32_t i = 0; i < TableCellBorders::kSideCount; ++i) {
        const DRSide side = kRelativeSides[i];
        // Read before the style is tested, because a side without a border still has its padding.
        const KvValue padding = getTrait(FPName(DRSide::concatName(side, KvName(KN_padding))));
        if (!padding.isNull())
            m_cellBorders.setPadding(i, readLengthConditional(padding, true).length);
        const KvValue style = getTrait(FPName(DRSide::concatName(side, KvName(KN_border_style))));
        if (!style.isName() || style.isName(KvName(KN_hidden)) || style.isName(KvName(KN_none)))
            continue;
        m_cellBorders.setStyle(i, style.getNameValue());
        m_cellBorders.setWidth(i, readLengthConditional(getTrait(FPName(DRSide::concatName(side, KvName(KN_border_width)))), true).length);
        const KvValue color = getTrait(FPName(DRSide::concatName(side, KvName(KN_border_color))));
        if (color.isColor())
            m_cellBorders.setColor(i, color.getColorValue());
    }
}

} // namespace DroEngine
