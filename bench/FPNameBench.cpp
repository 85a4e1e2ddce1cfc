// Binding property names and testing their rows: both must stay cheap, since FPName objects
// are made on the stack at hundreds of call sites.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/KvNameEnum.h"
#include "properties/FPName.h"
#include "properties/PropertyDefinition.h"

using namespace DroEngine;

namespace {

std::vector<KvName> rowNames()
{
    std::vector<KvName> names;
    const PropertyDefinition* rows = getPropertyRows();
    for (int32_t i = 1; i < kPropertyTableSize; ++i)
        names.emplace_back(rows[i].localName);
    return names;
}

// Binds every row's name in turn: one ordered-map lookup on an integer code each.
void BM_BindName(benchmark::State& state)
{
    const std::vector<KvName> names = rowNames();
    size_t i = 0;
    for (auto _ : state) {
        FPName name(names[i]);
        benchmark::DoNotOptimize(name);
        if (++i == names.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("binds");
}
BENCHMARK(BM_BindName);

// Names no row holds fall through to the prefix and compound lookups.
void BM_BindCompoundName(benchmark::State& state)
{
    const KvName compound("space-before.optimum");
    for (auto _ : state) {
        FPName name(compound);
        benchmark::DoNotOptimize(name);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("binds");
}
BENCHMARK(BM_BindCompoundName);

// A row test is one load and one bit test.
void BM_RowTests(benchmark::State& state)
{
    const FPName name(KN_font_size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(name.isInheritable());
        benchmark::DoNotOptimize(name.takesLength());
        benchmark::DoNotOptimize(name.takesNumeric());
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RowTests);

} // namespace
