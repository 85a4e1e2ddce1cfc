// Metrics, glyph coverage and text widths of single fonts, against the font files' own values.
#include "support/FontManagerSuite.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/KvLimits.h"
#include "font/DRFont.h"
#include "font/DRFontManager.h"
#include "font/DRStringWithGlyphInfo.h"

#include <hb.h>

using namespace DroFont;

namespace {

constexpr float kTolerance = 1e-4f;

class DRFontTest : public droengine_test::FontManagerSuite {
protected:
    static DRFont* font(const char* family, int32_t weight = 400)
    {
        DRFont* f = s_manager->selectFont(UnicodeString(family), 0, KvScript(KvScript::kLatin), DroCommon::DRLang("en"),
                                          weight);
        EXPECT_NE(f, nullptr) << family;
        return f;
    }
};

TEST_F(DRFontTest, MonospaceAsciiAdvancesAreTheFontsOwn)
{
    DRFont* mono = font("DejaVu Sans Mono");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->getFamilyName(), UnicodeString("DejaVu Sans Mono"));
    EXPECT_EQ(mono->getUnitsPerEm(), 2048);
    const float advance = 1233.0f * 10.0f / 2048.0f;   // 6.0205078pt
    for (UChar32 c = 0x21; c < 0x7F; ++c) {
        UnicodeString s(c);
        EXPECT_NEAR(mono->getTextWidth(10.0f, s, 0), advance, kTolerance) << "U+" << std::hex << c;
        EXPECT_NEAR(mono->getCharWidth(c, 10.0f), advance, kTolerance);
    }
    EXPECT_NEAR(mono->getTextWidth(10.0f, UnicodeString("abc"), 0), 18.0615234f, kTolerance);
    DRStringWithGlyphInfo abc(UnicodeString("abc"));
    int32_t missing = 7;
    EXPECT_NEAR(mono->getTextWidth2(10.0f, abc, 0, -1, &missing, kShapeKerning), 18.0615234f, kTolerance);
    EXPECT_EQ(missing, -1);
    // Sub-ranges, and ranges running past the end.
    EXPECT_NEAR(mono->getTextWidth2(10.0f, abc, 1, 1, nullptr, 0), advance, kTolerance);
    EXPECT_NEAR(mono->getTextWidth2(10.0f, abc, 1, 99, nullptr, 0), 2 * advance, kTolerance);
    EXPECT_EQ(mono->getTextWidth2(10.0f, abc, 3, 5, nullptr, 0), 0.0f);
    EXPECT_EQ(mono->getTextWidth2(10.0f, abc, 0, 0, nullptr, 0), 0.0f);
}

TEST_F(DRFontTest, PairKerningNarrowsAV)
{
    DRFont* sans = font("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    const UnicodeString av("AV");
    const float plain = sans->getTextWidth(10.0f, av, 0);
    const float kerned = sans->getTextWidth(10.0f, av, kShapeKerning);
    EXPECT_LT(kerned, plain);
    EXPECT_NEAR(plain - kerned, 131.0f * 10.0f / 2048.0f, kTolerance);
    // Kerning toward a character outside the measured range does not count.
    DRStringWithGlyphInfo s(av);
    EXPECT_NEAR(sans->getTextWidth2(10.0f, s, 0, 1, nullptr, kShapeKerning), sans->getCharWidth('A', 10.0f), kTolerance);
}

// Shaped with kerning, a run keeps the advances a pass without kerning gives and the same
// glyphs, whether the advances come from the font's table (one pass) or from a second pass
// (marks, scripts that position otherwise).
TEST_F(DRFontTest, KernedRunsKeepTheAdvancesOfAnUnkernedPass)
{
    const char* const families[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Serif", "IPAGothic"};
    const char16_t* const texts[] = {u"AVATAR Te Wa To. Yo, LTA", u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8",
                                     u"AV A\u030AV e\u0301te", u"\u0391\u03A5\u03A4\u039F \u0410\u0423",
                                     u"\u0645\u0631\u062D\u0628\u0627 AV"};
    for (const char* family : families) {
        DRFont* f = font(family);
        if (!f)
            continue;
        for (const char16_t* t : texts) {
            const UnicodeString text(t);
            std::string shown;
            SCOPED_TRACE(std::string(family) + " / " + text.toUTF8String(shown));
            DRShapeParams plain;
            DRShapeParams kern;
            kern.options = kShapeKerning;
            const auto unkerned = f->shape(text.getBuffer(), text.length(), plain);
            const auto kerned = f->shape(text.getBuffer(), text.length(), kern);
            ASSERT_EQ(kerned->glyphs.size(), unkerned->glyphs.size());
            for (size_t i = 0; i < kerned->glyphs.size(); ++i) {
                EXPECT_EQ(kerned->glyphs[i].glyph, unkerned->glyphs[i].glyph) << i;
                EXPECT_EQ(kerned->glyphs[i].cluster, unkerned->glyphs[i].cluster) << i;
                EXPECT_EQ(kerned->glyphs[i].advance, unkerned->glyphs[i].advance) << i;
                EXPECT_EQ(unkerned->glyphs[i].kerning, 0) << i;
            }
        }
    }
    // The pair AV closes up in DejaVu Sans in either form of run.
    DRFont* sans = font("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    for (const char16_t* t : {u"AV", u"AV\u0301"}) {
        const UnicodeString text(t);
        DRShapeParams kern;
        kern.options = kShapeKerning;
        EXPECT_EQ(sans->shape(text.getBuffer(), text.length(), kern)->glyphs[0].kerning, -131);
    }
}

// A part of a shaped text is read off the whole run only where shaping it alone gives the
// very same glyphs; elsewhere (inside a ligature or a kerned pair, a part of another script,
// right-to-left text) there is no slice and the part is shaped.
TEST_F(DRFontTest, SlicesOfARunAreWhatThePartShapesTo)
{
    DRFont* sans = font("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    sans->setShapeCacheEnabled(false);
    struct Case {
        std::u16string text;
        uint32_t options;
        bool rtl;
        bool layout;
        std::vector<int32_t> refused;   // starts of a part up to the end that get no slice
    };
    const Case cases[] = {
        {u"The quick brown fox, AV To.", kShapeKerning, false, true, {}},
        {u"office fit affine", kShapeLigatures | kShapeKerning, false, true, {2, 8}},
        {u"AVAV WAVE", kShapeKerning, false, true, {1, 2, 3}},
        {u"abc \u03B1\u03B2\u03B3 def", kShapeKerning, false, true, {4, 5}},
        {u"abc 12 34", 0, false, true, {4, 7}},
        {u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644", kShapeKerning, true, true, {3, 6}},
        {u"a\tb \U0001D400c", 0, false, false, {5}},
    };
    auto sameGlyphs = [](const DRShapedRun& a, const DRShapedRun& b) {
        if (a.glyphCount() != b.glyphCount() || a.width != b.width || a.firstMissing != b.firstMissing)
            return false;
        for (size_t i = 0; i < a.glyphCount(); ++i) {
            const DRShapedGlyph& x = a.glyphData()[i];
            const DRShapedGlyph& y = b.glyphData()[i];
            if (x.glyph != y.glyph || x.cluster - a.clusterShift() != y.cluster - b.clusterShift() ||
                x.advance != y.advance || x.kerning != y.kerning || x.xOffset != y.xOffset || x.yOffset != y.yOffset)
                return false;
            const uint8_t* ua = a.unsafeData();
            const uint8_t* ub = b.unsafeData();
            if (!a.nominal && (!ua || !ub || ua[i] != ub[i]))
                return false;
        }
        return true;
    };
    for (const Case& c : cases) {
        const UnicodeString text(c.text.data(), static_cast<int32_t>(c.text.size()));
        DRShapeParams params;
        params.options = c.options;
        params.rtl = c.rtl;
        params.layoutFeatures = c.layout;
        const auto whole = sans->shape(text.getBuffer(), text.length(), params);
        int32_t sliced = 0;
        for (int32_t start = 0; start < text.length(); ++start) {
            for (int32_t end : {text.length(), std::min(text.length(), start + 4)}) {
                const auto slice = sans->sliceRun(whole, text, start, end - start);
                const auto alone = sans->shape(text.getBuffer() + start, end - start, params);
                if (!slice)
                    continue;
                ++sliced;
                EXPECT_TRUE(sameGlyphs(*slice, *alone)) << "case " << &c - cases << " part " << start << "-" << end;
                // A slice of a slice is a slice of the whole.
                if (const auto again = sans->sliceRun(slice, UnicodeString(text, start, end - start), 1, end - start - 1)) {
                    EXPECT_TRUE(sameGlyphs(*again, *sans->shape(text.getBuffer() + start + 1, end - start - 1, params)));
                }
            }
        }
        for (int32_t start : c.refused)
            EXPECT_EQ(sans->sliceRun(whole, text, start, text.length() - start), nullptr)
                << "case " << &c - cases << " start " << start;
        if (!c.rtl) {
            EXPECT_GT(sliced, 0) << "case " << &c - cases;
        }
    }
    sans->setShapeCacheEnabled(true);
}

// A text of several words is put together from its words, each shaped once: the glyphs, their
// clusters, advances, kerning and break flags must be those of the text shaped whole, whether
// its words were all new, partly kept from another text, or the text cannot be parted.
TEST_F(DRFontTest, TextsPutTogetherFromWordsAreShapedAsWhole)
{
    const std::u16string texts[] = {
        u"Paragraph 12: the quick brown fox jumps over the lazy dog, and the lazy dog lets it pass.",
        u"office fit affine flow AV To. Wa \"Yo\" (Ta) T, V. 1,234.56 \u2014 end",
        u"e\u0301 cafe\u0301 na\u00EFve  double  spaces  and a trailing one ",
        u" leading space, a \u0301mark after a space, soft\u00ADhyphen, nb\u00A0sp, zw\u200Bsp, a\tb",
        u"\u0391\u03B8\u03AE\u03BD\u03B1 \u03B5\u03AF\u03BD\u03B1\u03B9 \u041C\u043E\u0441\u043A\u0432\u0430 \u044D\u0442\u043E",
        u"12 34 56 78 (90) 1/2 \u00BD",
        u"abc \u0645\u0631\u062D\u0628\u0627 def \U0001D400 x",
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644 \u0639\u0631\u0628\u064A",
    };
    struct Options {
        uint32_t options;
        bool rtl;
    };
    const Options optionSets[] = {{0, false}, {kShapeKerning, false}, {kShapeKerning | kShapeLigatures, false},
                                  {kShapeKerning, true}};
    auto expectSame = [](const DRShapedRun& a, const DRShapedRun& b, const std::string& what) {
        ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << what;
        for (size_t i = 0; i < a.glyphs.size(); ++i) {
            const DRShapedGlyph& x = a.glyphs[i];
            const DRShapedGlyph& y = b.glyphs[i];
            EXPECT_TRUE(x.glyph == y.glyph && x.cluster == y.cluster && x.advance == y.advance &&
                        x.kerning == y.kerning && x.xOffset == y.xOffset && x.yOffset == y.yOffset)
                << what << " glyph " << i;
        }
        EXPECT_EQ(a.width, b.width) << what;
        EXPECT_EQ(a.firstMissing, b.firstMissing) << what;
        EXPECT_EQ(a.sliceable, b.sliceable) << what;
        EXPECT_EQ(a.script, b.script) << what;
        EXPECT_EQ(a.unsafeToBreak, b.unsafeToBreak) << what;
        EXPECT_EQ(a.ordered, b.ordered) << what;
    };
    // What the words tell of the whole (its substituted glyphs), where they tell it, is what
    // counting the whole's glyphs gives.
    int substitutedAndKnown = 0;
    auto expectCounted = [&](const DRFont* f, const UnicodeString& text, const DRShapedRun& byWords,
                             const DRShapedRun& whole, const std::string& what) {
        substitutedAndKnown += byWords.substitutedGlyphs > 0 ? 1 : 0;
        if (byWords.substitutedGlyphs >= 0) {
            EXPECT_EQ(byWords.substitutedGlyphs, f->countSubstitutedGlyphs(text.getBuffer(), text.length(),
                                                                            whole.glyphs.data(), whole.glyphs.size()))
                << what;
        }
    };
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Serif"}) {
        DRFont* f = font(family);
        ASSERT_NE(f, nullptr);
        for (const std::u16string& t : texts) {
            const UnicodeString text(t.data(), static_cast<int32_t>(t.size()));
            // The same words in another order, so that the text finds some of them kept.
            UnicodeString reordered;
            for (int32_t end = text.length(); end > 0;) {
                const int32_t space = text.lastIndexOf(u' ', 0, end - 1);
                reordered.append(text, space + 1, end - space - 1).append(u' ');
                end = space < 0 ? 0 : space;
            }
            for (const Options& o : optionSets) {
                DRShapeParams params;
                params.options = o.options;
                params.rtl = o.rtl;
                const std::string what = std::string(family) + " text " + std::to_string(&t - texts) +
                                         " options " + std::to_string(&o - optionSets);
                f->setShapeCacheEnabled(false);
                const auto whole = f->shape(text.getBuffer(), text.length(), params);
                f->setShapeCacheEnabled(true);
                const auto fresh = f->shape(text.getBuffer(), text.length(), params);
                expectSame(*fresh, *whole, what + " new words");
                expectCounted(f, text, *fresh, *whole, what + " new words");
                f->clearShapeCache();
                f->shape(reordered.getBuffer(), reordered.length(), params);
                const auto kept = f->shape(text.getBuffer(), text.length(), params);
                expectSame(*kept, *whole, what + " kept words");
                expectCounted(f, text, *kept, *whole, what + " kept words");
                f->clearShapeCache();
            }
        }
    }
    EXPECT_GT(substitutedAndKnown, 0) << "ligatures and marks of texts put together from words";
}

TEST_F(DRFontTest, MetricsComeFromTheTypographicValues)
{
    DRFont* sans = font("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    // DejaVu Sans: OS/2 sTypoAscender 1556, sTypoDescender -492, sxHeight 1120, upem 2048.
    EXPECT_NEAR(sans->getAltitude(10.0f), 1556.0f * 10 / 2048, kTolerance);
    EXPECT_NEAR(sans->getDepth(10.0f), 492.0f * 10 / 2048, kTolerance);
    EXPECT_NEAR(sans->getXHeight(10.0f), 1120.0f * 10 / 2048, kTolerance);
    EXPECT_GT(sans->getAverageCharWidth(10.0f), 0.0f);
    EXPECT_FLOAT_EQ(sans->getEmWidthFactor(), 1.0f);
    EXPECT_FLOAT_EQ(sans->getBaselineOffset(DRBaseline::Alphabetic, 10.0f), 0.0f);
    EXPECT_NEAR(sans->getBaselineOffset(DRBaseline::TextBeforeEdge, 10.0f), sans->getAltitude(10.0f), kTolerance);
    EXPECT_NEAR(sans->getBaselineOffset(DRBaseline::TextAfterEdge, 10.0f), -sans->getDepth(10.0f), kTolerance);
    EXPECT_LT(sans->getBaselineOffset(DRBaseline::Ideographic, 10.0f), 0.0f);
    EXPECT_GT(sans->getBaselineOffset(DRBaseline::Hanging, 10.0f), 0.0f);
}

// Latin-1 is read when a font is opened and the rest of its character map on the first
// character past it: together they are the file's own map (HarfBuzz reading the same file),
// whichever character comes first and however many threads ask at once.
TEST_F(DRFontTest, CharacterMapIsTheFilesOwnOnBothSidesOfLatin1)
{
    DRFont* sans = font("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    const DRFont::FaceInfo& info = sans->getFaceInfo();
    std::string path;
    info.path.toUTF8String(path);
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    ASSERT_NE(blob, nullptr);
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(info.index));
    hb_font_t* reference = hb_font_create(face);
    std::vector<uint16_t> expected(0x10000, DRFont::kNoGlyph);
    for (UChar32 c = 0; c < 0x10000; ++c) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(reference, static_cast<hb_codepoint_t>(c), &glyph) && glyph != 0)
            expected[c] = static_cast<uint16_t>(glyph);
    }
    hb_font_destroy(reference);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    EXPECT_NE(expected[0xFF], DRFont::kNoGlyph);    // the edge of the two reads
    EXPECT_NE(expected[0x100], DRFont::kNoGlyph);

    for (UChar32 first : {UChar32(0x100), UChar32(0x0416), UChar32(0xFFFD)}) {
        KvPtr<DRFont> fresh = DRFont::open(info, 1.0f, false, 1.0f, nullptr);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->getGlyphIDCacheInfo(first), expected[first]);
        EXPECT_EQ(fresh->getGlyphIDCacheInfo(0x10000), DRFont::kNoGlyph);
    }
    KvPtr<DRFont> fresh = DRFont::open(info, 1.0f, false, 1.0f, nullptr);
    ASSERT_TRUE(fresh);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (UChar32 c = 0xFFFF - t; c >= 0; c -= 4) {
                if (fresh->getGlyphIDCacheInfo(c) != expected[c])
                    ++wrong;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DRFontTest, GlyphPresenceAndMissingIndex)
{
    DRFont* sans = font("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_NE(sans->getGlyphIDCacheInfo('A'), DRFont::kNoGlyph);
    EXPECT_NE(sans->getGlyphIDCacheInfo(0x0416), DRFont::kNoGlyph);   // Cyrillic Zhe, beyond Latin-1
    EXPECT_EQ(sans->getGlyphIDCacheInfo(0xE000), DRFont::kNoGlyph);
    EXPECT_EQ(sans->getGlyphIDCacheInfo(-1), DRFont::kNoGlyph);
    EXPECT_EQ(sans->getGlyphIDCacheInfo(0x110000), DRFont::kNoGlyph);

    DRStringWithGlyphInfo pua(UnicodeString(u"ab\uE000c"));
    int32_t missing = -5;
    sans->getTextWidth2(10.0f, pua, 0, -1, &missing, 0);
    EXPECT_EQ(missing, 2);
    sans->getTextWidth2(10.0f, pua, 3, 1, &missing, 0);
    EXPECT_EQ(missing, -1);
    // Controls are not missing glyphs: layout gives tabs and line ends their widths.
    sans->getTextWidth2(10.0f, DRStringWithGlyphInfo(UnicodeString(u"a\tb\n")), 0, -1, &missing, 0);
    EXPECT_EQ(missing, -1);

    EXPECT_EQ(sans->getAvailableString(UnicodeString(u"a\uE000b"), false, true), UnicodeString("ab"));
    EXPECT_EQ(sans->getAvailableString(UnicodeString(u"a\uE000b"), true, true), UnicodeString(u"a\uFFFDb"));
    EXPECT_EQ(sans->getAvailableString(UnicodeString(u"\u3000"), false, true), UnicodeString(u"\u3000"));
    EXPECT_TRUE(sans->getAvailableString(UnicodeString(u"\u3000"), false, false).isEmpty());
    EXPECT_TRUE(sans->getAvailableString(UnicodeString(), false, true).isEmpty());
}

TEST_F(DRFontTest, ShapingCacheIsBoundedAndGivesTheSameWidths)
{
    DRFont* serif = font("DejaVu Serif");
    ASSERT_NE(serif, nullptr);
    serif->clearShapeCache();
    const float first = serif->getTextWidth(12.0f, UnicodeString("formatting"), kShapeKerning);
    EXPECT_EQ(serif->getShapeCacheSize(), 1u);
    EXPECT_FLOAT_EQ(serif->getTextWidth(12.0f, UnicodeString("formatting"), kShapeKerning), first);
    EXPECT_EQ(serif->getShapeCacheSize(), 1u);
    // Size plays no part in shaping: one entry serves every size.
    EXPECT_NEAR(serif->getTextWidth(24.0f, UnicodeString("formatting"), kShapeKerning), 2 * first, kTolerance);
    EXPECT_EQ(serif->getShapeCacheSize(), 1u);
    for (int i = 0; i < 20000; ++i)
        serif->getTextWidth(10.0f, UnicodeString("w") + UnicodeString(std::to_string(i).c_str()), 0);
    EXPECT_LE(serif->getShapeCacheSize(), 2u * 4096u);
    // Long texts are bounded by what they hold, not by the slots alone.
    serif->clearShapeCache();
    const int32_t length = 400;
    for (int i = 0; i < 1500; ++i) {
        UnicodeString text(std::to_string(i).c_str());
        while (text.length() < length)
            text.append(u'x');
        serif->getTextWidth(10.0f, text, 0);
    }
    const size_t perText = size_t(length) * (sizeof(UChar) + sizeof(DRShapedGlyph));
    EXPECT_LE(serif->getShapeCacheSize(), size_t(kMaxShapeCacheBytes) / perText);
    serif->setShapeCacheEnabled(false);
    EXPECT_FLOAT_EQ(serif->getTextWidth(12.0f, UnicodeString("formatting"), kShapeKerning), first);
    EXPECT_EQ(serif->getShapeCacheSize(), 0u);
    serif->setShapeCacheEnabled(true);
}

TEST_F(DRFontTest, AGrowingShapeCacheKeepsAndFindsWhatItHeld)
{
    DRFont* serif = font("DejaVu Serif");
    ASSERT_NE(serif, nullptr);
    serif->clearShapeCache();
    // Few bytes each, so the cache never starts afresh: an insertion replaces at most one
    // entry, and each doubling of the table must keep all it held.
    std::vector<UnicodeString> texts;
    size_t kept = 0;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(UnicodeString("t") + UnicodeString(std::to_string(i).c_str()));
        serif->getTextWidth(10.0f, texts.back(), 0);
        const size_t now = serif->getShapeCacheSize();
        ASSERT_GE(now, kept) << "after text " << i;
        kept = now;
    }
    EXPECT_GT(kept, 2000u);
    // Kept texts are found where their hashes put them in the grown table: measuring them all
    // again brings back only the few a smaller table had dropped (113 here; entries left in
    // the wrong slots would come back by the hundreds).
    for (const UnicodeString& t : texts)
        serif->getTextWidth(10.0f, t, 0);
    EXPECT_LT(serif->getShapeCacheSize(), kept + 200);
}

TEST_F(DRFontTest, SharedFontsMeasureTheSameFromManyThreads)
{
    DRFont* sans = font("DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    const UnicodeString words[] = {UnicodeString("Typesetting"), UnicodeString("AVATAR"), UnicodeString("office"),
                                   UnicodeString(u"\u65E5\u672C\u8A9E"), UnicodeString("kerning")};
    std::vector<float> expected;
    for (const UnicodeString& w : words)
        expected.push_back(sans->getTextWidth(11.0f, w, kShapeKerning | kShapeLigatures));
    sans->clearShapeCache();
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const size_t k = static_cast<size_t>(i + t) % 5;
                if (sans->getTextWidth(11.0f, words[k], kShapeKerning | kShapeLigatures) != expected[k])
                    ++failures[static_cast<size_t>(t)];
                DRFont* again = s_manager->selectFont(UnicodeString("DejaVu Sans"), 0, KvScript(KvScript::kLatin),
                                                      DroCommon::DRLang("en"));
                if (again != sans)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST_F(DRFontTest, UnreadableFontFileGivesNoFont)
{
    DRFont::FaceInfo face;
    face.path = UnicodeString(DROENGINE_SOURCE_DIR "/CMakeLists.txt");
    UnicodeString why;
    EXPECT_FALSE(DRFont::open(face, 1.0f, false, 1.0f, &why));
    EXPECT_FALSE(why.isEmpty());
    face.path = UnicodeString("/nonexistent/font.ttf");
    EXPECT_FALSE(DRFont::open(face, 1.0f, false, 1.0f, nullptr));
}

} // namespace
