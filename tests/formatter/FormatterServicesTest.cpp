// The formatter's services to layout: number formatting, font registration, the context's
// page-sequence set-up and the page numbers areas give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvUri.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FOTree.h"
#include "properties/FPName.h"

using namespace DroEngine;

namespace {

using test::utf8;

// A formatter started on one page sequence with the given attributes.
struct SequenceFixture : test::LayoutFixture {
    FOPageSequence* pageSequence = nullptr;

    // The base class is built first, so its sequence member is already set when it is cast here.
    explicit SequenceFixture(const std::string& sequenceAttributes = "")
        : LayoutFixture("<fo:block/>", sequenceAttributes), pageSequence(kvCast<FOPageSequence>(sequence))
    {
    }
    // A page viewport of the sequence under the area root, numbered n.
    PageViewportArea* addPage(int32_t n)
    {
        KvPtr<Area> page = formatter->getAreaTree()->createArea(KvName(KN_PageViewportArea), sequence);
        auto* viewport = static_cast<PageViewportArea*>(page.get());
        // Both numbers are given the same value, so a test using this page cannot tell from the
        // result which of the two was read.
        viewport->setPageNumber(n);
        viewport->setAbsPageNumber(n);
        formatter->getAreaTree()->getAreaRoot()->appendChild(page.get());
        return viewport;
    }
    // Reports what has been queued since the last call: the font test reads one code and then
    // expects an empty list from the next call.
    std::vector<int32_t> errorCodes()
    {
        std::vector<int32_t> codes;
        for (const KvError& e : errors())
            codes.push_back(e.getCode());
        return codes;
    }
};

TEST(FormatterNumbers, FormatsByTokenAndGroupsOnlyWithAPositiveSize)
{
    struct Case {
        int64_t n;
        const char16_t* format;
        const char16_t* separator;
        int32_t size;
        const char* expected;
    };
    // Letters run on after z, so 28 is 26 + 2 and gives "ab". A format of three digits pads 7 to
    // "007". A separator with size 0 leaves 1234567 ungrouped, while size 3 gives "1,234,567".
    const Case cases[] = {
        {5, u"i", u"", 0, "v"},        {5, u"I", u"", 0, "V"},         {28, u"a", u"", 0, "ab"},
        {1234567, u"1", u",", 0, "1234567"}, {1234567, u"1", u",", 3, "1,234,567"}, {7, u"001", u"", 0, "007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(Formatter::formatNumber(c.n, UnicodeString(c.format), UnicodeString(c.separator), c.size,
                                               KvLang(), KN_auto)),
                  c.expected)
            << c.n;
    }
    // The short form without grouping arguments has to agree with the first case above.
    EXPECT_EQ(utf8(Formatter::formatNumber(5, UnicodeString(u"i"), KvLang())), "v");
}

TEST(FormatterFonts, FontFaceSkipsAnUnknownFormatAndRegistersTheNextLocalFile)
{
    const std::filesystem::path font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The test depends on a font installed on the machine and is skipped, not failed, where it is
    // missing.
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "no DejaVu Sans file";
    SequenceFixture f;
    KvPtr<Area> area = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), f.sequence);
    // Two entries in order of preference: the first names a format that is not known, the second
    // points to the local file that should be registered.
    const KvValue src(UnicodeString::fromUTF8("url(face.xyz) format('x-unknown'), url('file://" + font.string() +
                                              "') format(\"truetype\")"));
    EXPECT_TRUE(f.formatter->appendFontFace(src, KvUri(), UnicodeString(u"Face Test"), 0, 0, area.get()));
    // The call succeeded through the second entry, yet the skipped first entry is still reported
    // once, as an area was given.
    EXPECT_EQ(f.errorCodes(), std::vector<int32_t>{DRERR_UNKNOWN_FONT_FORMAT});

    // Without an area the unknown format is skipped silently.
    EXPECT_TRUE(f.formatter->appendFontFace(src, KvUri(), UnicodeString(u"Face Test"), 0, 0, nullptr));
    EXPECT_TRUE(f.errorCodes().empty());

    // Only local files are read: a remote URL is passed over like a failed entry.
    const KvValue remote(UnicodeString(u"url(http://example.com/f.ttf)"));
    EXPECT_FALSE(f.formatter->appendFontFace(remote, KvUri(), UnicodeString(u"Remote"), 0, 0, area.get()));
    EXPECT_TRUE(f.errorCodes().empty());
}

TEST(FormatterFonts, AMissingFileFailsAndReportsUnlessQuiet)
{
    SequenceFixture f;
    const UnicodeString missing(u"/nonexistent/missing.ttf");
    // The last argument silences the report but not the failure: the result is -1 both times, and
    // an error is queued in the second call alone.
    EXPECT_EQ(f.formatter->appendFont(missing, FS_FONT_TRUETYPE, UnicodeString(u"M"), 0, 0, true), -1);
    EXPECT_TRUE(f.errorCodes().empty());
    EXPECT_EQ(f.formatter->appendFont(missing, FS_FONT_TRUETYPE, UnicodeString(u"M"), 0, 0, false), -1);
    EXPECT_EQ(f.errorCodes().size(), 1u);
}

TEST(PageSequenceSetUp, InitialPageNumberCountsOnByParity)
{
    struct Case {
        KvValue initial;
        int32_t lastPage;
        int32_t first;
    };
    // Counting goes on from the last page plus one and skips a page if the parity is wrong. After
    // 5, auto-odd would meet 6 and moves to 7; after 4, auto-even would meet 5 and moves to 6. An
    // explicit 12 is taken as it is, even after page 30.
    const Case cases[] = {
        {KvValue(KvName(KN_auto_odd)), 4, 5}, {KvValue(KvName(KN_auto_odd)), 5, 7},
        {KvValue(KvName(KN_auto_even)), 3, 4}, {KvValue(KvName(KN_auto_even)), 4, 6},
        {KvValue(KvName(KN_auto)), 4, 5},      {KvValue(KvName(KN_auto)), 0, 1},
        {KvValue(12), 30, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FContext::initialPageNumber(c.initial, c.lastPage), c.first) << c.lastPage;
}

TEST(PageSequenceSetUp, StartingASequenceResetsItsCharactersNumbersAndFootnotes)
{
    SequenceFixture f("initial-page-number='auto-odd' qvr:append-non-starter-characters='&#x3001; )x' "
                      "qvr:except-non-end-of-line-characters='(y&#xA0;' qvr:footnote-number-initial='0'");
    FContext* ctx = f.ctx();
    // Values left over from an earlier sequence, set so that the checks can tell what is reset
    // from what is kept.
    ctx->pages.currentPageNumber = 4;
    ctx->pages.pagesInSequence = 3;
    ctx->numbering.footnoteCounter = 9;
    ctx->startPageSequence(f.pageSequence);

    // Of the given characters x alone is stored; the ideographic comma, the space and the bracket
    // are left out. The second list likewise keeps just y.
    EXPECT_EQ(ctx->lines.appendedNonStarters, std::unordered_set<UChar32>{U'x'});
    EXPECT_EQ(ctx->lines.exceptedNonEndOfLine, std::unordered_set<UChar32>{U'y'});
    // The last page was 4, so auto-odd gives 5. currentPageNumber itself remains 4, as starting a
    // sequence does not yet make a page.
    EXPECT_EQ(ctx->pages.firstPageNumber, 5);
    EXPECT_EQ(ctx->pages.currentPageNumber, 4);
    EXPECT_EQ(ctx->pages.pagesInSequence, 0);
    EXPECT_EQ(ctx->pages.pageSequence, f.pageSequence);
    // An initial number of 0 starts at 1.
    EXPECT_EQ(ctx->notes.footnoteInitialNumber, 1);
    EXPECT_EQ(ctx->numbering.footnoteCounter, 0);
}

TEST(PageSequenceSetUp, APageResetWithoutInitialNumberContinuesTheCount)
{
    SequenceFixture f("qvr:footnote-number-reset='page' qvr:line-number-start='3' qvr:line-number-interval='5'");
    FContext* ctx = f.ctx();
    // Six footnotes are already counted and no initial number is given, so numbering goes on with
    // 7.
    ctx->numbering.footnoteCounter = 6;
    ctx->startPageSequence(f.pageSequence);
    EXPECT_EQ(ctx->notes.footnoteResetMode, KvName(KN_page));
    EXPECT_EQ(ctx->notes.footnoteInitialNumber, 7);
    // The line number settings are read from the area root, not from the context.
    auto* root = kvCast<AreaRoot>(f.formatter->getAreaTree()->getAreaRoot());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getLineNumberParams().start, 3);
    EXPECT_EQ(root->getLineNumberParams().interval, 5);
}

TEST(AreaPageNumbers, OffsetsClampOnAreasButNotOnThePage)
{
    using Type = Area::PageNumberType;
    SequenceFixture f;
    PageViewportArea* page = f.addPage(10);
    KvPtr<Area> block = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), f.sequence);
    page->appendChild(block.get());
    struct Case {
        Type type;
        int32_t offset;
        const char* onArea;
        const char* onPage;
    };
    // A positive offset counts the page itself, so 3 on page 10 gives 10 - 2 = 8, while -3 gives
    // 13. An offset of 20 gives 10 - 19 = -9, which the page returns and the block clamps to 0.
    // With kGiven the block returns 42 unchanged, but the page computes 0 - 41 = -41.
    const Case cases[] = {
        {Type::kPage, 0, "10", "10"},  {Type::kPage, 3, "8", "8"},   {Type::kPage, -3, "13", "13"},
        {Type::kPage, 20, "0", "-9"},  {Type::kGiven, 42, "42", "-41"}, {Type::kShiftedPage, 0, "510", "510"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(block->getFormattedPageNumber(c.type, c.offset)), c.onArea) << c.offset;
        EXPECT_EQ(utf8(page->getFormattedPageNumber(c.type, c.offset)), c.onPage) << c.offset;
    }
    int32_t number = 0;
    // Filled with text beforehand, so that an empty result proves the call cleared the prefix.
    UnicodeString prefix(u"stale");
    EXPECT_EQ(utf8(block->getFormattedPageNumber(&prefix, &number, Type::kPage, 3)), "8");
    EXPECT_EQ(number, 8);
    EXPECT_TRUE(prefix.isEmpty());

    // Off any page: nothing, and the unformatted number is 0.
    KvPtr<Area> loose = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), f.sequence);
    prefix = UnicodeString(u"stale");
    // A null pointer for the number is accepted. The prefix is emptied even though there is no
    // page to take one from.
    EXPECT_TRUE(loose->getFormattedPageNumber(&prefix, nullptr, Type::kPage, 0).isEmpty());
    EXPECT_TRUE(prefix.isEmpty());
    EXPECT_EQ(loose->getUnformattedPageNumber(Type::kPage), 0);
    EXPECT_EQ(block->getUnformattedPageNumber(Type::kAbsolutePage), 10);

    // A detached subtree whose top names its page.
    loose->setAttribute(KvName(KN_page), KvValue(static_cast<KvRCObject*>(page)));
    EXPECT_EQ(utf8(loose->getFormattedPageNumber(Type::kPage, 0)), "10");
}

TEST(AreaPageNumbers, ColumnNumbersCountWithinThePage)
{
    // Columns are counted through all pages from 1. With two per page, column 5 is the first on
    // the third page and column 4 the second on the second page. A 0 stays 0 and does not wrap to
    // the last column.
    EXPECT_EQ(Area::columnNumberInPage(5, 2), 1);
    EXPECT_EQ(Area::columnNumberInPage(4, 2), 2);
    EXPECT_EQ(Area::columnNumberInPage(0, 2), 0);
    EXPECT_EQ(Area::columnNumberInPage(3, 1), 1);
}

TEST(AreaPageNumbers, PageTitleIsThePagesOwn)
{
    SequenceFixture f;
    PageViewportArea* page = f.addPage(1);
    KvPtr<Area> block = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), f.sequence);
    page->appendChild(block.get());
    page->setAttribute(KvName(KN_title), KvValue(UnicodeString(u"Chapter")));
    // The title is set on the page, and the block gets it through its place under that page. The
    // loose area below has no page and so gets an empty title.
    EXPECT_EQ(utf8(block->getPageTitle()), "Chapter");
    KvPtr<Area> loose = f.formatter->getAreaTree()->createArea(KvName(KN_BlockArea), f.sequence);
    EXPECT_TRUE(loose->getPageTitle().isEmpty());
}

} // namespace
