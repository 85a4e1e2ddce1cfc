/*
 * Turns a request (family list, script, language, character, weight, style, stretch) into an
 * opened font. The family list is expanded to names, faces are looked up among registered fonts
 * and then installed ones, the nearest face is opened, and the result is remembered until an
 * option that affects it changes. Options, errors and remembered results belong to one manager
 * under m_lock, while opened fonts and fontconfig's answers sit in a store with its own lock.
 * Selection calls methods that take m_lock while already holding it, so that lock has to be
 * re-entrant. Options can be read from XML and written back.
 */
#include "font/DRFontManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include "common/KvLimits.h"
#include "common/KvMessage.h"
#include "common/KvNameEnum.h"
#include "common/KvUri.h"
#include "common/KvValue.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"

namespace DroFont {

// Opened fonts and installed family lists, shared by every manager of the process.
struct DRFontManager::Store {
    // A std::mutex is not re-entrant, so code that holds it must not call findFaces or fontFor,
    // which take it themselves. Where it is held together with a manager's m_lock, m_lock is the
    // outer one; keep that order to avoid a deadlock.
    std::mutex lock;
    // The map owns the fonts whose raw pointers are handed out, so erasing an entry would leave
    // those pointers dangling. A null value marks a face that failed to open.
    std::map<std::string, KvPtr<DRFont>> fonts;                          // by face and rendering
    // An empty vector means the name was looked up and nothing installed has it.
    std::map<std::u16string, std::vector<DRFont::FaceInfo>> families;    // installed, by folded name
    // Faces that cover a character, by character and language. Weight and style are not part of
    // the key because they are applied after the lookup.
    std::map<std::pair<UChar32, std::string>, std::vector<DRFont::FaceInfo>> fallbacks;
};

namespace {

constexpr float kSmallCapsScale = 0.7f;

std::string toUtf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Gives the key under which family names are compared, so "DejaVu Sans" and "dejavusans" are the
// same family. Both sides of a comparison have to pass through here.
std::u16string folded(const UnicodeString& s)
{
    UnicodeString f(s);
    f.foldCase();
    // Family names compare without case and without blanks, as fontconfig does.
    UnicodeString out;
    for (int32_t i = 0; i < f.length(); ++i)
        if (f.charAt(i) != ' ')
            out.append(f.charAt(i));
    return std::u16string(out.getBuffer(), out.getBuffer() + out.length());
}

// Gives the first value the pattern holds for the object, or an empty string when there is none.
// The FcChar8 text belongs to the pattern, and the conversion copies it, so the result outlives
// the pattern.
UnicodeString fcString(FcPattern* p, const char* object)
{
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || !s)
        return UnicodeString();
    return UnicodeString::fromUTF8(reinterpret_cast<const char*>(s));
}

// Fills a face from a fontconfig pattern and fails only when the pattern names no file. The
// numeric locals are preset because a failed FcPatternGet call leaves its output untouched, so a
// missing property reads as regular, roman or normal width.
bool faceFromPattern(FcPattern* p, DRFont::FaceInfo& face)
{
    face = DRFont::FaceInfo();
    face.path = fcString(p, FC_FILE);
    if (face.path.isEmpty())
        return false;
    int index = 0;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    face.index = index;
    face.family = fcString(p, FC_FAMILY);
    face.faceName = fcString(p, FC_STYLE);
    face.fullName = fcString(p, FC_FULLNAME);
    double weight = FC_WEIGHT_REGULAR;
    FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
    // Fontconfig has its own weight scale: its regular 80 becomes 400 here and its bold 200
    // becomes 700.
    face.weight = static_cast<int32_t>(std::lround(FcWeightToOpenTypeDouble(weight)));
    // The conversion gives a negative number for a weight it cannot map, which would upset the
    // scoring in faceDistance.
    if (face.weight <= 0)
        face.weight = 400;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    face.style = slant == FC_SLANT_ITALIC ? DRFontStyle::Italic
                 : slant == FC_SLANT_OBLIQUE ? DRFontStyle::Oblique
                                             : DRFontStyle::Normal;
    double width = FC_WIDTH_NORMAL;
    FcPatternGetDouble(p, FC_WIDTH, 0, &width);
    // Fontconfig's width is a percentage, so 75 becomes 0.75, the same unit as the stretch ratios
    // used in the rest of the code.
    face.stretch = static_cast<float>(width / 100.0);
    return true;
}

FcConfig* fontConfiguration();

// Lists the installed scalable faces whose given property equals the value. findFaces asks by
// family name, appendFont also by full name. The result is empty when nothing matches.
std::vector<DRFont::FaceInfo> listFaces(const char* object, const std::string& value)
{
    std::vector<DRFont::FaceInfo> faces;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, object, reinterpret_cast<const FcChar8*>(value.c_str()));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Listed patterns carry only the properties named here, so whatever faceFromPattern reads has
    // to be in this set. The null pointer ends the argument list.
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT,
                                       FC_SLANT, FC_WIDTH, static_cast<char*>(nullptr));
    FcFontSet* fs = FcFontList(fontConfiguration(), pat, os);
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            DRFont::FaceInfo face;
            if (faceFromPattern(fs->fonts[i], face))
                faces.push_back(face);
        }
        FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    // Same order on every machine and run: fontconfig's list order is not fixed.
    std::sort(faces.begin(), faces.end(), [](const DRFont::FaceInfo& a, const DRFont::FaceInfo& b) {
        // The index separates the faces of one collection file. The order matters further on,
        // since bestFace settles a tie in favour of the earlier face.
        return a.path != b.path ? a.path < b.path : a.index < b.index;
    });
    return faces;
}

DRFontStyle styleOf(KvName style)
{
    switch (static_cast<int32_t>(style.getCode())) {
    case KN_italic: return DRFontStyle::Italic;
    case KN_oblique: return DRFontStyle::Oblique;
    case KN_backslant: return DRFontStyle::Backslant;
    default: return DRFontStyle::Normal;
    }
}

// CSS font matching: width first, then style, then weight; smaller is better.
int64_t faceDistance(const DRFont::FaceInfo& f, int32_t weight, DRFontStyle style, float stretch)
{
    const double w = f.stretch;
    // Kept in double and cut to thousandths below: a face of 0.75 asked for at 1.0 is 250 away,
    // one of 0.875 is 125 away.
    double wd = std::fabs(w - stretch);
    // Narrower faces win for normal and narrower requests, wider ones above normal.
    const bool rightSide = stretch <= 1.0f ? w <= stretch + 1e-3 : w >= stretch - 1e-3;
    // The 10000 puts a face on the wrong side behind those on the right side. Asked for 1.0, a
    // face of 0.75 scores 250 and wins over one of 1.125, which scores 10125 although it is
    // nearer.
    const int64_t widthScore = (rightSide ? 0 : 10000) + static_cast<int64_t>(wd * 1000.0);

    // Indexed by the numeric value of the asked style, so the rows have to follow the order of the
    // enum. The position in a row is the penalty.
    static const DRFontStyle kOrder[4][3] = {
        {DRFontStyle::Normal, DRFontStyle::Oblique, DRFontStyle::Italic},
        {DRFontStyle::Italic, DRFontStyle::Oblique, DRFontStyle::Normal},
        {DRFontStyle::Oblique, DRFontStyle::Italic, DRFontStyle::Normal},
        {DRFontStyle::Oblique, DRFontStyle::Italic, DRFontStyle::Normal},
    };
    int styleScore = 3;
    // The table has no backslant column, so a backslant face competes as an oblique one.
    const DRFontStyle fs = f.style == DRFontStyle::Backslant ? DRFontStyle::Oblique : f.style;
    for (int i = 0; i < 3; ++i)
        if (kOrder[static_cast<int>(style)][i] == fs) {
            styleScore = i;
            break;
        }

    const int32_t fw = f.weight;
    int64_t weightScore;
    // Between 400 and 500 the search goes up to 500 first, then below the asked weight, then above
    // 500. Asked for 450, a face of 500 scores 50, one of 400 scores 1050 and one of 700 scores
    // 2200.
    if (weight >= 400 && weight <= 500) {
        if (fw >= weight && fw <= 500)
            weightScore = fw - weight;
        else if (fw < weight)
            weightScore = 1000 + (weight - fw);
        else
            weightScore = 2000 + (fw - 500);
    } else if (weight < 400) {
        // Light requests look at lighter faces first: asked for 300, a face of 200 scores 100 and
        // one of 400 scores 1100.
        weightScore = fw <= weight ? weight - fw : 1000 + (fw - weight);
    } else {
        // Bold requests look at heavier faces first: asked for 600, a face of 700 scores 100 and
        // one of 500 scores 1100.
        weightScore = fw >= weight ? fw - weight : 1000 + (weight - fw);
    }
    // The factors keep the three criteria apart. A weight score of a few thousand cannot reach one
    // style step of 10000000, and the largest style score, 3, stays below one width step of
    // 100000000.
    return widthScore * 100000000LL + styleScore * 10000000LL + weightScore;
}

// Picks the face with the smallest distance. The list must not be empty, and the result refers
// into it, so it is valid only until the caller refills or drops that vector.
const DRFont::FaceInfo& bestFace(const std::vector<DRFont::FaceInfo>& faces, int32_t weight, DRFontStyle style,
                                 float stretch)
{
    size_t best = 0;
    int64_t bestScore = INT64_MAX;
    for (size_t i = 0; i < faces.size(); ++i) {
        const int64_t d = faceDistance(faces[i], weight, style, stretch);
        // The strict comparison keeps the first of several equal faces, which makes the choice
        // repeatable for a sorted list.
        if (d < bestScore) {
            bestScore = d;
            best = i;
        }
    }
    return faces[best];
}

bool isGenericName(int32_t code)
{
    return code == KN_serif || code == KN_sans_serif || code == KN_monospace || code == KN_cursive ||
           code == KN_fantasy;
}

// Splits a font-family list: commas separate, quotes group, blanks around names are dropped.
std::vector<std::pair<UnicodeString, bool>> splitFamilies(const UnicodeString& list)
{
    // The flag lets expandFamilies tell a quoted "serif", which is a family name, from the bare
    // keyword. The text "Foo, Bar", serif with its first name in quotes gives (Foo, Bar; true) and
    // (serif; false).
    std::vector<std::pair<UnicodeString, bool>> out;   // (name, was quoted)
    UnicodeString cur;
    bool quoted = false;
    UChar quote = 0;
    // Ends the current name and resets the state for the next one. Empty names vanish here, so
    // "A,,B" gives two entries.
    auto flush = [&] {
        cur.trim();
        if (!cur.isEmpty())
            out.emplace_back(cur, quoted);
        cur.remove();
        quoted = false;
    };
    for (int32_t i = 0; i < list.length(); ++i) {
        const UChar c = list.charAt(i);
        // Inside quotes a comma or the other kind of quote is ordinary text. A quote that is not
        // closed runs to the end of the list.
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                cur.append(c);
        } else if (c == '"' || c == '\'') {
            quote = c;
            quoted = true;
        } else if (c == ',') {
            flush();
        } else {
            cur.append(c);
        }
    }
    // The last name has no comma behind it, so it is still pending when the loop ends.
    flush();
    return out;
}

// Gives the script of a character, with Common standing in when ICU reports an error, so callers
// need no error path.
int32_t scriptOf(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &status);
    return U_FAILURE(status) ? USCRIPT_COMMON : static_cast<int32_t>(s);
}

// A character that stands for a script when no particular character is asked for.
UChar32 sampleOf(UScriptCode script)
{
    // Common, Inherited and unknown scripts have no typical character. The 0 returned then tells
    // selectFontEx to skip its glyph test.
    if (script <= USCRIPT_INHERITED || script >= USCRIPT_CODE_LIMIT || script == USCRIPT_UNKNOWN)
        return 0;
    UChar buf[8];
    UErrorCode status = U_ZERO_ERROR;
    // The sample can be several code units long, while one character is enough for testing a font.
    const int32_t n = uscript_getSampleString(script, buf, 8, &status);
    if (U_FAILURE(status) || n <= 0)
        return 0;
    UChar32 c;
    int32_t i = 0;
    // Reads a whole code point, so a script whose letters lie above U+FFFF gives its character and
    // not half a surrogate pair.
    U16_NEXT(buf, i, n, c);
    return c;
}

// The script a generic family list is kept under: kana share Han's lists (Japanese text is
// set in one face), every script without one of its own uses Common's.
int32_t scriptKey(int32_t script)
{
    if (script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || script == USCRIPT_KATAKANA_OR_HIRAGANA ||
        script == USCRIPT_JAPANESE)
        return USCRIPT_HAN;
    // Also catches negative codes and codes beyond ICU's table, so the key is in range whatever
    // the caller passes.
    if (script <= USCRIPT_INHERITED || script >= USCRIPT_CODE_LIMIT)
        return USCRIPT_COMMON;
    return script;
}

// Result of the start-up of fontconfig, built once in serviceState and read-only afterwards, which
// is why it is read without a lock.
struct ServiceState {
    bool ok = false;
    bool fontsFound = false;
    // The configuration every fontconfig call of the engine is given (its own reference).
    FcConfig* config = nullptr;
};

// The system's configuration, as FcInit reads it, but loaded here: FcInit also parses every
// template in fontconfig's conf.avail folder, enabled or not, only for their descriptions
// (which listing tools show), and that is a third of the start-up. When the files cannot be
// read or name no cache folder, FcInit's own defaults are taken, as it would take them. The
// configuration is the engine's own, so a host's current configuration is left as it is.
FcConfig* loadConfiguration()
{
    if (FcConfig* config = FcConfigCreate()) {
        // A null name loads the default configuration file, and FcTrue makes fontconfig report a
        // file it cannot load.
        bool usable = FcConfigParseAndLoad(config, nullptr, FcTrue) == FcTrue;
        if (usable) {
            FcStrList* caches = FcConfigGetCacheDirs(config);
            usable = caches && FcStrListNext(caches);
            if (caches)
                FcStrListDone(caches);
        }
        // Parsing only reads the settings. The font sets that listing and matching work on exist
        // after this call.
        if (usable && FcConfigBuildFonts(config))
            return config;
        FcConfigDestroy(config);
    }
    // A null argument stands for the current configuration. Taking a reference gives the caller
    // something to release in both cases, so the exit handler can treat the two alike.
    return FcInit() == FcTrue ? FcConfigReference(nullptr) : nullptr;
}

// Some scalable font, system or application, is known: what FcFontList of the scalable
// fonts would find, without copying the list.
bool hasScalableFont(FcConfig* config)
{
    for (FcSetName set : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* fs = FcConfigGetFonts(config, set);
        for (int i = 0; fs && i < fs->nfont; ++i) {
            FcBool scalable = FcFalse;
            // A property can hold several values, so they are read by rising number until
            // fontconfig reports no more.
            for (int n = 0; FcPatternGetBool(fs->fonts[i], FC_SCALABLE, n, &scalable) == FcResultMatch; ++n)
                if (scalable == FcTrue)
                    return true;
        }
    }
    return false;
}

const ServiceState& serviceState()
{
    // A function-local static is initialised once, even with several threads calling. Loading the
    // fonts is slow, so the first call pays and later ones just get the reference.
    static const ServiceState state = [] {
        ServiceState s;
        s.config = loadConfiguration();
        s.ok = s.config != nullptr;
        // Fontconfig keeps its configuration until told to let go of it.
        if (s.ok) {
            // std::atexit takes a plain function, so the lambda may capture nothing and reaches
            // the configuration through this static.
            static FcConfig* const held = s.config;
            std::atexit([] {
                // The engine's own reference goes first, before FcFini tears down the library's
                // state.
                FcConfigDestroy(held);
                FcFini();
            });
            s.fontsFound = hasScalableFont(s.config);
        }
        return s;
    }();
    return state;
}

FcConfig* fontConfiguration()
{
    return serviceState().config;
}

} // namespace

// Mixes the fields of the key for the selection map. Keys that compare equal must hash alike, so
// nothing outside the key may enter here.
size_t DRFontManager::SelectionKeyHash::operator()(const SelectionKey& k) const noexcept
{
    size_t h = std::hash<std::u16string>()(k.family) * 31 + std::hash<std::u16string>()(k.language);
    const int32_t parts[] = {k.script, k.ch, k.mode, k.weight, k.style, k.variant, k.stretch, k.vertical};
    // The cast to unsigned gives negative values a defined wrap-around before they are added.
    for (int32_t v : parts)
        h = h * 1000003u + static_cast<uint32_t>(v);
    return h;
}

bool DRFontManager::initFont()
{
    return serviceState().ok;
}

// A manager made from another shares its store and copies its options, including the registered
// fonts. Errors, missing glyph records and remembered selections are not taken over, and later
// option changes on either side do not reach the other.
DRFontManager::DRFontManager(const DRFontManager* base)
{
    if (base) {
        // The base may be in use by another thread, so its options are copied under its lock.
        KvMutex hold(base->m_lock);
        m_store = base->m_store;
        m_options = base->m_options;
        // Copied too, so a copy of a manager that has already checked the font service does not
        // report the same problem again.
        m_serviceCheckPending = base->m_serviceCheckPending.load();
    } else {
        // One store for the process: a font, once opened, stays valid for every text area
        // that holds it, whichever manager made it and however long that manager lives.
        static const std::shared_ptr<Store> store = std::make_shared<Store>();
        m_store = store;
        // This is itself a generic name, so what it leads to depends on the lists stored in
        // m_options.generic.
        m_options.defaultFamily = UNICODE_STRING_SIMPLE("serif");
    }
}

DRFontManager::~DRFontManager() = default;

// To be called with m_lock held, after any change that could alter the outcome of a selection. It
// forgets the choices, not the fonts, which stay open in the store.
void DRFontManager::invalidateSelections()
{
    m_selections.clear();
}

// Replaces all generic lists with the built-in ones. Lists set earlier are dropped, including
// those for scripts the table does not name.
void DRFontManager::setGenericFontFamilyDefaults()
{
    struct Default {
        KvNameEnum generic;
        UScriptCode script;
        const char* families;
    };
    // A pair that is absent, such as cursive for Arabic, falls back to the Common list in
    // genericList. Names in a list are tried from left to right, so the preferred family comes
    // first.
    static const Default kDefaults[] = {
        {KN_serif, USCRIPT_COMMON, "DejaVu Serif, Liberation Serif, Noto Serif"},
        {KN_sans_serif, USCRIPT_COMMON, "DejaVu Sans, Liberation Sans, Noto Sans"},
        {KN_monospace, USCRIPT_COMMON, "DejaVu Sans Mono, Liberation Mono"},
        {KN_cursive, USCRIPT_COMMON, "DejaVu Serif, Liberation Serif"},
        {KN_fantasy, USCRIPT_COMMON, "DejaVu Sans, Liberation Sans"},
        {KN_serif, USCRIPT_HAN, "IPAMincho, IPAPMincho"},
        {KN_sans_serif, USCRIPT_HAN, "IPAGothic, IPAPGothic"},
        {KN_monospace, USCRIPT_HAN, "IPAGothic"},
        {KN_cursive, USCRIPT_HAN, "IPAMincho"},
        {KN_fantasy, USCRIPT_HAN, "IPAGothic"},
        {KN_serif, USCRIPT_ARABIC, "Noto Naskh Arabic, Noto Sans Arabic"},
        {KN_sans_serif, USCRIPT_ARABIC, "Noto Sans Arabic, Noto Naskh Arabic"},
        {KN_monospace, USCRIPT_ARABIC, "Noto Sans Arabic"},
        {KN_serif, USCRIPT_HEBREW, "Noto Serif Hebrew, DejaVu Serif"},
        {KN_sans_serif, USCRIPT_HEBREW, "Noto Sans Hebrew, DejaVu Sans"},
        {KN_serif, USCRIPT_THAI, "Noto Serif Thai, Noto Sans Thai"},
        {KN_sans_serif, USCRIPT_THAI, "Noto Sans Thai"},
        {KN_serif, USCRIPT_DEVANAGARI, "Noto Serif Devanagari, Noto Sans Devanagari"},
        {KN_sans_serif, USCRIPT_DEVANAGARI, "Noto Sans Devanagari"},
    };
    KvMutex hold(m_lock);
    m_options.generic.clear();
    for (const Default& d : kDefaults)
        m_options.generic[{static_cast<int32_t>(d.generic), static_cast<int32_t>(d.script)}] =
            UnicodeString::fromUTF8(d.families);
    invalidateSelections();
}

// Sets the list used for scripts without one of their own. A list stored for a script still wins:
// with the defaults in place, changing serif here leaves serif for Han at IPAMincho. Returns
// false, changing nothing, when the name is not one of the five generics.
bool DRFontManager::setGenericFontFamily(KvName generic, const UnicodeString& families)
{
    if (!isGenericName(generic.getCode()))
        return false;
    KvMutex hold(m_lock);
    m_options.generic[{generic.getCode(), USCRIPT_COMMON}] = families;
    invalidateSelections();
    return true;
}

// Sets or extends the list of one generic family for one script. The language plays no part in the
// key, so a later call for another language changes the same list.
bool DRFontManager::setGenericFontFamilyEx(KvName generic, KvName family, KvScript script,
                                           const DroCommon::DRLang& language, bool append)
{
    (void)language;
    if (!isGenericName(generic.getCode()) || family.isNull())
        return false;
    KvMutex hold(m_lock);
    // The index operator makes an empty entry when there is none, so a new list and an existing
    // one take the same path below.
    UnicodeString& list = m_options.generic[{generic.getCode(), scriptKey(script.getCode())}];
    // Joins with the separator splitFamilies expects: "A" and "B" become "A, B", with B tried
    // after A.
    if (append && !list.isEmpty())
        list.append(UNICODE_STRING_SIMPLE(", ")).append(family.toString());
    else
        list = family.toString();
    invalidateSelections();
    return true;
}

UnicodeString DRFontManager::getGenericFontFamily(KvName generic, KvScript script) const
{
    return genericList(generic.getCode(), script.getCode());
}

// Looks for the script's own list, then for Common's, and gives an empty string when neither
// exists. It returns a copy, so the caller can use the text after the lock is released.
UnicodeString DRFontManager::genericList(int32_t generic, int32_t script) const
{
    KvMutex hold(m_lock);
    auto it = m_options.generic.find({generic, scriptKey(script)});
    if (it == m_options.generic.end())
        it = m_options.generic.find({generic, USCRIPT_COMMON});
    return it == m_options.generic.end() ? UnicodeString() : it->second;
}

UnicodeString DRFontManager::getDefaultFontFamily() const
{
    KvMutex hold(m_lock);
    return m_options.defaultFamily;
}

void DRFontManager::setDefaultFontFamily(const UnicodeString& family)
{
    KvMutex hold(m_lock);
    m_options.defaultFamily = family;
    invalidateSelections();
}

bool DRFontManager::isFontFallback() const { KvMutex hold(m_lock); return m_options.fontFallback; }
// Selections do not depend on this switch or on the report settings below, so these setters leave
// the remembered ones alone. Whether a fallback is searched is decided by the mode passed to
// selectFontEx.
void DRFontManager::setFontFallback(bool on) { KvMutex hold(m_lock); m_options.fontFallback = on; }
int32_t DRFontManager::getMissingGlyphReportLevel() const { KvMutex hold(m_lock); return m_options.missingLevel; }
void DRFontManager::setMissingGlyphReportLevel(int32_t level) { KvMutex hold(m_lock); m_options.missingLevel = level; }
int32_t DRFontManager::getFallbackGlyphReportLevel() const { KvMutex hold(m_lock); return m_options.fallbackLevel; }
void DRFontManager::setFallbackGlyphReportLevel(int32_t level) { KvMutex hold(m_lock); m_options.fallbackLevel = level; }
bool DRFontManager::isReportEveryOccurrence() const { KvMutex hold(m_lock); return m_options.reportEvery; }
void DRFontManager::setReportEveryOccurrence(bool on) { KvMutex hold(m_lock); m_options.reportEvery = on; }

bool DRFontManager::hasError() const
{
    KvMutex hold(m_lock);
    return !m_errors.empty();
}

// Shows the oldest error and leaves it queued; an empty KvError means there is none.
KvError DRFontManager::getError() const
{
    KvMutex hold(m_lock);
    return m_errors.empty() ? KvError() : m_errors.front();
}

// Removes the oldest error as it returns it, so repeated calls give the errors in the order they
// were added.
KvError DRFontManager::popError()
{
    KvMutex hold(m_lock);
    if (m_errors.empty())
        return KvError();
    KvError e = m_errors.front();
    m_errors.pop_front();
    return e;
}

// Clearing the missing glyph records as well lets setMissingGlyph return true again for pairs it
// has already seen.
void DRFontManager::clearError(bool missingGlyphs)
{
    KvMutex hold(m_lock);
    m_errors.clear();
    if (missingGlyphs)
        m_missingGlyphs.clear();
}

void DRFontManager::addError(const KvError& error)
{
    KvMutex hold(m_lock);
    m_errors.push_back(error);
}

// Entry point for methods that need fontconfig. Unlike initFont it also leaves an error in the
// queue when there are no fonts.
void DRFontManager::ensureFontService()
{
    initFont();
    // The exchange reads and clears the flag in one step, so of several threads arriving together
    // just one adds the error.
    if (m_serviceCheckPending.exchange(false))
        collectFontServiceError();
}

void DRFontManager::collectFontServiceError()
{
    const ServiceState& s = serviceState();
    if (!s.ok || !s.fontsFound)
        addError(KvError(kFontErrorNoFonts, UNICODE_STRING_SIMPLE("No fonts are available."),
                         UNICODE_STRING_SIMPLE("DroFont::DRFontManager")));
}

// Returns true the first time a font and character are reported together and false afterwards, so
// a caller can tell a new case from a repeated one.
bool DRFontManager::setMissingGlyph(const DRFont* font, UChar32 ch)
{
    KvMutex hold(m_lock);
    return m_missingGlyphs.emplace(font, ch).second;
}

// Reads a stretch given as a keyword, a percentage or a number: "condensed", "75%" and "0.75" all
// give 0.75. The ratio is set to 1 on failure too, so it is usable whatever is returned.
bool DRFontManager::getFontStretchRatio(const UnicodeString& value, float& ratio)
{
    struct Keyword {
        const char* name;
        float ratio;
    };
    // The relative keywords have fixed values, one step from normal, since no inherited stretch is
    // known here.
    static const Keyword kKeywords[] = {
        {"ultra-condensed", 0.5f}, {"extra-condensed", 0.625f}, {"condensed", 0.75f},
        {"semi-condensed", 0.875f}, {"normal", 1.0f}, {"semi-expanded", 1.125f},
        {"expanded", 1.25f}, {"extra-expanded", 1.5f}, {"ultra-expanded", 2.0f},
        {"narrower", 0.875f}, {"wider", 1.125f},
    };
    ratio = 1.0f;
    UnicodeString v(value);
    v.trim();
    for (const Keyword& k : kKeywords)
        if (v == UnicodeString(k.name)) {
            ratio = k.ratio;
            return true;
        }
    const std::string s = toUtf8(v);
    if (s.empty())
        return false;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod leaves the end at the start when the text holds no number at all.
    if (end == s.c_str())
        return false;
    if (*end == '%') {
        d /= 100.0;
        ++end;
    }
    // Rejects trailing text, zero, negatives and ratios above 10. Writing the test as !(d > 0.0)
    // also rejects NaN, for which every comparison is false. A bare "75" fails here, being a ratio
    // and not a percentage.
    if (*end != '\0' || !(d > 0.0) || d > 10.0)
        return false;
    ratio = static_cast<float>(d);
    return true;
}

// Sorts a property value by its kind: names and strings go to the text overload, numbers get the
// same range test as there, and other kinds fail with the ratio left at 1.
bool DRFontManager::getFontStretchRatio(const KvValue& value, float& ratio)
{
    ratio = 1.0f;
    double d = 0.0;
    // The usual value, asked for every font lookup, needs no keyword text.
    if (value.isName(KvName(KN_normal)))
        return true;
    if (value.isName())
        return getFontStretchRatio(value.getNameValue().toString(), ratio);
    if (value.isText())
        return getFontStretchRatio(value.getStringValue(), ratio);
    if (value.isPercentage() || value.isPlainNumber())
        d = value.getRealValue(KU_NUMBER);
    else
        return false;
    if (!(d > 0.0) || d > 10.0)
        return false;
    ratio = static_cast<float>(d);
    return true;
}

// Gives the type for a format name in any case, or -1 for an unknown one. "local" is not a format
// and is handled by load before it calls this.
int32_t DRFontManager::getFontFileType(const UnicodeString& formatName)
{
    UnicodeString f(formatName);
    f.trim().toLower();
    if (f == UNICODE_STRING_SIMPLE("truetype"))
        return FS_FONT_TRUETYPE;
    if (f == UNICODE_STRING_SIMPLE("opentype"))
        return FS_FONT_OPENTYPE;
    if (f == UNICODE_STRING_SIMPLE("woff") || f == UNICODE_STRING_SIMPLE("woff2"))
        return FS_FONT_WOFF;
    return -1;
}

// Finds the faces of a family. A registered font hides an installed family of the same name
// completely; the two are not mixed. Returns false with an empty list when the name is blank or
// unknown.
bool DRFontManager::findFaces(const UnicodeString& family, std::vector<DRFont::FaceInfo>& faces) const
{
    initFont();
    faces.clear();
    const std::u16string key = folded(family);
    if (key.empty())
        return false;
    {
        KvMutex hold(m_lock);
        // A registration answers to its face's own family name and to its alias. Several files
        // registered under one alias therefore form one family, from which bestFace can choose by
        // weight and style.
        for (const Registration& r : m_options.registrations)
            if (folded(r.face.family) == key || (!r.alias.isEmpty() && folded(r.alias) == key))
                faces.push_back(r.face);
    }
    if (!faces.empty())
        return true;
    std::lock_guard<std::mutex> hold(m_store->lock);
    auto it = m_store->families.find(key);
    // An empty answer is stored as well, so a family that is not installed costs one fontconfig
    // query per process and not one per selection.
    if (it == m_store->families.end())
        it = m_store->families.emplace(key, listFaces(FC_FAMILY, toUtf8(family))).first;
    faces = it->second;
    return !faces.empty();
}

// Opens a face with the given rendering, or returns the one already open. The store owns the
// result, so callers must not delete it; null means the face cannot be opened.
DRFont* DRFontManager::fontFor(const DRFont::FaceInfo& face, float stretchScale, bool vertical, float smallCaps)
{
    char extra[64];
    // Each value that changes the rendering has to be in the key, for example "|0|1.0000|0|1.000"
    // for a plain horizontal face. Scales that agree to four decimals share one font.
    std::snprintf(extra, sizeof extra, "|%d|%.4f|%d|%.3f", face.index, stretchScale, vertical ? 1 : 0, smallCaps);
    const std::string key = toUtf8(face.path) + extra;
    // Held while the font is opened, so two threads asking for the same face do not open it twice.
    std::lock_guard<std::mutex> hold(m_store->lock);
    auto it = m_store->fonts.find(key);
    if (it != m_store->fonts.end())
        return it->second.get();
    KvPtr<DRFont> font = DRFont::open(face, stretchScale, vertical, smallCaps, nullptr);
    // A face that cannot be opened is remembered as such, so it is not tried again.
    DRFont* result = font.get();
    m_store->fonts.emplace(key, std::move(font));
    return result;
}

// Turns a font-family list into plain family names, replacing each generic keyword by the list for
// the script. A keyword without any list adds nothing, so the result can be empty.
std::vector<UnicodeString> DRFontManager::expandFamilies(const UnicodeString& list, int32_t script) const
{
    std::vector<UnicodeString> out;
    for (auto& [name, quoted] : splitFamilies(list)) {
        // Keywords match in any case. A quoted name skips the lookup and is kept as a family name.
        const KvName n = quoted ? KvName() : KvName::find(UnicodeString(name).toLower());
        if (!n.isNull() && isGenericName(n.getCode())) {
            // The names found are not expanded again: a generic word inside a configured list
            // counts as a family name, so lists cannot refer to each other in a loop.
            for (auto& [g, q] : splitFamilies(genericList(n.getCode(), script)))
                out.push_back(g);
            continue;
        }
        out.push_back(name);
    }
    return out;
}

// Finds a font with a glyph for the character after the requested families have failed. A font is
// returned only once hasGlyph has confirmed it, because fontconfig's coverage data and the opened
// font may differ. Null means no candidate has the glyph.
DRFont* DRFontManager::fallbackFont(UChar32 ch, const char* language,
                                    const std::vector<UnicodeString>& families, int32_t weight, DRFontStyle style,
                                    float stretch, bool vertical, float smallCaps)
{
    ensureFontService();
    std::vector<DRFont::FaceInfo> faces;
    // First the generic families configured for the character's script.
    const int32_t script = scriptOf(ch);
    // Tried in this order whatever generic family was asked for, so sans-serif comes first even
    // for serif text.
    static const KvNameEnum kGenerics[] = {KN_sans_serif, KN_serif, KN_monospace};
    for (KvNameEnum g : kGenerics) {
        for (auto& [name, q] : splitFamilies(genericList(g, script))) {
            // Names in the families list have been tried by the caller already and would fail the
            // glyph test again.
            if (std::find(families.begin(), families.end(), name) != families.end() || !findFaces(name, faces))
                continue;
            DRFont* font = fontFor(bestFace(faces, weight, style, stretch), 1.0f, vertical, smallCaps);
            if (font && font->hasGlyph(ch))
                return font;
        }
    }
    // Then whatever fontconfig knows to cover the character.
    const std::string lang(language ? language : "");
    std::vector<DRFont::FaceInfo> candidates;
    {
        // Limited to this block because the loop over the candidates calls findFaces and fontFor,
        // which lock the store themselves. The candidates are copied out for the same reason.
        std::lock_guard<std::mutex> hold(m_store->lock);
        auto it = m_store->fallbacks.find({ch, lang});
        if (it != m_store->fallbacks.end()) {
            candidates = it->second;
        } else {
            FcPattern* pat = FcPatternCreate();
            FcCharSet* cs = FcCharSetCreate();
            FcCharSetAddChar(cs, static_cast<FcChar32>(ch));
            FcPatternAddCharSet(pat, FC_CHARSET, cs);
            if (!lang.empty())
                FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
            FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
            // Applies the configuration's rules and then the defaults. FcFontSort expects a
            // pattern completed in this way.
            FcConfigSubstitute(serviceState().config, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result = FcResultNoMatch;
            // FcFalse asks for the untrimmed list. Trimming would drop fonts that add no new
            // characters to those before them, although they may cover this one.
            FcFontSet* fs = FcFontSort(serviceState().config, pat, FcFalse, nullptr, &result);
            if (fs) {
                for (int i = 0; i < fs->nfont && static_cast<int32_t>(candidates.size()) < kMaxFallbackCandidates; ++i) {
                    FcCharSet* fcs = nullptr;
                    DRFont::FaceInfo face;
                    // A sorted list is ordered by closeness and does not promise coverage, so each
                    // font's character set is checked before it takes one of the limited places.
                    if (FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &fcs) == FcResultMatch && fcs &&
                        FcCharSetHasChar(fcs, static_cast<FcChar32>(ch)) && faceFromPattern(fs->fonts[i], face))
                        candidates.push_back(face);
                }
                FcFontSetDestroy(fs);
            }
            FcCharSetDestroy(cs);
            FcPatternDestroy(pat);
            // Stored even when empty, so a character that no font covers is searched once for each
            // language.
            m_store->fallbacks.emplace(std::make_pair(ch, lang), candidates);
        }
    }
    for (const DRFont::FaceInfo& c : candidates) {
        // Prefer the face of that family that matches the asked weight and style.
        const DRFont::FaceInfo& face = findFaces(c.family, faces) ? bestFace(faces, weight, style, stretch) : c;
        DRFont* font = fontFor(face, 1.0f, vertical, smallCaps);
        if (font && font->hasGlyph(ch))
            return font;
        // The better matching face of the family may lack the character, for example a bold with a
        // smaller repertoire, so the face fontconfig named gets its own chance.
        font = fontFor(c, 1.0f, vertical, smallCaps);
        if (font && font->hasGlyph(ch))
            return font;
    }
    return nullptr;
}

// Selects without a particular character. 0xFFFF is not a character, and selectFontEx then tests
// fonts with a sample of the script instead.
DRFont* DRFontManager::selectFont(const UnicodeString& family, int32_t writingMode, KvScript script,
                                  const DroCommon::DRLang& language, int32_t weight, KvName style, KvName variant,
                                  float stretch, KvName sizeAdjust)
{
    return selectFontEx(family, writingMode, script, language, 0xFFFF, kSelectNormal, weight, style, variant,
                        stretch, sizeAdjust, 0);
}

// Tries the requested families, then the fallback search if the mode asks for it, then the default
// family and serif, and last whatever fontconfig matches. Unusable weights and stretches are
// replaced by 400 and 1 and do not fail the call. The result belongs to the store and is null only
// when no step gives a font that opens.
DRFont* DRFontManager::selectFontEx(const UnicodeString& family, int32_t writingMode, KvScript script,
                                    const DroCommon::DRLang& language, UChar32 ch, int32_t mode, int32_t weight,
                                    KvName style, KvName variant, float stretch, KvName sizeAdjust, int32_t reserved)
{
    ensureFontService();
    (void)sizeAdjust;
    (void)reserved;
    if (weight <= 0)
        weight = 400;
    weight = std::clamp(weight, 1, 1000);
    if (!(stretch > 0.0f) || stretch > 10.0f)
        stretch = 1.0f;
    // Controls and invisible format characters need no glyph of their own.
    const bool required = ch > 0 && ch != 0xFFFF && ch <= 0x10FFFF && u_charType(ch) != U_CONTROL_CHAR &&
                          !u_hasBinaryProperty(ch, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    const DRFontStyle fontStyle = styleOf(style);
    const bool vertical = (writingMode & 2) != 0;
    const float smallCaps = variant == KvName(KN_small_caps) ? kSmallCapsScale : 1.0f;
    // The character decides the script of the generic families when it has a script of its own.
    int32_t genericScript = script.getCode();
    if (required) {
        // Spaces, digits and punctuation are Common, and combining marks can be Inherited. They
        // keep the caller's script, so a bracket in Han text is looked up in the Han lists.
        const int32_t cs = scriptOf(ch);
        if (cs > USCRIPT_INHERITED)
            genericScript = cs;
    }
    // The character used to test a font. A value of 0 means there is nothing to test, and the
    // first font that opens is taken.
    const UChar32 hint = required ? ch : sampleOf(static_cast<UScriptCode>(genericScript));
    const char* lang = language.getLanguage();

    // Holds all inputs that influence the choice, after they have been normalised, so equal
    // requests meet in one entry. The mode is 0 when no character is required because it has no
    // effect then. Stretch is kept in thousandths: 0.875 becomes 875.
    SelectionKey key{std::u16string(family.getBuffer(), family.getBuffer() + family.length()),
                     std::u16string(lang, lang + std::strlen(lang)),
                     genericScript, hint, required ? mode : 0, weight,
                     static_cast<int32_t>(fontStyle), smallCaps != 1.0f ? 1 : 0,
                     static_cast<int32_t>(std::lround(stretch * 1000.0f)), vertical ? 1 : 0};
    // Held to the end, so no option can change between computing a choice and storing it.
    // Otherwise a result from old options could enter the map after it was cleared.
    KvMutex hold(m_lock);
    auto cached = m_selections.find(key);
    // This can be a remembered null, which saves repeating a search that found nothing.
    if (cached != m_selections.end())
        return cached->second;

    std::vector<UnicodeString> families = expandFamilies(family, genericScript);
    DRFont* first = nullptr;
    DRFont* chosen = nullptr;
    std::vector<DRFont::FaceInfo> faces;
    auto tryFamilies = [&](const std::vector<UnicodeString>& names) {
        for (const UnicodeString& name : names) {
            if (!findFaces(name, faces))
                continue;
            DRFont* font = fontFor(bestFace(faces, weight, fontStyle, stretch), 1.0f, vertical, smallCaps);
            if (!font)
                continue;
            // Remembers the first font that opens, whether or not it has the character, so a
            // missing glyph is still shown in the most wanted family.
            if (!first)
                first = font;
            // With the list "A, B" and a character that only B has, first becomes A and chosen
            // becomes B. When neither has it, chosen stays null and the later steps decide.
            if (hint <= 0 || font->hasGlyph(hint)) {
                chosen = font;
                return;
            }
        }
    };
    tryFamilies(families);
    if (!chosen && required && mode == kSelectFallback)
        chosen = fallbackFont(ch, lang, families, weight, fontStyle, stretch, vertical, smallCaps);
    if (!chosen && !first) {
        // No family of the list is installed: the default family stands in.
        std::vector<UnicodeString> defaults = expandFamilies(m_options.defaultFamily, genericScript);
        std::vector<UnicodeString> serif = expandFamilies(UNICODE_STRING_SIMPLE("serif"), genericScript);
        // serif follows the default family, so a default that is not installed still leaves the
        // serif lists to try.
        defaults.insert(defaults.end(), serif.begin(), serif.end());
        tryFamilies(defaults);
    }
    // No font with the character was found, so the first one that opened is used without its
    // glyph.
    if (!chosen)
        chosen = first;
    if (!chosen) {
        // Nothing configured is installed: take what fontconfig offers.
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(serviceState().config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(serviceState().config, pat, &result);
        DRFont::FaceInfo face;
        if (match && faceFromPattern(match, face))
            chosen = fontFor(face, 1.0f, vertical, smallCaps);
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pat);
    }
    // A null result is stored too. The key is moved from here, so it must not be used after this
    // line.
    m_selections.emplace(std::move(key), chosen);
    return chosen;
}

// Makes a variant of a font at another stretch, from a face of that width where the family has one
// and by horizontal scaling otherwise. Vertical setting and small caps carry over. Returns null
// for a missing base or a stretch outside 0 to 10.
DRFont* DRFontManager::createFont(const DRFont* base, float stretch, bool exactFace)
{
    if (!base || !(stretch > 0.0f) || stretch > 10.0f)
        return nullptr;
    std::vector<DRFont::FaceInfo> faces;
    DRFont::FaceInfo face = base->getFaceInfo();
    if (findFaces(base->getFamilyName(), faces)) {
        // Among the faces of the family with the base's weight and style, the widest one not
        // wider than asked (the narrowest when all are wider).
        const DRFont::FaceInfo& near = bestFace(faces, base->getWeight(), base->getStyle(), stretch);
        // The nearest width may exist only in another weight or style. The base's own face is kept
        // then and scaled, since changing the weight would be more visible.
        if (near.weight == face.weight && near.style == face.style)
            face = near;
    }
    // The caller wants a real face of that width, so the call fails instead of scaling. The
    // tolerance absorbs rounding in the float ratios.
    if (exactFace && std::fabs(face.stretch - stretch) > 1e-3f)
        return nullptr;
    // The face brings part of the stretch itself: 0.8 asked of a face of 1.0 gives a scale of 0.8,
    // and asked of a face of 0.75 gives about 1.067.
    const float scale = face.stretch > 0.0f ? stretch / face.stretch : stretch;
    return fontFor(face, scale, base->isVertical(), base->getSmallCapsScale());
}

// Registers a font file or an installed font and returns its position in the list, or -1 after
// adding an error. The family argument is an alias under which the font can be selected besides
// its own name. Registered fonts take effect in findFaces.
int32_t DRFontManager::appendFont(const UnicodeString& path, FS_FontFileType type, const UnicodeString& family,
                                  int32_t index, int32_t flags)
{
    ensureFontService();
    const UnicodeString source = UNICODE_STRING_SIMPLE("DroFont::DRFontManager::appendFont");
    {
        KvMutex hold(m_lock);
        if (static_cast<int32_t>(m_options.registrations.size()) >= kMaxRegisteredFonts) {
            addError(KvError(kFontErrorTooManyFonts, KvMessage(UNICODE_STRING_SIMPLE("Too many fonts registered: {0}."), path), source));
            return -1;
        }
    }
    Registration reg;
    reg.alias = family;
    reg.flags = flags;
    if (type == FS_FONT_LOCAL) {
        std::vector<DRFont::FaceInfo> faces;
        // For a local font the path is a name and not a file. It is tried as a family first, which
        // can give several faces, and then as the full name of a single face.
        if (!findFaces(path, faces))
            faces = listFaces(FC_FULLNAME, toUtf8(path));
        if (faces.empty()) {
            addError(KvError(kFontErrorLocalFont, KvMessage(UNICODE_STRING_SIMPLE("Installed font not found: {0}."), path), source));
            return -1;
        }
        KvMutex hold(m_lock);
        // Taken before the loop, so the number returned is that of the first face when several are
        // added.
        const int32_t number = static_cast<int32_t>(m_options.registrations.size());
        for (const DRFont::FaceInfo& f : faces) {
            reg.face = f;
            reg.local = true;
            reg.localName = path;
            m_options.registrations.push_back(reg);
        }
        invalidateSelections();
        return number;
    }
    const std::string file = toUtf8(path);
    // Only regular files: a device or a pipe named as a font would be read without end.
    std::error_code ec;
    // The error_code form reports a failure without throwing. Opening the stream also checks the
    // right to read, which the file type does not show.
    if (path.isEmpty() || !std::filesystem::is_regular_file(file, ec) || !std::ifstream(file, std::ios::binary).good()) {
        addError(KvError(kFontErrorFileNotFound, KvMessage(UNICODE_STRING_SIMPLE("Font file not found: {0}."), path), source));
        return -1;
    }
    DRFont::FaceInfo face;
    face.path = path;
    face.index = std::max(0, index);
    UnicodeString why;
    // Opened before it is registered, so a damaged file is reported here and not at some later
    // selection. The plain rendering is used: no scaling, horizontal, no small caps.
    KvPtr<DRFont> font = DRFont::open(face, 1.0f, false, 1.0f, &why);
    if (!font) {
        addError(KvError(kFontErrorInvalidFile, KvMessage(UNICODE_STRING_SIMPLE("Invalid font file: {0} ({1})."), path, why), source));
        return -1;
    }
    // The description comes from the opened font, since the face passed to open holds just a path
    // and an index.
    reg.face = font->getFaceInfo();
    {
        // Keep the opened face, so that selecting it needs no second read.
        char extra[64];
        // Has to be the same format and order of values as the key in fontFor, or the entry would
        // not be found there.
        std::snprintf(extra, sizeof extra, "|%d|%.4f|%d|%.3f", reg.face.index, 1.0f, 0, 1.0f);
        std::lock_guard<std::mutex> hold(m_store->lock);
        // emplace leaves an existing entry alone, so a font that is already in use under this key
        // is not replaced.
        m_store->fonts.emplace(file + extra, font);
    }
    KvMutex hold(m_lock);
    m_options.registrations.push_back(reg);
    invalidateSelections();
    return static_cast<int32_t>(m_options.registrations.size()) - 1;
}

// Drops the registrations that lack kAppendFontPermanent and keeps the others in order. Those kept
// move down, so their positions can differ from the numbers appendFont returned. The opened fonts
// stay in the store, and pointers to them remain valid.
void DRFontManager::deleteExtraFontManager()
{
    KvMutex hold(m_lock);
    auto& regs = m_options.registrations;
    regs.erase(std::remove_if(regs.begin(), regs.end(),
                              [](const Registration& r) { return (r.flags & kAppendFontPermanent) == 0; }),
               regs.end());
    invalidateSelections();
}

int32_t DRFontManager::getRegisteredFontCount() const
{
    KvMutex hold(m_lock);
    return static_cast<int32_t>(m_options.registrations.size());
}

namespace {

// Pairs the attribute of the settings element with the generic family it sets. Both load and save
// go through this table, so a new pair works in both directions.
struct GenericAttribute {
    KvNameEnum attribute;
    KvNameEnum generic;
};
const GenericAttribute kGenericAttributes[] = {
    {KN_generic_serif, KN_serif},         {KN_generic_sans_serif, KN_sans_serif},
    {KN_generic_monospace, KN_monospace}, {KN_generic_cursive, KN_cursive},
    {KN_generic_fantasy, KN_fantasy},
};

// Accepts exactly "true" or "false" with blanks around it. The output is untouched on failure, so
// the caller has to check the result first.
bool parseBool(const UnicodeString& text, bool& out)
{
    UnicodeString t(text);
    t.trim();
    if (t == UNICODE_STRING_SIMPLE("true")) {
        out = true;
        return true;
    }
    if (t == UNICODE_STRING_SIMPLE("false")) {
        out = false;
        return true;
    }
    return false;
}

bool parseInt(const UnicodeString& text, int32_t& out)
{
    const std::string s = toUtf8(UnicodeString(text).trim());
    // Nine characters give at most 999999999, which fits in 32 bits, so the conversion below
    // cannot overflow.
    if (s.empty() || s.size() > 9)
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The whole text has to be a number: "12a" stops at the a and is refused.
    if (*end != '\0')
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

UnicodeString boolText(bool b)
{
    return b ? UNICODE_STRING_SIMPLE("true") : UNICODE_STRING_SIMPLE("false");
}

UnicodeString intText(int32_t v)
{
    return UnicodeString::fromUTF8(std::to_string(v));
}

} // namespace

// Reads the options from the element the parser stands on and consumes it up to its end tag. An
// invalid entry adds an error and makes the result false, but reading goes on and the valid
// entries take effect.
bool DRFontManager::load(KvXmlParser* parser)
{
    if (!parser || parser->getEventType() != KvXmlParser::kStartElement)
        return false;
    bool valid = true;
    const UnicodeString source = UNICODE_STRING_SIMPLE("DroFont::DRFontManager::load");
    auto invalid = [&](KvName name, const UnicodeString& value) {
        valid = false;
        addError(KvError(kFontErrorInvalidOption,
                         KvMessage(UNICODE_STRING_SIMPLE("Invalid font option: {0}=\"{1}\"."), name.toString(), value),
                         source, parser->getLineNumber(), parser->getColumnNumber(), parser->getDocumentUri()));
    };
    const KvName none;
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        // Attributes from another namespace are not options and are passed over without an error.
        if (!parser->getAttributeNamespaceUri(i).isNull())
            continue;
        const KvName name = parser->getAttributeLocalName(i);
        const UnicodeString& value = parser->getAttributeValue(i);
        bool b = false;
        int32_t n = 0;
        switch (static_cast<int32_t>(name.getCode())) {
        case KN_default_font_family:
            if (UnicodeString(value).trim().isEmpty())
                invalid(name, value);
            else
                setDefaultFontFamily(UnicodeString(value).trim());
            break;
        case KN_font_fallback:
            if (parseBool(value, b))
                setFontFallback(b);
            else
                invalid(name, value);
            break;
        case KN_report_every_glyph:
            if (parseBool(value, b))
                setReportEveryOccurrence(b);
            else
                invalid(name, value);
            break;
        case KN_missing_glyph_report:
            if (parseInt(value, n) && n >= 0 && n <= 2)
                setMissingGlyphReportLevel(n);
            else
                invalid(name, value);
            break;
        case KN_fallback_glyph_report:
            if (parseInt(value, n) && n >= 0 && n <= 2)
                setFallbackGlyphReportLevel(n);
            else
                invalid(name, value);
            break;
        default:
            // An attribute that is neither a known option nor in the table matches nothing here
            // and is ignored silently.
            for (const GenericAttribute& g : kGenericAttributes)
                if (name == KvName(g.attribute)) {
                    if (UnicodeString(value).trim().isEmpty())
                        invalid(name, value);
                    else
                        setGenericFontFamily(KvName(g.generic), UnicodeString(value).trim());
                }
            break;
        }
    }
    // Font files named relative to the option file are found beside it.
    const KvUri base(parser->getDocumentUri());
    // Taken at the settings element itself, so the loop can recognise its end tag and its direct
    // children by depth.
    const int32_t depth = parser->getDepth();
    while (true) {
        const int32_t event = parser->next();
        if (event == KvXmlParser::kEndDocument || (event == KvXmlParser::kEndElement && parser->getDepth() == depth))
            break;
        // Deeper elements and those of other namespaces are skipped, which lets a file carry
        // additions this code does not know.
        if (event != KvXmlParser::kStartElement || parser->getDepth() != depth + 1 || !parser->getNamespaceUri().isNull())
            continue;
        const KvName element = parser->getLocalName();
        if (element == KvName(KN_generic_family)) {
            const KvName generic = KvName::find(parser->getAttributeValue(none, KvName(KN_name)).trim());
            const UnicodeString family = parser->getAttributeValue(none, KvName(KN_family)).trim();
            const KvScript script(parser->getAttributeValue(none, KvName(KN_script)).trim());
            if (generic.isNull() || !isGenericName(generic.getCode()) || family.isEmpty() || !script.isKnown()) {
                invalid(element, parser->getAttributeValue(none, KvName(KN_name)));
                continue;
            }
            KvMutex hold(m_lock);
            // Replaces the list for that script. The value may be a whole comma list, kept as text
            // and split when a font is selected.
            m_options.generic[{generic.getCode(), scriptKey(script.getCode())}] = family;
            invalidateSelections();
        } else if (element == KvName(KN_font_entry)) {
            const UnicodeString src = parser->getAttributeValue(none, KvName(KN_src)).trim();
            const UnicodeString family = parser->getAttributeValue(none, KvName(KN_family)).trim();
            const UnicodeString typeText = parser->getAttributeValue(none, KvName(KN_type)).trim();
            int32_t index = 0;
            const UnicodeString indexText = parser->getAttributeValue(none, KvName(KN_index));
            // An absent index means face 0. A present one has to be a non-negative number, and
            // order matters here: index is tested only after parseInt has filled it.
            if (src.isEmpty() || (!indexText.isEmpty() && (!parseInt(indexText, index) || index < 0))) {
                invalid(element, src);
                continue;
            }
            int32_t type = FS_FONT_AUTO;
            if (typeText == UNICODE_STRING_SIMPLE("local"))
                type = FS_FONT_LOCAL;
            else if (!typeText.isEmpty())
                type = getFontFileType(typeText);
            if (type < 0) {
                invalid(KvName(KN_type), typeText);
                continue;
            }
            UnicodeString path = src;
            // Local entries are names, so they are not resolved. When resolving gives no local
            // path, the source is used as written.
            if (type != FS_FONT_LOCAL && !src.startsWith(UNICODE_STRING_SIMPLE("/")) && !base.isEmpty()) {
                const UnicodeString resolved = KvUri(base, src, KvUri::kLocalPath).getLocalPath();
                if (!resolved.isEmpty())
                    path = resolved;
            }
            // appendFont has already queued an error with the cause, so only the result is noted.
            // The permanent flag makes the font survive deleteExtraFontManager and puts it into a
            // saved file.
            if (appendFont(path, static_cast<FS_FontFileType>(type), family, index, kAppendFontPermanent) < 0)
                valid = false;
        }
    }
    return valid;
}

// Writes the options in the form load reads: simple options and Common lists as attributes, lists
// of other scripts and registered fonts as child elements.
bool DRFontManager::save(KvXmlSerializer* serializer) const
{
    if (!serializer)
        return false;
    Options o;
    {
        KvMutex hold(m_lock);
        // Works on a copy, so the lock is not held while the serializer writes.
        o = m_options;
    }
    const KvName none;
    serializer->startElement(none, none, KvName(KN_font_settings));
    serializer->attribute(none, KvName(KN_default_font_family), o.defaultFamily);
    serializer->attribute(none, KvName(KN_font_fallback), boolText(o.fontFallback));
    serializer->attribute(none, KvName(KN_missing_glyph_report), intText(o.missingLevel));
    serializer->attribute(none, KvName(KN_fallback_glyph_report), intText(o.fallbackLevel));
    serializer->attribute(none, KvName(KN_report_every_glyph), boolText(o.reportEvery));
    for (const GenericAttribute& g : kGenericAttributes) {
        auto it = o.generic.find({static_cast<int32_t>(g.generic), USCRIPT_COMMON});
        if (it != o.generic.end())
            serializer->attribute(none, KvName(g.attribute), it->second);
    }
    for (const auto& [key, families] : o.generic) {
        // These lists are already out as attributes of the settings element.
        if (key.second == USCRIPT_COMMON)
            continue;
        serializer->startElement(none, none, KvName(KN_generic_family));
        serializer->attribute(none, KvName(KN_name), KvName::fromCode(key.first).toString());
        // ICU's four-letter code, such as Hani for Han, which load turns back into a script.
        serializer->attribute(none, KvName(KN_script),
                              UnicodeString(uscript_getShortName(static_cast<UScriptCode>(key.second))));
        serializer->attribute(none, KvName(KN_family), families);
        serializer->endElement();
    }
    // Only the settings' own fonts belong in the file; a document's are its own business.
    std::set<std::pair<std::u16string, int32_t>> written;
    for (const Registration& r : o.registrations) {
        if (!(r.flags & kAppendFontPermanent))
            continue;
        const UnicodeString& src = r.local ? r.localName : r.face.path;
        // One local entry can have registered several faces. A family of four files, each with
        // index 0, gives four registrations with the same name and is written once, because
        // loading that entry finds all four again.
        if (!written.emplace(std::u16string(src.getBuffer(), src.getBuffer() + src.length()), r.face.index).second)
            continue;
        serializer->startElement(none, none, KvName(KN_font_entry));
        serializer->attribute(none, KvName(KN_src), src);
        if (r.local)
            serializer->attribute(none, KvName(KN_type), UNICODE_STRING_SIMPLE("local"));
        if (!r.alias.isEmpty())
            serializer->attribute(none, KvName(KN_family), r.alias);
        // Index 0 is what load assumes when the attribute is absent. For a local font the index
        // follows from the name lookup, so it is not written.
        if (!r.local && r.face.index != 0)
            serializer->attribute(none, KvName(KN_index), intText(r.face.index));
        serializer->endElement();
    }
    serializer->endElement();
    // Write errors are not checked after each call; the serializer is asked once at the end.
    return !serializer->hasFailed();
}

} // namespace DroFont
