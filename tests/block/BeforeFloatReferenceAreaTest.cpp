// The before-float area of a page: measured from its floats, and the page a second such area
// predicts.
#include <gtest/gtest.h>

#include "block/support/BlockAreas.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

TEST(BeforeFloatReferenceArea, MeasuresExactlyItsStackedFloats)
{
    BlockAreas areas;
    auto* floats = kvCast<FlowReferenceArea>(areas.add(nullptr, KN_BeforeFloatReferenceArea));
    floats->finish();
    expectRange(floats->storedBPDimRange(), 0, 0, 0, 0);

    Area* first = BlockAreas::place(areas.add(floats, KN_BeforeFloatArea), 0, 20);
    Area* second = BlockAreas::place(areas.add(floats, KN_BeforeFloatArea), 20, 30);
    // Each float holds one line as tall as the float.
    BlockAreas::place(areas.add(first, KN_LineArea), 0, 20);
    BlockAreas::place(areas.add(second, KN_LineArea), 20, 30);
    floats->refinish();
    expectRange(floats->storedBPDimRange(), 50, 50, 50, 50);

    floats->removeChild(first);
    floats->refinish();
    EXPECT_FLOAT_EQ(kvCast<NormalArea>(second)->getOffset().getLength(), 0);
    expectRange(floats->storedBPDimRange(), 30, 30, 30, 30);
}

// A page area on page 3 (absolute page 7).
class OnPage : public BlockArea {
public:
    explicit OnPage(KvDocument* owner) : BlockArea(owner, nullptr) {}
    int32_t getPageNumber() const override { return 3; }
    int32_t getAbsPageNumber() const override { return 7; }
};

TEST(BeforeFloatReferenceArea, ASecondAreaInTheSameParentIsOnTheNextPage)
{
    BlockAreas areas;
    KvPtr<Area> page(new OnPage(areas.tree.get()));
    Area* first = areas.add(page.get(), KN_BeforeFloatReferenceArea);
    Area* second = areas.add(page.get(), KN_BeforeFloatReferenceArea);
    EXPECT_EQ(first->getPageNumber(), 3);
    EXPECT_EQ(second->getPageNumber(), 4);
    EXPECT_EQ(second->getAbsPageNumber(), 8);
    EXPECT_EQ(areas.add(nullptr, KN_BeforeFloatReferenceArea)->getPageNumber(), 0);
}

} // namespace
