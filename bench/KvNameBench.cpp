// Name interning and lookup per second, from one thread and from eight. The locked baseline
// (a shared mutex over a hash map) shows what the lock-free read path of the table saves.
#include <benchmark/benchmark.h>

#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/KvName.h"
#include "common/KvNameTable.h"

namespace {

// Times the name table by building UTF-16 texts up front and then turning them into codes, or
// codes back into strings, inside the measured loop. The benchmarks cover static names, names
// interned at run time, new names and absent ones. Those on existing run-time names draw on one
// shared list, which the locked map is also filled from, so both sides look up the same keys.
// Setup stays outside the loops and is not timed.
std::vector<UnicodeString> makeTexts(const char* stem, int count)
{
    std::vector<UnicodeString> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(UnicodeString::fromUTF8(std::string(stem) + std::to_string(i)));
    return texts;
}

const std::vector<UnicodeString>& runTimeNames()
{
    // A function-local static is initialised once even when eight threads arrive together. The
    // temporaries intern each text here, so the timed loops meet only existing names.
    static const std::vector<UnicodeString> texts = [] {
        auto t = makeTexts("bench-attribute-", 4096);
        for (const auto& s : t)
            KvName{s};
        return t;
    }();
    return texts;
}

void BM_LookupStatic(benchmark::State& state)
{
    std::vector<UnicodeString> texts;
    // Codes start at 1; code 0 is left out.
    for (int32_t code = 1; code < KvNameTable::getStaticCount(); ++code)
        texts.push_back(KvNameTable::getSharedNameString(code));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KvName(texts[i]).getCode());
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupStatic)->Threads(1)->Threads(8);

void BM_InternExisting(benchmark::State& state)
{
    const auto& texts = runTimeNames();
    // Staggers the threads so they don't read the same entry in step: thread 3 starts at 291. The
    // modulo in the loop wraps the index at 4096.
    size_t i = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        benchmark::DoNotOptimize(KvName(texts[i % texts.size()]).getCode());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InternExisting)->Threads(1)->Threads(8);

void BM_InternNew(benchmark::State& state)
{
    // Fresh names each iteration: the benchmark runs a fixed number of iterations.
    const std::string stem = "bench-new-" + std::to_string(state.thread_index()) + "-" +
                             std::to_string(state.range(0)) + "-";
    // One text per iteration, since the loop indexes without wrapping. The thread index and the
    // argument in the stem keep names distinct: thread 2 with argument 1 starts at
    // bench-new-2-1-0.
    const auto texts = makeTexts(stem.c_str(), static_cast<int>(state.max_iterations));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(KvName(texts[i++]).getCode());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InternNew)->Arg(0)->Iterations(200000);
// Argument 1 keeps thread 0 from meeting the names that the single-threaded run already interned.
BENCHMARK(BM_InternNew)->Arg(1)->Iterations(50000)->Threads(8);

void BM_FindMissing(benchmark::State& state)
{
    const auto texts = makeTexts("bench-never-interned-", 1024);
    size_t i = 0;
    for (auto _ : state) {
        // Uses find because the constructor would intern the texts in the first round and make
        // later rounds hits. The mask needs the count to stay a power of two.
        benchmark::DoNotOptimize(KvName::find(texts[i & 1023]).getCode());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindMissing);

void BM_ToString(benchmark::State& state)
{
    const auto& texts = runTimeNames();
    // All threads read this same code's entry.
    const int32_t code = KvName(texts[0]).getCode();
    for (auto _ : state)
        benchmark::DoNotOptimize(KvNameTable::getSharedNameString(code).length());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToString)->Threads(1)->Threads(8);

struct Hash {
    size_t operator()(const UnicodeString& s) const { return static_cast<size_t>(s.hashCode()); }
};

void BM_LockedBaselineExisting(benchmark::State& state)
{
    static std::shared_mutex lock;
    // Lock and map are static, so all threads contend for the same pair. Codes run from 1 to 4096.
    static std::unordered_map<UnicodeString, int32_t, Hash> map = [] {
        std::unordered_map<UnicodeString, int32_t, Hash> m;
        int32_t code = 0;
        for (const auto& s : runTimeNames())
            m.emplace(s, ++code);
        return m;
    }();
    const auto& texts = runTimeNames();
    size_t i = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        // Taken and released in each iteration, so the cost of locking is part of the measurement.
        // The result of find is dereferenced directly because every text looked up was put in the
        // map.
        std::shared_lock hold(lock);
        benchmark::DoNotOptimize(map.find(texts[i % texts.size()])->second);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockedBaselineExisting)->Threads(1)->Threads(8);

} // namespace
