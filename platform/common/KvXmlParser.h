// The XML parser on expat: namespace-aware and incremental. It serves two kinds of reader:
// pull readers (next() returns one event at a time: the option setting file, style-sheet
// instructions) and documents (a KvDocument is built through its factories and the nodes'
// append and attribute operations while the input is read in chunks on demand).
//
// External entities, DTD loading and any network access are off; entity expansion and nesting
// depth are bounded (common/KvLimits.h).
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/KvError.h"
#include "common/KvName.h"
#include "common/KvObject.h"
#include "common/KvUri.h"
#include "common/KvValue.h"

class KvDocument;
class KvNode;
class KvElement;
struct XML_ParserStruct;

// Error codes of the XML layer (the common library's block of codes).
enum KvXmlErrorCode : uint16_t {
    KV_XML_ERROR_SYNTAX = 0x4001,        // not well-formed (expat's message)
    KV_XML_ERROR_INPUT = 0x4002,         // the input cannot be opened or read
    KV_XML_ERROR_DEPTH = 0x4003,         // elements nested deeper than the limit
    KV_XML_ERROR_ENTITY = 0x4004,        // entity expansion beyond the limit
    KV_XML_ERROR_NAMES = 0x4005,         // the name table is full
    KV_XML_ERROR_OUTPUT = 0x4006,        // the serializer cannot write
    KV_XML_WARNING_ENTITY = 0x4007,      // an entity reference left out (a warning)
};

class KvXmlParser : public KvRCObject {
    KV_DECLARE_TYPE(KvXmlParser, KvRCObject, 0x6b58506bu)

public:
    enum EventType : int32_t {
        kNone = -1,
        kEndDocument = 0,
        kStartElement = 1,
        kEndElement = 2,
        kText = 3,
        kProcessingInstruction = 4,
        kComment = 5,
    };
    // Feature switches (setFeature).
    enum Feature : int32_t {
        kFeatureNamespaces = 0,        // namespace processing (on by default)
        kFeatureSkipWhitespace = 1,    // text that is only white space is not reported or built
        kFeatureSkipComments = 2,      // comments are not reported or built
        kFeatureSkipPIs = 3,           // processing instructions are not reported or built
        kFeatureCoalesceText = 4,      // adjacent character data and CDATA form one text (on by default)
    };

    explicit KvXmlParser(KvUri::ContentInfo* info = nullptr, const UnicodeString& extension = UnicodeString());
    ~KvXmlParser() override;

    // Returns false for a feature the parser does not have.
    bool setFeature(int32_t feature, bool on);
    bool getFeature(int32_t feature) const;
    // Incremental reading of documents (on by default): load returns once the document element
    // has started and the rest is read as the tree is walked. The formatter switches it per pass.
    void setIncremental(bool on) { m_incremental = on; }
    bool isIncremental() const noexcept { return m_incremental; }

    // Input: a file path or URI (local files only), or a stream the caller keeps alive.
    void setInput(const UnicodeString& pathOrUri, const UnicodeString& publicId = UnicodeString(),
                  const UnicodeString& systemId = UnicodeString());
    void setInput(std::istream* in, const UnicodeString& publicId = UnicodeString(),
                  const UnicodeString& systemId = UnicodeString());
    const UnicodeString& getDocumentUri() const noexcept { return m_documentUri; }
    void setDocumentUri(const UnicodeString& uri) { m_documentUri = uri; }
    const UnicodeString& getPublicId() const noexcept { return m_publicId; }
    const UnicodeString& getSystemId() const noexcept { return m_systemId; }
    const KvUri::ContentInfo& getContentInfo() const noexcept { return m_contentInfo; }
    const UnicodeString& getExtension() const noexcept { return m_extension; }

    // Pull reading: advances to the next event and returns its kind; throws KvError when the
    // input cannot be read or is not well-formed. After the end it keeps answering kEndDocument.
    int32_t next();
    int32_t getEventType() const noexcept { return m_event.type; }
    // Depth of the current element (the document element is at depth 1); at an end tag the
    // depth of the element that ends.
    int32_t getDepth() const noexcept { return m_event.depth; }
    KvName getNamespaceUri() const noexcept { return m_event.namespaceUri; }
    KvName getLocalName() const noexcept { return m_event.localName; }
    KvName getPrefix() const noexcept { return m_event.prefix; }
    int32_t getAttributeCount() const noexcept { return static_cast<int32_t>(m_event.attributes.size()); }
    KvName getAttributeNamespaceUri(int32_t index) const { return m_event.attributes[index].namespaceUri; }
    KvName getAttributeLocalName(int32_t index) const { return m_event.attributes[index].localName; }
    KvName getAttributePrefix(int32_t index) const { return m_event.attributes[index].prefix; }
    const UnicodeString& getAttributeValue(int32_t index) const { return m_event.attributes[index].value; }
    // The value text of the attribute, empty when absent.
    UnicodeString getAttributeValue(KvName namespaceUri, KvName localName) const;
    bool hasAttribute(KvName namespaceUri, KvName localName) const;
    // Text of a text or comment event; data of a processing instruction.
    const UnicodeString& getText() const noexcept { return m_event.text; }
    const UnicodeString& getPITarget() const noexcept { return m_event.target; }
    const UnicodeString& getPIData() const noexcept { return m_event.text; }

    // Position (from 1) of the event being delivered, or of the read position between events.
    int32_t getLineNumber() const;
    int32_t getColumnNumber() const;

    // Stops reading: nothing more is delivered or built, open elements count as loaded.
    void stop();
    bool isStopped() const noexcept { return m_state == State::Stopped; }
    // Back to the start of the same input, so that it can be read again (a second pass).
    void reset();
    bool isDone() const noexcept { return m_state == State::Done || m_state == State::Stopped || m_state == State::Failed; }
    // The error that ended reading, if any.
    bool hasError() const noexcept { return m_error.isError(); }
    const KvError& getError() const noexcept { return m_error; }
    // What was read but left out, with its position (an external entity reference that is not
    // read); a document being built hears of each as it comes (KvDocument::parserWarning).
    const std::vector<KvError>& getWarnings() const noexcept { return m_warnings; }

    // Document building (used by KvDocument::load).
    void startDocument(KvDocument* document, KvNode* parent);
    // Reads one chunk into the document; false when nothing more can come right now.
    bool readChunk();
    // True while factories and node operations are being called from the parser.
    bool isDelivering() const noexcept { return m_delivering; }
    KvDocument* getTargetDocument() const noexcept { return m_document; }
    // The string value of an attribute text being delivered; short texts seen before share
    // one value.
    KvValue getAttributeStringValue(const UnicodeString& text);
    // KvParser::parse of an attribute text in the mode; the value of a short text seen before
    // in the same mode is shared (values are copied on write). Compounds are made anew.
    KvValue getParsedAttributeValue(const UnicodeString& text, int32_t mode);

private:
    enum class State { Idle, Reading, Done, Failed, Stopped };
    enum class Mode { None, Pull, Build };

    struct Attribute {
        KvName namespaceUri;
        KvName localName;
        KvName prefix;
        UnicodeString value;
    };
    struct Event {
        int32_t type = kNone;
        int32_t depth = 0;
        int32_t line = -1;
        int32_t column = -1;
        KvName namespaceUri;
        KvName localName;
        KvName prefix;
        std::vector<Attribute> attributes;
        UnicodeString text;
        UnicodeString target;
    };
    struct QName {
        KvName namespaceUri;
        KvName localName;
        KvName prefix;
        bool ok = true;
    };
    struct NamespaceDecl {
        KvName prefix;
        UnicodeString uri;
    };

    // expat callbacks
    static void onStartElement(void* self, const char* name, const char** atts);
    static void onEndElement(void* self, const char* name);
    static void onCharacters(void* self, const char* s, int len);
    static void onComment(void* self, const char* data);
    static void onProcessingInstruction(void* self, const char* target, const char* data);
    static void onStartNamespace(void* self, const char* prefix, const char* uri);
    static int onExternalEntity(XML_ParserStruct* p, const char* context, const char* base,
                                const char* systemId, const char* publicId);
    static void onSkippedEntity(void* self, const char* name, int isParameterEntity);

    void createExpat();
    void destroyExpat() noexcept;
    bool openInput();
    // Feeds one chunk to expat; false at the end or on error.
    bool parseChunk();
    void fail(uint16_t code, const UnicodeString& message, int32_t line, int32_t column);
    void failFromExpat();
    // UTF-16 input is checked before expat sees it: expat pairs a high surrogate with whatever
    // unit follows. The bytes before a lone surrogate; the whole chunk when it has none.
    size_t checkUtf16(const char* bytes, size_t count, bool final);
    void warn(uint16_t code, const UnicodeString& message, int32_t line, int32_t column);
    const QName& resolveName(const char* name);
    void markPosition();
    void flushText();
    UnicodeString takeText();
    void beginEvent(Event& e, int32_t type);
    void deliverPull(Event&& e);
    void buildStart(const QName& name, const char** atts);
    const char* m_rawValue = nullptr; // UTF-8 text of the attribute being delivered
    void buildEnd();
    void buildText(const UnicodeString& text);
    void buildOther(int32_t type, const UnicodeString& target, const UnicodeString& text);
    void closeOpenNodes() noexcept;

    XML_ParserStruct* m_expat = nullptr;
    State m_state = State::Idle;
    Mode m_mode = Mode::None;
    bool m_incremental = true;
    bool m_delivering = false;
    uint32_t m_features;

    // Input
    UnicodeString m_inputPath;
    std::istream* m_in = nullptr;
    std::unique_ptr<std::istream> m_ownedIn;
    bool m_inputIsStream = false;
    std::streampos m_streamStart = 0;
    UnicodeString m_documentUri;
    UnicodeString m_publicId;
    UnicodeString m_systemId;
    UnicodeString m_extension;
    KvUri::ContentInfo m_contentInfo;
    size_t m_chunkSize;
    uint64_t m_eventCount = 0;
    uint64_t m_textBytes = 0; // character data received, whether delivered yet or not

    // Pull events
    Event m_event;
    std::deque<Event> m_queue;

    // Position of the event being delivered
    int32_t m_line = -1;
    int32_t m_column = -1;
    int32_t m_depth = 0;
    std::vector<NamespaceDecl> m_pendingDecls;
    std::string m_text;
    // The full blocks of a long text before m_text, widened at once into a UTF-16 text of the
    // whole length: one growing string copied all of it again at each doubling.
    std::vector<std::string> m_textBlocks;
    int32_t m_textLine = -1;
    int32_t m_textColumn = -1;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, QName, NameHash, std::equal_to<>> m_names;
    // Names met lately, pointing into m_names (whose entries never move and are never erased).
    struct RecentName {
        const std::string* key = nullptr;
        const QName* name = nullptr;
    };
    static constexpr int kRecentNameBits = 8;
    RecentName m_recentNames[1 << kRecentNameBits];
    // Attribute texts seen lately and their string values, direct-mapped by hash: repeated
    // values ("10pt") share one.
    struct SharedValue {
        std::string text;
        KvValue value;
    };
    std::vector<SharedValue> m_values;
    // Parsed attribute values seen lately, direct-mapped by the hash of text and mode.
    struct ParsedValue {
        UnicodeString text;
        int32_t mode = 0;
        KvValue value;
    };
    std::vector<ParsedValue> m_parsed;
    // Short attribute texts of start tags seen lately, direct-mapped by the hash of their
    // UTF-8 bytes: a repeated text is neither decoded nor hashed again, and its parsed value
    // (in the last mode asked) is found at once.
    struct AttributeText {
        std::string raw;
        UnicodeString text;
        int32_t mode = 0;
        KvValue parsed;
    };
    std::vector<AttributeText> m_attributeTexts;
    // How often each table was asked while below its full count of slots.
    uint32_t m_valuesAsked = 0;
    uint32_t m_parsedAsked = 0;
    uint32_t m_attributeTextsAsked = 0;
    // The entry of the attribute being delivered and the text handed over for it.
    AttributeText* m_deliveredText = nullptr;
    const UnicodeString* m_deliveredUnits = nullptr;
    QName m_uncachedName;
    bool m_finalFed = false;
    // The UTF-16 check: byte order (0 not UTF-16, 1 big-endian, 2 little-endian, -1 not yet
    // known), a byte of a unit split across chunks, a high surrogate waiting for its pair, the
    // position of the next character, and the error found in a chunk, raised once the bytes
    // before it are parsed.
    struct Utf16Check {
        int32_t order = -1;
        int32_t carry = -1;
        bool highPending = false;
        bool afterCR = false;
        int32_t line = 1;
        int32_t column = 1;
        int32_t highLine = 0;
        int32_t highColumn = 0;
        int32_t errorLine = 0;
        int32_t errorColumn = 0;
    } m_utf16;
    std::vector<KvError> m_warnings;

    // Document building
    KvDocument* m_document = nullptr;  // the document holds the parser, not the other way
    KvNode* m_container = nullptr;     // receives the document element: the document or a node
    KvPtr<KvNode> m_containerRef;      // holds a container that is not the document
    std::vector<KvPtr<KvNode>> m_open; // the chain of open nodes, root (or given parent) first
    int32_t m_skipDepth = 0;           // inside a refused element's subtree

    KvError m_error;
};
