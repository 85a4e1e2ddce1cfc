#include "fotree/FOInlines.h"

#include "common/KvChar.h"

namespace DroEngine {

namespace {

// Inline, block or neutral content; markers only before anything else.
bool isMixedContent(const FObject* fo, const KvNode* previous, bool (*isMarker)(const KvNode*))
{
    if (fo->isMarker())
        return !previous || isMarker(previous);
    return fo->isInline() || fo->isBlock() || fo->isNeutral();
}

} // namespace

bool FOInline::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && isMixedContent(fo, previous, isMarkerNode);
}

bool FOInlineContainer::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    if (fo->isMarker())
        return !previous || isMarkerNode(previous);
    return fo->isBlock() || fo->isNeutral();
}

bool FOInstreamForeignObject::canAppendChild(KvNode* child)
{
    if (child && child->isElement() && !child->isFO()) {
        const KvNode* first = getLastChild() ? getFirstChild() : nullptr;
        return !first || (first->isTextNode() && KvChar::isEmptyOrWhitespace(first->getText()));
    }
    return FObject::canAppendChild(child);
}

bool FOBasicLink::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && isMixedContent(fo, previous, isMarkerNode);
}

bool FOLeader::isValidChild(KvNode* child, KvNode*)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isInline() || fo->isNeutral());
}

bool FOWrapper::isValidChild(KvNode* child, KvNode* previous)
{
    FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    if (fo->isMarker())
        return !previous || isMarkerNode(previous);
    // A wrapper adds no content model of its own: it takes what its parent would take.
    FObject* judge = kvCast<FObject>(getParentNode());
    if (judge && judge->getFOName() == KN_multi_properties)
        judge = kvCast<FObject>(judge->getParentNode());
    if (judge && !judge->isValidChild(child, nullptr))
        return false;
    return fo->isInline() || fo->isBlock() || fo->isNeutral();
}

bool FOWrapper::canHaveText() const
{
    const FObject* parent = kvCast<FObject>(getParentNode());
    return !parent || parent->canHaveText();
}

bool FOFloat::isValidChild(KvNode* child, KvNode*)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isBlock() || fo->isNeutral());
}

bool FOFootnote::isValidChild(KvNode* child, KvNode* previous)
{
    return isFirstThenSecond(child, previous, KvName(KN_inline), KvName(KN_footnote_body));
}

bool FOFootnoteBody::isValidChild(KvNode* child, KvNode*)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isBlock() || fo->isNeutral());
}

// ---- Applicable properties ------------------------------------------------------------

FO_PROPERTY_GROUPS(FOInline, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOInline, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_block_progression_dimension,
              KN_color, KN_dominant_baseline, KN_height, KN_id, KN_inline_progression_dimension, KN_keep_together,
              KN_keep_with_next, KN_keep_with_previous, KN_line_height, KN_text_decoration, KN_visibility, KN_width,
              KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOInlineContainer, BPB, MI, RP)
FO_PROPERTIES(FOInlineContainer, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_block_progression_dimension, KN_clip, KN_display_align, KN_dominant_baseline, KN_height, KN_id,
              KN_inline_progression_dimension, KN_keep_together, KN_keep_with_next, KN_keep_with_previous,
              KN_line_height, KN_overflow, KN_reference_orientation, KN_width, KN_writing_mode)

FO_PROPERTY_GROUPS(FOExternalGraphic, A, Au, BPB, MI, RP)
FO_PROPERTIES(FOExternalGraphic, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_block_progression_dimension, KN_clip, KN_content_height, KN_content_type, KN_content_width,
              KN_display_align, KN_dominant_baseline, KN_height, KN_id, KN_inline_progression_dimension,
              KN_keep_with_next, KN_keep_with_previous, KN_line_height, KN_overflow, KN_scaling, KN_scaling_method,
              KN_src, KN_text_align, KN_width, KN_allowed_height_scale, KN_allowed_width_scale)

FO_PROPERTY_GROUPS(FOInstreamForeignObject, A, Au, BPB, MI, RP)
FO_PROPERTIES(FOInstreamForeignObject, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_block_progression_dimension, KN_clip, KN_content_height, KN_content_type, KN_content_width,
              KN_display_align, KN_dominant_baseline, KN_height, KN_id, KN_inline_progression_dimension,
              KN_keep_with_next, KN_keep_with_previous, KN_line_height, KN_overflow, KN_scaling, KN_scaling_method,
              KN_text_align, KN_width, KN_allowed_height_scale, KN_allowed_width_scale)

FO_PROPERTY_GROUPS(FOBasicLink, A, Au, BPB, MI, RP)
FO_PROPERTIES(FOBasicLink, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_destination_placement_offset, KN_dominant_baseline, KN_external_destination, KN_id,
              KN_indicate_destination, KN_internal_destination, KN_keep_together, KN_keep_with_next,
              KN_keep_with_previous, KN_line_height, KN_show_destination, KN_target_processing_context,
              KN_target_presentation_context, KN_target_stylesheet)

FO_PROPERTY_GROUPS(FOLeader, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOLeader, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_color,
              KN_dominant_baseline, KN_text_depth, KN_text_altitude, KN_id, KN_keep_with_next, KN_keep_with_previous,
              KN_leader_alignment, KN_leader_length, KN_leader_pattern, KN_leader_pattern_width, KN_rule_style,
              KN_rule_thickness, KN_letter_spacing, KN_line_height, KN_text_shadow, KN_visibility, KN_word_spacing)

FO_PROPERTIES(FOWrapper, KN_id)

FO_PROPERTIES(FOFloat, KN_float, KN_clear, KN_id)

FO_PROPERTY_GROUPS(FOFootnote, A)
FO_PROPERTIES(FOFootnote, KN_id)

FO_PROPERTY_GROUPS(FOFootnoteBody, A)
FO_PROPERTIES(FOFootnoteBody, KN_id)

FO_PROPERTY_GROUPS(FOPageNumber, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOPageNumber, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_dominant_baseline, KN_id,
              KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing, KN_line_height, KN_score_spaces,
              KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow, KN_text_transform, KN_visibility,
              KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOPageNumberCitation, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOPageNumberCitation, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing, KN_line_height,
              KN_ref_id, KN_score_spaces, KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow,
              KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOPageNumberCitationLast, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOPageNumberCitationLast, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing, KN_line_height,
              KN_page_citation_strategy, KN_ref_id, KN_score_spaces, KN_text_altitude, KN_text_decoration,
              KN_text_depth, KN_text_shadow, KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option,
              KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOScalingValueCitation, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOScalingValueCitation, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_country,
              KN_dominant_baseline, KN_format, KN_grouping_separator, KN_grouping_size, KN_id, KN_keep_with_next,
              KN_keep_with_previous, KN_language, KN_letter_spacing, KN_line_height, KN_intrinsic_scale_value,
              KN_ref_id, KN_score_spaces, KN_scale_option, KN_text_altitude, KN_text_decoration, KN_text_depth,
              KN_text_shadow, KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option,
              KN_white_space_tab_treatment)

} // namespace DroEngine
