// URI references (RFC 3986): resolution against a base, file URIs and local paths, escaping,
// and opening local resources as streams. Nothing here touches the network.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include "common/KvObject.h"

class KvUri {
public:
    // How the text handed to a constructor is read.
    enum StringType : int32_t {
        // A URI reference as written: '#' starts the fragment, "%XX" stays as it is;
        // characters that URIs cannot hold (spaces, non-ASCII) are percent-encoded.
        kUriString = 0,
        // A local file path: every character with a meaning in URIs ('%', '#', '?' ...) is
        // part of the name and gets percent-encoded.
        kLocalPath = 1,
        // A URI reference, except that a text without scheme that starts with '/' and has
        // no base is taken as a local path (a file URI).
        kAuto = 4,
    };

    // What opening a resource found out about it.
    struct ContentInfo {
        UnicodeString mediaType;   // e.g. "image/png"; empty when unknown
        UnicodeString charset;     // from a data URI's parameters; empty when unknown
        int64_t length = -1;       // bytes, -1 when unknown
        UnicodeString location;    // the URI actually opened
    };

    KvUri() = default;
    // XML catalogs are not supported; the flag is accepted and ignored.
    explicit KvUri(const UnicodeString& text, int32_t stringType = kAuto, bool useCatalogs = false);
    // The text resolved against base (RFC 3986 section 5.2).
    KvUri(const KvUri& base, const UnicodeString& text, int32_t stringType = kAuto,
          bool useCatalogs = false);
    KvUri(const KvUri& base, const UnicodeString& text, bool useCatalogs);

    // The URI text in its escaped form.
    const UnicodeString& toString() const noexcept { return m_text; }
    // The text the URI was made from, before resolution.
    const UnicodeString& getSourceText() const noexcept { return m_source; }
    bool isEmpty() const noexcept { return m_text.isEmpty(); }
    // Has a scheme.
    bool isAbsolute() const noexcept { return m_schemeEnd > 0; }
    bool isFile() const;
    bool isData() const;
    // The scheme in lower case, without ':'; empty for a relative reference.
    UnicodeString getScheme() const;
    UnicodeString getAuthority() const;
    UnicodeString getPath() const;
    UnicodeString getQuery() const;
    // The fragment without '#', still escaped; empty when there is none.
    UnicodeString getFragment() const;
    bool hasFragment() const noexcept { return m_fragmentStart >= 0; }

    // The local path of a file URI (unescaped), of a relative reference (unescaped text), or
    // empty for any other scheme.
    UnicodeString getLocalPath() const;
    // The last path segment's extension without '.', as written; empty when none.
    UnicodeString getExtension() const;
    // Takes the fragment off and returns it (without '#'; empty when there was none).
    UnicodeString removeFragment();

    // Both name the same local file (after following links when the files exist).
    bool isSameFile(const KvUri& other) const;
    static bool isSameFile(const UnicodeString& a, const UnicodeString& b);
    // The local file (or folder) exists.
    bool isFileExists() const;
    // When the URI's '#' belongs to the name of an existing local file ("a#1.png"), the URI
    // text with that '#' written as "%23"; otherwise the text the URI was made from.
    UnicodeString escapeSharpIfExist() const;

    // Opens a local file or a data URI for reading; null for anything else (no network access)
    // or when it cannot be opened.
    std::unique_ptr<std::istream> getIStream(ContentInfo* info = nullptr) const;

    // The folder named folderName beside the engine's shared library (the module name names
    // the library on the platform the engine came from; here the library is found by address).
    static KvUri getModuleUri(const UnicodeString& moduleName, const UnicodeString& folderName);

    // Percent-encodes what a URI cannot hold; with asPath also '%', '#' and '?'.
    static UnicodeString escape(const UnicodeString& text, bool asPath = false);
    // Decodes "%XX" sequences (UTF-8); malformed sequences stay as written.
    static UnicodeString unescape(const UnicodeString& text);

    friend bool operator==(const KvUri& a, const KvUri& b) { return a.m_text == b.m_text; }

private:
    void assign(const UnicodeString& text);
    void parse();

    UnicodeString m_text;
    UnicodeString m_source;
    // Component boundaries in m_text; -1 when absent.
    int32_t m_schemeEnd = -1;     // index of ':' ending the scheme
    int32_t m_authorityStart = -1; // after "//"
    int32_t m_pathStart = 0;
    int32_t m_queryStart = -1;    // index of '?'
    int32_t m_fragmentStart = -1; // index of '#'
};
