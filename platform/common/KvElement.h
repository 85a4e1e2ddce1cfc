// The DOM element: a node with a namespace, prefix and local name and attributes keyed by
// (namespace, local name) codes, valued by KvValue and kept in insertion order. The FO
// classes and the area classes derive from it and override its virtual operations.
#pragma once

#include <cstdint>

#include "common/KvNode.h"
#include "common/KvValue.h"

struct KvAttribute {
    KvName namespaceUri;
    KvName localName;
    KvName prefix;
    KvValue value;
};

class KvXmlSerializer;

class KvElement : public KvNode {
    KV_DECLARE_TYPE(KvElement, KvNode, 0x6b456c6du)

public:
    // An element of the owner document; engine classes that answer their names themselves use
    // the first form.
    explicit KvElement(KvDocument* owner) noexcept : KvNode(owner) {}
    KvElement(KvDocument* owner, KvName namespaceUri, KvName prefix, KvName localName) noexcept
        : KvNode(owner), m_namespaceUri(namespaceUri), m_prefix(prefix), m_localName(localName) {}

    KvNodeType getNodeType() const override { return KV_ELEMENT_NODE; }
    KvName getLocalName() const override { return m_localName; }
    KvName getNamespaceUri() const override { return m_namespaceUri; }
    KvName getPrefix() const override { return m_prefix; }
    UnicodeString getBaseUri() const override;

    // A copy made by the owner document's element factory (so it is of the same engine class),
    // with the attributes, the flag word and the source position; with deep, also copies of
    // the children (each through its own cloneNode).
    KvPtr<KvNode> cloneNode(bool deep) const override;

    // Completes the attributes before they are enumerated or written out: engine classes
    // write their computed state as attributes here. Runs from getAttributeCount and from
    // saving, never re-entrantly.
    virtual void finishAttributes() {}

    // The parser's attribute operation: one call per attribute of the start tag, with its
    // namespace, prefix and local name and its text. Stores the text as a string value.
    virtual void setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text);
    // Writes the attributes of the element's start tag (after finishAttributes), each value
    // as its text; a class may write a value as several attributes.
    virtual void saveAttributes(KvXmlSerializer* serializer);

    // Attributes. Setting an attribute that exists replaces its value (and prefix) in place.
    void setAttributeNS(KvName namespaceUri, KvName prefix, KvName localName, const KvValue& value);
    void setAttribute(KvName localName, const KvValue& value) { setAttributeNS(KvName(), KvName(), localName, value); }
    // The value, or the null value when absent.
    KvValue getAttributeNS(KvName namespaceUri, KvName localName) const;
    KvValue getAttribute(KvName localName) const { return getAttributeNS(KvName(), localName); }
    // The stored value, or null when absent; valid until the attributes change.
    const KvValue* findAttributeNS(KvName namespaceUri, KvName localName) const noexcept;
    bool hasAttributeNS(KvName namespaceUri, KvName localName) const noexcept
    {
        return findAttributeNS(namespaceUri, localName) != nullptr;
    }
    bool hasAttribute(KvName localName) const noexcept { return hasAttributeNS(KvName(), localName); }
    // Room for this many attributes in all, so that setting them grows the block no further.
    void reserveAttributes(uint32_t count);
    // Appends attributes the element does not have yet (the caller has checked each), growing
    // the block at most once.
    void appendNewAttributes(const KvAttribute* attributes, uint32_t count);
    bool removeAttributeNS(KvName namespaceUri, KvName localName);
    void removeAllAttributes() noexcept;
    bool hasAttributes() const noexcept { return m_attrCount != 0; }

    // Enumeration in insertion order: getAttributeCount runs finishAttributes first.
    int32_t getAttributeCount();
    // The count as it stands, without completing the attributes.
    int32_t getStoredAttributeCount() const noexcept { return static_cast<int32_t>(m_attrCount); }
    const KvAttribute& getAttributeAt(int32_t index) const { return m_attrs[index]; }
    // Runs finishAttributes unless it is already running on this element.
    void completeAttributes();

protected:
    ~KvElement() override;
    // Copies the attributes of another element (cloneNode).
    void copyAttributesFrom(const KvElement& from);

private:
    KvAttribute* findAttribute(KvName namespaceUri, KvName localName) const noexcept;
    void reserveForOneMore();
    void growAttributes(uint32_t capacity);

    KvName m_namespaceUri;
    KvName m_prefix;
    KvName m_localName;
    // Attributes in insertion order, in a block whose capacity (a power of two) is kept in a
    // header before them. A block for many attributes also holds a hash index behind them
    // (KvElement.cpp).
    uint32_t m_attrCount = 0;
    KvAttribute* m_attrs = nullptr;
};
