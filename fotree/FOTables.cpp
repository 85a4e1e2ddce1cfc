#include "fotree/FOTables.h"

namespace DroEngine {

FO_PROPERTY_GROUPS(FOTable, A, Au, BPB, MB, RP)
FO_PROPERTIES(FOTable, KN_block_progression_dimension, KN_border_after_precedence, KN_border_before_precedence,
              KN_border_collapse, KN_border_end_precedence, KN_border_separation, KN_border_start_precedence,
              KN_break_after, KN_break_before, KN_id, KN_inline_progression_dimension, KN_intrusion_displace,
              KN_height, KN_keep_together, KN_keep_with_next, KN_keep_with_previous, KN_table_layout,
              KN_table_omit_footer_at_break, KN_table_omit_header_at_break, KN_width, KN_writing_mode, KN_clear,
              KN_span)

FO_PROPERTY_GROUPS(FOTableAndCaption, A, Au, BPB, MB, RP)
FO_PROPERTIES(FOTableAndCaption, KN_break_after, KN_break_before, KN_caption_side, KN_id, KN_intrusion_displace,
              KN_keep_together, KN_keep_with_next, KN_keep_with_previous, KN_text_align, KN_text_align_string,
              KN_clear, KN_span)

FO_PROPERTY_GROUPS(FOTableCaption, A, Au, BPB, RP)
FO_PROPERTIES(FOTableCaption, KN_block_progression_dimension, KN_height, KN_id, KN_inline_progression_dimension,
              KN_intrusion_displace, KN_keep_together, KN_width)

FO_PROPERTY_GROUPS(FOTableColumn, BPB)
FO_PROPERTIES(FOTableColumn, KN_border_after_precedence, KN_border_before_precedence, KN_border_end_precedence,
              KN_border_start_precedence, KN_column_number, KN_column_width, KN_number_columns_repeated,
              KN_number_columns_spanned, KN_visibility)

FO_PROPERTY_GROUPS(FOTableHeaderFooter, A, Au, BPB, RP)
FO_PROPERTIES(FOTableHeaderFooter, KN_border_after_precedence, KN_border_before_precedence,
              KN_border_end_precedence, KN_border_start_precedence, KN_id, KN_visibility)

FO_PROPERTY_GROUPS(FOTableBody, A, Au, BPB, RP)
FO_PROPERTIES(FOTableBody, KN_border_after_precedence, KN_border_before_precedence, KN_border_end_precedence,
              KN_border_start_precedence, KN_id, KN_visibility)

FO_PROPERTY_GROUPS(FOTableRow, A, Au, BPB, RP)
FO_PROPERTIES(FOTableRow, KN_block_progression_dimension, KN_border_after_precedence, KN_border_before_precedence,
              KN_border_end_precedence, KN_border_start_precedence, KN_break_after, KN_break_before, KN_id,
              KN_height, KN_keep_together, KN_keep_with_next, KN_keep_with_previous, KN_visibility)

FO_PROPERTY_GROUPS(FOTableCell, A, Au, BPB, RP)
FO_PROPERTIES(FOTableCell, KN_border_after_precedence, KN_border_before_precedence, KN_border_end_precedence,
              KN_border_start_precedence, KN_block_progression_dimension, KN_column_number, KN_display_align,
              KN_relative_align, KN_empty_cells, KN_ends_row, KN_height, KN_id, KN_inline_progression_dimension,
              KN_number_columns_spanned, KN_number_rows_spanned, KN_starts_row, KN_width)

// ---- Column lookup and proportional widths --------------------------------------------

FObject* FOTable::findColumn(int32_t columnNumber, int32_t span)
{
    FObject* starting = nullptr;
    FObject* covering = nullptr;
    for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        auto* column = kvCast<FOTableColumn>(node);
        if (!column)
            continue;
        const int32_t start = column->getTableColumnNumber();
        const int32_t spanned = column->getNumberColumnsSpanned();
        if (start == columnNumber && spanned == span)
            return column;
        if (start == columnNumber && !starting)
            starting = column;
        if (start < columnNumber && columnNumber < start + spanned && !covering)
            covering = column;
    }
    return starting ? starting : covering;
}

KvLength FOTable::getProportionalColumnWidth(float factor)
{
    if (std::isnan(m_proportionalUnit)) {
        m_proportionalFactorSum += factor;
        return KvLength(0.0f);
    }
    return KvLength(factor * m_proportionalUnit);
}

FOTable* getAncestorTable(FObject* fo)
{
    return fo ? kvCast<FOTable>(fo->getAncestorFO(KvName(KN_table))) : nullptr;
}

} // namespace DroEngine
