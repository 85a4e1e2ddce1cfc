#include "support/PagePull.h"

#include "Formatter.h"

namespace droengine_test {

bool pullPages(DroEngine::Formatter* formatter, const std::function<void(DroEngine::Area*)>& onPage,
               const std::function<void(DroEngine::Formatter*)>& onErrors)
{
    for (int pulls = 0; pulls < kMaxPulls; ++pulls) {
        DroEngine::Area* page = formatter->nextPage();
        // Null with errors queued: the pull goes on from where it stopped.
        const bool hadErrors = formatter->hasError();
        if (onErrors)
            onErrors(formatter);
        formatter->clearError();
        if (page) {
            if (onPage)
                onPage(page);
            formatter->setDoneOutput(page);
        } else if (!hadErrors) {
            return true;
        }
    }
    return false;
}

} // namespace droengine_test
