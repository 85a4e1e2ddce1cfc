// fo:inline: an inline area, or under fo:footnote the anchor the footnote belongs to.
#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"

namespace DroEngine {

namespace {

// The footnote areas of the region that still point at an anchor of the same footnote lying
// on no page (a piece dropped by the layout being redone) point at the new anchor instead.
void repointFootnotes(Area* region, const FObject* footnote, Area* anchor)
{
    // A region can hold several footnote reference areas, and a single one can continue in further
    // pieces, so the scan follows both the siblings and the continuation chain.
    for (Area* child = region->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (!kvCast<FootnoteReferenceArea>(child))
            continue;
        for (Area* piece = child; piece; piece = piece->getNextContinued()) {
            for (Area* a = piece->getFirstChildNormalArea(); a; a = a->getNextSiblingNormalArea()) {
                auto* note = kvCast<FootnoteArea>(a);
                // The last fragment of the old anchor is the one judged. If it lies on page 3 the
                // note keeps its anchor; if its page number is 0 the note moves to the new one.
                Area* old = note && note->getAnchor() ? note->getAnchor()->getLastContinued() : nullptr;
                const FObject* oldFO = old ? old->getGeneratedBy() : nullptr;
                if (oldFO && oldFO->getParentFO() == footnote && old->getPageNumber() == 0)
                    note->setAnchor(anchor);
            }
        }
    }
}

Area* regionAbove(Area* area)
{
    for (Area* a = area; a; a = a->getParentArea()) {
        if (kvCast<RegionReferenceArea>(a))
            return a;
    }
    return nullptr;
}

} // namespace

void FOInline::startFormatting()
{
    FContext* ctx = getFContext();
    Area* parent = ctx ? ctx->getCurrentArea() : nullptr;
    if (!parent)
        return;
    FObject* footnote = getParentFO();
    const bool anchor = footnote && footnote->getFOName() == KN_footnote;
    KvPtr<Area> area = createArea(KvName(anchor ? KN_InlineAnchorArea : KN_InlineArea), parent);
    if (!area)
        return;
    if (anchor) {
        area->setFlag2(Area::kFlag2FloatOrNoteAnchor, true);
        // While pending content is resolved, the footnote body skips its own layout and so sets no
        // anchor. The existing notes therefore have to be linked to the new anchor here.
        Area* flow = ctx->pages.resolvingPending ? ctx->getCurrentNormalFlowReferenceArea() : nullptr;
        if (flow) {
            Area* own = kvCast<RegionReferenceArea>(flow->getParentArea());
            Area* around = regionAbove(flow);
            if (own)
                repointFootnotes(own, footnote, area.get());
            // When both lookups give the same region, this test keeps it from being scanned twice.
            if (around && around != own)
                repointFootnotes(around, footnote, area.get());
        }
    }
    const DRLengthRange ipd(getPropertyValue(FPName(KN_inline_progression_dimension), parent));
    area->setIPDimRange(ipd);
    // NaN means that no definite length was given. A definite inline size also keeps the area in
    // one piece, whereas a definite block size below just sets its mark.
    if (!ipd.getLength().isNaN()) {
        area->setNodeFlag(Area::kIPDimensionGiven, true);
        area->setNodeFlag(Area::kUnbreakable, true);
    }
    const DRLengthRange bpd(getPropertyValue(FPName(KN_block_progression_dimension), parent));
    area->setBPDimRange(bpd);
    if (!bpd.getLength().isNaN())
        area->setNodeFlag(Area::kBPDimensionGiven, true);
    ctx->beginArea(area.get());
}

void FOInline::endFormatting()
{
    FContext* ctx = getFContext();
    Area* current = ctx ? ctx->getCurrentArea() : nullptr;
    // The start hook can return without opening an area. The current area then belongs to another
    // FO, and ending it would close that one too early.
    if (current && current->getGeneratedBy() == this && current->getParentArea())
        ctx->endArea();
}

} // namespace DroEngine
