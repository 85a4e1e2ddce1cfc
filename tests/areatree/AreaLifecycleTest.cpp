/*
 * Follows areas from begin() through finish() to the saved document. begin() takes box bits,
 * dimensions and orientation from the formatting object an area was made for; finish() puts
 * absolute children in their stacking order; finishAttributes() turns state, traits and specified
 * properties into attributes. Several tests call finishAttributes() directly to look at single
 * attributes, while the save tests compare the whole output. The last test goes the other way and
 * rebuilds an area's state from its attributes.
 */
#include "areatree/support/AreaFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"

using namespace DroEngine;
using DroEngine::test::savedDump;
using DroEngine::test::utf8;

namespace {

// Lets the tests tell areas apart. It is an ordinary attribute, so it also turns up in the saved
// output.
const KvName kLabel("label");

using AreaLifecycleTest = DroEngine::test::AreaFixture;

TEST_F(AreaLifecycleTest, FinishingAFlowAreaOrdersAbsoluteChildrenByZIndex)
{
    KvPtr<Area> flow = make(KN_NormalFlowReferenceArea);
    // Absolute and normal children are mixed out of order on purpose, so that the expected
    // sequence can only come from sorting. A null z leaves the trait unset.
    const struct {
        const char* label;
        KvNameEnum kind;
        KvValue z;
    } children[] = {{"z2", KN_AbsoluteViewportArea, KvValue(int32_t{2})},
                    {"A", KN_BlockArea, KvValue()},
                    {"auto", KN_AbsoluteViewportArea, KvValue(KvName(KN_auto))},
                    {"z-1", KN_AbsoluteViewportArea, KvValue(int32_t{-1})},
                    {"B", KN_BlockArea, KvValue()}};
    for (const auto& c : children) {
        KvPtr<Area> child = make(c.kind);
        child->setAttribute(kLabel, KvValue(UnicodeString(c.label)));
        if (!c.z.isNull())
            child->setTrait(FPName(KN_z_index), c.z);
        flow->appendChild(child);
    }
    flow->begin();
    EXPECT_FALSE(flow->isFinished());
    // The reordering belongs to finish(); until then the children stay as they were appended.
    flow->finish();
    EXPECT_TRUE(flow->isFinished());
    UnicodeString order;
    for (KvNode* n = flow->getFirstChild(); n; n = n->getNextSibling())
        order += static_cast<KvElement*>(n)->getAttribute(kLabel).getStringValue() + u" ";
    // Negative z-index comes first, then the normal children in their old order, then auto, then
    // positive values. A sort that did not keep A before B would fail here.
    EXPECT_EQ(order, UnicodeString(u"z-1 A B auto z2 "));

    // Only flow reference areas and pages reorder.
    KvPtr<Area> block = make(KN_BlockViewportArea);
    KvPtr<Area> absolute = make(KN_AbsoluteViewportArea), normal = make(KN_BlockArea);
    absolute->setTrait(FPName(KN_z_index), KvValue(int32_t{5}));
    block->appendChild(absolute);
    block->appendChild(normal);
    // In sorted order the absolute child with z-index 5 would go behind the normal one. It stays
    // first because a block viewport leaves its children alone.
    block->finish();
    EXPECT_EQ(block->getFirstChild(), absolute.get());
}

TEST_F(AreaLifecycleTest, SavedTreeHasGeneratorVersionAndUnfinishedMarker)
{
    KvPtr<Area> root = make(KN_AreaRoot);
    tree->appendChild(root);
    KvPtr<Area> done = make(KN_PageViewportArea), open = make(KN_PageViewportArea);
    root->appendChild(done);
    root->appendChild(open);
    done->begin();
    done->finish();
    // Begun but not finished, which is what puts the BUG attribute on this page and not on the
    // other.
    open->begin();
    open->setAttribute(kLabel, KvValue(UnicodeString(u"open")));
    open->setTrait(FPName(KN_page_number_prefix), KvValue(UnicodeString(u"A-")));

    // The open page says it is not finished; what was set on it stays, the extension trait
    // in its own namespace.
    const std::string header = "#comment \"" + utf8(AreaTree::getGeneratorComment()) + "\"\n" +
                               "AreaRoot is-first=\"true\" is-last=\"true\" version=\"301.4\" "
                               "xmlns=\"urn:x-droengine:area-tree\"\n";
    const std::string donePage = "  PageViewportArea absolute-page-number=\"1\" format=\"\" is-first=\"true\" "
                                 "is-last=\"true\" page-number=\"1\"\n";
    const std::string openPage = "  PageViewportArea BUG=\"[not finished]\" absolute-page-number=\"2\" format=\"\" "
                                 "is-first=\"true\" is-last=\"true\" label=\"open\" page-number=\"2\" "
                                 "qvr:page-number-prefix=\"A-\" xmlns:qvr=\"urn:x-droengine:fo-extensions\"\n";
    EXPECT_EQ(savedDump(tree.get()), header + donePage + openPage);
    // One page: the root with its attributes around that page only.
    EXPECT_EQ(savedDump(tree.get(), open.get()), header + openPage);
    EXPECT_FALSE(tree->save(UnicodeString(), nullptr));
}

TEST_F(AreaLifecycleTest, SavedFileOnDisk)
{
    KvPtr<Area> root = make(KN_AreaRoot);
    tree->appendChild(root);
    // The file name is appended directly, so this relies on TempDir() ending in a separator.
    const std::string path = ::testing::TempDir() + "area-tree-save.xml";
    ASSERT_TRUE(tree->save(UnicodeString::fromUTF8(path)));
    // Reading the file back with a plain KvDocument checks that it parses as a document by itself,
    // without any help from the area tree classes.
    KvPtr<KvDocument> saved(new KvDocument());
    saved->load(UnicodeString::fromUTF8(path));
    saved->loadAll();
    ASSERT_NE(saved->getDocumentElement(), nullptr);
    EXPECT_EQ(saved->getDocumentElement()->getAttribute(KvName(KN_version)).getStringValue(), UnicodeString(u"301.4"));
    std::remove(path.c_str());
}

TEST_F(AreaLifecycleTest, WritingModeIsWrittenUnlessLrTbLikeItsReferenceArea)
{
    // The mode is left out only when the area is lr-tb and its reference area is lr-tb or absent.
    // The last case shows that equality is not enough: rl-tb inside rl-tb is still written.
    const struct {
        const char* reference; // "" for none
        const char* area;
        const char* written;   // "" for none
    } cases[] = {
        {"rl-tb", "lr-tb", "lr-tb"},
        {"lr-tb", "lr-tb", ""},
        {"", "lr-tb", ""},
        {"lr-tb", "tb-rl", "tb-rl"},
        {"rl-tb", "rl-tb", "rl-tb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " / " + c.area);
        KvPtr<Area> reference = make(KN_RegionReferenceArea);
        if (*c.reference)
            reference->setWritingMode(KvWritingMode::fromName(KvName(c.reference)));
        KvPtr<Area> block = make(KN_BlockArea);
        block->setWritingMode(KvWritingMode::fromName(KvName(c.area)));
        if (*c.reference)
            reference->appendChild(block);
        block->finishAttributes();
        // A null value means the attribute was not written, which is different from one written
        // with the default mode.
        const KvValue written = block->getAttribute(KvName(KN_writing_mode));
        if (*c.written)
            EXPECT_EQ(written.getNameValue(), KvName(c.written));
        else
            EXPECT_TRUE(written.isNull());
    }
}

TEST_F(AreaLifecycleTest, FinishAttributesWritesStateAndKeepsAttributesAlreadyThere)
{
    KvPtr<Area> flow = make(KN_FlowReferenceArea);
    flow->setBPDim(KvLength(100.0f));
    flow->setIPDim(KvLength(200.0f));
    flow->setPosition(DRSide::TOP, KvLength(5.0f));
    KvPtr<Area> first = make(KN_BlockArea), second = make(KN_BlockArea);
    flow->appendChild(first);
    flow->appendChild(second);
    // The setters each change one side only, so a chain needs both calls. Without them both blocks
    // would be first and last at once.
    first->setNextContinued(second.get());
    second->setPreviousContinued(first.get());
    second->setOverflowed(true);
    static_cast<BlockArea*>(second.get())->setSpaces(DRSpace(KvLength(6.0f), 1), DRSpace());
    for (Area* a : {flow.get(), first.get(), second.get()})
        a->finishAttributes();

    // In horizontal writing the inline dimension of 200 becomes the width and the block dimension
    // of 100 the height.
    EXPECT_FLOAT_EQ(flow->getAttribute(KvName(KN_width)).getLengthValue(), 200.0f);
    EXPECT_FLOAT_EQ(flow->getAttribute(KvName(KN_height)).getLengthValue(), 100.0f);
    EXPECT_FLOAT_EQ(flow->getAttribute(KvName(KN_top_position)).getLengthValue(), 5.0f);
    // Only the top position was set, and a side without a position gets no attribute.
    EXPECT_TRUE(flow->getAttribute(KvName(KN_left_position)).isNull());
    EXPECT_EQ(first->getAttribute(KvName(KN_is_first)).getNameValue(), KvName(KN_true));
    // The two markers are written only when true, so a missing attribute stands for false.
    EXPECT_TRUE(first->getAttribute(KvName(KN_is_last)).isNull());
    EXPECT_TRUE(second->getAttribute(KvName(KN_is_first)).isNull());
    EXPECT_EQ(second->getAttribute(KvName(KN_is_last)).getNameValue(), KvName(KN_true));
    EXPECT_FLOAT_EQ(second->getAttribute(KvName(KN_space_before)).getLengthValue(), 6.0f);
    EXPECT_TRUE(second->getAttribute(KvName(KN_space_after)).isNull());
    EXPECT_EQ(second->getAttribute(KvName(KN_BUG)).getStringValue(), UnicodeString(u"[Area-overflowed]"));
    // Running finishAttributes() again builds BUG afresh: the new mark goes in front and the
    // overflow mark is not doubled. Had the first value been kept, the unfinished state would not
    // show.
    second->begin();
    second->finishAttributes();
    EXPECT_EQ(second->getAttribute(KvName(KN_BUG)).getStringValue(), UnicodeString(u"[not finished][Area-overflowed]"));

    KvPtr<Area> hidden = make(KN_BlockArea);
    hidden->setTrait(FPName(KN_visibility), KvValue(KvName(KN_hidden)));
    hidden->finishAttributes();
    EXPECT_EQ(hidden->getAttribute(KvName(KN_visibility)).getNameValue(), KvName(KN_hidden));
}

TEST_F(AreaLifecycleTest, SpecifiedPropertiesOfTheSetupFO)
{
    KvPtr<FObject> container = makeFO(KN_block_container);
    const KvValue red(KvColor::fromRGB(255, 0, 0)), blue(KvColor::fromRGB(0, 0, 255));
    specify(container, KN_color, red);
    specify(container, KN_clip, KvValue(KvName(KN_auto)));
    specify(container, KN_overflow, KvValue(KvName(KN_hidden)));
    specify(container, KN_space_before, KvValue(KvLength(4.0f)));
    specify(container, KN_font_family, KvValue(UnicodeString(u"DejaVu Sans")));

    // Both areas come from the same formatting object, so the differences below are due to the
    // kind of area or to the trait set on the block.
    KvPtr<Area> viewport = make(KN_BlockViewportArea, container);
    KvPtr<Area> block = make(KN_BlockArea, container);
    // Set on the area itself before finishing, so it wins over the red specified on the formatting
    // object.
    block->setTrait(FPName(KN_color), blue);
    viewport->finishAttributes();
    block->finishAttributes();

    EXPECT_EQ(viewport->getAttribute(KvName(KN_color)), red);
    EXPECT_EQ(block->getAttribute(KvName(KN_color)), blue); // set before: kept
    EXPECT_EQ(viewport->getAttribute(KvName(KN_overflow)).getNameValue(), KvName(KN_hidden));
    EXPECT_TRUE(block->getAttribute(KvName(KN_overflow)).isNull()); // viewports only
    // A clip of auto is not written, even on a viewport, where the overflow beside it is.
    EXPECT_TRUE(viewport->getAttribute(KvName(KN_clip)).isNull());
    EXPECT_TRUE(block->getAttribute(KvName(KN_space_before)).isNull()); // formatting traits stay unwritten
    EXPECT_EQ(block->getAttribute(KvName(KN_font_family)).getStringValue(), UnicodeString(u"DejaVu Sans"));

    // The id of a page sequence never reaches its page areas.
    KvPtr<FObject> sequence = makeFO(KN_page_sequence);
    specify(sequence, KN_id, KvValue(KvName("seq")));
    KvPtr<Area> page = make(KN_PageViewportArea, sequence);
    page->finishAttributes();
    EXPECT_TRUE(page->getAttribute(KvName(KN_id)).isNull());
}

TEST_F(AreaLifecycleTest, BeginTakesBoxBitsFromTheFO)
{
    KvPtr<FObject> block = makeFO(KN_block);
    block->setNodeFlag(FOFlag::hasBorder, true);
    block->setNodeFlag(FOFlag::hasPadding, true);
    KvPtr<Area> area = make(KN_BlockArea, block);
    area->begin();
    EXPECT_TRUE(area->hasNodeFlag(Area::kBorder));
    EXPECT_TRUE(area->hasNodeFlag(Area::kPadding));
    EXPECT_FALSE(area->hasNodeFlag(Area::kSpecialBorder));

    // Made for the same bordered formatting object, yet it takes no border: the kind of area
    // decides whether the box bits are copied.
    KvPtr<Area> body = make(KN_ListItemBodyArea, block);
    body->begin();
    EXPECT_FALSE(body->hasNodeFlag(Area::kBorder));

    // A continuation keeps the bits it was copied with.
    KvPtr<FObject> plain = makeFO(KN_block);
    KvPtr<Area> head = make(KN_BlockArea, plain), tail = make(KN_BlockArea, plain);
    // The formatting object has no border, so the bit can survive begin() only if begin() leaves
    // the bits of a continuation alone.
    tail->setNodeFlag(Area::kBorder, true);
    // Has to come before begin(), which recognises a continuation by this link. The head has no
    // such link and takes the bits of the formatting object, which are unset.
    tail->setPreviousContinued(head.get());
    tail->begin();
    EXPECT_TRUE(tail->hasNodeFlag(Area::kBorder));
    head->begin();
    EXPECT_FALSE(head->hasNodeFlag(Area::kBorder));
}

TEST_F(AreaLifecycleTest, AbsoluteAreasTakeTheirDimensionsFromTheFOOnBegin)
{
    // The specified dimensions are 100 by 200 in the container's own orientation. A quarter turn
    // in either direction swaps them for the viewport, which lies outside the rotation; a half
    // turn does not.
    const struct {
        int32_t orientation;
        float bp;
        float ip;
    } cases[] = {{0, 100.0f, 200.0f}, {90, 200.0f, 100.0f}, {-90, 200.0f, 100.0f}, {180, 100.0f, 200.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        KvPtr<FObject> container = makeFO(KN_block_container);
        specify(container, KN_reference_orientation, KvValue(static_cast<double>(c.orientation), KU_DEG));
        specify(container, KN_block_progression_dimension, KvValue(KvLength(100.0f)));
        specify(container, KN_inline_progression_dimension, KvValue(KvLength(200.0f)));
        KvPtr<Area> flow = make(KN_FlowReferenceArea);
        KvPtr<Area> viewport = make(KN_AbsoluteViewportArea, container);
        flow->appendChild(viewport);
        // Begun only after it was appended, so that the area around it is known while the
        // dimensions are worked out.
        viewport->begin();
        EXPECT_FLOAT_EQ(viewport->getBPDim(), c.bp);
        EXPECT_FLOAT_EQ(viewport->getIPDim(), c.ip);
        EXPECT_TRUE(viewport->hasNodeFlag(Area::kBPDimensionGiven) && viewport->hasNodeFlag(Area::kIPDimensionGiven));

        // The reference area inside takes the orientation, normalised, and the given flags.
        KvPtr<Area> reference = make(KN_FlowReferenceArea, container);
        viewport->appendChild(reference);
        reference->begin();
        // The area holds the normalised angle, so the -90 case must pass through the same function
        // before it can be compared.
        EXPECT_EQ(reference->getReferenceOrientation(), Area::normalizeOrientation(c.orientation));
        EXPECT_TRUE(reference->hasNodeFlag(Area::kBPDimensionGiven) && reference->hasNodeFlag(Area::kIPDimensionGiven));
    }
}

TEST_F(AreaLifecycleTest, PercentageHeightAsWrittenOnTheFO)
{
    // In horizontal writing the height is the block progression dimension, so a percentage on that
    // property or on max-height counts. A fixed height is no percentage, and a width concerns the
    // other axis.
    const struct {
        KvNameEnum property;
        KvValue value;
        bool percentage;
    } cases[] = {
        {KN_block_progression_dimension, KvValue(50.0, KU_PERCENT), true},
        {KN_max_height, KvValue(10.0, KU_PERCENT), true},
        {KN_height, KvValue(KvLength(10.0f)), false},
        {KN_width, KvValue(10.0, KU_PERCENT), false}, // not the height of a horizontal area
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.property));
        KvPtr<FObject> container = makeFO(KN_block_container);
        container->setPropertyAttribute(FPName(c.property), c.value);
        KvPtr<Area> viewport = make(KN_BlockViewportArea, container);
        // Asked without begin(), so the answer has to come from the formatting object and not from
        // state taken over by the area.
        EXPECT_EQ(viewport->isPercentageHeight(), c.percentage);
    }
    // With no formatting object there is nothing to read, and the answer is false.
    EXPECT_FALSE(make(KN_BlockArea)->isPercentageHeight());
}

TEST_F(AreaLifecycleTest, ChildrenAppendedWhileLoadingRebuildTheirState)
{
    KvPtr<Area> parent = make(KN_FlowReferenceArea);
    KvPtr<Area> child = make(KN_BlockArea);
    child->setAttribute(KvName(KN_is_first), KvValue(KvName(KN_true)));
    // No next area is linked, so the area could count as last. The expected false shows that the
    // bit is restored from the attribute and not from the links.
    child->setAttribute(KvName(KN_is_last), KvValue(KvName(KN_false)));
    child->setAttribute(KvName(KN_width), KvValue(KvLength(120.0f)));
    EXPECT_EQ(parent->appendChildEx(child), child.get());
    EXPECT_TRUE(child->isFirst());
    EXPECT_FALSE(child->isLast());
    // The width attribute of 120 is read back as the inline dimension, the reverse of what
    // finishAttributes() writes.
    EXPECT_FLOAT_EQ(child->getIPDim(), 120.0f);
    // Text is refused with a null result and leaves the parent as it was, which the child count of
    // 1 confirms.
    EXPECT_EQ(parent->appendChildText(UnicodeString(u"dropped")), nullptr);
    EXPECT_EQ(parent->getChildCount(), 1);
}

} // namespace
