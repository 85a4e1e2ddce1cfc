/*
 * Checks how an area keeps traits: a value goes in through setTrait or a setter and comes back
 * through getTrait, a typed getter or the node flags. A trait may be kept as an attribute,
 * mirrored in state bits or ranges, or computed on reading, and the tests settle which of these
 * answers when they differ. Areas come from the fixture's make or from XML loaded into its tree,
 * and are linked before their relations are asked for. The final tests call static Area helpers
 * that take no area.
 */
#include "areatree/support/AreaFixture.h"

#include <cmath>
#include <sstream>
#include <string>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"

using namespace DroEngine;

namespace {

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

using AreaTraitTest = DroEngine::test::AreaFixture;

TEST_F(AreaTraitTest, NewAreaIsFinishedFirstLastAndAuto)
{
    KvPtr<Area> area = make(KN_BlockArea);
    EXPECT_TRUE(area->isFinished());
    EXPECT_TRUE(area->isFirst());
    EXPECT_TRUE(area->isLast());
    EXPECT_FALSE(area->isSelected());
    EXPECT_EQ(area->getBorder(), nullptr);
    EXPECT_EQ(area->getBackground(), nullptr);
    EXPECT_EQ(area->getLink(), nullptr);
    EXPECT_EQ(area->getOutlineItem(), nullptr);
    EXPECT_EQ(area->getAnnotation(), nullptr);
    // An unset range holds NaN in its length, minimum, optimum and maximum. NaN is unequal to
    // itself, so EXPECT_EQ could not match it and isnan is needed.
    for (const DRLengthRange& r : {area->getBPDimRange(), area->getIPDimRange()}) {
        EXPECT_TRUE(std::isnan(r.getLength()));
        EXPECT_TRUE(std::isnan(r.getMinimum()));
        EXPECT_TRUE(std::isnan(r.getOptimum()));
        EXPECT_TRUE(std::isnan(r.getMaximum()));
    }
    EXPECT_EQ(area->getFlag2Word(), 0u);
    EXPECT_EQ(area->getFlag3Word(), 0u);
    EXPECT_EQ(area->getGeneratedByNode(), nullptr);
    EXPECT_TRUE(area->getTrait(FPName(KN_is_first)).isTrue());
    EXPECT_TRUE(area->getTrait(FPName(KN_is_last)).isTrue());
    area->setFinished(false);
    EXPECT_FALSE(area->isFinished());
}

// The stored orientation is 0, 90, 180 or 270. The table fits rounding to the nearest quarter
// turn, halves away from zero, then wrapping into one full turn: 100 / 90 is 1.11, which gives 90;
// 45 / 90 is 0.5, which gives 90; -45 / 90 is -0.5, which goes to -90 and wraps to 270.
TEST_F(AreaTraitTest, ReferenceOrientationIsNormalisedOnAbsoluteAreas)
{
    struct Case {
        int32_t given;
        int32_t stored;
    };
    const Case cases[] = {{-90, 270}, {360, 0}, {100, 90}, {90, 90}, {-45, 270}, {44, 0}, {45, 90},
                          {-180, 180}, {270, 270}, {-360, 0}, {720, 0}};
    KvPtr<Area> region = make(KN_RegionViewportArea);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // One region takes the cases in turn, so a later value has to replace the earlier one in
        // both places: the getter gives the normalised number, 270 for -90, and the trait gives
        // back -90.
        region->setTrait(FPName(KN_reference_orientation), KvValue(c.given));
        EXPECT_EQ(region->getReferenceOrientation(), c.stored);
        EXPECT_EQ(region->getTrait(FPName(KN_reference_orientation)), KvValue(c.given)); // the attribute
    }
    region->setTrait(FPName(KN_reference_orientation), KvValue(-90.0, KU_DEG));
    EXPECT_EQ(region->getReferenceOrientation(), 270);

    // Only absolute areas keep an orientation of their own.
    KvPtr<Area> block = make(KN_BlockArea);
    block->setTrait(FPName(KN_reference_orientation), KvValue(int32_t{90}));
    EXPECT_EQ(block->getReferenceOrientation(), 0);
}

// A box trait raises its node flag by being present, whatever it says: a 0pt padding or a border
// style of none still raises kPadding or kBorder. A raised flag means that there is a trait to
// look at, not that something will be painted.
TEST_F(AreaTraitTest, SetTraitMirrorsStateBits)
{
    struct Case {
        KvNameEnum trait;
        const char* value;
        uint32_t bits;
    };
    const Case cases[] = {
        {KN_padding_start, "0pt", Area::kPadding},
        {KN_padding_before, "2pt", Area::kPadding},
        {KN_border_after_width, "0pt", Area::kBorder},
        {KN_border_start_style, "none", Area::kBorder},
        {KN_background_color, "transparent", Area::kBackground},
        {KN_background_image, "none", Area::kBackground},
        {KN_border_top_left_radius, "2pt", Area::kBorder | Area::kSpecialBorder},
        {KN_box_shadow, "none", Area::kBorder | Area::kSpecialBorder},
        {KN_diagonal_border_style, "solid", Area::kBorder | Area::kSpecialBorder},
        {KN_annotation_type, "text", Area::kAnnotation},
        {KN_outline_level, "1", Area::kBookmark},
        {KN_underline_score, "1", Area::kTextDecoration},
        {KN_blink, "false", Area::kTextDecoration},
        {KN_visibility, "hidden", Area::kHidden},
        {KN_visibility, "collapse", Area::kHidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The box bits stay set once raised, so a fresh area is needed for each case; on a shared
        // one the second padding row would add no new bit and fail.
        KvPtr<Area> area = make(KN_BlockArea);
        // A new area may already carry flags, so these are masked out below. The comparison is for
        // equality, which makes a trait that raises one bit too many fail as well.
        const uint32_t before = area->getNodeFlags();
        area->setTrait(FPName(c.trait), KvParser::parse(UnicodeString(c.value)));
        EXPECT_EQ(area->getNodeFlags() & ~before, c.bits) << "trait " << utf8(FPName(c.trait).getLocalName().toString());
    }

    KvPtr<Area> area = make(KN_BlockArea);
    area->setTrait(FPName(KN_padding_start), KvParser::parse(UnicodeString(u"0pt")));
    area->setTrait(FPName(KN_border_before_width), KvParser::parse(UnicodeString(u"0pt")));
    EXPECT_NE(area->getBorder(), nullptr);
    // Setting a trait never clears the box and bookmark bits again.
    area->setTrait(FPName(KN_padding_start), KvValue());
    EXPECT_TRUE(area->hasNodeFlag(Area::kPadding | Area::kBorder));

    area->setTrait(FPName(KN_visibility), KvValue(KvName(KN_hidden)));
    EXPECT_EQ(area->getVisibility(), KN_hidden);
    // Visibility differs from the box traits: kHidden follows the current value and goes away
    // again when the area becomes visible.
    area->setTrait(FPName(KN_visibility), KvValue(KvName(KN_visible)));
    EXPECT_FALSE(area->hasNodeFlag(Area::kHidden));
}

// A chain is linked from both sides, next on the earlier area and previous on the later one. An
// area without a neighbour on one side is first or last there, so the middle area loses both
// states it was made with.
TEST_F(AreaTraitTest, ContinuedChainKeepsFirstAndLastInStep)
{
    KvPtr<Area> first = make(KN_BlockArea), second = make(KN_BlockArea), third = make(KN_BlockArea);
    first->setNextContinued(second);
    second->setPreviousContinued(first);
    second->setNextContinued(third);
    third->setPreviousContinued(second);
    EXPECT_TRUE(first->isFirst());
    EXPECT_FALSE(first->isLast());
    EXPECT_FALSE(second->isFirst() || second->isLast());
    EXPECT_TRUE(third->getTrait(FPName(KN_is_last)).isTrue());
    EXPECT_FALSE(third->getTrait(FPName(KN_is_first)).isTrue());
    EXPECT_EQ(third->getFirstContinued(), first.get());
    EXPECT_EQ(first->getLastContinued(), third.get());
    EXPECT_EQ(second->getFirstContinued(), first.get());

    // Only the first area of a chain carries the annotation.
    second->setTrait(FPName(KN_annotation_type), KvValue(UnicodeString(u"text")));
    // second was given the same trait while first had no annotation yet, so its null annotation
    // below comes from its place in the chain and not from one already present.
    first->setTrait(FPName(KN_annotation_type), KvValue(UnicodeString(u"text")));
    EXPECT_EQ(second->getAnnotation(), nullptr);
    EXPECT_NE(first->getAnnotation(), nullptr);

    third->setPreviousContinued(nullptr);
    EXPECT_TRUE(third->isFirst());
    EXPECT_EQ(third->getFirstContinued(), third.get());
}

TEST_F(AreaTraitTest, NavigationSkipsWhatIsNotANormalArea)
{
    KvPtr<Area> block = make(KN_BlockArea);
    KvPtr<Area> anchorOut = make(KN_FlowReferenceArea); // an area, not a normal one
    KvPtr<Area> text = make(KN_TextArea);
    block->appendChild(anchorOut);
    block->appendChild(text);
    EXPECT_EQ(block->getFirstChildNormalArea(), text.get());
    EXPECT_EQ(block->getLastChildNormalArea(), text.get());
    EXPECT_EQ(anchorOut->getNextSiblingNormalArea(), text.get());
    EXPECT_EQ(text->getPreviousSiblingNormalArea(), nullptr);

    // A text node first ends the search, even with a normal area after it.
    KvPtr<Area> other = make(KN_BlockArea);
    other->appendChild(tree->createTextNode(UnicodeString(u"x")));
    other->appendChild(make(KN_BlockArea));
    // Both getters give null though a block area follows the text node. Null from them is
    // therefore no proof that the parent has no area among its children.
    EXPECT_EQ(other->getFirstChildNormalArea(), nullptr);
    EXPECT_EQ(other->getFirstChildArea(), nullptr);

    // Containing areas are proper ancestors.
    KvPtr<Area> line = make(KN_LineArea), inner = make(KN_LineArea), inline_ = make(KN_InlineArea);
    line->appendChild(inner);
    inner->appendChild(inline_);
    // inner is a line area itself, yet the search starts at its parent and gives line. A line area
    // also counts as a block area, so inline_ gets inner for both questions.
    EXPECT_EQ(inner->getContainingLineArea(), line.get());
    EXPECT_EQ(inline_->getContainingLineArea(), inner.get());
    EXPECT_EQ(inline_->getContainingBlockArea(), inner.get());
    EXPECT_EQ(line->getContainingLineArea(), nullptr);

    KvPtr<Area> viewport = make(KN_BlockViewportArea), reference = make(KN_FlowReferenceArea);
    viewport->appendChild(reference);
    EXPECT_TRUE(reference->isChildOfViewportArea());
    EXPECT_FALSE(viewport->isChildOfViewportArea());
    EXPECT_EQ(reference->getContainingReferenceArea(), viewport.get());

    inline_->setTrait(FPName(KN_is_first), KvValue(true)); // an area-only trait is only stored
    EXPECT_TRUE(inline_->isFirst());
}

// Width and height are worked out from the two progression ranges and the writing mode. Horizontal
// text takes width from the inline range, 100, and height from the block range, 20; tb-rl swaps
// them to 20 and 100 without the ranges being set again.
TEST_F(AreaTraitTest, WritingModeAndComputedTraits)
{
    KvPtr<Area> area = make(KN_BlockArea);
    area->setIPDimRange(DRLengthRange(KvLength(100.0f)));
    area->setBPDimRange(DRLengthRange(KvLength(20.0f)));
    EXPECT_EQ(area->getTrait(FPName(KN_width)).getLengthValue(), 100.0f);
    EXPECT_EQ(area->getTrait(FPName(KN_height)).getLengthValue(), 20.0f);

    area->setTrait(FPName(KN_writing_mode), KvValue(KvName(KN_tb_rl)));
    EXPECT_TRUE(area->isVerticalText());
    EXPECT_EQ(area->getWritingMode(), KvWritingMode::fromName(KvName(KN_tb_rl)));
    EXPECT_EQ(area->getTrait(FPName(KN_width)).getLengthValue(), 20.0f); // the BP length
    EXPECT_EQ(area->getTrait(FPName(KN_height)).getLengthValue(), 100.0f);

    area->setTrait(FPName(KN_writing_mode), KvValue(KvName(KN_rl_tb)));
    EXPECT_EQ(area->getTrait(FPName(KN_direction)).getNameValue(), KN_rtl);
    EXPECT_FALSE(area->isVerticalText());
    // The attribute stays what was set; direction comes from the bits.
    EXPECT_EQ(area->getTrait(FPName(KN_writing_mode)).getNameValue(), KN_rl_tb);

    EXPECT_EQ(area->getTrait(FPName(KN_area_class)).getNameValue(), KN_xsl_normal);
    EXPECT_TRUE(area->getTrait(FPName(KN_is_reference_area)).isFalse());
    EXPECT_TRUE(make(KN_RegionReferenceArea)->getTrait(FPName(KN_is_reference_area)).isTrue());
    EXPECT_TRUE(area->getTrait(FPName(KN_space_before)).isCompound());
    EXPECT_EQ(area->getTrait(FPName(KN_block_progression_dimension)).getLengthValue(), 20.0f);

    // Without attribute, computed value or FO, a trait is null but for the font defaults.
    EXPECT_TRUE(area->getTrait(FPName(KN_color)).isNull());
    // An area made by the factory has a default for font weight but none for font stretch; a
    // loaded page answers normal for the latter, as LoadedAreasAnswerFontDefaults shows.
    EXPECT_EQ(area->getTrait(FPName(KN_font_weight)), KvValue(int32_t{400}));
    EXPECT_TRUE(area->getTrait(FPName(KN_font_stretch)).isNull());
}

TEST_F(AreaTraitTest, LoadedAreasAnswerFontDefaults)
{
    std::istringstream in("<AreaRoot xmlns='urn:x-droengine:area-tree'><PageViewportArea color='red'/></AreaRoot>");
    tree->load(in);
    tree->loadAll();
    Area* root = tree->getAreaRoot();
    ASSERT_NE(root, nullptr);
    // getFirstChildArea gives null when a text node stands first, so the page tag follows the root
    // tag directly in the XML.
    Area* page = root->getFirstChildArea();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isLoaded());
    EXPECT_EQ(page->getTypeID(), PageViewportArea::getStaticTypeID());
    EXPECT_EQ(page->getTrait(FPName(KN_font_weight)), KvValue(int32_t{400}));
    EXPECT_EQ(page->getTrait(FPName(KN_font_style)).getNameValue(), KN_normal);
    EXPECT_EQ(page->getTrait(FPName(KN_font_stretch)).getNameValue(), KN_normal);
    EXPECT_TRUE(root->getTrait(FPName(KN_color)).isNull());
    EXPECT_FALSE(page->getTrait(FPName(KN_color)).isNull()); // the attribute still wins
}

TEST_F(AreaTraitTest, SetTraitValueIsReturnedAsSet)
{
    KvPtr<Area> area = make(KN_TextArea);
    const KvValue color(KvColor::fromRGB(1, 2, 3));
    area->setTrait(FPName(KN_color), color);
    EXPECT_EQ(area->getTrait(FPName(KN_color)), color);
    area->setTrait(FPName(KN_script), KvValue(KvName(KN_none)));
    EXPECT_EQ(area->getTrait(FPName(KN_script)).getNameValue(), KN_none);

    area->setID(KvName("a-1"));
    EXPECT_EQ(area->getID(), KvName("a-1"));
    EXPECT_TRUE(make(KN_BlockArea)->getID().isNull());

    area->setTrait(FPName(KN_overflow), KvValue(KvName(KN_error_if_overflow)));
    EXPECT_TRUE(area->isErrorIfOverflow());
}

// The kind of the returned value tells the outcome: a colour if the whole text was understood,
// else a string. Bad text throws nothing, so callers must test isColor before reading a colour.
TEST_F(AreaTraitTest, ParseColor)
{
    KvValue red = Area::parseColor(UnicodeString(u"#ff0000"), nullptr, false);
    ASSERT_TRUE(red.isColor());
    EXPECT_EQ(red.getColorValue().getRGB24(), 0xff0000u);
    // A colour followed by more text is no colour: the text comes back whole.
    KvValue text = Area::parseColor(UnicodeString(u"#ff0000 red"), nullptr, false);
    EXPECT_TRUE(text.isString());
    EXPECT_EQ(text.getStringValue(), UnicodeString(u"#ff0000 red"));
    EXPECT_TRUE(Area::parseColor(UnicodeString(u"nonsense("), nullptr, false).isString());

    // A PANTONE spot colour given by name alone takes what the tables have for its variant:
    // the alternate RGB colour for C, the CMYK values for PC.
    auto spotByName = [](const char* name) {
        KvColor spot;
        spot.setSeparation(KvName(name), 1.0f);
        spot.adjustSeparationFlags(false, false, false);
        return Area::parseColor(spot.toString(), nullptr, false);
    };
    KvValue coated = spotByName("PANTONE 100 C");
    ASSERT_TRUE(coated.isColor());
    EXPECT_TRUE(coated.getColorValue().isSeparation());
    EXPECT_TRUE(coated.getColorValue().hasAlternate());
    // Red is in the top byte, so 0xf3ec7a is red 243, green 236 and blue 122. The C variant has
    // this alternate and no CMYK, the PC variant the reverse, so code using a spot colour has to
    // ask which it holds.
    EXPECT_EQ(coated.getColorValue().getAlternate().getRGB24(), 0xf3ec7au);
    EXPECT_FALSE(coated.getColorValue().hasCMYK());
    EXPECT_EQ(coated.getColorValue().getName(), KvName("PANTONE 100 C"));
    KvValue process = spotByName("PANTONE 100 PC");
    ASSERT_TRUE(process.isColor());
    EXPECT_TRUE(process.getColorValue().hasCMYK());
    EXPECT_FLOAT_EQ(process.getColorValue().getYellow(), 0.58f);
    EXPECT_FALSE(process.getColorValue().hasAlternate());
    // Other spot colours are left as the text gave them.
    EXPECT_FALSE(spotByName("Gold").getColorValue().hasAlternate());
}

// In compound text a semicolon, brace or backslash inside a value has a backslash before it.
// setEscapedNamedItem adds these and parseCompoundText leaves them in, so removing them falls to
// whoever reads the item. Here a;b{c}\d is stored as a\;b\{c\}\\d.
TEST_F(AreaTraitTest, CompoundTextReadsWhatEscapedItemsWrite)
{
    KvValue entry = KvValue::makeCompound();
    Area::setEscapedNamedItem(entry, KvName("title"), KvValue(UnicodeString(u"a;b{c}\\d")));
    KvValue child = KvValue::makeCompound();
    child.setNamedItem(KvName("title"), KvValue(UnicodeString(u"x")));
    Area::setEscapedNamedItem(entry, KvName(KN_child), child);
    EXPECT_EQ(entry.getNamedItem(KvName("title")).getStringValue(), UnicodeString(u"a\\;b\\{c\\}\\\\d"));
    EXPECT_TRUE(entry.getNamedItem(KvName(KN_child)).isCompound()); // links are not escaped

    // The parser splits at semicolons that are neither escaped nor inside nested braces, and trims
    // blanks around a value. The semicolon after x does not split, so the count is 3, and child
    // comes back as text still to be parsed. Numbers stay text too: n is the string 1.
    const KvValue back = Area::parseCompoundText(UnicodeString(u"{title: a\\;b\\{c\\}\\\\d ; child:{title:x;next:{title:y}}; n:1}"));
    ASSERT_TRUE(back.isCompound());
    EXPECT_EQ(back.getNamedItem(KvName("title")).getStringValue(), UnicodeString(u"a\\;b\\{c\\}\\\\d"));
    EXPECT_EQ(back.getNamedItem(KvName(KN_child)).getStringValue(), UnicodeString(u"{title:x;next:{title:y}}"));
    EXPECT_EQ(back.getNamedItem(KvName("n")).getStringValue(), UnicodeString(u"1"));
    EXPECT_EQ(back.getNamedItemCount(), 3);

    EXPECT_EQ(Area::parseCompoundText(UnicodeString(u"{")).getNamedItemCount(), 0);
    EXPECT_EQ(Area::parseCompoundText(UnicodeString(u"no braces")).getNamedItemCount(), 0);
    // An unterminated value runs to the end of the text.
    EXPECT_EQ(Area::parseCompoundText(UnicodeString(u"{k:v{")).getNamedItem(KvName("k")).getStringValue(), UnicodeString(u"v{"));
}

// The answer goes by the kind of value. An array counts even if its one item is a plain length,
// and unparsed text is searched for a percentage, while a plain string is not. True thus means
// that a percentage is possible, not that one is there.
TEST_F(AreaTraitTest, ValueHasPercentage)
{
    EXPECT_TRUE(Area::valueHasPercentage(KvValue(50.0, KU_PERCENT)));
    EXPECT_TRUE(Area::valueHasPercentage(KvValue::makeArray({KvValue(KvLength(1.0f))})));
    EXPECT_FALSE(Area::valueHasPercentage(KvValue(KvLength(1.0f))));
    EXPECT_TRUE(Area::valueHasPercentage(KvValue::makeUnparsed(UnicodeString(u"foo(10% , 2pt)"))));
    EXPECT_FALSE(Area::valueHasPercentage(KvValue::makeUnparsed(UnicodeString(u"foo(10pt)"))));
    EXPECT_FALSE(Area::valueHasPercentage(KvValue(UnicodeString(u"10%")))); // a plain string
}

} // namespace
