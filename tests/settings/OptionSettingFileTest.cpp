// The option setting file as a whole and its formatter section: root check, reading rules,
// punctuation spacing, deterministic writing, and broken or hostile files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "settings/DRSettings.h"
#include "support/FormatterSettingsTestAccess.h"

using namespace DroEngine;

namespace {

// Option files are built as strings, loaded into a DRSettings, and judged by its getters, by the
// text it saves back or by the error it throws. Loads from a string go through a stream with one
// fixed base address, so relative addresses resolve the same way in each test. Saving to a string
// lets round trips be compared byte by byte. Tests that need a real file take a name with the
// process id in it and remove the file afterwards.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

void loadText(DRSettings& s, const std::string& xml, bool reset = false)
{
    std::istringstream in(xml);
    s.loadSettings(in, reset, UnicodeString(u"file:///etc/dro/"));
}

// A document with one formatter-settings section holding the given attributes and children.
std::string formatterFile(const std::string& attributes, const std::string& children = std::string())
{
    // Both strings are pasted in as they are, so callers must escape markup characters themselves.
    // Empty attributes leave only a space before the bracket, which XML allows.
    return "<option-settings><formatter-settings " + attributes + ">" + children +
           "</formatter-settings></option-settings>";
}

std::string saved(const DRSettings& s)
{
    std::ostringstream out;
    // A failed save is recorded but does not stop the function, since the ASSERT macros cannot be
    // used where a value is returned.
    EXPECT_TRUE(s.saveSettings(out));
    return out.str();
}

// The value of the first attribute name="..." in the text.
std::string attributeOf(const std::string& xml, const std::string& name)
{
    // The leading space keeps a name from matching the end of a longer one: font-size does not
    // match inside default-font-size. The search covers the whole text, so the first element with
    // the attribute wins.
    const std::string key = " " + name + "=\"";
    const size_t at = xml.find(key);
    // A raw < cannot stand in an attribute value, so this marker cannot be mistaken for a saved
    // value.
    if (at == std::string::npos)
        return "<absent>";
    const size_t start = at + key.size();
    // The value is returned as written, with entities still escaped.
    return xml.substr(start, xml.find('"', start) - start);
}

std::filesystem::path tempFile(const std::string& name)
{
    // The process id keeps test processes running at the same time from using each other's files.
    return std::filesystem::temp_directory_path() / ("dro-optfile-" + std::to_string(getpid()) + "-" + name);
}

} // namespace

TEST(OptionSettingFileTest, WrongRootThrowsInvalidFileWithTheFileName)
{
    const std::filesystem::path path = tempFile("wrong-root.xml");
    // The root is itself a formatter-settings element with an option set, so a loader that skipped
    // the root check could apply it.
    std::ofstream(path) << "<formatter-settings pair-kerning=\"true\"/>";
    DRSettings s;
    try {
        s.loadSettings(UnicodeString::fromUTF8(path.string()), false);
        FAIL() << "14337 must be thrown";
    } catch (const KvError& e) {
        EXPECT_EQ(e.getCode(), 14337);
        EXPECT_EQ(utf8(e.getMessage()), "Invalid Option Setting file.\n" + path.string());
        // The error carries -1 instead of a line in the file.
        EXPECT_EQ(e.getLineNumber(), -1);
    }
    // The root is refused before its pair-kerning attribute has any effect.
    EXPECT_FALSE(s.getPairKerning());
    std::filesystem::remove(path);

    // In a namespace the root is not ours either; from a stream the file name is empty.
    try {
        // The base address that loadText passes does not stand in for the missing file name, so
        // the message ends at the line break.
        loadText(s, "<option-settings xmlns=\"urn:x\"/>");
        FAIL() << "14337 must be thrown";
    } catch (const KvError& e) {
        EXPECT_EQ(e.getCode(), 14337);
        EXPECT_EQ(utf8(e.getMessage()), "Invalid Option Setting file.\n");
    }
}

TEST(OptionSettingFileTest, FormatterReadingRules)
{
    struct Case {
        const char* attributes;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        bool (*check)(const DRSettings&);
        const char* what;
    };
    // Values that cannot be used leave the default instead of raising an error: sizes of -3pt and
    // 0pt both read 10, and a pxpi of 0.5 reads 96. Plain page widths are pixels, so 800 at the
    // default 96 gives 800 * 72 / 96 = 600pt. The negative page width falls back to 595.2756pt,
    // which is 210 mm. A ratio may be a percentage or a plain number.
    const Case cases[] = {
        // Only true is true: yes reads false, and for the two options that default to true
        // only false is false.
        {"pair-kerning=\"yes\"", [](const DRSettings& s) { return !s.getPairKerning(); }, "pair-kerning yes"},
        {"pair-kerning=\"true\"", [](const DRSettings& s) { return s.getPairKerning(); }, "pair-kerning true"},
        {"PscriptPassThrough=\"yes\"", [](const DRSettings& s) { return s.getPscriptPassThrough(); }, "pscript yes"},
        {"PscriptPassThrough=\"false\"", [](const DRSettings& s) { return !s.getPscriptPassThrough(); }, "pscript false"},
        {"default-font-size=\"-3pt\"", [](const DRSettings& s) { return float(s.getDefaultFontSize()) == 10.0f; }, "negative size"},
        {"default-font-size=\"0pt\"", [](const DRSettings& s) { return float(s.getDefaultFontSize()) == 10.0f; }, "zero size"},
        {"default-font-size=\"12pt\"", [](const DRSettings& s) { return float(s.getDefaultFontSize()) == 12.0f; }, "size"},
        {"vertical-underline-side=\"top\"", [](const DRSettings& s) { return s.getVerticalUnderlineSide() == KvName(KN_auto); }, "side top"},
        {"vertical-underline-side=\"left\"", [](const DRSettings& s) { return s.getVerticalUnderlineSide() == KvName(KN_left); }, "side left"},
        {"punctuation-trim=\"adjacent-half\"", [](const DRSettings& s) { return s.getPunctuationTrimJ() && s.getPunctuationTrimJ_adjacentHalf(); }, "adjacent-half"},
        {"fixed-width-space-treatment=\"always\"", [](const DRSettings& s) { return s.getFixedWidthSpaceTreatment() == FWST_ALWAYS; }, "always"},
        {"punctuation-spacing=\"40%\"", [](const DRSettings& s) { return std::fabs(s.getJPunctTrimRatio() - 0.4f) < 1e-6f; }, "percent ratio"},
        {"text-kashida-space=\"0.5\"", [](const DRSettings& s) { return s.getTextKashidaSpace() == 0.5f; }, "plain ratio"},
        {"thin-space-width=\"wide\"", [](const DRSettings& s) { return s.getThinSpaceWidth() == 0.2f; }, "no number"},
        {"pxpi=\"0.5\"", [](const DRSettings& s) { return s.getPxpi() == 96.0f; }, "pxpi below 1"},
        {"pxpi=\"72\"", [](const DRSettings& s) { return float(s.getUnitPx()) == 1.0f; }, "pxpi 72"},
        {"table-auto-layout-limit=\"-4\"", [](const DRSettings& s) { return s.getTableAutoLayoutLimit() == 100; }, "negative limit"},
        {"PrinterOrientation=\"45\"", [](const DRSettings& s) { return s.getPrnOrientation() == PRN_AUTO; }, "orientation 45"},
        {"PrinterOrientation=\"90\"", [](const DRSettings& s) { return s.getPrnOrientation() == PRN_90; }, "orientation 90"},
        {"bidi-override-mode=\"7\"", [](const DRSettings& s) { return s.isBugfixBidiOverride(); }, "bidi mode"},
        {"default-page-width=\"800\"", [](const DRSettings& s) { return float(s.getDefaultPageWidth()) == 600.0f; }, "pixels"},
        {"default-page-width=\"-1in\"", [](const DRSettings& s) { return std::fabs(float(s.getDefaultPageWidth()) - 595.2756f) < 0.01f; }, "negative page"},
        {"printer-marks-line-length=\"5%\"", [](const DRSettings& s) { return std::fabs(float(s.getPrinterMarkLength()) - 28.3465f) < 0.01f; }, "mark percent"},
        {"default-lang=\"jpn\"", [](const DRSettings& s) { return s.getDefaultLang() == DRLang("ja") && s.getDefaultCJK() == DRLang("ja"); }, "default-lang"},
        {"processing-pages=\"0\" verbose-xml-output=\"true\"", [](const DRSettings& s) { return s.getProcessingPages() == 1 && s.getVerboseXmlOutput(); }, "read only"},
        {"sRGB=\"srgb.icc\"", [](const DRSettings& s) { return utf8(s.getsRGBuri().toString()) == "file:///etc/dro/srgb.icc"; }, "sRGB"},
        {"x:pair-kerning=\"true\" xmlns:x=\"urn:x\" unknown=\"1\"", [](const DRSettings& s) { return !s.getPairKerning(); }, "namespaced"},
    };
    for (const Case& c : cases) {
        // A new object for each case means that a fallback shows the default and not a value left
        // by the case before.
        DRSettings s;
        loadText(s, formatterFile(c.attributes));
        EXPECT_TRUE(c.check(s)) << c.what;
    }
}

TEST(OptionSettingFileTest, FreshSaveAndDeterministicRoundTrip)
{
    DRSettings fresh;
    const std::string first = saved(fresh);
    // Position 0 means that nothing, not even white space, comes before the XML declaration.
    EXPECT_EQ(first.find("<?xml"), 0u);
    EXPECT_NE(first.find("<!--Generated by DroEngine"), std::string::npos);
    // The value is compared as a number, so the test does not depend on how many decimals are
    // written.
    EXPECT_EQ(std::stof(attributeOf(first, "pxpi")), 96.0f);
    EXPECT_EQ(attributeOf(first, "text-kashida-space"), "100%");
    EXPECT_EQ(attributeOf(first, "fixed-width-space-treatment"), "true");
    EXPECT_EQ(attributeOf(first, "PrinterOrientation"), "auto");
    // These names must not occur anywhere in a fresh save. Some are written once they have been
    // set, as bidi-override-mode and intrusion-displace-mode show further down.
    for (const char* never : {"processing-pages", "verbose-xml-output", "baseline-mode", "bidi-override-mode",
                              "intrusion-displace-mode", "SeparatePrinterDuplexJob", "user-password", "kwt-settings"})
        EXPECT_EQ(first.find(never), std::string::npos) << never;
    // The sections in their order.
    size_t at = 0;
    for (const char* section : {"<option-settings>", "<formatter-settings ", "<font-settings ", "<pdf-settings ",
                                "<svg-settings ", "<text-settings", "<xslt-settings "}) {
        // Each search begins where the last section was found, so a section that comes too early
        // is not found and the order is checked along with the presence.
        const size_t next = first.find(section, at);
        // The test has to stop here on a miss, because the position would be useless as the start
        // of the next search.
        ASSERT_NE(next, std::string::npos) << section;
        at = next;
    }

    // A file with many options changed: save, load, save gives the same bytes.
    DRSettings rich;
    // The values mix units, colours, language codes, lists and escaped characters. Some are not
    // saved as given, such as de, which becomes deu, so the first save is the reference and not
    // this text.
    loadText(rich, formatterFile(
        "default-page-width=\"8.5in\" default-font-size=\"11.5pt\" normal-line-height=\"1.35\" default-color=\"#336699\" "
        "pxpi=\"300\" default-lang=\"de\" default-CJK=\"ko\" pair-kerning=\"true\" punctuation-trim=\"adjacent-half\" "
        "text-autospace-mode=\"3\" oblique-skew=\"12.5\" bold-ratio=\"0.03\" WindowsFontAPI=\"Arab,Thai\" "
        "PrinterOrientation=\"270\" SeparatePrinterDuplexJob=\"false\" CGMtoEMF=\"true\" baseline-mode=\"2\" "
        "bidi-override-mode=\"4\" intrusion-displace-mode=\"9\" watermark-text=\"DRAFT &amp; &quot;copy&quot;\" "
        "watermark-font-weight=\"bold\" watermark-opacity=\"0.3\" watermark-font-style=\"italic\" "
        "append-non-starter-characters=\"&#x30FC;\" viewport-length-units-mode=\"7\" sRGB=\"p.icc\"",
        "<space-before-punctuation language=\"ja\" code-points=\"&#xFF08;&#x3014;\" space-amount=\"0.25em\"/>"
        "<space-after-punctuation language=\"fr\" code-points=\"!?\" space-amount=\"thin\"/>"));
    // Setters change three more settings objects, so the round trip carries more than formatter
    // options.
    rich.getPDFSettings()->setEmbedFonts(UnicodeString(u"A,B"));
    rich.getXSLTSettings()->setParam(UnicodeString(u"p"), UnicodeString(u"1"));
    rich.getKWTSettings()->setCommand(UnicodeString(u"kwt -x"));
    const std::string once = saved(rich);
    DRSettings again;
    loadText(again, once);
    // Equal bytes need both a lossless reload and a fixed writing order; a change in either breaks
    // this check.
    EXPECT_EQ(saved(again), once);
    EXPECT_EQ(attributeOf(once, "WindowsFontAPI"), "Arab,Thai");
    // The 9 in the file is saved as 6, while the bidi mode of 4 is kept as it is.
    EXPECT_EQ(attributeOf(once, "intrusion-displace-mode"), "6");
    EXPECT_EQ(attributeOf(once, "bidi-override-mode"), "4");
    EXPECT_EQ(attributeOf(once, "default-lang"), "deu");
    // The escaped ampersand and quotes must come back as plain characters after two loads and a
    // save.
    EXPECT_EQ(utf8(again.getUserWatermarkText()), "DRAFT & \"copy\"");

    // Through a file on disk as well.
    const std::filesystem::path path = tempFile("roundtrip.xml");
    ASSERT_TRUE(again.saveSettings(UnicodeString::fromUTF8(path.string())));
    DRSettings fromFile;
    fromFile.loadSettings(UnicodeString::fromUTF8(path.string()), true);
    EXPECT_EQ(saved(fromFile), once);
    EXPECT_TRUE(fromFile.getPairKerning());
    std::filesystem::remove(path);

    // A save that cannot create its file returns false and does not throw.
    EXPECT_FALSE(DRSettings().saveSettings(UnicodeString(u"/nonexistent-folder/x.xml")));
    // On Linux this device opens normally and then fails each write for lack of space, so the
    // result has to reflect the writing and not just the opening.
    EXPECT_FALSE(DRSettings().saveSettings(UnicodeString(u"/dev/full")));
}

TEST(OptionSettingFileTest, PunctuationSpacing)
{
    DRSettings s;
    // Only ja and fr yield records. The element with an empty language, the one in a foreign
    // namespace and the one nested in another element are all passed over. The spaces around ja
    // are trimmed, or it would not be found under DRLang("ja") below.
    loadText(s, formatterFile("",
        "<space-before-punctuation language=\" ja \" code-points=\" &#xFF08;&#xFF08;\t&#x3014; \" space-amount=\"0.5em\"/>"
        "<space-before-punctuation language=\"ja\" code-points=\"&#xFF08;\" space-amount=\"2pt\"/>"
        "<space-between-digit-and-punctuation language=\"ja\" code-points=\"%\" space-amount=\"figure\"/>"
        "<space-after-punctuation language=\"\" code-points=\"!\" space-amount=\"1pt\"/>"
        "<space-after-punctuation language=\"fr\" code-points=\";\" space-amount=\"thin\"/>"
        "<x:space-after-punctuation xmlns:x=\"urn:x\" language=\"de\" code-points=\";\" space-amount=\"thin\"/>"
        "<other><space-after-punctuation language=\"it\" code-points=\";\" space-amount=\"thin\"/></other>"));
    // This refers to the records inside s, so the later loads into s show through it.
    auto& records = FormatterSettingsTestAccess::punctuationSpaces(s);
    ASSERT_EQ(records.size(), 2u);
    // The last load in this test removes this entry, so the reference must not be used after it.
    const DR_EUPunctuationSpaces& ja = records.at(DRLang("ja"));
    // The first value of a character stays; white space inside the list is no character.
    ASSERT_EQ(ja.spaceStartPunctuation.size(), 2u);
    // U+FF08 is named twice in the first element and again in the second with 2pt; the 0.5em read
    // first is kept.
    EXPECT_EQ(utf8(ja.spaceStartPunctuation.at(u'\xFF08').toString()), "0.5em");
    EXPECT_EQ(ja.spaceBetweenDigitAndPunctuation.at(u'%'), KvValue(KvName(KN_figure)));

    // Saved one element per character, grouped by map, with three-letter language codes.
    const std::string xml = saved(s);
    // The three escaped bytes are U+FF08 in UTF-8: the character is written directly, not as a
    // numeric reference.
    EXPECT_NE(xml.find("<space-before-punctuation language=\"jpn\" code-points=\"\xEF\xBC\x88\" space-amount=\"0.5em\"/>"),
              std::string::npos);
    EXPECT_LT(xml.find("<space-before-punctuation language=\"jpn\""), xml.find("<space-between-digit-and-punctuation"));
    EXPECT_NE(xml.find("language=\"fra\""), std::string::npos);
    DRSettings back;
    loadText(back, xml);
    EXPECT_EQ(FormatterSettingsTestAccess::punctuationSpaces(back).size(), 2u);
    // The saved file says fra, yet the record is found under fr, because both codes give the same
    // DRLang.
    EXPECT_EQ(FormatterSettingsTestAccess::punctuationSpaces(back).at(DRLang("fr")).spaceEndPunctuation.size(), 1u);

    // Loading without reset keeps a value already there; an empty list drops the language.
    loadText(s, formatterFile("", "<space-before-punctuation language=\"jpn\" code-points=\"&#x3014;\" space-amount=\"9pt\"/>"));
    // U+3014 got 0.5em from the first load, so the 9pt given under jpn does not replace it.
    EXPECT_EQ(utf8(records.at(DRLang("ja")).spaceStartPunctuation.at(u'\x3014').toString()), "0.5em");
    // The list holds only spaces, so it counts as empty. The element is about space after
    // punctuation, but the whole ja record goes, including its other two maps.
    loadText(s, formatterFile("", "<space-after-punctuation language=\"jpn\" code-points=\"  \" space-amount=\"1pt\"/>"));
    EXPECT_EQ(records.count(DRLang("ja")), 0u);
    EXPECT_EQ(records.count(DRLang("fr")), 1u);
}

TEST(OptionSettingFileTest, ResetAndRepeatedSections)
{
    DRSettings s;
    // These three values differ from the defaults, so keeping them and resetting them can be told
    // apart.
    s.setPairKerning(true);
    s.getPDFSettings()->setJPEGQuality(20);
    s.getXSLTSettings()->setCommand(UnicodeString(u"xsltproc"));
    // Without reset only what the file names changes; sections may repeat and come in any order.
    loadText(s, "<option-settings><pdf-settings jpeg-quality=\"50\"/><unknown/>"
                "<formatter-settings latin-ligature=\"true\"/><formatter-settings bold-ratio=\"0.5\"/></option-settings>");
    EXPECT_TRUE(s.getPairKerning());
    EXPECT_TRUE(s.getLatinLigature());
    EXPECT_EQ(s.getBoldRatio(), 0.5f);
    // The file names the quality, so its 50 replaces the 20 set above.
    EXPECT_EQ(s.getPDFSettings()->getJPEGQuality(), 50);
    EXPECT_EQ(utf8(s.getXSLTSettings()->getCommand()), "xsltproc");

    // An empty root names no option, so each change seen below comes from the reset alone. The PDF
    // and XSLT settings are fetched again through their getters, so the test does not count on
    // older pointers surviving a reset.
    loadText(s, "<option-settings/>", true);
    EXPECT_FALSE(s.getPairKerning());
    EXPECT_FALSE(s.getLatinLigature());
    EXPECT_EQ(s.getPDFSettings()->getJPEGQuality(), 80);
    EXPECT_TRUE(s.getXSLTSettings()->getCommand().isEmpty());
}

TEST(OptionSettingFileTest, BrokenAndHostileFilesGiveErrors)
{
    // This makes 2,097,152 characters, used once for an attribute of the section and once for an
    // attribute of a child element.
    const std::string bigValue(size_t(1) << 21, 'a');
    std::string deep = "<option-settings><formatter-settings>";
    // The 5000 elements are never closed, so the text is also incomplete; the expected code shows
    // that the depth limit is met before the missing end tags are noticed.
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    struct Case {
        std::string xml;
        int code;
        const char* what;
    };
    // The binary case gives its length of 4, because a string built from the bare literal would
    // end at the leading zero byte and repeat the empty case. The two huge values are well-formed
    // XML and are refused with 14337, the code a wrong root gives. In the entity case each level
    // repeats the one before many times, so a short text multiplies into a very long one.
    const Case cases[] = {
        {"<option-settings><formatter-settings pair-kerning=\"true\"", KV_XML_ERROR_SYNTAX, "truncated"},
        {"not xml at all", KV_XML_ERROR_SYNTAX, "not XML"},
        {"", KV_XML_ERROR_SYNTAX, "empty"},
        {std::string("\x00\x01\xff\xfe", 4), KV_XML_ERROR_SYNTAX, "binary"},
        {"<option-settings><formatter-settings watermark-text=\"" + bigValue + "\"/></option-settings>", 14337,
         "huge attribute"},
        {"<option-settings><xslt-settings><param name=\"p\" value=\"" + bigValue + "\"/></xslt-settings></option-settings>",
         14337, "huge child attribute"},
        {deep, KV_XML_ERROR_DEPTH, "deep nesting"},
        {"<!DOCTYPE option-settings [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
         "<option-settings><formatter-settings watermark-text=\"&e;\"/></option-settings>",
         KV_XML_ERROR_SYNTAX, "external entity in an attribute"},
        {"<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
         "<option-settings><formatter-settings watermark-text=\"&e;\"/></option-settings>",
         KV_XML_ERROR_ENTITY, "entity expansion"},
    };
    for (const Case& c : cases) {
        DRSettings s;
        try {
            loadText(s, c.xml);
            // Unlike FAIL, this records the failure without leaving the test, so the remaining
            // cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const KvError& e) {
            EXPECT_EQ(e.getCode(), c.code) << c.what << ": " << utf8(e.getMessage());
        }
        // Several cases aim at this very option, so a refused value must not be kept, not even in
        // part.
        EXPECT_TRUE(s.getUserWatermarkText().isEmpty()) << c.what;
    }

    // An external entity in content is never read: it expands to nothing.
    DRSettings s;
    // The same declaration is an error inside an attribute, where XML forbids external entities,
    // but it is allowed in content. The section after the reference must still be read.
    loadText(s, "<!DOCTYPE option-settings [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                "<option-settings>&e;<formatter-settings pair-kerning=\"true\"/></option-settings>");
    EXPECT_TRUE(s.getPairKerning());

    // A missing file is the parser's error.
    EXPECT_THROW(s.loadSettings(UnicodeString(u"/nonexistent/settings.xml"), false), KvError);
}

TEST(OptionSettingFileTest, OptionsReadBeforeAnErrorStayChanged)
{
    // The error lies beyond the parser's first read, after the formatter section was applied.
    std::string xml = "<option-settings><formatter-settings pair-kerning=\"true\"/>";
    // The padding adds 20000 * 6 = 120,000 bytes between the good section and the error, so
    // parsing has handed over the first before it meets the second.
    for (int i = 0; i < 20000; ++i)
        xml += "<pad/>";
    // The end tag does not match the open element, which makes the text malformed at its very end.
    xml += "<pdf-settings jpeg-quality=\"5\"></oops>";
    DRSettings s;
    // This is set beforehand and not named in the file, so only the reset can clear it.
    s.setLatinLigature(true);
    EXPECT_THROW(loadText(s, xml, true), KvError);
    // A failed load is not rolled back: the object holds defaults plus whatever was read before
    // the error, and callers cannot count on their earlier options.
    EXPECT_TRUE(s.getPairKerning());
    EXPECT_FALSE(s.getLatinLigature()); // the reset came first
}
