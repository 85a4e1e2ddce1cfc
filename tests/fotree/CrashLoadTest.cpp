// The malformed documents kept under tests/crash load into an FO tree to the end.
#include <gtest/gtest.h>

#include "common/KvXmlParser.h"
#include "fotree/support/FOTestSupport.h"

namespace DroEngine::test {
namespace {

// Runs the documents of tests/crash through the loader. One test takes every file to the end
// without looking at the errors; the other loads selected files and checks the first error code, a
// least number of errors, and the depth of a valid document.
TEST(CrashLoadTest, EveryCrashDocumentLoadsToTheEnd)
{
    const auto files = documentsIn(std::filesystem::path(DROENGINE_SOURCE_DIR) / "tests" / "crash");
    // With no files the loop would pass without testing anything.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files)
        loadToTheEnd(file);
}

TEST(CrashLoadTest, ReportsWhatTheDocumentsGetWrong)
{
    const std::filesystem::path crash = std::filesystem::path(DROENGINE_SOURCE_DIR) / "tests" / "crash";
    struct Expectation {
        const char* file;
        uint16_t firstCode;
        size_t minimumErrors;
    };
    constexpr Expectation kExpected[] = {
        {"block-as-root.fo", 10241, 2},
        {"every-element-everywhere.fo", 10760, 1000},
        {"unknown-elements.fo", 10753, 400},
        {"nesting-beyond-limit.fo", KV_XML_ERROR_DEPTH, 1},
        {"truncated.fo", KV_XML_ERROR_SYNTAX, 1},
        {"change-bar-runs.fo", 10755, 1},
    };
    for (const Expectation& e : kExpected) {
        SCOPED_TRACE(e.file);
        LoadedFO fo = loadFOFile((crash / e.file).string());
        // Each minimum is at least 1, so errors[0] exists below. A failure here also skips the
        // remaining files.
        ASSERT_GE(fo.errors.size(), e.minimumErrors);
        EXPECT_EQ(fo.errors[0].getCode(), e.firstCode) << utf8(fo.errors[0].getMessage());
    }
    // Valid nesting just within the depth limit is kept whole.
    LoadedFO deep = loadFOFile((crash / "deep-nesting.fo").string());
    EXPECT_TRUE(deep.errors.empty());
    int depth = 0;
    // Follows last children only, counting the root as 1.
    for (KvNode* n = deep.tree->getRootFO(); n; n = n->getLastChild())
        ++depth;
    EXPECT_GT(depth, 500);
}

} // namespace
} // namespace DroEngine::test
