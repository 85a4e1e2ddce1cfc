// fo:float: an anchor stays in the flow, the content goes into a before-float area of the
// page's region body or into a side float at the top of the flow area, formatted in a nested
// context.
#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/AreaHooks.h"
#include "fotree/FOInlines.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

bool isSideFloat(KvName value)
{
    return !value.isNull() && value != KN_before && value != KN_none;
}

// A zero-size anchor where the float was met: inline in an open line, else between blocks.
KvPtr<Area> makeAnchor(FContext* ctx, FObject* fo)
{
    Area* parent = ctx->getCurrentArea();
    if (!parent)
        return KvPtr<Area>();
    const bool inLine = ctx->getCurrentLineArea() != nullptr;
    KvPtr<Area> anchor = fo->createArea(KvName(inLine ? KN_InlineAnchorArea : KN_BlockAnchorArea), parent);
    if (!anchor)
        return anchor;
    const DRLengthRange zero(KvLength(0.0f));
    anchor->setIPDimRange(zero);
    anchor->setBPDimRange(zero);
    // Fixed, so that opening it in a line does not give it the height of the text.
    anchor->setNodeFlag(Area::kIPDimensionGiven | Area::kBPDimensionGiven, true);
    ctx->beginArea(anchor.get());
    ctx->endArea();
    return anchor;
}

// The area is the first normal area on every level up to the ancestor.
bool isLeadingIn(const Area* area, const Area* ancestor)
{
    for (const Area* a = area; a && a != ancestor; a = a->getParentArea()) {
        const Area* parent = a->getParentArea();
        if (!parent || parent->getFirstChildNormalArea() != a)
            return false;
    }
    return true;
}

} // namespace

FOFloat::~FOFloat() = default;

KvNode* FOFloat::checkParent(KvNode* parent)
{
    UnicodeString reason;
    return checkParentWithReason(parent, reason);
}

KvNode* FOFloat::checkParentWithReason(KvNode* parent, UnicodeString& reason)
{
    reason.remove();
    KvNode* footnote = nullptr;
    for (KvNode* n = parent; n; n = n->getParentNode()) {
        if (!n->isFO())
            continue;
        if (n->getFOName() == KN_footnote_body)
            return nullptr;
        if (!footnote && n->getFOName() == KN_footnote)
            footnote = n;
    }
    return footnote;
}

void FOFloat::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (ctx->isReformatting()) {
        // Floats are laid out once: a line being laid out again keeps only a placeholder.
        if (ctx->getCurrentLineArea()) {
            if (KvPtr<Area> placeholder = createArea(KvName(KN_InlineArea), ctx->getCurrentArea())) {
                ctx->beginArea(placeholder.get());
                ctx->endArea();
            }
        }
        m_floatValue = KvName(KN_none);
        ctx->setNextFO(this, FOVisit::kLeaving);
        return;
    }
    m_floatValue = getPropertyValue(FPName(KN_float)).getNameValue();
    if (m_floatValue == KN_before)
        startBeforeFloat(ctx);
    else if (isSideFloat(m_floatValue))
        startSideFloat(ctx);
}

void FOFloat::abortFormatting()
{
    m_saver.release();
    FObject::abortFormatting();
}

void FOFloat::startBeforeFloat(FContext* ctx)
{
    Area* current = ctx->getCurrentArea();
    Area* flow = kvCast<NormalFlowReferenceArea>(current) ? current : ctx->getCurrentNormalFlowReferenceArea();
    Area* main = flow ? kvCast<Area>(flow->getAncestorByName(KvName(KN_MainReferenceArea))) : nullptr;
    Area* region = main ? main->getParentArea() : nullptr;
    auto* sequence = kvCast<FOPageSequence>(getFOPageSequence());
    if (!region || !sequence) {
        // Outside a region body the content stays in the flow.
        m_floatValue = KvName(KN_none);
        return;
    }
    KvPtr<Area> anchor = makeAnchor(ctx, this);
    m_saver.saveAndReset(ctx, /*nested=*/true);
    Area* floats = nullptr;
    for (Area* child = region->getFirstChildArea(); child && !floats; child = child->getNextSiblingArea()) {
        if (kvCast<BeforeFloatReferenceArea>(child))
            floats = child->getLastContinued();
    }
    if (!floats)
        floats = sequence->formatBeforeFloatSeparator(flow);
    KvPtr<Area> area = floats ? createArea(KvName(KN_BeforeFloatArea), floats) : KvPtr<Area>();
    if (!area) {
        m_saver.restoreKeepingPosition(ctx);
        m_floatValue = KvName(KN_none);
        return;
    }
    ctx->beginArea(area.get());
    static_cast<BeforeFloatArea*>(area.get())->setAnchor(anchor.get());
}

void FOFloat::startSideFloat(FContext* ctx)
{
    Area* flow = FContext::getFlowReferenceArea(ctx->getCurrentArea());
    if (!flow) {
        // No flow area to float in: the content is formatted where it stands.
        m_floatValue = KvName(KN_none);
        return;
    }
    KvPtr<Area> anchor = makeAnchor(ctx, this);
    m_saver.saveAndReset(ctx, /*nested=*/true);
    KvPtr<Area> area = createArea(KvName(KN_SideFloatArea), nullptr);
    if (!area) {
        m_saver.restoreKeepingPosition(ctx);
        m_floatValue = KvName(KN_none);
        return;
    }
    flow->insertBefore(area.get(), flow->getFirstChildNormalArea());
    if (auto* floatFlow = kvCast<FlowReferenceArea>(flow))
        floatFlow->setHasSideFloats(true);
    area->setPosition(DRSide::START, KvLength(0.0f));
    area->setPosition(DRSide::END, KvLength(0.0f));
    area->setPosition(DRSide::BEFORE, KvLength(0.0f));
    area->setPosition(DRSide::AFTER, KvLength::autoLength());
    area->setTrait(FPName(KN_z_index), KvValue::makeInteger(1));
    ctx->beginArea(area.get());
    static_cast<SideFloatArea*>(area.get())->setAnchor(anchor.get());
    if (anchor) {
        anchor->setFlag2(Area::kFlag2FloatOrNoteAnchor, true);
        anchor->setTrait(FPName(KN_keep_with_next), KvValue(KvName(KN_always)));
    }
}

void FOFloat::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (m_floatValue == KN_before)
        endBeforeFloat(ctx);
    else if (isSideFloat(m_floatValue))
        endSideFloat(ctx);
}

void FOFloat::endBeforeFloat(FContext* ctx)
{
    auto* area = kvCast<BeforeFloatArea>(ctx->getCurrentArea());
    if (area) {
        // A separator (a before-float without anchor) before this float moves after it.
        Area* floats = area->getParentArea();
        auto* separator = kvCast<BeforeFloatArea>(area->getPreviousSiblingArea());
        if (floats && separator && !separator->getAnchor()) {
            floats->appendChild(separator);
            if (auto* first = kvCast<NormalArea>(floats->getFirstChildNormalArea()))
                first->setOffset(DRLengthRange(KvLength(0.0f)));
            AreaCursor cursor;
            cursor.initBlock(floats, AreaCursor::Position::BeforeEdge).restackFrom();
        }
        closeOwnAreas(ctx, this);
    }
    // The nested context goes even when the content left no float area open.
    if (!m_saver.isEmpty())
        m_saver.restoreKeepingPosition(ctx);
}

void FOFloat::endSideFloat(FContext* ctx)
{
    KvPtr<SideFloatArea> area(kvCast<SideFloatArea>(ctx->getCurrentArea()));
    if (!area) {
        if (!m_saver.isEmpty())
            m_saver.restoreKeepingPosition(ctx);
        return;
    }
    ctx->endArea();
    auto* flow = kvCast<FlowReferenceArea>(ctx->getCurrentArea());
    area->setIntrusionAdjustment(false);
    area->setPosition(DRSide::START, area->getPosition(DRSide::START));
    area->setPosition(DRSide::END, area->getPosition(DRSide::END));
    const KvName side = area->getResolvedFloatPosition(m_floatValue);
    if (side == KN_end || side == KN_right)
        area->setPosition(DRSide::START, KvLength::autoLength());
    else if (side == KN_start || side == KN_left)
        area->setPosition(DRSide::END, KvLength::autoLength());
    m_saver.restoreKeepingPosition(ctx);
    if (flow)
        flow->adjustSideFloatIntrusion();
    Area* anchor = area->getAnchor();
    Area* line = anchor && anchor->isInline() ? anchor->getContainingLineArea() : nullptr;
    if (line && isLeadingIn(anchor, line))
        line->setIntrusionAdjustment(false);
}

} // namespace DroEngine
