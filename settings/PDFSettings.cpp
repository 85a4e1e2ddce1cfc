/*
 * Keeps the options of the PDF output, reads and writes their section of the option setting file,
 * and answers what a given PDF version permits. load passes each attribute to loadAttribute, which
 * parses the value once and stores it directly or through a setter; save goes the other way and
 * shares most of the keyword arrays with it. The array index is the enum value, so both directions
 * depend on the order of the words. The version also has a say later: permission fields keep their
 * values, but gated and save hide them when the version admits no encryption.
 */
#include "settings/PDFSettings.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "settings/OptionSettingFile.h"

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
    // Tells an unknown word apart from index 0, which is a valid keyword in each array.
    return -1;
}

// Sets an enumerated option from its keyword; an unknown keyword changes nothing.
template <class E, size_t N>
void setFromKeyword(E& field, const UnicodeString& text, const char16_t* const (&keywords)[N])
{
    // The index is cast straight to the enum, so the words must stand in the order of the enum's
    // values. With kCompressionKeywords the text JPEG is found at index 1 and stored as value 1.
    const int32_t i = findKeyword(text, keywords);
    if (i >= 0)
        field = E(i);
}

// Used in both directions: a word's index is stored on reading, and the stored value picks the
// word on writing. Inserting or moving a word changes the meaning of the ones after it unless the
// enum changes alike.
constexpr const char16_t* kCompressionKeywords[] = {u"auto", u"jpeg", u"zlib", u"jpeg2000"};
constexpr const char16_t* kDownSamplingKeywords[] = {u"none", u"average", u"bicubic", u"subsampling"};
// Not interchangeable with the compression words above: zlib is index 3 here and 2 there, and none
// comes last instead of first as in the downsampling words.
constexpr const char16_t* kMonochromeKeywords[] = {u"ccitt4", u"ccitt3", u"runlength", u"zlib", u"none"};
constexpr const char16_t* kEncryptKeywords[] = {u"40RC4", u"128RC4", u"128AES", u"256AES"};
constexpr const char16_t* kPrintKeywords[] = {u"none", u"low-resolution", u"high-resolution"};
// Holds the words that save writes. loadAttribute knows two further spellings, all-gray and
// all-cmyk, which are not in the array and so are never written.
constexpr const char16_t* kRGBKeywords[] = {u"none", u"black", u"gray", u"all", u"cmyk"};
// Serves save only; on reading, false and true are recognised as booleans and base14 as a name.
constexpr const char16_t* kEmbedAllKeywords[] = {u"false", u"true", u"base14"};

using File = OptionSettingFile;

// Both ends belong to the range. The parameters are plain integers so that enum values can be
// compared by number.
bool inRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

// The versions that are PDF/X or PDF/A-1, which admit no encryption.
bool isRestrictedVersion(int32_t v)
{
    // The range test relies on the numeric order of the enum: a version given a number between
    // PDFX3_2002 and PDFX5pg_2010 becomes restricted without being named here.
    return v == PDFX1a_2001 || inRange(v, PDFX3_2002, PDFX5pg_2010) || v == PDFA1a_2005 || v == PDFA1b_2005;
}

UnicodeString lowerCase(const UnicodeString& s)
{
    return UnicodeString(s).toLower(icu::Locale::getEnglish());
}

} // namespace

// PDF14 has no case of its own; it and every version without a case get the default text.
UnicodeString PDFSettings::getPDFVersionStr(PDFVERSION v)
{
    switch (v) {
    case PDF13: return UnicodeString(u"PDF1.3");
    case PDF15: return UnicodeString(u"PDF1.5");
    case PDF16: return UnicodeString(u"PDF1.6");
    case PDF17: return UnicodeString(u"PDF1.7");
    case PDF20: return UnicodeString(u"PDF2.0");
    case PDFX1a_2001: return UnicodeString(u"PDF/X-1a:2001");
    case PDFX3_2002: return UnicodeString(u"PDF/X-3:2002");
    case PDFX1a_2003: return UnicodeString(u"PDF/X-1a:2003");
    case PDFX2_2003: return UnicodeString(u"PDF/X-2:2003");
    case PDFX3_2003: return UnicodeString(u"PDF/X-3:2003");
    case PDFX4_2008: return UnicodeString(u"PDF/X-4:2008");
    case PDFX4p_2008: return UnicodeString(u"PDF/X-4p:2008");
    case PDFX5g_2010: return UnicodeString(u"PDF/X-5g:2010");
    case PDFX5n_2010: return UnicodeString(u"PDF/X-5n:2010");
    case PDFX5pg_2010: return UnicodeString(u"PDF/X-5pg:2010");
    default: return UnicodeString(u"PDF1.4");
    }
}

// The number is the same kind of answer for PDF/X and PDF/A, so it does not tell the families
// apart: PDFX2_2003 and PDFA2a both give 2. Zero means that the version has no part.
int32_t PDFSettings::getPDFVersionPart(PDFVERSION v)
{
    switch (v) {
    case PDFX1a_2001:
    case PDFX1a_2003:
    case PDFA1a_2005:
    case PDFA1b_2005:
        return 1;
    case PDFX2_2003: return 2;
    case PDFX3_2002:
    case PDFX3_2003:
        return 3;
    case PDFX4_2008:
    case PDFX4p_2008:
        return 4;
    case PDFX5g_2010:
    case PDFX5n_2010:
    case PDFX5pg_2010:
        return 5;
    case PDFA2a:
    case PDFA2b:
    case PDFA2u:
        return 2;
    case PDFA3a:
    case PDFA3b:
    case PDFA3u:
        return 3;
    // A value from 1000 to 1009 that has no case above counts as part 1, so 1009 gives 1 and 1010
    // gives 0.
    default: return inRange(v, 1000, 1009) ? 1 : 0;
    }
}

// Never null: a version without a conformance letter, such as PDFX4_2008, gives an empty string.
// The results are literals, so the caller neither frees them nor has to copy them.
const char* PDFSettings::getPDFVersionConformance(PDFVERSION v)
{
    switch (v) {
    case PDFX1a_2001:
    case PDFX1a_2003:
    case PDFA1a_2005:
    case PDFA2a:
    case PDFA3a:
        return "A";
    case PDFA1b_2005:
    case PDFA2b:
    case PDFA3b:
        return "B";
    case PDFA2u:
    case PDFA3u:
        return "U";
    case PDFX4p_2008: return "P";
    case PDFX5g_2010: return "G";
    case PDFX5n_2010: return "N";
    case PDFX5pg_2010: return "PG";
    default: return "";
    }
}

// Reduces a standard to the plain PDF version it builds on, so that features can be compared by
// version: PDFX4_2008 gives PDF16 and PDFA1b_2005 gives PDF14. A version without a case comes back
// unchanged, as the plain versions do.
int32_t PDFSettings::getPDFBaseVersion(PDFVERSION v)
{
    switch (v) {
    case PDFX1a_2001:
    case PDFX3_2002:
        return PDF13;
    case PDFX1a_2003:
    case PDFX2_2003:
    case PDFX3_2003:
    case PDFA1a_2005:
    case PDFA1b_2005:
        return PDF14;
    case PDFX4_2008:
    case PDFX4p_2008:
    case PDFX5g_2010:
    case PDFX5n_2010:
    case PDFX5pg_2010:
        return PDF16;
    case PDFUA1_15: return PDF15;
    case PDFUA1_16: return PDF16;
    case PDFUA1_17: return PDF17;
    default: return v;
    }
}

// Decides whether passwords and permissions count at all; gated and save both ask it.
bool PDFSettings::isControlPermission(PDFVERSION v)
{
    return !isRestrictedVersion(v);
}

// Stricter than isControlPermission: the versions from PDFA2a to PDFA3u may have permissions but
// no signature. This range, too, depends on the order of the enum.
bool PDFSettings::isSupportSignature(PDFVERSION v)
{
    return !isRestrictedVersion(v) && !inRange(v, PDFA2a, PDFA3u);
}

// Two tests are needed because a standard can forbid what its base version allows. PDFA1b_2005 has
// the base PDF14 and passes the first test, and only the second one refuses it.
bool PDFSettings::isSupportTransparency(PDFVERSION v)
{
    if (getPDFBaseVersion(v) < PDF14)
        return false;
    return !(v == PDFX1a_2001 || inRange(v, PDFX3_2002, PDFX3_2003) || v == PDFA1a_2005 || v == PDFA1b_2005);
}

// Refuses the two versions for which isSupportCMYKorGrayscaleOnly is true. The test of the base
// version also refuses a negative value, which getPDFBaseVersion hands back unchanged.
bool PDFSettings::isSupportImageColorProfile(PDFVERSION v)
{
    return v != PDFX1a_2001 && v != PDFX1a_2003 && getPDFBaseVersion(v) >= 0;
}

bool PDFSettings::isSupportCMYKorGrayscaleOnly(PDFVERSION v)
{
    return v == PDFX1a_2001 || v == PDFX1a_2003;
}

// The field itself is not changed, so its value shows again once the version admits permissions.
// raw skips the version test. The empty string is static because the function returns a reference,
// which must outlive the call.
const UnicodeString& PDFSettings::gated(const UnicodeString& field, bool raw) const
{
    static const UnicodeString empty;
    return raw || isControlPermission() ? field : empty;
}

// Does not call init(): an option whose attribute is missing keeps the value it had. Attributes in
// a namespace are skipped.
void PDFSettings::load(KvXmlParser* parser)
{
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        if (parser->getAttributeNamespaceUri(i).isNull())
            loadAttribute(parser->getAttributeLocalName(i), parser->getAttributeValue(i));
    }
    // Has to follow the loop, because it moves the parser away from the start tag whose attributes
    // the loop reads.
    File::readEmbedFonts(parser, m_embedFonts);
}

// Each value is at hand in three forms. raw has the characters as written and serves where they
// count, as for passwords; v is the parsed value for booleans, numbers and lengths; text is the
// parsed value turned back into a string. An unknown attribute name is ignored.
void PDFSettings::loadAttribute(KvName name, const UnicodeString& raw)
{
    const KvValue v = File::parse(raw);
    const UnicodeString text = v.toString();
    switch (static_cast<KvNameEnum>(name)) {
    case KN_pdf_version: {
        // Both PDF1.7 and 1.7 are understood: the first becomes pdf1.7, loses its three leading
        // letters and matches the entry 1.7. A text that matches no entry, such as 1.8, leaves the
        // version as it was.
        UnicodeString version = lowerCase(raw);
        if (version.startsWith(UnicodeString(u"pdf")))
            version.remove(0, 3);
        static constexpr struct { const char16_t* text; PDFVERSION value; } versions[] = {
            {u"1.3", PDF13}, {u"1.4", PDF14}, {u"1.5", PDF15}, {u"1.6", PDF16}, {u"1.7", PDF17}, {u"2.0", PDF20},
        };
        for (const auto& entry : versions) {
            if (version == UnicodeString(entry.text))
                m_pdfVersion = entry.value;
        }
        break;
    }
    case KN_joboptions: setJoboptions(text); break;
    // Unlike most keyword options, an unknown word does not keep the old value but selects no
    // processor. The numbers 1 and 2 are the ones that save turns back into words.
    case KN_EPS_processor: {
        const UnicodeString processor = lowerCase(raw);
        if (processor == UnicodeString(u"distiller"))
            m_epsProcessor = DroGraphic::EPSPROCESSOR(1);
        else if (processor == UnicodeString(u"ghostscript"))
            m_epsProcessor = DroGraphic::EPSPROCESSOR(2);
        else
            m_epsProcessor = DroGraphic::EPSPROCESSOR_NONE;
        // Set for an unknown word too, so save then writes the attribute as none. Without an
        // attribute it stays false and nothing is written.
        m_epsProcessorGiven = true;
        break;
    }
    case KN_ghostscript: setGhostscript(text); break;
    case KN_gs_add_options: setGsAddOptions(text); break;
    // The three tests exclude one another, and a value that fits none of them, such as yes,
    // changes nothing.
    case KN_embed_all_fonts:
        if (File::isFalse(v))
            m_embedAllFonts = EMBEDALLFONT_FALSE;
        else if (File::isTrue(v))
            m_embedAllFonts = EMBEDALLFONT_TRUE;
        else if (v.isName(KvName(KN_base14)))
            m_embedAllFonts = EMBEDALLFONT_BASE14;
        break;
    // Options set in this way have no third outcome: everything but true switches them off. The
    // default here is true, so a value of yes turns the option off instead of leaving it alone.
    case KN_error_on_embed_fault: m_errorOnEmbedFault = File::isTrue(v); break;
    case KN_error_on_missing_glyph: m_errorOnMissingGlyph = File::isTrue(v); break;
    case KN_embed_font_encoding: m_embedFontEncoding = text; break;
    case KN_embed_subset_font_percentage: setEmbedSubsetFontPercentage(v.getIntegerValue()); break;
    case KN_user_password: setUserPassword(raw); break;
    // Two attribute names for one password. If both are present, the one that comes later in the
    // attribute order is passed on last.
    case KN_owner_password:
    case KN_master_password: setMasterPassword(raw); break;
    case KN_encryption_level:
        // A plain number is a key length; anything else one of the level words.
        if (v.isPlainNumber()) {
            // The number 128 means RC4; 128-bit AES has to be asked for by its word, 128AES. Other
            // lengths leave the level alone.
            const int32_t bits = v.getIntegerValue();
            if (bits == 40)
                m_encryptLevel = ENCRYPT_40RC4;
            else if (bits == 128)
                m_encryptLevel = ENCRYPT_128RC4;
            break;
        }
        for (int32_t i = 0; i < 4; ++i) {
            if (raw.caseCompare(UnicodeString(kEncryptKeywords[i]), U_FOLD_CASE_DEFAULT) == 0)
                m_encryptLevel = ENCRYPTLEVEL(i);
        }
        break;
    // The words are compared exactly here, while the encryption words above match in any case.
    case KN_printing_allowed:
        for (int32_t i = 0; i < 3; ++i) {
            if (text == UnicodeString(kPrintKeywords[i]))
                setPrintingAllowed(PRINTALLOW(i));
        }
        break;
    case KN_no_printing: setNoPrinting(File::isTrue(v)); break;
    case KN_no_changing: setNoChanging(File::isTrue(v)); break;
    case KN_no_content_copying: setNoContentCopying(File::isTrue(v)); break;
    case KN_no_adding_or_changing_comments: setNoAddingOrChangingComments(File::isTrue(v)); break;
    case KN_no_fill_form: setNoFillForm(File::isTrue(v)); break;
    case KN_no_accessibility: setNoAccessibility(File::isTrue(v)); break;
    case KN_no_assemble_doc: setNoAssembleDoc(File::isTrue(v)); break;
    case KN_image_compression: setImageCompression(text); break;
    case KN_jpeg_quality: setJPEGQuality(v.getIntegerValue()); break;
    case KN_image_downsampling: setImageDownSampling(text); break;
    case KN_image_downsampling_target_dpi: setImageDownSamplingTarget(v.getIntegerValue()); break;
    case KN_image_downsampling_above_dpi: setImageDownSamplingDPI(v.getIntegerValue()); break;
    case KN_image_color_profile: m_putImageColorProfile = File::isTrue(v); break;
    case KN_grayscale_compression: setGrayscaleImageCompression(text); break;
    case KN_grayscale_jpeg_quality: setGrayscaleJPEGQuality(v.getIntegerValue()); break;
    case KN_grayscale_downsampling: setGrayscaleImageDownSampling(text); break;
    case KN_grayscale_downsampling_target_dpi: setGrayscaleImageDownSamplingTarget(v.getIntegerValue()); break;
    case KN_grayscale_downsampling_above_dpi: setGrayscaleImageDownSamplingDPI(v.getIntegerValue()); break;
    case KN_monochrome_compression: setMonochromeImageCompression(text); break;
    case KN_monochrome_downsampling: setMonochromeImageDownSampling(text); break;
    case KN_monochrome_downsampling_target_dpi: setMonochromeImageDownSamplingTarget(v.getIntegerValue()); break;
    case KN_monochrome_downsampling_above_dpi: setMonochromeImageDownSamplingDPI(v.getIntegerValue()); break;
    case KN_text_and_lineart_compression: m_compressContentStream = File::isTrue(v); break;
    case KN_object_compression: m_compressObjectStream = File::isTrue(v); break;
    case KN_gif_pass_through: m_gifPassThrough = File::isTrue(v); break;
    case KN_use_launch_for_relative_uri: m_useLaunchForRelativeURI = File::isTrue(v); break;
    case KN_rgb_conversion: {
        const UnicodeString conversion = lowerCase(raw);
        for (int32_t i = 0; i < 5; ++i) {
            if (conversion == UnicodeString(kRGBKeywords[i]))
                m_rgbConversion = RGBCONVERSION(i);
        }
        // Second spellings for two of the conversions. They are not in kRGBKeywords, so the loop
        // has left the field alone when one of these matches.
        if (conversion == UnicodeString(u"all-gray"))
            m_rgbConversion = RGBCONVERSION_ALL;
        else if (conversion == UnicodeString(u"all-cmyk"))
            m_rgbConversion = RGBCONVERSION_CMYK;
        break;
    }
    case KN_rasterize_resolution: setRasterizeResolution(v.getIntegerValue()); break;
    case KN_scale_page_width:
    case KN_scale_page_height:
        // A plain number is refused, as it would say neither a scale nor a unit, and so are zero
        // and negative sizes. The value is stored unconverted, so save can write it in the form in
        // which it was read.
        if ((v.isPercentage() || v.isLength()) && v.getRealValue(KU_NONE) > 0.0)
            (name == KN_scale_page_width ? m_outputWidth : m_outputHeight) = v;
        break;
    case KN_page_labels: m_pageLabels = File::isTrue(v); break;
    case KN_linearized: m_linearize = File::isTrue(v); break;
    case KN_reverse_page: m_reversePage = File::isTrue(v); break;
    // Both spellings are read, but save writes only the first.
    case KN_import_3D_annotation:
    case KN_import_3Dannotation: m_import3DAnnotation = File::isTrue(v); break;
    case KN_import_textmarkup_annotation: m_importTextmarkupAnnotation = File::isTrue(v); break;
    case KN_convert_colorspace: m_convertImageColorSpace = File::isTrue(v); break;
    case KN_transparency_color_space: m_transparencyColorSpace = raw; break;
    // Clearing the defaulted flag records that a choice was made, even when the chosen value
    // equals the default. save needs this to write an explicit false. The next option works alike.
    case KN_allow_embedding_lower_versions:
        m_embedLowerPdfInUpperMajorVersion = File::isTrue(v);
        m_embedLowerPdfDefaulted = false;
        break;
    case KN_allow_deprecated_annotation:
        m_allowDeprecatedAnnotation = File::isTrue(v);
        m_deprecatedAnnotationDefaulted = false;
        break;
    case KN_color_profile: m_colorProfile = text; break;
    case KN_creator: m_creator = text; break;
    case KN_producer: m_producer = text; break;
    case KN_draw_test_border: m_drawTestBorder = File::isTrue(v); break;
    default: break;
    }
}

// Writes options that differ from init() and many that do not. A few are left out while they have
// their initial state, since a missing attribute then reads back the same. Neither password is
// written, so after reading the section into a fresh object they have to be set again.
void PDFSettings::save(KvXmlSerializer* s) const
{
    File::startSection(s, KN_pdf_settings);
    File::write(s, KN_pdf_version, getPDFVersionStr());
    if (m_epsProcessorGiven) {
        const char16_t* processor = m_epsProcessor == 1 ? u"distiller" : m_epsProcessor == 2 ? u"ghostscript" : u"none";
        File::write(s, KN_EPS_processor, UnicodeString(processor));
    }
    if (!m_ghostscript.isEmpty())
        File::write(s, KN_ghostscript, m_ghostscript);
    if (!m_gsAddOptions.isEmpty())
        File::write(s, KN_gs_add_options, m_gsAddOptions);
    if (!m_joboptions.isEmpty())
        File::write(s, KN_joboptions, m_joboptions);
    File::write(s, KN_embed_all_fonts, UnicodeString(kEmbedAllKeywords[m_embedAllFonts]));
    File::writeBool(s, KN_error_on_embed_fault, m_errorOnEmbedFault);
    File::writeBool(s, KN_error_on_missing_glyph, m_errorOnMissingGlyph);
    File::write(s, KN_embed_font_encoding, m_embedFontEncoding);
    File::writeInt(s, KN_embed_subset_font_percentage, m_embedSubsetFontPercentage);
    File::write(s, KN_encryption_level, UnicodeString(kEncryptKeywords[m_encryptLevel]));
    // When the version admits no encryption, the printing attribute is left out and the other
    // permissions are written as false, whatever the fields hold. The fields stay as they are.
    const bool permissions = isControlPermission();
    if (permissions && inRange(m_printingAllowed, PRINTALLOW_NONE, PRINTALLOW_HIGH))
        File::write(s, KN_printing_allowed, UnicodeString(kPrintKeywords[m_printingAllowed]));
    File::writeBool(s, KN_no_changing, permissions && m_noChanging);
    File::writeBool(s, KN_no_content_copying, permissions && m_noContentCopying);
    File::writeBool(s, KN_no_adding_or_changing_comments, permissions && m_noAddingOrChangingComments);
    File::writeBool(s, KN_no_fill_form, permissions && m_noFillForm);
    File::writeBool(s, KN_no_accessibility, permissions && m_noAccessibility);
    File::writeBool(s, KN_no_assemble_doc, permissions && m_noAssembleDoc);
    File::writeBool(s, KN_image_color_profile, m_putImageColorProfile);
    File::write(s, KN_image_compression, UnicodeString(kCompressionKeywords[m_imageCompression]));
    File::writeInt(s, KN_jpeg_quality, m_jpegQuality);
    File::write(s, KN_image_downsampling, UnicodeString(kDownSamplingKeywords[m_imageDownSampling]));
    File::writeInt(s, KN_image_downsampling_target_dpi, m_imageDownSamplingTarget);
    File::writeInt(s, KN_image_downsampling_above_dpi, m_imageDownSamplingDPI);
    File::write(s, KN_grayscale_compression, UnicodeString(kCompressionKeywords[m_grayscaleImageCompression]));
    File::writeInt(s, KN_grayscale_jpeg_quality, m_grayscaleJPEGQuality);
    File::write(s, KN_grayscale_downsampling, UnicodeString(kDownSamplingKeywords[m_grayscaleImageDownSampling]));
    File::writeInt(s, KN_grayscale_downsampling_target_dpi, m_grayscaleImageDownSamplingTarget);
    File::writeInt(s, KN_grayscale_downsampling_above_dpi, m_grayscaleImageDownSamplingDPI);
    File::write(s, KN_monochrome_compression, UnicodeString(kMonochromeKeywords[m_monochromeImageCompression]));
    File::write(s, KN_monochrome_downsampling, UnicodeString(kDownSamplingKeywords[m_monochromeImageDownSampling]));
    File::writeInt(s, KN_monochrome_downsampling_target_dpi, m_monochromeImageDownSamplingTarget);
    File::writeInt(s, KN_monochrome_downsampling_above_dpi, m_monochromeImageDownSamplingDPI);
    File::writeBool(s, KN_text_and_lineart_compression, m_compressContentStream);
    // Left out when false, which is what init() sets.
    if (m_compressObjectStream)
        File::writeBool(s, KN_object_compression, true);
    File::writeBool(s, KN_gif_pass_through, m_gifPassThrough);
    File::writeBool(s, KN_use_launch_for_relative_uri, m_useLaunchForRelativeURI);
    // The host may store any conversion value; only the five known ones have a word.
    if (inRange(m_rgbConversion, RGBCONVERSION_NONE, RGBCONVERSION_CMYK))
        File::write(s, KN_rgb_conversion, UnicodeString(kRGBKeywords[m_rgbConversion]));
    File::writeInt(s, KN_rasterize_resolution, m_rasterizeResolution);
    File::writeBool(s, KN_page_labels, m_pageLabels);
    // A null value means that no output width was set, the state after init(). The height is
    // treated in the same way.
    if (!m_outputWidth.isNull())
        File::write(s, KN_scale_page_width, m_outputWidth.toString());
    if (!m_outputHeight.isNull())
        File::write(s, KN_scale_page_height, m_outputHeight.toString());
    File::writeBool(s, KN_linearized, m_linearize);
    File::writeBool(s, KN_reverse_page, m_reversePage);
    File::writeBool(s, KN_import_3D_annotation, m_import3DAnnotation);
    File::writeBool(s, KN_convert_colorspace, m_convertImageColorSpace);
    if (!m_transparencyColorSpace.isEmpty())
        File::write(s, KN_transparency_color_space, m_transparencyColorSpace);
    File::write(s, KN_color_profile, m_colorProfile);
    if (!m_creator.isEmpty())
        File::write(s, KN_creator, m_creator);
    if (!m_producer.isEmpty())
        File::write(s, KN_producer, m_producer);
    if (m_drawTestBorder)
        File::writeBool(s, KN_draw_test_border, true);
    // Written only after an explicit choice, so that a file that says nothing about the option
    // still says nothing after being read and saved.
    if (!m_embedLowerPdfDefaulted)
        File::writeBool(s, KN_allow_embedding_lower_versions, m_embedLowerPdfInUpperMajorVersion);
    if (!m_deprecatedAnnotationDefaulted)
        File::writeBool(s, KN_allow_deprecated_annotation, m_allowDeprecatedAnnotation);
    // The children must come after the last attribute, because any content closes the start tag
    // and no attribute can be added to it then.
    File::writeEmbedFonts(s, m_embedFonts);
    File::endSection(s);
}

// The settings object passed in is not used. The defaults are set at once, so unlike
// FormatterSettings a new object needs no separate call of init().
PDFSettings::PDFSettings(const DRSettings*)
{
    init();
}

// Assigns the fields directly and not through the setters, so no setter's range or version rule
// can stop a default. A new field needs its line here, since the constructor relies on this
// function too.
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
    // The two resolutions are set as a pair, the threshold at one and a half times the target: 72
    // gives 108 here and for grayscale, and 300 gives 450 for monochrome.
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
    // Together with the processor itself this brings back the state in which save omits the
    // attribute.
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
    // True together with a value of false means that nobody has chosen yet; the deprecated
    // annotation pair below starts in the same state.
    m_embedLowerPdfDefaulted = true;
    m_allowDeprecatedAnnotation = false;
    m_deprecatedAnnotationDefaulted = true;
    m_colorProfile.remove();
    m_drawTestBorder = false;
    m_pdfVersion = PDF14;
}

// The profile type has no name and no effect: there is one compression for all of them. Case does
// not matter, and an unknown keyword leaves the field unchanged without telling the caller. The
// five setters below behave alike.
void PDFSettings::setImageCompression(const UnicodeString& keyword, CompressionProfileType)
{
    setFromKeyword(m_imageCompression, keyword, kCompressionKeywords);
}

// Shares the words with the colour images but has its own field, so setting one never changes the
// other.
void PDFSettings::setGrayscaleImageCompression(const UnicodeString& keyword, CompressionProfileType)
{
    setFromKeyword(m_grayscaleImageCompression, keyword, kCompressionKeywords);
}

void PDFSettings::setImageDownSampling(const UnicodeString& keyword, CompressionProfileType)
{
    setFromKeyword(m_imageDownSampling, keyword, kDownSamplingKeywords);
}

void PDFSettings::setGrayscaleImageDownSampling(const UnicodeString& keyword, CompressionProfileType)
{
    setFromKeyword(m_grayscaleImageDownSampling, keyword, kDownSamplingKeywords);
}

// Monochrome images use the same downsampling words as the others; only their compression words
// differ.
void PDFSettings::setMonochromeImageDownSampling(const UnicodeString& keyword, CompressionProfileType)
{
    setFromKeyword(m_monochromeImageDownSampling, keyword, kDownSamplingKeywords);
}

// Needs its own array because its enum has other values: zlib is stored as 3 here, while
// setImageCompression stores it as 2.
void PDFSettings::setMonochromeImageCompression(const UnicodeString& keyword, CompressionProfileType)
{
    setFromKeyword(m_monochromeImageCompression, keyword, kMonochromeKeywords);
}

} // namespace DroEngine
