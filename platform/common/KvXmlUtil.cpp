/*
 * Joins and splits qualified names, hands out constants for the XML and xmlns namespaces and
 * prefixes, and makes parsers and serializers held by counted pointers.
 */
#include "common/KvXmlUtil.h"

#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"

UnicodeString KvXmlUtil::makeQName(const UnicodeString& prefix, const UnicodeString& localName)
{
    // Without this test an unprefixed name would come out with a leading colon, as ":local".
    if (prefix.isEmpty())
        return localName;
    UnicodeString q(prefix);
    return q.append(UChar(':')).append(localName);
}

UnicodeString KvXmlUtil::makeQName(KvName prefix, KvName localName)
{
    return makeQName(prefix.toString(), localName.toString());
}

UnicodeString KvXmlUtil::getLocalPartFromQName(const UnicodeString& qname)
{
    // The split is at the first colon: "a:b:c" gives the local part "b:c" here and the prefix "a"
    // in getPrefixFromQName.
    int32_t colon = qname.indexOf(UChar(':'));
    return colon < 0 ? qname : UnicodeString(qname, colon + 1);
}

UnicodeString KvXmlUtil::getPrefixFromQName(const UnicodeString& qname)
{
    int32_t colon = qname.indexOf(UChar(':'));
    return colon < 0 ? UnicodeString() : UnicodeString(qname, 0, colon);
}

KvName KvXmlUtil::getXmlNamespace()
{
    // Built on the first call and then kept; C++ runs the initialisation once even when threads
    // arrive together.
    static const KvName name("http://www.w3.org/XML/1998/namespace");
    return name;
}

KvName KvXmlUtil::getXmlnsNamespace()
{
    static const KvName name("http://www.w3.org/2000/xmlns/");
    return name;
}

KvName KvXmlUtil::getXmlPrefix()
{
    static const KvName name("xml");
    return name;
}

KvName KvXmlUtil::getXmlnsPrefix()
{
    static const KvName name("xmlns");
    return name;
}

KvPtr<KvXmlParser> KvXmlUtil::createXmlParser(KvUri::ContentInfo* info, const UnicodeString& extension)
{
    return KvPtr<KvXmlParser>(new KvXmlParser(info, extension));
}

KvPtr<KvXmlSerializer> KvXmlUtil::createXmlSerializer()
{
    return KvPtr<KvXmlSerializer>(new KvXmlSerializer());
}
