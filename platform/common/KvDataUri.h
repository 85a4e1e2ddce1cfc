// "data:" URIs (RFC 2397): where the data starts, how it is encoded, its media type, and the
// "#page=" fragment that picks a page of a multi-page image.
#pragma once

#include <cstdint>
#include <string>

#include "common/KvUri.h"

class KvDataUri {
public:
    explicit KvDataUri(const UnicodeString& text);
    // Data URIs are absolute; the base is accepted for symmetry with other URIs and not used.
    KvDataUri(const KvUri& base, const UnicodeString& text);

    // Index of the first data character in the text, or -1 when the text is not a data URI.
    int32_t getDataOffset() const noexcept { return m_dataOffset; }
    // Number of data characters (up to a "#" fragment), 0 when not a data URI.
    int32_t getDataLength() const noexcept { return m_dataLength; }
    bool isBase64() const noexcept { return m_base64; }
    // The media type in lower case without parameters; "text/plain" when the URI gives none.
    const UnicodeString& getMediaType() const noexcept { return m_mediaType; }
    // The charset parameter, empty when absent.
    const UnicodeString& getCharset() const noexcept { return m_charset; }
    // The page number of a "#page=N" fragment, 0 when there is none.
    int32_t getPageNumber() const noexcept { return m_pageNumber; }
    const UnicodeString& getText() const noexcept { return m_text; }

    // The data bytes: base64 decoded (white space skipped, invalid characters end the data)
    // or percent-decoded.
    std::string decode() const;

private:
    void parse();

    UnicodeString m_text;
    UnicodeString m_mediaType;
    UnicodeString m_charset;
    int32_t m_dataOffset = -1;
    int32_t m_dataLength = 0;
    int32_t m_pageNumber = 0;
    bool m_base64 = false;
};
