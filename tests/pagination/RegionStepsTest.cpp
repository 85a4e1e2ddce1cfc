// Region steps: note reference areas continued beside the first one (found, folded back) and
// the ids of a column's trailing areas moved to a new area.
#include <gtest/gtest.h>

#include <vector>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Looks at direct children only and keeps their sibling order, so two results can be compared as
// whole vectors. A null notes area gives an empty vector, and the pointers are borrowed from the
// area tree, not owned.
std::vector<Area*> footnotesOf(const Area* notes)
{
    std::vector<Area*> out;
    for (Area* c = notes ? notes->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (kvCast<FootnoteArea>(c))
            out.push_back(c);
    }
    return out;
}

// Builds a continued notes area by hand from a formatted page, then merges it back. The same
// query, hasContinuedNoteArea, is asked before the split, after it and after the merge, so its
// answer must go false, true, false.
TEST(NoteReferenceAreas, MergingKeepsCitedFootnotesInOrderAndDropsTheOthers)
{
    // Three notes in one block give a first, a middle and a last one. Dropping the middle one
    // later shows that the merge keeps the order of those around it.
    std::string notes;
    for (int i = 1; i <= 3; ++i)
        notes += "<fo:footnote><fo:inline>" + std::to_string(i) + "</fo:inline><fo:footnote-body><fo:block>n" +
                 std::to_string(i) + "</fo:block></fo:footnote-body></fo:footnote>";
    // With the footnote position set to column, the notes area sits inside the column itself. The
    // cast of its parent below depends on that, and so do the steps that start from the flow area
    // of the same column.
    Job job = startJob(document(simpleMaster("A", "page-width='300pt' page-height='250pt'",
                                             "<fo:region-body column-count='2' qvr:footnote-position='column' "
                                             "xmlns:qvr='urn:x-droengine:fo-extensions'/>"),
                                "<fo:page-sequence master-reference='A'><fo:flow flow-name='xsl-region-body' "
                                "font-family='DejaVu Sans Mono' font-size='10pt' line-height='12pt'><fo:block>a" +
                                    notes + "</fo:block></fo:flow></fo:page-sequence>"));
    ASSERT_EQ(job.pages().size(), 1u);
    Area* notesArea = firstDescendantNamed(job.pages()[0], KN_FootnoteReferenceArea);
    ASSERT_TRUE(notesArea);
    Area* column = notesArea->getParentArea();
    ASSERT_TRUE(kvCast<ColumnReferenceArea>(column));
    Area* flow = firstDescendantNamed(column, KN_NormalFlowReferenceArea);
    // Taken before the split, so it records the original order 1, 2, 3 that the merged result is
    // measured against.
    std::vector<Area*> before = footnotesOf(notesArea);
    ASSERT_EQ(before.size(), 3u);
    FOPageSequence* seq = job.sequence();
    EXPECT_FALSE(seq->hasContinuedNoteArea(flow));

    // The last two wait in a continuation beside the first; the second has lost its citation.
    KvPtr<Area> cont = notesArea->splitArea(nullptr);
    // The new area becomes a child of the same column, which the next check confirms. Holding it
    // in a KvPtr keeps it readable after the merge has taken it out of the column.
    ASSERT_TRUE(cont);
    ASSERT_EQ(cont->getParentArea(), column);
    cont->appendChild(before[1]);
    cont->appendChild(before[2]);
    // Without an anchor the second footnote has no citation left, and that is what makes the merge
    // leave it out. The third keeps its anchor and must come back.
    static_cast<FootnoteArea*>(before[1])->setAnchor(nullptr);
    EXPECT_TRUE(seq->hasContinuedNoteArea(flow));

    seq->mergeFootnoteReferenceAreas(flow);
    // From {1} in the first area and {2, 3} in the continuation the result is {1, 3}: the cited
    // note goes back behind the first, the uncited one goes nowhere.
    EXPECT_EQ(footnotesOf(notesArea), (std::vector<Area*>{before[0], before[2]}));
    EXPECT_EQ(cont->getParentArea(), nullptr);
    // Taking the continuation out of the column is not enough. The first area must also stop
    // pointing to it as its next part, or a later search would still find a continued area.
    EXPECT_EQ(notesArea->getNextContinued(), nullptr);
    EXPECT_FALSE(seq->hasContinuedNoteArea(flow));

    // A flow area without column or notes, a row outside a main area: nothing happens.
    seq->mergeFootnoteReferenceAreas(nullptr);
    EXPECT_FALSE(seq->hasContinuedNoteArea(nullptr));
    // Both queries answer false for a null flow area, so callers can tell "nothing to do" from the
    // return value alone.
    EXPECT_FALSE(seq->moveContinuedNoteAreas(nullptr, flow));
    Area* main = column->getParentArea();
    // Read before the two shrink calls and compared exactly afterwards, because neither null nor
    // this flow area may change the length at all.
    const float mainLength = float(main->getBPDimRange().getLength());
    seq->shrinkMainReferenceArea(nullptr);
    seq->shrinkMainReferenceArea(flow);
    EXPECT_EQ(float(main->getBPDimRange().getLength()), mainLength);
    // startJob collected the errors of the formatting run. The direct calls above may have queued
    // more since then, so the queue is emptied once more before the list is checked.
    job.takeErrors();
    EXPECT_TRUE(job.messages.empty());
}

// An id is looked up through the context, so moving it means that the lookup answers with the new
// area. The content areas themselves are not inspected here.
TEST(RegionSteps, TrailingIdsOfAColumnMoveToTheNewArea)
{
    // The block "outer" is the last child of the flow and "inner" the last child of "outer", so
    // both lie on the path of last children. The block "first" has a sibling after it and is off
    // that path.
    Job job = startJob(document(simpleMaster("A", "page-width='300pt' page-height='250pt'"),
                                "<fo:page-sequence master-reference='A'><fo:flow flow-name='xsl-region-body'>"
                                "<fo:block id='first'>a</fo:block><fo:block id='outer'>b<fo:block id='inner'>c</fo:block>"
                                "</fo:block></fo:flow></fo:page-sequence>"));
    ASSERT_EQ(job.pages().size(), 1u);
    Area* flow = firstDescendantNamed(job.pages()[0], KN_NormalFlowReferenceArea);
    ASSERT_TRUE(flow);
    // A clone of the column serves as the receiving area. The test holds it itself and does not
    // insert it into the page.
    KvPtr<Area> blank = flow->getParentArea()->clone(false);
    // The receiving area comes first, the column that gives up its ids second.
    job.sequence()->transferTrailingIds(blank.get(), flow->getParentArea());
    // The areas along the column's last children move; the first block stays.
    EXPECT_EQ(job.context()->findAreaById(KvName("outer")), blank.get());
    EXPECT_EQ(job.context()->findAreaById(KvName("inner")), blank.get());
    EXPECT_NE(job.context()->findAreaById(KvName("first")), blank.get());
    // The receiver is flagged as holding a registered id, besides being the answer of the lookups.
    EXPECT_TRUE(blank->hasNodeFlag(Area::kIdRegistered));
}

TEST(RegionSteps, AFlowNoRegionOfTheFirstPageTakesGetsAPageOfItsOwn)
{
    // Page 1 comes from A, later pages from B, whose body takes the flow "other". When A holds
    // a region for "other" too, that flow is placed on page 1 and no page is added for it.
    const std::string size = "page-width='300pt' page-height='250pt'";
    // Both variants use the same two flows and masters. They differ only in whether master A has a
    // region named "other".
    for (const bool firstTakesIt : {false, true}) {
        SCOPED_TRACE(firstTakesIt);
        const std::string firstRegions =
            firstTakesIt ? "<fo:region-body/><fo:region-before extent='20pt' region-name='other'/>" : "<fo:region-body/>";
        // Master A serves the first page and B the rest. B has no region for the first flow, so a
        // second page can come only from the flow "other".
        Job job = startJob(document(
            simpleMaster("A", size, firstRegions) + simpleMaster("B", size, "<fo:region-body region-name='other'/>") +
                "<fo:page-sequence-master master-name='S'><fo:repeatable-page-master-alternatives>"
                "<fo:conditional-page-master-reference master-reference='A' page-position='first'/>"
                "<fo:conditional-page-master-reference master-reference='B' page-position='rest'/>"
                "</fo:repeatable-page-master-alternatives></fo:page-sequence-master>",
            "<fo:page-sequence master-reference='S'><fo:flow flow-name='xsl-region-body'><fo:block id='a'>a</fo:block>"
            "</fo:flow><fo:flow flow-name='other'><fo:block id='o'>o</fo:block></fo:flow></fo:page-sequence>"));
        EXPECT_TRUE(job.messages.empty());
        // The page count separates the cases: one page when A's region-before takes "other", two
        // when that flow has to wait for a page made from B.
        ASSERT_EQ(job.pages().size(), firstTakesIt ? 1u : 2u);
        Area* a = job.context()->findAreaById(KvName("a"));
        Area* o = job.context()->findAreaById(KvName("o"));
        ASSERT_TRUE(a && o);
        EXPECT_EQ(a->getAbsPageNumber(), 1);
        // The absolute page number shows where the second flow landed: on page 1 beside the first
        // flow, or on page 2 by itself.
        EXPECT_EQ(o->getAbsPageNumber(), firstTakesIt ? 1 : 2);
    }
}

} // namespace
