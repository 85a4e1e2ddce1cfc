// The id maps of the formatting context: the first area of each id and the last one.
#include <gtest/gtest.h>

#include <sstream>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

// Puts areas on a page by hand and checks which of them the context's two id maps return for the
// id 'a'. The fixture loads a flow with two sibling blocks that share that id, the first of them
// wrapping a block with no id of its own, and then adds an empty page. Each test builds its own
// fixture, so nothing is registered under 'a' at the start. Within a test the order of the
// createAreaFor calls matters, since each result depends on the areas made before it.
struct IdFixture {
    KvPtr<Formatter> formatter{new Formatter()};
    FObject* outer = nullptr;
    FObject* inner = nullptr;
    FObject* twin = nullptr;
    Area* page = nullptr;

    IdFixture()
    {
        std::istringstream in("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                              "<fo:simple-page-master master-name='p'><fo:region-body/></fo:simple-page-master>"
                              "</fo:layout-master-set><fo:page-sequence master-reference='p'>"
                              "<fo:flow flow-name='xsl-region-body'><fo:block id='a'><fo:block>in</fo:block></fo:block>"
                              "<fo:block id='a'>twin</fo:block></fo:flow></fo:page-sequence></fo:root>");
        formatter->getFOTree()->load(in);
        formatter->getFOTree()->loadAll();
        formatter->clearError();
        formatter->startFormatting();
        // The page sequence is the root's last child, after the layout master set, and the flow is
        // its first child.
        KvNode* flow = formatter->getFOTree()->getRootFO()->getLastChild()->getFirstChild();
        outer = kvCast<FObject>(flow->getFirstChild());
        inner = kvCast<FObject>(outer->getFirstChild());
        twin = kvCast<FObject>(flow->getLastChild());
        // Registration keeps only areas that are on a page.
        KvPtr<Area> p = formatter->getAreaTree()->createArea(KvName(KN_PageViewportArea), nullptr);
        static_cast<PageViewportArea*>(p.get())->setAbsPageNumber(1);
        formatter->getAreaTree()->getAreaRoot()->appendChild(p.get());
        // The raw pointer outlives the local p because the area root now holds the page.
        page = p.get();
    }
    FContext* ctx() const { return formatter->getFContext(); }
    // Reads the map of last areas directly, while findAreaById answers for the first area.
    Area* last() const { return ctx()->getLastIdMap()->getNamedItemFast(KvName("a")).getObject<Area>(); }
};

TEST(IdMaps, FirstAreaStaysAndLastFollowsTheNewestOutsideThePrevious)
{
    IdFixture f;
    ASSERT_TRUE(f.outer && f.inner && f.twin);
    KvPtr<Area> first = FContext::createAreaFor(f.outer, KvName(KN_BlockArea), f.page);
    EXPECT_EQ(f.ctx()->findAreaById(KvName("a")), first.get());
    EXPECT_EQ(f.formatter->getAreaFromID(KvName("a")), first.get());
    EXPECT_EQ(f.last(), first.get());
    EXPECT_TRUE(first->hasNodeFlag(Area::kIdRegistered));

    // The nested block's area lies inside the outer one: it replaces nothing.
    KvPtr<Area> nested = FContext::createAreaFor(f.inner, KvName(KN_BlockArea), first.get());
    EXPECT_EQ(f.last(), first.get());
    EXPECT_FALSE(nested->hasNodeFlag(Area::kIdRegistered));

    // A second FO with the same id: the first area stays, the last follows.
    KvPtr<Area> second = FContext::createAreaFor(f.twin, KvName(KN_BlockArea), f.page);
    EXPECT_EQ(f.ctx()->findAreaById(KvName("a")), first.get());
    EXPECT_EQ(f.last(), second.get());

    // Once the first area has left the pages, the next area takes its place.
    f.page->removeChild(first.get());
    // The second area is still on the page, yet it does not move up: the first place goes to the
    // next area created.
    KvPtr<Area> third = FContext::createAreaFor(f.twin, KvName(KN_BlockArea), f.page);
    EXPECT_EQ(f.ctx()->findAreaById(KvName("a")), third.get());
    EXPECT_EQ(f.last(), third.get());
}

TEST(IdMaps, AnAncestorsIdGoesToTheFirstAreaBelowIt)
{
    IdFixture f;
    // The outer block gets no area here, so the inner block's area stands for the id it inherits.
    KvPtr<Area> nested = FContext::createAreaFor(f.inner, KvName(KN_BlockArea), f.page);
    EXPECT_EQ(f.ctx()->findAreaById(KvName("a")), nested.get());
    EXPECT_EQ(nested->getID(), KvName("a"));
}

TEST(IdMaps, NothingIsRegisteredWhileReformatting)
{
    IdFixture f;
    // Must be set before the area is made, as registration happens during createAreaFor.
    f.ctx()->setReformatting(true);
    KvPtr<Area> area = FContext::createAreaFor(f.outer, KvName(KN_BlockArea), f.page);
    EXPECT_EQ(f.ctx()->findAreaById(KvName("a")), nullptr);
    EXPECT_FALSE(area->hasNodeFlag(Area::kIdRegistered));
}

} // namespace
