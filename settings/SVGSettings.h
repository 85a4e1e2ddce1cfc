// The options of the SVG output, stored for the host's SVG writer.
#pragma once

#include <cstdint>

#include "common/KvObject.h"
#include "common/KvValue.h"

class KvXmlParser;
class KvXmlSerializer;

namespace DroEngine {

class DRSettings;

// The values index the word table used by save, so they must stay contiguous from 0 and in the
// table's order.
enum SVGVERSION : int32_t { SVG11 = 0, SVGBASIC = 1, SVGTINY = 2 };
// A new value needs a word at the same index in kImageProcessingWords, a higher loop bound in
// loadAttribute and a wider range check in save.
enum IMAGEPROCTYPE : int32_t { IMAGEPROC_EMBED_ALL = 0, IMAGEPROC_COPY_ALL = 1, IMAGEPROC_LINK = 2, IMAGEPROC_COPY = 3 };
// The values are also the indexes of kImageConversionWords, so "png" at index 2 loads as
// IMAGECONVERSION_PNG. The last value is the upper bound in setImageConversion and must be moved
// when one is added.
enum IMAGECONVERSION : int32_t {
    IMAGECONVERSION_AUTO = 0,
    IMAGECONVERSION_JPEG = 1,
    IMAGECONVERSION_PNG = 2,
    IMAGECONVERSION_JPEG_ALL = 3,
};
// Counts from 1, unlike the enums above, and has no word table: the file holds the number itself.
enum DownsamplingMethod : int32_t { DOWNSAMPLING_METHOD_1 = 1, DOWNSAMPLING_METHOD_2 = 2, DOWNSAMPLING_METHOD_3 = 3 };

// A set of option values with little logic of its own. Ranged numbers are corrected when they are
// set, so their getters return them as stored; an empty copy path or format is kept empty and
// replaced only when it is read.
class SVGSettings : public KvRCObject {
    KV_DECLARE_TYPE(SVGSettings, KvRCObject, 0x1b32cf1cu)

public:
    explicit SVGSettings(const DRSettings* settings = nullptr);
    // Copies the current values of the other object and does not run init, so a copy does not go
    // back to the defaults.
    SVGSettings(const SVGSettings& other) = default;
    SVGSettings& operator=(const SVGSettings&) = delete;

    // Sets every option field and may be called again at any time. Call it before load when an
    // object is reused and options absent from the file should have their defaults.
    void init();

    // The svg-settings section of the option setting file: load with the parser on the
    // section's start tag (it reads up to its end tag), save writes the section.
    void load(KvXmlParser* parser);
    void save(KvXmlSerializer* serializer) const;

    SVGVERSION getSVGVersion() const { return m_svgVersion; }
    // Stores the value unchecked; save omits a version outside the enum's range.
    void setSVGVersion(SVGVERSION v) { m_svgVersion = v; }
    bool isGzipCompression() const { return m_gzipCompression; }
    void setGzipCompression(bool b) { m_gzipCompression = b; }
    IMAGEPROCTYPE getImageProcessingType() const { return m_imageProcessingType; }
    // Unchecked as well, with the same effect in save.
    void setImageProcessingType(IMAGEPROCTYPE t) { m_imageProcessingType = t; }
    // "./" when no folder is set.
    UnicodeString getImageCopyPath() const { return m_imageCopyPath.isEmpty() ? UnicodeString(u"./") : m_imageCopyPath; }
    void setImageCopyPath(const UnicodeString& s) { m_imageCopyPath = s; }
    bool isSingleFile() const { return m_singleFile; }
    void setSingleFile(bool b) { m_singleFile = b; }
    bool isEmbedAllFonts() const { return m_embedAllFonts; }
    void setEmbedAllFonts(bool b) { m_embedAllFonts = b; }
    // Font family names separated by commas.
    UnicodeString getEmbedFonts() const { return m_embedFonts; }
    void setEmbedFonts(const UnicodeString& s) { m_embedFonts = s; }
    bool isErrorOnEmbedFault() const { return m_errorOnEmbedFault; }
    void setErrorOnEmbedFault(bool b) { m_errorOnEmbedFault = b; }
    IMAGECONVERSION getImageConversion() const { return m_imageConversion; }
    // A value outside the enum is ignored and the previous one stays. save relies on this, as it
    // indexes its word table without a check of its own.
    void setImageConversion(IMAGECONVERSION v)
    {
        if (v >= IMAGECONVERSION_AUTO && v <= IMAGECONVERSION_JPEG_ALL)
            m_imageConversion = v;
    }
    int32_t getJPEGQuality() const { return m_jpegQuality; }
    // Clamps to 1 to 100: 0 becomes 1, 150 becomes 100 and 80 stays.
    void setJPEGQuality(int32_t n) { m_jpegQuality = n < 1 ? 1 : (n > 100 ? 100 : n); }
    int32_t getRasterizeResolution() const { return m_rasterizeResolution; }
    // Clamps to 70 to 500: 50 becomes 70 and 600 becomes 500. The default of 108 from init lies
    // inside the range.
    void setRasterizeResolution(int32_t n) { m_rasterizeResolution = n < 70 ? 70 : (n > 500 ? 500 : n); }
    // "1" when no format is set.
    UnicodeString getFormat() const { return m_format.isEmpty() ? UnicodeString(u"1") : m_format; }
    void setFormat(const UnicodeString& s) { m_format = s; }
    bool isImageRename() const { return m_imageRename; }
    void setImageRename(bool b) { m_imageRename = b; }
    const UnicodeString& getImagePrefix() const { return m_imagePrefix; }
    void setImagePrefix(const UnicodeString& s) { m_imagePrefix = s; }
    bool isSinglePageNumber() const { return m_singlePageNumber; }
    void setSinglePageNumber(bool b) { m_singlePageNumber = b; }
    const KvValue& getSingleFileMaxHeight() const { return m_singleFileMaxHeight; }
    // Kept as a KvValue, not a number; load stores the parsed attribute here as it is.
    void setSingleFileMaxHeight(const KvValue& v) { m_singleFileMaxHeight = v; }
    int32_t getSingleFileMaxPages() const { return m_singleFileMaxPages; }
    // Stored without a range check, so a negative count is returned as it was given.
    void setSingleFileMaxPages(int32_t n) { m_singleFileMaxPages = n; }
    const UnicodeString& getEncoding() const { return m_encoding; }
    void setEncoding(const UnicodeString& s) { m_encoding = s; }
    bool getDmX() const { return m_dmX; }
    // Absent parameters are the bogus string, not the empty one.
    const UnicodeString& getDmxParams() const { return m_dmxParams; }
    // Sets the flag and its parameters together, so that they cannot get out of step. Pass a bogus
    // string when there are no parameters.
    void setDmX(bool b, const UnicodeString& params)
    {
        m_dmX = b;
        m_dmxParams = params;
    }
    int32_t getImageDownsamplingDPI() const { return m_imageDownsamplingDPI; }
    // Negative numbers become 0, which is also the default.
    void setImageDownsamplingDPI(int32_t n) { m_imageDownsamplingDPI = n < 0 ? 0 : n; }
    int32_t getImageDownsamplingMaxPixel() const { return m_imageDownsamplingMaxPixel; }
    void setImageDownsamplingMaxPixel(int32_t n) { m_imageDownsamplingMaxPixel = n < 0 ? 0 : n; }
    DownsamplingMethod getImageDownsamplingMethod() const { return m_imageDownsamplingMethod; }
    // Takes a plain integer because load passes on the number from the file. Anything outside 1 to
    // 3 selects method 1, so 4 gives DOWNSAMPLING_METHOD_1 whatever was set before.
    void setImageDownsamplingMethod(int32_t n)
    {
        m_imageDownsamplingMethod = (n >= 1 && n <= 3) ? DownsamplingMethod(n) : DOWNSAMPLING_METHOD_1;
    }

private:
    // Called by load once for each attribute without a namespace; a name it does not know is
    // ignored.
    void loadAttribute(KvName name, const UnicodeString& text);

    SVGVERSION m_svgVersion = SVG11;
    bool m_gzipCompression = false;
    IMAGEPROCTYPE m_imageProcessingType = IMAGEPROC_EMBED_ALL;
    UnicodeString m_imageCopyPath;
    bool m_singleFile = false;
    bool m_embedAllFonts = false;
    UnicodeString m_embedFonts;
    // This and the two zeros below are not the working defaults: the constructor runs init, which
    // sets true, 80 and 108. Change a default there.
    bool m_errorOnEmbedFault = false;
    IMAGECONVERSION m_imageConversion = IMAGECONVERSION_AUTO;
    int32_t m_jpegQuality = 0;
    int32_t m_rasterizeResolution = 0;
    UnicodeString m_format;
    bool m_imageRename = false;
    UnicodeString m_imagePrefix;
    bool m_singlePageNumber = false;
    KvValue m_singleFileMaxHeight;
    int32_t m_singleFileMaxPages = 0;
    UnicodeString m_encoding;
    bool m_dmX = false;
    // Starts empty, but init makes it bogus, which is how a caller can tell absent parameters from
    // empty ones.
    UnicodeString m_dmxParams;
    int32_t m_imageDownsamplingDPI = 0;
    int32_t m_imageDownsamplingMaxPixel = 0;
    DownsamplingMethod m_imageDownsamplingMethod = DOWNSAMPLING_METHOD_1;
};

} // namespace DroEngine
