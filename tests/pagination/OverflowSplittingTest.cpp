// Content moving on to further columns and pages: how many blocks each column and page holds,
// the blank pages that parity breaks and force-page-count add, the keeps at column boundaries
// and the overflow that no break resolves.
#include <gtest/gtest.h>

#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "areatree/NormalAreas.h"
#include "block/KeepStrengths.h"
#include "fotree/FOPageMasters.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// An empty block n pt high: n/2 of padding on each side.
std::string blocks(int count, int height = 100, const std::string& attributes = "")
{
    // Dividing by 2.0 keeps the half points of odd heights: 25 gives 12.5pt on each side, where an
    // integer division would give 12 and a block 24pt high.
    const std::string half = std::to_string(height / 2.0) + "pt";
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<fo:block padding-top='" + half + "' padding-bottom='" + half + "' " + attributes + "/>";
    return out;
}

// Builds a document with one 300pt wide master, one region-body and one page-sequence. At the
// default height of 250pt a column holds two 100pt blocks and a third overflows, which is what the
// expected counts in the tests rest on.
std::string flowDocument(const std::string& bodyAttributes, const std::string& content,
                         const std::string& sequenceAttributes = "", const std::string& pageHeight = "250pt")
{
    return document(simpleMaster("A", "page-width='300pt' page-height='" + pageHeight + "'",
                                 "<fo:region-body " + bodyAttributes + "/>"),
                    "<fo:page-sequence master-reference='A' " + sequenceAttributes +
                        "><fo:flow flow-name='xsl-region-body'>" + content + "</fo:flow></fo:page-sequence>");
}

// The column areas of the page's main area, in order.
std::vector<Area*> columnsOf(Area* page)
{
    // Searches depth first with a stack of its own and stops at the first main reference area it
    // meets. A page without one gives an empty list, so callers can add up over the result without
    // a check.
    std::vector<Area*> out;
    std::vector<Area*> stack{page};
    while (!stack.empty()) {
        Area* a = stack.back();
        stack.pop_back();
        if (a->getAreaName() == KN_MainReferenceArea) {
            // Each child is taken without a look at its name, so a test that inserts an area of
            // another kind beside the columns has to fetch the columns before it does so.
            for (Area* c = a->getFirstChildArea(); c; c = c->getNextSiblingArea())
                out.push_back(c);
            return out;
        }
        std::vector<Area*> children;
        for (Area* c = a->getFirstChildArea(); c; c = c->getNextSiblingArea())
            children.push_back(c);
        // The stack hands back the last entry first, so the children go on in reverse to be
        // visited in document order.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

// Counts only the block areas directly below the column's flow area; blocks nested in others are
// left out. A column without a flow area counts as 0.
int blockCount(Area* column)
{
    Area* flow = getFlowReferenceArea(column);
    int n = 0;
    for (Area* a = flow ? flow->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea())
        n += a->getAreaName() == KN_BlockArea;
    return n;
}

// Compares the whole distribution, page by page and column by column, so a block that lands one
// column too early or too late fails even where the total is right.
TEST(OverflowSplitting, ColumnsAndPagesHoldWhatFits)
{
    struct Case {
        const char* name;
        std::string body;
        std::string pageHeight;
        int blocks;
        std::vector<std::vector<int>> perColumn;  // per page, blocks in each column
    };
    // With 100pt blocks, 255pt and 250pt both hold two to a column. Five blocks in one column
    // therefore make 2, 2 and 1. Seven in three columns fill page 1 with six, and the seventh
    // stands alone on page 2, where only the one column that is used is expected.
    const Case cases[] = {
        {"single column, 255pt", "", "255pt", 5, {{2}, {2}, {1}}},
        {"three columns", "column-count='3' column-gap='12pt'", "250pt", 7, {{2, 2, 2}, {1}}},
        {"fits", "", "250pt", 2, {{2}}},
    };
    for (const Case& c : cases) {
        Job job = startJob(flowDocument(c.body, blocks(c.blocks), "", c.pageHeight));
        EXPECT_TRUE(job.messages.empty()) << c.name;
        const std::vector<Area*> pages = job.pages();
        // Must stop the test on a mismatch, since the loop below indexes perColumn by page.
        ASSERT_EQ(pages.size(), c.perColumn.size()) << c.name;
        for (size_t p = 0; p < pages.size(); ++p) {
            std::vector<int> counts;
            for (Area* column : columnsOf(pages[p]))
                counts.push_back(blockCount(column));
            // Comparing the lists also checks the number of columns: an additional empty column
            // would show up as a further 0.
            EXPECT_EQ(counts, c.perColumn[p]) << c.name << ", page " << p + 1;
        }
    }
}

// Checks the geometry of a full row of columns and of the shorter row that follows it on the next
// page.
TEST(OverflowSplitting, ThreeColumnsStandSideBySideAndTheLastKnowsIt)
{
    Job job = startJob(flowDocument("column-count='3' column-gap='12pt'", blocks(7)));
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<Area*> columns = columnsOf(pages[0]);
    ASSERT_EQ(columns.size(), 3u);
    // Two gaps of 12pt leave 276pt of the 300pt width, so each column is 92pt wide and the next
    // one starts 92 + 12 = 104pt further on.
    const float starts[] = {0.0f, 104.0f, 208.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(columns[i]->getColumnNumber(), int(i) + 1);
        EXPECT_EQ(columns[i]->getColumnCount(), 3);
        EXPECT_NEAR(float(columns[i]->getIPDimRange().getLength()), 92.0f, 0.01f);
        EXPECT_NEAR(float(columns[i]->getPosition(DRSide::START)), starts[i], 0.01f);
        Area* block = getFlowReferenceArea(columns[i])->getFirstChildArea();
        // The question is put to a block inside the column, not to the column itself, so the
        // answer has to come from where the block stands in the tree.
        EXPECT_EQ(block->isLastColumn(), i == 2);
    }
    const std::vector<Area*> next = columnsOf(pages[1]);
    // The first six blocks fill page 1, so the seventh needs just one column here, which starts
    // again at the left edge.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NEAR(float(next[0]->getPosition(DRSide::START)), 0.0f, 0.01f);
    EXPECT_EQ(next[0]->getPageNumber(), 2);
}

// Drives the walk by hand and then asks for a split directly, to show that a request without
// overflow is refused and leaves the pages alone.
TEST(OverflowSplitting, ContentThatFitsMakesNoPage)
{
    Job job = startJob(flowDocument("", blocks(2)), /*pull=*/false);
    // The limit of 20 steps keeps the loop finite if the walk never reports its end. A second page
    // also ends it, and the assertion after the loop then fails.
    for (int i = 0; i < 20 && job.pages().size() == 1 && !job.context()->hasWalkEnded(); ++i)
        job.context()->formatNext(nullptr);
    ASSERT_EQ(job.pages().size(), 1u);
    EXPECT_FALSE(job.sequence()->splitOverflow(/*final=*/false, /*balance=*/false, /*closing=*/false, nullptr));
    EXPECT_EQ(job.pages().size(), 1u);
}

// Varies the parity of the starting page and whether anything stands before the break, then checks
// which pages stay empty and that the broken block lands on an even last page.
TEST(OverflowSplitting, ParityBreaksAddBlankPagesOnlyWhereTheParityIsWrong)
{
    struct Case {
        const char* name;
        int firstPage;
        bool contentBefore;
        std::vector<bool> blank;  // per page, from firstPage
    };
    // From page 3 with content, a is on 3 and b on 4, so no page is blank. Without content before
    // it, b still cannot use page 3, which stays empty. From page 4 with content, a is on 4, 5 is
    // skipped and b goes to 6.
    const Case cases[] = {
        {"page 3 after other content", 3, true, {false, false}},
        {"first content, from page 3", 3, false, {true, false}},
        {"page 4 after other content", 4, true, {false, true, false}},
    };
    for (const Case& c : cases) {
        const std::string content = (c.contentBefore ? std::string("<fo:block>a</fo:block>") : std::string()) +
                                    "<fo:block id='even' break-before='even-page'>b</fo:block>";
        Job job = startJob(flowDocument("", content, "initial-page-number='" + std::to_string(c.firstPage) + "'"));
        EXPECT_TRUE(job.messages.empty()) << c.name;
        const std::vector<Area*> pages = job.pages();
        ASSERT_EQ(pages.size(), c.blank.size()) << c.name;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p]->getPageNumber(), c.firstPage + int(p)) << c.name;
            // Adding up over the columns treats a page with no column and a page with an empty
            // column alike: both count as blank.
            int held = 0;
            for (Area* column : columnsOf(pages[p]))
                held += blockCount(column);
            EXPECT_EQ(held == 0, c.blank[p]) << c.name << ", page " << p;
        }
        Area* block = job.context()->findAreaById(KvName("even"));
        ASSERT_TRUE(block) << c.name;
        EXPECT_TRUE(block->isDescendantOf(pages.back())) << c.name;
        EXPECT_EQ(pages.back()->getPageNumber() % 2, 0) << c.name;
    }
}

// A page that a parity break began overflows onto further pages as any other: its overflow had
// stayed in columns of pages never made, lost to the output.
TEST(OverflowSplitting, APageAParityBreakBeganOverflowsOntoFurtherPages)
{
    // The block with the break is 100pt high like the five after it, so six equal blocks follow
    // the short first one and fill three pages from page 3 on.
    const std::string content = "<fo:block>a</fo:block><fo:block id='odd' break-before='odd-page' padding-top='50pt' "
                                "padding-bottom='50pt'/>" + blocks(5);
    Job job = startJob(flowDocument("", content));
    EXPECT_TRUE(job.messages.empty());
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 5u);
    // Block a is alone on page 1 because the break ends that page. Page 3 takes the block with the
    // break and one of the five, and pages 4 and 5 take two each.
    const int held[] = {1, 0, 2, 2, 2}; // page 2 is blank
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<Area*> columns = columnsOf(pages[p]);
        // The region has one column, so a second column area on a page would be overflow that was
        // not moved on.
        EXPECT_LE(columns.size(), 1u) << "page " << p + 1;
        int blocksHeld = 0;
        for (Area* column : columns)
            blocksHeld += blockCount(column);
        EXPECT_EQ(blocksHeld, held[p]) << "page " << p + 1;
    }
    Area* block = job.context()->findAreaById(KvName("odd"));
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->isDescendantOf(pages[2]));
}

// Five blocks at two to a page fill three pages, an odd number, so one more page is needed to make
// the count even.
TEST(OverflowSplitting, ForcePageCountEvenAddsABlankLastPage)
{
    // The alternatives are tried in order and the first match wins, so the reference for the last
    // page has to stand before the one without a condition, which fits any page.
    const std::string masters =
        simpleMaster("R", "page-width='300pt' page-height='250pt'") +
        simpleMaster("L", "page-width='300pt' page-height='250pt'") +
        "<fo:page-sequence-master master-name='RL'><fo:repeatable-page-master-alternatives>"
        "<fo:conditional-page-master-reference page-position='last' master-reference='L'/>"
        "<fo:conditional-page-master-reference master-reference='R'/>"
        "</fo:repeatable-page-master-alternatives></fo:page-sequence-master>";
    Job job = startJob(document(masters, "<fo:page-sequence master-reference='RL' force-page-count='even'>"
                                         "<fo:flow flow-name='xsl-region-body'>" +
                                             blocks(5) + "</fo:flow></fo:page-sequence>"));
    EXPECT_TRUE(job.messages.empty());
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 4u);
    for (size_t p = 0; p < 3; ++p)
        EXPECT_FALSE(kvCast<PageViewportArea>(pages[p])->isFlowEmpty()) << p;
    EXPECT_TRUE(kvCast<PageViewportArea>(pages[3])->isFlowEmpty());
    // The added page is the last one of the sequence, so it takes the master for the last position
    // although no flow content stands on it.
    EXPECT_EQ(masterOf(pages[3]), "L");
    EXPECT_TRUE(pages[3]->isLast());
}

// A 300pt block cannot fit a 250pt region on any page, so moving it on would not help. The test
// checks that the message comes once and only if the region asks for it.
TEST(OverflowSplitting, AnOverflowNoBreakResolvesIsReportedOnce)
{
    // Comparing the full list of messages catches a repeated one as well as a missing one, with a
    // further 20pt block still to be placed after the one that is too tall.
    Job job = startJob(flowDocument("overflow='error-if-overflow'", blocks(1, 300) + blocks(1, 20)));
    EXPECT_EQ(job.messages, std::vector<std::string>{"Area overflow: fo:region-body Page 1 (1)."});
    EXPECT_GE(job.pages().size(), 1u);

    // The same oversized block in a region without the overflow attribute has to be laid out
    // silently.
    Job quiet = startJob(flowDocument("", blocks(1, 300)));
    EXPECT_TRUE(quiet.messages.empty()) << "without error-if-overflow";
}

// Asks for the keep strengths directly after layout, first with the columns at the top of the
// region and then, after the tree is changed by hand, with them below another area.
TEST(OverflowSplitting, KeepsAtColumnBoundaries)
{
    Job job = startJob(flowDocument("column-count='2'",
                                    blocks(1, 100, "keep-with-previous.within-column='5'") + blocks(3)));
    const std::vector<Area*> pages = job.pages();
    ASSERT_GE(pages.size(), 1u);
    const std::vector<Area*> columns = columnsOf(pages[0]);
    ASSERT_EQ(columns.size(), 2u);
    // At the top of the region nothing before the column could stay behind.
    EXPECT_EQ(MultiColumnReferenceArea::getKeepAtColumnTop(columns[0], nullptr), kKeepAlways);

    // Below a row of another span, the columns no longer start their container.
    Area* main = columns[0]->getParentArea();
    // The span area is created and inserted by the test because the document itself has no content
    // that would produce one.
    KvPtr<Area> span = job.formatter->getAreaTree()->createArea(KvName(KN_SpanReferenceArea), nullptr);
    main->insertBefore(span.get(), columns[0]);
    // No layout runs after the insertion, so the columns are moved down 20pt by hand to match
    // their new place below the row.
    for (Area* c : columns)
        c->setPosition(DRSide::BEFORE, KvLength(20.0f));
    // The first column begins with a block kept to what precedes it within the column.
    EXPECT_EQ(MultiColumnReferenceArea::getKeepBetweenColumns(columns[0], nullptr), 5);
    // A second column starts from the pair strength: only always-keeps count there.
    EXPECT_EQ(MultiColumnReferenceArea::getKeepBetweenColumns(columns[1], nullptr), kKeepUnbreakablePair);
}

// The counterpart to the test above: with the same area inserted but no keep on the first block,
// the first column reports no keep at all, which shows that the 5 there comes from the block's
// attribute.
TEST(OverflowSplitting, ColumnsWithoutKeepsBelowAnotherRow)
{
    Job job = startJob(flowDocument("column-count='2'", blocks(3)));
    const std::vector<Area*> columns = columnsOf(job.pages()[0]);
    ASSERT_EQ(columns.size(), 2u);
    KvPtr<Area> span = job.formatter->getAreaTree()->createArea(KvName(KN_SpanReferenceArea), nullptr);
    columns[0]->getParentArea()->insertBefore(span.get(), columns[0]);
    for (Area* c : columns)
        c->setPosition(DRSide::BEFORE, KvLength(20.0f));
    EXPECT_EQ(MultiColumnReferenceArea::getKeepBetweenColumns(columns[0], nullptr), kKeepAuto);
    EXPECT_EQ(MultiColumnReferenceArea::getKeepAtColumnTop(columns[0], nullptr), kKeepAuto);
    // The second column gives the same strength here as with the keep in the document, since its
    // value does not depend on the first column's block.
    EXPECT_EQ(MultiColumnReferenceArea::getKeepBetweenColumns(columns[1], nullptr), kKeepUnbreakablePair);
}

// The columns of the first multi-column block container on the page.
std::vector<Area*> containerColumnsOf(Area* page)
{
    // Searches the tree until it meets a multi-column area. The test that uses it puts one
    // container on the page, so the order in which siblings are visited does not matter.
    std::vector<Area*> stack{page};
    while (!stack.empty()) {
        Area* a = stack.back();
        stack.pop_back();
        if (a->getAreaName() == KN_MultiColumnReferenceArea) {
            std::vector<Area*> out;
            for (Area* c = a->getFirstChildArea(); c; c = c->getNextSiblingArea())
                out.push_back(c);
            return out;
        }
        for (Area* c = a->getFirstChildArea(); c; c = c->getNextSiblingArea())
            stack.push_back(c);
    }
    // Reached when the page has no such container; the caller has to check for an empty list
    // before it uses an element.
    return {};
}

// All the content would fit the first column of the 250pt page, so an even distribution can only
// come from balancing and not from overflow.
TEST(ColumnBalancing, ContainerColumnsShareTheirContent)
{
    struct Case {
        const char* name;
        int columns;
        int blocks;
        int height;
        std::vector<int> perColumn;
        float containerHeight;
    };
    // Column heights follow from whole blocks. In the three-column case, two 10pt blocks fit into
    // 23.3pt, three into 31pt, and the last two remain for column 3.
    const Case cases[] = {
        // 100pt over two columns: the first is cut at 50pt.
        {"two columns, 100pt", 2, 4, 25, {2, 2}, 50.0f},
        // 70pt over three: a third (23.3pt) in column 1; column 2 aims at 50 / 2 + 6 = 31pt.
        {"three columns, 70pt", 3, 7, 10, {2, 3, 2}, 30.0f},
    };
    for (const Case& c : cases) {
        Job job = startJob(flowDocument("", "<fo:block-container column-count='" + std::to_string(c.columns) +
                                                "' column-gap='12pt'>" + blocks(c.blocks, c.height) +
                                                "</fo:block-container>"));
        EXPECT_TRUE(job.messages.empty()) << c.name;
        ASSERT_EQ(job.pages().size(), 1u) << c.name;
        const std::vector<Area*> columns = containerColumnsOf(job.pages()[0]);
        std::vector<int> counts;
        for (Area* column : columns)
            counts.push_back(blockCount(column));
        EXPECT_EQ(counts, c.perColumn) << c.name;
        // Needed before columns[0] is read, because the comparison of the counts above does not
        // stop the test.
        ASSERT_FALSE(columns.empty()) << c.name;
        // The container is as high as its tallest column: two blocks of 25pt make 50pt, and three
        // of 10pt make 30pt.
        EXPECT_NEAR(float(columns[0]->getParentArea()->getBPDimRange().getLength()), c.containerHeight, 0.01f) << c.name;
    }
}

// Adds a third column area behind a full row of two and checks which page number it reports before
// any page has been made for it.
TEST(ColumnAreas, PredictedPageOfAColumnAfterTheLastOfItsRow)
{
    struct Case {
        const char* name;
        int firstPage;
        KvNameEnum breakType;
        int predicted;
    };
    // The search starts at the page after the current one. From page 2 an even-page break passes
    // over 3 and predicts 4, while an odd-page break is content with 3.
    const Case cases[] = {
        {"auto", 1, KN_auto, 2},
        {"even-page after an odd page", 1, KN_even_page, 2},
        {"even-page after an even page", 2, KN_even_page, 4},
        {"odd-page after an even page", 2, KN_odd_page, 3},
    };
    for (const Case& c : cases) {
        Job job = startJob(flowDocument("column-count='2'", blocks(3),
                                        "initial-page-number='" + std::to_string(c.firstPage) + "'"));
        const std::vector<Area*> columns = columnsOf(job.pages()[0]);
        ASSERT_EQ(columns.size(), 2u) << c.name;
        AreaTree* tree = job.formatter->getAreaTree();
        KvPtr<Area> fragment = tree->createArea(KvName(KN_ColumnReferenceArea), nullptr);
        columns[0]->getParentArea()->appendChild(fragment.get());
        KvPtr<Area> flow = tree->createArea(KvName(KN_NormalFlowReferenceArea), nullptr);
        fragment->appendChild(flow.get());
        // The break type is set on the flow area inside the new column, and the page number is
        // then asked of the column, so the prediction has to look at its content.
        kvCast<FlowReferenceArea>(flow.get())->setContentBreakType(KvName(c.breakType));
        // Number 3 in a region of two columns is what marks the new area as one that belongs to a
        // later page.
        EXPECT_EQ(fragment->getColumnNumber(), 3) << c.name;
        EXPECT_EQ(fragment->getPageNumber(), c.predicted) << c.name;
        // The columns already on the page have to keep its real number, whatever break the added
        // one carries.
        EXPECT_EQ(columns[1]->getPageNumber(), c.firstPage) << c.name;
    }
}

// The font size is set on the page-sequence while the gap stands on the region in the page master,
// so the value expected for normal comes from the sequence that uses the master.
TEST(ColumnAreas, GapNormalIsTheFontSize)
{
    struct Case {
        const char* gap;
        float expected;
    };
    const Case cases[] = {{"normal", 14.0f}, {"20pt", 20.0f}};
    for (const Case& c : cases) {
        Job job = startJob(document(simpleMaster("A", "page-width='300pt' page-height='250pt'",
                                                 std::string("<fo:region-body column-count='2' column-gap='") + c.gap +
                                                     "'/>"),
                                    "<fo:page-sequence master-reference='A' font-size='14pt'><fo:flow "
                                    "flow-name='xsl-region-body'>" +
                                        blocks(3) + "</fo:flow></fo:page-sequence>"));
        const std::vector<Area*> columns = columnsOf(job.pages()[0]);
        ASSERT_EQ(columns.size(), 2u) << c.gap;
        Area* main = columns[0]->getParentArea();
        EXPECT_NEAR(float(main->getColumnGap()), c.expected, 0.01f) << c.gap;
        // The second column starts after one column and one gap: (300 - 14) / 2 + 14 = 157pt for
        // normal, and 140 + 20 = 160pt for the gap of 20pt.
        EXPECT_NEAR(float(columns[1]->getPosition(DRSide::START)), (300.0f - c.expected) / 2 + c.expected, 0.01f)
            << c.gap;
    }
}

} // namespace
