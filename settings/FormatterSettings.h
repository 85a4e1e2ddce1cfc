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

namespace DroEngine {

class DRSettings;

using DroCommon::DRLang;

enum PRNORIENTATION : int32_t { PRN_AUTO = -1, PRN_0 = 0, PRN_90 = 90, PRN_270 = 270 };
enum FIXEDWIDTHSPACETREATMENT : int32_t { FWST_FALSE = 0, FWST_TRUE = 1, FWST_ALWAYS = 2 };
using TEXTDECORATIONMODE = int32_t;

class FormatterSettings : public KvRCObject {
    KV_DECLARE_TYPE(FormatterSettings, KvRCObject, 0x27ac5a24u)

public:
    static constexpr int32_t DefaultTableAutoLayoutLimit = 100;

    // Empty members; the owner calls init() before any option is read.
    FormatterSettings();
    // Copies every option; the copy starts with an empty error queue.
    FormatterSettings(const FormatterSettings& other) = default;
    FormatterSettings& operator=(const FormatterSettings&) = delete;

    // Restores every default (the dictionary folder is kept).
    void init();

private:
    friend class DRSettings;
    friend class OptionSettingFile;

    // Page size: a plain number is stored as pixels; absolute lengths and pixels as given.
    void setDefaultPageWidth(const KvValue& v) { setPageSize(m_defaultPageWidth, v); }
    void setDefaultPageHeight(const KvValue& v) { setPageSize(m_defaultPageHeight, v); }
    KvLength getDefaultPageWidth() const { return pageSizeLength(m_defaultPageWidth); }
    KvLength getDefaultPageHeight() const { return pageSizeLength(m_defaultPageHeight); }
    const KvValue& getDefaultPageWidthValue() const { return m_defaultPageWidth; }
    const KvValue& getDefaultPageHeightValue() const { return m_defaultPageHeight; }

    void setPxpi(float ppi);
    float getPxpi() const;
    KvLength getUnitPx() const { return m_pixelLength; }

    bool setDefaultColor(const UnicodeString& text);
    void setWindowsFontAPI(const UnicodeString& text);
    UnicodeString getWindowsFontAPI() const;
    void setDefaultLang(const DRLang& lang);
    void setDefaultCJK(const DRLang& lang);
    void setsRGB(const UnicodeString& text, const KvUri& base);
    void setUserWatermarkFontWeight(const UnicodeString& text);
    void setUserWatermarkOpacity(const UnicodeString& text);
    void setUserWatermarkFontStyle(const UnicodeString& text) { m_userWatermarkFontStyle = KvName(text); }
    UnicodeString getUserWatermarkFontWeight() const { return m_userWatermarkFontWeight.toString(); }
    UnicodeString getUserWatermarkOpacity() const { return m_userWatermarkOpacity.toString(); }
    UnicodeString getUserWatermarkFontStyle() const;

    bool hasWaterMarkText() const { return !m_userWatermarkText.isEmpty(); }
    UnicodeString getWaterMarkText() const { return m_userWatermarkText; }
    UnicodeString getWaterMarkFontFamily() const;
    KvName getWaterMarkFontStyle() const;
    int32_t getWaterMarkFontWeight() const;
    float getWaterMarkOpacity() const;

    static void setPositiveLength(KvLength& field, KvLength l)
    {
        if (float(l) > 0.0f)
            field = l;
    }
    static void setNonNegativeLength(KvLength& field, KvLength l)
    {
        if (!l.isNaN() && float(l) >= 0.0f)
            field = l;
    }
    void setPageSize(KvValue& field, const KvValue& v);
    KvLength pageSizeLength(const KvValue& v) const;

    // The settings' own error queue: first in, first out; nothing in the engine fills it.
    bool hasError() const { return !m_errorQueue.empty(); }
    KvError getError() const { return m_errorQueue.empty() ? KvError() : m_errorQueue.front(); }
    KvError popError();
    void clearError() { m_errorQueue.clear(); }
    void pushError(const KvError& e) { m_errorQueue.push_back(e); }

    // A queue that is never copied: a copy of the options starts without errors.
    struct ErrorQueue : std::deque<KvError> {
        ErrorQueue() = default;
        ErrorQueue(const ErrorQueue&) : std::deque<KvError>() {}
        ErrorQueue& operator=(const ErrorQueue&) { clear(); return *this; }
    };

    ErrorQueue m_errorQueue;
    DRLang m_defaultLang;
    DRLang m_defaultLang2;
    DRLang m_defaultCJK;
    KvValue m_defaultPageWidth;
    KvValue m_defaultPageHeight;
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
    bool m_baselineModeGiven = false;
    bool m_bugfixBidiOverride = false;
    bool m_bidiOverrideModeGiven = false;
    bool m_bugfixIntrusionDisplace = false;
    bool m_intrusionDisplaceModeGiven = false;
    bool m_glimmerpane = false;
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
    KvValue m_userWatermarkFontWeight;
    KvName m_userWatermarkFontStyle;
    KvValue m_userWatermarkOpacity;
    int32_t m_viewportReferenceMode = 0;
    int32_t m_processingPages = 0;
    bool m_verboseXmlOutput = false;
};

} // namespace DroEngine
