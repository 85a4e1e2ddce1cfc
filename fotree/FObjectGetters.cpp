// Typed property getters: the values text layout, pagination and tables read of an FO,
// decoded from their property values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <unicode/locid.h>

#include "Area.h"
#include "areatree/FOAccess.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvScript.h"
#include "common/KvTokenizer.h"
#include "font/DRFontManager.h"
#include "fotree/FOTree.h"
#include "fotree/FOMarkers.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

constexpr float kMinPageExtent = 3.0f;              // points; smaller pages are raised to it
constexpr DRSpace::SSType kWordSpacingType = 2;
constexpr DRSpace::SSType kLetterSpacingType = 3;
// About 0.0028 points. getHyphenationLength treats a zone of this size or less as no zone.
constexpr float kMinHyphenationZone = 0.001f * 72.0f / 25.4f; // 0.001 mm in points

// FOs without settings share one default object, built on the first such call and kept until the
// program ends. The reference is therefore valid in both cases.
DRSettings& settingsOf(const FObject* fo)
{
    if (DRSettings* s = fo->getSettings())
        return *s;
    static DRSettings defaults;
    return defaults;
}

// A value that is not a name gives an empty name, so a switch on the result reaches its default
// branch and the caller can go on to read the value as words.
KvName nameOf(const KvValue& v)
{
    return v.isName() ? v.getNameValue() : KvName();
}

// False means the end of the text or a null token, so a null token also ends the walk in
// forEachWord.
bool nextWord(KvTokenizer& tokenizer, KvValue& out)
{
    if (!tokenizer.hasMoreTokens())
        return false;
    out = tokenizer.nextTokenValue();
    return !out.isNull();
}

// A value of several words (a list, or text) as its words, each a name code.
template <class Fn>
bool forEachWord(const KvValue& v, Fn&& fn)
{
    // An item that is not a name is still passed to fn, as the code of an empty name.
    if (v.isArray()) {
        for (int32_t i = 0; i < v.getArraySize(); ++i)
            fn(static_cast<KvNameEnum>(nameOf(v.getArrayItem(i))));
        return true;
    }
    // With neither a list nor text, fn is not called, and the flag decoders keep the 0 they
    // started with.
    if (!v.isText())
        return false;
    KvTokenizer tokenizer(v.getStringValue());
    KvValue token;
    while (nextWord(tokenizer, token))
        fn(static_cast<KvNameEnum>(nameOf(token)));
    return true;
}

// Packs four characters with the first in the highest byte, so "jp78" becomes 0x6A703738. The text
// must have at least four characters. Going through uint8_t keeps a negative char from spreading
// its sign bit over the other bytes.
uint32_t makeTag(const char* four) noexcept
{
    return (uint32_t(uint8_t(four[0])) << 24) | (uint32_t(uint8_t(four[1])) << 16) |
           (uint32_t(uint8_t(four[2])) << 8) | uint32_t(uint8_t(four[3]));
}

float lengthOf(FObject* fo, KvNameEnum name)
{
    return fo->getPropertyValue(FPName(name), nullptr, fo).getLengthValue().toPoints();
}

// An FO with no language answers false, so the trimming decoders treat it like Japanese.
bool languageIsOtherThanJapanese(FObject* fo)
{
    const std::array<char, 4> code = fo->getLanguageCode();
    return code[0] != '\0' && std::strcmp(code.data(), "ja") != 0;
}

} // namespace

// ---- Font and text --------------------------------------------------------------------

std::vector<std::unique_ptr<FObject::FormattingKeep>>& FObject::freeFormattingKeeps() noexcept
{
    // Keeps of FOs that left formatting, reset for the next FO entered.
    thread_local std::vector<std::unique_ptr<FormattingKeep>> pool;
    // One pool per thread, so it needs no lock. A keep goes to the pool of the thread that gives
    // it back, which need not be the thread that took it.
    return pool;
}

FObject::FormattingKeep& FObject::formattingKeep() const
{
    // The keep is made on first use, so FOs that store nothing cost no allocation. m_kept is a raw
    // owning pointer until clearFlaggedSources takes it away.
    if (!m_kept) {
        std::vector<std::unique_ptr<FormattingKeep>>& pool = freeFormattingKeeps();
        if (pool.empty()) {
            m_kept = new FormattingKeep;
        } else {
            // Ownership is released before pop_back, which then destroys an empty holder and not
            // the keep.
            m_kept = pool.back().release();
            pool.pop_back();
        }
    }
    return *m_kept;
}

void FObject::giveBackFormattingKeep(FormattingKeep* keep) noexcept
{
    if (!keep)
        return;
    std::vector<std::unique_ptr<FormattingKeep>>& pool = freeFormattingKeeps();
    // Ownership is taken before the size test, so that the early return below frees the keep when
    // the pool is full.
    std::unique_ptr<FormattingKeep> owned(keep);
    if (static_cast<int32_t>(pool.size()) >= kMaxPooledFormattingKeeps)
        return;
    // The next owner is a different FO, so sources, fonts and values of the old one must not
    // remain. The write count of the fonts and the white-space record itself can stay: an empty
    // font list and a false whiteSpaceKept prevent their use.
    owned->enclosingCheck.store(0, std::memory_order_relaxed);
    owned->fontSizeSource.store(nullptr, std::memory_order_relaxed);
    owned->whiteSpaceSource.store(nullptr, std::memory_order_relaxed);
    owned->whiteSpaceKept = false;
    owned->fonts.clear();
    owned->lineHeight.reset();
    owned->language.reset();
    owned->nullReads.clear();
    // The function is noexcept, so an allocation failure that escaped from push_back would end the
    // program.
    try {
        pool.push_back(std::move(owned));
    } catch (...) {
        // Not kept: owned still holds it and frees it.
    }
}

// Maps a flag to the place where its found FO is remembered, creating the keep if needed.
// findFlaggedFO stores through the result without a null test, so a flag used there needs an entry
// here and in knownFlaggedSource.
std::atomic<FObject*>* FObject::flaggedSourceSlot(uint32_t flag)
{
    FormattingKeep& keep = formattingKeep();
    if (flag == FOFlag::hasFontSize)
        return &keep.fontSizeSource;
    if (flag == FOFlag::hasWhiteSpaceHandling)
        return &keep.whiteSpaceSource;
    return nullptr;
}

// Reads what flaggedSourceSlot stores, but creates no keep. Null means that no answer is known
// yet, and the climb goes on.
FObject* FObject::knownFlaggedSource(uint32_t flag) const noexcept
{
    const FormattingKeep* keep = m_kept;
    if (!keep)
        return nullptr;
    if (flag == FOFlag::hasFontSize)
        return keep->fontSizeSource.load(std::memory_order_relaxed);
    if (flag == FOFlag::hasWhiteSpaceHandling)
        return keep->whiteSpaceSource.load(std::memory_order_relaxed);
    return nullptr;
}

void FObject::clearFlaggedSources() noexcept
{
    FormattingKeep* keep = nullptr;
    {
        // The keep is detached under the lock, so that a reader holding it sees either the whole
        // keep or none. Resetting and pooling it happen after the lock is released.
        KvMutex hold(m_computedLock);
        std::swap(keep, m_kept);
        m_keptReads.reset();
    }
    giveBackFormattingKeep(keep);
}

// Climbs from this FO to the nearest one carrying the flag, stopping early at an FO that already
// knows the answer. If the climb finds nothing, the root FO is the answer. The result can be null
// when there is no root either, and the callers then use the FO itself.
FObject* FObject::findFlaggedFO(uint32_t flag)
{
    FObject* fo = this;
    bool jumped = false;
    int32_t jumps = 0;
    FObject* found = nullptr;
    while (fo) {
        if (fo->hasNodeFlag(flag)) {
            found = fo;
            break;
        }
        // A remembered source is used just while its FO is being formatted, the same condition
        // under which it is stored below.
        if (fo->hasNodeFlag(FOFlag::beingFormatted)) {
            if (FObject* known = fo->knownFlaggedSource(flag)) {
                found = known;
                break;
            }
        }
        // Content formatted away from its parent continues where it is formatted.
        if (FOMarker::isMarkerLike(fo, false)) {
            // Retrieve points could lead back into the same content; the limit ends such a cycle,
            // and the root is then used.
            if (++jumps > kMaxXmlNestingDepth)
                break;
            fo = findRetrievePoint(fo, nullptr, nullptr);
            jumped = true;
            continue;
        }
        fo = fo->getParentFO();
    }
    if (!found)
        found = getFORoot();
    // After a jump, the parent chain from this FO no longer leads to fo, so the loop below would
    // mark FOs that were not on the path. Nothing is stored, and the next call climbs again.
    if (jumped || !found)
        return found;
    // Every FO passed on the way that is being formatted keeps the answer, so that the next
    // climb from below stops at it.
    for (FObject* a = this; a && a != fo; a = a->getParentFO())
        if (a->hasNodeFlag(FOFlag::beingFormatted))
            a->flaggedSourceSlot(flag)->store(found, std::memory_order_relaxed);
    return found;
}

KvLength FObject::getFontSize()
{
    // FOs without a font size of their own skip the property machinery and read it from the FO
    // that gives it. The value is computed with that FO as its own context, so relative sizes
    // refer to the right place.
    FObject* fo = findFlaggedFO(FOFlag::hasFontSize);
    if (!fo)
        fo = this;
    const KvValue v = fo->getPropertyValue(FPName(KN_font_size), nullptr, fo);
    return v.getLengthValue();
}

WhiteSpaceHandling FObject::getWhiteSpaceHandling()
{
    FObject* fo = findFlaggedFO(FOFlag::hasWhiteSpaceHandling);
    if (!fo)
        fo = this;
    // The record is kept on the source FO, not on this one, so the descendants that inherit from
    // it share one copy.
    const bool keep = fo->hasNodeFlag(FOFlag::beingFormatted);
    if (keep) {
        // The lock covers the lookup and the later store, but not the property reads between them.
        // Two threads may both build the record, and the later store stands.
        KvMutex hold(fo->m_computedLock);
        if (const FormattingKeep* kept = fo->m_kept; kept && kept->whiteSpaceKept)
            return kept->whiteSpaceHandling;
    }
    auto read = [fo](KvNameEnum name) { return nameOf(fo->getPropertyValue(FPName(name), nullptr, fo)); };
    const WhiteSpaceHandling handling(read(KN_linefeed_treatment), read(KN_white_space_treatment),
                                      read(KN_white_space_collapse), read(KN_wrap_option),
                                      read(KN_white_space_tab_treatment), WhiteSpaceHandling::kSourceFO);
    if (keep) {
        KvMutex hold(fo->m_computedLock);
        FormattingKeep& kept = fo->formattingKeep();
        kept.whiteSpaceHandling = handling;
        // No write count is stored with the record, unlike the fonts: once set it is used until
        // the keep is given back.
        kept.whiteSpaceKept = true;
    }
    return handling;
}

DroFont::DRFont* FObject::getFont(int32_t script, DroCommon::DRLang language, bool ignoreVariant, int32_t hint,
                                  int32_t fallbackLevel)
{
    DroFont::DRFontManager* manager = settingsOf(this).getFontManager();
    if (!manager)
        return nullptr;
    // Outside formatting nothing is kept, so the font is chosen directly from this FO's
    // properties.
    if (!keepsWhileFormatting())
        return selectFont(manager, script, language, ignoreVariant, hint, fallbackLevel);
    // Lines and texts ask for the same fonts again and again, and most FOs give no font
    // property: the answers are kept on the FO that gives the properties.
    FObject* source = fontSource();
    // The count is taken before the search. It marks which state of the properties the kept fonts
    // belong to.
    const uint64_t writes = getPropertyWriteCount();
    {
        KvMutex hold(source->m_computedLock);
        // The arguments are compared as passed. A script of -1 or an empty language is a key of
        // its own, and selectFont resolves it from the source's properties.
        if (const FormattingKeep* kept = source->m_kept; kept && kept->fontsAt == writes)
            for (const FormattingKeep::KeptFont& f : kept->fonts)
                if (f.script == script && f.hint == hint && f.fallbackLevel == fallbackLevel &&
                    f.ignoreVariant == ignoreVariant && f.language == language)
                    return f.font;
    }
    DroFont::DRFont* font = source->selectFont(manager, script, language, ignoreVariant, hint, fallbackLevel);
    // A property written while the font was being selected may have changed its inputs. The font
    // is still returned, but it is not kept under a count it might not match.
    if (getPropertyWriteCount() == writes) {
        KvMutex hold(source->m_computedLock);
        FormattingKeep& kept = source->formattingKeep();
        // Fonts kept at an earlier count are dropped together, because one count stands for the
        // whole list.
        if (kept.fontsAt != writes) {
            kept.fonts.clear();
            kept.fontsAt = writes;
        }
        // When the list is full the oldest entry goes, since new ones are added at the end.
        if (kept.fonts.size() >= FormattingKeep::kKeptFonts)
            kept.fonts.erase(kept.fonts.begin());
        kept.fonts.push_back({script, language, ignoreVariant, hint, fallbackLevel, font});
    }
    return font;
}

bool FObject::givesFontProperty() const
{
    // These names must cover what selectFont reads, including language and country through
    // getLanguage, plus the font shorthand. A property read there but missing here would let an FO
    // share its parent's font wrongly. Direction is compared separately in fontSource.
    auto readByFont = [](KvNameEnum name) {
        switch (name) {
        case KN_font:
        case KN_font_family:
        case KN_font_weight:
        case KN_font_style:
        case KN_font_variant:
        case KN_font_stretch:
        case KN_script:
        case KN_language:
        case KN_country:
            return true;
        default:
            return false;
        }
    };
    // Any attribute outside the properties' own namespace (xml:lang, extensions) counts.
    for (int32_t i = 0; i < getStoredAttributeCount(); ++i) {
        const KvAttribute& a = getAttributeAt(i);
        if (!a.namespaceUri.isNull() || readByFont(a.localName))
            return true;
    }
    KvMutex hold(m_specifiedLock);
    // Overrides count whatever they name. A needless true merely ends the sharing at this FO,
    // while a wrong false would give it the parent's font.
    if (m_overrideValues && !m_overrideValues->isEmpty())
        return true;
    for (const KvNamedValueMap::Entry& entry : m_specifiedValues)
        if (readByFont(entry.name))
            return true;
    return false;
}

FObject* FObject::fontSource()
{
    // Everything selectFont reads is inherited: an FO that gives none of it reads its parent's
    // values, and so has its parent's fonts. Content laid out away from its parent (under a
    // marker-like FO) inherits from elsewhere.
    FObject* fo = this;
    for (int32_t depth = 0; depth < kMaxXmlNestingDepth && !fo->givesFontProperty(); ++depth) {
        FObject* parent = fo->getParentFO();
        // The climb stops where the parent cannot keep anything, where content is laid out
        // elsewhere, or where the direction changes, as the direction is also passed to the font
        // choice. An inline without font properties in a block that gives font-family ends at the
        // block, and both use its list.
        if (!parent || !parent->keepsWhileFormatting() || FOMarker::isMarkerLike(parent, false) ||
            parent->getDirectionCode() != fo->getDirectionCode())
            break;
        fo = parent;
    }
    return fo;
}

DroFont::DRFont* FObject::selectFont(DroFont::DRFontManager* manager, int32_t script, DroCommon::DRLang language,
                                     bool ignoreVariant, int32_t hint, int32_t fallbackLevel)
{
    // -1 asks for the script property of this FO; another number is taken as the script itself.
    KvScript fontScript = script == -1 ? KvScript(nameOf(getPropertyValue(FPName(KN_script), nullptr, this)))
                                       : KvScript(script);
    // An empty language stands for the FO's own, resolved here so that getFont can keep the
    // request under the empty key.
    if (language.isEmpty())
        language = getLanguage();
    float stretch = 1.0f;
    DroFont::DRFontManager::getFontStretchRatio(getPropertyValue(FPName(KN_font_stretch), nullptr, this), stretch);
    // Ignoring the variant means asking for the normal one, whatever font-variant says.
    const KvName variant = ignoreVariant ? KvName(KN_normal) : nameOf(getPropertyValue(FPName(KN_font_variant), nullptr, this));
    return manager->selectFontEx(getPropertyValue(FPName(KN_font_family), nullptr, this).toString(),
                                 static_cast<int32_t>(getDirectionCode()), fontScript, language, hint, fallbackLevel,
                                 getPropertyValue(FPName(KN_font_weight), nullptr, this).getIntegerValue(),
                                 nameOf(getPropertyValue(FPName(KN_font_style), nullptr, this)), variant, stretch,
                                 KvName(KN_none), 0);
}

DroCommon::DRLang FObject::getLanguage(icu::Locale* locale)
{
    // Fonts, texts and their spacing ask again and again while the FO is formatted.
    const DroCommon::DRLang lang = keptWhileFormatting(keepsWhileFormatting(), &FormattingKeep::language,
                                                       [this] { return readLanguage(); });
    // The locale is an optional second result, derived from the kept language on each call that
    // asks for it.
    if (locale)
        *locale = lang.getLocale();
    return lang;
}

std::array<char, 4> FObject::getLanguageCode()
{
    auto codeOf = [](const DroCommon::DRLang& lang) {
        // The array starts zeroed and at most three characters are copied, so the code ends with a
        // NUL and can be passed to strcmp. A longer language code is cut to three.
        std::array<char, 4> code{};
        const char* from = lang.getLanguage();
        for (size_t i = 0; i + 1 < code.size() && from[i]; ++i)
            code[i] = from[i];
        return code;
    };
    if (keepsWhileFormatting()) {
        const uint64_t writes = getPropertyWriteCount();
        // The found language lives inside the keep, so its code is copied out while the lock is
        // still held. This path avoids copying the whole language object.
        KvMutex hold(m_computedLock);
        if (const DroCommon::DRLang* v = m_kept ? m_kept->language.find(writes) : nullptr)
            return codeOf(*v);
    }
    // Reached with the lock released, when nothing is kept for the current write count or the FO
    // is not being formatted.
    return codeOf(getLanguage());
}

DroCommon::DRLang FObject::readLanguage()
{
    const KvValue language = getPropertyValue(FPName(KN_language), nullptr, this);
    const KvValue country = getPropertyValue(FPName(KN_country), nullptr, this);
    // "none" and the empty text name no language.
    UnicodeString tag = language.isName(KvName(KN_none)) ? UnicodeString() : language.toString();
    UnicodeString region = country.isName(KvName(KN_none)) ? UnicodeString() : country.toString();
    return DroCommon::DRLang(KvLang(tag, region));
}

KvNameEnum FObject::getDirection()
{
    return nameOf(getPropertyValue(FPName(KN_direction), nullptr, this));
}

KvNameEnum FObject::getTextAlign()
{
    return nameOf(getPropertyValue(FPName(KN_text_align), nullptr, this));
}

TextSpacing FObject::getTextSpacing(Area* area)
{
    TextSpacing spacing;
    Area* ref = area ? area->getContainingReferenceArea() : nullptr;
    // Outside a flow reference area the default spacing is returned and the properties are not
    // read.
    if (!ref || !ref->isFlowReferenceArea())
        return spacing;
    // Overflow condensing by letter or word spacing is read from the reference area's traits.
    const bool condense = nameOf(ref->getTrait(FPName(KN_overflow))) == KvName(KN_condense);
    // The method is inherited: a block around the container may give it.
    const KvName condenseBy = nameOf(traitOrInherited(ref, FPName(KN_overflow_condense)));
    // Half on each side of a character, narrowed with the font's stretch.
    float ratio = 1.0f;
    DroFont::DRFontManager::getFontStretchRatio(getPropertyValue(FPName(KN_font_stretch), nullptr, this), ratio);
    auto half = [&](KvNameEnum property, DRSpace::SSType type) {
        KvValue v = getPropertyValue(FPName(property), nullptr, this);
        const bool normal = v.isName(KvName(KN_normal));
        // Normal spacing is turned into a zero length when condensing works through this property,
        // so that there is a range to adjust. Otherwise normal gives an empty space.
        if (normal && condense && condenseBy == property)
            v = KvValue(KvLength(0.0f));
        else if (normal)
            return DRSpace();
        // Halved as given, so that the space still knows whether its maximum was specified.
        const DRLengthRange r(v);
        // A letter spacing of 2pt with a stretch ratio of 0.5 gives 2 / 2 * 0.5 = 0.5pt on each
        // side. NaN marks a part that was not given and is passed on unchanged.
        auto h = [ratio](KvLength l) { return l.isNaN() ? l : KvLength(l.toPoints() / 2 * ratio); };
        return DRSpace(DRLengthRange(h(r.getMinimum()), h(r.getOptimum()), h(r.getMaximum()), h(r.getLength())), type);
    };
    spacing.letterSpacing = half(KN_letter_spacing, kLetterSpacingType);
    spacing.wordSpacing = half(KN_word_spacing, kWordSpacingType);
    // A letter spacing of nothing at all adds no space and no flexibility: the text is not set
    // one character per area for it, unless condensing is to adjust it.
    const DRLengthRange& letter = spacing.letterSpacing.getSpecifiedRange();
    // NaN does not count as zero, so a range with a part left open is not discarded as empty
    // below.
    auto zero = [](KvLength l) { return !l.isNaN() && float(l) == 0.0f; };
    if (!(condense && condenseBy == KvName(KN_letter_spacing)) && zero(letter.getLength()) && zero(letter.getMinimum()) &&
        zero(letter.getOptimum()) && zero(letter.getMaximum()))
        spacing.letterSpacing = DRSpace();
    return spacing;
}

KvLength FObject::getAutospaceWidth(KvLength fontSize, float defaultFactor)
{
    KvValue v = getPropertyValue(FPName(KN_text_autospace_width), nullptr, this);
    // A keyword or a missing value is replaced by the caller's factor, which is then scaled like a
    // number given by the property.
    if (!v.isNumeric() && !v.isArray())
        v = KvValue(static_cast<double>(defaultFactor), KU_NUMBER);
    const float size = fontSize.toPoints();
    // A plain number is a multiple of the font size passed in: 0.25 at 12pt gives 3pt. Percentages
    // work the same way, so 25% also gives 3pt.
    if (v.isPlainNumber())
        return KvLength(static_cast<float>(v.getRealValue()) * size);
    if (v.isPercentage())
        return KvLength(size * static_cast<float>(v.getRealValue(KU_NUMBER)));
    // One ex is taken as half the font size, so 1ex at 12pt gives 6pt. No font is consulted.
    if (v.getValueType() == KV_NUMBER && v.getUnitType() == KU_EX)
        return KvLength(size * static_cast<float>(v.getRealValue()) * 0.5f);
    // Other units, and lists, are left to the value's own conversion, which does not use fontSize.
    return v.getLengthValue();
}

float FObject::getHyphenationLength()
{
    const KvValue v = getPropertyValue(FPName(KN_hyphenation_zone), nullptr, this);
    // NAN stands for no zone. It is returned for keywords, and below for lengths that are zero,
    // negative or too small to matter.
    if (!v.isNumeric())
        return NAN;
    const float length = v.getLengthValue().toPoints();
    return !std::isnan(length) && length > kMinHyphenationZone ? length : NAN;
}

bool FObject::isSuppressedAtLineBreak(UChar32 c)
{
    // A character FO decides by its own property: auto suppresses just U+0020, suppress takes
    // whatever character it holds, and other values keep it. Characters in other FOs are tested by
    // isSuppressibleSpace.
    if (getFOName() == KvName(KN_character)) {
        const KvNameEnum suppress = nameOf(getPropertyValue(FPName(KN_suppress_at_line_break), nullptr, this));
        if (suppress == KN_auto) {
            if (c != 0x20)
                return false;
        } else if (suppress != KN_suppress) {
            return false;
        }
    } else if (!isSuppressibleSpace(c)) {
        return false;
    }
    // The record keeps the tab-treatment keyword as its line-start keyword; read it where
    // the record is read.
    FObject* source = findFlaggedFO(FOFlag::hasWhiteSpaceHandling);
    if (!source)
        source = this;
    // A character that passed the tests above is still kept if the FO governing white space says
    // ignore for tab treatment.
    return nameOf(source->getPropertyValue(FPName(KN_white_space_tab_treatment), nullptr, source)) != KvName(KN_ignore);
}

bool containsCharOrEmpty(UChar32 c, const UnicodeString& text)
{
    // An empty text sets no restriction, so it matches any character.
    return text.isEmpty() || text.indexOf(c) >= 0;
}

bool FObject::hasLetterOrWordSpacing()
{
    for (KvNameEnum name : {KN_letter_spacing, KN_word_spacing}) {
        const float l = getPropertyValue(FPName(name), nullptr, this).getLengthValue().toPoints();
        // A negative spacing counts as well as a positive one. NaN means that the value has no
        // length, and it is passed over.
        if (!std::isnan(l) && l != 0.0f)
            return true;
    }
    return false;
}

bool FObject::isJapaneseOrUnspecifiedLanguage()
{
    return !languageIsOtherThanJapanese(this);
}

// ---- Decoded extension settings -------------------------------------------------------

uint16_t FObject::decodeFlags(uint16_t& cache, uint16_t filledBit, uint16_t (FObject::*decode)())
{
    // A complete 16-bit store: two threads at worst compute the same value.
    if (!(cache & filledBit))
        cache = static_cast<uint16_t>((this->*decode)() | filledBit);
    // The filled bit is bookkeeping and is removed from the answer. It lets a decoded 0 be told
    // from a cache not yet filled, so it must be a bit that the decoder does not set.
    return static_cast<uint16_t>(cache & ~filledBit);
}

uint16_t FObject::getKerningMode()
{
    // The filled bit is 0x400 here, beside the decoder's 0x800 and 0x1000. The other decoders
    // leave bit 1 free for it.
    return decodeFlags(m_kerningFlags, 0x400, &FObject::decodeKerningMode);
}

uint16_t FObject::getLigatureMode()
{
    return decodeFlags(m_ligatureFlags, 1, &FObject::decodeLigatureMode);
}

uint16_t FObject::getTextAutospace()
{
    return decodeFlags(m_autospaceFlags, 1, &FObject::decodeTextAutospace);
}

uint16_t FObject::getPunctuationTrim()
{
    return decodeFlags(m_punctuationTrimFlags, 1, &FObject::decodePunctuationTrim);
}

uint16_t FObject::getJustifyTrim()
{
    return decodeFlags(m_justifyTrimFlags, 1, &FObject::decodeJustifyTrim);
}

uint16_t FObject::getHangingPunctuation()
{
    return decodeFlags(m_hangingPunctuationFlags, 1, &FObject::decodeHangingPunctuation);
}

uint16_t FObject::decodeKerningMode()
{
    const KvValue v = getPropertyValue(FPName(KN_kerning_mode), nullptr, this);
    switch (static_cast<KvNameEnum>(nameOf(v))) {
    case KN_none:
        return 0;
    case KN_pair:
        return 0x800;
    case KN_contextual:
        return 0x1000;
    // For auto the settings choose both bits independently, so the result may be 0, one of them,
    // or 0x1800.
    case KN_auto: {
        const DRSettings& s = settingsOf(this);
        return static_cast<uint16_t>((s.getPunctuationTrimJ() ? 0x1000 : 0) | (s.getPairKerning() ? 0x800 : 0));
    }
    default:
        break;
    }
    // Not a single known keyword: the value is read as words, and their bits add up. "pair
    // contextual" gives 0x800 | 0x1000 = 0x1800, in either order.
    uint16_t r = 0;
    forEachWord(v, [&r](KvNameEnum w) {
        if (w == KN_pair)
            r |= 0x800;
        else if (w == KN_contextual)
            r |= 0x1000;
    });
    return r;
}

uint16_t FObject::decodeLigatureMode()
{
    const KvValue v = getPropertyValue(FPName(KN_ligature_mode), nullptr, this);
    switch (static_cast<KvNameEnum>(nameOf(v))) {
    case KN_none:
        return 0;
    case KN_latin:
        return 2;
    case KN_kana:
        return 4;
    case KN_all:
        return 6;
    // The settings switch Latin and kana ligatures separately; with both on the result is 6, the
    // same as for all.
    case KN_auto: {
        const DRSettings& s = settingsOf(this);
        return static_cast<uint16_t>((s.getLatinLigature() ? 2 : 0) | (s.getKanaLigature() ? 4 : 0));
    }
    default:
        break;
    }
    // Several words combine, so "latin kana" also gives 2 | 4 = 6. Unknown words add nothing.
    uint16_t r = 0;
    forEachWord(v, [&r](KvNameEnum w) {
        if (w == KN_kana)
            r |= 4;
        else if (w == KN_latin)
            r |= 2;
    });
    return r;
}

namespace {

// One bit per keyword, starting at 2 because bit 1 marks the filled cache. Unknown words give 0
// and so leave a combined result unchanged.
uint16_t autospaceBit(KvNameEnum w) noexcept
{
    switch (w) {
    case KN_ideograph_numeric:
        return 2;
    case KN_ideograph_alpha:
        return 4;
    case KN_ideograph_parenthesis:
        return 8;
    case KN_ideograph_punctuation:
        return 16;
    case KN_ideograph_space:
        return 32;
    default:
        return 0;
    }
}

uint16_t justifyTrimBits(KvNameEnum w) noexcept
{
    switch (w) {
    case KN_punctuation:
        return 4;
    case KN_punctuation_except_fullstop:
        // Includes the bit 4 of plain punctuation and adds 8 for the exception, so a test for 4
        // holds for both keywords.
        return 12;
    case KN_kana:
        return 32;
    case KN_ideograph:
        return 64;
    case KN_inter_word:
        return 128;
    default:
        return 0;
    }
}

} // namespace

uint16_t FObject::decodeTextAutospace()
{
    const KvValue v = getPropertyValue(FPName(KN_text_autospace), nullptr, this);
    const KvNameEnum name = nameOf(v);
    if (name == KN_none)
        return 0;
    // The value 6 is ideograph-numeric (2) with ideograph-alpha (4), and applies if the settings
    // ask for it.
    if (name == KN_auto)
        return settingsOf(this).getTextAutospaceJ() ? 6 : 0;
    if (v.isName())
        return autospaceBit(name);
    uint16_t r = 0;
    forEachWord(v, [&r](KvNameEnum w) { r |= autospaceBit(w); });
    return r;
}

uint16_t FObject::decodePunctuationTrim()
{
    // Trimming applies to Japanese or unspecified language. Other languages answer 0 before the
    // property is read.
    if (languageIsOtherThanJapanese(this))
        return 0;
    const KvValue v = getPropertyValue(FPName(KN_punctuation_trim), nullptr, this);
    uint16_t r = 0;
    // The forms of trimming at the end, 8, 16 and 32, exclude each other: each keyword clears the
    // other two, so the last one given wins. "end end-auto" first sets 8 and then leaves 16.
    auto word = [&r](KvNameEnum w) {
        switch (w) {
        case KN_start:
            r |= 2;
            break;
        case KN_adjacent:
            r |= 64;
            break;
        case KN_all:
            r |= 128;
            break;
        case KN_end:
            r = static_cast<uint16_t>((r & ~(16 | 32)) | 8);
            break;
        case KN_end_auto:
            r = static_cast<uint16_t>((r & ~(8 | 32)) | 16);
            break;
        case KN_end_except_fullstop:
            r = static_cast<uint16_t>((r & ~(8 | 16)) | 32);
            break;
        case KN_both:
            // Both is start and end together, 2 | 8 = 10.
            r = static_cast<uint16_t>((r & ~(16 | 32)) | 10);
            break;
        default:
            break;
        }
    };
    const KvNameEnum name = nameOf(v);
    if (name == KN_none)
        return 0;
    // The value 74 is 2 + 8 + 64, the same as the words "start end adjacent".
    if (name == KN_auto)
        return settingsOf(this).getPunctuationTrimJ() ? 74 : 0;
    if (v.isName())
        word(name);
    else
        forEachWord(v, word);
    // Bit 128 overrides the rest: "start all" collects 130 but answers 128, so callers need not
    // handle mixtures with it.
    return (r & 128) ? 128 : r;
}

uint16_t FObject::decodeJustifyTrim()
{
    const KvValue v = getPropertyValue(FPName(KN_text_justify_trim), nullptr, this);
    const KvNameEnum name = nameOf(v);
    uint16_t r = 0;
    // The value 194 is 128 for inter-word, 64 for ideograph, and 2, which no keyword in
    // justifyTrimBits sets.
    if (name == KN_auto)
        r = 194;
    else if (v.isName())
        r = justifyTrimBits(name);
    else
        forEachWord(v, [&r](KvNameEnum w) { r |= justifyTrimBits(w); });
    // Outside Japanese the punctuation bits are removed while the others stay: "punctuation kana"
    // collects 36 and is reduced to 32. The result for auto has none of these bits and is
    // unchanged.
    if (languageIsOtherThanJapanese(this))
        r &= static_cast<uint16_t>(~(4 | 8 | 16));
    return r;
}

uint16_t FObject::decodeHangingPunctuation()
{
    // No property row: every FO answers 0, but a value is decoded as it would be.
    const KvValue v = getPropertyValue(FPName(KN_hanging_punctuation), nullptr, this);
    // Takes the bits so far and returns them with one more word applied, so a single name and a
    // list use the same rules. The word both sets 8 and 16, and end replaces 16 by 32: "both end"
    // gives 24 and then 40.
    auto word = [](uint16_t r, KvNameEnum w) -> uint16_t {
        switch (w) {
        case KN_first:
            return r | 2;
        case KN_last:
            return r | 4;
        case KN_start:
            return r | 8;
        case KN_both:
            return r | 24;
        case KN_end:
        case KN_end_auto:
            return static_cast<uint16_t>((r & ~16) | 32);
        default:
            return r;
        }
    };
    if (v.isName())
        return word(0, nameOf(v));
    uint16_t r = 0;
    forEachWord(v, [&](KvNameEnum w) { r = word(r, w); });
    return r;
}

uint32_t FObject::getEastAsianVariant()
{
    // Asked for each text and each of its areas: kept while the FO is formatted.
    const UnicodeString text = getKeptPropertyValue(KN_jis_glyph_variant).toString();
    // The length is checked first, because the comparison below reads exactly four characters.
    // Another length means no variant, answered as 0.
    if (text.length() != 4)
        return 0;
    auto is = [&text](const char* tag) {
        for (int32_t i = 0; i < 4; ++i)
            if (text[i] != UChar(tag[i]))
                return false;
        return true;
    };
    // A four-letter text outside this list also answers 0, so the caller does not get a tag that
    // was not recognised.
    for (const char* tag : {"jp78", "jp83", "jp90", "jp04"})
        if (is(tag))
            return makeTag(tag);
    return 0;
}

FontFeature FObject::getFontFeature()
{
    // Asked for each text area; mostly not given.
    const KvValue v = getKeptPropertyValue(KN_alt_glyph);
    if (v.isNull())
        return {};
    KvTokenizer tokenizer(v.toString());
    KvValue first;
    if (!nextWord(tokenizer, first))
        return {};
    // A number alone chooses an alternate through the aalt feature: "3" gives aalt with 3. Zero
    // and negative numbers give an empty feature.
    if (first.isNumeric()) {
        const int32_t n = first.getIntegerValue();
        return n > 0 ? FontFeature{makeTag("aalt"), n} : FontFeature{};
    }
    KvValue second;
    // The second word is the feature's value, and 1 is used if it is missing or not a number:
    // "nalt 2" gives 2, "tnum" gives 1. Words after the second are not read.
    int32_t k = 1;
    if (nextWord(tokenizer, second) && second.isNumeric())
        k = second.getIntegerValue();
    const UnicodeString name = first.toString();
    // A name outside this list gives an empty feature, whatever number follows it.
    for (const char* tag : {"aalt", "nalt", "lnum", "onum", "tnum", "pnum"})
        if (name == UnicodeString(tag))
            return FontFeature{makeTag(tag), k};
    return {};
}

bool FObject::getLineBuildingFlag()
{
    return getPropertyValue(FPName(KN_avoid_widow_words), nullptr, this).isTrue();
}

// ---- Page, region and table values ----------------------------------------------------

float FObject::getPageHeight()
{
    const float h = lengthOf(this, KN_page_height);
    // NaN is passed on, so that a missing height stays recognisable. A real height of 1pt is
    // raised to 3pt.
    return std::isnan(h) ? h : std::max(h, kMinPageExtent);
}

float FObject::getPageWidth()
{
    const float w = lengthOf(this, KN_page_width);
    // Treated like the height: NaN stays, and small widths are raised.
    return std::isnan(w) ? w : std::max(w, kMinPageExtent);
}

float FObject::getRegionContentHeight(FObject* region, bool excludePaddingAndBorder)
{
    // This FO supplies the page size and page margins, and region the inner ones. A height of
    // 842pt with two margins of 36pt leaves 770pt. Region margins of 20pt each leave 730pt, and
    // paddings of 5pt and borders of 1pt on both sides then leave 718pt. The result is not clamped
    // at zero.
    float h = getPageHeight() - lengthOf(this, KN_margin_top) - lengthOf(this, KN_margin_bottom);
    if (region)
        h -= lengthOf(region, KN_margin_top) + lengthOf(region, KN_margin_bottom);
    // Once the height is NaN, subtracting more cannot change it, so the four further reads are
    // skipped.
    if (excludePaddingAndBorder && region && !std::isnan(h))
        h -= lengthOf(region, KN_padding_top) + lengthOf(region, KN_padding_bottom) +
             lengthOf(region, KN_border_top_width) + lengthOf(region, KN_border_bottom_width);
    return h;
}

float FObject::getRegionContentWidth(FObject* region, bool excludePaddingAndBorder)
{
    // The same steps as for the height, with the left and right sides. Without a region just the
    // page margins are taken off.
    float w = getPageWidth() - lengthOf(this, KN_margin_left) - lengthOf(this, KN_margin_right);
    if (region)
        w -= lengthOf(region, KN_margin_left) + lengthOf(region, KN_margin_right);
    if (excludePaddingAndBorder && region && !std::isnan(w))
        w -= lengthOf(region, KN_padding_left) + lengthOf(region, KN_padding_right) +
             lengthOf(region, KN_border_left_width) + lengthOf(region, KN_border_right_width);
    return w;
}

int32_t FObject::precedenceFromValue(const KvValue& value)
{
    // A missing value ranks below zero, and force becomes the largest integer, so no number given
    // as precedence can exceed it.
    if (value.isNull())
        return -1;
    if (value.isName(KvName(KN_force)))
        return std::numeric_limits<int32_t>::max();
    return value.getIntegerValue();
}

int32_t FObject::getBorderPrecedence(DroCommon::DRSide side)
{
    // The property name is built from the side, so one method serves the four borders.
    const FPName name(DroCommon::DRSide::concatName(side, KvName(KN_border_precedence)));
    return precedenceFromValue(getPropertyValue(name, nullptr, this));
}

int32_t FObject::getColumnSpan()
{
    const FPName span(KN_span);
    if (!isApplicableProperty(span))
        return 0;
    const KvValue v = getPropertyValue(span, nullptr, this);
    // The result stays 0 for a value that is neither all nor a number. The largest integer stands
    // for all columns, as their count is not known here.
    int32_t result = 0;
    if (v.isName(KvName(KN_all)))
        result = std::numeric_limits<int32_t>::max();
    else if (v.isNumeric())
        result = v.getIntegerValue();
    if (result == 0)
        return 0;
    for (FObject* fo = getParentFO(); fo; fo = fo->getParentFO()) {
        // The span holds if the flow is reached through wrappers and FOs to which span applies.
        // Another FO on the way cancels it, since the content then lies inside something that does
        // not span by itself.
        if (fo->getFOName() == KvName(KN_flow))
            return result;
        if (fo->getFOName() != KvName(KN_wrapper) && !fo->isApplicableProperty(span))
            return 0;
    }
    // Reached when no flow was found above; the span is then kept as given.
    return result;
}

UnicodeString FObject::getBaseUri() const
{
    // getPropertyValue is not const, hence the casts in this const getter.
    const UnicodeString uri =
        const_cast<FObject*>(this)->getPropertyValue(FPName(KN_base_uri), nullptr, const_cast<FObject*>(this)).toString();
    // The property goes first; if it is empty, the base URI of the owner document is used. Without
    // a document the answer is an empty string.
    if (!uri.isEmpty())
        return uri;
    KvDocument* document = getOwnerDocument();
    return document ? document->getBaseUri() : UnicodeString();
}

} // namespace DroEngine
