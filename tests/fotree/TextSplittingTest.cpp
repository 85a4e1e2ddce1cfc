// Where long text nodes are cut when the walk enters them.
#include <gtest/gtest.h>

#include <vector>

#include "fotree/TextSplitting.h"

namespace DroEngine::test {
namespace {

// Marks overwrite letters, so the length stays n and each position must be below n.
UnicodeString letters(int32_t n, std::initializer_list<std::pair<int32_t, UChar>> marks = {})
{
    UnicodeString text;
    for (int32_t i = 0; i < n; ++i)
        text.append(UChar(u'x'));
    for (auto [pos, c] : marks)
        text.setCharAt(pos, c);
    return text;
}

TEST(TextSplitting, WhereALongTextIsCut)
{
    struct Case {
        const char* what;
        UnicodeString text;
        int32_t expected;
    };
    // Expected values are the length of the head, one past the last unit kept in front; -1 means
    // no cut.
    const Case cases[] = {
        {"at the limit", letters(2000, {{1500, u' '}, {1200, u'\n'}}), -1},
        {"one space past the limit", letters(2001, {{1500, u' '}}), 1501},
        {"line feed wins over an earlier space", letters(3000, {{1010, u' '}, {1200, u'\n'}}), 1201},
        {"nothing after the first window start", letters(2500, {{10, u' '}, {999, u'\n'}}), -1},
        {"only white space after the cut", [] {
             // 1200 letters and 1300 white-space units make 2500, over the limit, yet a cut would
             // leave a tail of white space alone.
             UnicodeString t = letters(1200);
             for (int i = 0; i < 1300; ++i)
                 t.append(i % 2 ? UChar(u' ') : UChar(u'\t'));
             return t;
         }(), -1},
        {"white space after the cut stays in front", letters(2500, {{1500, u' '}, {1501, u'\t'}, {1502, u'\r'},
            {1503, u'\n'}, {1504, u' '}}), 1505},
        {"a later window", letters(3000, {{2100, u' '}, {2200, u'\n'}}), 2201},
        {"the window starts at its first unit", letters(2001, {{999, u' '}, {1000, u' '}}), 1001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findLongTextSplit(c.text), c.expected) << c.what;
}

TEST(TextSplitting, RemaindersAreCutAgainUntilShortEnough)
{
    // Spaces at 99, 199 and so on: the first at or after 1000 is 1099, so the cut is 1100.
    // Removing a multiple of 100 leaves the rest with the same pattern, so the next cut is 1100
    // again, until 1700 units remain.
    UnicodeString text = letters(5000);
    for (int32_t i = 99; i < 5000; i += 100)
        text.setCharAt(i, u' ');
    std::vector<int32_t> parts;
    for (int32_t q = findLongTextSplit(text); q > 0; q = findLongTextSplit(text)) {
        parts.push_back(q);
        text.remove(0, q);
    }
    parts.push_back(text.length());
    EXPECT_EQ(parts, (std::vector<int32_t>{1100, 1100, 1100, 1700}));
}

// The cuts of one pass are those of cutting each remainder again, also where a remainder
// holds no window with a space, or only white space after its cut.
TEST(TextSplitting, AllCutsInOnePassMatchTheCutsOfEachRemainder)
{
    UnicodeString spaced = letters(9000);
    for (int32_t i = 99; i < 4000; i += 100)
        spaced.setCharAt(i, u' ');
    // After the cut at 3300 the remaining spaces lie at 99 to 699 of the rest, before the first
    // window; this line feed, at 2700 there, gives 3300 + 2701 = 6001.
    spaced.setCharAt(6000, u'\n');
    // Cut once at 1501; the rest is 1499 letters followed by white space only, so it stays whole
    // though 3999 units long.
    UnicodeString trailing = letters(3000, {{1500, u' '}});
    for (int i = 0; i < 2500; ++i)
        trailing.append(UChar(u' '));
    for (const UnicodeString& text : {spaced, trailing, letters(1500), letters(2500, {{10, u' '}})}) {
        std::vector<int32_t> expected;
        UnicodeString rest = text;
        // Each q counts from the start of the remainder, so at sums them into offsets in the whole
        // text.
        for (int32_t q = findLongTextSplit(rest), at = 0; q > 0; q = findLongTextSplit(rest)) {
            at += q;
            expected.push_back(at);
            rest.remove(0, q);
        }
        EXPECT_EQ(findLongTextSplits(text), expected);
    }
    // Fixed numbers too, since the comparison above would also pass if both functions erred alike.
    EXPECT_EQ(findLongTextSplits(spaced), (std::vector<int32_t>{1100, 2200, 3300, 6001}));
}

} // namespace
} // namespace DroEngine::test
