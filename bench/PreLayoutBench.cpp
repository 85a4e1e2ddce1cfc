// The work before layout: an FO document loaded, every FO's properties evaluated and its
// text prepared (long texts cut, white space, text-transform, bidi), through the hooks the
// formatting walk runs on entering and leaving each FO, with no formatting context, so that
// no line or page is made. Each case runs, round by round, beside expat parsing the same
// file with no handlers, and reports MiB/s, FOs/s, source bytes and heap bytes per FO, and
// the ratio of the two median times. The whole job (pages included) is a second row of the
// plain paragraphs. Rows are named after the cases:
//   (a) plain paragraphs, (b) paragraphs with 20 properties, (c) one long text node,
//   (d) deep nesting (500 and 50 deep: the parser refuses more than 512 levels),
//   (e) Japanese and Arabic paragraphs;
// then the start-up time of droformat --version and of the bundled example.
#include <benchmark/benchmark.h>

#include <expat.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Bidi.h"
#include "Formatter.h"
#include "PreLayoutDocuments.h"
#include "common/KvError.h"
#include "common/KvTreeIterator.h"
#include "common/KvXmlParser.h"
#include "fotree/FOTree.h"
#include "fotree/TextFO.h"
#include "text/DRBidiManager.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Expat alone: the file read in blocks and parsed with no handlers.
bool parseWithExpat(const std::filesystem::path& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    bool ok = true;
    std::vector<char> block(1 << 16);
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), f);
        const bool last = n < block.size();
        if (XML_Parse(parser, block.data(), int(n), last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (last)
            break;
    }
    XML_ParserFree(parser);
    std::fclose(f);
    return ok;
}

struct JobResult {
    bool clean = true;
    double fos = 0;
    double pages = 0;
};

// The hooks of the walk over the whole tree, in document order, with a bidi manager of its
// own for the text (the walk's context would lend its own).
JobResult prepareTree(const std::filesystem::path& path)
{
    JobResult r;
    KvPtr<DroEngine::FOTree> tree(new DroEngine::FOTree());
    tree->load(UnicodeString::fromUTF8(path.string()));
    tree->loadAll();
    KvPtr<DroText::DRBidiManager> bidi(new DroText::DRBidiManager(0));
    KvTreeIterator walk(tree->getRootFO());
    while (KvNode* node = walk.nextNode()) {
        if (!node->isFO())
            continue;
        auto* fo = static_cast<DroEngine::FObject*>(node);
        if (walk.isLeaving()) {
            fo->afterFormatting();
            continue;
        }
        fo->beforeFormatting();
        if (auto* text = kvCast<DroEngine::TextFO>(fo))
            DroEngine::Bidi::resolveBidi(bidi.get(), text);
    }
    r.clean = !tree->getParser()->hasError();
    r.fos = double(tree->getNextFOId());
    tree->deleteAllChildNodes();
    return r;
}

// The job as a host runs it, to the end.
JobResult runJob(const std::filesystem::path& path)
{
    JobResult r;
    KvPtr<DroEngine::Formatter> formatter(new DroEngine::Formatter());
    DroEngine::FOTree* tree = formatter->getFOTree();
    tree->load(UnicodeString::fromUTF8(path.string()));
    formatter->startFormatting();
    while (DroEngine::Area* page = formatter->nextPage()) {
        formatter->setDoneOutput(page);
        ++r.pages;
    }
    r.clean = !formatter->hasError();
    r.fos = double(tree->getNextFOId());
    formatter->clearTrees();
    return r;
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Heap taken by the whole document loaded, with no walk.
double loadedHeapBytes(const std::filesystem::path& path)
{
    malloc_trim(0);
    const size_t before = heapInUse();
    KvPtr<DroEngine::Formatter> formatter(new DroEngine::Formatter());
    DroEngine::FOTree* tree = formatter->getFOTree();
    tree->load(UnicodeString::fromUTF8(path.string()));
    tree->loadAll();
    const size_t after = heapInUse();
    formatter->clearTrees();
    return after > before ? double(after - before) : 0;
}

const std::filesystem::path& document(const std::string& name)
{
    static std::map<std::string, std::filesystem::path> made;
    static const std::map<std::string, std::function<std::string()>> generators = {
        {"a_plain_100k", [] { return prelayout::plainParagraphs(100000); }},
        {"b_properties_100k", [] { return prelayout::propertyParagraphs(100000); }},
        {"c_long_text_1M_words", [] { return prelayout::longText(1000000); }},
        {"c_long_text_3M_words", [] { return prelayout::longText(3000000); }},
        // Ten times the depth, below the parser's nesting limit.
        {"d_nested_50_deep", [] { return prelayout::nestedBlocks(50, 10); }},
        {"d_nested_500_deep", [] { return prelayout::nestedBlocks(500, 10); }},
        {"e_japanese_50k", [] { return prelayout::scriptParagraphs(50000, false); }},
        {"e_arabic_50k", [] { return prelayout::scriptParagraphs(50000, true); }},
    };
    auto it = made.find(name);
    if (it == made.end())
        it = made.emplace(name, prelayout::writeOnce(name, generators.at(name)())).first;
    return it->second;
}

// Engine and expat in turn on the same file, one pair per iteration; the iteration time is
// the engine's.
void BM_PreLayout(benchmark::State& state, const std::string& name, bool wholeJob = false, bool fromTrimmedHeap = false)
{
    const std::filesystem::path& path = document(name);
    const double mib = double(std::filesystem::file_size(path)) / (1 << 20);
    std::vector<double> engine, expat;
    JobResult job;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!parseWithExpat(path)) {
            state.SkipWithError("expat rejected the document");
            return;
        }
        expat.push_back(secondsSince(start));
        if (fromTrimmedHeap)
            malloc_trim(0);
        start = Clock::now();
        try {
            job = wholeJob ? runJob(path) : prepareTree(path);
        } catch (const KvError&) {
            state.SkipWithError("the document was refused");
            return;
        }
        const double seconds = secondsSince(start);
        engine.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    if (!job.clean)
        state.SkipWithError("the job reported errors");
    const double t = median(engine), e = median(expat);
    state.counters["MiB"] = mib;
    state.counters["MiB_per_s"] = mib / t;
    state.counters["expat_MiB_per_s"] = mib / e;
    state.counters["ratio_to_expat"] = t / e;
    state.counters["FOs"] = job.fos;
    state.counters["FOs_per_s"] = job.fos / t;
    state.counters["src_bytes_per_FO"] = mib * (1 << 20) / job.fos;
    state.counters["heap_bytes_per_FO"] = loadedHeapBytes(path) / job.fos;
    state.counters["pages"] = job.pages;
    state.counters["median_ms"] = t * 1e3;
}

#define PRELAYOUT_CASE(name, iterations)                                                                        \
    BENCHMARK_CAPTURE(BM_PreLayout, name, std::string(#name))                                                   \
        ->UseManualTime()                                                                                       \
        ->Iterations(iterations)                                                                                \
        ->Unit(benchmark::kMillisecond)

PRELAYOUT_CASE(a_plain_100k, 5);
PRELAYOUT_CASE(b_properties_100k, 5);
// The long texts, with enough rounds for a stable median, each round from a trimmed heap as
// a run of its own starts: the 3M text's UTF-16 (39 MB) is above glibc's largest adaptive mmap
// threshold (32 MiB) and is mapped and faulted afresh each round, while the 1M text's buffers
// come from the heap the round before left, so untrimmed rounds compare the allocator's
// history more than the work.
#define PRELAYOUT_TRIMMED_CASE(name, iterations)                                                                \
    BENCHMARK_CAPTURE(BM_PreLayout, name, std::string(#name), false, true)                                      \
        ->UseManualTime()                                                                                       \
        ->Iterations(iterations)                                                                                \
        ->Unit(benchmark::kMillisecond)
PRELAYOUT_TRIMMED_CASE(c_long_text_1M_words, 15);
PRELAYOUT_TRIMMED_CASE(c_long_text_3M_words, 9);
PRELAYOUT_CASE(d_nested_50_deep, 41);
PRELAYOUT_CASE(d_nested_500_deep, 11);
PRELAYOUT_CASE(e_japanese_50k, 5);
PRELAYOUT_CASE(e_arabic_50k, 5);
BENCHMARK_CAPTURE(BM_PreLayout, a_plain_100k_whole_job, std::string("a_plain_100k"), true)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Wall time of one droformat run, from spawn to exit.
void BM_StartUp(benchmark::State& state, std::vector<std::string> args)
{
    args.insert(args.begin(), DROFORMAT_BIN);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<double> times;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("droformat failed");
            return;
        }
        const double seconds = secondsSince(start);
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = median(times) * 1e3;
}

BENCHMARK_CAPTURE(BM_StartUp, version, std::vector<std::string>{"--version"})
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, example, std::vector<std::string>{DROENGINE_SOURCE_DIR "/examples/hello.fo", "-o", "/dev/null", "--quiet"})
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);

} // namespace
