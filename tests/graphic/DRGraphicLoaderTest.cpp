// Raster formats through the loader: intrinsic sizes from pixels and resolution, pages, the
// sources a loader reads, and the broken image for whatever it cannot read.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tiffio.h>

#include <sstream>

#include "graphic/DRGraphicLoader.h"
#include "graphic/support/ImageFixtures.h"

using namespace DroGraphic;
using namespace ImageFixtures;

namespace {

constexpr float kTolerance = 0.01f; // points

UnicodeString U(const std::string& text)
{
    return UnicodeString::fromUTF8(text);
}

float widthOf(const KvPtr<DRGraphicImage>& image)
{
    return image->getIntrinsicWidth(0, 12.0f, 6.0f, KvLength::autoLength()).toPoints();
}

float heightOf(const KvPtr<DRGraphicImage>& image)
{
    return image->getIntrinsicHeight(0, 12.0f, 6.0f, KvLength::autoLength()).toPoints();
}

// The name "memory" has no extension and no MIME type is passed, so the loader has only the bytes
// to tell the format from.
KvPtr<DRGraphicImage> loadBytes(DRGraphicLoader& loader, const Bytes& bytes,
                                const DROParameters& parameters = DROParameters())
{
    return loader.loadFromMemory(bytes.data(), bytes.size(), U("memory"), parameters);
}

// The loader refused the source: a broken image that says why with one coded error.
void expectBroken(DRGraphicLoader& loader, const KvPtr<DRGraphicImage>& image, int code)
{
    ASSERT_TRUE(image);
    EXPECT_TRUE(loader.isBrokenImage(image));
    EXPECT_EQ(image->getKind(), DRGRAPHIC_NONE);
    ASSERT_EQ(image->getErrors().size(), 1u);
    EXPECT_EQ(image->getErrors()[0].getCode(), code);
    EXPECT_FALSE(image->getErrors()[0].getMessage().isEmpty());
}

struct SizeCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    Bytes bytes;
    DRGraphicType kind;
    float width;  // points at the default 96 pixels per inch
    float height;
    // False where the file gives no usable resolution and the size follows the default 96 pixels
    // per inch.
    bool ownResolution;
};

class RasterSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(RasterSizeTest, IntrinsicSizeFromPixelsAndResolution)
{
    const SizeCase& c = GetParam();
    DRGraphicLoader loader;
    KvPtr<DRGraphicImage> image = loadBytes(loader, c.bytes);
    ASSERT_FALSE(loader.isBrokenImage(image)) << c.name;
    EXPECT_TRUE(image->getErrors().empty());
    EXPECT_EQ(image->getKind(), c.kind);
    EXPECT_NEAR(widthOf(image), c.width, kTolerance);
    EXPECT_NEAR(heightOf(image), c.height, kTolerance);
    EXPECT_EQ(image->hasOwnResolution(), c.ownResolution);
    EXPECT_EQ(image->getPageCount(), 1);
}

// Width in points is pixels * 72 / dpi. Without a resolution 96 * 72 / 96 = 72; 5669 pixels per
// metre * 0.0254 is about 144 dpi, so 96 pixels give 48; 100 pixels per centimetre are 254 dpi, so
// 254 pixels give 72. The top-down BMP is made with a negative height and must still report 36
// points, and the TIFF with 1e-6 dpi falls back to 96 dpi.
INSTANTIATE_TEST_SUITE_P(
    Formats, RasterSizeTest,
    testing::Values(
        SizeCase{"png_no_phys", makePng(96, 48), DRGRAPHIC_PNG, 72, 36, false},
        // 5669 pixels per metre is what 144 dpi becomes in a pHYs chunk.
        SizeCase{"png_144dpi", makePng(96, 48, 5669), DRGRAPHIC_PNG, 48, 24, true},
        SizeCase{"png_72dpi", makePng(96, 48, 2835), DRGRAPHIC_PNG, 96, 48, true},
        // Unit 0 gives only the pixel aspect ratio.
        SizeCase{"png_phys_no_unit", makePng(96, 48, 5669, 0), DRGRAPHIC_PNG, 72, 36, false},
        SizeCase{"jpeg_jfif_300dpi", makeJpeg(300, 150, 1, 300, 300), DRGRAPHIC_JPEG, 72, 36, true},
        SizeCase{"jpeg_jfif_dpcm", makeJpeg(254, 127, 2, 100, 100), DRGRAPHIC_JPEG, 72, 36, true},
        SizeCase{"jpeg_jfif_aspect_only", makeJpeg(96, 48, 0, 1, 1), DRGRAPHIC_JPEG, 72, 36, false},
        SizeCase{"jpeg_exif_200dpi", makeJpeg(200, 100, -1, 0, 0, 200.0), DRGRAPHIC_JPEG, 72, 36, true},
        // An aspect-only JFIF marker leaves the resolution to EXIF.
        SizeCase{"jpeg_jfif_aspect_exif", makeJpeg(200, 100, 0, 1, 1, 200.0), DRGRAPHIC_JPEG, 72, 36, true},
        SizeCase{"gif", makeGif(96, 48), DRGRAPHIC_GIF, 72, 36, false},
        SizeCase{"bmp_no_resolution", makeBmp(96, 48), DRGRAPHIC_BMP, 72, 36, false},
        SizeCase{"bmp_144dpi", makeBmp(96, 48, 5669), DRGRAPHIC_BMP, 48, 24, true},
        SizeCase{"bmp_top_down", makeBmp(96, -48), DRGRAPHIC_BMP, 72, 36, false},
        SizeCase{"tiff_300dpi", makeTiff({{300, 150, 300.0f, RESUNIT_INCH}}), DRGRAPHIC_MULTIPAGE, 72, 36, true},
        SizeCase{"tiff_dpcm", makeTiff({{254, 127, 100.0f, RESUNIT_CENTIMETER}}), DRGRAPHIC_MULTIPAGE, 72, 36, true},
        SizeCase{"tiff_no_resolution", makeTiff({{96, 48, 0.0f, 0}}), DRGRAPHIC_MULTIPAGE, 72, 36, false},
        // A resolution that would make the image larger than any page counts as none.
        SizeCase{"tiff_absurd_resolution", makeTiff({{96, 48, 1e-6f, RESUNIT_INCH}}), DRGRAPHIC_MULTIPAGE, 72, 36, false}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(DRGraphicLoaderTest, ImageWithoutResolutionTakesThePixelLengthOfTheParameters)
{
    DRGraphicLoader loader;
    // One pixel of one point: 72 pixels per inch.
    DROParameters parameters(&loader, UnicodeString(), KvLength::autoLength(), KvLength::autoLength(),
                             10.0f, 5.0f, 1.0f, 1.0f, 100.0f, 100.0f, KvColor(), KvColor());
    // With one point per pixel the 96 by 48 pixels measure 96 by 48 points, not the 72 by 36 of
    // the default.
    KvPtr<DRGraphicImage> plain = loadBytes(loader, makePng(96, 48), parameters);
    EXPECT_NEAR(widthOf(plain), 96.0f, kTolerance);
    EXPECT_NEAR(heightOf(plain), 48.0f, kTolerance);
    EXPECT_DOUBLE_EQ(plain->getResolutionX(), 72.0);
    // The file's own resolution wins over the parameters.
    KvPtr<DRGraphicImage> own = loadBytes(loader, makePng(96, 48, 5669), parameters);
    EXPECT_NEAR(widthOf(own), 48.0f, kTolerance);
    // 5669 * 0.0254 is 143.9926, so an exact 144 holds only if the resolution read from the file
    // is rounded.
    EXPECT_DOUBLE_EQ(own->getResolutionX(), 144.0);
}

TEST(DRGraphicLoaderTest, MultiPageTiffReportsItsPagesAndShowsTheOneAskedFor)
{
    TempDir dir;
    std::string path = dir.write("three.tif", makeTiff({{96, 48, 0.0f, 0},
                                                        {192, 96, 0.0f, 0},
                                                        {48, 24, 0.0f, 0}}));
    DRGraphicLoader loader;
    // No page fragment means page 1. Each page has its own size, so the width proves which one was
    // taken: 96 pixels give 72 points, 192 give 144 and 48 give 36.
    KvPtr<DRGraphicImage> first = loader.loadFromFile(U(path), DROParameters());
    ASSERT_FALSE(loader.isBrokenImage(first));
    EXPECT_EQ(first->getKind(), DRGRAPHIC_MULTIPAGE);
    EXPECT_EQ(first->getPageCount(), 3);
    EXPECT_EQ(first->getCurrentPage(), 1);
    EXPECT_NEAR(widthOf(first), 72.0f, kTolerance);

    KvPtr<DRGraphicImage> second = loader.loadFromFile(U(path + "#page=2"), DROParameters());
    EXPECT_EQ(second->getCurrentPage(), 2);
    EXPECT_NEAR(widthOf(second), 144.0f, kTolerance);

    KvPtr<DRGraphicImage> uri = loader.loadFromFile(U("file://" + path + "#page=3"), DROParameters());
    EXPECT_EQ(uri->getCurrentPage(), 3);
    EXPECT_NEAR(widthOf(uri), 36.0f, kTolerance);

    // A page past the last shows the last; the count tells the caller there is no such page.
    KvPtr<DRGraphicImage> beyond = loader.loadFromFile(U(path + "#page=9"), DROParameters());
    EXPECT_EQ(beyond->getCurrentPage(), 3);
    EXPECT_EQ(beyond->getPageCount(), 3);
    EXPECT_TRUE(beyond->getErrors().empty());
}

TEST(DRGraphicLoaderTest, Base64DataLoads)
{
    DRGraphicLoader loader;
    std::string base64 = toBase64(makePng(96, 48));
    UnicodeString data = U(base64);
    KvPtr<DRGraphicImage> image = loader.loadFromBase64(data.getBuffer(), data.length(), U("image/png"),
                                                        DROParameters(), KvUri(U("file:///doc/a.fo")));
    ASSERT_FALSE(loader.isBrokenImage(image));
    EXPECT_EQ(image->getKind(), DRGRAPHIC_PNG);
    EXPECT_NEAR(widthOf(image), 72.0f, kTolerance);
    EXPECT_EQ(image->getUri(), U("file:///doc/a.fo"));

    // The same data as a data: URI, with line breaks in the base64 text.
    std::string wrapped = base64.substr(0, 20) + "\n  " + base64.substr(20);
    KvPtr<DRGraphicImage> uri = loader.loadFromFile(U("data:image/png;base64," + wrapped), DROParameters());
    ASSERT_FALSE(loader.isBrokenImage(uri));
    EXPECT_NEAR(heightOf(uri), 36.0f, kTolerance);
    // A URI escapes those line breaks: as the src of an external graphic it arrives so.
    for (const char* escape : {"%0A", "%0d%0A", "%09", "%20"}) {
        // The escape sits between base64 characters, so it must be decoded before the base64 text
        // is: otherwise the 0A of %0A would be read as data.
        std::string escaped = base64.substr(0, 20) + escape + base64.substr(20);
        KvPtr<DRGraphicImage> e = loader.loadFromFile(U("data:image/png;base64," + escaped), DROParameters());
        EXPECT_FALSE(loader.isBrokenImage(e)) << escape;
    }

    // A percent-encoded data: URI whose bytes are an image.
    Bytes gif = makeGif(4, 2);
    std::string escaped = "data:image/gif,";
    for (uint8_t b : gif) {
        char hex[4];
        // Every byte is escaped, zero bytes included, which leaves plain ASCII text. The buffer
        // holds the percent sign, two digits and the terminator, and a byte never needs a third
        // digit.
        std::snprintf(hex, sizeof hex, "%%%02X", b);
        escaped += hex;
    }
    KvPtr<DRGraphicImage> plain = loader.loadFromFile(U(escaped), DROParameters());
    ASSERT_FALSE(loader.isBrokenImage(plain));
    EXPECT_EQ(plain->getKind(), DRGRAPHIC_GIF);
}

TEST(DRGraphicLoaderTest, TempStreamLoads)
{
    DRGraphicLoader loader;
    Bytes jpeg = makeJpeg(300, 150, 1, 300, 300);
    // Building the string from iterators keeps zero bytes of the JPEG, at which a C string would
    // end.
    std::stringstream stream(std::string(jpeg.begin(), jpeg.end()));
    KvPtr<DRGraphicImage> image = loader.loadFromTempStream(stream, DROParameters(), U("image/jpeg"));
    ASSERT_FALSE(loader.isBrokenImage(image));
    EXPECT_NEAR(widthOf(image), 72.0f, kTolerance);
}

struct BrokenCase {
    const char* name;
    int code;
};

TEST(DRGraphicLoaderTest, UnreadableFilesGiveTheBrokenImageWithAnError)
{
    TempDir dir;
    // The 33 bytes kept from it below are the 8 of the signature and the 25 of the IHDR chunk:
    // length 4, type 4, data 13 and checksum 4.
    Bytes png = makePng(96, 48);
    // Signature and IHDR, nothing after.
    std::string truncated = dir.write("truncated.png", Bytes(png.begin(), png.begin() + 33));
    std::string empty = dir.write("empty.png", Bytes());
    std::string text = dir.write("text.png", std::string("This is not an image.\n"));
    std::string fifo = dir.path() + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // The code tells what failed. A missing file, a directory, a FIFO and an empty source give
    // kErrorCannotRead. A remote host or protocol gives kErrorUnsupportedSource. An existing file
    // of no bytes is kErrorBroken, while a data URI without any data is kErrorCannotRead. The text
    // file has a .png name, yet its content decides, hence kErrorUnknownFormat.
    const struct {
        std::string source;
        int code;
    } cases[] = {
        {truncated, DRGraphicLoader::kErrorBroken},
        {empty, DRGraphicLoader::kErrorBroken},
        {text, DRGraphicLoader::kErrorUnknownFormat},
        {dir.path() + "/missing.png", DRGraphicLoader::kErrorCannotRead},
        {dir.path(), DRGraphicLoader::kErrorCannotRead},
        // Opening must not wait for a writer.
        {fifo, DRGraphicLoader::kErrorCannotRead},
        {"", DRGraphicLoader::kErrorCannotRead},
        {"http://example.com/a.png", DRGraphicLoader::kErrorUnsupportedSource},
        {"file://remote-host/a.png", DRGraphicLoader::kErrorUnsupportedSource},
        {"data:image/png;base64,iVBO$$$", DRGraphicLoader::kErrorBroken},
        {"data:image/png;base64,", DRGraphicLoader::kErrorCannotRead},
    };
    DRGraphicLoader loader;
    DROParameters parameters;
    // A source position set in the parameters must come back in the error of each image loaded
    // with them, whatever the failure.
    parameters.setSourceLineNumber(7);
    parameters.setSourceColumnNumber(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        KvPtr<DRGraphicImage> image = loader.loadFromFile(U(c.source), parameters);
        expectBroken(loader, image, c.code);
        EXPECT_EQ(image->getErrors()[0].getLineNumber(), 7);
        EXPECT_EQ(image->getErrors()[0].getColumnNumber(), 3);
    }
    KvPtr<DRGraphicImage> missing = loader.loadFromFile(U(dir.path() + "/missing.png"), parameters);
    std::string message;
    missing->getErrors()[0].getMessage().toUTF8String(message);
    EXPECT_NE(message.find("missing.png"), std::string::npos) << message;
}

TEST(DRGraphicLoaderTest, HeadersCutShortAreBrokenInEveryFormat)
{
    const struct {
        const char* name;
        Bytes bytes;
        // Bytes kept from the front; it must not exceed the fixture's size. 20 ends inside the
        // PNG's IHDR, 13 is the GIF header (6) with the screen descriptor (7), 54 is the two BMP
        // headers (14 + 40) and 8 is the TIFF header, so those last three cuts fall where the next
        // part should begin.
        size_t keep;
    } cases[] = {
        {"png", makePng(96, 48), 20},
        {"png_after_ihdr", makePng(96, 48), 33},
        {"jpeg", makeJpeg(96, 48, 1, 300, 300), 30},
        {"gif_after_screen", makeGif(96, 48), 13},
        {"bmp", makeBmp(96, 48), 30},
        {"bmp_no_pixels", makeBmp(96, 48), 54},
        {"tiff", makeTiff({{96, 48, 0.0f, 0}}), 8},
    };
    DRGraphicLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes cut(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        expectBroken(loader, loadBytes(loader, cut), DRGraphicLoader::kErrorBroken);
    }
}

TEST(DRGraphicLoaderTest, SizesBeyondTheLimitsAreRefused)
{
    DRGraphicLoader loader;
    expectBroken(loader, loadBytes(loader, makePngHeader(1u << 21, 10)), DRGraphicLoader::kErrorTooLarge);
    // Each side within the limit, the pixel count not: a one-pixel BMP whose header says more.
    Bytes bmp = makeBmp(1, 1);
    // BMP stores the width at byte 18 and the height at byte 22, low byte first. Setting the third
    // byte of each to 0x10 gives 0x10 << 16 = 1 << 20, and clearing the lowest bytes removes the
    // old 1. That declares 1 << 40 pixels with data for one, so the refusal has to come from the
    // header.
    bmp[20] = 0x10; // width 1 << 20
    bmp[24] = 0x10; // height 1 << 20
    bmp[18] = bmp[22] = 0;
    expectBroken(loader, loadBytes(loader, bmp), DRGraphicLoader::kErrorTooLarge);
    // A side of zero is a defect of the header, not a matter of size, hence kErrorBroken.
    expectBroken(loader, loadBytes(loader, makePngHeader(0, 10)), DRGraphicLoader::kErrorBroken);
}

TEST(DRGraphicLoaderTest, BrokenImageIsASmallSquareAtTheParametersResolution)
{
    DRGraphicLoader loader;
    KvPtr<DRGraphicImage> image = loader.getBrokenImage(DROParameters());
    EXPECT_TRUE(loader.isBrokenImage(image));
    // Asked for directly, the broken image has no error, unlike the one a failed load returns. Its
    // 12 points are 16 pixels at the default 96 per inch.
    EXPECT_TRUE(image->getErrors().empty());
    EXPECT_NEAR(widthOf(image), 12.0f, kTolerance);
    EXPECT_NEAR(heightOf(image), 12.0f, kTolerance);
    EXPECT_FALSE(loader.isBrokenImage(loadBytes(loader, makePng(2, 2))));
    // A null pointer is not the broken image, so a false result alone does not prove that an image
    // is there.
    EXPECT_FALSE(loader.isBrokenImage(nullptr));
}

TEST(DRGraphicLoaderTest, FileImagesAreKeptUntilNobodyHoldsThem)
{
    TempDir dir;
    std::string path = dir.write("a.png", makePng(96, 48));
    DRGraphicLoader loader;
    KvPtr<DRGraphicImage> first = loader.loadFromFile(U(path), DROParameters());
    KvPtr<DRGraphicImage> again = loader.loadFromFile(U(path), DROParameters());
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(loader.getCachedImageCount(), 1u);

    // Another resolution for images without one is another image.
    DROParameters coarse(&loader, UnicodeString(), KvLength::autoLength(), KvLength::autoLength(), 12.0f,
                         6.0f, 1.0f, 1.0f, 0.0f, 0.0f, KvColor(), KvColor());
    KvPtr<DRGraphicImage> other = loader.loadFromFile(U(path), coarse);
    EXPECT_NE(other.get(), first.get());
    EXPECT_NEAR(widthOf(other), 96.0f, kTolerance);

    // abandonImage drops the images that nobody outside the cache holds. Releasing other removes
    // one entry; first and again still hold the remaining one, which goes only after both are
    // null.
    other = nullptr;
    loader.abandonImage();
    EXPECT_EQ(loader.getCachedImageCount(), 1u);
    first = nullptr;
    again = nullptr;
    loader.abandonImage();
    EXPECT_EQ(loader.getCachedImageCount(), 0u);

    // A file that changed is read again.
    KvPtr<DRGraphicImage> small = loader.loadFromFile(U(path), DROParameters());
    // The same path gets other content while small still holds the old image. The next load must
    // give 192 pixels, 144 points, so neither the path nor a living handle is enough for a cache
    // hit.
    dir.write("a.png", makePng(192, 96));
    KvPtr<DRGraphicImage> large = loader.loadFromFile(U(path), DROParameters());
    EXPECT_NEAR(widthOf(large), 144.0f, kTolerance);
    // Empties the cache although small and large are still held, which abandonImage would not do.
    loader.clear(true);
    EXPECT_EQ(loader.getCachedImageCount(), 0u);

    // Without the option bit nothing is kept.
    DRGraphicLoader plain(nullptr, 0);
    // b is loaded while a is still alive, so the differing pointers do prove two separate images.
    KvPtr<DRGraphicImage> a = plain.loadFromFile(U(path), DROParameters());
    KvPtr<DRGraphicImage> b = plain.loadFromFile(U(path), DROParameters());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(plain.getCachedImageCount(), 0u);
}

TEST(DRGraphicLoaderTest, PathsWithUriCharacters)
{
    TempDir dir;
    // The name holds a space and a #, but no #page= fragment, so nothing may be cut off. In the
    // URI form the same characters are %20 and %23, since a bare # would begin the fragment there.
    std::string spaced = dir.write("a b#1.png", makePng(96, 48));
    DRGraphicLoader loader;
    // A plain path is the file's name as it stands, '#' and all.
    EXPECT_FALSE(loader.isBrokenImage(loader.loadFromFile(U(spaced), DROParameters())));
    // A file URI is escaped.
    EXPECT_FALSE(loader.isBrokenImage(loader.loadFromFile(U("file://" + dir.path() + "/a%20b%231.png"),
                                                          DROParameters())));
}

} // namespace
