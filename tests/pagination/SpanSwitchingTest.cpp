// Span switching: a block spanning all columns ends the row of columns at its tallest column
// and opens a span row; the next block returns to columns; breaks move the new row on.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

std::string twoColumnDocument(const std::string& content, const std::string& sequenceAttributes = "")
{
    return document(simpleMaster("A", "page-width='300pt' page-height='250pt'",
                                 "<fo:region-body column-count='2' column-gap='12pt'/>"),
                    "<fo:page-sequence master-reference='A' " + sequenceAttributes +
                        "><fo:flow flow-name='xsl-region-body'>" + content + "</fo:flow></fo:page-sequence>");
}

std::string block(int height, const std::string& attributes = "")
{
    const std::string half = std::to_string(height / 2.0) + "pt";
    return "<fo:block padding-top='" + half + "' padding-bottom='" + half + "' " + attributes + "/>";
}

Area* mainOf(Area* page)
{
    for (Area* a = page; a; a = a->getFirstChildArea()) {
        if (a->getAreaName() == KN_MainReferenceArea)
            return a;
    }
    return nullptr;
}

TEST(SpanSwitching, ASpanningBlockEndsTheRowAtItsTallestColumn)
{
    Job job = startJob(twoColumnDocument(block(100) + block(100) + block(100) + block(20, "id='span' span='all'") +
                                         block(20, "id='after'")));
    EXPECT_TRUE(job.messages.empty());
    ASSERT_EQ(job.pages().size(), 1u);
    Area* main = mainOf(job.pages()[0]);
    ASSERT_TRUE(main);
    std::vector<Area*> rows;
    for (Area* c = main->getFirstChildArea(); c; c = c->getNextSiblingArea())
        rows.push_back(c);
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i]->getAreaName(), KN_ColumnReferenceArea) << i;
        EXPECT_NEAR(float(rows[i]->getBPDimRange().getLength()), 200.0f, 0.01f) << i;
    }
    EXPECT_EQ(rows[2]->getAreaName(), KN_SpanReferenceArea);
    EXPECT_NEAR(float(rows[2]->getPosition(DRSide::BEFORE)), 200.0f, 0.01f);
    EXPECT_NEAR(float(rows[2]->getIPDimRange().getLength()), 300.0f, 0.01f);
    EXPECT_NEAR(float(rows[2]->getBPDimRange().getLength()), 20.0f, 0.01f);
    EXPECT_TRUE(job.context()->findAreaById(KvName("span"))->isDescendantOf(rows[2]));
    EXPECT_EQ(rows[3]->getAreaName(), KN_ColumnReferenceArea);
    EXPECT_NEAR(float(rows[3]->getPosition(DRSide::BEFORE)), 220.0f, 0.01f);
    EXPECT_NEAR(float(rows[3]->getIPDimRange().getLength()), 144.0f, 0.01f);
    EXPECT_TRUE(job.context()->findAreaById(KvName("after"))->isDescendantOf(rows[3]));
}

TEST(SpanSwitching, ABlockLeadingToASpanSwitchesBeforeItStarts)
{
    Job job = startJob(twoColumnDocument("<fo:block id='outer'><fo:block span='all'>x</fo:block></fo:block>"));
    EXPECT_TRUE(job.messages.empty());
    Area* outer = job.context()->findAreaById(KvName("outer"));
    ASSERT_TRUE(outer);
    EXPECT_TRUE(outer->isFirst() && outer->isLast()) << "one area";
    EXPECT_TRUE(outer->getAncestorByName(KvName(KN_SpanReferenceArea)));
}

TEST(SpanSwitching, BreaksAtTheBoundary)
{
    // After "a" on page 2, an even-page break: a blank page 3, the span on page 4.
    Job job = startJob(twoColumnDocument("<fo:block>a</fo:block>" + block(20, "id='span' span='all' break-before='even-page'"),
                                         "initial-page-number='2'"));
    EXPECT_TRUE(job.messages.empty());
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2]->getPageNumber(), 4);
    Area* span = job.context()->findAreaById(KvName("span"));
    ASSERT_TRUE(span);
    EXPECT_TRUE(span->isDescendantOf(pages[2]));
    // The page's first row, widened to the whole width, holds it: no span row of its own.
    Area* row = kvCast<Area>(span->getAncestorByName(KvName(KN_ColumnReferenceArea)));
    ASSERT_TRUE(row);
    EXPECT_FALSE(kvCast<SpanReferenceArea>(row));
    EXPECT_NEAR(float(row->getIPDimRange().getLength()), 300.0f, 0.01f);
    EXPECT_NEAR(float(row->getPosition(DRSide::BEFORE)), 0.0f, 0.01f);
    EXPECT_EQ(row->getNextSiblingArea(), nullptr);

    // As first content, a page break makes no page.
    Job first = startJob(twoColumnDocument(block(20, "span='all' break-before='page'")));
    EXPECT_EQ(first.pages().size(), 1u);
}

TEST(SpanSwitching, ThePreviousBlocksBreakAfterCountsAtTheBoundary)
{
    // The break-after of the block before the span, or of its last block past white space, moves
    // the span to the next page of the asked parity: page 2, whole width, no blank page.
    const char* cases[] = {
        "<fo:block break-after='page'>a</fo:block> ",
        "<fo:block><fo:block>a</fo:block><fo:block break-after='page'>b</fo:block>\n </fo:block> ",
        "<fo:block break-after='even-page'>a</fo:block>",
    };
    for (const char* before : cases) {
        SCOPED_TRACE(before);
        Job job = startJob(twoColumnDocument(std::string(before) + "<fo:block id='span' span='all'>s</fo:block>"));
        EXPECT_TRUE(job.messages.empty());
        ASSERT_EQ(job.pages().size(), 2u);
        Area* span = job.context()->findAreaById(KvName("span"));
        ASSERT_TRUE(span);
        EXPECT_EQ(span->getAbsPageNumber(), 2);
        Area* row = kvCast<Area>(span->getAncestorByName(KvName(KN_ColumnReferenceArea)));
        ASSERT_TRUE(row);
        EXPECT_NEAR(float(row->getIPDimRange().getLength()), 300.0f, 0.01f);
    }
}

TEST(SpanSwitching, AMasterWithoutTheFlowsBodyEndsTheJobOnce)
{
    const std::string masters =
        simpleMaster("A", "page-width='300pt' page-height='250pt'", "<fo:region-body column-count='2'/>") +
        simpleMaster("B", "page-width='300pt' page-height='250pt'", "<fo:region-body region-name='other'/>") +
        "<fo:page-sequence-master master-name='AB'><fo:single-page-master-reference master-reference='A'/>"
        "<fo:repeatable-page-master-reference master-reference='B'/></fo:page-sequence-master>";
    Job job = startJob(document(masters, "<fo:page-sequence master-reference='AB'><fo:flow flow-name='xsl-region-body'>"
                                         "<fo:block>a</fo:block><fo:block span='all' break-before='page'>b</fo:block>"
                                         "</fo:flow></fo:page-sequence>"));
    int missing = 0;
    for (const std::string& m : job.messages)
        missing += m == "Missing region-body flow: master-name=\"B\".";
    EXPECT_EQ(missing, 1);
    EXPECT_TRUE(job.fatal);
}

TEST(SpanSwitching, AColumnKeptToTheSpanAboveTakesTheSpansLastLineAlong)
{
    // Ten 12pt lines span the page; the 160pt block after them does not fit in the 130pt left
    // and moves to page 2. Kept with the span, it takes the span's last line along.
    std::string lines;
    for (int i = 1; i <= 10; ++i)
        lines += "<fo:block id='l" + std::to_string(i) + "'>l</fo:block>";
    for (const char* keep : {"auto", "always"}) {
        SCOPED_TRACE(keep);
        Job job = startJob(twoColumnDocument("<fo:block span='all' font-family='DejaVu Sans Mono' font-size='10pt' "
                                             "line-height='12pt'>" + lines + "</fo:block>" +
                                             block(160, std::string("id='kept' keep-with-previous.within-page='") + keep + "'")));
        ASSERT_EQ(job.pages().size(), 2u);
        auto pageOf = [&](const char* id) {
            Area* a = job.context()->findAreaById(KvName(id));
            return a ? a->getAbsPageNumber() : 0;
        };
        const bool kept = std::string(keep) == "always";
        EXPECT_EQ(pageOf("l9"), 1);
        EXPECT_EQ(pageOf("l10"), kept ? 2 : 1);
        EXPECT_EQ(pageOf("kept"), 2);
        Area* last = job.context()->findAreaById(KvName("l10"));
        EXPECT_TRUE(last && last->getAncestorByName(KvName(KN_SpanReferenceArea)));
        // The kept column stands right under the span's line on page 2, with room for it.
        Area* column = kvCast<Area>(job.context()->findAreaById(KvName("kept"))->getAncestorByName(KvName(KN_ColumnReferenceArea)));
        ASSERT_TRUE(column);
        EXPECT_NEAR(float(column->getPosition(DRSide::BEFORE)), kept ? 12.0f : 0.0f, 0.01f);
        EXPECT_FALSE(getFlowReferenceArea(column)->isOverflowed());
    }
}

TEST(SpanSwitching, TheMainAreaGivesUpRoomUntilTheKeptColumnMovesOnWithTheSpansEnd)
{
    // Columns, a five-line span, then a 160pt block kept with it that does not fit under it:
    // the span's last line goes on to page 2 with the block, nothing before it is lost, and a
    // block that could never fit squeezes no main area (it moves on with the line all the same).
    std::string lines;
    for (int i = 1; i <= 5; ++i)
        lines += "<fo:block id='l" + std::to_string(i) + "'>l</fo:block>";
    const std::string span = "<fo:block span='all' font-family='DejaVu Sans Mono' font-size='10pt' line-height='12pt'>" +
                             lines + "</fo:block>";
    struct Case {
        int keptHeight;
        float firstMain;
    } cases[] = {{160, 170.0f}, {300, 250.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptHeight);
        Job job = startJob(twoColumnDocument(block(60, "id='c1'") + block(60, "id='c2'") + block(60, "id='c3'") + span +
                                             block(c.keptHeight, "id='kept' keep-with-previous.within-page='always'")));
        ASSERT_EQ(job.pages().size(), 2u);
        auto pageOf = [&](const char* id) {
            Area* a = job.context()->findAreaById(KvName(id));
            return a ? a->getAbsPageNumber() : 0;
        };
        for (const char* id : {"c1", "c2", "c3", "l1", "l4"})
            EXPECT_EQ(pageOf(id), 1) << id;
        EXPECT_EQ(pageOf("l5"), 2);
        EXPECT_EQ(pageOf("kept"), 2);
        EXPECT_NEAR(float(mainOf(job.pages()[0])->getBPDimRange().getLength()), c.firstMain, 0.01f);
        EXPECT_NEAR(float(mainOf(job.pages()[1])->getBPDimRange().getLength()), 250.0f, 0.01f);
        // The kept column stands under the span's line, not where page 1 had it.
        Area* column = kvCast<Area>(job.context()->findAreaById(KvName("kept"))->getAncestorByName(KvName(KN_ColumnReferenceArea)));
        ASSERT_TRUE(column);
        EXPECT_NEAR(float(column->getPosition(DRSide::BEFORE)), 12.0f, 0.01f);
        EXPECT_NEAR(float(column->getBPDimRange().getLength()), 238.0f, 0.01f);
    }
}

} // namespace
