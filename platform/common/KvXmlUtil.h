// Small XML helpers: qualified names, the well-known namespaces, and making parsers and
// serializers.
#pragma once

#include "common/KvName.h"
#include "common/KvObject.h"
#include "common/KvUri.h"

class KvXmlParser;
class KvXmlSerializer;

class KvXmlUtil {
public:
    // "prefix:local", or the local name alone when the prefix is empty.
    static UnicodeString makeQName(const UnicodeString& prefix, const UnicodeString& localName);
    static UnicodeString makeQName(KvName prefix, KvName localName);
    // The text after the first ':' of a qualified name; the whole name when it has none.
    static UnicodeString getLocalPartFromQName(const UnicodeString& qname);
    // The text before the first ':'; empty when there is none.
    static UnicodeString getPrefixFromQName(const UnicodeString& qname);

    // http://www.w3.org/XML/1998/namespace (prefix "xml") and http://www.w3.org/2000/xmlns/.
    static KvName getXmlNamespace();
    static KvName getXmlnsNamespace();
    static KvName getXmlPrefix();
    static KvName getXmlnsPrefix();

    static KvPtr<KvXmlParser> createXmlParser(KvUri::ContentInfo* info = nullptr,
                                              const UnicodeString& extension = UnicodeString());
    static KvPtr<KvXmlSerializer> createXmlSerializer();
};
