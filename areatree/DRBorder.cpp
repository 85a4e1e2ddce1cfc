// The border trait part: colours, styles and widths per side, corner radii, box shadows and
// diagonal borders, and the precedence rules of the collapsing border model.
#include "DRBorder.h"

#include <algorithm>
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvTokenizer.h"

namespace DroEngine {

namespace {

// Answers border questions from the traits of the area that a DRBorder is a part of, storing
// nothing and working each answer out afresh. For colour and style a side is first made relative
// with the area's writing mode; a table cell then answers from its own record, other areas from
// the trait named for that side. Radii take a longer path: find the area that holds the trait,
// resolve it against that area's box, limit it to a corner cell, then adjust it. Shadows, radii
// and diagonals are read only where kSpecialBorder is set. DRBorderInfo takes a snapshot of one
// side through the three side getters.
const Area* areaOf(const DRBorder* part) { return static_cast<const Area*>(part); }

// The side must already be relative, because the per-side traits are looked up under relative
// names; callers run toRelative first.
KvName sideTrait(DRSide relative, KvNameEnum family)
{
    return DRSide::concatName(relative, KvName(family));
}

// The cell's own record, when the area is a table cell and the side a relative one.
const TableCellBorders* cellRecord(const Area* area, DRSide relative)
{
    const TableCellArea* cell = kvCast<TableCellArea>(area);
    // The index later subscripts the record's arrays, so a negative one must stop here; the caller
    // then falls back to the area's traits.
    if (!cell || relative.getIndex() < 0)
        return nullptr;
    return &cell->getCellBorders();
}

// A radius token against the extent of its axis: an absolute length, a percentage or a sum of
// them; NaN for anything else.
KvLength resolveRadius(const KvValue& v, KvLength extent)
{
    // A 0 without a unit is accepted as a length; a value that matches none of these tests ends as
    // NaN.
    if (v.isInteger() && v.getIntegerValue() == 0)
        return KvLength(0.0f);
    if (v.isLength())
        return v.getLengthValue();
    if (v.isPercentage() || v.isArray())
        return v.sumItem(extent).getLengthValue();
    return KvLength::autoLength();
}

// Turns a radius trait into a horizontal and a vertical radius. A percentage is taken of each axis
// separately, so 10% on a box of 200 by 100 gives 20 and 10, while a plain length serves both axes
// alike. Text may hold two tokens, horizontal first.
void readRadius(const KvValue& v, KvLength width, KvLength height, std::pair<KvLength, KvLength>& size)
{
    if (v.isPercentage() || v.isArray()) {
        size = {resolveRadius(v, width), resolveRadius(v, height)};
        return;
    }
    if (v.isLength()) {
        size = {v.getLengthValue(), v.getLengthValue()};
        return;
    }
    KvTokenizer tokenizer(v.getStringValue());
    const KvValue first = tokenizer.nextTokenValue(true);
    const KvValue second = tokenizer.nextTokenValue(true);
    const KvLength h = resolveRadius(first, width);
    // With an unreadable first token size keeps what the caller put there, which is zero in
    // getBorderRadius.
    if (h.isNaN())
        return;
    const KvLength vertical = resolveRadius(second, height);
    // A missing or unreadable second token makes the first serve both axes, but resolved anew
    // against the height, since a percentage differs per axis.
    size = {h, vertical.isNaN() ? resolveRadius(first, height) : vertical};
}

// The table area above a cell or row of a table in the collapsing border model, else null:
// such a table's corners are drawn by the cells and rows that lie in them.
const TableArea* collapsingTableOf(const Area* area)
{
    const KvNameEnum kind = area->getAreaName();
    if (kind != KN_TableCellArea && kind != KN_TableRowArea)
        return nullptr;
    // The walk stops at the nearest table, so a cell of a nested table is judged by the inner
    // table's border model and not the outer one's.
    const TableArea* table = nullptr;
    for (const Area* a = area->getParentArea(); a && !table; a = a->getParentArea())
        table = kvCast<TableArea>(a);
    // The border model is asked of the viewport, so a table without one counts as not collapsing.
    const Area* viewport = table ? table->getTableViewportArea() : nullptr;
    return viewport && !viewport->isBorderSeparate() ? table : nullptr;
}

// The two absolute sides that meet at the corner, vertical first.
std::pair<DRSide, DRSide> cornerSides(DRBorder::Corner corner)
{
    const bool top = corner == DRBorder::TOP_LEFT || corner == DRBorder::TOP_RIGHT;
    const bool left = corner == DRBorder::TOP_LEFT || corner == DRBorder::BOTTOM_LEFT;
    // TOP_RIGHT, for example, gives TOP and RIGHT; decidingSide depends on this order when it
    // picks one of the pair.
    return {DRSide(top ? DRSide::TOP : DRSide::BOTTOM), DRSide(left ? DRSide::LEFT : DRSide::RIGHT)};
}

// The side whose suppression at a break takes the corner's rounding away: top or bottom in
// horizontal writing, left or right in vertical writing.
DRSide decidingSide(const Area* area, DRBorder::Corner corner)
{
    // For TOP_LEFT this picks the top side in horizontal writing and the left side in vertical
    // writing.
    const auto [vertical, horizontal] = cornerSides(corner);
    return area->isVerticalText() ? horizontal : vertical;
}

// Whether a cell or row of a collapsing table lies in the table's corner.
bool liesInTableCorner(const Area* area, const TableArea* table, DRBorder::Corner corner)
{
    // The sides are made relative with the table's writing mode, not the area's, because the edges
    // in question are the table's. In vertical writing the top side is no longer the before side,
    // so either of the two may be the one that names a row edge.
    const auto [a, b] = cornerSides(corner);
    const DRSide first = a.toRelative(table->getWritingMode());
    const DRSide second = b.toRelative(table->getWritingMode());
    if (const TableCellArea* cell = kvCast<TableCellArea>(area))
        return cell->isAtTableEdge(first) && cell->isAtTableEdge(second);
    const TableRowArea* row = kvCast<TableRowArea>(area);
    if (!row)
        return false;
    // A row spans the table's width: only its place among the rows decides.
    if (first == DRSide::BEFORE || second == DRSide::BEFORE)
        return row->getPreviousRowInDisplayOrder() == nullptr;
    // The corner lies on the after edge here. A table's single row has no neighbour either way and
    // so passes for all four corners.
    return row->getNextRowInDisplayOrder() == nullptr;
}

// The area whose radius trait decides the corner, or null when the corner is not rounded.
const Area* radiusHolder(const Area* area, DRBorder::Corner corner)
{
    // A cell or row of a collapsing table never uses a radius of its own: the table must carry the
    // flag and the area must lie in that corner.
    if (const TableArea* table = collapsingTableOf(area)) {
        if (!table->hasNodeFlag(Area::kSpecialBorder) || !liesInTableCorner(area, table, corner))
            return nullptr;
        // Suppression is asked of the cell or row itself, while the radius comes from the table,
        // so a break that cuts this piece can square its corner without touching the table's
        // trait.
        return area->isBorderSuppressed(decidingSide(area, corner)) ? nullptr : table;
    }
    if (!area->hasNodeFlag(Area::kSpecialBorder))
        return nullptr;
    return area->isBorderSuppressed(decidingSide(area, corner)) ? nullptr : area;
}

// The cell in the corner of a collapsing table's viewport, whose half extents bound the
// corner's radii; null for any other area.
const TableCellArea* viewportCornerCell(const Area* area, DRBorder::Corner corner)
{
    // Only a viewport of the collapsing model is limited this way, and its table is sought among
    // its direct children.
    const TableViewportArea* viewport = kvCast<TableViewportArea>(area);
    if (!viewport || viewport->isBorderSeparate())
        return nullptr;
    const TableArea* table = nullptr;
    for (const Area* child = viewport->getFirstChildArea(); child && !table; child = child->getNextSiblingArea())
        table = kvCast<TableArea>(child);
    if (!table)
        return nullptr;
    const auto [a, b] = cornerSides(corner);
    const KvWritingMode wm = table->getWritingMode();
    const DRSide first = a.toRelative(wm);
    const DRSide second = b.toRelative(wm);
    // Two facts pick the cell: before or after chooses the first or last row, start or end the
    // first or last column. With left-to-right, top-to-bottom writing, BOTTOM_RIGHT is after and
    // end, hence the last row and the last column.
    const bool before = first == DRSide::BEFORE || second == DRSide::BEFORE;
    const bool start = first == DRSide::START || second == DRSide::START;
    const Area* rowArea = before ? table->getFirstRowArea() : table->getLastRowArea();
    const TableRowArea* row = rowArea ? kvCast<TableRowArea>(rowArea) : nullptr;
    if (!row)
        return nullptr;
    // Columns count from 1, so the column count is itself the number of the last column.
    return table->getCellArea(row->getTableRowNumber(), start ? 1 : table->getTableColumnCount());
}

// The table is subscripted by the corner's value, so its order must follow the Corner enumeration;
// the mask keeps the subscript within the four entries.
KvNameEnum radiusTrait(DRBorder::Corner corner)
{
    static constexpr KvNameEnum kTraits[] = {KN_border_top_left_radius, KN_border_top_right_radius,
                                             KN_border_bottom_left_radius, KN_border_bottom_right_radius};
    return kTraits[corner & 3];
}

// One row of the style ranking; a higher precedence wins between borders of equal width.
struct StylePrecedence {
    KvNameEnum style;
    int32_t precedence;
};
// Styles absent from this table, none among them, rank as 0 and so below wave at 1.
constexpr StylePrecedence kStylePrecedence[] = {
    {KN_hidden, 19}, {KN_thin_thick_thin, 18}, {KN_triple, 17}, {KN_thick_thin, 16}, {KN_thin_thick, 15},
    {KN_double, 14}, {KN_solid, 13},           {KN_dashed, 12}, {KN_dot_dash, 11},   {KN_dot_dot_dash, 10},
    {KN_dotted, 9},  {KN_ridge, 8},            {KN_outset, 7},  {KN_groove, 6},      {KN_inset, 5},
    {KN_emboss, 4},  {KN_imprint, 3},          {KN_double_wave, 2}, {KN_wave, 1},
};

} // namespace

// A side without a colour gives transparent, which DRBorderInfo takes as not visible.
KvColor DRBorder::getBorderColor(DRSide side) const
{
    const Area* area = areaOf(this);
    const DRSide relative = side.toRelative(area->getWritingMode());
    if (const TableCellBorders* record = cellRecord(area, relative)) {
        const int32_t i = relative.getIndex();
        // Only the colour shows that a side is overridden: getBorderStyle still returns the
        // recorded style, so a caller must look at both.
        return record->overridden[i] ? KvColor::getTransparent() : record->color[i];
    }
    const KvValue v = area->getTrait(FPName(sideTrait(relative, KN_border_color)));
    if (v.isNull())
        return KvColor::getTransparent();
    return v.getColorValue();
}

// Never returns a null name: a missing style becomes none. Rows report none whatever traits they
// carry.
KvName DRBorder::getBorderStyle(DRSide side) const
{
    const Area* area = areaOf(this);
    if (area->getAreaName() == KN_TableRowArea)
        return KvName(KN_none);
    const DRSide relative = side.toRelative(area->getWritingMode());
    if (const TableCellBorders* record = cellRecord(area, relative)) {
        const KvName style = record->style[relative.getIndex()];
        return style.isNull() ? KvName(KN_none) : style;
    }
    const KvName style = area->getTrait(FPName(sideTrait(relative, KN_border_style))).getNameValue();
    return style.isNull() ? KvName(KN_none) : style;
}

// The area works out its own width, so unlike colour and style it is not looked up here by record
// or trait.
KvLength DRBorder::getBorderWidth(DRSide side) const
{
    return areaOf(this)->getBorderWidth(side);
}

// Every path returns true, so a square corner is recognised by its zero size. The steps run in a
// fixed order: resolve, limit to the corner cell, then adjust, which means the adjustment applies
// to the limited radius.
bool DRBorder::getBorderRadius(Corner corner, std::pair<KvLength, KvLength>& size, KvLength adjustment) const
{
    size = {KvLength(0.0f), KvLength(0.0f)};
    const Area* holder = radiusHolder(areaOf(this), corner);
    if (!holder)
        return true;
    const KvValue v = holder->getTrait(FPName(radiusTrait(corner)));
    if (v.isNull() || (v.isText() && v.getStringValue().trim().isEmpty()))
        return true;
    // The box is the holder's, so for a cell of a collapsing table percentages refer to the whole
    // table and not to the cell.
    const KvRectT<KvLength> box = holder->getBorderRect();
    readRadius(v, box.getWidth(), box.getHeight(), size);
    // One unusable axis squares the corner altogether, since a radius on a single axis describes
    // no curve.
    if (size.first.isNaN() || size.second.isNaN())
        size = {KvLength(0.0f), KvLength(0.0f)};
    // A rounded corner of a collapsing table stays within its corner cell.
    if (const TableCellArea* cell = viewportCornerCell(areaOf(this), corner)) {
        const KvRectT<KvLength> cellBox = cell->getBorderRect();
        // With a corner cell 40 wide, a radius of 30 is cut to 20.
        size.first = KvLength(std::min<float>(size.first, cellBox.getWidth() * 0.5f));
        size.second = KvLength(std::min<float>(size.second, cellBox.getHeight() * 0.5f));
    }
    if (!adjustment.isNaN() && !adjustment.isZero()) {
        for (KvLength* r : {&size.first, &size.second}) {
            // A radius of zero stays zero, otherwise a positive adjustment would round a square
            // corner.
            if (r->isZero())
                continue;
            // A radius of 5 with an adjustment of -8 would be -3 and becomes 0.
            const float adjusted = *r + adjustment;
            *r = KvLength(std::isnan(adjusted) || adjusted < 0.0f ? 0.0f : adjusted);
        }
    }
    return true;
}

// Picks one shadow, counted from 0, out of a comma-separated list by scanning from the start. A
// bad index, a missing trait or an index past the last shadow gives a default BoxShadow; valid is
// set once a length has been read.
DRBorder::BoxShadow DRBorder::getBoxShadow(int32_t index) const
{
    BoxShadow shadow;
    const Area* area = areaOf(this);
    if (index < 0 || !area->hasNodeFlag(Area::kSpecialBorder))
        return shadow;
    const KvValue trait = area->getTrait(FPName(KN_box_shadow));
    if (trait.isNull() || trait.isName(KvName(KN_none)))
        return shadow;
    KvTokenizer tokenizer(trait.getStringValue());
    int32_t current = 0;
    int32_t lengthsRead = 0; // 0 before the lengths, 1 to 4 while reading them, 5 after
    bool colorFound = false;
    for (;;) {
        KvValue token = tokenizer.nextTokenValue(true);
        if (token.isNull())
            break;
        if (tokenizer.getTokenType() == u',') {
            // A comma after the wanted shadow ends the scan; an earlier one only moves on to the
            // next, so for index 1 the first comma raises current from 0 to 1.
            if (current == index)
                break;
            ++current;
            continue;
        }
        if (current != index) {
            // Skip a function's arguments whole, so that their commas end no shadow.
            if (tokenizer.getTokenType() == KvTokenizer::TT_NAME && tokenizer.charAt(tokenizer.getPosition()) == u'(') {
                UnicodeString skipped;
                tokenizer.setPosition(tokenizer.getPosition() + 1);
                tokenizer.readRawText(u')', skipped);
            }
            continue;
        }
        // Offsets are often written as a bare 0, which must count as a length or the later lengths
        // would shift into the wrong fields.
        if (token.isInteger() && token.getIntegerValue() == 0)
            token = KvValue(KvLength(0.0f));
        if (token.isLength() && lengthsRead < 4) {
            const KvLength l = token.getLengthValue();
            // The position alone gives a length its meaning: 2pt 3pt 4pt 1pt is horizontal offset
            // 2, vertical offset 3, blur 4 and spread 1.
            switch (lengthsRead++) {
            case 0: shadow.horizontalOffset = l; break;
            case 1: shadow.verticalOffset = l; break;
            case 2:
                // A negative blur is not stored; it resets both offsets instead, and a fourth
                // length is still read as the spread.
                if (l < 0.0f) {
                    shadow.horizontalOffset = KvLength(0.0f);
                    shadow.verticalOffset = KvLength(0.0f);
                } else {
                    shadow.blurRadius = l;
                }
                break;
            default: shadow.spread = l; break;
            }
            shadow.valid = true;
            continue;
        }
        // A length run ends at the first token that is no length.
        if (lengthsRead > 0)
            lengthsRead = 5;
        if (token.isName(KvName(KN_inset))) {
            shadow.inset = true;
            continue;
        }
        // Skips whatever follows a colour already found, and lengths outside the run: in 1pt 1pt
        // red 2pt the last length is ignored and does not become a blur.
        if (colorFound || token.isLength())
            continue;
        KvColor color = token.getColorValue();
        if (color.isInvalid() && tokenizer.getTokenType() == KvTokenizer::TT_NAME
            && tokenizer.charAt(tokenizer.getPosition()) == u'(') {
            // A function colour such as rgb(...): read it whole, commas included.
            tokenizer.pushBack();
            color = KvParser::parseColor(tokenizer).getColorValue();
        }
        shadow.color = color;
        // An invalid colour leaves the search open, so a later token may still supply one.
        colorFound = color.isValid();
    }
    // Without a usable colour the shadow takes the area's own colour, replacing an invalid one
    // stored above.
    if (shadow.valid && !colorFound)
        shadow.color = area->getColor();
    return shadow;
}

// Tells which of the two diagonal trait sets a direction reads. DIAGONAL_0 and DIAGONAL_1 are
// fixed; DIAGONAL_2 and DIAGONAL_3 depend on the writing mode and are opposites in the eight modes
// listed. In LR_TB DIAGONAL_2 is not reversed and DIAGONAL_3 is; in RL_TB it is the other way
// round.
bool DRBorder::isReverseDiagonalDirection(DiagonalDirection direction) const
{
    if (direction == DIAGONAL_0)
        return false;
    if (direction == DIAGONAL_1)
        return true;
    // The writing modes whose first diagonal runs the other way.
    const uint8_t code = areaOf(this)->getWritingMode().getCode();
    if (direction == DIAGONAL_2)
        return code == KvWritingMode::BT_LR || code == KvWritingMode::LR_BT || code == KvWritingMode::RL_TB
               || code == KvWritingMode::TB_RL;
    if (direction == DIAGONAL_3)
        return code == KvWritingMode::BT_RL || code == KvWritingMode::LR_TB || code == KvWritingMode::RL_BT
               || code == KvWritingMode::TB_LR;
    return false;
}

// Without the special border flag this gives a default KvColor and reads no trait.
KvColor DRBorder::getDiagonalBorderColor(DiagonalDirection direction) const
{
    const Area* area = areaOf(this);
    if (!area->hasNodeFlag(Area::kSpecialBorder))
        return KvColor();
    const bool reverse = isReverseDiagonalDirection(direction);
    return area->getTrait(FPName(reverse ? KN_reverse_diagonal_border_color : KN_diagonal_border_color)).getColorValue();
}

KvName DRBorder::getDiagonalBorderStyle(DiagonalDirection direction) const
{
    const Area* area = areaOf(this);
    if (!area->hasNodeFlag(Area::kSpecialBorder))
        return KvName(KN_none);
    const bool reverse = isReverseDiagonalDirection(direction);
    const KvName style =
        area->getTrait(FPName(reverse ? KN_reverse_diagonal_border_style : KN_diagonal_border_style)).getNameValue();
    return style.isNull() ? KvName(KN_none) : style;
}

// Turns an unset, NaN width into 0, so callers can calculate with the result.
KvLength DRBorder::getDiagonalBorderWidth(DiagonalDirection direction) const
{
    const Area* area = areaOf(this);
    if (!area->hasNodeFlag(Area::kSpecialBorder))
        return KvLength(0.0f);
    const bool reverse = isReverseDiagonalDirection(direction);
    const KvLength width =
        area->getTrait(FPName(reverse ? KN_reverse_diagonal_border_width : KN_diagonal_border_width)).getLengthValue();
    return width.isNaN() ? KvLength(0.0f) : width;
}

// Returns 1 when the first border wins, -1 when the second does and 0 for a tie. Hidden beats and
// none loses to any other style whatever the widths; then the wider border wins, then the higher
// style. Solid at 1 loses to dotted at 2, but at equal widths solid wins with 13 against 9.
int32_t DRBorder::compareBorderPrecedenceByWidthStyle(KvLength width1, KvName style1, KvLength width2, KvName style2)
{
    if (style1 != style2) {
        if (style1 == KN_hidden || style2 == KN_none)
            return 1;
        if (style1 == KN_none || style2 == KN_hidden)
            return -1;
    }
    // A NaN width loses against any number; two NaN widths go on to the styles.
    const bool nan1 = width1.isNaN(), nan2 = width2.isNaN();
    if (nan1 != nan2)
        return nan1 ? -1 : 1;
    if (!nan1 && width1 != width2)
        return width1 > width2 ? 1 : -1;
    if (style1 == style2)
        return 0;
    const int32_t p1 = getBorderPrecedenceByStyle(style1), p2 = getBorderPrecedenceByStyle(style2);
    // Two different styles that are both missing from the ranking tie here.
    if (p1 == p2)
        return 0;
    return p1 > p2 ? 1 : -1;
}

int32_t DRBorder::getBorderPrecedenceByStyle(KvName style)
{
    for (const StylePrecedence& p : kStylePrecedence)
        if (style == p.style)
            return p.precedence;
    return 0;
}

// Ranks a border by the kind of FO it comes from, from the cell at 8 down to the table at 1; any
// other name gets 0 and loses to all of these.
int32_t DRBorder::getBorderPrecedenceByFOName(KvName foName)
{
    switch (static_cast<KvNameEnum>(foName)) {
    case KN_table_cell: return 8;
    case KN_table_row: return 7;
    case KN_table_body: return 6;
    case KN_table_header: return 5;
    case KN_table_footer: return 4;
    case KN_table_column: return 3;
    case KN_table: return 1;
    default: return 0;
    }
}

// A null border leaves the members at their defaults.
DRBorderInfo::DRBorderInfo(const DRBorder* border, DRSide side)
{
    if (!border)
        return;
    m_width = border->getBorderWidth(side);
    m_style = border->getBorderStyle(side);
    m_color = border->getBorderColor(side);
    m_visible = !m_color.isTransparent() && m_width > KvLength::kTolerance && m_style != KN_none && m_style != KN_hidden;
    // The width is zeroed but style and colour keep their raw values, so a hidden style can still
    // be read with visibleOnly false.
    if (!m_visible)
        m_width = KvLength(0.0f);
}

// An invisible border already has width 0 from the constructor, so both arguments give the same
// result.
KvLength DRBorderInfo::getWidth(bool visibleOnly) const
{
    return (visibleOnly && !m_visible) ? KvLength(0.0f) : m_width;
}

KvName DRBorderInfo::getStyle(bool visibleOnly) const
{
    return (visibleOnly && !m_visible) ? KvName(KN_none) : m_style;
}

KvColor DRBorderInfo::getColor(bool visibleOnly) const
{
    return (visibleOnly && !m_visible) ? KvColor::getTransparent() : m_color;
}

} // namespace DroEngine
