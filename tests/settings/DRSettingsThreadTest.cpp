// The settings take no lock: two jobs, each with its own settings object, run on two threads
// at once without seeing each other's options, iterators or services. Run under
// ThreadSanitizer to see that they share nothing unguarded.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "common/KvParser.h"
#include "settings/DRSettings.h"
#include "settings/support/FormatterSettingsTestAccess.h"

using namespace DroEngine;

namespace {

// Two threads run the same checks on settings objects of their own, and each answer is compared
// with values that differ between the jobs, so a leaked option shows up as a wrong result. The
// test builds both jobs and one image file, starts the threads, then opens a flag they wait on.
// The jobs, the path and the image are only read while the threads run, and each thread writes its
// own result slot. The slots are checked after both joins.
class TenPoint : public DRSpacingMetrics {
public:
    KvLength getFontSize() const override { return 10.0f; }
    KvLength getStringWidth(const UnicodeString& text) const override { return 3.0f * float(text.length()); }
};

// The line boundaries the iterator finds in text.
std::vector<int32_t> lineBoundaries(icu::BreakIterator& iterator, const UnicodeString& text)
{
    std::vector<int32_t> out;
    // ICU keeps a reference to the text instead of copying it, so the text must outlive the walk.
    iterator.setText(text);
    // The list starts with 0 and ends with the text's length: "one two three" gives 0, 4, 8, 13.
    for (int32_t b = iterator.first(); b != icu::BreakIterator::DONE; b = iterator.next())
        out.push_back(b);
    return out;
}

struct Job {
    float fontSize;
    float pxpi;
    const char16_t* spacing; // the value of the job's punctuation record
    float expectedSpacing;
    const char* language;
    UnicodeString text;
    std::vector<int32_t> expectedBoundaries;
};

// One job's work, repeated; false at the first answer that is not the job's own.
bool runJob(const Job& job, const std::string& imagePath, std::atomic<bool>& go)
{
    // Waiting here makes the two jobs overlap instead of running one after the other.
    while (!go.load())
        std::this_thread::yield();
    KvPtr<DRSettings> settings(new DRSettings());
    settings->setDefaultFontSize(job.fontSize);
    settings->setPxpi(job.pxpi);
    settings->setDefaultPageWidth(KvValue(800));
    FormatterSettingsTestAccess::punctuationSpaces(*settings)[DRLang(job.language)].spaceStartPunctuation[u'('] =
        KvParser::parse(UnicodeString(job.spacing), 0);
    const TenPoint metrics;
    const KvUri image(UnicodeString::fromUTF8(imagePath));
    for (int round = 0; round < 100; ++round) {
        icu::BreakIterator* lines = settings->getBreakIterator(DRLang(job.language));
        icu::BreakIterator* chars = settings->getCharBreakIterator(DRLang(job.language));
        // A second request for the same language must return the same iterator object.
        if (!lines || !chars || lines != settings->getBreakIterator(DRLang(job.language)))
            return false;
        if (lineBoundaries(*lines, job.text) != job.expectedBoundaries)
            return false;
        if (float(settings->getSpaceStartPunctuation(DRLang(job.language), u'(', metrics)) != job.expectedSpacing)
            return false;
        if (float(settings->getDefaultFontSize()) != job.fontSize || settings->getPxpi() != job.pxpi)
            return false;
        // A plain 800 counts as pixels: 800pt at 72 pixels per inch, 400pt at 144.
        if (float(settings->getDefaultPageWidth()) != 800.0f * 72.0f / job.pxpi)
            return false;
        KvSizeT<KvLength> size;
        if (settings->getGraphicInfo(image, size, UnicodeString()) != DroGraphic::DRGRAPHIC_SVG)
            return false;
        // 10em: the job's own font size.
        if (std::abs(float(size.width) - 10.0f * job.fontSize) > 0.01f)
            return false;
        if (settings->makeGraphicFO(image, size, true).indexOf(KvValue(KvLength(job.fontSize)).toString()) < 0)
            return false;
        // This runs in rounds 0, 10 and so on to 90, so the later rounds check the answers again
        // after it.
        if (round % 10 == 0)
            settings->initFontManager();
    }
    return true;
}

} // namespace

TEST(DRSettingsThreadTest, TwoJobsOnTwoThreadsDoNotInterfere)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("drsettings-threads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string imagePath = (dir / "em.svg").string();
    // The temporary stream closes at the end of the statement, so the image is complete before a
    // thread reads it.
    std::ofstream(imagePath) << "<svg xmlns='http://www.w3.org/2000/svg' width='10em' height='10pt'/>";

    // The 50% is taken of TenPoint's size 10, giving 5; the job's own size 11 would give 5.5.
    const Job jobs[2] = {
        {11.0f, 72.0f, u"50%", 5.0f, "en", UnicodeString(u"one two three"), {0, 4, 8, 13}},
        {13.0f, 144.0f, u"2pt", 2.0f, "ru", UnicodeString(u"\u043e\u0434\u0438\u043d \u0434\u0432\u0430"), {0, 5, 8}},
    };
    std::atomic<bool> go{false};
    bool results[2] = {false, false};
    std::thread first([&] { results[0] = runJob(jobs[0], imagePath, go); });
    std::thread second([&] { results[1] = runJob(jobs[1], imagePath, go); });
    go = true;
    // Both joins must come before the folder is removed and the results are read.
    first.join();
    second.join();
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
}
