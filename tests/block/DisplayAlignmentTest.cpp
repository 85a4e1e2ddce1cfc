// Display alignment of the content of a flow area of a given height: flexible spaces spread
// the difference, display-align after and center shift the whole content.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "Formatter.h"
#include "block/support/BlockAreas.h"
#include "common/KvValue.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "support/PagePull.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// A flow as block layout fills it: each block and line begun, placed and finished in turn.
struct Flow : BlockAreas {
    explicit Flow(float height, KvNameEnum align = KN_auto)
    {
        flow->setBPDimRange(DRLengthRange(KvLength(height)));
        flow->setTrait(FPName(KN_display_align), KvValue(KvName(align)));
    }
    // A block of one 12 pt line; space is its space-before.
    Area* block(const DRLengthRange& space = DRLengthRange(KvLength(0.0f)), KvNameEnum kind = KN_BlockArea,
                Area* parent = nullptr)
    {
        Area* b = add(parent ? parent : flow, kind);
        kvCast<NormalArea>(b)->setSpaces(DRSpace(space, 0), DRSpace());
        b->begin();
        Area* l = add(b, KN_LineArea);
        l->setBPDimRange(DRLengthRange(KvLength(kLineHeight)));
        l->begin();
        flow->stackFinishedChild(l);
        l->setFinished(true);
        b->finish();
        return b;
    }
    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(add(nullptr, KN_FlowReferenceArea));
};

float offsetOf(const Area* area)
{
    return kvCast<NormalArea>(area)->getOffset().getLength();
}

const DRLengthRange kFlexible(KvLength(0.0f), KvLength(10.0f), KvLength(40.0f));

TEST(DisplayAlignment, FlexibleSpacesTakeUpTheDifferenceWithinTheirRoom)
{
    // Content 34 pt, at least 24 and at most 64.
    struct Case {
        float height;
        float secondBlock; // its content start
        float amount;
    };
    const Case cases[] = {
        {60, 48, 60}, // stretched by (60 - 34) / 30
        {90, 52, 64}, // stretched to the maximum and no further
        {100, 22, 34}, // more than twice the room: nothing stretches
        {30, 18, 30}, // shrunk to 6 pt
        {20, 12, 24}, // shrunk to 0; the content overflows
        {34, 22, 34},
    };
    for (const Case& k : cases) {
        Flow f(k.height);
        f.block();
        Area* second = f.block(kFlexible);
        f.flow->finish();
        EXPECT_FLOAT_EQ(offsetOf(second), k.secondBlock) << k.height;
        EXPECT_FLOAT_EQ(f.flow->getRunningContentAmount().getLength(), k.amount) << k.height;
        EXPECT_FLOAT_EQ(f.flow->getContentAlignOffset(), 0) << k.height;
    }
}

TEST(DisplayAlignment, AfterAndCenterShiftTheContentWithoutStretching)
{
    struct Case {
        KvNameEnum align;
        float offset;
    };
    for (const Case& k : {Case{KN_after, 88}, Case{KN_center, 44}, Case{KN_before, 0}}) {
        Flow f(100, k.align);
        Area* only = f.block(kFlexible);
        f.flow->finish();
        EXPECT_FLOAT_EQ(f.flow->getContentAlignOffset(), k.offset) << k.align;
        EXPECT_FLOAT_EQ(offsetOf(only), 0) << k.align;
        // Positions of the content include the shift.
        EXPECT_FLOAT_EQ(only->getPosition(DRSide::BEFORE), k.offset) << k.align;
    }
    // Content that fills the area exactly still gets its offset: none.
    Flow full(12, KN_after);
    full.block();
    full.flow->finish();
    EXPECT_FLOAT_EQ(full.flow->getContentAlignOffset(), 0);
}

TEST(DisplayAlignment, AnAreaWithoutAHeightIsLeftAlone)
{
    Flow f(0, KN_after);
    f.flow->setBPDimRange(DRLengthRange(KvLength::autoLength()));
    Area* second = (f.block(), f.block(kFlexible));
    f.flow->finish();
    EXPECT_FLOAT_EQ(f.flow->getContentAlignOffset(), 0);
    EXPECT_FLOAT_EQ(offsetOf(second), 22);
}

TEST(DisplayAlignment, RefinishingStartsAgainFromTheOptima)
{
    Flow f(60);
    f.block();
    Area* second = f.block(kFlexible);
    f.flow->finish();
    ASSERT_FLOAT_EQ(offsetOf(second), 48);
    // The area shrinks: the space goes back to 10 before it is shrunk to 6.
    f.flow->setBPDimRange(DRLengthRange(KvLength(30.0f)));
    f.flow->refinish();
    EXPECT_FLOAT_EQ(offsetOf(second), 18);
    EXPECT_FLOAT_EQ(f.flow->getRunningContentAmount().getLength(), 30);
}

TEST(DisplayAlignment, AListBodyStaysLevelWithItsLabel)
{
    Flow f(60);
    f.block();
    Area* item = f.add(f.flow, KN_ListItemArea);
    kvCast<NormalArea>(item)->setSpaces(DRSpace(kFlexible, 0), DRSpace());
    item->begin();
    Area* label = f.block(DRLengthRange(KvLength(0.0f)), KN_ListItemLabelArea, item);
    Area* body = f.block(DRLengthRange(KvLength(0.0f)), KN_ListItemBodyArea, item);
    item->finish();
    f.flow->finish();
    EXPECT_FLOAT_EQ(offsetOf(item), 48);
    EXPECT_FLOAT_EQ(offsetOf(label), 48);
    EXPECT_FLOAT_EQ(offsetOf(body), 48);
    EXPECT_FLOAT_EQ(offsetOf(body->getFirstChildArea()), 48);
    EXPECT_FLOAT_EQ(item->storedBPDimRange().getLength(), 12);
    EXPECT_FLOAT_EQ(f.flow->getRunningContentAmount().getLength(), 60);
}

// Cells of 30pt rows with one 12pt line, display-align after: rows moved on by the table's cut
// keep their alignment on every page, and a display-align written later is read again.
TEST(DisplayAlignment, CellsOfMovedRowsAndAWrittenDisplayAlign)
{
    std::string rows;
    for (int i = 0; i < 40; ++i)
        rows += "<fo:table-row height='30pt'><fo:table-cell display-align='after'><fo:block>a</fo:block>"
                "</fo:table-cell></fo:table-row>";
    const std::string fo =
        "<?xml version='1.0'?><fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
        "<fo:simple-page-master master-name='p' page-width='300pt' page-height='400pt' margin='10pt'>"
        "<fo:region-body/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
        "<fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans Mono' font-size='10pt'><fo:table width='120pt'>"
        "<fo:table-column column-width='120pt'/><fo:table-body>" + rows + "</fo:table-body></fo:table></fo:flow>"
        "</fo:page-sequence></fo:root>";
    KvPtr<Formatter> formatter(new Formatter());
    std::istringstream in(fo);
    formatter->getFOTree()->load(in);
    formatter->getFOTree()->loadAll();
    formatter->startFormatting();
    int32_t pages = 0;
    int32_t cells = 0;
    EXPECT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* page) {
        ++pages;
        std::function<void(Area*)> visit = [&](Area* area) {
            for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
                auto* cell = kvCast<TableCellArea>(child);
                if (!cell) {
                    visit(child);
                    continue;
                }
                EXPECT_NEAR(float(cell->getContentAlignOffset()), 18.0f, 0.001f) << "page " << pages;
                if (cells++ == 0) {
                    cell->getGeneratedBy()->setPropertyValue(FPName(KN_display_align), KvValue(KvName(KN_center)));
                    cell->alignContent();
                    EXPECT_NEAR(float(cell->getContentAlignOffset()), 9.0f, 0.001f);
                }
            }
        };
        visit(page);
    }));
    EXPECT_GT(pages, 1);
    EXPECT_EQ(cells, 40);
}

} // namespace
