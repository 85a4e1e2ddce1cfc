// Every image of the shared corpus loads, or gives the broken image with a coded error; the
// ones whose content is known report it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "graphic/DRGraphicLoader.h"

using namespace DroGraphic;

namespace {

namespace fs = std::filesystem;

const fs::path kImages = fs::path(DROENGINE_CORPUS_DIR) / "fop" / "resources" / "images";

class CorpusImagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so without the
        // corpus the tests are skipped instead of failing on an empty map.
        if (!fs::is_directory(kImages))
            GTEST_SKIP() << "no corpus at " << kImages;
        for (const auto& entry : fs::directory_iterator(kImages)) {
            if (entry.is_regular_file())
                m_images[entry.path().filename().string()] = load(entry.path().string());
        }
    }

    KvPtr<DRGraphicImage> load(const std::string& path)
    {
        return m_loader.loadFromFile(UnicodeString::fromUTF8(path), DROParameters());
    }

    // Throws for an unknown name, which gtest reports as a failure of the running test with the
    // name in it, where operator[] would insert a null image.
    const DRGraphicImage& image(const std::string& name)
    {
        auto it = m_images.find(name);
        if (it == m_images.end())
            throw std::runtime_error("corpus image missing: " + name);
        return *it->second;
    }

    // Declared before m_images, so the images are destroyed first and the loader outlives them.
    DRGraphicLoader m_loader{nullptr, 24};
    std::map<std::string, KvPtr<DRGraphicImage>> m_images;
};

TEST_F(CorpusImagesTest, EveryImageLoadsOrGivesACleanError)
{
    ASSERT_FALSE(m_images.empty());
    for (const auto& [name, image] : m_images) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(image);
        // A broken image is an accepted outcome provided it carries exactly one error with a code.
        // The checks after the continue are meant for images that loaded.
        if (m_loader.isBrokenImage(image)) {
            ASSERT_EQ(image->getErrors().size(), 1u);
            EXPECT_NE(image->getErrors()[0].getCode(), 0);
            continue;
        }
        EXPECT_TRUE(image->getErrors().empty());
        EXPECT_GT(image->getIntrinsicWidth(0, 12.0f, 6.0f, 400.0f).toPoints(), 0.0f);
        EXPECT_GT(image->getIntrinsicHeight(0, 12.0f, 6.0f, 400.0f).toPoints(), 0.0f);
    }
}

TEST_F(CorpusImagesTest, KnownContent)
{
    // The same 192 pixel square in every raster format, at 300 and at 72 dpi (GIF has no
    // resolution: 96 pixels per inch).
    const struct {
        const char* name;
        DRGraphicType kind;
        // Pixels * 72 / dpi: 192 * 72 / 300 = 46.08, 192 * 72 / 72 = 192, and 192 * 72 / 96 = 144
        // for the GIF.
        float side; // points
    } squares[] = {
        {"bgimg300dpi.png", DRGRAPHIC_PNG, 46.08f},  {"bgimg300dpi.jpg", DRGRAPHIC_JPEG, 46.08f},
        {"bgimg300dpi.tif", DRGRAPHIC_MULTIPAGE, 46.08f},
        {"bgimg72dpi.png", DRGRAPHIC_PNG, 192.0f},   {"bgimg72dpi.jpg", DRGRAPHIC_JPEG, 192.0f},
        {"bgimg72dpi.tif", DRGRAPHIC_MULTIPAGE, 192.0f}, {"bgimg72dpi.bmp", DRGRAPHIC_BMP, 192.0f},
        {"bgimg72dpi.gif", DRGRAPHIC_GIF, 144.0f},
    };
    for (const auto& s : squares) {
        SCOPED_TRACE(s.name);
        const DRGraphicImage& i = image(s.name);
        EXPECT_EQ(i.getKind(), s.kind);
        EXPECT_EQ(i.getPixelWidth(), 192);
        EXPECT_NEAR(i.getIntrinsicWidth(0, 12.0f, 6.0f, 0.0f).toPoints(), s.side, 0.05f);
    }
    EXPECT_FALSE(image("no-resolution.bmp").hasOwnResolution());
    EXPECT_FALSE(image("no-resolution.tif").hasOwnResolution());
    EXPECT_GT(image("multi-page.tiff").getPageCount(), 1);
    EXPECT_EQ(image("img.svg").getKind(), DRGRAPHIC_SVG);
    // 20 user units of a viewBox at 0.75pt each.
    EXPECT_NEAR(image("img.svg").getIntrinsicWidth(0, 12.0f, 6.0f, 400.0f).toPoints(), 15.0f, 0.01f);
    EXPECT_NEAR(image("img-w-size.svg").getIntrinsicHeight(0, 12.0f, 6.0f, 400.0f).toPoints(), 16.0f, 0.01f);
    EXPECT_NEAR(image("circles.svg").getIntrinsicWidth(0, 12.0f, 6.0f, 400.0f).toPoints(), 340.157f, 0.01f);
    // Formats the loader does not recognise: the file is there, yet the result is the broken image
    // with kErrorUnknownFormat. If the loader learns one of them, its name has to leave this list.
    for (const char* name : {"barcode.eps", "img.emf", "testChart.wmf", "img-w-size.svgz"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_loader.isBrokenImage(&image(name)));
        EXPECT_EQ(image(name).getErrors()[0].getCode(), DRGraphicLoader::kErrorUnknownFormat);
    }
}

} // namespace
