// What the end-to-end benchmarks share: a document formatted to the end page by page, each
// page handed back as a host does, and the process's peak memory.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Formatter.h"
#include "common/KvXmlParser.h"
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

// As a host runs a job in two passes (droformat --two-pass): the first learns the page numbers
// that citations show, the second formats with them known, so no page waits for a later one.
inline FormatJobResult formatWholeDocumentInTwoPasses(const std::filesystem::path& path)
{
    FormatJobResult r;
    KvPtr<DroEngine::Formatter> formatter(new DroEngine::Formatter());
    DroEngine::FOTree* tree = formatter->getFOTree();
    tree->setParser(KvPtr<KvXmlParser>(new KvXmlParser()).get());
    formatter->prepareTwoPassFormatting(DroEngine::TwoPassState::kFirstPass);
    tree->load(UnicodeString::fromUTF8(path.string()));
    for (const DroEngine::TwoPassState pass : {DroEngine::TwoPassState::kFirstPass, DroEngine::TwoPassState::kSecondPass}) {
        if (pass == DroEngine::TwoPassState::kSecondPass)
            formatter->prepareTwoPassFormatting(pass);
        formatter->startFormatting();
        r.pages = 0;
        while (DroEngine::Area* page = formatter->nextPage()) {
            formatter->setDoneOutput(page);
            ++r.pages;
        }
        formatter->setDoneFormatting(false);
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

// Starts the process's peak afresh where the kernel lets it (Linux: the resident high-water
// mark), so that a row can report its own peak whatever ran before it. The heap first gives
// back what earlier jobs freed, or the mark would start from their peak.
inline void restartPeakRss()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak since restartPeakRss, read from the high-water mark (the process's peak where it
// could not be started afresh); the process's peak where there is no mark.
inline double peakRssMegabytesSinceRestart()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return peakRssMegabytes();
}

} // namespace bench
