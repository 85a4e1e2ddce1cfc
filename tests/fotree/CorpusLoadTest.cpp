// Every document of the shared corpus (written for another engine) loads into an FO tree to
// the end: errors where the documents use what this engine does not take, never a crash.
#include <gtest/gtest.h>

#include "common/KvXmlParser.h"
#include "fotree/support/FOTestSupport.h"

namespace DroEngine::test {
namespace {

TEST(CorpusLoadTest, EveryCorpusDocumentLoads)
{
    const auto files = documentsIn(std::filesystem::path(DROENGINE_CORPUS_DIR) / "fop" / "fo");
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << DROENGINE_CORPUS_DIR;
    int withRoot = 0;
    for (const auto& file : files) {
        loadToTheEnd(file);
        withRoot += loadFOFile(file.string()).tree->getRootFO() != nullptr;
    }
    // The corpus is FO throughout.
    EXPECT_EQ(withRoot, static_cast<int>(files.size()));
}

} // namespace
} // namespace DroEngine::test
