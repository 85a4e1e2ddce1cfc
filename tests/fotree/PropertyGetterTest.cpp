// Typed property getters and the XSL property-value functions of FOs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/KvNameEnum.h"
#include "common/KvScript.h"
#include "font/DRFont.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"
#include "properties/FPName.h"
#include "fotree/support/FOTestSupport.h"

namespace DroEngine::test {
namespace {

// One block carrying the attributes.
struct OneBlock {
    LoadedFO doc;
    FObject* block;
};

OneBlock blockWith(const std::string& attributes)
{
    OneBlock b{loadFO(inFlow("<fo:block " + attributes + "/>")), nullptr};
    b.block = findFO(b.doc.tree->getRootFO(), KN_block);
    return b;
}

TEST(PropertyGetters, PunctuationTrimWords)
{
    struct Case {
        const char* attributes;
        uint16_t expected;
    };
    const Case cases[] = {
        {"qvr:punctuation-trim='end start'", 10},
        {"qvr:punctuation-trim='end end-auto'", 16},
        {"qvr:punctuation-trim='all start'", 128},
        {"qvr:punctuation-trim='both end-except-fullstop'", 34},
        {"qvr:punctuation-trim='start' language='en'", 0},
        {"qvr:punctuation-trim='start' language='ja'", 2},
        {"qvr:punctuation-trim='none'", 0},
    };
    for (const Case& c : cases) {
        OneBlock b = blockWith(c.attributes);
        ASSERT_NE(b.block, nullptr) << c.attributes;
        EXPECT_EQ(b.block->getPunctuationTrim(), c.expected) << c.attributes;
        // Cached: asked again, the same answer.
        EXPECT_EQ(b.block->getPunctuationTrim(), c.expected) << c.attributes;
    }
}

TEST(PropertyGetters, DecodedExtensionSettings)
{
    struct Case {
        const char* attributes;
        uint16_t (FObject::*getter)();
        uint16_t expected;
    };
    const Case cases[] = {
        {"qvr:kerning-mode='pair'", &FObject::getKerningMode, 0x800},
        {"qvr:kerning-mode='pair contextual'", &FObject::getKerningMode, 0x1800},
        {"qvr:kerning-mode='none'", &FObject::getKerningMode, 0},
        {"qvr:ligature-mode='all'", &FObject::getLigatureMode, 6},
        {"qvr:ligature-mode='kana latin'", &FObject::getLigatureMode, 6},
        {"qvr:text-autospace='ideograph-alpha ideograph-space'", &FObject::getTextAutospace, 36},
        {"qvr:text-justify-trim='auto' language='en'", &FObject::getJustifyTrim, 194},
        {"qvr:text-justify-trim='punctuation' language='en'", &FObject::getJustifyTrim, 0},
        {"qvr:text-justify-trim='punctuation-except-fullstop kana'", &FObject::getJustifyTrim, 44},
        {"", &FObject::getHangingPunctuation, 0},
    };
    for (const Case& c : cases) {
        OneBlock b = blockWith(c.attributes);
        ASSERT_NE(b.block, nullptr) << c.attributes;
        EXPECT_EQ((b.block->*c.getter)(), c.expected) << c.attributes;
    }
}

TEST(PropertyGetters, FontFeatureAndGlyphVariant)
{
    struct Case {
        const char* text;
        FontFeature expected;
    };
    const Case cases[] = {
        {"3", {0x61616C74u, 3}}, {"nalt 2", {0x6E616C74u, 2}}, {"onum", {0x6F6E756Du, 1}}, {"0", {}}, {"smcp", {}},
    };
    for (const Case& c : cases) {
        OneBlock b = blockWith(std::string("qvr:alt-glyph='") + c.text + "'");
        EXPECT_EQ(b.block->getFontFeature(), c.expected) << c.text;
    }
    EXPECT_EQ(blockWith("qvr:jis-glyph-variant='jp90'").block->getEastAsianVariant(), 0x6A703930u);
    EXPECT_EQ(blockWith("").block->getEastAsianVariant(), 0u);
}

TEST(PropertyGetters, PageSizesAndColumnSpan)
{
    LoadedFO doc = loadFO(kRoot +
                          "<fo:layout-master-set><fo:simple-page-master master-name='m' page-height='1pt' "
                          "page-width='200pt' margin-left='10pt' margin-right='10pt'>"
                          "<fo:region-body margin-left='5pt' padding-left='2pt'/></fo:simple-page-master>"
                          "</fo:layout-master-set><fo:page-sequence master-reference='m'>"
                          "<fo:flow flow-name='xsl-region-body'><fo:wrapper><fo:block span='all'/></fo:wrapper>"
                          "<fo:block><fo:float><fo:block span='all'/></fo:float></fo:block>"
                          "</fo:flow></fo:page-sequence></fo:root>");
    FObject* master = findFO(doc.tree->getRootFO(), KN_simple_page_master);
    FObject* body = findFO(master, KN_region_body);
    EXPECT_EQ(master->getPageHeight(), 3.0f);
    EXPECT_EQ(master->getRegionContentWidth(body, false), 175.0f);
    // Padding counts once the region is known to have some.
    EXPECT_EQ(master->getRegionContentWidth(body, true), 175.0f);
    body->setNodeFlag(FOFlag::hasPadding | FOFlag::hasBorder, true);
    body->setPropertyValue(FPName(KN_border_left_width), KvValue(KvLength(1.0f)));
    body->setPropertyValue(FPName(KN_border_right_width), KvValue(KvLength(1.0f)));
    EXPECT_EQ(master->getRegionContentWidth(body, true), 171.0f);
    // An unset (NaN) page height stays NaN through the region size.
    master->setPropertyValue(FPName(KN_page_height), KvValue(KvLength(NAN)));
    EXPECT_TRUE(std::isnan(master->getPageHeight()));
    EXPECT_TRUE(std::isnan(master->getRegionContentHeight(body, true)));

    FObject* spanning = findFO(doc.tree->getRootFO(), KN_block, 0);
    FObject* nested = findFO(doc.tree->getRootFO(), KN_block, 2);
    ASSERT_TRUE(spanning && nested);
    // A wrapper is looked through; a float, to which span does not apply, is not.
    EXPECT_EQ(spanning->getColumnSpan(), 2147483647);
    EXPECT_EQ(nested->getColumnSpan(), 0);
}

TEST(PropertyGetters, FontSizeAndWhiteSpaceComeFromTheNearestFlaggedFO)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:inline><fo:character character='x'/></fo:inline></fo:block>"));
    FObject* block = findFO(doc.tree->getRootFO(), KN_block);
    FObject* character = findFO(block, KN_character);
    block->setPropertyValue(FPName(KN_font_size), KvValue(KvLength(9.0f)));
    block->setPropertyValue(FPName(KN_white_space_collapse), KvValue(KN_false));
    block->setNodeFlag(FOFlag::hasFontSize | FOFlag::hasWhiteSpaceHandling, true);
    EXPECT_EQ(character->getFontSize().toPoints(), 9.0f);
    EXPECT_EQ(character->getWhiteSpaceHandling(),
              WhiteSpaceHandling(KvName(KN_treat_as_space), KvName(KN_ignore_if_surrounding_linefeed), KvName(KN_false),
                                 KvName(KN_wrap), KvName(KN_auto)));

    // fo:character: auto suppresses only U+0020, unless tabs are ignored.
    EXPECT_TRUE(character->isSuppressedAtLineBreak(0x20));
    EXPECT_FALSE(character->isSuppressedAtLineBreak(0xA0));
    block->setPropertyValue(FPName(KN_white_space_tab_treatment), KvValue(KN_ignore));
    EXPECT_FALSE(character->isSuppressedAtLineBreak(0x20));
}

// The fonts of an FO are kept while it is formatted, on the nearest FO at or above it that
// gives a font property, for each question (own font, or a script's with a reference
// character); a property written since, on it or on an FO it inherits from, is read again.
TEST(PropertyGetters, KeptFontFollowsPropertyWrites)
{
    LoadedFO doc = loadFO(inFlow("<fo:block font-family='DejaVu Sans'><fo:inline>x</fo:inline></fo:block>"));
    FObject* block = findFO(doc.tree->getRootFO(), KN_block);
    FObject* inl = findFO(block, KN_inline);
    ASSERT_TRUE(block && inl);
    block->setNodeFlag(FOFlag::beingFormatted, true);
    inl->setNodeFlag(FOFlag::beingFormatted, true);
    struct Question {
        int32_t script;
        int32_t hint;
    };
    // The FO's own font, and a text's for its script and first character.
    const Question questions[] = {{-1, 65535}, {KvScript::kDefault, 'x'}};
    auto font = [inl](const Question& q) { return inl->getFont(q.script, DroCommon::DRLang(), false, q.hint, 0); };
    for (const Question& q : questions) {
        const DroFont::DRFont* regular = font(q);
        ASSERT_NE(regular, nullptr);
        EXPECT_EQ(regular->getWeight(), 400);
    }
    block->setOverrideValue(FPName(KN_font_weight), KvValue(700));
    for (const Question& q : questions) {
        const DroFont::DRFont* bold = font(q);
        ASSERT_NE(bold, nullptr);
        EXPECT_EQ(bold->getWeight(), 700);
    }
    inl->setPropertyValue(FPName(KN_font_style), KvValue(KvName(KN_italic)));
    for (const Question& q : questions) {
        const DroFont::DRFont* boldItalic = font(q);
        ASSERT_NE(boldItalic, nullptr);
        EXPECT_NE(boldItalic->getStyle(), DroFont::DRFontStyle::Normal);
        EXPECT_EQ(boldItalic->getWeight(), 700);
    }
    block->clearOverrideValues();
    for (const Question& q : questions)
        EXPECT_EQ(font(q)->getWeight(), 400);
    inl->setNodeFlag(FOFlag::beingFormatted, false);
    block->setNodeFlag(FOFlag::beingFormatted, false);
}

// The language of an FO being formatted, and an inherited property no FO gives, are kept
// and read again once any property is written.
TEST(PropertyGetters, KeptLanguageAndMissingValuesFollowWrites)
{
    LoadedFO doc = loadFO(inFlow("<fo:block language='de'><fo:inline>x</fo:inline></fo:block>"));
    FObject* block = findFO(doc.tree->getRootFO(), KN_block);
    FObject* inl = findFO(block, KN_inline);
    ASSERT_TRUE(block && inl);
    block->beforeFormatting();
    inl->beforeFormatting();
    auto language = [inl] { return std::string(inl->getLanguage().getLanguage()); };
    auto country = [inl] { return std::string(inl->getLanguage().getCountry()); };
    const std::string german = KvLang("de").getLanguage();
    const std::string french = KvLang("fr").getLanguage();
    ASSERT_NE(german, french);
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(language(), german);
    inl->setOverrideValue(FPName(KN_language), KvValue(UnicodeString(u"fr")));
    EXPECT_EQ(language(), french);
    inl->setPropertyValue(FPName(KN_country), KvValue(UnicodeString(u"CH")));
    EXPECT_EQ(country(), std::string(KvLang(UnicodeString(u"fr"), UnicodeString(u"CH")).getCountry()));
    inl->clearOverrideValues();
    EXPECT_EQ(language(), german);

    // Nothing gives line-number: the walk to the root finds nothing, twice, then what an
    // ancestor is given.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_TRUE(inl->getPropertyValue(FPName(KN_line_number)).isNull());
    block->setOverrideValue(FPName(KN_line_number), KvValue(KvName(KN_hide)));
    EXPECT_EQ(inl->getPropertyValue(FPName(KN_line_number)).getNameValue(), KvName(KN_hide));
    inl->afterFormatting();
    block->afterFormatting();
}

// A line-height taken from an ancestor is kept while the FO is formatted, its numbers
// scaled by the asking context's font size, and read again once any property is written.
TEST(PropertyGetters, KeptLineHeightFollowsContextAndWrites)
{
    LoadedFO doc = loadFO(
        inFlow("<fo:block font-size='10pt' line-height='1.5'><fo:inline>x</fo:inline></fo:block>"
               "<fo:block font-size='20pt'/>"));
    FObject* block = findFO(doc.tree->getRootFO(), KN_block);
    FObject* inl = findFO(block, KN_inline);
    FObject* large = block ? kvCast<FObject>(block->getNextSibling()) : nullptr;
    ASSERT_TRUE(block && inl && large);
    for (FObject* fo : {block, inl, large})
        fo->resolveProperties(0);
    ASSERT_FLOAT_EQ(large->getFontSize().toPoints(), 20.0f);
    block->setNodeFlag(FOFlag::beingFormatted, true);
    inl->setNodeFlag(FOFlag::beingFormatted, true);
    auto points = [inl](FObject* context) {
        return inl->getPropertyValue(FPName(KN_line_height), nullptr, context).getLengthValue().toPoints();
    };
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FLOAT_EQ(points(large), 30.0f);
        EXPECT_FLOAT_EQ(points(inl), 15.0f);
        EXPECT_DOUBLE_EQ(inl->getPropertyValue(FPName(KN_line_height)).getRealValue(), 1.5);
    }
    block->setOverrideValue(FPName(KN_line_height), KvValue(KvLength(18.0f)));
    EXPECT_FLOAT_EQ(points(inl), 18.0f);
    block->clearOverrideValues();
    EXPECT_FLOAT_EQ(points(large), 30.0f);
    // A compound's number components scale as a plain number does.
    KvValue compound = KvValue::makeCompound();
    compound.setNamedItem(KvName(KN_optimum), KvValue(2.0, KU_NUMBER));
    compound.setNamedItem(KvName(KN_minimum), KvValue(KvLength(12.0f)));
    block->setPropertyValue(FPName(KN_line_height), compound);
    const KvValue read = inl->getPropertyValue(FPName(KN_line_height), nullptr, large);
    ASSERT_TRUE(read.isCompound());
    EXPECT_FLOAT_EQ(read.getNamedItem(KvName(KN_optimum)).getLengthValue().toPoints(), 40.0f);
    EXPECT_FLOAT_EQ(read.getNamedItem(KvName(KN_minimum)).getLengthValue().toPoints(), 12.0f);
    inl->setNodeFlag(FOFlag::beingFormatted, false);
    block->setNodeFlag(FOFlag::beingFormatted, false);
}

// Names, strings and integers read for every line are kept on the FO from its entry on,
// equal to a plain read, and read again once a property they rest on is written.
TEST(PropertyGetters, KeptReadsFollowWritesAndPlainReads)
{
    LoadedFO doc = loadFO(inFlow("<fo:block qvr:line-continued-mark='+' widows='3' qvr:line-number='show'>"
                                 "<fo:block>x</fo:block></fo:block>"));
    FObject* outer = findFO(doc.tree->getRootFO(), KN_block);
    FObject* inner = outer ? findFO(outer, KN_block, 1) : nullptr;
    ASSERT_TRUE(outer && inner);
    // The walk has entered the outer block before the inner one.
    outer->setNodeFlag(FOFlag::beingFormatted, true);
    const KvNameEnum names[] = {KN_line_continued_mark, KN_widows, KN_line_number, KN_orphans,
                                KN_line_stacking_strategy, KN_hyphenate, KN_word_break};
    auto agrees = [&](const char* when) {
        for (KvNameEnum name : names) {
            const KvValue plain = inner->getPropertyValue(FPName(name));
            EXPECT_TRUE(inner->getKeptPropertyValue(name) == plain) << when << " " << int(name);
            EXPECT_TRUE(inner->getKeptPropertyValue(name) == plain) << when << " again " << int(name);
        }
    };
    for (uint32_t flag : {FOFlag::beingFormatted, FOFlag::formatted}) {
        inner->setNodeFlag(flag, true);
        agrees("entered");
        EXPECT_EQ(inner->getKeptPropertyValue(KN_line_continued_mark).getStringValue(), UnicodeString(u"+"));
        EXPECT_EQ(inner->getKeptPropertyValue(KN_widows).getIntegerValue(), 3);
        outer->setOverrideValue(FPName(KN_line_continued_mark), KvValue(UnicodeString(u"\u00bb")));
        outer->setOverrideValue(FPName(KN_widows), KvValue(5));
        EXPECT_EQ(inner->getKeptPropertyValue(KN_line_continued_mark).getStringValue(), UnicodeString(u"\u00bb"));
        EXPECT_EQ(inner->getKeptPropertyValue(KN_widows).getIntegerValue(), 5);
        agrees("written");
        outer->clearOverrideValues();
        EXPECT_EQ(inner->getKeptPropertyValue(KN_widows).getIntegerValue(), 3);
        inner->setNodeFlag(flag, false);
    }
}

// A write counts against kept reads only where one may rest on it: an FO the walk has entered,
// the parents it skipped to lay out content without them (marker content where it is
// retrieved, a cell's content measured on trial), table columns, and the masters. Attributes
// of FOs loaded ahead of the walk leave every kept read in place.
TEST(PropertyGetters, WritesCountOnlyWhereKeptReadsMayRest)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:marker marker-class-name='m'><fo:block>m</fo:block></fo:marker>a</fo:block>"
                                 "<fo:table><fo:table-column column-width='10pt'/><fo:table-body><fo:table-row>"
                                 "<fo:table-cell><fo:block>c</fo:block></fo:table-cell></fo:table-row></fo:table-body>"
                                 "</fo:table><fo:block space-after='3pt'>later<fo:inline>i</fo:inline></fo:block>"));
    FObject* root = doc.tree->getRootFO();
    FObject* first = findFO(root, KN_block);
    FObject* marker = findFO(root, KN_marker);
    FObject* markerBlock = findFO(root, KN_block, 1);
    FObject* table = findFO(root, KN_table);
    FObject* cell = findFO(root, KN_table_cell);
    FObject* cellBlock = findFO(root, KN_block, 2);
    FObject* later = findFO(root, KN_block, 3);
    FObject* laterInline = findFO(root, KN_inline);
    ASSERT_TRUE(first && marker && markerBlock && table && cell && cellBlock && later && laterInline);
    auto counts = [](FObject* fo) {
        const uint64_t before = FObject::getPropertyWriteCount();
        fo->setOverrideValue(FPName(KN_widows), KvValue(4));
        fo->clearOverrideValues();
        return FObject::getPropertyWriteCount() != before;
    };
    struct Case {
        FObject* fo;
        bool before; // nothing below laid out yet
        bool after;  // the marker's and the cell's content laid out
    };
    const Case cases[] = {
        {root, false, true},
        {first, false, true},
        {marker, false, true},
        {markerBlock, false, true},
        {table, false, true},
        {findFO(root, KN_table_body), false, true},
        {findFO(root, KN_table_row), false, true},
        {cell, false, true},
        {cellBlock, false, true},
        {later, false, false},
        {laterInline, false, false},
        {findFO(root, KN_table_column), true, true},
        {findFO(root, KN_layout_master_set), true, true},
        {findFO(root, KN_simple_page_master), true, true},
        {findFO(root, KN_region_body), true, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.fo);
        EXPECT_EQ(counts(c.fo), c.before) << utf8(c.fo->getFOName().toString()) << " before";
    }
    // The walk up to the first block and the table, then content without its parent: the
    // marker's where it is retrieved, the cell's measured on trial (its row and body skipped).
    for (FObject* fo : {root, findFO(root, KN_page_sequence), findFO(root, KN_flow), first, table})
        fo->setNodeFlag(FOFlag::beingFormatted, true);
    for (FObject* fo : {markerBlock, cellBlock}) {
        fo->beforeFormatting();
        fo->afterFormatting();
    }
    for (const Case& c : cases)
        EXPECT_EQ(counts(c.fo), c.after) << utf8(c.fo->getFOName().toString()) << " after";

    // Entered the first time, an FO resolves its properties with nothing below it entered:
    // those writes leave the count alone; entered again, its content may keep reads.
    const uint64_t before = FObject::getPropertyWriteCount();
    later->beforeFormatting();
    EXPECT_EQ(FObject::getPropertyWriteCount(), before);
    later->afterFormatting();
    later->beforeFormatting();
    EXPECT_NE(FObject::getPropertyWriteCount(), before);
    later->afterFormatting();
}

// An FO's first entry asks whether it lies in the masters or the declarations, and its
// descendants ask again: the answer holds whichever of them the walk has entered, nested
// content still resolves on its first entry, and a copy of an entered FO put in the
// declarations counts its content's writes.
TEST(PropertyGetters, WritesInTheMastersCountWhateverTheWalkHasEntered)
{
    LoadedFO doc = loadFO(kRoot + kMasters +
                          "<fo:declarations><fo:color-profile src='p.icc' color-profile-name='p'/></fo:declarations>"
                          "<fo:page-sequence master-reference='m'><fo:flow flow-name='xsl-region-body'>"
                          "<fo:block><fo:block><fo:block>deep</fo:block></fo:block></fo:block>"
                          "</fo:flow></fo:page-sequence></fo:root>");
    FObject* root = doc.tree->getRootFO();
    FObject* declarations = findFO(root, KN_declarations);
    FObject* outer = findFO(root, KN_block);
    FObject* middle = findFO(root, KN_block, 1);
    FObject* inner = findFO(root, KN_block, 2);
    ASSERT_TRUE(declarations && outer && middle && inner);
    auto counts = [](FObject* fo) {
        const uint64_t before = FObject::getPropertyWriteCount();
        fo->setOverrideValue(FPName(KN_widows), KvValue(4));
        fo->clearOverrideValues();
        return FObject::getPropertyWriteCount() != before;
    };
    for (KvNameEnum name : {KN_root, KN_layout_master_set, KN_simple_page_master})
        findFO(root, name)->beforeFormatting();
    EXPECT_TRUE(counts(findFO(root, KN_region_body)));
    EXPECT_TRUE(counts(findFO(root, KN_color_profile)));
    for (FObject* fo : {findFO(root, KN_page_sequence), findFO(root, KN_flow), outer})
        fo->beforeFormatting();
    EXPECT_FALSE(counts(inner));
    const uint64_t before = FObject::getPropertyWriteCount();
    middle->beforeFormatting();
    EXPECT_EQ(FObject::getPropertyWriteCount(), before);
    EXPECT_FALSE(counts(inner));

    KvPtr<KvNode> copy = outer->cloneNode(true);
    declarations->appendChild(copy.get());
    ASSERT_EQ(copy->getParentNode(), declarations);
    FObject* copiedInner = findFO(copy.get(), KN_block, 2);
    ASSERT_TRUE(copiedInner);
    EXPECT_TRUE(counts(copiedInner));
}

// Appends a new FO of that element to the parent, past the content-model gate.
template <class T = FObject>
T* append(FObject* parent, KvNameEnum name, const char* attribute = nullptr, const char* text = nullptr)
{
    KvPtr<FObject> fo = parent->getFOTree()->createFO(KvName(kFONamespace), KvName(name));
    if (attribute)
        fo->setAttributeEx(KvName(), KvName(), KvName(attribute), UnicodeString(text));
    parent->appendChild(fo.get());
    return kvCast<T>(fo.get());
}

void place(FOTableCell* cell, int32_t column, int32_t span)
{
    cell->setTableColumnNumber(column);
    cell->setNumberColumnsSpanned(span);
}

TEST(PropertyFunctions, TableColumnAndProportionalWidth)
{
    LoadedFO doc = loadFO(inFlow(""));
    FObject* flow = findFO(doc.tree->getRootFO(), KN_flow);
    auto* table = append<FOTable>(flow, KN_table);
    auto* first = append<FOTableColumn>(table, KN_table_column, "column-width", "40pt");
    auto* second = append<FOTableColumn>(table, KN_table_column, "column-width", "60pt");
    FObject* row = append(append(table, KN_table_body), KN_table_row);
    auto* cell = append<FOTableCell>(row, KN_table_cell);
    FObject* block = append(cell, KN_block);
    ASSERT_TRUE(table && first && second && cell && block);
    const FPName width(KN_column_width);

    // Not yet placed: the initial value.
    EXPECT_EQ(block->fromTableColumn(width), block->getInitialValue(width));
    first->setColumnPlace(1, 1, 1);
    second->setColumnPlace(2, 1, 1);
    place(cell, 2, 1);
    EXPECT_EQ(block->getTableColumnFO(), second);
    EXPECT_EQ(block->fromTableColumn(width), KvValue(KvLength(60.0f)));
    // A cell spanning two columns takes the column covering its start.
    first->setColumnPlace(1, 2, 1);
    place(cell, 2, 2);
    EXPECT_EQ(block->getTableColumnFO(), second);
    place(cell, 2, 3);
    second->setColumnPlace(3, 1, 1);
    EXPECT_EQ(block->getTableColumnFO(), first);

    // proportional-column-width: only on a column of a table; adds up until the unit is known.
    EXPECT_TRUE(append(table, KN_table_body)->proportionalColumnWidth(KvValue(2.0)).isNull());
    EXPECT_EQ(first->proportionalColumnWidth(KvValue(2.0)), KvValue(KvLength(0.0f)));
    EXPECT_EQ(second->proportionalColumnWidth(KvValue(1.5)), KvValue(KvLength(0.0f)));
    EXPECT_EQ(table->getProportionalFactorSum(), 3.5f);
    table->setProportionalUnit(15.0f);
    EXPECT_EQ(first->proportionalColumnWidth(KvValue(2.0)), KvValue(KvLength(30.0f)));
}

TEST(PropertyFunctions, ParentNearestSpecifiedAndPageMasterRegion)
{
    LoadedFO doc = loadFO(inFlow("<fo:block font-family='Serif'><fo:block><fo:inline/></fo:block></fo:block>"));
    FObject* outer = findFO(doc.tree->getRootFO(), KN_block, 0);
    FObject* middle = findFO(doc.tree->getRootFO(), KN_block, 1);
    FObject* inlineFO = findFO(doc.tree->getRootFO(), KN_inline);
    const FPName family(KN_font_family);
    middle->setPropertyValue(family, KvValue(KvName("Sans")));
    // from-parent reads the parent's value; from-nearest-specified-value skips ancestors
    // without the attribute.
    EXPECT_EQ(inlineFO->fromParent(family), KvValue(KvName("Sans")));
    EXPECT_EQ(inlineFO->fromNearestSpecifiedValue(family), KvValue(KvName("Serif")));
    EXPECT_TRUE(inlineFO->mergePropertyValues(family).isNull());
    EXPECT_TRUE(inlineFO->bodyStart().isNull());
    EXPECT_TRUE(outer->fromParent(FPName(KvName("no-such-property"))).isNull());

    auto* sequence = kvCast<FOPageSequence>(findFO(doc.tree->getRootFO(), KN_page_sequence));
    ASSERT_NE(sequence, nullptr);
    EXPECT_FALSE(sequence->isDefaultFromPageMasterRegion(KvName(KN_writing_mode)));
    EXPECT_EQ(sequence->fromPageMasterRegion(FPName(KN_writing_mode)), KvValue(KN_lr_tb));
    EXPECT_TRUE(sequence->isDefaultFromPageMasterRegion(KvName(KN_writing_mode)));
}

TEST(PropertyFunctions, CurrentRegionStandsInWhilePagesAreMade)
{
    LoadedFO doc = loadFO(inFlow("<fo:block/>"));
    auto* sequence = kvCast<FOPageSequence>(findFO(doc.tree->getRootFO(), KN_page_sequence));
    FObject* flow = findFO(sequence, KN_flow);
    FObject* region = findFO(doc.tree->getRootFO(), KN_region_body);
    ASSERT_TRUE(sequence && flow && region);
    const FPName writingMode(KN_writing_mode);
    region->setPropertyValue(writingMode, KvValue(KN_rl_tb));

    // Outside page production the property is recorded and the computed value returned.
    EXPECT_EQ(sequence->fromPageMasterRegion(writingMode), KvValue(KN_lr_tb));
    EXPECT_EQ(flow->getComputedValue(writingMode), KvValue(KN_lr_tb));

    KvPtr<FContext> context(new FContext);
    doc.formatter->setContext(context.get());
    context->pages.currentRegion = region;
    EXPECT_EQ(sequence->fromPageMasterRegion(writingMode), KvValue(KN_rl_tb));
    // The flow's parent is the page sequence that takes its writing mode from the region.
    EXPECT_EQ(flow->getComputedValue(writingMode), KvValue(KN_rl_tb));
    EXPECT_EQ(sequence->getComputedValue(FPName(KN_direction)), KvValue(KN_rtl));
    doc.formatter->setContext(nullptr);
}

// Siblings entered in turn read their own size whichever comes first, and what each
// inherits is the parent's size, not the sibling's (the computed cache holds inherited values).
TEST(PropertyGetters, FontSizeOfSiblingsDoesNotDependOnTheOrderRead)
{
    for (bool secondFirst : {false, true}) {
        LoadedFO doc = loadFO(inFlow("<fo:block font-size='14pt'>a</fo:block><fo:block font-size='20pt'>b</fo:block>",
                                     " flow-name='xsl-region-body' font-size='12pt'"));
        FObject* blocks[] = {findFO(doc.tree->getRootFO(), KN_block), findFO(doc.tree->getRootFO(), KN_block, 1)};
        ASSERT_TRUE(blocks[0] && blocks[1]);
        const float expected[] = {14.0f, 20.0f};
        for (int k = 0; k < 2; ++k) {
            const int i = secondFirst ? 1 - k : k;
            FObject* fo = blocks[i];
            fo->beforeFormatting();
            for (int pass = 0; pass < 2; ++pass) {
                EXPECT_FLOAT_EQ(fo->getFontSize().toPoints(), expected[i]) << i << secondFirst;
                EXPECT_FLOAT_EQ(fo->getPropertyValue(FPName(KN_font_size)).getLengthValue().toPoints(), expected[i]);
                EXPECT_FLOAT_EQ(fo->getComputedValue(FPName(KN_font_size)).getLengthValue().toPoints(), 12.0f);
            }
            fo->afterFormatting();
            EXPECT_FLOAT_EQ(fo->getFontSize().toPoints(), expected[i]);
        }
    }
}

} // namespace
} // namespace DroEngine::test
