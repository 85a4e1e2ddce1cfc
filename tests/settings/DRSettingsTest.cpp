// The settings object: option defaults and setter rules through its forwarders, the
// shared services, the per-language iterator caches, punctuation spacing, the image probe
// and the one-image FO document.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <unicode/uscript.h>

#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvXmlParser.h"
#include "settings/DRSettings.h"
#include "settings/support/FormatterSettingsTestAccess.h"

using namespace DroEngine;

namespace {

constexpr float kTolerance = 0.001f; // points

// Converts for comparison with plain literals and for failure messages.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// Millimetres as a length, which reads back in points: mm(10) is 10 / 25.4 * 72, about 28.35.
KvLength mm(double v)
{
    return KvLength(v, KU_MM);
}

// A text set at a fixed size whose every character is 3pt wide.
class FixedMetrics : public DRSpacingMetrics {
public:
    explicit FixedMetrics(float fontSize) : m_fontSize(fontSize) {}
    KvLength getFontSize() const override { return m_fontSize; }
    // Counts UTF-16 units, so a single character of the basic plane measures 3pt. This is the
    // width the figure and punctuation spacings are expected to give.
    KvLength getStringWidth(const UnicodeString& text) const override { return 3.0f * float(text.length()); }

private:
    float m_fontSize;
};

// A file in a fresh folder of its own, removed with the fixture.
class TempDir {
public:
    // The process id and the test's name keep folders apart when several tests run at once. The
    // name comes from the running test, so an object of this class has to be made inside a test
    // body.
    TempDir()
    {
        m_path = std::filesystem::temp_directory_path() /
                 ("drsettings-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    // Writes the bytes in binary mode, so line ends and zero bytes stay as given, and returns the
    // full path. The stream is a temporary that closes at the end of its statement, so the file is
    // complete before the path is handed out.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = m_path / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

} // namespace

// The ids are fixed numbers, so a change in how they are formed shows up here. isA also accepts
// two further ids, but not that of FormatterSettings: the settings object owns such an option set
// and forwards to it, without being one.
TEST(DRSettingsTest, TypeIdentity)
{
    KvPtr<DRSettings> settings(new DRSettings());
    EXPECT_EQ(DRSettings::getStaticTypeID(), 0x75dede50u);
    EXPECT_EQ(settings->getTypeID(), 0x75dede50u);
    EXPECT_TRUE(settings->isA(0xd18d040au));
    EXPECT_TRUE(settings->isA(0xdf537371u));
    EXPECT_FALSE(settings->isA(FormatterSettings::getStaticTypeID()));
    EXPECT_EQ(utf8(settings->getTypeName()), "DRSettings");
    EXPECT_EQ(FormatterSettings::getStaticTypeID(), 0x27ac5a24u);
}

// Everything is ready after construction except the hyphenator, which is null. The numbers pin the
// defaults, so changing one in the code means changing it here.
TEST(DRSettingsTest, AFreshObjectHasEveryServiceAndTheDefaults)
{
    DRSettings s;
    ASSERT_NE(s.getFontManager(), nullptr);
    ASSERT_NE(s.getGraphicLoader(), nullptr);
    // The loader must use the same font manager as the settings; the replacement tests further
    // down check that this stays true.
    EXPECT_EQ(s.getGraphicLoader()->getFontManager(), s.getFontManager());
    EXPECT_EQ(s.getGraphicLoader()->getOptions(), 24u);
    EXPECT_NE(s.getFormatterSettings(), nullptr);
    EXPECT_NE(s.getPDFSettings(), nullptr);
    EXPECT_NE(s.getTEXTSettings(), nullptr);
    EXPECT_NE(s.getXSLTSettings(), nullptr);
    EXPECT_NE(s.getKWTSettings(), nullptr);
    EXPECT_NE(s.getSVGSettings(), nullptr);
    EXPECT_EQ(s.getHyphenator(), nullptr);

    // The default page is 210mm by 297mm: 210 / 25.4 * 72 is 595.28 and 297 / 25.4 * 72 is 841.89.
    EXPECT_NEAR(s.getDefaultPageWidth(), 595.28f, 0.01f);
    EXPECT_NEAR(s.getDefaultPageHeight(), 841.89f, 0.01f);
    EXPECT_FLOAT_EQ(s.getDefaultFontSize(), 10.0f);
    EXPECT_FLOAT_EQ(s.getNormalLineHeight(), 1.2f);
    EXPECT_FLOAT_EQ(s.getPxpi(), 96.0f);
    // Points in one pixel: 72 / 96 = 0.75.
    EXPECT_FLOAT_EQ(s.getUnitPx(), 0.75f);
    EXPECT_EQ(s.getTextAutospaceMode(), 6);
    EXPECT_FLOAT_EQ(s.getBorderThinWidth(), 1.0f);
    EXPECT_FLOAT_EQ(s.getBorderMediumWidth(), 3.0f);
    EXPECT_FLOAT_EQ(s.getBorderThickWidth(), 5.0f);
    EXPECT_EQ(s.getTableAutoLayoutLimit(), 100);
    EXPECT_EQ(s.getPrnOrientation(), PRN_AUTO);
    EXPECT_EQ(s.getBaselineMode(), 4);
    EXPECT_EQ(s.getViewportReferenceMode(), 5);
    EXPECT_EQ(s.getTextUnderlineMode(), 5);
    EXPECT_EQ(s.getTextDecorationMode(), 1);
    EXPECT_EQ(s.getProcessingPages(), 1);
    EXPECT_EQ(s.getFixedWidthSpaceTreatment(), FWST_TRUE);
    EXPECT_FLOAT_EQ(s.getThinSpaceWidth(), 0.2f);
    EXPECT_FLOAT_EQ(s.getHairSpaceWidth(), 0.1f);
    EXPECT_FLOAT_EQ(s.getTextKashidaSpace(), 1.0f);
    EXPECT_FLOAT_EQ(s.getJPunctTrimRatio(), 0.5f);
    EXPECT_FLOAT_EQ(s.getJAutospaceRatio(), 0.25f);
    EXPECT_FLOAT_EQ(s.getPrinterMarkWidth(), 0.24f);
    EXPECT_NEAR(s.getPrinterMarkLength(), mm(10), kTolerance);
    EXPECT_NEAR(s.getPrinterMarkMargin(), mm(3), kTolerance);
    EXPECT_TRUE(s.getKanaLigature());
    EXPECT_TRUE(s.getPunctuationTrimJ());
    EXPECT_TRUE(s.getTextAutospaceJ());
    EXPECT_TRUE(s.isWordsplice());
    EXPECT_TRUE(s.getPscriptPassThrough());
    EXPECT_FALSE(s.getPairKerning());
    EXPECT_FALSE(s.isTwoPassFormatting());
    EXPECT_EQ(s.getVerticalUnderlineSide(), KvName(KN_auto));
    EXPECT_EQ(s.getNormalize(), UNORM_NONE);
    EXPECT_EQ(utf8(s.getDefaultColorStr()), "black");
    EXPECT_EQ(s.getDefaultColor(), KvColor(KvName(KN_black)));
    EXPECT_TRUE(s.getDefaultLang().isEmpty());
    // The first getter gives the stored language, which is empty here; the second falls back to
    // English.
    EXPECT_STREQ(s.getDefaultLang2().getLanguage(), "en");
    EXPECT_TRUE(s.getWindowsFontAPI().isEmpty());
    EXPECT_TRUE(s.getsRGB().isEmpty());
    EXPECT_FALSE(s.hasError());
}

// A plain number is kept as pixels and turned into points when it is read. 800 gives 800 * 0.75 =
// 600pt at 96 pixels per inch, and 800pt once the resolution is 72, without setting the width
// again.
TEST(DRSettingsTest, DefaultPageSize)
{
    DRSettings s;
    s.setDefaultPageWidth(KvValue(800));
    EXPECT_EQ(s.getDefaultPageWidthValue(), KvValue(800.0, KU_PX));
    EXPECT_FLOAT_EQ(s.getDefaultPageWidth(), 600.0f);
    s.setPxpi(72.0f);
    EXPECT_FLOAT_EQ(s.getDefaultPageWidth(), 800.0f);

    s.setDefaultPageHeight(KvValue(100.0, KU_MM));
    EXPECT_NEAR(s.getDefaultPageHeight(), mm(100), kTolerance);
    // A percentage, 0, a negative length and a keyword leave the old value.
    for (const KvValue& bad : {KvValue(50.0, KU_PERCENT), KvValue(0), KvValue(-10.0, KU_MM), KvValue(2.0, KU_EM),
                               KvValue(KvName(KN_auto))}) {
        // The em length is refused like the others. The setter reports nothing, so a caller has to
        // read the value back to see whether it was taken.
        s.setDefaultPageHeight(bad);
        EXPECT_NEAR(s.getDefaultPageHeight(), mm(100), kTolerance) << utf8(bad.toString());
    }
}

// The accepted range runs from 1 to 1000000, both ends included; 0.5 and 1000001 are just outside.
// Values beyond it, and NaN, leave the old resolution in place, so the unit derived from it by
// division stays finite.
TEST(DRSettingsTest, PixelsPerInch)
{
    DRSettings s;
    for (float ignored : {0.5f, 0.0f, -96.0f, 1000001.0f, std::nanf("")}) {
        s.setPxpi(ignored);
        EXPECT_FLOAT_EQ(s.getPxpi(), 96.0f) << ignored;
    }
    s.setPxpi(1.0f);
    // 72 / 1 = 72 points in a pixel at the lowest resolution.
    EXPECT_FLOAT_EQ(s.getUnitPx(), 72.0f);
    s.setPxpi(1000000.0f);
    EXPECT_NEAR(s.getPxpi(), 1000000.0f, 1.0f);
}

// The checked setters ignore a value they cannot use and keep the old one, with no error raised.
// Other setters store whatever they get, as the last part shows.
TEST(DRSettingsTest, SetterRules)
{
    DRSettings s;
    // The cast makes a value to be refused: 180 leaves the orientation at auto, while 270 below is
    // taken.
    s.setPrnOrientation(PRNORIENTATION(180));
    EXPECT_EQ(s.getPrnOrientation(), PRN_AUTO);
    s.setPrnOrientation(PRN_270);
    EXPECT_EQ(s.getPrnOrientation(), PRN_270);

    s.setTableAutoLayoutLimit(-1);
    EXPECT_EQ(s.getTableAutoLayoutLimit(), 100);
    // 0 is a valid limit; just the negative one was ignored.
    s.setTableAutoLayoutLimit(0);
    EXPECT_EQ(s.getTableAutoLayoutLimit(), 0);

    // For these three sizes 0 is as bad as a negative or automatic length. The printer mark width,
    // tested further down, does accept 0.
    for (KvLength bad : {KvLength(0.0f), KvLength(-1.0f), KvLength::autoLength()}) {
        s.setDefaultFontSize(bad);
        s.setBorderThinWidth(bad);
        s.setNormalLineHeight(bad);
    }
    EXPECT_FLOAT_EQ(s.getDefaultFontSize(), 10.0f);
    EXPECT_FLOAT_EQ(s.getBorderThinWidth(), 1.0f);
    EXPECT_FLOAT_EQ(s.getNormalLineHeight(), 1.2f);
    s.setDefaultFontSize(12.0f);
    EXPECT_FLOAT_EQ(s.getDefaultFontSize(), 12.0f);

    // 0 leaves the page count at 1.
    s.setProcessingPages(0);
    EXPECT_EQ(s.getProcessingPages(), 1);
    s.setProcessingPages(3);
    EXPECT_EQ(s.getProcessingPages(), 3);

    // Unchecked options take what they are given.
    s.setTextDecorationMode(-7);
    EXPECT_EQ(s.getTextDecorationMode(), -7);
    s.setThinSpaceWidth(-0.5f);
    EXPECT_FLOAT_EQ(s.getThinSpaceWidth(), -0.5f);

    s.setsRGB(UnicodeString(), KvUri());
    EXPECT_TRUE(s.getsRGB().isEmpty());
    // The profile name is relative to the URI passed with it. The last segment, settings.xml, is
    // replaced by sRGB.icc to form the full URI, while getsRGB still returns the name as it was
    // written.
    s.setsRGB(UnicodeString(u"sRGB.icc"), KvUri(UnicodeString(u"file:///tmp/profiles/settings.xml")));
    EXPECT_EQ(utf8(s.getsRGB()), "sRGB.icc");
    EXPECT_EQ(utf8(s.getsRGBuri().toString()), "file:///tmp/profiles/sRGB.icc");
}

// Text and colour are kept separately, and the result tells whether the text gave a usable colour.
TEST(DRSettingsTest, DefaultColour)
{
    DRSettings s;
    // Empty text is refused completely, so the stored text does not change either.
    EXPECT_FALSE(s.setDefaultColor(UnicodeString()));
    EXPECT_EQ(utf8(s.getDefaultColorStr()), "black");

    EXPECT_FALSE(s.setDefaultColor(UnicodeString(u"nonsense")));
    // Here the text is stored although it names no colour, and the colour stays black. The text
    // alone therefore does not show which colour is in effect; getDefaultColor does.
    EXPECT_EQ(utf8(s.getDefaultColorStr()), "nonsense");
    EXPECT_EQ(s.getDefaultColor(), KvColor(KvName(KN_black)));

    // transparent is refused as a default colour like the unreadable text above.
    EXPECT_FALSE(s.setDefaultColor(UnicodeString(u"transparent")));
    EXPECT_EQ(s.getDefaultColor(), KvColor(KvName(KN_black)));

    EXPECT_TRUE(s.setDefaultColor(UnicodeString(u"#ff0000")));
    EXPECT_EQ(s.getDefaultColor(), KvParser::parseColor(UnicodeString(u"#ff0000")).getColorValue());

    // The static check needs no settings object and reports failure as an invalid colour. It
    // refuses the same texts as the setter, as well as an unfinished "rgb(".
    EXPECT_TRUE(DRSettings::checkDefaultColor(UnicodeString()).isInvalid());
    EXPECT_TRUE(DRSettings::checkDefaultColor(UnicodeString(u"transparent")).isInvalid());
    EXPECT_TRUE(DRSettings::checkDefaultColor(UnicodeString(u"rgb(")).isInvalid());
    EXPECT_FALSE(DRSettings::checkDefaultColor(UnicodeString(u"blue")).isInvalid());
}

// The CJK default follows the default language when that is Korean or Japanese. Setting English
// leaves it alone.
TEST(DRSettingsTest, DefaultLanguageAndCJK)
{
    DRSettings s;
    // Remembered rather than written out, so the test does not depend on what the CJK default is.
    const DRLang cjkBefore = s.getDefaultCJK();
    s.setDefaultLang(DRLang("en"));
    EXPECT_STREQ(s.getDefaultLang().getLanguage(), "en");
    EXPECT_EQ(s.getDefaultCJK(), cjkBefore);

    s.setDefaultLang(DRLang("ko"));
    EXPECT_STREQ(s.getDefaultCJK().getLanguage(), "ko");
    s.setDefaultLang(DRLang("ja"));
    EXPECT_STREQ(s.getDefaultCJK().getLanguage(), "ja");
}

// init sets the options back but keeps the service objects, so pointers obtained earlier stay
// good.
TEST(DRSettingsTest, InitRestoresTheOptionsAndKeepsTheServices)
{
    DRSettings s;
    DroFont::DRFontManager* manager = s.getFontManager();
    PDFSettings* pdf = s.getPDFSettings();
    s.setDefaultFontSize(20.0f);
    s.setGlimmerpane(true);
    s.setHyphenDicPath(UnicodeString(u"/opt/dic"));
    s.init();
    EXPECT_FLOAT_EQ(s.getDefaultFontSize(), 10.0f);
    EXPECT_FALSE(s.isGlimmerpane());
    // The dictionary path is not reset with the options: it survives init.
    EXPECT_EQ(utf8(s.getHyphenDicPath()), "/opt/dic");
    EXPECT_EQ(s.getFontManager(), manager);
    EXPECT_EQ(s.getPDFSettings(), pdf);
}

// A stored mode below 1 reads as 6, which is also the default; 1 and above read as stored.
TEST(DRSettingsTest, TextAutospaceModeBelowOneReadsSix)
{
    DRSettings s;
    for (auto [stored, read] : {std::pair{0, 6}, {-3, 6}, {1, 1}, {7, 7}}) {
        // Stores the number directly through the test access, so the reading rule is tested apart
        // from any setter.
        FormatterSettingsTestAccess::setTextAutospaceMode(s, stored);
        EXPECT_EQ(s.getTextAutospaceMode(), read) << stored;
    }
}

// Errors leave in the order they came. getError looks at the oldest without removing it, popError
// removes it.
TEST(DRSettingsTest, ErrorQueueIsFirstInFirstOut)
{
    DRSettings s;
    // An empty queue answers with an error of code 0, for looking and for popping alike, so
    // hasError is not required before either call.
    EXPECT_EQ(s.getError().getCode(), 0);
    EXPECT_EQ(s.popError().getCode(), 0);
    FormatterSettingsTestAccess::pushError(s, KvError(1, UnicodeString(u"first")));
    FormatterSettingsTestAccess::pushError(s, KvError(2, UnicodeString(u"second")));
    EXPECT_TRUE(s.hasError());
    EXPECT_EQ(s.getError().getCode(), 1);
    EXPECT_EQ(s.popError().getCode(), 1);
    EXPECT_EQ(s.popError().getCode(), 2);
    EXPECT_FALSE(s.hasError());
    FormatterSettingsTestAccess::pushError(s, KvError(3, UnicodeString(u"third")));
    s.clearError();
    EXPECT_FALSE(s.hasError());
}

// The copy constructor takes the options but not the queued errors, so an error is reported by the
// object it occurred in and not a second time by a copy. The source keeps its queue.
TEST(DRSettingsTest, CopiedOptionsStartWithoutErrors)
{
    DRSettings s;
    s.setDefaultFontSize(14.0f);
    FormatterSettingsTestAccess::pushError(s, KvError(1, UnicodeString(u"kept here")));
    const FormatterSettings copy(*s.getFormatterSettings());
    EXPECT_FLOAT_EQ(FormatterSettingsTestAccess::getDefaultFontSize(copy), 14.0f);
    EXPECT_FALSE(FormatterSettingsTestAccess::hasError(copy));
    EXPECT_TRUE(s.hasError());
}

TEST(DRSettingsTest, WindowsFontAPIScriptsAndPrinterMarks)
{
    DRSettings s;
    // Unknown scripts are skipped, the list stops at the first empty item, and the scripts
    // read back in script-code order.
    FormatterSettingsTestAccess::setWindowsFontAPI(s, UnicodeString(u"Latn,Qqqq,Grek,,Cyrl"));
    // Latn was given first but Greek has the lower script code. Cyrl stands after the empty item
    // and is not read.
    EXPECT_EQ(utf8(s.getWindowsFontAPI()), "Grek,Latn");
    // Setting replaces the earlier list; empty text clears it instead of leaving it alone.
    FormatterSettingsTestAccess::setWindowsFontAPI(s, UnicodeString());
    EXPECT_TRUE(s.getWindowsFontAPI().isEmpty());

    // Negative and automatic widths are ignored and the default of 0.24 stays. 0 is accepted,
    // unlike for the border widths.
    FormatterSettingsTestAccess::setPrinterMarkWidth(s, KvLength(-1.0f));
    FormatterSettingsTestAccess::setPrinterMarkWidth(s, KvLength::autoLength());
    EXPECT_FLOAT_EQ(s.getPrinterMarkWidth(), 0.24f);
    FormatterSettingsTestAccess::setPrinterMarkWidth(s, KvLength(0.0f));
    EXPECT_FLOAT_EQ(s.getPrinterMarkWidth(), 0.0f);
}

// Without a text the getters for family, style and weight ignore the options and give fixed
// answers, among them a weight of 700. Opacity is the exception and follows its option.
TEST(DRSettingsTest, WatermarkWithoutText)
{
    DRSettings s;
    s.setUserWatermarkFontFamily(UnicodeString(u"DejaVu Serif"));
    s.setUserWatermarkFontStyle(UnicodeString(u"italic"));
    s.setUserWatermarkFontWeight(UnicodeString(u"300"));
    s.setUserWatermarkOpacity(UnicodeString(u"0.5"));
    EXPECT_FALSE(s.hasWaterMarkText());
    EXPECT_TRUE(s.getWaterMarkText().isEmpty());
    EXPECT_EQ(s.getWaterMarkFontWeight(), 700);
    EXPECT_EQ(utf8(s.getWaterMarkFontFamily()), "sans-serif");
    EXPECT_EQ(s.getWaterMarkFontStyle(), KvName(KN_normal));
    EXPECT_FLOAT_EQ(s.getWaterMarkOpacity(), 0.5f);
    // The stored options read back as given.
    EXPECT_EQ(utf8(s.getUserWatermarkFontFamily()), "DejaVu Serif");
    EXPECT_EQ(utf8(s.getUserWatermarkFontStyle()), "italic");
    EXPECT_EQ(utf8(s.getUserWatermarkFontWeight()), "300");
}

// With a text the options count. Those not set fall back to sans-serif, normal and 400, so the
// weight differs from the 700 given when there is no text.
TEST(DRSettingsTest, WatermarkWithText)
{
    DRSettings s;
    s.setUserWatermarkText(UnicodeString(u"DRAFT"));
    EXPECT_TRUE(s.hasWaterMarkText());
    EXPECT_EQ(utf8(s.getWaterMarkText()), "DRAFT");
    EXPECT_EQ(utf8(s.getWaterMarkFontFamily()), "sans-serif");
    EXPECT_EQ(s.getWaterMarkFontStyle(), KvName(KN_normal));
    EXPECT_EQ(s.getWaterMarkFontWeight(), 400); // no weight set

    s.setUserWatermarkFontFamily(UnicodeString(u"DejaVu Serif"));
    s.setUserWatermarkFontStyle(UnicodeString(u"italic"));
    EXPECT_EQ(utf8(s.getWaterMarkFontFamily()), "DejaVu Serif");
    EXPECT_EQ(utf8(s.getWaterMarkFontStyle().toString()), "italic");

    // Numbers from 100 to 900 are taken, both ends included, and bold means 700. A number outside
    // that range, such as 99 or 950, is not moved to the nearest end but gives 400, as do an
    // unknown word and empty text.
    struct { const char16_t* weight; int32_t expected; } weights[] = {
        {u"950", 400}, {u"100", 100}, {u"900", 900}, {u"99", 400}, {u"bold", 700}, {u"heavy", 400}, {u"", 400},
    };
    for (const auto& c : weights) {
        s.setUserWatermarkFontWeight(UnicodeString(c.weight));
        EXPECT_EQ(s.getWaterMarkFontWeight(), c.expected) << utf8(UnicodeString(c.weight));
    }
    // A number or a percentage from 0 to 1 is used, so "50%" is 0.5. Outside that range the result
    // is 0 and not the nearest end: "1.5" gives 0, not 1.
    struct { const char16_t* opacity; float expected; } opacities[] = {
        {u"0.5", 0.5f}, {u"1", 1.0f}, {u"0", 0.0f}, {u"1.5", 0.0f}, {u"-0.2", 0.0f}, {u"50%", 0.5f}, {u"opaque", 0.0f},
    };
    for (const auto& c : opacities) {
        s.setUserWatermarkOpacity(UnicodeString(c.opacity));
        EXPECT_FLOAT_EQ(s.getWaterMarkOpacity(), c.expected) << utf8(UnicodeString(c.opacity));
    }
}

// Whichever way the font manager is replaced, the graphic loader has to be given the same one,
// otherwise images would be read with fonts other than the document's.
TEST(DRSettingsTest, FontManagerReplacement)
{
    DRSettings s;
    s.setDefaultFontFamily(UnicodeString(u"DejaVu Serif"));
    EXPECT_EQ(utf8(s.getDefaultFontFamily()), "DejaVu Serif");

    // Holds a reference, so the old manager outlives its replacement and can be set again later in
    // the test.
    KvPtr<DroFont::DRFontManager> old(s.getFontManager());
    // Null does not remove the manager; it asks for a new one.
    s.setFontManager(nullptr);
    ASSERT_NE(s.getFontManager(), nullptr);
    EXPECT_NE(s.getFontManager(), old.get());
    EXPECT_EQ(s.getGraphicLoader()->getFontManager(), s.getFontManager());
    // A manager made from the current one keeps its options.
    EXPECT_EQ(utf8(s.getDefaultFontFamily()), "DejaVu Serif");

    DroFont::DRFontManager* current = s.getFontManager();
    // Setting the manager already in use must neither replace nor release it.
    s.setFontManager(current);
    EXPECT_EQ(s.getFontManager(), current);

    s.setFontManager(old.get());
    EXPECT_EQ(s.getFontManager(), old.get());
    EXPECT_EQ(s.getGraphicLoader()->getFontManager(), old.get());

    // Replaces the manager even though one is present. The default family set at the start still
    // carries over to the new object.
    s.initFontManager();
    EXPECT_NE(s.getFontManager(), old.get());
    EXPECT_EQ(s.getGraphicLoader()->getFontManager(), s.getFontManager());
    EXPECT_EQ(utf8(s.getDefaultFontFamily()), "DejaVu Serif");
}

// Null means different things here: for the graphic loader it makes a new one, for the PDF and SVG
// option sets it is ignored.
TEST(DRSettingsTest, GraphicLoaderAndOptionSetReplacement)
{
    DRSettings s;
    DroGraphic::DRGraphicLoader* first = s.getGraphicLoader();
    s.setGraphicLoader(nullptr);
    ASSERT_NE(s.getGraphicLoader(), nullptr);
    EXPECT_NE(s.getGraphicLoader(), first);
    EXPECT_EQ(s.getGraphicLoader()->getFontManager(), s.getFontManager());

    // Made without a font manager; setting it connects it to the one of the settings.
    KvPtr<DroGraphic::DRGraphicLoader> own(new DroGraphic::DRGraphicLoader(nullptr, 0));
    s.setGraphicLoader(own.get());
    EXPECT_EQ(s.getGraphicLoader(), own.get());
    EXPECT_EQ(own->getFontManager(), s.getFontManager());

    PDFSettings* pdf = s.getPDFSettings();
    s.setPDFSettings(nullptr);
    EXPECT_EQ(s.getPDFSettings(), pdf);
    KvPtr<PDFSettings> newPdf(new PDFSettings(&s));
    s.setPDFSettings(newPdf.get());
    EXPECT_EQ(s.getPDFSettings(), newPdf.get());
    // One reference is held by newPdf and one by the settings object, so the option set is shared
    // and not copied.
    EXPECT_EQ(newPdf->getRefCount(), 2);

    SVGSettings* svg = s.getSVGSettings();
    s.setSVGSettings(nullptr);
    EXPECT_EQ(s.getSVGSettings(), svg);
}

// Turning on the glimmerpane option switches the SVG renderer off while the EMF and WMF renderer
// stays on.
TEST(DRSettingsTest, CapabilitiesAndHyphenation)
{
    DRSettings s;
    EXPECT_TRUE(s.isEnableSVGRenderer());
    s.setGlimmerpane(true);
    EXPECT_FALSE(s.isEnableSVGRenderer());
    EXPECT_TRUE(s.isEnableEMFWMFRenderer());
    EXPECT_FALSE(s.isEnableWordMLXSL());
    EXPECT_FALSE(s.isEnableHyphenationCH());
    EXPECT_TRUE(s.getEnhancements().isEmpty());
    EXPECT_TRUE(s.getSystemFiles(KvUri(UnicodeString(u"file:///tmp/a.fo"))).isEmpty());
    // Loading leaves the hyphenator null, so callers have to be ready for that even after this
    // call. Clearing with nothing loaded does no harm.
    s.loadHyphenation();
    EXPECT_EQ(s.getHyphenator(), nullptr);
    s.clearHyphenation();
    EXPECT_EQ(s.getHyphenator(), nullptr);
    // No system font interface on this platform, whatever the scripts listed.
    EXPECT_FALSE(s.isWindowsFontAPI(KvScript(USCRIPT_LATIN)));
}

// A script is first mapped to a language, and that language is the cache key. Cyrillic gives ru,
// Greek el and Thai th; Latin, Han and an empty script give en. Comparing pointers shows that
// asking by script or by language leads to one iterator.
TEST(DRSettingsTest, LineBreakIteratorsAreCachedPerLanguage)
{
    DRSettings s;
    icu::BreakIterator* russian = s.getBreakIterator(KvScript(USCRIPT_CYRILLIC));
    ASSERT_NE(russian, nullptr);
    EXPECT_EQ(s.getBreakIterator(KvScript(USCRIPT_CYRILLIC)), russian);
    EXPECT_EQ(s.getBreakIterator(DRLang("ru")), russian);

    icu::BreakIterator* english = s.getBreakIterator(DRLang("en"));
    ASSERT_NE(english, nullptr);
    EXPECT_NE(english, russian);
    EXPECT_EQ(s.getBreakIterator(KvScript(USCRIPT_LATIN)), english);
    EXPECT_EQ(s.getBreakIterator(KvScript(USCRIPT_HAN)), english);
    EXPECT_EQ(s.getBreakIterator(KvScript()), english);
    // A language without a code is English.
    EXPECT_EQ(s.getBreakIterator(DRLang()), english);

    icu::BreakIterator* greek = s.getBreakIterator(KvScript(USCRIPT_GREEK));
    icu::BreakIterator* thai = s.getBreakIterator(KvScript(USCRIPT_THAI));
    EXPECT_EQ(greek, s.getBreakIterator(DRLang("el")));
    EXPECT_EQ(thai, s.getBreakIterator(DRLang("th")));
    EXPECT_NE(greek, english);
    EXPECT_NE(thai, english);
    // The country is part of the key: en-US has an iterator apart from en.
    EXPECT_NE(s.getBreakIterator(DRLang("en-US")), english);

    // Another settings object has iterators of its own.
    DRSettings other;
    EXPECT_NE(other.getBreakIterator(DRLang("en")), english);

    // The iterator reads the text in place: it must outlive the walk.
    const UnicodeString words(u"hello world");
    english->setText(words);
    EXPECT_EQ(english->first(), 0);
    // The first line break after the start comes after the space: "hello " is 6 units long.
    EXPECT_EQ(english->next(), 6);
}

// Unlike the line iterators, the ones for characters do not turn an empty language into English
// but keep an entry for it.
TEST(DRSettingsTest, CharacterBreakIteratorsKeepTheEmptyLanguage)
{
    DRSettings s;
    icu::BreakIterator* none = s.getCharBreakIterator(DRLang());
    icu::BreakIterator* english = s.getCharBreakIterator(DRLang("en"));
    ASSERT_NE(none, nullptr);
    ASSERT_NE(english, nullptr);
    EXPECT_NE(none, english);
    EXPECT_EQ(s.getCharBreakIterator(DRLang()), none);
    // The three-letter and two-letter codes of a language share one entry.
    EXPECT_EQ(s.getCharBreakIterator(DRLang("eng")), english);
    // Line and character iterators are cached separately, so a language has one of each kind and
    // they do not disturb each other's text.
    EXPECT_NE(s.getBreakIterator(DRLang("en")), english);

    // e followed by a combining acute accent is one character.
    const UnicodeString text(u"e\u0301x");
    none->setText(text);
    EXPECT_EQ(none->first(), 0);
    // The letter and its accent take two UTF-16 units, so the next boundary is at 2 and x starts
    // there.
    EXPECT_EQ(none->next(), 2);
}

// Spacings are stored by language and then by character, with one map for each of the four
// questions. They are kept as parsed values and turned into points at the time of asking, with the
// font's metrics and the current options.
TEST(DRSettingsTest, PunctuationSpacing)
{
    DRSettings s;
    // A reference, so the entries added below go into the settings object itself. Indexing it with
    // ja creates that record.
    auto& records = FormatterSettingsTestAccess::punctuationSpaces(s);
    DR_EUPunctuationSpaces& ja = records[DRLang("ja")];
    struct Case {
        char16_t ch;
        const char16_t* value;
        float expected; // NaN: no spacing
    };
    // Marks the entries that must give no spacing, which differs from a spacing of 0 as for 'm'.
    const float nan = std::nanf("");
    // At 10pt, 50% and a plain 0.5 both give 5, 1em gives 10 and 1ex half of that. thin is 0.2 *
    // 10 = 2 and hair 0.1 * 10 = 1, from their options. figure and punctuation take the 3pt the
    // metrics report. A negative length, the unknown word wide and a pixel length give nothing.
    const Case cases[] = {
        {u'a', u"50%", 5.0f},   {u'b', u"1em", 10.0f},  {u'c', u"1ex", 5.0f},   {u'd', u"thin", 2.0f},
        {u'e', u"-1pt", nan},   {u'f', u"hair", 1.0f},  {u'g', u"0.5", 5.0f},   {u'h', u"2pt", 2.0f},
        {u'i', u"figure", 3.0f}, {u'j', u"punctuation", 3.0f}, {u'k', u"1mm", 72.0f / 25.4f},
        {u'l', u"wide", nan},   {u'm', u"0", 0.0f},     {u'n', u"10px", nan},
    };
    for (const Case& c : cases)
        ja.spaceStartPunctuation[c.ch] = KvParser::parse(UnicodeString(c.value), 0);
    // One entry in each of the other three maps, with values that differ, so a mix-up of maps
    // shows in the results. Digits are entered under '0'.
    ja.spaceEndPunctuation[u')'] = KvParser::parse(UnicodeString(u"25%"), 0);
    ja.spaceBetweenPunctuationAndDigit[u'0'] = KvParser::parse(UnicodeString(u"3pt"), 0);
    ja.spaceBetweenDigitAndPunctuation[u'0'] = KvParser::parse(UnicodeString(u"4pt"), 0);

    const FixedMetrics tenPoint(10.0f);
    const DRLang japanese("ja");
    for (const Case& c : cases) {
        const KvLength got = s.getSpaceStartPunctuation(japanese, c.ch, tenPoint);
        // NaN is not equal to anything, itself included, so it needs a test of its own.
        if (std::isnan(c.expected))
            EXPECT_TRUE(got.isNaN()) << utf8(UnicodeString(c.value)) << " gave " << float(got);
        else
            EXPECT_NEAR(got, c.expected, kTolerance) << utf8(UnicodeString(c.value));
    }
    // A record without the character gives no spacing; no record gives none at all.
    EXPECT_TRUE(s.getSpaceStartPunctuation(japanese, u'z', tenPoint).isNaN());
    // 'a' has a start spacing but no end spacing, and the two maps do not stand in for each other.
    EXPECT_TRUE(s.getSpaceEndPunctuation(japanese, u'a', tenPoint).isNaN());
    const KvLength none = s.getSpaceStartPunctuation(DRLang("zh"), u'a', tenPoint);
    // A language without a record answers 0 and not NaN, so the caller can tell "nothing recorded
    // for this character" from "nothing recorded for this language".
    EXPECT_FALSE(none.isNaN());
    EXPECT_EQ(float(none), 0.0f);
    // There is no fallback from ja-JP to the ja record.
    EXPECT_EQ(float(s.getSpaceStartPunctuation(DRLang("ja-JP"), u'a', tenPoint)), 0.0f);

    // Each question reads its own map.
    EXPECT_FLOAT_EQ(s.getSpaceEndPunctuation(japanese, u')', tenPoint), 2.5f);
    EXPECT_FLOAT_EQ(s.getSpaceBetweenPunctuationAndDigit(japanese, u'0', tenPoint), 3.0f);
    EXPECT_FLOAT_EQ(s.getSpaceBetweenDigitAndPunctuation(japanese, u'0', tenPoint), 4.0f);

    // thin and hair follow their options.
    s.setThinSpaceWidth(0.3f);
    // 0.3 * 10 = 3: the option is read at each call, so changing it affects spacings stored
    // before.
    EXPECT_FLOAT_EQ(s.getSpaceStartPunctuation(japanese, u'd', tenPoint), 3.0f);

    EXPECT_TRUE(s.hasEUSpaceInfo(japanese));
    // The three-letter code finds the record entered under ja, while a language with a country
    // does not.
    EXPECT_TRUE(s.hasEUSpaceInfo(DRLang("jpn")));
    EXPECT_FALSE(s.hasEUSpaceInfo(DRLang("ja-JP")));
    EXPECT_FALSE(s.hasEUSpaceInfo(DRLang("zh")));
}

// Checks the document twice: as text for the escaping and the exact attributes, then through the
// XML parser to see that it is well formed and gives the source back.
TEST(DRSettingsTest, GraphicFODocumentEscapesTheSource)
{
    DRSettings s;
    // The URI text keeps '&' and "&amp;" as written; it holds '"', '<' and '>' percent-encoded,
    // so the document never carries them raw either.
    const KvUri uri(UnicodeString(u"file:///tmp/a&\"b<c>&amp;.png"));
    const UnicodeString fo = s.makeGraphicFO(uri, KvSizeT<KvLength>(200.0f, 100.0f), true);
    const std::string text = utf8(fo);
    // Each '&' is escaped, even one that already starts "&amp;", which becomes "&amp;amp;".
    // Leaving it alone would make the parser turn it into a plain '&' and the source would no
    // longer be the same URI.
    EXPECT_NE(text.find("src=\"file:///tmp/a&amp;%22b%3Cc%3E&amp;amp;.png\""), std::string::npos) << text;
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins with the declaration and the root element.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?><fo:root ", 0), 0u) << text;
    EXPECT_NE(text.find("page-width=\"200pt\" page-height=\"100pt\""), std::string::npos) << text;
    EXPECT_NE(text.find("content-height=\"scale-to-fit\" font-size=\"10pt\" src="), std::string::npos) << text;
    // No blanks stand between one tag and the next.
    EXPECT_EQ(text.find("> <"), std::string::npos);

    const std::string plain = utf8(s.makeGraphicFO(uri, KvSizeT<KvLength>(200.0f, 100.0f), false));
    // The last argument decides the font size of the block: 10pt with true, 0pt with false.
    EXPECT_EQ(plain.find("font-size=\"10pt\""), std::string::npos);
    EXPECT_NE(plain.find("font-size=\"0pt\""), std::string::npos);

    // The document is well formed, and the image's source reads back as given.
    std::istringstream in(text);
    KvPtr<KvXmlParser> parser(new KvXmlParser());
    // The features are set before the input is given to the parser. The stream is declared first
    // and so outlives the parser that reads from it.
    DRSettings::setXmlFeatures(parser.get());
    parser->setInput(&in);
    const KvName foNs("http://www.w3.org/1999/XSL/Format");
    UnicodeString src;
    int32_t elements = 0;
    while (parser->next() != KvXmlParser::kEndDocument) {
        if (parser->getEventType() != KvXmlParser::kStartElement)
            continue;
        ++elements;
        EXPECT_EQ(parser->getNamespaceUri(), foNs);
        // Keeps the src attribute of the image; it is written without a prefix, hence the null
        // namespace.
        if (parser->getLocalName() == KvName("external-graphic"))
            src = parser->getAttributeValue(KvName(), KvName("src"));
    }
    EXPECT_EQ(elements, 8);
    // Undoing the XML escaping must give exactly the URI's own text, percent codes included.
    EXPECT_EQ(src, uri.toString());
}

// Tests which parser features the option files are read with.
TEST(DRSettingsTest, XmlFeaturesOfTheOptionFiles)
{
    KvPtr<KvXmlParser> parser(new KvXmlParser());
    // Switched off first, so that finding it on afterwards is the work of setXmlFeatures and not a
    // default.
    parser->setFeature(KvXmlParser::kFeatureCoalesceText, false);
    DRSettings::setXmlFeatures(parser.get());
    for (int32_t feature : {0, 1, 2, 4})
        EXPECT_TRUE(parser->getFeature(feature)) << feature;
    EXPECT_FALSE(parser->getFeature(KvXmlParser::kFeatureSkipPIs));
    // A null parser is accepted and nothing happens.
    DRSettings::setXmlFeatures(nullptr);
}

// getGraphicInfo returns the kind of image and writes its size in points, or returns 0 and leaves
// the size as it was.
TEST(DRSettingsTest, GraphicInfo)
{
    const TempDir dir;
    DRSettings s;
    // An unlikely size to start with, so any write made by a failing call shows in the comparison.
    KvSizeT<KvLength> size(1.0f, 2.0f);

    // A corrupt image answers 0 and leaves the size alone.
    const std::string corrupt = dir.write("corrupt.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff", 17));
    // The data holds zero bytes, so the string above is built with its length of 17; without it
    // the text would end at the first zero. What remains is a PNG signature and the beginning of a
    // header.
    EXPECT_EQ(s.getGraphicInfo(KvUri(UnicodeString::fromUTF8(corrupt)), size, UnicodeString()), 0);
    EXPECT_EQ(size, KvSizeT<KvLength>(1.0f, 2.0f));
    EXPECT_EQ(s.getGraphicInfo(KvUri(UnicodeString::fromUTF8(dir.write("text.png", "not an image"))), size,
                               UnicodeString()), 0);
    // A missing file counts as a failed probe too and gives 0.
    EXPECT_EQ(s.getGraphicInfo(KvUri(UnicodeString(u"/nonexistent/none.png")), size, UnicodeString()), 0);
    EXPECT_EQ(size, KvSizeT<KvLength>(1.0f, 2.0f));

    const std::string svg = dir.write("a.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='144pt' height='2in'/>");
    EXPECT_EQ(s.getGraphicInfo(KvUri(UnicodeString::fromUTF8(svg)), size, UnicodeString()), DroGraphic::DRGRAPHIC_SVG);
    EXPECT_NEAR(size.width, 144.0f, kTolerance);
    // 2in is 2 * 72 = 144pt, so both sides come out equal although their units differ.
    EXPECT_NEAR(size.height, 144.0f, kTolerance);

    // Font-relative sizes follow the default font size.
    const std::string em = dir.write("em.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10em' height='4ex'/>");
    s.setDefaultFontSize(12.0f);
    EXPECT_EQ(s.getGraphicInfo(KvUri(UnicodeString::fromUTF8(em)), size, UnicodeString()), DroGraphic::DRGRAPHIC_SVG);
    // 10em at the default size of 12pt is 120pt. An ex counts as half an em, so 4ex is 4 * 6 =
    // 24pt.
    EXPECT_NEAR(size.width, 120.0f, kTolerance);
    EXPECT_NEAR(size.height, 24.0f, kTolerance);

    // A size that computes to 0 gives the default page size; a runaway one is capped.
    const std::string zero = dir.write("zero.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='0pt' height='10pt'/>");
    EXPECT_EQ(s.getGraphicInfo(KvUri(UnicodeString::fromUTF8(zero)), size, UnicodeString()), DroGraphic::DRGRAPHIC_SVG);
    // One side of 0 discards the whole size: the height becomes 297mm as well, although 10pt was
    // usable.
    EXPECT_NEAR(size.width, mm(210), kTolerance);
    EXPECT_NEAR(size.height, mm(297), kTolerance);
    const std::string huge = dir.write("huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20000cm' height='10pt'/>");
    EXPECT_EQ(s.getGraphicInfo(KvUri(UnicodeString::fromUTF8(huge)), size, UnicodeString()), DroGraphic::DRGRAPHIC_SVG);
    // 20000cm is 200000mm and is cut to 100000mm. The cap applies to the side that exceeds it; the
    // height keeps its 10pt.
    EXPECT_NEAR(size.width, mm(100000), 1.0f);
    EXPECT_NEAR(size.height, 10.0f, kTolerance);
}
