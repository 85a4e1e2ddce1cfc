#include "Area.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "DRBackground.h"
#include "fotree/FObject.h"

namespace DroEngine {

void GraphicViewportArea::begin()
{
    InlineViewportArea::begin();
    if (FObject* fo = getGeneratedBy()) {
        // Percentages of the line only in CSS mode; otherwise they have no context.
        Area* context = isCSS() ? getParentArea() : nullptr;
        setBPDimRange(DRLengthRange(fo->getPropertyValue(FPName(KN_block_progression_dimension), context)));
        setIPDimRange(DRLengthRange(fo->getPropertyValue(FPName(KN_inline_progression_dimension), context)));
    }
    setBaselineAfter(KvLength(0.0f));
    // A background loaded before the dimensions were known is sized again.
    if (DRBackground* background = getBackground(); background && background->getGraphicImage())
        background->initGraphicImage();
}

void GraphicViewportArea::finish()
{
    DRLengthRange bpd = getBPDimRange();
    bpd.normalizeZeroDefault();
    setBPDimRange(bpd);
    DRLengthRange ipd = getIPDimRange();
    ipd.normalizeZeroDefault();
    setIPDimRange(ipd);
    InlineViewportArea::finish();
}

} // namespace DroEngine
