// Revision bars drawn beside hand-built 12 pt lines that carry change marks: one bar per
// class and stretch, its side by placement, its insets from the region viewport.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"
#include "common/KvValue.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// The flow of one column of a page region body.
class InColumn : public NormalFlowReferenceArea {
public:
    InColumn(KvDocument* owner, int32_t column, int32_t columns, int32_t page)
        : NormalFlowReferenceArea(owner, nullptr), m_column(column), m_columns(columns), m_page(page)
    {
    }
    // These overrides hand back the numbers given at construction, so a test can stand in column 2
    // of 2 or on page 3 without building the other columns or pages.
    int32_t getColumnNumber() const override { return m_column; }
    int32_t getColumnCount() const override { return m_columns; }
    int32_t getPageNumber() const override { return m_page; }

private:
    int32_t m_column, m_columns, m_page;
};

// Nests region viewport, region, column and flow in that order. A test adds blocks to the flow and
// then calls bars(), which does the drawing, so marks and padding must be set before that call.
struct Page : BlockAreas {
    explicit Page(int32_t column = 1, int32_t columns = 1, int32_t page = 1)
    {
        viewport = add(nullptr, KN_RegionViewportArea);
        Area* region = add(viewport, KN_RegionReferenceArea);
        this->column = add(region, KN_ColumnReferenceArea);
        this->column->setBPDimRange(DRLengthRange(KvLength(200.0f)));
        // The flow is made by hand because it has to be an InColumn. The local pointer goes away
        // when the constructor ends, so the raw flow member relies on the column keeping its
        // child.
        KvPtr<InColumn> made(new InColumn(tree.get(), column, columns, page));
        this->column->appendChild(made.get());
        flow = made.get();
        flow->setBPDimRange(DRLengthRange(KvLength(200.0f)));
        // Placement collects nothing from a flow without this flag, so marks alone would draw no
        // bar.
        flow->setRevisionBarFlag(true);
    }
    // The record an fo:change-bar-begin leaves on the content after it.
    KvValue changeBar(KvNameEnum cls, KvNameEnum placement = KN_start)
    {
        KvValue bar = KvValue::makeCompound();
        bar.setNamedItem(KvName(KN_change_bar_class), KvValue(KvName(cls)));
        bar.setNamedItem(KvName(KN_change_bar_style), KvValue(KvName(KN_solid)));
        bar.setNamedItem(KvName(KN_change_bar_width), KvValue(KvLength(1.0f)));
        bar.setNamedItem(KvName(KN_change_bar_placement), KvValue(KvName(placement)));
        // The expected insets come from this offset: a bar 6 pt outside the content has position
        // -6.
        bar.setNamedItem(KvName(KN_change_bar_offset), KvValue(KvLength(6.0f)));
        bar.setNamedItem(KvName(KN_id), KvValue(static_cast<KvRCObject*>(fo(KN_change_bar_begin))));
        return bar;
    }
    // A block of count lines from offset at, each holding a text marked with bar (none when
    // bar is null).
    Area* block(float at, int32_t count, const KvValue& bar = KvValue())
    {
        // Line offsets are counted from the same origin as the block's, not from the block's top:
        // a block at 24 has its lines at 24 and 36.
        Area* b = place(add(flow, KN_BlockArea), at, kLineHeight * count);
        for (int32_t i = 0; i < count; ++i) {
            Area* text = add(line(b, at + kLineHeight * i), KN_TextArea);
            // The mark sits on the text, not on its line or block, so placement has to look down
            // through the lines to find it.
            if (!bar.isNull())
                text->setTrait(FPName(KN_change_bar), bar);
        }
        return b;
    }
    std::vector<Area*> bars()
    {
        // Bars become children of the column, beside the flow rather than in it, so they must be
        // placed first and then looked for among the column's children.
        flow->placeRevisionBars();
        std::vector<Area*> found;
        for (Area* a = column->getFirstChildArea(); a; a = a->getNextSiblingArea())
            if (a->getAreaName() == KN_RevisionbarArea)
                found.push_back(a);
        return found;
    }

    Area* viewport = nullptr;
    Area* column = nullptr;
    FlowReferenceArea* flow = nullptr;
};

// The result is null for a side without a border, which is how the tests tell which side a bar was
// drawn on.
KvName borderStyle(const Area* bar, KvNameEnum side)
{
    return bar->getTrait(FPName(side)).getNameValue();
}

TEST(RevisionBars, ABarSpansTheMarkedLinesBesideTheContent)
{
    Page page;
    page.block(0, 3, page.changeBar(KN_a));
    const std::vector<Area*> bars = page.bars();
    ASSERT_EQ(bars.size(), 1u);
    const Area* bar = bars[0];
    EXPECT_FLOAT_EQ(bar->getPosition(DRSide::BEFORE), 0);
    expectRange(bar->storedBPDimRange(), 36, 36, 36, 36);
    EXPECT_FLOAT_EQ(bar->getPosition(DRSide::START), -6);
    // Both insets follow the offset, although only the start side gets a border.
    EXPECT_FLOAT_EQ(bar->getPosition(DRSide::END), -6);
    EXPECT_EQ(borderStyle(bar, KN_border_start_style), KvName(KN_solid));
    EXPECT_FLOAT_EQ(bar->getBorderWidth(DRSide::START), 1);
    EXPECT_TRUE(borderStyle(bar, KN_border_end_style).isNull());
    // The saved tree carries the bar's border.
    EXPECT_EQ(bar->getAttribute(KvName(KN_border_start_style)).getNameValue(), KvName(KN_solid));
}

TEST(RevisionBars, OneBarPerClassCoversEverythingOfThatClass)
{
    Page two;
    two.block(0, 1, two.changeBar(KN_a));
    two.block(12, 1);
    // Class b covers 24 to 48 and class a covers 0 to 12; the unmarked line between them belongs
    // to neither.
    two.block(24, 2, two.changeBar(KN_b));
    EXPECT_EQ(two.bars().size(), 2u);

    // Two pairs of one class draw one bar, over the unmarked lines between them too.
    Page one;
    one.block(0, 2, one.changeBar(KN_a));
    one.block(24, 1);
    one.block(36, 1, one.changeBar(KN_a));
    const std::vector<Area*> bars = one.bars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0]->getPosition(DRSide::BEFORE), 0);
    // The marked stretches are 0 to 24 and 36 to 48, so the single bar runs from 0 to 48 and takes
    // in the unmarked 24 to 36.
    EXPECT_FLOAT_EQ(bars[0]->getBPDim(), 48);
}

TEST(RevisionBars, PlacementChoosesTheSide)
{
    struct Case {
        KvNameEnum placement;
        int32_t column, columns, page;
        bool start, end;
    };
    // With alternate, column 1 of 2 takes the start side and column 2 the end side. Inside depends
    // on the page: end on page 2, start on page 3, and outside on page 3 is the opposite of
    // inside.
    const Case cases[] = {
        {KN_alternate, 1, 2, 1, true, false},
        {KN_alternate, 2, 2, 1, false, true},
        {KN_end, 1, 1, 1, false, true},
        {KN_both, 1, 1, 1, true, true},
        {KN_inside, 1, 1, 2, false, true},
        {KN_inside, 1, 1, 3, true, false},
        {KN_outside, 1, 1, 3, false, true},
    };
    for (const Case& k : cases) {
        Page page(k.column, k.columns, k.page);
        page.block(0, 1, page.changeBar(KN_a, k.placement));
        const std::vector<Area*> bars = page.bars();
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(!borderStyle(bars[0], KN_border_start_style).isNull(), k.start) << k.placement << " " << k.column;
        EXPECT_EQ(!borderStyle(bars[0], KN_border_end_style).isNull(), k.end) << k.placement << " " << k.column;
    }
}

TEST(RevisionBars, TheFirstColumnReachesOverTheRegionPadding)
{
    for (int32_t column : {1, 2}) {
        Page page(column, 2);
        page.viewport->setTrait(FPName(KN_padding_start), KvValue(KvLength(4.0f)));
        page.viewport->setNodeFlag(Area::kPadding, true);
        page.block(0, 1, page.changeBar(KN_a));
        const std::vector<Area*> bars = page.bars();
        ASSERT_EQ(bars.size(), 1u);
        // Column 1 adds the viewport's 4 pt padding to the 6 pt offset, giving -10; column 2 does
        // not touch that edge and keeps -6.
        EXPECT_FLOAT_EQ(bars[0]->getPosition(DRSide::START), column == 1 ? -10 : -6) << column;
    }
}

TEST(RevisionBars, AFlowWithNothingMarkedLosesItsFlag)
{
    Page page;
    page.block(0, 2);
    EXPECT_TRUE(page.bars().empty());
    // Placement itself clears the flag once it finds no marks, so the marked block added next is
    // not seen.
    EXPECT_FALSE(page.flow->hasRevisionBar());
    // Without the flag nothing is collected at all.
    page.block(24, 1, page.changeBar(KN_a));
    EXPECT_TRUE(page.bars().empty());
}

TEST(RevisionBars, AnAreasOwnBarCoversTheAreaAndTheLinesInIt)
{
    Page page;
    Area* block = page.block(0, 2);
    // The bar comes from the block's own style and width traits; its two lines carry no change
    // mark, yet the bar spans both, 2 x 12 = 24 pt.
    block->setTrait(FPName(KN_revision_bar_style), KvValue(KvName(KN_dashed)));
    block->setTrait(FPName(KN_revision_bar_width), KvValue(KvLength(2.0f)));
    const std::vector<Area*> bars = page.bars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0]->getBPDim(), 24);
    EXPECT_EQ(borderStyle(bars[0], KN_border_start_style), KvName(KN_dashed));
}

// A table being filled reserves its footer's room in front of its body; the bars are drawn
// where the rows end up, and the rows stand as they stood afterwards.
TEST(RevisionBars, ATableBeingFilledCountsItsFooterAfterItsBody)
{
    Page page;
    Area* table = BlockAreas::place(page.add(page.flow, KN_TableArea), 0, 24);
    auto row = [&](KvNameEnum group, float at) {
        auto* r = kvCast<TableRowArea>(BlockAreas::place(page.add(table, KN_TableRowArea), at, kLineHeight));
        r->setRowGroupType(KvName(group));
        return r;
    };
    // The footer is added before the body, so it is the table's first child and takes the first 12
    // pt when the row groups are laid out.
    TableRowArea* footer = row(KN_table_footer, 0);
    TableRowArea* body = row(KN_table_body, 0);
    Area* cell = BlockAreas::place(page.add(body, KN_TableCellArea), 0, kLineHeight);
    page.add(page.line(cell, 0), KN_TextArea)->setTrait(FPName(KN_change_bar), page.changeBar(KN_a));
    kvCast<TableArea>(table)->layoutRowGroups(/*full=*/false, /*skipHeaderFooter=*/false);
    // Makes sure the body really stands below the footer at 12; otherwise a bar at 0 would prove
    // nothing.
    ASSERT_FLOAT_EQ(body->getPosition(DRSide::BEFORE), kLineHeight);

    const std::vector<Area*> bars = page.bars();
    ASSERT_EQ(bars.size(), 1u);
    // With the footer counted after it, the body starts at 0, and so does the bar, although the
    // row stands at 12 when placement is called.
    EXPECT_FLOAT_EQ(bars[0]->getPosition(DRSide::BEFORE), 0);
    // Child order and row offset must both come back, since filling the table goes on from them.
    EXPECT_EQ(table->getFirstChildArea(), footer);
    EXPECT_FLOAT_EQ(body->getPosition(DRSide::BEFORE), kLineHeight);
}

} // namespace
