// The dump the layout tests compare, and the diff they print.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "AreaTree.h"
#include "common/KvNameEnum.h"
#include "support/AreaDump.h"
#include "support/TextDiff.h"

using namespace DroEngine;
using droengine_test::dumpAreaLine;
using droengine_test::dumpAreaSubtree;
using droengine_test::dumpValue;

namespace {

TEST(AreaDump, ValuesAreWrittenOneWayAtFixedPrecision)
{
    // The items are set out of order and one has an empty name. The dump sorts them by name and
    // writes the empty one as a dot, which comes first.
    KvValue compound = KvValue::makeCompound();
    compound.setNamedItem(KvName("zeta"), KvValue(int32_t{1}));
    compound.setNamedItem(KvName("alpha"), KvValue(KvLength(2.5f)));
    compound.setNamedItem(KvName(), KvValue(KvName(KN_solid)));
    // Lengths are rounded to three decimals, so 10.0004 and 10.0006 fall on different sides. One
    // inch and 25.4mm both give 72pt. In strings, quotes, backslashes, line feeds and tabs are
    // escaped and U+2028 and U+0001 are written as codes, so a value cannot break its dump line;
    // U+00E9 stays as UTF-8.
    const struct {
        KvValue value;
        const char* text;
    } cases[] = {
        {KvValue(KvLength(10.0004f)), "10.000pt"},
        {KvValue(KvLength(10.0006f)), "10.001pt"},
        {KvValue(1.0, KU_IN), "72.000pt"},      // lengths in points whatever the unit
        {KvValue(25.4, KU_MM), "72.000pt"},
        {KvValue(KvLength(-0.0001f)), "0.000pt"}, // no negative zero
        {KvValue(KvLength(std::nanf(""))), "NaN"},
        {KvValue(int32_t{-7}), "-7"},
        {KvValue(0.5), "0.500"},
        {KvValue(50.0, KU_PERCENT), "50.000%"},
        {KvValue(90.0, KU_DEG), "90.000deg"},
        {KvValue(KvName(KN_auto)), "auto"},
        {KvValue(UnicodeString(u"a \"b\"\nc\\d\te")), "\"a \\\"b\\\"\\nc\\\\d\\te\""},
        {KvValue(UnicodeString(u"\u00e9\u2028\u0001")), "\"\u00e9\\u2028\\u0001\""},
        {KvValue(true), "true"},
        {KvValue(), "null"},
        {compound, "{.:solid;alpha:2.500pt;zeta:1}"},
        {KvValue::makeArray({KvValue(int32_t{1}), KvValue(KvName(KN_none))}), "[1 none]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dumpValue(c.value), c.text) << c.text;
    // Colours as their property text, whatever it is.
    const KvColor red = KvColor::fromRGB(255, 0, 0);
    // The expected text is asked of the colour itself, so this test does not fix how a colour is
    // written, just that the dump adds nothing to it.
    std::string text;
    EXPECT_EQ(dumpValue(KvValue(red)), red.toString().toUTF8String(text));
}

TEST(AreaDump, TraitsAreSortedWhateverOrderTheyWereSetIn)
{
    KvPtr<AreaTree> tree(new AreaTree());
    // Both areas get the same two traits and one attribute, b in the reverse order of a. Equal
    // dumps then show that the order of setting leaves no trace.
    KvPtr<Area> a = tree->createArea(KvName(KN_BlockArea)), b = tree->createArea(KvName(KN_BlockArea));
    a->setTrait(FPName(KN_space_before), KvValue(KvLength(3.0f)));
    a->setTrait(FPName(KN_color), KvValue(KvColor::fromRGB(0, 0, 255)));
    a->setAttribute(KvName("label"), KvValue(UnicodeString(u"x")));
    b->setAttribute(KvName("label"), KvValue(UnicodeString(u"x")));
    b->setTrait(FPName(KN_color), KvValue(KvColor::fromRGB(0, 0, 255)));
    b->setTrait(FPName(KN_space_before), KvValue(KvLength(3.0f)));
    const std::string line = dumpAreaLine(a.get());
    EXPECT_EQ(line, dumpAreaLine(b.get()));
    // rfind with position 0 can match at the start alone, so this checks a prefix.
    EXPECT_EQ(line.rfind("BlockArea ", 0), 0u) << line;
    // The leading space keeps the search from matching the tail of a longer name, such as one
    // ending in "-color".
    const size_t color = line.find(" color="), label = line.find(" label=\"x\""), space = line.find(" space-before=3.000pt");
    // npos is the largest size_t. A missing label would still satisfy "color < label" below, so
    // presence is asserted first.
    ASSERT_NE(color, std::string::npos) << line;
    ASSERT_NE(label, std::string::npos) << line;
    ASSERT_NE(space, std::string::npos) << line;
    // The attribute sorts in among the traits by name: the dump has one sorted list, not one for
    // each kind.
    EXPECT_LT(color, label);
    EXPECT_LT(label, space);
}

// The element names of each line with their indent: the shape of the tree.
std::string shape(const std::string& dump)
{
    // Each line is cut at the first space after its indent, so "    BlockArea color=..." becomes "
    // BlockArea". A line without such a space is kept whole, since substr takes npos as
    // everything.
    std::istringstream in(dump);
    std::string out, line;
    while (std::getline(in, line))
        out += line.substr(0, line.find(' ', line.find_first_not_of(' '))) + '\n';
    return out;
}

TEST(AreaDump, OneNodeALineInDocumentOrderIndentedByDepth)
{
    KvPtr<AreaTree> tree(new AreaTree());
    KvPtr<Area> page = tree->createArea(KvName(KN_PageViewportArea));
    KvPtr<Area> first = tree->createArea(KvName(KN_BlockArea)), line = tree->createArea(KvName(KN_LineArea));
    KvPtr<Area> text = tree->createArea(KvName(KN_TextArea)), second = tree->createArea(KvName(KN_BlockArea));
    // The line and its text hang below the first block, and the second block is added after them.
    // A dump that went level by level would put the second block before the line.
    page->appendChild(first);
    first->appendChild(line);
    line->appendChild(text);
    page->appendChild(second);
    // A foreign element (as inside an instream object) keeps its namespace and its text.
    KvPtr<KvElement> svg = tree->createElementNS(KvName("http://www.w3.org/2000/svg"), KvName(), KvName("svg"));
    second->appendChild(svg);
    svg->appendChild(tree->createTextNode(UnicodeString(u"a\nb")));

    // The starting depth of 1 indents the root by two spaces, and each level below adds two more.
    EXPECT_EQ(shape(dumpAreaSubtree(page.get(), 1)), "  PageViewportArea\n"
                                                     "    BlockArea\n"
                                                     "      LineArea\n"
                                                     "        TextArea\n"
                                                     "    BlockArea\n"
                                                     "      {http://www.w3.org/2000/svg}svg\n"
                                                     "        #text\n");
    // The line feed in the text is written as an escape. Written raw, it would split one node over
    // two lines of the dump.
    EXPECT_NE(dumpAreaSubtree(svg.get()).find("#text \"a\\nb\"\n"), std::string::npos);
    // A subtree stops at its own root, not at the root's siblings.
    EXPECT_EQ(shape(dumpAreaSubtree(first.get())), "BlockArea\n  LineArea\n    TextArea\n");
}

TEST(TextDiff, ShowsOnlyTheChangedLinesWithContext)
{
    std::string expected, actual;
    for (int i = 1; i <= 20; ++i) {
        expected += "line " + std::to_string(i) + "\n";
        if (i != 5 && i != 16)
            actual += "line " + std::to_string(i) + "\n";
        if (i == 5)
            actual += "line five\n";
    }
    actual += "line 21\n";
    EXPECT_EQ(droengine_test::lineDiff(expected, expected), "");
    EXPECT_EQ(droengine_test::lineDiff(expected, actual), "@@ expected line 2, actual line 2 @@\n"
                                                          " line 2\n line 3\n line 4\n"
                                                          "-line 5\n"
                                                          "+line five\n"
                                                          " line 6\n line 7\n line 8\n"
                                                          "@@ expected line 13, actual line 13 @@\n"
                                                          " line 13\n line 14\n line 15\n"
                                                          "-line 16\n"
                                                          " line 17\n line 18\n line 19\n line 20\n"
                                                          "+line 21\n");
    // A missing newline at the end is a difference too.
    EXPECT_NE(droengine_test::lineDiff("a\n", "a"), "");
}

} // namespace
