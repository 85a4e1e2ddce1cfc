/*
 * Holds KvScript to ICU: its numbers, name lookup, the script of a character or a text, the script
 * classes and the sample letters. Each test builds its own values and shares no state, so the
 * tests can run in any order. Input that matches no script ends as kUnknown, which is kept apart
 * from kDefault, the code for Latin. Name, number and text lookups all lead to the same integer
 * code, which the expectations compare.
 */
#include "common/KvScript.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

namespace {

TEST(KvScriptTest, UsesIcuNumbering)
{
    // The engine's own script constants are ICU's codes.
    EXPECT_EQ(KvScript(UnicodeString(u"Cyrl")).getCode(), 8);
    EXPECT_EQ(KvScript(UnicodeString(u"Grek")).getCode(), 14);
    EXPECT_EQ(KvScript(UnicodeString(u"Latn")).getCode(), 25);
    EXPECT_EQ(KvScript(UnicodeString(u"Thai")).getCode(), 38);
    // The default and the unknown script are different things: 25 is Latin and counts as default,
    // while a value built with no argument is not known at all.
    EXPECT_EQ(KvScript::kDefault, 25);
    EXPECT_TRUE(KvScript(25).isDefault());
    EXPECT_FALSE(KvScript().isKnown());
    // Numbers outside the script range are not stored as given. Both a negative one and 1,048,576
    // collapse to kUnknown.
    EXPECT_EQ(KvScript(-7).getCode(), KvScript::kUnknown);
    EXPECT_EQ(KvScript(1 << 20).getCode(), KvScript::kUnknown);
}

TEST(KvScriptTest, FromNames)
{
    struct Case {
        const char16_t* name;
        int32_t code;
    };
    // Letter case does not matter, and the long name works as well as the four-letter code. A
    // language code such as ja is no script, and a name with a non-ASCII letter must not be folded
    // into Latn.
    const Case cases[] = {
        {u"Latn", USCRIPT_LATIN},   {u"latin", USCRIPT_LATIN},     {u"LATN", USCRIPT_LATIN},
        {u"Jpan", USCRIPT_JAPANESE}, {u"Hira", USCRIPT_HIRAGANA}, {u"Hani", USCRIPT_HAN},
        {u"Kore", USCRIPT_KOREAN},  {u"Zyyy", USCRIPT_COMMON},     {u"auto", KvScript::kUnknown},
        {u"none", KvScript::kUnknown}, {u"ja", KvScript::kUnknown}, {u"", KvScript::kUnknown},
        {u"L\u00E4tn", KvScript::kUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvScript(UnicodeString(c.name)).getCode(), c.code) << UnicodeString(c.name).length();

    // A name far longer than any script name has to fail the lookup as a whole, without being cut
    // down to something that matches.
    UnicodeString longName;
    for (int i = 0; i < 1000; ++i)
        longName.append(u'a');
    EXPECT_FALSE(KvScript(longName).isKnown());
}

TEST(KvScriptTest, NameRoundTrip)
{
    const KvScript latin(USCRIPT_LATIN);
    EXPECT_EQ(latin.getScriptCode().toString(), UnicodeString(u"Latn"));
    // The short code read from a script builds an equal script again, so it can be stored as a
    // name. An unknown script has no code to give and yields a null name.
    EXPECT_EQ(KvScript(latin.getScriptCode()), latin);
    EXPECT_EQ(KvScript(KvScript(USCRIPT_THAI).getScriptCode()).getCode(), USCRIPT_THAI);
    EXPECT_TRUE(KvScript().getScriptCode().isNull());
}

TEST(KvScriptTest, ScriptOfText)
{
    EXPECT_EQ(KvScript::getScript(u'a').getCode(), USCRIPT_LATIN);
    EXPECT_EQ(KvScript::getScript(u'1').getCode(), USCRIPT_COMMON);
    // Digits, comma and space are Common and are skipped, so the first character with a script of
    // its own decides: U+3042 gives Hiragana, and the Han character after it no longer counts.
    EXPECT_EQ(KvScript::getScriptFromText(UnicodeString(u"12, \u3042\u4E00"), false).getCode(), USCRIPT_HIRAGANA);
    // U+20000 takes two UTF-16 units. Only when the pair is read as one code point does it come
    // out as Han.
    EXPECT_EQ(KvScript::getScriptFromText(UnicodeString(u"(\U00020000)"), false).getCode(), USCRIPT_HAN);
    // With nothing but Common characters, the flag picks the answer: false falls back to kDefault,
    // true reports unknown.
    EXPECT_EQ(KvScript::getScriptFromText(UnicodeString(u"12 - 3"), false).getCode(), KvScript::kDefault);
    EXPECT_FALSE(KvScript::getScriptFromText(UnicodeString(u"12 - 3"), true).isKnown());
    EXPECT_FALSE(KvScript::getScriptFromText(UnicodeString(), true).isKnown());
}

TEST(KvScriptTest, ClassTests)
{
    struct Case {
        int32_t code;
        bool cjk;
        bool cjkJustify;
        bool ja;
        bool kana;
        bool hanging;
    };
    // The classes overlap but are not the same: Hangul and Korean are CJK without CJK
    // justification, and Japanese as a whole is JA but not kana, unlike Hiragana and Katakana.
    const Case cases[] = {
        {USCRIPT_LATIN, false, false, false, false, false},
        {USCRIPT_HAN, true, true, false, false, false},
        {USCRIPT_HIRAGANA, true, true, true, true, false},
        {USCRIPT_KATAKANA, true, true, true, true, false},
        {USCRIPT_JAPANESE, true, true, true, false, false},
        {USCRIPT_HANGUL, true, false, false, false, false},
        {USCRIPT_KOREAN, true, false, false, false, false},
        {USCRIPT_SIMPLIFIED_HAN, true, true, false, false, false},
        {USCRIPT_DEVANAGARI, false, false, false, false, true},
        {KvScript::kUnknown, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const KvScript s(c.code);
        EXPECT_EQ(s.isCJK(), c.cjk);
        EXPECT_EQ(s.isCJKJustify(), c.cjkJustify);
        EXPECT_EQ(s.isJA(), c.ja);
        EXPECT_EQ(s.isKanaScript(), c.kana);
        EXPECT_EQ(s.isHangingBaseline(), c.hanging);
    }
    // Ambiguous characters are full-width in CJK text only.
    EXPECT_TRUE(KvScript(USCRIPT_JAPANESE).isZenkakuScript(0x201C));
    EXPECT_FALSE(KvScript(USCRIPT_LATIN).isZenkakuScript(0x201C));
    // U+3042 is wide by itself, so the script makes no difference, just as a plain Latin letter
    // stays narrow even in Japanese.
    EXPECT_TRUE(KvScript(USCRIPT_LATIN).isZenkakuScript(0x3042));
    EXPECT_FALSE(KvScript(USCRIPT_JAPANESE).isZenkakuScript(u'a'));
}

TEST(KvScriptTest, RepresentativeLetters)
{
    EXPECT_EQ(KvScript(USCRIPT_LATIN).getA(), u'A');
    // An unknown script still gives a usable letter, the same A as Latin.
    EXPECT_EQ(KvScript().getA(), u'A');
    for (int32_t code : {USCRIPT_GREEK, USCRIPT_CYRILLIC, USCRIPT_ARABIC, USCRIPT_HAN, USCRIPT_JAPANESE,
                         USCRIPT_HIRAGANA, USCRIPT_KOREAN, USCRIPT_THAI}) {
        const UChar32 a = KvScript(code).getA();
        EXPECT_TRUE(u_isalpha(a)) << code;
        // ICU calls return early if the status already holds a failure, so it is set anew for each
        // script.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t own = uscript_getScript(a, &status);
        // Japanese and Korean are ICU codes for mixed writing that no single character carries, so
        // their letters report Han and Hangul instead.
        if (code == USCRIPT_JAPANESE)
            EXPECT_EQ(own, USCRIPT_HAN);
        else if (code == USCRIPT_KOREAN)
            EXPECT_EQ(own, USCRIPT_HANGUL);
        else
            EXPECT_EQ(own, code);
    }
}

} // namespace
