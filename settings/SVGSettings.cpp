/*
 * Holds the defaults of the SVG output options and converts the options between fields and the
 * text of the option setting file. Loading hands each attribute that has no namespace to
 * loadAttribute, which turns words into enum values and passes ranged numbers through the clamping
 * setters; the font list is read last. Saving goes the other way, using the enum values as indexes
 * into the word tables. Loading does not reset anything first, so an option whose attribute is
 * absent keeps the value it had.
 */
#include "settings/SVGSettings.h"

#include <unicode/uchar.h>

#include "common/KvBogusString.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "settings/OptionSettingFile.h"

namespace DroEngine {

namespace {

using File = OptionSettingFile;

// The index is the SVGVERSION value, so the order here must follow the enum: SVGTINY is 2 and
// gives "Tiny".
constexpr const char16_t* kVersionWords[] = {u"1.1", u"Basic", u"Tiny"};
// Shared by both directions: save indexes it with the IMAGEPROCTYPE value, and loadAttribute casts
// the index of the matching word back to the enum.
constexpr const char16_t* kImageProcessingWords[] = {u"embed-all", u"copy-all", u"link", u"copy"};
constexpr const char16_t* kImageConversionWords[] = {u"auto", u"jpeg", u"png", u"jpeg-all"};

// Compares by Unicode case folding, which does not depend on the locale, so "TINY", "Tiny" and
// "tiny" all match u"tiny".
bool equalsIgnoringCase(const UnicodeString& a, const char16_t* b)
{
    return a.caseCompare(UnicodeString(b), U_FOLD_CASE_DEFAULT) == 0;
}

} // namespace

SVGSettings::SVGSettings(const DRSettings*)
{
    // The member initializers differ from the real defaults, for example 0 against 80 for the JPEG
    // quality, so a new object is only ready after this call.
    init();
}

void SVGSettings::init()
{
    m_svgVersion = SVG11;
    m_gzipCompression = false;
    m_imageProcessingType = IMAGEPROC_EMBED_ALL;
    // The stored path stays empty; getImageCopyPath supplies "./" for it.
    m_imageCopyPath.remove();
    m_singleFile = false;
    m_embedAllFonts = false;
    m_embedFonts.remove();
    m_errorOnEmbedFault = true;
    m_imageConversion = IMAGECONVERSION_AUTO;
    m_jpegQuality = 80;
    m_rasterizeResolution = 108;
    m_format = UnicodeString(u"1");
    m_imageRename = false;
    m_imagePrefix.remove();
    m_singlePageNumber = false;
    m_singleFileMaxHeight = KvValue();
    m_singleFileMaxPages = 0;
    m_encoding.remove();
    m_dmX = false;
    m_dmxParams = KvBogusString();
    m_imageDownsamplingDPI = 0;
    m_imageDownsamplingMaxPixel = 0;
    m_imageDownsamplingMethod = DOWNSAMPLING_METHOD_1;
}

} // namespace DroEngine

namespace DroEngine {

void SVGSettings::load(KvXmlParser* parser)
{
    // The attributes must be read while the parser still stands on the start tag, so this loop
    // comes before readEmbedFonts, which moves the parser on.
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        if (parser->getAttributeNamespaceUri(i).isNull())
            loadAttribute(parser->getAttributeLocalName(i), parser->getAttributeValue(i));
    }
    File::readEmbedFonts(parser, m_embedFonts);
}

void SVGSettings::loadAttribute(KvName name, const UnicodeString& raw)
{
    // Flags and numbers are taken from the parsed value, while words and free text use raw, so a
    // format of "1" is stored as that text.
    const KvValue v = File::parse(raw);
    switch (static_cast<KvNameEnum>(name)) {
    case KN_svg_version:
        // A word that matches none of the three leaves the version unchanged, unlike the image
        // options below, which fall back to their default.
        if (raw == UnicodeString(u"1.1"))
            m_svgVersion = SVG11;
        else if (equalsIgnoringCase(raw, u"basic"))
            m_svgVersion = SVGBASIC;
        else if (equalsIgnoringCase(raw, u"tiny"))
            m_svgVersion = SVGTINY;
        break;
    case KN_gzip_compression: m_gzipCompression = File::isTrue(v); break;
    case KN_image_processing:
        // An unknown word means the default: every image embedded.
        m_imageProcessingType = IMAGEPROC_EMBED_ALL;
        // Index 0 is the default already set, so the search starts at 1. For "link" the match is
        // at index 2, which is IMAGEPROC_LINK. The comparison is case-sensitive, so "Link" ends as
        // embed-all.
        for (int32_t i = 1; i < 4; ++i) {
            if (raw == UnicodeString(kImageProcessingWords[i]))
                m_imageProcessingType = IMAGEPROCTYPE(i);
        }
        break;
    case KN_copy_image_path: m_imageCopyPath = raw; break;
    case KN_embed_all_fonts: m_embedAllFonts = File::isTrue(v); break;
    case KN_error_on_embed_fault: m_errorOnEmbedFault = File::isTrue(v); break;
    case KN_format: m_format = raw; break;
    case KN_image_conversion:
        m_imageConversion = IMAGECONVERSION_AUTO;
        for (int32_t i = 1; i < 4; ++i) {
            if (raw == UnicodeString(kImageConversionWords[i]))
                m_imageConversion = IMAGECONVERSION(i);
        }
        break;
    // The setter clamps the number from the file, so 0 is stored as 1 and 150 as 100.
    case KN_jpeg_quality: setJPEGQuality(v.getIntegerValue()); break;
    case KN_singlefile: m_singleFile = File::isTrue(v); break;
    case KN_rename_copy_image: m_imageRename = File::isTrue(v); break;
    case KN_copy_image_prefix: m_imagePrefix = raw; break;
    case KN_image_downsampling_dpi: setImageDownsamplingDPI(v.getIntegerValue()); break;
    case KN_image_downsampling_method: setImageDownsamplingMethod(v.getIntegerValue()); break;
    case KN_single_page_number: m_singlePageNumber = File::isTrue(v); break;
    case KN_single_file_max_height: m_singleFileMaxHeight = v; break;
    case KN_single_file_max_pages: m_singleFileMaxPages = v.getIntegerValue(); break;
    case KN_rasterize_resolution: setRasterizeResolution(v.getIntegerValue()); break;
    case KN_encoding: m_encoding = raw; break;
    default: break;
    }
}

void SVGSettings::save(KvXmlSerializer* s) const
{
    File::startSection(s, KN_svg_settings);
    // setSVGVersion accepts any value, so the range is checked before the table is indexed; a
    // version outside it is left out of the section.
    if (m_svgVersion >= SVG11 && m_svgVersion <= SVGTINY)
        File::write(s, KN_svg_version, UnicodeString(kVersionWords[m_svgVersion]));
    File::writeBool(s, KN_gzip_compression, m_gzipCompression);
    if (m_imageProcessingType >= IMAGEPROC_EMBED_ALL && m_imageProcessingType <= IMAGEPROC_COPY)
        File::write(s, KN_image_processing, UnicodeString(kImageProcessingWords[m_imageProcessingType]));
    // Writes the field and not the getter's result, so an unset folder does not turn into "./" in
    // the file.
    File::write(s, KN_copy_image_path, m_imageCopyPath);
    File::writeBool(s, KN_embed_all_fonts, m_embedAllFonts);
    File::writeBool(s, KN_error_on_embed_fault, m_errorOnEmbedFault);
    File::write(s, KN_format, m_format);
    // Needs no range check: init, loadAttribute and setImageConversion can only store values from
    // 0 to 3.
    File::write(s, KN_image_conversion, UnicodeString(kImageConversionWords[m_imageConversion]));
    File::writeInt(s, KN_jpeg_quality, m_jpegQuality);
    File::writeBool(s, KN_singlefile, m_singleFile);
    File::writeBool(s, KN_rename_copy_image, m_imageRename);
    File::write(s, KN_copy_image_prefix, m_imagePrefix);
    File::writeInt(s, KN_rasterize_resolution, m_rasterizeResolution);
    if (!m_encoding.isEmpty())
        File::write(s, KN_encoding, m_encoding);
    File::writeEmbedFonts(s, m_embedFonts);
    File::endSection(s);
}

} // namespace DroEngine
