// Fitting a container's content to its viewport: the space the content has, what its lines
// measure, condensing and the relayout for overflow replace.
#include "areatree/LineNumberChain.h"
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

KvLength FlowReferenceArea::getColumnAmountLimit(bool) const
{
    // The flow's own extent; auto (NaN) when the content sizes it, so that nothing overflows.
    if (!hasNodeFlag(kBPDimensionGiven))
        return KvLength::autoLength();
    return getBPDimRange().getLength();
}

int32_t FlowReferenceArea::condenseToFit(float, float)
{
    return 0;
}

void FlowReferenceArea::relayoutLinesToFit() {}

void unlinkNumberedLines(Area*, bool, bool)
{
    // No numbered line is chained until line numbering is built.
}

} // namespace DroEngine
