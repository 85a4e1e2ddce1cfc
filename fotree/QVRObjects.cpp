#include "fotree/QVRObjects.h"

namespace DroEngine {

FO_PROPERTIES(QVRODocumentInfo, KN_name, KN_value)
FO_PROPERTIES(QVROOutputVolumeInfo, KN_initial_volume_number, KN_format, KN_bookmark_include)

FO_PROPERTY_GROUPS(QVROFootnoteNumber, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(QVROFootnoteNumber, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing,
              KN_line_height, KN_ref_id, KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow,
              KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(QVROFootnoteNumberCitation, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(QVROFootnoteNumberCitation, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing,
              KN_line_height, KN_ref_id, KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow,
              KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTIES(QVROSpacePunctuationBase, KN_code_points, KN_space_amount, KN_language)

} // namespace DroEngine
