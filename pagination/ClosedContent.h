// Which subtrees the walks over a page's open areas may pass over whole.
#pragma once

#include "Area.h"
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

// Content that has ended holds nothing open: an area is finished after what it holds. The
// span, column and flow areas of the page structure are left out: page making marks them
// finished around content that stays open. Passing over rows and blocks keeps a walk over a
// long table moved from page to page from visiting every cell, line and text again.
inline bool isClosedContent(const Area* area)
{
    return area->isFinished() && (kvCast<TableRowArea>(area) || area->isBasicNormalArea());
}

// Finishes what is still open below area, innermost first (closed content passed over
// whole), then area itself.
void finishSubtree(Area* area);

} // namespace DroEngine
