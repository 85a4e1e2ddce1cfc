// Unicode's own conformance data for the bidirectional algorithm, from the unicode-data package:
// BidiCharacterTest.txt (code points, with paired brackets) and BidiTest.txt (class sequences).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/DRBidiInfo.h"
#include "text/DRBidiManager.h"

using namespace DroText;

namespace {

const char* const kCharacterTestFile = "/usr/share/unicode/BidiCharacterTest.txt";
const char* const kClassTestFile = "/usr/share/unicode/BidiTest.txt";

// Runs the four phases over text. paragraph: 0 LTR, 1 RTL, 2 auto (P2, P3). Returns the
// paragraph level used.
int32_t resolve(const UnicodeString& text, int paragraph, DRBidiInfo& info)
{
    int32_t level = paragraph;
    // In auto mode only a first strong level of 1 gives an RTL paragraph; any other result falls
    // back to 0.
    if (paragraph == 2)
        level = info.getFirstStrongLevel() == 1 ? 1 : 0;
    KvPtr<DRBidiManager> manager(new DRBidiManager(0));
    manager->initEmbedLevel(level == 1);
    // The phases must run in this order, because each works on what the one before left in info.
    // The final levels stay in info, where the callers read them.
    manager->resolveExplicit(info);
    manager->resolveWeak(info);
    manager->resolveNeutrals(info);
    manager->resolveImplicit(info);
    return level;
}

// Prints the level at each offset in units. Only the sign of expected matters here: a negative
// entry prints as x, so a vector of zeros shows every level.
std::string levelsText(const DRBidiInfo& info, const std::vector<int32_t>& units, const std::vector<int>& expected)
{
    std::string out;
    for (size_t k = 0; k < units.size(); ++k) {
        if (!out.empty())
            out += ' ';
        out += expected[k] < 0 ? std::string("x") : std::to_string(info.getLevel(units[k]));
    }
    return out;
}

// Turns a list such as "x 0 1" into {-1, 0, 1}. The -1 stands for a character whose level is not
// to be compared, and a blank field gives an empty vector.
std::vector<int> parseLevels(const std::string& field)
{
    std::vector<int> levels;
    std::istringstream in(field);
    std::string token;
    while (in >> token)
        levels.push_back(token == "x" ? -1 : std::stoi(token));
    return levels;
}

TEST(BidiConformance, CharacterTestLevels)
{
    std::ifstream in(kCharacterTestFile);
    if (!in)
        GTEST_SKIP() << kCharacterTestFile << " is not installed (Debian package unicode-data)";
    std::string line;
    int lineNumber = 0;
    int cases = 0;
    int failures = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (std::getline(split, field, ';'))
            fields.push_back(field);
        // The fields used are the code points, the paragraph direction, the expected paragraph
        // level and the expected levels; anything after the fourth is ignored.
        ASSERT_GE(fields.size(), 4u) << "line " << lineNumber;
        UnicodeString text;
        std::vector<int32_t> units;
        std::istringstream cps(fields[0]);
        std::string hex;
        while (cps >> hex) {
            // Taken before the append, the length is the offset of the character's first UTF-16
            // unit. Code points above FFFF fill two units, so 0061 10800 05D0 gives offsets 0, 1
            // and 3, and levels must be looked up through units rather than by position in the
            // list.
            units.push_back(text.length());
            text.append(static_cast<UChar32>(std::stoul(hex, nullptr, 16)));
        }
        const int paragraph = std::stoi(fields[1]);
        const int expectedParagraph = std::stoi(fields[2]);
        const std::vector<int> expected = parseLevels(fields[3]);
        ASSERT_EQ(expected.size(), units.size()) << "line " << lineNumber;

        DRBidiInfo info(text, true);
        const int32_t level = resolve(text, paragraph, info);
        ++cases;
        // A wrong paragraph level fails the case at once, and the loop below then compares
        // nothing.
        bool ok = level == expectedParagraph;
        for (size_t k = 0; ok && k < units.size(); ++k)
            ok = expected[k] < 0 || info.getLevel(units[k]) == expected[k];
        // The counter moves only for failed cases. The first 20 are reported in detail, while
        // later ones still count towards the total checked at the end.
        if (!ok && ++failures <= 20) {
            ADD_FAILURE() << "line " << lineNumber << ": " << fields[0] << " paragraph " << paragraph
                          << "\n  expected " << expectedParagraph << ": " << fields[3]
                          << "\n  got      " << level << ": " << levelsText(info, units, expected);
        }
    }
    EXPECT_EQ(failures, 0) << "of " << cases << " cases";
    // Without a lower bound, an empty or truncated data file would pass with no failures.
    EXPECT_GT(cases, 90000);
}

// A character of each bidi class, for the class sequences of BidiTest.txt.
UChar32 sampleOf(const std::string& cls)
{
    // Each sample lies below 10000 hex and so takes one UTF-16 unit, which lets the class test use
    // a position in the sequence directly as an offset into the text.
    static const std::map<std::string, UChar32> samples = {
        {"L", 0x0061},   {"R", 0x05D0},   {"AL", 0x0627},  {"EN", 0x0031},  {"ES", 0x002B},
        {"ET", 0x0024},  {"AN", 0x0660},  {"CS", 0x002C},  {"NSM", 0x0300}, {"BN", 0x00AD},
        {"B", 0x2029},   {"S", 0x0009},   {"WS", 0x0020},  {"ON", 0x0021},  {"LRE", 0x202A},
        {"LRO", 0x202D}, {"RLE", 0x202B}, {"RLO", 0x202E}, {"PDF", 0x202C}, {"LRI", 0x2066},
        {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
    };
    const auto it = samples.find(cls);
    // -1 is no code point, so the caller's assertion stops on a class name that is not in the map.
    return it == samples.end() ? -1 : it->second;
}

TEST(BidiConformance, ClassTestLevels)
{
    std::ifstream in(kClassTestFile);
    if (!in)
        GTEST_SKIP() << kClassTestFile << " is not installed (Debian package unicode-data)";
    std::string line;
    // Kept outside the loop because one @Levels line applies to all the class sequences after it,
    // until the next @Levels line replaces it.
    std::vector<int> expected;
    int lineNumber = 0;
    int cases = 0;
    int failures = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("@Levels:", 0) == 0) {
            expected = parseLevels(line.substr(8));
            continue;
        }
        // Other directives, such as @Reorder, are passed over, as only levels are compared.
        if (line[0] == '@')
            continue;
        const auto semicolon = line.find(';');
        ASSERT_NE(semicolon, std::string::npos) << "line " << lineNumber;
        UnicodeString text;
        std::istringstream classes(line.substr(0, semicolon));
        std::string cls;
        while (classes >> cls) {
            const UChar32 c = sampleOf(cls);
            ASSERT_GE(c, 0) << "line " << lineNumber << ": class " << cls;
            text.append(c);
        }
        // Holds only while each class adds exactly one unit to the text; it also catches a
        // sequence that does not match the @Levels line in force.
        ASSERT_EQ(static_cast<size_t>(text.length()), expected.size()) << "line " << lineNumber;
        // The number after the semicolon is a hexadecimal set of paragraph directions: 1 for auto,
        // 2 for LTR and 4 for RTL. A value of 7 runs the sequence three times, while 3 leaves out
        // RTL.
        const int bits = std::stoi(line.substr(semicolon + 1), nullptr, 16);
        for (const int paragraph : {2, 0, 1}) {
            const int bit = paragraph == 2 ? 1 : paragraph == 0 ? 2 : 4;
            if ((bits & bit) == 0)
                continue;
            // Built afresh for each direction, since resolve() writes its results into info and a
            // second run must not start from them.
            DRBidiInfo info(text, true);
            resolve(text, paragraph, info);
            ++cases;
            bool ok = true;
            for (int32_t i = 0; ok && i < text.length(); ++i)
                ok = expected[i] < 0 || info.getLevel(i) == expected[i];
            if (!ok && ++failures <= 20) {
                std::vector<int32_t> units;
                for (int32_t i = 0; i < text.length(); ++i)
                    units.push_back(i);
                ADD_FAILURE() << "line " << lineNumber << ": " << line << " paragraph " << paragraph
                              << "\n  expected " << levelsText(info, units, expected) << " (x kept)"
                              << "\n  got      " << levelsText(info, units, std::vector<int>(units.size(), 0));
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << cases << " cases";
    // Counts one case per direction run, not per line, so a single line can add up to three.
    EXPECT_GT(cases, 700000);
}

}  // namespace
