/*
 * Checks how colours are found by name, and how RGB, CMYK, gray and separation colours are clamped
 * and brought down to a 24-bit RGB value. Answers for names are kept between lookups, so the name
 * tests ask in several rounds: a first answer and a repeated one must be the same. The other tests
 * set up their own colours and read them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KvColor.h"

namespace {

TEST(KvColor, NamesIgnoreCase)
{
    struct Case {
        const char* name;
        bool valid;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"black", true, 0x000000}, {"Red", true, 0xFF0000},    {"GRAY", true, 0x808080},
        {"grey", true, 0x808080},  {"aqua", true, 0x00FFFF},   {"yellowgreen", true, 0x9ACD32},
        {"aliceblue", true, 0xF0F8FF}, {"rebecca", false, 0}, {"", false, 0},
        {"verylongnamethatisnocolourwhatsoeverreally", false, 0},
    };
    // Asked three times, so that later rounds are answered by what earlier ones kept.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const KvColor color(KvName(c.name));
            EXPECT_EQ(color.isValid(), c.valid);
            // The RGB value is compared for valid names only; the 0 in the other rows would
            // otherwise look like black.
            if (c.valid) {
                EXPECT_TRUE(color.isRGB());
                EXPECT_EQ(color.getRGB24(), c.rgb);
            }
        }
        // These keywords give colours of a special kind, recognised by their own predicates.
        EXPECT_TRUE(KvColor(KvName("transparent")).isTransparent());
        EXPECT_TRUE(KvColor(KvName("currentColor")).isCurrentColor());
        EXPECT_TRUE(KvColor(KvName("invert")).isInvertColor());
    }
    EXPECT_TRUE(KvColor::getInvalidColor().isInvalid());
    EXPECT_TRUE(KvColor().isInvalid());
}

// Many names share the kept slots: each keeps its own answer whatever was asked before it.
TEST(KvColor, NamesSharingSlotsKeepTheirOwnColours)
{
    std::vector<std::string> names;
    // Gives nocolour0, #1, #2, nocolour3 and so on, far more names than the few real ones added
    // below.
    for (int i = 0; i < 2000; ++i)
        names.push_back(i % 3 == 0 ? "nocolour" + std::to_string(i) : "#" + std::to_string(i));
    for (const char* n : {"black", "white", "red", "navy", "transparent", "invert", "teal", "olive"})
        names.push_back(n);
    for (int round = 0; round < 2; ++round) {
        for (const std::string& n : names) {
            SCOPED_TRACE(n);
            const KvName name(UnicodeString::fromUTF8(n));
            // The colour asked for through a KvName must equal the one read from the same text,
            // whether the name is valid or not.
            EXPECT_EQ(KvColor(name), KvColor::fromName(name.toString()));
        }
    }
}

TEST(KvColor, ComponentsAreClampedAndConverted)
{
    // Components are limited to 0 to 255: 300 becomes FF, -5 becomes 00 and 7 stays.
    EXPECT_EQ(KvColor::fromRGB(300, -5, 7).getRGB24(), 0xFF0007u);
    EXPECT_EQ(KvColor::fromRGB24(0x123456).getGreen(), 0x34);

    KvColor black;
    black.setCMYK(0, 0, 0, 1);
    EXPECT_EQ(black.getRGB24(), 0x000000u);
    KvColor red;
    // Full magenta and yellow take away green and blue, which leaves FF0000.
    red.setCMYK(0, 1, 1, 0);
    EXPECT_EQ(red.getRGB24(), 0xFF0000u);
    red.setAlternate(KvColor::fromRGB(1, 2, 3));
    EXPECT_EQ(red.getRGB24(), 0x010203u); // the alternate stands in when there is one
    // The alternate changes only the RGB answer; the colour itself stays CMYK.
    EXPECT_TRUE(red.isCMYK());

    KvColor gray;
    // Gray levels end at 1, which is white.
    gray.setGray(2.0f);
    EXPECT_FLOAT_EQ(gray.getGrayLevel(), 1.0f);
    EXPECT_EQ(gray.getRGB24(), 0xFFFFFFu);
}

TEST(KvColor, SeparationFlags)
{
    KvColor spot;
    spot.setSeparation(KvName("PANTONE 185 C"), 0.5f);
    spot.setSeparationCMYK(0, 1, 0.8f, 0);
    spot.setAlternate(KvColor::fromRGB(228, 0, 43));
    EXPECT_TRUE(spot.hasAlternate() && spot.hasTint() && spot.hasCMYK());
    EXPECT_EQ(spot.getAlternate(), KvColor::fromRGB(228, 0, 43));

    // Only the components were given: no alternate, full tint, RGB from the components.
    spot.adjustSeparationFlags(false, false, true);
    EXPECT_FALSE(spot.hasAlternate());
    EXPECT_FALSE(spot.hasTint());
    EXPECT_FLOAT_EQ(spot.getTint(), 1.0f);
    EXPECT_TRUE(spot.hasCMYK());
    // With cyan 0, magenta 1 and yellow 0.8, red is 255, green 0 and blue 0.2 times 255, or 51,
    // which is 33 in hex.
    EXPECT_EQ(spot.getRGB24(), 0xFF0033u);
    EXPECT_TRUE(spot.getAlternate().isInvalid());

    KvColor registration;
    // A separation with a null name is the registration colour, which shows as black at full tint.
    registration.setSeparation(KvName(), 1.0f);
    EXPECT_TRUE(registration.isRegistration());
    EXPECT_EQ(registration.getRGB24(), 0x000000u);

    // Flags belong to separations only.
    KvColor rgb = KvColor::fromRGB(1, 2, 3);
    rgb.adjustSeparationFlags(false, false, false);
    EXPECT_EQ(rgb, KvColor::fromRGB(1, 2, 3));
}

} // namespace
