// Every document of the shared corpus (written for another engine) runs through the whole job:
// load, start, pull until there are no pages, save each as a host writes it, hand it back; to
// the end, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "common/KvXmlParser.h"
#include "fotree/FOTree.h"
#include "support/PagePull.h"

using namespace DroEngine;

namespace {

std::vector<std::filesystem::path> corpusDocuments()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(DROENGINE_CORPUS_DIR) / "fop" / "fo";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".fo")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The job as a host runs it; false when the pull did not come to an end.
bool runJob(const std::filesystem::path& file, bool twoPass)
{
    KvPtr<Formatter> formatter(new Formatter());
    FOTree* tree = formatter->getFOTree();
    if (twoPass) {
        tree->setParser(KvPtr<KvXmlParser>(new KvXmlParser()).get());
        formatter->prepareTwoPassFormatting(TwoPassState::kFirstPass);
    }
    try {
        tree->load(UnicodeString::fromUTF8(file.string()));
    } catch (const KvError&) {
        return true; // not XML at all: nothing to format
    }
    for (int pass = twoPass ? 1 : 2; pass <= 2; ++pass) {
        if (pass == 2 && twoPass)
            formatter->prepareTwoPassFormatting(TwoPassState::kSecondPass);
        formatter->startFormatting();
        // Saving completes every area's attributes, which reads properties again.
        const auto save = [&](Area* page) {
            std::ostringstream out;
            formatter->getAreaTree()->save(out, page);
        };
        if (!droengine_test::pullPages(formatter.get(), save))
            return false;
        if (formatter->hasNextPage())
            return false;
        formatter->setDoneFormatting(false);
    }
    formatter->clearTrees();
    return true;
}

TEST(CorpusJob, EveryDocumentFormatsToTheEnd)
{
    const auto files = corpusDocuments();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << DROENGINE_CORPUS_DIR;
    for (size_t i = 0; i < files.size(); ++i) {
        // Every tenth document also runs as two passes.
        const bool twoPass = i % 10 == 0;
        try {
            EXPECT_TRUE(runJob(files[i], twoPass)) << files[i];
        } catch (const KvError& e) {
            std::string message;
            ADD_FAILURE() << files[i] << ": fatal " << e.getCode() << " " << e.getMessage().toUTF8String(message);
        }
    }
}

} // namespace
