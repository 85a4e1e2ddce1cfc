/*
 * Writes an XML document as UTF-8 to a file descriptor or a caller's stream, putting everything
 * into m_buffer first and passing it on in large blocks. A start tag is held back in the m_pending
 * fields until content, a child or the end tag arrives, because its attributes decide which
 * namespace declarations it needs. closeStartTag then settles the prefixes and writes the tag.
 * Bindings in scope form the stack m_bindings, indexed by prefix and by URI, and each open element
 * remembers the height of the stack at which it began. Output errors do not throw: the first one
 * is kept and reported by hasFailed and endDocument.
 */
#include "common/KvXmlSerializer.h"

#include <unicode/utf8.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "common/KvValue.h"
#include "common/KvXmlUtil.h"

namespace {

// The size is tested after each write operation has appended its part, so the buffer can grow past
// this before it is emptied.
constexpr size_t kFlushBytes = 64 * 1024;

std::string utf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// XML 1.0 Char production.
bool isXmlChar(UChar32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

KvXmlSerializer::KvXmlSerializer() = default;

KvXmlSerializer::~KvXmlSerializer()
{
    // Ending the document writes what is still buffered, so it has to come before closeFile; the
    // close below then finds m_fd already at -1.
    if (hasOutput() && m_documentStarted)
        endDocument();
    closeFile();
}

// Truncates an existing file at once. When the open fails the method returns false with the reason
// recorded, and the identifiers of the previous output stay as they were.
bool KvXmlSerializer::setOutput(const UnicodeString& path, const UnicodeString& publicId,
                                const UnicodeString& systemId)
{
    closeFile();
    m_out = nullptr;
    m_failed = false;
    m_failureReason.clear();
    m_fd = ::open(utf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        fail(errno);
        return false;
    }
    m_publicId = publicId;
    m_systemId = systemId;
    return true;
}

void KvXmlSerializer::setOutput(std::ostream* out, const UnicodeString& publicId, const UnicodeString& systemId)
{
    // flush prefers a file descriptor to a stream, so an open file has to be closed before the
    // stream can receive anything.
    closeFile();
    m_out = out;
    m_publicId = publicId;
    m_systemId = systemId;
    m_failed = false;
    m_failureReason.clear();
    if (!out)
        fail(0);
}

bool KvXmlSerializer::hasFailed() const noexcept
{
    return m_failed || (m_out && m_out->fail());
}

// Keeps the reason of the first failure, since later ones are usually its consequences. An error
// of 0 marks the failure with an empty reason.
void KvXmlSerializer::fail(int error)
{
    if (!m_failed)
        m_failureReason = error ? std::strerror(error) : std::string();
    m_failed = true;
}

bool KvXmlSerializer::closeFile()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    // Cleared before the close, so that no later call can close a descriptor number the system may
    // have given out again.
    m_fd = -1;
    // An interrupted close is not counted as a failure. Other errors matter here because some file
    // systems report a failed write only at close.
    if (::close(fd) != 0 && errno != EINTR) {
        fail(errno);
        return false;
    }
    return true;
}

void KvXmlSerializer::startDocument()
{
    if (m_documentStarted)
        return;
    // Set before the header comment is written: comment() starts a document when none is started,
    // and would otherwise call back here without end.
    m_documentStarted = true;
    m_doctypeWritten = false;
    m_bindings.clear();
    m_latestOfPrefix.clear();
    m_latestOfUri.clear();
    m_elements.clear();
    m_generatedPrefixes = 0;
    m_buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (!m_headerComment.isEmpty()) {
        comment(m_headerComment);
        m_buffer += '\n';
    }
}

bool KvXmlSerializer::endDocument()
{
    if (!m_documentStarted)
        return !hasFailed();
    while (!m_elements.empty())
        endElement();
    m_documentStarted = false;
    // The flush must precede the close, because without a descriptor or a stream it would record a
    // failure instead of writing. The close can itself fail, so the result is taken only after it.
    flush();
    closeFile();
    if (m_out && m_out->fail())
        fail(0);
    return !m_failed;
}

// Only records the name; nothing of the tag reaches the buffer until closeStartTag runs, which
// lets attribute() still add to it or replace values.
void KvXmlSerializer::startElement(KvName prefix, KvName namespaceUri, KvName localName)
{
    if (!m_documentStarted)
        startDocument();
    if (m_startTagOpen)
        closeStartTag(false);
    // The DOCTYPE has to name the document element, so it cannot be written before that element is
    // known. The flag is needed besides the empty stack, which is empty again once the document
    // element has ended.
    if (!m_doctypeWritten && m_elements.empty() && (!m_publicId.isEmpty() || !m_systemId.isEmpty())) {
        std::string dt = "<!DOCTYPE ";
        writeName(dt, prefix, localName);
        if (!m_publicId.isEmpty())
            dt += " PUBLIC \"" + utf8(m_publicId) + "\" \"" + utf8(m_systemId) + "\"";
        else
            dt += " SYSTEM \"" + utf8(m_systemId) + "\"";
        dt += ">\n";
        put(dt);
    }
    m_doctypeWritten = true;
    m_startTagOpen = true;
    m_pendingPrefix = prefix;
    m_pendingNamespace = namespaceUri;
    m_pendingLocal = localName;
    m_pendingAttributes.clear();
    m_pendingIndex.clear();
}

void KvXmlSerializer::attribute(KvName namespaceUri, KvName localName, const UnicodeString& value)
{
    attribute(KvName(), namespaceUri, localName, value);
}

void KvXmlSerializer::attribute(KvName prefix, KvName namespaceUri, KvName localName, const UnicodeString& value)
{
    // Once content has closed the tag, an attribute has no place to go and is dropped.
    if (!m_startTagOpen)
        return;
    // A second value for the same name replaces the first: looked up by scanning while the tag
    // is short, through an index once it has many attributes.
    constexpr size_t kIndexedAttributes = 16;
    // Namespace code in the upper half, local name code in the lower: codes 2 and 5 give
    // 0x0000000200000005. Going through uint32_t keeps a negative code from spreading into the
    // other half.
    const uint64_t key = (uint64_t(uint32_t(namespaceUri.getCode())) << 32) | uint32_t(localName.getCode());
    if (m_pendingAttributes.size() >= kIndexedAttributes) {
        // The index is filled when the seventeenth attribute call arrives, from the sixteen
        // entries already there, and is kept up from then on.
        if (m_pendingIndex.empty()) {
            for (size_t i = 0; i < m_pendingAttributes.size(); ++i) {
                const PendingAttribute& a = m_pendingAttributes[i];
                m_pendingIndex.emplace((uint64_t(uint32_t(a.namespaceUri.getCode())) << 32) | uint32_t(a.localName.getCode()), i);
            }
        }
        // The size before the push is the position the new entry will take. For a name already
        // present the emplace changes nothing, and the entry keeps its place and its first prefix.
        const auto [it, added] = m_pendingIndex.emplace(key, m_pendingAttributes.size());
        if (!added) {
            m_pendingAttributes[it->second].value = value;
            return;
        }
        m_pendingAttributes.push_back({prefix, namespaceUri, localName, value});
        return;
    }
    for (PendingAttribute& a : m_pendingAttributes) {
        if (a.localName == localName && a.namespaceUri == namespaceUri) {
            a.value = value;
            return;
        }
    }
    m_pendingAttributes.push_back({prefix, namespaceUri, localName, value});
}

void KvXmlSerializer::attribute(KvName namespaceUri, KvName localName, const KvValue& value)
{
    attribute(KvName(), namespaceUri, localName, value.getStringValue());
}

// found tells a prefix without a binding from one bound to the null name, as the default prefix is
// after xmlns="". The returned name is null in both cases.
KvName KvXmlSerializer::boundUri(KvName prefix, bool& found) const
{
    const auto it = m_latestOfPrefix.find(prefix.getCode());
    found = it != m_latestOfPrefix.end();
    return found ? m_bindings[static_cast<size_t>(it->second)].uri : KvName();
}

// The xml prefix has a fixed meaning and is never looked up. A default prefix with no binding
// stands for no namespace, so the null prefix with the null URI counts as bound from the start.
bool KvXmlSerializer::isBound(KvName prefix, KvName uri) const
{
    if (prefix == KvXmlUtil::getXmlPrefix())
        return uri == KvXmlUtil::getXmlNamespace();
    bool found = false;
    KvName bound = boundUri(prefix, found);
    if (!found)
        return uri.isNull() && prefix.isNull();
    return bound == uri;
}

// Walks the bindings of this URI from the newest to the oldest. One may be hidden by an inner
// element: with p bound to A and then to B, the search for A meets the first p, but isBound sees B
// and rejects it. The default prefix is passed over because an attribute without a prefix is in no
// namespace.
KvName KvXmlSerializer::findPrefix(KvName uri) const
{
    const auto it = m_latestOfUri.find(uri.getCode());
    for (int32_t i = it == m_latestOfUri.end() ? -1 : it->second; i >= 0;
         i = m_bindings[static_cast<size_t>(i)].previousOfUri) {
        const Binding& b = m_bindings[static_cast<size_t>(i)];
        if (!b.prefix.isNull() && isBound(b.prefix, uri))
            return b.prefix;
    }
    return KvName();
}

// Pushes a binding and makes it the head of two chains, one per prefix and one per URI. If p is
// bound at index 0 and again at index 1, the prefix map holds 1 and the new entry links back to 0,
// which truncateBindings restores later. Both indexes count on the entry landing at position
// index.
void KvXmlSerializer::declare(KvName prefix, KvName uri)
{
    const int32_t index = static_cast<int32_t>(m_bindings.size());
    Binding b{prefix, uri};
    auto [p, newPrefix] = m_latestOfPrefix.emplace(prefix.getCode(), index);
    if (!newPrefix) {
        b.previousOfPrefix = p->second;
        p->second = index;
    }
    auto [u, newUri] = m_latestOfUri.emplace(uri.getCode(), index);
    if (!newUri) {
        b.previousOfUri = u->second;
        u->second = index;
    }
    m_bindings.push_back(b);
}

// Leaves the bindings made before mark in scope.
void KvXmlSerializer::truncateBindings(size_t mark)
{
    // Bindings go strictly from the top, so the one removed is the head of both its chains and its
    // predecessor, if there is one, becomes the head again.
    while (m_bindings.size() > mark) {
        const Binding& b = m_bindings.back();
        if (b.previousOfPrefix < 0)
            m_latestOfPrefix.erase(b.prefix.getCode());
        else
            m_latestOfPrefix[b.prefix.getCode()] = b.previousOfPrefix;
        if (b.previousOfUri < 0)
            m_latestOfUri.erase(b.uri.getCode());
        else
            m_latestOfUri[b.uri.getCode()] = b.previousOfUri;
        m_bindings.pop_back();
    }
}

// After bindings were changed in place.
void KvXmlSerializer::reindexBindings()
{
    // A changed URI leaves the entry filed under its old one. Declaring everything again in the
    // same order rebuilds both chains and keeps each position, so the marks held by open elements
    // stay valid.
    std::vector<Binding> all;
    all.swap(m_bindings);
    m_latestOfPrefix.clear();
    m_latestOfUri.clear();
    for (const Binding& b : all)
        declare(b.prefix, b.uri);
}

void KvXmlSerializer::writeName(std::string& out, KvName prefix, KvName localName)
{
    if (!prefix.isNull()) {
        prefix.toString().toUTF8String(out);
        out += ':';
    }
    localName.toString().toUTF8String(out);
}

void KvXmlSerializer::closeStartTag(bool empty)
{
    m_startTagOpen = false;
    const KvName xmlns = KvXmlUtil::getXmlnsNamespace();
    const KvName xmlnsName = KvXmlUtil::getXmlnsPrefix();
    const KvName xmlNs = KvXmlUtil::getXmlNamespace();
    // Everything declared for this element lies at or above this mark, which is how its scope is
    // undone later.
    size_t mark = m_bindings.size();
    // Declarations given as attributes come first, in the order given.
    std::vector<Binding> declared;
    for (const PendingAttribute& a : m_pendingAttributes) {
        if (a.namespaceUri != xmlns || a.localName == KvXmlUtil::getXmlPrefix())
            continue;
        // The attribute named xmlns itself sets the default namespace, held as the null prefix; an
        // empty value becomes the null name, so that it compares equal to an element in no
        // namespace.
        KvName p = a.localName == xmlnsName ? KvName() : a.localName;
        KvName uri = a.value.isEmpty() ? KvName() : KvName(a.value);
        if (!p.isNull() && uri.isNull())
            continue; // a prefix cannot be undeclared in XML 1.0
        declare(p, uri);
        declared.push_back({p, uri});
    }
    // The element's own prefix; its namespace wins over a declaration that says otherwise.
    KvName elementPrefix = m_pendingPrefix;
    // Example: an element without prefix or namespace inside one with a default namespace is not
    // bound correctly, so a null binding is declared and xmlns="" is written.
    if (!isBound(elementPrefix, m_pendingNamespace)) {
        bool replaced = false;
        for (Binding& d : declared) {
            if (d.prefix == elementPrefix) {
                d.uri = m_pendingNamespace;
                replaced = true;
            }
        }
        bool rebound = false;
        // declared says what will be written and m_bindings what lookups see, so both must change
        // together. With prefix p in namespace A and a given xmlns:p="B", both entries become A
        // and the tag carries xmlns:p="A".
        for (size_t i = mark; i < m_bindings.size(); ++i) {
            if (m_bindings[i].prefix == elementPrefix) {
                m_bindings[i].uri = m_pendingNamespace;
                rebound = true;
            }
        }
        if (rebound)
            reindexBindings();
        if (!replaced) {
            declare(elementPrefix, m_pendingNamespace);
            declared.push_back({elementPrefix, m_pendingNamespace});
        }
    }
    // Prefixes of namespaced attributes.
    std::vector<KvName> attributePrefixes(m_pendingAttributes.size());
    for (size_t i = 0; i < m_pendingAttributes.size(); ++i) {
        const PendingAttribute& a = m_pendingAttributes[i];
        if (a.namespaceUri.isNull() || a.namespaceUri == xmlns)
            continue;
        if (a.namespaceUri == xmlNs) {
            attributePrefixes[i] = KvXmlUtil::getXmlPrefix();
            continue;
        }
        KvName p;
        // The order of choice is: the given prefix if it already means this namespace, another
        // prefix in scope for it, the given prefix if it is free, and last a generated one. A
        // prefix bound to something else is not redefined, since the element or an earlier
        // attribute may be using it.
        if (!a.prefix.isNull() && isBound(a.prefix, a.namespaceUri)) {
            p = a.prefix;
        } else if (KvName found = findPrefix(a.namespaceUri); !found.isNull()) {
            p = found;
        } else {
            bool taken = false;
            if (!a.prefix.isNull() && a.prefix != xmlnsName && a.prefix != KvXmlUtil::getXmlPrefix())
                boundUri(a.prefix, taken);
            if (!a.prefix.isNull() && !taken && a.prefix != xmlnsName && a.prefix != KvXmlUtil::getXmlPrefix()) {
                p = a.prefix;
            } else {
                // If ns1 is in scope already, the loop goes on to ns2. The counter runs on through
                // the document and restarts with the next one.
                do {
                    p = KvName(UnicodeString::fromUTF8("ns" + std::to_string(++m_generatedPrefixes)));
                    boundUri(p, taken);
                } while (taken);
            }
            // Declared at once, so that a later attribute of the same namespace finds this prefix
            // and shares the declaration.
            declare(p, a.namespaceUri);
            declared.push_back({p, a.namespaceUri});
        }
        attributePrefixes[i] = p;
    }

    std::string tag = "<";
    std::string qname;
    writeName(qname, elementPrefix, m_pendingLocal);
    tag += qname;
    m_buffer += tag;
    // Written only now, when every prefix the tag needs has been settled.
    for (const Binding& b : declared) {
        m_buffer += b.prefix.isNull() ? " xmlns" : " xmlns:";
        if (!b.prefix.isNull())
            b.prefix.toString().toUTF8String(m_buffer);
        m_buffer += "=\"";
        writeEscaped(b.uri.toString(), true);
        m_buffer += '"';
    }
    for (size_t i = 0; i < m_pendingAttributes.size(); ++i) {
        const PendingAttribute& a = m_pendingAttributes[i];
        // Namespace declarations given as attributes were taken into declared above; writing them
        // here too would repeat an attribute, which is not well-formed.
        if (a.namespaceUri == xmlns)
            continue;
        m_buffer += ' ';
        writeName(m_buffer, attributePrefixes[i], a.localName);
        m_buffer += "=\"";
        writeEscaped(a.value, true);
        m_buffer += '"';
    }
    m_pendingAttributes.clear();
    m_pendingIndex.clear();
    if (empty) {
        m_buffer += "/>";
        // An empty element has no content that could use its bindings, so they leave scope
        // immediately.
        truncateBindings(mark);
    } else {
        m_buffer += '>';
        // The qualified name is stored as written because the pending fields will be overwritten
        // by children, and the end tag must match exactly.
        m_elements.push_back({qname, mark});
    }
    maybeFlush();
}

void KvXmlSerializer::endElement()
{
    // A tag still pending has had no content and becomes the short form. Such an element was never
    // pushed on m_elements, so nothing is popped.
    if (m_startTagOpen) {
        closeStartTag(true);
        return;
    }
    if (m_elements.empty())
        return;
    OpenElement& e = m_elements.back();
    m_buffer += "</";
    m_buffer += e.qname;
    m_buffer += '>';
    truncateBindings(e.bindingMark);
    m_elements.pop_back();
    maybeFlush();
}

// Even an empty text closes a pending start tag, so the element then ends as <a></a> instead of
// <a/>.
void KvXmlSerializer::text(const UnicodeString& text)
{
    if (!m_documentStarted)
        startDocument();
    if (m_startTagOpen)
        closeStartTag(false);
    writeEscaped(text, false);
    maybeFlush();
}

void KvXmlSerializer::comment(const UnicodeString& text)
{
    if (!m_documentStarted)
        startDocument();
    if (m_startTagOpen)
        closeStartTag(false);
    // "--" may not occur in a comment, nor may it end with "-".
    UnicodeString safe;
    for (int32_t i = 0; i < text.length(); ++i) {
        UChar c = text[i];
        safe.append(c);
        // A space follows each hyphen that stands before another or at the end: "a--b" becomes "a-
        // -b" and "x-" becomes "x- ".
        if (c == '-' && (i + 1 == text.length() || text[i + 1] == '-'))
            safe.append(UChar(' '));
    }
    m_buffer += "<!--";
    std::string body;
    for (int32_t i = 0; i < safe.length();) {
        UChar32 c = safe.char32At(i);
        i = safe.moveIndex32(i, 1);
        if (!isXmlChar(c))
            c = 0xFFFD;
        UnicodeString(c).toUTF8String(body);
    }
    m_buffer += body;
    m_buffer += "-->";
    maybeFlush();
}

void KvXmlSerializer::processingInstruction(const UnicodeString& target, const UnicodeString& data)
{
    if (!m_documentStarted)
        startDocument();
    if (m_startTagOpen)
        closeStartTag(false);
    UnicodeString safe(data);
    // The data would otherwise end the instruction early at its first "?>".
    safe.findAndReplace(UNICODE_STRING_SIMPLE("?>"), UNICODE_STRING_SIMPLE("? >"));
    m_buffer += "<?";
    target.toUTF8String(m_buffer);
    if (!safe.isEmpty()) {
        m_buffer += ' ';
        safe.toUTF8String(m_buffer);
    }
    m_buffer += "?>";
    maybeFlush();
}

// Goes by code point, so a surrogate pair is taken as one character. In the switch, continue means
// the character has been written, while break passes it on to the checks below.
void KvXmlSerializer::writeEscaped(const UnicodeString& text, bool inAttribute)
{
    int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        UChar32 c = text.char32At(i);
        i = text.moveIndex32(i, 1);
        switch (c) {
        case '&': m_buffer += "&amp;"; continue;
        case '<': m_buffer += "&lt;"; continue;
        // Escaped in all cases, which also keeps "]]>" from appearing in character data, where XML
        // forbids it.
        case '>': m_buffer += "&gt;"; continue;
        case '"':
            if (inAttribute) {
                m_buffer += "&quot;";
                continue;
            }
            break;
        // Written as references so that a reader's newline and attribute normalisation gives
        // the same text back.
        case '\r': m_buffer += "&#13;"; continue;
        case '\t':
            if (inAttribute) {
                m_buffer += "&#9;";
                continue;
            }
            break;
        case '\n':
            if (inAttribute) {
                m_buffer += "&#10;";
                continue;
            }
            break;
        default:
            break;
        }
        // Characters XML cannot hold at all (most controls, lone surrogates) become U+FFFD.
        if (!isXmlChar(c))
            c = 0xFFFD;
        if (c < 0x80) {
            m_buffer += static_cast<char>(c);
        } else {
            uint8_t buf[U8_MAX_LENGTH];
            int32_t len = 0;
            // This macro does not check its argument; the replacement above guarantees a valid
            // code point. U+00E9, for example, is appended as the two bytes C3 A9.
            U8_APPEND_UNSAFE(buf, len, c);
            m_buffer.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
        }
    }
}

void KvXmlSerializer::maybeFlush()
{
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

void KvXmlSerializer::flush()
{
    if (m_buffer.empty())
        return;
    if (m_fd >= 0) {
        const char* data = m_buffer.data();
        size_t left = m_buffer.size();
        // A write may take only part of the data: if 4096 of 65536 bytes go out, the loop
        // continues with the remaining 61440. An interrupted call is repeated, and one that
        // accepts nothing counts as an I/O error, as it could otherwise loop forever.
        while (left > 0 && !m_failed) {
            const ssize_t n = ::write(m_fd, data, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail(n < 0 ? errno : EIO);
                break;
            }
            data += n;
            left -= static_cast<size_t>(n);
        }
    } else if (m_out) {
        // Streams need not set errno, so it is cleared first; a value left by an earlier call
        // would otherwise be reported as the reason.
        errno = 0;
        m_out->write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_out->flush();
        if (m_out->fail())
            fail(errno);
    } else {
        fail(0);
    }
    // Emptied after a failure too, so output that cannot be written does not pile up in memory.
    m_buffer.clear();
}
