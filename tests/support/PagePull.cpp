#include "support/PagePull.h"

#include <deque>

#include "Area.h"
#include "Formatter.h"
#include "common/KvLimits.h"

namespace droengine_test {

bool pullPages(DroEngine::Formatter* formatter, const std::function<void(DroEngine::Area*)>& onPage,
               const std::function<void(DroEngine::Formatter*)>& onErrors)
{
    // As droformat does: a page whose numbers wait for later pages is used once they are known.
    std::deque<KvPtr<DroEngine::Area>> held;
    auto useHeld = [&](bool all) {
        while (!held.empty()) {
            DroEngine::Area* page = held.front().get();
            if (!all && page->hasPendingContent() && held.size() < size_t(kMaxPagesHeldForNumbers))
                return;
            if (onPage)
                onPage(page);
            formatter->setDoneOutput(page);
            held.pop_front();
        }
    };
    for (int pulls = 0; pulls < kMaxPulls; ++pulls) {
        DroEngine::Area* page = formatter->nextPage();
        // Null with errors queued: the pull goes on from where it stopped.
        const bool hadErrors = formatter->hasError();
        if (onErrors)
            onErrors(formatter);
        formatter->clearError();
        if (page) {
            held.emplace_back(page);
            useHeld(false);
        } else if (!hadErrors) {
            useHeld(true);
            return true;
        }
    }
    useHeld(true);
    return false;
}

} // namespace droengine_test
