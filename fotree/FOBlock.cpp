// fo:block: a block area that holds lines and starts a fresh bidi paragraph.
#include "Area.h"
#include "Bidi.h"
#include "formatter/FContext.h"
#include "fotree/FOBlocks.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

void FOBlock::startFormatting()
{
    setNodeFlag(FOFlag::firstLineMade, false);
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (DroText::DRTextSplitter* splitter = ctx->getTextSplitter())
        splitter->resetSplitter();
    Bidi::pushResetEmbedLevel(this);
    if (Area* parent = ctx->getCurrentArea()) {
        KvPtr<Area> area = createArea(KvName(KN_BlockArea), parent);
        if (area)
            ctx->beginArea(area.get());
    }
    ctx->splitPageIfOverflow(/*force=*/false, nullptr);
}

void FOBlock::endFormatting()
{
    FContext* ctx = getFContext();
    if (ctx) {
        if (ctx->getCurrentLineArea())
            ctx->endLine();
        // Only the block's own area: one the start hook could not make is not closed.
        Area* current = ctx->getCurrentArea();
        if (current && current->getGeneratedBy() == this && current->getParentArea())
            ctx->endArea();
    }
    Bidi::popResetEmbedLevel(this);
}

} // namespace DroEngine
