// The graphic loader: reads images from files, data URIs, base64 data, streams and instream
// XML, and stands a broken image in for whatever cannot be read.
//
// Only local files ("file:" URIs and plain paths) and "data:" URIs are read; any other
// scheme is refused, nothing is fetched and no program is run to read an image. Formats:
// PNG, JPEG, GIF, BMP, TIFF (multi-page) and SVG. Only headers are read, never pixels.
// Resolutions: PNG pHYs, JPEG JFIF density (else EXIF), BMP pixels per metre, TIFF
// resolution tags; an image without one (GIF always) is measured at the parameters' pixel
// length, that is at the settings' pixels per inch (96 unless the settings say otherwise).
//
// The loaders never throw: a source that is missing, unreadable, truncated, too large or of
// an unknown format gives a broken image (isBrokenImage) whose error list holds one KvError
// saying why. Error codes (messages name the source in {0}, the reason in {1}):
//   11200 "Image cannot be read: ''{0}'' ({1})."       missing or unreadable file, empty source
//   11201 "Unknown image format: ''{0}'' ({1})."       no supported format, or a file named
//                                                     .png that is text
//   11202 "Broken image: ''{0}'' ({1})."               truncated or corrupt header, bad base64
//   11203 "Image too large: ''{0}'' ({1})."            beyond the limits of common/KvLimits.h
//   11204 "Unsupported image source: ''{0}''."         a scheme other than file: and data:
// An image that loads may carry errors of its own (the image is still usable):
//   11205 "Invalid image size: ''{0}'' ({1})."         an SVG width, height or viewBox that is
//                                                     not one; the image sizes itself without it
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "common/KvObject.h"
#include "common/KvUri.h"
#include "graphic/DRGraphicImage.h"
#include "graphic/DROParameters.h"

class KvNode;

namespace DroFont {
class DRFontManager;
}

namespace DroGraphic {

class DRImageInput;
struct DRXmlImageRoot;

class DRGraphicLoader : public KvRCObject {
    KV_DECLARE_TYPE(DRGraphicLoader, KvRCObject, 0x5b0e7a30u)

public:
    enum ErrorCode : int32_t {
        kErrorCannotRead = 11200,
        kErrorUnknownFormat = 11201,
        kErrorBroken = 11202,
        kErrorTooLarge = 11203,
        kErrorUnsupportedSource = 11204,
        kErrorInvalidSize = 11205,
    };

    // Option bits. The settings pass 24: bit 8 keeps images loaded from files for reuse
    // (abandonImage and clear drop them); bit 16 and the others are accepted and change
    // nothing in this loader.
    enum Option : uint32_t {
        kOptionCache = 8,
    };

    // The font manager is the settings' (held counted). No format read here needs fonts to
    // be measured; the loader keeps it for the settings, which hand over every new one.
    explicit DRGraphicLoader(DroFont::DRFontManager* fontManager = nullptr, uint32_t options = 24);
    ~DRGraphicLoader() override;
    DRGraphicLoader(const DRGraphicLoader&) = delete;
    DRGraphicLoader& operator=(const DRGraphicLoader&) = delete;

    void setFontManager(DroFont::DRFontManager* fontManager) noexcept;
    DroFont::DRFontManager* getFontManager() const noexcept { return m_fontManager.get(); }
    uint32_t getOptions() const noexcept { return m_options; }

    // path: a local path as written (a "#page=N" after it picks a page of a multi-page file
    // when no file has the whole text as its name), a "file:" URI, or a "data:" URI.
    KvPtr<DRGraphicImage> loadFromFile(const UnicodeString& path, const DROParameters& parameters);
    // Base64 data (white space ignored); mediaType may be empty (the data says what it is).
    // pages.first is the page to show (0: the first).
    KvPtr<DRGraphicImage> loadFromBase64(const char16_t* data, int32_t length,
                                         const UnicodeString& mediaType,
                                         const DROParameters& parameters, const KvUri& baseUri,
                                         std::pair<int32_t, int32_t> pages = {0, 0});
    // The stream's bytes from its current position to its end.
    KvPtr<DRGraphicImage> loadFromTempStream(std::istream& stream, const DROParameters& parameters,
                                             const UnicodeString& mediaType);
    // An instream object: the root element of an SVG document.
    KvPtr<DRGraphicImage> loadFromNode(const KvNode* node, const KvUri& baseUri,
                                       const DROParameters& parameters);
    // Bytes in memory, as the other loaders end up with; name stands for the source in errors.
    KvPtr<DRGraphicImage> loadFromMemory(const void* data, size_t size, const UnicodeString& name,
                                         const DROParameters& parameters, int32_t page = 0);

    // A new broken image at the parameters' resolution, without errors.
    KvPtr<DRGraphicImage> getBrokenImage(const DROParameters& parameters) const;
    bool isBrokenImage(const DRGraphicImage* image) const noexcept;

    // Forgets the images kept for reuse: all of them, or with all false only those that
    // nobody else holds any more.
    void clear(bool all = true);
    // Drops the kept images that nobody else holds (pages were freed).
    void abandonImage() { clear(false); }
    // Images kept for reuse.
    size_t getCachedImageCount() const;

private:
    KvPtr<DRGraphicImage> loadInput(DRImageInput& input, const UnicodeString& name,
                                    const DROParameters& parameters, int32_t page) const;
    KvPtr<DRGraphicImage> makeXmlImage(const DRXmlImageRoot& root, const UnicodeString& name,
                                       const DROParameters& parameters) const;
    KvPtr<DRGraphicImage> broken(const DROParameters& parameters, int32_t code,
                                 const UnicodeString& name, const std::string& reason) const;
    KvPtr<DRGraphicImage> loadLocalFile(const UnicodeString& path, const UnicodeString& name,
                                        const DROParameters& parameters, int32_t page);

    struct CacheEntry {
        KvPtr<DRGraphicImage> image;
        uint64_t size = 0;
        int64_t mtime = 0;
    };

    KvPtr<DroFont::DRFontManager> m_fontManager;
    uint32_t m_options;
    mutable std::mutex m_mutex;
    std::map<std::string, CacheEntry> m_cache;
};

} // namespace DroGraphic
