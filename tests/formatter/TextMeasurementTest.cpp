// Width ranges of text areas: natural width, stretch and shrink by the justification mask,
// sub-ranges, the lone line feed, fixed-width spaces and the text-area flag queries. DejaVu
// Sans Mono advances every ASCII glyph 1233/2048 em, 6.0205078pt at 10pt.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "formatter/support/LayoutFixture.h"
#include "fotree/FObject.h"
#include "inline/TextPrefixWidths.h"
#include "settings/DRSettings.h"

using namespace DroEngine;

namespace {

// Expected widths are built as multiples of this: three characters, for example, come to
// 18.0615pt.
constexpr float kAdvance = 10.0f * 1233.0f / 2048.0f;
// In points. It absorbs float rounding and is far below the smallest stretch or shrink tested,
// 1pt.
constexpr float kTolerance = 0.001f;

// The first text area made for text in a 10pt DejaVu Sans Mono block.
struct MonoText : test::LayoutFixture {
    // Stays null if the line got no text area, so the tests assert it before use.
    TextArea* area = nullptr;

    // The "x" in the block only provides a text node to hang the areas on. The measured text is
    // passed by hand and never goes through the XML parser, so control characters and special
    // spaces arrive unchanged.
    explicit MonoText(const std::u16string& text, const std::string& blockAttributes = "")
        : LayoutFixture("<fo:block font-family='DejaVu Sans Mono' font-size='10pt' " + blockAttributes +
                        ">x</fo:block>")
    {
        FObject* block = flowChild(0);
        openPage(1);
        open(block, KN_BlockArea);
        Area* line = ctx()->makeLineArea(block);
        ctx()->makeTextAreas(UnicodeString(text.data(), static_cast<int32_t>(text.size())),
                             kvCast<FObject>(block->getFirstChild()));
        // Stops at the first text area; if the text was split, the later pieces are not kept.
        for (Area* a = line ? line->getFirstChildArea() : nullptr; a && !area; a = a->getNextSiblingArea())
            area = kvCast<TextArea>(a);
    }
};

// Length and optimum are checked separately, since a range stores a current length beside its
// three bounds. Arguments go in the order length, minimum, optimum, maximum.
void expectRange(const DRLengthRange& r, float length, float min, float opt, float max)
{
    EXPECT_NEAR(r.getLength(), length, kTolerance);
    EXPECT_NEAR(r.getMinimum(), min, kTolerance);
    EXPECT_NEAR(r.getOptimum(), opt, kTolerance);
    EXPECT_NEAR(r.getMaximum(), max, kTolerance);
}

// Only the minimum differs between the cases; the test works out the maximum itself, because the
// mask does not limit stretching here.
struct MaskCase {
    const char* attributes;
    float minimum;
};

// GoogleTest calls this to show the parameter, so a failing case names its attributes instead of
// raw bytes.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << '[' << c.attributes << ']'; }

class JustificationMask : public testing::TestWithParam<MaskCase> {};

// Each space may stretch by a quarter of the font size, and shrink by a tenth while the
// mask lets inter-word spaces shrink.
TEST_P(JustificationMask, SpacesStretchAndShrinkByTheMask)
{
    MonoText f(u"a b", GetParam().attributes);
    ASSERT_TRUE(f.area);
    const float w = 3 * kAdvance;
    // With one space at 10pt the maximum is 18.0615 + 2.5 = 20.5615. The minimum is 17.0615, or
    // the full 18.0615 when trimming is switched off.
    expectRange(f.area->getIPDimRange(), w, GetParam().minimum, w, w + 2.5f);
}

INSTANTIATE_TEST_SUITE_P(TextMeasurement, JustificationMask,
                         testing::Values(MaskCase{"", 3 * kAdvance - 1.0f},
                                         MaskCase{"qvr:text-justify-trim='none'", 3 * kAdvance}));

TEST(TextMeasurement, SubRangesByStartAndLength)
{
    MonoText f(u"abcd");
    ASSERT_TRUE(f.area);
    ASSERT_EQ(f.area->getText(), UnicodeString(u"abcd"));
    // Starts at a value the call would not leave by chance, so the check for -1 proves that the
    // call wrote it.
    int32_t missing = 7;
    // Start 1 and length 2 pick "bc", 12.041pt. Without a space there is nothing to stretch or
    // shrink, so all four values are equal.
    expectRange(f.area->calcTextWidthRange(1, 2, &missing), 2 * kAdvance, 2 * kAdvance, 2 * kAdvance, 2 * kAdvance);
    EXPECT_EQ(missing, -1);
    // A negative length, or one past the end, runs to the end; a start at the end is empty.
    expectRange(f.area->calcTextWidthRange(1, -1, nullptr), 3 * kAdvance, 3 * kAdvance, 3 * kAdvance, 3 * kAdvance);
    expectRange(f.area->calcTextWidthRange(2, 99, nullptr), 2 * kAdvance, 2 * kAdvance, 2 * kAdvance, 2 * kAdvance);
    expectRange(f.area->calcTextWidthRange(4, 1, nullptr), 0, 0, 0, 0);
    expectRange(f.area->calcTextWidthRange(0, 0, nullptr), 0, 0, 0, 0);
    // Measures a string that is not the area's text, using the area's font and size.
    expectRange(f.area->getStringWidth(UnicodeString(u"0.")), 2 * kAdvance, 2 * kAdvance, 2 * kAdvance, 2 * kAdvance);
}

TEST(TextMeasurement, LoneLineFeedIsEmptyAndNeverSubstituted)
{
    MonoText f(u"a");
    ASSERT_TRUE(f.area);
    // Replacing the text discards the glyph state of the old one, which the next line confirms.
    // Without that the measuring below might have nothing left to do.
    f.area->setText(UnicodeString(u'\n'));
    ASSERT_FALSE(f.area->getTextWithGlyphInfo().isTreatedGlyphIDInfo());
    f.area->setTextWidthRange();
    expectRange(f.area->getIPDimRange(), 0, 0, 0, 0);
    // Being treated and having glyph records are two separate answers: the line feed counts as
    // dealt with although it has no glyph at all.
    EXPECT_TRUE(f.area->getTextWithGlyphInfo().isTreatedGlyphIDInfo());
    EXPECT_FALSE(f.area->getTextWithGlyphInfo().hasGlyphIDInfo());
}

// One space character under one treatment. The width is in points at the 10pt font size of
// MonoText.
struct FixedSpaceCase {
    FIXEDWIDTHSPACETREATMENT treatment;
    char16_t character;
    float width;
    bool replaced;   // the text became one U+0020
};

// The cast makes the character print as a number instead of as a character.
void PrintTo(const FixedSpaceCase& c, std::ostream* os)
{
    *os << "treatment " << c.treatment << " U+" << std::hex << static_cast<int>(c.character);
}

class FixedWidthSpaces : public testing::TestWithParam<FixedSpaceCase> {};

TEST_P(FixedWidthSpaces, NominalWidthOnceAndForAll)
{
    const FixedSpaceCase& c = GetParam();
    MonoText f(u"a");
    ASSERT_TRUE(f.area);
    // Set before the text is replaced and measured, because the treatment is applied during
    // measuring.
    f.formatter->getSettings()->setFixedWidthSpaceTreatment(c.treatment);
    f.area->setText(UnicodeString(c.character));
    f.area->setTextWidthRange();
    expectRange(f.area->getIPDimRange(), c.width, c.width, c.width, c.width);
    // The replaced text has to be exactly one U+0020, and the flag has to be set in just those
    // cases. The flag is what tells such a space from an ordinary one.
    EXPECT_EQ(f.area->getText() == UnicodeString(u' '), c.replaced);
    EXPECT_EQ(f.area->hasTextFlag(TextArea::kTextFixedWidthSpace), c.replaced);
    // Measuring again changes nothing.
    f.area->setTextWidthRange();
    // In the replaced cases this second run meets a U+0020, whose own glyph is 6.0205pt wide. An
    // em space still has to answer 10pt, so the nominal width must not be overwritten by the
    // glyph's.
    expectRange(f.area->getIPDimRange(), c.width, c.width, c.width, c.width);
}

// At 10pt the nominal widths are 10 for the em space, 5 for the en space, 2.5 for a quarter em and
// 4/18 em, about 2.222, for U+205F. The figure space U+2007 is as wide as a digit, here one
// advance. The two other treatments keep the character and give the width of its glyph.
INSTANTIATE_TEST_SUITE_P(TextMeasurement, FixedWidthSpaces,
                         testing::Values(FixedSpaceCase{FWST_ALWAYS, 0x2003, 10.0f, true},
                                         FixedSpaceCase{FWST_ALWAYS, 0x2002, 5.0f, true},
                                         FixedSpaceCase{FWST_ALWAYS, 0x2005, 2.5f, true},
                                         FixedSpaceCase{FWST_ALWAYS, 0x2007, kAdvance, true},
                                         FixedSpaceCase{FWST_ALWAYS, 0x205F, 10.0f * 4 / 18, true},
                                         // The font has the glyph: measured like any text.
                                         FixedSpaceCase{FWST_TRUE, 0x2003, kAdvance, false},
                                         FixedSpaceCase{FWST_FALSE, 0x2003, kAdvance, false}));

TEST(TextMeasurement, HyphenatedAndSuppressedFlagsAnswerTheQueries)
{
    MonoText f(u"ab");
    ASSERT_TRUE(f.area);
    EXPECT_FALSE(f.area->isHyphenated());
    EXPECT_FALSE(f.area->isSuppressedAtLineBreak());
    // The two flags are set one after the other to show that neither query answers for the other's
    // flag.
    f.area->setTextFlag(TextArea::kTextHyphenated, true);
    EXPECT_TRUE(f.area->isHyphenated());
    EXPECT_FALSE(f.area->isSuppressedAtLineBreak());
    f.area->setTextFlag(TextArea::kTextSuppressedAtLineBreak, true);
    EXPECT_TRUE(f.area->isSuppressedAtLineBreak());
    // The line answers for its last text area.
    EXPECT_TRUE(f.area->getParentArea()->isHyphenated());
    EXPECT_NEAR(f.area->getFontSize(), 10.0f, kTolerance);
}

TEST(TextMeasurement, GlyphOrientationRoundsToQuarterTurns)
{
    // Halves go away from zero, and the result is then brought into 0 to 270. So 45 gives 90,
    // while -45 goes to -90 and comes out as 270. A full turn, 360, comes out as 0.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, 0}, {44, 0}, {45, 90}, {90, 90}, {135, 180}, {-90, 270}, {-45, 270}, {-44, 0}, {360, 0}, {-270, 90}};
    for (const auto& [angle, rounded] : cases)
        EXPECT_EQ(roundGlyphOrientation(angle), rounded) << angle;
}

// What a text area takes from its FO when it is made, and the orientation it answers; a text
// area made without FO takes neither.
TEST(TextMeasurement, FlagsFromTheFOAndGlyphOrientation)
{
    struct Case {
        const char* attributes;
        // given tells whether the FO's orientation set the flag on the area. An explicit 0deg does
        // not set it and so looks the same as no attribute.
        bool preserve, given;
        int32_t orientation;
    };
    const Case cases[] = {
        {"", false, false, 0},
        {"xmlns:qvr='urn:x-droengine:fo-extensions' qvr:soft-hyphen-treatment='preserve'", true, false, 0},
        {"glyph-orientation-horizontal='90deg'", false, true, 90},
        {"glyph-orientation-horizontal='-90deg'", false, true, 270},
        {"glyph-orientation-horizontal='135deg'", false, true, 180},
        {"glyph-orientation-horizontal='0deg'", false, false, 0},
    };
    // Each case builds its own fixture, since the flags are taken from the FO when the area is
    // made.
    for (const Case& c : cases) {
        MonoText f(u"ab", c.attributes);
        ASSERT_TRUE(f.area) << c.attributes;
        EXPECT_EQ(f.area->hasTextFlag(TextArea::kTextPreserveSoftHyphen), c.preserve) << c.attributes;
        EXPECT_EQ(f.area->hasTextFlag(TextArea::kTextGlyphOrientation), c.given) << c.attributes;
        EXPECT_EQ(f.area->getGlyphOrientation(), c.orientation) << c.attributes;
    }
    MonoText f(u"ab", "glyph-orientation-horizontal='90deg'");
    // Made in a tree whose block does ask for 90 degrees, but with a null FO. The zero answers
    // below show that nothing is picked up from the surroundings.
    KvPtr<Area> bare = f.formatter->getAreaTree()->createArea(KvName(KN_TextArea), nullptr);
    TextArea* text = kvCast<TextArea>(bare.get());
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->hasTextFlag(TextArea::kTextPreserveSoftHyphen));
    EXPECT_FALSE(text->hasTextFlag(TextArea::kTextGlyphOrientation));
    EXPECT_EQ(text->getGlyphOrientation(), 0);
    EXPECT_EQ(text->getEastAsianVariant(), 0u);
    EXPECT_EQ(text->getFontFeatureTag(), 0u);

    // The glyph variant and the OpenType feature are the FO's at creation, and copies keep them.
    MonoText variant(u"ab", "xmlns:qvr='urn:x-droengine:fo-extensions' qvr:jis-glyph-variant='jp90' qvr:alt-glyph='nalt 2'");
    ASSERT_TRUE(variant.area);
    // The pointer has to stay alive through the loop, because the list below holds only plain
    // pointers.
    KvPtr<Area> copy = variant.area->clone(false);
    for (const TextArea* t : {variant.area, kvCast<TextArea>(copy.get())}) {
        ASSERT_TRUE(t);
        // OpenType tags pack four ASCII characters with the first in the highest byte: 6A 70 39 30
        // is "jp90", and 6E 61 6C 74 below is "nalt". The 2 after "nalt" is kept apart as the
        // feature's value.
        EXPECT_EQ(t->getEastAsianVariant(), 0x6A703930u);
        EXPECT_EQ(t->getFontFeatureTag(), 0x6E616C74u);
        EXPECT_EQ(t->getFontFeatureValue(), 2);
    }

    // Finishing twice makes the glyph areas once, one a glyph record.
    MonoText soft(u"a\u00ADbc");
    ASSERT_TRUE(soft.area);
    soft.area->finishText();
    soft.area->finishText();
    size_t records = 0;
    // Empty records draw nothing and get no glyph area, so they are left out of the count.
    for (const GlyphIDPosition& r : soft.area->getTextWithGlyphInfo().getGlyphIDInfo())
        records += r.isEmpty() ? 0 : 1;
    size_t glyphs = 0;
    for (Area* c = soft.area->getFirstChildArea(); c; c = c->getNextSiblingArea())
        glyphs += c->getAreaName() == KN_GlyphArea ? 1 : 0;
    // The letters a, b and c give three; the soft hyphen adds none. A second finishText() that
    // made the glyph areas again would give six.
    EXPECT_EQ(records, 3u);
    EXPECT_EQ(glyphs, records);

    // A preserved soft hyphen stays in the finished text.
    MonoText kept(u"a\u00ADb", "xmlns:qvr='urn:x-droengine:fo-extensions' qvr:soft-hyphen-treatment='preserve'");
    ASSERT_TRUE(kept.area);
    kept.area->finishText();
    // Compared after finishText(), because finishing is the step that could take the soft hyphen
    // out.
    EXPECT_EQ(kept.area->getText(), UnicodeString(u"a\u00ADb"));
}

// Pair kerning and the two ligature kinds come from the FO and reach the measured width.
TEST(TextMeasurement, KerningAndLigaturesFollowTheFO)
{
    // The flags expected on the area. They are independent: kerning can be off while a ligature
    // kind is on, as in the kana case.
    struct Case {
        const char* attributes;
        bool kerning, latin, kana;
    };
    const Case cases[] = {
        {"qvr:kerning-mode='none' qvr:ligature-mode='none'", false, false, false},
        {"qvr:kerning-mode='pair' qvr:ligature-mode='latin'", true, true, false},
        {"qvr:kerning-mode='none' qvr:ligature-mode='kana'", false, false, true},
        {"qvr:kerning-mode='pair' qvr:ligature-mode='all'", true, true, true},
    };
    // The same steps as MonoText, but on a fixture that the caller builds, so that it can use the
    // proportional DejaVu Sans. The sample has the pairs "AV" and "VA" for kerning and "fi" for
    // the ligature. Null means the line got no text area.
    auto firstText = [](test::LayoutFixture& f) -> TextArea* {
        FObject* block = f.flowChild(0);
        f.openPage(1);
        f.open(block, KN_BlockArea);
        Area* line = f.ctx()->makeLineArea(block);
        f.ctx()->makeTextAreas(UnicodeString(u"AVA fi"), kvCast<FObject>(block->getFirstChild()));
        for (Area* a = line ? line->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea())
            if (TextArea* t = kvCast<TextArea>(a))
                return t;
        return nullptr;
    };
    // Each of the two widths is written by two cases and keeps the later one: this one ends with
    // the kana case, the other with the case that has everything on. The kana case can stand for
    // plain text because the sample has no kana to join.
    float plain = 0.0f;
    float kernedAndJoined = 0.0f;
    for (const Case& c : cases) {
        test::LayoutFixture f(std::string("<fo:block xmlns:qvr='urn:x-droengine:fo-extensions' "
                                          "font-family='DejaVu Sans' font-size='10pt' ") +
                                  c.attributes +
                              ">x</fo:block>");
        TextArea* area = firstText(f);
        ASSERT_TRUE(area) << c.attributes;
        EXPECT_EQ(area->getFlag2(Area::kFlag2KerningMark), c.kerning) << c.attributes;
        EXPECT_EQ(area->getFlag2(Area::kFlag2LatinLigatures), c.latin) << c.attributes;
        EXPECT_EQ(area->getFlag2(Area::kFlag2KanaLigatures), c.kana) << c.attributes;
        // Start 0 with a negative length measures the whole text.
        const float width = area->calcTextWidthRange(0, -1, nullptr).getOptimum();
        if (!c.kerning && !c.latin)
            plain = width;
        if (c.kerning && c.latin)
            kernedAndJoined = width;
    }
    // "AV" kerns closer and "fi" joins into one glyph in DejaVu Sans.
    EXPECT_LT(kernedAndJoined, plain - 0.5f);
}

// A right-to-left paragraph marks its texts so; Latin text in it is still shaped left to
// right, kerned and joined as in a left-to-right one.
TEST(TextMeasurement, RightToLeftParagraphShapesLatinLeftToRight)
{
    // Index 0 is the left-to-right paragraph and index 1 the right-to-left one. "Tofi" has both a
    // kerning pair and a ligature, so losing either in one direction would make the widths differ.
    float widths[2] = {0.0f, 0.0f};
    const char* directions[2] = {"ltr", "rtl"};
    for (int i = 0; i < 2; ++i) {
        test::LayoutFixture f(std::string("<fo:block xmlns:qvr='urn:x-droengine:fo-extensions' "
                                          "font-family='DejaVu Sans' font-size='10pt' "
                                          "qvr:kerning-mode='pair' qvr:ligature-mode='latin' direction='") +
                              directions[i] + "'>x</fo:block>");
        FObject* block = f.flowChild(0);
        f.openPage(1);
        f.open(block, KN_BlockArea);
        Area* line = f.ctx()->makeLineArea(block);
        f.ctx()->makeTextAreas(UnicodeString(u"Tofi"), kvCast<FObject>(block->getFirstChild()));
        TextArea* area = nullptr;
        for (Area* a = line ? line->getFirstChildArea() : nullptr; a && !area; a = a->getNextSiblingArea())
            area = kvCast<TextArea>(a);
        ASSERT_TRUE(area) << directions[i];
        EXPECT_EQ(area->hasTextFlag(TextArea::kTextRightToLeft), i == 1);
        // The direction is kept twice, on the area and on its string with glyph records, and the
        // two have to agree.
        EXPECT_EQ((area->getTextWithGlyphInfo().getFlags() & DroFont::DRStringWithGlyphInfo::kRightToLeft) != 0, i == 1);
        widths[i] = area->calcTextWidthRange(0, -1, nullptr).getOptimum();
    }
    // Without this, two zero widths would pass the equality below.
    EXPECT_GT(widths[0], 0.0f);
    EXPECT_FLOAT_EQ(widths[1], widths[0]);
}

// A copy of a page-number text is refreshed after pagination as its original is; a copy of
// any other text is not.
TEST(TextMeasurement, CopiesOfNumbersArePending)
{
    test::LayoutFixture f("<fo:block><fo:page-number/>x</fo:block>");
    FObject* block = f.flowChild(0);
    FObject* number = kvCast<FObject>(block->getFirstChild());
    ASSERT_TRUE(number && number->getFOName() == KN_page_number);
    // Looks for the very same area object, not for one with equal content.
    auto pendingHas = [&](const Area* area) {
        for (const KvPtr<Area>& a : f.ctx()->copyPendingAreas())
            if (a.get() == area)
                return true;
        return false;
    };
    // Both areas are made straight from their FOs, without a page or a line. The FO behind the
    // area is thus the only difference between the two copies.
    KvPtr<Area> numberText = number->createArea(KvName(KN_TextArea), nullptr);
    KvPtr<Area> plainText = block->createArea(KvName(KN_TextArea), nullptr);
    ASSERT_TRUE(numberText && plainText);
    KvPtr<Area> numberCopy = numberText->clone(true);
    KvPtr<Area> plainCopy = plainText->clone(true);
    EXPECT_TRUE(pendingHas(numberCopy.get()));
    // The negative half matters too: if every copy were pending, the check on the number's copy
    // alone would still pass.
    EXPECT_FALSE(pendingHas(plainCopy.get()));
}

TEST(TextMeasurement, SelectionColourRangesAndTruncation)
{
    MonoText f(u"abcd");
    ASSERT_TRUE(f.area);
    TextArea& a = *f.area;
    EXPECT_FALSE(a.isSelectText());
    // A range that starts at character 1 and covers 2 characters.
    a.setTextColorInfo(1, 2, KvColor::getTransparent(), KvColor::getTransparent());
    // The argument counts ranges, not characters: index 0 gives the range just set, although it
    // starts at character 1.
    EXPECT_EQ(a.getTextColorInfo(0).length, 2);
    // Past the ranges: the transparent default.
    const Area::TextColorInfo none = a.getTextColorInfo(5);
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.color, KvColor::getTransparent());
    // Start and length again, so this selects "bc".
    a.selectText(1, 2);
    EXPECT_TRUE(a.isSelectText());
    EXPECT_EQ(a.getSelectTextStart(), 1);
    EXPECT_EQ(a.getTextColorInfo(0).length, 0);   // selecting drops the colour ranges
    a.selectArea(false);
    EXPECT_FALSE(a.isSelectText());

    // Keeps 2 characters from position 1, which turns "abcd" into "bc".
    EXPECT_TRUE(a.truncateText(1, 2));
    EXPECT_EQ(a.getText(), UnicodeString(u"bc"));
    // The text is now two characters long, so start 5 lies past its end. The call answers false
    // and leaves the text as it was.
    EXPECT_FALSE(a.truncateText(5, 1));
    EXPECT_EQ(a.getText(), UnicodeString(u"bc"));
}

TEST(TextMeasurement, SplitPartsLoseTheJoinersAtTheSplit)
{
    MonoText f(u"ab");
    ASSERT_TRUE(f.area);
    KvPtr<Area> copy = f.area->clone(false);
    TextArea* second = kvCast<TextArea>(copy.get());
    ASSERT_TRUE(second);
    // All four bits are set on both parts, so each one that the split clears can be seen.
    for (TextArea* t : {f.area, second})
        for (uint32_t bit : {TextArea::kTextJoinerBefore, TextArea::kTextJoinerAfter, TextArea::kTextNonJoinerBefore,
                             TextArea::kTextNonJoinerAfter})
            t->setTextFlag(bit, true);
    // The parts have to be linked before the next call: it is made on the first part only and
    // reaches the second through this link.
    f.area->setNextContinued(second);
    second->setPreviousContinued(f.area);
    f.area->setSplitedTextAreaFlags();
    // The flags at the outer ends survive, before the first part and after the second. Those that
    // face the split are cleared on both sides.
    EXPECT_TRUE(f.area->hasTextFlag(TextArea::kTextJoinerBefore | TextArea::kTextNonJoinerBefore));
    EXPECT_FALSE(f.area->hasTextFlag(TextArea::kTextJoinerAfter | TextArea::kTextNonJoinerAfter));
    EXPECT_FALSE(second->hasTextFlag(TextArea::kTextJoinerBefore | TextArea::kTextNonJoinerBefore));
    EXPECT_TRUE(second->hasTextFlag(TextArea::kTextJoinerAfter));
    // The links are undone while both areas still exist, because the copy is released before the
    // fixture and its tree.
    f.area->setNextContinued(nullptr);
    second->setPreviousContinued(nullptr);
}

// The break search measures every prefix of a text in one sweep: each must be what measuring
// that prefix alone gives, bit for bit, whether the text keeps glyph records (ligatures,
// kerning) or is summed from its shaped run, across surrogate pairs, no-break spaces taken as
// word spaces, right-to-left runs and CJK justification.
TEST(TextMeasurement, PrefixSweepAnswersWhatEachPrefixMeasures)
{
    struct Case {
        const char* attributes;
        std::u16string text;
    };
    // In order: plain text, ligatures with a no-break space, kerning across a zero width space,
    // characters outside the BMP, Arabic in a right-to-left block, and justified Japanese.
    const Case cases[] = {
        {"", u"Paragraph 12: the quick brown fox, jumps."},
        {"qvr:kerning-mode='pair' qvr:ligature-mode='latin'", u"AVA office fi To\u00A0Wa"},
        {"qvr:kerning-mode='pair' qvr:ligature-mode='none'", u"AV To Ta\u200BYo"},
        {"qvr:kerning-mode='pair' qvr:ligature-mode='latin'", u"a\U0001D400b \U0001D401 fi"},
        {"direction='rtl' qvr:kerning-mode='pair'", u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644"},
        {"text-align='justify' language='ja'", u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002"},
    };
    // Exact comparison on purpose, without tolerance. NaN is never equal to itself, so two NaN
    // values are accepted separately.
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const Case& c : cases) {
        test::LayoutFixture f(std::string("<fo:block xmlns:qvr='urn:x-droengine:fo-extensions' "
                                          "font-family='DejaVu Sans' font-size='10pt' ") +
                              c.attributes + ">x</fo:block>");
        FObject* block = f.flowChild(0);
        f.openPage(1);
        f.open(block, KN_BlockArea);
        Area* line = f.ctx()->makeLineArea(block);
        f.ctx()->makeTextAreas(UnicodeString(c.text.data(), static_cast<int32_t>(c.text.size())),
                               kvCast<FObject>(block->getFirstChild()));
        TextArea* area = nullptr;
        for (Area* a = line ? line->getFirstChildArea() : nullptr; a && !area; a = a->getNextSiblingArea())
            area = kvCast<TextArea>(a);
        ASSERT_TRUE(area) << c.attributes;
        // Built once per text and used for all the ends below, so any state it keeps between calls
        // is tested as well.
        TextPrefixWidths widths(area);
        const int32_t length = area->getTextWithGlyphInfo().getText().length();
        // Ends asked out of order too: the counts behind the sweep start again. A middle end
        // first, before anything has measured the whole text.
        std::vector<int32_t> ends{length / 2};
        // Includes -1 and one past the end, which calcTextWidthRange treats as the whole text, and
        // 0, the empty prefix. For the seven Japanese characters the list is 3, then -1 to 8, then
        // 2 and 6.
        for (int32_t end = -1; end <= length + 1; ++end)
            ends.push_back(end);
        // After the rising run this steps back to a short prefix, and the next end moves forward
        // again from there.
        ends.push_back(2);
        ends.push_back(length - 1);
        for (int32_t end : ends) {
            // The sweep is asked before the direct measurement of the same end, so it cannot lean
            // on a result which that call has just produced.
            const DRLengthRange got = widths.upTo(end);
            const DRLengthRange expected = area->calcTextWidthRange(0, end, nullptr);
            EXPECT_TRUE(same(got.getMinimum(), expected.getMinimum()) && same(got.getOptimum(), expected.getOptimum()) &&
                        same(got.getMaximum(), expected.getMaximum()) && same(got.getLength(), expected.getLength()))
                << c.attributes << " end " << end << ": " << float(got.getOptimum()) << " against "
                << float(expected.getOptimum());
        }
    }
}

} // namespace
