// End to end: a generated document of paragraphs formatted page by page, each page handed back
// as a host does, at about 100 and 1,000 pages. Reports pages per second and the process's peak
// memory; the two sizes side by side show whether memory grows with the number of pages.
//
// Each iteration formats a document no earlier one formatted (its paragraphs numbered on from
// the last), as a job does: the fonts' shape caches outlive a job, and a document formatted
// again finds every word it holds already shaped, which a single job never does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FormatJob.h"

namespace {

// Twelve paragraphs of three lines each fill an A5 page.
constexpr int kParagraphsPerPage = 12;

std::filesystem::path documentPath(int pages, int first)
{
    std::string name = "droengine-pages-" + std::to_string(pages);
    if (first != 0)
        name += "-from-" + std::to_string(first);
    return std::filesystem::temp_directory_path() / (name + ".fo");
}

// Paragraphs numbered from first; the document numbered from 0 (the first iteration's) is kept
// for other uses.
std::filesystem::path makeDocument(int pages, int first)
{
    const std::filesystem::path path = documentPath(pages, first);
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path);
    out << "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" font-family=\"DejaVu Sans\" font-size=\"10pt\">"
           "<fo:layout-master-set><fo:simple-page-master master-name=\"A5\" page-width=\"148mm\" "
           "page-height=\"210mm\"><fo:region-body margin=\"15mm\"/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference=\"A5\"><fo:flow flow-name=\"xsl-region-body\">\n";
    for (int i = first; i < first + pages * kParagraphsPerPage; ++i)
        out << "<fo:block space-after=\"6pt\" text-align=\"justify\">Paragraph " << i
            << ": the quick brown fox jumps over the lazy dog, and the lazy dog lets it pass; "
               "a second clause runs the line on to the next one, and a third to the line after.</fo:block>\n";
    out << "</fo:flow></fo:page-sequence></fo:root>\n";
    return path;
}

void BM_FormatPages(benchmark::State& state)
{
    const int size = int(state.range(0));
    // Numbered on across repetitions and sizes too: each run of this function starts afresh.
    static int first = 0;
    int pages = 0;
    int64_t allPages = 0;
    bool clean = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path path = makeDocument(size, first);
        state.ResumeTiming();
        const bench::FormatJobResult r = bench::formatWholeDocument(path);
        state.PauseTiming();
        if (first != 0)
            std::filesystem::remove(path);
        first += size * kParagraphsPerPage;
        state.ResumeTiming();
        pages = r.pages;
        allPages += r.pages;
        clean = clean && r.clean;
    }
    if (!clean)
        state.SkipWithError("the job reported errors");
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(allPages), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = bench::peakRssMegabytes();
}

BENCHMARK(BM_FormatPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
