// Glyph substitution, kashida insertion, truncation and the script policies of the text object.
#include "support/FontManagerSuite.h"
#include <hb.h>

#include "common/KvNameEnum.h"
#include "font/DRFontManager.h"
#include "text/DRText.h"

using namespace DroFont;
using DroCommon::DRLang;
using DroText::DRGlyphSubstitutionRecord;
using DroText::DRText;

namespace {

constexpr float kTolerance = 1e-4f;
const uint32_t kFlags = DRStringWithGlyphInfo::kLayoutFeatures;

class DRTextTest : public droengine_test::FontManagerSuite {
protected:
    static DRText text(const char* family, const UnicodeString& s, KvScript script = KvScript(KvScript::kLatin),
                       int32_t writingMode = 0, uint32_t flags = kFlags)
    {
        DRText t;
        t.setFont(s_manager->selectFont(UnicodeString(family), writingMode, script, DRLang("en")));
        t.setFontSize(10.0f);
        t.setScript(script);
        t.setText(s, flags);
        return t;
    }
    static int32_t substitute(DRText& t, uint32_t options, const DRGlyphSubstitutionRecord& rec = {})
    {
        KvError error;
        EXPECT_TRUE(t.glyphSubstitution(t.getStringWithGlyphInfo(), error, options, rec));
        EXPECT_FALSE(error.isError());
        return t.getStringWithGlyphInfo().getSubstitutionCount();
    }
};

TEST_F(DRTextTest, LigaturesFollowTheOptionsAndTheCustomFeature)
{
    DRText t = text("DejaVu Sans", UnicodeString("fit"));
    const DRStringWithGlyphInfo& s = t.getStringWithGlyphInfo();
    // Without the ligature option each letter keeps its glyph: nothing is substituted.
    EXPECT_EQ(substitute(t, 0), 0);
    ASSERT_EQ(s.getGlyphIDInfo().size(), 3u);
    EXPECT_TRUE(s.isTreatedGlyphIDInfo());

    t.setText(UnicodeString("fit"), kFlags);
    EXPECT_GT(substitute(t, kShapeLigatures), 0);
    const auto& r = s.getGlyphIDInfo();
    ASSERT_EQ(r.size(), 3u);   // fi ligature covering two characters, its empty record, t
    EXPECT_EQ(r[0].length, 2);
    EXPECT_TRUE(r[1].isEmpty());
    EXPECT_EQ(r[2].length, 1);
    // Widths read from the records count the ligature once, at its first character.
    const float whole = t.getFont()->getTextWidth2(10.0f, s, 0, -1, nullptr, 0);
    EXPECT_NEAR(t.getFont()->getTextWidth2(10.0f, s, 0, 2, nullptr, 0) +
                    t.getFont()->getTextWidth2(10.0f, s, 2, 1, nullptr, 0),
                whole, kTolerance);

    // The extra OpenType feature of the FO: here it switches the ligatures off again.
    t.setText(UnicodeString("fit"), kFlags);
    DRGlyphSubstitutionRecord rec;
    rec.featureTag = HB_TAG('l', 'i', 'g', 'a');
    rec.featureValue = 0;
    EXPECT_EQ(substitute(t, kShapeLigatures, rec), 0);

    // With the OpenType layout switched off, plain glyphs.
    t.setText(UnicodeString("fit"), 0);
    EXPECT_EQ(substitute(t, kShapeLigatures), 0);
}

// Asked for no plain records, a text the character map sets alone gets none, treated all the
// same; one with a ligature keeps its records.
TEST_F(DRTextTest, PlainTextNeedsNoRecordsWhenAskedSo)
{
    DroText::DRGlyphSubstitutionRecord rec;
    rec.plainRecords = false;
    DRText t = text("DejaVu Sans", UnicodeString("fit"));
    const DRStringWithGlyphInfo& s = t.getStringWithGlyphInfo();
    EXPECT_EQ(substitute(t, 0, rec), 0);
    EXPECT_FALSE(s.hasGlyphIDInfo());
    EXPECT_TRUE(s.isTreatedGlyphIDInfo());
    EXPECT_EQ(s.getGlyphFont(), t.getFont());

    t.setText(UnicodeString("fit"), kFlags);
    EXPECT_GT(substitute(t, kShapeLigatures, rec), 0);
    EXPECT_EQ(s.getGlyphIDInfo().size(), 3u);
}

TEST_F(DRTextTest, PairKerningInTheGlyphRecords)
{
    DRText t = text("DejaVu Sans", UnicodeString("AV"));
    DRStringWithGlyphInfo& s = t.getStringWithGlyphInfo();
    substitute(t, kShapeKerning);
    EXPECT_EQ(s.getKerning(0), -131);
    const DRFont* f = t.getFont();
    const float plain = f->getTextWidth2(10.0f, s, 0, -1, nullptr, 0);
    EXPECT_NEAR(f->getTextWidth2(10.0f, s, 0, -1, nullptr, kShapeKerning), plain - 1310.0f / 2048, kTolerance);
    s.setPairKerningIntoGlyphInfo(f, false);
    s.setPairKerningIntoGlyphInfo(f, false);   // applied once only
    EXPECT_TRUE(s.isPairKerningApplied());
    EXPECT_EQ(s.getGlyphIDInfo()[0].advance, s.getGlyphIDInfo()[0].nominalAdvance - 131);
    EXPECT_NEAR(f->getTextWidth2(10.0f, s, 0, -1, nullptr, 0), plain - 1310.0f / 2048, kTolerance);
    // The A alone has nothing to kern with.
    EXPECT_NEAR(f->getTextWidth2(10.0f, s, 0, 1, nullptr, kShapeKerning), f->getCharWidth('A', 10.0f), kTolerance);
}

TEST_F(DRTextTest, VerticalFontsTakeVerticalForms)
{
    const UnicodeString comma(u"\u3001\u65E5");
    DRText h = text("IPAMincho", comma, KvScript(USCRIPT_HAN), 0);
    // The splitter labels Japanese runs Jpan, a writing system rather than a shaping script.
    DRText v = text("IPAMincho", comma, KvScript(USCRIPT_JAPANESE), 2);
    substitute(h, 0);
    EXPECT_GT(substitute(v, 0), 0);
    EXPECT_NE(h.getStringWithGlyphInfo().getGlyphIDInfo()[0].glyph, v.getStringWithGlyphInfo().getGlyphIDInfo()[0].glyph);
    // Ideographs without a vertical form keep their glyph.
    EXPECT_EQ(h.getStringWithGlyphInfo().getGlyphIDInfo()[1].glyph, v.getStringWithGlyphInfo().getGlyphIDInfo()[1].glyph);
    // Variant requests the font cannot serve change nothing and break nothing.
    DRGlyphSubstitutionRecord rec;
    rec.eastAsianVariant = kEAVariantJP78 | kEAVariantProportionalWidth;
    h.setText(comma, kFlags);
    EXPECT_EQ(substitute(h, 0, rec), 0);
}

TEST_F(DRTextTest, ArabicJoiningAndKashidas)
{
    const KvScript arabic(USCRIPT_ARABIC);
    // Seen, lam, alef, meem: seen joins lam; lam-alef is a ligature and alef joins nothing after it.
    EXPECT_EQ(DRText::getKashidaPoints(UnicodeString(u"\u0633\u0644\u0627\u0645")), std::vector<int32_t>{1});
    EXPECT_EQ(DRText::getKashidaPoints(UnicodeString(u"\u0645\u062D\u0645\u062F")), (std::vector<int32_t>{1, 2, 3}));
    // A mark stays with its letter: the kashida goes after it.
    EXPECT_EQ(DRText::getKashidaPoints(UnicodeString(u"\u0628\u064E\u0628")), std::vector<int32_t>{2});
    EXPECT_TRUE(DRText::getKashidaPoints(UnicodeString("latin")).empty());
    EXPECT_TRUE(DRText::getKashidaPoints(UnicodeString()).empty());

    DRText t = text("Noto Naskh Arabic", UnicodeString(u"\u0645\u062D\u0645\u062F"), arabic, 0,
                    kFlags | DRStringWithGlyphInfo::kRightToLeft);
    ASSERT_NE(t.getFont(), nullptr);
    EXPECT_TRUE(t.isKashidaPossible());
    // Joining forms are substitutions; the records run in text order and cover every character.
    EXPECT_GT(substitute(t, 0), 0);
    int32_t covered = 0;
    for (const GlyphIDPosition& r : t.getStringWithGlyphInfo().getGlyphIDInfo())
        covered += r.length;
    EXPECT_EQ(covered, 4);
    // The first meem takes its initial form, not the isolated glyph of the character map.
    EXPECT_NE(t.getStringWithGlyphInfo().getGlyphIDInfo()[0].glyph, t.getFont()->getGlyphIDCacheInfo(0x0645));
    const float before = t.getFont()->getTextWidth2(10.0f, t.getStringWithGlyphInfo(), 0, -1, nullptr, 0);
    EXPECT_TRUE(t.insertKashida(4, nullptr, DRText::kKashidaEven));
    // 4 over 3 points: one each, the extra one at the last point.
    EXPECT_EQ(t.getText(), UnicodeString(u"\u0645\u0640\u062D\u0640\u0645\u0640\u0640\u062F"));
    EXPECT_FALSE(t.getStringWithGlyphInfo().isTreatedGlyphIDInfo());
    substitute(t, 0);
    EXPECT_GT(t.getFont()->getTextWidth2(10.0f, t.getStringWithGlyphInfo(), 0, -1, nullptr, 0), before);
    EXPECT_FALSE(t.insertKashida(0, nullptr, DRText::kKashidaEven));

    DRText latin = text("DejaVu Sans", UnicodeString("words"));
    EXPECT_FALSE(latin.isKashidaPossible());
    EXPECT_FALSE(latin.insertKashida(3, nullptr, DRText::kKashidaEven));
    EXPECT_EQ(latin.getText(), UnicodeString("words"));
}

TEST_F(DRTextTest, TruncateKeepsTheRecordsOfWholeClusters)
{
    DRText t = text("DejaVu Sans", UnicodeString("a fit"));
    substitute(t, kShapeLigatures);
    ASSERT_TRUE(t.getStringWithGlyphInfo().hasGlyphIDInfo());
    DRText copy = t.clone();

    // Cutting through the ligature drops the records: the part is shaped again.
    DRText cut = t.clone();
    EXPECT_TRUE(cut.truncateText(0, 3, nullptr));
    EXPECT_EQ(cut.getText(), UnicodeString("a f"));
    EXPECT_FALSE(cut.getStringWithGlyphInfo().hasGlyphIDInfo());
    EXPECT_FALSE(cut.getStringWithGlyphInfo().isTreatedGlyphIDInfo());

    // A clean cut keeps them.
    DRText tail;
    tail.setFont(t.getFont());
    EXPECT_TRUE(tail.truncateText(2, -1, &t.getStringWithGlyphInfo()));
    EXPECT_EQ(tail.getText(), UnicodeString("fit"));
    EXPECT_TRUE(tail.getStringWithGlyphInfo().isTreatedGlyphIDInfo());
    ASSERT_EQ(tail.getStringWithGlyphInfo().getGlyphIDInfo().size(), 3u);
    EXPECT_EQ(tail.getStringWithGlyphInfo().getGlyphIDInfo()[0].length, 2);
    EXPECT_NEAR(t.getFont()->getTextWidth2(10.0f, tail.getStringWithGlyphInfo(), 0, -1, nullptr, 0),
                t.getFont()->getTextWidth2(10.0f, t.getStringWithGlyphInfo(), 2, -1, nullptr, 0), kTolerance);

    EXPECT_FALSE(t.truncateText(9, 1, nullptr));
    EXPECT_FALSE(t.truncateText(-1, 1, nullptr));
    EXPECT_TRUE(t.truncateText(5, 0, nullptr));
    EXPECT_TRUE(t.getText().isEmpty());
    // The clone was not touched by any of this.
    EXPECT_EQ(copy.getText(), UnicodeString("a fit"));
    EXPECT_TRUE(copy.getStringWithGlyphInfo().hasGlyphIDInfo());
}

TEST_F(DRTextTest, FinishingDropsSoftHyphensAndKeepsRecordsInStep)
{
    DRText t = text("DejaVu Sans", UnicodeString(u"co\u00ADop"));
    substitute(t, 0);
    DRStringWithGlyphInfo& s = t.getStringWithGlyphInfo();
    const float width = t.getFont()->getTextWidth2(10.0f, s, 0, -1, nullptr, 0);
    s.finishText();
    EXPECT_TRUE(s.isFinished());
    EXPECT_EQ(s.getText(), UnicodeString("coop"));
    EXPECT_EQ(s.getSourceText(), UnicodeString(u"co\u00ADop"));
    int32_t covered = 0;
    for (const GlyphIDPosition& r : s.getGlyphIDInfo())
        covered += r.length;
    EXPECT_EQ(covered, 4);
    EXPECT_NEAR(t.getFont()->getTextWidth2(10.0f, s, 0, -1, nullptr, 0), width, kTolerance);

    DRText kept = text("DejaVu Sans", UnicodeString(u"co\u00ADop"), KvScript(KvScript::kLatin), 0,
                       kFlags | DRStringWithGlyphInfo::kPreserveSoftHyphen);
    kept.getStringWithGlyphInfo().finishText();
    EXPECT_EQ(kept.getText(), UnicodeString(u"co\u00ADop"));

    // Plain mode: the display text of a string, as outline titles take it.
    DRStringWithGlyphInfo plain(UnicodeString(u"a\u00AD\tb\u200D"), DRStringWithGlyphInfo::kModePlain);
    EXPECT_EQ(plain.getText(), UnicodeString("a b"));
    EXPECT_EQ(DRStringWithGlyphInfo(UnicodeString(u"x\u200Dy"), 0).getReplacedText(), UnicodeString("xy"));
}

TEST_F(DRTextTest, RecordsOfAnotherFaceAreNotUsedForWidths)
{
    DRText t = text("DejaVu Sans", UnicodeString("AVA"));
    substitute(t, kShapeKerning);
    DRFont* sans = t.getFont();
    DRFont* mono = s_manager->selectFont(UnicodeString("DejaVu Sans Mono"), 0, KvScript(KvScript::kLatin), DRLang("en"));
    ASSERT_NE(mono, sans);
    // The text area's font changed after substitution: the width is the new font's own.
    EXPECT_NEAR(mono->getTextWidth2(10.0f, t.getStringWithGlyphInfo(), 0, -1, nullptr, kShapeKerning),
                3 * 1233.0f * 10 / 2048, kTolerance);
    // A condensed rendering of the same face keeps the records and scales them.
    DRFont* narrow = s_manager->createFont(sans, 0.5f);
    ASSERT_NE(narrow, nullptr);
    if (narrow->sameFace(*sans)) {
        EXPECT_NEAR(narrow->getTextWidth2(10.0f, t.getStringWithGlyphInfo(), 0, -1, nullptr, kShapeKerning),
                    0.5f * sans->getTextWidth2(10.0f, t.getStringWithGlyphInfo(), 0, -1, nullptr, kShapeKerning),
                    kTolerance);
    }
}

TEST_F(DRTextTest, EmptyTextsAndMissingFonts)
{
    DRText t = text("DejaVu Sans", UnicodeString());
    EXPECT_EQ(substitute(t, kShapeKerning | kShapeLigatures), 0);
    EXPECT_FALSE(t.getStringWithGlyphInfo().hasGlyphIDInfo());
    EXPECT_EQ(t.getFont()->getTextWidth2(10.0f, t.getStringWithGlyphInfo(), 0, -1, nullptr, kShapeKerning), 0.0f);

    DRText none;
    none.setText(UnicodeString("abc"), kFlags);
    KvError error;
    EXPECT_FALSE(none.glyphSubstitution(none.getStringWithGlyphInfo(), error, 0, {}));
    EXPECT_EQ(error.getCode(), DroText::kTextErrorNoFont);
    EXPECT_TRUE(none.getStringWithGlyphInfo().isTreatedGlyphIDInfo());
    EXPECT_FALSE(none.isKashidaPossible());
}

TEST_F(DRTextTest, ScriptPolicies)
{
    struct Case {
        int32_t script;
        bool orientation;
        bool autospace;
        bool independent;
    };
    const Case cases[] = {
        {USCRIPT_LATIN, true, true, true},       {USCRIPT_HAN, true, false, true},
        {USCRIPT_HIRAGANA, true, false, true},   {USCRIPT_GREEK, true, true, true},
        {USCRIPT_COMMON, true, true, true},      {USCRIPT_ARABIC, false, false, false},
        {USCRIPT_HEBREW, false, false, true},    {USCRIPT_DEVANAGARI, false, false, false},
        {USCRIPT_THAI, false, false, false},     {KvScript::kUnknown, true, false, true},
    };
    for (const Case& c : cases) {
        const KvScript s(c.script);
        EXPECT_EQ(DRText::isGlyphOrientationPossible(s), c.orientation) << c.script;
        EXPECT_EQ(DRText::isJAutoSpaceScript(s), c.autospace) << c.script;
        EXPECT_EQ(DRText::isIndependentScript(s), c.independent) << c.script;
    }
    EXPECT_TRUE(DRStringWithGlyphInfo::includeZWNJZWJinReplacedText(KvScript(USCRIPT_ARABIC), 0));
    EXPECT_FALSE(DRStringWithGlyphInfo::includeZWNJZWJinReplacedText(KvScript(USCRIPT_LATIN), 0));
}

} // namespace
