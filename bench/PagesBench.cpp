// End to end: a generated document of paragraphs formatted page by page, each page handed back
// as a host does, at about 100 and 1,000 pages. Reports pages per second and the process's peak
// memory; the two sizes side by side show whether memory grows with the number of pages. The
// second case is what the pages figure names: paragraphs with a small table every third page
// and a "Page x of y" footer citing the last block.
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

enum class Content { Paragraphs, WithTablesAndCitations };

// Three pages of the second case: paragraphs, one table of a header and five rows of three
// cells (fixed, collapsed borders), the footer taking the room of one paragraph a page.
constexpr int kParagraphsPerThreePages = 29;
constexpr int kTableRows = 5;

// Where each case's numbers start: far apart, so that neither case finds the other's words
// already shaped.
int firstNumberOf(Content content)
{
    return content == Content::Paragraphs ? 0 : 1 << 24;
}

std::filesystem::path documentPath(Content content, int pages, int first)
{
    std::string name = content == Content::Paragraphs ? "droengine-pages-" : "droengine-pages-tables-";
    name += std::to_string(pages);
    if (first != firstNumberOf(content))
        name += "-from-" + std::to_string(first);
    return std::filesystem::temp_directory_path() / (name + ".fo");
}

void writeParagraph(std::ofstream& out, int number, bool last)
{
    out << "<fo:block space-after=\"6pt\" text-align=\"justify\"" << (last ? " id=\"last\"" : "") << ">Paragraph "
        << number
        << ": the quick brown fox jumps over the lazy dog, and the lazy dog lets it pass; "
           "a second clause runs the line on to the next one, and a third to the line after.</fo:block>\n";
}

void writeTable(std::ofstream& out, int number)
{
    out << "<fo:table table-layout=\"fixed\" width=\"100%\" border-collapse=\"collapse\" border=\"1pt solid black\" "
           "space-after=\"6pt\"><fo:table-column column-width=\"proportional-column-width(1)\" "
           "number-columns-repeated=\"3\"/><fo:table-header><fo:table-row font-weight=\"bold\">"
           "<fo:table-cell border=\"0.5pt solid black\" padding=\"2pt\"><fo:block>Item</fo:block></fo:table-cell>"
           "<fo:table-cell border=\"0.5pt solid black\" padding=\"2pt\"><fo:block>Count</fo:block></fo:table-cell>"
           "<fo:table-cell border=\"0.5pt solid black\" padding=\"2pt\"><fo:block>Remark</fo:block></fo:table-cell>"
           "</fo:table-row></fo:table-header><fo:table-body>\n";
    for (int r = 1; r <= kTableRows; ++r)
        out << "<fo:table-row><fo:table-cell border=\"0.5pt solid black\" padding=\"2pt\"><fo:block>Item " << number
            << "." << r << "</fo:block></fo:table-cell><fo:table-cell border=\"0.5pt solid black\" padding=\"2pt\">"
            << "<fo:block>" << number * 7 + r << "</fo:block></fo:table-cell><fo:table-cell border=\"0.5pt solid black\" "
            << "padding=\"2pt\"><fo:block>row " << r << " of table " << number << "</fo:block></fo:table-cell>"
            << "</fo:table-row>\n";
    out << "</fo:table-body></fo:table>\n";
}

// Paragraphs (and tables) numbered from first; the document numbered from the case's first
// number (the first iteration's) is kept for other uses.
std::filesystem::path makeDocument(Content content, int pages, int first)
{
    const std::filesystem::path path = documentPath(content, pages, first);
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path);
    out << "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" font-family=\"DejaVu Sans\" font-size=\"10pt\">"
           "<fo:layout-master-set><fo:simple-page-master master-name=\"A5\" page-width=\"148mm\" "
           "page-height=\"210mm\">";
    if (content == Content::Paragraphs) {
        out << "<fo:region-body margin=\"15mm\"/></fo:simple-page-master></fo:layout-master-set>"
               "<fo:page-sequence master-reference=\"A5\"><fo:flow flow-name=\"xsl-region-body\">\n";
        for (int i = first; i < first + pages * kParagraphsPerPage; ++i)
            writeParagraph(out, i, false);
    } else {
        out << "<fo:region-body margin=\"15mm\" margin-bottom=\"25mm\"/><fo:region-after extent=\"20mm\"/>"
               "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference=\"A5\">"
               "<fo:static-content flow-name=\"xsl-region-after\"><fo:block text-align=\"center\">Page "
               "<fo:page-number/> of <fo:page-number-citation ref-id=\"last\"/></fo:block></fo:static-content>"
               "<fo:flow flow-name=\"xsl-region-body\">\n";
        const int units = (pages + 2) / 3;
        int paragraph = first;
        for (int u = 0; u < units; ++u) {
            for (int i = 0; i < kParagraphsPerThreePages; ++i, ++paragraph) {
                if (i == kParagraphsPerThreePages / 2)
                    writeTable(out, paragraph);
                writeParagraph(out, paragraph, u + 1 == units && i + 1 == kParagraphsPerThreePages);
            }
        }
    }
    out << "</fo:flow></fo:page-sequence></fo:root>\n";
    return path;
}

// Paragraphs a document of the given kind numbers, so that the next one numbers on.
int paragraphsOf(Content content, int pages)
{
    return content == Content::Paragraphs ? pages * kParagraphsPerPage
                                          : (pages + 2) / 3 * kParagraphsPerThreePages;
}

enum class Passes { One, Two };

void formatPages(benchmark::State& state, Content content, Passes passes = Passes::One)
{
    const int size = int(state.range(0));
    // Numbered on across repetitions and sizes too: each run of this function starts afresh.
    static int firstOf[2] = {firstNumberOf(Content::Paragraphs), firstNumberOf(Content::WithTablesAndCitations)};
    int& first = firstOf[int(content)];
    int pages = 0;
    int64_t allPages = 0;
    bool clean = true;
    // The other case and the other size ran before in this process.
    bench::restartPeakRss();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path path = makeDocument(content, size, first);
        state.ResumeTiming();
        const bench::FormatJobResult r = passes == Passes::One ? bench::formatWholeDocument(path)
                                                               : bench::formatWholeDocumentInTwoPasses(path);
        state.PauseTiming();
        if (first != firstNumberOf(content))
            std::filesystem::remove(path);
        first += paragraphsOf(content, size);
        state.ResumeTiming();
        pages = r.pages;
        allPages += r.pages;
        clean = clean && r.clean;
    }
    if (!clean)
        state.SkipWithError("the job reported errors");
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(allPages), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = bench::peakRssMegabytesSinceRestart();
}

void BM_FormatPages(benchmark::State& state)
{
    formatPages(state, Content::Paragraphs);
}

void BM_FormatPagesWithTables(benchmark::State& state)
{
    formatPages(state, Content::WithTablesAndCitations);
}

// In one pass every page citing the last one waits until the end, held whole; in two passes
// none waits, and memory stays flat.
void BM_FormatPagesWithTablesInTwoPasses(benchmark::State& state)
{
    formatPages(state, Content::WithTablesAndCitations, Passes::Two);
}

BENCHMARK(BM_FormatPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatPagesWithTables)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatPagesWithTablesInTwoPasses)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
