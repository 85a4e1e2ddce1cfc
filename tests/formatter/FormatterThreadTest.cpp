// A host's second thread beside the formatting thread: it counts pages for a renderer and asks
// for an abort while the job runs. Built and run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "support/PagePull.h"

using namespace DroEngine;

namespace {

// An FO that records on which thread its abort hook ran.
class AbortProbeFO : public FObject {
    KV_DECLARE_TYPE(AbortProbeFO, FObject, 0x7e57f018u)

public:
    AbortProbeFO(KvDocument* owner, KvNameEnum name, std::vector<std::thread::id>* aborts)
        : FObject(owner), m_name(name), m_aborts(aborts)
    {
    }
    KvName getFOName() const override { return KvName(m_name); }
    bool isBlock() const override { return m_name == KN_block; }
    void startFormatting() override
    {
        if (onStart)
            onStart();
    }
    void abortFormatting() override { m_aborts->push_back(std::this_thread::get_id()); }

    std::function<void()> onStart;

private:
    KvNameEnum m_name;
    std::vector<std::thread::id>* m_aborts;
};

// The request comes while a step of the job runs (the block's start hook waits for it) or
// between two pulls; either way the hooks run once, on the formatting thread.
TEST(FormatterThread, AbortFromAnotherThreadRunsTheHooksOnceOnTheFormattingThread)
{
    for (const bool duringAStep : {true, false}) {
        SCOPED_TRACE(duringAStep ? "during a step" : "between pulls");
        KvPtr<Formatter> formatter(new Formatter());
        std::vector<std::thread::id> aborts;
        auto add = [&](KvNode* parent, KvNameEnum name) {
            KvPtr<AbortProbeFO> fo(new AbortProbeFO(formatter->getFOTree(), name, &aborts));
            parent->appendChild(fo.get());
            return fo.get();
        };
        AbortProbeFO* root = add(formatter->getFOTree(), KN_root);
        AbortProbeFO* sequence = add(root, KN_page_sequence);
        AbortProbeFO* block = add(sequence, KN_block);
        add(block, KN_block);

        std::promise<void> ready;
        std::promise<void> requested;
        std::shared_future<void> requestedFuture = requested.get_future().share();
        std::thread host([&] {
            ready.get_future().wait();
            formatter->abortFormatting();
            requested.set_value();
        });
        formatter->startFormatting();
        if (duringAStep) {
            block->onStart = [&] {
                ready.set_value();
                requestedFuture.wait();
            };
        } else {
            ready.set_value();
            requestedFuture.wait();
        }
        EXPECT_EQ(formatter->nextPage(), nullptr);
        host.join();

        // Open FOs innermost first: (block,) page sequence, root; each once, on this thread.
        ASSERT_EQ(aborts.size(), duringAStep ? 3u : 2u);
        for (std::thread::id id : aborts)
            EXPECT_EQ(id, std::this_thread::get_id());
        EXPECT_FALSE(formatter->hasNextPage());
        EXPECT_EQ(formatter->nextPage(), nullptr);
        EXPECT_EQ(aborts.size(), duringAStep ? 3u : 2u) << "a request is honoured once";
        formatter->clearTrees();
    }
}

std::vector<std::filesystem::path> someCorpusDocuments()
{
    const std::filesystem::path dir = std::filesystem::path(DROENGINE_CORPUS_DIR) / "fop" / "fo";
    std::vector<std::filesystem::path> files;
    for (const char* name : {"basic-link_external-destination.fo", "balanced-columns_1.fo", "block_basic_2.fo",
                             "table-body_basic_1.fo", "footnote_basic.fo"}) {
        if (std::filesystem::exists(dir / name))
            files.push_back(dir / name);
    }
    return files;
}

// Formats the document on this thread while another counts pages throughout and, when
// abortAfter is not negative, asks for an abort after that many counts. False when the pull
// did not end.
bool runWithRenderer(const std::filesystem::path& file, int abortAfter)
{
    KvPtr<Formatter> formatter(new Formatter());
    try {
        formatter->getFOTree()->load(UnicodeString::fromUTF8(file.string()));
    } catch (const KvError&) {
        return true;
    }
    formatter->startFormatting();
    std::atomic<bool> done{false};
    std::thread renderer([&] {
        for (int round = 0; !done; ++round) {
            EXPECT_GE(formatter->getTotalPagesForRenderer(), 0);
            if (round == abortAfter)
                formatter->abortFormatting();
            std::this_thread::yield();
        }
    });
    const bool ended = droengine_test::pullPages(formatter.get());
    done = true;
    renderer.join();
    formatter->setDoneFormatting(false);
    formatter->clearTrees();
    return ended;
}

TEST(FormatterThread, RendererThreadCountsAndAbortsWhileCorpusDocumentsFormat)
{
    const auto files = someCorpusDocuments();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << DROENGINE_CORPUS_DIR;
    constexpr int kRounds = 8;
    for (const auto& file : files) {
        for (int round = 0; round < kRounds; ++round) {
            // Even rounds never abort; odd ones abort ever later.
            const int abortAfter = round % 2 == 0 ? -1 : round * 3;
            EXPECT_TRUE(runWithRenderer(file, abortAfter)) << file.filename() << " round " << round;
        }
    }
}

} // namespace
