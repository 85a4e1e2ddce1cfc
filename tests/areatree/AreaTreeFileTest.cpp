/*
 * Loads small area-tree documents from strings and checks what attributes, identifiers, images and
 * unknown elements turn into, and what saving writes back. Text goes through loadTree into an
 * AreaTree, firstChild picks the area under test, and saved turns the tree into text again for
 * round trips. Tests that look at the identifier map or at reported errors build the tree on a
 * Formatter instead, which has to be bound before load.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "areatree/UnknownArea.h"
#include "common/KvError.h"
#include "common/KvNameEnum.h"

using namespace DroEngine;

namespace {

// The start tag is left open, so a test adds further attributes and then closes it with > or />.
const std::string kOpen = "<AreaRoot xmlns='urn:x-droengine:area-tree' version='301.4'";

// The areas of a tree are handed out as raw pointers, so a test keeps the returned KvPtr for as
// long as it uses them.
KvPtr<AreaTree> loadTree(const std::string& text)
{
    KvPtr<AreaTree> tree(new AreaTree());
    std::istringstream in(text);
    tree->load(in);
    return tree;
}

// The tree must already have an area root, which is not tested here. The result is null if the
// root has no child or if its first child is no area; isArea is what makes the downcast valid.
Area* firstChild(AreaTree& tree)
{
    KvNode* node = tree.getAreaRoot()->getFirstChild();
    return node && node->isArea() ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

std::string saved(AreaTree& tree)
{
    std::ostringstream out;
    tree.save(out);
    return out.str();
}

TEST(AreaTreeFile, AttributesBecomeTraitsByWhatThePropertyTakes)
{
    KvPtr<AreaTree> tree = loadTree(kOpen + "><BlockArea space-before.optimum='6pt' border='1pt solid'"
                                            " color='nonsense x' background-color='red' is-first='false' id='x'"
                                            " top-position='4pt' page-number='3'/></AreaRoot>");
    Area* block = firstChild(*tree);
    ASSERT_NE(block, nullptr);
    const KvValue space = block->getTrait(FPName(KN_space_before));
    ASSERT_TRUE(space.isCompound());
    EXPECT_EQ(space.getNamedItemCount(), 1) << "only the component is set";
    EXPECT_EQ(space.getNamedItem(KvName(KN_optimum)).getLengthValue(), 6.0f);
    EXPECT_EQ(block->getAttribute(KvName(KN_border)).getStringValue(), UnicodeString(u"1pt solid"));
    EXPECT_TRUE(block->getTrait(FPName(KN_color)).isString());
    EXPECT_TRUE(block->getTrait(FPName(KN_background_color)).isColor()) << "colours parse without a formatter";
    EXPECT_FALSE(block->isFirst());
    // The text does not mention is-last, yet the loaded block is not last, whereas an area made by
    // the factory starts out as last.
    EXPECT_FALSE(block->isLast());
    EXPECT_EQ(block->getID(), KvName("x"));
    // Traits that are no properties are written without namespace and read by their kind.
    EXPECT_FLOAT_EQ(block->getPosition(DRSide::TOP), 4.0f);
    EXPECT_EQ(block->getTrait(FPName(KN_page_number)), KvValue(3));
}

TEST(AreaTreeFile, IdsEnterTheBoundFormattersMapAndZeroSpacesKeepTheDefault)
{
    const std::string text = kOpen + "><BlockArea id='x' space-before='0pt' space-after='3pt'/></AreaRoot>";
    // The formatter is declared before the tree that holds a plain pointer to it, so it is
    // destroyed after the tree.
    KvPtr<Formatter> formatter(new Formatter());
    KvPtr<AreaTree> tree(new AreaTree(formatter.get()));
    std::istringstream in(text);
    tree->load(in);
    Area* block = firstChild(*tree);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(formatter->getAreaFromID(KvName("x")), block);
    KvPtr<Area> fresh = tree->createArea(KvName(KN_BlockArea), nullptr);
    const DRSpace before = block->getSpace(DRSide::BEFORE);
    EXPECT_EQ(before.getLengthRange(), fresh->getSpace(DRSide::BEFORE).getLengthRange()) << "0pt keeps the default";
    EXPECT_FLOAT_EQ(block->getSpace(DRSide::AFTER).getLength(), 3.0f);
    EXPECT_FLOAT_EQ(block->getSpace(DRSide::AFTER).getMinimum(), 3.0f);

    // Without a formatter the same file loads and touches no map.
    KvPtr<AreaTree> unbound = loadTree(text);
    ASSERT_NE(firstChild(*unbound), nullptr);
    EXPECT_EQ(formatter->getAreaFromID(KvName("x")), block);
}

TEST(AreaTreeFile, GraphicViewportsKeepTheirScale)
{
    // A missing scale, one that is no number and a negative one all end as 1, so a viewport is not
    // mirrored by what a file says.
    const struct {
        const char* attributes;
        float x, y;
    } cases[] = {{"scale-x='0.5' scale-y='2'", 0.5f, 2.0f}, {"", 1.0f, 1.0f}, {"scale-x='x' scale-y='-3'", 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        KvPtr<AreaTree> tree = loadTree(kOpen + "><GraphicViewportArea " + c.attributes + "/></AreaRoot>");
        auto* viewport = kvCast<GraphicViewportArea>(firstChild(*tree));
        ASSERT_NE(viewport, nullptr);
        EXPECT_FLOAT_EQ(viewport->getScalingX(), c.x);
        EXPECT_FLOAT_EQ(viewport->getScalingY(), c.y);
    }
}

TEST(AreaTreeFile, VerticalWidthIsTheBlockProgressionDimension)
{
    KvPtr<AreaTree> tree = loadTree(kOpen + "><BlockArea writing-mode='tb-rl' width='30pt' height='10pt'/></AreaRoot>");
    Area* block = firstChild(*tree);
    ASSERT_NE(block, nullptr);
    // The stored ranges are read directly, which shows the axis each length went to: in tb-rl the
    // width of 30pt is the block range and the height of 10pt the inline range.
    EXPECT_EQ(block->storedBPDimRange().getOptimum(), 30.0f);
    EXPECT_EQ(block->storedIPDimRange().getOptimum(), 10.0f);
}

TEST(AreaTreeFile, RootItemsAndProfiles)
{
    // In an attribute name _p stands for the profile #p, and the item named by a dot is the one
    // with the null name. Profile items arrive as numbers, so k equals 2 and not a string. In the
    // bookmark text a\;b is one title, because the escaped semicolon does not end it.
    KvPtr<AreaTree> tree = loadTree(kOpen + " color-profile._p='{.:1;k:2}' document-info.title='T'"
                                            " bookmark-tree.title='a\\;b' bookmark-tree.child='{title:c\\{;next:{title:d}}'/>");
    AreaRoot* root = kvCast<AreaRoot>(tree->getAreaRoot());
    ASSERT_NE(root, nullptr);
    const KvValue profile = root->getColorProfile(KvName("#p"));
    EXPECT_EQ(profile.getNamedItem(KvName()), KvValue(1));
    EXPECT_EQ(profile.getNamedItem(KvName("k")), KvValue(2));
    EXPECT_EQ(root->getDocumentInfo(KvName(KN_title)).getStringValue(), UnicodeString(u"T"));
    const KvValue entry = root->getBookmarkTree();
    EXPECT_EQ(Area::getBookmarkNamedItem(entry, KvName(KN_title)).getStringValue(), UnicodeString(u"a;b"));

    // Carried over into another tree: the chain and its children.
    KvPtr<AreaTree> other = loadTree(kOpen + "/>");
    // Copying must keep the escapes in step: a title escaped twice or not at all would no longer
    // read as a;b or c{ through getBookmarkNamedItem.
    other->getAreaRoot()->setBookmarkTree(1, entry);
    const KvValue copy = other->getAreaRoot()->getBookmarkTree();
    EXPECT_EQ(Area::getBookmarkNamedItem(copy, KvName(KN_title)).getStringValue(), UnicodeString(u"a;b"));
    const KvValue child = copy.getNamedItem(KvName(KN_child));
    EXPECT_EQ(Area::getBookmarkNamedItem(child, KvName(KN_title)).getStringValue(), UnicodeString(u"c{"));
    EXPECT_EQ(Area::getBookmarkNamedItem(child.getNamedItem(KvName(KN_next)), KvName(KN_title)).getStringValue(),
              UnicodeString(u"d"));
}

TEST(AreaTreeFile, UnknownElementsAreWrittenBackUnchanged)
{
    const std::string text = kOpen + "><FooArea space-before.optimum='x' a='1'/><q:x xmlns:q='urn:q' b='2'/></AreaRoot>";
    KvPtr<AreaTree> tree = loadTree(text);
    EXPECT_NE(kvCast<UnknownArea>(firstChild(*tree)), nullptr);
    const std::string out = saved(*tree);
    // On a known area space-before.optimum would become part of a compound. Here the name, the
    // unusable value and the attribute order are kept; just the quotes change from single to
    // double.
    EXPECT_NE(out.find("<FooArea space-before.optimum=\"x\" a=\"1\"/>"), std::string::npos) << out;
    EXPECT_NE(out.find("b=\"2\""), std::string::npos) << out;
    // Saved again, the same text.
    EXPECT_EQ(saved(*loadTree(out)), out);
}

TEST(AreaTreeFile, ImagesReloadOnlyFromLocalFilesAndData)
{
    // Every source that cannot be read shows the broken image; the loader refuses other
    // schemes without trying them.
    const struct {
        const char* src;
        int32_t code;
    } cases[] = {{"http://example.org/a.png", 11204}, {"ftp://example.org/a.png", 11204},
                 {"file:///nonexistent/a.png", 11200}, {"/nonexistent/a.png", 11200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        // A formatter of its own keeps an error of one case from being counted in the next.
        // popError takes the error out, so the second hasError shows that it was reported a single
        // time.
        KvPtr<Formatter> formatter(new Formatter());
        KvPtr<AreaTree> tree(new AreaTree(formatter.get()));
        std::istringstream in(kOpen + "><GraphicArea src='" + c.src + "'/></AreaRoot>");
        tree->load(in);
        GraphicArea* graphic = kvCast<GraphicArea>(firstChild(*tree));
        ASSERT_NE(graphic, nullptr);
        EXPECT_NE(graphic->getGraphicImage(), nullptr);
        ASSERT_TRUE(formatter->hasError());
        EXPECT_EQ(formatter->popError().getCode(), c.code);
        EXPECT_FALSE(formatter->hasError()) << "once";
    }
}

TEST(AreaTreeFile, BadInputIsAnError)
{
    // The texts are an empty document, elements left unclosed and an attribute given twice. A new
    // tree for each keeps a load that broke off from affecting the next.
    for (const char* text : {"", "<AreaRoot xmlns='urn:x-droengine:area-tree'><BlockArea>", "<a b='1' b='2'/>"}) {
        KvPtr<AreaTree> tree(new AreaTree());
        std::istringstream in(text);
        EXPECT_THROW(tree->load(in), KvError) << text;
    }
    KvPtr<AreaTree> tree(new AreaTree());
    EXPECT_FALSE(tree->save(UnicodeString())) << "an empty path writes nothing";
}

} // namespace
