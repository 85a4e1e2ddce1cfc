// Background images loaded like graphics: sized by the background-content properties, errors
// of unreadable files, and paginated backgrounds walking the pages of a multi-page image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DRBackground.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/support/ImageFiles.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FObject.h"
#include "graphic/DRGraphicImage.h"

using namespace DroEngine;

namespace {

using test::utf8;
using test::writeTiff;

const std::string kImages = std::string(DROENGINE_SOURCE_DIR) + "/tests/data/graphics/";

const DroGraphic::DRGraphicImage* imageOf(Area* area)
{
    // A null area, an area without a background and a background without an image all give null,
    // so a test that expects an image asserts the area first.
    DRBackground* background = area ? area->getBackground() : nullptr;
    return background ? background->getGraphicImage() : nullptr;
}

// One block with the given attributes in an open page, begun.
struct BackgroundFixture : test::LayoutFixture {
    Area* block = nullptr;

    explicit BackgroundFixture(const std::string& attributes, const std::string& sequenceAttributes = "")
        : LayoutFixture("<fo:block " + attributes + ">x</fo:block>", sequenceAttributes)
    {
        openPage(1);
        FObject* fo = flowChild(0);
        if (!fo)
            return;
        // The walk resolves the block's properties before its areas are made.
        fo->beforeFormatting();
        // The area is begun but not ended. That is enough for these tests, because the background
        // image is loaded when the area begins.
        block = open(fo, KN_BlockArea);
    }
};

// As with graphics, one given dimension scales both axes unless scaling is non-uniform: 50% gives
// 36 x 18, while 144pt gives 144 x 72, or 144 x 36 when non-uniform.
TEST(GraphicBackgrounds, SizedByTheBackgroundContentProperties)
{
    struct Case {
        const char* attributes;
        float width, height;
    };
    // 96 x 48 px without pHYs is 72 x 36 pt.
    const Case cases[] = {
        {"", 72, 36},
        {"qvr:background-content-width='144pt'", 144, 72},
        {"qvr:background-content-width='50%'", 36, 18},
        {"qvr:background-content-width='144pt' qvr:background-scaling='non-uniform'", 144, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        BackgroundFixture f("background-image='" + kImages + "w96h48.png' " + c.attributes);
        ASSERT_TRUE(f.block);
        ASSERT_TRUE(imageOf(f.block));
        EXPECT_FLOAT_EQ(float(f.block->getTrait(FPName(KN_background_content_width)).getLengthValue()), c.width);
        EXPECT_FLOAT_EQ(float(f.block->getTrait(FPName(KN_background_content_height)).getLengthValue()), c.height);
        // The background object must agree with the trait on the width, since the two are read
        // separately.
        EXPECT_FLOAT_EQ(float(f.block->getBackground()->getImageWidth()), c.width);
        EXPECT_TRUE(f.errors().empty());
    }
}

TEST(GraphicBackgrounds, AnUnreadableFileShowsNothingAndSaysWhyOnce)
{
    BackgroundFixture f("background-image='" + ::testing::TempDir() + "no-such-background.png'");
    ASSERT_TRUE(f.block);
    // A background has no broken image to show in its place, unlike an external graphic whose file
    // is missing; only the error tells of it.
    EXPECT_EQ(imageOf(f.block), nullptr);
    const std::vector<KvError> errors = f.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(utf8(errors[0].getSource()), "fo:block");
}

TEST(GraphicBackgrounds, PaginatedBackgroundShowsOnePagePerContinuationThenNothing)
{
    const std::string path = writeTiff("paginated-3.tif", 3);
    BackgroundFixture f("background-image='" + path + "' background-repeat='paginate'");
    ASSERT_TRUE(f.block);
    std::vector<Area*> parts{f.block};
    // Each round splits the newest part, not the first, so the five parts form one chain of
    // continuations and each takes the page after its predecessor's.
    for (int i = 1; i < 5; ++i)
        parts.push_back(parts.back()->splitArea(nullptr));

    const struct {
        int page; // 0: no image
        const char* fragment;
    } expected[] = {{1, ""}, {2, "#page=2"}, {3, "#page=3"}, {0, nullptr}, {0, nullptr}};
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_TRUE(parts[i]);
        const DroGraphic::DRGraphicImage* image = imageOf(parts[i]);
        if (expected[i].page == 0) {
            // Past the last page the fragment is a null pointer, so the loop must move on before
            // the URI check adds it to a string.
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getCurrentPage(), expected[i].page);
        // The first page keeps the plain path; later ones name their page in a fragment counted
        // from 1, so the second part ends in #page=2.
        EXPECT_EQ(utf8(parts[i]->getTrait(FPName(KN_background_image)).getUriValue()), path + expected[i].fragment);
    }
    // Running out of pages is a normal end and reports nothing.
    EXPECT_TRUE(f.errors().empty());
}

// The attributes go to the page sequence here, not to a block. Opening one page must record there
// that the image has three pages and that the first has been shown.
TEST(GraphicBackgrounds, PaginatedPageBackgroundRecordsItsPagesOnTheSequence)
{
    const std::string path = writeTiff("paginated-sequence.tif", 3);
    test::LayoutFixture f("<fo:block>x</fo:block>",
                          "background-image='" + path + "' background-repeat='paginate'");
    f.openPage(1);
    auto* sequence = kvCast<FOPageSequence>(f.sequence);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->getBackgroundPageCount(), 3);
    EXPECT_EQ(sequence->getBackgroundPageShown(), 1);
}

TEST(GraphicBackgrounds, ImagesSizedByTheirFontTakeItsTraits)
{
    const std::string path = ::testing::TempDir() + "font-sized.svg";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs("<svg xmlns='http://www.w3.org/2000/svg' width='2em' height='1em'/>", file);
        std::fclose(file);
    }
    test::LayoutFixture f("<fo:block><fo:external-graphic font-size='20pt' font-weight='bold' "
                          "font-family='DejaVu Sans' src='" + path + "'/></fo:block>");
    FObject* block = f.flowChild(0);
    FObject* fo = block ? kvCast<FObject>(block->getFirstChild()) : nullptr;
    ASSERT_TRUE(fo);
    f.openPage(1);
    f.open(block, KN_BlockArea);
    f.ctx()->makeLineArea(block);
    // The font properties have to be resolved before the areas open, because the image's em units
    // are measured with them: 2em at 20pt gives the 40pt checked below.
    fo->beforeFormatting();
    f.open(fo, KN_GraphicViewportArea);
    Area* graphic = f.open(fo, KN_GraphicArea);
    ASSERT_TRUE(graphic);
    EXPECT_FLOAT_EQ(float(graphic->getIPDim()), 40);
    EXPECT_FLOAT_EQ(float(graphic->findTraitAttribute(FPName(KN_font_size))->getLengthValue()), 20);
    // The keyword bold is stored as its numeric weight.
    EXPECT_EQ(graphic->findTraitAttribute(FPName(KN_font_weight))->getIntegerValue(), 700);
    EXPECT_EQ(utf8(graphic->findTraitAttribute(FPName(KN_font_family))->getStringValue()), "DejaVu Sans");
    // Only font properties set on the graphic become traits; font-style was not given, so looking
    // it up finds nothing.
    EXPECT_EQ(graphic->findTraitAttribute(FPName(KN_font_style)), nullptr);
}

TEST(GraphicBackgrounds, ContainerBackgroundFittedToTheGivenDimensions)
{
    // The image is loaded when the area begins, before the container's own width is read;
    // fitted to the width, it must be sized again once the width is known.
    test::LayoutFixture f("<fo:block-container inline-progression-dimension='144pt' background-image='" + kImages +
                          "w96h48.png' qvr:background-content-width='scale-to-fit'><fo:block>x</fo:block>"
                          "</fo:block-container>");
    f.openPage(1);
    FObject* fo = f.flowChild(0);
    ASSERT_TRUE(fo);
    // As in the block fixture, properties come first; the viewport area then begins with the image
    // already requested.
    fo->beforeFormatting();
    Area* viewport = f.open(fo, KN_BlockViewportArea);
    ASSERT_TRUE(viewport && imageOf(viewport));
    // Fitting 72pt to the container's 144pt gives a factor of 2, and the height follows from 36 to
    // 72.
    EXPECT_FLOAT_EQ(float(viewport->getTrait(FPName(KN_background_content_width)).getLengthValue()), 144);
    EXPECT_FLOAT_EQ(float(viewport->getTrait(FPName(KN_background_content_height)).getLengthValue()), 72);
}

} // namespace
