// Graphic areas inside their viewports: the image's size after scaling, the fit of the viewport
// on each axis, placement by text-align and display-align, overflow reports, and the loads of
// files and data URIs with their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FObject.h"
#include "graphic/DRGraphicImage.h"
#include "inline/GraphicImageLoading.h"

using namespace DroEngine;

namespace {

using test::utf8;

// The trailing slash is needed because file names are appended directly.
const std::string kImages = std::string(DROENGINE_SOURCE_DIR) + "/tests/data/graphics/";

// One external graphic in a line of a block, its two areas begun and ended by hand.
struct GraphicFixture : test::LayoutFixture {
    GraphicViewportArea* viewport = nullptr;
    GraphicArea* graphic = nullptr;

    // The attributes are pasted into the markup as they stand, so the caller must quote the values
    // and escape what XML doesn't allow in them.
    explicit GraphicFixture(const std::string& attributes)
        : LayoutFixture("<fo:block><fo:external-graphic " + attributes + "/></fo:block>")
    {
        FObject* block = flowChild(0);
        FObject* fo = block ? kvCast<FObject>(block->getFirstChild()) : nullptr;
        // Giving up early leaves both area pointers null. Tests therefore assert graphic before
        // they read a size, since a constructor can't use the fatal assertions itself.
        if (!fo)
            return;
        // The areas nest as page, block, line, viewport, graphic, so each must be open before the
        // next is made.
        openPage(1);
        open(block, KN_BlockArea);
        ctx()->makeLineArea(block);
        viewport = kvCast<GraphicViewportArea>(open(fo, KN_GraphicViewportArea));
        graphic = kvCast<GraphicArea>(open(fo, KN_GraphicArea));
        // The first call ends the graphic and the second its viewport, innermost first. Sizes and
        // positions are read only after both have ended.
        ctx()->endArea();
        ctx()->endArea();
    }
    // This is the gap between the graphic and one side of its viewport; it turns negative when the
    // graphic sticks out on that side.
    float position(DRSide side) const { return float(graphic->getPosition(side)); }
};

// The value is set in single quotes, so attributes appended after it need a space in front.
std::string src(const std::string& file) { return "src='" + kImages + file + "'"; }

// One given dimension sets the factor for both axes: 144 / 72 = 2 also takes the height from 36 to
// 72. With both given as 36pt the factors are 0.5 and 1; uniform scaling takes the smaller, giving
// 36 x 18, while non-uniform keeps each, giving 36 x 36.
TEST(GraphicAreas, ImageSizeAndScaleFactors)
{
    struct Case {
        const char* attributes;
        float width, height, sx, sy;
    };
    // 96 x 48 px without pHYs is 72 x 36 pt.
    const Case cases[] = {
        {"", 72, 36, 1, 1},
        {"content-width='144pt'", 144, 72, 2, 2},
        {"content-width='150%'", 108, 54, 1.5f, 1.5f},
        {"content-width='36pt'", 36, 18, 0.5f, 0.5f},
        {"content-width='36pt' content-height='36pt'", 36, 18, 0.5f, 0.5f},
        {"content-width='36pt' content-height='36pt' scaling='non-uniform'", 36, 36, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        GraphicFixture f(src("w96h48.png") + " " + c.attributes);
        ASSERT_TRUE(f.graphic);
        ASSERT_TRUE(f.graphic->getGraphicImage());
        EXPECT_FLOAT_EQ(float(f.graphic->getIPDim()), c.width);
        EXPECT_FLOAT_EQ(float(f.graphic->getBPDim()), c.height);
        EXPECT_FLOAT_EQ(f.viewport->getScalingX(), c.sx);
        EXPECT_FLOAT_EQ(f.viewport->getScalingY(), c.sy);
        // An auto viewport takes the graphic's size, with nothing left over.
        EXPECT_FLOAT_EQ(float(f.viewport->getIPDim()), c.width);
        EXPECT_FLOAT_EQ(f.position(DRSide::START), 0);
        EXPECT_FLOAT_EQ(f.position(DRSide::END), 0);
        EXPECT_TRUE(f.errors().empty());
    }
}

// The wanted factor is viewport width over 72. Scaling down never exceeds 1, so 144 / 72 = 2
// leaves the image at 72pt; scaling up never goes below 1, so 36 / 72 = 0.5 leaves it there too.
// With 25% and 40% allowed, a wanted 0.5 drops to 0.4, or 28.8pt.
TEST(GraphicAreas, FitKeywordsInAGivenViewport)
{
    struct Case {
        const char* attributes;
        float width, sx;
    };
    // The 72 pt image in a viewport of that width.
    const Case cases[] = {
        {"inline-progression-dimension='36pt' content-width='scale-down-to-fit'", 36, 0.5f},
        {"inline-progression-dimension='144pt' content-width='scale-down-to-fit'", 72, 1},
        {"inline-progression-dimension='144pt' content-width='scale-up-to-fit'", 144, 2},
        {"inline-progression-dimension='36pt' content-width='scale-up-to-fit'", 72, 1},
        {"inline-progression-dimension='36pt' content-width='scale-to-fit' allowed-width-scale='25% 40%'", 28.8f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        GraphicFixture f(src("w96h48.png") + " " + c.attributes);
        ASSERT_TRUE(f.graphic);
        EXPECT_FLOAT_EQ(float(f.graphic->getIPDim()), c.width);
        EXPECT_FLOAT_EQ(f.viewport->getScalingX(), c.sx);
        EXPECT_FLOAT_EQ(f.viewport->getScalingY(), c.sx) << "uniform";
    }
}

// A bound namespace prefix is replaced by its URI when the trait is stored, since the prefix means
// nothing without its declaration. An unbound prefix and a MIME type are kept as written.
TEST(GraphicAreas, ContentTypesNameTheirNamespace)
{
    const struct {
        const char* attributes;
        const char* stored;
    } cases[] = {
        {"xmlns:s='urn:example:s' content-type='namespace-prefix:s'", "namespace-uri:urn:example:s"},
        {"content-type='namespace-prefix:unbound'", "namespace-prefix:unbound"},
        {"content-type='content-type:image/png'", "content-type:image/png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        GraphicFixture f(src("w96h48.png") + " " + c.attributes);
        ASSERT_TRUE(f.graphic);
        EXPECT_EQ(utf8(f.graphic->getTrait(FPName(KN_content_type)).getStringValue()), c.stored);
        // The stated type doesn't decide whether the file loads; even an unbound prefix leaves the
        // image in place.
        EXPECT_TRUE(f.graphic->getGraphicImage());
    }
}

// The graphic is 100pt and the viewport 200pt on both axes, so opposite gaps add up to 100.
// text-align divides the inline gap and display-align the block gap, and neither touches the other
// axis.
TEST(GraphicAreas, PlacementInALargerViewport)
{
    struct Case {
        const char* attributes;
        float start, end, before, after;
    };
    const Case cases[] = {
        {"text-align='center'", 50, 50, 0, 100},
        {"text-align='end'", 100, 0, 0, 100},
        {"text-align='start'", 0, 100, 0, 100},
        {"display-align='auto'", 0, 100, 0, 100},
        {"display-align='after'", 0, 100, 100, 0},
        {"display-align='center'", 0, 100, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Non-uniform scaling is what makes the image square. Uniform scaling would take the
        // smaller of 100 / 72 and 100 / 36 and give 100 x 50, with a different gap on the block
        // axis.
        GraphicFixture f(src("w96h48.png") + " content-width='100pt' content-height='100pt' scaling='non-uniform'"
                         " inline-progression-dimension='200pt' block-progression-dimension='200pt' " + c.attributes);
        ASSERT_TRUE(f.graphic);
        EXPECT_FLOAT_EQ(float(f.viewport->getIPDim()), 200);
        EXPECT_FLOAT_EQ(f.position(DRSide::START), c.start);
        EXPECT_FLOAT_EQ(f.position(DRSide::END), c.end);
        EXPECT_FLOAT_EQ(f.position(DRSide::BEFORE), c.before);
        EXPECT_FLOAT_EQ(f.position(DRSide::AFTER), c.after);
    }
}

TEST(GraphicAreas, BoundedViewportGrowsToItsMaximumThenOverflowsOnce)
{
    const std::string range = " inline-progression-dimension.minimum='50pt' inline-progression-dimension.optimum='50pt'"
                              " inline-progression-dimension.maximum='150pt' overflow='error-if-overflow'";
    {
        GraphicFixture f(src("w96h48.png") + " content-width='120pt'" + range);
        ASSERT_TRUE(f.graphic);
        // A graphic of 120pt doesn't fit the optimum of 50pt, so the viewport goes to its full
        // maximum of 150pt, not just to 120pt, and 30pt stay free at the end.
        EXPECT_FLOAT_EQ(float(f.viewport->getIPDim()), 150);
        EXPECT_FLOAT_EQ(f.position(DRSide::END), 30);
        EXPECT_TRUE(f.errors().empty());
    }
    // Longer than the 50 characters the message keeps of it, wherever the checkout lies.
    const std::string longSource = kImages + "./././././././././././././././././././././././././w96h48.png";
    GraphicFixture f("src='" + longSource + "' content-width='200pt'" + range);
    ASSERT_TRUE(f.graphic);
    EXPECT_FLOAT_EQ(float(f.viewport->getIPDim()), 150);
    // At 200pt the graphic is wider than the maximum. The viewport stays at 150pt and the excess
    // shows as 150 - 200 = -50 at the end side.
    EXPECT_FLOAT_EQ(f.position(DRSide::END), -50);
    const std::vector<KvError> errors = f.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getCode(), 14850);
    const std::string message = utf8(errors[0].getMessage());
    EXPECT_EQ(message, "Area overflow: fo:external-graphic Page 1, \"" + longSource.substr(0, 50) + "...\" (1).");
    // After the error has been reported, the viewport carries hidden as its overflow trait in
    // place of error-if-overflow.
    EXPECT_TRUE(f.viewport->getTrait(FPName(KN_overflow)).isName(KvName(KN_hidden)));

    // Half a thousandth of a point too narrow is no overflow.
    GraphicFixture close(src("w96h48.png") + " inline-progression-dimension='71.9995pt' overflow='error-if-overflow'");
    ASSERT_TRUE(close.graphic);
    EXPECT_TRUE(close.errors().empty());
}

TEST(GraphicAreas, MissingSourcesAndBrokenImages)
{
    {
        GraphicFixture f("");
        ASSERT_TRUE(f.graphic);
        EXPECT_FALSE(f.graphic->getGraphicImage());
        const std::vector<KvError> errors = f.errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(utf8(errors[0].getMessage()), "Missing required property value: 'src' on fo:external-graphic.");
    }
    // An empty source and none both mean that there is no image: the area is still made, with zero
    // width and no image object.
    for (const char* empty : {"src=''", "src='none'"}) {
        GraphicFixture f(empty);
        ASSERT_TRUE(f.graphic);
        EXPECT_FALSE(f.graphic->getGraphicImage());
        EXPECT_FLOAT_EQ(float(f.graphic->getIPDim()), 0);
    }
    GraphicFixture f(src("no-such-image.png"));
    ASSERT_TRUE(f.graphic);
    // Unlike an absent source, a file that can't be found gives the area an image object, the
    // broken image, so the graphic keeps a visible size of 16 x 0.75 = 12pt a side.
    ASSERT_TRUE(f.graphic->getGraphicImage());
    // The broken image is 16 x 16 px.
    EXPECT_FLOAT_EQ(float(f.graphic->getIPDim()), 12);
    EXPECT_FLOAT_EQ(float(f.graphic->getBPDim()), 12);
    const std::vector<KvError> errors = f.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(utf8(errors[0].getSource()), "fo:external-graphic");
}

TEST(GraphicAreas, DataUrisLoadFromMemory)
{
    // A 1 x 1 px PNG.
    GraphicFixture png("src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4"
                       "z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC'");
    ASSERT_TRUE(png.graphic);
    ASSERT_TRUE(png.graphic->getGraphicImage());
    // One pixel at 96 to the inch is 72 / 96 = 0.75pt.
    EXPECT_FLOAT_EQ(float(png.graphic->getIPDim()), 0.75f);
    // The trait is left empty for a data URI, so the encoded bytes are not carried along as a
    // source name.
    EXPECT_TRUE(png.graphic->getTrait(FPName(KN_src)).getStringValue().isEmpty());
    EXPECT_TRUE(png.errors().empty());

    // Percent-encoded SVG far beyond any fixed buffer, with text above U+00FF.
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><text>日本</text>";
    while (svg.size() < 10000)
        svg += "<!-- padding -->";
    svg += "</svg>";
    std::string encoded;
    // A raw < is not allowed in an XML attribute value, so it has to be encoded. Spaces and the
    // UTF-8 bytes of the text pass through unchanged, and the finished URI stands in double
    // quotes, which the SVG doesn't contain.
    for (char ch : svg)
        encoded += ch == '<' ? "%3C" : ch == '>' ? "%3E" : ch == '\'' ? "%27" : std::string(1, ch);
    GraphicFixture text("src=\"data:image/svg+xml," + encoded + "\"");
    ASSERT_TRUE(text.graphic);
    ASSERT_TRUE(text.graphic->getGraphicImage());
    EXPECT_FLOAT_EQ(float(text.graphic->getIPDim()), 30);
    EXPECT_TRUE(text.errors().empty());
}

// The choice is the largest allowed scale not above the requested one: 0.8 against 50% and 75%
// gives 0.75. When all are larger, as for 0.4, the result is 1 and the image is left unscaled. The
// keyword any accepts the request as it is, and a bare 0.5 counts as a factor like 50%.
TEST(GraphicAreas, AllowedScales)
{
    struct Case {
        const char* allowed;
        float requested, chosen;
    };
    const Case cases[] = {
        {"50% 75%", 0.8f, 0.75f}, {"50% 75%", 0.4f, 1}, {"any 50%", 0.4f, 0.4f}, {"any", 0.3f, 0.3f}, {"0.5", 0.6f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed);
        EXPECT_FLOAT_EQ(chooseAllowedScale(c.requested, KvParser::parse(UnicodeString::fromUTF8(c.allowed))), c.chosen);
    }
}

} // namespace
