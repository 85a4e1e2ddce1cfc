// The Basic Latin pairs the break search answers without a break iterator: every answer given
// must be the line iterator's, in every context, for the iterators the search uses.
#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "inline/LatinPairRule.h"

using namespace DroEngine;

namespace {

std::vector<std::unique_ptr<icu::BreakIterator>> lineIterators()
{
    std::vector<std::unique_ptr<icu::BreakIterator>> iterators;
    for (const char* language : {"en", "ru", "el", "th"}) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale(language), status));
        EXPECT_TRUE(U_SUCCESS(status) && it) << language;
        if (it)
            iterators.push_back(std::move(it));
    }
    return iterators;
}

// Checks every position of text the rule answers; counts the answers.
int checkAgainstIterators(const icu::UnicodeString& text, std::vector<std::unique_ptr<icu::BreakIterator>>& iterators)
{
    int answered = 0;
    for (int32_t cand = 1; cand < text.length(); ++cand) {
        const int32_t rule = latinPairRule(text.getBuffer(), cand, text.length());
        if (rule < 0)
            continue;
        ++answered;
        for (auto& it : iterators) {
            it->setText(text);
            std::string utf8;
            EXPECT_EQ(rule == 1, it->isBoundary(cand) != 0)
                << "\"" << text.toUTF8String(utf8) << "\" at " << cand;
        }
    }
    return answered;
}

TEST(LatinPairRule, AnswersWhatTheLineIteratorAnswersForEveryPairInContext)
{
    auto iterators = lineIterators();
    ASSERT_FALSE(iterators.empty());
    // Every pair of printable Basic Latin characters and space, after contexts that line
    // rules look back to: opening and closing punctuation, quotation marks, spaces, marks,
    // a zero width space, a no-break space, a hyphen, an ideograph.
    const std::u16string contexts[] = {u"",  u"x",      u"(",      u"[ ",     u")",      u"\" ",    u"' ",
                                       u"-", u"\u0301", u"\u200B", u"\u00A0", u"\u4E00", u"1",      u"} ",
                                       u"$", u"%",      u"/",      u"\u0E01", u"  ",     u"\u200D"};
    int answered = 0;
    for (const std::u16string& context : contexts)
        for (UChar a = 0x20; a < 0x7F; ++a)
            for (UChar b = 0x20; b < 0x7F; ++b) {
                icu::UnicodeString text(context.data(), static_cast<int32_t>(context.size()));
                text.append(a).append(b).append(u'x');
                answered += checkAgainstIterators(text, iterators);
            }
    EXPECT_GT(answered, 1000);
}

TEST(LatinPairRule, AnswersWhatTheLineIteratorAnswersInMixedText)
{
    auto iterators = lineIterators();
    ASSERT_FALSE(iterators.empty());
    // Runs of words, spaces, punctuation and a few characters past Basic Latin, at random
    // (a fixed seed: the same texts every run).
    const std::u16string alphabet =
        u"aaeeinrstTZ0159      ,.:;!?()[]{}\"'-/%$+#&*\u0301\u200B\u00A0\u2019\u201C\u4E00\u0E01\u3002";
    std::mt19937 random(20261228);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(2, 14);
    int answered = 0;
    for (int n = 0; n < 4000; ++n) {
        icu::UnicodeString text;
        for (int k = length(random); k > 0; --k)
            text.append(static_cast<UChar>(alphabet[pick(random)]));
        answered += checkAgainstIterators(text, iterators);
    }
    EXPECT_GT(answered, 2000);
}

} // namespace
