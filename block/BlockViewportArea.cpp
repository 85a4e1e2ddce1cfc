// Block viewports: their dimensions from the FO, stacking in the flow area, and splitting
// content that overflows them.
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvWritingMode.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// The FO's axes are turned against the area's by the FO's writing mode and orientation.
bool isTurnedAgainstFO(const Area* area, const FObject* fo)
{
    const KvValue o = readFOProperty(fo, FPName(KN_reference_orientation), area);
    const int32_t orientation =
        o.isNull() ? 0 : Area::normalizeOrientation(static_cast<int64_t>(o.getRealValue(o.isAngle() ? KU_DEG : KU_NUMBER)));
    return area->getWritingMode().isPerpendicularTo(KvWritingMode(foWritingModeCode(fo) & 3u), orientation);
}

} // namespace

// Reads the FO's dimensions into a viewport that has none given yet (a viewport restarted by
// condensing keeps what it was given); bits 19 and 20 follow the lengths.
void readViewportDimensions(Area* viewport)
{
    const FObject* fo = viewport->getGeneratedBy();
    if (!fo)
        return;
    const bool turned = isTurnedAgainstFO(viewport, fo);
    const FPName ipd(turned ? KN_block_progression_dimension : KN_inline_progression_dimension);
    const FPName bpd(turned ? KN_inline_progression_dimension : KN_block_progression_dimension);
    if (!viewport->hasNodeFlag(Area::kIPDimensionGiven) && foIsApplicable(fo, ipd))
        viewport->setIPDimRange(DRLengthRange(readFOProperty(fo, ipd, viewport->getParentArea())));
    if (!viewport->hasNodeFlag(Area::kBPDimensionGiven) && foIsApplicable(fo, bpd))
        viewport->setBPDimRange(DRLengthRange(readFOProperty(fo, bpd, viewport->getParentArea())));
    viewport->setNodeFlag(Area::kBPDimensionGiven, !viewport->storedBPDimRange().getLength().isNaN());
    viewport->setNodeFlag(Area::kIPDimensionGiven, !viewport->storedIPDimRange().getLength().isNaN());
}

// Table and caption viewports are sized by the table code; these steps serve the viewports of
// block containers.
static bool isContainerViewport(const Area* area)
{
    const FObject* fo = area->getGeneratedBy();
    return fo && fo->getFOName() == KN_block_container;
}

void BlockViewportArea::begin()
{
    BlockArea::begin();
    if (isContainerViewport(this))
        readViewportDimensions(this);
}

void BlockViewportArea::finish()
{
    if (!isContainerViewport(this)) {
        BlockArea::finish();
        return;
    }
    // An automatic extent is the content's; the block finish then stacks the viewport as one
    // piece in its flow area.
    const Area* content = getFirstChildArea();
    if (content && !hasNodeFlag(kBPDimensionGiven))
        setBPDimRange(DRLengthRange(content->getBPDimRange().getLength()));
    BlockArea::finish();
}

Area* BlockViewportArea::splitOverflowingContent(bool, bool, bool, int32_t, bool, bool)
{
    // Until overflow splitting reaches into viewports, their content stays whole.
    return nullptr;
}

} // namespace DroEngine
