/*
 * Checks colour lookup by Pantone name, the text helpers that normalise such names, and the shared
 * colour table behind a lookup. The first two tests go through single-threaded calls with fixed
 * expected values. The last one has threads query the table together, then releases it and looks a
 * name up again.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "properties/PantoneColor.h"

using namespace DroEngine;

namespace {

TEST(PantoneColor, RgbLookupBySuffix)
{
    struct Case {
        const char16_t* text;
        bool found;
        int r, g, b;
    };
    // Rows 100 C and 100 M differ only in blue, 122 against 123, so a lookup ignoring the suffix
    // fails here.
    const Case cases[] = {
        {u"100 C", true, 243, 236, 122},
        {u" 100 u ", true, 250, 239, 119},
        {u"100 M", true, 243, 236, 123},
        {u"100C", false, 0, 0, 0},   // the suffix needs its space
        {u"100", false, 0, 0, 0},    // a known name without suffix
        {u"99999 C", false, 0, 0, 0},
        {u"100 PC", false, 0, 0, 0}, // a CMYK variant: no RGB suffix ends it
    };
    for (const Case& c : cases) {
        KvColor color;
        EXPECT_EQ(findPantoneRgbColor(UnicodeString(c.text), color), c.found);
        // A miss is judged by the return value alone; its zeros are never compared.
        if (c.found) {
            EXPECT_EQ(color.getRed(), c.r);
            EXPECT_EQ(color.getGreen(), c.g);
            EXPECT_EQ(color.getBlue(), c.b);
        }
    }
}

TEST(PantoneColor, CmykLookupAndPrefix)
{
    KvColor color;
    ASSERT_TRUE(findPantoneCmykColor(UnicodeString(u"100 PC"), color));
    EXPECT_TRUE(color.isCMYK());
    EXPECT_FALSE(findPantoneCmykColor(UnicodeString(u"100 C"), color));

    EXPECT_EQ(stripPantonePrefix(UnicodeString(u"  pantone 100 c ")), UnicodeString(u"100 C"));
    EXPECT_EQ(stripPantonePrefix(UnicodeString(u"PANTONE100 C")), UnicodeString(u"100 C"));
    // Without the prefix the result is empty, not the name unchanged.
    EXPECT_EQ(stripPantonePrefix(UnicodeString(u"Warm Gray 10 U")), UnicodeString());
    EXPECT_EQ(makePantoneKey(UnicodeString(u" warm gray 10 ")), "WARMGRAY10");
}

TEST(PantoneColor, BuiltOnceAcrossThreadsAndRebuiltAfterRelease)
{
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n)
                if (getPantoneColorTable(UnicodeString(u"100")))
                    ++found;
        });
    for (auto& t : threads)
        t.join();
    // 8 threads times 200 lookups: one null result makes the sum fall short.
    EXPECT_EQ(found.load(), 1600);
    // Released only after the joins, so no lookup overlaps it.
    releasePantoneColorTable();
    EXPECT_NE(getPantoneColorTable(UnicodeString(u"100")), nullptr);
}

} // namespace
