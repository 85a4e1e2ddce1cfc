// Page and inline viewports: what they take from their FO and content when they begin and
// finish.
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

// Fills page and inline viewports at the two ends of their construction. When a page begins, its
// background comes from the page master or the generating FO, and its title and document
// information from the formatting context; when it finishes, its output volume traits are stored
// on it. An inline viewport can take its size only at finish, from its first child, and then
// reports its width to the containing line. Each override does its own work first and calls the
// base class last.
void PageViewportArea::begin()
{
    FObject* fo = getGeneratedBy();
    FObject* master = getFOPageMaster();
    setPageBackground(master && foHasBackground(master) ? master : fo);
    if (FContext* ctx = fo ? fo->getFContext() : nullptr) {
        if (!ctx->pages.pageTitle.isEmpty())
            setAttribute(KvName(KN_title), KvValue(ctx->pages.pageTitle));
        if (!ctx->document.documentInfo.isNull())
            setTrait(FPName(KN_document_info), ctx->document.documentInfo);
    }
    AbsoluteViewportArea::begin();
}

void PageViewportArea::setPageBackground(FObject* source)
{
    if (!source)
        return;
    // An invalid or transparent colour sets no trait, but the image below is still considered.
    const KvValue color = source->getPropertyValue(FPName(KN_background_color));
    if (color.isColor() && color.getColorValue().isValid() && !color.getColorValue().isTransparent())
        setTrait(FPName(KN_background_color), color);
    const KvValue image = source->getPropertyValue(FPName(KN_background_image));
    // Without an image, the repeat, position and attachment traits are left unset too.
    if (image.isNull() || image.isName(KvName(KN_none)) || image.getStringValue().isEmpty())
        return;
    for (KvNameEnum name : {KN_background_repeat, KN_background_position_horizontal, KN_background_position_vertical,
                            KN_background_attachment})
        setTrait(FPName(name), source->getPropertyValue(FPName(name)));
    setTrait(FPName(KN_background_image), KvValue::makeUri(image.getStringValue()));
    setNodeFlag(kBackground, false);
}

void PageViewportArea::finish()
{
    for (KvNameEnum name : {KN_output_volume_break, KN_output_volume_filename}) {
        const KvValue v = getTrait(FPName(name));
        if (!v.isNull())
            setTrait(FPName(name), v);
    }
    AbsoluteViewportArea::finish();
}

void InlineViewportArea::finish()
{
    // Graphic viewports are fitted to their image.
    const Area* content = getAreaName() == KN_InlineViewportArea ? getFirstChildArea() : nullptr;
    if (content) {
        // A swapped child has its axes exchanged against the viewport's: a child with IP 30 and BP
        // 20 gives the viewport BP 30 and IP 20.
        const bool swapped = content->isBpIpSwapped();
        // A dimension is kept only if it was both given and fixed; a given range that is still
        // open is replaced by the child's size.
        if (!(hasNodeFlag(kBPDimensionGiven) && storedBPDimRange().isFixed())) {
            KvLength bp = swapped ? content->getIPDim() : content->getBPDim();
            if (bp.isNaN() && !swapped)
                bp = content->getContentAmount().getLength();
            setBPDimRange(DRLengthRange(bp));
        }
        if (!(hasNodeFlag(kIPDimensionGiven) && storedIPDimRange().isFixed())) {
            KvLength ip = swapped ? content->getBPDim() : content->getIPDim();
            // The content amount stands in only for the child's own BP dimension, which is the
            // viewport's IP when swapped.
            if (ip.isNaN() && swapped)
                ip = content->getContentAmount().getLength();
            setIPDimRange(DRLengthRange(ip));
        }
    }
    // Adds its width to the line once its dimensions are known, then leaves it.
    if (LineArea* line = kvCast<LineArea>(getContainingLineArea()))
        line->addInlineContentWidth(this);
    InlineArea::finish();
}

} // namespace DroEngine
