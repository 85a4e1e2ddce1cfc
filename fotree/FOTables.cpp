// Content models and property lists of the table FOs.
#include "fotree/FOTables.h"

#include <initializer_list>

namespace DroEngine {

namespace {

// The previous sibling is absent, a marker, or an FO of one of the names.
bool isNoneMarkerOr(const KvNode* previous, std::initializer_list<KvNameEnum> names)
{
    // Looks at one sibling only; the order of a whole content model comes from applying it to each
    // child in turn. A node that is not an FO, such as text, fails.
    const FObject* fo = kvCast<FObject>(previous);
    if (!previous || (fo && fo->isMarker()))
        return true;
    if (!fo)
        return false;
    for (KvNameEnum name : names) {
        if (fo->getFOName() == KvName(name))
            return true;
    }
    return false;
}

// A node that is not an FO matches no name and gives false.
bool hasName(const KvNode* node, KvNameEnum name)
{
    const FObject* fo = kvCast<FObject>(node);
    return fo && fo->getFOName() == KvName(name);
}

// The parent itself when it is none of the names, else null.
KvNode* unlessNamed(KvNode* parent, std::initializer_list<KvNameEnum> names)
{
    // This gives the checkParent methods their result: null accepts the parent, while a non-null
    // result is the node that does not fit.
    for (KvNameEnum name : names) {
        if (hasName(parent, name))
            return nullptr;
    }
    return parent;
}

} // namespace

// ---- Content models -------------------------------------------------------------------

bool FOTable::isValidChild(KvNode* child, KvNode* previous)
{
    // The lists of allowed predecessors fix the order: columns, header, retrieve-table-markers,
    // footer, bodies. Column, header, body, body passes; a footer after a body fails, because its
    // list has no body. Only columns, retrieve-table-markers and bodies name themselves, so a
    // second header or footer directly after the first is refused.
    if (isMarkerNode(child))
        return isNoneOrMarker(previous);
    if (hasName(child, KN_table_column))
        return isNoneMarkerOr(previous, {KN_table_column});
    if (hasName(child, KN_table_header))
        return isNoneMarkerOr(previous, {KN_table_column});
    if (hasName(child, KN_table_footer) || hasName(child, KN_retrieve_table_marker))
        return isNoneMarkerOr(previous, {KN_table_column, KN_table_header, KN_retrieve_table_marker});
    if (hasName(child, KN_table_body))
        return isNoneMarkerOr(previous, {KN_table_column, KN_table_header, KN_table_footer, KN_retrieve_table_marker,
                                         KN_table_body});
    return false;
}

// The caption is not among its own predecessors, nor the table among its own, so neither may
// follow another of its kind. A table may come without a caption, but a caption after the table is
// refused.
bool FOTableAndCaption::isValidChild(KvNode* child, KvNode* previous)
{
    if (isMarkerNode(child) || hasName(child, KN_table_caption))
        return isNoneOrMarker(previous);
    if (hasName(child, KN_table))
        return isNoneMarkerOr(previous, {KN_table_caption});
    return false;
}

bool FOTableCaption::isValidChild(KvNode* child, KvNode* previous)
{
    return isBlockContentAfterMarkers(child, previous);
}

KvNode* FOTableCaption::checkParent(KvNode* parent)
{
    return unlessNamed(parent, {KN_table, KN_table_and_caption});
}

KvNode* FOTableColumn::checkParent(KvNode* parent)
{
    return unlessNamed(parent, {KN_table});
}

// Rows and cells cannot be mixed, since neither accepts the other as predecessor. Unlike the
// table's model this one keeps state: the two member flags remember earlier accepted children, so
// the children must be checked in document order on the same object.
bool FOTableHeaderFooter::isValidChild(KvNode* child, KvNode* previous)
{
    if (isMarkerNode(child))
        return isNoneOrMarker(previous);
    if (hasName(child, KN_table_row))
        return isNoneMarkerOr(previous, {KN_retrieve_table_marker, KN_table_row});
    if (hasName(child, KN_table_cell)) {
        // The flag matters for a retrieve-table-marker followed by two cells. The first cell fails
        // on its predecessor; the second follows a cell and would pass, but the flag refuses it
        // too.
        const bool accepted = isNoneOrMarker(previous) || (hasName(previous, KN_table_cell) && !m_hasRetrieveTableMarkerChild);
        // Only an accepted cell sets the flag, and a later refusal does not clear it.
        m_hasCellChild = m_hasCellChild || accepted;
        return accepted;
    }
    if (hasName(child, KN_retrieve_table_marker)) {
        // One accepted cell rules out retrieve-table-markers from then on. Rows do not set the
        // flag, so rows and retrieve-table-markers may alternate.
        const bool accepted = !m_hasCellChild;
        m_hasRetrieveTableMarkerChild = m_hasRetrieveTableMarkerChild || accepted;
        return accepted;
    }
    return false;
}

KvNode* FOTableHeaderFooter::checkParent(KvNode* parent)
{
    return unlessNamed(parent, {KN_table});
}

// Rows or cells, not both: each accepts only its own kind, a marker or nothing before it. A cell
// after a row is refused, and so is a row after a cell. The previous sibling is enough to decide
// this, so no state is kept.
bool FOTableBody::isValidChild(KvNode* child, KvNode* previous)
{
    if (isMarkerNode(child))
        return isNoneOrMarker(previous);
    if (hasName(child, KN_table_row))
        return isNoneMarkerOr(previous, {KN_table_row});
    if (hasName(child, KN_table_cell))
        return isNoneMarkerOr(previous, {KN_table_cell});
    return false;
}

KvNode* FOTableBody::checkParent(KvNode* parent)
{
    return unlessNamed(parent, {KN_table});
}

bool FOTableRow::isValidChild(KvNode* child, KvNode* previous)
{
    if (isMarkerNode(child))
        return isNoneOrMarker(previous);
    // Cells and retrieve-table-markers may come in any order, so the previous sibling is not
    // looked at here.
    return hasName(child, KN_table_cell) || hasName(child, KN_retrieve_table_marker);
}

KvNode* FOTableRow::checkParent(KvNode* parent)
{
    // Marker content is checked where it is retrieved.
    if (isMarkerNode(parent))
        return nullptr;
    // A table is not an accepted parent: a row has to sit in a body, header or footer, and
    // otherwise the parent itself is returned.
    return unlessNamed(parent, {KN_table_body, KN_table_header, KN_table_footer});
}

bool FOTableCell::isValidChild(KvNode* child, KvNode* previous)
{
    return isBlockContentAfterMarkers(child, previous);
}

// A cell may sit in a row or directly in a body, header or footer.
KvNode* FOTableCell::checkParent(KvNode* parent)
{
    // In marker content the marker's own place decides.
    if (isMarkerNode(parent) && parent->getParentNode())
        return unlessNamed(parent->getParentNode(), {KN_table_body, KN_table_header, KN_table_footer, KN_table_row});
    return unlessNamed(parent, {KN_table_body, KN_table_header, KN_table_footer, KN_table_row});
}

// ---- Row numbers of row groups ----------------------------------------------------------

int32_t FOTableFooter::getTableRowNumber() const
{
    // The footer keeps no number here but asks its table. A parent that is not a table gives 0.
    const auto* table = kvCast<FOTable>(getParentFO());
    return table ? table->getFirstFooterRow() : 0;
}

int32_t FOTableBody::getTableRowNumber() const
{
    // Zero stands for "not set", so a stored number wins only when it is not zero; otherwise the
    // number is taken from the children.
    if (m_firstRowNumber != 0)
        return m_firstRowNumber;
    for (const KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        // Change bars, markers and nodes that are not FOs take up no row and are skipped. The
        // first other child, be it a row or a cell, decides the result, even if its own number is
        // 0. A body without such a child gives 0.
        const FObject* fo = kvCast<FObject>(node);
        if (!fo || fo->isChangeBar() || fo->isMarker())
            continue;
        return fo->getTableRowNumber();
    }
    return 0;
}

// ---- Property lists ---------------------------------------------------------------------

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

FOTable* getAncestorTable(FObject* fo)
{
    // A null fo gives null, so a caller need not test it first, but it must test the result.
    return fo ? kvCast<FOTable>(fo->getAncestorFO(KvName(KN_table))) : nullptr;
}

} // namespace DroEngine
