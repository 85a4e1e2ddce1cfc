/*
 * Exercises splitting an area into a chain of continued parts, joining the parts again, and
 * copying subtrees, all on one small column tree. The fixture builds the tree from labelled areas
 * and finds them by label. The split tests compare a compact text dump of the column for its
 * shape. The table of cases adds a recursive walk, because the dump shows the first and last bits
 * but not where the links lead. The copy tests set links by hand and follow them from source to
 * copy.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"

using namespace DroEngine;

namespace {

const KvName kLabel("label");

Area* asArea(KvNode* n)
{
    // The downcast goes through KvElement and has no run-time check, so isArea() has to be asked
    // first. Null and non-area nodes both give null.
    return (n && n->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(n)) : nullptr;
}

// "^" marks an area continued from a previous one, "+" one that continues; copies keep the
// label of the area they were copied from.
std::string dump(const Area* a)
{
    // A middle part of a chain with one line reads "^B2+[L2]". Every child must be an area,
    // because the recursive call dereferences what asArea() returns.
    std::string s;
    if (!a->isFirst())
        s += '^';
    UnicodeString label = a->getAttribute(kLabel).getStringValue();
    std::string text;
    label.toUTF8String(text);
    s += text;
    if (!a->isLast())
        s += '+';
    if (a->getFirstChild()) {
        s += '[';
        bool first = true;
        for (KvNode* n = a->getFirstChild(); n; n = n->getNextSibling()) {
            if (!first)
                s += ' ';
            first = false;
            s += dump(asArea(n));
        }
        s += ']';
    }
    return s;
}

// Every link has its way back, and the bits match the links.
void expectChainsConsistent(const Area* a)
{
    // Only the forward link is followed, and the way back is checked from the predecessor. A chain
    // is therefore fully covered only when all its parts lie under the area the walk started from.
    if (Area* next = a->getNextContinued()) {
        EXPECT_EQ(next->getPreviousContinued(), a);
        EXPECT_TRUE(a->isPrecedingOf(next));
    }
    EXPECT_EQ(a->isFirst(), a->getPreviousContinued() == nullptr);
    EXPECT_EQ(a->isLast(), a->getNextContinued() == nullptr);
    for (KvNode* n = a->getFirstChild(); n; n = n->getNextSibling())
        expectChainsConsistent(asArea(n));
}

// A column whose flow area R holds two blocks, the second with three lines.
class AreaChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        column = add(nullptr, KN_ColumnReferenceArea, "F");
        add(column, KN_NormalFlowReferenceArea, "R");
        add(areas["R"], KN_BlockArea, "B1");
        add(areas["R"], KN_BlockArea, "B2");
        for (const char* line : {"L1", "L2", "L3"})
            add(areas["B2"], KN_LineArea, line);
        add(column, KN_BlockArea, "X");
    }
    Area* add(Area* parent, KvNameEnum kind, const char* label)
    {
        KvPtr<Area> a = tree->createArea(KvName(kind));
        a->setAttribute(kLabel, KvValue(UnicodeString(label)));
        // The map holds plain pointers to the areas built here. Continuations repeat a label but
        // are not entered, so areas["R"] remains the first part after a split.
        areas[label] = a.get();
        if (parent)
            parent->appendChild(a.get());
        else
            roots.push_back(a);
        return a.get();
    }

    // Declared before the roots so that it is destroyed after them: members go in reverse order.
    KvPtr<AreaTree> tree{new AreaTree()};
    std::vector<KvPtr<Area>> roots;
    std::map<std::string, Area*> areas;
    Area* column = nullptr;
};

TEST_F(AreaChainTest, SplitAndUnsplitCases)
{
    const struct {
        const char* name;
        std::vector<const char*> at; // split points, in order; "" splits with nothing moved
        bool splits;
        const char* expected;
    } cases[] = {
        {"at a first child the split moves up", {"L1"}, true, "F[R+[B1] ^R[B2[L1 L2 L3]] X]"},
        {"inside a block", {"L2"}, true, "F[R+[B1 B2+[L1]] ^R[^B2[L2 L3]] X]"},
        {"at the first child of the root", {"B1"}, true, "F[R+ ^R[B1 B2[L1 L2 L3]] X]"},
        {"with nothing moved", {""}, true, "F[R+[B1 B2[L1 L2 L3]] ^R X]"},
        {"three parts keep their order", {"L3", "L2"}, true, "F[R+[B1 B2+[L1]] ^R+[^B2+[L2]] ^R[^B2[L3]] X]"},
        {"at the root itself", {"R"}, false, "F[R[B1 B2[L1 L2 L3]] X]"},
        {"outside the root", {"X"}, false, "F[R[B1 B2[L1 L2 L3]] X]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an unsplit tree, so the old column is dropped and SetUp() is run again
        // by hand. The map is cleared too, since its pointers belong to the old column.
        roots.clear();
        areas.clear();
        SetUp();
        Area* r = areas["R"];
        std::vector<KvPtr<Area>> continuations;
        for (const char* at : c.at) {
            // The split is asked of the first part each time, so a later part is inserted directly
            // behind it. With L3 then L2, the first split leaves L1 and L2 in front, and the
            // second puts L2 between L1 and L3.
            KvPtr<Area> continuation = r->splitArea(*at ? areas[at] : nullptr);
            EXPECT_EQ(bool(continuation), c.splits);
            if (continuation) {
                EXPECT_EQ(continuation->getPreviousContinued(), r);
                EXPECT_EQ(continuation->getParentNode(), column);
            }
            continuations.push_back(continuation);
        }
        EXPECT_EQ(dump(column), c.expected);
        expectChainsConsistent(column);

        // Undoing gives back the first part with everything in it.
        r->unsplitArea();
        EXPECT_EQ(dump(column), "F[R[B1 B2[L1 L2 L3]] X]");
        expectChainsConsistent(column);
    }
}

TEST_F(AreaChainTest, SideFloatsStayInTheFirstFlowArea)
{
    // S is added behind B2, so a plain split at B2 would carry it into the continuation.
    add(areas["R"], KN_SideFloatArea, "S");
    KvPtr<Area> continuation = areas["R"]->splitArea(areas["B2"]);
    ASSERT_TRUE(continuation);
    EXPECT_EQ(dump(column), "F[R+[B1 S] ^R[B2[L1 L2 L3]] X]");
}

TEST_F(AreaChainTest, CopiesKeepStateButNotLinks)
{
    Area* b2 = areas["B2"];
    b2->setBPDim(KvLength(30.0f));
    b2->setNodeFlag(Area::kBorder, true);
    KvPtr<Area> copy = b2->clone(true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getTypeID(), BlockArea::getStaticTypeID());
    // The source remembers its copy, while the clone flag is set on the copy alone.
    EXPECT_EQ(b2->getClonedArea(), copy.get());
    EXPECT_TRUE(copy->getFlag2(Area::kFlag2Clone));
    EXPECT_FALSE(b2->getFlag2(Area::kFlag2Clone));
    EXPECT_TRUE(copy->hasNodeFlag(Area::kBorder));
    EXPECT_FLOAT_EQ(copy->getBPDim(), 30.0f);
    EXPECT_EQ(dump(copy.get()), "B2[L1 L2 L3]");
    EXPECT_EQ(copy->getParentNode(), nullptr);
    EXPECT_EQ(areas["L1"]->getClonedArea(), asArea(copy->getFirstChild()));
    KvPtr<KvNode> node = areas["X"]->cloneNode(false);
    EXPECT_TRUE(node && node->isArea());
}

TEST_F(AreaChainTest, ClonedChainsLinkAmongTheCopiesOnly)
{
    // L2 continues L1 (inside the copied subtree); L1 continues an area outside it.
    Area* l1 = areas["L1"];
    Area* l2 = areas["L2"];
    Area* outside = areas["B1"];
    outside->setNextContinued(l1);
    l1->setPreviousContinued(outside);
    l1->setNextContinued(l2);
    l2->setPreviousContinued(l1);

    Area* b2 = areas["B2"];
    KvPtr<Area> copy = b2->clone(true);
    // Called on the source, which reaches the copies through getClonedArea(). The copies have no
    // links to each other before this.
    b2->linkClonedContinued();
    Area* c1 = l1->getClonedArea();
    Area* c2 = l2->getClonedArea();
    ASSERT_TRUE(c1 && c2);
    // L1 is not first, but its copy is: the predecessor B1 lies outside the copied subtree and has
    // no copy to link to.
    EXPECT_TRUE(c1->isFirst());
    EXPECT_EQ(c1->getPreviousContinued(), nullptr);
    EXPECT_EQ(c1->getNextContinued(), c2);
    EXPECT_EQ(c2->getPreviousContinued(), c1);
    EXPECT_TRUE(c2->isLast());
    // The source keeps its links.
    EXPECT_EQ(l1->getPreviousContinued(), outside);
}

} // namespace
