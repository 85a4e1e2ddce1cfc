// Nodes, elements and documents: child lists and ownership, attributes, copies, searches,
// document order, namespaces, and the two iterators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KvDocument.h"
#include "common/KvElement.h"
#include "common/KvNodeIterator.h"
#include "common/KvTreeIterator.h"
#include "common/KvXmlUtil.h"

namespace {

KvName N(const char* s) { return KvName(s); }

std::string str(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Counts destroyed CountedElements across the whole program, so a test that reads it sets it to
// zero first.
int g_destroyed = 0;

class CountedElement : public KvElement {
public:
    using KvElement::KvElement;
    ~CountedElement() override { ++g_destroyed; }
};

// Its factory makes counted elements, so whatever add() creates in such a document shows up in
// g_destroyed. Text nodes and the document itself are not counted.
class TestDocument : public KvDocument {
public:
    KvPtr<KvElement> createElementNS(KvName ns, KvName prefix, KvName local) override
    {
        return KvPtr<KvElement>(new CountedElement(this, ns, prefix, local));
    }
};

// Appends a new element without namespace or prefix. The parent may be the document itself, since
// the factory is reached through getOwnerDocument. The local reference ends on return and the
// parent's remains, so the plain pointer is good only while the node stays in a tree or is held
// elsewhere.
KvElement* add(KvNode* parent, const char* name)
{
    KvPtr<KvElement> e = parent->getOwnerDocument()->createElementNS(KvName(), KvName(), N(name));
    return static_cast<KvElement*>(parent->appendChild(e));
}

// Follows the next-sibling links only, so a broken backward link does not show here; tests check
// getPreviousSibling and getLastChild on their own.
std::string childNames(const KvNode* parent)
{
    std::string out;
    for (KvNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        if (!out.empty())
            out += ' ';
        out += str(c->getNodeName());
    }
    return out;
}

TEST(DomTest, ChildListKeepsLinksAndOwnership)
{
    g_destroyed = 0;
    KvPtr<KvDocument> doc(new TestDocument);
    KvElement* root = add(doc, "root");
    KvElement* a = add(root, "a");
    KvElement* c = add(root, "c");
    // Held here as well as by its later parent, so that the reference counts below can be told
    // apart.
    KvPtr<KvElement> b = doc->createElementNS(KvName(), KvName(), N("b"));
    root->insertBefore(b, c);
    EXPECT_EQ(childNames(root), "a b c");
    EXPECT_EQ(root->getLastChild(), c);
    EXPECT_EQ(c->getPreviousSibling(), b.get());
    EXPECT_EQ(a->getPreviousSibling(), nullptr);
    EXPECT_EQ(b->getParentNode(), root);
    EXPECT_EQ(b->getRefCount(), 2); // ours and the parent's

    // Inserting before the first child, and moving a node takes it out of its old place.
    root->insertBefore(c, a);
    EXPECT_EQ(childNames(root), "c a b");
    // d starts under a, so appending it to root has to unlink it there first. A node left in both
    // lists would show in a's children.
    KvElement* d = add(a, "d");
    root->appendChild(d);
    EXPECT_EQ(childNames(root), "c a b d");
    EXPECT_FALSE(a->hasChildNodes());

    // A node cannot become its own descendant.
    EXPECT_EQ(d->appendChild(root), nullptr);
    EXPECT_EQ(root->appendChild(root), nullptr);

    // The tree's reference is given up and the returned pointer holds a new one, so the count
    // stays at two.
    KvPtr<KvNode> removed = root->removeChild(b);
    EXPECT_EQ(removed.get(), b.get());
    EXPECT_EQ(b->getParentNode(), nullptr);
    EXPECT_EQ(b->getRefCount(), 2); // ours and removed's
    // b has no parent any more, so a second removal finds nothing and returns null.
    EXPECT_EQ(root->removeChild(b), nullptr);
    EXPECT_EQ(childNames(root), "c a d");

    // Both outside references have to go before b is destroyed: the tree gave up its own at
    // removeChild.
    removed = nullptr;
    b = nullptr;
    EXPECT_EQ(g_destroyed, 1);
    root->removeAllChildNodes();
    // b was the first, and c, a and d follow, which makes four. root itself is still held by the
    // document.
    EXPECT_EQ(g_destroyed, 4);
    EXPECT_EQ(root->getFirstChild(), nullptr);
    EXPECT_EQ(root->getLastChild(), nullptr);
}

// Unlike removeAllChildNodes, deleteAllChildNodes also empties subtrees that someone still holds:
// kept survives through our reference but loses its child and its parent.
TEST(DomTest, DeleteAllChildNodesTakesApartReferencedSubtrees)
{
    g_destroyed = 0;
    KvPtr<KvDocument> doc(new TestDocument);
    KvElement* root = add(doc, "root");
    KvPtr<KvElement> kept(add(root, "kept"));
    add(kept, "inner");
    doc->deleteAllChildNodes();
    EXPECT_EQ(kept->getFirstChild(), nullptr);
    EXPECT_EQ(kept->getParentNode(), nullptr);
    EXPECT_EQ(g_destroyed, 2); // root and inner; kept lives on
}

// Children of a dying node are freed with it, and the siblings after it still go; a node
// held elsewhere keeps its own children whole.
TEST(DomTest, ReleasedTreesFreeEveryNodeButTheHeldOnes)
{
    g_destroyed = 0;
    KvPtr<KvDocument> doc(new TestDocument);
    KvElement* root = add(doc, "root");
    KvElement* a = add(root, "a");
    add(a, "a1");
    // The inner add returns a2, so a21 goes one level below it.
    add(add(a, "a2"), "a21");
    // The extra reference makes b the one node that outlives its parent. It sits between a and c,
    // so the release has to pass over it and still reach c.
    KvPtr<KvElement> b(add(root, "b"));
    add(b, "b1");
    add(add(root, "c"), "c1");
    doc->removeAllChildNodes();
    EXPECT_EQ(g_destroyed, 7); // all but b and b1
    // b must not keep links to the freed root or to its freed sibling c.
    EXPECT_EQ(b->getParentNode(), nullptr);
    EXPECT_EQ(b->getNextSibling(), nullptr);
    EXPECT_EQ(childNames(b), "b1");
    // The last reference takes b and b1 along, so all nine elements are now gone.
    b = nullptr;
    EXPECT_EQ(g_destroyed, 9);
}

TEST(DomTest, DeepTreeIsFreedWithoutRecursion)
{
    KvPtr<KvDocument> doc(new KvDocument);
    KvNode* n = doc;
    // Builds a single chain 300000 levels deep, each element the only child of the one before.
    for (int i = 0; i < 300000; ++i)
        n = add(n, "x");
    doc = nullptr; // would overflow the stack if destruction recursed
    SUCCEED();
}

TEST(DomTest, AttributesKeepInsertionOrderAndNamespaces)
{
    KvPtr<KvDocument> doc(new KvDocument);
    KvElement* e = add(doc, "e");
    KvName ns = N("urn:test:ns");
    for (int i = 0; i < 40; ++i)
        e->setAttribute(N(("a" + std::to_string(i)).c_str()), KvValue(int32_t(i)));
    // The same local name as an attribute already set, but in another namespace, so it is added at
    // the end and does not replace a3.
    e->setAttributeNS(ns, N("p"), N("a3"), KvValue(UNICODE_STRING_SIMPLE("other")));
    e->setAttribute(N("a5"), KvValue(int32_t(500))); // replaced in place
    EXPECT_TRUE(e->removeAttributeNS(KvName(), N("a0")));
    // The attribute went with the first call, so there is nothing left to remove.
    EXPECT_FALSE(e->removeAttributeNS(KvName(), N("a0")));

    // 40 attributes, plus the second a3, minus a0, leaves 40. The rest move down by one: a1 is at
    // 0, a5 at 4 with its new value, and the namespaced a3 is last at 39.
    ASSERT_EQ(e->getAttributeCount(), 40);
    EXPECT_EQ(e->getAttributeAt(0).localName, N("a1"));
    EXPECT_EQ(e->getAttributeAt(4).value.getIntegerValue(), 500);
    EXPECT_EQ(e->getAttributeAt(39).namespaceUri, ns);
    EXPECT_EQ(e->getAttributeNS(KvName(), N("a3")).getIntegerValue(), 3);
    EXPECT_EQ(str(e->getAttributeNS(ns, N("a3")).getStringValue()), "other");
    EXPECT_TRUE(e->getAttribute(N("missing")).isNull());
    // a4 exists without a namespace only; a matching local name is not enough.
    EXPECT_FALSE(e->hasAttributeNS(ns, N("a4")));
    e->removeAllAttributes();
    EXPECT_EQ(e->getAttributeCount(), 0);
}

// Lookups stay right as the store grows past and shrinks below the size where it indexes:
// the same local names in two namespaces, replacements, removals and additions after them.
TEST(DomTest, AttributeLookupAcrossStoreSizes)
{
    KvPtr<KvDocument> doc(new KvDocument);
    const KvName ns = N("urn:test:ns");
    // Neighbouring numbers share a local name and differ in namespace: 6 gives a3 without a
    // namespace, 7 gives a3 in ns. A lookup that compared local names alone would mix up the two.
    auto local = [](int i) { return N(("a" + std::to_string(i / 2)).c_str()); };
    auto space = [&](int i) { return i % 2 ? ns : KvName(); };
    for (int count : {15, 16, 17, 31, 32, 33, 64, 65, 200}) {
        SCOPED_TRACE(count);
        // A new element for each count, so that its store starts empty and grows to that size.
        KvElement* e = add(doc, "e");
        for (int i = 0; i < count; ++i)
            e->setAttributeNS(space(i), KvName(), local(i), KvValue(int32_t(i)));
        // Every fifth attribute is set again with its negated number, so 5 becomes -5. These are
        // replacements, and the stored count must not change.
        for (int i = 0; i < count; i += 5)
            e->setAttributeNS(space(i), KvName(), local(i), KvValue(int32_t(-i)));
        ASSERT_EQ(e->getStoredAttributeCount(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(e->getAttributeNS(space(i), local(i)).getIntegerValue(), i % 5 ? i : -i) << i;
        // Removes every third attribute, the first included. The others move within the store, and
        // each must still be found under its own name and namespace.
        for (int i = 0; i < count; i += 3)
            ASSERT_TRUE(e->removeAttributeNS(space(i), local(i)));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(e->hasAttributeNS(space(i), local(i)), i % 3 != 0) << i;
        // Number 0 was among the removed ones, so this adds an attribute after removals and does
        // not replace one.
        e->setAttributeNS(space(0), KvName(), local(0), KvValue(int32_t(7)));
        EXPECT_EQ(e->getAttributeNS(space(0), local(0)).getIntegerValue(), 7);
        EXPECT_TRUE(e->getAttributeNS(ns, N("absent")).isNull());
    }
}

// Reserving room and appending a batch, across the indexed sizes (within the block, growing
// it, from none, reserving less than there is): the order is kept, every attribute is found,
// and more can be set after them.
TEST(DomTest, ReservedAndAppendedAttributesAreFoundLikeSetOnes)
{
    KvPtr<KvDocument> doc(new KvDocument);
    auto local = [](int i) { return N(("a" + std::to_string(i)).c_str()); };
    // Attributes set one by one, the room then asked for, the size of the appended batch, and the
    // attributes set one by one after it. {20, 0, 16, 1} sets a0 to a19, appends a20 to a35 and
    // sets a36, which makes 37.
    struct Case {
        int before, reserve, added, setAfter;
    };
    const Case cases[] = {{0, 0, 1, 0},  {0, 0, 40, 1}, {3, 0, 1, 1},   {20, 0, 10, 1}, {20, 0, 16, 1}, {31, 0, 1, 2},
                          {32, 0, 1, 1}, {33, 0, 40, 1}, {0, 20, 0, 20}, {0, 33, 0, 40}, {5, 2, 0, 3},  {0, 64, 16, 50},
                          {0, 45, 0, 45}, {0, 0, 37, 0},  {20, 0, 16, 0}, {0, 20, 17, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " reserve " + std::to_string(c.reserve) + " +" + std::to_string(c.added));
        KvElement* e = add(doc, "e");
        // Runs on through all three phases and gives both the name and the value, so position i
        // must end up holding the attribute named a followed by i, with value i.
        int next = 0;
        for (; next < c.before; ++next)
            e->setAttribute(local(next), KvValue(int32_t(next)));
        // Also called with zero and with less than is already stored; neither may lose an
        // attribute.
        e->reserveAttributes(static_cast<uint32_t>(c.reserve));
        // Holds only names the element does not have yet, as numbering goes on from where the
        // single calls stopped. In some cases it stays empty, and the append then adds nothing.
        std::vector<KvAttribute> batch;
        for (; next < c.before + c.added; ++next)
            batch.push_back(KvAttribute{KvName(), local(next), KvName(), KvValue(int32_t(next))});
        e->appendNewAttributes(batch.data(), static_cast<uint32_t>(batch.size()));
        for (const int end = next + c.setAfter; next < end; ++next)
            e->setAttribute(local(next), KvValue(int32_t(next)));
        ASSERT_EQ(e->getStoredAttributeCount(), next);
        for (int i = 0; i < next; ++i) {
            // Order and lookup are checked apart, because an attribute can sit in its right place
            // and still be missed by a search on its name.
            ASSERT_EQ(e->getAttributeAt(i).localName, local(i)) << i;
            ASSERT_EQ(e->getAttribute(local(i)).getIntegerValue(), i) << i;
        }
        // Setting a name from before the batch must find the old entry; a second a0 would raise
        // the count.
        e->setAttribute(local(0), KvValue(int32_t(-1)));
        EXPECT_EQ(e->getAttribute(local(0)).getIntegerValue(), -1);
        EXPECT_EQ(e->getStoredAttributeCount(), next);
        EXPECT_TRUE(e->getAttribute(N("absent")).isNull());
        // The smallest case ends with one attribute and has no a1. In the others the removal moves
        // the later attributes down, and the last of them must still be found.
        if (next > 1) {
            EXPECT_TRUE(e->removeAttributeNS(KvName(), local(1)));
            EXPECT_TRUE(e->getAttribute(local(1)).isNull());
            EXPECT_EQ(e->getAttribute(local(next - 1)).getIntegerValue(), next - 1);
        }
    }
}

// Growing blocks move the attributes as they stand: a counted value keeps its count.
TEST(DomTest, GrownAttributeBlocksKeepCountedValues)
{
    KvPtr<KvDocument> doc(new KvDocument);
    KvElement* e = add(doc, "e");
    // Serves only as a value with a reference count that can be read from outside.
    KvPtr<KvNamedValueMap> held(new KvNamedValueMap());
    auto local = [](int i) { return N(("g" + std::to_string(i)).c_str()); };
    for (int i = 0; i < 5; ++i)
        e->setAttribute(local(i), KvValue(held.get()));
    // Five attributes already hold the map at this point, so making room has to carry counted
    // values over.
    e->reserveAttributes(40);
    for (int i = 5; i < 70; ++i)
        e->setAttribute(local(i), KvValue(held.get()));
    // One reference is ours and 70 belong to the attributes. Counting again on a move would give
    // more, and releasing the moved values would give fewer.
    EXPECT_EQ(held->getRefCount(), 71);
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(e->getAttribute(local(i)).getNamedValueMap(), held.get()) << i;
    // Every attribute gives its reference back, which leaves ours.
    e->removeAllAttributes();
    EXPECT_EQ(held->getRefCount(), 1);
}

// Adds an attribute at the last moment and counts how often it was asked to. Because it enumerates
// and sets attributes itself, it also shows that the call does not enter itself again.
class FinishingElement : public KvElement {
public:
    using KvElement::KvElement;
    int runs = 0;
    void finishAttributes() override
    {
        ++runs;
        // Enumerating inside finishAttributes must not run it again.
        setAttribute(KvName("count"), KvValue(int32_t(getAttributeCount())));
    }
};

// Setting and asking for an attribute by name leave finishAttributes alone; getAttributeCount runs
// it first. Inside that run only x is there, so the count attribute gets the value 1, while the
// outer call then reports 2.
TEST(DomTest, FinishAttributesRunsBeforeEnumerationOnly)
{
    KvPtr<KvDocument> doc(new KvDocument);
    KvPtr<FinishingElement> e(new FinishingElement(doc, KvName(), KvName(), N("e")));
    e->setAttribute(N("x"), KvValue(int32_t(1)));
    EXPECT_TRUE(e->hasAttribute(N("x")));
    EXPECT_EQ(e->runs, 0);
    EXPECT_EQ(e->getAttributeCount(), 2);
    EXPECT_EQ(e->runs, 1);
    EXPECT_EQ(e->getAttribute(N("count")).getIntegerValue(), 1);
}

TEST(DomTest, CloneCopiesThroughTheFactory)
{
    KvPtr<KvDocument> doc(new TestDocument);
    KvElement* e = add(doc, "e");
    e->setAttribute(N("k"), KvValue(UNICODE_STRING_SIMPLE("v")));
    // These bits lie above the lowest four, which callers cannot set, so the whole value can be
    // carried into the copy.
    e->setNodeFlag(0x12340, true);
    e->setSourcePosition(7, 9);
    // Puts the text two levels below e, so that a copy of the direct children alone would not
    // bring it along.
    add(e, "child")->appendChild(doc->createTextNode(UNICODE_STRING_SIMPLE("t")));

    KvPtr<KvNode> shallow = e->cloneNode(false);
    KvPtr<KvNode> deep = e->cloneNode(true);
    ASSERT_TRUE(shallow && deep);
    // A copy made as a plain KvElement would fail this cast: the new node has to come from the
    // document's createElementNS, which subclasses override.
    EXPECT_NE(dynamic_cast<CountedElement*>(deep.get()), nullptr);
    EXPECT_FALSE(shallow->hasChildNodes());
    EXPECT_EQ(deep->getNodeFlags(), e->getNodeFlags());
    EXPECT_EQ(deep->getSourceLineNumber(), 7);
    EXPECT_EQ(str(static_cast<KvElement*>(deep.get())->getAttribute(N("k")).getStringValue()), "v");
    EXPECT_EQ(str(deep->getInnerText()), "t");
    // The deep copy has a child of its own and does not share the one of e.
    EXPECT_NE(deep->getFirstChild(), e->getFirstChild());
    // A copy starts outside the tree, held only by the returned pointer, yet belongs to the same
    // document.
    EXPECT_EQ(deep->getParentNode(), nullptr);
    EXPECT_EQ(deep->getOwnerDocument(), doc.get());
}

TEST(DomTest, FlagWordKeepsTheLibraryBits)
{
    KvPtr<KvDocument> doc(new KvDocument);
    KvElement* e = add(doc, "e");
    // Asks for every bit, but the lowest four are kept out of callers' reach and stay clear, which
    // gives 0xFFFFFFF0. The two loading states must not be switched on this way either.
    e->setNodeFlags(0xFFFFFFFFu);
    EXPECT_EQ(e->getNodeFlags(), 0xFFFFFFF0u);
    EXPECT_FALSE(e->isLoaded());
    EXPECT_FALSE(e->isLoading());
    // Clearing one flag leaves the neighbouring ones set.
    e->setNodeFlag(0x200, false);
    EXPECT_FALSE(e->hasNodeFlag(0x200));
    EXPECT_TRUE(e->hasNodeFlag(0x40));
}

// root( a( a1 a2( x ) ) b c( c1 ) )
struct Fixture {
    // Owns the whole tree. The plain pointers below are borrowed from it and last only as long as
    // the fixture does.
    KvPtr<KvDocument> doc{new KvDocument};
    KvElement *root, *a, *a1, *a2, *x, *b, *c, *c1;
    Fixture()
    {
        root = add(doc, "root");
        a = add(root, "a");
        a1 = add(a, "a1");
        a2 = add(a, "a2");
        x = add(a2, "x");
        b = add(root, "b");
        c = add(root, "c");
        c1 = add(c, "c1");
    }
};

TEST(DomTest, DocumentOrderAndCommonAncestor)
{
    Fixture f;
    KvPtr<KvDocument> other(new KvDocument);
    // Lives in a tree of its own, so it shares no ancestor with the fixture's nodes and neither
    // precedes nor follows them.
    KvElement* stranger = add(other, "s");
    struct Case {
        KvNode* p;
        KvNode* q;
        bool preceding;
        KvNode* common;
    } cases[] = {
        {f.a1, f.a2, true, f.a},
        {f.a2, f.a1, false, f.a},
        {f.x, f.b, true, f.root},
        {f.c1, f.x, false, f.root},
        {f.a, f.x, true, f.a},   // an ancestor comes first
        {f.x, f.a, false, f.a},
        {f.b, f.b, false, f.b},
        {f.a1, f.c1, true, f.root},
        {f.a1, stranger, false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(str(k.p->getNodeName()) + " vs " + str(k.q->getNodeName()));
        EXPECT_EQ(k.p->isPrecedingOf(k.q), k.preceding);
        // The same question from the other side: p precedes q exactly when q follows p. For b
        // against itself, and for nodes of two documents, both answers are false.
        EXPECT_EQ(k.q->isFollowingOf(k.p), k.preceding);
        EXPECT_EQ(k.p->getCommonAncestorOrSelf(k.q), k.common);
    }
}

TEST(DomTest, SearchesByNameAndType)
{
    Fixture f;
    EXPECT_EQ(f.x->getAncestorByName(N("a")), f.a);
    // The plain ancestor search starts at the parent, so a does not find itself; the OrSelf form
    // starts at the node.
    EXPECT_EQ(f.a->getAncestorByName(N("a")), nullptr);
    EXPECT_EQ(f.a->getAncestorOrSelfByName(N("a")), f.a);
    EXPECT_EQ(f.root->getChildNodeByName(N("c")), f.c);
    // Only direct children are searched, and x lies three levels below root.
    EXPECT_EQ(f.root->getChildNodeByName(N("x")), nullptr);
    // The climb goes past the top element and reaches the document.
    EXPECT_EQ(f.x->getAncestorByTypeID(KvDocument::getStaticTypeID()), f.doc.get());
    EXPECT_EQ(f.x->getAncestorOrSelfByTypeID(KvElement::getStaticTypeID()), f.x);
    EXPECT_TRUE(f.x->isDescendantOf(f.root));
    EXPECT_FALSE(f.x->isDescendantOf(f.x));
    EXPECT_TRUE(f.x->isDescendantOrSelfOf(f.x));
    EXPECT_FALSE(f.b->isDescendantOf(f.a));
    // Counts a, b and c, not the nodes below them.
    EXPECT_EQ(f.root->getChildCount(), 3);
}

TEST(DomTest, NamespaceLookupFollowsScope)
{
    KvPtr<KvDocument> doc(new KvDocument);
    KvName fo = N("http://www.w3.org/1999/XSL/Format");
    KvName xmlns = KvXmlUtil::getXmlnsNamespace();
    // Has the prefix fo but no attribute declaring it, so lookups of fo have to use the element's
    // own prefix and namespace.
    KvElement* root = static_cast<KvElement*>(doc->appendChild(doc->createElementNS(fo, N("fo"), N("root"))));
    root->setAttributeNS(xmlns, N("xmlns"), N("q"), KvValue(UNICODE_STRING_SIMPLE("urn:q")));
    KvElement* inner = add(root, "plain");
    // A default namespace is declared by an attribute with the local name xmlns and no prefix;
    // looking up a null prefix finds it.
    inner->setAttributeNS(xmlns, KvName(), N("xmlns"), KvValue(UNICODE_STRING_SIMPLE("urn:default")));
    inner->setAttributeNS(xmlns, N("xmlns"), N("q"), KvValue(UNICODE_STRING_SIMPLE("urn:q2")));

    EXPECT_EQ(inner->lookupNamespaceUri(N("fo")), fo);
    // The nearest declaration wins: inner sees its own q, while root still sees the first one.
    EXPECT_EQ(inner->lookupNamespaceUri(N("q")), N("urn:q2"));
    EXPECT_EQ(root->lookupNamespaceUri(N("q")), N("urn:q"));
    EXPECT_EQ(inner->lookupNamespaceUri(KvName()), N("urn:default"));
    // The xml prefix is known without any declaration.
    EXPECT_EQ(inner->lookupNamespaceUri(N("xml")), KvXmlUtil::getXmlNamespace());
    EXPECT_EQ(inner->lookupPrefix(fo), N("fo"));
    EXPECT_EQ(inner->lookupPrefix(N("urn:q")), KvName()); // shadowed by the inner declaration
    EXPECT_EQ(root->lookupPrefix(N("urn:q")), N("q"));
    EXPECT_TRUE(inner->lookupNamespaceUri(N("none")).isNull());
}

TEST(DomTest, InnerTextLeavesOutCommentsAndInstructions)
{
    Fixture f;
    f.a1->appendChild(f.doc->createTextNode(UNICODE_STRING_SIMPLE("one ")));
    f.a2->appendChild(f.doc->createComment(UNICODE_STRING_SIMPLE("hidden")));
    f.x->appendChild(f.doc->createTextNode(UNICODE_STRING_SIMPLE("two ")));
    f.c->appendChild(f.doc->createProcessingInstruction(UNICODE_STRING_SIMPLE("pi"), UNICODE_STRING_SIMPLE("no")));
    f.c1->appendChild(f.doc->createTextNode(UNICODE_STRING_SIMPLE("three")));
    // Text nodes are joined in document order with nothing put between them; the spaces come from
    // the texts themselves.
    EXPECT_EQ(str(f.root->getInnerText()), "one two three");
    EXPECT_EQ(str(f.a2->getInnerText()), "two ");
}

// Writes each visit as + for entering or - for leaving, followed by the node name. The iterator is
// taken by reference and stays where the walk stopped, so a following walk goes on from there.
// maxSteps ends a walk early, or one that would never finish.
std::string walk(KvTreeIterator& it, int maxSteps = 100)
{
    std::string out;
    for (int i = 0; i < maxSteps; ++i) {
        KvNode* n = it.nextNode();
        if (!n)
            break;
        out += (it.isLeaving() ? "-" : "+") + str(n->getNodeName()) + " ";
    }
    return out;
}

TEST(DomTest, TreeIteratorReportsEnteringAndLeaving)
{
    Fixture f;
    f.b->appendChild(f.doc->createTextNode(UNICODE_STRING_SIMPLE("t")));
    // Reports both visits by default, begins with the start node and ends on leaving it, without
    // going on to its sibling b.
    KvTreeIterator it(f.a);
    EXPECT_EQ(walk(it), "+a +a1 -a1 +a2 +x -x -a2 -a ");
    EXPECT_EQ(it.nextNode(), nullptr);

    // 3 asks for both kinds of visit. A node without children is entered and left too, as the
    // #text shows.
    KvTreeIterator all(f.root, 3);
    EXPECT_EQ(walk(all), "+root +a +a1 -a1 +a2 +x -x -a2 -a +b +#text -#text -b +c +c1 -c1 -c -root ");

    // The text child of b is passed over, so leaving b directly follows entering it.
    KvTreeIterator elements(f.b, KvTreeIterator::kEnteringAndLeaving | KvTreeIterator::kElementsOnly);
    EXPECT_EQ(walk(elements), "+b -b ");

    KvTreeIterator entering(f.root, KvTreeIterator::kReportEntering);
    EXPECT_EQ(walk(entering, 4), "+root +a +a1 +a2 ");
    // Going back from a2 passes over the leaving of a1, which this iterator does not report, and
    // returns the entering of a1.
    EXPECT_EQ(entering.previousNode(), f.a1);
}

TEST(DomTest, TreeIteratorSkipsAndRepeatsVisits)
{
    Fixture f;
    KvTreeIterator it(f.root);
    it.nextNode();
    it.nextNode(); // +a
    // a has just been entered, so the next visit is leaving it; a1 and a2 are not seen.
    it.skipSubtree();
    EXPECT_EQ(walk(it, 2), "-a +b ");

    // The next step repeats a chosen visit.
    it.setNext(f.a2, false);
    EXPECT_EQ(walk(it, 2), "+a2 +x ");
    it.setNext(f.a2, true); // leave a2 without its subtree
    EXPECT_EQ(walk(it, 2), "-a2 -a ");
    it.setNext(f.root, false);
    EXPECT_EQ(walk(it, 1), "+root ");

    // Backwards, then forwards again.
    it.setCurrent(f.c, false);
    EXPECT_EQ(it.previousNode(), f.b);
    EXPECT_TRUE(it.isLeaving());
    EXPECT_EQ(it.previousNode(), f.b);
    EXPECT_FALSE(it.isLeaving());
    // Turning round does not repeat the current visit: after entering b, the next one is leaving
    // it.
    EXPECT_EQ(walk(it, 2), "-b +c ");

    it.setNext(nullptr, true); // nothing more to visit
    EXPECT_EQ(it.nextNode(), nullptr);
}

TEST(DomTest, NodeIteratorWalksDocumentOrderBothWays)
{
    Fixture f;
    KvNodeIterator it(f.root);
    std::string fwd;
    while (KvNode* n = it.nextNode())
        fwd += str(n->getNodeName()) + " ";
    EXPECT_EQ(fwd, "root a a1 a2 x b c c1 ");
    std::string back;
    // The iterator now stands past the end, so the first step back returns the last node, c1, and
    // the whole list comes again in reverse.
    while (KvNode* n = it.previousNode())
        back += str(n->getNodeName()) + " ";
    EXPECT_EQ(back, "c1 c b x a2 a1 a root ");

    // Stays within the subtree of a2 and ends after x, although b follows in the document.
    KvNodeIterator sub(f.a2);
    EXPECT_EQ(sub.nextNode(), f.a2);
    EXPECT_EQ(sub.nextNode(), f.x);
    EXPECT_EQ(sub.nextNode(), nullptr);
}

} // namespace
