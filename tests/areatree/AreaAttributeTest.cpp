/*
 * Checks both directions between an area's state and its trait attributes. In the writing cases an
 * FO gets computed properties, an area is created from it, flags or images are set, and
 * finishAttributes turns these into attributes that are then looked up; whatever it is to see must
 * be in place before that call. The reading cases start from traits, as a saved tree does, and
 * expect images, bidi levels, text widths and kerning marks to be rebuilt. The fixture supplies a
 * shared tree and the FO helpers, while tests that depend on root state or on a formatter build
 * their own tree. The last suite works without the fixture and follows a pending area registered
 * in the formatting context.
 */
#include "areatree/support/AreaFixture.h"

#include <fstream>
#include <sstream>
#include <string>

#include "AreaTree.h"
#include "Formatter.h"
#include "formatter/FContext.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "graphic/DRGraphicImage.h"

using namespace DroEngine;

namespace {

// The traits finishAttributes writes from the area's trait parts and images, and what a
// saved tree rebuilds from them.
class AreaAttributeTest : public DroEngine::test::AreaFixture {
protected:
    // A small SVG image on disk; its path as the loader names it.
    static std::string svgFile(const char* name)
    {
        // Callers pass different file names, so one test's image does not overwrite another's in
        // the shared temporary folder.
        const std::string path = ::testing::TempDir() + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before a loader opens it.
        std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='20'/>";
        return path;
    }
    // Paths are held as UTF-8 std::string, while traits and the expected values compare as
    // UnicodeString.
    static UnicodeString u(const std::string& s) { return UnicodeString::fromUTF8(s); }
    static UnicodeString uriOf(const KvValue& v) { return v.getStringValue(); }
};

// Both conditions are needed at once: a break of true without volume information writes nothing,
// and neither does volume information with a break of false.
TEST_F(AreaAttributeTest, OutputVolumeBreakNeedsVolumeInformationAndTheBreak)
{
    const struct {
        bool info;
        bool pageBreak;
        bool written;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.info << c.pageBreak);
        // Each case gets a fresh tree because volume information set through a page is kept on the
        // root. With a shared root, the format from the first case would still be there in the
        // second, which expects no information.
        KvPtr<AreaTree> own(new AreaTree());
        KvPtr<Area> root = own->createArea(KvName(KN_AreaRoot), nullptr);
        own->appendChild(root.get());
        // The break comes from the page master, so only finishAttributes can write it.
        KvPtr<FObject> master = makeFO(KN_simple_page_master);
        compute(master, KN_output_volume_break, KvValue(KvName(c.pageBreak ? KN_true : KN_false)));
        KvPtr<Area> page = own->createArea(KvName(KN_PageViewportArea), master);
        // The page has to hang below the root before the information is set, since the call on the
        // page stores it further up.
        root->appendChild(page);
        if (c.info)
            page->setOutputVolumeInfo(KvName(KN_format), KvValue(UnicodeString(u"vol-%d")));
        page->finishAttributes();
        EXPECT_EQ(page->findTraitAttribute(FPName(KN_output_volume_break)) != nullptr, c.written);
    }
}

// The two kinds of volume data live at different levels: the information is shared by the whole
// tree through its root, while break and file name belong to one page. Areas further down reach
// both through their ancestors.
TEST_F(AreaAttributeTest, OutputVolumeInformationLivesOnTheRootAndBreaksOnThePage)
{
    KvPtr<Area> root = make(KN_AreaRoot);
    tree->appendChild(root.get());
    KvPtr<Area> page = make(KN_PageViewportArea), block = make(KN_BlockArea);
    root->appendChild(page);
    page->appendChild(block);
    // An empty name asks for the whole set instead of one entry; it is null until a first entry is
    // stored.
    EXPECT_TRUE(block->getOutputVolumeInfo(KvName()).isNull());
    // Set on the block, two levels below the root, then read back from the root and from the page
    // to show that there is one common store.
    block->setOutputVolumeInfo(KvName(KN_format), KvValue(UnicodeString(u"v")));
    EXPECT_EQ(root->getOutputVolumeInfo(KvName(KN_format)).getStringValue(), UnicodeString(u"v"));
    EXPECT_TRUE(page->getOutputVolumeInfo(KvName()).isCompound());
    // The set exists by now, but a name that was not stored in it still gives null.
    EXPECT_TRUE(page->getOutputVolumeInfo(KvName(KN_name)).isNull());

    page->setTrait(FPName(KN_output_volume_break), KvValue(KvName(KN_true)));
    page->setTrait(FPName(KN_output_volume_filename), KvValue(UnicodeString(u"part2.pdf")));
    // The block has no such traits itself, so the values come from the page above it.
    EXPECT_TRUE(block->getOutputVolumeBreak());
    EXPECT_EQ(block->getOutputVolumeFilename(), UnicodeString(u"part2.pdf"));
    EXPECT_FALSE(make(KN_BlockArea)->getOutputVolumeBreak()); // no parent
}

// Two independent conditions in finishAttributes: a page takes the printer mark properties its
// master has computed, and text takes its underline side only when it is both vertical and
// decorated.
TEST_F(AreaAttributeTest, PrinterMarkLabelsOfPagesAndUnderlineSidesOfVerticalText)
{
    KvPtr<FObject> master = makeFO(KN_simple_page_master);
    compute(master, KN_printer_mark_label, KvValue(UnicodeString(u"proof")));
    KvPtr<Area> page = make(KN_PageViewportArea, master);
    page->finishAttributes();
    const KvValue* label = page->findTraitAttribute(FPName(KN_printer_mark_label));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringValue(), UnicodeString(u"proof"));
    // No count was computed on the master, so none may appear as a side effect of writing the
    // label.
    EXPECT_EQ(page->findTraitAttribute(FPName(KN_printer_mark_count)), nullptr);

    // The first row meets both conditions; each other row drops one. With tb-rl but no decoration,
    // or with decoration but lr-tb, the computed side "left" must stay off the area.
    const struct {
        KvNameEnum mode;
        bool decorated;
        bool written;
    } cases[] = {{KN_tb_rl, true, true}, {KN_tb_rl, false, false}, {KN_lr_tb, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << c.decorated);
        KvPtr<FObject> inlineFO = makeFO(KN_inline);
        compute(inlineFO, KN_vertical_underline_side, KvValue(KvName(KN_left)));
        KvPtr<Area> text = make(KN_TextArea, inlineFO);
        text->setWritingMode(KvWritingMode::fromName(KvName(c.mode)));
        // The decoration flag is set by hand here, so the case doesn't depend on any text
        // decoration property of the FO.
        text->setNodeFlag(Area::kTextDecoration, c.decorated);
        text->finishAttributes();
        EXPECT_EQ(text->findTraitAttribute(FPName(KN_vertical_underline_side)) != nullptr, c.written);
    }
}

// The title reaches the area in finishAttributes, depending on the outline level, and an attribute
// that is already there wins over the FO's title.
TEST_F(AreaAttributeTest, BookmarkTitleIsWrittenForALevelOfAtLeastOne)
{
    const struct {
        int32_t level;
        const char16_t* present; // an outline-title attribute already there
        const char16_t* expected;
    } cases[] = {{1, nullptr, u"Intro"}, {0, nullptr, nullptr}, {2, u"Kept", u"Kept"}};
    // Level 1 with nothing present gives "Intro", level 0 gives no attribute, and level 2 with
    // "Kept" already present leaves "Kept" in place of "Intro".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        KvPtr<FObject> block = makeFO(KN_block);
        block->setPropertyAttribute(FPName(KN_outline_level), KvValue(c.level));
        // Computed, not specified: only the bookmark part can bring it onto the area.
        compute(block, KN_outline_level, KvValue(c.level));
        compute(block, KN_outline_title, KvValue(UnicodeString(u"Intro")));
        KvPtr<Area> area = make(KN_BlockArea, block);
        area->begin();
        area->finish();
        // This holds for level 0 as well, so the flag alone doesn't decide whether a title is
        // written; the level is looked at again later. Without begin and finish the flag would not
        // have been tested in the state that finishAttributes meets.
        ASSERT_TRUE(area->hasNodeFlag(Area::kBookmark));
        // Must come before finishAttributes, which is what has to respect the existing value.
        if (c.present)
            area->setTraitAttribute(FPName(KN_outline_title), KvValue(UnicodeString(c.present)));
        area->finishAttributes();
        const KvValue* title = area->findTraitAttribute(FPName(KN_outline_title));
        if (!c.expected) {
            EXPECT_EQ(title, nullptr);
            continue;
        }
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getStringValue(), UnicodeString(c.expected));
    }
}

// An annotation belongs to its FO, which may be spread over several areas after a break. Writing
// its traits on the first one alone keeps a single annotation from appearing once per fragment.
TEST_F(AreaAttributeTest, AnnotationTraitsAreCopiedOnTheFirstAreaOnly)
{
    KvPtr<FObject> block = makeFO(KN_block);
    block->setPropertyAttribute(FPName(KN_annotation_type), KvValue(UnicodeString(u"text")));
    compute(block, KN_annotation_type, KvValue(UnicodeString(u"text")));
    compute(block, KN_annotation_contents, KvValue(UnicodeString(u"a remark")));
    compute(block, KN_annotation_width, KvValue(KvLength(30.0f)));
    KvPtr<Area> flow = make(KN_FlowReferenceArea);
    KvPtr<Area> first = make(KN_BlockArea, block);
    flow->appendChild(first);
    first->begin();
    first->finish();
    ASSERT_TRUE(first->hasNodeFlag(Area::kAnnotation));
    // The split comes after begin and finish, so the first area already carries the annotation
    // flag when its continuation is made from it.
    KvPtr<Area> second = first->splitArea(nullptr);
    ASSERT_TRUE(second);
    for (Area* a : {first.get(), second.get()})
        a->finishAttributes();

    const KvValue* contents = first->findTraitAttribute(FPName(KN_annotation_contents));
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->getStringValue(), UnicodeString(u"a remark"));
    const KvValue* width = first->findTraitAttribute(FPName(KN_annotation_width));
    ASSERT_NE(width, nullptr);
    EXPECT_FLOAT_EQ(width->getLengthValue(), 30.0f);
    EXPECT_EQ(second->findTraitAttribute(FPName(KN_annotation_contents)), nullptr);
}

// The place written as graphic-uri is taken from the image object, not from a src trait: the areas
// with an FO are handed an image loaded by another area and have no src set on them.
TEST_F(AreaAttributeTest, GraphicAreasNameTheirImageAndInstreamObjectsTheirBase)
{
    const std::string path = svgFile("area-attribute-graphic.svg");
    KvPtr<FObject> external = makeFO(KN_external_graphic);
    KvPtr<Area> graphic = make(KN_GraphicArea, external);
    // The image as a saved graphic (no FO) reloads it.
    KvPtr<Area> saved = make(KN_GraphicArea);
    saved->setTrait(FPName(KN_src), KvValue::makeUri(u(path)));
    static_cast<GraphicArea*>(saved.get())->reloadGraphicImage();
    static_cast<GraphicArea*>(graphic.get())->setGraphicImage(static_cast<GraphicArea*>(saved.get())->getGraphicImage());
    graphic->finishAttributes();
    EXPECT_EQ(uriOf(graphic->getAttribute(KvName(KN_graphic_uri))), u(path));
    EXPECT_EQ(graphic->findTraitAttribute(FPName(KN_base_uri)), nullptr);

    // An instream object also names its base; an image read from inline data names no
    // place, and the data stays in src alone.
    KvPtr<FObject> instream = makeFO(KN_instream_foreign_object);
    compute(instream, KN_base_uri, KvValue(UnicodeString(u"file:///docs/")));
    KvPtr<Area> inline_ = make(KN_GraphicArea, instream);
    KvPtr<Area> data = make(KN_GraphicArea);
    data->setTrait(FPName(KN_src), KvValue(UnicodeString(
        u"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/%3E")));
    // Loads the image out of the percent-encoded data itself, so no file is involved and the image
    // has no place to report.
    static_cast<GraphicArea*>(data.get())->reloadGraphicImage();
    static_cast<GraphicArea*>(inline_.get())->setGraphicImage(static_cast<GraphicArea*>(data.get())->getGraphicImage());
    // Guards the null check below: without an image, graphic-uri would be missing for the wrong
    // reason.
    ASSERT_NE(static_cast<GraphicArea*>(inline_.get())->getGraphicImage(), nullptr);
    inline_->finishAttributes();
    EXPECT_TRUE(inline_->getAttribute(KvName(KN_graphic_uri)).isNull());
    const KvValue* base = inline_->findTraitAttribute(FPName(KN_base_uri));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getStringValue(), UnicodeString(u"file:///docs/"));
}

// Covers both origins of a background: one built from the FO during begin, and one built from a
// trait on an area without an FO.
TEST_F(AreaAttributeTest, BackgroundImages)
{
    const std::string path = svgFile("area-attribute-background.svg");
    const UnicodeString data(u"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/%3E");

    // With an FO: the image is loaded on begin and its place written beside background-image.
    KvPtr<FObject> block = makeFO(KN_block);
    block->setNodeFlag(FOFlag::hasBackground, true);
    specify(block, KN_background_image, KvValue::makeUri(u(path)));
    compute(block, KN_background_image, KvValue::makeUri(u(path)));
    KvPtr<Area> area = make(KN_BlockArea, block);
    area->begin();
    area->finish();
    ASSERT_NE(area->getBackground(), nullptr);
    ASSERT_NE(area->getBackground()->getGraphicImage(), nullptr);
    area->finishAttributes();
    EXPECT_EQ(uriOf(area->getAttribute(KvName(KN_graphic_uri))), u(path));
    EXPECT_FALSE(area->getAttribute(KvName(KN_background_image)).isNull());

    // Without FO, a data URI gives way to the place of the loaded image, when it has one.
    const struct {
        const char* name;
        bool fileImage;
        bool replaced;
    } cases[] = {{"image from a file", true, true}, {"image from the data itself", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KvPtr<Area> plain = make(KN_BlockArea);
        // Setting the trait is enough to create the background part, but its image still has to be
        // supplied or loaded afterwards.
        plain->setTrait(FPName(KN_background_image), KvValue(data));
        ASSERT_NE(plain->getBackground(), nullptr);
        if (c.fileImage) {
            KvPtr<Area> source = make(KN_GraphicArea);
            source->setTrait(FPName(KN_src), KvValue(u(path)));
            static_cast<GraphicArea*>(source.get())->reloadGraphicImage();
            // Puts a file image behind a data URI. The trait still says "data:..." until
            // finishAttributes replaces it with the file's path; in the other case the image comes
            // from the data and the trait keeps its text.
            plain->getBackground()->setGraphicImage(static_cast<GraphicArea*>(source.get())->getGraphicImage());
        } else {
            plain->getBackground()->initGraphicImage();
        }
        ASSERT_NE(plain->getBackground()->getGraphicImage(), nullptr);
        plain->finishAttributes();
        EXPECT_EQ(plain->findTraitAttribute(FPName(KN_background_image))->getStringValue(),
                  c.replaced ? u(path) : data);
    }
}

// Copies share the image object by pointer. A split does so too, except for a paginated
// background, where the continuation gets an image object of its own.
TEST_F(AreaAttributeTest, ImagesFollowCopiesAndPaginatedBackgroundsReloadOnSplit)
{
    const std::string path = svgFile("area-attribute-copies.svg");
    KvPtr<Area> graphic = make(KN_GraphicArea);
    graphic->setTrait(FPName(KN_src), KvValue(u(path)));
    static_cast<GraphicArea*>(graphic.get())->reloadGraphicImage();
    KvPtr<Area> copy = graphic->clone(false);
    EXPECT_EQ(static_cast<GraphicArea*>(copy.get())->getGraphicImage(),
              static_cast<GraphicArea*>(graphic.get())->getGraphicImage());

    // With paginate the two pointers must differ; with repeat they must be equal. The non-null
    // check before the comparison keeps a lost image from passing as a different one.
    const struct {
        KvNameEnum repeat;
        bool ownImage;
    } cases[] = {{KN_paginate, true}, {KN_repeat, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.repeat));
        KvPtr<Area> flow = make(KN_FlowReferenceArea), block = make(KN_BlockArea);
        flow->appendChild(block);
        block->setTrait(FPName(KN_background_image), KvValue(u(path)));
        block->setTrait(FPName(KN_background_repeat), KvValue(KvName(c.repeat)));
        block->getBackground()->initGraphicImage();
        KvPtr<Area> next = block->splitArea(nullptr);
        ASSERT_TRUE(next && next->getBackground());
        ASSERT_NE(next->getBackground()->getGraphicImage(), nullptr);
        EXPECT_EQ(next->getBackground()->getGraphicImage() != block->getBackground()->getGraphicImage(), c.ownImage);
    }
}

// A failed load leaves a usable, non-null image on the area and reports the failure through the
// formatter, so callers can go on with layout. The tree is built on a formatter here because that
// is where the error is observed.
TEST_F(AreaAttributeTest, AnImageThatCannotBeReadIsTheBrokenImageAndAnError)
{
    KvPtr<Formatter> formatter(new Formatter());
    formatter->setContext(KvPtr<FContext>(new FContext()).get());
    KvPtr<AreaTree> own(new AreaTree(formatter.get()));
    KvPtr<Area> graphic = own->createArea(KvName(KN_GraphicArea), nullptr);
    graphic->setTrait(FPName(KN_src), KvValue(u(::testing::TempDir() + "no-such-image.png")));
    static_cast<GraphicArea*>(graphic.get())->reloadGraphicImage();
    ASSERT_NE(static_cast<GraphicArea*>(graphic.get())->getGraphicImage(), nullptr);
    EXPECT_TRUE(formatter->hasError());
}

// Sends a tree through text and back. Image objects can't travel in the stream, so the loaded
// graphic must have loaded its image again from the saved src.
TEST_F(AreaAttributeTest, SavedTreeReloadsGraphicsAndBidiLevels)
{
    const std::string path = svgFile("area-attribute-saved.svg");
    KvPtr<Area> root = make(KN_AreaRoot);
    tree->appendChild(root.get());
    KvPtr<Area> page = make(KN_PageViewportArea), block = make(KN_BlockArea), line = make(KN_LineArea);
    KvPtr<Area> bidi = make(KN_BidiOverrideArea), text = make(KN_TextArea), graphic = make(KN_GraphicArea);
    root->appendChild(page);
    page->appendChild(block);
    block->appendChild(line);
    line->appendChild(bidi);
    bidi->appendChild(text);
    block->appendChild(graphic);
    graphic->setTrait(FPName(KN_src), KvValue(u(path)));
    static_cast<BidiOverrideArea*>(bidi.get())->setDirection(KvName(KN_rtl));
    // Levels follow the Unicode bidi convention in which odd means right to left, so 3 fits the
    // rtl direction and also differs from a plain first-level override.
    static_cast<BidiOverrideArea*>(bidi.get())->setBidiLevel(3);

    std::ostringstream out;
    ASSERT_TRUE(tree->save(out, nullptr));
    KvPtr<AreaTree> loaded(new AreaTree());
    std::istringstream in(out.str());
    loaded->load(in);
    // Makes sure the content is read in before the tree is walked below.
    loaded->loadAll();
    Area* lpage = loaded->getAreaRoot() ? loaded->getAreaRoot()->getFirstChildArea() : nullptr;
    ASSERT_NE(lpage, nullptr);
    Area* lblock = lpage->getFirstChildArea();
    ASSERT_NE(lblock, nullptr);
    // Goes through the line to the override: the block's first child is the line, its last child
    // the graphic.
    Area* lbidi = lblock->getFirstChildArea()->getFirstChildArea();
    Area* ltext = lbidi->getFirstChildArea();
    GraphicArea* lgraphic = kvCast<GraphicArea>(lblock->getLastChildArea());
    ASSERT_TRUE(lbidi && ltext && lgraphic);

    ASSERT_NE(lgraphic->getGraphicImage(), nullptr);
    EXPECT_EQ(lgraphic->getGraphicImage()->getUri(), u(path));
    EXPECT_EQ(lbidi->getBidiLevel(), 3);
    // The text was saved without a kerning mode, so loading must not mark it as kerned.
    EXPECT_FALSE(ltext->getFlag2(Area::kFlag2KerningMark));
}

// Attaching a text area to its line with appendChildEx is the step that reads its traits, so they
// are set before it.
TEST_F(AreaAttributeTest, LoadedTextAreasTakeTheirWidthAndKerningFromTheirTraits)
{
    const struct {
        const char* name;
        KvValue width;
        KvValue kerning;
        float optimum;
        bool kerned;
    } cases[] = {
        {"width and pair kerning", KvValue(KvLength(30.0f)), KvValue(KvName(KN_pair)), 30.0f, true},
        {"no width, other kerning", KvValue(), KvValue(KvName(KN_none)), 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KvPtr<Area> line = make(KN_LineArea), text = make(KN_TextArea);
        // Starts from zero so that an optimum of 30 can come only from the text-width trait; in
        // the case without that trait the zero must survive.
        text->setIPDim(KvLength(0.0f));
        if (!c.width.isNull())
            text->setTraitAttribute(FPName(KN_text_width), c.width);
        text->setTraitAttribute(FPName(KN_kerning_mode), c.kerning);
        line->appendChildEx(text.get());
        EXPECT_FLOAT_EQ(text->getIPDimRange().getOptimum(), c.optimum);
        EXPECT_EQ(text->getFlag2(Area::kFlag2KerningMark), c.kerned);
    }
}

} // namespace

namespace {

// Pending state is kept in the formatting context, not on the areas, and is answered by position
// in the tree: an area counts as pending when the registered area is itself or lies below it.
TEST(AreaPendingContentTest, APageHasPendingContentWhileAPendingAreaLiesOnIt)
{
    KvPtr<Formatter> formatter(new Formatter());
    KvPtr<FContext> context(new FContext());
    formatter->setContext(context.get());
    KvPtr<FOTree> foTree(new FOTree(formatter.get()));
    KvPtr<AreaTree> tree(new AreaTree(formatter.get()));
    KvPtr<FObject> block = foTree->createFO(getFONamespaceUri(), KvName(KN_block));
    KvPtr<Area> page = tree->createArea(KvName(KN_PageViewportArea), block.get());
    KvPtr<Area> other = tree->createArea(KvName(KN_PageViewportArea), block.get());
    KvPtr<Area> flow = tree->createArea(KvName(KN_NormalFlowReferenceArea), block.get());
    KvPtr<Area> citation = tree->createArea(KvName(KN_TextArea), block.get());
    page->setAbsPageNumber(1);
    other->setAbsPageNumber(2);
    page->appendChild(flow);
    flow->appendChild(citation);
    // The page must reach this very context, otherwise the first check for no pending content
    // would pass without looking at it.
    ASSERT_EQ(page->getFContext(), context.get());

    EXPECT_FALSE(page->hasPendingContent());
    context->addPendingArea(citation.get());
    EXPECT_TRUE(page->hasPendingContent());
    // A second page of the same tree and context stays unaffected, so the answer isn't simply
    // whether the context holds anything pending.
    EXPECT_FALSE(other->hasPendingContent());
    // Inside a page, an area answers for what lies within it.
    KvPtr<Area> sibling = tree->createArea(KvName(KN_BlockArea), block.get());
    flow->appendChild(sibling);
    EXPECT_TRUE(flow->hasPendingContent());
    EXPECT_TRUE(citation->hasPendingContent());
    // It shares the flow with the pending text but doesn't contain it, so neither the common
    // parent nor the common page is enough.
    EXPECT_FALSE(sibling->hasPendingContent());
    // Removing the single registered area clears the page at once, with no state left behind on
    // the ancestors.
    context->removePendingArea(citation.get());
    EXPECT_FALSE(page->hasPendingContent());
    // Without a formatting context nothing is pending.
    EXPECT_FALSE(KvPtr<AreaTree>(new AreaTree())->createArea(KvName(KN_PageViewportArea), nullptr)->hasPendingContent());
}

} // namespace
