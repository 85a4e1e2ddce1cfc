/*
 * Decides which children the pagination FOs accept, defines the properties that apply to them, and
 * hands a title's text to the formatting context. The child checks change nothing: they judge the
 * candidate by its name or kind, a page sequence also by the sibling before it and a simple page
 * master by the children it already has. A page sequence also keeps a list of property names,
 * filled and queried by the last two methods.
 */
#include "fotree/FOPageMasters.h"

#include "formatter/FContext.h"

namespace DroEngine {

namespace {

bool isInlineOrNeutral(const KvNode* node)
{
    const FObject* fo = kvCast<FObject>(node);
    return fo && (fo->isInline() || fo->isNeutral());
}

// The previous sibling is none or one of the given element names.
bool followsOneOf(const KvNode* previous, std::initializer_list<KvNameEnum> names)
{
    // With no sibling before it the child comes first, which suits every position, so no element
    // is required to precede another.
    if (!previous)
        return true;
    if (!previous->isFO())
        return false;
    const KvName name = previous->getFOName();
    for (KvNameEnum n : names) {
        if (name == n)
            return true;
    }
    return false;
}

} // namespace

bool FOLayoutMasterSet::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_simple_page_master)) || hasFOName(child, KvName(KN_page_sequence_master)) ||
           hasFOName(child, KvName(KN_flow_map));
}

bool FOSimplePageMaster::isValidChild(KvNode* child, KvNode*)
{
    if (!child || !child->isFO())
        return false;
    const KvName name = child->getFOName();
    // Returning before the scan below is what lets a master hold several bodies.
    if (name == KN_region_body)
        return true;
    if (name != KN_region_before && name != KN_region_after && name != KN_region_start && name != KN_region_end)
        return false;
    // Walked from the end so that nothing more of the document is read.
    for (const KvNode* c = getLastChild(); c; c = c->getPreviousSibling()) {
        // The child must not be linked in yet, or it would match itself here and be refused. A
        // second region-before is refused because the first is found.
        if (hasFOName(c, name))
            return false;
    }
    return true;
}

bool FOPageSequenceMaster::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_single_page_master_reference)) ||
           hasFOName(child, KvName(KN_repeatable_page_master_reference)) ||
           hasFOName(child, KvName(KN_repeatable_page_master_alternatives));
}

bool FORepeatablePageMasterAlternatives::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_conditional_page_master_reference));
}

// Each case lists what may stand directly before the child. If every earlier child passed this
// test too, one sibling is enough to keep the whole order. An element that lists its own name may
// repeat; a title does not, so title after title fails, as does title after folio-prefix.
bool FOPageSequence::isValidChild(KvNode* child, KvNode* previous)
{
    if (!child || !child->isFO())
        return false;
    switch (static_cast<KvNameEnum>(child->getFOName())) {
    case KN_document_info:
        // The local name alone is not enough here: the element must also be in the extension
        // namespace.
        return child->getNamespaceUri() == getExtensionNamespaceUri() && followsOneOf(previous, {KN_document_info});
    case KN_title:
        return followsOneOf(previous, {KN_document_info});
    case KN_folio_prefix:
        return followsOneOf(previous, {KN_document_info, KN_title});
    case KN_folio_suffix:
        return followsOneOf(previous, {KN_document_info, KN_folio_prefix, KN_title});
    case KN_static_content:
        return followsOneOf(previous, {KN_document_info, KN_title, KN_folio_prefix, KN_folio_suffix, KN_static_content});
    case KN_flow:
        return followsOneOf(previous,
                            {KN_document_info, KN_title, KN_folio_prefix, KN_folio_suffix, KN_static_content, KN_flow});
    default:
        return false;
    }
}

// Wrappers may nest, so a page sequence can lie several levels down.
bool FOPageSequenceWrapper::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_page_sequence)) || hasFOName(child, KvName(KN_page_sequence_wrapper));
}

bool FOTitle::isValidChild(KvNode* child, KvNode*)
{
    return isInlineOrNeutral(child);
}

void FOTitle::startFormatting()
{
    // This assigns rather than appends, so an empty title replaces an earlier text with an empty
    // one.
    if (FContext* ctx = getFContext())
        ctx->pages.pageTitle = getInnerText().trim();
}

bool FOFolioPrefix::isValidChild(KvNode* child, KvNode*)
{
    return isInlineOrNeutral(child);
}

bool FOFolioSuffix::isValidChild(KvNode* child, KvNode*)
{
    return isInlineOrNeutral(child);
}

// A class declared with FO_DECLARE_PROPERTY_LISTS needs both macros, one declared with
// FO_DECLARE_PROPERTIES just the second. Group names are looked up on the first call, while
// property lists are compile-time constants with a bit set.
FO_PROPERTY_GROUPS(FOSimplePageMaster, MB)
FO_PROPERTIES(FOSimplePageMaster, KN_master_name, KN_page_height, KN_page_width, KN_reference_orientation,
              KN_writing_mode)
FO_PROPERTIES(FOPageSequenceMaster, KN_master_name)
FO_PROPERTIES(FOSinglePageMasterReference, KN_master_reference)
FO_PROPERTIES(FORepeatablePageMasterReference, KN_master_reference, KN_maximum_repeats)
FO_PROPERTIES(FORepeatablePageMasterAlternatives, KN_maximum_repeats)
FO_PROPERTIES(FOConditionalPageMasterReference, KN_master_reference, KN_page_position, KN_odd_or_even,
              KN_blank_or_not_blank)
FO_PROPERTIES(FOPageSequence, KN_country, KN_flow_map_reference, KN_format, KN_language, KN_letter_value,
              KN_grouping_separator, KN_grouping_size, KN_id, KN_index_class, KN_index_key, KN_initial_page_number,
              KN_force_page_count, KN_master_reference, KN_reference_orientation, KN_writing_mode,
              KN_line_number_format, KN_line_number_initial, KN_footnote_number_format, KN_footnote_number_reset,
              KN_footnote_number_initial, KN_printer_mark_label, KN_printer_mark_count, KN_line_number_prefix,
              KN_output_volume_break, KN_output_volume_filename)
FO_PROPERTIES(FOPageSequenceWrapper, KN_id)
FO_PROPERTY_GROUPS(FOTitle, A, Au, BPB, F, MI)
FO_PROPERTIES(FOTitle, KN_color, KN_line_height, KN_visibility)

void FOPageSequence::addDefaultFromPageMasterRegion(KvName name)
{
    // A name already listed keeps its first place: asking for A, B, A leaves A, B.
    if (!isDefaultFromPageMasterRegion(name))
        m_fromPageMasterRegion.push_back(name);
}

bool FOPageSequence::isDefaultFromPageMasterRegion(KvName name) const noexcept
{
    return std::find(m_fromPageMasterRegion.begin(), m_fromPageMasterRegion.end(), name) !=
           m_fromPageMasterRegion.end();
}

} // namespace DroEngine
