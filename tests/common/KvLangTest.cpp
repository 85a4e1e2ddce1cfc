/*
 * Checks that a language given as a two- or three-letter code, a tag or an ICU locale is brought
 * to one form, on which comparison, map order and the output methods rest. Text that holds no
 * language gives the empty value, which equals a default one. The last test covers ownership:
 * copies share a locale, so changing one object must not reach the others.
 */
#include "common/KvLang.h"

#include <map>

#include <gtest/gtest.h>

namespace {

TEST(KvLangTest, SpellingsOfOneLanguageCompareEqual)
{
    struct Case {
        const char* a;
        const char* b;
    };
    // Case, surrounding blanks, the separator and three-letter codes make no difference. A script
    // subtag is dropped too, so zh-Hant-TW equals zh-TW.
    const Case cases[] = {
        {"jpn", "ja"},     {"JA", "ja"},       {"fra", "fr"},      {"fre", "fr"},
        {"ger", "de"},     {"zho", "zh"},      {"eng-USA", "en-US"}, {"en_us", "en-US"},
        {"zh-Hant-TW", "zh-TW"}, {" ja ", "ja"}, {"jpn-JPN", "ja_JP"}, {"tlh", "TLH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(KvLang(c.a), KvLang(c.b));
        // Equality and order must agree: if equal values were less than one another, a map would
        // hold one language twice.
        EXPECT_FALSE(KvLang(c.a) < KvLang(c.b));
        EXPECT_FALSE(KvLang(c.b) < KvLang(c.a));
    }
    EXPECT_NE(KvLang("en"), KvLang("en-US"));
    EXPECT_NE(KvLang("ja"), KvLang("ko"));
}

TEST(KvLangTest, TextsWithoutALanguage)
{
    for (const char* text : {"", "none", "NONE", "  ", "1", "x", "toolong", "12-US", "-US"}) {
        SCOPED_TRACE(text);
        const KvLang lang(text);
        EXPECT_TRUE(lang.isEmpty());
        EXPECT_EQ(lang, KvLang());
        EXPECT_STREQ(lang.getISO3Language(), "");
        EXPECT_FALSE(lang.toScript().isKnown());
    }
    EXPECT_STREQ(KvLang().getLocale().getName(), "");
    // A country alone holds no language.
    EXPECT_TRUE(KvLang(UnicodeString(), UnicodeString(u"JP")).isEmpty());
}

TEST(KvLangTest, LanguageAndCountry)
{
    // Both parts are given as three-letter codes and stored as ja and JP. The three-letter forms
    // are available again through the ISO3 methods.
    const KvLang ja(UnicodeString(u"jpn"), UnicodeString(u"jpn"));
    EXPECT_STREQ(ja.getLanguage(), "ja");
    EXPECT_STREQ(ja.getCountry(), "JP");
    EXPECT_STREQ(ja.getISO3Language(), "jpn");
    EXPECT_EQ(ja.toISO3String(), UnicodeString(u"jpn-JPN"));
    EXPECT_EQ(ja.toString(), UnicodeString(u"ja-JP"));
    EXPECT_EQ(KvLang(ja.toISO3String()), ja);
    EXPECT_STREQ(static_cast<const icu::Locale&>(ja).getName(), "ja_JP");

    // A separate country replaces one in the tag; "none" gives none.
    EXPECT_STREQ(KvLang(UnicodeString(u"en-GB"), UnicodeString(u"us")).getCountry(), "US");
    // "none" adds no country but does not remove one either, so GB from the tag stays.
    EXPECT_STREQ(KvLang(UnicodeString(u"en-GB"), UnicodeString(u"none")).getCountry(), "GB");
    EXPECT_STREQ(KvLang(UnicodeString(u"en"), UnicodeString(u"none")).getCountry(), "");
    EXPECT_EQ(KvLang("en").toISO3String(), UnicodeString(u"eng"));
    EXPECT_EQ(KvLang(icu::Locale::getJapan()), ja);
    // Three letters that are no ISO 3166 code are not taken for a country.
    EXPECT_STREQ(KvLang("en-XQZ").getCountry(), "");
    // The script subtag is passed over and the country is found after it.
    EXPECT_STREQ(KvLang("sr-Latn-RS").getCountry(), "RS");
}

TEST(KvLangTest, OrderingKeysAMap)
{
    std::map<KvLang, int> byLang;
    byLang[KvLang("ja")] = 1;
    byLang[KvLang("en")] = 2;
    // "jpn" finds the entry of "ja" and replaces its 1 with 3, so five assignments leave four
    // entries.
    byLang[KvLang("jpn")] = 3;
    byLang[KvLang("en-US")] = 4;
    byLang[KvLang()] = 5;
    ASSERT_EQ(byLang.size(), 4u);
    EXPECT_EQ(byLang[KvLang("ja")], 3);
    // The empty language sorts first, and a language without a country comes before the same one
    // with a country.
    auto it = byLang.begin();
    EXPECT_TRUE(it->first.isEmpty());
    EXPECT_EQ((++it)->first, KvLang("en"));
    EXPECT_EQ((++it)->first, KvLang("en-US"));
    EXPECT_EQ((++it)->first, KvLang("ja"));
}

TEST(KvLangTest, UsualScript)
{
    EXPECT_EQ(KvLang("ja").toScript().getCode(), USCRIPT_JAPANESE);
    // The country decides here: zh with TW gives the traditional script.
    EXPECT_EQ(KvLang("zh-TW").toScript().getCode(), USCRIPT_TRADITIONAL_HAN);
    EXPECT_EQ(KvLang("ko").toScript().getCode(), USCRIPT_KOREAN);
    EXPECT_EQ(KvLang("ru").toScript().getCode(), USCRIPT_CYRILLIC);
    EXPECT_TRUE(KvLang("zho").toScript().isCJK());
    EXPECT_FALSE(KvLang("en").toScript().isCJK());
}

// Copies share one locale: each keeps it whole after the others are gone, reassigned or
// moved from.
TEST(KvLangTest, CopiesKeepTheirLocale)
{
    KvLang copy;
    KvLang moved;
    {
        KvLang de("de-AT");
        copy = de;
        moved = std::move(de);
        // The moved-from object still answers with its old locale, so a move does not leave it
        // empty.
        EXPECT_STREQ(de.getLocale().getName(), "de_AT");
        de = KvLang("fr");
        EXPECT_STREQ(de.getLocale().getName(), "fr");
    }
    EXPECT_STREQ(copy.getLocale().getName(), "de_AT");
    EXPECT_STREQ(moved.getLocale().getName(), "de_AT");
    // Resetting one holder must leave the locale with the other, which is checked through moved.
    copy = KvLang();
    EXPECT_STREQ(copy.getLocale().getName(), "");
    EXPECT_STREQ(moved.getLocale().getISO3Language(), "deu");
}

} // namespace
