/*
 * Checks what the area root keeps for the whole document: colour profiles, punctuation spacing by
 * language, and the answers it gives to page-level queries. The fixture's tree has no formatter,
 * so its root has no settings to fall back on; the spacing test that needs them builds a second
 * tree bound to a formatter. Both stores keep the first value entered under a key and ignore a
 * later one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "settings/DRSettings.h"

using namespace DroEngine;

namespace {

class AreaRootTest : public ::testing::Test {
protected:
    AreaRoot* makeRoot(AreaTree* t)
    {
        KvPtr<Area> area = t->createArea(KvName(KN_AreaRoot));
        t->appendChild(area);
        // The root is returned as a plain pointer, and the local KvPtr ends here. From then on the
        // tree is what holds the area, so it has to be appended first and must not be used after
        // the tree is gone.
        return static_cast<AreaRoot*>(area.get());
    }
    KvPtr<AreaTree> tree{new AreaTree()};
};

TEST_F(AreaRootTest, ColorProfilesAreKeptOnceUnderTheirDeclaredName)
{
    AreaRoot* root = makeRoot(tree.get());
    const KvValue profile(UnicodeString(u"url(sRGB.icc)"));
    EXPECT_TRUE(root->addColorProfile(KvName("#p"), profile));
    EXPECT_FALSE(root->addColorProfile(KvName("#p"), KvValue(UnicodeString(u"other"))));
    EXPECT_TRUE(root->addColorProfile(KvName("cmyk"), KvValue(int32_t{1})));

    EXPECT_EQ(root->getColorProfile(KvName("#p")), profile);
    EXPECT_TRUE(root->getColorProfile(KvName("missing")).isNull());
    // A null array asks for the count alone, so a caller can size the array for the second call.
    ASSERT_EQ(root->getColorProfileNames(nullptr), 2);
    KvName names[2];
    EXPECT_EQ(root->getColorProfileNames(names), 2);
    // Either order passes here, since the order of the two KvNames is not assumed; the next check
    // needs them ascending.
    EXPECT_TRUE((names[0] == KvName("#p") && names[1] == KvName("cmyk")) ||
                (names[1] == KvName("#p") && names[0] == KvName("cmyk")));
    EXPECT_LT(names[0], names[1]);

    // The trait names each profile with '_' for '#'; the refused duplicate left it alone.
    const KvValue trait = root->getTrait(FPName(KN_color_profile));
    ASSERT_TRUE(trait.isCompound());
    EXPECT_EQ(trait.getNamedItem(KvName("_p")), profile);
    EXPECT_TRUE(trait.hasNamedItem(KvName("cmyk")));
    EXPECT_FALSE(trait.hasNamedItem(KvName("#p")));
}

TEST_F(AreaRootTest, PunctuationSpacingKeepsTheFirstValue)
{
    AreaRoot* root = makeRoot(tree.get());
    const DRLang ja("ja");
    root->setSpaceStartPunctuation(ja, u'(', KvValue(KvLength(2.0f)));
    // The second value for the same language and character is ignored: 2 stays, not 5.
    root->setSpaceStartPunctuation(ja, u'(', KvValue(KvLength(5.0f)));
    root->setSpaceEndPunctuation(ja, u')', KvValue(KvLength(3.0f)));
    const DR_EUPunctuationSpaces* record = root->getEUPunctuationSpaces(ja);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->spaceStartPunctuation.count(u'('), 1u);
    EXPECT_EQ(record->spaceStartPunctuation.at(u'('), KvValue(KvLength(2.0f)));
    EXPECT_EQ(record->spaceEndPunctuation.size(), 1u);
    EXPECT_TRUE(record->spaceBetweenDigitAndPunctuation.empty());

    // White space is never entered, but the language's record is made.
    const DRLang fr("fr");
    for (char16_t ch : {u' ', u'\t', u'\n', u'\r'})
        root->setSpaceBetweenPunctuationAndDigit(fr, ch, KvValue(KvLength(1.0f)));
    EXPECT_TRUE(root->hasEUSpaceInfo(fr));
    ASSERT_NE(root->getEUPunctuationSpaces(fr), nullptr);
    EXPECT_TRUE(root->getEUPunctuationSpaces(fr)->spaceBetweenPunctuationAndDigit.empty());
    EXPECT_FALSE(root->hasEUSpaceInfo(DRLang("de")));
}

TEST_F(AreaRootTest, DocumentSpacingWinsLanguageByLanguage)
{
    // Declared before the tree, the formatter is destroyed after it. The tree takes no reference,
    // so this order keeps its pointer valid.
    KvPtr<Formatter> formatter(new Formatter());
    const int32_t count = formatter->getRefCount();
    KvPtr<AreaTree> bound(new AreaTree(formatter.get()));
    EXPECT_EQ(formatter->getRefCount(), count); // a back pointer only
    AreaRoot* root = makeRoot(bound.get());
    ASSERT_NE(root->getSettings(), nullptr);

    const DRLang ja("ja");
    root->setSpaceStartPunctuation(ja, u'(', KvValue(KvLength(2.0f)));
    EXPECT_FLOAT_EQ(root->getSpaceStartPunctuation(ja, u'(', nullptr), 2.0f);
    // A character the document's language leaves out is undefined, not the settings' value.
    EXPECT_TRUE(std::isnan(root->getSpaceStartPunctuation(ja, u'[', nullptr)));
    // The start and end tables are separate: '(' was entered as a start character only, so its end
    // space is NaN.
    EXPECT_TRUE(std::isnan(root->getSpaceEndPunctuation(ja, u'(', nullptr)));
    // A language the document does not define is the settings' (0 when they have none).
    EXPECT_EQ(root->hasEUSpaceInfo(DRLang("de")), root->getSettings()->hasEUSpaceInfo(DRLang("de")));
    // The settings may define de themselves, so the value 0 is checked only when they do not.
    if (!root->getSettings()->hasEUSpaceInfo(DRLang("de"))) {
        EXPECT_EQ(float(root->getSpaceStartPunctuation(DRLang("de"), u'(', nullptr)), 0.0f);
    }
}

TEST_F(AreaRootTest, PageLevelAnswers)
{
    AreaRoot* root = makeRoot(tree.get());
    // A bogus string means no prefix at all, while the format is a valid but empty string.
    EXPECT_TRUE(root->getPageNumberPrefix().isBogus());
    EXPECT_FALSE(root->getFormat().isBogus());
    EXPECT_TRUE(root->getFormat().isEmpty());
    EXPECT_EQ(root->getPageNumber(), 0);
    EXPECT_EQ(root->getAbsPageNumber(), 0);
    EXPECT_EQ(root->getLineNumber(), 0);
    EXPECT_TRUE(root->getAreaClass().isNull());
    EXPECT_FALSE(root->canHaveMargin() || root->canHaveBorder() || root->canHavePadding() || root->canHaveBackground());
    const LineNumberParams& params = root->getLineNumberParams();
    EXPECT_EQ(params.counter, 1);
    EXPECT_EQ(params.interval, 1);
    EXPECT_EQ(params.resetMode, KN_none);
    EXPECT_TRUE(params.formatText.isEmpty());
    // Without a formatter the root has no settings and no context.
    EXPECT_EQ(root->getSettings(), nullptr);
    EXPECT_EQ(root->getFContext(), nullptr);
}

} // namespace
