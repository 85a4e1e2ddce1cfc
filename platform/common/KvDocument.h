// The DOM document: owns the document element (and prolog comments and processing
// instructions), makes the nodes through virtual factories that the engine's documents
// override, loads itself through an XML parser (incrementally: a walk that reaches the last
// node loaded so far makes the parser read on) and saves itself through the serializer.
#pragma once

#include <istream>

#include "common/KvElement.h"
#include "common/KvError.h"
#include "common/KvNode.h"

class KvXmlParser;
class KvXmlSerializer;

class KvDocument : public KvNode {
    KV_DECLARE_TYPE(KvDocument, KvNode, 0x6b446f63u)

public:
    KvDocument();

    KvNodeType getNodeType() const override { return KV_DOCUMENT_NODE; }
    UnicodeString getNodeName() const override { return UNICODE_STRING_SIMPLE("#document"); }
    // A document is not copied; answers null.
    KvPtr<KvNode> cloneNode(bool deep) const override;

    // Factories. The parser makes every element with the three-name form and every text node
    // with createTextNodeElement (given the node that will be its parent).
    virtual KvPtr<KvElement> createElementNS(KvName namespaceUri, KvName prefix, KvName localName);
    virtual KvPtr<KvElement> createElementNS(KvName namespaceUri, KvName qualifiedName);
    virtual KvPtr<KvNode> createTextNodeElement(const UnicodeString& text, KvNode* parent);
    virtual KvPtr<KvNode> createTextNode(const UnicodeString& text);
    KvPtr<KvNode> createComment(const UnicodeString& text);
    // What the parser left out while loading this document (KvXmlParser::getWarnings), as it
    // comes; the engine's documents pass it on to their host. The parser keeps it either way.
    virtual void parserWarning(const KvError& warning) { (void)warning; }
    KvPtr<KvNode> createProcessingInstruction(const UnicodeString& target, const UnicodeString& data);

    // The first element child.
    KvElement* getDocumentElement() const;

    // Base URI: what setBaseUri gave, else the document URI.
    UnicodeString getBaseUri() const override;
    void setBaseUri(const UnicodeString& uri) { m_baseUri = uri; }
    // The URI the document was loaded from.
    const UnicodeString& getDocumentUri() const noexcept { return m_documentUri; }
    void setDocumentUri(const UnicodeString& uri) { m_documentUri = uri; }

    // The parser that loads the document; load makes one when none was set, so that a caller
    // may set features or switch incremental reading off beforehand.
    KvXmlParser* getParser() const noexcept { return m_parser.get(); }
    void setParser(KvXmlParser* parser);

    // Loading. Throws KvError when the input cannot be read or is not well-formed XML, as far
    // as load itself reads: with incremental reading (the parser's default) it returns once the
    // document element has started, and later errors stop the loading and are kept by the
    // parser (KvXmlParser::hasError). A parent node receives the document element instead of
    // the document.
    void load(const UnicodeString& pathOrUri);
    void load(std::istream& in, KvNode* parent = nullptr, const UnicodeString& baseName = UnicodeString());
    // Loads again from the parser's input (after KvXmlParser::reset, for a second pass).
    void load();
    // Reads the rest of the document now.
    void loadAll();
    // Reads on (one chunk); false when nothing more can come right now (done, stopped,
    // failed, or the parser is busy delivering nodes).
    bool loadMore();

    // Saving. The serializer writes the header comment set on it before the document.
    bool save(const UnicodeString& path);
    bool save(std::ostream& out);
    void save(KvXmlSerializer* serializer);
    // Framing for saving part of a tree: the start of the document and the document element
    // with its attributes, then any subtrees, then the end of both.
    void saveDocumentElement(KvXmlSerializer* serializer);
    void saveChildElement(KvXmlSerializer* serializer, KvNode* node);
    void closeDocumentElement(KvXmlSerializer* serializer);
    // Writes one node and its subtree.
    static void saveNode(KvXmlSerializer* serializer, KvNode* node);

protected:
    ~KvDocument() override;

private:
    void startLoad(KvNode* parent);

    KvPtr<KvXmlParser> m_parser;
    UnicodeString m_baseUri;
    UnicodeString m_documentUri;
};
