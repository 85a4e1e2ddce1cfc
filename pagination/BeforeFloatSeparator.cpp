// The before-float reference area of a region body: made when the first before-float of a
// page needs it, with the document's before-float separator laid out into it.
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

Area* FOPageSequence::formatBeforeFloatSeparator(Area* area)
{
    FContext* ctx = getFContext();
    Area* region = area ? kvCast<Area>(area->getAncestorByName(KvName(KN_RegionReferenceArea))) : nullptr;
    if (!ctx || !region)
        return nullptr;
    KvPtr<Area> floats = createArea(KvName(KN_BeforeFloatReferenceArea), region);
    if (!floats)
        return nullptr;
    floats->setPosition(DRSide::AFTER, KvLength::autoLength());
    ctx->beginArea(floats.get());
    if (FObject* separator = findFlowByName(KvName(KN_xsl_before_float_separator)))
        makeBeforeFloatSeparatorArea(separator, floats.get());
    return floats.get();
}

void FOPageSequence::makeBeforeFloatSeparatorArea(FObject* staticContent, Area* parent)
{
    makeSeparatorArea(staticContent, parent, KvName(KN_BeforeFloatArea));
}

} // namespace DroEngine
