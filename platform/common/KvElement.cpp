#include "common/KvElement.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "common/KvDocument.h"
#include "common/KvUri.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "common/KvXmlUtil.h"

namespace {

// The block size a count grows to. A block keeps its capacity in a header before the
// attributes, so that the parser can make it big enough for a start tag at once.
uint32_t capacityFor(uint32_t count)
{
    if (count == 0)
        return 0;
    return count <= 2 ? 2 : std::bit_ceil(count);
}

// The block size for a count asked for at once (a start tag, a copy, an expansion's
// components): that count, rounded up to four, rather than the next power of two, whose
// unused half is memory written for nothing. Growing past it doubles again.
uint32_t fittedCapacityFor(uint32_t count)
{
    if (count == 0)
        return 0;
    return count <= 2 ? 2 : (count + 3) & ~3u;
}

// Blocks of at least this capacity (elements with more than half as many attributes) carry a
// hash index behind the attributes, so that setting N attributes stays linear: the power of
// two at or above twice the capacity in slots, each an attribute's position plus one, 0 when
// free.
constexpr uint32_t kIndexedCapacity = 16;

bool isIndexed(uint32_t capacity) noexcept
{
    return capacity >= kIndexedCapacity;
}

uint32_t indexSlots(uint32_t capacity) noexcept
{
    return std::bit_ceil(2 * capacity);
}

uint32_t* indexOf(KvAttribute* attrs, uint32_t capacity) noexcept
{
    return reinterpret_cast<uint32_t*>(attrs + capacity);
}

uint32_t slotFor(KvName namespaceUri, KvName localName, uint32_t slots) noexcept
{
    uint64_t key = (uint64_t(uint32_t(namespaceUri.getCode())) << 32) | uint32_t(localName.getCode());
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(key >> 32) & (slots - 1);
}

void indexAttribute(KvAttribute* attrs, uint32_t capacity, uint32_t position) noexcept
{
    uint32_t* index = indexOf(attrs, capacity);
    const uint32_t slots = indexSlots(capacity);
    uint32_t slot = slotFor(attrs[position].namespaceUri, attrs[position].localName, slots);
    while (index[slot] != 0)
        slot = (slot + 1) & (slots - 1);
    index[slot] = position + 1;
}

// The header keeps the attributes aligned.
constexpr size_t kHeaderBytes = alignof(KvAttribute) > sizeof(uint32_t) ? alignof(KvAttribute) : sizeof(uint32_t);

uint32_t capacityOf(const KvAttribute* attrs) noexcept
{
    if (!attrs)
        return 0;
    uint32_t capacity;
    std::memcpy(&capacity, reinterpret_cast<const char*>(attrs) - kHeaderBytes, sizeof capacity);
    return capacity;
}

KvAttribute* allocateAttributes(uint32_t capacity)
{
    size_t bytes = kHeaderBytes + sizeof(KvAttribute) * capacity;
    static_assert(alignof(KvAttribute) >= alignof(uint32_t));
    if (isIndexed(capacity))
        bytes += sizeof(uint32_t) * indexSlots(capacity);
    char* block = static_cast<char*>(::operator new(bytes));
    std::memcpy(block, &capacity, sizeof capacity);
    auto* attrs = reinterpret_cast<KvAttribute*>(block + kHeaderBytes);
    if (isIndexed(capacity))
        std::memset(indexOf(attrs, capacity), 0, sizeof(uint32_t) * indexSlots(capacity));
    return attrs;
}

void freeAttributes(KvAttribute* attrs) noexcept
{
    if (attrs)
        ::operator delete(reinterpret_cast<char*>(attrs) - kHeaderBytes);
}

// Indexes the first count attributes of a fresh block.
void indexAll(KvAttribute* attrs, uint32_t capacity, uint32_t count) noexcept
{
    if (!isIndexed(capacity))
        return;
    for (uint32_t i = 0; i < count; ++i)
        indexAttribute(attrs, capacity, i);
}

void destroyAttributes(KvAttribute* attrs, uint32_t count) noexcept
{
    for (uint32_t i = 0; i < count; ++i)
        attrs[i].~KvAttribute();
    freeAttributes(attrs);
}

} // namespace

KvElement::~KvElement()
{
    if (m_attrs)
        destroyAttributes(m_attrs, m_attrCount);
}

UnicodeString KvElement::getBaseUri() const
{
    UnicodeString parentBase = getParentNode() ? getParentNode()->getBaseUri()
                                               : (getOwnerDocument() ? getOwnerDocument()->getBaseUri() : UnicodeString());
    const KvValue* xmlBase = findAttributeNS(KvXmlUtil::getXmlNamespace(), KvName::find(UNICODE_STRING_SIMPLE("base")));
    if (!xmlBase)
        return parentBase;
    return KvUri(KvUri(parentBase), xmlBase->getStringValue()).toString();
}

KvPtr<KvNode> KvElement::cloneNode(bool deep) const
{
    KvDocument* doc = getOwnerDocument();
    KvPtr<KvElement> copy = doc ? doc->createElementNS(getNamespaceUri(), getPrefix(), getLocalName())
                                : KvPtr<KvElement>(new KvElement(nullptr, getNamespaceUri(), getPrefix(), getLocalName()));
    if (!copy)
        return nullptr;
    copy->copyAttributesFrom(*this);
    copy->copyNodeState(*this);
    if (deep)
        copy->cloneChildrenFrom(*this);
    return copy;
}

void KvElement::setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text)
{
    KvXmlParser* parser = getParser();
    if (parser && parser->isDelivering()) {
        setAttributeNS(namespaceUri, prefix, localName, parser->getAttributeStringValue(text));
        return;
    }
    setAttributeNS(namespaceUri, prefix, localName, KvValue(text));
}

void KvElement::saveAttributes(KvXmlSerializer* serializer)
{
    const int32_t count = getAttributeCount();
    for (int32_t i = 0; i < count; ++i) {
        const KvAttribute& a = getAttributeAt(i);
        serializer->attribute(a.prefix, a.namespaceUri, a.localName, a.value.getStringValue());
    }
}

KvAttribute* KvElement::findAttribute(KvName namespaceUri, KvName localName) const noexcept
{
    const uint32_t capacity = capacityOf(m_attrs);
    if (isIndexed(capacity)) {
        const uint32_t* index = indexOf(m_attrs, capacity);
        const uint32_t slots = indexSlots(capacity);
        for (uint32_t slot = slotFor(namespaceUri, localName, slots); index[slot] != 0; slot = (slot + 1) & (slots - 1)) {
            KvAttribute& a = m_attrs[index[slot] - 1];
            if (a.localName == localName && a.namespaceUri == namespaceUri)
                return &a;
        }
        return nullptr;
    }
    for (uint32_t i = 0; i < m_attrCount; ++i) {
        KvAttribute& a = m_attrs[i];
        if (a.localName == localName && a.namespaceUri == namespaceUri)
            return &a;
    }
    return nullptr;
}

const KvValue* KvElement::findAttributeNS(KvName namespaceUri, KvName localName) const noexcept
{
    KvAttribute* a = findAttribute(namespaceUri, localName);
    return a ? &a->value : nullptr;
}

KvValue KvElement::getAttributeNS(KvName namespaceUri, KvName localName) const
{
    const KvValue* v = findAttributeNS(namespaceUri, localName);
    return v ? *v : KvValue();
}

void KvElement::growAttributes(uint32_t capacity)
{
    KvAttribute* grown = allocateAttributes(capacity);
    // An attribute is three name codes and a value (a code and a counted pointer), with no
    // pointer into itself: the old block's attributes move as bytes, no count changed.
    if (m_attrCount > 0)
        std::memcpy(static_cast<void*>(grown), static_cast<const void*>(m_attrs), sizeof(KvAttribute) * m_attrCount);
    freeAttributes(m_attrs);
    m_attrs = grown;
    indexAll(m_attrs, capacity, m_attrCount);
}

void KvElement::reserveForOneMore()
{
    if (m_attrCount < capacityOf(m_attrs))
        return;
    growAttributes(capacityFor(m_attrCount + 1));
}

void KvElement::reserveAttributes(uint32_t count)
{
    if (count > capacityOf(m_attrs))
        growAttributes(fittedCapacityFor(count));
}

void KvElement::setAttributeNS(KvName namespaceUri, KvName prefix, KvName localName, const KvValue& value)
{
    if (KvAttribute* a = findAttribute(namespaceUri, localName)) {
        a->value = value;
        a->prefix = prefix;
        return;
    }
    reserveForOneMore();
    new (&m_attrs[m_attrCount]) KvAttribute{namespaceUri, localName, prefix, value};
    ++m_attrCount;
    if (const uint32_t capacity = capacityOf(m_attrs); isIndexed(capacity))
        indexAttribute(m_attrs, capacity, m_attrCount - 1);
}

void KvElement::appendNewAttributes(const KvAttribute* attributes, uint32_t count)
{
    if (count == 0)
        return;
    const uint32_t total = m_attrCount + count;
    if (total > capacityOf(m_attrs))
        growAttributes(fittedCapacityFor(total));
    const uint32_t capacity = capacityOf(m_attrs);
    for (uint32_t i = 0; i < count; ++i) {
        new (&m_attrs[m_attrCount]) KvAttribute(attributes[i]);
        if (isIndexed(capacity))
            indexAttribute(m_attrs, capacity, m_attrCount);
        ++m_attrCount;
    }
}

bool KvElement::removeAttributeNS(KvName namespaceUri, KvName localName)
{
    KvAttribute* a = findAttribute(namespaceUri, localName);
    if (!a)
        return false;
    uint32_t index = static_cast<uint32_t>(a - m_attrs);
    uint32_t count = m_attrCount;
    // What is left moves to a block of the size its new count implies.
    KvAttribute* kept = count > 1 ? allocateAttributes(capacityFor(count - 1)) : nullptr;
    uint32_t k = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != index)
            new (&kept[k++]) KvAttribute(std::move(m_attrs[i]));
        m_attrs[i].~KvAttribute();
    }
    freeAttributes(m_attrs);
    m_attrs = kept;
    m_attrCount = k;
    indexAll(m_attrs, capacityOf(m_attrs), k);
    return true;
}

void KvElement::removeAllAttributes() noexcept
{
    if (m_attrs)
        destroyAttributes(m_attrs, m_attrCount);
    m_attrs = nullptr;
    m_attrCount = 0;
}

void KvElement::completeAttributes()
{
    if (hasNodeFlag(kFlagFinishingAttributes))
        return;
    setLibraryFlag(kFlagFinishingAttributes, true);
    try {
        finishAttributes();
    } catch (...) {
        setLibraryFlag(kFlagFinishingAttributes, false);
        throw;
    }
    setLibraryFlag(kFlagFinishingAttributes, false);
}

int32_t KvElement::getAttributeCount()
{
    completeAttributes();
    return static_cast<int32_t>(m_attrCount);
}

void KvElement::copyAttributesFrom(const KvElement& from)
{
    reserveAttributes(m_attrCount + from.m_attrCount);
    for (uint32_t i = 0; i < from.m_attrCount; ++i) {
        const KvAttribute& a = from.m_attrs[i];
        setAttributeNS(a.namespaceUri, a.prefix, a.localName, a.value);
    }
}
