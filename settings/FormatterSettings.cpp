#include "settings/FormatterSettings.h"

#include <unicode/locid.h>

#include "common/KvNameEnum.h"
#include "common/KvNameTable.h"
#include "common/KvParser.h"
#include "common/KvTokenizer.h"
#include "settings/DRSettings.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

constexpr float kPointsPerInch = 72.0f;

} // namespace

FormatterSettings::FormatterSettings() = default;

void FormatterSettings::init()
{
    m_errorQueue.clear();
    m_defaultLang = DRLang();
    m_defaultLang2 = DRLang(KvLang(icu::Locale::getEnglish()));
    m_defaultCJK = DroText::DRTextSplitter::getDefaultCJKLang(m_defaultLang);
    m_defaultPageWidth = KvValue(210.0, KU_MM);
    m_defaultPageHeight = KvValue(297.0, KU_MM);
    m_defaultFontSize = 10.0f;
    m_borderThinWidth = 1.0f;
    m_borderMediumWidth = 3.0f;
    m_borderThickWidth = 5.0f;
    m_normalLineHeight = 1.2f;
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
    m_baselineModeGiven = false;
    m_bugfixBidiOverride = false;
    m_bidiOverrideModeGiven = false;
    m_bugfixIntrusionDisplace = false;
    m_intrusionDisplaceModeGiven = false;
    m_glimmerpane = false;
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

void FormatterSettings::setPageSize(KvValue& field, const KvValue& v)
{
    if (!v.isNumeric() || !(v.getRealValue() > 0.0))
        return;
    if (v.isInteger() || v.getUnitType() == KU_NUMBER) {
        field = KvValue(v.getRealValue(), KU_PX);
        return;
    }
    if (v.isLength() || v.getUnitType() == KU_PX)
        field = v;
}

KvLength FormatterSettings::pageSizeLength(const KvValue& v) const
{
    if (v.isNumber() && v.getUnitType() == KU_PX)
        return KvLength(float(v.getRealValue()) * float(m_pixelLength));
    return KvLength(v);
}

void FormatterSettings::setPxpi(float ppi)
{
    if (!(ppi >= 1.0f && ppi <= 1000000.0f))
        return;
    m_pixelLength = kPointsPerInch / ppi;
}

float FormatterSettings::getPxpi() const
{
    if (float(m_pixelLength) == 0.0f)
        return 0.0f;
    return kPointsPerInch / float(m_pixelLength);
}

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

int32_t FormatterSettings::getWaterMarkFontWeight() const
{
    if (m_userWatermarkText.isEmpty())
        return 700;
    const KvValue& w = m_userWatermarkFontWeight;
    if (w.isNumeric()) {
        double n = w.getRealValue();
        return (n >= 100.0 && n <= 900.0) ? int32_t(n) : 400;
    }
    if (w.isName(KvName(KN_bold)))
        return 700;
    return 400;
}

float FormatterSettings::getWaterMarkOpacity() const
{
    const KvValue& o = m_userWatermarkOpacity;
    if (!o.isNumeric())
        return 0.0f;
    double n = o.getRealValue(KU_NUMBER);
    return (n > 0.0 && n <= 1.0) ? float(n) : 0.0f;
}

KvError FormatterSettings::popError()
{
    if (m_errorQueue.empty())
        return KvError();
    KvError e = m_errorQueue.front();
    m_errorQueue.pop_front();
    return e;
}

} // namespace DroEngine
