// The output option sets the settings hold for the host's renderers: identities, defaults,
// setter rules and copies.

#include <gtest/gtest.h>

#include <string>

#include "common/KvNameEnum.h"
#include "settings/DRSettings.h"
#include "settings/MathMLSettings.h"

using namespace DroEngine;

namespace {

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// T is deduced from the argument, so the static id and the one asked of the object belong to the
// same type. The call sites pass temporaries, which live until the call returns.
template <class T>
void expectIdentity(const T& object, uint32_t id, const char* name)
{
    EXPECT_EQ(T::getStaticTypeID(), id) << name;
    EXPECT_EQ(object.getTypeID(), id) << name;
    EXPECT_TRUE(object.isA(id)) << name;
    // This id and the next are the same for all six option sets checked below, unlike the id
    // passed in, so isA must accept more than the object's own type.
    EXPECT_TRUE(object.isA(0xd18d040au)) << name;
    EXPECT_TRUE(object.isA(0xdf537371u)) << name;
    EXPECT_EQ(utf8(object.getTypeName()), name);
}

} // namespace

TEST(OutputSettingsTest, TypeIdentities)
{
    // The ids are written out as literals instead of being read from the types, so a change to an
    // id fails here even when the static and the object getter still agree.
    expectIdentity(PDFSettings(), 0x0f09f31du, "PDFSettings");
    expectIdentity(SVGSettings(), 0x1b32cf1cu, "SVGSettings");
    expectIdentity(TEXTSettings(), 0x5aecf5ddu, "TEXTSettings");
    expectIdentity(MathMLSettings(), 0xdc262c22u, "MathMLSettings");
    expectIdentity(XSLTSettings(), 0x3285026bu, "XSLTSettings");
    expectIdentity(KWTSettings(), 0xd976dfbcu, "KWTSettings");
}

TEST(OutputSettingsTest, PDFDefaults)
{
    // A const object, so the defaults must be readable without any setter or init call first.
    const PDFSettings pdf;
    EXPECT_EQ(pdf.getPDFVersion(), PDF14);
    EXPECT_EQ(pdf.getEncryptLevel(), ENCRYPT_128RC4);
    EXPECT_EQ(pdf.getEmbedAllFonts(), EMBEDALLFONT_FALSE);
    EXPECT_TRUE(pdf.isErrorOnEmbedFault());
    EXPECT_EQ(pdf.getEmbedSubsetFontPercentage(), 100);
    EXPECT_EQ(pdf.getJPEGQuality(), 80);
    EXPECT_EQ(pdf.getImageDownSamplingTarget(), 72);
    // The default threshold is one and a half times the target: 72 gives 108 here, and 300 gives
    // 450 for monochrome images below.
    EXPECT_EQ(pdf.getImageDownSamplingDPI(), 108);
    EXPECT_EQ(pdf.getGrayscaleJPEGQuality(), 80);
    EXPECT_EQ(pdf.getMonochromeImageCompression(), MONOCHROMECOMPRESSION_CCITT4);
    EXPECT_EQ(pdf.getMonochromeImageDownSamplingTarget(), 300);
    EXPECT_EQ(pdf.getMonochromeImageDownSamplingDPI(), 450);
    EXPECT_EQ(pdf.getRasterizeResolution(), 108);
    EXPECT_TRUE(pdf.isCompressContentStream());
    EXPECT_FALSE(pdf.isCompressObjectStream());
    EXPECT_TRUE(pdf.isPageLabels());
    EXPECT_TRUE(pdf.isPutImageColorProfile());
    EXPECT_TRUE(pdf.isGifPassThrough());
    EXPECT_TRUE(pdf.isImport3DAnnotation());
    EXPECT_FALSE(pdf.isImportTextmarkupAnnotation());
    EXPECT_EQ(utf8(pdf.getDefaultOutputIntent()), "#OutputConditionIdentifier=CGATS TR 001");
    EXPECT_EQ(pdf.getEPSProcessor(), DroGraphic::EPSPROCESSOR_NONE);
    // Null stands for no output scaling, which is different from a width of zero.
    EXPECT_TRUE(pdf.getOutputWidth().isNull());
}

TEST(OutputSettingsTest, PDFSetterRules)
{
    PDFSettings pdf;
    // A PDF/X version is refused without an error and the stored one stays. PDF20 is accepted
    // further down, which shows that the setter is not simply ignoring its argument.
    pdf.setPDFVersion(PDFX1a_2001);
    EXPECT_EQ(pdf.getPDFVersion(), PDF14);
    pdf.setPDFVersion(PDFVERSION(5));
    EXPECT_EQ(pdf.getPDFVersion(), PDF14);
    pdf.setPDFVersion(PDF20);
    EXPECT_EQ(pdf.getPDFVersion(), PDF20);

    // The rows trace the ranges: quality 1 to 100, target 9 to 2400, threshold 9 to 24000,
    // rasterizing 70 to 500. For example 5000 becomes 100, 2400, 5000 and 500, since only the
    // threshold range reaches that far.
    struct { int32_t in; int32_t quality, target, dpi, raster; } clamps[] = {
        {0, 1, 9, 9, 70}, {5, 5, 9, 9, 70}, {50, 50, 50, 50, 70}, {150, 100, 150, 150, 150},
        {600, 100, 600, 600, 500}, {5000, 100, 2400, 5000, 500}, {30000, 100, 2400, 24000, 500},
    };
    // One object serves all rows. That works because these setters clamp and so overwrite the
    // previous row's value, where a setter that refused input would keep it.
    for (const auto& c : clamps) {
        pdf.setJPEGQuality(c.in);
        pdf.setImageDownSamplingTarget(c.in);
        pdf.setImageDownSamplingDPI(c.in);
        pdf.setRasterizeResolution(c.in);
        // The monochrome target and the grayscale threshold are checked against the same columns,
        // so they must keep the same limits as the general image settings.
        pdf.setMonochromeImageDownSamplingTarget(c.in);
        pdf.setGrayscaleImageDownSamplingDPI(c.in);
        EXPECT_EQ(pdf.getJPEGQuality(), c.quality) << c.in;
        EXPECT_EQ(pdf.getImageDownSamplingTarget(), c.target) << c.in;
        EXPECT_EQ(pdf.getImageDownSamplingDPI(), c.dpi) << c.in;
        EXPECT_EQ(pdf.getRasterizeResolution(), c.raster) << c.in;
        EXPECT_EQ(pdf.getMonochromeImageDownSamplingTarget(), c.target) << c.in;
        EXPECT_EQ(pdf.getGrayscaleImageDownSamplingDPI(), c.dpi) << c.in;
    }

    pdf.setEmbedSubsetFontPercentage(101);
    // Out-of-range percentages are ignored, not clamped: clamping -1 would leave 0 instead of 100.
    // Zero itself is valid, as the next call shows.
    pdf.setEmbedSubsetFontPercentage(-1);
    EXPECT_EQ(pdf.getEmbedSubsetFontPercentage(), 100);
    pdf.setEmbedSubsetFontPercentage(0);
    EXPECT_EQ(pdf.getEmbedSubsetFontPercentage(), 0);

    // An unknown compression falls back to its first value; other enumerations keep theirs.
    pdf.setImageCompression(IMAGECOMPRESSION_ZLIB);
    // ZLIB is stored just before this, so ending at AUTO proves a fallback and not a value left
    // alone.
    pdf.setImageCompression(IMAGECOMPRESSION(7));
    EXPECT_EQ(pdf.getImageCompression(), IMAGECOMPRESSION_AUTO);
    pdf.setMonochromeImageCompression(MONOCHROMECOMPRESSION(9));
    EXPECT_EQ(pdf.getMonochromeImageCompression(), MONOCHROMECOMPRESSION_CCITT4);
    pdf.setEncryptLevel(ENCRYPTLEVEL(7));
    EXPECT_EQ(pdf.getEncryptLevel(), ENCRYPT_128RC4);
    pdf.setEmbedAllFonts(EMBEDALLFONT(5));
    EXPECT_EQ(pdf.getEmbedAllFonts(), EMBEDALLFONT_FALSE);
    pdf.setEmbedAllFonts(EMBEDALLFONT_BASE14);
    EXPECT_EQ(pdf.getEmbedAllFonts(), EMBEDALLFONT_BASE14);

    // Keywords, in any case; an unknown word changes nothing.
    pdf.setImageCompression(UnicodeString(u"JPEG2000"));
    EXPECT_EQ(pdf.getImageCompression(), IMAGECOMPRESSION_JPEG2000);
    // The keyword overload treats unknown input differently from the enum overload: "lzw" keeps
    // JPEG2000, where the unknown enum value above went to AUTO.
    pdf.setImageCompression(UnicodeString(u"lzw"));
    EXPECT_EQ(pdf.getImageCompression(), IMAGECOMPRESSION_JPEG2000);
    pdf.setGrayscaleImageDownSampling(UnicodeString(u"Bicubic"));
    EXPECT_EQ(pdf.getGrayscaleImageDownSampling(), IMAGEDOWNSAMPLING_BICUBIC);
    pdf.setMonochromeImageCompression(UnicodeString(u"none"));
    EXPECT_EQ(pdf.getMonochromeImageCompression(), MONOCHROMECOMPRESSION_NONE);

    // Blanks and tabs are trimmed at both ends.
    pdf.setGhostscript(UnicodeString(u"  /usr/bin/gs \t"));
    EXPECT_EQ(utf8(pdf.getGhostscript()), "/usr/bin/gs");
    pdf.setJoboptions(UnicodeString(u" a.joboptions "));
    EXPECT_EQ(utf8(pdf.getJoboptions()), "a.joboptions");

    // A copy is a set of its own.
    PDFSettings copy(pdf);
    // The reference count belongs to the object and is not copied, so a new copy starts at 0
    // whatever the source holds.
    EXPECT_EQ(copy.getRefCount(), 0);
    EXPECT_EQ(copy.getImageCompression(), IMAGECOMPRESSION_JPEG2000);
    EXPECT_EQ(utf8(copy.getGhostscript()), "/usr/bin/gs");
    // Resetting the copy while the source keeps its JPEG2000 shows that the two share no state.
    copy.init();
    EXPECT_EQ(copy.getImageCompression(), IMAGECOMPRESSION_AUTO);
    EXPECT_EQ(pdf.getImageCompression(), IMAGECOMPRESSION_JPEG2000);
}

TEST(OutputSettingsTest, SVG)
{
    SVGSettings svg;
    EXPECT_EQ(utf8(svg.getFormat()), "1");
    EXPECT_EQ(utf8(svg.getImageCopyPath()), "./");
    EXPECT_EQ(svg.getJPEGQuality(), 80);
    EXPECT_EQ(svg.getRasterizeResolution(), 108);
    EXPECT_EQ(svg.getImageDownsamplingMethod(), DOWNSAMPLING_METHOD_1);
    EXPECT_TRUE(svg.getDmxParams().isBogus());
    EXPECT_TRUE(svg.isErrorOnEmbedFault());

    // An empty format does not blank the setting, which still reads "1".
    svg.setFormat(UnicodeString());
    EXPECT_EQ(utf8(svg.getFormat()), "1");
    svg.setImageCopyPath(UnicodeString(u"img/"));
    EXPECT_EQ(utf8(svg.getImageCopyPath()), "img/");
    svg.setImageDownsamplingMethod(3);
    svg.setImageDownsamplingMethod(7);
    EXPECT_EQ(svg.getImageDownsamplingMethod(), DOWNSAMPLING_METHOD_1);
    svg.setImageConversion(IMAGECONVERSION_PNG);
    // PNG is stored first so that refusing the value 4 can be told from falling back to a default.
    svg.setImageConversion(IMAGECONVERSION(4));
    EXPECT_EQ(svg.getImageConversion(), IMAGECONVERSION_PNG);
    svg.setJPEGQuality(0);
    EXPECT_EQ(svg.getJPEGQuality(), 1);
    svg.setRasterizeResolution(1000);
    EXPECT_EQ(svg.getRasterizeResolution(), 500);
    // Negative values are raised to 0 here, a lower bound different from the 9 used by the PDF
    // image thresholds.
    svg.setImageDownsamplingDPI(-5);
    EXPECT_EQ(svg.getImageDownsamplingDPI(), 0);
    // An empty string still counts as set. The bogus state marks parameters that were never given,
    // so test with isBogus and not with isEmpty.
    svg.setDmX(true, UnicodeString());
    EXPECT_FALSE(svg.getDmxParams().isBogus());

    // Taken before init, so it must carry the changed path at this point.
    const SVGSettings copy(svg);
    EXPECT_EQ(utf8(copy.getImageCopyPath()), "img/");
    svg.init();
    EXPECT_EQ(utf8(svg.getImageCopyPath()), "./");
    EXPECT_TRUE(svg.getDmxParams().isBogus());
}

TEST(OutputSettingsTest, Text)
{
    TEXTSettings text;
    // The flag chooses the view: true returns just what was stored, empty or null when unset,
    // while false puts the default in its place, here UTF-8 and crlf.
    EXPECT_EQ(utf8(text.getEncoding(false)), "UTF-8");
    EXPECT_TRUE(text.getEncoding(true).isEmpty());
    EXPECT_EQ(text.getEolMarker(false), KvName(KN_crlf));
    EXPECT_TRUE(text.getEolMarker(true).isNull());

    text.setEolMarker(UnicodeString(u"LF"));
    EXPECT_EQ(text.getEolMarker(true), KvName(KN_lf));
    // An unknown word is ignored and keeps LF, whereas the empty string below clears the marker
    // back to unset.
    text.setEolMarker(UnicodeString(u"unix"));
    EXPECT_EQ(text.getEolMarker(false), KvName(KN_lf));
    text.setEolMarker(UnicodeString());
    EXPECT_TRUE(text.getEolMarker(true).isNull());
    text.setEolMarker(UnicodeString(u"Cr"));
    text.setEncoding(UnicodeString(u"ISO-8859-1"));
    const TEXTSettings copy(text);
    EXPECT_EQ(copy.getEolMarker(), KvName(KN_cr));
    EXPECT_EQ(utf8(copy.getEncoding()), "ISO-8859-1");
    text.init();
    EXPECT_TRUE(text.getEolMarker(true).isNull());
    EXPECT_TRUE(text.getEncoding(true).isEmpty());
}

TEST(OutputSettingsTest, XSLTAndExternalCommand)
{
    XSLTSettings xslt;
    EXPECT_TRUE(xslt.isUseMSXML());
    EXPECT_EQ(xslt.getMSXML(), KvCommonNS::MSXML_NONE);
    // The first element names std::pair so that the list's type can be deduced; the others convert
    // to it. Version 2 comes after 6 on purpose: an unknown version must reset the type to none,
    // not keep MSXML_6.
    for (auto [version, type] : {std::pair{3, KvCommonNS::MSXML_3}, {6, KvCommonNS::MSXML_6}, {2, KvCommonNS::MSXML_NONE}}) {
        xslt.setMSXML(version);
        EXPECT_EQ(xslt.getMSXML(), type) << version;
    }

    {
        // With no parameters an iterator is at its beginning and its end at once. The block ends
        // its life before the parameters are changed.
        XSLTSettings::XSLTParamPairIterator empty(xslt);
        EXPECT_TRUE(empty.isBegin());
        EXPECT_TRUE(empty.isEnd());
    }
    xslt.setParam(UnicodeString(u"b"), UnicodeString(u"1"));
    xslt.setParam(UnicodeString(u"a"), UnicodeString(u"2"));
    // Setting b again replaces its value and adds no second entry, as the walk below confirms.
    xslt.setParam(UnicodeString(u"b"), UnicodeString(u"3"));
    EXPECT_EQ(utf8(xslt.getParam(UnicodeString(u"b"))), "3");
    EXPECT_TRUE(xslt.getParam(UnicodeString(u"c")).isEmpty());
    std::string walked;
    // The walk follows name order, not the order of the calls: b was set first, yet the result is
    // "a=2;b=3;".
    for (XSLTSettings::XSLTParamPairIterator it(xslt); !it.isEnd(); ++it)
        walked += utf8(it.getName()) + "=" + utf8(it.getValue()) + ";";
    EXPECT_EQ(walked, "a=2;b=3;");

    // An unknown namespace gives an empty string, so a missing stylesheet looks the same as an
    // empty one.
    EXPECT_TRUE(xslt.findStylesheet(UnicodeString(u"urn:unknown")).isEmpty());
    xslt.setCommand(UnicodeString(u"xsltproc"));
    // Moves the flag off its default so that init has something to restore; otherwise the check
    // after it would prove nothing.
    xslt.setUseMSXML(false);
    xslt.init();
    EXPECT_TRUE(xslt.isUseMSXML());
    EXPECT_TRUE(xslt.getCommand().isEmpty());
    EXPECT_TRUE(xslt.getParam(UnicodeString(u"a")).isEmpty());

    KWTSettings kwt;
    EXPECT_TRUE(kwt.getCommand().isEmpty());
    kwt.setCommand(UnicodeString(u"convert %1"));
    // The temporary copy is read before it is destroyed at the end of the statement, which checks
    // that copying carries the command.
    EXPECT_EQ(utf8(KWTSettings(kwt).getCommand()), "convert %1");
    kwt.init();
    EXPECT_TRUE(kwt.getCommand().isEmpty());
}
