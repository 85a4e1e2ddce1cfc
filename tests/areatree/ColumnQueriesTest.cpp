// Where an area sits in its columns and ancestors.
#include <gtest/gtest.h>

#include <limits>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "fotree/FOTree.h"

namespace DroEngine {
namespace {

// Builds small area trees by hand and checks what an area reports about its surroundings: its
// column, its leading or trailing place in an ancestor, whether it may be broken, and the last
// unfinished area below it. Each test creates its own Areas, hangs areas together from the top
// down, sets attributes or flags, and only then asks. The struct keeps a KvPtr to what add
// creates, so the raw pointers it hands out can be used until the struct goes out of scope.
struct Areas {
    KvPtr<AreaTree> tree{new AreaTree()};
    std::vector<KvPtr<Area>> kept;

    Area* add(Area* parent, KvNameEnum kind)
    {
        KvPtr<Area> area = tree->createArea(KvName(kind), nullptr);
        if (parent)
            parent->appendChild(area.get());
        // A detached area has no parent to hold it, so this copy is what outlives the local KvPtr
        // when the raw pointer is returned.
        kept.push_back(area);
        return area.get();
    }
    // A detached column area numbered n of count.
    Area* column(int32_t n, int32_t count)
    {
        Area* c = add(nullptr, KN_ColumnReferenceArea);
        c->setAttribute(KvName(KN_column), KvValue(n));
        c->setAttribute(KvName(KN_column_count), KvValue(count));
        return c;
    }
};

TEST(ColumnQueries, DetachedTopAreasCarryTheirColumn)
{
    Areas a;
    Area* top = a.add(nullptr, KN_BlockArea);
    top->setAttribute(KvName(KN_column), KvValue(2));
    // The count is stored as text and the number as an integer, so the query has to convert "3" to
    // 3.
    top->setAttribute(KvName(KN_column_count), KvValue(UnicodeString(u"3")));
    EXPECT_EQ(top->getColumnNumber(), 2);
    EXPECT_EQ(top->getColumnCount(), 3);
    // Once the block has a parent, its own column attribute no longer counts: the value 2 is set
    // but the answer is 0, as no ancestor is a column.
    Area* attached = a.add(a.add(nullptr, KN_PageViewportArea), KN_BlockArea);
    attached->setAttribute(KvName(KN_column), KvValue(2));
    EXPECT_EQ(attached->getColumnNumber(), 0);
    EXPECT_FALSE(attached->isLastColumn());
    EXPECT_FALSE(attached->isLastPageColumn());
}

TEST(ColumnQueries, FirstLastAndLastPageColumn)
{
    Areas a;
    for (int32_t n : {1, 2, 3}) {
        // The block carries no column attributes itself; the number is found two levels up, past
        // the flow, on the column area.
        Area* block = a.add(a.add(a.column(n, 3), KN_NormalFlowReferenceArea), KN_BlockArea);
        EXPECT_EQ(block->getColumnNumber(), n);
        EXPECT_EQ(block->isFirstColumn(), n == 1);
        EXPECT_EQ(block->isLastColumn(), n == 3);
        EXPECT_EQ(block->isLastPageColumn(), n == 3);
    }
    // A span covers every column.
    Area* spanned = a.add(a.add(a.add(nullptr, KN_SpanReferenceArea), KN_NormalFlowReferenceArea), KN_BlockArea);
    EXPECT_TRUE(spanned->isLastColumn());
    // A column of an outer column that is not the page's last is not the page's last.
    Area* outer = a.column(1, 2);
    // The inner column has no number of its own, so the answer depends on the outer one, which is
    // 1 of 2.
    Area* inner = a.add(a.add(outer, KN_BlockArea), KN_ColumnReferenceArea);
    EXPECT_FALSE(a.add(inner, KN_BlockArea)->isLastPageColumn());
}

TEST(AreaQueries, LeadingWhenOnlyOtherAreasPrecede)
{
    Areas a;
    Area* flow = a.add(nullptr, KN_NormalFlowReferenceArea);
    a.add(flow, KN_RevisionbarArea);
    Area* outer = a.add(flow, KN_BlockArea);
    Area* inner = a.add(outer, KN_BlockArea);
    EXPECT_TRUE(outer->isLeadingIn(flow));
    // Leading is judged at each level up to the flow: inner is first in outer, and only the
    // revision bar stands before outer.
    EXPECT_TRUE(inner->isLeadingIn(flow));
    Area* second = a.add(outer, KN_BlockArea);
    EXPECT_FALSE(second->isLeadingIn(flow));
    EXPECT_TRUE(second->isTrailingIn(flow));
    EXPECT_FALSE(inner->isLeadingIn(a.add(nullptr, KN_BlockArea))) << "not an ancestor";
}

TEST(AreaQueries, UnbreakableFlagOfAncestors)
{
    Areas a;
    Area* flow = a.add(nullptr, KN_NormalFlowReferenceArea);
    Area* block = a.add(flow, KN_BlockArea);
    Area* line = a.add(block, KN_LineArea);
    Area* inl = a.add(line, KN_InlineArea);
    Area* text = a.add(inl, KN_TextArea);
    Area* plain = a.add(line, KN_TextArea);
    EXPECT_FALSE(text->isUnbreakable());
    // The flag is set on the inline only, yet the text below it answers true.
    inl->setNodeFlag(Area::kUnbreakable, true);
    EXPECT_TRUE(text->isUnbreakable());
    block->setNodeFlag(Area::kUnbreakable, true);
    EXPECT_FALSE(plain->isUnbreakable()) << "the line's block does not reach into the line";
    EXPECT_FALSE(line->isUnbreakable());
    Area* child = a.add(block, KN_BlockArea);
    EXPECT_TRUE(child->isUnbreakable());
    EXPECT_FALSE(a.add(flow, KN_BlockArea)->isUnbreakable());
    EXPECT_TRUE(a.add(nullptr, KN_BlockArea)->isUnbreakable()) << "detached";
}

TEST(AreaQueries, CellSpanningRowsBreaksWithItsFirstRow)
{
    Areas a;
    KvPtr<FOTree> foTree(new FOTree());
    // A span of 1 ends in row 1, so the row's flag reaches the cell and its content; a span of 2
    // runs on into row 2, so the flag is not applied.
    for (int32_t span : {1, 2}) {
        KvPtr<FObject> rowFO = foTree->createFO(getFONamespaceUri(), KvName(KN_table_row));
        KvPtr<FObject> cellFO = foTree->createFO(getFONamespaceUri(), KvName(KN_table_cell));
        ASSERT_TRUE(kvCast<FOTableRow>(rowFO.get()));
        kvCast<FOTableRow>(rowFO.get())->setTableRowNumber(1);
        auto* cell = kvCast<FOTableCell>(cellFO.get());
        ASSERT_TRUE(cell);
        cell->setTableRowNumber(1);
        cell->setNumberRowsSpanned(span);
        KvPtr<Area> row = a.tree->createArea(KvName(KN_TableRowArea), rowFO.get());
        KvPtr<Area> cellArea = a.tree->createArea(KvName(KN_TableCellArea), cellFO.get());
        // The row is put under a block in a flow because a detached block answers true without any
        // flag, which could mask the false expected for a span of 2.
        a.add(a.add(nullptr, KN_NormalFlowReferenceArea), KN_BlockArea)->appendChild(row.get());
        row->appendChild(cellArea.get());
        row->setNodeFlag(Area::kUnbreakable, true);
        EXPECT_EQ(cellArea->isUnbreakable(), span == 1) << span;
        EXPECT_EQ(a.add(cellArea.get(), KN_BlockArea)->isUnbreakable(), span == 1) << span;
    }
}

TEST(AreaQueries, LastUnfinishedNormalArea)
{
    Areas a;
    Area* flow = a.add(nullptr, KN_NormalFlowReferenceArea);
    a.add(flow, KN_BlockArea);
    Area* open = a.add(flow, KN_BlockArea);
    Area* line = a.add(open, KN_LineArea);
    // New areas count as finished, so there is nothing to find until setFinished(false) is called.
    EXPECT_EQ(flow->getLastUnfinishedNormalArea(), nullptr);
    open->setFinished(false);
    EXPECT_EQ(flow->getLastUnfinishedNormalArea(), open);
    line->setFinished(false);
    // Both open and line are unfinished now, and the deeper one is returned.
    EXPECT_EQ(flow->getLastUnfinishedNormalArea(), line);
    EXPECT_EQ(open->getLastUnfinishedNormalArea(), line);
    // This stays false even with two unfinished descendants, so it cannot stand in for the search
    // above.
    EXPECT_FALSE(flow->hasUnfinishedAreas());
}

} // namespace
} // namespace DroEngine
