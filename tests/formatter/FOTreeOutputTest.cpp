// A fixed set of corpus documents formatted to the end: the FO tree each leaves behind (the
// prepared text, the split text nodes, the specified values written as trait attributes) is
// the same as the one checked in under tests/data/fo-tree. Speed work on loading and text
// preparation must not change it.
// scripts/update-layout-expected.sh --fo-tree (DROENGINE_REWRITE_EXPECTED=1) writes the files anew;
// read the change like code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Formatter.h"
#include "fotree/FOTree.h"
#include "settings/DRSettings.h"
#include "support/PagePull.h"
#include "support/TextDiff.h"

using namespace DroEngine;

namespace {

// Besides the fixtures beside the expected files (tests/data/fo-tree/*.fo):
// white space, line feeds, text-transform, bidi, markers, characters, fonts and a long document.
const char* const kDocuments[] = {
    "block_white-space-collapse_1", "block_white-space-collapse_2", "block_white-space-treatment_1",
    "block_white-space-treatment_3", "block_white-space_4", "block_white-space_nbsp_1",
    "block_linefeed-treatment", "block_hyphenation_linefeed_preserve", "wrapper_text-transform_1",
    "wrapper_text-transform_2", "block_bidi_jira2258", "block_bidi_jira2303", "page-number_bidi_jira2410",
    "basic-link_height_writing-mode_rl", "marker_white-space-collapse", "marker_font-size",
    "character_border_padding", "block_font-size_relative", "block_hyphenation_kerning_non_bmp",
    "block_white-space_1", "simple-line-breaking",
};

std::string formattedFOTree(const std::filesystem::path& file)
{
    KvPtr<DRSettings> settings(new DRSettings());
    settings->setVerboseXmlOutput(true);
    KvPtr<Formatter> formatter(new Formatter(settings.get()));
    // Pages handed back would free the FO subtrees they finished: the whole tree is compared.
    formatter->setKeepDomTree(true);
    FOTree* tree = formatter->getFOTree();
    tree->load(UnicodeString::fromUTF8(file.string()));
    tree->loadAll();
    formatter->startFormatting();
    EXPECT_TRUE(droengine_test::pullPages(formatter.get())) << file;
    std::ostringstream out;
    tree->save(out);
    formatter->clearTrees();
    return out.str();
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FOTreeOutput, CorpusDocumentsLeaveTheSameFOTree)
{
    const std::filesystem::path corpus = std::filesystem::path(DROENGINE_CORPUS_DIR) / "fop" / "fo";
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    const std::filesystem::path expectedDir = std::filesystem::path(DROENGINE_TEST_DATA) / "fo-tree";
    std::vector<std::filesystem::path> inputs;
    for (const char* name : kDocuments)
        inputs.push_back(corpus / (std::string(name) + ".fo"));
    for (const auto& entry : std::filesystem::directory_iterator(expectedDir))
        if (entry.path().extension() == ".fo")
            inputs.push_back(entry.path());
    const char* rewrite = std::getenv("DROENGINE_REWRITE_EXPECTED");
    for (const std::filesystem::path& input : inputs) {
        const std::string name = input.stem().string();
        SCOPED_TRACE(name);
        const std::string actual = formattedFOTree(input);
        const std::filesystem::path expected = expectedDir / (name + ".xml");
        if (rewrite && *rewrite == '1') {
            if (!std::filesystem::exists(expected) || readFile(expected) != actual) {
                std::ofstream(expected, std::ios::binary) << actual;
                std::printf("rewrote %s\n", expected.c_str());
            }
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
        const std::string diff = droengine_test::lineDiff(readFile(expected), actual);
        EXPECT_TRUE(diff.empty()) << "the FO tree of " << name << " changed (- expected, + actual); if the change "
                                  << "is right, rewrite it with scripts/update-layout-expected.sh --fo-tree:\n"
                                  << diff;
    }
}

} // namespace
