/*
 * Checks the table that maps names to integer codes. Codes from 1 up to the static count belong to
 * the built-in names in sorted order, 0 is the null name, and names first seen at run time get
 * codes from the static count upwards. The table is shared by the whole process, so these tests
 * add to it and none can rely on an exact total. The threaded test checks that racing insertions
 * agree on one code per name.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/KvName.h"
#include "common/KvNameEnum.h"
#include "common/KvNameListInstance.h"
#include "common/KvNameTable.h"

namespace {

TEST(KvName, StaticNamesAreSortedAndRoundTrip)
{
    const int32_t count = KvNameTable::getStaticCount();
    // The null name at code 0 is counted, so the last static name has code count - 1 and the loop
    // starts at 1.
    ASSERT_EQ(count, static_cast<int32_t>(KN__COUNT));
    ASSERT_GT(count, 1);
    for (int32_t code = 1; code < count; ++code) {
        const KvName name = KvName::fromCode(code);
        const UnicodeString& text = name.toString();
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_TRUE(name.isStatic());
        EXPECT_EQ(KvName(text).getCode(), code);
        EXPECT_EQ(KvName::find(text).getCode(), code);
        if (code > 1) {
            // The order is by code point, not by UTF-16 unit; the two differ for characters beyond
            // U+FFFF.
            EXPECT_LT(KvName::fromCode(code - 1).toString().compareCodePointOrder(text), 0) << code;
        }
    }
    EXPECT_EQ(KvName("auto"), KN_auto);
    EXPECT_EQ(KvNameTable::getSharedNameString(KN_auto), UnicodeString(u"auto"));
    // Addresses are compared, not texts: both ways must lead to the one string held by the table,
    // not to a copy.
    EXPECT_EQ(&KvNameTable::getSharedNameString(KvName("auto")), &KvName(KN_auto).toString());
}

TEST(KvName, NullAndUnknownCodes)
{
    EXPECT_TRUE(KvName(UnicodeString()).isNull());
    EXPECT_TRUE(KvName("").isNull());
    EXPECT_TRUE(KvName(static_cast<const char*>(nullptr)).isNull());
    // A bogus ICU string counts as no name, just like an empty one or a null pointer.
    UnicodeString bogus;
    bogus.setToBogus();
    EXPECT_TRUE(KvName(bogus).isNull());
    EXPECT_FALSE(KvName().isStatic());
    EXPECT_TRUE(KvNameTable::getSharedNameString(0).isEmpty());
    // Codes outside the table, negative or too large, give an empty string instead of reading past
    // its ends.
    EXPECT_TRUE(KvNameTable::getSharedNameString(-5).isEmpty());
    EXPECT_TRUE(KvNameTable::getSharedNameString(INT32_MAX).isEmpty());
}

TEST(KvName, RunTimeNamesComeAfterTheStaticOnes)
{
    const UnicodeString text(u"x-run-time-name-\u00e9\U0001F600");
    // This has to come before the name is constructed below, since that enters it in the table.
    EXPECT_TRUE(KvName::find(text).isNull()); // find never interns
    const KvName name(text);
    EXPECT_GE(name.getCode(), KvNameTable::getStaticCount());
    EXPECT_FALSE(name.isStatic());
    EXPECT_EQ(name.toString(), text);
    EXPECT_EQ(KvName::find(text), name);
    EXPECT_EQ(KvName("x-run-time-name-\xc3\xa9\xf0\x9f\x98\x80"), name); // UTF-8 form
    // A long name (beyond any inline buffer) keeps its text.
    const UnicodeString long_text = UnicodeString(u"long-").append(UnicodeString(5000, u'q', 5000));
    EXPECT_EQ(KvName(long_text).toString(), long_text);
}

TEST(KvName, ThreadsInterningTheSameNamesGetTheSameCodes)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 10000;
    std::vector<UnicodeString> texts;
    for (int i = 0; i < kNames; ++i)
        texts.push_back(UnicodeString(u"thread-name-") + UnicodeString::fromUTF8(std::to_string(i)));

    // One row per thread: no two threads write the same element, so the results need no lock.
    std::vector<std::vector<int32_t>> codes(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the names in its own order so that first insertions race.
            for (int k = 0; k < kNames; ++k) {
                // 7919 shares no factor with 10000, so k runs through every index once. The second
                // term shifts the start: thread 0 begins at 0, thread 1 at 1237.
                const int i = (k * 7919 + t * 1237) % kNames;
                codes[t][i] = KvName(texts[i]).getCode();
            }
        });
    }
    for (auto& th : threads)
        th.join();

    // The size is taken after the threads have ended, when the count covers all codes they were
    // given.
    std::vector<bool> seen(KvNameTable::getCount(), false);
    for (int i = 0; i < kNames; ++i) {
        const int32_t code = codes[0][i];
        ASSERT_GT(code, 0);
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(codes[t][i], code) << "name " << i << " thread " << t;
        ASSERT_FALSE(seen[code]) << "two names share code " << code;
        seen[code] = true;
        EXPECT_EQ(KvNameTable::getSharedNameString(code), texts[i]);
    }
}

TEST(KvName, GeneratedIdsAreUniqueAndNoXmlName)
{
    const UnicodeString a = KvName::generateID(u"FOBlock");
    const UnicodeString b = KvName::generateID(u"FOBlock");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(u"FOBlock"));
    // An XML name cannot contain '@', so a generated id cannot clash with an id that is a valid
    // XML name.
    EXPECT_NE(a.indexOf(u'@'), -1);
}

TEST(KvNameListInstance, MembershipAndIndex)
{
    KvNameListInstance list(3);
    list.set(0, KvName("auto"));
    list.set(1, KvName("x-list-keyword"));
    list.set(2, KvName("traditional"));
    EXPECT_EQ(list.getCount(), 3);
    EXPECT_TRUE(list.contains(KN_auto));
    EXPECT_TRUE(list.contains(KvName("x-list-keyword")));
    EXPECT_FALSE(list.contains(KN_alphabetic));
    // The null name is no member, although the list could be asked for it like for any other.
    EXPECT_FALSE(list.contains(KvName()));
    EXPECT_EQ(list.indexOf(KN_traditional), 2);
    EXPECT_EQ(list.indexOf(KN_alphabetic), -1);
    EXPECT_EQ(list.get(1), KvName("x-list-keyword"));

    const KvNameListInstance fixed{KN_alphabetic, KN_auto};
    EXPECT_EQ(fixed.getCount(), 2);
    EXPECT_EQ(fixed.indexOf(KN_auto), 1);
}

} // namespace
