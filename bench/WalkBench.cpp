// The formatting walk over generated documents of growing size: walk time, and peak memory
// against the number of blocks. The document is read as the walk goes; memory stays flat only
// once pages are output and freed, which needs pagination.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FormatJob.h"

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

void BM_WalkWholeDocument(benchmark::State& state)
{
    const int blocks = int(state.range(0));
    const std::filesystem::path path = makeDocument(blocks);
    bool clean = true;
    for (auto _ : state)
        clean = clean && bench::formatWholeDocument(path).clean;
    if (!clean)
        state.SkipWithError("the walk reported errors");
    state.counters["blocks"] = blocks;
    state.counters["blocks_per_s"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mb"] = bench::peakRssMegabytes();
}

BENCHMARK(BM_WalkWholeDocument)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
