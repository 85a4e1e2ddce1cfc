// Static content (and any subtree laid out whole in a nested walk): formatted afresh into its
// region on every page.
#include "common/KvTreeIterator.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

void FOPageSequence::formatStaticContent(FObject* root)
{
    FContext* ctx = getFContext();
    if (!ctx || !root)
        return;
    KvPtr<FObject> hold(root);
    // What an earlier page's formatting imposed on the properties does not carry over.
    KvTreeIterator subtree(root, KvTreeIterator::kReportEntering | KvTreeIterator::kElementsOnly);
    for (KvNode* n = subtree.nextNode(); n; n = subtree.nextNode()) {
        if (auto* fo = kvCast<FObject>(n))
            fo->clearOverrideValues();
    }

    FContextSaver saver;
    saver.saveAndReset(ctx, /*nested=*/true);
    ctx->setNextFO(root, FOVisit::kEntering);
    while (FObject* fo = ctx->formatNext(nullptr)) {
        if (fo == root && ctx->isLeaving())
            break;
        // A redirect out of the subtree ends the nested walk rather than walking on past it.
        KvNode* at = ctx->getWalkNode();
        if (!at || (at != root && !at->isDescendantOf(root)))
            break;
    }
    saver.restore(ctx);
}

} // namespace DroEngine
