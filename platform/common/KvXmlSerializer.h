// A streaming XML writer: comment, start and end of document and element, attribute, text and
// processing instruction, written in call order as UTF-8. Escapes what XML requires, declares
// the namespaces that elements and attributes use, and writes the same output for the same
// calls every time.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/KvName.h"
#include "common/KvObject.h"

class KvValue;

class KvXmlSerializer : public KvRCObject {
    KV_DECLARE_TYPE(KvXmlSerializer, KvRCObject, 0x6b58536bu)

public:
    KvXmlSerializer();
    ~KvXmlSerializer() override;

    // Output to a file (created or truncated) or to a stream the caller keeps alive. The two
    // identifiers, when not empty, are written as the document type declaration's public and
    // system identifiers.
    bool setOutput(const UnicodeString& path, const UnicodeString& publicId = UnicodeString(),
                   const UnicodeString& systemId = UnicodeString());
    void setOutput(std::ostream* out, const UnicodeString& publicId = UnicodeString(),
                   const UnicodeString& systemId = UnicodeString());

    // A comment written right after the XML declaration (the generator of the file).
    void setHeaderComment(const UnicodeString& text) { m_headerComment = text; }
    const UnicodeString& getHeaderComment() const noexcept { return m_headerComment; }

    void startDocument();
    // Closes open elements, flushes and closes a file output; false when any write, flush or
    // close of the output failed, now or before (a failure stays until the next setOutput).
    bool endDocument();

    // With a null prefix the element takes the default namespace (declared when needed).
    void startElement(KvName prefix, KvName namespaceUri, KvName localName);
    void endElement();
    // Attributes of the element last started, before any content. An attribute in the xmlns
    // namespace is a namespace declaration. A namespaced attribute gets a prefix bound to its
    // namespace: the given one when it is free, else one in scope, else a new one.
    void attribute(KvName namespaceUri, KvName localName, const UnicodeString& value);
    void attribute(KvName prefix, KvName namespaceUri, KvName localName, const UnicodeString& value);
    void attribute(KvName namespaceUri, KvName localName, const KvValue& value);
    void text(const UnicodeString& text);
    void comment(const UnicodeString& text);
    void processingInstruction(const UnicodeString& target, const UnicodeString& data);

    bool hasFailed() const noexcept;
    // The system's reason for the first failure ("No space left on device"); empty when none
    // is known.
    const std::string& getFailureReason() const noexcept { return m_failureReason; }
    int32_t getDepth() const noexcept { return static_cast<int32_t>(m_elements.size()); }

private:
    // A namespace binding in scope, linked to the binding it shadows of the same prefix and to
    // the one before it of the same URI, so that lookups stay constant-time however many
    // declarations an element makes.
    struct Binding {
        KvName prefix;
        KvName uri;
        int32_t previousOfPrefix = -1;
        int32_t previousOfUri = -1;
    };
    struct PendingAttribute {
        KvName prefix;
        KvName namespaceUri;
        KvName localName;
        UnicodeString value;
    };
    struct OpenElement {
        std::string qname;
        size_t bindingMark;
    };

    void closeStartTag(bool empty);
    bool isBound(KvName prefix, KvName uri) const;
    KvName boundUri(KvName prefix, bool& found) const;
    KvName findPrefix(KvName uri) const;
    void declare(KvName prefix, KvName uri);
    void truncateBindings(size_t mark);
    void reindexBindings();
    void writeName(std::string& out, KvName prefix, KvName localName);
    void writeEscaped(const UnicodeString& text, bool inAttribute);
    void put(const std::string& s) { m_buffer += s; maybeFlush(); }
    void maybeFlush();
    void flush();
    void fail(int error);
    bool closeFile();
    bool hasOutput() const noexcept { return m_out || m_fd >= 0; }

    std::ostream* m_out = nullptr;
    // A file output is written with the system calls themselves, so that each failure is seen
    // where it happens and with its reason.
    int m_fd = -1;
    std::string m_failureReason;
    UnicodeString m_publicId;
    UnicodeString m_systemId;
    UnicodeString m_headerComment;
    std::string m_buffer;
    bool m_startTagOpen = false;
    bool m_documentStarted = false;
    bool m_doctypeWritten = false;
    bool m_failed = false;
    int32_t m_generatedPrefixes = 0;
    KvName m_pendingPrefix;
    KvName m_pendingNamespace;
    KvName m_pendingLocal;
    std::vector<PendingAttribute> m_pendingAttributes;
    std::vector<Binding> m_bindings;
    std::unordered_map<int32_t, int32_t> m_latestOfPrefix; // name code -> binding
    std::unordered_map<int32_t, int32_t> m_latestOfUri;
    // Positions of the pending attributes by name, once a start tag has many.
    std::unordered_map<uint64_t, size_t> m_pendingIndex;
    std::vector<OpenElement> m_elements;
};
