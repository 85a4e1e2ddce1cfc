/*
 * Gives the root of an area tree two document-wide stores: named colour profiles and, per
 * language, the spaces around punctuation and digits. A colour profile goes both into a map, which
 * the getters read, and into a compound trait on the root. Spaces come in through four setters and
 * go out through four getters; a pointer to member picks the table, so that one shared routine
 * stores and another looks up. A lookup uses the root's own record for the language and turns to
 * the settings when there is none.
 */
#include "AreaRoot.h"

#include "areatree/FOAccess.h"
#include "common/KvNameEnum.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

enum SpaceKind : int32_t { kStart, kEnd, kPunctuationDigit, kDigitPunctuation };

bool isIgnoredSpacingCharacter(char16_t ch) noexcept
{
    return ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u' ';
}

// The colour-profile trait names each profile with '#' written as '_'.
KvName profileItemName(KvName name)
{
    // The map of profiles keeps the name as given; #a becomes _a only as an item of the trait.
    UnicodeString text = name.toString();
    text.findAndReplace(UnicodeString(u'#'), UnicodeString(u'_'));
    return KvName(text);
}

} // namespace

AreaRoot::AreaRoot(KvDocument* owner, FObject* generatedBy) : Area(owner, generatedBy)
{
    if (!generatedBy && getFormatter())
        resetFormatterPage(getFormatter());
}

UnicodeString AreaRoot::getPageNumberPrefix() const
{
    UnicodeString prefix;
    // A bogus string is distinct from an empty one, so a caller can tell "no prefix" from a prefix
    // without characters.
    prefix.setToBogus();
    return prefix;
}

bool AreaRoot::addColorProfile(KvName name, const KvValue& profile)
{
    // The first profile under a name wins: a repeated name changes neither the map nor the trait.
    if (!m_colorProfiles.emplace(name, profile).second)
        return false;
    const FPName trait(KN_color_profile);
    KvValue profiles = getAttribute(trait);
    // Start from an empty compound on the first profile; later ones join those already in the
    // trait.
    if (!profiles.isCompound())
        profiles = KvValue::makeCompound();
    profiles.setNamedItem(profileItemName(name), profile);
    setAttribute(trait, profiles);
    return true;
}

int32_t AreaRoot::getColorProfileNames(KvName* names) const
{
    // A null array asks for the count alone. Otherwise the array must have room for that many
    // names, since the loop writes one for each entry.
    if (names)
        for (const auto& entry : m_colorProfiles)
            *names++ = entry.first;
    return static_cast<int32_t>(m_colorProfiles.size());
}

KvValue AreaRoot::getColorProfile(KvName name) const
{
    auto it = m_colorProfiles.find(name);
    return it == m_colorProfiles.end() ? KvValue() : it->second;
}

void AreaRoot::setSpace(SpaceMap map, const DRLang& lang, char16_t ch, const KvValue& space)
{
    // The record is created before the character is checked, so even a tab or blank marks the
    // language as defined. From then on lookupSpace() leaves the settings' own tables aside for
    // it. Within a record, emplace keeps the first space given for a character.
    DR_EUPunctuationSpaces& record = m_punctuationSpaces[lang];
    if (isIgnoredSpacingCharacter(ch))
        return;
    (record.*map).emplace(ch, space);
}

void AreaRoot::setSpaceStartPunctuation(const DRLang& lang, char16_t ch, const KvValue& space)
{
    setSpace(&DR_EUPunctuationSpaces::spaceStartPunctuation, lang, ch, space);
}

void AreaRoot::setSpaceEndPunctuation(const DRLang& lang, char16_t ch, const KvValue& space)
{
    setSpace(&DR_EUPunctuationSpaces::spaceEndPunctuation, lang, ch, space);
}

void AreaRoot::setSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch, const KvValue& space)
{
    setSpace(&DR_EUPunctuationSpaces::spaceBetweenPunctuationAndDigit, lang, ch, space);
}

void AreaRoot::setSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch, const KvValue& space)
{
    setSpace(&DR_EUPunctuationSpaces::spaceBetweenDigitAndPunctuation, lang, ch, space);
}

// A language the document defines never falls back on the settings, not even for a character
// the document leaves out.
KvLength AreaRoot::lookupSpace(SpaceMap map, int32_t kind, const DRLang& lang, char16_t ch, const TextArea* area) const
{
    const DRSettings* settings = getSettings();
    auto record = m_punctuationSpaces.find(lang);
    if (record != m_punctuationSpaces.end()) {
        const auto& spaces = record->second.*map;
        auto it = spaces.find(ch);
        // The stored value needs the settings to become a length, so without them the result is
        // auto, as for a character not listed.
        if (it == spaces.end() || !settings)
            return KvLength::autoLength();
        return settings->getEUSpace(it->second, area);
    }
    if (!settings)
        return KvLength(0.0f);
    // The settings have a getter for each kind rather than a table, so a kind must accompany the
    // member pointer, and the callers have to pass a matching pair.
    switch (kind) {
    case kStart:
        return settings->getSpaceStartPunctuation(lang, ch, area);
    case kEnd:
        return settings->getSpaceEndPunctuation(lang, ch, area);
    case kPunctuationDigit:
        return settings->getSpaceBetweenPunctuationAndDigit(lang, ch, area);
    default:
        return settings->getSpaceBetweenDigitAndPunctuation(lang, ch, area);
    }
}

KvLength AreaRoot::getSpaceStartPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return lookupSpace(&DR_EUPunctuationSpaces::spaceStartPunctuation, kStart, lang, ch, area);
}

KvLength AreaRoot::getSpaceEndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return lookupSpace(&DR_EUPunctuationSpaces::spaceEndPunctuation, kEnd, lang, ch, area);
}

KvLength AreaRoot::getSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return lookupSpace(&DR_EUPunctuationSpaces::spaceBetweenPunctuationAndDigit, kPunctuationDigit, lang, ch, area);
}

KvLength AreaRoot::getSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return lookupSpace(&DR_EUPunctuationSpaces::spaceBetweenDigitAndPunctuation, kDigitPunctuation, lang, ch, area);
}

bool AreaRoot::hasEUSpaceInfo(const DRLang& lang) const
{
    if (m_punctuationSpaces.count(lang) != 0)
        return true;
    const DRSettings* settings = getSettings();
    return settings && settings->hasEUSpaceInfo(lang);
}

const DR_EUPunctuationSpaces* AreaRoot::getEUPunctuationSpaces(const DRLang& lang) const
{
    // Looks at the root's own records alone, so null can come back where hasEUSpaceInfo() is true
    // through the settings.
    auto it = m_punctuationSpaces.find(lang);
    return it == m_punctuationSpaces.end() ? nullptr : &it->second;
}

} // namespace DroEngine
