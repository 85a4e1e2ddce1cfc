// Property storage and access on FOs: attributes parsed at load, override and specified
// values, the computed-value cache, inheritance and its special cases, initial values.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvWritingMode.h"
#include "fotree/FOTables.h"
#include "fotree/FObject.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"
#include "fotree/support/FOTestSupport.h"

namespace DroEngine::test {
namespace {

// Each test loads a small FO document, picks FOs out of the tree by element name and compares what
// the property readers answer with values built by hand. Attributes come in with the document,
// while specified values, overrides and node flags are set on the FO between reads, so one FO can
// show how the sources hide each other. Reads that pass an FO as the last argument have
// line-height numbers scaled by its font size. Tests of the computed cache bracket their reads
// with beforeFormatting and afterFormatting, and messages are collected from the formatter's error
// queue, which empties as it is read.
KvValue pt(float points)
{
    return KvValue(KvLength(points));
}

// Popping removes each error, so a second call returns only what was raised since the first. Tests
// that count messages twice rely on this.
std::vector<std::string> drainMessages(Formatter* formatter)
{
    std::vector<std::string> out;
    while (formatter->hasError())
        out.push_back(utf8(formatter->popError().getMessage()));
    return out;
}

// Attribute texts met again while loading share their parsed value: each block still holds
// exactly what its own text parses to, whatever text, mode and slot came before.
TEST(PropertyAccess, RepeatedAttributeTextsKeepTheirOwnValues)
{
    std::string content;
    // With i % 1500 every text occurs exactly twice, 1500 blocks apart: blocks 0 and 1500 both
    // carry '0pt'. The second meeting thus comes after many other texts.
    constexpr int kBlocks = 3000;
    for (int i = 0; i < kBlocks; ++i) {
        const std::string n = std::to_string(i % 1500);
        // The same text is given to properties parsed in different modes: 'red' is a colour and a
        // font family, and '#100000' a border colour and a country. A value shared by text alone
        // would come back as the wrong kind.
        content += "<fo:block space-before='" + n + "pt' color='red' font-family='red' text-indent='" + n +
                   "pt + 1em' border-top-color='#" + std::to_string(100000 + i % 1500) + "' country='#" +
                   std::to_string(100000 + i % 1500) + "'/>";
    }
    LoadedFO doc = loadFO(inFlow(content));
    const std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kBlocks));
    for (int i = 0; i < kBlocks; ++i) {
        const UnicodeString n = UnicodeString::fromUTF8(std::to_string(i % 1500));
        // Each row names the mode its property is parsed in, so the two 'red' rows and the two '#'
        // rows expect different values from equal texts.
        const struct {
            KvNameEnum property;
            UnicodeString text;
            int32_t mode;
        } expected[] = {
            {KN_space_before, n + u"pt", KvParser::MODE_NUMERIC},
            {KN_color, u"red", KvParser::MODE_COLOR},
            {KN_font_family, u"red", KvParser::MODE_GENERAL},
            {KN_text_indent, n + u"pt + 1em", KvParser::MODE_NUMERIC},
            {KN_border_top_color, UnicodeString::fromUTF8("#" + std::to_string(100000 + i % 1500)),
             KvParser::MODE_COLOR},
            {KN_country, UnicodeString::fromUTF8("#" + std::to_string(100000 + i % 1500)), KvParser::MODE_GENERAL},
        };
        for (const auto& e : expected) {
            const KvValue v = blocks[static_cast<size_t>(i)]->getAttributeValue(FPName(e.property));
            const KvValue direct = KvParser::parse(e.text, e.mode);
            // The value type is compared as well, so the check does not rest on equality alone to
            // tell a colour from a name or string.
            ASSERT_TRUE(v == direct && v.getValueType() == direct.getValueType())
                << "block " << i << ": " << utf8(e.text) << " read as " << utf8(v.toString());
        }
    }
}

// Follows one property through specified value, override and back, using each of the three ways to
// take an override away: a null value, removal by name and clearing the map.
TEST(PropertyAccess, OverrideHidesSpecifiedUntilRemoved)
{
    LoadedFO doc = loadFO(inFlow("<fo:block color='red'/>"));
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    ASSERT_NE(block, nullptr);
    const FPName width(KN_width);

    // A null override without a map does nothing, and a null override counts as none.
    block->setOverrideValue(width, KvValue());
    // No map may come into being for a null value, as there is nothing to hide.
    EXPECT_EQ(block->getOverrideValues(), nullptr);
    // The specified 20pt stays stored beneath the overrides that follow: the reads go 20, 50, 20,
    // then 20 again after the second override is removed.
    block->setPropertyValue(width, pt(20));
    EXPECT_EQ(block->getPropertyValue(width), pt(20));

    block->setOverrideValue(width, pt(50));
    EXPECT_TRUE(block->hasOverrideValue(width));
    EXPECT_EQ(block->getPropertyValue(width), pt(50));
    block->setOverrideValue(width, KvValue());
    EXPECT_FALSE(block->hasOverrideValue(width));
    EXPECT_EQ(block->getPropertyValue(width), pt(20));

    block->setOverrideValue(width, pt(50));
    block->removeOverrideValue(width);
    EXPECT_EQ(block->getPropertyValue(width), pt(20));

    // The attribute too is hidden by an override and shows again once the map is cleared.
    const FPName color(KN_color);
    const KvValue red = block->getAttributeValue(color);
    // With a null here, the last comparison could pass by matching one missing value against
    // another.
    ASSERT_FALSE(red.isNull());
    const KvValue blue = KvParser::parseColor(UnicodeString("#0000FF"));
    block->setOverrideValue(color, blue);
    EXPECT_EQ(block->getPropertyValue(color), blue);
    block->clearOverrideValues();
    EXPECT_EQ(block->getPropertyValue(color), red);
}

TEST(PropertyAccess, LineHeightNumbersScaleTheContextFontSize)
{
    LoadedFO doc = loadFO(inFlow("<fo:block font-size='10pt'><fo:block line-height='2'/><fo:block/></fo:block>"));
    std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    ASSERT_EQ(blocks.size(), 3u);
    FObject* outer = blocks[0];
    // Both the specified size and the flag are set, so the scaling below has a known 10pt to work
    // with on this FO.
    outer->setPropertyValue(FPName(KN_font_size), pt(10));
    outer->setNodeFlag(FOFlag::hasFontSize, true);
    const FPName lineHeight(KN_line_height);

    // With a context the number becomes a length, 1.5 * 10pt = 15pt. Without one it stays the bare
    // number 1.5, since there is no font size to multiply by.
    outer->setPropertyValue(lineHeight, KvValue(1.5));
    EXPECT_EQ(outer->getPropertyValue(lineHeight, nullptr, outer), pt(15));
    EXPECT_EQ(outer->getPropertyValue(lineHeight), KvValue(1.5));

    // Unspecified: the attribute as parsed, and the inherited number scaled by the reader's size.
    EXPECT_EQ(blocks[1]->getPropertyValue(lineHeight, nullptr, blocks[1]), pt(20));
    // The outer block's 1.5 is inherited as a number and scaled only on reading: 1.5 * 10pt =
    // 15pt.
    EXPECT_EQ(blocks[2]->getPropertyValue(lineHeight, nullptr, blocks[2]), pt(15));

    // normal: the option's number, times the font size when there is a context.
    const float normal = sharedFormatter()->getSettings()->getNormalLineHeight();
    outer->setPropertyValue(lineHeight, KvValue(KN_normal));
    EXPECT_EQ(outer->getPropertyValue(lineHeight), KvValue(static_cast<double>(normal)));
    EXPECT_EQ(outer->getPropertyValue(lineHeight, nullptr, outer), pt(normal * 10));

    // A percentage is taken of the FO's font size.
    outer->setPropertyValue(lineHeight, KvValue(120.0, KU_PERCENT));
    EXPECT_EQ(outer->getPropertyValue(lineHeight, nullptr, outer), pt(12));

    // In a space value every component is resolved, on a copy.
    KvValue space = KvValue::makeCompound();
    // Minimum 1.0 and optimum 1.2 become 10pt and 12pt at a font size of 10pt.
    space.setNamedItem(KvName(KN_minimum), KvValue(1.0));
    space.setNamedItem(KvName(KN_optimum), KvValue(1.2));
    outer->setPropertyValue(lineHeight, space);
    const KvValue read = outer->getPropertyValue(lineHeight, nullptr, outer);
    EXPECT_EQ(read.getNamedItem(KvName(KN_minimum)), pt(10));
    EXPECT_EQ(read.getNamedItem(KvName(KN_optimum)), pt(12));
    // The stored compound must still hold the number. Had the read resolved it in place, a later
    // reader with another font size would get this reader's length.
    EXPECT_EQ(outer->getSpecifiedValues()->getNamedItem(KvName(KN_line_height)).getNamedItem(KvName(KN_minimum)),
              KvValue(1.0));
}

TEST(PropertyAccess, UnsetBorderWidthsAndPaddingsReadZeroWithoutBordersOrPadding)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:block/></fo:block>"));
    std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    ASSERT_EQ(blocks.size(), 2u);
    FObject* parent = blocks[0];
    FObject* child = blocks[1];
    // The 4pt values sit on the parent so that a child wrongly inheriting them would read 4pt
    // instead of 0.
    parent->setPropertyValue(FPName(KN_border_start_width), pt(4));
    parent->setPropertyValue(FPName(KN_padding_top), pt(4));
    parent->setNodeFlag(FOFlag::hasBorder | FOFlag::hasPadding, true);

    for (KvNameEnum name : {KN_border_start_width, KN_border_top_width, KN_padding_top, KN_padding_end})
        EXPECT_EQ(child->getPropertyValue(FPName(name)), pt(0)) << utf8(KvName(name).toString());

    // With padding the read takes the attribute and initial-value path: medium, not 0.
    child->setNodeFlag(FOFlag::hasPadding, true);
    const KvLength medium = sharedFormatter()->getSettings()->getBorderMediumWidth();
    EXPECT_EQ(child->getPropertyValue(FPName(KN_border_start_width)), KvValue(medium));
    // If medium were 0, the check above could not tell the full path from the shortcut.
    EXPECT_NE(medium.toPoints(), 0.0f);
}

TEST(PropertyAccess, MissingRequiredValueIsReportedOnce)
{
    // The empty second argument leaves the flow without its usual attributes, and so without a
    // flow-name.
    LoadedFO doc = loadFO(inFlow("<fo:block/>", ""));
    // A clean load means that the messages drained below come from the reads alone.
    ASSERT_TRUE(doc.errors.empty());
    FObject* flow = firstNamed(doc.tree.get(), KN_flow);
    ASSERT_NE(flow, nullptr);
    const FPName flowName(KN_flow_name);
    // The fallback is answered on both reads, but only the first one adds a message.
    EXPECT_EQ(flow->getRequiredValue(flowName), KvValue(KN_xsl_region_body));
    EXPECT_EQ(flow->getRequiredValue(flowName), KvValue(KN_xsl_region_body));
    EXPECT_EQ(drainMessages(doc.formatter.get()),
              std::vector<std::string>{"Missing required property value: 'flow-name' on fo:flow."});

    // Without a fallback the empty keyword answers null from then on, silently.
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    EXPECT_TRUE(block->getRequiredValue(FPName(KN_flow_name)).isNull());
    EXPECT_TRUE(block->getRequiredValue(FPName(KN_flow_name)).isNull());
    // The queue was emptied above, so the single message belongs to the first of the two reads on
    // the block.
    EXPECT_EQ(drainMessages(doc.formatter.get()).size(), 1u);
}

TEST(PropertyAccess, InitialValuesComputedByElement)
{
    LoadedFO doc = loadFO(inFlow(""));
    // Built past the content-model gates, which table set-up does not open yet.
    FObject* parent = firstNamed(doc.tree.get(), KN_flow);
    // Builds flow > table > body > row > cell > block. The column is hung under the table but does
    // not become the next parent, so the body lands beside it rather than inside it.
    for (KvNameEnum name : {KN_table, KN_table_column, KN_table_body, KN_table_row, KN_table_cell, KN_block}) {
        KvPtr<FObject> fo = doc.tree->createFO(KvName(kFONamespace), KvName(name));
        parent->appendChild(fo.get());
        if (name != KN_table_column)
            parent = fo.get();
    }
    struct Case {
        KvNameEnum element;
        int32_t precedence;
    };
    // The initial precedence depends on the element alone: table first, then cell, column, row and
    // body, with 0 for an FO outside these.
    for (const Case& c : {Case{KN_table, 6}, Case{KN_table_cell, 5}, Case{KN_table_column, 4}, Case{KN_table_row, 3},
                          Case{KN_table_body, 2}, Case{KN_block, 0}}) {
        FObject* fo = firstNamed(doc.tree.get(), c.element);
        ASSERT_NE(fo, nullptr);
        EXPECT_EQ(fo->getPropertyValue(FPName(KN_border_before_precedence)), KvValue(c.precedence));
        // Asked for another side than the property read above, so the two reads also show that the
        // sides agree.
        EXPECT_EQ(fo->getBorderPrecedence(DroCommon::DRSide(DroCommon::DRSide::END)), c.precedence);
    }
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    // U+2010 is the Unicode hyphen, not the hyphen-minus U+002D found on keyboards.
    EXPECT_EQ(block->getPropertyValue(FPName(KN_hyphenation_character)), KvValue(UnicodeString(char16_t(0x2010))));
    EXPECT_EQ(block->getPropertyValue(FPName(KN_space_before)), pt(0));
    // The border colours follow the FO's colour.
    const KvValue blue = KvParser::parseColor(UnicodeString("#0000FF"));
    block->setPropertyValue(FPName(KN_color), blue);
    EXPECT_EQ(block->getPropertyValue(FPName(KN_border_after_color)), blue);
    // force maps to the largest 32-bit integer, so no number can outrank it. A null value gives
    // -1, below the 0 of ordinary elements.
    EXPECT_EQ(FObject::precedenceFromValue(KvValue(KN_force)), 2147483647);
    EXPECT_EQ(FObject::precedenceFromValue(KvValue()), -1);

    LoadedFO regions = loadFO(kRoot + "<fo:layout-master-set><fo:simple-page-master master-name='m' start-indent='20pt'>"
                                      "<fo:region-body/><fo:region-before/></fo:simple-page-master></fo:layout-master-set>"
                                      "</fo:root>");
    FObject* body = firstNamed(regions.tree.get(), KN_region_body);
    // The initial region name is chosen by element, so each kind of region gets its own reserved
    // name without an attribute.
    EXPECT_EQ(body->getPropertyValue(FPName(KN_region_name)), KvValue(KN_xsl_region_body));
    EXPECT_EQ(firstNamed(regions.tree.get(), KN_region_before)->getPropertyValue(FPName(KN_region_name)),
              KvValue(KN_xsl_region_before));
    // Regions do not inherit the page master's indent.
    EXPECT_EQ(body->getPropertyValue(FPName(KN_start_indent)), pt(0));
}

TEST(PropertyAccess, AttributesAreParsedAndStoredAtLoad)
{
    // The component is written before the plain space-before, so the later attribute must join the
    // compound without wiping out the 6pt. The rest mixes unknown names, a foreign namespace and
    // an extension property.
    LoadedFO doc = loadFO(inFlow("<fo:block space-before.optimum='6pt' space-before='3pt' id=' ' "
                                 "x:note='kept' bogus='1' qvr:bogus='2' space-before.nonsense='1pt' "
                                 "qvr:kerning-mode='pair' font-size='12pt'/><fo:block/>"));
    std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    ASSERT_EQ(blocks.size(), 2u);
    FObject* block = blocks[0];

    const KvValue space = block->getAttributeValue(FPName(KN_space_before));
    ASSERT_TRUE(space.isCompound());
    EXPECT_EQ(space.getNamedItem(KvName(KN_optimum)), pt(6));
    // The plain value is kept under the empty name, next to the named components.
    EXPECT_EQ(space.getNamedItem(KvName()), pt(3));
    EXPECT_EQ(block->getAttributeValue(FPName(KN_font_size)), pt(12));
    EXPECT_EQ(block->getPropertyValue(FPName(KN_kerning_mode)), KvValue(KN_pair));
    // An attribute from a foreign namespace is kept as a plain string and raises no message.
    EXPECT_EQ(block->getAttributeNS(KvName("urn:example:other"), KvName("note")), KvValue(UnicodeString("kept")));

    // One message per rejected attribute, in the order written. Neither the blank id nor x:note
    // adds one.
    EXPECT_EQ(doc.messages(), (std::vector<std::string>{"Unknown property: 'bogus'.",
                                                        "Unknown extension property: 'qvr:bogus'.",
                                                        "Invalid compound property: 'space-before.nonsense'."}));

    // An empty id is ignored; an FO without one gets a generated id, the same on every read.
    EXPECT_FALSE(block->hasPropertyAttribute(FPName(KN_id)));
    const KvValue id = block->getPropertyValue(FPName(KN_id));
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(block->getPropertyValue(FPName(KN_id)), id);
    // Generated ids must also differ between FOs, or references to them would be ambiguous.
    EXPECT_NE(blocks[1]->getPropertyValue(FPName(KN_id)), id);

    // Text saved between visits is the specified value of the trait property text.
    const FPName text{KvName(kTraitNamespaceUri), KvName(KN_text)};
    ASSERT_FALSE(text.isUndefined());
    // Shows that the next check passes because of the write and not by what the block held
    // already.
    EXPECT_NE(utf8(block->getSourceText()), "saved");
    block->setPropertyValue(text, KvValue(UnicodeString("saved")));
    EXPECT_EQ(utf8(block->getSourceText()), "saved");
}

TEST(PropertyAccess, InheritanceAndTheDirectionCode)
{
    LoadedFO doc = loadFO(inFlow("<fo:block font-family='Serif' text-indent='5pt'><fo:inline/></fo:block>"));
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    FObject* inlineFO = firstNamed(doc.tree.get(), KN_inline);
    // Inherited: the parent's value; not inherited: the initial value.
    EXPECT_EQ(inlineFO->getPropertyValue(FPName(KN_font_family)), KvValue(KvName("Serif")));
    EXPECT_EQ(inlineFO->getPropertyValue(FPName(KN_text_indent)), block->getPropertyValue(FPName(KN_text_indent)));
    // keep-together is not inherited, so a non-null answer here has to come from its initial
    // value.
    EXPECT_EQ(inlineFO->getPropertyValue(FPName(KN_keep_together)).isNull(), false);

    // writing-mode unset reads the FO's own direction code, not the parent's value.
    block->setPropertyValue(FPName(KN_writing_mode), KvValue(KN_rl_tb));
    // The parent says rl-tb, so reading lr-tb with code 0 proves that the parent was not
    // consulted.
    inlineFO->setDirectionCode(0);
    EXPECT_EQ(inlineFO->getPropertyValue(FPName(KN_writing_mode)), KvValue(KN_lr_tb));
    inlineFO->setDirectionCode(KvWritingMode::RL_TB);
    EXPECT_EQ(inlineFO->getPropertyValue(FPName(KN_writing_mode)), KvValue(KN_rl_tb));

    // Unknown names yield null everywhere.
    EXPECT_TRUE(block->getPropertyValue(FPName(KvName("no-such-property"))).isNull());
    EXPECT_TRUE(block->getComputedValue(FPName(KvName("no-such-property"))).isNull());
}

// Marker content inherits nothing from around the marker until it is retrieved; an FO moved
// out of the marker inherits again, also below an FO already asked.
TEST(PropertyAccess, MarkerContentTakesInitialValues)
{
    LoadedFO doc = loadFO(inFlow("<fo:block font-family='Outer' font-size='20pt'>"
                                 "<fo:marker marker-class-name='m'><fo:block><fo:inline/></fo:block></fo:marker>"
                                 "<fo:block><fo:inline/></fo:block></fo:block>"));
    // In document order: the outer block, the one inside the marker, then the one after it. The
    // two inlines follow the same order, marked one first.
    std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    std::vector<FObject*> inlines = fosNamed(doc.tree.get(), KN_inline);
    ASSERT_EQ(blocks.size(), 3u);
    ASSERT_EQ(inlines.size(), 2u);
    const FPName family(KN_font_family);
    const KvValue outer(KvName("Outer"));
    FObject* marked = inlines[0];
    EXPECT_TRUE(isMarkerLikeFO(marked));
    EXPECT_FALSE(isMarkerLikeFO(inlines[1]));
    EXPECT_NE(marked->getPropertyValue(family), outer);
    EXPECT_EQ(marked->getPropertyValue(family), marked->getInitialValue(family));
    EXPECT_EQ(inlines[1]->getPropertyValue(family), outer);
    // The size is set and flagged by hand so that getFontSize finds it on the outer block.
    blocks[0]->setPropertyValue(FPName(KN_font_size), pt(20));
    blocks[0]->setNodeFlag(FOFlag::hasFontSize, true);
    EXPECT_EQ(inlines[1]->getFontSize(), KvLength(20.0f));
    EXPECT_NE(marked->getFontSize(), KvLength(20.0f));

    // Asked while open, then the block around it moves out of the marker.
    marked->beforeFormatting();
    EXPECT_TRUE(isMarkerLikeFO(marked));
    marked->afterFormatting();
    // Appending a node that already has a parent moves it, so the marked inline goes along inside
    // its block and now sits below the outer block.
    blocks[0]->appendChild(blocks[1]);
    EXPECT_FALSE(isMarkerLikeFO(marked));
    EXPECT_EQ(marked->getPropertyValue(family), outer);
    EXPECT_EQ(marked->getFontSize(), KvLength(20.0f));
}

TEST(PropertyAccess, ComputedValuesAreCachedOnlyWhileFormatting)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:block/></fo:block>"));
    std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    FObject* parent = blocks[0];
    FObject* child = blocks[1];
    const FPName family(KN_font_family);
    // Before formatting begins nothing is kept, so each write to the parent shows at once: A, then
    // B.
    parent->setPropertyValue(family, KvValue(KvName("A")));
    EXPECT_EQ(child->getComputedValue(family), KvValue(KvName("A")));
    parent->setPropertyValue(family, KvValue(KvName("B")));
    EXPECT_EQ(child->getComputedValue(family), KvValue(KvName("B")));

    child->beforeFormatting();
    // This first read after entry stores B, which is why the write of C below stays unseen until
    // the FO is left.
    EXPECT_EQ(child->getComputedValue(family), KvValue(KvName("B")));
    parent->setPropertyValue(family, KvValue(KvName("C")));
    EXPECT_EQ(child->getComputedValue(family), KvValue(KvName("B")));
    // line-height depends on the reader's font size and is never cached.
    parent->setPropertyValue(FPName(KN_line_height), KvValue(1.0));
    EXPECT_EQ(child->getComputedValue(FPName(KN_line_height)), KvValue(1.0));
    parent->setPropertyValue(FPName(KN_line_height), KvValue(2.0));
    EXPECT_EQ(child->getComputedValue(FPName(KN_line_height)), KvValue(2.0));
    child->afterFormatting();
    // Leaving the FO drops what it had cached, and the read goes back to the parent and finds C.
    EXPECT_EQ(child->getComputedValue(family), KvValue(KvName("C")));
}

TEST(PropertyAccess, ConcurrentReadsOfCachedValuesAgree)
{
    std::string content;
    // Only the outermost of the 30 nested blocks gives a font family, so a read from the deepest
    // has 29 ancestors to climb unless a cached value answers sooner.
    constexpr int kDepth = 30;
    for (int i = 0; i < kDepth; ++i)
        content += i == 0 ? "<fo:block font-family='Deep'>" : "<fo:block>";
    for (int i = 0; i < kDepth; ++i)
        content += "</fo:block>";
    LoadedFO doc = loadFO(inFlow(content));
    std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kDepth));
    // All blocks are entered before a thread starts, so the readers share open caches and no node
    // changes state under them.
    for (FObject* fo : blocks)
        fo->beforeFormatting();
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The other
        // two captures outlive the threads, which are joined below.
        readers.emplace_back([&blocks, &wrong, t] {
            for (int i = 0; i < 200; ++i) {
                // 7 and 30 share no factor, so 30 steps visit every block once, and t shifts the
                // start: thread 0 goes 0, 7, 14, thread 1 goes 1, 8, 15. The threads thus meet on
                // the same blocks in changing order.
                FObject* fo = blocks[static_cast<size_t>((i * 7 + t) % kDepth)];
                if (fo->getPropertyValue(FPName(KN_font_family)) != KvValue(KvName("Deep")))
                    ++wrong;
                // The result is not checked. The call puts line-height reads, which are scaled per
                // reader, in between the cached ones.
                fo->getPropertyValue(FPName(KN_line_height), nullptr, fo);
            }
        });
    }
    // The joins must come before the counter is read and the blocks are left, since leaving them
    // drops the caches the readers use.
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
    for (FObject* fo : blocks)
        fo->afterFormatting();
}

TEST(PropertyAccess, ValidateEvaluatesTheAttribute)
{
    LoadedFO doc = loadFO(inFlow("<fo:block font-size='10pt'><fo:block font-size='1.2em + 2pt' width='2*3pt' "
                                 "margin-top='(1pt'/></fo:block>"));
    std::vector<FObject*> blocks = fosNamed(doc.tree.get(), KN_block);
    ASSERT_EQ(blocks.size(), 2u);
    FObject* inner = blocks[1];
    // The outer size is evaluated first because the inner em refers to it: 1.2 * 10pt + 2pt =
    // 14pt.
    blocks[0]->validatePropertyValue(FPName(KN_font_size));
    inner->validatePropertyValue(FPName(KN_font_size));
    inner->validatePropertyValue(FPName(KN_width));
    EXPECT_EQ(inner->getPropertyValue(FPName(KN_font_size)), pt(14));
    // The product 2 * 3pt gives 6pt, a number times a length staying a length.
    EXPECT_EQ(inner->getPropertyValue(FPName(KN_width)), pt(6));
    // Valid expressions raise nothing, and draining here leaves the queue empty for the margin
    // check.
    EXPECT_TRUE(drainMessages(doc.formatter.get()).empty());

    // An invalid value is reported; its attribute is dropped, so the initial value shows.
    inner->validatePropertyValue(FPName(KN_margin_top));
    EXPECT_EQ(inner->getPropertyValue(FPName(KN_margin_top)), pt(0));
    // The message quotes the attribute text as written, with its unclosed parenthesis.
    EXPECT_EQ(drainMessages(doc.formatter.get()),
              std::vector<std::string>{"Invalid property value: margin-top=\"(1pt\"."});
}

} // namespace
} // namespace DroEngine::test
