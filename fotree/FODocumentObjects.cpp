#include "fotree/FODocumentObjects.h"

namespace DroEngine {

bool FORoot::isValidChild(KvNode* child, KvNode* previous)
{
    if (!child || !child->isFO())
        return false;
    // The extension information elements may stand anywhere before the page sequences, so
    // the order of the others is judged as if they were not there.
    while (hasFOName(previous, KvName(KN_document_info)) || hasFOName(previous, KvName(KN_output_volume_info))) {
        KvNode* before = previous->getPreviousSibling();
        previous = before && before->isFO() ? before : nullptr;
    }
    const auto previousIs = [previous](KvNameEnum name) { return hasFOName(previous, KvName(name)); };
    switch (static_cast<KvNameEnum>(child->getFOName())) {
    case KN_layout_master_set:
        m_layoutMasterSetOffered = true;
        return !previous;
    case KN_declarations:
        return previousIs(KN_layout_master_set);
    case KN_bookmark_tree:
        return previousIs(KN_layout_master_set) || previousIs(KN_declarations);
    case KN_page_sequence:
    case KN_page_sequence_wrapper:
        return previousIs(KN_layout_master_set) || previousIs(KN_declarations) || previousIs(KN_bookmark_tree) ||
               previousIs(KN_page_sequence) || previousIs(KN_page_sequence_wrapper);
    case KN_document_info:
    case KN_output_volume_info:
        return !previous || !(previousIs(KN_page_sequence) || previousIs(KN_page_sequence_wrapper));
    default:
        return false;
    }
}

bool FODeclarations::canAppendChild(KvNode* child)
{
    if (child && child->isElement() && !child->isFO())
        return true;
    return FObject::canAppendChild(child);
}

bool FODeclarations::isValidChild(KvNode* child, KvNode*)
{
    if (!child || !child->isFO())
        return false;
    switch (static_cast<KvNameEnum>(child->getFOName())) {
    case KN_color_profile:
    case KN_document_info:
    case KN_output_volume_info:
    case KN_space_after_punctuation:
    case KN_space_before_punctuation:
    case KN_space_between_digit_and_punctuation:
    case KN_space_between_punctuation_and_digit:
        return true;
    default:
        return false;
    }
}

bool FOBookmarkTree::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_bookmark));
}

bool FOBookmark::isValidChild(KvNode* child, KvNode* previous)
{
    if (hasFOName(child, KvName(KN_bookmark_title)))
        return !previous;
    if (hasFOName(child, KvName(KN_bookmark)))
        return hasFOName(previous, KvName(KN_bookmark_title)) || hasFOName(previous, KvName(KN_bookmark));
    return false;
}

FO_PROPERTIES(FORoot, KN_id, KN_media_usage)
FO_PROPERTIES(FOColorProfile, KN_src, KN_color_profile_name, KN_rendering_intent)
FO_PROPERTIES(FOBookmarkTree, KN_linefeed_treatment, KN_white_space_treatment, KN_base_uri, KN_white_space_collapse)
FO_PROPERTY_GROUPS(FOBookmark, A)
FO_PROPERTIES(FOBookmark, KN_linefeed_treatment, KN_white_space_treatment, KN_white_space_collapse, KN_base_uri,
              KN_external_destination, KN_internal_destination, KN_starting_state)
FO_PROPERTY_GROUPS(FOBookmarkTitle, A)
FO_PROPERTIES(FOBookmarkTitle, KN_linefeed_treatment, KN_white_space_treatment, KN_white_space_collapse,
              KN_font_style, KN_font_weight)
FO_PROPERTY_GROUPS(FOChangeBarBegin, A, Au)
FO_PROPERTIES(FOChangeBarBegin, KN_change_bar_class, KN_change_bar_color, KN_change_bar_offset,
              KN_change_bar_placement, KN_change_bar_style, KN_change_bar_width, KN_z_index)
FO_PROPERTY_GROUPS(FOChangeBarEnd, A, Au)
FO_PROPERTIES(FOChangeBarEnd, KN_change_bar_class)
FO_PROPERTY_GROUPS(FOInitialPropertySet, A, Au, BPB, F, RP)
FO_PROPERTIES(FOInitialPropertySet, KN_color, KN_letter_spacing, KN_line_height, KN_score_spaces,
              KN_text_decoration, KN_text_shadow, KN_text_transform, KN_word_spacing)

} // namespace DroEngine
