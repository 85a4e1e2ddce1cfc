// The base of every formatting object. An FO is a DOM element of its FO document, made by the
// document's element factory while the parser reads; on top of the element it keeps its
// property stores, its place in the formatting walk (node flags and a serial number) and the
// virtual operations through which tree building, layout and error reporting reach it
// without knowing its class.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <unicode/locid.h>

#include "common/KvElement.h"
#include "common/KvError.h"
#include "common/KvLength.h"
#include "common/KvLock.h"
#include "common/KvNameEnum.h"
#include "common/KvValue.h"
#include "formatter/DREngineErrorCode.h"
#include "fotree/FONameList.h"
#include "fotree/WhiteSpaceHandling.h"
#include "DRLengthRange.h"
#include "properties/FPEvaluationContext.h"
#include "properties/FPName.h"
#include "types/DRLang.h"
#include "types/DRSide.h"

namespace DroFont {
class DRFont;
class DRFontManager;
}

namespace DroEngine {

class Area;
class AreaTree;
class DRSettings;
class FContext;
class FOTree;
class Formatter;
class WhiteSpaceHandling;

// An OpenType feature: its tag as a 32-bit integer (first character most significant) and its
// parameter; {0, 0} is none.
struct FontFeature {
    uint32_t tag = 0;
    int32_t value = 0;
    friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

// Letter and word spacing of a text, each half of what the FO asks for (half on each side).
struct TextSpacing {
    DRSpace letterSpacing;
    DRSpace wordSpacing;
};

// Bits of the node flag word that belong to FOs (the bits below 0x10 are the DOM's own).
namespace FOFlag {
inline constexpr uint32_t bidiResetPushed = 0x10;      // an embedding-level reset is pushed for the FO
inline constexpr uint32_t idRegistered = 0x20;         // the id is in (or was looked up in) the id map
inline constexpr uint32_t beingFormatted = 0x40;       // entered by the walk and not yet left
inline constexpr uint32_t shorthandsExpanded = 0x80;   // shorthands expanded into components
inline constexpr uint32_t propertiesResolved = 0x100;  // attributes evaluated at least once
inline constexpr uint32_t formatted = 0x200;           // the walk has left the FO
inline constexpr uint32_t directionCodeMask = 0xC00;   // two-bit writing-mode code
inline constexpr uint32_t directionCodeShift = 10;
inline constexpr uint32_t hasFontSize = 0x1000;
inline constexpr uint32_t hasWhiteSpaceHandling = 0x2000;
inline constexpr uint32_t hasBorder = 0x4000;
inline constexpr uint32_t hasBorderExtras = 0x8000;    // diagonal border, corner radius or box shadow
inline constexpr uint32_t hasPadding = 0x10000;
inline constexpr uint32_t hasBackground = 0x20000;
inline constexpr uint32_t hasMarginOrSpace = 0x40000;
inline constexpr uint32_t bidiContinuation = 0x100000; // a copy that continues an FO split by bidi
inline constexpr uint32_t bidiSplit = 0x200000;        // split by bidi, continues in a copy
inline constexpr uint32_t leaderBidiMark = 0x400000;   // text made as the bidi mark before a leader
inline constexpr uint32_t tableCellVisible = 0x1000000; // a table cell shown by its and its column's visibility
inline constexpr uint32_t enteredBelow = 0x2000000;   // an FO below was entered while this one was not
inline constexpr uint32_t resolvingOnEntry = 0x4000000; // entered the first time, its properties being resolved
inline constexpr uint32_t markerBelow = 0x8000000;     // an fo:marker lies below this FO
inline constexpr uint32_t entryOutsideMasters = 0x10000000; // first entered with no page masters or declarations above
inline constexpr uint32_t firstLineMade = 0x80000000;  // a line of this block was made
} // namespace FOFlag

// What an FO lies in, as FObject::getEnclosingKinds answers it.
namespace EnclosingKind {
inline constexpr uint32_t marker = 0x1;   // an fo:marker at or above the FO
inline constexpr uint32_t repeated = 0x2; // fo:static-content, fo:folio-prefix or fo:folio-suffix at or above
inline constexpr uint32_t mask = 0x3;
} // namespace EnclosingKind

// The two namespaces of FO documents, as name codes.
KvName getFONamespaceUri();
KvName getExtensionNamespaceUri();

class FObject : public KvElement, public FPEvaluationContext {
    KV_DECLARE_TYPE(FObject, KvElement, 0x568F5384u)

public:
    explicit FObject(KvDocument* owner);
    ~FObject() override;

    // Identity. The names are fixed per class: the prefix a document writes changes nothing.
    KvName getFOName() const override = 0;
    KvName getLocalName() const override { return getFOName(); }
    KvName getNamespaceUri() const override;
    KvName getPrefix() const override;

    // A copy through the document's factory, with a serial number of its own and the decoded
    // extension caches; the property maps are not copied.
    KvPtr<KvNode> cloneNode(bool deep) const override;
    // Writes the inspection attributes fo-flags and fo-id (and, with verbose XML output, the
    // specified values as trait attributes).
    void finishAttributes() override;
    // Stores the parsed attribute on the element.
    void setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text) override;

    // Tree building: the content-model gates. appendChildEx answers the child when it was
    // appended and null when it was refused; appendChildText always answers null (accepted
    // text becomes the last child).
    KvNode* appendChildEx(KvNode* child) override;
    KvNode* appendChildText(const UnicodeString& text) override;
    bool dropsWhiteSpaceText() const override { return !canHaveText() || ignoresWhitespaceText(); }

    // Kind predicates; the only way content models and layout classify FOs.
    bool isFO() const override { return true; }
    virtual bool isText() const { return false; }
    virtual bool isQVRO() const { return false; }
    virtual bool isLineContainer() const { return false; }
    virtual bool isBaseUriSuppressed() const { return false; }
    virtual bool isInlineLevel() const { return isInline(); }
    virtual bool isInlineForBidi() const { return isInline(); }
    virtual bool isChangeBar() const { return false; }
    virtual bool generatesReferenceArea() const { return false; }
    virtual bool isMarker() const { return false; }
    // What the FO or one of its ancestors is (EnclosingKind bits). While the FO is being
    // formatted the answer for its present parent is kept, so that the lookups of the walk
    // ask each ancestor once, not each time up to the root.
    uint32_t getEnclosingKinds() const;
    // The FO is an fo:marker or lies inside one.
    bool isMarkerContent() const { return (getEnclosingKinds() & EnclosingKind::marker) != 0; }
    virtual bool isRetrieveMarker() const { return false; }
    virtual bool isTableCaption() const { return false; }
    virtual bool isPageNumber() const { return false; }
    virtual bool isFolioPrefixOrSuffix() const { return false; }
    virtual bool isSpecialFO() const { return false; }
    virtual bool isBidiParagraph() const { return false; }
    virtual bool isBidiIsolate() const { return false; }

    // Applicable properties: a property applies when its group or its name is listed.
    virtual FONameList getApplicablePropertyGroups() const { return FONameList(); }
    virtual FONameList getApplicableProperties() const { return FONameList(); }
    virtual bool isApplicableProperty(const FPName& property) const;

    virtual int32_t getTableColumnNumber() const { return 0; }
    virtual int32_t getTableRowNumber() const { return 0; }

    // Formatting hooks, called by the walk: on entering beforeFormatting then startFormatting,
    // on leaving endFormatting then afterFormatting; abortFormatting on every open FO.
    virtual void startFormatting() {}
    virtual void endFormatting() {}
    virtual void resolveProperties(int32_t flag);
    virtual void expandShorthands();
    // Common to every FO (an override must call this one): a fresh computed cache, the change
    // bars handed on, the properties resolved, lines ended or broken as the FO's level needs,
    // the text of text nodes prepared, and a line opened for inline content.
    virtual void beforeFormatting();
    // Closes the areas the FO left open, lets overflow move to new pages or breaks the open
    // line, and drops the computed cache.
    virtual void afterFormatting();
    virtual void abortFormatting() {}
    virtual void resetFormatting() {}

    // A new area of the kind for this FO, appended to parent when one is given, with the ids
    // of the FO and its ancestors registered (not for the area root, not while re-formatting).
    KvPtr<Area> createArea(KvName areaName, Area* parent);
    // An empty area (inline with a line open, else block) that only carries ids, opened in
    // the context; false when there is nowhere to put it.
    bool setIdTraits();
    // Opens a line for inline content when none is open, letting overflow move on first.
    void ensureLineArea();

    // Content model. canAppendChild finds the previous significant sibling (passing over
    // non-FOs, white-space text and change bars) and asks isValidChild.
    virtual bool canAppendChild(KvNode* child);
    virtual bool isValidChild(KvNode* child, KvNode* previous);
    virtual bool canHaveText() const { return false; }
    virtual bool ignoresWhitespaceText() const { return false; }
    // The node (the parent or an ancestor) that makes the position invalid, or null.
    virtual KvNode* checkParent(KvNode* parent);
    // As checkParent; may explain in reason which ancestor is wrong and why.
    virtual KvNode* checkParentWithReason(KvNode* parent, UnicodeString& reason);

    // Reports an engine error at the FO's source position, with "DroEngine::<class>" as the
    // source, through the formatter's issueError.
    void reportError(DREngineErrorCode code, const UnicodeString& a = UnicodeString(),
                     const UnicodeString& b = UnicodeString(), const UnicodeString& c = UnicodeString()) override;
    // Hands a prepared error to the formatter with the FO's qualified name as its source; an
    // error without a code is dropped.
    void issueErrorWithSource(KvError error);

    // Serial number within the FO document; -1 when the owner is not an FOTree.
    int32_t getFOId() const noexcept { return m_foId; }
    void setFOId();
    uint32_t getDirectionCode() const noexcept
    {
        return (getNodeFlags() & FOFlag::directionCodeMask) >> FOFlag::directionCodeShift;
    }
    void setDirectionCode(uint32_t code) noexcept;

    // Navigation over FOs.
    FObject* getParentFO() const override;
    FObject* getPreviousSiblingFO() const;
    FObject* getNextSiblingFO() const;
    FObject* getAncestorFO(KvName name) const;
    FObject* getAncestorFO(KvName name1, KvName name2) const;
    FObject* getAncestorOrSelfFO(KvName name1, KvName name2);
    FOTree* getFOTree() const;
    FObject* getFORoot() const;
    FObject* getFOLayoutMasterSet() const;

    // The formatting job the FO belongs to; null outside a formatter's FO tree.
    Formatter* getFormatter() const;
    FContext* getFContext() const;
    DRSettings* getSettings() const override;
    AreaTree* getAreaTree() const;
    // The nearest fo:page-sequence at or above the FO, else the root's first one; null when
    // there is none.
    FObject* getFOPageSequence() const;

    // Property stores. The specified map always exists; the computed cache only while the
    // FO is being formatted; the override map once formatting code imposes a value.
    // Part of the FO: never held by a KvPtr.
    KvNamedValueMap* getSpecifiedValues() const noexcept { return &m_specifiedValues; }
    KvNamedValueMap* getComputedValues() const noexcept { return m_computedValues.get(); }
    KvNamedValueMap* getOverrideValues() const noexcept { return m_overrideValues.get(); }
    const KvValue& getChangeBarsInForce() const noexcept { return m_changeBarsInForce.get(); }
    void setChangeBarsInForce(const KvValue& value) { m_changeBarsInForce.set(value); }
    const KvLock& getSpecifiedLock() const noexcept { return m_specifiedLock; }
    const KvLock& getComputedLock() const noexcept { return m_computedLock; }
    const KvLock& getTraitReadLock() const noexcept { return m_traitReadLock; }
    // Counts the writes to FOs' properties (attributes, specified and override values) that
    // can change what is kept from their reads, so that a kept value can tell it is current.
    static uint64_t getPropertyWriteCount() noexcept;
    // Called by every writer of this FO's properties: counted unless no kept value can rest on
    // them (see changesKeptReads).
    void notePropertyWrite() const noexcept;
    // A write to the FO's properties can change what some FO keeps from its reads.
    bool changesKeptReads() const noexcept;
    // The FO is or lies in fo:layout-master-set or fo:declarations.
    bool isInMastersOrDeclarations() const noexcept;
    // Some FO (of any tree: subtrees move between trees) was given text-transform as an
    // attribute, specified or override value; until then every FO has the initial value.
    static bool isTextTransformGiven() noexcept;

    // ---- Property storage and access --------------------------------------------------
    // Writing. Attributes hold property values as parsed, not yet evaluated.
    void setPropertyAttribute(FPName name, const KvValue& value);
    void removePropertyAttribute(FPName name);
    // The evaluated value, stored among the specified values (replacing any).
    void setPropertyValue(FPName name, const KvValue& value);
    // Formatting code's values that win over everything else until removed. A null value
    // hides an earlier override of the property only while the map exists.
    void setOverrideValue(FPName name, const KvValue& value);
    void removeOverrideValue(FPName name);
    void clearOverrideValues();
    // Evaluates the property's attribute (or default) again and stores it as specified value;
    // an invalid value is reported with 10761 and hides the property.
    void validatePropertyValue(FPName name);

    // Reading: override, specified, attribute, computed, in that order; percentages resolve
    // against getPercentageBase, line-height numbers against fontSizeContext's font size.
    KvValue getPropertyValue(FPName name, Area* area = nullptr, FObject* fontSizeContext = nullptr) override;
    // getPropertyValue for reads made again for every line or text area of the FO: a name,
    // string, integer, boolean or angle (which no area changes) is kept from the FO's entry
    // until it is entered again, while no property of any FO has been written since. Lengths
    // and compounds are read each time.
    KvValue getKeptPropertyValue(KvNameEnum name, Area* area = nullptr);
    // The kept value of the area's FO; an area without FO answers its own trait.
    static KvValue getKeptPropertyOrTrait(Area* area, KvNameEnum name);
    KvValue getAttributeValue(FPName name) const;
    bool hasPropertyAttribute(FPName name) const;
    bool hasPropertyAttribute(KvName namespaceUri, KvName localName) const;
    bool hasPropertyValue(FPName name) const;
    bool hasOverrideValue(FPName name) const;
    KvValue getOverrideValue(FPName name) const;
    KvValue getAttributeOrDefault(FPName name, Area* area = nullptr, FObject* fontSizeContext = nullptr);
    // Inherited or initial value, cached while the FO is being formatted.
    KvValue getComputedValue(FPName name, Area* area = nullptr, FObject* fontSizeContext = nullptr) override;
    KvValue getInheritedOrInitialValue(FPName name);
    KvValue getInitialValue(FPName name);
    KvValue getPercentageBase(FPName name, Area* area = nullptr) override;
    // A property that must be given; a missing one is reported once per FO and property.
    KvValue getRequiredValue(FPName name);
    UnicodeString getSourceText() const;
    // The trait under which a text's unprocessed form is kept among its specified values.
    static FPName sourceTextName();
    KvNameEnum getOverflow(bool unused = false);

    // ---- XSL property-value functions ---------------------------------------------------
    KvValue fromParent(FPName name) override;
    KvValue inheritValue(FPName name, FObject* fontSizeContext) override;
    KvValue fromNearestSpecifiedValue(FPName name) override;
    KvValue fromPageMasterRegion(FPName name) override;
    KvValue fromTableColumn(FPName name) override;
    KvValue mergePropertyValues(FPName name) override;
    KvValue bodyStart() override;
    KvValue labelEnd() override;
    KvValue proportionalColumnWidth(const KvValue& value) override;
    // The fo:table-column of the table cell at or above this FO, or null.
    FObject* getTableColumnFO();
    // The FO that stands in for the parent of content formatted away from it (fo a marker,
    // folio prefix or suffix, index separator, prefix or suffix): start when given, else the
    // FO of the nearest area around area (or the context's current area) that is not such
    // content; for a marker, the parent of the retrieve element of its class found there.
    static FObject* findRetrievePoint(FObject* fo, FObject* start, Area* area);

    // ---- Typed getters ----------------------------------------------------------------
    KvLength getFontSize() override;
    WhiteSpaceHandling getWhiteSpaceHandling();
    DroFont::DRFont* getFont(int32_t script, DroCommon::DRLang language, bool ignoreVariant, int32_t hint,
                             int32_t fallbackLevel);
    DroCommon::DRLang getLanguage(icu::Locale* locale = nullptr);
    // getLanguage().getLanguage() without copying the language's locale.
    std::array<char, 4> getLanguageCode();
    KvNameEnum getDirection();
    KvNameEnum getTextAlign();
    TextSpacing getTextSpacing(Area* area);
    KvLength getAutospaceWidth(KvLength fontSize, float defaultFactor);
    float getHyphenationLength();
    bool isSuppressedAtLineBreak(UChar32 c);
    static bool isSuppressibleSpace(UChar32 c) noexcept { return c == 0x20; }
    bool hasLetterOrWordSpacing();
    bool isJapaneseOrUnspecifiedLanguage();
    uint16_t getKerningMode();
    uint16_t getLigatureMode();
    uint16_t getTextAutospace();
    uint16_t getPunctuationTrim();
    uint16_t getJustifyTrim();
    uint16_t getHangingPunctuation();
    uint32_t getEastAsianVariant();
    FontFeature getFontFeature();
    bool getLineBuildingFlag();
    float getPageHeight();
    float getPageWidth();
    float getRegionContentHeight(FObject* region, bool excludePaddingAndBorder);
    float getRegionContentWidth(FObject* region, bool excludePaddingAndBorder);
    int32_t getBorderPrecedence(DroCommon::DRSide side);
    static int32_t precedenceFromValue(const KvValue& value);
    int32_t getColumnSpan();
    UnicodeString getBaseUri() const override;

protected:
    // The child has the given element name (an FO of that name).
    static bool hasFOName(const KvNode* node, KvName name) noexcept
    {
        return node && node->isFO() && node->getFOName() == name;
    }
    // The content model "first, then second": first only as the first child, second only
    // right after it.
    static bool isFirstThenSecond(const KvNode* child, const KvNode* previous, KvName first, KvName second) noexcept
    {
        if (hasFOName(child, first))
            return !previous;
        if (hasFOName(child, second))
            return hasFOName(previous, first);
        return false;
    }
    static bool isMarkerNode(const KvNode* node);
    // No previous significant sibling, or a marker: where markers and first children may go.
    static bool isNoneOrMarker(const KvNode* previous) { return !previous || isMarkerNode(previous); }
    // Block-level or neutral content, with markers only before it.
    static bool isBlockContentAfterMarkers(const KvNode* child, const KvNode* previous);
    // Copies what FObject::cloneNode copies besides the element.
    void copyFOStateTo(FObject& copy) const noexcept;

    // Decoded extension-property caches (filled by the typed getters, never invalidated).
    uint16_t m_autospaceFlags = 0;
    uint16_t m_punctuationTrimFlags = 0;
    uint16_t m_kerningFlags = 0;
    uint16_t m_ligatureFlags = 0;
    uint16_t m_hangingPunctuationFlags = 0;
    uint16_t m_justifyTrimFlags = 0;

private:
    // The hooks of beforeFormatting, in the order it runs them.
    void markSkippedParents() noexcept;
    void handOverChangeBars(FContext* ctx);
    // False when the FO needs no line (the rest of beforeFormatting is left out).
    bool prepareLevel(FContext* ctx);
    void markLeaderBidi(FContext* ctx);

    KvValue resolveSpecifiedValue(FPName name, const KvValue& value, Area* area, FObject* fontSizeContext);
    KvValue getUnresolvedLineHeight(FPName name, Area* area);
    // The FO keeps what it reads while it is formatted: entered, and not resolving its own
    // properties on its first entry (writes to it then are not counted).
    bool keepsWhileFormatting() const noexcept
    {
        return hasNodeFlag(FOFlag::beingFormatted) && !hasNodeFlag(FOFlag::resolvingOnEntry);
    }
    // The FO whose font is this FO's for any question: the nearest at or above it that gives
    // one of the properties the font is selected by, with every FO on the way kept while
    // formatted and laid out in place.
    FObject* fontSource();
    bool givesFontProperty() const;
    DroCommon::DRLang readLanguage();
    bool isRootedForKeptReads() const;
    KvValue computeValue(FPName name, Area* area, FObject* fontSizeContext);
    KvValue computedInitialValue(FPName name);
    FObject* getFunctionParent();
    FObject* findFlaggedFO(uint32_t flag);
    std::atomic<FObject*>* flaggedSourceSlot(uint32_t flag);
    FObject* knownFlaggedSource(uint32_t flag) const noexcept;
    // Drops what findFlaggedFO and getEnclosingKinds keep, as the FO is entered and left.
    void clearFlaggedSources() noexcept;
    uint16_t decodeFlags(uint16_t& cache, uint16_t filledBit, uint16_t (FObject::*decode)());
    uint16_t decodeKerningMode();
    uint16_t decodeLigatureMode();
    uint16_t decodeTextAutospace();
    uint16_t decodePunctuationTrim();
    uint16_t decodeJustifyTrim();
    uint16_t decodeHangingPunctuation();
    DroFont::DRFont* selectFont(DroFont::DRFontManager* manager, int32_t script, DroCommon::DRLang language,
                                bool ignoreVariant, int32_t hint, int32_t fallbackLevel);

    int32_t m_foId = -1;
    // Held in the FO itself: every FO has one, most stay empty, and a heap block each cost a
    // malloc and a free per FO. Mutable as the pointer was: readers under a const FO fill it.
    mutable KvNamedValueMap m_specifiedValues;
    KvPtr<KvNamedValueMap> m_computedValues;
    // The change bars in force are none or nothing for almost every FO: those two are shared
    // constants, and only another value takes a block of its own (8 bytes in the FO, not 24).
    class ChangeBars {
    public:
        ChangeBars() noexcept : m_value(&none()) {}
        ChangeBars(const ChangeBars& o) : m_value(o.owned() ? new KvValue(*o.m_value) : o.m_value) {}
        ChangeBars& operator=(const ChangeBars& o)
        {
            set(*o.m_value);
            return *this;
        }
        ~ChangeBars()
        {
            if (owned())
                delete m_value;
        }
        const KvValue& get() const noexcept { return *m_value; }
        void set(const KvValue& value);

    private:
        static const KvValue& none() noexcept;
        static const KvValue& nothing() noexcept;
        bool owned() const noexcept { return m_value != &none() && m_value != &nothing(); }
        const KvValue* m_value;
    };
    ChangeBars m_changeBarsInForce;
    KvPtr<KvNamedValueMap> m_overrideValues;
    KvLock m_specifiedLock;
    KvLock m_computedLock;
    KvLock m_traitReadLock;
    // A value kept while no property of any FO is written: the write count it was read at.
    template <typename T>
    struct KeptValue {
        bool kept = false;
        uint64_t at = 0;
        T value{};
        const T* find(uint64_t writes) const noexcept { return kept && at == writes ? &value : nullptr; }
        void keep(const T& v, uint64_t writes)
        {
            value = v;
            at = writes;
            kept = true;
        }
        // A language stays until the next keep overwrites it: a fresh one (an ICU locale) each
        // time a keep is given back costs more than the walk's reads save. Other values, which
        // may hold references, go at once.
        void reset()
        {
            kept = false;
            if constexpr (!std::is_same_v<T, DroCommon::DRLang>)
                value = T();
        }
    };
    // What the FO keeps while it is being formatted, for itself and the FOs below it. Only the
    // FOs on the walk's path hold one at a time, so it lives outside the FO: made on first use
    // while the FO is being formatted, given back by clearFlaggedSources.
    struct FormattingKeep {
        // The parent getEnclosingKinds last asked, with the parent's kinds in the low bits;
        // 0 for none.
        std::atomic<uintptr_t> enclosingCheck{0};
        // What findFlaggedFO found for hasFontSize and hasWhiteSpaceHandling: the ancestors'
        // properties, and so their flags, are set by then.
        std::atomic<FObject*> fontSizeSource{nullptr};
        std::atomic<FObject*> whiteSpaceSource{nullptr};
        // The rest under the computed-value lock.
        // The white-space settings read from this FO for the FOs below it that take them here.
        bool whiteSpaceKept = false;
        // The fonts selected for the FO and the FOs below it that give no font property (each
        // question and its answer), and the line-height the FO takes from its ancestors with
        // numbers left as numbers (no font-size context), each kept while no property a
        // kept read rests on is written.
        WhiteSpaceHandling whiteSpaceHandling;
        struct KeptFont {
            int32_t script;
            DroCommon::DRLang language;
            bool ignoreVariant;
            int32_t hint;
            int32_t fallbackLevel;
            DroFont::DRFont* font;
        };
        static constexpr size_t kKeptFonts = 8;
        uint64_t fontsAt = 0;
        std::vector<KeptFont> fonts;
        KeptValue<KvValue> lineHeight;
        // The FO's language (getLanguage), and the inherited properties it found no value
        // for (the computed cache keeps values only), kept on the same terms.
        KeptValue<DroCommon::DRLang> language;
        uint64_t nullReadsAt = 0;
        std::vector<KvName> nullReads;
    };
    // The FO's keep, made if it has none; only while the FO is being formatted.
    FormattingKeep& formattingKeep() const;
    // The slot's value while nothing has been written since it was kept; else compute()'s,
    // kept when keep holds and nothing was written meanwhile.
    template <typename T, typename Compute>
    T keptWhileFormatting(bool keep, KeptValue<T> FormattingKeep::*slot, Compute&& compute)
    {
        const uint64_t writes = getPropertyWriteCount();
        if (keep) {
            KvMutex hold(m_computedLock);
            if (const T* v = m_kept ? (m_kept->*slot).find(writes) : nullptr)
                return *v;
        }
        T value = compute();
        if (keep && getPropertyWriteCount() == writes) {
            KvMutex hold(m_computedLock);
            (formattingKeep().*slot).keep(value, writes);
        }
        return value;
    }
    // The FO's keep, or null when it has none.
    static void giveBackFormattingKeep(FormattingKeep* keep) noexcept;
    static std::vector<std::unique_ptr<FormattingKeep>>& freeFormattingKeeps() noexcept;
    mutable FormattingKeep* m_kept = nullptr;
    // What getKeptPropertyValue keeps, made on its first keep and dropped on entry and exit.
    // It outlives the formatting keep: lines are broken and kept together after the walk has
    // left their FO. A dozen names cover every such read of one FO; past that, reads are not kept.
    struct KeptReads {
        static constexpr int32_t kSlots = 12;
        // Whether the FO keeps reads at all (isRootedForKeptReads), asked on the first keep.
        enum class Rooted : int8_t { unknown, yes, no };
        Rooted rooted = Rooted::unknown;
        uint64_t at = 0;
        int32_t count = 0;
        KvNameEnum names[kSlots] = {};
        KvValue values[kSlots];
    };
    std::unique_ptr<KeptReads> m_keptReads;
};

// Marker content: the FO is an fo:marker or lies inside one.
bool isMarkerLikeFO(const FObject* fo);
// The text is empty or holds the character.
bool containsCharOrEmpty(UChar32 c, const UnicodeString& text);

// Clears the formatting context's re-format flag for its scope, so that an error is reported
// even while content is formatted again; puts the flag back on destruction.
class ReformatFlagGuard {
public:
    explicit ReformatFlagGuard(const FObject* fo);
    ~ReformatFlagGuard();
    ReformatFlagGuard(const ReformatFlagGuard&) = delete;
    ReformatFlagGuard& operator=(const ReformatFlagGuard&) = delete;

private:
    FContext* m_context;
    bool m_saved = false;
};

} // namespace DroEngine

// Type identification, element name and constructor of a concrete FO class.
#define FO_DECLARE_CLASS(Class, Base, id, element)                                             \
    KV_DECLARE_TYPE(Class, Base, id)                                                           \
    explicit Class(KvDocument* owner) : Base(owner) {}                                         \
    KvName getFOName() const override { return KvName(element); }

// Type identification and constructor of an abstract FO base.
#define FO_DECLARE_BASE(Class, Base, id)                                                       \
    KV_DECLARE_TYPE(Class, Base, id)                                                           \
    explicit Class(KvDocument* owner) : Base(owner) {}
