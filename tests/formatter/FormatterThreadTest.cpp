// A host's second thread beside the formatting thread: it counts pages for a renderer and asks
// for an abort while the job runs. Built and run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Formatter.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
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

// The stack a host's formatting thread is promised (README); sanitizer builds take more a frame.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DROENGINE_TEST_TSAN 1
#elif __has_feature(address_sanitizer)
#define DROENGINE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(DROENGINE_TEST_TSAN)
// The inherited read holds each ancestor's value lock on the way up, more locks at once than
// ThreadSanitizer's deadlock detector can follow; the stack is checked in the other builds.
constexpr bool kNestingTestRuns = false;
constexpr size_t kSanitizerFactor = 8;
#elif defined(__SANITIZE_ADDRESS__) || defined(DROENGINE_TEST_ASAN)
constexpr bool kNestingTestRuns = true;
constexpr size_t kSanitizerFactor = 4;
#else
constexpr bool kNestingTestRuns = true;
constexpr size_t kSanitizerFactor = 1;
#endif
constexpr size_t kPromisedStackBytes = 512 * 1024 * kSanitizerFactor;

struct NestedJob {
    std::string document;
    bool walkEnded = false;
    bool parserError = true;
};

// Formats the whole document, on whatever thread calls it.
void* formatNested(void* data)
{
    auto* job = static_cast<NestedJob*>(data);
    KvPtr<Formatter> formatter(new Formatter());
    std::istringstream in(job->document);
    formatter->getFOTree()->load(in);
    formatter->startFormatting();
    job->walkEnded = droengine_test::pullPages(formatter.get());
    job->parserError = formatter->getFOTree()->getParser()->hasError();
    formatter->setDoneFormatting(false);
    formatter->clearTrees();
    return nullptr;
}

// Documents as deep as the parser allows format on a thread with the promised stack: the
// first read of an inherited property from the innermost FO walks every ancestor.
TEST(FormatterThread, DocumentsAtTheNestingLimitFormatOnThePromisedStack)
{
    if (!kNestingTestRuns)
        GTEST_SKIP() << "not under ThreadSanitizer";
    struct Case {
        const char* open;
        const char* close;
        const char* innermost;
    };
    const Case cases[] = {
        {"<fo:wrapper>", "</fo:wrapper>", "text"},
        {"<fo:block font-size='1.001em' start-indent='inherited-property-value(start-indent) + 1pt'>", "</fo:block>",
         "text"},
        {"<fo:inline>", "</fo:inline>", "<fo:inline/><fo:list-item/>"},
        {"<fo:block-container width='99%'>", "</fo:block-container>", "<fo:block>text</fo:block>"},
    };
    // fo:root, fo:page-sequence, fo:flow and the innermost element take four levels.
    const int levels = kMaxXmlNestingDepth - 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        NestedJob job;
        job.document = "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                       "<fo:simple-page-master master-name='p'><fo:region-body/></fo:simple-page-master>"
                       "</fo:layout-master-set><fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body'>";
        for (int i = 0; i < levels; ++i)
            job.document += c.open;
        job.document += c.innermost;
        for (int i = 0; i < levels; ++i)
            job.document += c.close;
        job.document += "</fo:flow></fo:page-sequence></fo:root>";

        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kPromisedStackBytes);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attributes, formatNested, &job), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        EXPECT_TRUE(job.walkEnded);
        EXPECT_FALSE(job.parserError) << "the document lies within the limit";
    }
}

} // namespace
