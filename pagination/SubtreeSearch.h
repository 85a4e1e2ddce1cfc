// The FOs of a subtree in document order, the root included, as the master and region
// searches of pagination walk them.
#pragma once

#include "common/KvTreeIterator.h"
#include "fotree/FObject.h"

namespace DroEngine {

// The first FO of the subtree for which test answers true, or null.
template <class Test>
FObject* findFOInSubtree(KvNode* root, Test test)
{
    KvTreeIterator walk(root, KvTreeIterator::kReportEntering | KvTreeIterator::kElementsOnly);
    for (KvNode* n = walk.nextNode(); n; n = walk.nextNode()) {
        auto* fo = kvCast<FObject>(n);
        if (fo && test(fo))
            return fo;
    }
    return nullptr;
}

} // namespace DroEngine
