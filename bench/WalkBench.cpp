// The formatting walk over generated documents of growing size: walk time, and peak memory
// against the number of blocks. The document is read as the walk goes; memory stays flat only
// once pages are output and freed, which needs pagination.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Formatter.h"
#include "fotree/FOTree.h"

namespace {

std::filesystem::path makeDocument(int blocks)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("droengine-walk-" + std::to_string(blocks) + ".fo");
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path);
    out << "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
           "<fo:simple-page-master master-name=\"A4\" page-width=\"210mm\" page-height=\"297mm\">"
           "<fo:region-body margin=\"20mm\"/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\">\n";
    for (int i = 0; i < blocks; ++i)
        out << "<fo:block space-before=\"6pt\">Paragraph " << i << " with <fo:inline font-weight=\"bold\">some</fo:inline> text.</fo:block>\n";
    out << "</fo:flow></fo:page-sequence></fo:root>\n";
    return path;
}

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_WalkWholeDocument(benchmark::State& state)
{
    const int blocks = int(state.range(0));
    const std::filesystem::path path = makeDocument(blocks);
    bool clean = true;
    for (auto _ : state) {
        KvPtr<DroEngine::Formatter> formatter(new DroEngine::Formatter());
        formatter->getFOTree()->load(UnicodeString::fromUTF8(path.string()));
        formatter->startFormatting();
        while (DroEngine::Area* page = formatter->nextPage())
            formatter->setDoneOutput(page);
        clean = clean && !formatter->hasError();
        formatter->clearTrees();
    }
    if (!clean)
        state.SkipWithError("the walk reported errors");
    state.counters["blocks"] = blocks;
    state.counters["blocks_per_s"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsIterationInvariantRate);
    // The process's peak so far: sizes run in ascending order, so each row is the peak up to
    // and including its own size.
    state.counters["peak_rss_mb"] = peakRssMegabytes();
}

BENCHMARK(BM_WalkWholeDocument)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
