/*
 * Holds the formatter's options: it sets their defaults, reads them from a settings element,
 * answers questions about them and writes them back. init() puts the options to their defaults,
 * and load() then changes just those that the element gives, so it works on top of whatever state
 * is already there. load() passes each attribute without a namespace to loadAttribute() and each
 * child element to loadPunctuationSpacing(). save() writes attributes that loadAttribute() knows,
 * followed by the spacing elements. Several options carry a companion flag that records whether a
 * value was given, and save() leaves those options out until it is set.
 */
#include "settings/FormatterSettings.h"

#include <unicode/locid.h>

#include "common/KvNameEnum.h"
#include "common/KvNameTable.h"
#include "common/KvParser.h"
#include "common/KvTokenizer.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "settings/DRSettings.h"
#include "settings/OptionSettingFile.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

// Links pixel density and pixel length in both directions: setPxpi() divides it by the density and
// getPxpi() divides it by the length.
constexpr float kPointsPerInch = 72.0f;

using File = OptionSettingFile;

// The punctuation-spacing elements, in the order of the maps of a record.
constexpr KvNameEnum kSpacingElements[] = {
    KN_space_before_punctuation,
    KN_space_after_punctuation,
    KN_space_between_punctuation_and_digit,
    KN_space_between_digit_and_punctuation,
};

// Picks one of the four maps of a record by the position of its element in kSpacingElements, so
// the case order here and the order of that array have to change together. For example, index 1 is
// both KN_space_after_punctuation and spaceEndPunctuation. An index outside 0 to 2 lands in the
// last map, which is why callers must rule out -1 first.
std::map<char16_t, KvValue>& spacingMap(DR_EUPunctuationSpaces& record, int32_t index)
{
    switch (index) {
    case 0: return record.spaceStartPunctuation;
    case 1: return record.spaceEndPunctuation;
    case 2: return record.spaceBetweenPunctuationAndDigit;
    default: return record.spaceBetweenDigitAndPunctuation;
    }
}

const std::map<char16_t, KvValue>& spacingMap(const DR_EUPunctuationSpaces& record, int32_t index)
{
    // The cast selects the overload above; without it this function would call itself without end.
    // That overload merely picks a member, and the result becomes const again on return.
    return spacingMap(const_cast<DR_EUPunctuationSpaces&>(record), index);
}

// Gives the index that spacingMap() expects, or -1 for an element that is no punctuation spacing.
int32_t spacingElementIndex(KvName name)
{
    for (int32_t i = 0; i < 4; ++i) {
        if (name == kSpacingElements[i])
            return i;
    }
    return -1;
}

} // namespace

// Does not call init(), so the defaults set there take effect when init() is called.
FormatterSettings::FormatterSettings() = default;

// Sets the defaults that load() builds on. Calling it again drops queued errors, the spacing
// records and the user's watermark settings as well as resetting the plain values.
void FormatterSettings::init()
{
    m_errorQueue.clear();
    m_defaultLang = DRLang();
    m_defaultLang2 = DRLang(KvLang(icu::Locale::getEnglish()));
    // Derived from m_defaultLang, so it has to come after that field has been reset; otherwise it
    // would follow the previous language.
    m_defaultCJK = DroText::DRTextSplitter::getDefaultCJKLang(m_defaultLang);
    m_defaultPageWidth = KvValue(210.0, KU_MM);
    m_defaultPageHeight = KvValue(297.0, KU_MM);
    m_defaultFontSize = 10.0f;
    m_borderThinWidth = 1.0f;
    m_borderMediumWidth = 3.0f;
    m_borderThickWidth = 5.0f;
    m_normalLineHeight = 1.2f;
    // The length of one pixel at 96 pixels per inch: 72 / 96 = 0.75.
    m_pixelLength = 0.75f;
    m_defaultColorStr = UnicodeString(u"black");
    m_defaultColor = KvColor(KvName(KN_black));
    m_tableAutoLayoutLimit = DefaultTableAutoLayoutLimit;
    m_twoPassFormatting = false;
    m_tableIsReferenceArea = false;
    m_defaultFromPageMasterRegion = false;
    m_normalize = UNORM_NONE;
    m_textKashidaSpace = 1.0f;
    m_obliqueSkew = 0.0f;
    m_boldRatio = 0.0f;
    m_pairKerning = false;
    m_latinLigature = false;
    m_kanaLigature = true;
    m_convertDoublePrimeQuotation = false;
    m_punctuationTrimJ = true;
    m_punctuationTrimJ_adjacentHalf = false;
    m_hangingPunctuationWithTrim = false;
    m_textAutospaceJ = true;
    m_textAutospaceJex = true;
    m_textAutospaceMode = 0;
    m_verticalUnderlineSide = KvName(KN_auto);
    m_jPunctTrimRatio = 0.5f;
    m_jAutospaceRatio = 0.25f;
    m_appendNonStarterCharacters.remove();
    m_appendNonEndOfLineCharacters.remove();
    m_textDecorationMode = 1;
    m_punctuationSpaces.clear();
    m_baselineMode = 4;
    // This flag and the two other Given flags below start out false, so save() writes these modes
    // just when a settings file has named them, even if the value named equals the default.
    m_baselineModeGiven = false;
    m_bugfixBidiOverride = false;
    m_bidiOverrideModeGiven = false;
    m_bugfixIntrusionDisplace = false;
    m_intrusionDisplaceModeGiven = false;
    m_glimmerpane = false;
    // An empty list leaves no script in the set, since the setter clears it before reading.
    setWindowsFontAPI(UnicodeString());
    m_prnOrientation = PRN_AUTO;
    m_pscriptPassThrough = true;
    m_separatePrinterDuplexJob = true;
    m_wordsplice = true;
    m_fixedWidthSpaceTreatment = FWST_TRUE;
    m_thinSpaceWidth = 0.2f;
    m_hairSpaceWidth = 0.1f;
    setNonNegativeLength(m_printerMarkWidth, KvLength(0.24f));
    setNonNegativeLength(m_printerMarkLength, KvLength(10.0, KU_MM));
    setNonNegativeLength(m_printerMarkMargin, KvLength(3.0, KU_MM));
    m_sRGB.remove();
    m_sRGBUri = KvUri();
    m_cgm2EMFRenderer = false;
    m_svg2EMFRenderer = false;
    m_mathML2EMFRenderer = false;
    m_textUnderlineMode = 5;
    m_userWatermarkText.remove();
    m_userWatermarkFontFamily.remove();
    m_userWatermarkFontWeight = KvValue();
    m_userWatermarkFontStyle = KvName();
    m_userWatermarkOpacity = KvValue();
    m_viewportReferenceMode = 5;
    m_processingPages = 1;
    m_verboseXmlOutput = false;
}

// Takes a new page dimension, or leaves the field as it was when the value is no usable size. The
// test is written as a negated "greater than" so that NaN is turned away along with zero and
// negative numbers.
void FormatterSettings::setPageSize(KvValue& field, const KvValue& v)
{
    if (!v.isNumeric() || !(v.getRealValue() > 0.0))
        return;
    // A bare number counts as pixels: 800 is stored as 800 px. It stays in pixels here, so that a
    // pixel density set afterwards still has its effect.
    if (v.isInteger() || v.getUnitType() == KU_NUMBER) {
        field = KvValue(v.getRealValue(), KU_PX);
        return;
    }
    // Values in another unit, such as a percentage, match neither test and are ignored.
    if (v.isLength() || v.getUnitType() == KU_PX)
        field = v;
}

// Turns a stored page dimension into a length at the time of asking. Pixels are multiplied by the
// current pixel length, so 800 px gives 600 at the default 0.75 and 192 once setPxpi(300) has made
// it 0.24. Other values are converted by KvLength itself.
KvLength FormatterSettings::pageSizeLength(const KvValue& v) const
{
    if (v.isNumber() && v.getUnitType() == KU_PX)
        return KvLength(float(v.getRealValue()) * float(m_pixelLength));
    return KvLength(v);
}

// Stores the density as the length of one pixel: 96 gives 0.75 and 144 gives 0.5. Densities
// outside 1 to 1000000, and NaN, leave the old length in place, which also keeps the division away
// from zero.
void FormatterSettings::setPxpi(float ppi)
{
    if (!(ppi >= 1.0f && ppi <= 1000000.0f))
        return;
    m_pixelLength = kPointsPerInch / ppi;
}

float FormatterSettings::getPxpi() const
{
    // A pixel length of zero has no density, so this returns 0 instead of dividing by it.
    if (float(m_pixelLength) == 0.0f)
        return 0.0f;
    return kPointsPerInch / float(m_pixelLength);
}

// Keeps the colour both as the text to be saved and as the resolved value used for drawing. An
// empty text returns false before either is touched, and m_defaultColor changes just when the text
// resolves to a valid colour.
bool FormatterSettings::setDefaultColor(const UnicodeString& text)
{
    if (text.isEmpty())
        return false;
    m_defaultColorStr = text;
    KvColor c = DRSettings::checkDefaultColor(text);
    if (c.isInvalid())
        return false;
    m_defaultColor = c;
    return true;
}

// Replaces the whole set of scripts with those named in a comma-separated list. Names that are no
// known script are dropped, so they do not come back in getWindowsFontAPI(). Reading stops at the
// first empty item, which is also how the end of the text shows itself.
void FormatterSettings::setWindowsFontAPI(const UnicodeString& text)
{
    m_windowsFontAPIScripts.clear();
    KvTokenizer tokenizer(text);
    for (;;) {
        UnicodeString item = tokenizer.nextSeparatedValue(u',');
        if (item.isEmpty())
            break;
        KvScript script{KvName(item)};
        if (script.isKnown())
            m_windowsFontAPIScripts.insert(script.getCode());
    }
}

// Builds the list from the stored codes in the form that setWindowsFontAPI() reads, so a saved
// list loads back to the same set. No scripts give an empty string.
UnicodeString FormatterSettings::getWindowsFontAPI() const
{
    UnicodeString out;
    for (int32_t code : m_windowsFontAPIScripts) {
        if (!out.isEmpty())
            out.append(u',');
        out.append(KvScript(code).getScriptCode().toString());
    }
    return out;
}

// A CJK language also becomes the source of the CJK default; another language leaves that default
// alone. The order of calls therefore matters: setting a CJK default language after
// setDefaultCJK() replaces the earlier choice, while the reverse order keeps it.
void FormatterSettings::setDefaultLang(const DRLang& lang)
{
    m_defaultLang = lang;
    if (lang.toScript().isCJK())
        setDefaultCJK(lang);
}

void FormatterSettings::setDefaultCJK(const DRLang& lang)
{
    m_defaultCJK = DroText::DRTextSplitter::getDefaultCJKLang(lang);
}

// Keeps the text as given, which save() writes, next to the URI resolved against base. An empty
// text leaves both unchanged.
void FormatterSettings::setsRGB(const UnicodeString& text, const KvUri& base)
{
    if (text.isEmpty())
        return;
    m_sRGB = text;
    m_sRGBUri = KvUri(base, text);
}

void FormatterSettings::setUserWatermarkFontWeight(const UnicodeString& text)
{
    m_userWatermarkFontWeight = KvParser::parse(text, 0);
}

void FormatterSettings::setUserWatermarkOpacity(const UnicodeString& text)
{
    m_userWatermarkOpacity = KvParser::parse(text, 0);
}

UnicodeString FormatterSettings::getUserWatermarkFontStyle() const
{
    return m_userWatermarkFontStyle.toString();
}

// The user's family counts just when a watermark text is set too; a family on its own has no
// effect. The style and weight getters below follow the same rule.
UnicodeString FormatterSettings::getWaterMarkFontFamily() const
{
    if (!m_userWatermarkText.isEmpty() && !m_userWatermarkFontFamily.isEmpty())
        return m_userWatermarkFontFamily;
    return UnicodeString(u"sans-serif");
}

KvName FormatterSettings::getWaterMarkFontStyle() const
{
    if (!m_userWatermarkText.isEmpty() && !m_userWatermarkFontStyle.isNull())
        return m_userWatermarkFontStyle;
    return KvName(KN_normal);
}

// Without a user text the weight is 700. With one, the user's weight is checked, and anything
// unusable falls back to 400.
int32_t FormatterSettings::getWaterMarkFontWeight() const
{
    if (m_userWatermarkText.isEmpty())
        return 700;
    const KvValue& w = m_userWatermarkFontWeight;
    if (w.isNumeric()) {
        double n = w.getRealValue();
        // The fraction is cut off and out-of-range numbers become normal weight: 650.5 gives 650,
        // while 50 and 950 both give 400. NaN fails the comparison and gives 400 as well.
        return (n >= 100.0 && n <= 900.0) ? int32_t(n) : 400;
    }
    if (w.isName(KvName(KN_bold)))
        return 700;
    return 400;
}

// Returns 0 when no usable opacity is set, so callers can take 0 as "not given". Unlike the other
// watermark getters it does not look at the text. A value of 0.4 is returned as it is; 1.5 or -1
// becomes 0.
float FormatterSettings::getWaterMarkOpacity() const
{
    const KvValue& o = m_userWatermarkOpacity;
    if (!o.isNumeric())
        return 0.0f;
    double n = o.getRealValue(KU_NUMBER);
    return (n > 0.0 && n <= 1.0) ? float(n) : 0.0f;
}

// Applies the attributes in the order in which the parser hands them over, then the child
// elements. Options that are absent keep their present values, so settings can be loaded one after
// another.
void FormatterSettings::load(KvXmlParser* parser)
{
    // Relative references in the settings are resolved against the document that contains them.
    const KvUri base(parser->getDocumentUri());
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        // Attributes in a namespace are not options of this element.
        if (!parser->getAttributeNamespaceUri(i).isNull())
            continue;
        loadAttribute(parser->getAttributeLocalName(i), parser->getAttributeValue(i), base);
    }
    File::readChildren(parser, [&] { loadPunctuationSpacing(parser); });
}

// Parses the text once and lets each option decide what it accepts. Depending on the option, an
// unfitting value is ignored or counts as off. Unknown names fall through to the default case and
// change nothing. The variable f holds a usable number just after getNumber() or getRatio() has
// returned true.
void FormatterSettings::loadAttribute(KvName name, const UnicodeString& text, const KvUri& base)
{
    const KvValue v = File::parse(text);
    float f = 0.0f;
    switch (static_cast<KvNameEnum>(name)) {
    case KN_default_page_width: setDefaultPageWidth(v); break;
    case KN_default_page_height: setDefaultPageHeight(v); break;
    case KN_default_font_size: setDefaultFontSize(KvLength(v)); break;
    case KN_border_thin_width: setBorderThinWidth(KvLength(v)); break;
    case KN_border_medium_width: setBorderMediumWidth(KvLength(v)); break;
    case KN_border_thick_width: setBorderThickWidth(KvLength(v)); break;
    case KN_normal_line_height:
        if (File::getNumber(v, f))
            setNormalLineHeight(f);
        break;
    case KN_default_color: setDefaultColor(v.toString()); break;
    case KN_pxpi:
        if (File::getNumber(v, f))
            setPxpi(f);
        break;
    case KN_default_lang: setDefaultLang(DRLang(v.toString())); break;
    case KN_default_CJK: setDefaultCJK(DRLang(v.toString())); break;
    case KN_pair_kerning: m_pairKerning = File::isTrue(v); break;
    case KN_latin_ligature: m_latinLigature = File::isTrue(v); break;
    case KN_convert_double_prime_quotation_mark: m_convertDoublePrimeQuotation = File::isTrue(v); break;
    case KN_punctuation_trim:
        // One attribute drives two fields. The value adjacent-half needs both on; every other
        // value must clear the second, or an earlier adjacent-half would stay in force and save()
        // would write it again.
        if (v.isName(KvName(KN_adjacent_half))) {
            m_punctuationTrimJ = true;
            m_punctuationTrimJ_adjacentHalf = true;
        } else {
            m_punctuationTrimJ = File::isTrue(v);
            m_punctuationTrimJ_adjacentHalf = false;
        }
        break;
    case KN_hanging_punctuation_with_trim: m_hangingPunctuationWithTrim = File::isTrue(v); break;
    case KN_text_autospace: m_textAutospaceJ = File::isTrue(v); break;
    case KN_fixed_width_space_treatment:
        if (v.isName(KvName(KN_always)))
            m_fixedWidthSpaceTreatment = FWST_ALWAYS;
        else
            m_fixedWidthSpaceTreatment = File::isTrue(v) ? FWST_TRUE : FWST_FALSE;
        break;
    // Number options ignore what is no number: a NaN width would spread through layout.
    case KN_thin_space_width:
        if (File::getNumber(v, f))
            m_thinSpaceWidth = f;
        break;
    case KN_hair_space_width:
        if (File::getNumber(v, f))
            m_hairSpaceWidth = f;
        break;
    case KN_vertical_underline_side:
        // Other names are ignored, so the field holds one of these three.
        if (v.isName(KvName(KN_auto)) || v.isName(KvName(KN_left)) || v.isName(KvName(KN_right)))
            m_verticalUnderlineSide = v.getNameValue();
        break;
    case KN_punctuation_spacing:
        if (File::getRatio(v, f))
            m_jPunctTrimRatio = f;
        break;
    case KN_text_autospace_width:
        if (File::getRatio(v, f))
            m_jAutospaceRatio = f;
        break;
    case KN_text_autospace_mode: m_textAutospaceMode = v.getIntegerValue(); break;
    case KN_table_auto_layout_limit: setTableAutoLayoutLimit(v.getIntegerValue()); break;
    case KN_default_from_page_master_region: m_defaultFromPageMasterRegion = File::isTrue(v); break;
    case KN_append_non_starter_characters: m_appendNonStarterCharacters = v.toString(); break;
    case KN_append_non_end_of_line_characters: m_appendNonEndOfLineCharacters = v.toString(); break;
    case KN_text_kashida_space:
        if (File::getRatio(v, f))
            m_textKashidaSpace = f;
        break;
    case KN_oblique_skew:
        if (File::getNumber(v, f))
            m_obliqueSkew = f;
        break;
    case KN_bold_ratio:
        if (File::getNumber(v, f))
            m_boldRatio = f;
        break;
    case KN_text_decoration_mode: m_textDecorationMode = v.getIntegerValue(); break;
    case KN_text_underline_mode: m_textUnderlineMode = v.getIntegerValue(); break;
    case KN_two_pass_formatting: m_twoPassFormatting = File::isTrue(v); break;
    case KN_table_is_reference_area: m_tableIsReferenceArea = File::isTrue(v); break;
    case KN_Glimmerpane: m_glimmerpane = File::isTrue(v); break;
    case KN_WindowsFontAPI: setWindowsFontAPI(v.toString()); break;
    // Accepts auto or a number; other values leave the orientation unchanged.
    case KN_PrinterOrientation:
        if (v.isName(KvName(KN_auto)))
            m_prnOrientation = PRN_AUTO;
        else if (v.isNumeric())
            setPrnOrientation(PRNORIENTATION(v.getIntegerValue()));
        break;
    // These two options are on by default and are turned off by an explicit false, so an
    // unrecognised value leaves them on. The switches tested with isTrue() work the other way
    // round and need an explicit true.
    case KN_PscriptPassThrough: m_pscriptPassThrough = !File::isFalse(v); break;
    case KN_SeparatePrinterDuplexJob: m_separatePrinterDuplexJob = !File::isFalse(v); break;
    case KN_CGMtoEMF: m_cgm2EMFRenderer = File::isTrue(v); break;
    case KN_SVGtoEMF: m_svg2EMFRenderer = File::isTrue(v); break;
    case KN_MathMLtoEMF: m_mathML2EMFRenderer = File::isTrue(v); break;
    case KN_Wordsplice: m_wordsplice = File::isTrue(v); break;
    // The flag is set even if the mode equals the default, so that save() repeats what the file
    // stated.
    case KN_baseline_mode:
        m_baselineMode = v.getIntegerValue();
        m_baselineModeGiven = true;
        break;
    case KN_bidi_override_mode:
        // Just the threshold is remembered, not the number: 5 and 7 both turn this on, and save()
        // writes either as 5. The intrusion mode below works the same way with 6 as its threshold.
        m_bugfixBidiOverride = v.getIntegerValue() >= 5;
        m_bidiOverrideModeGiven = true;
        break;
    case KN_intrusion_displace_mode:
        m_bugfixIntrusionDisplace = v.getIntegerValue() >= 6;
        m_intrusionDisplaceModeGiven = true;
        break;
    case KN_watermark_text: m_userWatermarkText = v.toString(); break;
    case KN_watermark_font_family: m_userWatermarkFontFamily = v.toString(); break;
    case KN_watermark_font_weight: setUserWatermarkFontWeight(v.toString()); break;
    case KN_watermark_font_style: setUserWatermarkFontStyle(v.toString()); break;
    case KN_watermark_opacity: setUserWatermarkOpacity(v.toString()); break;
    // Two names set the same field, here and for the margin below. save() writes the printer-marks
    // form, so a file that uses the other name changes its spelling when saved.
    case KN_printer_marks_line_length:
    case KN_printer_mark_length:
        if (v.isLength())
            setPrinterMarkLength(KvLength(v));
        break;
    case KN_printer_marks_line_width:
        if (v.isLength())
            setPrinterMarkWidth(KvLength(v));
        break;
    case KN_printer_marks_zero_margin:
    case KN_printer_mark_margin:
        if (v.isLength())
            setPrinterMarkMargin(KvLength(v));
        break;
    case KN_sRGB: setsRGB(v.toString(), base); break;
    case KN_viewport_length_units_mode: m_viewportReferenceMode = v.getIntegerValue(); break;
    case KN_processing_pages: setProcessingPages(v.getIntegerValue()); break;
    case KN_verbose_xml_output: m_verboseXmlOutput = File::isTrue(v); break;
    default: break;
    }
}

// Adds the characters of one spacing element to the map that its name selects for its language.
// Elements with another name, and elements without a language, are skipped.
void FormatterSettings::loadPunctuationSpacing(KvXmlParser* parser)
{
    const int32_t index = spacingElementIndex(parser->getLocalName());
    if (index < 0)
        return;
    const KvName none;
    const UnicodeString language = parser->getAttributeValue(none, KvName(KN_language)).trim();
    if (language.isEmpty())
        return;
    const DRLang lang(language);
    const UnicodeString chars = parser->getAttributeValue(none, KvName(KN_code_points)).trim();
    const KvValue amount = File::parse(parser->getAttributeValue(none, KvName(KN_space_amount)));
    // An empty list of characters takes the language's spacing away altogether.
    if (chars.isEmpty()) {
        // This removes the record with all four maps, whichever of the four element names carried
        // the empty list.
        m_punctuationSpaces.erase(lang);
        return;
    }
    // Creates an empty record the first time a language appears.
    std::map<char16_t, KvValue>& map = spacingMap(m_punctuationSpaces[lang], index);
    for (int32_t i = 0; i < chars.length(); ++i) {
        const char16_t c = chars.charAt(i);
        // White space in the list separates characters for the reader and gets no spacing of its
        // own.
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ')
            continue;
        // An entry that already exists is left alone: for a character listed twice, the first
        // amount stands until the language's record is erased.
        map.emplace(c, amount);
    }
}

// Writes the section so that load() can read it back. Some options are left out while they have
// their default value or were not given, which keeps the file short. Attributes must be complete
// before the first child element, because XML has them in the start tag; hence the spacing
// elements come last.
void FormatterSettings::save(KvXmlSerializer* s) const
{
    File::startSection(s, KN_formatter_settings);
    File::write(s, KN_default_page_width, m_defaultPageWidth.toString());
    File::write(s, KN_default_page_height, m_defaultPageHeight.toString());
    File::writeLength(s, KN_default_font_size, m_defaultFontSize);
    File::writeLength(s, KN_border_thin_width, m_borderThinWidth);
    File::writeLength(s, KN_border_medium_width, m_borderMediumWidth);
    File::writeLength(s, KN_border_thick_width, m_borderThickWidth);
    File::writeNumber(s, KN_normal_line_height, m_normalLineHeight);
    File::write(s, KN_default_color, m_defaultColorStr);
    // Saved as a density, the form setPxpi() expects, and not as the stored pixel length: 0.75 is
    // written as 96.
    File::writeNumber(s, KN_pxpi, getPxpi());
    // The language goes before the CJK default. When attributes are read back in this order, a CJK
    // language sets the CJK default first and the explicit value then replaces it; the other way
    // round the explicit value would be lost.
    File::write(s, KN_default_lang, m_defaultLang.toISO3String());
    File::write(s, KN_default_CJK, m_defaultCJK.toISO3String());
    File::writeBool(s, KN_pair_kerning, m_pairKerning);
    File::writeBool(s, KN_latin_ligature, m_latinLigature);
    if (m_convertDoublePrimeQuotation)
        File::writeBool(s, KN_convert_double_prime_quotation_mark, true);
    if (m_punctuationTrimJ_adjacentHalf)
        File::write(s, KN_punctuation_trim, KvName(KN_adjacent_half).toString());
    else
        File::writeBool(s, KN_punctuation_trim, m_punctuationTrimJ);
    if (m_hangingPunctuationWithTrim)
        File::writeBool(s, KN_hanging_punctuation_with_trim, true);
    File::writeBool(s, KN_text_autospace, m_textAutospaceJ);
    if (m_fixedWidthSpaceTreatment == FWST_ALWAYS)
        File::write(s, KN_fixed_width_space_treatment, KvName(KN_always).toString());
    else
        File::writeBool(s, KN_fixed_width_space_treatment, m_fixedWidthSpaceTreatment == FWST_TRUE);
    File::writeNumber(s, KN_thin_space_width, m_thinSpaceWidth);
    File::writeNumber(s, KN_hair_space_width, m_hairSpaceWidth);
    File::write(s, KN_vertical_underline_side, m_verticalUnderlineSide.toString());
    File::writeNumber(s, KN_punctuation_spacing, m_jPunctTrimRatio);
    File::writeNumber(s, KN_text_autospace_width, m_jAutospaceRatio);
    if (m_textAutospaceMode > 0)
        File::writeInt(s, KN_text_autospace_mode, m_textAutospaceMode);
    File::writeInt(s, KN_table_auto_layout_limit, m_tableAutoLayoutLimit);
    File::writeBool(s, KN_default_from_page_master_region, m_defaultFromPageMasterRegion);
    if (!m_appendNonStarterCharacters.isEmpty())
        File::write(s, KN_append_non_starter_characters, m_appendNonStarterCharacters);
    if (!m_appendNonEndOfLineCharacters.isEmpty())
        File::write(s, KN_append_non_end_of_line_characters, m_appendNonEndOfLineCharacters);
    // The stored ratio is written as a percentage, so the default 1.0 appears as 100 percent.
    File::write(s, KN_text_kashida_space, KvValue(double(m_textKashidaSpace) * 100.0, KU_PERCENT).toString());
    if (m_obliqueSkew != 0.0f)
        File::writeNumber(s, KN_oblique_skew, m_obliqueSkew);
    if (m_boldRatio != 0.0f)
        File::writeNumber(s, KN_bold_ratio, m_boldRatio);
    File::writeInt(s, KN_text_decoration_mode, m_textDecorationMode);
    File::writeInt(s, KN_text_underline_mode, m_textUnderlineMode);
    File::writeBool(s, KN_two_pass_formatting, m_twoPassFormatting);
    File::writeBool(s, KN_table_is_reference_area, m_tableIsReferenceArea);
    File::writeBool(s, KN_Glimmerpane, m_glimmerpane);
    File::write(s, KN_WindowsFontAPI, getWindowsFontAPI());
    if (m_prnOrientation == PRN_AUTO)
        File::write(s, KN_PrinterOrientation, KvName(KN_auto).toString());
    else
        File::writeInt(s, KN_PrinterOrientation, m_prnOrientation);
    File::writeBool(s, KN_PscriptPassThrough, m_pscriptPassThrough);
    if (!m_separatePrinterDuplexJob)
        File::writeBool(s, KN_SeparatePrinterDuplexJob, false);
    if (m_cgm2EMFRenderer)
        File::writeBool(s, KN_CGMtoEMF, true);
    if (m_svg2EMFRenderer)
        File::writeBool(s, KN_SVGtoEMF, true);
    if (m_mathML2EMFRenderer)
        File::writeBool(s, KN_MathMLtoEMF, true);
    File::writeBool(s, KN_Wordsplice, m_wordsplice);
    if (m_baselineModeGiven)
        File::writeInt(s, KN_baseline_mode, m_baselineMode);
    if (m_bidiOverrideModeGiven)
        File::writeInt(s, KN_bidi_override_mode, m_bugfixBidiOverride ? 5 : 4);
    if (m_intrusionDisplaceModeGiven)
        File::writeInt(s, KN_intrusion_displace_mode, m_bugfixIntrusionDisplace ? 6 : 5);
    if (!m_userWatermarkText.isEmpty())
        File::write(s, KN_watermark_text, m_userWatermarkText);
    if (!m_userWatermarkFontFamily.isEmpty())
        File::write(s, KN_watermark_font_family, m_userWatermarkFontFamily);
    if (!m_userWatermarkFontWeight.isNull())
        File::write(s, KN_watermark_font_weight, m_userWatermarkFontWeight.toString());
    if (!m_userWatermarkFontStyle.isNull())
        File::write(s, KN_watermark_font_style, m_userWatermarkFontStyle.toString());
    if (!m_userWatermarkOpacity.isNull())
        File::write(s, KN_watermark_opacity, m_userWatermarkOpacity.toString());
    File::writeLength(s, KN_printer_marks_line_length, m_printerMarkLength);
    File::writeLength(s, KN_printer_marks_line_width, m_printerMarkWidth);
    File::writeLength(s, KN_printer_marks_zero_margin, m_printerMarkMargin);
    if (!m_sRGB.isEmpty())
        File::write(s, KN_sRGB, m_sRGB);
    // Values up to 5, the default among them, are not written.
    if (m_viewportReferenceMode >= 6)
        File::writeInt(s, KN_viewport_length_units_mode, m_viewportReferenceMode);
    savePunctuationSpacing(s);
    File::endSection(s);
}

// Writes one element for each character, even where several share an amount: "!" and "?" with the
// same spacing become two elements. loadPunctuationSpacing() gathers them into the same maps
// again. A record whose maps are empty writes nothing.
void FormatterSettings::savePunctuationSpacing(KvXmlSerializer* s) const
{
    for (const auto& [lang, record] : m_punctuationSpaces) {
        const UnicodeString code = lang.toISO3String();
        for (int32_t index = 0; index < 4; ++index) {
            for (const auto& [c, amount] : spacingMap(record, index)) {
                s->text(UnicodeString(u"\n"));
                s->startElement(KvName(), KvName(), KvName(kSpacingElements[index]));
                File::write(s, KN_language, code);
                File::write(s, KN_code_points, UnicodeString(c));
                File::write(s, KN_space_amount, amount.toString());
                s->endElement();
            }
        }
    }
}

// Hands out queued errors oldest first and removes each as it goes. An empty queue gives a default
// KvError.
KvError FormatterSettings::popError()
{
    if (m_errorQueue.empty())
        return KvError();
    // Copied before the removal, since pop_front() destroys the element that front() refers to.
    KvError e = m_errorQueue.front();
    m_errorQueue.pop_front();
    return e;
}

} // namespace DroEngine
