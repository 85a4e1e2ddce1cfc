/*
 * Decides which children a block and a block container accept, judging by the candidate and its
 * previous sibling alone, and lists the properties that apply to both classes. A block takes
 * inline, block-level and neutral objects; a container takes block-level and neutral ones. Markers
 * are subject to a rule of order in both.
 */
#include "fotree/FOBlocks.h"

#include "common/KvNameEnum.h"

namespace DroEngine {

bool FOBlock::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    // Markers and fo:initial-property-set only before any other content.
    if (fo->isMarker() || fo->getFOName() == KN_initial_property_set)
        return !previous || isMarkerNode(previous);
    return fo->isInline() || fo->isBlock() || fo->isNeutral();
}

bool FOBlockContainer::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    if (fo->isBlock()) {
        // The check has a side effect: the flag is set as soon as a block-level child is judged
        // valid, and nothing here takes it back.
        m_hasBlockChild = true;
        return true;
    }
    // Neutral objects are accepted in any position, but do not count as a block-level child.
    if (fo->isNeutral())
        return true;
    if (fo->isMarker())
        return !previous || isMarkerNode(previous);
    return false;
}

FO_PROPERTY_GROUPS(FOBlock, A, Au, BPB, F, H, MB, RP)
FO_PROPERTIES(FOBlock, KN_break_after, KN_break_before, KN_color, KN_text_depth, KN_text_altitude,
              KN_hyphenation_keep, KN_hyphenation_ladder_count, KN_id, KN_intrusion_displace, KN_keep_together,
              KN_keep_with_next, KN_keep_with_previous, KN_last_line_end_indent, KN_linefeed_treatment,
              KN_line_height, KN_line_height_shift_adjustment, KN_line_stacking_strategy, KN_orphans,
              KN_white_space_treatment, KN_span, KN_text_align, KN_text_align_last, KN_text_align_first,
              KN_text_align_string, KN_text_indent, KN_visibility, KN_white_space_collapse, KN_widows,
              KN_wrap_option, KN_clear, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOBlockContainer, AP, BPB, MB)
FO_PROPERTIES(FOBlockContainer, KN_block_progression_dimension, KN_break_after, KN_break_before, KN_clip,
              KN_display_align, KN_height, KN_id, KN_inline_progression_dimension, KN_intrusion_displace,
              KN_keep_together, KN_keep_with_next, KN_keep_with_previous, KN_overflow, KN_reference_orientation,
              KN_span, KN_width, KN_writing_mode, KN_z_index, KN_clear)

} // namespace DroEngine
