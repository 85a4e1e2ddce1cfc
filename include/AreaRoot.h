// The area root: the document element of the area tree and the parent of the page viewports.
// It keeps what belongs to the whole document: colour profiles, the document's own
// per-language punctuation spacing (which wins over the settings'), and the line-numbering
// parameters.
#pragma once

#include <map>

#include "Area.h"
#include "areatree/LineNumberParams.h"
#include "common/KvNameEnum.h"
#include "settings/DREUPunctuationSpaces.h"
#include "types/DRLang.h"

namespace DroEngine {

class TextArea;

using DroCommon::DRLang;

class AreaRoot : public Area {
    KV_DECLARE_TYPE(AreaRoot, Area, 0x1d6342b8u)

public:
    // Made without FO (read from a saved tree), the root also drops the current page of the
    // document's formatter.
    AreaRoot(KvDocument* owner, FObject* generatedBy);

    KvName getAreaName() const override { return KvName(KN_AreaRoot); }
    KvName getAreaClass() const override { return KvName(); }
    bool canHaveMargin() const override { return false; }
    bool canHaveBorder() const override { return false; }
    bool canHavePadding() const override { return false; }
    bool canHaveBackground() const override { return false; }
    int32_t getPageNumber() const override { return 0; }
    int32_t getAbsPageNumber() const override { return 0; }
    int32_t getLineNumber() const override { return 0; }
    UnicodeString getFormat() const override { return UnicodeString(); }
    // The null (bogus) string: the root has no prefix at all, not an empty one.
    UnicodeString getPageNumberPrefix() const override;

    // Loading: "color-profile.NAME" (with '_' for '#') defines a profile from a braced list of
    // entries or an expression; every other attribute as on any area.
    void setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text) override;

    // Colour profiles, kept under their declared names (with any '#'). A name already
    // present is refused (false) and nothing changes.
    bool addColorProfile(KvName name, const KvValue& profile);
    // The number of profiles; with an array (sized by a first call with null), their names in
    // map order.
    int32_t getColorProfileNames(KvName* names) const;
    KvValue getColorProfile(KvName name) const;

    // The document's punctuation spacing. The first value set for a character wins; tab, line
    // feed, carriage return and space are ignored (the language's record is still made).
    void setSpaceStartPunctuation(const DRLang& lang, char16_t ch, const KvValue& space);
    void setSpaceEndPunctuation(const DRLang& lang, char16_t ch, const KvValue& space);
    void setSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch, const KvValue& space);
    void setSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch, const KvValue& space);
    // A language the document defines is answered from the document alone (NaN for a
    // character it does not list); any other from the settings.
    KvLength getSpaceStartPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const;
    KvLength getSpaceEndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const;
    KvLength getSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch, const TextArea* area) const;
    KvLength getSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const;
    bool hasEUSpaceInfo(const DRLang& lang) const;
    // The document's record for the language; null when it defines none.
    const DR_EUPunctuationSpaces* getEUPunctuationSpaces(const DRLang& lang) const;

    LineNumberParams& getLineNumberParams() noexcept { return m_lineNumberParams; }
    const LineNumberParams& getLineNumberParams() const noexcept { return m_lineNumberParams; }

protected:
    ~AreaRoot() override = default;

private:
    using SpaceMap = std::map<char16_t, KvValue> DR_EUPunctuationSpaces::*;
    void setSpace(SpaceMap map, const DRLang& lang, char16_t ch, const KvValue& space);
    KvLength lookupSpace(SpaceMap map, int32_t kind, const DRLang& lang, char16_t ch, const TextArea* area) const;

    std::map<KvName, KvValue> m_colorProfiles;
    std::map<DRLang, DR_EUPunctuationSpaces> m_punctuationSpaces;
    LineNumberParams m_lineNumberParams;
};

} // namespace DroEngine
