// fo:table-and-caption and fo:table-caption: the caption and the table in one area, the
// caption before the table or, with the caption side after, formatted after it, kept with
// the table either way.
#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// The first child after the markers (change bars passed over).
FObject* firstAfterMarkers(const FObject* parent)
{
    for (KvNode* node = parent->getFirstChild(); node; node = node->getNextSibling()) {
        FObject* fo = kvCast<FObject>(node);
        if (fo && !fo->isChangeBar() && !fo->isMarker())
            return fo;
    }
    return nullptr;
}

bool isAfter(KvName side)
{
    return side == KN_after;
}

} // namespace

KvName FOTableAndCaption::getCaptionSide()
{
    const KvValue value = getPropertyValue(FPName(KN_caption_side));
    const KvName side = value.isName() ? value.getNameValue() : KvName(KN_before);
    if (side == KN_start)
        return KvName(KN_before);
    if (side == KN_end)
        return KvName(KN_after);
    return side;
}

FOTableCaption* FOTableAndCaption::getCaption() const
{
    FObject* first = firstAfterMarkers(this);
    return first ? kvCast<FOTableCaption>(first) : nullptr;
}

FOTable* FOTableAndCaption::getTable() const
{
    for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        if (auto* table = kvCast<FOTable>(node))
            return table;
    }
    return nullptr;
}

void FOTableAndCaption::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (Area* parent = ctx->getCurrentArea()) {
        KvPtr<Area> area = createArea(KvName(KN_TableAndCaptionArea), parent);
        if (area)
            ctx->beginArea(area.get());
    }
    ctx->splitPageIfOverflow(/*force=*/false, nullptr);
    // A caption after the table waits until the table is formatted.
    if (isAfter(getCaptionSide()) && getCaption()) {
        if (FOTable* table = getTable())
            ctx->setNextFO(table, FOVisit::kEntering);
    }
}

void FOTableAndCaption::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    Area* current = ctx->getCurrentArea();
    if (current && current->getGeneratedBy() == this && current->getParentArea())
        ctx->endArea();
}

KvName FOTableCaption::getParentCaptionSide() const
{
    auto* parent = kvCast<FOTableAndCaption>(getParentFO());
    return parent ? parent->getCaptionSide() : KvName();
}

void FOTableCaption::startFormatting()
{
    FContext* ctx = getFContext();
    Area* parent = ctx ? ctx->getCurrentArea() : nullptr;
    if (!parent)
        return;
    KvPtr<Area> viewport = createArea(KvName(KN_TableCaptionViewportArea), parent);
    if (!viewport)
        return;
    // The caption stays with its table on the side it stands.
    if (const KvName side = getParentCaptionSide(); !side.isNull())
        viewport->setTrait(FPName(isAfter(side) ? KN_keep_with_previous : KN_keep_with_next), KvValue(KvName(KN_always)));
    ctx->beginArea(viewport.get());
    KvPtr<Area> caption = createArea(KvName(KN_TableCaptionArea), viewport.get());
    if (caption)
        ctx->beginArea(caption.get());
}

void FOTableCaption::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (ctx->getCurrentLineArea())
        ctx->endLine();
    // The caption area, then its viewport, which takes the caption's height.
    const Area* caption = nullptr;
    for (int32_t open = 0; open < 2; ++open) {
        Area* current = ctx->getCurrentArea();
        if (!current || current->getGeneratedBy() != this || !current->getParentArea())
            break;
        if (caption && !current->hasNodeFlag(Area::kBPDimensionGiven)) {
            const KvLength height = caption->storedBPDimRange().getLength();
            current->setBPDimRange(DRLengthRange(height.isNaN() ? KvLength(0.0f) : height));
        }
        if (kvCast<TableCaptionArea>(current))
            caption = current;
        ctx->endArea();
    }
    if (isAfter(getParentCaptionSide()))
        ctx->setNextFO(getParentFO(), FOVisit::kLeaving);
}

} // namespace DroEngine
