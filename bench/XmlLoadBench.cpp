// Loading speed of XML into a plain document (MB/s), and the memory a loaded FO-like document
// takes per byte of its source.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <sstream>
#include <string>

#include "common/KvDocument.h"
#include "common/KvXmlParser.h"

namespace {

// Words go into the document unescaped, so none may contain an ampersand or a less-than sign. The
// last three bring multi-byte UTF-8 into the load: "日本語" is 3 characters but 9 bytes.
const char* const kWords[] = {"Lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                              "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                              "magna", "aliqua.", "Größe", "café", "日本語"};

// An FO document of about the given size: paragraphs with inline markup, tables now and then.
std::string makeFoDocument(size_t bytes)
{
    std::string s;
    // The size is tested only before a paragraph or table is added, so the text ends somewhat past
    // the goal. The extra 4096 bytes hold that last piece and the closing tags without a
    // reallocation.
    s.reserve(bytes + 4096);
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" xmlns:qvr=\"urn:example:ext\">\n"
         "  <fo:layout-master-set>\n"
         "    <fo:simple-page-master master-name=\"A4\" page-width=\"210mm\" page-height=\"297mm\" margin=\"20mm\">\n"
         "      <fo:region-body/>\n"
         "    </fo:simple-page-master>\n"
         "  </fo:layout-master-set>\n"
         "  <fo:page-sequence master-reference=\"A4\">\n"
         "    <fo:flow flow-name=\"xsl-region-body\">\n";
    unsigned seed = 1;
    auto word = [&]() {
        // A fixed seed and unsigned wrap-around give the same document on each run. The pick uses
        // the bits from 16 up, because the low bits of such a generator repeat after few steps.
        seed = seed * 1103515245u + 12345u;
        return kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
    };
    for (int n = 0; s.size() < bytes; ++n) {
        // Entries 24, 49, 74 and so on are tables, one after every 24 paragraphs.
        if (n % 25 == 24) {
            s += "      <fo:table table-layout=\"fixed\" width=\"100%\"><fo:table-body>\n";
            for (int r = 0; r < 4; ++r) {
                s += "        <fo:table-row>";
                for (int c = 0; c < 3; ++c) {
                    s += "<fo:table-cell border=\"0.5pt solid black\" padding=\"2pt\"><fo:block>";
                    s += word();
                    s += "</fo:block></fo:table-cell>";
                }
                s += "</fo:table-row>\n";
            }
            s += "      </fo:table-body></fo:table>\n";
            continue;
        }
        s += "      <fo:block font-size=\"10pt\" space-after=\"6pt\" id=\"p" + std::to_string(n) + "\">";
        for (int w = 0; w < 24; ++w) {
            // The ninth word is set in bold, so each paragraph has text, an inline element, then
            // text again.
            if (w == 8) {
                s += "<fo:inline font-weight=\"bold\">";
                s += word();
                s += "</fo:inline> ";
                continue;
            }
            s += word();
            s += ' ';
        }
        s += "</fo:block>\n";
    }
    s += "    </fo:flow>\n  </fo:page-sequence>\n</fo:root>\n";
    return s;
}

size_t heapInUse()
{
    struct mallinfo2 mi = mallinfo2();
    // Large blocks that malloc maps directly are counted apart from the arenas, so both figures
    // are needed.
    return mi.uordblks + mi.hblkhd;
}

void BM_LoadPlainDocument(benchmark::State& state)
{
    const std::string xml = makeFoDocument(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        // Reading uses the stream up, so each iteration needs a new one; its copy of the source is
        // part of the measured time.
        std::istringstream in(xml);
        KvPtr<KvDocument> doc(new KvDocument);
        doc->load(in);
        doc->loadAll();
        if (doc->getParser()->hasError())
            state.SkipWithError("parse error");
        benchmark::DoNotOptimize(doc->getDocumentElement());
        // The document is dropped while the clock stands still, which keeps its teardown out of
        // the loading speed.
        state.PauseTiming();
        doc = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_LoadPlainDocument)->Arg(8)->Unit(benchmark::kMillisecond);

// Memory of a loaded 50 MB FO-like document, as a multiple of its size (the figure to stay well
// below is 10).
void BM_MemoryOfLoadedDocument(benchmark::State& state)
{
    const std::string xml = makeFoDocument(static_cast<size_t>(state.range(0)) << 20);
    double ratio = 0;
    for (auto _ : state) {
        std::istringstream in(xml);
        malloc_trim(0);
        // Taken after the stream has made its copy of the source, so that copy does not count as
        // document memory.
        size_t before = heapInUse();
        KvPtr<KvDocument> doc(new KvDocument);
        doc->load(in);
        doc->loadAll();
        size_t after = heapInUse();
        // Growth of 250 MB for a 50 MB source gives 5.
        ratio = static_cast<double>(after - before) / static_cast<double>(xml.size());
        benchmark::DoNotOptimize(doc->getDocumentElement());
    }
    state.counters["source_MB"] = static_cast<double>(xml.size()) / (1 << 20);
    state.counters["memory_per_source_byte"] = ratio;
}
BENCHMARK(BM_MemoryOfLoadedDocument)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
