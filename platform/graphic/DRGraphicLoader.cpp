/*
 * Turns an image source into a measured image object by working out what kind of source it is,
 * getting at its bytes and reading the header. loadFromFile sorts its text by URI scheme and hands
 * on to loadFromBase64, loadFromMemory or loadLocalFile; sources made of bytes all meet in
 * loadInput, which picks a reader from the first bytes. XML roots, whether parsed there or passed
 * to loadFromNode, end in makeXmlImage. Failures leave through broken(), so callers test the
 * result with isBrokenImage. The one state shared between loads is the cache of local files;
 * m_mutex guards it and is not held while a file is parsed.
 */
#include "graphic/DRGraphicLoader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "common/KvDataUri.h"
#include "common/KvElement.h"
#include "common/KvLimits.h"
#include "common/KvMessage.h"
#include "font/DRFontManager.h"
#include "graphic/DRImageInput.h"
#include "graphic/DRImageReaders.h"

namespace DroGraphic {

namespace {

const UnicodeString kSource = UNICODE_STRING_SIMPLE("DroGraphic::DRGraphicLoader");

std::string toUtf8(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Codes without a case of their own, kErrorBroken among them, get the last pattern. The pattern
// for kErrorUnsupportedSource has no {1}, so a reason passed with that code does not show.
const char* messagePattern(int32_t code)
{
    switch (code) {
    case DRGraphicLoader::kErrorCannotRead: return "Image cannot be read: ''{0}'' ({1}).";
    case DRGraphicLoader::kErrorUnknownFormat: return "Unknown image format: ''{0}'' ({1}).";
    case DRGraphicLoader::kErrorTooLarge: return "Image too large: ''{0}'' ({1}).";
    case DRGraphicLoader::kErrorUnsupportedSource: return "Unsupported image source: ''{0}''.";
    case DRGraphicLoader::kErrorInvalidSize: return "Invalid image size: ''{0}'' ({1}).";
    default: break;
    }
    return "Broken image: ''{0}'' ({1}).";
}

// A name for a source in messages: data URIs can be megabytes long.
UnicodeString shortName(const UnicodeString& text)
{
    return KvMessage::excerpt(text);
}

UnicodeString dataName(const UnicodeString& mediaType)
{
    UnicodeString name = UNICODE_STRING_SIMPLE("data:");
    return name.append(mediaType);
}

// The length of a URI scheme at the start of text (letters, digits, '+', '-', '.' after a
// letter, then ':'), 0 when there is none. One letter is a drive name, not a scheme.
int32_t schemeLength(const UnicodeString& text)
{
    int32_t i = 0;
    auto isAlpha = [](char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.isEmpty() || !isAlpha(text.charAt(0)))
        return 0;
    while (i < text.length()) {
        char16_t c = text.charAt(i);
        // "data:x" stops here with i = 4 and gives 4; "C:\x" stops with i = 1 and gives 0, so it
        // stays a path.
        if (c == ':')
            return i >= 2 ? i : 0;
        // A slash ends the scan, so a colon further along, as in "img/a:b.png", does not make a
        // scheme.
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return 0;
        ++i;
    }
    return 0;
}

// The page of a fragment in the form of PDF open parameters ("page=3", "page=3&zoom=50");
// 0 when it names none.
int32_t pageFromFragment(const UnicodeString& fragment)
{
    std::string text = toUtf8(KvUri::unescape(fragment));
    size_t start = 0;
    // The test is <= so that the last item is still looked at when it is empty; after it, start is
    // size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        if (item.rfind("page=", 0) == 0) {
            int64_t page = 0;
            size_t i = 5;
            // The clamp is applied at each digit, so the number cannot overflow however many
            // digits follow.
            for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
                page = std::min<int64_t>(page * 10 + (item[i] - '0'), kMaxImagePages);
            // The first "page=" item decides, and trailing characters void it: "page=3x" gives 0
            // even if a good "page=4" comes later.
            return i == item.size() ? static_cast<int32_t>(page) : 0;
        }
        start = end + 1;
    }
    return 0;
}

// True for whatever stat can reach, folders included; whether it is a regular file is checked
// later by DRFileInput::open.
bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Gives -1 for characters outside both alphabets. '=' is among them, so decodeBase64 has to deal
// with padding before it calls this.
int8_t base64Value(char16_t c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<int8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<int8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0' + 52);
    if (c == '+' || c == '-') return 62; // '-' and '_': the URL-safe alphabet
    if (c == '/' || c == '_') return 63;
    return -1;
}

// %20, %09, %0A, %0C or %0D: a URI escapes the line breaks of wrapped base64 so.
bool isEscapedWhiteSpace(char16_t high, char16_t low)
{
    if (high == '2')
        return low == '0';
    if (high != '0')
        return false;
    // Hex digits may come in either case, so "%0a" has to match like "%0A".
    low = low >= 'a' && low <= 'z' ? char16_t(low - 'a' + 'A') : low;
    return low == '9' || low == 'A' || low == 'C' || low == 'D';
}

// Base64 (RFC 4648), white space and percent-encoded white space skipped, padding optional.
// False on any other character or data after the padding.
bool decodeBase64(const char16_t* data, int32_t length, std::string& out)
{
    out.clear();
    // Four characters make three bytes; the extra 3 covers a last group that is not full.
    out.reserve(static_cast<size_t>(length) / 4 * 3 + 3);
    uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (int32_t i = 0; i < length; ++i) {
        char16_t c = data[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f')
            continue;
        // Other escapes fall through to base64Value, which refuses the '%', so an escaped "%2B"
        // fails the whole decode.
        if (c == '%' && i + 2 < length && isEscapedWhiteSpace(data[i + 1], data[i + 2])) {
            i += 2;
            continue;
        }
        // The number of '=' is not checked: "QQ", "QQ=" and "QQ==" all give the single byte 'A'.
        // Only data after the first '=' is refused.
        if (c == '=') {
            padded = true;
            continue;
        }
        int8_t v = base64Value(c);
        if (v < 0 || padded)
            return false;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            // The casts keep the low 8 bits of each shift, which cuts the 24 collected bits into
            // three bytes, highest first.
            out.push_back(static_cast<char>(bits >> 16));
            out.push_back(static_cast<char>(bits >> 8));
            out.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // A single left-over character carries 6 bits, too few for a byte, so the data must have been
    // cut.
    if (count == 1)
        return false;
    if (count == 2) {
        // Two characters hold 12 bits: one byte and 4 spare bits that are dropped. For "QQ" the
        // bits are 16 * 64 + 16 = 1040, and 1040 >> 4 is 65, 'A'.
        out.push_back(static_cast<char>(bits >> 4));
    } else if (count == 3) {
        // Three characters hold 18 bits: two bytes and 2 spare bits. "QUI" collects 66824, which
        // gives 65 and 66, "AB".
        out.push_back(static_cast<char>(bits >> 10));
        out.push_back(static_cast<char>(bits >> 2));
    }
    return true;
}

} // namespace

DRGraphicLoader::DRGraphicLoader(DroFont::DRFontManager* fontManager, uint32_t options)
    : m_fontManager(fontManager), m_options(options)
{
}

DRGraphicLoader::~DRGraphicLoader() = default;

void DRGraphicLoader::setFontManager(DroFont::DRFontManager* fontManager) noexcept
{
    m_fontManager.reset(fontManager);
}

KvPtr<DRGraphicImage> DRGraphicLoader::getBrokenImage(const DROParameters& parameters) const
{
    return KvPtr<DRGraphicImage>(
        new DRBrokenImage(parameters.getPixelsPerInchX(), parameters.getPixelsPerInchY()));
}

bool DRGraphicLoader::isBrokenImage(const DRGraphicImage* image) const noexcept
{
    // The type decides, not the error list: an SVG image that carries kErrorInvalidSize is still
    // not broken.
    return kvCast<DRBrokenImage>(image) != nullptr;
}

KvPtr<DRGraphicImage> DRGraphicLoader::broken(const DROParameters& parameters, int32_t code,
                                              const UnicodeString& name, const std::string& reason) const
{
    // A fresh image for each failure, because the error and the URI added below belong to this one
    // source.
    KvPtr<DRGraphicImage> image = getBrokenImage(parameters);
    KvMessage message(UnicodeString::fromUTF8(messagePattern(code)), shortName(name),
                      UnicodeString::fromUTF8(reason));
    image->addError(KvError(code, message, kSource, parameters.getSourceLineNumber(),
                            parameters.getSourceColumnNumber()));
    image->setUri(shortName(name));
    return image;
}

KvPtr<DRGraphicImage> DRGraphicLoader::loadInput(DRImageInput& input, const UnicodeString& name,
                                                 const DROParameters& parameters, int32_t page) const
{
    // 64 bytes are enough for each signature tested; the longest reach is EMF, whose mark ends at
    // byte 44.
    uint8_t head[64] = {};
    input.seek(0);
    size_t got = input.read(head, sizeof head);
    // Detection has moved the position, so go back for the reader to start at the first byte.
    input.seek(0);
    // A read that fails at once also returns 0 and is reported the same way as an empty file.
    if (got == 0)
        return broken(parameters, kErrorBroken, name, "empty file");
    DRGraphicType kind = detectImageFormat(head, got);

    DRImageInfo info;
    DRReadResult result;
    switch (kind) {
    case DRGRAPHIC_PNG: result = readPngInfo(input, info); break;
    case DRGRAPHIC_JPEG: result = readJpegInfo(input, info); break;
    case DRGRAPHIC_GIF: result = readGifInfo(input, info); break;
    case DRGRAPHIC_BMP: result = readBmpInfo(input, info); break;
    // Pages count from 1 here, while callers pass 0 for "none named", so 0 becomes 1. The other
    // raster readers take no page, and a requested one has no effect on them.
    case DRGRAPHIC_MULTIPAGE: result = readTiffInfo(input, std::max(page, 1), info); break;
    // Detection only saw that the data starts like XML. The root element has to be read before it
    // is known whether this is SVG at all, and makeXmlImage decides that.
    case DRGRAPHIC_SVG: {
        DRXmlImageRoot root;
        DRReadResult xml = readXmlImageRoot(input, root);
        if (!xml.ok())
            return broken(parameters, xml.status == DRReadResult::TOO_LARGE ? kErrorTooLarge : kErrorBroken,
                          name, xml.detail);
        return makeXmlImage(root, name, parameters);
    }
    default:
        return broken(parameters, kErrorUnknownFormat, name, describeUnsupportedFormat(head, got));
    }
    // TOO_LARGE is tested before the general failure because !ok() would otherwise report it as a
    // broken image.
    if (result.status == DRReadResult::TOO_LARGE)
        return broken(parameters, kErrorTooLarge, name, result.detail);
    if (!result.ok())
        return broken(parameters, kErrorBroken, name, result.detail);

    KvPtr<DRGraphicImage> image(new DRRasterImage(info.kind, info.width, info.height, info.dpiX,
                                                  info.dpiY, parameters.getPixelsPerInchX(),
                                                  parameters.getPixelsPerInchY(), info.pageCount,
                                                  info.page));
    image->setUri(name);
    return image;
}

KvPtr<DRGraphicImage> DRGraphicLoader::makeXmlImage(const DRXmlImageRoot& root, const UnicodeString& name,
                                                    const DROParameters& parameters) const
{
    DRGraphicType kind = root.getKind();
    // MathML gets a reason of its own; other foreign roots are reported by their element name,
    // which helps when an HTML page was saved under an image name.
    if (kind == DRGRAPHIC_MATHML)
        return broken(parameters, kErrorUnknownFormat, name, "MathML is not supported");
    if (kind != DRGRAPHIC_SVG) {
        std::string element = toUtf8(root.localName.toString());
        return broken(parameters, kErrorUnknownFormat, name, "XML document element '" + element + "'");
    }
    DRSvgLength width = root.hasWidth ? DRSvgLength::parse(root.width) : DRSvgLength();
    DRSvgLength height = root.hasHeight ? DRSvgLength::parse(root.height) : DRSvgLength();
    double viewBoxWidth = 0.0;
    double viewBoxHeight = 0.0;
    // False both for a missing viewBox and for one that does not parse; root.hasViewBox tells the
    // two apart further down.
    bool hasViewBox = root.hasViewBox && parseViewBox(root.viewBox, viewBoxWidth, viewBoxHeight);
    KvPtr<DRGraphicImage> image(new DRSvgImage(width, height, hasViewBox, viewBoxWidth, viewBoxHeight,
                                               parameters.getPixelWidth(), parameters.getPixelHeight()));
    image->setUri(name);
    // A size the root gives in a form SVG does not have is reported; the image then sizes
    // itself as if the attribute were absent, which is also what "auto" asks for.
    auto report = [&](const char* attribute, const UnicodeString& text) {
        // trim() changes the string it is called on, so it works on a copy and the message can
        // still quote the text as written.
        if (UnicodeString(text).trim() == UNICODE_STRING_SIMPLE("auto"))
            return;
        std::string reason = std::string(attribute) + "=\"" + toUtf8(shortName(text)) + "\" is ignored";
        KvMessage message(UnicodeString::fromUTF8(messagePattern(kErrorInvalidSize)), shortName(name),
                          UnicodeString::fromUTF8(reason));
        image->addError(KvError(kErrorInvalidSize, message, kSource, parameters.getSourceLineNumber(),
                                parameters.getSourceColumnNumber()));
    };
    // An attribute that is present but not "given" after parsing is one the parser did not accept.
    // A missing attribute is normal and is not reported.
    if (root.hasWidth && !width.given)
        report("width", root.width);
    if (root.hasHeight && !height.given)
        report("height", root.height);
    if (root.hasViewBox && !hasViewBox)
        report("viewBox", root.viewBox);
    return image;
}

KvPtr<DRGraphicImage> DRGraphicLoader::loadLocalFile(const UnicodeString& path, const UnicodeString& name,
                                                     const DROParameters& parameters, int32_t page)
{
    std::string file = toUtf8(path);
    DRFileInput input;
    std::string error;
    if (file.empty())
        return broken(parameters, kErrorCannotRead, name, "no file name");
    // The file is opened before the cache is asked, since its size and time are needed to check an
    // entry. A file that has since been deleted therefore gives a broken image even if a good one
    // is still kept.
    if (!input.open(file, error))
        return broken(parameters, kErrorCannotRead, name, error);

    bool caching = (m_options & kOptionCache) != 0;
    std::string key;
    if (caching) {
        // Page and resolution are part of the key because the image is built from them: the same
        // TIFF asked for pages 1 and 2 needs two entries.
        key = file + '\n' + std::to_string(page) + '\n' + std::to_string(parameters.getPixelsPerInchX()) +
              ' ' + std::to_string(parameters.getPixelsPerInchY());
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_cache.find(key);
        if (it != m_cache.end()) {
            // Size and modification time must both match those of the file just opened; a change
            // in either means that the kept image may describe older contents.
            if (it->second.size == input.size() && it->second.mtime == input.modificationTime())
                return it->second.image;
            // This drops the cache's reference only; documents that hold the old image keep it.
            m_cache.erase(it);
        }
    }

    // The lock is released by now, so a slow file does not hold up other threads. Two threads may
    // load the same file at once; each gets a usable image and the later store replaces the
    // earlier one.
    KvPtr<DRGraphicImage> image = loadInput(input, name, parameters, page);
    // Broken images are not kept, so a file that is repaired or turns up later is tried again on
    // the next call.
    if (!caching || isBrokenImage(image))
        return image;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Room is made only when the cache is full, by dropping the images that nobody but the cache
    // holds.
    if (m_cache.size() >= static_cast<size_t>(kMaxCachedImages)) {
        for (auto it = m_cache.begin(); it != m_cache.end();)
            it = it->second.image->getRefCount() == 1 ? m_cache.erase(it) : std::next(it);
    }
    // If all kept images are still in use, the new one is returned without being kept, so the
    // cache does not grow past its limit.
    if (m_cache.size() < static_cast<size_t>(kMaxCachedImages))
        m_cache[key] = CacheEntry{image, input.size(), input.modificationTime()};
    return image;
}

KvPtr<DRGraphicImage> DRGraphicLoader::loadFromFile(const UnicodeString& path, const DROParameters& parameters)
{
    if (path.isEmpty())
        return broken(parameters, kErrorCannotRead, path, "no file name");

    // Without a scheme the length is 0 and schemeName is empty, so neither comparison below
    // matches and the text is treated as a path.
    int32_t scheme = schemeLength(path);
    UnicodeString schemeName = UnicodeString(path, 0, scheme).toLower();
    if (schemeName == UNICODE_STRING_SIMPLE("data")) {
        KvDataUri data(path);
        if (data.getDataOffset() < 0)
            return broken(parameters, kErrorBroken, path, "not a data URI");
        // The length is checked before anything is decoded, so an oversized URI costs no decode
        // buffer.
        if (data.getDataLength() > kMaxImageSourceBytes)
            return broken(parameters, kErrorTooLarge, dataName(data.getMediaType()),
                          std::to_string(data.getDataLength()) + " characters");
        // The base64 text is read in place from path's buffer, which outlives the call. The buffer
        // is passed with a length because it need not end in a zero.
        if (data.isBase64())
            return loadFromBase64(path.getBuffer() + data.getDataOffset(), data.getDataLength(),
                                  data.getMediaType(), parameters, KvUri(), {data.getPageNumber(), 0});
        std::string bytes = data.decode();
        return loadFromMemory(bytes.data(), bytes.size(), dataName(data.getMediaType()), parameters,
                          data.getPageNumber());
    }
    if (schemeName == UNICODE_STRING_SIMPLE("file")) {
        KvUri uri(path, KvUri::kUriString);
        UnicodeString local = uri.getLocalPath();
        if (local.isEmpty())
            return broken(parameters, kErrorUnsupportedSource, path, std::string());
        return loadLocalFile(local, path, parameters, pageFromFragment(uri.getFragment()));
    }
    if (scheme > 0)
        return broken(parameters, kErrorUnsupportedSource, path, std::string());

    // A plain path: the whole text names the file unless no such file exists and a fragment
    // follows a '#'.
    int32_t sharp = path.lastIndexOf(u'#');
    // "scan.tif#page=3" opens page 3 of scan.tif unless a file has that whole name. The last '#'
    // is the one that splits, so "a#b.tif#page=2" still finds "a#b.tif".
    if (sharp >= 0 && !fileExists(toUtf8(path))) {
        UnicodeString file(path, 0, sharp);
        return loadLocalFile(file, path, parameters, pageFromFragment(UnicodeString(path, sharp + 1)));
    }
    return loadLocalFile(path, path, parameters, 0);
}

KvPtr<DRGraphicImage> DRGraphicLoader::loadFromBase64(const char16_t* data, int32_t length,
                                                      const UnicodeString& mediaType,
                                                      const DROParameters& parameters, const KvUri& baseUri,
                                                      std::pair<int32_t, int32_t> pages)
{
    UnicodeString name = dataName(mediaType);
    if (!data || length <= 0)
        return broken(parameters, kErrorCannotRead, name, "no data");
    // This estimates the decoded size: 1000 characters count as 750 bytes. White space is counted
    // too, so heavily wrapped data reaches the limit a little sooner.
    if (static_cast<int64_t>(length) / 4 * 3 > kMaxImageSourceBytes)
        return broken(parameters, kErrorTooLarge, name, std::to_string(length) + " characters");
    std::string bytes;
    if (!decodeBase64(data, length, bytes))
        return broken(parameters, kErrorBroken, name, "invalid base64 data");
    KvPtr<DRGraphicImage> image = loadFromMemory(bytes.data(), bytes.size(), name, parameters, pages.first);
    // loadInput has set the "data:" name as the URI; a good image gets the base URI instead, while
    // a broken one keeps the name its message uses.
    if (!isBrokenImage(image))
        image->setUri(baseUri.toString());
    return image;
}

KvPtr<DRGraphicImage> DRGraphicLoader::loadFromTempStream(std::istream& stream, const DROParameters& parameters,
                                                          const UnicodeString& mediaType)
{
    UnicodeString name = dataName(mediaType);
    std::string bytes;
    char buffer[8192];
    while (stream.good()) {
        stream.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the stream's fail bit, yet gcount() still
        // tells how many bytes arrived. They are appended, and good() then ends the loop.
        std::streamsize n = stream.gcount();
        if (n <= 0)
            break;
        // Tested before appending, so bytes does not grow past the limit even if the stream has no
        // end.
        if (static_cast<int64_t>(bytes.size()) + n > kMaxImageSourceBytes)
            return broken(parameters, kErrorTooLarge, name, "more than " + std::to_string(kMaxImageSourceBytes) + " bytes");
        bytes.append(buffer, static_cast<size_t>(n));
    }
    KvPtr<DRGraphicImage> image = loadFromMemory(bytes.data(), bytes.size(), name, parameters, 0);
    if (!isBrokenImage(image))
        image->setUri(UnicodeString());
    return image;
}

KvPtr<DRGraphicImage> DRGraphicLoader::loadFromNode(const KvNode* node, const KvUri& baseUri,
                                                    const DROParameters& parameters)
{
    UnicodeString name = baseUri.toString();
    // The node is already parsed, so there are no bytes to detect a format from; makeXmlImage
    // checks the root element instead.
    const KvElement* element = kvCast<KvElement>(node);
    if (!element)
        return broken(parameters, kErrorCannotRead, name, "no instream object");
    DRXmlImageRoot root;
    readXmlImageRoot(*element, root);
    return makeXmlImage(root, name, parameters);
}

KvPtr<DRGraphicImage> DRGraphicLoader::loadFromMemory(const void* data, size_t size, const UnicodeString& name,
                                                      const DROParameters& parameters, int32_t page)
{
    // The input points at the caller's bytes without copying them. They need to last only for this
    // call, because loadInput has finished with the input when it returns.
    DRMemoryInput input(data, size);
    return loadInput(input, name, parameters, page);
}

void DRGraphicLoader::clear(bool all)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (all) {
        m_cache.clear();
        return;
    }
    // A count of 1 means that the cache is the last holder. New references to such an image can
    // only come from the cache, and the lock keeps that from happening between the test and the
    // erase.
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = it->second.image->getRefCount() == 1 ? m_cache.erase(it) : std::next(it);
}

size_t DRGraphicLoader::getCachedImageCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cache.size();
}

} // namespace DroGraphic
