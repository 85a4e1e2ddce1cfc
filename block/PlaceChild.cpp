// Placing a child of a flow reference area when it begins: the spaces before it are resolved
// against what precedes it and its offset is taken from the running amount.
#include <cmath>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/SpaceResolution.h"

namespace DroEngine {

void FlowReferenceArea::placeChild(Area* child)
{
    NormalArea* normal = kvCast<NormalArea>(child);
    if (!normal)
        return;
    Area* parent = child->getParentArea();
    if (child->getAreaName() == KN_ListItemBodyArea && child->isFirst() && parent) {
        // A body starts level with its label.
        if (const NormalArea* item = kvCast<NormalArea>(parent))
            m_contentAmount = item->getOffset();
        normal->setOffset(m_contentAmount);
        return;
    }
    const float before = float(m_contentAmount.getLength());
    AreaCursor cursor;
    resolveSpaces(cursor.initBlock(child, AreaCursor::Position::BeforeEdge), SpaceRun::Leading);
    const float moved = float(m_contentAmount.getLength()) - before;
    if (std::isnan(moved) || std::fabs(moved) > 0.001f)
        adjustSideFloatIntrusion();
    const DRSpace space = child->getSpace(DRSide::BEFORE);
    if (!space.isSuppressed()) {
        DRLengthRange r = space.getLengthRange();
        r.normalizeZeroDefault();
        m_contentAmount += r;
    }
    m_contentAmount += DRLengthRange(child->getBorderPlusPadding(DRSide::BEFORE));
    if (child->hasSideFloatCleared()) {
        if (const BlockArea* block = kvCast<BlockArea>(child))
            m_contentAmount += DRLengthRange(KvLength(block->getExtraBeforeOffset()));
    }
    normal->setOffset(m_contentAmount);
}

namespace {

// False once a node that is not an area is met: the walk stops there.
bool refinishFrom(KvNode* node)
{
    if (!node->isArea())
        return false;
    static_cast<Area*>(static_cast<KvElement*>(node))->refinish();
    for (KvNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        if (!refinishFrom(c))
            return false;
    return true;
}

} // namespace

void FlowReferenceArea::refinishSubtree(Area* area)
{
    if (area)
        refinishFrom(area);
}

} // namespace DroEngine
