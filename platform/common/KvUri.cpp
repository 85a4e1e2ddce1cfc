/*
 * Turns a URI reference or a local path into an escaped URI and opens what it names. Construction
 * escapes the text, resolves it against a base if there is one and passes the result to assign(),
 * whose parse() records where each part begins. The getters cut their parts out at those offsets,
 * so a change to m_text must keep the offsets in step. Parts stay percent-encoded until
 * getLocalPath() or getExtension() decodes them. Streams come from data URIs and local files; any
 * other scheme gives a null stream.
 */
#include "common/KvUri.h"

#include <unicode/utf8.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/KvDataUri.h"
#include "common/KvMemStream.h"

namespace {

bool isAlpha(UChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(UChar c) { return c >= '0' && c <= '9'; }
bool isHex(UChar c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked the character with isHex(); anything else gives a meaningless
// number.
int hexValue(UChar c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isUnreserved(UChar c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(UChar c)
{
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case ';': case '=':
        return true;
    default:
        return false;
    }
}
bool isGenDelim(UChar c)
{
    switch (c) {
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
        return true;
    default:
        return false;
    }
}

void appendEscapedByte(UnicodeString& out, uint8_t b)
{
    static const char kHex[] = "0123456789ABCDEF";
    out.append(UChar('%')).append(UChar(kHex[b >> 4])).append(UChar(kHex[b & 15]));
}

// Length of the scheme (up to, not including ':'), or 0 when the text has none.
int32_t schemeLength(const UnicodeString& s)
{
    // A scheme starts with a letter, and any character outside its set ends the search. "a/b:c"
    // has none, because the slash comes before the colon.
    if (s.isEmpty() || !isAlpha(s[0]))
        return 0;
    for (int32_t i = 1; i < s.length(); ++i) {
        UChar c = s[i];
        if (c == ':')
            return i;
        if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'))
            return 0;
    }
    return 0;
}

struct Parts {
    UnicodeString scheme;
    UnicodeString authority;
    UnicodeString path;
    UnicodeString query;
    UnicodeString fragment;
    bool hasScheme = false;
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

Parts split(const UnicodeString& s)
{
    Parts p;
    int32_t i = 0;
    int32_t n = s.length();
    int32_t sl = schemeLength(s);
    if (sl > 0) {
        p.hasScheme = true;
        p.scheme = UnicodeString(s, 0, sl);
        // Everything that goes through split() and compose() therefore ends up with a lower-case
        // scheme.
        p.scheme.toLower();
        i = sl + 1;
    }
    if (i + 1 < n && s[i] == '/' && s[i + 1] == '/') {
        p.hasAuthority = true;
        int32_t start = i + 2;
        int32_t end = start;
        while (end < n && s[end] != '/' && s[end] != '?' && s[end] != '#')
            ++end;
        p.authority = UnicodeString(s, start, end - start);
        i = end;
    }
    int32_t end = i;
    while (end < n && s[end] != '?' && s[end] != '#')
        ++end;
    p.path = UnicodeString(s, i, end - i);
    i = end;
    if (i < n && s[i] == '?') {
        p.hasQuery = true;
        end = i + 1;
        while (end < n && s[end] != '#')
            ++end;
        p.query = UnicodeString(s, i + 1, end - i - 1);
        i = end;
    }
    if (i < n && s[i] == '#') {
        p.hasFragment = true;
        p.fragment = UnicodeString(s, i + 1);
    }
    return p;
}

UnicodeString compose(const Parts& p)
{
    UnicodeString out;
    if (p.hasScheme)
        out.append(p.scheme).append(UChar(':'));
    if (p.hasAuthority)
        out.append(UNICODE_STRING_SIMPLE("//")).append(p.authority);
    out.append(p.path);
    if (p.hasQuery)
        out.append(UChar('?')).append(p.query);
    if (p.hasFragment)
        out.append(UChar('#')).append(p.fragment);
    return out;
}

// RFC 3986 section 5.2.4.
UnicodeString removeDotSegments(const UnicodeString& path)
{
    // Without a dot there is no dot segment to remove.
    if (path.indexOf(UChar('.')) < 0)
        return path;
    UnicodeString in(path);
    UnicodeString out;
    auto startsWith = [&](const char* prefix) { return in.startsWith(UnicodeString(prefix, -1, US_INV)); };
    // Moves segments from the front of in to the end of out. "/a/b/../c" first builds "/a/b" in
    // out; then "/../" cuts that back to "/a", and "/c" follows, giving "/a/c".
    while (!in.isEmpty()) {
        if (startsWith("../")) {
            in.remove(0, 3);
        } else if (startsWith("./")) {
            in.remove(0, 2);
        } else if (startsWith("/./")) {
            // Only two of the three characters go: the second slash stays as the start of the next
            // segment.
            in.remove(0, 2);
        } else if (in == UNICODE_STRING_SIMPLE("/.")) {
            in.setTo(UChar('/'));
        } else if (startsWith("/../")) {
            in.remove(0, 3);
            int32_t cut = out.lastIndexOf(UChar('/'));
            // With nothing left to cut, ".." is dropped: "/../x" gives "/x".
            out.truncate(cut < 0 ? 0 : cut);
        } else if (in == UNICODE_STRING_SIMPLE("/..")) {
            in.setTo(UChar('/'));
            int32_t cut = out.lastIndexOf(UChar('/'));
            out.truncate(cut < 0 ? 0 : cut);
        } else if (in == UNICODE_STRING_SIMPLE(".") || in == UNICODE_STRING_SIMPLE("..")) {
            in.remove();
        } else {
            // A leading slash belongs to its segment, so the search starts behind it. Starting at
            // 0 would find that slash again, move nothing and loop for ever.
            int32_t next = in.indexOf(UChar('/'), in[0] == '/' ? 1 : 0);
            if (next < 0)
                next = in.length();
            out.append(in, 0, next);
            in.remove(0, next);
        }
    }
    return out;
}

// RFC 3986 section 5.2.2.
UnicodeString resolve(const UnicodeString& baseText, const UnicodeString& refText)
{
    Parts r = split(refText);
    // With no base the reference stands as it is. Dot segments go only when it has a scheme; in a
    // relative reference they still have a meaning for a later base.
    if (baseText.isEmpty()) {
        if (r.hasScheme)
            r.path = removeDotSegments(r.path);
        return compose(r);
    }
    Parts b = split(baseText);
    Parts t;
    // A relative file path that names its scheme ("file:../a.png") is read against a file
    // base, as the non-strict reading of the same section allows: documents mean it so.
    if (r.hasScheme && b.hasScheme && !r.hasAuthority && (r.path.isEmpty() || r.path[0] != '/') &&
        r.scheme.caseCompare(u"file", 0) == 0 && b.scheme.caseCompare(u"file", 0) == 0)
        r.hasScheme = false;
    if (r.hasScheme) {
        t = r;
        t.path = removeDotSegments(r.path);
    } else {
        if (r.hasAuthority) {
            t.hasAuthority = true;
            t.authority = r.authority;
            t.path = removeDotSegments(r.path);
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        } else {
            if (r.path.isEmpty()) {
                t.path = b.path;
                // An empty path means the base document itself. Against "a?q", the reference "#x"
                // gives "a?q#x", while "?z" replaces the query and gives "a?z".
                t.hasQuery = r.hasQuery || b.hasQuery;
                t.query = r.hasQuery ? r.query : b.query;
            } else {
                if (r.path[0] == '/') {
                    t.path = removeDotSegments(r.path);
                } else {
                    UnicodeString merged;
                    if (b.hasAuthority && b.path.isEmpty()) {
                        merged = UChar('/');
                        merged.append(r.path);
                    } else {
                        // The last segment of the base is replaced: "/a/b" with "c" gives "/a/c",
                        // while "/a/b/" gives "/a/b/c".
                        int32_t slash = b.path.lastIndexOf(UChar('/'));
                        if (slash >= 0)
                            merged = UnicodeString(b.path, 0, slash + 1);
                        merged.append(r.path);
                    }
                    t.path = removeDotSegments(merged);
                }
                t.hasQuery = r.hasQuery;
                t.query = r.query;
            }
            t.hasAuthority = b.hasAuthority;
            t.authority = b.authority;
        }
        t.hasScheme = b.hasScheme;
        t.scheme = b.scheme;
    }
    // The fragment comes from the reference alone; that of the base is not inherited.
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return compose(t);
}

// Percent-encodes a code point as UTF-8.
void appendEscapedCodePoint(UnicodeString& out, UChar32 c)
{
    uint8_t buf[U8_MAX_LENGTH];
    int32_t len = 0;
    // The macro does not check the code point, so callers must not pass a surrogate;
    // KvUri::escape() replaces those first.
    U8_APPEND_UNSAFE(buf, len, c);
    for (int32_t i = 0; i < len; ++i)
        appendEscapedByte(out, buf[i]);
}

std::string toUtf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

UnicodeString localPathToUri(const UnicodeString& path)
{
    // Path mode also escapes '%', '?' and '#', which are plain characters in a file name:
    // "100%.png" becomes "100%25.png".
    UnicodeString escaped = KvUri::escape(path, true);
    if (path.startsWith(UNICODE_STRING_SIMPLE("/")))
        return UNICODE_STRING_SIMPLE("file://") + escaped;
    // A relative path whose first segment holds ':' would read as a scheme.
    int32_t colon = escaped.indexOf(UChar(':'));
    int32_t slash = escaped.indexOf(UChar('/'));
    // "a:b" becomes "./a:b". In "x/a:b" the slash comes first, so it needs no prefix.
    if (colon >= 0 && (slash < 0 || colon < slash))
        return UNICODE_STRING_SIMPLE("./") + escaped;
    return escaped;
}

// The path made absolute and free of "." and ".." segments, without touching the file system.
std::string lexicalAbsolute(const std::string& path)
{
    std::string abs = path;
    if (abs.empty() || abs[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            abs = std::string(cwd) + "/" + abs;
    }
    std::string out;
    size_t i = 0;
    while (i < abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos)
            j = abs.size();
        std::string seg = abs.substr(i, j - i);
        // Drops the last segment written, or nothing at the root: "/a/b/../c" gives "/a/c" and
        // "/../c" gives "/c". Links are not followed, so the result can differ from what the file
        // system would reach.
        if (seg == "..") {
            size_t cut = out.rfind('/');
            out.resize(cut == std::string::npos ? 0 : cut);
        } else if (!seg.empty() && seg != ".") {
            out += "/" + seg;
        }
        // Steps over the slash; after the last segment this passes the end and stops the loop.
        i = j + 1;
    }
    return out.empty() ? "/" : out;
}

} // namespace

// The unnamed flag has no effect here. m_source keeps the text exactly as given, for
// escapeSharpIfExist().
KvUri::KvUri(const UnicodeString& text, int32_t stringType, bool)
    : m_source(text)
{
    if (stringType == kLocalPath) {
        assign(localPathToUri(text));
        return;
    }
    if (stringType == kAuto && schemeLength(text) == 0 && text.startsWith(UNICODE_STRING_SIMPLE("/"))
        && !text.startsWith(UNICODE_STRING_SIMPLE("//"))) {
        assign(localPathToUri(text));
        return;
    }
    assign(resolve(UnicodeString(), escape(text)));
}

KvUri::KvUri(const KvUri& base, const UnicodeString& text, int32_t stringType, bool useCatalogs)
    : m_source(text)
{
    // An empty base adds nothing, so the text is read by the rules of the constructor without a
    // base, including its test for a leading slash.
    if (base.isEmpty()) {
        *this = KvUri(text, stringType, useCatalogs);
        return;
    }
    // With a base, only kLocalPath makes the text a path. For any other type a '#' starts a
    // fragment, even in text that begins with '/'.
    UnicodeString ref = stringType == kLocalPath ? localPathToUri(text) : escape(text);
    assign(resolve(base.m_text, ref));
}

KvUri::KvUri(const KvUri& base, const UnicodeString& text, bool useCatalogs)
    : KvUri(base, text, kAuto, useCatalogs)
{
}

void KvUri::assign(const UnicodeString& text)
{
    m_text = text;
    parse();
}

void KvUri::parse()
{
    m_schemeEnd = -1;
    m_authorityStart = -1;
    m_queryStart = -1;
    m_fragmentStart = -1;
    int32_t n = m_text.length();
    int32_t i = 0;
    int32_t sl = schemeLength(m_text);
    if (sl > 0) {
        m_schemeEnd = sl;
        i = sl + 1;
    }
    if (i + 1 < n && m_text[i] == '/' && m_text[i + 1] == '/') {
        m_authorityStart = i + 2;
        i += 2;
        while (i < n && m_text[i] != '/' && m_text[i] != '?' && m_text[i] != '#')
            ++i;
    }
    m_pathStart = i;
    while (i < n && m_text[i] != '?' && m_text[i] != '#')
        ++i;
    if (i < n && m_text[i] == '?') {
        m_queryStart = i;
        while (i < n && m_text[i] != '#')
            ++i;
    }
    if (i < n && m_text[i] == '#')
        m_fragmentStart = i;
}

UnicodeString KvUri::getScheme() const
{
    if (m_schemeEnd <= 0)
        return UnicodeString();
    UnicodeString s(m_text, 0, m_schemeEnd);
    return s.toLower();
}

bool KvUri::isFile() const
{
    return m_schemeEnd == 4 && m_text.caseCompare(0, 4, UNICODE_STRING_SIMPLE("file"), 0) == 0;
}

bool KvUri::isData() const
{
    return m_schemeEnd == 4 && m_text.caseCompare(0, 4, UNICODE_STRING_SIMPLE("data"), 0) == 0;
}

UnicodeString KvUri::getAuthority() const
{
    if (m_authorityStart < 0)
        return UnicodeString();
    return UnicodeString(m_text, m_authorityStart, m_pathStart - m_authorityStart);
}

UnicodeString KvUri::getPath() const
{
    // The path ends at whichever delimiter comes first, and a query always precedes the fragment.
    int32_t end = m_queryStart >= 0 ? m_queryStart : (m_fragmentStart >= 0 ? m_fragmentStart : m_text.length());
    return UnicodeString(m_text, m_pathStart, end - m_pathStart);
}

UnicodeString KvUri::getQuery() const
{
    if (m_queryStart < 0)
        return UnicodeString();
    int32_t end = m_fragmentStart >= 0 ? m_fragmentStart : m_text.length();
    return UnicodeString(m_text, m_queryStart + 1, end - m_queryStart - 1);
}

UnicodeString KvUri::getFragment() const
{
    if (m_fragmentStart < 0)
        return UnicodeString();
    return UnicodeString(m_text, m_fragmentStart + 1);
}

UnicodeString KvUri::getLocalPath() const
{
    // Text without a scheme counts as a local path; a scheme other than file has none.
    if (m_schemeEnd > 0 && !isFile())
        return UnicodeString();
    if (isFile()) {
        UnicodeString host = getAuthority();
        // A file URI that names another host is not a local file; an empty host and "localhost"
        // both mean this machine.
        if (!host.isEmpty() && host.caseCompare(UNICODE_STRING_SIMPLE("localhost"), 0) != 0)
            return UnicodeString();
    }
    return unescape(getPath());
}

UnicodeString KvUri::getExtension() const
{
    UnicodeString path = unescape(getPath());
    int32_t slash = path.lastIndexOf(UChar('/'));
    int32_t dot = path.lastIndexOf(UChar('.'));
    // A dot before the last slash belongs to a folder name, and a final dot has nothing after it:
    // "/a.b/c" and "/a." both give the empty text, "/x.tar.gz" gives "gz".
    if (dot < 0 || dot < slash || dot == path.length() - 1)
        return UnicodeString();
    return UnicodeString(path, dot + 1);
}

UnicodeString KvUri::removeFragment()
{
    if (m_fragmentStart < 0)
        return UnicodeString();
    UnicodeString fragment(m_text, m_fragmentStart + 1);
    // The fragment is the last part, so the other offsets stay valid without another parse(). The
    // returned text is still percent-encoded, and m_source keeps its fragment.
    m_text.truncate(m_fragmentStart);
    m_fragmentStart = -1;
    return fragment;
}

bool KvUri::isSameFile(const KvUri& other) const
{
    UnicodeString a = getLocalPath();
    UnicodeString b = other.getLocalPath();
    // Without two local paths only identical texts match, and two empty URIs do not.
    if (a.isEmpty() || b.isEmpty())
        return !m_text.isEmpty() && m_text == other.m_text;
    std::string pa = toUtf8(a);
    std::string pb = toUtf8(b);
    struct stat sa {};
    struct stat sb {};
    // Device and inode together identify a file, so two names joined by a link compare equal.
    if (stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // At least one of the files cannot be examined, perhaps because it does not exist yet, so the
    // paths are compared by their text.
    return lexicalAbsolute(pa) == lexicalAbsolute(pb);
}

bool KvUri::isSameFile(const UnicodeString& a, const UnicodeString& b)
{
    return KvUri(a).isSameFile(KvUri(b));
}

bool KvUri::isFileExists() const
{
    UnicodeString path = getLocalPath();
    if (path.isEmpty())
        return false;
    struct stat st {};
    // A folder counts as existing too; getIStream() is stricter and takes regular files only.
    return stat(toUtf8(path).c_str(), &st) == 0;
}

UnicodeString KvUri::escapeSharpIfExist() const
{
    const UnicodeString& original = m_source.isEmpty() ? m_text : m_source;
    if (m_fragmentStart < 0)
        return original;
    UnicodeString candidate(m_text);
    candidate.replace(m_fragmentStart, 1, UNICODE_STRING_SIMPLE("%23"));
    KvUri probe(candidate, kUriString);
    if (probe.isFileExists())
        return candidate;
    return original;
}

std::unique_ptr<std::istream> KvUri::getIStream(ContentInfo* info) const
{
    if (isData()) {
        KvDataUri data(m_text);
        if (data.getDataOffset() < 0)
            return nullptr;
        auto stream = std::make_unique<KvMemStream>();
        // The content is decoded completely into memory, and the length reported is that of the
        // decoded bytes.
        std::string bytes = data.decode();
        stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (info) {
            info->mediaType = data.getMediaType();
            info->charset = data.getCharset();
            info->length = static_cast<int64_t>(bytes.size());
            info->location = m_text;
        }
        return stream;
    }
    UnicodeString path = getLocalPath();
    if (path.isEmpty())
        return nullptr;
    std::string p = toUtf8(path);
    struct stat st {};
    // Opening a folder as a stream can succeed on some systems and fail only on reading, so
    // anything but a regular file is refused here.
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    auto in = std::make_unique<std::ifstream>(p, std::ios::binary);
    if (!*in)
        return nullptr;
    if (info) {
        // The file system supplies no media type or charset; clearing them removes what an earlier
        // call may have left in info.
        info->mediaType.remove();
        info->charset.remove();
        info->length = static_cast<int64_t>(st.st_size);
        info->location = m_text;
    }
    return in;
}

KvUri KvUri::getModuleUri(const UnicodeString&, const UnicodeString& folderName)
{
    Dl_info dl {};
    // The address of this very function leads to the library or program file that contains it.
    if (!dladdr(reinterpret_cast<void*>(&KvUri::getModuleUri), &dl) || !dl.dli_fname)
        return KvUri();
    char resolved[PATH_MAX];
    // Follows links to the real file, so that the folder is the one it is installed in; if that
    // fails, the name from the loader is used.
    std::string file = realpath(dl.dli_fname, resolved) ? std::string(resolved) : std::string(dl.dli_fname);
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    // The final slash is needed: resolving drops what follows the last slash of the base, so
    // "/opt/lib" with "res" would give "/opt/res" instead of "/opt/lib/res".
    KvUri folder(UnicodeString::fromUTF8(dir + "/"), kLocalPath);
    return KvUri(folder, folderName, kLocalPath);
}

UnicodeString KvUri::escape(const UnicodeString& text, bool asPath)
{
    UnicodeString out;
    int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        UChar32 c = text.char32At(i);
        int32_t next = text.moveIndex32(i, 1);
        if (c < 0x80) {
            UChar u = static_cast<UChar>(c);
            bool keep;
            if (asPath)
                keep = isUnreserved(u) || u == '/' || u == ':' || u == '@' || (isSubDelim(u));
            else if (u == '%')
                keep = i + 2 < n && isHex(text[i + 1]) && isHex(text[i + 2]);
            else
                keep = isUnreserved(u) || isSubDelim(u) || isGenDelim(u);
            if (keep)
                out.append(u);
            else
                appendEscapedByte(out, static_cast<uint8_t>(u));
        } else if (U_IS_SURROGATE(c)) {
            // A lone surrogate has no UTF-8 form, so the replacement character is written as
            // "%EF%BF%BD".
            appendEscapedCodePoint(out, 0xFFFD);
        } else {
            appendEscapedCodePoint(out, c);
        }
        i = next;
    }
    return out;
}

UnicodeString KvUri::unescape(const UnicodeString& text)
{
    if (text.indexOf(UChar('%')) < 0)
        return text;
    std::string bytes;
    int32_t n = text.length();
    UnicodeString out;
    // Escaped bytes are collected and decoded as a run, since one character may take several:
    // "%C3%A9" is a single letter, but neither byte is valid UTF-8 alone.
    auto flush = [&]() {
        if (!bytes.empty()) {
            out.append(UnicodeString::fromUTF8(bytes));
            bytes.clear();
        }
    };
    for (int32_t i = 0; i < n; ++i) {
        UChar c = text[i];
        // A '%' without two hex digits after it is not an escape and is copied as it is.
        if (c == '%' && i + 2 < n && isHex(text[i + 1]) && isHex(text[i + 2])) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
            continue;
        }
        // The pending bytes must go out before this character to keep the text in order.
        flush();
        out.append(c);
    }
    // Writes the last run when the text ends in an escape.
    flush();
    return out;
}
