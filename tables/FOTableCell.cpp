// A table cell's own border record and its start hook.
#include "DRLengthRange.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

struct SideProperties {
    KvNameEnum style, color, width, padding;
};

// In the index order of the record: before, after, start, end.
constexpr SideProperties kSides[TableCellBorders::kSideCount] = {
    {KN_border_before_style, KN_border_before_color, KN_border_before_width, KN_padding_before},
    {KN_border_after_style, KN_border_after_color, KN_border_after_width, KN_padding_after},
    {KN_border_start_style, KN_border_start_color, KN_border_start_width, KN_padding_start},
    {KN_border_end_style, KN_border_end_color, KN_border_end_width, KN_padding_end},
};

} // namespace

void FOTableCell::takeBordersFromProperties()
{
    if (!hasNodeFlag(FOFlag::hasBorder | FOFlag::hasPadding))
        return;
    m_borders.setWidth(TableCellBorders::kAllSides, KvLength(0.0f));
    m_borders.setPadding(TableCellBorders::kAllSides, KvLength(0.0f));
    for (int32_t side = 0; side < TableCellBorders::kSideCount; ++side) {
        const SideProperties& names = kSides[side];
        if (const KvValue style = getPropertyValue(FPName(names.style)); style.isName())
            m_borders.setStyle(side, style.getNameValue());
        if (const KvValue color = getPropertyValue(FPName(names.color)); color.isColor())
            m_borders.setColor(side, color.getColorValue());
        m_borders.setWidth(side, readLengthConditional(getPropertyValue(FPName(names.width)), true).length);
        if (hasPropertyValue(FPName(names.padding)))
            m_borders.setPadding(side, readLengthConditional(getPropertyValue(FPName(names.padding)), true).length);
    }
}

void FOTableCell::startFormatting()
{
    // A cell in a row is placed by its row; one directly in a row group places itself when
    // no earlier pass has.
    if (m_rowNumber != 0)
        return;
    if (FOTable* table = getAncestorTable(this))
        table->buildCellGrid(this);
}

} // namespace DroEngine
