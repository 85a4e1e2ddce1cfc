#include "settings/PDFSettings.h"

#include <unicode/uchar.h>

namespace DroEngine {

namespace {

// The index of the first keyword equal to text without regard to case, or -1.
template <size_t N>
int32_t findKeyword(const UnicodeString& text, const char16_t* const (&keywords)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (text.caseCompare(UnicodeString(keywords[i]), U_FOLD_CASE_DEFAULT) == 0)
            return int32_t(i);
    }
    return -1;
}

constexpr const char16_t* kCompressionKeywords[] = {u"auto", u"jpeg", u"zlib", u"jpeg2000"};
constexpr const char16_t* kDownSamplingKeywords[] = {u"none", u"average", u"bicubic", u"subsampling"};
constexpr const char16_t* kMonochromeKeywords[] = {u"ccitt4", u"ccitt3", u"runlength", u"zlib", u"none"};

} // namespace

PDFSettings::PDFSettings(const DRSettings*)
{
    init();
}

void PDFSettings::init()
{
    m_embedAllFonts = EMBEDALLFONT_FALSE;
    m_errorOnMissingGlyph = false;
    m_embedFonts.remove();
    m_errorOnEmbedFault = true;
    m_embedFontEncoding.remove();
    m_embedSubsetFontPercentage = 100;
    // The permission fields are reset whatever the current version allows.
    m_userPassword.remove();
    m_masterPassword.remove();
    m_encryptLevel = ENCRYPT_128RC4;
    m_noChanging = false;
    m_noContentCopying = false;
    m_noAddingOrChangingComments = false;
    m_noFillForm = false;
    m_noAccessibility = false;
    m_noAssembleDoc = false;
    m_printingAllowed = PRINTALLOW_HIGH;
    m_imageCompression = IMAGECOMPRESSION_AUTO;
    m_jpegQuality = 80;
    m_imageDownSampling = IMAGEDOWNSAMPLING_NONE;
    m_imageDownSamplingTarget = 72;
    m_imageDownSamplingDPI = 108;
    m_putImageColorProfile = true;
    m_acceptTransparency = true;
    m_grayscaleImageCompression = IMAGECOMPRESSION_AUTO;
    m_grayscaleJPEGQuality = 80;
    m_grayscaleImageDownSampling = IMAGEDOWNSAMPLING_NONE;
    m_grayscaleImageDownSamplingTarget = 72;
    m_grayscaleImageDownSamplingDPI = 108;
    m_monochromeImageCompression = MONOCHROMECOMPRESSION_CCITT4;
    m_monochromeImageDownSampling = IMAGEDOWNSAMPLING_NONE;
    m_monochromeImageDownSamplingTarget = 300;
    m_monochromeImageDownSamplingDPI = 450;
    m_compressContentStream = true;
    m_compressObjectStream = false;
    m_gifPassThrough = true;
    m_useLaunchForRelativeURI = true;
    m_rasterizeResolution = 108;
    m_rgbConversion = RGBCONVERSION_NONE;
    m_defaultOutputIntent = UnicodeString(u"#OutputConditionIdentifier=CGATS TR 001");
    m_acceptAllOutputIntent = false;
    m_errorOnPDFXFault = true;
    m_epsProcessorGiven = false;
    m_epsProcessor = DroGraphic::EPSPROCESSOR_NONE;
    m_ghostscript.remove();
    m_gsAddOptions.remove();
    m_joboptions.remove();
    m_outputWidth = KvValue();
    m_outputHeight = KvValue();
    m_linearize = false;
    m_pageLabels = true;
    m_creator.remove();
    m_producer.remove();
    m_reversePage = false;
    m_convertImageColorSpace = true;
    m_import3DAnnotation = true;
    m_importTextmarkupAnnotation = false;
    m_transparencyColorSpace.remove();
    m_embedLowerPdfInUpperMajorVersion = false;
    m_embedLowerPdfDefaulted = true;
    m_allowDeprecatedAnnotation = false;
    m_deprecatedAnnotationDefaulted = true;
    m_colorProfile.remove();
    m_drawTestBorder = false;
    m_pdfVersion = PDF14;
}

void PDFSettings::setImageCompression(const UnicodeString& keyword, CompressionProfileType)
{
    int32_t i = findKeyword(keyword, kCompressionKeywords);
    if (i >= 0)
        m_imageCompression = IMAGECOMPRESSION(i);
}

void PDFSettings::setGrayscaleImageCompression(const UnicodeString& keyword, CompressionProfileType)
{
    int32_t i = findKeyword(keyword, kCompressionKeywords);
    if (i >= 0)
        m_grayscaleImageCompression = IMAGECOMPRESSION(i);
}

void PDFSettings::setImageDownSampling(const UnicodeString& keyword, CompressionProfileType)
{
    int32_t i = findKeyword(keyword, kDownSamplingKeywords);
    if (i >= 0)
        m_imageDownSampling = IMAGEDOWNSAMPLING(i);
}

void PDFSettings::setGrayscaleImageDownSampling(const UnicodeString& keyword, CompressionProfileType)
{
    int32_t i = findKeyword(keyword, kDownSamplingKeywords);
    if (i >= 0)
        m_grayscaleImageDownSampling = IMAGEDOWNSAMPLING(i);
}

void PDFSettings::setMonochromeImageDownSampling(const UnicodeString& keyword, CompressionProfileType)
{
    int32_t i = findKeyword(keyword, kDownSamplingKeywords);
    if (i >= 0)
        m_monochromeImageDownSampling = IMAGEDOWNSAMPLING(i);
}

void PDFSettings::setMonochromeImageCompression(const UnicodeString& keyword, CompressionProfileType)
{
    int32_t i = findKeyword(keyword, kMonochromeKeywords);
    if (i >= 0)
        m_monochromeImageCompression = MONOCHROMECOMPRESSION(i);
}

} // namespace DroEngine
