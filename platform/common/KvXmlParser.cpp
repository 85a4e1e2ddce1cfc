/*
 * Reads XML through expat, either as events that next() hands out or straight into a document's
 * node tree. parseChunk() drives both: it reads a block of input, checks UTF-16 for lone
 * surrogates and lets expat call the static handlers, which gather character data and flush it
 * ahead of the markup that follows. In pull mode a delivered event suspends expat until the queue
 * runs empty; in build mode the handlers pass on to the build methods, which keep the open
 * elements in m_open. An input is set first, then one mode is taken; m_state, m_mode and
 * m_delivering decide what a call may do.
 */
#include "common/KvXmlParser.h"

// The system expat is built with DTD support, which carries the entity-expansion limits.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <unicode/ucnv.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/KvDocument.h"
#include "common/KvElement.h"
#include "common/KvLimits.h"
#include "common/KvMessage.h"
#include "common/KvParser.h"
#include "common/KvValue.h"
#include "common/KvXmlUtil.h"

namespace {

// Separates namespace URI, local name and prefix in the names expat reports. U+0001 cannot
// occur in XML 1.0 names or in namespace names.
constexpr char kNsSep = '\x01';
// The size of a normal read, to which parseChunk() returns after a long token has made it read
// more.
constexpr size_t kBaseChunkBytes = 64 * 1024;
// A long text gathers in blocks of this size.
constexpr size_t kTextBlockBytes = 1 << 20;
// Attribute texts of start tags up to this many bytes are kept in this many slots.
constexpr size_t kMaxSharedAttributeBytes = 64;
// Slot counts must be powers of two, because keptSlot() picks the slot with a bit mask.
constexpr size_t kAttributeTextSlots = 1024;

// The texts kept from start tags start with this many slots and take their full count once
// asked as many times: a short document touches a few pages of them, not a quarter megabyte
// (every page a program touches first costs it a fault). What they keep is found again or
// made again alike, so dropping it as they grow changes no answer.
constexpr size_t kFirstKeptSlots = 64;

// Gives the slot for a hash without checking what lies in it: the caller compares the stored key
// and overwrites the slot when it differs. The reference holds until the next call that makes the
// same table grow.
template <typename Slot>
Slot& keptSlot(std::vector<Slot>& slots, uint32_t& asked, size_t hash, size_t fullCount)
{
    // The first 64 requests use the small table; the 65th empties it and takes the full count.
    // From then on the size test fails first and the counter stands still.
    if (slots.size() < fullCount && ++asked > kFirstKeptSlots) {
        slots.clear();
        slots.resize(fullCount);
    } else if (slots.empty()) {
        slots.resize(kFirstKeptSlots);
    }
    // With 64 slots a hash of 1000 falls into slot 40, with 1024 slots into slot 1000.
    return slots[hash & (slots.size() - 1)];
}

uint32_t bit(int32_t feature) { return 1u << feature; }

bool isXmlSpace(UChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML white space is ASCII, so UTF-8 bytes are tested as they stand.
bool isAllSpace(const std::string& s)
{
    // An empty string counts as all white space, here and in the UTF-16 form below.
    for (char c : s)
        if (!isXmlSpace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool isAllSpace(const UnicodeString& s)
{
    for (int32_t i = 0; i < s.length(); ++i)
        if (!isXmlSpace(s[i]))
            return false;
    return true;
}

// Widens UTF-8 that is all ASCII into out, one pass that tests and stores sixteen bytes at a
// time where the processor has SSE2, else eight; false at the first byte above ASCII (out then
// holds a part to throw away).
bool widenIfAscii(const char* s, size_t n, UChar* out) noexcept
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // The mask collects the top bit of each of the sixteen bytes, and that bit is set in every
        // byte of a non-ASCII UTF-8 character.
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        // Interleaving with zero bytes makes UTF-16 units in the processor's little-endian order:
        // 0x41 becomes 0x0041. The low eight bytes go first, the high eight after them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    // At most fifteen bytes are left here, so one step of eight is enough, and the loop at the end
    // has at most seven to do.
    if (i + 8 <= n) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        i += 8;
    }
#else
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        if ((w & 0x8080808080808080u) != 0)
            return false;
        for (size_t k = 0; k < 8; ++k)
            out[i + k] = static_cast<UChar>(static_cast<unsigned char>(s[i + k]));
    }
#endif
    // The last bytes are widened without a test for each; their bits are gathered and the top one
    // is looked at once. An empty text passes as ASCII.
    unsigned char high = 0;
    for (; i < n; ++i) {
        high |= static_cast<unsigned char>(s[i]);
        out[i] = static_cast<UChar>(static_cast<unsigned char>(s[i]));
    }
    return (high & 0x80) == 0;
}

// Eight bytes a step; for short texts (attribute values).
uint64_t hashBytes(const char* s, size_t n) noexcept
{
    constexpr uint64_t kMix = 0xff51afd7ed558ccdu;
    // The length goes in first, so that the zero padding of the last word does not make texts of
    // different lengths alike.
    uint64_t h = n * 0x9E3779B97F4A7C15u;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        h = (h ^ w) * kMix;
        h ^= h >> 32;
    }
    // The remaining one to seven bytes fill a word padded with zeros: a text of 11 bytes takes one
    // full word and one holding 3 bytes.
    if (i < n) {
        uint64_t w = 0;
        std::memcpy(&w, s + i, n - i);
        h = (h ^ w) * kMix;
        h ^= h >> 32;
    }
    // Folds higher bits into the lower ones, since keptSlot() looks at the low bits alone.
    return h ^ (h >> 17);
}

// Most document text is ASCII: it is widened as it stands, without ICU's decoding of each
// character; any other text goes through ICU. expat hands over well-formed UTF-8 only.
UnicodeString fromUtf8(const char* s, size_t n)
{
    // ICU counts string lengths in int32_t, so a longer text is cut at INT32_MAX bytes.
    if (n > static_cast<size_t>(INT32_MAX))
        return UnicodeString::fromUTF8(icu::StringPiece(s, INT32_MAX));
    const auto length = static_cast<int32_t>(n);
    // Short texts, most attribute values among them, are widened on the stack and kept inside
    // the string itself.
    constexpr size_t kShort = 24;
    if (n <= kShort) {
        UChar units[kShort];
        if (widenIfAscii(s, n, units))
            return UnicodeString(units, length);
        return UnicodeString::fromUTF8(icu::StringPiece(s, length));
    }
    // Made at its capacity: asking an empty string for a buffer costs ICU a round of checks.
    UnicodeString text(length, UChar32(0), 0);
    // Between getBuffer() and releaseBuffer() the string must not be used otherwise. A null buffer
    // means that ICU could not provide one, and the ICU conversion below takes over.
    UChar* buf = text.getBuffer(length);
    if (buf && widenIfAscii(s, n, buf)) {
        text.releaseBuffer(length);
        return text;
    }
    // Gives the buffer back with length 0, because widenIfAscii() may have filled part of it
    // before it met a byte above ASCII.
    if (buf)
        text.releaseBuffer(0);
    return UnicodeString::fromUTF8(icu::StringPiece(s, length));
}

UnicodeString fromUtf8(const char* s)
{
    return s ? fromUtf8(s, std::strlen(s)) : UnicodeString();
}

// Encodings expat does not know itself (windows-1252, Shift_JIS, EUC-JP ...) are read through
// ICU converters, as long as each character is one sequence of at most four bytes whose length
// the first byte gives (stateful encodings such as ISO-2022-JP are not).
struct IcuEncoding {
    // Owned by this struct's user: releaseEncoding() closes it together with the struct.
    UConverter* converter;
    // Bytes in the sequence that starts with this byte, or 0 where the probe in
    // onUnknownEncoding() found no character.
    int8_t length[256];
};

// Gives the one UTF-16 unit the bytes stand for, or -1 if they are malformed, incomplete, several
// characters, or a character outside the BMP, which would need two units. The reset keeps an
// earlier failed attempt from affecting this one.
int sequenceToCodePoint(UConverter* converter, const char* s, int n)
{
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(converter);
    UChar out[4];
    int32_t len = ucnv_toUChars(converter, out, 4, s, n, &err);
    if (U_FAILURE(err) || len != 1 || U16_IS_SURROGATE(out[0]))
        return -1;
    return out[0];
}

// Called by expat for lead bytes whose map entry is -2 to -4; the length found while probing tells
// how many bytes to convert.
int XMLCALL convertSequence(void* data, const char* s)
{
    auto* enc = static_cast<IcuEncoding*>(data);
    return sequenceToCodePoint(enc->converter, s, enc->length[static_cast<unsigned char>(s[0])]);
}

void XMLCALL releaseEncoding(void* data)
{
    auto* enc = static_cast<IcuEncoding*>(data);
    ucnv_close(enc->converter);
    delete enc;
}

// Fills expat's table by trying the converter on all 256 possible first bytes. A byte that is a
// character by itself maps to its code point, a lead byte to minus the sequence length, and
// anything else to -1, which expat treats as malformed.
int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &err);
    if (U_FAILURE(err))
        return XML_STATUS_ERROR;
    // By default ICU puts a substitution character in place of bad bytes, so every probe would
    // seem to succeed. Stopping with an error is what lets the probes tell valid bytes from
    // invalid ones.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    // expat's table cannot describe a sequence of more than four bytes.
    if (U_FAILURE(err) || ucnv_getMaxCharSize(converter) > 4) {
        ucnv_close(converter);
        return XML_STATUS_ERROR;
    }
    auto* enc = new IcuEncoding{converter, {}};
    bool multiByte = false;
    // Sample trail bytes: a lead byte is recognised if one of these, repeated to fill the
    // sequence, completes a character.
    const unsigned char trails[] = {0xA1, 0x41, 0x80};
    for (int b = 0; b < 256; ++b) {
        char seq[4] = {static_cast<char>(b), 0, 0, 0};
        int cp = sequenceToCodePoint(converter, seq, 1);
        if (cp >= 0) {
            info->map[b] = cp;
            enc->length[b] = 1;
            continue;
        }
        info->map[b] = -1;
        enc->length[b] = 0;
        // Shorter sequences are tried first, and the first length that converts wins. The break
        // below leaves the trail loop, and the map entry, no longer -1, ends this one.
        for (int n = 2; n <= 4 && info->map[b] == -1; ++n) {
            for (unsigned char t : trails) {
                for (int k = 1; k < n; ++k)
                    seq[k] = static_cast<char>(t);
                if (sequenceToCodePoint(converter, seq, n) >= 0) {
                    // For example -2 tells expat to collect two bytes and pass them to
                    // convertSequence().
                    info->map[b] = -n;
                    enc->length[b] = static_cast<int8_t>(n);
                    multiByte = true;
                    break;
                }
            }
        }
    }
    // From here expat holds the converter and frees it through the release callback, so no other
    // code may delete it.
    info->data = enc;
    // A table of single bytes needs no converter call; expat looks the code points up directly.
    info->convert = multiByte ? convertSequence : nullptr;
    info->release = releaseEncoding;
    return XML_STATUS_OK;
}

} // namespace

// Namespaces and joined text are on from the start. The content info is copied, so the caller's
// object need not live on.
KvXmlParser::KvXmlParser(KvUri::ContentInfo* info, const UnicodeString& extension)
    : m_features(bit(kFeatureNamespaces) | bit(kFeatureCoalesceText)),
      m_extension(extension),
      m_chunkSize(kBaseChunkBytes)
{
    if (info)
        m_contentInfo = *info;
}

KvXmlParser::~KvXmlParser()
{
    destroyExpat();
}

// Returns false for a number outside the known range and changes nothing. The namespace feature
// takes effect when createExpat() next runs, whereas skipping and text joining are looked up as
// the events arrive.
bool KvXmlParser::setFeature(int32_t feature, bool on)
{
    if (feature < kFeatureNamespaces || feature > kFeatureCoalesceText)
        return false;
    m_features = on ? (m_features | bit(feature)) : (m_features & ~bit(feature));
    return true;
}

bool KvXmlParser::getFeature(int32_t feature) const
{
    if (feature < kFeatureNamespaces || feature > kFeatureCoalesceText)
        return false;
    return (m_features & bit(feature)) != 0;
}

void KvXmlParser::setInput(const UnicodeString& pathOrUri, const UnicodeString& publicId,
                           const UnicodeString& systemId)
{
    // Runs while the fields still describe the previous input: if that was a stream, it is rewound
    // here and so must still exist.
    reset();
    m_inputPath = pathOrUri;
    m_inputIsStream = false;
    m_in = nullptr;
    m_ownedIn.reset();
    KvUri uri(pathOrUri);
    if (!uri.isAbsolute() && !pathOrUri.isEmpty()) {
        // A relative path names a file below the current folder; the document URI is absolute,
        // so that references in the document resolve the same wherever they are used.
        char cwd[4096];
        // The added slash marks the current folder as a folder; resolving against a base without
        // it would replace the folder's own name. If getcwd() fails, the URI stays relative.
        if (getcwd(cwd, sizeof cwd))
            uri = KvUri(KvUri(UnicodeString::fromUTF8(std::string(cwd) + "/"), KvUri::kLocalPath), pathOrUri, KvUri::kLocalPath);
    }
    // Used for error reports; openInput() opens m_inputPath as it was given.
    m_documentUri = uri.toString();
    m_publicId = publicId;
    m_systemId = systemId;
}

// Reads from a stream that stays the caller's and must live as long as it is being read. A null
// stream is accepted here and reported by openInput() at the first chunk.
void KvXmlParser::setInput(std::istream* in, const UnicodeString& publicId, const UnicodeString& systemId)
{
    reset();
    m_inputPath.remove();
    m_ownedIn.reset();
    m_in = in;
    m_inputIsStream = true;
    // The document may begin in the middle of the stream, so reset() goes back to this position
    // and not to the start.
    m_streamStart = in ? in->tellg() : std::streampos(0);
    // tellg() gives -1 for a stream that cannot tell its position.
    if (m_streamStart == std::streampos(-1))
        m_streamStart = 0;
    m_documentUri = systemId;
    m_publicId = publicId;
    m_systemId = systemId;
}

void KvXmlParser::createExpat()
{
    destroyExpat();
    bool ns = (m_features & bit(kFeatureNamespaces)) != 0;
    m_expat = ns ? XML_ParserCreateNS(nullptr, kNsSep) : XML_ParserCreate(nullptr);
    if (!m_expat)
        return;
    // Names then arrive as URI, local name and prefix with kNsSep between them, the three parts
    // that resolveName() splits. Without this the prefix would be lost.
    if (ns)
        XML_SetReturnNSTriplet(m_expat, XML_TRUE);
    // The handlers are static functions and get back to this object through the user data.
    XML_SetUserData(m_expat, this);
    XML_SetElementHandler(m_expat, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(m_expat, onCharacters);
    XML_SetCommentHandler(m_expat, onComment);
    XML_SetProcessingInstructionHandler(m_expat, onProcessingInstruction);
    XML_SetStartNamespaceDeclHandler(m_expat, onStartNamespace);
    // No DTD is loaded and no external entity is read: a reference to one expands to nothing.
    XML_SetParamEntityParsing(m_expat, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(m_expat, onExternalEntity);
    XML_SetSkippedEntityHandler(m_expat, onSkippedEntity);
    XML_SetUnknownEncodingHandler(m_expat, onUnknownEncoding, nullptr);
    // Caps how far nested entities may blow up the input. The first call sets the allowed ratio,
    // the second the amount of data below which the ratio is not applied; a breach comes out of
    // failFromExpat() as an entity error.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(m_expat, kMaxXmlEntityAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(m_expat, kXmlEntityAmplificationThreshold);
}

void KvXmlParser::destroyExpat() noexcept
{
    if (m_expat) {
        XML_ParserFree(m_expat);
        m_expat = nullptr;
    }
}

// Makes m_in ready for parseChunk(). A failure is recorded through fail() with position -1, since
// nothing has been read yet.
bool KvXmlParser::openInput()
{
    if (m_inputIsStream) {
        if (!m_in) {
            fail(KV_XML_ERROR_INPUT, UNICODE_STRING_SIMPLE("No input stream to read the document from."), -1, -1);
            return false;
        }
        return true;
    }
    if (m_inputPath.isEmpty()) {
        fail(KV_XML_ERROR_INPUT, UNICODE_STRING_SIMPLE("No input to read the document from."), -1, -1);
        return false;
    }
    KvUri uri(m_inputPath);
    // The stream opened from a path belongs to the parser, and m_in merely points to it;
    // m_contentInfo is handed over for the opening.
    m_ownedIn = uri.getIStream(&m_contentInfo);
    if (!m_ownedIn) {
        UnicodeString msg(UNICODE_STRING_SIMPLE("Cannot open \""));
        msg.append(KvMessage::excerpt(m_inputPath)).append(UNICODE_STRING_SIMPLE("\"."));
        fail(KV_XML_ERROR_INPUT, msg, -1, -1);
        return false;
    }
    m_in = m_ownedIn.get();
    return true;
}

// Returns to the state before the first read while keeping the input and the features, so the same
// document can be read again. The name cache also stays, which spares a second load from resolving
// the names anew.
void KvXmlParser::reset()
{
    bool building = m_mode == Mode::Build;
    // Has to come before m_container is cleared below, since the container is also told that
    // loading is over.
    if (building)
        closeOpenNodes();
    destroyExpat();
    m_state = State::Idle;
    m_mode = Mode::None;
    m_queue.clear();
    m_event = Event();
    m_depth = 0;
    m_text.clear();
    m_textBlocks.clear();
    m_pendingDecls.clear();
    m_values.clear();
    m_parsed.clear();
    m_attributeTexts.clear();
    m_valuesAsked = m_parsedAsked = m_attributeTextsAsked = 0;
    m_deliveredText = nullptr;
    m_deliveredUnits = nullptr;
    m_skipDepth = 0;
    m_document = nullptr;
    m_container = nullptr;
    m_containerRef = nullptr;
    m_error = KvError();
    m_chunkSize = kBaseChunkBytes;
    m_finalFed = false;
    m_utf16 = Utf16Check();
    m_warnings.clear();
    m_line = m_column = -1;
    if (m_inputIsStream && m_in) {
        // A stream read to its end has its fail bit set, and seekg() does nothing in that state,
        // so the flags are cleared first.
        m_in->clear();
        m_in->seekg(m_streamStart);
    } else {
        // A path is simply opened again by the next openInput().
        m_ownedIn.reset();
        m_in = nullptr;
    }
}

// Ends reading for good until reset(). It may be called from inside a handler, for instance when
// the document reacts to a node being built. A parser that is done or has failed keeps that state.
void KvXmlParser::stop()
{
    if (m_state != State::Done && m_state != State::Failed) {
        // expat may be told to stop only while it is running a parse; at other times the state
        // alone makes parseChunk() refuse.
        if (m_expat && m_delivering)
            XML_StopParser(m_expat, XML_FALSE);
        m_state = State::Stopped;
        m_queue.clear();
    }
    closeOpenNodes();
    // The document may go away now; nothing more is built into it.
    m_document = nullptr;
    m_container = nullptr;
    m_containerRef = nullptr;
}

// The first error wins, and later ones that follow from it are ignored. The state changes before
// expat is stopped, so handlers that expat still calls return at once.
void KvXmlParser::fail(uint16_t code, const UnicodeString& message, int32_t line, int32_t column)
{
    if (m_state == State::Failed)
        return;
    m_error = KvError(code, message, UNICODE_STRING_SIMPLE("KvXmlParser"), line, column, m_documentUri);
    m_state = State::Failed;
    if (m_expat && m_delivering)
        XML_StopParser(m_expat, XML_FALSE);
    // Events not yet fetched are dropped, so next() throws the error at its next call.
    m_queue.clear();
    closeOpenNodes();
}

void KvXmlParser::failFromExpat()
{
    XML_Error code = XML_GetErrorCode(m_expat);
    int32_t line = static_cast<int32_t>(XML_GetCurrentLineNumber(m_expat));
    // expat counts columns from 0, the reported positions from 1.
    int32_t column = static_cast<int32_t>(XML_GetCurrentColumnNumber(m_expat)) + 1;
    if (code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) {
        fail(KV_XML_ERROR_ENTITY, UNICODE_STRING_SIMPLE("Entity expansion exceeds the limit."), line, column);
        return;
    }
    if (code == XML_ERROR_NO_MEMORY) {
        fail(KV_XML_ERROR_INPUT, UNICODE_STRING_SIMPLE("Out of memory while reading the document."), line, column);
        return;
    }
    fail(KV_XML_ERROR_SYNTAX, fromUtf8(XML_ErrorString(code)), line, column);
}

// Tells the nodes that are still open, from the document element inwards, and then the container
// that no more content will come. With nothing open, just the container is told.
void KvXmlParser::closeOpenNodes() noexcept
{
    for (auto& n : m_open)
        n->setLoadDone();
    m_open.clear();
    m_skipDepth = 0;
    if (m_container)
        m_container->setLoadDone();
}

// Advances by one step: the first call opens the input, and later ones feed a chunk or resume a
// suspended one. The call that reaches the end still returns true; after that, as after a failure
// or stop(), the result is false.
bool KvXmlParser::parseChunk()
{
    if (m_state == State::Done || m_state == State::Failed || m_state == State::Stopped)
        return false;
    if (m_state == State::Idle) {
        if (!openInput())
            return false;
        createExpat();
        if (!m_expat) {
            fail(KV_XML_ERROR_INPUT, UNICODE_STRING_SIMPLE("Out of memory while reading the document."), -1, -1);
            return false;
        }
        m_state = State::Reading;
    }
    // Compared after parsing to see whether this chunk brought anything.
    const uint64_t eventsBefore = m_eventCount;
    const uint64_t textBefore = m_textBytes;
    XML_Status status;
    XML_ParsingStatus ps;
    XML_GetParsingStatus(m_expat, &ps);
    // Set while expat runs. It lets stop() and fail() interrupt expat, makes readChunk() refuse a
    // nested call, and makes the position getters use the marked position.
    m_delivering = true;
    // In pull mode expat was halted after an event and still holds unread bytes of the last chunk;
    // these go first, and nothing is read from the input.
    if (ps.parsing == XML_SUSPENDED) {
        status = XML_ResumeParser(m_expat);
    } else {
        // Reading into expat's own buffer saves a copy of each chunk.
        void* buffer = XML_GetBuffer(m_expat, static_cast<int>(m_chunkSize));
        if (!buffer) {
            m_delivering = false;
            failFromExpat();
            return false;
        }
        m_in->read(static_cast<char*>(buffer), static_cast<std::streamsize>(m_chunkSize));
        std::streamsize got = m_in->gcount();
        if (m_in->bad()) {
            m_delivering = false;
            fail(KV_XML_ERROR_INPUT, UNICODE_STRING_SIMPLE("The document cannot be read."), m_line, m_column);
            return false;
        }
        // A short read means the end of the input. If the length is an exact multiple of the chunk
        // size, one more read of 0 bytes ends it: 131072 bytes take three reads of 64 KB.
        m_finalFed = got < static_cast<std::streamsize>(m_chunkSize);
        const size_t good = checkUtf16(static_cast<const char*>(buffer), static_cast<size_t>(got), m_finalFed);
        // Up to a lone surrogate as the end of the input, so that expat delivers the text
        // before it; what expat then says of the unfinished document is passed over.
        const bool end = m_finalFed || m_utf16.errorLine > 0;
        status = XML_ParseBuffer(m_expat, static_cast<int>(good), end ? XML_TRUE : XML_FALSE);
    }
    m_delivering = false;
    // A handler called fail() or stop(). The reason is already recorded, and the abort that expat
    // now reports must not replace it.
    if (m_state == State::Failed || m_state == State::Stopped)
        return false;
    // While expat is suspended, events before the bad unit are still to come, so the error waits
    // until a resumed parse has run through.
    if (m_utf16.errorLine > 0 && status != XML_STATUS_SUSPENDED) {
        // The content before the lone surrogate is in; the document ends there.
        m_delivering = true;
        flushText();
        m_delivering = false;
        fail(KV_XML_ERROR_SYNTAX, UNICODE_STRING_SIMPLE("not well-formed (a lone surrogate in UTF-16 input)"),
             m_utf16.errorLine, m_utf16.errorColumn);
        return false;
    }
    if (status == XML_STATUS_ERROR) {
        failFromExpat();
        return false;
    }
    if (status == XML_STATUS_SUSPENDED)
        return true;
    // A member and not a local, because the last chunk may be suspended and resumed many times
    // before it runs out and arrives here.
    if (m_finalFed) {
        // With this set, getLineNumber() answers with the start of the text that flushText() puts
        // in m_line, not with expat's position at the end of the input.
        m_delivering = true;
        flushText();
        m_delivering = false;
        if (m_mode == Mode::Pull) {
            Event e;
            beginEvent(e, kEndDocument);
            e.depth = 0;
            m_queue.push_back(std::move(e));
        }
        closeOpenNodes();
        m_state = State::Done;
        return true;
    }
    // A chunk that completed no event and gave no character data lies inside one long token
    // (expat hands a long text on as it reads it): read more at once next time.
    if (m_eventCount == eventsBefore && m_textBytes == textBefore) {
        // A long token grows the reads to 64 KB, 128 KB, 256 KB and so on until the limit is
        // reached. Fewer, larger chunks mean that expat has to go over the unfinished token less
        // often.
        if (m_chunkSize < static_cast<size_t>(kMaxXmlReadChunkBytes))
            m_chunkSize *= 2;
    } else {
        m_chunkSize = kBaseChunkBytes;
    }
    return true;
}

// Gives the type of the next event and puts the event itself in m_event, where the getters find it
// until the following call. Calling it claims the parser for pull mode, so a parser that is
// building throws.
int32_t KvXmlParser::next()
{
    if (m_mode == Mode::Build)
        throw KvError(KV_XML_ERROR_INPUT, UNICODE_STRING_SIMPLE("The parser is building a document."));
    m_mode = Mode::Pull;
    // A chunk may complete no event at all, hence the loop. After a failure the same error is
    // thrown at each call, and after the end kEndDocument is returned again.
    while (m_queue.empty()) {
        if (m_state == State::Failed)
            throw m_error;
        if (isDone()) {
            m_event = Event();
            m_event.type = kEndDocument;
            return kEndDocument;
        }
        parseChunk();
        if (m_state == State::Failed)
            throw m_error;
    }
    m_event = std::move(m_queue.front());
    m_queue.pop_front();
    return m_event.type;
}

// An absent attribute and an empty one both give an empty string; hasAttribute() tells them apart.
UnicodeString KvXmlParser::getAttributeValue(KvName namespaceUri, KvName localName) const
{
    for (const Attribute& a : m_event.attributes)
        if (a.localName == localName && a.namespaceUri == namespaceUri)
            return a.value;
    return UnicodeString();
}

bool KvXmlParser::hasAttribute(KvName namespaceUri, KvName localName) const
{
    for (const Attribute& a : m_event.attributes)
        if (a.localName == localName && a.namespaceUri == namespaceUri)
            return true;
    return false;
}

int32_t KvXmlParser::getLineNumber() const
{
    // expat may be further on than the event: a text and the tag that ended it are queued in one
    // go, each with its own position.
    if (m_mode == Mode::Pull && m_event.type != kNone)
        return m_event.line;
    if (m_delivering || !m_expat)
        return m_line;
    return static_cast<int32_t>(XML_GetCurrentLineNumber(m_expat));
}

int32_t KvXmlParser::getColumnNumber() const
{
    if (m_mode == Mode::Pull && m_event.type != kNone)
        return m_event.column;
    if (m_delivering || !m_expat)
        return m_column;
    return static_cast<int32_t>(XML_GetCurrentColumnNumber(m_expat)) + 1;
}

// Prepares for building; the reading itself happens in readChunk(). New nodes go below parent if
// one is given, otherwise below the document, which must call stop() before it goes away.
void KvXmlParser::startDocument(KvDocument* document, KvNode* parent)
{
    if (m_state != State::Idle || m_mode != Mode::None) {
        // Loading again from the start of the same input.
        KvDocument* keep = document;
        reset();
        document = keep;
    }
    m_mode = Mode::Build;
    m_document = document;
    m_container = parent ? parent : document;
    if (parent)
        m_containerRef = parent;
    // Stays in force until closeOpenNodes() calls setLoadDone() on the container.
    m_container->setLibraryFlag(KvNode::kFlagLoading, true);
}

bool KvXmlParser::readChunk()
{
    // Building a node can lead back here from inside a handler, and expat must not be entered
    // again while it is parsing.
    if (m_mode != Mode::Build || m_delivering)
        return false;
    return parseChunk();
}

// Handlers for markup call this before flushText(), which puts the text's own position in place
// for a moment and then restores this one.
void KvXmlParser::markPosition()
{
    m_line = static_cast<int32_t>(XML_GetCurrentLineNumber(m_expat));
    m_column = static_cast<int32_t>(XML_GetCurrentColumnNumber(m_expat)) + 1;
}

// Splits a name from expat into interned parts and caches the result. The reference may point to
// m_uncachedName, which the next uncached name overwrites, so a caller that resolves further names
// has to copy it.
const KvXmlParser::QName& KvXmlParser::resolveName(const char* name)
{
    // A document uses a few names over and over: a small table indexed by a hash of the
    // name's length and last bytes answers them before the full hash and map lookup.
    const size_t length = std::strlen(name);
    uint64_t tail = length;
    if (length >= 8) {
        uint64_t last;
        std::memcpy(&last, name + length - 8, sizeof last);
        tail ^= last;
    } else {
        // For a short name the word is the length followed by the bytes themselves: "id" gives
        // 0x026964. At most seven bytes follow the length, so nothing is shifted out.
        for (size_t i = 0; i < length; ++i)
            tail = (tail << 8) | static_cast<unsigned char>(name[i]);
    }
    // The multiplication spreads the differences upwards, so the index is taken from the top bits.
    RecentName& recent = m_recentNames[(tail * 0x9E3779B97F4A7C15u) >> (64 - kRecentNameBits)];
    // Different names can share a slot, so the name itself is compared in full.
    if (recent.key && recent.key->size() == length && std::memcmp(recent.key->data(), name, length) == 0)
        return *recent.name;
    auto it = m_names.find(std::string_view(name, length));
    if (it != m_names.end()) {
        // The slot points into m_names, which therefore must not drop or move its entries while
        // the slots are in use.
        recent = RecentName{&it->first, &it->second};
        return it->second;
    }
    QName q;
    const char* first = std::strchr(name, kNsSep);
    auto intern = [&q](const char* s, size_t n) {
        if (n == 0)
            return KvName();
        KvName k(UnicodeString::fromUTF8(icu::StringPiece(s, static_cast<int32_t>(n))));
        // A null name for a non-empty text means it could not be interned. The handlers see ok as
        // false and stop with the error for too many names.
        if (k.isNull())
            q.ok = false;
        return k;
    };
    // Without a separator the name is in no namespace. With namespaces switched off all names come
    // this way, prefix and colon included in the local name.
    if (!first) {
        q.localName = intern(name, std::strlen(name));
    } else {
        q.namespaceUri = intern(name, static_cast<size_t>(first - name));
        const char* local = first + 1;
        const char* second = std::strchr(local, kNsSep);
        // Two parts mean a namespace without a prefix, as from a default declaration.
        if (!second) {
            q.localName = intern(local, std::strlen(local));
        } else {
            q.localName = intern(local, static_cast<size_t>(second - local));
            q.prefix = intern(second + 1, std::strlen(second + 1));
        }
    }
    // A full cache takes in no more names; further ones are worked out again each time and held in
    // a single field.
    if (m_names.size() >= static_cast<size_t>(kMaxXmlNameCacheEntries)) {
        m_uncachedName = q;
        return m_uncachedName;
    }
    const auto added = m_names.emplace(std::string(name, length), q).first;
    m_recentNames[(tail * 0x9E3779B97F4A7C15u) >> (64 - kRecentNameBits)] = RecentName{&added->first, &added->second};
    return added->second;
}

void KvXmlParser::beginEvent(Event& e, int32_t type)
{
    e.type = type;
    e.line = m_line;
    e.column = m_column;
    e.depth = m_depth;
    // Shows parseChunk() that the chunk made progress; the build handlers, which do not come here,
    // count for themselves.
    ++m_eventCount;
}

void KvXmlParser::deliverPull(Event&& e)
{
    m_queue.push_back(std::move(e));
    XML_ParsingStatus ps;
    XML_GetParsingStatus(m_expat, &ps);
    // expat can still call a handler after being suspended, for instance for the end of an empty
    // element. Its event is queued as well, but expat must not be asked to suspend a second time.
    if (ps.parsing == XML_PARSING)
        XML_StopParser(m_expat, XML_TRUE);
}

// Turns the gathered character data into one event or text node. Handlers for tags, comments and
// processing instructions call it before their own work, which keeps the document order.
void KvXmlParser::flushText()
{
    if (m_text.empty() && m_textBlocks.empty())
        return;
    const bool skipSpace = (m_features & bit(kFeatureSkipWhitespace)) != 0;
    // The line breaks between elements, where they are dropped anyway, go as bytes before
    // any UTF-16 is made.
    if (m_textBlocks.empty() && isAllSpace(m_text) &&
        (skipSpace ||
         (m_mode == Mode::Build && m_skipDepth == 0 && !m_open.empty() && m_open.back()->dropsWhiteSpaceText()))) {
        m_text.clear();
        // Dropping space in the parent's stead counts as an event, just as passing the text to
        // buildText() would.
        if (!skipSpace)
            ++m_eventCount;
        return;
    }
    UnicodeString text = takeText();
    // Needed for texts long enough to have gone into blocks, which the byte test above leaves out.
    if (skipSpace && isAllSpace(text))
        return;
    int32_t line = m_line;
    int32_t column = m_column;
    // The event or node made from the text gets the position where the text began, not that of the
    // markup that ended it.
    m_line = m_textLine;
    m_column = m_textColumn;
    if (m_mode == Mode::Pull) {
        Event e;
        beginEvent(e, kText);
        e.text = std::move(text);
        // Queued without suspending expat: the handler that caused the flush goes on to its own
        // event.
        m_queue.push_back(std::move(e));
    } else if (m_mode == Mode::Build) {
        ++m_eventCount;
        buildText(text);
    }
    m_line = line;
    m_column = column;
}

// Hands over all the gathered text and leaves both m_text and m_textBlocks empty for the next one.
UnicodeString KvXmlParser::takeText()
{
    if (m_textBlocks.empty()) {
        UnicodeString text = fromUtf8(m_text.data(), m_text.size());
        m_text.clear();
        return text;
    }
    m_textBlocks.push_back(std::move(m_text));
    // A moved-from string has unspecified content, so a fresh one takes its place.
    m_text = std::string();
    size_t n = 0;
    for (const std::string& block : m_textBlocks)
        n += block.size();
    UnicodeString text;
    // The blocks are widened straight into the final string, without first being joined into a
    // second large copy.
    UChar* const buf = n <= static_cast<size_t>(INT32_MAX) ? text.getBuffer(static_cast<int32_t>(n)) : nullptr;
    bool ascii = buf != nullptr;
    size_t at = 0;
    for (size_t b = 0; ascii && b < m_textBlocks.size(); ++b) {
        ascii = widenIfAscii(m_textBlocks[b].data(), m_textBlocks[b].size(), buf + at);
        at += m_textBlocks[b].size();
    }
    // The buffer must be given back in both cases; length 0 discards what was widened before a
    // byte above ASCII turned up.
    if (buf)
        text.releaseBuffer(ascii ? static_cast<int32_t>(n) : 0);
    if (!ascii) {
        std::string whole;
        whole.reserve(n);
        for (const std::string& block : m_textBlocks)
            whole += block;
        // Text that is not pure ASCII, or is too long for one string, is joined and goes through
        // fromUtf8(), which also applies the length limit.
        text = fromUtf8(whole.data(), whole.size());
    }
    m_textBlocks.clear();
    return text;
}

void KvXmlParser::onStartElement(void* self, const char* name, const char** atts)
{
    auto* p = static_cast<KvXmlParser*>(self);
    // expat may still call handlers after fail() or stop(); those calls must have no effect. The
    // other handlers for content make the same test.
    if (p->m_state != State::Reading)
        return;
    p->markPosition();
    p->flushText();
    // Tested before counting, so exactly kMaxXmlNestingDepth levels are allowed and the next one
    // fails.
    if (p->m_depth >= kMaxXmlNestingDepth) {
        UnicodeString msg(UNICODE_STRING_SIMPLE("Elements are nested deeper than "));
        msg.append(UnicodeString::fromUTF8(std::to_string(kMaxXmlNestingDepth))).append(UNICODE_STRING_SIMPLE(" levels."));
        p->fail(KV_XML_ERROR_DEPTH, msg, p->m_line, p->m_column);
        return;
    }
    ++p->m_depth;
    // A copy, because resolving the attribute names below may overwrite the field the reference
    // points to.
    QName q = p->resolveName(name);
    if (!q.ok) {
        p->fail(KV_XML_ERROR_NAMES, UNICODE_STRING_SIMPLE("Too many distinct names in the document."), p->m_line, p->m_column);
        return;
    }
    if (p->m_mode == Mode::Build) {
        ++p->m_eventCount;
        p->buildStart(q, atts);
        return;
    }
    p->m_pendingDecls.clear();
    Event e;
    p->beginEvent(e, kStartElement);
    e.namespaceUri = q.namespaceUri;
    e.localName = q.localName;
    e.prefix = q.prefix;
    // Names and values alternate, and a null name ends the list.
    for (const char** a = atts; a && a[0]; a += 2) {
        QName an = p->resolveName(a[0]);
        if (!an.ok) {
            p->fail(KV_XML_ERROR_NAMES, UNICODE_STRING_SIMPLE("Too many distinct names in the document."), p->m_line, p->m_column);
            return;
        }
        e.attributes.push_back({an.namespaceUri, an.localName, an.prefix, fromUtf8(a[1])});
    }
    p->deliverPull(std::move(e));
}

void KvXmlParser::onEndElement(void* self, const char* name)
{
    auto* p = static_cast<KvXmlParser*>(self);
    if (p->m_state != State::Reading)
        return;
    p->markPosition();
    p->flushText();
    if (p->m_mode == Mode::Build) {
        ++p->m_eventCount;
        // The name is not needed here: expat has checked that the tags match, so the end belongs
        // to the element opened last.
        p->buildEnd();
        --p->m_depth;
        return;
    }
    QName q = p->resolveName(name);
    Event e;
    p->beginEvent(e, kEndElement);
    e.namespaceUri = q.namespaceUri;
    e.localName = q.localName;
    e.prefix = q.prefix;
    // Lowered after the event is filled in, so the start and end of an element carry the same
    // depth, 1 for the document element.
    --p->m_depth;
    p->deliverPull(std::move(e));
}

void KvXmlParser::onCharacters(void* self, const char* s, int len)
{
    auto* p = static_cast<KvXmlParser*>(self);
    if (p->m_state != State::Reading)
        return;
    // expat delivers a text in several pieces; the first piece gives the position of the whole.
    if (p->m_text.empty() && p->m_textBlocks.empty()) {
        p->m_textLine = static_cast<int32_t>(XML_GetCurrentLineNumber(p->m_expat));
        p->m_textColumn = static_cast<int32_t>(XML_GetCurrentColumnNumber(p->m_expat)) + 1;
    }
    // A piece that would take the block past its size starts a new one: 1,000,000 bytes gathered
    // and 60,000 more exceed 1,048,576. Closed blocks are not copied again while the text grows. A
    // piece larger than a block is kept whole.
    if (p->m_text.size() + static_cast<size_t>(len) > kTextBlockBytes && !p->m_text.empty()) {
        p->m_textBlocks.push_back(std::move(p->m_text));
        p->m_text = std::string();
        p->m_text.reserve(kTextBlockBytes);
    }
    p->m_text.append(s, static_cast<size_t>(len));
    p->m_textBytes += static_cast<uint64_t>(len);
    // With joining off, each piece expat delivers becomes a text of its own.
    if (!(p->m_features & bit(kFeatureCoalesceText)))
        p->flushText();
}

void KvXmlParser::onComment(void* self, const char* data)
{
    auto* p = static_cast<KvXmlParser*>(self);
    if (p->m_state != State::Reading)
        return;
    p->markPosition();
    // Flushed before the skip test, so a skipped comment still divides the text: a<!--x-->b gives
    // two texts, a and b.
    p->flushText();
    if (p->m_features & bit(kFeatureSkipComments))
        return;
    if (p->m_mode == Mode::Build) {
        ++p->m_eventCount;
        p->buildOther(kComment, UnicodeString(), fromUtf8(data));
        return;
    }
    Event e;
    p->beginEvent(e, kComment);
    e.text = fromUtf8(data);
    p->deliverPull(std::move(e));
}

void KvXmlParser::onProcessingInstruction(void* self, const char* target, const char* data)
{
    auto* p = static_cast<KvXmlParser*>(self);
    if (p->m_state != State::Reading)
        return;
    p->markPosition();
    p->flushText();
    if (p->m_features & bit(kFeatureSkipPIs))
        return;
    if (p->m_mode == Mode::Build) {
        ++p->m_eventCount;
        p->buildOther(kProcessingInstruction, fromUtf8(target), fromUtf8(data));
        return;
    }
    Event e;
    p->beginEvent(e, kProcessingInstruction);
    e.target = fromUtf8(target);
    e.text = fromUtf8(data);
    p->deliverPull(std::move(e));
}

// expat reports the declarations ahead of the start tag that carries them, so they wait here until
// buildStart() takes them. A null prefix stands for the default namespace, and a null URI becomes
// an empty string.
void KvXmlParser::onStartNamespace(void* self, const char* prefix, const char* uri)
{
    auto* p = static_cast<KvXmlParser*>(self);
    if (p->m_state != State::Reading || p->m_mode != Mode::Build)
        return;
    p->m_pendingDecls.push_back({prefix ? KvName(prefix) : KvName(), fromUtf8(uri)});
}

int KvXmlParser::onExternalEntity(XML_ParserStruct* p, const char*, const char*, const char* systemId, const char*)
{
    // External entities are never read; the reference expands to nothing, and says so.
    auto* self = static_cast<KvXmlParser*>(XML_GetUserData(p));
    UnicodeString message(UNICODE_STRING_SIMPLE("The external entity "));
    message.append(u'"').append(KvMessage::excerpt(fromUtf8(systemId))).append(u'"');
    message.append(UNICODE_STRING_SIMPLE(" is not read: its reference is left out."));
    self->warn(KV_XML_WARNING_ENTITY, message, static_cast<int32_t>(XML_GetCurrentLineNumber(p)),
               static_cast<int32_t>(XML_GetCurrentColumnNumber(p)) + 1);
    // An error status here would make expat abandon the whole document.
    return XML_STATUS_OK;
}

void KvXmlParser::onSkippedEntity(void* data, const char* name, int isParameterEntity)
{
    // A reference to an entity of a DTD that is not loaded.
    if (isParameterEntity)
        return;
    auto* self = static_cast<KvXmlParser*>(data);
    UnicodeString message(UNICODE_STRING_SIMPLE("The entity reference &"));
    message.append(KvMessage::excerpt(fromUtf8(name)));
    message.append(UNICODE_STRING_SIMPLE("; is not declared in the document: it is left out."));
    self->warn(KV_XML_WARNING_ENTITY, message, static_cast<int32_t>(XML_GetCurrentLineNumber(self->m_expat)),
               static_cast<int32_t>(XML_GetCurrentColumnNumber(self->m_expat)) + 1);
}

// Keeps the warning until reset() and, while building, also tells the document. Parsing goes on.
void KvXmlParser::warn(uint16_t code, const UnicodeString& message, int32_t line, int32_t column)
{
    m_warnings.emplace_back(code, message, UNICODE_STRING_SIMPLE("KvXmlParser"), line, column, m_documentUri);
    if (m_mode == Mode::Build && m_document)
        m_document->parserWarning(m_warnings.back());
}

// Follows the UTF-16 units across chunk borders and returns how many bytes of the chunk expat may
// have: all of them, or those before a lone surrogate. In m_utf16 an order of -1 is undecided, 0
// is another encoding, 1 big-endian and 2 little-endian.
size_t KvXmlParser::checkUtf16(const char* bytes, size_t count, bool final)
{
    Utf16Check& c = m_utf16;
    if (c.order == 0 || c.errorLine > 0)
        return count;
    const auto byte = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    size_t i = 0;
    if (c.order < 0) {
        // The first two bytes: a byte order mark, or '<' as one UTF-16 unit.
        if (count < 2) {
            c.order = 0;
            return count;
        }
        const unsigned b0 = byte(0);
        const unsigned b1 = byte(1);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0x00 && b1 == 0x3C))
            c.order = 1;
        else if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0x3C && b1 == 0x00))
            c.order = 2;
        else
            c.order = 0;
        if (c.order == 0)
            return count;
        // A byte order mark is no character and must not count as a column: FF FE 3C 00 is
        // little-endian and starts with '<' at byte 2.
        if (b0 == 0xFE || b0 == 0xFF)
            i = 2;
    }
    const bool big = c.order == 1;
    // Start of the unit being read (a carried byte starts before this chunk).
    size_t unitStart = c.carry >= 0 ? 0 : i;
    while (i < count) {
        unsigned unit = 0;
        if (c.carry >= 0) {
            // The first byte of this unit ended the previous chunk, and its second byte opens this
            // one.
            unit = big ? (unsigned(c.carry) << 8) | byte(i) : unsigned(c.carry) | (unsigned(byte(i)) << 8);
            c.carry = -1;
            ++i;
        } else if (i + 1 < count) {
            unit = big ? (unsigned(byte(i)) << 8) | byte(i + 1) : unsigned(byte(i)) | (unsigned(byte(i + 1)) << 8);
            i += 2;
        } else {
            c.carry = byte(i);
            ++i;
            break;
        }
        // The unit after a high surrogate has to be a low one; together they count as one column,
        // so D83D DE00 moves the column by 1.
        if (c.highPending) {
            c.highPending = false;
            if (U16_IS_TRAIL(unit)) {
                ++c.column;
                unitStart = i;
                continue;
            }
            c.errorLine = c.highLine;
            c.errorColumn = c.highColumn;
            // Up to the high surrogate (at the chunk's start when it lay in the chunk before).
            return unitStart;
        }
        // unitStart is left at this unit, so that a missing partner makes the function return the
        // offset in front of it.
        if (U16_IS_LEAD(unit)) {
            c.highPending = true;
            c.highLine = c.line;
            c.highColumn = c.column;
            continue;
        }
        if (U16_IS_TRAIL(unit)) {
            c.errorLine = c.line;
            c.errorColumn = c.column;
            return unitStart;
        }
        // A carriage return starts a new line at once, and a line feed right after it adds none,
        // so CR LF counts as one line.
        if (unit == 0x0D) {
            ++c.line;
            c.column = 1;
            c.afterCR = true;
        } else if (unit == 0x0A) {
            if (!c.afterCR) {
                ++c.line;
                c.column = 1;
            }
            c.afterCR = false;
        } else {
            ++c.column;
            c.afterCR = false;
        }
        unitStart = i;
    }
    // The input ended after a high surrogate, whose partner can no longer come.
    if (final && c.highPending) {
        c.errorLine = c.highLine;
        c.errorColumn = c.highColumn;
        return unitStart;
    }
    return count;
}

void KvXmlParser::buildStart(const QName& name, const char** atts)
{
    std::vector<NamespaceDecl> decls;
    // Taken even when the element is about to be skipped; otherwise its declarations would end up
    // on the next element that is built.
    decls.swap(m_pendingDecls);
    // Counts the open elements from a refused one downwards. A refused element with one child goes
    // 1, 2, and the two end tags bring it back to 0 in buildEnd().
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    KvNode* parent = m_open.empty() ? m_container : m_open.back().get();
    KvPtr<KvElement> element = m_document->createElementNS(name.namespaceUri, name.prefix, name.localName);
    // Creating the element may have called stop() or fail(), after which nothing here may be
    // touched. The same test follows each attribute and the append.
    if (m_state != State::Reading)
        return;
    if (!element) {
        m_skipDepth = 1;
        return;
    }
    KvNode* node = element.get();
    node->setSourcePosition(m_line, m_column);
    node->setLibraryFlag(KvNode::kFlagLoaded | KvNode::kFlagLoading, true);
    // One block for the whole start tag rather than one for every doubling.
    size_t attributeCount = decls.size();
    for (const char** a = atts; a && a[0]; a += 2)
        ++attributeCount;
    if (attributeCount > 1)
        element->reserveAttributes(static_cast<uint32_t>(std::min<size_t>(attributeCount, UINT32_MAX / 2)));
    if (!decls.empty()) {
        const KvName xmlns = KvXmlUtil::getXmlnsNamespace();
        const KvName xmlnsName = KvXmlUtil::getXmlnsPrefix();
        // Declarations are kept as attributes: xmlns:fo gets the prefix xmlns and the local name
        // fo, while a default declaration has no prefix and the local name xmlns.
        for (const NamespaceDecl& d : decls) {
            if (d.prefix.isNull())
                element->setAttributeNS(xmlns, KvName(), xmlnsName, KvValue(d.uri));
            else
                element->setAttributeNS(xmlns, xmlnsName, d.prefix, KvValue(d.uri));
        }
    }
    for (const char** a = atts; a && a[0]; a += 2) {
        QName an = resolveName(a[0]);
        if (!an.ok) {
            fail(KV_XML_ERROR_NAMES, UNICODE_STRING_SIMPLE("Too many distinct names in the document."), m_line, m_column);
            return;
        }
        // Set just while this attribute is delivered, so that getAttributeStringValue(), if called
        // meanwhile, can look the value up by its bytes.
        m_rawValue = a[1];
        const size_t rawLength = std::strlen(a[1]);
        if (rawLength <= kMaxSharedAttributeBytes) {
            AttributeText& entry =
                keptSlot(m_attributeTexts, m_attributeTextsAsked, hashBytes(a[1], rawLength), kAttributeTextSlots);
            // Another text may hold the slot. It is then replaced, and the parsed value that
            // belonged to it goes too.
            if (entry.raw.size() != rawLength || std::memcmp(entry.raw.data(), a[1], rawLength) != 0) {
                entry.raw.assign(a[1], rawLength);
                entry.text = fromUtf8(a[1], rawLength);
                entry.parsed = KvValue();
            }
            // The entry stays put while the tag is delivered: the table is only cleared by reset().
            m_deliveredText = &entry;
            // getParsedAttributeValue() compares this address with that of its argument to
            // recognise the very text in the entry.
            m_deliveredUnits = &entry.text;
            element->setAttributeEx(an.namespaceUri, an.prefix, an.localName, entry.text);
            m_deliveredText = nullptr;
            m_deliveredUnits = nullptr;
        } else {
            element->setAttributeEx(an.namespaceUri, an.prefix, an.localName, fromUtf8(a[1], rawLength));
        }
        m_rawValue = nullptr;
        if (m_state != State::Reading)
            return;
    }
    // Appended after the attributes are set, so the parent receives an element with its attributes
    // in place.
    KvNode* appended = parent->appendChildEx(element);
    if (m_state != State::Reading)
        return;
    // The parent refused the element, so its whole content is passed over until the matching end
    // tag.
    if (!appended) {
        element->setLoadDone();
        m_skipDepth = 1;
        return;
    }
    m_open.emplace_back(appended);
}

// Shares one value among equal attribute texts. The lookup goes by m_rawValue and not by the
// argument, so text must be the value of the attribute being delivered; outside a delivery a new
// value is made.
KvValue KvXmlParser::getAttributeStringValue(const UnicodeString& text)
{
    constexpr size_t kMaxSharedLength = 64;
    constexpr size_t kSharedSlots = 1024;
    if (!m_rawValue)
        return KvValue(text);
    std::string_view raw(m_rawValue);
    if (raw.size() > kMaxSharedLength)
        return KvValue(text);
    SharedValue& slot = keptSlot(m_values, m_valuesAsked, std::hash<std::string_view>()(raw), kSharedSlots);
    // The null test sorts out an unused slot, whose empty text would otherwise match an empty
    // attribute.
    if (!slot.value.isNull() && slot.text == raw)
        return slot.value;
    slot.text.assign(raw);
    slot.value = KvValue(text);
    return slot.value;
}

// Parses an attribute text or gives back an earlier result for the same text and mode. The entry
// of the delivered attribute is asked first, then the table m_parsed, which also serves texts from
// elsewhere.
KvValue KvXmlParser::getParsedAttributeValue(const UnicodeString& text, int32_t mode)
{
    constexpr int32_t kMaxSharedLength = 64;
    constexpr size_t kParsedSlots = 1024;
    if (m_deliveredText && m_deliveredUnits == &text) {
        // The start tag's own text: its entry answers, or keeps the answer for the next tag.
        AttributeText& entry = *m_deliveredText;
        // An entry remembers the result for one mode; a request in another mode replaces it.
        if (entry.mode == mode && !entry.parsed.isNull())
            return entry.parsed;
        // Cleared so that the call below goes on to the shared table instead of returning to this
        // branch, then set again for the rest of the delivery.
        m_deliveredText = nullptr;
        const KvValue value = getParsedAttributeValue(text, mode);
        m_deliveredText = &entry;
        if (!value.isCompound()) {
            entry.mode = mode;
            entry.parsed = value;
        }
        return value;
    }
    const int32_t length = text.length();
    if (length > kMaxSharedLength)
        return KvParser::parse(text, mode);
    const UChar* units = text.getBuffer();
    // The mode is part of the hash, so one text parsed in two modes usually gets two slots.
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(mode);
    for (int32_t i = 0; i < length; ++i)
        hash = (hash ^ units[i]) * 16777619u;
    ParsedValue& slot = keptSlot(m_parsed, m_parsedAsked, hash, kParsedSlots);
    // The hash merely picks the slot; text and mode must both match before its value is used.
    if (!slot.value.isNull() && slot.mode == mode && slot.text == text)
        return slot.value;
    const KvValue value = KvParser::parse(text, mode);
    // A compound's map can be reached and changed in place; it is never shared.
    if (!value.isCompound()) {
        slot.text = text;
        slot.mode = mode;
        slot.value = value;
    }
    return value;
}

void KvXmlParser::buildEnd()
{
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return;
    }
    if (m_open.empty())
        return;
    // Told before it leaves m_open, which may hold the last reference the parser has to it.
    m_open.back()->setLoadDone();
    m_open.pop_back();
}

void KvXmlParser::buildText(const UnicodeString& text)
{
    if (m_skipDepth > 0 || m_open.empty())
        return; // text outside the document element can only be white space
    m_open.back()->appendChildText(text);
}

void KvXmlParser::buildOther(int32_t type, const UnicodeString& target, const UnicodeString& text)
{
    if (m_skipDepth > 0)
        return;
    // Comments and processing instructions before or after the document element go directly below
    // the container.
    KvNode* parent = m_open.empty() ? m_container : m_open.back().get();
    KvPtr<KvNode> node = type == kComment ? m_document->createComment(text)
                                          : m_document->createProcessingInstruction(target, text);
    node->setSourcePosition(m_line, m_column);
    node->setLibraryFlag(KvNode::kFlagLoaded, true);
    parent->appendChildEx(node);
}
