// The formatter options: every option that changes how the engine formats, with its default.
// The options are read and written through DRSettings, which forwards to this object.
#pragma once

#include <deque>
#include <map>
#include <set>

#include <unicode/unorm2.h>
#include <unicode/unorm.h>

#include "common/KvColor.h"
#include "common/KvError.h"
#include "common/KvLength.h"
#include "common/KvName.h"
#include "common/KvObject.h"
#include "common/KvScript.h"
#include "common/KvUri.h"
#include "common/KvValue.h"
#include "settings/DREUPunctuationSpaces.h"
#include "types/DRLang.h"

class KvXmlParser;
class KvXmlSerializer;

namespace DroEngine {

class DRSettings;

using DroCommon::DRLang;

// Apart from PRN_AUTO the value is the angle itself. With a fixed underlying type an integer such
// as 180 can be cast to this enum without being one of its members, which is why setPrnOrientation
// compares against the four names.
enum PRNORIENTATION : int32_t { PRN_AUTO = -1, PRN_0 = 0, PRN_90 = 90, PRN_270 = 270 };
// Three states, not a boolean: FWST_FALSE and FWST_TRUE have the numbers 0 and 1, and FWST_ALWAYS
// goes beyond them. The setter stores what it is given without comparing.
enum FIXEDWIDTHSPACETREATMENT : int32_t { FWST_FALSE = 0, FWST_TRUE = 1, FWST_ALWAYS = 2 };
using TEXTDECORATIONMODE = int32_t;

// A plain store of option fields with three kinds of setter. Some store whatever they get, some
// ignore a value outside their rule and keep the old one, and setTableAutoLayoutLimit replaces a
// bad value by the default. No setter here reports a refused value through the error queue. The
// in-class initial values are mostly zero or false and only make the members defined; init() gives
// the working defaults.
class FormatterSettings : public KvRCObject {
    KV_DECLARE_TYPE(FormatterSettings, KvRCObject, 0x27ac5a24u)

public:
    // Also the value that a negative limit turns into, see setTableAutoLayoutLimit.
    static constexpr int32_t DefaultTableAutoLayoutLimit = 100;

    // Empty members; the owner calls init() before any option is read.
    FormatterSettings();
    // Copies every option; the copy starts with an empty error queue.
    FormatterSettings(const FormatterSettings& other) = default;
    // A set of options is duplicated only by constructing a new object; an existing one cannot be
    // overwritten as a whole, so every change to it goes through the setters, init() or load().
    FormatterSettings& operator=(const FormatterSettings&) = delete;

    // Restores every default (the dictionary folder is kept).
    void init();

    // The formatter-settings section of the option setting file. load is called with the
    // parser on the section's start tag and reads up to its end tag; values outside an
    // option's rule leave the option as it was. save writes the section and a line break.
    void load(KvXmlParser* parser);
    void save(KvXmlSerializer* serializer) const;

private:
    // The accessors below are private, so code outside the friends cannot call them. A new option
    // needs its accessors here and a forwarding pair in DRSettings before the host can reach it.
    friend class DRSettings;
    friend class OptionSettingFile;
    // Lets the tests fill what only the option setting file fills.
    friend struct FormatterSettingsTestAccess;

    // Page size: a plain number is stored as pixels; absolute lengths and pixels as given.
    void setDefaultPageWidth(const KvValue& v) { setPageSize(m_defaultPageWidth, v); }
    void setDefaultPageHeight(const KvValue& v) { setPageSize(m_defaultPageHeight, v); }
    // Worked out from the stored value on each call. getDefaultPageWidthValue returns the stored
    // value itself, for a reader that needs the form in which the size was given.
    KvLength getDefaultPageWidth() const { return pageSizeLength(m_defaultPageWidth); }
    KvLength getDefaultPageHeight() const { return pageSizeLength(m_defaultPageHeight); }
    const KvValue& getDefaultPageWidthValue() const { return m_defaultPageWidth; }
    const KvValue& getDefaultPageHeightValue() const { return m_defaultPageHeight; }

    // The class has no field for the resolution as such. What it keeps is m_pixelLength, the
    // length that getUnitPx returns.
    void setPxpi(float ppi);
    float getPxpi() const;
    KvLength getUnitPx() const { return m_pixelLength; }

    // The colour is held in two fields, m_defaultColor and m_defaultColorStr, each with its own
    // getter. This is their only setter in the class, so a change to it has to keep the two in
    // step.
    bool setDefaultColor(const UnicodeString& text);
    void setWindowsFontAPI(const UnicodeString& text);
    UnicodeString getWindowsFontAPI() const;
    void setDefaultLang(const DRLang& lang);
    void setDefaultCJK(const DRLang& lang);
    // Two fields belong to this option as well: the text in m_sRGB and the address in m_sRGBUri.
    // They are read separately, and neither has a setter of its own.
    void setsRGB(const UnicodeString& text, const KvUri& base);
    void setUserWatermarkFontWeight(const UnicodeString& text);
    void setUserWatermarkOpacity(const UnicodeString& text);
    // The text becomes a name without any check against known styles, so an unknown word is kept
    // as it is.
    void setUserWatermarkFontStyle(const UnicodeString& text) { m_userWatermarkFontStyle = KvName(text); }
    // The getUserWatermark functions give the options back as text, in the form the host set them.
    // The getWaterMark functions below give the same options as typed values: the weight as an
    // integer, the opacity as a float and the style as a name.
    UnicodeString getUserWatermarkFontWeight() const { return m_userWatermarkFontWeight.toString(); }
    UnicodeString getUserWatermarkOpacity() const { return m_userWatermarkOpacity.toString(); }
    UnicodeString getUserWatermarkFontStyle() const;

    // An empty text means that there is no watermark; there is no separate switch. init() and
    // setUserWatermarkText are therefore enough to turn it off, whatever the font and opacity
    // options hold.
    bool hasWaterMarkText() const { return !m_userWatermarkText.isEmpty(); }
    UnicodeString getWaterMarkText() const { return m_userWatermarkText; }
    UnicodeString getWaterMarkFontFamily() const;
    KvName getWaterMarkFontStyle() const;
    int32_t getWaterMarkFontWeight() const;
    float getWaterMarkOpacity() const;

    // Plain options.
    const DRLang& getDefaultLang() const { return m_defaultLang; }
    const DRLang& getDefaultLang2() const { return m_defaultLang2; }
    const DRLang& getDefaultCJK() const { return m_defaultCJK; }
    void setDefaultLang2(const DRLang& lang) { m_defaultLang2 = lang; }
    KvLength getDefaultFontSize() const { return m_defaultFontSize; }
    // Zero and negative lengths are ignored and the old size stays. The three border widths below
    // follow the same rule, so a border keyword cannot be given a width of zero.
    void setDefaultFontSize(KvLength l) { setPositiveLength(m_defaultFontSize, l); }
    KvLength getBorderThinWidth() const { return m_borderThinWidth; }
    void setBorderThinWidth(KvLength l) { setPositiveLength(m_borderThinWidth, l); }
    KvLength getBorderMediumWidth() const { return m_borderMediumWidth; }
    void setBorderMediumWidth(KvLength l) { setPositiveLength(m_borderMediumWidth, l); }
    KvLength getBorderThickWidth() const { return m_borderThickWidth; }
    void setBorderThickWidth(KvLength l) { setPositiveLength(m_borderThickWidth, l); }
    float getNormalLineHeight() const { return m_normalLineHeight; }
    // Only a factor above zero is taken: 1.5 is stored, while 0, -1 and NaN, for which the
    // comparison is false, leave the old factor in place.
    void setNormalLineHeight(float f)
    {
        if (f > 0.0f)
            m_normalLineHeight = f;
    }
    const UnicodeString& getHyphenDicPath() const { return m_hyphenDicPath; }
    void setHyphenDicPath(const UnicodeString& path) { m_hyphenDicPath = path; }
    const KvColor& getDefaultColor() const { return m_defaultColor; }
    const UnicodeString& getDefaultColorStr() const { return m_defaultColorStr; }
    int32_t getTableAutoLayoutLimit() const { return m_tableAutoLayoutLimit; }
    // A negative limit goes back to the default instead of being ignored: after 30 has been set,
    // -1 gives 100, not 30. Zero is a limit of its own and is stored.
    void setTableAutoLayoutLimit(int32_t n) { m_tableAutoLayoutLimit = n < 0 ? DefaultTableAutoLayoutLimit : n; }
    bool isTwoPassFormatting() const { return m_twoPassFormatting; }
    void setTwoPassFormatting(bool b) { m_twoPassFormatting = b; }
    bool getTableIsReferenceArea() const { return m_tableIsReferenceArea; }
    void setTableIsReferenceArea(bool b) { m_tableIsReferenceArea = b; }
    bool getDefaultFromPageMasterRegion() const { return m_defaultFromPageMasterRegion; }
    void setDefaultFromPageMasterRegion(bool b) { m_defaultFromPageMasterRegion = b; }
    UNormalizationMode getNormalize() const { return m_normalize; }
    void setNormalize(UNormalizationMode m) { m_normalize = m; }
    float getTextKashidaSpace() const { return m_textKashidaSpace; }
    // Stored as given. This and the skew and bold ratio below have no range here, unlike the line
    // height above.
    void setTextKashidaSpace(float f) { m_textKashidaSpace = f; }
    float getObliqueSkew() const { return m_obliqueSkew; }
    void setObliqueSkew(float f) { m_obliqueSkew = f; }
    float getBoldRatio() const { return m_boldRatio; }
    void setBoldRatio(float f) { m_boldRatio = f; }
    bool getPairKerning() const { return m_pairKerning; }
    void setPairKerning(bool b) { m_pairKerning = b; }
    bool getLatinLigature() const { return m_latinLigature; }
    void setLatinLigature(bool b) { m_latinLigature = b; }
    // This option has no setter here, and neither has the autospace mode further down; only code
    // with access to the fields can change them.
    bool getKanaLigature() const { return m_kanaLigature; }
    bool getConvertDoublePrimeQuotation() const { return m_convertDoublePrimeQuotation; }
    void setConvertDoublePrimeQuotation(bool b) { m_convertDoublePrimeQuotation = b; }
    bool getPunctuationTrimJ() const { return m_punctuationTrimJ; }
    void setPunctuationTrimJ(bool b) { m_punctuationTrimJ = b; }
    bool getPunctuationTrimJ_adjacentHalf() const { return m_punctuationTrimJ_adjacentHalf; }
    void setPunctuationTrimJ_adjacentHalf(bool b) { m_punctuationTrimJ_adjacentHalf = b; }
    bool getHangingPunctuationWithTrim() const { return m_hangingPunctuationWithTrim; }
    void setHangingPunctuationWithTrim(bool b) { m_hangingPunctuationWithTrim = b; }
    bool getTextAutospaceJ() const { return m_textAutospaceJ; }
    void setTextAutospaceJ(bool b) { m_textAutospaceJ = b; }
    bool getTextAutospaceJex() const { return m_textAutospaceJex; }
    void setTextAutospaceJex(bool b) { m_textAutospaceJex = b; }
    int32_t getTextAutospaceMode() const { return m_textAutospaceMode; }
    KvName getVerticalUnderlineSide() const { return m_verticalUnderlineSide; }
    void setVerticalUnderlineSide(KvName n) { m_verticalUnderlineSide = n; }
    float getJPunctTrimRatio() const { return m_jPunctTrimRatio; }
    void setJPunctTrimRatio(float f) { m_jPunctTrimRatio = f; }
    float getJAutospaceRatio() const { return m_jAutospaceRatio; }
    void setJAutospaceRatio(float f) { m_jAutospaceRatio = f; }
    const UnicodeString& getAppendNonStarterCharacters() const { return m_appendNonStarterCharacters; }
    void setAppendNonStarterCharacters(const UnicodeString& s) { m_appendNonStarterCharacters = s; }
    const UnicodeString& getAppendNonEndOfLineCharacters() const { return m_appendNonEndOfLineCharacters; }
    void setAppendNonEndOfLineCharacters(const UnicodeString& s) { m_appendNonEndOfLineCharacters = s; }
    TEXTDECORATIONMODE getTextDecorationMode() const { return m_textDecorationMode; }
    void setTextDecorationMode(TEXTDECORATIONMODE m) { m_textDecorationMode = m; }
    // The map has at most one entry per language and is ordered by the language key. The reference
    // is to the live map, so a caller sees later changes and must not keep it beyond the life of
    // this object.
    const std::map<DRLang, DR_EUPunctuationSpaces>& getPunctuationSpaces() const { return m_punctuationSpaces; }
    // The Given flags stay: only a value read from a file is written back to one.
    int32_t getBaselineMode() const { return m_baselineMode; }
    void setBaselineMode(int32_t m) { m_baselineMode = m; }
    bool isBugfixBidiOverride() const { return m_bugfixBidiOverride; }
    void setBugfixBidiOverride(bool b) { m_bugfixBidiOverride = b; }
    bool isBugfixIntrusionDisplace() const { return m_bugfixIntrusionDisplace; }
    void setBugfixIntrusionDisplace(bool b) { m_bugfixIntrusionDisplace = b; }
    bool isGlimmerpane() const { return m_glimmerpane; }
    void setGlimmerpane(bool b) { m_glimmerpane = b; }
    // A script is either in the set or not, so the count is 0 or 1. An empty set gives false for
    // every code.
    bool hasWindowsFontAPIScript(int32_t scriptCode) const { return m_windowsFontAPIScripts.count(scriptCode) != 0; }
    PRNORIENTATION getPrnOrientation() const { return m_prnOrientation; }
    // Anything but the four named orientations is dropped and the old one stays, so the field
    // never gets a value such as 180 through this setter.
    void setPrnOrientation(PRNORIENTATION o)
    {
        if (o == PRN_AUTO || o == PRN_0 || o == PRN_90 || o == PRN_270)
            m_prnOrientation = o;
    }
    bool getPscriptPassThrough() const { return m_pscriptPassThrough; }
    void setPscriptPassThrough(bool b) { m_pscriptPassThrough = b; }
    bool getSeparatePrinterDuplexJob() const { return m_separatePrinterDuplexJob; }
    void setSeparatePrinterDuplexJob(bool b) { m_separatePrinterDuplexJob = b; }
    bool isWordsplice() const { return m_wordsplice; }
    void setWordsplice(bool b) { m_wordsplice = b; }
    FIXEDWIDTHSPACETREATMENT getFixedWidthSpaceTreatment() const { return m_fixedWidthSpaceTreatment; }
    void setFixedWidthSpaceTreatment(FIXEDWIDTHSPACETREATMENT t) { m_fixedWidthSpaceTreatment = t; }
    float getThinSpaceWidth() const { return m_thinSpaceWidth; }
    void setThinSpaceWidth(float f) { m_thinSpaceWidth = f; }
    float getHairSpaceWidth() const { return m_hairSpaceWidth; }
    void setHairSpaceWidth(float f) { m_hairSpaceWidth = f; }
    KvLength getPrinterMarkWidth() const { return m_printerMarkWidth; }
    // Zero is allowed for the three printer mark lengths, unlike the font size and border widths.
    // Negative lengths and NaN are ignored.
    void setPrinterMarkWidth(KvLength l) { setNonNegativeLength(m_printerMarkWidth, l); }
    KvLength getPrinterMarkLength() const { return m_printerMarkLength; }
    void setPrinterMarkLength(KvLength l) { setNonNegativeLength(m_printerMarkLength, l); }
    KvLength getPrinterMarkMargin() const { return m_printerMarkMargin; }
    void setPrinterMarkMargin(KvLength l) { setNonNegativeLength(m_printerMarkMargin, l); }
    const UnicodeString& getsRGB() const { return m_sRGB; }
    const KvUri& getsRGBuri() const { return m_sRGBUri; }
    bool isCGM2EMFRenderer() const { return m_cgm2EMFRenderer; }
    void setCGM2EMFRenderer(bool b) { m_cgm2EMFRenderer = b; }
    bool isSVG2EMFRenderer() const { return m_svg2EMFRenderer; }
    void setSVG2EMFRenderer(bool b) { m_svg2EMFRenderer = b; }
    bool isMathML2EMFRenderer() const { return m_mathML2EMFRenderer; }
    void setMathML2EMFRenderer(bool b) { m_mathML2EMFRenderer = b; }
    int32_t getTextUnderlineMode() const { return m_textUnderlineMode; }
    void setTextUnderlineMode(int32_t m) { m_textUnderlineMode = m; }
    UnicodeString getUserWatermarkText() const { return m_userWatermarkText; }
    void setUserWatermarkText(const UnicodeString& s) { m_userWatermarkText = s; }
    UnicodeString getUserWatermarkFontFamily() const { return m_userWatermarkFontFamily; }
    void setUserWatermarkFontFamily(const UnicodeString& s) { m_userWatermarkFontFamily = s; }
    int32_t getViewportReferenceMode() const { return m_viewportReferenceMode; }
    void setViewportReferenceMode(int32_t m) { m_viewportReferenceMode = m; }
    int32_t getProcessingPages() const { return m_processingPages; }
    // Zero and negative counts are ignored, so this setter cannot store a count without a page.
    void setProcessingPages(int32_t n)
    {
        if (n > 0)
            m_processingPages = n;
    }
    bool getVerboseXmlOutput() const { return m_verboseXmlOutput; }
    void setVerboseXmlOutput(bool b) { m_verboseXmlOutput = b; }

    // Shared rule for lengths that must be above zero. A NaN needs no test of its own, since its
    // comparison is false and the field stays as it was.
    static void setPositiveLength(KvLength& field, KvLength l)
    {
        if (float(l) > 0.0f)
            field = l;
    }
    // Differs from setPositiveLength in that zero passes: a length of 0 is stored here and ignored
    // there.
    static void setNonNegativeLength(KvLength& field, KvLength l)
    {
        if (!l.isNaN() && float(l) >= 0.0f)
            field = l;
    }
    // Width and height share one rule; the caller passes the field to be set, so the two can never
    // come to treat a value differently.
    void setPageSize(KvValue& field, const KvValue& v);
    KvLength pageSizeLength(const KvValue& v) const;
    // Handles a single attribute; base is the address that goes with the text for options holding
    // a URI, as in setsRGB.
    void loadAttribute(KvName name, const UnicodeString& text, const KvUri& base);
    void loadPunctuationSpacing(KvXmlParser* parser);
    void savePunctuationSpacing(KvXmlSerializer* serializer) const;

    // The settings' own error queue: first in, first out; nothing in the engine fills it.
    bool hasError() const { return !m_errorQueue.empty(); }
    // Returns the oldest error and leaves it in the queue. With an empty queue the result is a
    // default KvError, so a caller that must tell the two cases apart asks hasError first.
    KvError getError() const { return m_errorQueue.empty() ? KvError() : m_errorQueue.front(); }
    KvError popError();
    void clearError() { m_errorQueue.clear(); }
    void pushError(const KvError& e) { m_errorQueue.push_back(e); }

    // A queue that is never copied: a copy of the options starts without errors.
    struct ErrorQueue : std::deque<KvError> {
        // Must be spelled out, because declaring the copy constructor below takes away the
        // implicit default constructor that m_errorQueue needs.
        ErrorQueue() = default;
        // The base is built empty on purpose and the source is ignored. This lets the copy
        // constructor of FormatterSettings stay defaulted: a new option is copied without anyone
        // having to list it.
        ErrorQueue(const ErrorQueue&) : std::deque<KvError>() {}
        // Assignment empties the target instead of filling it, and that holds for assigning a
        // queue to itself too.
        ErrorQueue& operator=(const ErrorQueue&) { clear(); return *this; }
    };

    // Errors enter at the back through pushError and are seen at the front through getError, so
    // they come out in the order in which they were raised.
    ErrorQueue m_errorQueue;
    DRLang m_defaultLang;
    DRLang m_defaultLang2;
    DRLang m_defaultCJK;
    // A KvValue and not a KvLength, so that the unit in which the size was given survives;
    // pageSizeLength makes a length of it when one is asked for.
    KvValue m_defaultPageWidth;
    KvValue m_defaultPageHeight;
    // Zero is only the state before init(). setDefaultFontSize would refuse it, and so would the
    // setters of the border widths and the line height for their fields.
    KvLength m_defaultFontSize{0.0f};
    KvLength m_borderThinWidth{0.0f};
    KvLength m_borderMediumWidth{0.0f};
    KvLength m_borderThickWidth{0.0f};
    float m_normalLineHeight = 0.0f;
    KvLength m_pixelLength{0.0f};
    UnicodeString m_hyphenDicPath;
    KvColor m_defaultColor;
    UnicodeString m_defaultColorStr;
    int32_t m_tableAutoLayoutLimit = 0;
    bool m_twoPassFormatting = false;
    bool m_tableIsReferenceArea = false;
    bool m_defaultFromPageMasterRegion = false;
    UNormalizationMode m_normalize = UNORM_NONE;
    float m_textKashidaSpace = 0.0f;
    float m_obliqueSkew = 0.0f;
    float m_boldRatio = 0.0f;
    bool m_pairKerning = false;
    bool m_latinLigature = false;
    bool m_kanaLigature = false;
    bool m_convertDoublePrimeQuotation = false;
    bool m_punctuationTrimJ = false;
    bool m_punctuationTrimJ_adjacentHalf = false;
    bool m_hangingPunctuationWithTrim = false;
    bool m_textAutospaceJ = false;
    bool m_textAutospaceJex = false;
    int32_t m_textAutospaceMode = 0;
    KvName m_verticalUnderlineSide;
    float m_jPunctTrimRatio = 0.0f;
    float m_jAutospaceRatio = 0.0f;
    UnicodeString m_appendNonStarterCharacters;
    UnicodeString m_appendNonEndOfLineCharacters;
    TEXTDECORATIONMODE m_textDecorationMode = 0;
    std::map<DRLang, DR_EUPunctuationSpaces> m_punctuationSpaces;
    int32_t m_baselineMode = 0;
    // Belongs to m_baselineMode, as the two flags below belong to the values before them. The
    // setters change only the value, so a mode set by the host stands together with a false flag,
    // and the two must not be merged into one test of the value.
    bool m_baselineModeGiven = false;
    bool m_bugfixBidiOverride = false;
    bool m_bidiOverrideModeGiven = false;
    bool m_bugfixIntrusionDisplace = false;
    bool m_intrusionDisplaceModeGiven = false;
    bool m_glimmerpane = false;
    // A set, so naming a script twice has no effect and hasWindowsFontAPIScript can look a code up
    // directly.
    std::set<int32_t> m_windowsFontAPIScripts;
    PRNORIENTATION m_prnOrientation = PRN_AUTO;
    bool m_pscriptPassThrough = false;
    bool m_separatePrinterDuplexJob = false;
    bool m_wordsplice = false;
    FIXEDWIDTHSPACETREATMENT m_fixedWidthSpaceTreatment = FWST_FALSE;
    float m_thinSpaceWidth = 0.0f;
    float m_hairSpaceWidth = 0.0f;
    KvLength m_printerMarkWidth{0.0f};
    KvLength m_printerMarkLength{0.0f};
    KvLength m_printerMarkMargin{0.0f};
    UnicodeString m_sRGB;
    KvUri m_sRGBUri;
    bool m_cgm2EMFRenderer = false;
    bool m_svg2EMFRenderer = false;
    bool m_mathML2EMFRenderer = false;
    int32_t m_textUnderlineMode = 0;
    UnicodeString m_userWatermarkText;
    UnicodeString m_userWatermarkFontFamily;
    // Kept as a value, not a number, because the text form and the integer form are both asked
    // for, by getUserWatermarkFontWeight and getWaterMarkFontWeight.
    KvValue m_userWatermarkFontWeight;
    KvName m_userWatermarkFontStyle;
    KvValue m_userWatermarkOpacity;
    int32_t m_viewportReferenceMode = 0;
    int32_t m_processingPages = 0;
    bool m_verboseXmlOutput = false;
};

} // namespace DroEngine
