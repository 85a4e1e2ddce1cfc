// Reading an inherited property of a deeply nested FO: without the computed-value cache each
// read walks the whole ancestor chain; with it (while the FOs are being formatted) a read is
// one map lookup after the first.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "properties/FPName.h"

using namespace DroEngine;

namespace {

constexpr int kDepth = 50;

struct DeepTree {
    KvPtr<FOTree> tree{new FOTree};
    std::vector<FObject*> chain; // root first, the deepest block last

    DeepTree()
    {
        const KvName fo("http://www.w3.org/1999/XSL/Format");
        KvPtr<FObject> root = tree->createFO(fo, KvName(KN_root));
        tree->appendChild(root.get());
        chain.push_back(root.get());
        root->setPropertyValue(FPName(KN_font_family), KvValue(KvName("Serif")));
        FObject* parent = root.get();
        for (int i = 1; i < kDepth; ++i) {
            KvPtr<FObject> block = tree->createFO(fo, KvName(KN_block));
            parent->appendChild(block.get());
            parent = block.get();
            chain.push_back(parent);
        }
    }
    FObject* deepest() const { return chain.back(); }
};

void BM_InheritedReadUncached(benchmark::State& state)
{
    DeepTree t;
    const FPName family(KN_font_family);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.deepest()->getPropertyValue(family));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lookups, depth 50, no cache");
}
BENCHMARK(BM_InheritedReadUncached);

// The walk has entered every FO of the chain, so each keeps its computed values.
void BM_InheritedReadCached(benchmark::State& state)
{
    DeepTree t;
    for (FObject* fo : t.chain)
        fo->beforeFormatting();
    const FPName family(KN_font_family);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.deepest()->getPropertyValue(family));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lookups, depth 50, cached");
    for (FObject* fo : t.chain)
        fo->afterFormatting();
}
BENCHMARK(BM_InheritedReadCached);

} // namespace
