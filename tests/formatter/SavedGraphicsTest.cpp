// Images of a saved area tree read back: graphics whose source was inline data, the button
// icons of form fields, paginated region backgrounds continued from earlier pages, and what
// a saved tree that names a missing image reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "DRBackground.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/support/ImageFiles.h"
#include "fotree/FOTree.h"
#include "graphic/DRGraphicImage.h"
#include "inline/GraphicImageLoading.h"
#include "support/PagePull.h"
#include "support/TestText.h"

using namespace DroEngine;
using droengine_test::utf8;

namespace {

// Only the start tag: a test that writes its tree by hand appends the areas and the closing
// </AreaRoot>.
const std::string kOpen = "<AreaRoot xmlns='urn:x-droengine:area-tree' xmlns:qvr='urn:x-droengine:fo-extensions' "
                          "version='301.4'>";
const std::string kImages = std::string(DROENGINE_SOURCE_DIR) + "/tests/data/graphics/";
// An SVG of 72 x 36 pt, as base64.
const std::string kSvgBase64 =
    "PHN2ZyB4bWxucz0naHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmcnIHdpZHRoPSc3MnB0JyBoZWlnaHQ9JzM2cHQnLz4=";

// A saved tree read back with a formatter of its own, whose error state then tells what loading
// reported. The formatter is declared before the tree because the tree's initializer uses it.
struct Loaded {
    KvPtr<Formatter> formatter{new Formatter()};
    KvPtr<AreaTree> tree{new AreaTree(formatter.get())};

    explicit Loaded(const std::string& text)
    {
        std::istringstream in(text);
        tree->load(in);
    }
    // Gives the areas of one kind in document order. The pointers are plain, so the Loaded object
    // has to outlive their use.
    std::vector<Area*> areas(KvNameEnum kind) const
    {
        std::vector<Area*> out;
        collect(tree->getAreaRoot(), kind, out);
        return out;
    }
    static void collect(KvNode* node, KvNameEnum kind, std::vector<Area*>& out)
    {
        // A null node, such as a missing area root, gives an empty list.
        for (KvNode* c = node ? node->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
            if (!c->isArea())
                continue;
            Area* area = static_cast<Area*>(static_cast<KvElement*>(c));
            if (area->getAreaName() == kind)
                out.push_back(area);
            // The search goes on below a match as well, so nested areas of the same kind are
            // found, each after the one that encloses it.
            collect(area, kind, out);
        }
    }
};

// The result -1 stands for no image, so a single comparison of widths also catches a missing one.
float widthOf(const DroGraphic::DRGraphicImage* image)
{
    return image ? float(image->getIntrinsicWidth(0, KvLength(12.0f), KvLength(6.0f), KvLength(0.0f))) : -1.0f;
}

// Each case formats a small document, saves its page as text and loads that text into a separate
// tree, so the image can only come from what was saved.
TEST(SavedGraphics, GraphicsWithoutAPlaceComeBackFromTheirSavedPage)
{
    // Neither names a file: the saved tree must hold the image itself.
    const struct {
        const char* name;
        std::string graphic;
    } cases[] = {
        {"a data URI", "<fo:external-graphic src='data:image/svg+xml;base64," + kSvgBase64 + "'/>"},
        {"an instream object",
         "<fo:instream-foreign-object><svg xmlns='http://www.w3.org/2000/svg' width='72pt' height='36pt'>"
         "<text>50% #1 &#x65E5;</text></svg></fo:instream-foreign-object>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The process id in the name keeps test processes that run at the same time from writing
        // to one file.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("saved-graphic-" + std::to_string(::getpid()) + ".fo");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before load() reads it.
        std::ofstream(file) << "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                               "<fo:simple-page-master master-name='p' page-width='300pt' page-height='300pt'>"
                               "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
                               "<fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body'>"
                               "<fo:block>"
                            << c.graphic << "</fo:block></fo:flow></fo:page-sequence></fo:root>";
        KvPtr<Formatter> formatter(new Formatter());
        formatter->getFOTree()->load(UnicodeString::fromUTF8(file.string()));
        formatter->startFormatting();
        std::vector<std::string> saved;
        // The page is saved inside the callback, while the formatter is handing it over.
        ASSERT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* page) {
            std::ostringstream out;
            formatter->getAreaTree()->save(out, page);
            saved.push_back(out.str());
        }));
        // The source document is deleted before the saved page is read back, so loading cannot
        // fall back on it.
        std::filesystem::remove(file);
        ASSERT_EQ(saved.size(), 1u);

        Loaded back(saved[0]);
        const std::vector<Area*> graphics = back.areas(KN_GraphicArea);
        ASSERT_EQ(graphics.size(), 1u);
        const auto* graphic = static_cast<GraphicArea*>(graphics[0]);
        ASSERT_TRUE(graphic->getGraphicImage());
        EXPECT_EQ(graphic->getGraphicImage()->getKind(), DroGraphic::DRGRAPHIC_SVG);
        // Both sources declare a width of 72 pt. The image must report it, and the area's own
        // inline dimension must have come back with the same value.
        EXPECT_FLOAT_EQ(widthOf(graphic->getGraphicImage()), 72.0f);
        EXPECT_FLOAT_EQ(float(graphic->getIPDim()), 72.0f);
        EXPECT_FALSE(back.formatter->hasError());
    }
}

TEST(SavedGraphics, SavedImageDataTakesThePlaceOfTheSource)
{
    // The third case uses a width of 4 instead of 72, which shows that its own data was decoded.
    const struct {
        const char* name;
        std::string data;
        float width; // -1: no image
    } cases[] = {
        {"plain base64", kSvgBase64, 72.0f},
        {"a data URI", "data:image/svg+xml;base64," + kSvgBase64, 72.0f},
        {"a data URI not in base64", "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='4pt' height='4pt'/%3E", 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The src names a file that is not there: the data is what loads.
        Loaded back(kOpen + "<GraphicArea src='/no/such/file.png' image-data=\"" + c.data + "\"/></AreaRoot>");
        const std::vector<Area*> graphics = back.areas(KN_GraphicArea);
        ASSERT_EQ(graphics.size(), 1u);
        EXPECT_FLOAT_EQ(widthOf(static_cast<GraphicArea*>(graphics[0])->getGraphicImage()), c.width);
        EXPECT_FALSE(back.formatter->hasError());
    }
}

TEST(SavedGraphics, FormFieldsLoadTheirThreeButtonIcons)
{
    // Nothing creates this file, so the rollover icon cannot be read.
    const std::string missing = ::testing::TempDir() + "no-such-icon.png";
    // The first field takes its three icons from an image file, from inline data and from the
    // missing file. It also has a src, to show that a form field leaves that one unloaded.
    Loaded back(kOpen + "<FormFieldArea qvr:field-button-icon='" + kImages +
                "w96h48.png' qvr:field-button-icon-down=\"data:image/svg+xml;base64," + kSvgBase64 +
                "\" qvr:field-button-icon-rollover='" + missing +
                "' src='" + kImages + "w128h128.png'/>"
                "<FormFieldArea qvr:field-button-icon='http://example.com/icon.png'/></AreaRoot>");
    const std::vector<Area*> fields = back.areas(KN_FormFieldArea);
    ASSERT_EQ(fields.size(), 2u);
    const Area* field = fields[0];
    EXPECT_FLOAT_EQ(widthOf(field->getGraphicImage(FPName(KN_field_button_icon))), 72.0f);
    EXPECT_FLOAT_EQ(widthOf(field->getGraphicImage(FPName(KN_field_button_icon_down))), 72.0f);
    // A file that cannot be read shows the broken image (12 pt square) and is reported.
    EXPECT_FLOAT_EQ(widthOf(field->getGraphicImage(FPName(KN_field_button_icon_rollover))), 12.0f);
    EXPECT_TRUE(back.formatter->hasError());
    EXPECT_EQ(field->getGraphicImage(FPName(KN_src)), nullptr) << "a form field holds only its icons";
    // A saved tree is outside input: nothing is fetched from the network, the icon is broken.
    EXPECT_FLOAT_EQ(widthOf(fields[1]->getGraphicImage(FPName(KN_field_button_icon))), 12.0f);

    // The pointers are compared, not the widths: the copy must share the image object of the
    // original.
    KvPtr<Area> copy = field->clone(false);
    EXPECT_EQ(copy->getGraphicImage(FPName(KN_field_button_icon)), field->getGraphicImage(FPName(KN_field_button_icon)));
}

TEST(SavedGraphics, APaginatedRegionContinuesTheBackgroundOfAnEarlierPage)
{
    // The image has three pages, so a fourth region in a row has none left to show.
    const std::string path = test::writeTiff("paginated-regions.tif", 3);
    // Each page holds the listed regions; "body" has the paginated background.
    auto pages = [&](const std::vector<std::vector<std::string>>& regionsByPage) {
        std::string text = kOpen;
        for (size_t p = 0; p < regionsByPage.size(); ++p) {
            text += p == 0 ? "<PageViewportArea is-first='true'>" : "<PageViewportArea>";
            text += "<PageReferenceArea is-first='true' is-last='true'>";
            for (const std::string& name : regionsByPage[p]) {
                text += "<RegionViewportArea is-first='true' is-last='true' region-name='" + name + "'";
                // Just the regions named "body" get the background; a region such as "side" is
                // there to change the order or to leave a gap.
                if (name == "body")
                    text += " background-image='" + path + "' background-repeat='paginate'";
                text += "/>";
            }
            text += "</PageReferenceArea></PageViewportArea>";
        }
        return text + "</AreaRoot>";
    };
    // A body region shows the page after the one shown by the region it continues. In body, side,
    // body the search passes over the page without the name, giving 1 and 2. In body, side, side,
    // body the earlier region is three pages back, out of reach, so the count starts again at 1.
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> regions;
        std::vector<int> shown; // the page of the image each body region shows, 0 for none
    } cases[] = {
        {"page after page, then past the last", {{"body"}, {"body"}, {"body"}, {"body"}}, {1, 2, 3, 0}},
        {"the same name on the page before", {{"body", "side"}, {"side", "body"}}, {1, 2}},
        {"two pages back", {{"body"}, {"side"}, {"body"}}, {1, 2}},
        {"never three pages back", {{"body"}, {"side"}, {"side"}, {"body"}}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded back(pages(c.regions));
        std::vector<Area*> bodies;
        for (Area* region : back.areas(KN_RegionViewportArea)) {
            // The name has to be checked, since "side" regions are areas of the same kind.
            if (utf8(region->getTrait(FPName(KN_region_name)).getStringValue()) == "body")
                bodies.push_back(region);
        }
        // This must stop the case on a mismatch, as the loop below uses one index for both lists.
        ASSERT_EQ(bodies.size(), c.shown.size());
        for (size_t i = 0; i < bodies.size(); ++i) {
            const DroGraphic::DRGraphicImage* image = bodies[i]->getBackground()->getGraphicImage();
            // Pages of the image count from 1, which leaves 0 free to mean that there is no image.
            EXPECT_EQ(image ? image->getCurrentPage() : 0, c.shown[i]) << "body " << i + 1;
        }
        EXPECT_EQ(findPaginatedRegionOnPreviousPage(kvCast<RegionViewportArea>(bodies[0])), nullptr)
            << "the first page has no page before it";
    }
}

} // namespace
