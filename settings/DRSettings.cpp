/*
 * Builds and holds the services and option sets of one formatting job, and answers questions that
 * need several of them together. init() fills the empty slots, making the font manager before the
 * graphic loader that takes it, and the setters here keep those slots filled, so later methods use
 * them without a null test. Break iterators are made on first request and kept in two maps, one
 * for lines and one for characters. Punctuation spacing goes from a language record to a raw
 * option value and then to a length for the text at hand. Image probing uses the loader, the page
 * defaults and the PDF options.
 */
#include "settings/DRSettings.h"

#include <cmath>
#include <limits>

#include <unicode/locid.h>
#include <unicode/uscript.h>

#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvXmlParser.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// Option bits of the graphic loader the settings make (the loader's cache and bit 16).
constexpr uint32_t kGraphicLoaderOptions = 24;

// Probed image sizes below this are taken as unknown, above the upper limit as runaway.
constexpr float kMinImageSize = 0.001f * 72.0f / 25.4f;
// The factor 72 / 25.4 turns millimetres into points, so the limits are 0.001 mm (about 0.0028 pt)
// and 100000 mm (about 283465 pt).
constexpr float kMaxImageSize = 100000.0f * 72.0f / 25.4f;

// Built on the first call and alive until the program ends, so getBreakIterator() can bind a
// reference to it.
const DRLang& englishLang()
{
    static const DRLang lang{KvLang(icu::Locale::getEnglish())};
    return lang;
}

// The language whose line-break rules stand for a script.
const DRLang& lineBreakLangForScript(int32_t script)
{
    // Static, because the function returns references to them; locals would be gone by the time
    // the caller looks them up.
    static const DRLang russian("ru");
    static const DRLang greek("el");
    static const DRLang thai("th");
    static const DRLang english("en");
    switch (script) {
    case USCRIPT_CYRILLIC: return russian;
    case USCRIPT_GREEK: return greek;
    case USCRIPT_THAI: return thai;
    // Scripts not named above, Latin and Han among them, share the English rules and so the same
    // iterator.
    default: return english;
    }
}

// Works on a copy, so the caller's text is unchanged. The apostrophe may stay as it is because the
// attribute is written in double quotes. Example: a<b&c becomes a&lt;b&amp;c; with the ampersand
// replaced last, the first entity would turn into &amp;lt;.
void appendEscapedAttribute(UnicodeString& out, const UnicodeString& text)
{
    UnicodeString escaped(text);
    // The ampersand first, so that the entities added after it stay as they are.
    escaped.findAndReplace(u"&", u"&amp;");
    escaped.findAndReplace(u"<", u"&lt;");
    escaped.findAndReplace(u">", u"&gt;");
    escaped.findAndReplace(u"\"", u"&quot;");
    out.append(escaped);
}

UnicodeString lengthText(KvLength l)
{
    return KvValue(l).toString();
}

} // namespace

DRSettings::DRSettings()
{
    init();
}

// Drops this object's references; a service that someone else still holds lives on. The option
// sets made with a pointer to this object go first, while the services still exist, and the
// graphic loader goes before the font manager it was given.
DRSettings::~DRSettings()
{
    for (auto& entry : m_lineBreakIterators)
        entry.second.reset();
    for (auto& entry : m_charBreakIterators)
        entry.second.reset();
    m_svgSettings = nullptr;
    m_kwtSettings = nullptr;
    m_xsltSettings = nullptr;
    m_textSettings = nullptr;
    m_pdfSettings = nullptr;
    m_formatterSettings = nullptr;
    m_lineBreakIterators.clear();
    m_charBreakIterators.clear();
    m_hyphenator = nullptr;
    m_graphicLoader = nullptr;
    m_fontManager = nullptr;
}

// Can be called again: existing services and option sets stay in place, so pointers handed out
// earlier remain good. The hyphenator slot is left alone.
void DRSettings::init()
{
    if (!m_fontManager) {
        m_fontManager = new DRFontManager(nullptr);
        m_fontManager->setGenericFontFamilyDefaults();
        m_fontManager->collectFontServiceError();
    }
    if (!m_formatterSettings)
        m_formatterSettings = new FormatterSettings();
    // Outside the test above on purpose of the contract: a repeated call must reset the options
    // even though the object already exists.
    m_formatterSettings->init();
    if (!m_graphicLoader)
        m_graphicLoader = new DRGraphicLoader(m_fontManager.get(), kGraphicLoaderOptions);
    // On the first run this object is still under construction and the slots filled below are
    // null, so the PDFSettings constructor must not depend on them.
    if (!m_pdfSettings)
        m_pdfSettings = new PDFSettings(this);
    if (!m_textSettings)
        m_textSettings = new TEXTSettings();
    if (!m_xsltSettings)
        m_xsltSettings = new XSLTSettings();
    if (!m_kwtSettings)
        m_kwtSettings = new KWTSettings();
    if (!m_svgSettings)
        m_svgSettings = new SVGSettings(this);
}

void DRSettings::initFontManager()
{
    // The current manager is the source of the new one and must stay alive during this
    // construction. The local pointer owns the new manager until the member takes it over.
    KvPtr<DRFontManager> fresh(new DRFontManager(m_fontManager.get()));
    fresh->setGenericFontFamilyDefaults();
    // The loader is switched before the old manager is released, so it is not left pointing at a
    // manager that may be gone.
    if (m_graphicLoader)
        m_graphicLoader->setFontManager(fresh.get());
    m_fontManager = fresh;
}

void DRSettings::setFontManager(DRFontManager* manager)
{
    // The right side is evaluated first, so the old manager is still there to be read. Unlike
    // initFontManager(), this path does not set the generic family defaults.
    if (!manager)
        m_fontManager = new DRFontManager(m_fontManager.get());
    else if (manager != m_fontManager.get())
        m_fontManager = manager;
    if (m_graphicLoader)
        m_graphicLoader->setFontManager(m_fontManager.get());
}

void DRSettings::setGraphicLoader(DRGraphicLoader* loader)
{
    if (!loader)
        m_graphicLoader = new DRGraphicLoader(m_fontManager.get(), kGraphicLoaderOptions);
    else if (loader != m_graphicLoader.get())
        m_graphicLoader = loader;
    // Needs no null test, since both branches leave a loader in place. A loader supplied by the
    // host is also moved to this job's font manager.
    m_graphicLoader->setFontManager(m_fontManager.get());
}

void DRSettings::setPDFSettings(PDFSettings* settings)
{
    // Ignoring null keeps the slot filled, which getGraphicInfo() relies on when it dereferences
    // it.
    if (settings && settings != m_pdfSettings.get())
        m_pdfSettings = settings;
}

void DRSettings::setSVGSettings(SVGSettings* settings)
{
    if (settings && settings != m_svgSettings.get())
        m_svgSettings = settings;
}

icu::BreakIterator* DRSettings::getBreakIterator(KvScript script)
{
    // Goes through the language overload and its cache. Scripts that map to one language receive
    // the same iterator object, so setting a text for one replaces the text of the other.
    return getBreakIterator(lineBreakLangForScript(script.getCode()));
}

icu::BreakIterator* DRSettings::getBreakIterator(const DRLang& language)
{
    // An empty language is looked up and stored as English. The reference avoids a copy on a cache
    // hit; the map makes its own copy on insertion.
    const DRLang& key = language.isEmpty() ? englishLang() : language;
    auto it = m_lineBreakIterators.find(key);
    if (it != m_lineBreakIterators.end())
        return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createLineInstance(key.getLocale(), status));
    if (U_FAILURE(status))
        iterator.reset();
    // A failure is cached too: ICU is not asked again for that language.
    return m_lineBreakIterators.emplace(key, std::move(iterator)).first->second.get();
}

icu::BreakIterator* DRSettings::getCharBreakIterator(const DRLang& language)
{
    // The language is used as given, with no English substitute for an empty one. A failed
    // creation is stored as null here too, so later calls return null without asking ICU again.
    auto it = m_charBreakIterators.find(language);
    if (it != m_charBreakIterators.end())
        return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(language.getLocale(), status));
    if (U_FAILURE(status))
        iterator.reset();
    return m_charBreakIterators.emplace(language, std::move(iterator)).first->second.get();
}

// Tells two kinds of absence apart: false means the language has no record, while true with a null
// value means the record lacks this character. getEUSpace() turns the first into 0 and passes the
// second on to be resolved.
bool DRSettings::findEUSpace(const DRLang& lang, char16_t ch, SpaceKind kind, KvValue& value) const
{
    const auto& records = fs().getPunctuationSpaces();
    auto record = records.find(lang);
    if (record == records.end())
        return false;
    const DR_EUPunctuationSpaces& spaces = record->second;
    const std::map<char16_t, KvValue>* map = &spaces.spaceStartPunctuation;
    switch (kind) {
    case kSpaceStart: map = &spaces.spaceStartPunctuation; break;
    case kSpaceEnd: map = &spaces.spaceEndPunctuation; break;
    case kSpacePunctuationDigit: map = &spaces.spaceBetweenPunctuationAndDigit; break;
    case kSpaceDigitPunctuation: map = &spaces.spaceBetweenDigitAndPunctuation; break;
    }
    auto entry = map->find(ch);
    // Uses find() so that a lookup adds no entry to the shared options.
    value = entry == map->end() ? KvValue::NULL_VALUE : entry->second;
    return true;
}

KvLength DRSettings::getEUSpace(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text, SpaceKind kind) const
{
    KvValue value;
    if (!findEUSpace(lang, ch, kind, value))
        return KvLength(0.0f);
    return getEUSpace(value, text);
}

// This getter and the three after it differ in the map they select; lookup and resolution are
// common to them.
KvLength DRSettings::getSpaceStartPunctuation(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text) const
{
    return getEUSpace(lang, ch, text, kSpaceStart);
}

KvLength DRSettings::getSpaceEndPunctuation(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text) const
{
    return getEUSpace(lang, ch, text, kSpaceEnd);
}

KvLength DRSettings::getSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch,
                                                        const DRSpacingMetrics& text) const
{
    return getEUSpace(lang, ch, text, kSpacePunctuationDigit);
}

KvLength DRSettings::getSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch,
                                                        const DRSpacingMetrics& text) const
{
    return getEUSpace(lang, ch, text, kSpaceDigitPunctuation);
}

KvLength DRSettings::getEUSpace(const KvValue& value, const DRSpacingMetrics& text) const
{
    const float fontSize = text.getFontSize();
    // The plain conversion is the starting result. It stands for units not handled below, such as
    // absolute lengths, and for names other than the four listed.
    float result = KvLength(value);
    if (value.isNumeric()) {
        switch (value.getUnitType()) {
        case KU_NUMBER:
        case KU_PERCENT:
            // Numbers and percentages are shares of the font size: 0.25 at 12 pt gives 3 pt.
            result = fontSize * float(value.getRealValue(KU_NUMBER));
            break;
        case KU_EM:
            result = fontSize * float(value.getRealValue());
            break;
        case KU_EX:
            // An ex counts as half the font size and is not measured from the font, so 1ex at 12
            // pt gives 6 pt.
            result = fontSize * float(value.getRealValue()) * 0.5f;
            break;
        default:
            break;
        }
    } else if (value.isName()) {
        const KvName name = value.getNameValue();
        // The figure and punctuation widths are measured in the text's own font, with a zero and a
        // full stop as samples; thin and hair are ratios of the font size taken from the options.
        if (name == KvName(KN_figure))
            result = text.getStringWidth(UnicodeString(u"0"));
        else if (name == KvName(KN_punctuation))
            result = text.getStringWidth(UnicodeString(u"."));
        else if (name == KvName(KN_thin))
            result = fontSize * fs().getThinSpaceWidth();
        else if (name == KvName(KN_hair))
            result = fontSize * fs().getHairSpaceWidth();
    }
    // NaN needs its own test because it compares false with 0. Negative results end up as the same
    // auto length, so a caller sees no negative spacing.
    if (std::isnan(result) || result < 0.0f)
        return KvLength::autoLength();
    return KvLength(result);
}

KvColor DRSettings::checkDefaultColor(const UnicodeString& text)
{
    if (text.isEmpty())
        return KvColor::getInvalidColor();
    KvColor color = KvParser::parseColor(text, 0, nullptr).getColorValue();
    // Transparent is folded into invalid, leaving callers one condition to test.
    if (color.isInvalid() || color.isTransparent())
        return KvColor::getInvalidColor();
    return color;
}

DroGraphic::DRGraphicType DRSettings::getGraphicInfo(const KvUri& uri, KvSizeT<KvLength>& size,
                                                     const UnicodeString& contentType)
{
    // Pixel page sizes are measured with this job's pixel size.
    const KvLength pageWidth = getDefaultPageWidth();
    const KvLength pageHeight = getDefaultPageHeight();
    const KvLength fontSize = getDefaultFontSize();
    const KvLength exSize(float(fontSize) * 0.5f);
    const KvLength pixel = getUnitPx();
    const PDFSettings& pdf = *m_pdfSettings;
    const DroGraphic::DROParameters parameters(m_graphicLoader.get(), contentType, pageWidth, pageHeight,
                                               fontSize, exSize, pixel, pixel, pageWidth, pageHeight,
                                               KvColor(KvName(KN_black)), KvColor::getTransparent(),
                                               pdf.getEPSProcessor(), pdf.getGhostscript(),
                                               pdf.getGsAddOptions(), pdf.getJoboptions());
    KvPtr<DroGraphic::DRGraphicImage> image = m_graphicLoader->loadFromFile(uri.toString(), parameters);
    // The loader can return an image object that stands for a broken one, so a non-null result
    // alone does not prove success.
    if (!image || m_graphicLoader->isBrokenImage(image.get()))
        return DroGraphic::DRGRAPHIC_NONE;

    float width = image->getIntrinsicWidth(0, fontSize, exSize, pageWidth);
    float height = image->getIntrinsicHeight(0, fontSize, exSize, pageHeight);
    // Written as negated comparisons so that NaN also counts as unknown. One unknown side replaces
    // both: a width of 200 pt with an unknown height gives the full default page size.
    if (!(width >= kMinImageSize) || !(height >= kMinImageSize)) {
        width = pageWidth;
        height = pageHeight;
    }
    // The sides are cut separately, so the proportions can change: 600000 by 300 pt becomes about
    // 283465 by 300 pt.
    if (width > kMaxImageSize)
        width = kMaxImageSize;
    if (height > kMaxImageSize)
        height = kMaxImageSize;
    size.width = KvLength(width);
    size.height = KvLength(height);
    return image->getKind();
}

UnicodeString DRSettings::makeGraphicFO(const KvUri& uri, const KvSizeT<KvLength>& pageSize, bool withFontSize) const
{
    UnicodeString fo(u"<?xml version=\"1.0\"?>");
    fo.append(u"<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" xmlns:qvr=\"");
    fo.append(UnicodeString(kExtensionNamespaceUri));
    fo.append(u"\"><fo:layout-master-set><fo:simple-page-master master-name=\"main\" page-width=\"");
    fo.append(lengthText(pageSize.width));
    fo.append(u"\" page-height=\"");
    fo.append(lengthText(pageSize.height));
    fo.append(u"\"><fo:region-body/></fo:simple-page-master></fo:layout-master-set>");
    fo.append(u"<fo:page-sequence master-reference=\"main\"><fo:flow flow-name=\"xsl-region-body\">");
    // A line height of 1 times a 0pt font gives the text line no height of its own, leaving the
    // page area to the image.
    fo.append(u"<fo:block line-height=\"1\" font-size=\"0pt\" orphans=\"1\" widows=\"1\">");
    fo.append(u"<fo:external-graphic width=\"100%\" content-width=\"scale-to-fit\" height=\"100%\" "
              u"content-height=\"scale-to-fit\"");
    // Font size is inherited in XSL-FO, so without this attribute the image would get the block's
    // 0pt, and sizes relative to the font would come out as zero.
    if (withFontSize) {
        fo.append(u" font-size=\"");
        fo.append(lengthText(getDefaultFontSize()));
        fo.append(u"\"");
    }
    fo.append(u" src=\"");
    // A URI may hold an ampersand between query parameters, which would make the document
    // ill-formed if written raw.
    appendEscapedAttribute(fo, uri.toString());
    fo.append(u"\"/></fo:block></fo:flow></fo:page-sequence></fo:root>");
    return fo;
}

void DRSettings::setXmlFeatures(KvXmlParser* parser)
{
    // A null parser is ignored, so the caller needs no test of its own.
    if (!parser)
        return;
    parser->setFeature(KvXmlParser::kFeatureNamespaces, true);
    parser->setFeature(KvXmlParser::kFeatureSkipWhitespace, true);
    parser->setFeature(KvXmlParser::kFeatureSkipComments, true);
    parser->setFeature(KvXmlParser::kFeatureCoalesceText, true);
}

} // namespace DroEngine
