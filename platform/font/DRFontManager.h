// Font selection, registration and the font library's errors, on fontconfig.
#pragma once

#include <atomic>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include <unicode/uscript.h>

#include "common/KvError.h"
#include "common/KvLock.h"
#include "common/KvName.h"
#include "common/KvObject.h"
#include "common/KvScript.h"
#include "types/DRLang.h"
#include "font/DRFont.h"
#include "font/KvFontService.h"

class KvValue;
class KvXmlParser;
class KvXmlSerializer;

namespace DroFont {

// Codes of the errors the font manager queues.
enum DRFontErrorCode : uint16_t {
    kFontErrorFileNotFound = 0x5A10,   // "Font file not found: {0}."
    kFontErrorInvalidFile = 0x5A11,    // "Invalid font file: {0} ({1})."
    kFontErrorNoFonts = 0x5A12,        // "No fonts are available."
    kFontErrorLocalFont = 0x5A13,      // "Installed font not found: {0}."
    kFontErrorTooManyFonts = 0x5A14,   // "Too many fonts registered: {0}."
    kFontErrorInvalidOption = 0x5A15,  // "Invalid font option: {0}=\"{1}\"."
};

// Selection modes of selectFontEx.
enum DRFontSelectMode : int32_t {
    kSelectNormal = 0,     // the first family of the list that has the character
    kSelectFallback = 3,   // as normal, then any installed font that has the character
};

// Flags of appendFont.
enum DRAppendFontFlag : int32_t {
    kAppendFontPermanent = 1,   // registered by the settings: deleteExtraFontManager keeps it
};

class DRFontManager : public KvRCObject {
    KV_DECLARE_TYPE(DRFontManager, KvRCObject, 0x3c6e19d5u)

public:
    // A manager made from a base takes over its options and registered fonts. Fonts are kept
    // in one store for the process: a DRFont handed out stays valid until the process ends.
    explicit DRFontManager(const DRFontManager* base = nullptr);
    ~DRFontManager() override;
    DRFontManager(const DRFontManager&) = delete;
    DRFontManager& operator=(const DRFontManager&) = delete;

    // Makes the font services ready (fontconfig, FreeType); safe to call from any thread,
    // any number of times. False when fontconfig cannot be initialised. Selection, fallback
    // and font registration call it themselves: nothing else needs to, and a job that never
    // asks for a font never reads the font configuration.
    static bool initFont();

    // Selection. family is a font-family list (comma separated, names may be quoted, generic
    // families allowed). writingMode is a writing-mode code (value 2 set: vertical, which
    // gives the '@' font that substitutes vertical forms). script and language steer the
    // choice among the families and the generic families. weight is a CSS weight (0: 400); style and variant are the names
    // of font-style and font-variant; stretch is a width ratio (1 = normal). The result is
    // owned by the font store and is never null while any font is installed.
    DRFont* selectFont(const UnicodeString& family, int32_t writingMode, KvScript script,
                       const DroCommon::DRLang& language, int32_t weight = 400, KvName style = KvName(),
                       KvName variant = KvName(), float stretch = 1.0f, KvName sizeAdjust = KvName());
    // ch: the character the font must have (0xFFFF: none); mode: DRFontSelectMode.
    DRFont* selectFontEx(const UnicodeString& family, int32_t writingMode, KvScript script,
                         const DroCommon::DRLang& language, UChar32 ch, int32_t mode, int32_t weight = 400,
                         KvName style = KvName(), KvName variant = KvName(), float stretch = 1.0f,
                         KvName sizeAdjust = KvName(), int32_t reserved = 0);
    // A font of the same family, weight, style and variant as base set at another width.
    // The nearest face not wider than asked is used and condensed or expanded to the exact
    // ratio; with exactFace only a face of that width is accepted (else null). Fonts carry
    // no size, so a changed size needs no new font.
    DRFont* createFont(const DRFont* base, float stretch, bool exactFace = false);
    // A font-stretch value (keyword, percentage or number) as a width ratio; false and 1 for
    // a text that is none of these.
    static bool getFontStretchRatio(const UnicodeString& value, float& ratio);
    // The same for a property value: a keyword name, a percentage, a plain number or a text.
    static bool getFontStretchRatio(const KvValue& value, float& ratio);

    // Registration of font files. type: FS_FontFileType (13: path is the name of an installed
    // font). family, when not empty, is a further family name the font answers to. index
    // selects a face of a collection. Returns the registration number, or -1 with an error
    // queued.
    int32_t appendFont(const UnicodeString& path, FS_FontFileType type, const UnicodeString& family,
                       int32_t index = 0, int32_t flags = 0);
    // The file type of a font-face format name ("truetype", "opentype", "woff", "woff2"), or
    // -1 for a format the library cannot read.
    static int32_t getFontFileType(const UnicodeString& formatName);
    // Forgets the fonts registered for a document (those without kAppendFontPermanent).
    void deleteExtraFontManager();
    int32_t getRegisteredFontCount() const;

    // Generic families: serif, sans-serif, monospace, cursive, fantasy; per script when a
    // script is given (the unknown script or Common: every script without a list of its own;
    // kana share the lists of Han).
    void setGenericFontFamilyDefaults();
    bool setGenericFontFamily(KvName generic, const UnicodeString& families);
    bool setGenericFontFamilyEx(KvName generic, KvName family, KvScript script,
                                const DroCommon::DRLang& language = DroCommon::DRLang(), bool append = false);
    UnicodeString getGenericFontFamily(KvName generic, KvScript script = KvScript()) const;
    UnicodeString getDefaultFontFamily() const;
    void setDefaultFontFamily(const UnicodeString& family);

    // Options.
    bool isWindowsFontAPI() const { return false; }   // no system font interface on this platform
    void setWindowsFontAPI(bool) {}
    bool isFontFallback() const;
    void setFontFallback(bool on);
    int32_t getMissingGlyphReportLevel() const;
    void setMissingGlyphReportLevel(int32_t level);
    int32_t getFallbackGlyphReportLevel() const;
    void setFallbackGlyphReportLevel(int32_t level);
    bool isReportEveryOccurrence() const;
    void setReportEveryOccurrence(bool on);

    // The error queue, oldest first.
    bool hasError() const;
    KvError getError() const;     // the oldest error, or an empty one
    KvError popError();
    // Empties the queue; with missingGlyphs also the record of reported missing glyphs.
    void clearError(bool missingGlyphs = false);
    void addError(const KvError& error);
    // Queues the problems of the font services themselves (no fonts installed, fontconfig
    // failures) met so far.
    void collectFontServiceError();
    // As collectFontServiceError, but when the first font is asked for: the font services
    // are then started once, on first need. A manager made from this one inherits the wait.
    void deferFontServiceCheck() noexcept { m_serviceCheckPending = true; }

    // Records that ch was reported for font; false when it was recorded before.
    bool setMissingGlyph(const DRFont* font, UChar32 ch);

    // The font-settings section of the option file: load is called with the parser on the
    // section's start tag and reads up to its end tag, save with the serializer where the
    // section is to be written. Options are attributes; script-specific generic families and
    // font files to register are child elements (generic-family, font-entry). An invalid
    // value queues kFontErrorInvalidOption and leaves the option as it was; font files are
    // registered as the settings' (permanent) and resolved against the file's folder.
    // Malformed XML throws the parser's KvError. load answers whether every value was valid.
    bool load(KvXmlParser* parser);
    bool save(KvXmlSerializer* serializer) const;

    struct Store;
    struct Registration {
        DRFont::FaceInfo face;
        UnicodeString alias;     // further family name, may be empty
        int32_t flags = 0;
        bool local = false;      // an installed font registered under a name
        UnicodeString localName; // that name
    };

private:
    struct Options {
        UnicodeString defaultFamily;
        std::map<std::pair<int32_t, int32_t>, UnicodeString> generic;   // (generic name code, script) -> list
        bool fontFallback = true;
        int32_t missingLevel = 1;
        int32_t fallbackLevel = 0;
        bool reportEvery = false;
        std::vector<Registration> registrations;
    };
    struct SelectionKey {
        std::u16string family;
        std::u16string language;
        int32_t script, ch, mode, weight, style, variant, stretch, vertical;
        friend bool operator==(const SelectionKey&, const SelectionKey&) = default;
    };
    struct SelectionKeyHash {
        size_t operator()(const SelectionKey& k) const noexcept;
    };

    std::vector<UnicodeString> expandFamilies(const UnicodeString& list, int32_t script) const;
    UnicodeString genericList(int32_t generic, int32_t script) const;
    bool findFaces(const UnicodeString& family, std::vector<DRFont::FaceInfo>& faces) const;
    DRFont* fontFor(const DRFont::FaceInfo& face, float stretchScale, bool vertical, float smallCaps);
    DRFont* fallbackFont(UChar32 ch, const char* language, const std::vector<UnicodeString>& families,
                         int32_t weight, DRFontStyle style, float stretch, bool vertical, float smallCaps);
    void warnUnknownFamily(const UnicodeString& family);
    void invalidateSelections();

    std::shared_ptr<Store> m_store;
    Options m_options;
    mutable KvLock m_lock;
    // deferFontServiceCheck was called and no font has been asked for since.
    std::atomic<bool> m_serviceCheckPending{false};
    // Starts the font services and makes the check deferFontServiceCheck put off.
    void ensureFontService();
    std::deque<KvError> m_errors;
    std::set<std::pair<const DRFont*, UChar32>> m_missingGlyphs;
    std::set<std::u16string> m_warnedFamilies;
    std::unordered_map<SelectionKey, DRFont*, SelectionKeyHash> m_selections;
};

} // namespace DroFont
