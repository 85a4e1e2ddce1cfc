/*
 * Checks that language values compare by meaning and not by spelling, and which characters may
 * hang in Japanese text at the start of a line, at its end or in last position.
 */
#include "types/DRLang.h"

#include <map>

#include <gtest/gtest.h>

using DroCommon::DRLang;

namespace {

TEST(DRLangTest, ThreeLetterCodeEqualsTwoLetterCode)
{
    EXPECT_EQ(DRLang("jpn"), DRLang("ja"));
    EXPECT_EQ(DRLang(UnicodeString(u"jpn"), UnicodeString(u"JP")), DRLang("ja-JP"));
    EXPECT_NE(DRLang("jpn"), DRLang("ja-JP"));
    EXPECT_TRUE(DRLang(UnicodeString(u"none"), UnicodeString(u"none")).isEmpty());

    // The map finds keys by ordering, not by equality, so the two spellings must also be
    // equivalent under the less-than operator. Otherwise there would be two records; here the
    // second assignment replaces 1 with 2.
    std::map<DRLang, int> records;
    records[DRLang("ja")] = 1;
    records[DRLang("jpn")] = 2;
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records.begin()->second, 2);
}

TEST(DRLangTest, HangingPunctuation)
{
    struct Case {
        UChar32 c;
        bool start;
        bool end;
        bool last;
    };
    // Commas and full stops are the only rows with end set. Closing brackets have last but not
    // end, so the two flags cannot be merged.
    const Case cases[] = {
        {0x300C, true, false, false},  // opening corner bracket
        {0x300D, false, false, true},  // closing corner bracket
        {0x0028, true, false, false},
        {0x0029, false, false, true},
        {0x201C, true, false, true},   // quotes hang on either side
        {0x0022, true, false, true},
        {0x3001, false, true, true},   // ideographic comma
        {0x3002, false, true, true},   // ideographic full stop
        {0xFF0E, false, true, true},
        {0x002E, false, true, true},
        {0x002C, false, true, true},
        {0x0021, false, false, false}, // exclamation marks never hang
        {0x3042, false, false, false},
    };
    const DRLang ja("ja");
    const KvScript jpan(USCRIPT_JAPANESE);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << k.c);
        EXPECT_EQ(ja.isHangingStartChar(k.c, jpan), k.start);
        EXPECT_EQ(ja.isHangingEndChar(k.c, jpan), k.end);
        EXPECT_EQ(ja.isHangingLastChar(k.c, jpan), k.last);
    }
}

} // namespace
