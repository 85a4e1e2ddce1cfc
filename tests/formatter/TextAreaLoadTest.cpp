// Text areas of a saved area tree read back: the text, its source, its size and its glyph
// records are those of the areas that were saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "support/PagePull.h"
#include "support/TestText.h"

using namespace DroEngine;
using droengine_test::utf8;

namespace {

// Only the opening tag: each test appends its areas and closes the root itself. The namespace is
// the default one, so the unprefixed TextArea and GlyphArea elements belong to it.
const std::string kOpen = "<AreaRoot xmlns='urn:x-droengine:area-tree' version='301.4'>";

// Holds copies of the compared values rather than pointers to areas, so they stay usable after the
// tree they came from is gone. The first test needs this, because each reloaded tree lives only as
// long as one page callback.
struct TextState {
    std::string text;
    std::string source;
    std::string actual;
    float fontSize = 0.0f;
    bool preserve = false;
    std::vector<GlyphIDPosition> glyphs;
    bool operator==(const TextState&) const = default;
};

// Appends the text areas below node in document order, depth first. A null node adds nothing. The
// order is part of the result, since the tests pair saved and loaded texts by index.
void collect(KvNode* node, std::vector<TextState>& out)
{
    for (KvNode* child = node ? node->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
        if (!child->isArea())
            continue;
        // The static casts check nothing at run time, so the isArea() test above has to come
        // first.
        Area* area = static_cast<Area*>(static_cast<KvElement*>(child));
        if (TextArea* text = kvCast<TextArea>(area)) {
            const DroFont::DRStringWithGlyphInfo& g = text->getTextWithGlyphInfo();
            // Aggregate initialisation goes by position: a field added to or moved in TextState
            // has to be added or moved here too.
            out.push_back({utf8(text->getText()), utf8(g.getSourceText()), utf8(text->getActualText()), float(text->getTextFontSize()),
                           text->hasTextFlag(TextArea::kTextPreserveSoftHyphen), g.getGlyphIDInfo()});
            // The children of a text area are not searched, because its glyphs were already taken
            // from the glyph records.
            continue;
        }
        collect(area, out);
    }
}

std::vector<TextState> textsOf(AreaTree& tree)
{
    std::vector<TextState> out;
    collect(tree.getAreaRoot(), out);
    return out;
}

// The returned pointer holds the tree, while the stream ends with this function. Callers therefore
// read the areas as long as they keep the pointer, and the input string is no longer needed.
KvPtr<AreaTree> loadTree(const std::string& text)
{
    KvPtr<AreaTree> tree(new AreaTree());
    std::istringstream in(text);
    tree->load(in);
    return tree;
}

TEST(TextAreaLoad, FormattedTextsComeBackFromTheirSavedPages)
{
    // The process id in the name keeps test processes that run side by side from writing the same
    // file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("text-load-" + std::to_string(::getpid()) + ".fo");
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the formatter loads it. The blocks give a soft hyphen in a line, a preserved one
    // at 14pt, Arabic text, and a 40pt wide container that forces "example" to break at its soft
    // hyphen.
    std::ofstream(file)
        << "<?xml version='1.0'?><fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:qvr='urn:x-droengine:fo-extensions'><fo:layout-master-set>"
           "<fo:simple-page-master master-name='p' page-width='300pt' page-height='300pt'><fo:region-body/>"
           "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference='p'>"
           "<fo:flow flow-name='xsl-region-body' font-family='DejaVu Sans' font-size='10pt'>"
           "<fo:block>co&#xAD;operate plain</fo:block><fo:block font-size='14pt' qvr:soft-hyphen-treatment='preserve'>"
           "re&#xAD;use</fo:block><fo:block>\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85</fo:block>"
           "<fo:block-container inline-progression-dimension='40pt'><fo:block>exam&#xAD;ple</fo:block></fo:block-container>"
           "</fo:flow></fo:page-sequence></fo:root>";
    KvPtr<Formatter> formatter(new Formatter());
    formatter->getFOTree()->load(UnicodeString::fromUTF8(file.string()));
    formatter->startFormatting();
    std::vector<TextState> formatted;
    std::vector<TextState> loaded;
    // Each page is recorded, saved and read back inside the callback, while it is at hand. Both
    // vectors grow page by page in the same order, so equal indices mean the same text.
    ASSERT_TRUE(droengine_test::pullPages(formatter.get(), [&](Area* page) {
        collect(page, formatted);
        std::ostringstream out;
        formatter->getAreaTree()->save(out, page);
        KvPtr<AreaTree> back = loadTree(out.str());
        for (const TextState& t : textsOf(*back))
            loaded.push_back(t);
    }));
    std::filesystem::remove(file);
    // Guards the two indices read next; a plain EXPECT would go on and read past the end.
    ASSERT_GE(formatted.size(), 3u);
    EXPECT_EQ(formatted[0].source, "co\xc2\xad" "operate plain") << "the fixture has a source text apart";
    EXPECT_FALSE(formatted[0].glyphs.empty());
    EXPECT_TRUE(formatted[1].preserve);
    // Three texts from the unbroken blocks plus the two halves of the broken word make five, with
    // "exam" at index 3.
    ASSERT_GE(formatted.size(), 5u);
    EXPECT_EQ(formatted[3].text, "exam\xe2\x80\x90") << "the soft hyphen at the break shows as U+2010";
    // The actual text leaves out the hyphen that the shown text ends with, so the two strings
    // differ here and a loader that copied one into the other would be noticed.
    EXPECT_EQ(formatted[3].actual, "exam");
    // The loop indexes both vectors with the same i, so differing sizes have to stop the test
    // here.
    ASSERT_EQ(loaded.size(), formatted.size());
    for (size_t i = 0; i < formatted.size(); ++i) {
        EXPECT_EQ(loaded[i].text, formatted[i].text) << i;
        EXPECT_EQ(loaded[i].source, formatted[i].source) << i;
        EXPECT_EQ(loaded[i].actual, formatted[i].actual) << i;
        // Compared without tolerance: the size written to the saved tree has to read back as the
        // very same float.
        EXPECT_EQ(loaded[i].fontSize, formatted[i].fontSize) << i;
        EXPECT_EQ(loaded[i].preserve, formatted[i].preserve) << i;
        // Whole vectors are compared, so a lost, added or reordered record fails as well as a
        // changed one.
        EXPECT_TRUE(loaded[i].glyphs == formatted[i].glyphs) << i << ": " << formatted[i].text;
    }
}

TEST(TextAreaLoad, ClustersAndBadGlyphTraits)
{
    // A ligature over two characters with a second glyph of its cluster, then a glyph whose
    // traits do not read as numbers, one covering more characters than the text has, and one
    // beyond the glyph range: those three are left out.
    KvPtr<AreaTree> tree = loadTree(kOpen +
                                    "<TextArea font-size='12pt' text='fia'>"
                                    "<GlyphArea length='2' glyph='7' advance='900' x-offset='-12' is-first='true'/>"
                                    "<GlyphArea length='0' glyph='8' advance='0' y-offset='5'/>"
                                    "<GlyphArea length='x' glyph='9' advance='1'/>"
                                    "<GlyphArea length='9' glyph='9' advance='1'/>"
                                    "<GlyphArea length='1' glyph='70000' advance='1'/>"
                                    "<GlyphArea length='1' glyph='3' advance='600' nominal-advance='620' is-last='true'/>"
                                    "</TextArea></AreaRoot>");
    const std::vector<TextState> texts = textsOf(*tree);
    // A bad glyph costs only its own record; the text area and its text still load.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "fia");
    EXPECT_EQ(texts[0].fontSize, 12.0f);
    // Fields not set below keep their defaults, which is what a glyph area without that attribute
    // has to give. The lengths of the kept glyphs, 2 + 0 + 1, cover the three characters of "fia".
    std::vector<GlyphIDPosition> expected(3);
    expected[0] = GlyphIDPosition(7, 2);
    // Glyph 7 states no nominal advance and so takes its advance, 900, for both. The last glyph
    // states both, 600 and 620, and keeps them apart.
    expected[0].advance = expected[0].nominalAdvance = 900;
    expected[0].xOffset = -12;
    expected[1] = GlyphIDPosition(8, 0);
    expected[1].yOffset = 5;
    expected[2] = GlyphIDPosition(3, 1);
    expected[2].advance = 600;
    expected[2].nominalAdvance = 620;
    EXPECT_TRUE(texts[0].glyphs == expected);

    // A two-character glyph alone gets its empty record; a text without glyph areas keeps none.
    tree = loadTree(kOpen + "<TextArea text='ab'><GlyphArea length='2' glyph='4' is-first='true' is-last='true'/>"
                            "</TextArea><TextArea text='c'/></AreaRoot>");
    const std::vector<TextState> two = textsOf(*tree);
    ASSERT_EQ(two.size(), 2u);
    // One glyph over two characters gives one real record and one empty one. In the first tree no
    // empty record was needed, because the second glyph of the cluster, with length 0, took that
    // place.
    ASSERT_EQ(two[0].glyphs.size(), 2u);
    EXPECT_TRUE(two[0].glyphs[1].isEmpty());
    EXPECT_TRUE(two[1].glyphs.empty());
    EXPECT_EQ(two[1].text, "c");
}

} // namespace
