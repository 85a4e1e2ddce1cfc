// Block viewports: their dimensions from the FO, stacking in the flow area, and splitting
// content that overflows them.
#include <string>

#include "DRBackground.h"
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

// A viewport wider than the flow it stands in, where the flow's region asks for overflow to be
// reported. A page's flow area answers for its region.
static void reportWiderThanFlow(Area* viewport)
{
    Area* flow = kvCast<FlowReferenceArea>(viewport->getContainingReferenceArea());
    if (!flow || !(viewport->getIPDim() - flow->getIPDim() > KvLength::kTolerance))
        return;
    Area* owner = flow;
    for (Area* a = flow->getParentArea(); a && kvCast<NormalFlowReferenceArea>(flow); a = a->getParentArea()) {
        const KvNameEnum kind = a->getAreaName();
        if (kind == KN_RegionReferenceArea)
            owner = a;
        if (kind != KN_ColumnReferenceArea && kind != KN_SpanReferenceArea && kind != KN_MainReferenceArea)
            break;
    }
    FObject* setup = owner->getSetupBy();
    if (!setup || !owner->isErrorIfOverflow())
        return;
    setup->reportError(DRERR_AREA_OVERFLOW, setup->getNodeName(), flow->getFormattedPageNumber(),
                       UnicodeString(std::to_string(flow->getAbsPageNumber()).c_str()));
}

// Table and caption viewports are sized by the table code; these steps serve the viewports of
// block containers.
static bool isContainerViewport(const Area* area)
{
    const FObject* fo = area->getGeneratedBy();
    return fo && fo->getFOName() == KN_block_container;
}

// A background loaded before the viewport's dimensions were read is sized again: its size may
// depend on them.
static void prepareBackgroundAgain(Area* viewport)
{
    if (!viewport->hasNodeFlag(Area::kBPDimensionGiven) && !viewport->hasNodeFlag(Area::kIPDimensionGiven))
        return;
    if (DRBackground* background = viewport->getBackground(); background && background->getGraphicImage())
        background->initGraphicImage();
}

void BlockViewportArea::begin()
{
    BlockArea::begin();
    if (isContainerViewport(this)) {
        readViewportDimensions(this);
        prepareBackgroundAgain(this);
    }
}

void BlockViewportArea::finish()
{
    if (!isContainerViewport(this)) {
        BlockArea::finish();
        return;
    }
    // Automatic extents are the content's; the block finish then stacks the viewport as one
    // piece in its flow area.
    fitToContent();
    BlockArea::finish();
    reportWiderThanFlow(this);
}

Area* BlockViewportArea::splitOverflowingContent(bool forceBreak, bool noColumnChecks, bool balancing, int32_t keepLimit,
                                                 bool noAllowance, bool)
{
    Area* content = getFirstChildArea();
    if (!content)
        return nullptr;
    if (TableArea* table = kvCast<TableArea>(content))
        return splitTable(table, forceBreak, balancing, keepLimit);
    if (content->hasNodeFlag(kBPDimensionGiven)) {
        // Content of a given height overflows inside the viewport and is not split, unless
        // the viewport repeats it or a multi-column content below asks for it; those splits
        // come with the column and table layout.
        return nullptr;
    }
    auto* flow = kvCast<FlowReferenceArea>(content);
    if (!flow)
        return nullptr;
    KvPtr<Area> next = flow->splitAtOverflow(nullptr, forceBreak && !content->isBpIpSwapped(), noColumnChecks, balancing,
                                             noAllowance, keepLimit);
    if (!next)
        return nullptr;
    const bool wasFinished = isFinished();
    KvPtr<Area> continuation = splitArea(next.get());
    auto* viewport = kvCast<BlockViewportArea>(continuation.get());
    if (!viewport)
        return nullptr;
    if (!wasFinished) {
        finish();
    } else {
        refinish();
        if (!next->isFinished())
            next->finish();
        viewport->refinish();
    }
    if (auto* nextFlow = kvCast<FlowReferenceArea>(next.get()))
        viewport->setPendingBreakType(nextFlow->getContentBreakType());
    return viewport;
}

} // namespace DroEngine

namespace DroEngine {

Area* BlockViewportArea::splitTable(TableArea* table, bool forceBreak, bool modeFlag, int32_t keepLimit)
{
    if (table->hasNodeFlag(kBPDimensionGiven)) {
        // A table of a given height splits only when its rows outgrow it.
        if (!(table->getContentAmount().getLength() > table->getBPDimRange().getLength()))
            return nullptr;
    }
    if (table->isBpIpSwapped())
        forceBreak = false;
    const bool wasFinished = isFinished();
    if (wasFinished)
        table->layoutRowGroups(false, false);
    KvPtr<Area> next = table->splitAtBreak(nullptr, forceBreak, modeFlag, keepLimit);
    if (!next) {
        if (wasFinished)
            table->layoutRowGroups(true, false);
        return nullptr;
    }
    if (wasFinished)
        next->finish();
    KvPtr<Area> continuation = splitArea(next.get());
    auto* viewport = kvCast<BlockViewportArea>(continuation.get());
    if (!viewport)
        return nullptr;
    if (!wasFinished) {
        finish();
    } else {
        refinish();
        viewport->refinish();
    }
    if (const TableArea* nextTable = kvCast<TableArea>(next.get()))
        viewport->setPendingBreakType(nextTable->getBreakType());
    return viewport;
}

} // namespace DroEngine
