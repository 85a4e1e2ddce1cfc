// Finding the areas of a page's regions: a column's flow area, a child of a given class.
#pragma once

#include "Area.h"
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

// The normal-flow reference area of a column (else its first flow reference area child).
inline Area* flowAreaOf(Area* column)
{
    if (!column)
        return nullptr;
    Area* flow = nullptr;
    for (Area* c = column->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (kvCast<NormalFlowReferenceArea>(c))
            return c;
        if (!flow && c->isFlowReferenceArea())
            flow = c;
    }
    return flow;
}

// The first child area of that class, or null.
inline Area* childAreaOfKind(const Area* area, KvNameEnum kind)
{
    for (Area* c = area ? area->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() == kind)
            return c;
    }
    return nullptr;
}

} // namespace DroEngine
