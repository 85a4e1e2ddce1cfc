#include "fotree/TextFO.h"

#include "common/KvNameEnum.h"

namespace DroEngine {

KvName TextFO::getFOName() const
{
    return KvName(KN__text);
}

KvPtr<KvNode> TextFO::cloneNode(bool) const
{
    KvPtr<TextFO> copy(new TextFO(getOwnerDocument(), m_text));
    copy->copyNodeState(*this);
    copyFOStateTo(*copy);
    return copy;
}

KvName FOCharacter::getFOName() const
{
    return KvName(KN_character);
}

FO_PROPERTY_GROUPS(FOCharacter, Au, BPB, F, H, MI, RP)
FO_PROPERTIES(FOCharacter, KN_alignment_adjust, KN_treat_as_word_space, KN_alignment_baseline, KN_baseline_shift,
              KN_character, KN_color, KN_dominant_baseline, KN_text_depth, KN_text_altitude,
              KN_glyph_orientation_horizontal, KN_glyph_orientation_vertical, KN_id, KN_keep_with_next,
              KN_keep_with_previous, KN_letter_spacing, KN_line_height, KN_score_spaces, KN_suppress_at_line_break,
              KN_text_decoration, KN_text_shadow, KN_text_transform, KN_visibility, KN_word_spacing)

} // namespace DroEngine
