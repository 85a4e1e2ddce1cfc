// What the end-to-end benchmarks share: a document formatted to the end page by page, each
// page handed back as a host does, and the process's peak memory.
#pragma once

#include <sys/resource.h>

#include <filesystem>

#include "Formatter.h"
#include "fotree/FOTree.h"

namespace bench {

struct FormatJobResult {
    int pages = 0;
    bool clean = true;
};

inline FormatJobResult formatWholeDocument(const std::filesystem::path& path)
{
    FormatJobResult r;
    KvPtr<DroEngine::Formatter> formatter(new DroEngine::Formatter());
    formatter->getFOTree()->load(UnicodeString::fromUTF8(path.string()));
    formatter->startFormatting();
    while (DroEngine::Area* page = formatter->nextPage()) {
        formatter->setDoneOutput(page);
        ++r.pages;
    }
    r.clean = !formatter->hasError();
    formatter->clearTrees();
    return r;
}

// The process's peak so far: benchmark sizes run in ascending order, so each row is the peak
// up to and including its own size.
inline double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace bench
