// The output option sets in the option setting file: the PDF version table and permission
// gate, and reading and writing the PDF, SVG, text, XSLT and external-command sections.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "common/KvNameEnum.h"
#include "settings/DRSettings.h"

using namespace DroEngine;

namespace {

// toUTF8String appends to the string it is given and returns a reference to it, so the return by
// value copies the text before the local goes away.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// Loads into an existing object and does not reset it first, so a test can call this twice and
// check what the second document leaves standing from the first.
void loadText(DRSettings& s, const std::string& xml)
{
    std::istringstream in(xml);
    s.loadSettings(in, false, UnicodeString());
}

// Both strings go in verbatim. The caller must supply quotes and any XML escaping, and empty
// children still give a start and end tag pair, not a self-closed element.
std::string section(const std::string& name, const std::string& attributes, const std::string& children = std::string())
{
    return "<option-settings><" + name + " " + attributes + ">" + children + "</" + name + "></option-settings>";
}

std::string saved(const DRSettings& s)
{
    std::ostringstream out;
    // EXPECT rather than ASSERT, because an ASSERT needs a function returning void. After a failed
    // save the text written so far is still returned for the caller to compare.
    EXPECT_TRUE(s.saveSettings(out));
    return out.str();
}

// The text of one section element, from its start tag to its end tag.
std::string sectionText(const std::string& xml, const std::string& name)
{
    // This matches a prefix with no delimiter after the name, so a name that is the start of
    // another element's name would find whichever comes first in the text.
    const size_t start = xml.find("<" + name);
    if (start == std::string::npos)
        return std::string();
    // The closing tag is looked for first, since a section with children contains the "/>" of
    // those children and would be cut short there.
    size_t end = xml.find("</" + name + ">", start);
    // The 3 covers "</" and ">", so for pdf-settings the end moves 15 characters past the start of
    // the closing tag. Without a closing tag the element is self-closed and ends 2 past its "/>".
    end = end == std::string::npos ? xml.find("/>", start) + 2 : end + name.size() + 3;
    return xml.substr(start, end - start);
}

// The match is case-sensitive, which lets the tests tell a spelling that is written, such as
// "Basic", from the one that was read.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// The queries are static and take the version as an argument, so the table can hold versions that
// setPDFVersion refuses to store, such as PDFX1a_2001.
TEST(OutputSectionsTest, PDFVersionTable)
{
    struct Row {
        PDFVERSION v;
        const char* text;
        int part;
        const char* conformance;
        // The base is not a running version number: PDF13 to PDF17 give 0 to 4, PDF20 gives 10,
        // and PDFA2b gives 602. The two cast values in the last rows come back unchanged.
        int base;
        // These flags vary independently. PDFA2b admits permissions but no signature, PDFA1b_2005
        // admits neither, and PDFUA1_16 admits both, so one cannot be derived from another.
        bool permission, signature, transparency, profile, cmykOnly;
    };
    // The last two rows use plain numbers to pin the fallbacks. Both read as "PDF1.4", yet 1005
    // gives part 1 with transparency and colour profile allowed, while -3 gives part 0 and refuses
    // both.
    const Row rows[] = {
        {PDF13, "PDF1.3", 0, "", 0, true, true, false, true, false},
        {PDF14, "PDF1.4", 0, "", 1, true, true, true, true, false},
        {PDF17, "PDF1.7", 0, "", 4, true, true, true, true, false},
        {PDF20, "PDF2.0", 0, "", 10, true, true, true, true, false},
        {PDFX1a_2001, "PDF/X-1a:2001", 1, "A", 0, false, false, false, false, true},
        {PDFX3_2002, "PDF/X-3:2002", 3, "", 0, false, false, false, true, false},
        {PDFX1a_2003, "PDF/X-1a:2003", 1, "A", 1, false, false, false, false, true},
        {PDFX4_2008, "PDF/X-4:2008", 4, "", 3, false, false, true, true, false},
        {PDFX5pg_2010, "PDF/X-5pg:2010", 5, "PG", 3, false, false, true, true, false},
        {PDFA1b_2005, "PDF1.4", 1, "B", 1, false, false, false, true, false},
        {PDFA2b, "PDF1.4", 2, "B", 602, true, false, true, true, false},
        {PDFA3u, "PDF1.4", 3, "U", 606, true, false, true, true, false},
        {PDFUA1_16, "PDF1.4", 1, "", 3, true, true, true, true, false},
        {PDFVERSION(1005), "PDF1.4", 1, "", 1005, true, true, true, true, false},
        {PDFVERSION(-3), "PDF1.4", 0, "", -3, true, true, false, false, false},
    };
    for (const Row& r : rows) {
        // The streamed version names the failing row, which is needed because EXPECT lets the loop
        // run on through the remaining rows.
        EXPECT_EQ(utf8(PDFSettings::getPDFVersionStr(r.v)), r.text) << r.v;
        EXPECT_EQ(PDFSettings::getPDFVersionPart(r.v), r.part) << r.v;
        // The conformance is a C string, so EXPECT_EQ would compare addresses. EXPECT_STREQ
        // compares the characters and also tells a null pointer from "".
        EXPECT_STREQ(PDFSettings::getPDFVersionConformance(r.v), r.conformance) << r.v;
        EXPECT_EQ(PDFSettings::getPDFBaseVersion(r.v), r.base) << r.v;
        EXPECT_EQ(PDFSettings::isControlPermission(r.v), r.permission) << r.v;
        EXPECT_EQ(PDFSettings::isSupportSignature(r.v), r.signature) << r.v;
        EXPECT_EQ(PDFSettings::isSupportTransparency(r.v), r.transparency) << r.v;
        EXPECT_EQ(PDFSettings::isSupportImageColorProfile(r.v), r.profile) << r.v;
        EXPECT_EQ(PDFSettings::isSupportCMYKorGrayscaleOnly(r.v), r.cmykOnly) << r.v;
        // The three family tests are false for every row, including the PDF/X, PDF/A and PDF/UA
        // ones, so a caller cannot use them to recognise these versions. They share one
        // expectation, and a failure does not say which of them returned true.
        EXPECT_FALSE(PDFSettings::isPDFA(r.v) || PDFSettings::isPDFX(r.v) || PDFSettings::isPDFUA(r.v)) << r.v;
    }
    // The overload without an argument uses the version held by the object, which is PDF14 in a
    // fresh one.
    EXPECT_EQ(utf8(PDFSettings().getPDFVersionStr()), "PDF1.4");
}

TEST(OutputSectionsTest, PDFPermissionGate)
{
    // Every version a setter or a file can store admits permissions, so the gate stays open.
    PDFSettings pdf;
    pdf.setUserPassword(UnicodeString(u"u"));
    pdf.setMasterPassword(UnicodeString(u"m"));
    pdf.setNoChanging(true);
    pdf.setNoPrinting(true);
    EXPECT_EQ(utf8(pdf.getUserPassword()), "u");
    EXPECT_EQ(utf8(pdf.getMasterPassword(true)), "m");
    EXPECT_TRUE(pdf.isNoChanging());
    // setNoPrinting and getPrintingAllowed work on the same state: true maps to PRINTALLOW_NONE,
    // and false maps to PRINTALLOW_HIGH, never to the low-resolution level.
    EXPECT_EQ(pdf.getPrintingAllowed(), PRINTALLOW_NONE);
    pdf.setNoPrinting(false);
    EXPECT_EQ(pdf.getPrintingAllowed(), PRINTALLOW_HIGH);
    EXPECT_EQ(pdf.getRGBConversion(), RGBCONVERSION_NONE);
    pdf.setJPEGQuality(150);
    EXPECT_EQ(pdf.getJPEGQuality(), 100);
    // Resets the object in place, so the passwords and the no-changing flag set above must be gone
    // although the object is the same.
    pdf.init();
    EXPECT_TRUE(pdf.getUserPassword(true).isEmpty());
    EXPECT_FALSE(pdf.isNoChanging(true));
}

TEST(OutputSectionsTest, PDFSectionReading)
{
    struct Case {
        const char* attributes;
        // A plain function pointer is enough because the lambdas in the table capture nothing, and
        // it keeps Case an aggregate that can be brace-initialised.
        bool (*check)(const PDFSettings&);
        const char* what;
    };
    // Keywords match in any case and "1.3" works without its prefix. Refused input leaves or gives
    // the default: the PDF/X name ends at PDF14, "64" at ENCRYPT_128RC4, and "maybe" at
    // EMBEDALLFONT_FALSE. Scales of "0mm" and "-10%" stay null, and the ghostscript path loses its
    // outer blanks.
    const Case cases[] = {
        {"pdf-version=\"pdf1.7\"", [](const PDFSettings& p) { return p.getPDFVersion() == PDF17; }, "pdf1.7"},
        {"pdf-version=\"PDF1.7\"", [](const PDFSettings& p) { return p.getPDFVersion() == PDF17; }, "PDF1.7"},
        {"pdf-version=\"1.3\"", [](const PDFSettings& p) { return p.getPDFVersion() == PDF13; }, "1.3"},
        {"pdf-version=\"PDF/X-1a:2001\"", [](const PDFSettings& p) { return p.getPDFVersion() == PDF14; }, "PDF/X"},
        {"encryption-level=\"256aes\"", [](const PDFSettings& p) { return p.getEncryptLevel() == ENCRYPT_256AES; }, "256aes"},
        {"encryption-level=\"128AES\"", [](const PDFSettings& p) { return p.getEncryptLevel() == ENCRYPT_128AES; }, "128AES"},
        {"encryption-level=\"40\"", [](const PDFSettings& p) { return p.getEncryptLevel() == ENCRYPT_40RC4; }, "40"},
        {"encryption-level=\"64\"", [](const PDFSettings& p) { return p.getEncryptLevel() == ENCRYPT_128RC4; }, "64"},
        {"embed-all-fonts=\"base14\"", [](const PDFSettings& p) { return p.getEmbedAllFonts() == EMBEDALLFONT_BASE14; }, "base14"},
        {"embed-all-fonts=\"maybe\"", [](const PDFSettings& p) { return p.getEmbedAllFonts() == EMBEDALLFONT_FALSE; }, "maybe"},
        {"printing-allowed=\"low-resolution\"", [](const PDFSettings& p) { return p.getPrintingAllowed() == PRINTALLOW_LOW; }, "low"},
        {"jpeg-quality=\"150\"", [](const PDFSettings& p) { return p.getJPEGQuality() == 100; }, "jpeg clamp"},
        {"image-compression=\"JPEG2000\"", [](const PDFSettings& p) { return p.getImageCompression() == IMAGECOMPRESSION_JPEG2000; }, "compression"},
        {"rgb-conversion=\"ALL-CMYK\"", [](const PDFSettings& p) { return p.getRGBConversion() == RGBCONVERSION_CMYK; }, "all-cmyk"},
        {"scale-page-width=\"0mm\" scale-page-height=\"-10%\"", [](const PDFSettings& p) { return p.getOutputWidth().isNull() && p.getOutputHeight().isNull(); }, "no scale"},
        {"scale-page-width=\"50%\"", [](const PDFSettings& p) { return p.getOutputWidth() == KvValue(50.0, KU_PERCENT); }, "scale"},
        {"EPS-processor=\"Ghostscript\" ghostscript=\" /usr/bin/gs \"", [](const PDFSettings& p) { return p.getEPSProcessor() == 2 && utf8(p.getGhostscript()) == "/usr/bin/gs"; }, "eps"},
        {"import-3Dannotation=\"false\"", [](const PDFSettings& p) { return !p.isImport3DAnnotation(); }, "3D alias"},
    };
    for (const Case& c : cases) {
        // A new object for each case, because loading keeps earlier values and one case could
        // otherwise satisfy the next.
        DRSettings s;
        loadText(s, section("pdf-settings", c.attributes));
        EXPECT_TRUE(c.check(*s.getPDFSettings())) << c.what;
    }
}

TEST(OutputSectionsTest, PDFEmbedFontsAndPasswords)
{
    DRSettings s;
    // Of the four embed-font elements only two count: the empty name is skipped, and so is "C",
    // because it sits inside another element and is not a direct child of the section. The rest
    // keep document order, giving "A,B".
    loadText(s, section("pdf-settings", "user-password=\"secret-u\" owner-password=\"secret-o\" no-changing=\"true\"",
                        "<embed-font font=\"A\"/><embed-font font=\"\"/><x><embed-font font=\"C\"/></x>"
                        "<embed-font font=\"B\"/>"));
    // This reference is used again after the second load, so the test relies on loading to update
    // the same object in place.
    PDFSettings& pdf = *s.getPDFSettings();
    EXPECT_EQ(utf8(pdf.getEmbedFonts()), "A,B");
    EXPECT_EQ(utf8(pdf.getUserPassword(true)), "secret-u");
    EXPECT_EQ(utf8(pdf.getMasterPassword(true)), "secret-o");
    EXPECT_TRUE(pdf.isNoChanging());
    // A section without children keeps the list.
    loadText(s, section("pdf-settings", "jpeg-quality=\"70\""));
    EXPECT_EQ(utf8(pdf.getEmbedFonts()), "A,B");

    const std::string xml = sectionText(saved(s), "pdf-settings");
    // The passwords were readable above but are not saved. One check looks for their values and
    // the next for the attribute names, so even an empty password attribute would fail. A saved
    // file therefore cannot restore them.
    EXPECT_FALSE(has(xml, "secret")) << xml;
    EXPECT_FALSE(has(xml, "password")) << xml;
    // The second document did not mention no-changing, so the value from the first one must have
    // survived it to be written here.
    EXPECT_TRUE(has(xml, "no-changing=\"true\""));
    // Each child starts with a newline, but none stands before the closing tag. The exact layout
    // is part of the expected output.
    EXPECT_TRUE(has(xml, "\n<embed-font font=\"A\"/>\n<embed-font font=\"B\"/></pdf-settings>"));
    // Neither document set this attribute or the next one; both are written with their default
    // values.
    EXPECT_TRUE(has(xml, "encryption-level=\"128RC4\""));
    EXPECT_TRUE(has(xml, "printing-allowed=\"high-resolution\""));

    // A fresh set writes none of the optional attributes.
    const std::string fresh = sectionText(saved(DRSettings()), "pdf-settings");
    // The trailing space in "embed-font " limits the match to that element followed by an
    // attribute, not a longer name with the same start.
    for (const char* absent : {"EPS-processor", "ghostscript", "gs-add-options", "joboptions", "scale-page-width",
                               "transparency-color-space", "creator", "producer", "draw-test-border",
                               "allow-embedding-lower-versions", "allow-deprecated-annotation", "embed-font "})
        EXPECT_FALSE(has(fresh, absent)) << absent;
    // The first attribute is absent from a fresh file but must appear once set to false. The
    // second is read under an alias, "all-cmyk", and is written back as "cmyk".
    loadText(s, section("pdf-settings", "allow-deprecated-annotation=\"false\" rgb-conversion=\"all-cmyk\""));
    const std::string again = sectionText(saved(s), "pdf-settings");
    EXPECT_TRUE(has(again, "allow-deprecated-annotation=\"false\""));
    EXPECT_TRUE(has(again, "rgb-conversion=\"cmyk\""));
}

TEST(OutputSectionsTest, SVGTextXSLTAndCommandSections)
{
    DRSettings s;
    loadText(s, "<option-settings>"
                "<svg-settings svg-version=\"basic\" image-processing=\"link\" image-conversion=\"jpeg-all\" "
                "jpeg-quality=\"0\" single-file-max-pages=\"9\" encoding=\"UTF-16\"><embed-font font=\"F\"/></svg-settings>"
                "<text-settings encoding=\"ISO-8859-1\" eol-marker=\"CR\"/>"
                "<xslt-settings msxml=\"false\" command=\"xsltproc %1 %2\" msxmlver=\"6\" xinclude=\"true\">"
                "<param name=\"b\" value=\"2\"/><param name=\"\" value=\"x\"/><param name=\"a\" value=\"1\"/>"
                "<stylesheet ns=\"urn:doc\" href=\"doc.xsl\"/><stylesheet ns=\"urn:empty\" href=\"\"/></xslt-settings>"
                "<kwt-settings command=\"kwt --all\"/>"
                "</option-settings>");
    const SVGSettings& svg = *s.getSVGSettings();
    EXPECT_EQ(svg.getSVGVersion(), SVGBASIC);
    EXPECT_EQ(svg.getImageProcessingType(), IMAGEPROC_LINK);
    EXPECT_EQ(svg.getImageConversion(), IMAGECONVERSION_JPEG_ALL);
    // The file gave 0, which is raised to the lower bound of 1 rather than ignored.
    EXPECT_EQ(svg.getJPEGQuality(), 1);
    EXPECT_EQ(svg.getSingleFileMaxPages(), 9);
    EXPECT_EQ(utf8(svg.getEmbedFonts()), "F");
    EXPECT_EQ(s.getTEXTSettings()->getEolMarker(true), KvName(KN_cr));
    // Kept as a reference because the second load further down must show through it.
    const XSLTSettings& xslt = *s.getXSLTSettings();
    // The command is stored for the host, never run; a real command leaves msxml as read.
    EXPECT_FALSE(xslt.isUseMSXML());
    EXPECT_EQ(utf8(xslt.getCommand()), "xsltproc %1 %2");
    EXPECT_EQ(xslt.getMSXML(), KvCommonNS::MSXML_6);
    EXPECT_EQ(utf8(xslt.getParam(UnicodeString(u"a"))), "1");
    EXPECT_EQ(utf8(xslt.findStylesheet(UnicodeString(u"urn:doc"))), "doc.xsl");
    EXPECT_EQ(utf8(s.getKWTSettings()->getCommand()), "kwt --all");

    const std::string xml = saved(s);
    const std::string svgText = sectionText(xml, "svg-settings");
    EXPECT_TRUE(has(svgText, "svg-version=\"Basic\""));
    EXPECT_TRUE(has(svgText, "image-conversion=\"jpeg-all\""));
    // The page limit was read as 9 above but is not written, so it is lost when the settings are
    // saved and loaded again.
    EXPECT_FALSE(has(svgText, "single-file-max-pages"));
    // The whole element is compared, so an additional attribute would fail too. The marker was
    // read as "CR" and comes out in lower case.
    EXPECT_EQ(sectionText(xml, "text-settings"), "<text-settings encoding=\"ISO-8859-1\" eol-marker=\"cr\"/>");
    const std::string xsltText = sectionText(xml, "xslt-settings");
    EXPECT_TRUE(has(xsltText, "msxmlver=\"6\""));
    // The file listed b before a; the parameters are written in name order.
    EXPECT_TRUE(has(xsltText, "\n<param name=\"a\" value=\"1\"/>\n<param name=\"b\" value=\"2\"/>"));
    EXPECT_TRUE(has(xsltText, "<stylesheet ns=\"urn:doc\" href=\"doc.xsl\"/>"));
    // A stylesheet with an empty href is not written.
    EXPECT_FALSE(has(xsltText, "urn:empty"));
    EXPECT_EQ(sectionText(xml, "kwt-settings"), "<kwt-settings command=\"kwt --all\"/>");

    // An @MSXML or empty command means the system processor; an unknown msxmlver is none.
    loadText(s, section("xslt-settings", "command=\"@MSXML\" msxmlver=\"2\""));
    // The earlier load left this flag false and the version at MSXML_6, so both expectations need
    // a real change, not just an untouched default.
    EXPECT_TRUE(xslt.isUseMSXML());
    EXPECT_EQ(xslt.getMSXML(), KvCommonNS::MSXML_NONE);
    EXPECT_FALSE(has(sectionText(saved(s), "xslt-settings"), "msxmlver"));

    // Fresh text settings write a bare element, and no command writes no section.
    const std::string fresh = saved(DRSettings());
    // With no closing tag in the text, sectionText takes its self-closed branch here.
    EXPECT_EQ(sectionText(fresh, "text-settings"), "<text-settings/>");
    EXPECT_FALSE(has(fresh, "kwt-settings"));
}
