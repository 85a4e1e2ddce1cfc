/*
 * Splits a data URI into media type, charset, data range and page number when it is constructed,
 * and turns the data into bytes on request. parse records only an offset and a length into the
 * stored text, and decode reads that range afresh at each call. An offset of -1 marks a text that
 * is not a data URI, for which decode returns nothing.
 */
#include "common/KvDataUri.h"

namespace {

// Accepts both the standard alphabet and the URL-safe one, which has - and _ in place of + and /.
// Other characters give -1.
int base64Value(UChar c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

bool isSpace(UChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

KvDataUri::KvDataUri(const UnicodeString& text)
    : m_text(text)
{
    parse();
}

KvDataUri::KvDataUri(const KvUri&, const UnicodeString& text)
    : KvDataUri(text)
{
}

void KvDataUri::parse()
{
    int32_t n = m_text.length();
    int32_t i = 0;
    while (i < n && isSpace(m_text[i]))
        ++i;
    // The scheme is matched without regard to case. Leaving here, or below for want of a comma,
    // keeps the offset at -1.
    if (n - i < 5 || m_text.caseCompare(i, 5, UNICODE_STRING_SIMPLE("data:"), 0) != 0)
        return;
    i += 5;
    int32_t comma = m_text.indexOf(UChar(','), i);
    if (comma < 0)
        return;
    // Header: [type/subtype] *(";" param) [";base64"]
    UnicodeString header(m_text, i, comma - i);
    int32_t pos = 0;
    int32_t segment = 0;
    // The bound is inclusive so that an empty header still makes one pass, which leaves the media
    // type to the default.
    while (pos <= header.length()) {
        int32_t semi = header.indexOf(UChar(';'), pos);
        if (semi < 0)
            semi = header.length();
        // Unescaping comes after the split, so an escaped semicolon stays part of its segment.
        UnicodeString part = KvUri::unescape(UnicodeString(header, pos, semi - pos)).trim();
        UnicodeString lower(part);
        lower.toLower();
        if (segment == 0) {
            if (!part.isEmpty() && part.indexOf(UChar('=')) < 0)
                m_mediaType = lower;
        } else if (lower == UNICODE_STRING_SIMPLE("base64") && semi == header.length()) {
            // The marker counts only as the last segment of the header.
            m_base64 = true;
        } else if (lower.startsWith(UNICODE_STRING_SIMPLE("charset="))) {
            // Cut from the unfolded text, so the value keeps its case; 8 is the length of the
            // prefix.
            m_charset = UnicodeString(part, 8);
        }
        ++segment;
        pos = semi + 1;
    }
    if (m_mediaType.isEmpty())
        m_mediaType = UNICODE_STRING_SIMPLE("text/plain");
    m_dataOffset = comma + 1;
    int32_t hash = m_text.indexOf(UChar('#'), m_dataOffset);
    // The data ends at the first #. For "data:,ab#page=3" the offset is 6, the length 2 and the
    // page 3.
    m_dataLength = (hash < 0 ? n : hash) - m_dataOffset;
    if (hash < 0)
        return;
    UnicodeString fragment(m_text, hash + 1);
    if (!fragment.startsWith(UNICODE_STRING_SIMPLE("page=")))
        return;
    // 64 bits leave room for one more digit before the range check. A number above INT32_MAX gives
    // 0, the same as no page, and a non-digit ends the number.
    int64_t page = 0;
    for (int32_t k = 5; k < fragment.length() && fragment[k] >= '0' && fragment[k] <= '9'; ++k) {
        page = page * 10 + (fragment[k] - '0');
        if (page > INT32_MAX) {
            page = 0;
            break;
        }
    }
    m_pageNumber = static_cast<int32_t>(page);
}

std::string KvDataUri::decode() const
{
    std::string out;
    if (m_dataOffset < 0)
        return out;
    if (!m_base64) {
        std::string bytes;
        UnicodeString data(m_text, m_dataOffset, m_dataLength);
        // Percent escapes decode to bytes; other characters are taken as their UTF-8 form.
        for (int32_t i = 0; i < data.length(); ++i) {
            UChar c = data[i];
            auto hex = [](UChar h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            // A percent sign without two hex digits after it is kept as an ordinary character.
            if (c == '%' && i + 2 < data.length() && hex(data[i + 1]) >= 0 && hex(data[i + 2]) >= 0) {
                out.push_back(static_cast<char>(hex(data[i + 1]) * 16 + hex(data[i + 2])));
                i += 2;
            } else {
                // Whole code points, so that a surrogate pair stays one character.
                const UChar32 cp = data.char32At(i);
                std::string utf8;
                UnicodeString(cp).toUTF8String(utf8);
                out += utf8;
                i += U16_LENGTH(cp) - 1;
            }
        }
        return out;
    }
    // Four characters carry three bytes, so this is enough for the whole result.
    out.reserve(static_cast<size_t>(m_dataLength) * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (int32_t i = m_dataOffset; i < m_dataOffset + m_dataLength; ++i) {
        UChar c = m_text[i];
        if (isSpace(c))
            continue;
        if (c == '=' || c == '%')
            break;
        int v = base64Value(c);
        if (v < 0)
            break;
        // New bits enter at the bottom and whole bytes leave from the top. For T (19) and W (22)
        // acc is 1238 with 12 bits; shifting by 4 gives 77, the letter M, and 4 bits wait. Older
        // bits that overflow acc have already been written, and fewer than 8 left at the end are
        // dropped.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}
