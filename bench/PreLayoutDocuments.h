// Generated FO documents for the benchmark of the work before layout: plain paragraphs,
// paragraphs with many properties, one long text node, deep nesting, Japanese and Arabic text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace prelayout {

inline const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
    "<fo:simple-page-master master-name=\"A4\" page-width=\"210mm\" page-height=\"297mm\">"
    "<fo:region-body margin=\"20mm\"/></fo:simple-page-master></fo:layout-master-set>"
    "<fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\">\n";
inline const char* const kTail = "</fo:flow></fo:page-sequence></fo:root>\n";

// A fixed pseudo-random word list, so that every run writes the same bytes.
class Words {
public:
    explicit Words(const char* const* list, unsigned count) : m_list(list), m_count(count) {}
    const char* next()
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return m_list[(m_seed >> 16) % m_count];
    }

private:
    const char* const* m_list;
    unsigned m_count;
    unsigned m_seed = 1;
};

inline const char* const kLatin[] = {"Lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing",
                                     "elit,", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore",
                                     "et", "dolore", "magna", "aliqua."};
inline const char* const kJapanese[] = {"日本語の", "文章を", "組版する", "ための", "試験です。", "縦書きと",
                                        "横書き", "漢字", "ひらがな", "カタカナ、"};
inline const char* const kArabic[] = {"هذا", "نص", "عربي", "لاختبار", "الاتجاه", "من", "اليمين", "إلى",
                                      "اليسار،", "مع", "123", "أرقام."};

inline void words(std::string& s, Words& w, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i)
            s += ' ';
        s += w.next();
    }
}

// (a) plain paragraphs of twelve words.
inline std::string plainParagraphs(int count)
{
    std::string s = kHead;
    Words w(kLatin, sizeof kLatin / sizeof *kLatin);
    for (int i = 0; i < count; ++i) {
        s += "<fo:block>";
        words(s, w, 12);
        s += "</fo:block>\n";
    }
    return s + kTail;
}

// (b) paragraphs with 20 properties each, of the kinds documents write most.
inline std::string propertyParagraphs(int count)
{
    std::string s = kHead;
    Words w(kLatin, sizeof kLatin / sizeof *kLatin);
    for (int i = 0; i < count; ++i) {
        s += "<fo:block font-family=\"DejaVu Serif\" font-size=\"10pt\" font-weight=\"bold\" font-style=\"italic\" "
             "color=\"#333333\" background-color=\"rgb(240,240,240)\" space-before=\"6pt\" space-after=\"0.5em\" "
             "start-indent=\"1cm\" end-indent=\"5mm\" text-indent=\"1em\" text-align=\"justify\" "
             "line-height=\"1.3\" padding=\"2pt\" border=\"0.5pt solid black\" keep-with-next=\"always\" "
             "hyphenate=\"true\" language=\"en\" letter-spacing=\"0.1pt\" id=\"p";
        s += std::to_string(i);
        s += "\">";
        words(s, w, 12);
        s += "</fo:block>\n";
    }
    return s + kTail;
}

// (c) one block holding one text node of the given number of words.
inline std::string longText(int wordCount)
{
    std::string s = kHead;
    Words w(kLatin, sizeof kLatin / sizeof *kLatin);
    s += "<fo:block>";
    words(s, w, wordCount);
    s += "</fo:block>\n";
    return s + kTail;
}

// (d) blocks nested depth deep, each with a few words before the next level; repeated.
inline std::string nestedBlocks(int depth, int repeat)
{
    std::string s = kHead;
    Words w(kLatin, sizeof kLatin / sizeof *kLatin);
    for (int r = 0; r < repeat; ++r) {
        for (int i = 0; i < depth; ++i) {
            s += "<fo:block>";
            words(s, w, 3);
        }
        for (int i = 0; i < depth; ++i)
            s += "</fo:block>";
        s += '\n';
    }
    return s + kTail;
}

// (e) paragraphs in Japanese or Arabic, with the language set on the flow's blocks.
inline std::string scriptParagraphs(int count, bool arabic)
{
    std::string s = kHead;
    Words w(arabic ? kArabic : kJapanese, arabic ? sizeof kArabic / sizeof *kArabic : sizeof kJapanese / sizeof *kJapanese);
    for (int i = 0; i < count; ++i) {
        s += arabic ? "<fo:block language=\"ar\" writing-mode=\"rl-tb\">" : "<fo:block language=\"ja\">";
        words(s, w, 12);
        s += "</fo:block>\n";
    }
    return s + kTail;
}

// Writes the document to the temporary folder once; the path.
inline std::filesystem::path writeOnce(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("droengine-prelayout-" + name + ".fo");
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == text.size())
        return path;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace prelayout
