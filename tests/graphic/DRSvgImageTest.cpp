// SVG images: sizes from the root's width, height and viewBox, read from text and from an
// instream element; XML that is no SVG is refused.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "common/KvDocument.h"
#include "common/KvElement.h"
#include "graphic/DRGraphicLoader.h"

using namespace DroGraphic;

namespace {

// Unit conversions such as 2.54cm to 72pt go through floats, so sizes are compared within a
// hundredth of a point and not for equality.
constexpr float kTolerance = 0.01f; // points

UnicodeString U(const std::string& text)
{
    return UnicodeString::fromUTF8(text);
}

// A 10pt font (ex 5pt), a 400 x 200pt reference box, 96 pixels per inch.
DROParameters parameters(DRGraphicLoader& loader)
{
    // 0.75 is the points per pixel on both axes, 72 / 96, so 96 pixels give 72pt. Both lengths
    // before the font size are left auto, so nothing but the image itself decides its size.
    return DROParameters(&loader, UnicodeString(), KvLength::autoLength(), KvLength::autoLength(), 10.0f,
                         5.0f, 0.75f, 0.75f, 400.0f, 200.0f, KvColor(), KvColor());
}

// The size is passed explicitly, so the text needs no terminating zero. Fresh parameters are built
// for each call, and they hold a pointer to the loader, which must outlive them.
KvPtr<DRGraphicImage> loadText(DRGraphicLoader& loader, const std::string& text)
{
    return loader.loadFromMemory(text.data(), text.size(), U("test.svg"), parameters(loader));
}

// The attributes go straight into the root's start tag, so their values must use single quotes and
// names must not repeat. An empty string leaves a root with only its namespace.
std::string svg(const std::string& attributes)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' " + attributes + "><rect width='1' height='1'/></svg>";
}

TEST(DRSvgImageTest, SizesFromTheRootElement)
{
    // Expected sizes are in points. With the 10pt font, 5em is 50 and 3ex is 3 x 5 = 15. Of the
    // 400 x 200 box, 50% is 200 across and 25% is 50 down. The row with ' 1e2pt ' and '+.5in'
    // shows that outer blanks, exponents, a plus sign and a missing leading zero are all accepted.
    const struct {
        const char* attributes;
        float width;
        float height;
    } cases[] = {
        {"width='96px' height='48px'", 72, 36},
        {"width='96' height='48'", 72, 36}, // user units are pixels
        {"width='2in' height='1in'", 144, 72},
        {"width='2.54cm' height='12.7mm'", 72, 36},
        {"width='6pc' height='36pt'", 72, 36},
        {"width='5em' height='3ex'", 50, 15},
        {"width='50%' height='25%'", 200, 50},
        {"width=' 1e2pt ' height='+.5in'", 100, 36},
        {"viewBox='0 0 96 48'", 72, 36},
        {"viewBox='-10,-10,96,48'", 72, 36},
        // One side given: the other follows the viewBox's aspect ratio.
        {"width='144pt' viewBox='0 0 96 48'", 144, 72},
        {"height='72pt' viewBox='0 0 96 48'", 144, 72},
        // Neither size nor viewBox: the whole reference box, as 100% would be.
        {"", 400, 200},
        {"width='auto' height='auto' viewBox='0 0 96 48'", 72, 36},
    };
    // One loader serves all the rows, so a row must not depend on what was loaded before it.
    DRGraphicLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        KvPtr<DRGraphicImage> image = loadText(loader, svg(c.attributes));
        // This stops the test at the first broken image, because the size checks below would say
        // nothing useful about one.
        ASSERT_FALSE(loader.isBrokenImage(image));
        EXPECT_EQ(image->getKind(), DRGRAPHIC_SVG);
        EXPECT_TRUE(image->getErrors().empty());
        EXPECT_NEAR(image->getIntrinsicWidth(0, 10.0f, 5.0f, 400.0f).toPoints(), c.width, kTolerance);
        EXPECT_NEAR(image->getIntrinsicHeight(0, 10.0f, 5.0f, 200.0f).toPoints(), c.height, kTolerance);
    }
}

// Relative sizes are resolved when they are asked for, not when the image is loaded: the same
// image answers with other numbers for another font or reference.
TEST(DRSvgImageTest, SizesFollowTheFontAndReferenceTheyAreAskedWith)
{
    DRGraphicLoader loader;
    KvPtr<DRGraphicImage> image = loadText(loader, svg("width='2em' height='50%'"));
    // The image was loaded with a 10pt font, yet 2em asked with 20pt gives 40pt. The zero
    // reference does not matter, since only percentages use it.
    EXPECT_NEAR(image->getIntrinsicWidth(0, 20.0f, 10.0f, 0.0f).toPoints(), 40.0f, kTolerance);
    EXPECT_NEAR(image->getIntrinsicHeight(0, 20.0f, 10.0f, 300.0f).toPoints(), 150.0f, kTolerance);
    // A percentage of an unknown reference has no size.
    EXPECT_EQ(image->getIntrinsicHeight(0, 20.0f, 10.0f, KvLength::autoLength()).toPoints(), 0.0f);
}

TEST(DRSvgImageTest, ASizeThatIsNoLengthIsReportedAndLeftOut)
{
    DRGraphicLoader loader;
    // Both sizes are dropped with one error each, and the image still loads. The viewBox alone
    // then gives the size: 96 user units x 0.75 = 72pt.
    KvPtr<DRGraphicImage> image = loadText(loader, svg("width='wide' height='-5' viewBox='0 0 96 48'"));
    ASSERT_FALSE(loader.isBrokenImage(image));
    ASSERT_EQ(image->getErrors().size(), 2u);
    EXPECT_EQ(image->getErrors()[0].getCode(), DRGraphicLoader::kErrorInvalidSize);
    EXPECT_NEAR(image->getIntrinsicWidth(0, 10.0f, 5.0f, 400.0f).toPoints(), 72.0f, kTolerance);

    // Beyond any page: reported like a size that is no length.
    KvPtr<DRGraphicImage> huge = loadText(loader, svg("width='1e300in' height='1e7pt' viewBox='0 0 1e300 48'"));
    // Width, height and viewBox are each reported. With all three left out nothing is known about
    // the size, so the width falls back to the full 400pt reference.
    EXPECT_EQ(huge->getErrors().size(), 3u);
    EXPECT_NEAR(huge->getIntrinsicWidth(0, 10.0f, 5.0f, 400.0f).toPoints(), 400.0f, kTolerance);

    // A viewBox of zero width gives neither a size nor an aspect ratio. It counts as one error and
    // the width is again the whole reference.
    KvPtr<DRGraphicImage> box = loadText(loader, svg("viewBox='0 0 0 48'"));
    ASSERT_EQ(box->getErrors().size(), 1u);
    EXPECT_NEAR(box->getIntrinsicWidth(0, 10.0f, 5.0f, 400.0f).toPoints(), 400.0f, kTolerance);
}

TEST(DRSvgImageTest, PrologAndDocumentElement)
{
    // Each row that loads has a width of 96 pixels, which is why the loop can check them all
    // against 72pt. The failing rows separate well-formed XML that is not SVG (unknown format)
    // from XML that breaks off, repeats an attribute or has no root (broken).
    const struct {
        std::string text;
        int code; // 0: loads
    } cases[] = {
        {"\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- drawn by hand -->\n"
         "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
         "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>\n" + svg("width='96' height='48'"),
         0},
        // Without a namespace an svg root is still taken for SVG.
        {"<svg width='96' height='48'/>", 0},
        // Only the root's start tag is read: what follows does not matter.
        {"<svg xmlns='http://www.w3.org/2000/svg' width='96' height='48'><g>", 0},
        {"<html xmlns='http://www.w3.org/1999/xhtml'/>", DRGraphicLoader::kErrorUnknownFormat},
        {"<svg xmlns='urn:other' width='96'/>", DRGraphicLoader::kErrorUnknownFormat},
        {"<math xmlns='http://www.w3.org/1998/Math/MathML'><mi>x</mi></math>",
         DRGraphicLoader::kErrorUnknownFormat},
        {"<svg width='96", DRGraphicLoader::kErrorBroken},
        {"<svg width='96' width='48'/>", DRGraphicLoader::kErrorBroken},
        {"<?xml version='1.0'?>", DRGraphicLoader::kErrorBroken},
    };
    DRGraphicLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KvPtr<DRGraphicImage> image = loadText(loader, c.text);
        if (c.code == 0) {
            ASSERT_FALSE(loader.isBrokenImage(image));
            EXPECT_NEAR(image->getIntrinsicWidth(0, 10.0f, 5.0f, 400.0f).toPoints(), 72.0f, kTolerance);
            continue;
        }
        // A failed load still returns an image object, marked as broken, and the reason is read
        // from its error list. Exactly one error is expected, so a single fault must not be
        // reported twice.
        ASSERT_TRUE(loader.isBrokenImage(image));
        ASSERT_EQ(image->getErrors().size(), 1u);
        EXPECT_EQ(image->getErrors()[0].getCode(), c.code);
    }
}

TEST(DRSvgImageTest, APrologWithoutEndIsNotReadWhole)
{
    // The comment is 17 x 1048576 = 17825792 characters long but is properly closed and followed
    // by a valid root. The refusal therefore comes from the length alone, and the code must be too
    // large, not broken.
    std::string text = "<?xml version='1.0'?><!--" + std::string(17 << 20, 'x') + "-->" + svg("width='96'");
    DRGraphicLoader loader;
    KvPtr<DRGraphicImage> image = loadText(loader, text);
    ASSERT_TRUE(loader.isBrokenImage(image));
    EXPECT_EQ(image->getErrors()[0].getCode(), DRGraphicLoader::kErrorTooLarge);
}

TEST(DRSvgImageTest, InstreamObjectFromItsElement)
{
    // There is no white space between the tags, so the first child of the object is the svg
    // element and not a text node. The svg prefix shows that the root is recognised by namespace
    // and local name. The missing height comes from the viewBox: 144 x 100 / 200 = 72pt.
    std::istringstream in(
        "<fo:instream-foreign-object xmlns:fo='http://www.w3.org/1999/XSL/Format'>"
        "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='2in' viewBox='0 0 200 100'>"
        "<svg:circle r='5'/></svg:svg></fo:instream-foreign-object>");
    // The document owns the tree. The raw element and node pointers taken from it below are used
    // only while this pointer is alive.
    KvPtr<KvDocument> document(new KvDocument);
    document->load(in);
    document->loadAll();
    KvElement* object = document->getDocumentElement();
    ASSERT_NE(object, nullptr);
    KvNode* child = object->getFirstChild();
    ASSERT_NE(child, nullptr);

    DRGraphicLoader loader;
    DROParameters p = parameters(loader);
    // The line number set here has to come back in the error of the element that is refused
    // further down.
    p.setSourceLineNumber(4);
    KvPtr<DRGraphicImage> image = loader.loadFromNode(child, KvUri(U("file:///doc/a.fo")), p);
    ASSERT_FALSE(loader.isBrokenImage(image));
    EXPECT_EQ(image->getKind(), DRGRAPHIC_SVG);
    // A node has no address of its own, so the image carries the one handed in by the caller.
    EXPECT_EQ(image->getUri(), U("file:///doc/a.fo"));
    EXPECT_NEAR(image->getIntrinsicWidth(0, 10.0f, 5.0f, 400.0f).toPoints(), 144.0f, kTolerance);
    EXPECT_NEAR(image->getIntrinsicHeight(0, 10.0f, 5.0f, 200.0f).toPoints(), 72.0f, kTolerance);

    // The object element itself is no image; no node is no image either.
    KvPtr<DRGraphicImage> wrong = loader.loadFromNode(object, KvUri(), p);
    ASSERT_TRUE(loader.isBrokenImage(wrong));
    EXPECT_EQ(wrong->getErrors()[0].getCode(), DRGraphicLoader::kErrorUnknownFormat);
    EXPECT_EQ(wrong->getErrors()[0].getLineNumber(), 4);
    // A null node is answered with a broken image and its own code, cannot read, unlike an element
    // of the wrong kind, which is an unknown format.
    KvPtr<DRGraphicImage> none = loader.loadFromNode(nullptr, KvUri(), p);
    ASSERT_TRUE(loader.isBrokenImage(none));
    EXPECT_EQ(none->getErrors()[0].getCode(), DRGraphicLoader::kErrorCannotRead);
}

} // namespace
