// The options of the PDF output. The engine stores them for the host's PDF writer and
// reads only the EPS options itself, to set up the graphic loader.
#pragma once

#include <cstdint>
#include <utility>

#include "common/KvObject.h"
#include "common/KvValue.h"
#include "graphic/DROParameters.h"

// The header uses the parser, the serializer and DRSettings only through pointers, so forward
// declarations are enough and including it does not pull in their headers.
class KvXmlParser;
class KvXmlSerializer;

namespace DroEngine {

class DRSettings;

// The fixed underlying type lets any int32_t be cast to this enum, so a value outside the list can
// reach a setter. setEmbedAllFonts tests against the first and last enumerator; a value added
// after BASE14 is refused until that test is widened.
enum EMBEDALLFONT : int32_t { EMBEDALLFONT_FALSE = 0, EMBEDALLFONT_TRUE = 1, EMBEDALLFONT_BASE14 = 2 };
// Contiguous from 0 to 3, which the range test in setEncryptLevel relies on.
enum ENCRYPTLEVEL : int32_t { ENCRYPT_40RC4 = 0, ENCRYPT_128RC4 = 1, ENCRYPT_128AES = 2, ENCRYPT_256AES = 3 };
// HIGH doubles as the answer for versions without permission flags, where printing cannot be
// restricted.
enum PRINTALLOW : int32_t { PRINTALLOW_NONE = 0, PRINTALLOW_LOW = 1, PRINTALLOW_HIGH = 2 };
// Shared by colour and greyscale images. compression() compares with AUTO and JPEG2000 as the two
// ends, so the values have to stay without gaps and a new last value needs that test changed.
enum IMAGECOMPRESSION : int32_t {
    IMAGECOMPRESSION_AUTO = 0,
    IMAGECOMPRESSION_JPEG = 1,
    IMAGECOMPRESSION_ZLIB = 2,
    IMAGECOMPRESSION_JPEG2000 = 3,
};
// Shared by the colour, greyscale and monochrome options, which all pass through downSampling().
// That test takes NONE and SUBSAMPLING as the ends of the range.
enum IMAGEDOWNSAMPLING : int32_t {
    IMAGEDOWNSAMPLING_NONE = 0,
    IMAGEDOWNSAMPLING_AVERAGE = 1,
    IMAGEDOWNSAMPLING_BICUBIC = 2,
    IMAGEDOWNSAMPLING_SUBSAMPLING = 3,
};
// A separate type from IMAGECOMPRESSION with its own numbering: ZLIB is 3 here and 2 there, so
// numbers must not be carried from one to the other. NONE is the last value, not 0; 0 means
// CCITT4.
enum MONOCHROMECOMPRESSION : int32_t {
    MONOCHROMECOMPRESSION_CCITT4 = 0,
    MONOCHROMECOMPRESSION_CCITT3 = 1,
    MONOCHROMECOMPRESSION_RUNLENGTH = 2,
    MONOCHROMECOMPRESSION_ZLIB = 3,
    MONOCHROMECOMPRESSION_NONE = 4,
};
// NONE leaves the choice open to no conversion, while CMYK is also what getRGBConversion reports
// for PDF/X-1a whatever is stored.
enum RGBCONVERSION : int32_t {
    RGBCONVERSION_NONE = 0,
    RGBCONVERSION_BLACK = 1,
    RGBCONVERSION_GRAY = 2,
    RGBCONVERSION_ALL = 3,
    RGBCONVERSION_CMYK = 4,
};
// Which kind of output a per-image option is asked for; it changes nothing stored.
enum CompressionProfileType : int32_t { COMPRESSION_PROFILE_DEFAULT = 0 };
// The numbers are identifiers, not a scale: PDF20 is 10, the PDF/X values start at 101 and
// PDFA1b_2005 is 400 while PDFA2a is 601. Comparing with < or > makes sense only inside a run
// without gaps, such as PDF13 to PDF17.
enum PDFVERSION : int32_t {
    PDF13 = 0,
    PDF14 = 1,
    PDF15 = 2,
    PDF16 = 3,
    PDF17 = 4,
    PDF20 = 10,
    PDFX1a_2001 = 101,
    PDFX3_2002 = 103,
    PDFX1a_2003 = 104,
    PDFX2_2003 = 105,
    PDFX3_2003 = 106,
    PDFX4_2008 = 107,
    PDFX4p_2008 = 108,
    PDFX5g_2010 = 109,
    PDFX5n_2010 = 110,
    PDFX5pg_2010 = 111,
    PDFA1a_2005 = 200,
    PDFA1b_2005 = 400,
    PDFA2a = 601,
    PDFA2b = 602,
    PDFA2u = 603,
    PDFA3a = 604,
    PDFA3b = 605,
    PDFA3u = 606,
    PDFUA1_15 = 1002,
    PDFUA1_16 = 1003,
    PDFUA1_17 = 1004,
};

// The passwords are held only to be handed to the host's writer: nothing here prints or
// logs them.
class PDFSettings : public KvRCObject {
    KV_DECLARE_TYPE(PDFSettings, KvRCObject, 0x0f09f31du)

public:
    // The default argument makes this the default constructor too; explicit keeps a DRSettings
    // pointer from turning silently into an options object.
    explicit PDFSettings(const DRSettings* settings = nullptr);
    // Copies member by member, without going through the setters. Passwords and permission flags
    // therefore come along even when the copied version does not admit them.
    PDFSettings(const PDFSettings& other) = default;
    // An existing object cannot be overwritten as a whole; a separate set of options is made with
    // the copy constructor.
    PDFSettings& operator=(const PDFSettings&) = delete;

    void init();

    // The pdf-settings section of the option setting file. load is called with the parser on
    // the section's start tag and reads up to its end tag. save never writes the passwords.
    void load(KvXmlParser* parser);
    void save(KvXmlSerializer* serializer) const;

    // The version table. Values without a row of their own read as PDF 1.4 text, part 0 (1
    // from 1000 to 1009), no conformance letters and themselves as base version.
    static UnicodeString getPDFVersionStr(PDFVERSION v);
    // The static forms take the version as an argument, so a caller can ask about one that is not
    // stored, including those setPDFVersion refuses. The forms without an argument pass
    // m_pdfVersion to them.
    static int32_t getPDFVersionPart(PDFVERSION v);
    static const char* getPDFVersionConformance(PDFVERSION v);
    // The result is a plain int32_t, not a PDFVERSION; it needs a cast before it can be passed
    // back to the functions here.
    static int32_t getPDFBaseVersion(PDFVERSION v);
    // Whether the version admits encryption and permission flags.
    static bool isControlPermission(PDFVERSION v);
    static bool isSupportSignature(PDFVERSION v);
    static bool isSupportTransparency(PDFVERSION v);
    static bool isSupportImageColorProfile(PDFVERSION v);
    static bool isSupportCMYKorGrayscaleOnly(PDFVERSION v);
    static bool isEmbedAllFonts(PDFVERSION) { return false; }
    static bool isPDFA(PDFVERSION) { return false; }
    static bool isPDFX(PDFVERSION) { return false; }
    static bool isPDFUA(PDFVERSION) { return false; }
    static bool isUnicodeTextRequired(PDFVERSION) { return false; }
    // The same questions for the stored version.
    UnicodeString getPDFVersionStr() const { return getPDFVersionStr(m_pdfVersion); }
    int32_t getPDFVersionPart() const { return getPDFVersionPart(m_pdfVersion); }
    const char* getPDFVersionConformance() const { return getPDFVersionConformance(m_pdfVersion); }
    int32_t getPDFBaseVersion() const { return getPDFBaseVersion(m_pdfVersion); }
    bool isControlPermission() const { return isControlPermission(m_pdfVersion); }
    bool isSupportSignature() const { return isSupportSignature(m_pdfVersion); }
    bool isSupportTransparency() const { return isSupportTransparency(m_pdfVersion); }
    bool isSupportImageColorProfile() const { return isSupportImageColorProfile(m_pdfVersion); }
    bool isSupportCMYKorGrayscaleOnly() const { return isSupportCMYKorGrayscaleOnly(m_pdfVersion); }
    bool isEmbedAllFonts() const { return false; }
    bool isPDFA() const { return false; }
    bool isPDFX() const { return false; }
    bool isPDFUA() const { return false; }
    bool isUnicodeTextRequired() const { return false; }

    // Encryption and permissions: the setters store only while the stored version admits
    // permissions; raw false reads what the version lets the writer use.
    const UnicodeString& getUserPassword(bool raw = false) const { return gated(m_userPassword, raw); }
    // The version has to be set before the password: under a version without permissions the call
    // is dropped without any sign to the caller. The test is made at the time of the call, so
    // setting the version afterwards does not bring the password back.
    void setUserPassword(const UnicodeString& s)
    {
        if (isControlPermission())
            m_userPassword = s;
    }
    // The owner password.
    const UnicodeString& getMasterPassword(bool raw = false) const { return gated(m_masterPassword, raw); }
    // Follows the same order rule as the user password. The two are stored independently, and
    // setting one does not touch the other.
    void setMasterPassword(const UnicodeString& s)
    {
        if (isControlPermission())
            m_masterPassword = s;
    }
    // With raw false a stored true reads as false while the version admits no permissions, and
    // reads as true again once an admitting version is stored, because changing the version does
    // not clear the field.
    bool isNoChanging(bool raw = false) const { return gated(m_noChanging, raw); }
    // Goes through setGated, so even clearing the flag has no effect under a version without
    // permissions.
    void setNoChanging(bool b) { setGated(m_noChanging, b); }
    bool isNoContentCopying(bool raw = false) const { return gated(m_noContentCopying, raw); }
    void setNoContentCopying(bool b) { setGated(m_noContentCopying, b); }
    bool isNoAddingOrChangingComments(bool raw = false) const { return gated(m_noAddingOrChangingComments, raw); }
    void setNoAddingOrChangingComments(bool b) { setGated(m_noAddingOrChangingComments, b); }
    bool isNoFillForm(bool raw = false) const { return gated(m_noFillForm, raw); }
    void setNoFillForm(bool b) { setGated(m_noFillForm, b); }
    bool isNoAccessibility(bool raw = false) const { return gated(m_noAccessibility, raw); }
    void setNoAccessibility(bool b) { setGated(m_noAccessibility, b); }
    bool isNoAssembleDoc(bool raw = false) const { return gated(m_noAssembleDoc, raw); }
    void setNoAssembleDoc(bool b) { setGated(m_noAssembleDoc, b); }
    // The bool flags fall back to false, but here the unrestricted answer is PRINTALLOW_HIGH. If
    // LOW is stored and the version then changes to one without permissions, raw false gives HIGH
    // and raw true still gives LOW.
    PRINTALLOW getPrintingAllowed(bool raw = false) const
    {
        return raw || isControlPermission() ? m_printingAllowed : PRINTALLOW_HIGH;
    }
    // Repeats the test of setGated because that helper takes a bool reference. The value itself is
    // not range-checked and is stored as given.
    void setPrintingAllowed(PRINTALLOW v)
    {
        if (isControlPermission())
            m_printingAllowed = v;
    }
    // Reaches only the two ends: passing false replaces a stored LOW with HIGH. It goes through
    // setPrintingAllowed, so the version test applies here as well.
    void setNoPrinting(bool b) { setPrintingAllowed(b ? PRINTALLOW_NONE : PRINTALLOW_HIGH); }

    // Fonts.
    EMBEDALLFONT getEmbedAllFonts(bool = false) const { return m_embedAllFonts; }
    // A value outside the list is ignored and the earlier one stays, unlike the image options,
    // which fall back to a default. For example 3 after BASE14 leaves BASE14.
    void setEmbedAllFonts(EMBEDALLFONT v)
    {
        if (v >= EMBEDALLFONT_FALSE && v <= EMBEDALLFONT_BASE14)
            m_embedAllFonts = v;
    }
    bool isErrorOnMissingGlyph() const { return m_errorOnMissingGlyph; }
    void setErrorOnMissingGlyph(bool b) { m_errorOnMissingGlyph = b; }
    // Font family names separated by commas.
    const UnicodeString& getEmbedFonts() const { return m_embedFonts; }
    void setEmbedFonts(const UnicodeString& s) { m_embedFonts = s; }
    // The argument is ignored: the stored flag is returned for true and false alike.
    bool isErrorOnEmbedFault(bool = false) const { return m_errorOnEmbedFault; }
    void setErrorOnEmbedFault(bool b) { m_errorOnEmbedFault = b; }
    const UnicodeString& getEmbedFontEncoding() const { return m_embedFontEncoding; }
    void setEmbedFontEncoding(const UnicodeString& s) { m_embedFontEncoding = s; }
    int32_t getEmbedSubsetFontPercentage() const { return m_embedSubsetFontPercentage; }
    // The cast checks both ends with one comparison: -1 becomes 4294967295 and fails the test like
    // 101 does. 0 and 100 are accepted; a refused number leaves the earlier percentage in place
    // instead of being clamped.
    void setEmbedSubsetFontPercentage(int32_t n)
    {
        if (uint32_t(n) <= 100u)
            m_embedSubsetFontPercentage = n;
    }

    // Encryption.
    ENCRYPTLEVEL getEncryptLevel() const { return m_encryptLevel; }
    // Not tied to the version, unlike the passwords and permissions, so it may be set before or
    // after setPDFVersion. A value outside the list is ignored.
    void setEncryptLevel(ENCRYPTLEVEL v)
    {
        if (v >= ENCRYPT_40RC4 && v <= ENCRYPT_256AES)
            m_encryptLevel = v;
    }

    // Colour images.
    IMAGECOMPRESSION getImageCompression(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_imageCompression; }
    // An unknown value becomes AUTO and so replaces the earlier choice; 7 after JPEG stores AUTO,
    // not JPEG. The profile argument has no name and is not used: one value serves all profiles,
    // here and in the other image options.
    void setImageCompression(IMAGECOMPRESSION v, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_imageCompression = compression(v); }
    void setImageCompression(const UnicodeString& keyword, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT);
    int32_t getJPEGQuality(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_jpegQuality; }
    // Out-of-range numbers are moved to the nearest end instead of refused: 0 is stored as 1 and
    // 150 as 100.
    void setJPEGQuality(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_jpegQuality = clamp(n, 1, 100); }
    IMAGEDOWNSAMPLING getImageDownSampling(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_imageDownSampling; }
    // An unknown method is stored as NONE, which replaces whatever was set before.
    void setImageDownSampling(IMAGEDOWNSAMPLING v, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_imageDownSampling = downSampling(v); }
    void setImageDownSampling(const UnicodeString& keyword, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT);
    int32_t getImageDownSamplingTarget(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_imageDownSamplingTarget; }
    // Clamped to 9 to 2400. It is kept apart from the DPI value below and neither setter looks at
    // the other, so they can be called in any order.
    void setImageDownSamplingTarget(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_imageDownSamplingTarget = clamp(n, 9, 2400); }
    int32_t getImageDownSamplingDPI(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_imageDownSamplingDPI; }
    // The upper limit is ten times that of the target: 5000 is kept here but would be cut to 2400
    // by setImageDownSamplingTarget.
    void setImageDownSamplingDPI(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_imageDownSamplingDPI = clamp(n, 9, 24000); }
    bool isPutImageColorProfile() const { return m_putImageColorProfile; }
    void setPutImageColorProfile(bool b) { m_putImageColorProfile = b; }
    bool isAcceptTransparency() const { return m_acceptTransparency; }
    // Stored whatever the version is; isSupportTransparency answers for the version separately.
    void setAcceptTransparency(bool b) { m_acceptTransparency = b; }

    // Greyscale images.
    IMAGECOMPRESSION getGrayscaleImageCompression(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_grayscaleImageCompression; }
    // Greyscale images have fields of their own, so setting the colour options does not change
    // these. The checks and limits are the same, because both groups use the same helpers.
    void setGrayscaleImageCompression(IMAGECOMPRESSION v, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_grayscaleImageCompression = compression(v); }
    void setGrayscaleImageCompression(const UnicodeString& keyword, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT);
    int32_t getGrayscaleJPEGQuality(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_grayscaleJPEGQuality; }
    void setGrayscaleJPEGQuality(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_grayscaleJPEGQuality = clamp(n, 1, 100); }
    IMAGEDOWNSAMPLING getGrayscaleImageDownSampling(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_grayscaleImageDownSampling; }
    void setGrayscaleImageDownSampling(IMAGEDOWNSAMPLING v, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_grayscaleImageDownSampling = downSampling(v); }
    void setGrayscaleImageDownSampling(const UnicodeString& keyword, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT);
    int32_t getGrayscaleImageDownSamplingTarget(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_grayscaleImageDownSamplingTarget; }
    void setGrayscaleImageDownSamplingTarget(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_grayscaleImageDownSamplingTarget = clamp(n, 9, 2400); }
    int32_t getGrayscaleImageDownSamplingDPI(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_grayscaleImageDownSamplingDPI; }
    void setGrayscaleImageDownSamplingDPI(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_grayscaleImageDownSamplingDPI = clamp(n, 9, 24000); }

    // Monochrome images.
    MONOCHROMECOMPRESSION getMonochromeImageCompression(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_monochromeImageCompression; }
    // Does its own range test because compression() works on IMAGECOMPRESSION. The fallback is
    // CCITT4: 5 is stored as CCITT4, while 4 is the valid NONE.
    void setMonochromeImageCompression(MONOCHROMECOMPRESSION v, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT)
    {
        m_monochromeImageCompression = (v >= MONOCHROMECOMPRESSION_CCITT4 && v <= MONOCHROMECOMPRESSION_NONE) ? v : MONOCHROMECOMPRESSION_CCITT4;
    }
    void setMonochromeImageCompression(const UnicodeString& keyword, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT);
    IMAGEDOWNSAMPLING getMonochromeImageDownSampling(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_monochromeImageDownSampling; }
    void setMonochromeImageDownSampling(IMAGEDOWNSAMPLING v, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_monochromeImageDownSampling = downSampling(v); }
    void setMonochromeImageDownSampling(const UnicodeString& keyword, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT);
    int32_t getMonochromeImageDownSamplingTarget(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_monochromeImageDownSamplingTarget; }
    // Uses the same limits as the colour and greyscale targets; monochrome images get no higher
    // ceiling.
    void setMonochromeImageDownSamplingTarget(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_monochromeImageDownSamplingTarget = clamp(n, 9, 2400); }
    int32_t getMonochromeImageDownSamplingDPI(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_monochromeImageDownSamplingDPI; }
    void setMonochromeImageDownSamplingDPI(int32_t n, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_monochromeImageDownSamplingDPI = clamp(n, 9, 24000); }

    // Streams and links.
    bool isCompressContentStream(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_compressContentStream; }
    void setCompressContentStream(bool b, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_compressContentStream = b; }
    bool isCompressObjectStream(CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) const { return m_compressObjectStream; }
    void setCompressObjectStream(bool b, CompressionProfileType = COMPRESSION_PROFILE_DEFAULT) { m_compressObjectStream = b; }
    bool isGifPassThrough() const { return m_gifPassThrough; }
    void setGifPassThrough(bool b) { m_gifPassThrough = b; }
    bool isUseLaunchForRelativeURI() const { return m_useLaunchForRelativeURI; }
    void setUseLaunchForRelativeURI(bool b) { m_useLaunchForRelativeURI = b; }
    int32_t getRasterizeResolution() const { return m_rasterizeResolution; }
    // Clamped to 70 to 500: 0 is stored as 70, 72 is kept and 600 becomes 500.
    void setRasterizeResolution(int32_t n) { m_rasterizeResolution = clamp(n, 70, 500); }
    // raw false: PDF/X-1a asks for everything in CMYK.
    RGBCONVERSION getRGBConversion(bool raw = false) const
    {
        // The two PDF/X-1a values are tested one by one because they are not neighbours: 101 and
        // 104 have PDFX3_2002, 103, between them, so a range test would catch it too.
        if (!raw && (m_pdfVersion == PDFX1a_2001 || m_pdfVersion == PDFX1a_2003))
            return RGBCONVERSION_CMYK;
        return m_rgbConversion;
    }
    // Stores the value without a range or version test. Under PDF/X-1a it remains in the field but
    // shows only through getRGBConversion(true).
    void setRGBConversion(RGBCONVERSION v) { m_rgbConversion = v; }

    // Version and output intent. Only the plain PDF versions are accepted here.
    PDFVERSION getPDFVersion() const { return m_pdfVersion; }
    void setPDFVersion(PDFVERSION v)
    {
        // Accepts 0 to 4 and 10; the gap from 5 to 9 and everything above 10 is ignored, and the
        // earlier version stays. A change does not clear passwords or permissions already stored,
        // it only alters whether the getters show them and the setters accept new ones.
        if ((v >= PDF13 && v <= PDF17) || v == PDF20)
            m_pdfVersion = v;
    }
    const UnicodeString& getDefaultOutputIntent() const { return m_defaultOutputIntent; }
    void setDefaultOutputIntent(const UnicodeString& s) { m_defaultOutputIntent = s; }
    // The class offers no setter for this flag, so callers can only read it.
    bool isAcceptAllOutputIntent() const { return m_acceptAllOutputIntent; }
    bool isErrorOnPDFXFault() const { return m_errorOnPDFXFault; }
    void setErrorOnPDFXFault(bool b) { m_errorOnPDFXFault = b; }

    // Encapsulated PostScript: handed to the graphic loader.
    DroGraphic::EPSPROCESSOR getEPSProcessor() const { return m_epsProcessor; }
    void setEPSProcessor(DroGraphic::EPSPROCESSOR v) { m_epsProcessor = v; }
    const UnicodeString& getGhostscript() const { return m_ghostscript; }
    // Blanks at both ends are removed before storing, so text made only of blanks is stored as an
    // empty string. The same holds for the two setters that follow.
    void setGhostscript(const UnicodeString& s) { m_ghostscript = trimmed(s); }
    const UnicodeString& getGsAddOptions() const { return m_gsAddOptions; }
    void setGsAddOptions(const UnicodeString& s) { m_gsAddOptions = trimmed(s); }
    const UnicodeString& getJoboptions() const { return m_joboptions; }
    void setJoboptions(const UnicodeString& s) { m_joboptions = trimmed(s); }

    // Page scaling, structure and document information.
    KvValue getOutputWidth() const { return m_outputWidth; }
    // The value is kept as the caller gave it, with no range check or conversion here. The height
    // is handled the same way.
    void setOutputWidth(const KvValue& v) { m_outputWidth = v; }
    KvValue getOutputHeight() const { return m_outputHeight; }
    void setOutputHeight(const KvValue& v) { m_outputHeight = v; }
    // The argument is ignored; the stored flag is returned either way.
    bool isLinearize(bool = false) const { return m_linearize; }
    void setLinearize(bool b) { m_linearize = b; }
    bool isPageLabels() const { return m_pageLabels; }
    void setPageLabels(bool b) { m_pageLabels = b; }
    const UnicodeString& getCreator() const { return m_creator; }
    void setCreator(const UnicodeString& s) { m_creator = s; }
    const UnicodeString& getProducer() const { return m_producer; }
    void setProducer(const UnicodeString& s) { m_producer = s; }
    bool isReversePage() const { return m_reversePage; }
    void setReversePage(bool b) { m_reversePage = b; }
    bool isConvertImageColorSpace() const { return m_convertImageColorSpace; }
    void setConvertImageColorSpace(bool b) { m_convertImageColorSpace = b; }
    bool isImport3DAnnotation() const { return m_import3DAnnotation; }
    void setImport3DAnnotation(bool b) { m_import3DAnnotation = b; }
    bool isImportTextmarkupAnnotation() const { return m_importTextmarkupAnnotation; }
    void setImportTextmarkupAnnotation(bool b) { m_importTextmarkupAnnotation = b; }
    UnicodeString getTransparencyColorSpace() const { return m_transparencyColorSpace; }
    // Takes the string by value and moves it into the field, so a temporary is handed over without
    // a further copy.
    void setTransparencyColorSpace(UnicodeString s) { m_transparencyColorSpace = std::move(s); }
    // This flag and isAllowDeprecatedAnnotation below have no setter in the class; callers can
    // only read them.
    bool isEmbedLowerPdfInUpperMajorVersion() const { return m_embedLowerPdfInUpperMajorVersion; }
    bool isAllowDeprecatedAnnotation() const { return m_allowDeprecatedAnnotation; }
    const UnicodeString& getColorProfile() const { return m_colorProfile; }
    void setColorProfile(const UnicodeString& s) { m_colorProfile = s; }
    bool isDrawTestBorder() const { return m_drawTestBorder; }
    void setDrawTestBorder(bool b) { m_drawTestBorder = b; }

private:
    // Returns a reference, so whatever it refers to when the version hides the field has to
    // outlive the call. A local or temporary string would leave the callers of getUserPassword and
    // getMasterPassword with a dangling reference.
    const UnicodeString& gated(const UnicodeString& field, bool raw) const;
    // Chosen by overload for the bool fields. A hidden field reads as false, meaning no
    // restriction; a stored true gives true only with raw set or under a version that admits
    // permissions.
    bool gated(bool field, bool raw) const { return (raw || isControlPermission()) && field; }
    // Takes the member by reference so that the permission flags share one test. A new flag of
    // this kind should be written through here, or its setter and getter would follow different
    // rules.
    void setGated(bool& field, bool b)
    {
        if (isControlPermission())
            field = b;
    }
    void loadAttribute(KvName name, const UnicodeString& text);
    // Both ends are inclusive and lo must not exceed hi. With limits 9 and 2400, 5 gives 9, 300
    // stays and 3000 gives 2400.
    static int32_t clamp(int32_t n, int32_t lo, int32_t hi) { return n < lo ? lo : (n > hi ? hi : n); }
    // Maps to a default instead of refusing, so the field ends up with a listed value after each
    // call. It relies on the enumerators running from AUTO to JPEG2000 without gaps.
    static IMAGECOMPRESSION compression(IMAGECOMPRESSION v)
    {
        return (v >= IMAGECOMPRESSION_AUTO && v <= IMAGECOMPRESSION_JPEG2000) ? v : IMAGECOMPRESSION_AUTO;
    }
    // Works like compression(), with NONE as the fallback: 4 or -1 turns down-sampling off.
    static IMAGEDOWNSAMPLING downSampling(IMAGEDOWNSAMPLING v)
    {
        return (v >= IMAGEDOWNSAMPLING_NONE && v <= IMAGEDOWNSAMPLING_SUBSAMPLING) ? v : IMAGEDOWNSAMPLING_NONE;
    }
    // ICU's trim() changes the string it is called on, so a copy is made first and the caller's
    // string stays as it was.
    static UnicodeString trimmed(const UnicodeString& s) { return UnicodeString(s).trim(); }

    EMBEDALLFONT m_embedAllFonts = EMBEDALLFONT_FALSE;
    bool m_errorOnMissingGlyph = false;
    UnicodeString m_embedFonts;
    bool m_errorOnEmbedFault = false;
    UnicodeString m_embedFontEncoding;
    int32_t m_embedSubsetFontPercentage = 0;
    // Both passwords are plain text in memory and can still be read with raw true after the
    // version stops admitting them.
    UnicodeString m_userPassword;
    UnicodeString m_masterPassword;
    ENCRYPTLEVEL m_encryptLevel = ENCRYPT_40RC4;
    // These flags are phrased as prohibitions: true forbids the action, and the initial false
    // leaves it allowed.
    bool m_noChanging = false;
    bool m_noContentCopying = false;
    bool m_noAddingOrChangingComments = false;
    bool m_noFillForm = false;
    bool m_noAccessibility = false;
    bool m_noAssembleDoc = false;
    // Starts at the strictest level, unlike the flags above. Until it is changed, an admitting
    // version reads NONE and a version without permissions reads HIGH.
    PRINTALLOW m_printingAllowed = PRINTALLOW_NONE;
    IMAGECOMPRESSION m_imageCompression = IMAGECOMPRESSION_AUTO;
    // Starts at 0, which setJPEGQuality cannot store since it raises 0 to 1. The other clamped
    // numbers below also start at 0, outside the range of their setters.
    int32_t m_jpegQuality = 0;
    IMAGEDOWNSAMPLING m_imageDownSampling = IMAGEDOWNSAMPLING_NONE;
    int32_t m_imageDownSamplingTarget = 0;
    int32_t m_imageDownSamplingDPI = 0;
    bool m_putImageColorProfile = false;
    bool m_acceptTransparency = false;
    IMAGECOMPRESSION m_grayscaleImageCompression = IMAGECOMPRESSION_AUTO;
    int32_t m_grayscaleJPEGQuality = 0;
    IMAGEDOWNSAMPLING m_grayscaleImageDownSampling = IMAGEDOWNSAMPLING_NONE;
    int32_t m_grayscaleImageDownSamplingTarget = 0;
    int32_t m_grayscaleImageDownSamplingDPI = 0;
    MONOCHROMECOMPRESSION m_monochromeImageCompression = MONOCHROMECOMPRESSION_CCITT4;
    IMAGEDOWNSAMPLING m_monochromeImageDownSampling = IMAGEDOWNSAMPLING_NONE;
    int32_t m_monochromeImageDownSamplingTarget = 0;
    int32_t m_monochromeImageDownSamplingDPI = 0;
    bool m_compressContentStream = false;
    bool m_compressObjectStream = false;
    bool m_gifPassThrough = false;
    bool m_useLaunchForRelativeURI = false;
    int32_t m_rasterizeResolution = 0;
    RGBCONVERSION m_rgbConversion = RGBCONVERSION_NONE;
    // The permission getters and setters consult this field on each call, so its value at that
    // moment decides what they do.
    PDFVERSION m_pdfVersion = PDF13;
    UnicodeString m_defaultOutputIntent;
    bool m_acceptAllOutputIntent = false;
    bool m_errorOnPDFXFault = false;
    bool m_epsProcessorGiven = false;
    DroGraphic::EPSPROCESSOR m_epsProcessor = DroGraphic::EPSPROCESSOR_NONE;
    UnicodeString m_ghostscript;
    UnicodeString m_gsAddOptions;
    UnicodeString m_joboptions;
    KvValue m_outputWidth;
    KvValue m_outputHeight;
    bool m_linearize = false;
    bool m_pageLabels = false;
    UnicodeString m_creator;
    UnicodeString m_producer;
    bool m_reversePage = false;
    bool m_convertImageColorSpace = false;
    bool m_import3DAnnotation = false;
    bool m_importTextmarkupAnnotation = false;
    UnicodeString m_transparencyColorSpace;
    bool m_embedLowerPdfInUpperMajorVersion = false;
    bool m_embedLowerPdfDefaulted = false;
    bool m_allowDeprecatedAnnotation = false;
    bool m_deprecatedAnnotationDefaulted = false;
    UnicodeString m_colorProfile;
    bool m_drawTestBorder = false;
};

} // namespace DroEngine
