// Loading one element with 100,000 attributes, with and without a namespace declaration for
// each, beside expat alone on the same text: the load must stay linear in the attribute count
// (well under a second here, and a small multiple of expat's own time); so must writing it.
#include <benchmark/benchmark.h>

#include <expat.h>

#include <sstream>
#include <string>

#include "common/KvDocument.h"
#include "common/KvElement.h"
#include "common/KvXmlParser.h"

namespace {

constexpr int kAttributes = 100000;

// <r a0="v0" a1="v1" ...>, or with namespaced="1" <r xmlns:p0="urn:n0" p0:a="v0" ...>.
std::string manyAttributes(bool namespaced)
{
    std::string s = "<r";
    for (int i = 0; i < kAttributes; ++i) {
        const std::string n = std::to_string(i);
        if (namespaced)
            s += " xmlns:p" + n + "=\"urn:n" + n + "\" p" + n + ":a=\"v" + n + "\"";
        else
            s += " a" + n + "=\"v" + n + "\"";
    }
    s += "/>";
    return s;
}

void BM_LoadManyAttributes(benchmark::State& state)
{
    const bool namespaced = state.range(0) != 0;
    const std::string xml = manyAttributes(namespaced);
    for (auto _ : state) {
        std::istringstream in(xml);
        KvPtr<KvDocument> doc(new KvDocument);
        doc->load(in);
        doc->loadAll();
        if (doc->getParser()->hasError() || doc->getDocumentElement()->getStoredAttributeCount() <
                                                 kAttributes)
            state.SkipWithError("not loaded whole");
        benchmark::DoNotOptimize(doc->getDocumentElement());
        state.PauseTiming();
        doc = nullptr;
        state.ResumeTiming();
    }
    state.counters["attributes"] = kAttributes;
}
BENCHMARK(BM_LoadManyAttributes)->ArgName("namespaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Writing the loaded element back out.
void BM_SaveManyAttributes(benchmark::State& state)
{
    std::istringstream in(manyAttributes(state.range(0) != 0));
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(in);
    doc->loadAll();
    for (auto _ : state) {
        std::ostringstream out;
        if (!doc->save(out))
            state.SkipWithError("not saved");
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_SaveManyAttributes)->ArgName("namespaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: expat with namespaces on the same text, no document built.
void BM_ExpatManyAttributes(benchmark::State& state)
{
    const std::string xml = manyAttributes(state.range(0) != 0);
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("expat error");
        XML_ParserFree(parser);
    }
}
BENCHMARK(BM_ExpatManyAttributes)->ArgName("namespaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
