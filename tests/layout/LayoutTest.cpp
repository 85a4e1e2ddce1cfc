// Layout tests: every tests/layout/<topic>/<name>.fo is formatted as droformat formats it and
// the dump of its area tree (support/LayoutRun.h) is compared, whole, with <name>.expected
// beside it. The bundled examples/<name>.fo are compared with examples/<name>.expected here.
// scripts/update-layout-expected.sh rewrites the expected files; see README.md beside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/LayoutRun.h"
#include "support/TextDiff.h"

namespace fs = std::filesystem;

namespace {

// Built from the source directory given at compile time, so the tests find their files from
// whatever directory they are run in.
const fs::path kLayoutDir = fs::path(DROENGINE_SOURCE_DIR) / "tests" / "layout";
const fs::path kExamplesDir = fs::path(DROENGINE_SOURCE_DIR) / "examples";

struct LayoutCase {
    fs::path fo;
    fs::path expected;
    std::string name; // topic_name, as the test is called
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.fo.string();
}

// Letters and digits stay, everything else becomes '_': test names allow no more.
std::string testName(const fs::path& relative)
{
    std::string name = relative.generic_string();
    // The size check keeps a path that is nothing but ".fo" from ending up as an empty name.
    if (name.size() > 3 && name.ends_with(".fo"))
        name.resize(name.size() - 3);
    // The cast matters for names outside ASCII: isalnum is undefined for a negative char.
    // Different paths can become the same name, as "a-b.fo" and "a_b.fo" both give "a_b"; the
    // LayoutFiles test looks for that.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::vector<LayoutCase> layoutCases()
{
    std::vector<LayoutCase> cases;
    // With an error code, a directory that cannot be opened or walked further ends the loop
    // instead of throwing while the cases are being collected.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(kLayoutDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".fo")
            cases.push_back({p, fs::path(p).replace_extension(".expected"), testName(fs::relative(p, kLayoutDir))});
    }
    // The examples are read from one directory without its subdirectories, and their expected
    // files lie under tests/layout/examples, not beside the documents.
    for (const auto& entry : fs::directory_iterator(kExamplesDir, ec)) {
        const fs::path& p = entry.path();
        if (p.extension() == ".fo")
            cases.push_back({p, kLayoutDir / "examples" / fs::path(p.filename()).replace_extension(".expected"),
                             testName(fs::path("examples") / p.filename())});
    }
    // Directory iteration has no fixed order. Sorting by name gives the tests the same order on
    // each machine.
    std::sort(cases.begin(), cases.end(), [](const LayoutCase& a, const LayoutCase& b) { return a.name < b.name; });
    return cases;
}

std::string readFile(const fs::path& p)
{
    // Binary mode, as in the writing below, keeps line ends as they are. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool updating()
{
    // Unset, empty and "0" mean compare. Other values, even "false", mean rewrite.
    const char* v = std::getenv("DROENGINE_REWRITE_EXPECTED");
    return v && *v && std::string(v) != "0";
}

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, DumpIsAsExpected)
{
    const LayoutCase& c = GetParam();
    const std::string actual = droengine_test::formatToDump(c.fo);
    if (updating()) {
        // A file is written when it is absent or differs, so unchanged files keep their time
        // stamps and the printed list names just the ones that changed.
        if (!fs::exists(c.expected) || readFile(c.expected) != actual) {
            std::ofstream(c.expected, std::ios::binary) << actual;
            std::printf("rewrote %s\n", fs::relative(c.expected, DROENGINE_SOURCE_DIR).c_str());
        }
        // In this mode nothing is compared: the test passes whatever the dump says, and the change
        // shows up in the rewritten file.
        return;
    }
    // Asserted, because a missing file would read as empty and the diff would then list the whole
    // dump as added.
    ASSERT_TRUE(fs::exists(c.expected)) << "no " << c.expected << "; write it with scripts/update-layout-expected.sh "
                                        << fs::relative(c.fo, DROENGINE_SOURCE_DIR).string();
    const std::string diff = droengine_test::lineDiff(readFile(c.expected), actual);
    EXPECT_TRUE(diff.empty()) << "the dump of " << fs::relative(c.fo, DROENGINE_SOURCE_DIR).string() << " differs from "
                              << fs::relative(c.expected, DROENGINE_SOURCE_DIR).string()
                              << " (- expected, + actual); if the change is right, rewrite it with "
                                 "scripts/update-layout-expected.sh and read the diff:\n"
                              << diff;
}

// The last argument names each test after its document instead of by index. GoogleTest accepts
// letters, digits and underscores here, hence testName, and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Layout, LayoutTest, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// An expected file whose document is gone, or two documents whose test names collide, would
// go unnoticed by the comparisons.
TEST(LayoutFiles, EveryExpectedFileHasItsDocumentAndEveryNameIsOne)
{
    // Paths are compared as they are spelled. That works because layoutCases and the walk below
    // both build them from kLayoutDir.
    std::set<fs::path> expected;
    std::set<std::string> names;
    for (const LayoutCase& c : layoutCases()) {
        expected.insert(c.expected);
        EXPECT_TRUE(names.insert(c.name).second) << "two documents are both called " << c.name;
    }
    std::error_code ec;
    // This walk also reaches the expected files of the examples. They are found in the set because
    // layoutCases records them under this directory, though their documents lie elsewhere.
    for (auto it = fs::recursive_directory_iterator(kLayoutDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().extension() == ".expected") {
            EXPECT_TRUE(expected.count(it->path())) << it->path() << " has no document beside it";
        }
    }
}

} // namespace
