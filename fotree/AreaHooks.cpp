/*
 * Closes the areas an FO left open, reports an area overflow against the page of its flow, and
 * discards a condensed viewport so that its FO is formatted again.
 */
#include "fotree/AreaHooks.h"

#include "Area.h"
#include "areatree/LineNumberChain.h"
#include "formatter/FContext.h"
#include "fotree/ContainerFitState.h"
#include "fotree/FObject.h"

namespace DroEngine {

Area* closeOwnAreas(FContext* ctx, const FObject* fo)
{
    Area* flow = nullptr;
    for (Area* current = ctx->getCurrentArea(); current && current->getGeneratedBy() == fo && current->getParentArea();
         current = ctx->getCurrentArea()) {
        if (!flow && current->isFlowReferenceArea())
            flow = current;
        ctx->endArea();
        // If endArea leaves the same area current, another round would never end.
        if (ctx->getCurrentArea() == current)
            break;
    }
    return flow;
}

void reportAreaOverflow(FObject* fo, Area* flow)
{
    fo->reportError(DRERR_AREA_OVERFLOW, fo->getNodeName(), flow->getFormattedPageNumber(),
                    UnicodeString(std::to_string(flow->getAbsPageNumber()).c_str()));
}

void restartCondensed(FContext* ctx, FObject* fo, Area* viewport, ContainerFitState* state)
{
    // Holds a reference to the viewport until the function returns, past its removal from the
    // tree.
    KvPtr<Area> hold(viewport);
    // Moved outside the viewport before the removal, so that the context does not stand in a
    // removed area.
    ctx->setCurrentArea(viewport->getParentArea());
    unlinkNumberedLines(viewport, /*keepCounter=*/false, nullptr);
    if (state) {
        if (viewport->hasNodeFlag(Area::kIPDimensionGiven))
            state->savedIPDim = viewport->getIPDimRange();
        if (viewport->hasNodeFlag(Area::kBPDimensionGiven))
            state->savedBPDim = viewport->getBPDimRange();
    }
    ctx->removeArea(viewport);
    ctx->setNextFO(fo, FOVisit::kEntering);
}

} // namespace DroEngine
