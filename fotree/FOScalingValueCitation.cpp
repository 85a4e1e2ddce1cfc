// The scaling-value citation: the percentage by which a graphic was scaled.
#include <algorithm>
#include <cmath>

#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/NumberText.h"
#include "types/DRLang.h"

namespace DroEngine {

// Returns an empty string when the area is not a graphic or the percentage is not finite; the
// caller turns that into a space.
UnicodeString FOScalingValueCitation::scalingText(const Area* cited)
{
    const auto* graphic = kvCast<GraphicViewportArea>(cited);
    if (!graphic)
        return UnicodeString();
    // A missing or zero intrinsic scale counts as 1, which avoids dividing by zero.
    double intrinsic = getPropertyValue(FPName(KN_intrinsic_scale_value)).getRealValue(KU_NUMBER);
    if (std::isnan(intrinsic) || intrinsic == 0.0)
        intrinsic = 1.0;
    // Only the value height selects the vertical scale; any other value takes the horizontal one.
    const bool height = getPropertyValue(FPName(KN_scale_option)).getNameValue() == KN_height;
    const double scale = height ? graphic->getScalingY() : graphic->getScalingX();
    // A scale of 0.666 with intrinsic 1 gives 66.6, which becomes 67.1 with the half added and is
    // cut to 67. With intrinsic 2 it gives 33.3 and so 33.
    const double value = scale / intrinsic * 100.0;
    if (!std::isfinite(value))
        return UnicodeString();
    // Half away from zero; the value is bounded by what a number can hold.
    const double rounded = std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
    // Clamped before the cast, because converting a double outside the range of int64_t is
    // undefined behaviour.
    const int64_t n = static_cast<int64_t>(std::clamp(rounded, -9.0e15, 9.0e15));
    const KvValue letter = getPropertyValue(FPName(KN_letter_value));
    // A value that is not a name falls back to auto, so the code passed on below always comes from
    // a name.
    const KvName letterValue = letter.isName() ? letter.getNameValue() : KvName(KN_auto);
    const UnicodeString text = Formatter::formatNumber(
        n, getPropertyValue(FPName(KN_format)).getStringValue(),
        getPropertyValue(FPName(KN_grouping_separator)).getStringValue(),
        getPropertyValue(FPName(KN_grouping_size)).getIntegerValue(), DroCommon::DRLang(),
        static_cast<KvNameEnum>(letterValue.getCode()));
    return transformedText(this, text);
}

void FOScalingValueCitation::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx || !ctx->getCurrentArea())
        return;
    const KvName refId = getPropertyValue(FPName(KN_ref_id)).getNameValue();
    const Area* cited = refId.isNull() ? nullptr : ctx->findAreaById(refId);
    UnicodeString text;
    // This also covers a citation without an id. Both cases show 100, but only an id that found
    // nothing is registered at the end.
    const bool unresolved = !cited;
    if (unresolved) {
        text = transformedText(this, UNICODE_STRING_SIMPLE("100"));
    } else if (!kvCast<GraphicViewportArea>(cited)) {
        // The text stays empty after the error, so a space is laid out and formatting goes on.
        reportError(DRERR_INVALID_REF_ID, getNodeName(), refId.toString());
    } else {
        text = scalingText(cited);
    }
    if (text.isEmpty())
        text = UnicodeString(u' ');
    Area* area = beginNumberArea(this, 0);
    if (!area)
        return;
    ctx->makeTextAreas(text, this);
    Area* first = area->getFirstChildArea();
    endNumberArea(ctx, area);
    // Registers the first child, read before the area was closed. During reformatting no new
    // registration is made.
    if (unresolved && !refId.isNull() && !ctx->isReformatting() && first)
        ctx->addPendingArea(first);
}

} // namespace DroEngine
