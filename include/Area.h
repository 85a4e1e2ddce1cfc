// The area: the base of every area of the area tree. An area is an element of the area-tree
// document: its element name is its kind, its attributes are its traits, its children are the
// areas it contains. On top of the element it caches a little state (flag words, the
// generating FO, the links of its continued chain, its dimension ranges), and it is kept small
// because layout makes very many of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>

#include "common/KvElement.h"
#include "common/KvColor.h"
#include "common/KvGeometry.h"
#include "common/KvNameEnum.h"
#include "common/KvScript.h"
#include "common/KvWritingMode.h"
#include "DRAnnotation.h"
#include "DRBackground.h"
#include "DRBorder.h"
#include "DRLengthRange.h"
#include "DRLink.h"
#include "DROutlineItem.h"
#include "properties/FPName.h"
#include "types/DRSide.h"

class KvTokenizer;

namespace DroFont {
class DRFont;
}
namespace DroGraphic {
class DRGraphicImage;
}
namespace DroCommon {
class DRLang;
}

namespace DroEngine {

class AreaTree;
class DRLeader;
class DRSettings;
class FContext;
class FObject;
class FOTree;
class Formatter;

using DroCommon::DRSide;

class Area : public KvElement,
             public DRBorder,
             public DRBackground,
             public DRLink,
             public DROutlineItem,
             public DRAnnotation {
    KV_DECLARE_TYPE(Area, KvElement, 0x8fb14ff9u)

public:
    // State bits, kept in the node flag word above the node's own bits 0 to 3.
    static constexpr uint32_t kInProgress = 1u << 4;
    static constexpr uint32_t kNotFirst = 1u << 5;
    static constexpr uint32_t kNotLast = 1u << 6;
    static constexpr uint32_t kWritingModeShift = 7;
    static constexpr uint32_t kWritingModeMask = 7u << kWritingModeShift; // bit 7 rtl, bit 8 vertical
    static constexpr uint32_t kTextDecoration = 1u << 10;
    static constexpr uint32_t kBorder = 1u << 11;
    static constexpr uint32_t kSpecialBorder = 1u << 12;
    static constexpr uint32_t kPadding = 1u << 13;
    static constexpr uint32_t kBackground = 1u << 14;
    static constexpr uint32_t kLink = 1u << 15;
    static constexpr uint32_t kLinkDestination = 1u << 16;
    static constexpr uint32_t kBookmark = 1u << 17;
    static constexpr uint32_t kOverflowed = 1u << 18;
    static constexpr uint32_t kBPDimensionGiven = 1u << 19;
    static constexpr uint32_t kIPDimensionGiven = 1u << 20;
    static constexpr uint32_t kUnbreakable = 1u << 21;
    static constexpr uint32_t kIdRegistered = 1u << 22;
    static constexpr uint32_t kRevisionBar = 1u << 23;
    // A block area that clear pushed below side floats; it then holds an extra before offset.
    static constexpr uint32_t kSideFloatCleared = 1u << 24;
    static constexpr uint32_t kHoldsMarkers = 1u << 25;
    static constexpr uint32_t kIntrusionAdjusted = 1u << 26;
    static constexpr uint32_t kIntrusionFixed = 1u << 27;
    // The line or block next to which a side float was placed: a float anchored in the line
    // after it may stand level with that line.
    static constexpr uint32_t kSideFloatAnchor = 1u << 28;
    static constexpr uint32_t kAnnotation = 1u << 29;
    static constexpr uint32_t kIndexRangeArea = 1u << 30;
    static constexpr uint32_t kHidden = 1u << 31;

    // Bits of the second flag word that the area itself reads or writes; the others belong to
    // the layout code that sets them and are only kept and copied here.
    static constexpr uint32_t kFlag2VisibilityComputed = 1u << 0;
    static constexpr uint32_t kFlag2KerningMark = 1u << 8;
    // Latin and kana ligatures asked for by the generating FO; read by text measurement.
    static constexpr uint32_t kFlag2LatinLigatures = 1u << 9;
    static constexpr uint32_t kFlag2KanaLigatures = 1u << 15;
    // A line-number text area: every walk over the places of a line steps over it.
    static constexpr uint32_t kFlag2LineNumberArea = 1u << 16;
    static constexpr uint32_t kFlag2Clone = 1u << 17;
    static constexpr uint32_t kFlag2NoBoxTraits = 1u << 30;
    // Set by the FO hooks: an anchor that a footnote or a side float belongs to, and a
    // continuation made because content overflowed (unless overflow is repeat).
    static constexpr uint32_t kFlag2FloatOrNoteAnchor = 1u << 28;
    static constexpr uint32_t kFlag2OverflowedContinuation = 1u << 29;
    // Numbers: an extent fixed by the number's letter spacing, the inline area of a page
    // number, and the inline area of a page-number citation (duplicate suppression finds it).
    static constexpr uint32_t kFlag2FixedDimension = 1u << 4;
    static constexpr uint32_t kFlag2PageNumberArea = 1u << 18;
    static constexpr uint32_t kFlag2NumberText = 1u << 25;
    // Line finishing: a line whose content was put in visual order, and the text area that
    // marks a line continued on the next one (justification passes over it).
    static constexpr uint32_t kFlag2BidiReordered = 1u << 23;
    static constexpr uint32_t kFlag2ContinuedMark = 1u << 24;

    // The area belongs to the owner document and holds one reference on the FO that made it
    // (null for areas read from a saved tree).
    Area(KvDocument* owner, FObject* generatedBy);

    // Node answers.
    KvName getLocalName() const override { return getAreaName(); }
    // The generating FO's element name; null without FO.
    KvName getFOName() const override;
    KvName getNamespaceUri() const override;
    bool isArea() const override { return true; }
    bool isBlock() const override { return false; }
    bool isInline() const override { return false; }
    bool isInlineBlock() const override { return false; }

    // 1. Kind and class.
    virtual KvName getAreaName() const = 0;
    // The XSL area-class keyword; the null name when the kind has none.
    virtual KvName getAreaClass() const = 0;

    // 2. Kind predicates.
    virtual bool isAbsolute() const { return false; }
    virtual bool isStackable() const { return false; }
    virtual bool isNormalArea() const { return false; }
    virtual bool isSpecialNonReferenceNormalArea() const { return false; }
    virtual bool isReferenceArea() const { return false; }
    virtual bool isViewportArea() const { return false; }
    virtual bool isLineArea() const { return false; }
    virtual bool isGlyphArea() const { return false; }
    virtual bool isFlowReferenceArea() const { return false; }
    virtual bool isInlineTable() const { return false; }
    // A normal area that holds content like a container: a reference area or a special
    // non-reference one.
    bool isSpecialNormalArea() const { return isNormalArea() && (isReferenceArea() || isSpecialNonReferenceNormalArea()); }
    // Side floats intrude into the area.
    bool hasSideFloatIntrusion() const noexcept { return hasNodeFlag(kIntrusionFixed); }
    // Nothing but the ends of its ancestors' content follows the area inside container (the
    // area is the last descendant on every level up to it).
    bool isTrailingIn(const Area* container) const;
    virtual bool usesLargeAllocationRect() const { return false; }

    // Classes of normal areas by how the boundary walks treat them: special ones (above) are
    // passed as a whole; simple ones (blocks, inlines) are entered; basic ones are any but
    // special ones, lines and texts included.
    bool isTextArea() const { return getAreaName() == KN_TextArea; }
    bool isSimpleNormalArea() const
    {
        return isNormalArea() && !isTextArea() && !isLineArea() && !isReferenceArea() && !isSpecialNonReferenceNormalArea();
    }
    bool isBasicNormalArea() const
    {
        return isNormalArea() && !isReferenceArea() && !isSpecialNonReferenceNormalArea();
    }
    // Inline and bidi-override areas, and form fields outside CSS documents.
    bool isInlineOrBdoArea() const
    {
        const KvNameEnum kind = getAreaName();
        return kind == KN_InlineArea || kind == KN_BidiOverrideArea || (kind == KN_FormFieldArea && !isCSS());
    }
    bool isRecalcInlineArea() const { return getAreaName() == KN_InlineArea; }
    bool isLineNumberArea() const noexcept { return getFlag2(kFlag2LineNumberArea); }
    bool hasSideFloatCleared() const noexcept { return hasNodeFlag(kSideFloatCleared); }
    bool hasSideFloatAnchor() const noexcept { return hasNodeFlag(kSideFloatAnchor); }
    void setSideFloatAnchorFlag(bool on) noexcept { setNodeFlag(kSideFloatAnchor, on); }
    static KvLength limitLength(KvLength length, KvLength amount) noexcept { return KvLength(length + amount); }

    // 3. Geometry (base answers; placed and sized classes override them).
    virtual KvLength getPosition(DRSide) const { return KvLength(0.0f); }
    virtual void setPosition(DRSide, KvLength) {}
    // The stored range; an auto block-level area answers the space its reference area leaves.
    virtual DRLengthRange getBPDimRange() const;
    virtual DRLengthRange getIPDimRange() const;
    virtual KvLength getAllocContentOffset(DRSide) const { return KvLength(0.0f); }
    virtual KvLength getBaselineAfter() const { return KvLength(0.0f); }
    virtual void setBaselineAfter(KvLength) {}
    // Degrees: 0, 90, 180 or 270.
    virtual int32_t getReferenceOrientation() const { return 0; }
    virtual int32_t getBidiLevel() const { return 0; }

    // 4. Text.
    virtual int32_t getGlyphOrientation() const { return 0; }

    // 5. Trait parts.
    virtual bool canHaveMargin() const { return !getFlag2(kFlag2NoBoxTraits); }
    virtual bool canHaveBorder() const { return !getFlag2(kFlag2NoBoxTraits); }
    virtual bool canHavePadding() const { return !getFlag2(kFlag2NoBoxTraits); }
    virtual bool canHaveBackground() const { return !getFlag2(kFlag2NoBoxTraits); }
    virtual bool canHaveSpecialBorder() const { return canHaveBorder(); }
    // The border part when the area draws borders; null otherwise.
    virtual DRBorder* getBorder();
    virtual bool isGraphic() const { return false; }
    // The image the area shows under that trait name; graphics and form fields hold images.
    virtual DroGraphic::DRGraphicImage* getGraphicImage(FPName) const { return nullptr; }
    virtual bool isLeader() const { return false; }
    // The leader part of a leader area; null for every other area.
    virtual DRLeader* getLeader() { return nullptr; }

    // 6. Page numbers: those of the page viewport holding the area, 0 when it is on no page.
    virtual int32_t getPageNumber() const;
    virtual void setPageNumber(int32_t) {}
    virtual int32_t getAbsPageNumber() const;
    // Returns the number it replaced.
    virtual int32_t setAbsPageNumber(int32_t) { return 0; }
    virtual UnicodeString getPageNumberPrefix() const { return UnicodeString(); }
    // The number format of the area's page; empty when it is on no page.
    virtual UnicodeString getFormat() const;
    // The kind of number asked of an area; the values are those of the exported int form.
    enum class PageNumberType : int32_t {
        kPage = 0,
        kAbsolutePage = 1,
        kNone = 2,          // 0, formatted without offset
        kShiftedPage = 3,   // the page number plus 500, with an empty format
        kGiven = 4,         // the caller's number in the page's format
        kColumn = 5,        // the column number in the page
        kNoColumn = 6,      // 0 in the column-number format
        kGivenLine = 7,     // the caller's number in the line-number format
        kFootnote = 8,
    };
    int32_t getPageNumber(PageNumberType type) const;
    // The column's number counted within its page (column numbers run on over the page's
    // rows of columns); 0 for column 0.
    static int32_t columnNumberInPage(int32_t column, int32_t count) noexcept;
    // 0 off any page (except for kNone).
    int32_t getUnformattedPageNumber(PageNumberType type) const;
    // The absolute page number, or the number in the page sequence.
    int32_t getUnformattedPageNumber(bool absolute) const
    {
        return getUnformattedPageNumber(absolute ? PageNumberType::kAbsolutePage : PageNumberType::kPage);
    }
    // The qvr:number-type of a number: 2 "column", 3 "page-and-column", 1 any other name.
    static int32_t getNumberType(KvName kind) noexcept;
    // The number of the kind formatted by the traits of the area's page; prefix (the page's
    // page-number prefix) and number may be null. Empty, with an empty prefix, off any page.
    virtual UnicodeString getFormattedPageNumber(UnicodeString* prefix, int32_t* number, PageNumberType type,
                                                 int32_t offset) const;
    UnicodeString getFormattedPageNumber(PageNumberType type = PageNumberType::kPage, int32_t offset = 0,
                                         int32_t* number = nullptr) const
    {
        return getFormattedPageNumber(nullptr, number, type, offset);
    }
    // The title of the area's page; empty off any page.
    virtual UnicodeString getPageTitle() const;
    // The number of a footnote-number area, counted in its FO's formatting context by the
    // page sequence's reset rule; asking it again (not re-formatting) counts again.
    int32_t getFootnoteNumber() const;

    // 7. Columns and spaces. The column queries answer for the nearest ancestor column
    // reference area; without one, 0 for an attached area and the column and column-count
    // attributes for the top of a detached subtree. Column areas answer for themselves.
    virtual int32_t getColumnNumber() const;
    virtual int32_t getColumnCount() const;
    virtual int32_t getColumnSpan() const;
    virtual KvLength getColumnGap() const;
    bool isFirstColumn() const { return getColumnNumber() == 1; }
    bool isLastColumn() const;
    // The last column of the page: no later column, and the flow goes on in no next region.
    bool isLastPageColumn() const;
    // Only areas that are not normal areas precede the area on every level up to ancestor.
    bool isLeadingIn(const Area* ancestor) const;
    // The area may not be broken: its own flag, or an ancestor's up to the flow.
    bool isUnbreakable() const;
    // Some descendant is still being filled.
    virtual bool hasUnfinishedAreas() const;
    // The innermost normal area at the end of the content that is still being filled; null
    // when there is none.
    Area* getLastUnfinishedNormalArea() const;
    DRLengthRange getLeaderLength() const;
    virtual KvLength getContentAlignOffset() const { return KvLength(0.0f); }
    virtual void setContentAlignOffset(KvLength) {}
    virtual void setBaselineOffset(KvLength) {}
    virtual KvLength getBaselineOffset() const { return KvLength(0.0f); }
    virtual KvLength getBaselineOffsetTotal() const { return KvLength(0.0f); }
    virtual DRSpace getSpace(DRSide) const { return DRSpace(); }
    virtual void setBlockSpace(DRSide, const DRSpace&) {}
    virtual void setInlineSpace(DRSide, const DRSpace&) {}
    virtual KvLength getIndent(DRSide) const { return KvLength(0.0f); }
    // The start (side start) or end (any other side) adjustment side floats impose; 0 unset.
    virtual KvLength getIntrusionAdjustment(DRSide) const { return KvLength(0.0f); }

    // 9. Page structure: the FOs of the page master, region and flow the area lies in.
    virtual FObject* getFOPageMaster() const;
    virtual FObject* getFORegion() const;
    virtual FObject* getFOFlow() const;
    // The flow reference area whose line-number chain takes the numbered lines of this area.
    Area* getAncestorFlowReferenceAreaForLineNumber() const;

    // 10. Tables and state.
    virtual bool isBorderSeparate() const { return true; }
    virtual bool isFinished() const { return !hasNodeFlag(kInProgress); }
    virtual KvLength getAmountLimit(Area*) const { return KvLength(0.0f); }
    virtual DRLengthRange getContentAmount() const { return DRLengthRange(KvLength(0.0f)); }

    // 11. Lifecycle. begin derives the cached state from the setup FO, finish closes the area
    // (and marks revision bars), refinish runs after layout changed a finished area.
    virtual void begin();
    virtual void finish();
    virtual void refinish();
    // Writes the computed traits renderers need as plain attributes; never overwrites an
    // attribute already there (except flags, sizes and fonts, written each time).
    void finishAttributes() override;
    // Appending while a tree loads rebuilds the child's cached state; text is dropped.
    KvNode* appendChildEx(KvNode* child) override;
    KvNode* appendChildText(const UnicodeString&) override { return nullptr; }
    // Rebuilds the cached state of an area read from a file from its traits.
    virtual void finishTraitsOnLoad();
    // Loading: one attribute of a saved tree becomes a trait (a compound's component, a
    // colour, a text or an expression by what the property takes); what names no property
    // stays a plain text attribute.
    void setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text) override;
    // Saving: a compound trait is written as one attribute per item, "trait.item" (the plain
    // item under the trait's own name).
    void saveAttributes(KvXmlSerializer* serializer) override;
    // Some area waiting for later pages (a page-number citation) lies in this area.
    virtual bool hasPendingContent() const;

    // Continued chains and copies.
    virtual KvPtr<Area> clone(bool deep) const;
    KvPtr<KvNode> cloneNode(bool deep) const override;
    // On the root of a subtree cloned deep: links the copies' chains among themselves.
    void linkClonedContinued() const;
    // The continuation of this area with at and everything after it moved in; null when no
    // split is possible there.
    KvPtr<Area> splitArea(Area* at);
    // Merges the later parts of the chain back into this area.
    virtual void unsplitArea();

    // Geometry.
    KvLength getBPDim() const { return getBPDimRange().getLength(); }
    KvLength getIPDim() const { return getIPDimRange().getLength(); }
    void setBPDim(KvLength l) noexcept { m_bpDimRange = DRLengthRange(l); }
    void setIPDim(KvLength l) noexcept { m_ipDimRange = DRLengthRange(l); }
    KvLength getWidth() const { return isVerticalText() ? getBPDim() : getIPDim(); }
    // The range of the physical width: inline-progression in horizontal writing,
    // block-progression in vertical writing.
    DRLengthRange getWidthRange() const { return isVerticalText() ? getBPDimRange() : getIPDimRange(); }
    void setWidthRange(const DRLengthRange& r) noexcept { (isVerticalText() ? m_bpDimRange : m_ipDimRange) = r; }
    KvLength getHeight() const { return isVerticalText() ? getIPDim() : getBPDim(); }
    void setWidth(KvLength l) noexcept;
    void setHeight(KvLength l) noexcept;
    KvLength getAllocBPDim() const;
    KvRectT<KvLength> getContentRect() const;
    KvRectT<KvLength> getPaddingRect() const;
    KvRectT<KvLength> getBorderRect() const;
    KvRectT<KvLength> getAllocationRect() const;
    KvLength getBorderWidth(DRSide side) const;
    KvLength getPadding(DRSide side) const;
    KvLength getBorderPlusPadding(DRSide side) const;
    bool isBorderSuppressed(DRSide side) const;
    KvWritingMode getReferenceWritingMode() const;
    bool isBpIpSwapped() const;
    // inside and outside by the parity of the page number; other names unchanged.
    KvName whichSide(KvName side) const;
    // Side-float intrusion (areatree/SideFloatIntrusion.cpp): moves a block below the floats it
    // must clear and stores the start and end adjustments that narrow it.
    void setIntrusionAdjustment(bool ignoreClear);
    // The side a float value stands for on the area's page: inside and outside by parity.
    KvName getResolvedFloatPosition(KvName floatValue) const { return whichSide(floatValue); }
    // The next block position below pos at which the side floats before the area change (0
    // when none); whether a band of the area's height at pos is free of floats on the clear
    // side, with the start and end intrusion of the floats beside it (NaN when none).
    KvLength getNextSideFloatSpacePos(KvLength pos, KvName side) const;
    bool getSideFloatSpaceStartEndPos(KvLength pos, KvName clear, KvLength& startIntrusion, KvLength& endIntrusion) const;
    void setSideFloatClearedFlag(bool on) noexcept { setNodeFlag(kSideFloatCleared, on); }
    void setSideFloatIntrusionFlag(bool on) noexcept { setNodeFlag(kIntrusionFixed, on); }
    KvLength getReferenceBPDim(bool perpendicular, bool includeInline) const;
    KvLength getReferenceIPDim(bool perpendicular, bool includeInline) const;
    KvLength getReferenceWidth(bool perpendicular, bool stored) const;
    KvLength getReferenceHeight(bool perpendicular, bool stored) const;
    bool isPercentageHeight() const;
    KvName getOverflow(bool = false) const;

    // Text, font and language.
    virtual DroFont::DRFont* getFont(bool fromTraits) const;
    UnicodeString getFontFamily() const;
    virtual KvLength getFontSize() const;
    virtual KvLength getTextAltitude() const;
    virtual KvLength getTextDepth() const;
    virtual KvLength getTextWidth() const { return m_ipDimRange.getOptimum(); }
    virtual DRLengthRange calcTextWidthRange(int32_t, int32_t, int32_t*) const { return DRLengthRange(KvLength(0.0f)); }
    virtual bool hasLetterSpacing() const { return false; }
    virtual DRSpace getHalfLeading() const;
    virtual DroCommon::DRLang getLang() const;
    DroCommon::DRLang getExplicitLang() const;
    virtual KvScript getScript() const;
    KvName getScriptBaselineIdentifier() const;
    KvName getDirection() const;
    virtual KvName getUnicodeBidi() const;
    bool isHyphenated() const;
    bool isSuppressedAtLineBreak() const;
    static UnicodeString getHyphenationCharacter(const Area* area);
    KvName getSoftHyphenTreatment(bool inherited) const;
    // The extension line-break trait: loose, normal or strict; any other value is normal.
    KvName getLineBreak() const
    {
        const KvName v = getTrait(FPName(KN_line_break)).getNameValue();
        return (v == KN_loose || v == KN_strict) ? v : KvName(KN_normal);
    }
    // The hyphenate trait: true or false.
    KvName getHyphenate() const { return KvName(getTrait(FPName(KN_hyphenate)).isTrue() ? KN_true : KN_false); }
    UnicodeString getActualText() const;
    UnicodeString getAltText(bool = false, bool = false) const;
    UnicodeString getInnerTextWithoutFootnoteCitation(Area** footnote, bool findOnly) const;
    virtual UnicodeString getReplacedText() const { return getText(); }

    // Baselines, measured from the before edge of the allocation rectangle.
    KvLength getBaselineBefore() const { return KvLength(getAllocBPDim() - getBaselineAfter()); }
    KvLength getBaselineIdentifierOffset(KvName id) const;

    // Colours, setup FO and identity.
    struct TextColorInfo {
        int32_t start = 0;
        int32_t length = 0;
        KvColor color = KvColor::getTransparent();
        KvColor backgroundColor = KvColor::getTransparent();
    };
    KvColor getColor() const;
    KvColor getBackgroundColor() const;
    KvColor getResultantBackgroundColor() const;
    virtual TextColorInfo getTextColorInfo(uint32_t) const { return TextColorInfo(); }
    FObject* getSetupBy() const;
    KvName getSetupByName() const;
    FObject* getBackgroundSetupBy() const;
    KvName getBackgroundSetupName() const;
    bool isBaseUriSpecified() const;
    // The colour profiles of the document, kept by the area root.
    KvValue getColorProfile(KvName name) const;
    int32_t getColorProfileNames(KvName* names) const;
    virtual KvName getResolvedTextAlign() const;
    KvName getFOLocalName() const;

    // Output volumes. The information is the area root's (any area forwards to it): with an
    // empty name the whole compound, else the named entry; null when there is none. Breaks
    // and file names are the page viewport's, asked of it through the parent areas.
    void setOutputVolumeInfo(KvName entry, const KvValue& value);
    KvValue getOutputVolumeInfo(KvName entry) const;
    virtual bool getOutputVolumeBreak() const;
    virtual UnicodeString getOutputVolumeFilename() const;

    // Bookmarks and document information, kept as traits of the area root (any area
    // forwards to it). An entry is added after the last entry of its level (1 = top) under
    // the last entry of each higher level; one that skips a missing level is dropped.
    void setBookmarkTree(int32_t level, const UnicodeString& title, const UnicodeString& internalDestination,
                         const UnicodeString& externalDestination, KvName actionType, KvName startingState,
                         KvName fontStyle, int32_t fontWeight, KvColor color, const UnicodeString& baseUri);
    // Copies a chain of entries (each with its next entries and, one level down, its
    // children) into this document's tree, as a host carries bookmarks over from another tree.
    void setBookmarkTree(int32_t level, const KvValue& firstEntry);
    // The first top-level entry; null when there are no bookmarks.
    KvValue getBookmarkTree() const;
    // An item of an entry; a text item (not child or next) loses the escapes of a saved tree.
    static KvValue getBookmarkNamedItem(const KvValue& entry, KvName item);
    // On this area's document-info trait: a value sets the entry, an empty one (null or an
    // empty text) removes it and keeps the others in their order.
    void setDocumentInfo(KvName entry, const KvValue& value);
    // The entry of this area or of the nearest ancestor that has one; null when none has.
    KvValue getDocumentInfo(KvName entry) const;

    // Revision bars.
    struct RevisionBarInfo {
        KvName style;
        KvLength width{0.0f};
        KvColor color;
        KvName placement;
        KvLength offset{0.0f};
        KvName className;
        UnicodeString classString;
        uint64_t key = 0;

        explicit RevisionBarInfo(const Area* area);
        explicit RevisionBarInfo(const KvValue& changeBar);
        bool operator<(const RevisionBarInfo& o) const noexcept;
    };
    void findRevisionBar(std::set<RevisionBarInfo>& bars) const;
    static bool isRevisionBarAvailable(KvName style, KvLength width) noexcept;
    bool hasRevisionBar() const noexcept { return hasNodeFlag(kRevisionBar); }
    void setRevisionBarFlag(bool on) noexcept { setNodeFlag(kRevisionBar, on); }

    // 12. Line numbers: line-number text areas and the flow areas whose chains hold them.
    virtual void remakeLineNumberArea(bool /*renumber*/) {}
    virtual int32_t getLineNumber() const { return 0; }
    virtual void clearLineNumber(int32_t /*n*/) {}
    virtual Area* getNextNumberArea() const { return nullptr; }
    virtual void setNextNumberArea(Area* /*next*/) {}

    // 13. Selection (for viewers).
    virtual void selectArea(bool selected) { m_selected = selected; }
    bool isSelected() const noexcept { return m_selected; }

    // Trait parts: the part itself when its state bit is set, else null.
    DRBackground* getBackground() { return hasNodeFlag(kBackground) ? static_cast<DRBackground*>(this) : nullptr; }
    DRLink* getLink() { return hasNodeFlag(kLink) ? static_cast<DRLink*>(this) : nullptr; }
    bool isLink() const noexcept { return hasNodeFlag(kLink); }
    DROutlineItem* getOutlineItem() { return hasNodeFlag(kBookmark) ? static_cast<DROutlineItem*>(this) : nullptr; }
    // Only the first area of a chain carries the annotation.
    DRAnnotation* getAnnotation()
    {
        return (hasNodeFlag(kAnnotation) && isFirst()) ? static_cast<DRAnnotation*>(this) : nullptr;
    }
    // The background shows one page of a multi-page image per page.
    bool isBackgroundRepeatPaginate(int32_t layer = 0) const;
    // No area varies how its borders connect.
    KvName getBorderConnectionForm() const;

    // Flag words.
    bool getFlag2(uint32_t mask) const noexcept { return (m_flag2 & mask) != 0; }
    void setFlag2(uint32_t mask, bool on) noexcept { m_flag2 = on ? (m_flag2 | mask) : (m_flag2 & ~mask); }
    bool getFlag3(uint32_t mask) const noexcept { return (m_flag3 & mask) != 0; }
    void setFlag3(uint32_t mask, bool on) noexcept { m_flag3 = on ? (m_flag3 | mask) : (m_flag3 & ~mask); }
    uint32_t getFlag2Word() const noexcept { return m_flag2; }
    uint32_t getFlag3Word() const noexcept { return m_flag3; }

    bool isFirst() const noexcept { return !hasNodeFlag(kNotFirst); }
    bool isLast() const noexcept { return !hasNodeFlag(kNotLast); }
    // true clears the in-progress bit, false sets it.
    void setFinished(bool finished) noexcept { setNodeFlag(kInProgress, !finished); }
    bool isOverflowed() const noexcept { return hasNodeFlag(kOverflowed); }
    void setOverflowed(bool on) noexcept { setNodeFlag(kOverflowed, on); }
    void setAreaId() {}

    // Dimension ranges as stored; NaN lengths are auto. The virtual getters may answer
    // something else for an auto dimension.
    void setBPDimRange(const DRLengthRange& r) noexcept { m_bpDimRange = r; }
    void setIPDimRange(const DRLengthRange& r) noexcept { m_ipDimRange = r; }
    const DRLengthRange& storedBPDimRange() const noexcept { return m_bpDimRange; }
    const DRLengthRange& storedIPDimRange() const noexcept { return m_ipDimRange; }

    // Writing mode (3-bit code in the state bits).
    KvWritingMode getWritingMode() const noexcept
    {
        return KvWritingMode((getNodeFlags() & kWritingModeMask) >> kWritingModeShift);
    }
    void setWritingMode(KvWritingMode wm) noexcept;
    bool isVerticalText() const noexcept { return getWritingMode().isVerticalText(); }

    // Continued chain and clone links (not counted). Setting a link keeps the not-first or
    // not-last bit in step and leaves the other area alone.
    Area* getPreviousContinued() const noexcept { return m_previousContinued; }
    Area* getNextContinued() const noexcept { return m_nextContinued; }
    void setPreviousContinued(Area* area) noexcept
    {
        m_previousContinued = area;
        setNodeFlag(kNotFirst, area != nullptr);
    }
    void setNextContinued(Area* area) noexcept
    {
        m_nextContinued = area;
        setNodeFlag(kNotLast, area != nullptr);
    }
    // The first and the last area of the chain (this area when it is first or last).
    Area* getFirstContinued() const noexcept;
    Area* getLastContinued() const noexcept;
    Area* getClonedArea() const noexcept { return m_clonedArea; }

    // The generating FO (no reference taken); null for an area without FO.
    FObject* getGeneratedBy() const noexcept { return m_generatedBy.get(); }
    KvNode* getGeneratedByNode() const noexcept;

    // Navigation; "area" is a node whose isArea answers true.
    static Area* asAreaNode(KvNode* node) noexcept;
    Area* getParentArea() const;
    Area* getFirstChildArea() const;
    Area* getLastChildArea() const;
    Area* getNextSiblingArea() const;
    Area* getPreviousSiblingArea() const;
    Area* getFirstChildNormalArea() const;
    Area* getLastChildNormalArea() const;
    Area* getNextSiblingNormalArea() const;
    Area* getPreviousSiblingNormalArea() const;
    Area* getContainingBlockArea() const;
    Area* getContainingLineArea() const;
    // Kept once asked: most questions are answered inline.
    Area* getContainingReferenceArea() const
    {
        if (Area* known = m_containingReference.load(std::memory_order_relaxed))
            return known;
        return findContainingReferenceArea();
    }
    // The page viewport area that holds the area (or is it); null when it is on no page.
    Area* getContainingPage() const;
    bool isChildOfViewportArea() const;
    bool isDescendantOfLinkArea() const;
    bool isLinkDestination() const;

    // The document and the job around the area.
    AreaTree* getAreaTree() const;
    Area* getAreaRoot() const;
    Formatter* getFormatter() const;
    DRSettings* getSettings() const;
    // The formatting context of the generating FO, else of the area root's FO; null for a
    // tree read from a file.
    FContext* getFContext() const;
    // The FO tree of the generating FO, else of the area root's FO.
    FOTree* getFOTree() const;

    // Traits. getTrait: the attribute, then (for a loaded tree) the built-in font defaults,
    // then what the area computes from its state, then the FO's computed property. Never
    // fails; a missing trait is the null value.
    KvValue getTrait(FPName name) const;
    // The value a trait takes from the FOs around the area.
    KvValue getFOTrait(FPName name) const;
    // The generating FO's value for the area; an area without FO (loaded, or made by layout)
    // answers its trait.
    KvValue getPropertyOrTrait(FPName name) const;
    // Stores the attribute and keeps the state bits and class fields that mirror it in step.
    void setTrait(FPName name, const KvValue& value);
    // The attribute that holds a trait: extension traits in the extension namespace, every
    // other trait without namespace. These are plain writes (no state bits follow).
    const KvValue* findTraitAttribute(FPName name) const noexcept;
    void setTraitAttribute(FPName name, const KvValue& value);
    void removeTraitAttribute(FPName name);
    // setTrait of a string unless it is empty, of a length unless it is NaN.
    void setTrait2(FPName name, const UnicodeString& text);
    void setTrait2(FPName name, KvLength length);
    // The integer value of the z-index trait.
    int32_t getZIndex() const;
    KvName getID() const;
    void setID(KvName id);
    UnicodeString getAnnotationContents(bool) const;
    UnicodeString getDestinationType() const;
    bool isErrorIfOverflow() const;
    // Hidden unless the visibility trait is visible; computed once, then cached.
    KvName getVisibility() const;
    void setColorTrait(const KvColor& color);
    // Writes the resolved colour on the area itself (a plain attribute write).
    void setColorAttribute();

    // Colours: a colour value when the whole text is one colour, else the text as a string.
    // Separation colours without an alternate or CMYK values take them from the PANTONE
    // tables.
    KvValue parseColor(const UnicodeString& text) const;
    static KvValue parseColor(const UnicodeString& text, DRSettings* settings, bool integerAsRgb);
    static KvValue parseColor(KvTokenizer& tokenizer, DRSettings* settings, bool integerAsRgb);

    // Compound text as written for bookmark and document-information items: "{key:value;...}"
    // with values that may nest braces and escape characters with a backslash. Values stay
    // as written, escapes included.
    static KvValue parseCompoundText(const UnicodeString& text);
    // Sets an item of a compound; a string (other than the child and next links of a
    // bookmark entry) is stored with "\", ";", "{" and "}" escaped.
    static void setEscapedNamedItem(KvValue& compound, KvName item, const KvValue& value);
    // The text with "\", ";", "{" and "}" escaped, as compound items store strings.
    static UnicodeString escapeItemText(UnicodeString text);
    // A percentage or a deferred sum, or unparsed text with a token that is one.
    static bool valueHasPercentage(const KvValue& value);

    // The reference-orientation rule: rounded to the nearest quarter turn, halves away from
    // zero, then into 0, 90, 180, 270.
    static int32_t normalizeOrientation(int64_t degrees) noexcept;

    // Page geometry and transforms, in points with y growing downwards. The page viewport
    // area stands for the page: walks stop below it, or where no reference area is found
    // above (a detached subtree answers what was reached).
    // The image of the area's left-top corner on the page and the area's signed extents
    // along the page's axes (x, y, w, h in the four slots), through rotated and vertical
    // reference areas.
    KvRectT<KvLength> getPageRect() const;
    // Sums of the positions over the area and the reference areas above it; rotations are
    // not applied. The side is made absolute with the area's own writing mode.
    KvPointT<KvLength> getPagePosition() const;
    KvLength getPagePosition(DRSide side) const;
    KvLength getFixedPosition(DRSide side) const;
    // The page viewport reached through reference areas; null when the walk breaks off.
    const Area* getFixedReferenceArea() const;
    KvPointT<KvLength> getAlignmentPoint() const;
    // The matrix of the area's own transform attribute about its transform-origin (the centre
    // of the content rectangle by default); the identity for anything that does not parse.
    // A compound transform holds the matrix directly in its items a, b, c, d (numbers) and
    // e, f (lengths).
    KvTransMatrix getTransform() const;
    // Page-level print settings: the extension bleed and crop-offset of an absolute side (0
    // when absent or auto), and the larger of the two.
    KvLength getBleed(KvName side) const;
    KvLength getCropOffset(KvName side) const;
    KvLength getPaperOffset(KvName side) const;
    KvValue getPrinterMarks() const;
    // The invalid colour when the trait holds no colour; auto lengths give the options.
    KvColor getPrinterMarksLineColor() const;
    KvLength getPrinterMarksLineLength() const;
    KvLength getPrinterMarksLineWidth() const;
    KvLength getPrinterMarksZeroMargin() const;
    KvLength getPrinterMarksSpineWidth() const { return KvLength(0.0f); }

protected:
    // A translation amount: a length as it is, a percentage of base, a plain number or a
    // pixel value in pixels of the settings; 0 for anything else.
    KvLength getTranslationValue(const KvValue& value, KvLength base) const;

    ~Area() override;
    void detachedFromParent() noexcept override;

    void setClonedArea(Area* area) noexcept { m_clonedArea = area; }

    // The trait defaults of an area without FO: of a loaded tree's areas (with font-stretch)
    // and of getFOTrait without FO (without it).
    KvValue getDefaultTrait(FPName name, bool withFontStretch) const;

private:
    Area* findContainingReferenceArea() const;
    bool computeAreaOnlyTrait(FPName name, KvValue& out) const;
    bool computePropertyTrait(FPName name, KvValue& out) const;

    uint32_t m_flag2 = 0;
    uint32_t m_flag3 = 0;
    // Kept beside the flag words, where it fills padding.
    bool m_selected = false;
    KvPtr<FObject> m_generatedBy;
    Area* m_previousContinued = nullptr;
    Area* m_nextContinued = nullptr;
    Area* m_clonedArea = nullptr;
    DRLengthRange m_bpDimRange;
    DRLengthRange m_ipDimRange;
    // The nearest reference area above, once asked: layout asks it at every step of a walk,
    // and a climb costs the nesting depth. Set only on a path that ends at a reference area or
    // at an area that has it set, so an area without it has no descendant with it below an
    // area that is no reference area; cleared where an area leaves its parent. Atomic because
    // a host reading finished areas may fill it while formatting fills others.
    mutable std::atomic<Area*> m_containingReference{nullptr};
};

// Every walk over areas takes these steps: they are inline.
inline Area* Area::asAreaNode(KvNode* node) noexcept
{
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

inline Area* Area::getParentArea() const
{
    return asAreaNode(getParentNode());
}

inline Area* Area::getFirstChildArea() const
{
    return asAreaNode(getFirstChild());
}

inline Area* Area::getLastChildArea() const
{
    return asAreaNode(getLastChild());
}

inline Area* Area::getNextSiblingArea() const
{
    return asAreaNode(getNextSibling());
}

inline Area* Area::getPreviousSiblingArea() const
{
    return asAreaNode(getPreviousSibling());
}

} // namespace DroEngine
