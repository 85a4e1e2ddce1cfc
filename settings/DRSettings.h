// The configuration of one formatting job: the formatter options, the output option sets
// for the host's renderers, and the services the whole job shares (font manager, graphic
// loader, hyphenator slot, break iterators cached per language, punctuation spacing).
//
// The settings take no lock: a job uses its settings from one thread at a time, and a host
// that formats on several threads gives each job its own settings object.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <ostream>

#include <unicode/brkiter.h>

#include "common/KvColor.h"
#include "common/KvError.h"
#include "common/KvGeometry.h"
#include "common/KvLength.h"
#include "common/KvName.h"
#include "common/KvObject.h"
#include "common/KvScript.h"
#include "common/KvUri.h"
#include "common/KvValue.h"
#include "font/DRFontManager.h"
#include "graphic/DRGraphicImage.h"
#include "graphic/DRGraphicLoader.h"
#include "settings/DRHyphenation.h"
#include "settings/DRSpacingMetrics.h"
#include "settings/FormatterSettings.h"
#include "settings/KWTSettings.h"
#include "settings/PDFSettings.h"
#include "settings/SVGSettings.h"
#include "settings/TEXTSettings.h"
#include "settings/XSLTSettings.h"
#include "types/DRLang.h"

class KvXmlParser;
class KvXmlSerializer;

namespace DroEngine {

class TextArea;

class DRSettings : public KvRCObject {
    KV_DECLARE_TYPE(DRSettings, KvRCObject, 0x75dede50u)

public:
    using DRFontManager = DroFont::DRFontManager;
    using DRGraphicLoader = DroGraphic::DRGraphicLoader;
    using DRGraphicType = DroGraphic::DRGraphicType;

    DRSettings();
    ~DRSettings() override;
    DRSettings(const DRSettings&) = delete;
    DRSettings& operator=(const DRSettings&) = delete;

    // Creates whatever is missing and returns the formatter options to their defaults.
    void init();

    // Services and option sets. Getters hand out the held object without a reference.
    // A new font manager made from the current one, with the default generic families.
    void initFontManager();
    // Null installs a new manager made from the current one.
    void setFontManager(DRFontManager* manager);
    // Null installs a new loader.
    void setGraphicLoader(DRGraphicLoader* loader);
    // Null changes nothing.
    void setPDFSettings(PDFSettings* settings);
    void setSVGSettings(SVGSettings* settings);
    DRFontManager* getFontManager() const { return m_fontManager.get(); }
    DRGraphicLoader* getGraphicLoader() const { return m_graphicLoader.get(); }
    FormatterSettings* getFormatterSettings() const { return m_formatterSettings.get(); }
    PDFSettings* getPDFSettings() const { return m_pdfSettings.get(); }
    TEXTSettings* getTEXTSettings() const { return m_textSettings.get(); }
    XSLTSettings* getXSLTSettings() const { return m_xsltSettings.get(); }
    KWTSettings* getKWTSettings() const { return m_kwtSettings.get(); }
    SVGSettings* getSVGSettings() const { return m_svgSettings.get(); }

    // The option setting file. Loading with reset first returns every option to its default;
    // without it, options the file does not name stay as they are. A root element other
    // than option-settings throws the fatal error 14337 with the file name (the empty text
    // for a stream); the parser's own errors (unreadable, not well-formed, too deep) pass
    // to the caller as it throws them. Options read before an error stay changed.
    void loadSettings(const UnicodeString& path, bool reset);
    void loadSettings(std::istream& in, bool reset, const UnicodeString& baseUri);
    // False when the file cannot be written. The PDF passwords are never written.
    bool saveSettings(const UnicodeString& path) const;
    bool saveSettings(std::ostream& out) const;

    // Places on disk. The per-user settings folder ($XDG_CONFIG_HOME, else ~/.config, then
    // Quiltmoor/Larkspan/4.2), ending with '/'; with create, the folders are made when
    // missing. Empty when the system names no home folder.
    static UnicodeString getAppDataPath(bool create);
    // The standard option setting file in that folder; the file is neither made nor looked at.
    static KvUri getStdSettings(bool create);
    // The folder of the hyphenation dictionaries: the option, else TQM_HYPDIC_PATH, else the
    // folder "hyphenation" beside the engine library when it exists, else the current folder.
    UnicodeString getHyphenDicPath() const;

    // Hyphenation and renderer capabilities. The hyphenator slot stays empty: line layout
    // skips dictionary hyphenation when it is null.
    DRHyphenation* getHyphenator() const { return m_hyphenator.get(); }
    void clearHyphenation() { m_hyphenator = nullptr; }
    // Puts another hyphenator in the settings' slot (one with a word source).
    void setHyphenator(DRHyphenation* hyphenator) { m_hyphenator = hyphenator; }
    void loadHyphenation() {}
    bool isEnableHyphenationCH() const { return false; }
    void setHyphenDicPath(const UnicodeString& path) { fs().setHyphenDicPath(path); }
    bool isEnableSVGRenderer() const { return !fs().isGlimmerpane(); }
    bool isEnableEMFWMFRenderer() const { return true; }
    bool isEnableWordMLXSL() const { return false; }
    UnicodeString getEnhancements() const { return UnicodeString(); }
    UnicodeString getSystemFiles(const KvUri&) const { return UnicodeString(); }

    // Fonts.
    UnicodeString getDefaultFontFamily() const { return m_fontManager->getDefaultFontFamily(); }
    void setDefaultFontFamily(const UnicodeString& family) { m_fontManager->setDefaultFontFamily(family); }
    bool setGenericFontFamily(KvName generic, const UnicodeString& families)
    {
        return m_fontManager->setGenericFontFamily(generic, families);
    }
    bool setGenericFontFamilyEx(KvName generic, KvName family, KvScript script)
    {
        return m_fontManager->setGenericFontFamilyEx(generic, family, script, DRLang(KvLang()), false);
    }
    // The operating system's font interface is used for text of this script.
    bool isWindowsFontAPI(KvScript script) const
    {
        return m_fontManager->isWindowsFontAPI() && fs().hasWindowsFontAPIScript(script.getCode());
    }

    // Break iterators, created once per language and owned by the settings; callers set the
    // text before each use. Cyrillic, Greek and Thai use their own rules, every other script
    // the English ones. Null when ICU cannot make one.
    icu::BreakIterator* getBreakIterator(KvScript script);
    icu::BreakIterator* getBreakIterator(const DRLang& language);
    icu::BreakIterator* getCharBreakIterator(const DRLang& language);

    // Punctuation spacing in points: 0 when the language has no record, NaN when the record
    // has no value for the character or the value gives no spacing.
    KvLength getSpaceStartPunctuation(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text) const;
    KvLength getSpaceEndPunctuation(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text) const;
    KvLength getSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text) const;
    KvLength getSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text) const;
    // One spacing value resolved against the text it stands beside.
    KvLength getEUSpace(const KvValue& value, const DRSpacingMetrics& text) const;
    // The same for a text area; defined with the area tree, which measures the area's text.
    KvLength getSpaceStartPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const;
    KvLength getSpaceEndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const;
    KvLength getSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch, const TextArea* area) const;
    KvLength getSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const;
    KvLength getEUSpace(const KvValue& value, const TextArea* area) const;
    bool hasEUSpaceInfo(const DRLang& lang) const { return fs().getPunctuationSpaces().count(lang) != 0; }

    // Utilities for the host.
    // The colour of a text, or the invalid colour for an empty, unparsable or transparent one.
    static KvColor checkDefaultColor(const UnicodeString& text);
    // Probes an image: its type, and its intrinsic size in size; 0 (size untouched) when the
    // image cannot be read.
    DRGraphicType getGraphicInfo(const KvUri& uri, KvSizeT<KvLength>& size, const UnicodeString& contentType);
    // An FO document that shows the image on one page of the given size.
    UnicodeString makeGraphicFO(const KvUri& uri, const KvSizeT<KvLength>& pageSize, bool withFontSize) const;
    // Values below 1 read as 6.
    int32_t getTextAutospaceMode() const
    {
        int32_t mode = fs().getTextAutospaceMode();
        return mode < 1 ? 6 : mode;
    }
    // The settings' own error queue, oldest first; nothing in the engine adds to it.
    bool hasError() const { return fs().hasError(); }
    KvError getError() const { return fs().getError(); }
    KvError popError() { return fs().popError(); }
    void clearError() { fs().clearError(); }
    // Switches on the parser features the option files are read with.
    static void setXmlFeatures(KvXmlParser* parser);

    // The effective watermark.
    bool hasWaterMarkText() const { return fs().hasWaterMarkText(); }
    UnicodeString getWaterMarkText() const { return fs().getWaterMarkText(); }
    UnicodeString getWaterMarkFontFamily() const { return fs().getWaterMarkFontFamily(); }
    KvName getWaterMarkFontStyle() const { return fs().getWaterMarkFontStyle(); }
    int32_t getWaterMarkFontWeight() const { return fs().getWaterMarkFontWeight(); }
    float getWaterMarkOpacity() const { return fs().getWaterMarkOpacity(); }

    // Formatter options.
    int32_t getBaselineMode() const { return fs().getBaselineMode(); }
    float getBoldRatio() const { return fs().getBoldRatio(); }
    KvLength getBorderThinWidth() const { return fs().getBorderThinWidth(); }
    KvLength getBorderMediumWidth() const { return fs().getBorderMediumWidth(); }
    KvLength getBorderThickWidth() const { return fs().getBorderThickWidth(); }
    bool getConvertDoublePrimeQuotation() const { return fs().getConvertDoublePrimeQuotation(); }
    DRLang getDefaultCJK() const { return fs().getDefaultCJK(); }
    KvColor getDefaultColor() const { return fs().getDefaultColor(); }
    UnicodeString getDefaultColorStr() const { return fs().getDefaultColorStr(); }
    KvLength getDefaultFontSize() const { return fs().getDefaultFontSize(); }
    bool getDefaultFromPageMasterRegion() const { return fs().getDefaultFromPageMasterRegion(); }
    DRLang getDefaultLang() const { return fs().getDefaultLang(); }
    DRLang getDefaultLang2() const { return fs().getDefaultLang2(); }
    KvValue getDefaultPageWidthValue() const { return fs().getDefaultPageWidthValue(); }
    KvValue getDefaultPageHeightValue() const { return fs().getDefaultPageHeightValue(); }
    KvLength getDefaultPageWidth() const { return fs().getDefaultPageWidth(); }
    KvLength getDefaultPageHeight() const { return fs().getDefaultPageHeight(); }
    FIXEDWIDTHSPACETREATMENT getFixedWidthSpaceTreatment() const { return fs().getFixedWidthSpaceTreatment(); }
    float getHairSpaceWidth() const { return fs().getHairSpaceWidth(); }
    bool getHangingPunctuationWithTrim() const { return fs().getHangingPunctuationWithTrim(); }
    float getJAutospaceRatio() const { return fs().getJAutospaceRatio(); }
    float getJPunctTrimRatio() const { return fs().getJPunctTrimRatio(); }
    bool getKanaLigature() const { return fs().getKanaLigature(); }
    bool getLatinLigature() const { return fs().getLatinLigature(); }
    float getNormalLineHeight() const { return fs().getNormalLineHeight(); }
    UNormalizationMode getNormalize() const { return fs().getNormalize(); }
    float getObliqueSkew() const { return fs().getObliqueSkew(); }
    bool getPairKerning() const { return fs().getPairKerning(); }
    KvLength getPrinterMarkWidth() const { return fs().getPrinterMarkWidth(); }
    KvLength getPrinterMarkLength() const { return fs().getPrinterMarkLength(); }
    KvLength getPrinterMarkMargin() const { return fs().getPrinterMarkMargin(); }
    PRNORIENTATION getPrnOrientation() const { return fs().getPrnOrientation(); }
    int32_t getProcessingPages() const { return fs().getProcessingPages(); }
    bool getPscriptPassThrough() const { return fs().getPscriptPassThrough(); }
    bool getPunctuationTrimJ() const { return fs().getPunctuationTrimJ(); }
    bool getPunctuationTrimJ_adjacentHalf() const { return fs().getPunctuationTrimJ_adjacentHalf(); }
    float getPxpi() const { return fs().getPxpi(); }
    bool getSeparatePrinterDuplexJob() const { return fs().getSeparatePrinterDuplexJob(); }
    int32_t getTableAutoLayoutLimit() const { return fs().getTableAutoLayoutLimit(); }
    bool getTableIsReferenceArea() const { return fs().getTableIsReferenceArea(); }
    bool getTextAutospaceJ() const { return fs().getTextAutospaceJ(); }
    bool getTextAutospaceJex() const { return fs().getTextAutospaceJex(); }
    TEXTDECORATIONMODE getTextDecorationMode() const { return fs().getTextDecorationMode(); }
    float getTextKashidaSpace() const { return fs().getTextKashidaSpace(); }
    int32_t getTextUnderlineMode() const { return fs().getTextUnderlineMode(); }
    float getThinSpaceWidth() const { return fs().getThinSpaceWidth(); }
    // The length of one pixel.
    KvLength getUnitPx() const { return fs().getUnitPx(); }
    bool getVerboseXmlOutput() const { return fs().getVerboseXmlOutput(); }
    KvName getVerticalUnderlineSide() const { return fs().getVerticalUnderlineSide(); }
    int32_t getViewportReferenceMode() const { return fs().getViewportReferenceMode(); }
    UnicodeString getWindowsFontAPI() const { return fs().getWindowsFontAPI(); }
    bool isBugfixBidiOverride() const { return fs().isBugfixBidiOverride(); }
    bool isBugfixIntrusionDisplace() const { return fs().isBugfixIntrusionDisplace(); }
    bool isCGM2EMFRenderer() const { return fs().isCGM2EMFRenderer(); }
    bool isSVG2EMFRenderer() const { return fs().isSVG2EMFRenderer(); }
    bool isMathML2EMFRenderer() const { return fs().isMathML2EMFRenderer(); }
    bool isGlimmerpane() const { return fs().isGlimmerpane(); }
    bool isWordsplice() const { return fs().isWordsplice(); }
    bool isTwoPassFormatting() const { return fs().isTwoPassFormatting(); }
    const UnicodeString& getAppendNonStarterCharacters() const { return fs().getAppendNonStarterCharacters(); }
    const UnicodeString& getAppendNonEndOfLineCharacters() const { return fs().getAppendNonEndOfLineCharacters(); }
    const UnicodeString& getsRGB() const { return fs().getsRGB(); }
    const KvUri& getsRGBuri() const { return fs().getsRGBuri(); }
    UnicodeString getUserWatermarkText() const { return fs().getUserWatermarkText(); }
    UnicodeString getUserWatermarkFontFamily() const { return fs().getUserWatermarkFontFamily(); }
    UnicodeString getUserWatermarkFontStyle() const { return fs().getUserWatermarkFontStyle(); }
    UnicodeString getUserWatermarkFontWeight() const { return fs().getUserWatermarkFontWeight(); }
    UnicodeString getUserWatermarkOpacity() const { return fs().getUserWatermarkOpacity(); }

    // Setters. Values outside a setter's rule are ignored without a report.
    // Kept only when greater than 0.
    void setDefaultFontSize(KvLength l) { fs().setDefaultFontSize(l); }
    void setBorderThinWidth(KvLength l) { fs().setBorderThinWidth(l); }
    void setBorderMediumWidth(KvLength l) { fs().setBorderMediumWidth(l); }
    void setBorderThickWidth(KvLength l) { fs().setBorderThickWidth(l); }
    void setNormalLineHeight(float f) { fs().setNormalLineHeight(f); }
    // A plain number is taken as pixels; absolute lengths and pixels are kept as given.
    void setDefaultPageWidth(const KvValue& v) { fs().setDefaultPageWidth(v); }
    void setDefaultPageHeight(const KvValue& v) { fs().setDefaultPageHeight(v); }
    // Kept when 1 <= ppi <= 1000000.
    void setPxpi(float ppi) { fs().setPxpi(ppi); }
    // A negative limit gives the default, 100.
    void setTableAutoLayoutLimit(int32_t n) { fs().setTableAutoLayoutLimit(n); }
    void setProcessingPages(int32_t n) { fs().setProcessingPages(n); }
    // Kept for -1 (automatic), 0, 90 and 270.
    void setPrnOrientation(PRNORIENTATION o) { fs().setPrnOrientation(o); }
    // A CJK language also becomes the default CJK language.
    void setDefaultLang(const DRLang& lang) { fs().setDefaultLang(lang); }
    void setDefaultLang2(const DRLang& lang) { fs().setDefaultLang2(lang); }
    void setDefaultCJK(const DRLang& lang) { fs().setDefaultCJK(lang); }
    // False, colour unchanged, for an empty, invalid or transparent colour; the text is kept
    // unless it is empty.
    bool setDefaultColor(const UnicodeString& text) { return fs().setDefaultColor(text); }
    void setsRGB(const UnicodeString& text, const KvUri& base) { fs().setsRGB(text, base); }
    void setUserWatermarkText(const UnicodeString& s) { fs().setUserWatermarkText(s); }
    void setUserWatermarkFontFamily(const UnicodeString& s) { fs().setUserWatermarkFontFamily(s); }
    void setUserWatermarkFontWeight(const UnicodeString& s) { fs().setUserWatermarkFontWeight(s); }
    void setUserWatermarkOpacity(const UnicodeString& s) { fs().setUserWatermarkOpacity(s); }
    void setUserWatermarkFontStyle(const UnicodeString& s) { fs().setUserWatermarkFontStyle(s); }
    void setVerticalUnderlineSide(KvName side) { fs().setVerticalUnderlineSide(side); }
    void setBugfixBidiOverride(bool b) { fs().setBugfixBidiOverride(b); }
    void setBugfixIntrusionDisplace(bool b) { fs().setBugfixIntrusionDisplace(b); }
    void setBaselineMode(int32_t m) { fs().setBaselineMode(m); }
    void setAppendNonStarterCharacters(const UnicodeString& s) { fs().setAppendNonStarterCharacters(s); }
    void setAppendNonEndOfLineCharacters(const UnicodeString& s) { fs().setAppendNonEndOfLineCharacters(s); }
    void setBoldRatio(float f) { fs().setBoldRatio(f); }
    void setCGM2EMFRenderer(bool b) { fs().setCGM2EMFRenderer(b); }
    void setConvertDoublePrimeQuotation(bool b) { fs().setConvertDoublePrimeQuotation(b); }
    void setDefaultFromPageMasterRegion(bool b) { fs().setDefaultFromPageMasterRegion(b); }
    void setFixedWidthSpaceTreatment(FIXEDWIDTHSPACETREATMENT t) { fs().setFixedWidthSpaceTreatment(t); }
    void setHairSpaceWidth(float f) { fs().setHairSpaceWidth(f); }
    void setHangingPunctuationWithTrim(bool b) { fs().setHangingPunctuationWithTrim(b); }
    void setJAutospaceRatio(float f) { fs().setJAutospaceRatio(f); }
    void setJPunctTrimRatio(float f) { fs().setJPunctTrimRatio(f); }
    void setLatinLigature(bool b) { fs().setLatinLigature(b); }
    void setMathML2EMFRenderer(bool b) { fs().setMathML2EMFRenderer(b); }
    void setNormalize(UNormalizationMode m) { fs().setNormalize(m); }
    void setObliqueSkew(float f) { fs().setObliqueSkew(f); }
    void setPairKerning(bool b) { fs().setPairKerning(b); }
    void setPscriptPassThrough(bool b) { fs().setPscriptPassThrough(b); }
    void setPunctuationTrimJ(bool b) { fs().setPunctuationTrimJ(b); }
    void setPunctuationTrimJ_adjacentHalf(bool b) { fs().setPunctuationTrimJ_adjacentHalf(b); }
    void setSVG2EMFRenderer(bool b) { fs().setSVG2EMFRenderer(b); }
    void setGlimmerpane(bool b) { fs().setGlimmerpane(b); }
    void setTableIsReferenceArea(bool b) { fs().setTableIsReferenceArea(b); }
    void setTextAutospaceJ(bool b) { fs().setTextAutospaceJ(b); }
    void setTextAutospaceJex(bool b) { fs().setTextAutospaceJex(b); }
    void setTextDecorationMode(TEXTDECORATIONMODE m) { fs().setTextDecorationMode(m); }
    void setTextKashidaSpace(float f) { fs().setTextKashidaSpace(f); }
    void setTextUnderlineMode(int32_t m) { fs().setTextUnderlineMode(m); }
    void setThinSpaceWidth(float f) { fs().setThinSpaceWidth(f); }
    void setTwoPassFormatting(bool b) { fs().setTwoPassFormatting(b); }
    void setVerboseXmlOutput(bool b) { fs().setVerboseXmlOutput(b); }
    void setViewportReferenceMode(int32_t m) { fs().setViewportReferenceMode(m); }
    void setWordsplice(bool b) { fs().setWordsplice(b); }

protected:
    void doLoad(KvXmlParser* parser, bool reset, const UnicodeString& fileName);
    bool doSave(KvXmlSerializer* serializer) const;

private:
    enum SpaceKind { kSpaceStart, kSpaceEnd, kSpacePunctuationDigit, kSpaceDigitPunctuation };
    using IteratorCache = std::map<DRLang, std::unique_ptr<icu::BreakIterator>>;

    FormatterSettings& fs() const { return *m_formatterSettings; }
    // The value of the language's record for the character; false when there is no record.
    bool findEUSpace(const DRLang& lang, char16_t ch, SpaceKind kind, KvValue& value) const;
    KvLength getEUSpace(const DRLang& lang, char16_t ch, const DRSpacingMetrics& text, SpaceKind kind) const;

    KvPtr<DRFontManager> m_fontManager;
    KvPtr<DRGraphicLoader> m_graphicLoader;
    KvPtr<DRHyphenation> m_hyphenator;
    IteratorCache m_lineBreakIterators;
    IteratorCache m_charBreakIterators;
    KvPtr<FormatterSettings> m_formatterSettings;
    KvPtr<PDFSettings> m_pdfSettings;
    KvPtr<TEXTSettings> m_textSettings;
    KvPtr<XSLTSettings> m_xsltSettings;
    KvPtr<KWTSettings> m_kwtSettings;
    KvPtr<SVGSettings> m_svgSettings;
};

} // namespace DroEngine
