// Finishing a page, and the least forms of the steps page creation calls that belong to
// overflow, notes and floats: until those come, a page holds no notes or floats and
// overflowing content stays where it is.
#include <vector>

#include "Area.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

// The areas of the subtree still in progress, parents before children.
void collectOpenAreas(Area* area, std::vector<Area*>& open)
{
    for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (!c->isFinished())
            open.push_back(c);
        collectOpenAreas(c, open);
    }
}

} // namespace

void FOPageSequence::finishPages()
{
    FContext* ctx = getFContext();
    Area* page = ctx ? ctx->getCurrentPage() : nullptr;
    if (!page || page->isFinished())
        return;
    KvPtr<Area> hold(page);
    // Innermost first, so that every area is finished after what it holds.
    std::vector<Area*> open;
    collectOpenAreas(page, open);
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->finish();
    ctx->setCurrentArea(page);
    ctx->endArea();
}

bool FOPageSequence::splitOverflow(bool, bool)
{
    return false;
}

bool FOPageSequence::fitFloatsAndFootnotes(Area*, Area*, bool, bool, bool)
{
    return false;
}

bool FOPageSequence::hasContinuedNoteArea(const Area*) const
{
    return false;
}

void FOPageSequence::moveContinuedNoteAreas(Area*, Area*) {}

void FOPageSequence::finishSideNoteAreas(Area*) {}

} // namespace DroEngine
