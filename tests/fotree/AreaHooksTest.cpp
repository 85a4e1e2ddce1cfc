// The hooks that open areas of their own: blocks, block and inline containers, inlines,
// external graphics and floats, run by the walk over small documents.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Area.h"
#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/support/FOTestSupport.h"
#include "properties/FPName.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Puts the flow content in a document with a single 400 x 400pt page master. sequenceAttributes is
// appended straight after master-reference='m', so it must start with a space, as in "
// writing-mode='tb-rl'".
std::string document(const std::string& flowContent, const std::string& sequenceAttributes = "")
{
    return kRoot +
           "<fo:layout-master-set><fo:simple-page-master master-name='m' page-width='400pt' page-height='400pt'>"
           "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference='m'" +
           sequenceAttributes + "><fo:flow flow-name='xsl-region-body'>" + flowContent +
           "</fo:flow></fo:page-sequence></fo:root>";
}

// A job walked from its start; onVisit sees every visit the walk makes.
struct Walk {
    LoadedFO fo;
    FContext* ctx = nullptr;
    std::vector<std::string> messages;

    // Loads the document, starts formatting and pulls visits with formatNext until it returns
    // null. A load error is recorded as a test failure, but the walk still goes on. The formatter
    // is held by fo, so areas taken from a run must not be used after the Walk is gone.
    explicit Walk(const std::string& xml, const std::function<void(Walk&, FObject*)>& onVisit = {}) : fo(loadFO(xml))
    {
        EXPECT_TRUE(fo.errors.empty()) << (fo.errors.empty() ? "" : fo.messages().front());
        fo.formatter->startFormatting();
        ctx = fo.formatter->getFContext();
        // The bound ends a walk that would otherwise never return null.
        for (int32_t steps = 0; steps < 100000; ++steps) {
            FObject* visited = ctx->formatNext(nullptr);
            if (!visited)
                break;
            // ctx and fo are already set here, so a callback can use them through the Walk it is
            // given, while the variable being initialised is still under construction.
            if (onVisit)
                onVisit(*this, visited);
        }
        while (fo.formatter->hasError())
            messages.push_back(utf8(fo.formatter->popError().getMessage()));
    }
    // Searches the FO tree, not the areas; n counts from 0 among the FOs of that name.
    FObject* nth(KvNameEnum name, int32_t n = 0) const { return findFO(fo.tree.get(), name, n); }
    Area* root() const { return fo.formatter->getAreaTree()->getAreaRoot(); }
};

// Goes depth first and adds an area before its descendants, so an outer area comes ahead of those
// inside it. The descent goes on below matching and other areas alike. A null fo collects
// everything under from; from itself is not added.
void collectAreas(Area* from, const FObject* fo, std::vector<Area*>& out)
{
    for (Area* a = from->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (!fo || a->getGeneratedBy() == fo)
            out.push_back(a);
        collectAreas(a, fo, out);
    }
}

// Gives the areas a particular FO generated, in tree order. The list is empty when the FO produced
// none, which the float tests rely on.
std::vector<Area*> areasOf(const Walk& run, const FObject* fo)
{
    std::vector<Area*> out;
    collectAreas(run.root(), fo, out);
    return out;
}

// Each area's kind and, one level deeper, its children's: "A>B>C".
std::string chainOf(const Area* area)
{
    std::string out;
    // Follows first children only, so later siblings do not show up in the chain.
    for (; area; area = area->getFirstChildArea()) {
        if (!out.empty())
            out += ">";
        out += utf8(area->getNodeName());
    }
    return out;
}

TEST(AreaHooks, BlocksOpenABlockAreaWithTheirLines)
{
    Walk run(document("<fo:block>one</fo:block><fo:block>two <fo:inline>three</fo:inline></fo:block>"));
    for (int32_t n = 0; n < 2; ++n) {
        // Filtering by generator leaves out the area of the nested fo:inline, and tree order puts
        // the block area before its lines.
        const std::vector<Area*> areas = areasOf(run, run.nth(KN_block, n));
        ASSERT_GE(areas.size(), 2u) << n;
        EXPECT_EQ(areas[0]->getAreaName(), KvName(KN_BlockArea));
        EXPECT_TRUE(areas[0]->getParentArea()->isFlowReferenceArea());
        EXPECT_TRUE(areas[1]->isLineArea());
        EXPECT_TRUE(areas[0]->isFinished());
    }
    EXPECT_EQ(run.ctx->getCurrentLineArea(), nullptr);
}

TEST(AreaHooks, BlockContainersMakeAViewportWithAFlowOrColumns)
{
    struct Case {
        const char* attributes;
        const char* chain;
        float width; // of the column and flow; NaN: not checked
    };
    // Three columns with two gaps of 12pt in 300pt leave (300 - 2 * 12) / 3 = 92pt each. A single
    // column gets no column areas, so the flow sits straight in the viewport.
    const Case cases[] = {
        {"column-count='1'", "BlockViewportArea>FlowReferenceArea", NAN},
        {"column-count='3' column-gap='12pt' inline-progression-dimension='300pt'",
         "BlockViewportArea>MultiColumnReferenceArea>ColumnReferenceArea>FlowReferenceArea", 92.0f},
        {"absolute-position='absolute'", "AbsoluteViewportArea>FlowReferenceArea", NAN},
    };
    for (const Case& c : cases) {
        Walk run(document(std::string("<fo:block-container ") + c.attributes + "><fo:block>x</fo:block></fo:block-container>"));
        const std::vector<Area*> areas = areasOf(run, run.nth(KN_block_container));
        ASSERT_FALSE(areas.empty()) << c.attributes;
        Area* viewport = areas[0];
        std::string chain = chainOf(viewport);
        // Only the start of the chain is compared, since the areas of the block inside follow
        // below the flow.
        EXPECT_EQ(chain.substr(0, std::string(c.chain).size()), c.chain) << c.attributes;
        if (!std::isnan(c.width)) {
            Area* column = viewport->getFirstChildArea()->getFirstChildArea();
            // The one short block needs only the first column, and no further column area is
            // expected although three are asked for.
            EXPECT_EQ(column->getNextSiblingArea(), nullptr);
            EXPECT_NEAR(column->getIPDimRange().getLength(), c.width, 0.001f);
            EXPECT_NEAR(column->getFirstChildArea()->getIPDimRange().getLength(), c.width, 0.001f);
        }
    }
}

TEST(AreaHooks, AbsoluteAndFixedContainersArePlaced)
{
    // Bottom reads 0 while the content is laid out, and is auto again afterwards.
    float bottomInside = NAN;
    Walk top(document("<fo:block-container absolute-position='absolute' top='10pt'><fo:block>x</fo:block>"
                     "</fo:block-container>"),
            [&](Walk& r, FObject* visited) {
                // Only the entry into the inner block counts, because the container's area is open
                // around it then.
                if (visited != r.nth(KN_block) || r.ctx->isLeaving())
                    return;
                // Climbs from whatever area is current to the viewport. If none is found,
                // bottomInside stays NaN, which fails the comparison with 0 below.
                for (Area* a = r.ctx->getCurrentArea(); a; a = a->getParentArea())
                    if (a->getAreaName() == KvName(KN_AbsoluteViewportArea))
                        bottomInside = a->getPosition(DRSide::BOTTOM);
            });
    Area* viewport = areasOf(top, top.nth(KN_block_container)).at(0);
    EXPECT_EQ(bottomInside, 0.0f);
    EXPECT_FLOAT_EQ(viewport->getPosition(DRSide::TOP), 10.0f);
    // With only top given, the height follows the content, so no block dimension may be marked as
    // given.
    EXPECT_TRUE(viewport->getPosition(DRSide::BOTTOM).isNaN());
    EXPECT_FALSE(viewport->hasNodeFlag(Area::kBPDimensionGiven));
    EXPECT_EQ(viewport->getParentArea()->getAreaName(), KvName(KN_NormalFlowReferenceArea));

    struct Case {
        const char* sequence;
        uint32_t flag;
    };
    // Giving both top and bottom fixes the vertical extent. That is the block dimension in the
    // default writing mode, but the inline dimension under tb-rl, where lines run vertically.
    for (const Case& c : {Case{"", Area::kBPDimensionGiven}, Case{" writing-mode='tb-rl'", Area::kIPDimensionGiven}}) {
        Walk both(document("<fo:block-container absolute-position='absolute' top='10pt' bottom='20pt'>"
                          "<fo:block>x</fo:block></fo:block-container>",
                          c.sequence));
        Area* area = areasOf(both, both.nth(KN_block_container)).at(0);
        EXPECT_TRUE(area->hasNodeFlag(c.flag)) << c.sequence;
        EXPECT_TRUE(area->hasNodeFlag(Area::kUnbreakable));
    }

    Walk fixed(document("<fo:block-container absolute-position='fixed' top='0pt'><fo:block>x</fo:block>"
                       "</fo:block-container><fo:block>after</fo:block>"));
    std::vector<Area*> fixedAreas = areasOf(fixed, fixed.nth(KN_block_container));
    ASSERT_FALSE(fixedAreas.empty());
    EXPECT_EQ(fixedAreas[0]->getAreaName(), KvName(KN_FixedViewportArea));
    // A fixed container hangs on the page, not in the flow.
    EXPECT_EQ(fixedAreas[0]->getParentArea()->getAreaName(), KvName(KN_PageViewportArea));
    // The block after the container goes on in the flow.
    Area* after = areasOf(fixed, fixed.nth(KN_block, 1)).at(0);
    EXPECT_TRUE(after->getParentArea()->isFlowReferenceArea());
}

TEST(AreaHooks, InlinesTakeTheirDimensionsAndFootnoteAnchors)
{
    Walk run(document("<fo:block><fo:inline inline-progression-dimension='50pt'>a</fo:inline><fo:inline>b</fo:inline>"
                     "<fo:footnote><fo:inline>1</fo:inline><fo:footnote-body><fo:block>n</fo:block></fo:footnote-body>"
                     "</fo:footnote></fo:block>"));
    // Inlines count in document order: 0 and 1 are the plain ones, 2 is the footnote's own, which
    // becomes the anchor.
    Area* fixed = areasOf(run, run.nth(KN_inline, 0)).at(0);
    EXPECT_EQ(fixed->getAreaName(), KvName(KN_InlineArea));
    EXPECT_TRUE(fixed->hasNodeFlag(Area::kIPDimensionGiven));
    EXPECT_TRUE(fixed->hasNodeFlag(Area::kUnbreakable));
    EXPECT_FLOAT_EQ(fixed->getIPDim(), 50.0f);
    Area* free = areasOf(run, run.nth(KN_inline, 1)).at(0);
    EXPECT_FALSE(free->hasNodeFlag(Area::kIPDimensionGiven));
    EXPECT_FALSE(free->hasNodeFlag(Area::kUnbreakable));
    Area* anchor = areasOf(run, run.nth(KN_inline, 2)).at(0);
    EXPECT_EQ(anchor->getAreaName(), KvName(KN_InlineAnchorArea));
    EXPECT_TRUE(anchor->getFlag2(Area::kFlag2FloatOrNoteAnchor));
}

TEST(AreaHooks, InlineContainersReportContentPastTheirHeight)
{
    struct Case {
        const char* contentHeight;
        bool reported;
    };
    // The tolerance is 0.001 mm, about 0.0028 pt.
    for (const Case& c : {Case{"10.003pt", true}, Case{"10.002pt", false}, Case{"10.0005pt", false}}) {
        // The inner container's fixed height stands in for content. 10.003pt is 0.003pt too tall
        // and exceeds the tolerance; 10.002pt is 0.002pt too tall and stays within it.
        Walk run(document(std::string("<fo:block><fo:inline-container block-progression-dimension='10pt' "
                                     "inline-progression-dimension='50pt' overflow='error-if-overflow'>"
                                     "<fo:block-container block-progression-dimension='") +
                         c.contentHeight + "'><fo:block/></fo:block-container></fo:inline-container></fo:block>"));
        // The whole list is compared, so a second report or an unrelated message fails too.
        const std::vector<std::string> expected =
            c.reported ? std::vector<std::string>{"Area overflow: fo:inline-container Page 1 (1)."} : std::vector<std::string>{};
        EXPECT_EQ(run.messages, expected) << c.contentHeight;
        const std::vector<Area*> areas = areasOf(run, run.nth(KN_inline_container));
        ASSERT_GE(areas.size(), 2u);
        EXPECT_EQ(areas[0]->getAreaName(), KvName(KN_InlineViewportArea));
        EXPECT_TRUE(areas[0]->hasNodeFlag(Area::kUnbreakable));
        EXPECT_TRUE(areas[1]->isFlowReferenceArea());
    }
}

TEST(AreaHooks, ExternalGraphicsMakeAViewportWithTheirGraphic)
{
    Walk run(document("<fo:block><fo:external-graphic src='missing.png'/></fo:block>"));
    EXPECT_EQ(chainOf(areasOf(run, run.nth(KN_external_graphic)).at(0)), "GraphicViewportArea>GraphicArea");
    // loadFO is used directly because Walk treats a load error as a failure, and here one is
    // expected.
    LoadedFO child = loadFO(document("<fo:block><fo:external-graphic src='x.png'><fo:block/></fo:external-graphic></fo:block>"));
    EXPECT_FALSE(child.errors.empty()) << "an external graphic takes no children";
}

TEST(AreaHooks, FloatsLeaveAnAnchorAndFloatTheirContent)
{
    // With float='none' the float makes no area of its own, and its block, index 1 in the
    // document, is laid out as an ordinary block.
    Walk none(document("<fo:block>a<fo:float float='none'><fo:block>f</fo:block></fo:float></fo:block>"));
    EXPECT_TRUE(areasOf(none, none.nth(KN_float)).empty());
    Area* inPlace = areasOf(none, none.nth(KN_block, 1)).at(0);
    EXPECT_EQ(inPlace->getAreaName(), KvName(KN_BlockArea));

    struct Case {
        const char* content;
        KvNameEnum anchorKind;
    };
    // A float within a block's text leaves an inline anchor, one between blocks a block anchor. In
    // both documents the float's content is the block at index 1, which the checks below use.
    const Case cases[] = {
        {"<fo:block>a<fo:float float='start'><fo:block>f</fo:block></fo:float>b</fo:block>", KN_InlineAnchorArea},
        {"<fo:block>a</fo:block><fo:float float='end'><fo:block>f</fo:block></fo:float><fo:block>b</fo:block>",
         KN_BlockAnchorArea},
    };
    for (const Case& c : cases) {
        // Where the float stands when it ends; finishing the flow orders its children by z-index.
        bool firstInFlow = false;
        Walk run(document(c.content), [&](Walk& r, FObject* visited) {
            if (visited != r.nth(KN_float) || !r.ctx->isLeaving())
                return;
            Area* flow = FContext::getFlowReferenceArea(r.ctx->getCurrentArea());
            // kvCast gives null for another kind of area, so this asks whether the flow's first
            // child is the side float.
            firstInFlow = flow && kvCast<SideFloatArea>(flow->getFirstChildArea());
        });
        EXPECT_TRUE(firstInFlow) << c.content;
        const std::vector<Area*> areas = areasOf(run, run.nth(KN_float));
        ASSERT_EQ(areas.size(), 2u) << c.content;
        // The two are told apart by kind, so it does not matter which comes first in the tree.
        Area* anchor = areas[0]->getAreaName() == KvName(KN_SideFloatArea) ? areas[1] : areas[0];
        auto* side = kvCast<SideFloatArea>(anchor == areas[0] ? areas[1] : areas[0]);
        ASSERT_TRUE(side);
        EXPECT_EQ(anchor->getAreaName(), KvName(c.anchorKind));
        // The anchor only marks a place: it takes no room and is kept with what follows.
        EXPECT_EQ(anchor->getIPDim(), 0.0f);
        EXPECT_EQ(anchor->getBPDim(), 0.0f);
        EXPECT_TRUE(anchor->getFlag2(Area::kFlag2FloatOrNoteAnchor));
        EXPECT_TRUE(anchor->getTrait(FPName(KN_keep_with_next)).isName(KvName(KN_always)));
        EXPECT_EQ(side->getAnchor(), anchor);
        // Below what holds "a": one line of the initial 10pt text, 12pt high with its leading.
        EXPECT_FLOAT_EQ(side->getPosition(DRSide::BEFORE), 12.0f) << c.content;
        EXPECT_EQ(side->getZIndex(), 1);
        // The float's block is inside the float, and the walk went on after it.
        EXPECT_EQ(areasOf(run, run.nth(KN_block, 1)).at(0)->getParentArea(), side);
        EXPECT_FALSE(run.ctx->isNested());
    }

    // While re-formatting a line, the float only leaves an empty inline area.
    Walk again(document("<fo:block>a<fo:float float='start'><fo:block>f</fo:block></fo:float>b</fo:block>"),
              [](Walk& r, FObject* visited) {
                  // Set on entering the outer block, before the walk reaches the float, and left
                  // on for the rest of the run.
                  if (visited == r.nth(KN_block) && !r.ctx->isLeaving())
                      r.ctx->setReformatting(true);
              });
    const std::vector<Area*> placeholder = areasOf(again, again.nth(KN_float));
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_EQ(placeholder[0]->getAreaName(), KvName(KN_InlineArea));
    EXPECT_EQ(placeholder[0]->getFirstChildArea(), nullptr);
    EXPECT_TRUE(areasOf(again, again.nth(KN_block, 1)).empty()) << "the float's content is skipped";
}

TEST(AreaHooks, FloatsInFootnotesOnlyInTheirBody)
{
    // A float in the footnote's inline is refused at load with this one message, while a float
    // inside the footnote body loads without errors.
    LoadedFO refused = loadFO(document("<fo:block><fo:footnote><fo:inline>1<fo:float><fo:block/></fo:float></fo:inline>"
                                       "<fo:footnote-body><fo:block/></fo:footnote-body></fo:footnote></fo:block>"));
    EXPECT_EQ(refused.messages(),
              std::vector<std::string>{"Unexpected FO element: 'fo:float' as descendant of 'fo:footnote'."});
    LoadedFO accepted = loadFO(document("<fo:block><fo:footnote><fo:inline>1</fo:inline><fo:footnote-body><fo:block>"
                                        "<fo:float><fo:block/></fo:float></fo:block></fo:footnote-body></fo:footnote></fo:block>"));
    EXPECT_TRUE(accepted.errors.empty());
    // The fo:inline child is what is refused here: a float holding an fo:block loads in the case
    // above.
    LoadedFO inlineChild = loadFO(document("<fo:block><fo:float><fo:inline/></fo:float></fo:block>"));
    EXPECT_FALSE(inlineChild.errors.empty());
}

TEST(AreaHooks, SideFloatsResolveInsideAndOutsideByPageParity)
{
    Walk run(document("<fo:block>a<fo:float float='inside'><fo:block>f</fo:block></fo:float></fo:block>"));
    // Index 1 is expected to be the side float, after its anchor in tree order; the cast and the
    // assertion check that.
    auto* side = kvCast<SideFloatArea>(areasOf(run, run.nth(KN_float)).at(1));
    ASSERT_TRUE(side);
    // The short content stays on page 1, so inside means the start edge and outside the end; left
    // needs no resolving and comes back as it is.
    EXPECT_EQ(side->getResolvedFloatPosition(KvName(KN_inside)), KvName(KN_start)) << "page 1 is odd";
    EXPECT_EQ(side->getResolvedFloatPosition(KvName(KN_outside)), KvName(KN_end));
    EXPECT_EQ(side->getResolvedFloatPosition(KvName(KN_left)), KvName(KN_left));
    EXPECT_FLOAT_EQ(side->getPosition(DRSide::START), 0.0f);
}

} // namespace
