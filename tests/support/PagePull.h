// The pull loop of a host: nextPage until the walk ends, each page handed back once used.
#pragma once

#include <functional>

namespace DroEngine {
class Area;
class Formatter;
}

namespace droengine_test {

// More pulls than that without the walk ending means the pull loops.
inline constexpr int kMaxPulls = 100000;

// Pulls until nextPage answers null with no error queued. Each page goes to onPage (when
// given) and then back to the formatter, in order, once its numbers no longer wait for later
// pages (or at the end); after each pull, onErrors (when given) takes the
// queued errors, which are cleared otherwise. False when the pull did not end.
bool pullPages(DroEngine::Formatter* formatter, const std::function<void(DroEngine::Area*)>& onPage = {},
               const std::function<void(DroEngine::Formatter*)>& onErrors = {});

} // namespace droengine_test
