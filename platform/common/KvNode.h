// The DOM node: the base of elements, documents and the library's text, comment and
// processing-instruction nodes. Both engine trees (FO objects and areas) are made of these,
// so a node is kept small: links, a flag word and a source position.
//
// Ownership: a parent holds one reference on each child (through the first-child and
// next-sibling links); the parent, previous-sibling and owner-document pointers hold none.
// A node being loaded by an incremental parser asks its document for more of the input when a
// walk reaches the last node loaded so far (first child, next sibling).
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvObject.h"

class KvDocument;
class KvElement;
class KvXmlParser;

enum KvNodeType : uint8_t {
    KV_ELEMENT_NODE = 1,
    KV_TEXT_NODE = 3,
    KV_PROCESSING_INSTRUCTION_NODE = 7,
    KV_COMMENT_NODE = 8,
    KV_DOCUMENT_NODE = 9,
};

class KvNode : public KvRCObject {
    KV_DECLARE_TYPE(KvNode, KvRCObject, 0x6b4e6f64u)

public:
    // The bits of the node flag word that belong to the library; the engine keeps its own
    // state in the bits above.
    static constexpr uint32_t kLibraryFlagMask = 0xFu;
    // Made by the XML loader (not by formatting code).
    static constexpr uint32_t kFlagLoaded = 0x1u;
    // The loader has read the start tag but not yet the end tag.
    static constexpr uint32_t kFlagLoading = 0x2u;
    // finishAttributes is running on the element (keeps it from running re-entrantly).
    static constexpr uint32_t kFlagFinishingAttributes = 0x4u;

    KvNode(const KvNode&) = delete;
    KvNode& operator=(const KvNode&) = delete;

    virtual KvNodeType getNodeType() const = 0;
    bool isElement() const { return getNodeType() == KV_ELEMENT_NODE; }
    bool isDocument() const { return getNodeType() == KV_DOCUMENT_NODE; }
    bool isTextNode() const { return getNodeType() == KV_TEXT_NODE; }

    // Names of the node; the null name for nodes without one.
    virtual KvName getLocalName() const { return KvName(); }
    virtual KvName getNamespaceUri() const { return KvName(); }
    virtual KvName getPrefix() const { return KvName(); }
    // The element name as the formatting code knows it; by default the local name.
    virtual KvName getFOName() const { return getLocalName(); }
    // The qualified name ("fo:block"), or "#text", "#comment", "#document", a PI's target.
    virtual UnicodeString getNodeName() const;

    // The node's own text: the character data of text, comment and PI nodes; empty for a plain
    // element (engine classes answer their own text).
    virtual UnicodeString getText() const { return UnicodeString(); }
    virtual void setText(const UnicodeString&) {}
    // The text of all descendants in document order (comments and PIs left out).
    UnicodeString getInnerText() const;

    // Kind tests that the engine classes answer; all false for the library's nodes.
    virtual bool isFO() const { return false; }
    virtual bool isArea() const { return false; }
    virtual bool isBlock() const { return false; }
    virtual bool isInline() const { return false; }
    virtual bool isInlineBlock() const { return false; }
    virtual bool isNeutral() const { return false; }
    virtual bool isOutOfLine() const { return false; }
    virtual bool isBidiOverride() const { return false; }
    virtual bool isBlockOrBdo(bool blockOnly) const { return isBlock() || (!blockOnly && isBidiOverride()); }
    virtual bool isHTML() const { return false; }
    virtual bool isCSS() const { return false; }

    // A copy of the node in the same document; children too when deep.
    virtual KvPtr<KvNode> cloneNode(bool deep) const = 0;

    // Tree building: the parser hands each child to its parent through these, so that a
    // parent can refuse it. appendChildEx returns the node appended or null; appendChildText
    // makes a text node through the document's text-node factory and appends it (null when
    // nothing was appended).
    virtual KvNode* appendChildEx(KvNode* child);
    virtual KvNode* appendChildText(const UnicodeString& text);
    // True when appendChildText drops a text of XML white space only, doing nothing else, so
    // that the parser need not make it.
    virtual bool dropsWhiteSpaceText() const { return false; }

    // Base URI: xml:base where given, else the parent's, else the document's.
    virtual UnicodeString getBaseUri() const;

    // Links. getFirstChild and getNextSibling load more of the document when they stand at
    // the end of what the loader has built so far; getLastChild answers what is loaded.
    KvNode* getParentNode() const noexcept { return m_parent; }
    KvNode* getFirstChild() const
    {
        if (m_firstChild || !(m_flags & kFlagLoading)) return m_firstChild;
        return loadFirstChild();
    }
    KvNode* getLastChild() const noexcept { return m_firstChild ? m_firstChild->m_prev : nullptr; }
    KvNode* getNextSibling() const
    {
        if (m_next || !m_parent || !(m_parent->m_flags & kFlagLoading)) return m_next;
        return loadNextSibling();
    }
    KvNode* getPreviousSibling() const noexcept
    {
        return (m_parent && m_parent->m_firstChild != this) ? m_prev : nullptr;
    }
    bool hasChildNodes() const { return getFirstChild() != nullptr; }
    int32_t getChildCount() const;
    // The document the node belongs to (a document is its own). The pointer holds no
    // reference: a node kept beyond its document's life must not ask for it.
    KvDocument* getOwnerDocument() const noexcept { return m_owner; }
    // The document's parser (the one loading it), or null.
    KvXmlParser* getParser() const;

    // Child list. appendChild and insertBefore take the child out of its old parent first;
    // they refuse (return null) a null child, a document, and a node that is this node or one
    // of its ancestors. insertBefore with a null or foreign reference appends.
    KvNode* appendChild(KvNode* child);
    KvNode* insertBefore(KvNode* child, KvNode* before);
    // Takes the child out and hands the parent's reference to the caller; null when the
    // node is not a child of this one.
    KvPtr<KvNode> removeChild(KvNode* child);
    // Takes every child out and releases it.
    void removeAllChildNodes();
    // As removeAllChildNodes, and also takes apart every subtree below, so that nodes still
    // referenced from elsewhere do not keep their descendants alive.
    void deleteAllChildNodes();

    // Searches. By name: the local name (getLocalName) in any namespace, or the namespace and
    // local name together. By type: isA(typeID).
    KvNode* getAncestorByName(KvName localName) const;
    KvNode* getAncestorByName(KvName namespaceUri, KvName localName) const;
    KvNode* getAncestorOrSelfByName(KvName localName) const;
    KvNode* getAncestorByTypeID(uint32_t typeID) const;
    KvNode* getAncestorOrSelfByTypeID(uint32_t typeID) const;
    KvNode* getChildNodeByName(KvName localName) const;
    KvNode* getChildNodeByName(KvName namespaceUri, KvName localName) const;
    KvNode* getChildNodeByTypeID(uint32_t typeID) const;
    bool isDescendantOf(const KvNode* node) const;
    bool isDescendantOrSelfOf(const KvNode* node) const;

    // Document order (the order of start tags: an ancestor precedes its descendants). False
    // for the node itself and for nodes of different trees.
    bool isPrecedingOf(const KvNode* other) const;
    bool isFollowingOf(const KvNode* other) const { return other && other->isPrecedingOf(this); }
    // The nearest node that is an ancestor-or-self of both; null for different trees.
    KvNode* getCommonAncestorOrSelf(const KvNode* other) const;

    // Namespaces in scope, from the declarations kept as attributes of the elements.
    KvName lookupPrefix(KvName namespaceUri) const;
    KvName lookupNamespaceUri(KvName prefix) const;

    // The node flag word. setNodeFlags and setNodeFlag leave the library's bits alone.
    uint32_t getNodeFlags() const noexcept { return m_flags; }
    void setNodeFlags(uint32_t flags) noexcept { m_flags = (m_flags & kLibraryFlagMask) | (flags & ~kLibraryFlagMask); }
    bool hasNodeFlag(uint32_t mask) const noexcept { return (m_flags & mask) != 0; }
    void setNodeFlag(uint32_t mask, bool on) noexcept
    {
        mask &= ~kLibraryFlagMask;
        m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
    }

    // Source position (from 1; -1 when unknown).
    int32_t getSourceLineNumber() const noexcept { return m_line; }
    int32_t getSourceColumnNumber() const noexcept { return m_column; }
    void setSourcePosition(int32_t line, int32_t column) noexcept { m_line = line; m_column = column; }

    // Made by the XML loader.
    bool isLoaded() const noexcept { return (m_flags & kFlagLoaded) != 0; }
    // The loader has not read the node's end yet.
    bool isLoading() const noexcept { return (m_flags & kFlagLoading) != 0; }
    // Marks the node as completely loaded.
    void setLoadDone() noexcept { m_flags &= ~kFlagLoading; }

protected:
    explicit KvNode(KvDocument* owner) noexcept : m_owner(owner) {}
    ~KvNode() override;

    // Library flag bits, for the loader and the element code.
    void setLibraryFlag(uint32_t mask, bool on) noexcept { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }
    // Copies the flag word and source position of another node (cloneNode).
    void copyNodeState(const KvNode& from) noexcept
    {
        m_flags = from.m_flags & ~(kFlagLoading | kFlagFinishingAttributes);
        m_line = from.m_line;
        m_column = from.m_column;
    }
    // Appends deep copies of the children of from (cloneNode).
    void cloneChildrenFrom(const KvNode& from);
    // The node has just left its parent (taken out, moved, or its parent released): what a
    // subclass keeps about its ancestors is no longer sure.
    virtual void detachedFromParent() noexcept {}

private:
    friend class KvXmlParser;
    friend class KvDocument;

    KvNode* loadFirstChild() const;
    KvNode* loadNextSibling() const;
    void unlinkChild(KvNode* child) noexcept;
    void linkChild(KvNode* child, KvNode* before) noexcept;
    void setOwnerDeep(KvDocument* owner) noexcept;
    // Releases a detached list of children without recursing through deep trees.
    static void releaseChain(KvNode* first, bool takeApart) noexcept;

    // The flag word comes first so that it fills the padding after the reference count.
    uint32_t m_flags = 0;
    KvDocument* m_owner;
    KvNode* m_parent = nullptr;
    KvNode* m_firstChild = nullptr; // counted
    KvNode* m_prev = nullptr;       // the first child's m_prev is the last child
    KvNode* m_next = nullptr;       // counted
    int32_t m_line = -1;
    int32_t m_column = -1;
};

// The library's character-data nodes: text, comments and processing instructions. The text is
// kept in one allocation of its own (not in a UnicodeString) to keep text nodes small.
class KvCharacterData : public KvNode {
    KV_DECLARE_TYPE(KvCharacterData, KvNode, 0x6b436864u)

public:
    UnicodeString getText() const override;
    void setText(const UnicodeString& text) override;
    int32_t getLength() const noexcept { return m_length; }

protected:
    KvCharacterData(KvDocument* owner, const UnicodeString& text);
    ~KvCharacterData() override;

private:
    char16_t* m_data = nullptr;
    int32_t m_length = 0;
};

class KvTextNode : public KvCharacterData {
    KV_DECLARE_TYPE(KvTextNode, KvCharacterData, 0x6b547874u)

public:
    KvTextNode(KvDocument* owner, const UnicodeString& text) : KvCharacterData(owner, text) {}
    KvNodeType getNodeType() const override { return KV_TEXT_NODE; }
    UnicodeString getNodeName() const override { return UNICODE_STRING_SIMPLE("#text"); }
    KvPtr<KvNode> cloneNode(bool deep) const override;
};

class KvCommentNode : public KvCharacterData {
    KV_DECLARE_TYPE(KvCommentNode, KvCharacterData, 0x6b436d74u)

public:
    KvCommentNode(KvDocument* owner, const UnicodeString& text) : KvCharacterData(owner, text) {}
    KvNodeType getNodeType() const override { return KV_COMMENT_NODE; }
    UnicodeString getNodeName() const override { return UNICODE_STRING_SIMPLE("#comment"); }
    KvPtr<KvNode> cloneNode(bool deep) const override;
};

class KvProcessingInstruction : public KvCharacterData {
    KV_DECLARE_TYPE(KvProcessingInstruction, KvCharacterData, 0x6b50496eu)

public:
    KvProcessingInstruction(KvDocument* owner, const UnicodeString& target, const UnicodeString& data)
        : KvCharacterData(owner, data), m_target(target) {}
    KvNodeType getNodeType() const override { return KV_PROCESSING_INSTRUCTION_NODE; }
    UnicodeString getNodeName() const override { return m_target; }
    const UnicodeString& getTarget() const noexcept { return m_target; }
    KvPtr<KvNode> cloneNode(bool deep) const override;

private:
    UnicodeString m_target;
};
