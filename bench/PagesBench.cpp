// End to end: a generated document of paragraphs formatted page by page, each page handed back
// as a host does, at about 100 and 1,000 pages. Reports pages per second and the process's peak
// memory; the two sizes side by side show whether memory grows with the number of pages.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FormatJob.h"

namespace {

// Twelve paragraphs of three lines each fill an A5 page.
constexpr int kParagraphsPerPage = 12;

std::filesystem::path makeDocument(int pages)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("droengine-pages-" + std::to_string(pages) + ".fo");
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path);
    out << "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" font-family=\"DejaVu Sans\" font-size=\"10pt\">"
           "<fo:layout-master-set><fo:simple-page-master master-name=\"A5\" page-width=\"148mm\" "
           "page-height=\"210mm\"><fo:region-body margin=\"15mm\"/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference=\"A5\"><fo:flow flow-name=\"xsl-region-body\">\n";
    for (int i = 0; i < pages * kParagraphsPerPage; ++i)
        out << "<fo:block space-after=\"6pt\" text-align=\"justify\">Paragraph " << i
            << ": the quick brown fox jumps over the lazy dog, and the lazy dog lets it pass; "
               "a second clause runs the line on to the next one, and a third to the line after.</fo:block>\n";
    out << "</fo:flow></fo:page-sequence></fo:root>\n";
    return path;
}

void BM_FormatPages(benchmark::State& state)
{
    const std::filesystem::path path = makeDocument(int(state.range(0)));
    int pages = 0;
    bool clean = true;
    for (auto _ : state) {
        const bench::FormatJobResult r = bench::formatWholeDocument(path);
        pages = r.pages;
        clean = clean && r.clean;
    }
    if (!clean)
        state.SkipWithError("the job reported errors");
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mb"] = bench::peakRssMegabytes();
}

BENCHMARK(BM_FormatPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
