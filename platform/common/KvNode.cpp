/*
 * Keeps the links between the nodes of a document tree, and searches and compares nodes along
 * them. Children form a list in which the first child's m_prev is the last child and the last
 * child's m_next is null, so appending needs no tail pointer. A parent holds one reference to each
 * child: insertBefore takes it or carries it over from the old parent, unlinkChild leaves it to
 * its caller, and releaseChain drops it. The load methods ask the document for more content while
 * a node is still being loaded. Character data nodes, at the end, own a private copy of their
 * text.
 */
#include "common/KvNode.h"

#include <cstring>

#include "common/KvDocument.h"
#include "common/KvElement.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlUtil.h"

namespace {

// Counts the node itself: a root has depth 1, and null gives 0.
int32_t depthOf(const KvNode* n)
{
    int32_t d = 0;
    for (; n; n = n->getParentNode())
        ++d;
    return d;
}

// The value of a namespace declaration as a name code (an empty value undeclares).
KvName declarationUri(const KvValue& v)
{
    UnicodeString text = v.getStringValue();
    return text.isEmpty() ? KvName() : KvName(text);
}

} // namespace

KvNode::~KvNode()
{
    if (!m_firstChild)
        return;
    KvNode* first = m_firstChild;
    m_firstChild = nullptr;
    // A child that is also referenced from elsewhere outlives this node, as the root of its own
    // intact subtree.
    releaseChain(first, false);
}

// Without takeApart, only a node whose last reference is the chain's gives up its children; with
// it, every node does, whoever else holds it. The caller must have cleared its m_firstChild
// already, since the links of the chain are overwritten on the way.
void KvNode::releaseChain(KvNode* first, bool takeApart) noexcept
{
    // One chain, released node by node: a node about to die has its children spliced in
    // right after it (the first child's m_prev is the last), so that destroying a deep or
    // wide tree neither recurses nor keeps a work list, and a node goes soon after its parent.
    for (KvNode* n = first; n;) {
        KvNode* next = n->m_next;
        if (n->m_firstChild && (takeApart || n->getRefCount() == 1)) {
            KvNode* children = n->m_firstChild;
            // With no children left, the node's destructor returns at once instead of starting a
            // nested releaseChain.
            n->m_firstChild = nullptr;
            // For a chain A, B where A has the children c and d, d now points to B, and the order
            // of release is A, c, d, B.
            children->m_prev->m_next = next;
            next = children;
        }
        n->m_next = nullptr;
        n->m_prev = nullptr;
        n->m_parent = nullptr;
        n->detachedFromParent();
        // May destroy the node, so its successor was read and its links were cleared beforehand.
        n->release();
        n = next;
    }
}

UnicodeString KvNode::getNodeName() const
{
    return KvXmlUtil::makeQName(getPrefix(), getLocalName());
}

// Walks the subtree in document order without recursion, starting at the first child, so this
// node's own getText is not included.
UnicodeString KvNode::getInnerText() const
{
    UnicodeString out;
    const KvNode* n = getFirstChild();
    while (n) {
        KvNodeType t = n->getNodeType();
        if (t != KV_COMMENT_NODE && t != KV_PROCESSING_INSTRUCTION_NODE)
            out.append(n->getText());
        if (KvNode* c = n->getFirstChild()) {
            n = c;
            continue;
        }
        // Nothing below: climb until some ancestor has a next sibling. Arriving back at this node
        // means that the subtree is done.
        while (n != this) {
            if (KvNode* s = n->getNextSibling()) {
                n = s;
                break;
            }
            n = n->getParentNode();
        }
        if (n == this)
            break;
    }
    return out;
}

KvNode* KvNode::appendChildEx(KvNode* child)
{
    return appendChild(child);
}

KvNode* KvNode::appendChildText(const UnicodeString& text)
{
    KvDocument* doc = m_owner;
    if (!doc)
        return nullptr;
    KvPtr<KvNode> node = doc->createTextNodeElement(text, this);
    if (!node)
        return nullptr;
    KvXmlParser* parser = doc->getParser();
    // Only text made while the parser delivers into this very document gets a source position and
    // the loaded flag; text added at other times gets neither.
    if (parser && parser->isDelivering() && parser->getTargetDocument() == doc) {
        node->setSourcePosition(parser->getLineNumber(), parser->getColumnNumber());
        node->setLibraryFlag(kFlagLoaded, true);
    }
    return appendChild(node);
}

UnicodeString KvNode::getBaseUri() const
{
    if (m_parent)
        return m_parent->getBaseUri();
    // The second test keeps a node that is its own owner from calling itself without end.
    if (m_owner && m_owner != this)
        return m_owner->getBaseUri();
    return UnicodeString();
}

int32_t KvNode::getChildCount() const
{
    int32_t count = 0;
    for (KvNode* c = getFirstChild(); c; c = c->getNextSibling())
        ++count;
    return count;
}

KvXmlParser* KvNode::getParser() const
{
    return m_owner ? m_owner->getParser() : nullptr;
}

// Although const, this can make the tree grow: it calls loadMore until a first child appears, the
// loading flag goes or the document has no more to give. The flag is read again on each turn
// because loading can change it. The result is null when no child came.
KvNode* KvNode::loadFirstChild() const
{
    KvDocument* doc = m_owner;
    while (!m_firstChild && (m_flags & kFlagLoading) && doc && doc->loadMore()) {
    }
    return m_firstChild;
}

KvNode* KvNode::loadNextSibling() const
{
    KvDocument* doc = m_owner;
    // The parent's flag decides here, as further siblings arrive as children of the parent. A node
    // without a parent has none to wait for.
    while (!m_next && m_parent && (m_parent->m_flags & kFlagLoading) && doc && doc->loadMore()) {
    }
    return m_next;
}

// The child must be in this node's list, which is not checked. The parent's reference is not
// released: the caller passes it on or drops it.
void KvNode::unlinkChild(KvNode* child) noexcept
{
    KvNode* last = m_firstChild->m_prev;
    if (child == m_firstChild) {
        m_firstChild = child->m_next;
        if (m_firstChild)
            m_firstChild->m_prev = last;
    } else {
        KvNode* p = child->m_prev;
        p->m_next = child->m_next;
        if (child->m_next)
            child->m_next->m_prev = p;
        else
            m_firstChild->m_prev = p;
    }
    child->m_parent = nullptr;
    child->m_prev = nullptr;
    child->m_next = nullptr;
    child->detachedFromParent();
}

// Sets pointers only; insertBefore has settled the reference and the owner by then. The child must
// be unlinked, and before must be null or a child of this node.
void KvNode::linkChild(KvNode* child, KvNode* before) noexcept
{
    child->m_parent = this;
    if (!m_firstChild) {
        m_firstChild = child;
        // An only child is also the last one, so it points to itself.
        child->m_prev = child;
        child->m_next = nullptr;
        return;
    }
    if (!before) {
        KvNode* last = m_firstChild->m_prev;
        last->m_next = child;
        child->m_prev = last;
        child->m_next = nullptr;
        m_firstChild->m_prev = child;
        return;
    }
    if (before == m_firstChild) {
        // The old first child held the pointer to the last; the new one takes it over.
        child->m_prev = before->m_prev;
        child->m_next = before;
        before->m_prev = child;
        m_firstChild = child;
        return;
    }
    KvNode* p = before->m_prev;
    p->m_next = child;
    child->m_prev = p;
    child->m_next = before;
    before->m_prev = child;
}

void KvNode::setOwnerDeep(KvDocument* owner) noexcept
{
    KvNode* n = this;
    while (n) {
        n->m_owner = owner;
        if (n->m_firstChild) {
            n = n->m_firstChild;
            continue;
        }
        // The climb stops at this node before its m_next is looked at, so its siblings keep their
        // owner.
        while (n != this && !n->m_next)
            n = n->m_parent;
        if (n == this)
            break;
        n = n->m_next;
    }
}

KvNode* KvNode::appendChild(KvNode* child)
{
    return insertBefore(child, nullptr);
}

// Moves the child if it already has a parent. A null child, a document, this node itself or one of
// its ancestors is refused with null and nothing changes; the last two would close a cycle. A
// before that belongs to another parent means append.
KvNode* KvNode::insertBefore(KvNode* child, KvNode* before)
{
    if (!child || child->isDocument())
        return nullptr;
    // Only a node with children can be an ancestor of this one; new nodes mostly have none.
    if (child == this)
        return nullptr;
    if (child->m_firstChild)
        for (const KvNode* a = m_parent; a; a = a->m_parent)
            if (a == child)
                return nullptr;
    if (before == child)
        return child;
    if (before && before->m_parent != this)
        before = nullptr;
    // A moved node's reference passes from its old parent to the new one; a new node gets
    // its reference first, so that it is held throughout.
    if (KvNode* old = child->m_parent)
        old->unlinkChild(child);
    else
        child->addRef();
    // A document owns its children itself, whatever its own m_owner holds. Under a parent without
    // an owner, the child keeps the one it has.
    KvDocument* owner = isDocument() ? static_cast<KvDocument*>(this) : m_owner;
    if (child->m_owner != owner && owner)
        child->setOwnerDeep(owner);
    linkChild(child, before);
    return child;
}

KvPtr<KvNode> KvNode::removeChild(KvNode* child)
{
    if (!child || child->m_parent != this)
        return nullptr;
    unlinkChild(child);
    // The result holds the child before the parent's reference goes, so a child that nobody else
    // holds survives until the caller drops the result.
    KvPtr<KvNode> out(child);
    child->release();
    return out;
}

void KvNode::removeAllChildNodes()
{
    KvNode* first = m_firstChild;
    if (!first)
        return;
    m_firstChild = nullptr;
    releaseChain(first, false);
}

// Unlike removeAllChildNodes, this breaks up the whole subtree: a descendant held from elsewhere
// survives alone, with neither parent nor children.
void KvNode::deleteAllChildNodes()
{
    KvNode* first = m_firstChild;
    if (!first)
        return;
    m_firstChild = nullptr;
    releaseChain(first, true);
}

// Compares the local name only, so the nearest element of that name matches in whatever namespace
// it is.
KvNode* KvNode::getAncestorByName(KvName localName) const
{
    for (KvNode* a = m_parent; a; a = a->m_parent)
        if (a->isElement() && a->getLocalName() == localName)
            return a;
    return nullptr;
}

KvNode* KvNode::getAncestorByName(KvName namespaceUri, KvName localName) const
{
    for (KvNode* a = m_parent; a; a = a->m_parent)
        if (a->isElement() && a->getLocalName() == localName && a->getNamespaceUri() == namespaceUri)
            return a;
    return nullptr;
}

KvNode* KvNode::getAncestorOrSelfByName(KvName localName) const
{
    if (isElement() && getLocalName() == localName)
        return const_cast<KvNode*>(this);
    return getAncestorByName(localName);
}

KvNode* KvNode::getAncestorByTypeID(uint32_t typeID) const
{
    for (KvNode* a = m_parent; a; a = a->m_parent)
        if (a->isA(typeID))
            return a;
    return nullptr;
}

KvNode* KvNode::getAncestorOrSelfByTypeID(uint32_t typeID) const
{
    if (isA(typeID))
        return const_cast<KvNode*>(this);
    return getAncestorByTypeID(typeID);
}

KvNode* KvNode::getChildNodeByName(KvName localName) const
{
    for (KvNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->isElement() && c->getLocalName() == localName)
            return c;
    return nullptr;
}

// A null namespace matches only elements that are in no namespace.
KvNode* KvNode::getChildNodeByName(KvName namespaceUri, KvName localName) const
{
    for (KvNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->isElement() && c->getLocalName() == localName && c->getNamespaceUri() == namespaceUri)
            return c;
    return nullptr;
}

KvNode* KvNode::getChildNodeByTypeID(uint32_t typeID) const
{
    for (KvNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->isA(typeID))
            return c;
    return nullptr;
}

bool KvNode::isDescendantOf(const KvNode* node) const
{
    if (!node)
        return false;
    for (const KvNode* a = m_parent; a; a = a->m_parent)
        if (a == node)
            return true;
    return false;
}

bool KvNode::isDescendantOrSelfOf(const KvNode* node) const
{
    return node && (node == this || isDescendantOf(node));
}

// Tells whether this node comes first in document order, an ancestor counting as before its
// descendants. Both nodes are lifted to equal depth, then together until they share a parent, and
// the two siblings reached are compared.
bool KvNode::isPrecedingOf(const KvNode* other) const
{
    if (!other || other == this)
        return false;
    const KvNode* x = this;
    const KvNode* y = other;
    int32_t dx = depthOf(x);
    int32_t dy = depthOf(y);
    for (; dx > dy; --dx)
        x = x->m_parent;
    if (x == y)
        return false; // other is an ancestor of this node
    for (; dy > dx; --dy)
        y = y->m_parent;
    if (x == y)
        return true; // this node is an ancestor of other
    // From equal depth both sides reach their roots on the same turn, so in different trees the
    // loop ends with both parents null.
    while (x->m_parent != y->m_parent) {
        x = x->m_parent;
        y = y->m_parent;
    }
    if (!x->m_parent)
        return false; // different trees
    // Siblings: search both ways at once, so the cost is the distance between them.
    const KvNode* fwd = x->m_next;
    // The raw m_prev would not do: the first child's leads round to the last, and the search would
    // not end there.
    const KvNode* back = x->getPreviousSibling();
    while (fwd || back) {
        if (fwd == y)
            return true;
        if (back == y)
            return false;
        if (fwd)
            fwd = fwd->m_next;
        if (back)
            back = back->getPreviousSibling();
    }
    return false;
}

KvNode* KvNode::getCommonAncestorOrSelf(const KvNode* other) const
{
    if (!other)
        return nullptr;
    const KvNode* x = this;
    const KvNode* y = other;
    int32_t dx = depthOf(x);
    int32_t dy = depthOf(y);
    for (; dx > dy; --dx)
        x = x->m_parent;
    for (; dy > dx; --dy)
        y = y->m_parent;
    // In different trees both pointers become null on the same turn, which ends the loop and gives
    // null.
    while (x != y) {
        x = x->m_parent;
        y = y->m_parent;
    }
    return const_cast<KvNode*>(x);
}

KvName KvNode::lookupNamespaceUri(KvName prefix) const
{
    // The namespace standard binds xml and xmlns for good, so they are answered without a look at
    // the tree.
    if (prefix == KvXmlUtil::getXmlPrefix())
        return KvXmlUtil::getXmlNamespace();
    if (prefix == KvXmlUtil::getXmlnsPrefix())
        return KvXmlUtil::getXmlnsNamespace();
    const KvName xmlns = KvXmlUtil::getXmlnsNamespace();
    const KvName xmlnsLocal = KvXmlUtil::getXmlnsPrefix();
    for (const KvNode* n = this; n; n = n->m_parent) {
        if (!n->isElement())
            continue;
        const KvElement* e = static_cast<const KvElement*>(n);
        // An element's own name counts as a binding, so its prefix resolves even where no
        // declaration is stored as an attribute.
        if (e->getPrefix() == prefix && !e->getNamespaceUri().isNull())
            return e->getNamespaceUri();
        // A default declaration is stored under the local name xmlns, a prefixed one under its
        // prefix.
        const KvValue* decl = prefix.isNull() ? e->findAttributeNS(xmlns, xmlnsLocal) : e->findAttributeNS(xmlns, prefix);
        // An empty declaration ends the search too: with xmlns="" inside xmlns="a", the null
        // prefix gives the null name and not "a".
        if (decl)
            return declarationUri(*decl);
    }
    return KvName();
}

KvName KvNode::lookupPrefix(KvName namespaceUri) const
{
    if (namespaceUri.isNull())
        return KvName();
    if (namespaceUri == KvXmlUtil::getXmlNamespace())
        return KvXmlUtil::getXmlPrefix();
    const KvName xmlns = KvXmlUtil::getXmlnsNamespace();
    const KvName xmlnsLocal = KvXmlUtil::getXmlnsPrefix();
    for (const KvNode* n = this; n; n = n->m_parent) {
        if (!n->isElement())
            continue;
        const KvElement* e = static_cast<const KvElement*>(n);
        if (e->getNamespaceUri() == namespaceUri && !e->getPrefix().isNull())
            return e->getPrefix();
        int32_t count = e->getStoredAttributeCount();
        for (int32_t i = 0; i < count; ++i) {
            const KvAttribute& a = e->getAttributeAt(i);
            // A default declaration offers no prefix to return.
            if (a.namespaceUri != xmlns || a.localName == xmlnsLocal)
                continue;
            // The second lookup starts from this node, to catch a prefix bound anew further in. If
            // an outer element binds p to A and a nearer one binds p to B, p is no answer for A
            // here.
            if (declarationUri(a.value) == namespaceUri && lookupNamespaceUri(a.localName) == namespaceUri)
                return a.localName;
        }
    }
    return KvName();
}

// Adds deep copies after any children already present, in source order; a child whose cloneNode
// gives null is left out. Do not pass the node itself, as the walk would go on into the copies it
// appends.
void KvNode::cloneChildrenFrom(const KvNode& from)
{
    for (KvNode* c = from.getFirstChild(); c; c = c->getNextSibling()) {
        KvPtr<KvNode> copy = c->cloneNode(true);
        if (copy)
            appendChild(copy);
    }
}

// Character data

KvCharacterData::KvCharacterData(KvDocument* owner, const UnicodeString& text)
    : KvNode(owner)
{
    // The virtual call runs this class's version here, whatever a derived class overrides. It
    // frees the old m_data, which must therefore start out null.
    setText(text);
}

KvCharacterData::~KvCharacterData()
{
    delete[] m_data;
}

UnicodeString KvCharacterData::getText() const
{
    return UnicodeString(m_data, m_length);
}

void KvCharacterData::setText(const UnicodeString& text)
{
    char16_t* data = nullptr;
    int32_t length = text.length();
    if (length > 0) {
        data = new char16_t[static_cast<size_t>(length)];
        std::memcpy(data, text.getBuffer(), static_cast<size_t>(length) * sizeof(char16_t));
    }
    // The old buffer goes only after the new one is filled, so a failed allocation leaves the text
    // as it was. Empty text is kept as a null pointer with length 0, and the buffer has no
    // terminator.
    delete[] m_data;
    m_data = data;
    m_length = length;
}

// The deep argument is ignored: the copy gets the text and the node state, but no children.
KvPtr<KvNode> KvTextNode::cloneNode(bool) const
{
    KvPtr<KvNode> copy(new KvTextNode(getOwnerDocument(), getText()));
    static_cast<KvTextNode*>(copy.get())->copyNodeState(*this);
    return copy;
}

KvPtr<KvNode> KvCommentNode::cloneNode(bool) const
{
    KvPtr<KvNode> copy(new KvCommentNode(getOwnerDocument(), getText()));
    static_cast<KvCommentNode*>(copy.get())->copyNodeState(*this);
    return copy;
}

// Carries the target over as well as the text and the node state.
KvPtr<KvNode> KvProcessingInstruction::cloneNode(bool) const
{
    KvPtr<KvNode> copy(new KvProcessingInstruction(getOwnerDocument(), m_target, getText()));
    static_cast<KvProcessingInstruction*>(copy.get())->copyNodeState(*this);
    return copy;
}
