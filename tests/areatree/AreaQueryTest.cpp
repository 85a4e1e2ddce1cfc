/*
 * Builds small area trees in memory and checks what an area answers about itself from its traits,
 * its generating FO, its writing mode and its place in the tree. Each test makes areas of a given
 * kind, joins them where the answer depends on the tree, sets traits or FO properties, and then
 * asks. Some answers come from another area than the one asked: colours and reference areas are
 * looked up through the parents, while revision bars and the script are found in areas below. Some
 * tests then change a trait or move a subtree and ask again.
 */
#include "areatree/support/AreaFixture.h"

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

using AreaQueryTest = DroEngine::test::AreaFixture;

// One change bar of the list trait, linked to the bar around it.
KvValue changeBar(KvRCObject* identity, KvNameEnum style, float width, const KvValue& enclosing = KvValue())
{
    KvValue bar = KvValue::makeCompound();
    bar.setNamedItem(KvName(KN_change_bar_class), KvValue(KvName("c1")));
    bar.setNamedItem(KvName(KN_change_bar_style), KvValue(KvName(style)));
    bar.setNamedItem(KvName(KN_change_bar_width), KvValue(KvLength(width)));
    bar.setNamedItem(KvName(KN_change_bar_color), KvValue(KvColor::fromRGB(255, 0, 0)));
    // The map's address is the bar's identity. Bars that agree in class, style, width and colour
    // stay separate records when this item differs.
    bar.setNamedItem(KvName(KN_id), KvValue(identity));
    if (!enclosing.isNull())
        bar.setNamedItem(KvName(KN_next), enclosing);
    return bar;
}

TEST_F(AreaQueryTest, RevisionBarsAreCollectedOncePerBar)
{
    KvPtr<KvNamedValueMap> first(new KvNamedValueMap()), second(new KvNamedValueMap()), third(new KvNamedValueMap());
    KvPtr<Area> block = make(KN_BlockArea), line = make(KN_LineArea), text = make(KN_TextArea), other = make(KN_TextArea);
    block->appendChild(line);
    line->appendChild(text);
    line->appendChild(other);
    // Same class, style, width and colour, but different change bars: two records. A bar of
    // style none or width 0 is not collected.
    const KvValue outer = changeBar(second.get(), KN_solid, 1.0f);
    // This trait carries two bars, first inside second, and both must be reached by following the
    // chain from the inner one.
    text->setTrait(FPName(KN_change_bar), changeBar(first.get(), KN_solid, 1.0f, outer));
    // The first bar turns up again on a sibling and must fall together with the record already
    // made. Its enclosing bar has style none, so this area adds nothing to the count.
    other->setTrait(FPName(KN_change_bar), changeBar(first.get(), KN_solid, 1.0f, changeBar(third.get(), KN_none, 2.0f)));
    KvPtr<Area> thin = make(KN_TextArea);
    line->appendChild(thin);
    thin->setTrait(FPName(KN_change_bar), changeBar(third.get(), KN_solid, 0.0f));

    // The block's own bar, with its offset unset.
    block->setTrait(FPName(KN_revision_bar_style), KvValue(KvName(KN_dotted)));
    block->setTrait(FPName(KN_revision_bar_width), KvValue(KvLength(0.5f)));

    std::set<Area::RevisionBarInfo> bars;
    // The search starts at the block and goes down through the line to the texts. The set ends
    // with three records: first and second from the change bars, and the block's own dotted one.
    block->findRevisionBar(bars);
    ASSERT_EQ(bars.size(), 3u);
    int fromTraits = 0;
    for (const Area::RevisionBarInfo& bar : bars) {
        EXPECT_EQ(float(bar.offset), 0.0f);
        // Key 0 marks a bar that comes from an area's revision bar traits instead of a change bar,
        // and such a bar has no class name.
        if (bar.key == 0) {
            ++fromTraits;
            EXPECT_EQ(bar.style, KvName(KN_dotted));
            EXPECT_TRUE(bar.className.isNull());
        } else {
            EXPECT_EQ(bar.className, KvName("c1"));
        }
    }
    EXPECT_EQ(fromTraits, 1);
    EXPECT_TRUE(Area::isRevisionBarAvailable(KvName(KN_solid), KvLength(1.0f)));
    EXPECT_FALSE(Area::isRevisionBarAvailable(KvName(), KvLength(1.0f)));
    EXPECT_FALSE(Area::isRevisionBarAvailable(KvName(KN_none), KvLength(1.0f)));
}

TEST_F(AreaQueryTest, FinishingAnInlineAreaMarksItsFlowForRevisionBars)
{
    KvPtr<Area> column = make(KN_ColumnReferenceArea), flow = make(KN_NormalFlowReferenceArea);
    KvPtr<Area> block = make(KN_BlockArea), line = make(KN_LineArea), text = make(KN_TextArea), plain = make(KN_TextArea);
    column->appendChild(flow);
    flow->appendChild(block);
    block->appendChild(line);
    line->appendChild(plain);
    line->appendChild(text);
    // The area without a bar is finished first. Once the flow is marked, a wrong mark from this
    // area could no longer be seen.
    plain->begin();
    plain->finish();
    EXPECT_FALSE(flow->hasRevisionBar());
    text->setTrait(FPName(KN_revision_bar_style), KvValue(KvName(KN_solid)));
    text->setTrait(FPName(KN_revision_bar_width), KvValue(KvLength(1.0f)));
    text->begin();
    text->finish();
    // The mark lands on the normal flow reference area three levels up, and the block in between
    // stays unmarked.
    EXPECT_TRUE(flow->hasRevisionBar());
    EXPECT_FALSE(block->hasRevisionBar());
}

TEST_F(AreaQueryTest, ResultantBackgroundColour)
{
    KvPtr<Area> page = make(KN_PageViewportArea), block = make(KN_BlockArea), text = make(KN_TextArea);
    page->appendChild(block);
    block->appendChild(text);
    EXPECT_EQ(text->getResultantBackgroundColor().getRGB24(), KvColor::fromName(UnicodeString(u"white")).getRGB24());
    block->setTrait(FPName(KN_background_color), KvValue(KvColor::fromRGB(255, 255, 0)));
    EXPECT_TRUE(block->getBackground());
    EXPECT_EQ(text->getResultantBackgroundColor().getRGB24(), 0xFFFF00u);
    // The resultant colour is only looked up. The text's own background stays transparent even
    // though the block behind it gives 0xFFFF00.
    EXPECT_TRUE(text->getBackgroundColor().isTransparent());
}

// Colour is inherited: an area whose FO sets none takes the nearest enclosing area's, which the
// SVG current colour and a box shadow without colour rely on.
TEST_F(AreaQueryTest, ColourComesFromTheNearestAreaThatHasOne)
{
    KvPtr<FObject> red = makeFO(KN_block), inner = makeFO(KN_inline);
    write(red.get(), KN_color, u"red");
    red->appendChild(inner.get());
    // The second argument is the FO that generates the area. The graphic's FO sets no colour of
    // its own, so red has to come from the areas above it.
    KvPtr<Area> block = make(KN_BlockArea, red), line = make(KN_LineArea, red), graphic = make(KN_InlineArea, inner);
    block->appendChild(line);
    line->appendChild(graphic);
    EXPECT_EQ(graphic->getColor().getRGB24(), 0xFF0000u);
    graphic->setColorTrait(KvColor::fromRGB(0, 0, 255));
    EXPECT_EQ(graphic->getColor().getRGB24(), 0x0000FFu);
    EXPECT_FALSE(make(KN_TextArea)->getColor().isValid());
}

TEST_F(AreaQueryTest, SetupFOOfPageAreas)
{
    KvPtr<FObject> sequence = makeFO(KN_page_sequence);
    KvPtr<FObject> body = makeFO(KN_region_body);
    KvPtr<Area> region = make(KN_RegionViewportArea, sequence);
    EXPECT_EQ(region->getSetupBy(), sequence.get()); // no region known yet
    static_cast<RegionViewportArea*>(region.get())->setFORegion(body.get());
    EXPECT_EQ(region->getSetupBy(), body.get());
    EXPECT_EQ(region->getSetupByName(), KvName(KN_region_body));
    KvPtr<FObject> block = makeFO(KN_block);
    KvPtr<Area> blockArea = make(KN_BlockArea, block);
    EXPECT_EQ(blockArea->getSetupBy(), block.get());
    EXPECT_EQ(blockArea->getBackgroundSetupBy(), block.get());
    EXPECT_EQ(make(KN_BlockArea)->getSetupBy(), nullptr);

    // A page without its own background takes the one of its page sequence.
    KvPtr<FObject> master = makeFO(KN_simple_page_master);
    KvPtr<Area> page = make(KN_PageViewportArea, sequence);
    static_cast<PageViewportArea*>(page.get())->setFOPageMaster(master.get());
    // The two queries part here: the page is set up by its master, but the background is looked
    // for on the sequence because the master has none.
    EXPECT_EQ(page->getSetupBy(), master.get());
    EXPECT_EQ(page->getBackgroundSetupBy(), sequence.get());
}

TEST_F(AreaQueryTest, FONameIsTheGeneratingFOsElementName)
{
    KvPtr<FObject> sequence = makeFO(KN_page_sequence);
    KvPtr<Area> page = make(KN_PageViewportArea, sequence);
    EXPECT_EQ(page->getFOName(), KvName(KN_page_sequence));
    EXPECT_EQ(page->getFOLocalName(), KvName(KN_page_sequence));
    EXPECT_EQ(page->getLocalName(), KvName(KN_PageViewportArea)); // the element stays the area kind
    EXPECT_TRUE(make(KN_BlockArea)->getFOName().isNull());
}

// How the boundary walks class each kind of normal area: passed whole (special), entered
// (simple), or either but neither reference nor special (basic).
TEST_F(AreaQueryTest, NormalAreaClasses)
{
    // In each row special excludes both simple and basic, and simple implies basic. Lines and
    // texts are basic without being simple, while flow reference areas and tables belong to no
    // class. The inline anchor is simple but does not count as inlineOrBdo.
    struct Case {
        KvNameEnum kind;
        bool special, simple, basic, inlineOrBdo;
    };
    const Case cases[] = {
        {KN_BlockArea, false, true, true, false},
        {KN_LineArea, false, false, true, false},
        {KN_TextArea, false, false, true, false},
        {KN_InlineArea, false, true, true, true},
        {KN_BidiOverrideArea, false, true, true, true},
        {KN_FormFieldArea, false, true, true, true},
        {KN_InlineAnchorArea, false, true, true, false},
        {KN_BlockViewportArea, true, false, false, false},
        {KN_InlineViewportArea, true, false, false, false},
        {KN_ListItemArea, true, false, false, false},
        {KN_ListItemBodyArea, true, false, false, false},
        {KN_LeaderArea, true, false, false, false},
        {KN_FootnoteArea, false, true, true, false},
        {KN_FlowReferenceArea, false, false, false, false},
        {KN_TableArea, false, false, false, false},
    };
    for (const Case& k : cases) {
        KvPtr<Area> a = make(k.kind);
        EXPECT_EQ(a->isSpecialNormalArea(), k.special) << int(k.kind);
        EXPECT_EQ(a->isSimpleNormalArea(), k.simple) << int(k.kind);
        EXPECT_EQ(a->isBasicNormalArea(), k.basic) << int(k.kind);
        EXPECT_EQ(a->isInlineOrBdoArea(), k.inlineOrBdo) << int(k.kind);
        EXPECT_FALSE(a->isLineNumberArea());
    }
    // A hidden duplicate footnote is passed whole.
    KvPtr<Area> hidden = make(KN_FootnoteArea);
    // Bit 14 of the second flag word is what marks the footnote as hidden. It overrides the kind's
    // row in the table, where a footnote is simple and not special.
    hidden->setFlag2(1u << 14, true);
    EXPECT_TRUE(hidden->isSpecialNormalArea());
    EXPECT_FALSE(hidden->isSimpleNormalArea());
    EXPECT_FLOAT_EQ(Area::limitLength(KvLength(10.0f), KvLength(2.5f)), 12.5f);
}

TEST_F(AreaQueryTest, WidthRangeFollowsTheWritingMode)
{
    KvPtr<Area> block = make(KN_BlockArea);
    block->setIPDimRange(DRLengthRange(KvLength(100.0f)));
    block->setBPDimRange(DRLengthRange(KvLength(30.0f)));
    EXPECT_FLOAT_EQ(block->getWidthRange().getOptimum(), 100.0f);
    // Width is mapped to one of two ranges. In the horizontal default it reads the
    // inline-progression range, 100; in tb-rl the lines run downwards, so the same call reads the
    // block-progression range, 30.
    block->setWritingMode(KvWritingMode::fromName(KvName(KN_tb_rl)));
    EXPECT_FLOAT_EQ(block->getWidthRange().getOptimum(), 30.0f);
    // The setter uses the same mapping, so in tb-rl the 40 replaces the block-progression range of
    // 30.
    block->setWidthRange(DRLengthRange(KvLength(40.0f)));
    EXPECT_FLOAT_EQ(block->getBPDimRange().getLength(), 40.0f);

    EXPECT_EQ(block->getLineBreak(), KN_normal);
    block->setTrait(FPName(KN_line_break), KvValue(KvName(KN_strict)));
    EXPECT_EQ(block->getLineBreak(), KN_strict);
    block->setTrait(FPName(KN_line_break), KvValue(KvName(KN_auto)));
    EXPECT_EQ(block->getLineBreak(), KN_normal);
    EXPECT_EQ(block->getHyphenate(), KN_false);
    block->setTrait(FPName(KN_hyphenate), KvValue(true));
    EXPECT_EQ(block->getHyphenate(), KN_true);
}

TEST_F(AreaQueryTest, ScriptBaselineAndAltText)
{
    KvPtr<Area> block = make(KN_BlockArea), line = make(KN_LineArea), text = make(KN_TextArea);
    block->appendChild(line);
    line->appendChild(text);
    static_cast<TextArea*>(text.get())->setScript(KvScript(UnicodeString(u"Jpan")));
    block->setWritingMode(KvWritingMode::fromName(KvName(KN_tb_rl)));
    // In vertical writing the central baseline is the answer, and the Jpan script of the text does
    // not change it.
    EXPECT_EQ(block->getScriptBaselineIdentifier(), KvName(KN_central));
    block->setWritingMode(KvWritingMode::fromName(KvName(KN_lr_tb)));
    // In horizontal writing the script decides. It is set on the text, two levels below the block
    // asked, and Jpan gives the ideographic baseline.
    EXPECT_EQ(block->getScriptBaselineIdentifier(), KvName(KN_ideographic));
    EXPECT_EQ(make(KN_BlockArea)->getScriptBaselineIdentifier(), KvName(KN_alphabetic));

    KvPtr<Area> image = make(KN_GraphicViewportArea);
    image->setTrait(FPName(KN_role), KvValue(KvName(KN_none)));
    // A role of none gives a single space, not an empty string. The role stays set below, so an
    // explicit alt text is shown to go first.
    EXPECT_EQ(image->getAltText(), UnicodeString(u" "));
    image->setTrait(FPName(KN_alt_text), KvValue(UnicodeString(u"a chart")));
    EXPECT_EQ(image->getAltText(), UnicodeString(u"a chart"));
    EXPECT_EQ(make(KN_BlockArea)->getDirection(), KvName(KN_ltr));
    KvPtr<Area> rtl = make(KN_BlockArea);
    rtl->setWritingMode(KvWritingMode::fromName(KvName(KN_rl_tb)));
    EXPECT_EQ(rtl->getDirection(), KvName(KN_rtl));
}

// The nearest reference area above is kept once asked: an area moved, a subtree taken out, or
// an area whose parent was released must answer from where it is now, at every depth.
TEST_F(AreaQueryTest, ContainingReferenceAreaFollowsTheTree)
{
    KvPtr<Area> flowA = make(KN_FlowReferenceArea), flowB = make(KN_FlowReferenceArea);
    KvPtr<Area> outer = make(KN_BlockArea), middle = make(KN_BlockArea), inner = make(KN_BlockArea);
    KvPtr<Area> viewport = make(KN_BlockViewportArea), reference = make(KN_FlowReferenceArea), deep = make(KN_BlockArea);
    flowA->appendChild(outer);
    outer->appendChild(middle);
    middle->appendChild(inner);
    middle->appendChild(viewport);
    viewport->appendChild(reference);
    reference->appendChild(deep);
    // Asked from the bottom first, so that the areas on the way keep the answer too.
    EXPECT_EQ(deep->getContainingReferenceArea(), reference.get());
    EXPECT_EQ(inner->getContainingReferenceArea(), flowA.get());
    // An area is not its own answer, since the search starts at its parent. The viewport answers
    // flowA here, although it is itself the answer for the reference area below it.
    EXPECT_EQ(viewport->getContainingReferenceArea(), flowA.get());
    EXPECT_EQ(outer->getContainingReferenceArea(), flowA.get());

    // Moved with its subtree: the areas below it follow; those below a reference area keep it.
    flowB->appendChild(middle);
    // Appending to a new parent also takes middle out of outer. The answers kept for flowA have to
    // be dropped throughout the subtree, or inner would still name flowA.
    EXPECT_EQ(inner->getContainingReferenceArea(), flowB.get());
    EXPECT_EQ(viewport->getContainingReferenceArea(), flowB.get());
    EXPECT_EQ(middle->getContainingReferenceArea(), flowB.get());
    EXPECT_EQ(deep->getContainingReferenceArea(), reference.get());
    EXPECT_EQ(reference->getContainingReferenceArea(), viewport.get());

    // Into a subtree with no reference area, then that subtree into a flow.
    KvPtr<Area> loose = make(KN_BlockArea);
    loose->appendChild(middle);
    EXPECT_EQ(inner->getContainingReferenceArea(), nullptr);
    // Here the root of the moved subtree is loose, two levels above inner. The null answer given
    // just before must not be kept either.
    flowA->insertBefore(loose, outer);
    EXPECT_EQ(inner->getContainingReferenceArea(), flowA.get());
    EXPECT_EQ(inner->getContainingReferenceArea(), flowA.get()); // asked again, kept
    EXPECT_EQ(flowB->getFirstChild(), nullptr);

    // Taken out, or left without a parent when the parent is released.
    loose->removeChild(middle);
    EXPECT_EQ(inner->getContainingReferenceArea(), nullptr);
    KvPtr<Area> holder = make(KN_BlockArea), kept = make(KN_BlockArea);
    flowB->appendChild(holder);
    holder->appendChild(kept);
    EXPECT_EQ(kept->getContainingReferenceArea(), flowB.get());
    // The test lets go of its own reference first, so that removing the children releases holder
    // for good. The kept area lives on through its own pointer, and its parent link must be
    // cleared, not left pointing at the released area.
    holder = nullptr;
    flowB->removeAllChildNodes();
    EXPECT_EQ(kept->getParentNode(), nullptr);
    EXPECT_EQ(kept->getContainingReferenceArea(), nullptr);
}

} // namespace
