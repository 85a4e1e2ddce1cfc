// fo:external-graphic: a graphic viewport with the graphic area that shows the image.
#include "Area.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/AreaHooks.h"
#include "fotree/FOInlines.h"

namespace DroEngine {

void FOExternalGraphic::startFormatting()
{
    FContext* ctx = getFContext();
    Area* parent = ctx ? ctx->getCurrentArea() : nullptr;
    if (!parent)
        return;
    KvPtr<Area> viewport = createArea(KvName(KN_GraphicViewportArea), parent);
    // The viewport has to be open before the graphic area is created inside it; if it cannot be
    // opened, no graphic area is made. If only the graphic area fails, the viewport stays open
    // until endFormatting.
    if (!viewport || !ctx->beginArea(viewport.get()))
        return;
    if (KvPtr<Area> graphic = createArea(KvName(KN_GraphicArea), viewport.get()))
        ctx->beginArea(graphic.get());
}

void FOExternalGraphic::endFormatting()
{
    if (FContext* ctx = getFContext())
        closeOwnAreas(ctx, this);
}

} // namespace DroEngine
