/*
 * Turns language tags of many spellings into one stored form: a language code, an upper-case
 * two-letter country code and an ICU locale built from both. The constructors that take input go
 * through assign, which trims the text, cuts it into subtags and looks three-letter codes up in
 * two sorted tables built on first use. Text without a readable language leaves the object as the
 * default constructor made it, so assign counts on a fresh object. Comparison reads just the two
 * codes, while the three-letter forms and the script come from the locale.
 */
#include "common/KvLang.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <unicode/uloc.h>

namespace {

// Packs a code of up to three lower-case ASCII letters into one key.
constexpr uint32_t pack(const char* code) noexcept
{
    // The first letter ends in the highest byte, so "deu" gives 0x646575 and keys of equal length
    // sort alphabetically.
    uint32_t key = 0;
    for (int i = 0; i < 3 && code[i] != '\0'; ++i)
        key = (key << 8) | static_cast<unsigned char>(code[i]);
    return key;
}

struct CodePair {
    uint32_t three;
    // Two letters and the closing zero, so that copying three bytes also cuts a three-letter code
    // short.
    char two[3];
};

using CodeTable = std::vector<CodePair>;

const CodePair* findPair(const CodeTable& table, uint32_t key) noexcept
{
    // Needs a table sorted by key. The search yields the first entry not below the key, which may
    // be another code or the end, hence the test that follows.
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const CodePair& p, uint32_t k) { return p.three < k; });
    return it != table.end() && it->three == key ? &*it : nullptr;
}

void sortTable(CodeTable& table)
{
    std::sort(table.begin(), table.end(), [](const CodePair& a, const CodePair& b) { return a.three < b.three; });
}

// Three-letter language codes (ISO 639-2, terminology and bibliographic) to two-letter ones.
const CodeTable& languageTable()
{
    static const CodeTable table = [] {
        CodeTable t;
        for (const char* const* l = uloc_getISOLanguages(); *l != nullptr; ++l) {
            // Languages without a two-letter code are left out; canonicalLanguage then keeps their
            // three letters.
            if (std::strlen(*l) != 2)
                continue;
            const char* three = icu::Locale(*l).getISO3Language();
            if (std::strlen(three) != 3)
                continue;
            t.push_back({pack(three), {(*l)[0], (*l)[1], '\0'}});
        }
        // The bibliographic codes, which ICU does not know.
        static constexpr const char* kBibliographic[][2] = {
            {"alb", "sq"}, {"arm", "hy"}, {"baq", "eu"}, {"bur", "my"}, {"chi", "zh"},
            {"cze", "cs"}, {"dut", "nl"}, {"fre", "fr"}, {"geo", "ka"}, {"ger", "de"},
            {"gre", "el"}, {"ice", "is"}, {"mac", "mk"}, {"mao", "mi"}, {"may", "ms"},
            {"per", "fa"}, {"rum", "ro"}, {"slo", "sk"}, {"tib", "bo"}, {"wel", "cy"},
        };
        for (const auto& b : kBibliographic)
            t.push_back({pack(b[0]), {b[1][0], b[1][1], '\0'}});
        // The two sources were appended one after the other, and findPair's binary search needs
        // one ascending order.
        sortTable(t);
        return t;
    }();
    return table;
}

// Three-letter country codes (ISO 3166 alpha-3, lower-cased) to two-letter ones.
const CodeTable& countryTable()
{
    static const CodeTable table = [] {
        CodeTable t;
        for (const char* const* c = uloc_getISOCountries(); *c != nullptr; ++c) {
            if (std::strlen(*c) != 2)
                continue;
            const char* three = icu::Locale("", *c).getISO3Country();
            if (std::strlen(three) != 3)
                continue;
            // ICU gives these codes in upper case, but readCode yields lower case, so "USA" must
            // be keyed as "usa" to be found.
            char lower[4] = {};
            for (int i = 0; i < 3; ++i)
                lower[i] = static_cast<char>(three[i] | 0x20);
            t.push_back({pack(lower), {(*c)[0], (*c)[1], '\0'}});
        }
        sortTable(t);
        return t;
    }();
    return table;
}

bool isAsciiLetter(UChar u) noexcept
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isNoneKeyword(std::u16string_view s) noexcept
{
    return s.size() == 4 && (s[0] | 0x20) == 'n' && (s[1] | 0x20) == 'o' && (s[2] | 0x20) == 'n' &&
           (s[3] | 0x20) == 'e';
}

std::u16string_view trimmed(const UnicodeString& text) noexcept
{
    // The view borrows the text's buffer, so the text must outlive it unchanged.
    std::u16string_view s(text.getBuffer(), static_cast<size_t>(text.length()));
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads a subtag of 2 or 3 ASCII letters into out (lower case); false for anything else.
bool readCode(std::u16string_view subtag, char out[4]) noexcept
{
    if (subtag.size() < 2 || subtag.size() > 3)
        return false;
    // Zero filling leaves code[2] zero for two letters, which is how callers tell the lengths
    // apart. The caller's array is written only once every letter has passed.
    char code[4] = {};
    for (size_t i = 0; i < subtag.size(); ++i) {
        if (!isAsciiLetter(subtag[i]))
            return false;
        code[i] = static_cast<char>(subtag[i] | 0x20);
    }
    std::memcpy(out, code, 4);
    return true;
}

void canonicalLanguage(char code[4])
{
    if (code[2] == '\0')
        return;
    // "jpn" becomes "ja", and "ger" and "deu" both become "de"; a code the table lacks stays as it
    // is.
    if (const CodePair* p = findPair(languageTable(), pack(code)))
        std::memcpy(code, p->two, 3);
}

// Reads a country subtag (two letters, or three letters that ISO 3166 has) as its two
// upper-case letters; false for anything else, out unchanged.
bool readCountry(std::u16string_view subtag, char out[4])
{
    char code[4];
    if (!readCode(subtag, code))
        return false;
    if (code[2] != '\0') {
        // Three letters are a country only when ISO 3166 has them (not an extended language).
        const CodePair* p = findPair(countryTable(), pack(code));
        if (p == nullptr)
            return false;
        std::memcpy(code, p->two, 3);
    }
    // Clearing bit 0x20 makes letters upper case and leaves zeros zero, so the copy stays
    // terminated: "usa" was cut to "US" above, and "us" becomes "US" here.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(code[i] & ~0x20);
    return true;
}

} // namespace

// The aliasing constructor pairs an empty owner with a valid pointer, so m_locale can be
// dereferenced even when there is no language.
KvLang::KvLang() : m_locale(std::shared_ptr<void>(), &icu::Locale::getRoot()) {}

KvLang::KvLang(const char* tag) : KvLang()
{
    assign(UnicodeString(tag != nullptr ? tag : ""), nullptr);
}

KvLang::KvLang(const UnicodeString& tag) : KvLang()
{
    assign(tag, nullptr);
}

KvLang::KvLang(const UnicodeString& tag, const UnicodeString& country) : KvLang()
{
    assign(tag, &country);
}

KvLang::KvLang(const icu::Locale& locale) : KvLang()
{
    // Only language and country are carried over; a script, variant or keywords in the locale are
    // dropped, so zh_Hant_TW becomes "zh-TW".
    UnicodeString tag(locale.getLanguage(), -1, US_INV);
    const char* country = locale.getCountry();
    if (country[0] != '\0') {
        tag.append(u'-');
        tag.append(UnicodeString(country, -1, US_INV));
    }
    assign(tag, nullptr);
}

void KvLang::assign(const UnicodeString& tag, const UnicodeString* country)
{
    std::u16string_view s = trimmed(tag);
    if (s.empty() || isNoneKeyword(s))
        return;
    // "zh-Hant-TW" gives "zh", "Hant" and "TW". Anything after the fourth subtag is ignored, and a
    // trailing separator gives an empty subtag that readCode refuses.
    std::u16string_view subtags[4];
    int count = 0;
    while (count < 4) {
        const size_t cut = s.find_first_of(u"-_");
        subtags[count++] = s.substr(0, cut);
        if (cut == std::u16string_view::npos)
            break;
        s.remove_prefix(cut + 1);
    }
    if (!readCode(subtags[0], m_language))
        return;
    canonicalLanguage(m_language);

    // A separate country that can be read wins. Otherwise m_country stays empty and the tag's own
    // subtags are searched next.
    if (country != nullptr) {
        std::u16string_view c = trimmed(*country);
        if (!c.empty() && !isNoneKeyword(c))
            readCountry(c, m_country);
    }
    if (m_country[0] == '\0') {
        // A script subtag (four letters) may stand between language and country.
        for (int i = 1; i < count; ++i) {
            // The first subtag that reads as a country ends the search: in "zh-yue-HK", "yue" is
            // no ISO 3166 code, so the loop goes on to "HK".
            if (readCountry(subtags[i], m_country))
                break;
        }
    }
    // Built last, when both codes are final, so that the locale and the codes agree.
    m_locale = std::make_shared<const icu::Locale>(m_language, m_country[0] != '\0' ? m_country : nullptr);
}

const char* KvLang::getISO3Language() const
{
    if (isEmpty())
        return "";
    // ICU answers with the terminology code, so a language made from "ger" gives "deu".
    return m_locale->getISO3Language();
}

UnicodeString KvLang::toISO3String() const
{
    UnicodeString s(getISO3Language(), -1, US_INV);
    // A country is never stored without a language, so the text cannot begin with the separator.
    if (m_country[0] == '\0')
        return s;
    // Where ICU has no three-letter form for the country, the two-letter code is used in its
    // place.
    const char* country = m_locale->getISO3Country();
    s.append(u'-');
    s.append(UnicodeString(country[0] != '\0' ? country : m_country, -1, US_INV));
    return s;
}

UnicodeString KvLang::toString() const
{
    UnicodeString s(m_language, -1, US_INV);
    if (m_country[0] != '\0') {
        s.append(u'-');
        s.append(UnicodeString(m_country, -1, US_INV));
    }
    return s;
}

KvScript KvLang::toScript() const
{
    if (isEmpty())
        return KvScript();
    // Likely subtags are added in place, so this works on a copy; the original is shared with
    // other KvLang objects.
    icu::Locale likely(*m_locale);
    UErrorCode status = U_ZERO_ERROR;
    likely.addLikelySubtags(status);
    if (U_FAILURE(status) || likely.getScript()[0] == '\0')
        return KvScript();
    return KvScript(UnicodeString(likely.getScript(), -1, US_INV));
}

bool operator==(const KvLang& a, const KvLang& b) noexcept
{
    return std::strcmp(a.m_language, b.m_language) == 0 && std::strcmp(a.m_country, b.m_country) == 0;
}

std::strong_ordering operator<=>(const KvLang& a, const KvLang& b) noexcept
{
    // strcmp promises only a sign, which is mapped to an ordering here; equal results arise
    // exactly when operator== holds.
    const int l = std::strcmp(a.m_language, b.m_language);
    if (l != 0)
        return l < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    const int c = std::strcmp(a.m_country, b.m_country);
    if (c != 0)
        return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return std::strong_ordering::equal;
}
