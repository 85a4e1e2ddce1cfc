/*
 * Brackets the inline content of a bidi override. On entry it opens an area, enters the override
 * in Bidi and then copies direction and level to the area; on leaving, the override is left first
 * and the area closed after it.
 */
#include "fotree/FOBidiOverride.h"

#include "Area.h"
#include "Bidi.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/ContextAccess.h"

namespace DroEngine {

bool FOBidiOverride::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    if (fo->isMarker())
        return !previous || isMarkerNode(previous);
    return fo->isInline() || fo->isBlock() || fo->isNeutral();
}

void FOBidiOverride::startFormatting()
{
    Area* area = contextBeginArea(this, KvName(KN_BidiOverrideArea));
    Bidi::enterBidiOverride(this);
    BidiOverrideArea* bdo = kvCast<BidiOverrideArea>(area);
    // The override is entered even when no area was made, since endFormatting leaves it in any
    // case.
    if (!bdo)
        return;
    bdo->setDirection(KvName(getDirection() == KN_rtl ? KN_rtl : KN_ltr));
    bdo->setBidiLevel(m_level);
}

void FOBidiOverride::endFormatting()
{
    Bidi::leaveBidiOverride(this);
    contextEndAreaOf(this);
}

FO_PROPERTY_GROUPS(FOBidiOverride, Au, F, RP)
FO_PROPERTIES(FOBidiOverride, KN_color, KN_direction, KN_id, KN_letter_spacing, KN_line_height, KN_score_spaces,
              KN_unicode_bidi, KN_word_spacing)

} // namespace DroEngine
