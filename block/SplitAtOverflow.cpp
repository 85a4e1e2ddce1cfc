// Splitting a flow whose content passed its room: the search for the best break between its
// areas, the split there, and finishing the part that stays.
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "block/SpaceResolution.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

constexpr float kTolerance = 0.001f;

KvName breakBeforeOf(FObject* fo)
{
    const FPName name(KN_break_before);
    if (!fo || !fo->isApplicableProperty(name))
        return KvName(KN_auto);
    const KvName v = fo->getPropertyValue(name).getNameValue();
    return v.isNull() ? KvName(KN_auto) : v;
}

bool isPageParityBreak(KvName v)
{
    return v == KvName(KN_even_page) || v == KvName(KN_odd_page);
}

float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

bool atTopOfParent(const Area* area)
{
    return area && std::abs(lengthOr0(area->getPosition(DRSide::BEFORE))) <= kTolerance;
}

// The first area of the content that moves: the break area, or inside a block that continues
// an earlier fragment the innermost leading area that starts its own chain there.
const Area* firstMovedArea(const Area* brk)
{
    const Area* a = brk;
    while (a && !a->isFirst() && (kvCast<BlockArea>(a) || a->isInline()))
        a = a->getFirstChildArea();
    return a && a->isFirst() ? a : nullptr;
}

} // namespace

Area* FlowReferenceArea::fitContent(FObject* fo, KvName& breakType, bool forceBreak, bool noColumnChecks, bool balancing,
                                     bool noAllowance, int32_t keepLimit)
{
    breakType = KvName(KN_auto);
    (void)noColumnChecks;
    (void)balancing;
    (void)noAllowance;
    if (!getFirstChildNormalArea()) {
        const KvName before = breakBeforeOf(fo);
        if (fo && before != KvName(KN_auto)) {
            breakType = before;
            // The first content of a flow only asks for its break: page parities replace any
            // earlier value, page only an auto or column one.
            if (isPageParityBreak(before) || m_contentBreakType == KvName(KN_auto) || m_contentBreakType == KvName(KN_column))
                m_contentBreakType = before;
        }
        return nullptr;
    }
    const float limit = std::max(float(getAmountLimit(this)), kTolerance);
    const DRLengthRange amount = calcContentAmount(!m_balancing, false);
    if (lengthOr0(amount.getLength()) <= limit && !forceBreak)
        return nullptr;

    FContext* context = getFContext();
    AreaCursor start;
    start.initBlock(this, AreaCursor::Position::BeforeEdge);
    const float top = lengthOr0(start.getEdgeStart().getMinimum());

    Area* best = nullptr;
    int32_t bestKeep = keepLimit;
    DRLengthRange bestRange(KvLength(0.0f));
    bool overflowBreak = false;
    for (AreaCursor c = start; !c.isAreaCursorDone();) {
        if (c.getPosition() != AreaCursor::Position::BeforeEdge) {
            c.next();
            continue;
        }
        DRLengthRange p;
        c.getPositionInReferenceArea(p);
        const float pMin = lengthOr0(p.getMinimum());
        const float pOpt = lengthOr0(p.getOptimum());
        // Nothing would stay before a break at the very top.
        if (std::abs(pMin - top) <= kTolerance) {
            if (!c.descend())
                c.next();
            continue;
        }
        const int32_t k = getKeepStrength(c, context);
        if (pMin > limit) {
            if (best || keepLimit < kKeepAlways)
                break;
            // Nothing acceptable before the limit: the first place past it that may break.
            if (k != kKeepAlways) {
                best = c.getArea();
                bestRange = p;
                overflowBreak = true;
                break;
            }
            if (!c.descend())
                c.next();
            continue;
        }
        if (k < kKeepUnbreakablePair && k <= bestKeep) {
            if (pOpt > limit) {
                // Fits only by shrinking the spaces: taken over the best when it shrinks
                // less than the best stretches.
                if (best) {
                    const float shrink = p.getDeviation(KvLength(limit));
                    const float stretch = bestRange.getDeviation(KvLength(limit));
                    return stretch > -shrink ? c.getArea() : best;
                }
                best = c.getArea();
                bestRange = p;
                bestKeep = k;
            } else {
                // Equal strengths included, so that the later place wins.
                best = c.getArea();
                bestRange = p;
                bestKeep = k;
            }
        }
        if (!c.descend())
            c.next();
    }
    const bool overflow = overflowBreak || (!best && lengthOr0(amount.getMinimum()) > limit);
    if (overflow && kvCast<NormalFlowReferenceArea>(this))
        setOverflowed(true);
    return best;
}

KvPtr<Area> FlowReferenceArea::splitAtOverflow(FObject* fo, bool forceBreak, bool noColumnChecks, bool balancing,
                                               bool noAllowance, int32_t keepLimit)
{
    if (!getFirstChildArea())
        return KvPtr<Area>();
    if (m_contentBreakType == KvName(KN_auto) && !getPreviousContinued()) {
        for (Area* a = getFirstChildNormalArea(); a && kvCast<BlockArea>(a) && !a->isLineArea() && !a->getPreviousContinued();
             a = a->getFirstChildNormalArea()) {
            const KvName v = breakBeforeOf(a->getGeneratedBy());
            if (isPageParityBreak(v)) {
                m_contentBreakType = v;
                break;
            }
        }
    }
    KvName breakType(KN_auto);
    Area* brk = fitContent(fo, breakType, forceBreak, noColumnChecks, balancing, noAllowance, keepLimit);
    if (brk && breakType == KvName(KN_auto) && brk->isLeadingIn(this) && guardsLeadingSplit() &&
        atTopOfParent(getParentArea()) && atTopOfParent(getParentArea() ? getParentArea()->getParentArea() : nullptr))
        return KvPtr<Area>();
    if (!brk && breakType == KvName(KN_auto))
        return KvPtr<Area>();

    AreaCursor before;
    if (brk) {
        before.initBlock(brk, AreaCursor::Position::BeforeEdge);
        before.previous();
    }
    KvPtr<Area> cont = splitArea(brk);
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(cont.get());
    if (!flow)
        return KvPtr<Area>();
    flow->m_contentBreakType = breakType;
    if (!before.isAreaCursorDone())
        before.restackFrom();
    // Containers placed absolutely stay with the content they belong to.
    const Area* moved = firstMovedArea(brk);
    const FObject* movedFO = moved ? moved->getGeneratedBy() : nullptr;
    for (Area* c = flow->getFirstChildArea(); c;) {
        Area* following = c->getNextSiblingArea();
        FObject* cfo = c->getGeneratedBy();
        if (c->getAreaName() == KN_AbsoluteViewportArea && cfo && cfo->getFOName() == KN_block_container &&
            (!moved || (movedFO && cfo->isPrecedingOf(movedFO))))
            appendChild(c);
        c = following;
    }
    finishAfterSplit();
    flow->begin();
    flow->relayoutContent(false);
    return cont;
}

KvPtr<Area> FlowReferenceArea::createContinuation()
{
    KvPtr<Area> cont = splitArea(nullptr);
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(cont.get());
    if (!flow)
        return KvPtr<Area>();
    flow->m_contentBreakType = KvName(KN_auto);
    finishAfterSplit();
    flow->begin();
    flow->relayoutContent(false);
    return cont;
}

BlockViewportArea* FlowReferenceArea::getColumnBlockViewport() const
{
    if (getAreaName() != KN_FlowReferenceArea)
        return nullptr;
    Area* column = getParentArea();
    if (!column || column->getAreaName() != KN_ColumnReferenceArea)
        return nullptr;
    Area* multi = column->getParentArea();
    if (!multi || multi->getAreaName() != KN_MultiColumnReferenceArea)
        return nullptr;
    return kvCast<BlockViewportArea>(multi->getParentArea());
}

Area* FlowReferenceArea::findAlwaysFootnote() const
{
    return nullptr;
}

void FlowReferenceArea::finishAfterSplit()
{
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    if (hasChildNodes()) {
        AreaCursor end;
        end.initBlock(this, AreaCursor::Position::AfterEdge);
        if (!end.isAreaCursorDone())
            m_contentAmount = end.getEdgeEnd();
        // Areas that go on in the continuation end here: they are finished (or stacked again)
        // from the last place that does not continue.
        AreaCursor c = end;
        bool continued = false;
        while (!c.isAreaCursorDone() && c.getPosition() == AreaCursor::Position::AfterEdge && !c.getArea()->isLast()) {
            continued = true;
            if (c.getArea()->isSpecialNonReferenceNormalArea() && c.descend())
                continue;
            c.previous();
        }
        if (continued) {
            AreaCursor walk = c;
            if (walk.isAreaCursorDone()) {
                m_contentAmount = DRLengthRange(KvLength(0.0f));
                walk.initBlock(this, AreaCursor::Position::BeforeEdge);
            } else {
                m_contentAmount = walk.getEdgeEnd();
                walk.next();
            }
            for (; !walk.isAreaCursorDone(); walk.next()) {
                if (walk.getPosition() != AreaCursor::Position::AfterEdge)
                    continue;
                Area* a = walk.getArea();
                if (!a->isFinished()) {
                    a->finish();
                } else {
                    a->refinish();
                    stackFinishedChild(a);
                }
            }
        }
        AreaCursor trailing;
        resolveSpaces(trailing.initBlock(this, AreaCursor::Position::AfterEdge), SpaceRun::Trailing);
    }
    if (!isFinished()) {
        finish();
        return;
    }
    const Area* parent = getParentArea();
    if (parent && parent->isViewportArea()) {
        adjustSideFloatIntrusion();
        if (getOverflow() != KvName(KN_repeat))
            setBPDimRange(m_contentAmount);
        if (kvCast<TableCellArea>(this) && isBpIpSwapped() && !hasNodeFlag(kIPDimensionGiven))
            shrinkToContentWidth(KvLength::autoLength());
    }
    refinish();
}

} // namespace DroEngine
