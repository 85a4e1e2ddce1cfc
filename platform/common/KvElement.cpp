#include "common/KvElement.h"

#include <bit>
#include <new>
#include <utility>

#include "common/KvDocument.h"
#include "common/KvUri.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlUtil.h"

namespace {

// The block size for a count: attribute blocks are always exactly this big, so the element
// need not store a capacity.
uint32_t capacityFor(uint32_t count)
{
    if (count == 0)
        return 0;
    return count <= 2 ? 2 : std::bit_ceil(count);
}

KvAttribute* allocateAttributes(uint32_t capacity)
{
    return static_cast<KvAttribute*>(::operator new(sizeof(KvAttribute) * capacity));
}

void destroyAttributes(KvAttribute* attrs, uint32_t count) noexcept
{
    for (uint32_t i = 0; i < count; ++i)
        attrs[i].~KvAttribute();
    ::operator delete(attrs);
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

KvAttribute* KvElement::findAttribute(KvName namespaceUri, KvName localName) const noexcept
{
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

void KvElement::reserveForOneMore()
{
    if (m_attrCount < capacityFor(m_attrCount))
        return;
    KvAttribute* grown = allocateAttributes(capacityFor(m_attrCount + 1));
    for (uint32_t i = 0; i < m_attrCount; ++i) {
        new (&grown[i]) KvAttribute(std::move(m_attrs[i]));
        m_attrs[i].~KvAttribute();
    }
    ::operator delete(m_attrs);
    m_attrs = grown;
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
    ::operator delete(m_attrs);
    m_attrs = kept;
    m_attrCount = k;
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
    for (uint32_t i = 0; i < from.m_attrCount; ++i) {
        const KvAttribute& a = from.m_attrs[i];
        setAttributeNS(a.namespaceUri, a.prefix, a.localName, a.value);
    }
}
