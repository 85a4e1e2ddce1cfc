/*
 * Creates the nodes of a document, fills the tree from a parser and writes it to a serializer. The
 * load methods set up the input and hand over to startLoad, which reads everything or, with an
 * incremental parser, stops once the document element exists; loadMore and loadAll then fetch the
 * rest. Saving goes either through save for the whole tree or through saveDocumentElement,
 * saveChildElement and closeDocumentElement, called in that order, for output written piece by
 * piece.
 */
#include "common/KvDocument.h"

#include "common/KvError.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "common/KvXmlUtil.h"

// A document is its own owner, so that node code can reach the factories from any node.
KvDocument::KvDocument()
    : KvNode(this)
{
}

KvDocument::~KvDocument()
{
    // Open nodes must not keep asking a parser that is going away.
    if (m_parser) {
        m_parser->stop();
        m_parser = nullptr;
    }
}

// Documents are not copied: the result is null, which callers must expect.
KvPtr<KvNode> KvDocument::cloneNode(bool) const
{
    return nullptr;
}

KvPtr<KvElement> KvDocument::createElementNS(KvName namespaceUri, KvName prefix, KvName localName)
{
    return KvPtr<KvElement>(new KvElement(this, namespaceUri, prefix, localName));
}

// Splits a name such as a:b into prefix a and local name b. Without a prefix the given name itself
// serves as the local name and the prefix is the null name.
KvPtr<KvElement> KvDocument::createElementNS(KvName namespaceUri, KvName qualifiedName)
{
    const UnicodeString& qname = qualifiedName.toString();
    UnicodeString prefix = KvXmlUtil::getPrefixFromQName(qname);
    KvName local = prefix.isEmpty() ? qualifiedName : KvName(KvXmlUtil::getLocalPartFromQName(qname));
    // The class qualifier makes this run the factory of this class, even if a derived class
    // overrides it.
    return KvDocument::createElementNS(namespaceUri, prefix.isEmpty() ? KvName() : KvName(prefix), local);
}

KvPtr<KvNode> KvDocument::createTextNodeElement(const UnicodeString& text, KvNode*)
{
    return createTextNode(text);
}

KvPtr<KvNode> KvDocument::createTextNode(const UnicodeString& text)
{
    return KvPtr<KvNode>(new KvTextNode(this, text));
}

KvPtr<KvNode> KvDocument::createComment(const UnicodeString& text)
{
    return KvPtr<KvNode>(new KvCommentNode(this, text));
}

KvPtr<KvNode> KvDocument::createProcessingInstruction(const UnicodeString& target, const UnicodeString& data)
{
    return KvPtr<KvNode>(new KvProcessingInstruction(this, target, data));
}

// Skips comments and processing instructions before the root. The result is null until the root
// has been read, which startLoad relies on.
KvElement* KvDocument::getDocumentElement() const
{
    for (KvNode* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->isElement())
            return static_cast<KvElement*>(c);
    return nullptr;
}

UnicodeString KvDocument::getBaseUri() const
{
    return m_baseUri.isEmpty() ? m_documentUri : m_baseUri;
}

// The old parser is stopped only while it still works for this document; one that has moved on to
// another target is left running.
void KvDocument::setParser(KvXmlParser* parser)
{
    if (m_parser && m_parser != parser && m_parser->getTargetDocument() == this)
        m_parser->stop();
    m_parser = parser;
}

// Requires m_parser to be set, which each load method ensures first.
void KvDocument::startLoad(KvNode* parent)
{
    KvXmlParser* parser = m_parser.get();
    // A URI already set is kept, such as the base name given with a stream.
    if (m_documentUri.isEmpty())
        m_documentUri = parser->getDocumentUri();
    parser->startDocument(this, parent);
    if (parser->isIncremental()) {
        // Ends when the root appears or, if none does, when the input runs out. The parser stays
        // attached so that loadMore can continue.
        while (!getDocumentElement() && parser->readChunk()) {
        }
    } else {
        while (parser->readChunk()) {
        }
    }
    // The loops look only at the result of readChunk, so a parse error surfaces here as an
    // exception. Nodes delivered before it are not removed here.
    if (parser->hasError())
        throw parser->getError();
}

void KvDocument::load(const UnicodeString& pathOrUri)
{
    if (!m_parser)
        m_parser = KvXmlUtil::createXmlParser();
    m_parser->setInput(pathOrUri);
    m_documentUri = m_parser->getDocumentUri();
    startLoad(nullptr);
}

void KvDocument::load(std::istream& in, KvNode* parent, const UnicodeString& baseName)
{
    if (!m_parser)
        m_parser = KvXmlUtil::createXmlParser();
    m_parser->setInput(&in);
    if (!baseName.isEmpty()) {
        m_parser->setDocumentUri(baseName);
        m_documentUri = baseName;
    }
    startLoad(parent);
}

void KvDocument::load()
{
    if (!m_parser)
        throw KvError(KV_XML_ERROR_INPUT, UNICODE_STRING_SIMPLE("No input to load the document from."));
    startLoad(nullptr);
}

void KvDocument::loadAll()
{
    while (loadMore()) {
    }
}

bool KvDocument::loadMore()
{
    KvXmlParser* parser = m_parser.get();
    // Refuses when there is no parser, when the parser now serves another document, and when the
    // call comes from inside a delivery, where another readChunk would be nested in the running
    // one.
    if (!parser || parser->getTargetDocument() != this || parser->isDelivering())
        return false;
    return parser->readChunk();
}

bool KvDocument::save(const UnicodeString& path)
{
    KvPtr<KvXmlSerializer> s = KvXmlUtil::createXmlSerializer();
    if (!s->setOutput(path))
        return false;
    save(s.get());
    return s->endDocument();
}

bool KvDocument::save(std::ostream& out)
{
    KvPtr<KvXmlSerializer> s = KvXmlUtil::createXmlSerializer();
    s->setOutput(&out);
    save(s.get());
    return s->endDocument();
}

void KvDocument::save(KvXmlSerializer* serializer)
{
    serializer->startDocument();
    for (KvNode* c = getFirstChild(); c; c = c->getNextSibling())
        saveNode(serializer, c);
    serializer->endDocument();
}

namespace {

void startElementWithAttributes(KvXmlSerializer* s, KvElement* e)
{
    s->startElement(e->getPrefix(), e->getNamespaceUri(), e->getLocalName());
    e->saveAttributes(s);
}

} // namespace

void KvDocument::saveNode(KvXmlSerializer* s, KvNode* node)
{
    // An explicit walk: saved trees can be deeper than the stack would like.
    KvNode* n = node;
    while (n) {
        switch (n->getNodeType()) {
        case KV_ELEMENT_NODE:
            startElementWithAttributes(s, static_cast<KvElement*>(n));
            // An element with children stays open; its end is written when the walk climbs back to
            // it. For a holding b and then text, the order is start a, start b, end b, text, end
            // a.
            if (KvNode* c = n->getFirstChild()) {
                n = c;
                continue;
            }
            s->endElement();
            break;
        case KV_TEXT_NODE:
            s->text(n->getText());
            break;
        case KV_COMMENT_NODE:
            s->comment(n->getText());
            break;
        case KV_PROCESSING_INSTRUCTION_NODE:
            s->processingInstruction(static_cast<KvProcessingInstruction*>(n)->getTarget(), n->getText());
            break;
        // Writes nothing and does not descend; save passes the children one by one instead.
        case KV_DOCUMENT_NODE:
            break;
        }
        // Up to the next node to write.
        for (;;) {
            // Tested before looking for a sibling, so that the siblings of the starting node are
            // not written.
            if (n == node)
                return;
            if (KvNode* next = n->getNextSibling()) {
                n = next;
                break;
            }
            n = n->getParentNode();
            if (!n)
                return;
            // All children of this element are done, so it is closed before the search goes on
            // from it.
            s->endElement();
        }
    }
}

// Leaves the root element open so that children can follow; closeDocumentElement must end it.
void KvDocument::saveDocumentElement(KvXmlSerializer* serializer)
{
    serializer->startDocument();
    if (KvElement* root = getDocumentElement())
        startElementWithAttributes(serializer, root);
}

void KvDocument::saveChildElement(KvXmlSerializer* serializer, KvNode* node)
{
    if (node)
        saveNode(serializer, node);
}

void KvDocument::closeDocumentElement(KvXmlSerializer* serializer)
{
    // Asks for the root again to decide whether an element is open, so the root must not be added
    // or removed between the two calls.
    if (getDocumentElement())
        serializer->endElement();
    serializer->endDocument();
}
