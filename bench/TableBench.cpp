// End to end: one long table of one-line cells, 8 columns, with a header and a footer repeated
// on every page, in fixed and in automatic layout, fixed with a collapsing border of the
// table's own, automatic with bordered cells (collapsing) and automatic in the separate model
// with a table border, formatted page by page as a host does.
// Reports pages per second and the process's peak memory; 20,000 rows beside 10,000 show
// whether memory grows with the table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FormatJob.h"

namespace {

constexpr int kColumns = 8;

std::string row(const char* prefix, int number, const std::string& cellAttributes)
{
    std::string out = "<fo:table-row>";
    for (int c = 1; c <= kColumns; ++c)
        out += "<fo:table-cell" + cellAttributes + "><fo:block>" + std::string(prefix) + std::to_string(number) + "." + std::to_string(c) +
               "</fo:block></fo:table-cell>";
    return out + "</fo:table-row>\n";
}

enum class Kind { fixed, automatic, bordered, automaticCellBorders, automaticSeparate };

std::filesystem::path makeDocument(int rows, Kind kind)
{
    const bool automatic = kind != Kind::fixed && kind != Kind::bordered;
    const bool separate = kind == Kind::automaticSeparate;
    const std::string layout = automatic ? "auto" : "fixed";
    const std::string border = kind == Kind::bordered || separate ? " border=\"1pt solid black\"" : "";
    const std::string cells = kind == Kind::automaticCellBorders ? " border=\"0.5pt solid black\"" : "";
    const std::string name = std::string(separate ? "-separate" : "") + (cells.empty() ? "" : "-cells") +
                             (border.empty() ? "" : "-border");
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("droengine-table-" + std::to_string(rows) + "-" + layout + name + ".fo");
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path);
    out << "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" font-family=\"DejaVu Sans\" font-size=\"9pt\">"
           "<fo:layout-master-set><fo:simple-page-master master-name=\"A4\" page-width=\"210mm\" "
           "page-height=\"297mm\"><fo:region-body margin=\"15mm\"/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\">\n"
           "<fo:table table-layout=\""
        << layout << "\" width=\"100%\" border-collapse=\"" << (separate ? "separate" : "collapse") << "\"" << border
        << ">";
    if (!automatic)
        out << "<fo:table-column column-width=\"proportional-column-width(1)\" number-columns-repeated=\"" << kColumns
            << "\"/>";
    out << "<fo:table-header>" << row("H", 0, cells) << "</fo:table-header>\n"
        << "<fo:table-footer>" << row("F", 0, cells) << "</fo:table-footer>\n<fo:table-body>\n";
    for (int i = 1; i <= rows; ++i)
        out << row("R", i, cells);
    out << "</fo:table-body></fo:table></fo:flow></fo:page-sequence></fo:root>\n";
    return path;
}

void BM_FormatTable(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(1));
    const std::filesystem::path path = makeDocument(int(state.range(0)), kind);
    int pages = 0;
    bool clean = true;
    for (auto _ : state) {
        const bench::FormatJobResult r = bench::formatWholeDocument(path);
        pages = r.pages;
        clean = clean && r.clean;
    }
    if (!clean)
        state.SkipWithError("the job reported errors");
    state.SetLabel(kind == Kind::automatic              ? "automatic layout"
                   : kind == Kind::bordered             ? "fixed layout, table border"
                   : kind == Kind::automaticCellBorders ? "automatic layout, cell borders"
                   : kind == Kind::automaticSeparate    ? "automatic layout, separate model, table border"
                                                        : "fixed layout");
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mb"] = bench::peakRssMegabytes();
}

// 4,000 rows beside 10,000 show whether the time grows with the rows alone. The peak is the
// process's: run one case at a time (--benchmark_filter) to read each one's own.
BENCHMARK(BM_FormatTable)
    ->Args({4000, 0})
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({4000, 1})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({4000, 2})
    ->Args({10000, 2})
    ->Args({20000, 2})
    ->Args({4000, 3})
    ->Args({10000, 3})
    ->Args({20000, 3})
    ->Args({4000, 4})
    ->Args({10000, 4})
    ->Args({20000, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
