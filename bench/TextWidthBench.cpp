// Text width computation as layout does it: every English word measured on its own, every
// Japanese run (a clause, or a punctuation mark) measured whole and then at trial line
// breaks; with and without the fonts' shaping cache. Throughput is reported in MB of UTF-8 text per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font/DRFontManager.h"
#include "font/DRStringWithGlyphInfo.h"

using namespace DroFont;

namespace {

// A deterministic Zipf-like pick: small indices far more often, as words of real text are.
struct Picker {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    size_t next(size_t n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double u = static_cast<double>((state >> 11) & ((1ull << 53) - 1)) / static_cast<double>(1ull << 53);
        return static_cast<size_t>(static_cast<double>(n) * u * u * u) % n;
    }
};

const char* const kEnglishWords[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on",
    "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they",
    "you", "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when",
    "will", "would", "who", "so", "no", "formatting", "objects", "typography", "pagination", "hyphenation",
    "justification", "AVATAR", "Wave", "office", "affluent", "effect", "flight", "baseline", "leading",
    "kerning", "ligature", "paragraph", "document", "specification", "recommendation", "property",
    "inheritance", "Transformation", "Yesterday", "Tomorrow", "Vancouver", "LaTeX", "XSL-FO", "1234",
    "2026", "(see", "above)", "\"quoted\"", "end.", "Chapter", "Section", "Figure", "Table", "footnote",
};

// Common kanji and kana; Japanese text has no spaces: runs are clauses between punctuation.
const char16_t kKanji[] = u"日本語文書組版行頁段落表図注記号文字書体見出本文一二三四五六七八九十年月時間人大小中上下国会社学生先後前新古高長";
const char16_t kKana[] = u"のはをにがでとしたてるいうかなくこすまれもあおえせそちつねみめやゆよらりわんアイウエオカキクケコサシスセソタチツテトナニヌネノ";

std::vector<UnicodeString> englishWords(size_t bytes, size_t& total)
{
    Picker p;
    std::vector<UnicodeString> words;
    total = 0;
    const size_t n = sizeof kEnglishWords / sizeof kEnglishWords[0];
    while (total < bytes) {
        const char* w = kEnglishWords[p.next(n)];
        words.emplace_back(UnicodeString::fromUTF8(w));
        total += std::char_traits<char>::length(w) + 1;
    }
    return words;
}

std::vector<UnicodeString> japaneseRuns(size_t bytes, size_t& total)
{
    Picker p;
    std::vector<UnicodeString> runs;
    total = 0;
    const size_t nk = sizeof kKanji / sizeof kKanji[0] - 1;
    const size_t na = sizeof kKana / sizeof kKana[0] - 1;
    while (total < bytes) {
        UnicodeString run;
        const int32_t len = 8 + static_cast<int32_t>(p.next(40));
        while (run.length() < len) {
            // Short kanji compounds followed by kana, as in running text.
            for (size_t k = 1 + p.next(2); k > 0; --k)
                run.append(static_cast<UChar>(kKanji[p.next(nk)]));
            for (size_t k = 1 + p.next(3); k > 0; --k)
                run.append(static_cast<UChar>(kKana[p.next(na)]));
        }
        total += static_cast<size_t>(run.length()) * 3 + 3;
        runs.push_back(run);
        // Full-width punctuation is a run of its own in layout.
        runs.emplace_back(p.next(3) == 0 ? u"\u3002" : u"\u3001");
    }
    return runs;
}

DRFontManager& manager()
{
    static KvPtr<DRFontManager> m = [] {
        KvPtr<DRFontManager> fm(new DRFontManager());
        fm->setGenericFontFamilyDefaults();
        return fm;
    }();
    return *m;
}

DRFont* benchFont(const char* family, KvScript script, const char* lang)
{
    return manager().selectFont(UnicodeString(family), 0, script, DroCommon::DRLang(lang));
}

void BM_EnglishWords(benchmark::State& state)
{
    DRFont* font = benchFont("DejaVu Serif", KvScript(KvScript::kLatin), "en");
    const bool cached = state.range(0) != 0;
    font->setShapeCacheEnabled(cached);
    size_t bytes = 0;
    const std::vector<UnicodeString> words = englishWords(1 << 20, bytes);
    for (auto _ : state) {
        double sum = 0;
        for (const UnicodeString& w : words) {
            DRStringWithGlyphInfo s(w);
            sum += font->getTextWidth2(10.0f, s, 0, -1, nullptr, kShapeKerning | kShapeLigatures);
        }
        benchmark::DoNotOptimize(sum);
    }
    font->setShapeCacheEnabled(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EnglishWords)->Arg(1)->Arg(0)->ArgName("cache")->Unit(benchmark::kMillisecond);

void BM_JapaneseRuns(benchmark::State& state)
{
    DRFont* font = benchFont("IPAMincho", KvScript(USCRIPT_HAN), "ja");
    const bool cached = state.range(0) != 0;
    font->setShapeCacheEnabled(cached);
    size_t bytes = 0;
    const std::vector<UnicodeString> runs = japaneseRuns(1 << 20, bytes);
    for (auto _ : state) {
        double sum = 0;
        for (const UnicodeString& r : runs) {
            DRStringWithGlyphInfo s(r);
            sum += font->getTextWidth2(10.0f, s, 0, -1, nullptr, kShapeKerning);
            // Trial breaks: the run's prefixes, as line breaking measures them.
            for (int32_t k = 1; k < r.length(); k += 4)
                sum += font->getTextWidth2(10.0f, s, 0, k, nullptr, kShapeKerning);
        }
        benchmark::DoNotOptimize(sum);
    }
    font->setShapeCacheEnabled(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_JapaneseRuns)->Arg(1)->Arg(0)->ArgName("cache")->Unit(benchmark::kMillisecond);

} // namespace
