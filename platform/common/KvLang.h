// A language with an optional country, kept in the canonical two-letter forms of ISO 639-1
// and ISO 3166, so that every spelling of one language compares equal: "jpn", "ja" and "JA"
// are one language, "eng-USA", "en_US" and "en-us" one language and country.
#pragma once

#include <compare>
#include <memory>

#include <unicode/locid.h>

#include "common/KvObject.h"
#include "common/KvScript.h"

class KvLang {
public:
    // No language (and no country).
    KvLang();
    // A language tag: the language as an ISO 639 two- or three-letter code (ISO 639-2
    // bibliographic codes such as "fre" and "ger" too), then optionally, after '-' or '_', a
    // script subtag (ignored) and a country as an ISO 3166 two- or three-letter code. "none",
    // the empty text and anything that does not start with such a code hold no language.
    explicit KvLang(const char* tag);
    explicit KvLang(const UnicodeString& tag);
    // A language tag and a separate country ("none" or empty for no country); a country given
    // here replaces one inside the tag.
    KvLang(const UnicodeString& tag, const UnicodeString& country);
    explicit KvLang(const icu::Locale& locale);
    // Copies share the locale (no move: a moved-from language keeps its locale).
    KvLang(const KvLang&) = default;
    KvLang& operator=(const KvLang&) = default;

    bool isEmpty() const noexcept { return m_language[0] == '\0'; }
    // The two-letter code where ISO 639-1 has one, else the three-letter one; "" for none.
    const char* getLanguage() const noexcept { return m_language; }
    // The two-letter ISO 3166 code; "" for none.
    const char* getCountry() const noexcept { return m_country; }
    // The ISO 639-2 three-letter code ("jpn"); "" for no language.
    const char* getISO3Language() const;
    // The three-letter forms joined with '-': "jpn", or "jpn-JPN" with a country.
    UnicodeString toISO3String() const;
    // The two-letter forms joined with '-': "ja", or "ja-JP" with a country.
    UnicodeString toString() const;
    // The script the language is usually written in (ICU's likely subtags: ja gives Jpan,
    // zh Hans, zh-TW Hant, ko Kore, en Latn); the unknown script for no language.
    KvScript toScript() const;

    const icu::Locale& getLocale() const noexcept { return *m_locale; }
    operator const icu::Locale&() const noexcept { return *m_locale; }

    friend bool operator==(const KvLang& a, const KvLang& b) noexcept;
    // Ordered by language, then country, in code order; no language comes first.
    friend std::strong_ordering operator<=>(const KvLang& a, const KvLang& b) noexcept;

private:
    void assign(const UnicodeString& tag, const UnicodeString* country);

    char m_language[4] = {};
    char m_country[4] = {};
    // Languages are copied far more often than made, and an icu::Locale copy is dear; no
    // language points at ICU's root locale, owning nothing.
    std::shared_ptr<const icu::Locale> m_locale;
};
