// End to end: ten runs of blocks nested 100 and 500 deep, each level with a few words, formatted
// to pages. Layout walks the places between areas; the two depths side by side show whether
// its cost per level grows with the depth.
#include <benchmark/benchmark.h>

#include <string>

#include "FormatJob.h"
#include "PreLayoutDocuments.h"

namespace {

void BM_FormatNested(benchmark::State& state)
{
    const int depth = int(state.range(0));
    const std::filesystem::path path =
        prelayout::writeOnce("nested_" + std::to_string(depth) + "_deep", prelayout::nestedBlocks(depth, 10));
    bench::FormatJobResult r;
    for (auto _ : state)
        r = bench::formatWholeDocument(path);
    if (!r.clean)
        state.SkipWithError("the job reported errors");
    state.counters["pages"] = r.pages;
    state.counters["levels"] = 10.0 * depth;
}

BENCHMARK(BM_FormatNested)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
