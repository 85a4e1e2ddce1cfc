// Splitting a flow whose content passed its room: the search for the best break between its
// areas, the split there, and finishing the part that stays.
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/FlowSplitting.h"
#include "block/KeepStrengths.h"
#include "block/SpaceResolution.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

constexpr float kTolerance = kFlowTolerance;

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
    moveLineNumberChain(flow);
    finishAfterSplit();
    flow->begin();
    flow->relayoutContent(false);
    return cont;
}

// When every numbered line moved on, the chain goes with them; this area stays a (now empty)
// entry of an enclosing chain, linked on to the continuation.
void FlowReferenceArea::moveLineNumberChain(FlowReferenceArea* cont)
{
    if (!cont || !m_lineNumberChain || !kvCast<TextArea>(m_lineNumberChain->first.get()))
        return;
    if (cont->m_lineNumberChain && cont->m_lineNumberChain->first)
        return;
    for (const Area* a = m_lineNumberChain->first->getParentArea(); a; a = a->getParentArea())
        if (a == this)
            return;
    KvPtr<Area> next = m_lineNumberChain->next;
    cont->m_lineNumberChain = std::move(m_lineNumberChain);
    if (!next) {
        // Not an entry of an enclosing chain unless it is that chain's last one.
        auto* outer = kvCast<FlowReferenceArea>(getAncestorFlowReferenceAreaForLineNumber());
        LineNumberChain* chain = outer ? outer->getLineNumberChain() : nullptr;
        if (!chain || chain->last.get() != this)
            return;
        chain->last = cont;
    }
    makeLineNumberChain()->next = cont;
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
