// Font selection, fallback, registration and the manager's errors, over the installed
// DejaVu, Liberation, IPA and Noto fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/KvNameEnum.h"
#include "common/KvValue.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "font/DRFontManager.h"

#include <fontconfig/fontconfig.h>

using namespace DroFont;
using DroCommon::DRLang;

namespace {

const KvScript kLatin(KvScript::kLatin);
const KvScript kHan(USCRIPT_HAN);

// Each test gets a fixture object of its own, and SetUp gives it a new manager, so options,
// registered fonts and queued errors set by one test are not seen by the next.
class DRFontManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_manager = new DRFontManager();
        // Generic names are given their families before any test body runs. The tests that select
        // serif, sans-serif or monospace expect the DejaVu families that this call sets up.
        m_manager->setGenericFontFamilyDefaults();
    }
    // Selects horizontal (0) Latin text in English, so a test varies just the family list, weight,
    // style and stretch. The pointer is not the caller's to delete: equal requests give the same
    // object.
    DRFont* select(const char* family, int32_t weight = 400, KvName style = KvName(KN_normal), float stretch = 1.0f)
    {
        return m_manager->selectFont(UnicodeString::fromUTF8(family), 0, kLatin, DRLang("en"), weight, style,
                                     KvName(KN_normal), stretch);
    }
    KvPtr<DRFontManager> m_manager;
};

// A null font becomes the text "(none)", so a failed selection shows up as a readable mismatch in
// the comparison instead of a crash.
UnicodeString familyOf(const DRFont* f)
{
    return f ? f->getFamilyName() : UnicodeString("(none)");
}

// Comparing as std::string lets gtest print the names when an expectation fails.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

TEST_F(DRFontManagerTest, FamilyListsGenericFamiliesAndUnknownNames)
{
    // A family list as a caller would write it, and the family name of the font it must give.
    struct Case {
        const char* list;
        const char* family;
    };
    const Case cases[] = {
        {"DejaVu Sans Mono", "DejaVu Sans Mono"},
        {"dejavu sans mono", "DejaVu Sans Mono"},                  // names compare without case
        {"'Liberation Serif', serif", "Liberation Serif"},
        {"No Such Font, \"Liberation Mono\"", "Liberation Mono"},  // unknown names are passed over
        {"monospace", "DejaVu Sans Mono"},
        {"sans-serif", "DejaVu Sans"},
        {"serif", "DejaVu Serif"},
        {"'serif'", "DejaVu Serif"},                                // a quoted generic is no family: default
        {"No Such Font", "DejaVu Serif"},                           // nothing known: the default family
        {"", "DejaVu Serif"},
        {" , ,", "DejaVu Serif"},
    };
    // The list is streamed into the failure message because all the cases share this one
    // expectation.
    for (const Case& c : cases)
        EXPECT_EQ(utf8(familyOf(select(c.list))), c.family) << c.list;
}

// The engine reads the system's configuration into one of its own: a host that started
// fontconfig first keeps its current configuration, and the fonts are the same.
TEST_F(DRFontManagerTest, AHostsCurrentFontConfigurationIsLeftAsItIs)
{
    // FcInit loads the default configuration and makes it the current one. The pointer taken next
    // is what the check after the two selections compares with.
    ASSERT_TRUE(FcInit());
    FcConfig* host = FcConfigGetCurrent();
    // These two selections make the engine do its own fontconfig work, one with a family name and
    // one with a generic name, between the two readings of the current configuration.
    EXPECT_EQ(utf8(familyOf(select("Liberation Serif"))), "Liberation Serif");
    EXPECT_EQ(utf8(familyOf(select("sans-serif"))), "DejaVu Sans");
    EXPECT_EQ(FcConfigGetCurrent(), host);
    // From here the test acts as the host and matches through its own configuration. FcFontMatch
    // expects a pattern that has been through both FcConfigSubstitute and FcDefaultSubstitute, so
    // their order before it matters.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Serif"));
    FcConfigSubstitute(host, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(host, pattern, &result);
    ASSERT_NE(match, nullptr);
    // The string that FcPatternGetString gives belongs to the match pattern, so it has to be
    // compared before FcPatternDestroy(match).
    FcChar8* family = nullptr;
    ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(family), "Liberation Serif");
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

TEST_F(DRFontManagerTest, WeightStyleAndStretchPickTheFace)
{
    EXPECT_EQ(select("DejaVu Sans", 700)->getWeight(), 700);
    EXPECT_EQ(select("DejaVu Sans", 900)->getWeight(), 700);      // nearest heavier face
    EXPECT_EQ(select("DejaVu Sans", 400)->getWeight(), 400);
    EXPECT_EQ(select("DejaVu Sans", 0)->getWeight(), 400);        // 0 reads as 400
    // Italic is asked for and an oblique face comes back: a slanted face stands in for the italic,
    // so a caller must not expect the returned style to equal the requested one.
    EXPECT_EQ(select("DejaVu Sans", 400, KvName(KN_italic))->getStyle(), DRFontStyle::Oblique);
    // The request is 0.875 and the chosen face reports about 0.87, so the tolerance of 0.01 takes
    // in the difference of some 0.005.
    EXPECT_NEAR(select("DejaVu Sans", 400, KvName(KN_normal), 0.875f)->getStretch(), 0.87f, 0.01f);
    // A request of 1.25 gives a face of stretch 1.0. The returned font reports the width of its
    // face, not the width asked for.
    EXPECT_NEAR(select("DejaVu Sans", 400, KvName(KN_normal), 1.25f)->getStretch(), 1.0f, 0.01f);
    // The same selection gives the same font object.
    EXPECT_EQ(select("DejaVu Sans", 700), select("DejaVu Sans", 700));
}

TEST_F(DRFontManagerTest, CharacterFallback)
{
    // The Han character U+65E5. The cases below rely on DejaVu Sans having no glyph for it and on
    // the IPA fonts having one.
    const UChar32 nichi = 0x65E5;
    // Normal selection: the first family of the list that has the character...
    DRFont* f = m_manager->selectFontEx(UnicodeString("DejaVu Sans, IPAGothic"), 0, kHan, DRLang("ja"), nichi,
                                        kSelectNormal);
    EXPECT_EQ(utf8(familyOf(f)), "IPAGothic");
    // ...or the first family when none has it.
    f = m_manager->selectFontEx(UnicodeString("DejaVu Sans"), 0, kHan, DRLang("ja"), nichi, kSelectNormal);
    // Normal selection stays inside the given list, so a non-null result does not mean that the
    // character can be drawn.
    EXPECT_EQ(utf8(familyOf(f)), "DejaVu Sans");
    // Fallback selection goes on to an installed face that has it.
    f = m_manager->selectFontEx(UnicodeString("DejaVu Sans"), 0, kHan, DRLang("ja"), nichi, kSelectFallback);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->hasGlyph(nichi));
    // Just the start of the name is checked, because any of the installed IPA faces is an
    // acceptable fallback here.
    EXPECT_TRUE(familyOf(f).startsWith(UnicodeString("IPA"))) << utf8(familyOf(f));
    // Without a character, the script chooses among the families.
    f = m_manager->selectFont(UnicodeString("DejaVu Serif, IPAMincho"), 0, kHan, DRLang("ja"));
    // No character is passed, yet DejaVu Serif, first in the list, is passed over for Han script.
    EXPECT_EQ(utf8(familyOf(f)), "IPAMincho");
    // Generic families per script.
    f = m_manager->selectFontEx(UnicodeString("serif"), 0, KvScript(USCRIPT_HIRAGANA), DRLang("ja"), 0x3042,
                                kSelectNormal);
    // The same generic name gives DejaVu Serif for Latin script and IPAMincho for Hiragana, so the
    // script takes part in resolving a generic family.
    EXPECT_EQ(utf8(familyOf(f)), "IPAMincho");
    // Characters that need no glyph (joiners, tabs) do not steer the choice.
    for (UChar32 c : {0x200D, 0x0009, 0x00AD}) {
        // Fallback mode is the strict case: were these characters looked up like letters, a
        // missing glyph could move the choice away from the first family.
        f = m_manager->selectFontEx(UnicodeString("DejaVu Serif, IPAGothic"), 0, kLatin, DRLang("en"), c, kSelectFallback);
        EXPECT_EQ(utf8(familyOf(f)), "DejaVu Serif") << c;
    }
    // A character no installed font has: some font still comes back, without the glyph.
    f = m_manager->selectFontEx(UnicodeString("DejaVu Sans"), 0, kLatin, DRLang("en"), 0xE000, kSelectFallback);
    ASSERT_NE(f, nullptr);
    // U+E000 is a private use character. The result is non-null even here, so a caller has to ask
    // the font for the glyph to learn that it is missing.
    EXPECT_EQ(f->getGlyphIDCacheInfo(0xE000), DRFont::kNoGlyph);
}

TEST_F(DRFontManagerTest, VerticalFontsCarryTheVerticalMark)
{
    // The second argument, 2 here and 0 on the next line, makes the font vertical or horizontal.
    // The two are separate objects though they name the same family.
    DRFont* v = m_manager->selectFont(UnicodeString("IPAMincho"), 2, kHan, DRLang("ja"));
    DRFont* h = m_manager->selectFont(UnicodeString("IPAMincho"), 0, kHan, DRLang("ja"));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(v, h);
    EXPECT_TRUE(v->isVertical());
    EXPECT_TRUE(v->getFontName().startsWith(UnicodeString("@")));
    EXPECT_FALSE(h->getFontName().startsWith(UnicodeString("@")));
}

TEST_F(DRFontManagerTest, CreateFontChangesTheWidth)
{
    DRFont* base = select("DejaVu Sans");
    DRFont* half = m_manager->createFont(base, 0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_NEAR(half->getStretch(), 0.5f, 1e-3f);
    EXPECT_EQ(half->getFamilyName(), base->getFamilyName());
    EXPECT_NEAR(half->getTextWidth(10.0f, UnicodeString("m"), 0), 0.5f * base->getTextWidth(10.0f, UnicodeString("m"), 0),
                0.3f);   // the condensed face is drawn narrower than a plain scaling
    // The base already has width 1.0, so it is handed back itself: the result of createFont is not
    // always a new object.
    EXPECT_EQ(m_manager->createFont(base, 1.0f), base);
    // A null base and a negative width both give null, so the result needs a check before use.
    EXPECT_EQ(m_manager->createFont(nullptr, 0.5f), nullptr);
    EXPECT_EQ(m_manager->createFont(base, -1.0f), nullptr);
    EXPECT_EQ(m_manager->createFont(base, 0.6f, true), nullptr);   // no face of exactly that width
}

TEST_F(DRFontManagerTest, StretchRatios)
{
    // The ratio is checked for refused texts too: they must set it to 1.0, the normal width, as
    // well as return false.
    struct Case {
        const char* text;
        bool ok;
        float ratio;
    };
    const Case cases[] = {
        {"normal", true, 1.0f},          {"ultra-condensed", true, 0.5f}, {"semi-condensed", true, 0.875f},
        {"ultra-expanded", true, 2.0f},  {"75%", true, 0.75f},           {" 0.5 ", true, 0.5f},
        {"wider", true, 1.125f},         {"bogus", false, 1.0f},         {"", false, 1.0f},
        {"-50%", false, 1.0f},           {"12pt", false, 1.0f},          {"1e9", false, 1.0f},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that left the output untouched would fail
        // the ratio check.
        float r = -1.0f;
        EXPECT_EQ(DRFontManager::getFontStretchRatio(UnicodeString(c.text), r), c.ok) << c.text;
        EXPECT_FLOAT_EQ(r, c.ratio) << c.text;
    }
    float r = 0.0f;
    EXPECT_TRUE(DRFontManager::getFontStretchRatio(KvValue(KvName("condensed")), r));
    EXPECT_FLOAT_EQ(r, 0.75f);
    EXPECT_TRUE(DRFontManager::getFontStretchRatio(KvValue(50.0, KU_PERCENT), r));
    EXPECT_FLOAT_EQ(r, 0.5f);
    // A length is no stretch. The call fails and also puts r back from 0.5 to 1.0, so a caller
    // that ignores the return value goes on with the normal width.
    EXPECT_FALSE(DRFontManager::getFontStretchRatio(KvValue(12.0, KU_PT), r));
    EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST_F(DRFontManagerTest, AppendFontRegistersFilesAndReportsBadOnes)
{
    // A missing file and a file that is no font give -1 and an error each, oldest first.
    EXPECT_EQ(m_manager->appendFont(UnicodeString("/nonexistent/x.ttf"), FS_FONT_TRUETYPE, UnicodeString("X")), -1);
    const std::string junk = ::testing::TempDir() + "junk-font.ttf";
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before appendFont opens it.
    std::ofstream(junk) << "not a font";
    EXPECT_EQ(m_manager->appendFont(UnicodeString::fromUTF8(junk), FS_FONT_AUTO, UnicodeString("X")), -1);
    // An empty name counts as a file not found, and so does the device on the next line, which
    // exists but is no ordinary file. With the two calls above, the queue now holds not found,
    // invalid, not found, not found.
    EXPECT_EQ(m_manager->appendFont(UnicodeString(), FS_FONT_AUTO, UnicodeString("X")), -1);
    EXPECT_EQ(m_manager->appendFont(UnicodeString("/dev/zero"), FS_FONT_AUTO, UnicodeString("X")), -1);
    ASSERT_TRUE(m_manager->hasError());
    // getError looks at the oldest error without taking it: the popError that follows returns the
    // same code.
    EXPECT_EQ(m_manager->getError().getCode(), kFontErrorFileNotFound);
    EXPECT_EQ(m_manager->popError().getCode(), kFontErrorFileNotFound);
    EXPECT_EQ(m_manager->popError().getCode(), kFontErrorInvalidFile);
    EXPECT_EQ(m_manager->popError().getCode(), kFontErrorFileNotFound);
    EXPECT_EQ(m_manager->popError().getCode(), kFontErrorFileNotFound);
    EXPECT_FALSE(m_manager->hasError());
    // Popping an empty queue is allowed and gives a KvError whose isError() is false.
    EXPECT_FALSE(m_manager->popError().isError());
    std::remove(junk.c_str());

    // A good file answers to its own family and to the name it was registered under.
    const int32_t n = m_manager->appendFont(UnicodeString("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                                            FS_FONT_TRUETYPE, UnicodeString("Document Mono"));
    EXPECT_GE(n, 0);
    // The registered name is just a way to find the font. The font still reports the family name
    // of the file itself.
    EXPECT_EQ(utf8(familyOf(select("Document Mono"))), "DejaVu Sans Mono");
    // For FS_FONT_LOCAL the first argument is the name of an installed family, not a path. The
    // permanent flag is what keeps this font when deleteExtraFontManager runs below.
    EXPECT_GE(m_manager->appendFont(UnicodeString("Liberation Serif"), FS_FONT_LOCAL, UnicodeString("Body Face"), 0,
                                    kAppendFontPermanent),
              0);
    EXPECT_EQ(utf8(familyOf(select("Body Face"))), "Liberation Serif");
    EXPECT_EQ(m_manager->appendFont(UnicodeString("No Such Installed Font"), FS_FONT_LOCAL, UnicodeString()), -1);
    EXPECT_EQ(m_manager->popError().getCode(), kFontErrorLocalFont);

    // The document's fonts go with deleteExtraFontManager; the settings' stay.
    m_manager->deleteExtraFontManager();
    // With its registration gone, the name is an unknown family again and gives the default,
    // DejaVu Serif.
    EXPECT_EQ(utf8(familyOf(select("Document Mono"))), "DejaVu Serif");
    EXPECT_EQ(utf8(familyOf(select("Body Face"))), "Liberation Serif");
}

TEST_F(DRFontManagerTest, FontFileTypes)
{
    EXPECT_EQ(DRFontManager::getFontFileType(UnicodeString("TrueType")), FS_FONT_TRUETYPE);
    EXPECT_EQ(DRFontManager::getFontFileType(UnicodeString("opentype")), FS_FONT_OPENTYPE);
    EXPECT_EQ(DRFontManager::getFontFileType(UnicodeString("woff2")), FS_FONT_WOFF);
    // An unsupported type name gives -1, so the result must be checked before it is used as a font
    // type.
    EXPECT_EQ(DRFontManager::getFontFileType(UnicodeString("embedded-opentype")), -1);
}

TEST_F(DRFontManagerTest, MissingGlyphRecordsAndErrorQueue)
{
    DRFont* f = select("DejaVu Sans");
    // True means the pair of font and character is new, false that it was recorded before, which
    // lets a caller report each missing glyph once per font.
    EXPECT_TRUE(m_manager->setMissingGlyph(f, 0xE000));
    EXPECT_FALSE(m_manager->setMissingGlyph(f, 0xE000));
    EXPECT_TRUE(m_manager->setMissingGlyph(select("DejaVu Serif"), 0xE000));   // per font
    m_manager->addError(KvError(1, UnicodeString("x")));
    // With false the error queue is emptied but the glyph records stay, so the same pair still
    // counts as seen. With true, below, the records go as well.
    m_manager->clearError(false);
    EXPECT_FALSE(m_manager->hasError());
    EXPECT_FALSE(m_manager->setMissingGlyph(f, 0xE000));
    m_manager->clearError(true);
    EXPECT_TRUE(m_manager->setMissingGlyph(f, 0xE000));
    m_manager->collectFontServiceError();
    EXPECT_FALSE(m_manager->hasError());   // fonts are installed
}

TEST_F(DRFontManagerTest, OptionsAndDerivedManagers)
{
    EXPECT_FALSE(m_manager->isWindowsFontAPI());
    // The setter has no effect here: the option still reads false afterwards.
    m_manager->setWindowsFontAPI(true);
    EXPECT_FALSE(m_manager->isWindowsFontAPI());
    EXPECT_TRUE(m_manager->isFontFallback());
    EXPECT_EQ(m_manager->getMissingGlyphReportLevel(), 1);
    EXPECT_EQ(m_manager->getFallbackGlyphReportLevel(), 0);
    EXPECT_FALSE(m_manager->isReportEveryOccurrence());
    // The options are moved away from the defaults just checked, so the derived manager below
    // cannot pass by having those same defaults.
    m_manager->setFontFallback(false);
    m_manager->setMissingGlyphReportLevel(2);
    m_manager->setReportEveryOccurrence(true);
    m_manager->setDefaultFontFamily(UnicodeString("Liberation Sans"));
    EXPECT_TRUE(m_manager->setGenericFontFamily(KvName(KN_monospace), UnicodeString("Liberation Mono")));
    // KN_normal names no generic family, so the call is refused.
    EXPECT_FALSE(m_manager->setGenericFontFamily(KvName(KN_normal), UnicodeString("Liberation Mono")));
    EXPECT_TRUE(m_manager->setGenericFontFamilyEx(KvName(KN_serif), KvName("IPAPMincho"), KvScript(USCRIPT_KATAKANA)));
    // The family was set for Katakana and is read for Han: the setting reaches beyond the one
    // script it was given for.
    EXPECT_EQ(m_manager->getGenericFontFamily(KvName(KN_serif), kHan), UnicodeString("IPAPMincho"));
    EXPECT_EQ(utf8(familyOf(select("monospace"))), "Liberation Mono");
    EXPECT_EQ(utf8(familyOf(select("No Such Font"))), "Liberation Sans");
    m_manager->appendFont(UnicodeString("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"), FS_FONT_TRUETYPE,
                          UnicodeString("Carried"));

    // Built from the existing manager, the new one starts with its options, its default family and
    // its registered fonts.
    KvPtr<DRFontManager> derived(new DRFontManager(m_manager.get()));
    EXPECT_FALSE(derived->isFontFallback());
    EXPECT_EQ(derived->getMissingGlyphReportLevel(), 2);
    EXPECT_TRUE(derived->isReportEveryOccurrence());
    EXPECT_EQ(derived->getDefaultFontFamily(), UnicodeString("Liberation Sans"));
    EXPECT_EQ(utf8(familyOf(derived->selectFont(UnicodeString("Carried"), 0, kLatin, DRLang("en")))), "DejaVu Sans Mono");
    // Fonts are shared: both managers hand out the same object.
    EXPECT_EQ(derived->selectFont(UnicodeString("DejaVu Sans"), 0, kLatin, DRLang("en")), select("DejaVu Sans"));
    // Fonts handed out stay valid when the manager that made them is gone.
    DRFont* kept = nullptr;
    {
        // The inner block destroys this manager before kept is used. Measuring text afterwards
        // makes the font do real work, where a null check alone would prove little.
        KvPtr<DRFontManager> lone(new DRFontManager());
        kept = lone->selectFont(UnicodeString("Liberation Mono"), 0, kLatin, DRLang("en"));
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_GT(kept->getTextWidth(10.0f, UnicodeString("still here"), 0), 0.0f);
}

// Reads the font-settings section of an option file text into manager.
bool loadSection(DRFontManager& manager, const std::string& xml, const UnicodeString& uri = UnicodeString())
{
    // The parser is given just a pointer to this stream, so the stream is declared first and
    // outlives it.
    std::istringstream in(xml);
    KvPtr<KvXmlParser> parser(new KvXmlParser());
    parser->setInput(&in);
    if (!uri.isEmpty())
        parser->setDocumentUri(uri);
    // Depth 2 means a direct child of the root element. load is called while the parser stands on
    // the section's start tag and reads on from there.
    while (parser->next() != KvXmlParser::kEndDocument) {
        if (parser->getEventType() == KvXmlParser::kStartElement && parser->getDepth() == 2 &&
            parser->getLocalName() == KvName("font-settings"))
            return manager.load(parser.get());
    }
    // False therefore has two meanings: there was no such section, or load itself returned false.
    return false;
}

TEST_F(DRFontManagerTest, FontSettingsSectionRoundTrips)
{
    // The values differ from a new manager's defaults, so an option lost in saving or loading
    // shows up in the checks on the loaded manager.
    m_manager->setFontFallback(false);
    m_manager->setMissingGlyphReportLevel(2);
    m_manager->setFallbackGlyphReportLevel(1);
    m_manager->setReportEveryOccurrence(true);
    m_manager->setDefaultFontFamily(UnicodeString("Liberation Sans"));
    m_manager->setGenericFontFamily(KvName(KN_serif), UnicodeString("'Liberation Serif', DejaVu Serif"));
    m_manager->setGenericFontFamilyEx(KvName(KN_sans_serif), KvName("IPAPGothic"), KvScript(USCRIPT_HAN));
    ASSERT_GE(m_manager->appendFont(UnicodeString("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                                    FS_FONT_TRUETYPE, UnicodeString("Settings Mono"), 0, kAppendFontPermanent), 0);
    // Registered without kAppendFontPermanent, so this font belongs to the document and must stay
    // out of the saved text.
    ASSERT_GE(m_manager->appendFont(UnicodeString("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                                    FS_FONT_TRUETYPE, UnicodeString("Document Only")), 0);

    std::ostringstream out;
    KvPtr<KvXmlSerializer> serializer(new KvXmlSerializer());
    serializer->setOutput(&out);
    serializer->startDocument();
    // save writes the section into an element that the caller has opened. The wrapper also puts
    // font-settings at depth 2, where loadSection looks for it.
    serializer->startElement(KvName(), KvName(), KvName("option-settings"));
    ASSERT_TRUE(m_manager->save(serializer.get()));
    serializer->endElement();
    ASSERT_TRUE(serializer->endDocument());
    const std::string xml = out.str();
    EXPECT_EQ(xml.find("Document Only"), std::string::npos) << xml;

    KvPtr<DRFontManager> loaded(new DRFontManager());
    loaded->setGenericFontFamilyDefaults();
    ASSERT_TRUE(loadSection(*loaded, xml)) << xml;
    EXPECT_FALSE(loaded->hasError());
    EXPECT_FALSE(loaded->isFontFallback());
    EXPECT_EQ(loaded->getMissingGlyphReportLevel(), 2);
    EXPECT_EQ(loaded->getFallbackGlyphReportLevel(), 1);
    EXPECT_TRUE(loaded->isReportEveryOccurrence());
    EXPECT_EQ(loaded->getDefaultFontFamily(), UnicodeString("Liberation Sans"));
    // The list comes back with its quotes and its order, as it was set.
    EXPECT_EQ(loaded->getGenericFontFamily(KvName(KN_serif)), UnicodeString("'Liberation Serif', DejaVu Serif"));
    // Set for Han and read for Hiragana, so the value shared between these scripts survives saving
    // and loading.
    EXPECT_EQ(loaded->getGenericFontFamily(KvName(KN_sans_serif), KvScript(USCRIPT_HIRAGANA)), UnicodeString("IPAPGothic"));
    EXPECT_EQ(utf8(familyOf(loaded->selectFont(UnicodeString("Settings Mono"), 0, kLatin, DRLang("en")))),
              "DejaVu Sans Mono");
    // Two fonts were registered before saving and one arrives, the permanent one.
    EXPECT_EQ(loaded->getRegisteredFontCount(), 1);

    // Saving what was loaded gives the same section again.
    std::ostringstream again;
    KvPtr<KvXmlSerializer> s2(new KvXmlSerializer());
    s2->setOutput(&again);
    s2->startDocument();
    s2->startElement(KvName(), KvName(), KvName("option-settings"));
    loaded->save(s2.get());
    s2->endElement();
    s2->endDocument();
    // Whole texts are compared, so the order of attributes and entries has to be stable from one
    // save to the next.
    EXPECT_EQ(again.str(), xml);
}

TEST_F(DRFontManagerTest, FontSettingsSectionRejectsBadValues)
{
    const std::string xml =
        "<option-settings><font-settings font-fallback='maybe' missing-glyph-report='7' "
        "fallback-glyph-report='1' default-font-family='  ' generic-monospace='Liberation Mono'>"
        "<generic-family name='bogus' script='Jpan' family='IPAGothic'/>"
        "<font-entry src='no-such-font.ttf' family='Gone'/>"
        "<font-entry src='x.ttf' type='embedded-opentype'/>"
        "<unknown-child/></font-settings><formatter-settings/></option-settings>";
    // The document URI gives relative src values their base: no-such-font.ttf is looked for as
    // /tmp/settings/no-such-font.ttf. The result is false although the valid settings have been
    // applied.
    EXPECT_FALSE(loadSection(*m_manager, xml, UnicodeString("/tmp/settings/DroSettings.xml")));
    // The good values are taken, the bad ones leave their options alone.
    EXPECT_TRUE(m_manager->isFontFallback());
    EXPECT_EQ(m_manager->getMissingGlyphReportLevel(), 1);
    EXPECT_EQ(m_manager->getFallbackGlyphReportLevel(), 1);
    // The default family is itself a generic name. That is why an unknown family gives DejaVu
    // Serif in the earlier tests.
    EXPECT_EQ(m_manager->getDefaultFontFamily(), UnicodeString("serif"));
    EXPECT_EQ(m_manager->getGenericFontFamily(KvName(KN_monospace)), UnicodeString("Liberation Mono"));
    int32_t invalid = 0;
    int32_t notFound = 0;
    // Taking errors until the queue is empty counts them in any order. Each comparison adds 0 or 1
    // to its tally.
    while (m_manager->hasError()) {
        const KvError e = m_manager->popError();
        invalid += e.getCode() == kFontErrorInvalidOption;
        notFound += e.getCode() == kFontErrorFileNotFound;
        if (e.getCode() == kFontErrorFileNotFound) {
            EXPECT_NE(e.getMessage().indexOf(UnicodeString("/tmp/settings/no-such-font.ttf")), -1);
        }
    }
    // The counts are exact, so reporting one bad value twice fails the test just as missing one
    // does.
    EXPECT_EQ(invalid, 5);
    EXPECT_EQ(notFound, 1);
    // A null parser is refused with false rather than read from.
    EXPECT_FALSE(m_manager->load(nullptr));
}

} // namespace
