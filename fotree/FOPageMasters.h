// Pagination FO classes: the layout master set with its page masters and references, page
// sequences with their wrappers, titles and folio prefixes and suffixes.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "fotree/FObject.h"

namespace DroEngine {

class Area;
class FlowFO;
class PageGeometry;
class RegionFO;
class RegionViewportArea;

class FOLayoutMasterSet : public FObject {
    FO_DECLARE_CLASS(FOLayoutMasterSet, FObject, 0x0484DA40u, KN_layout_master_set)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    // Registers the masters by master-name; a later master of a name already taken is
    // reported and the first keeps it.
    void startFormatting() override;

    FObject* findMaster(KvName name) const;
    // The first fo:flow-map child of that flow-map-name; null for the empty name.
    FObject* findFlowMap(KvName name) const;

private:
    std::unordered_map<KvName, FObject*> m_masterNameMap = std::unordered_map<KvName, FObject*>(8);
};

class PageMasterFO : public FObject {
    FO_DECLARE_BASE(PageMasterFO, FObject, 0x2CCB5265u)
};

class PageMasterRegionFO : public PageMasterFO {
    FO_DECLARE_BASE(PageMasterRegionFO, PageMasterFO, 0x42ABE1F6u)
    bool generatesReferenceArea() const override { return true; }
};

class FOSimplePageMaster : public PageMasterRegionFO {
    FO_DECLARE_CLASS(FOSimplePageMaster, PageMasterRegionFO, 0x228A54F6u, KN_simple_page_master)
    // Any number of region bodies, each other region at most once, in any order.
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()

    // The first region child whose region-name is the name.
    FObject* findRegion(KvName name) const;
};

class FOPageSequenceMaster : public PageMasterFO {
    FO_DECLARE_CLASS(FOPageSequenceMaster, PageMasterFO, 0xC3CCEBC0u, KN_page_sequence_master)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOSinglePageMasterReference : public PageMasterFO {
    FO_DECLARE_CLASS(FOSinglePageMasterReference, PageMasterFO, 0xD7843536u, KN_single_page_master_reference)
    FO_DECLARE_PROPERTIES()
};

class FORepeatablePageMasterReference : public PageMasterFO {
    FO_DECLARE_CLASS(FORepeatablePageMasterReference, PageMasterFO, 0x558CF322u,
                     KN_repeatable_page_master_reference)
    FO_DECLARE_PROPERTIES()
};

class FORepeatablePageMasterAlternatives : public PageMasterFO {
    FO_DECLARE_CLASS(FORepeatablePageMasterAlternatives, PageMasterFO, 0x9DF8148Eu,
                     KN_repeatable_page_master_alternatives)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOConditionalPageMasterReference : public PageMasterFO {
    FO_DECLARE_CLASS(FOConditionalPageMasterReference, PageMasterFO, 0xC5DC83A8u,
                     KN_conditional_page_master_reference)
    FO_DECLARE_PROPERTIES()
};

// What force-page-count asks of the end of a page sequence: the counted value (kind 1 the
// pages of the sequence, 2 the last page number, 3 the pages of the document) must be
// congruent to remainder modulo modulus. Kind 0 asks nothing.
struct ForcePageCountRule {
    int32_t kind = 0;
    int32_t modulus = 1;
    int32_t remainder = 0;
    friend bool operator==(const ForcePageCountRule&, const ForcePageCountRule&) = default;
};

class FOPageSequence : public FObject {
    FO_DECLARE_CLASS(FOPageSequence, FObject, 0x888EC606u, KN_page_sequence)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()

public:
    ~FOPageSequence() override;

    // Binds the sequence to its master and flow map, sets up the page counters, enters the
    // children before the first flow and makes the first page.
    void startFormatting() override;
    // The last overflow pass, the last page finished and marked as the sequence's last.
    void endFormatting() override;
    void abortFormatting() override;

    // Properties whose values come from the region of the page master once pages are made
    // (from-page-master-region), in the order they were asked for.
    void addDefaultFromPageMasterRegion(KvName name);
    bool isDefaultFromPageMasterRegion(KvName name) const noexcept;

    // The fo:folio-prefix (fo:folio-suffix) child before the flows, or null.
    FObject* getFolioPrefix() const;
    FObject* getFolioSuffix() const;
    // The page sequence after this one in document order, through page-sequence wrappers.
    FOPageSequence* getNextPageSequence() const;

    // ---- Master selection ----------------------------------------------------------------
    // The master of the next page (normally a simple-page-master) or null; records the choice
    // in the formatting context and in the flags below.
    FObject* selectPageMaster(bool isBlank, bool isLast);
    // Whether some region a master can give (through its references) is named name.
    bool masterHasRegion(KvName name, FObject* master) const;
    static bool subtreeHasRegionName(KvName name, KvNode* node);
    FObject* getMaster() const noexcept { return m_master.get(); }
    bool isLastDependent() const noexcept { return m_lastDependent; }
    void setLastDependent(bool on) noexcept { m_lastDependent = on; }
    bool isChosenForLast() const noexcept { return m_chosenForLast; }
    void setChosenForLast(bool on) noexcept { m_chosenForLast = on; }
    bool isLastSettled() const noexcept { return m_lastSettled; }
    void setLastSettled(bool on) noexcept { m_lastSettled = on; }
    bool areSpecifiersExhausted() const noexcept { return m_specifiersExhausted; }
    bool isBlankSelected() const noexcept { return m_blankSelected; }

    // ---- force-page-count -------------------------------------------------------------------
    // May report an invalid extension form (and then asks nothing).
    ForcePageCountRule getForcePageCountRule();
    // Pages still missing at the end of the sequence for the rule; adjustment is added to
    // the counted value first (-1: the page being made is not counted yet).
    static int32_t countMissingPages(const ForcePageCountRule& rule, const FContext* context, int32_t adjustment);

    // ---- Pages --------------------------------------------------------------------------
    // Closes the open page and makes the next one; breakArea (a column or span continuation)
    // goes onto it. Continuing a flow into the next region of the same page, or a page request
    // of a secondary flow, makes no page.
    void createPage(Area* breakArea, bool isBlank, bool isLast);
    // Fixed viewports of the closed page whose FOs start at or after the first FO on the new
    // page move there.
    void moveFixedViewports(Area* oldPage, Area* breakArea, int32_t pageNumber);
    // Finishes the open page: every region once (static content and secondary flows formatted
    // into theirs), the flow-content flags, then the page itself.
    void finishPages();
    // A page a table row was cut on while it was still open: its later cells go to it, so
    // finishing it leaves it open until they are done (as a row's finished page is held).
    // False when another page is held already.
    bool holdOpenPage(Area* page);
    // Lets go of it; true when it was finished meanwhile (the caller marks it finished then).
    bool releaseOpenPage(const Area* page);
    // Formats a secondary flow into its region of the current page, in a walk of its own that
    // is saved in the flow when the flow asks for another page.
    void formatFlowOnPage(FlowFO* flow);
    // Formats a subtree (static content, a separator) completely in a nested walk.
    void formatStaticContent(FObject* root);
    // Moves footnote areas up under the text where their alignment option asks for it.
    void raiseFootnoteAreas(Area* regionReference);
    // Gives the last page the master chosen for a last page, rebuilding it when its body
    // content can move over; false (and the area tree unchanged) when it cannot.
    bool reselectLastPageMaster();
    // Moves overflowing content on to further columns and new pages; final when the flow's
    // content is complete, balance to balance the current span's columns, closing when no more
    // content comes to the column; fo is the FO about to start, or null. True when the flow
    // now runs through more than one column fragment.
    bool splitOverflow(bool final, bool balance, bool closing, FObject* fo);
    bool fitFloatsAndFootnotes(Area* flow, Area* breakArea, bool anchorsOnly, bool honourKeeps, bool finalFit);
    // Whether a before-float or footnote reference area of the flow area's region or column
    // is continued beside itself, waiting for the next column or page.
    bool hasContinuedNoteArea(const Area* flowArea) const;
    // Carries those continuations on to the column of to (a next column made when to is
    // null) and to to's region; true when anything moved.
    bool moveContinuedNoteAreas(Area* from, Area* to);
    // After the flow's fragments took their columns: column notes carried with their citations.
    void settleColumnNotesOfFragments(Area* flow);
    // Folds the continued footnote reference areas of the flow area's column back into its
    // first one; footnotes without citation are dropped.
    void mergeFootnoteReferenceAreas(Area* flowArea);
    void finishSideNoteAreas(Area* page);
    // The before-float reference area of the region that holds the area, made open and
    // current with the before-float separator as its first child; null when there is no region.
    Area* formatBeforeFloatSeparator(Area* area);
    // The separator's static content laid out into a new before-float area of parent.
    void makeBeforeFloatSeparatorArea(FObject* staticContent, Area* parent);
    // The footnote reference area of the column (placement column) or of the region that
    // holds the area, made open and current with the footnote separator as its first child;
    // null when there is no such place.
    Area* formatFootnoteSeparator(Area* area, KvName placement);
    // The separator's static content laid out into a new footnote area of parent.
    void makeFootnoteSeparatorArea(FObject* staticContent, Area* parent);
    // A separator's static content laid out into a new area of the kind in parent.
    void makeSeparatorArea(FObject* staticContent, Area* parent, KvName kind);
    // Sizes the before-float and footnote reference areas to their content and places the
    // main area (and each column's flow area) between them.
    void fitMainAreaToNotes(Area* area);

    // ---- Region steps of overflow splitting -----------------------------------------------
    // Switches between a span row and a row of columns when the block FO about to start
    // spans otherwise than the row being filled.
    void checkSpanChange(FObject* fo);
    // Ends the row being filled at its tallest column and opens a span row (spanAll) or a
    // row of columns, on a new page when a page break stands at the boundary; ownArea: the
    // current area is fo's own, so no breaks are looked up.
    void switchSpan(bool spanAll, bool ownArea, FObject* fo);
    // The area at which content kept across a span change must move on with the column, or
    // null.
    Area* splitSpanForColumnKeep(Area* column);
    // The ids of the areas that end the container's flow move to newArea.
    void transferTrailingIds(Area* newArea, Area* container);
    // On the sequence's first page: another fo:flow still has no region on the page.
    bool hasUnplacedFlow();
    // Takes 10pt from the main area's height (never down to 10pt or less, and kept across
    // refits to the notes) and lays a row holding content out again in it.
    void shrinkMainReferenceArea(Area* rowArea);

    // ---- Flows and regions ------------------------------------------------------------------
    // The fo:flow or fo:static-content child of that flow-name; a side region's default name
    // never finds an fo:flow other than the first.
    FObject* findFlowByName(KvName name) const;
    // The flow that fills the region on a page, through the flow map when there is one.
    FlowFO* findFlowForRegion(RegionFO* region);
    // The region of that region-name inside a master, following master references.
    FObject* findRegionByName(KvName name, FObject* root) const;

    int32_t getFirstPageNumber() const noexcept { return m_firstPageNumber; }
    int32_t getFirstPageIndex() const noexcept { return m_firstPageIndex; }
    FlowFO* getCurrentFlow() const noexcept { return m_currentFlow; }
    void setCurrentFlow(FlowFO* flow) noexcept { m_currentFlow = flow; }
    FlowFO* getPendingFlow() const noexcept { return m_pendingFlow; }
    void setPendingFlow(FlowFO* flow) noexcept { m_pendingFlow = flow; }
    FObject* getFlowMap() const noexcept { return m_flowMap; }
    int32_t getBackgroundPageCount() const noexcept { return m_backgroundPageCount; }
    void setBackgroundPageCount(int32_t n) noexcept { m_backgroundPageCount = n; }
    int32_t getBackgroundPageShown() const noexcept { return m_backgroundPageShown; }
    void setBackgroundPageShown(int32_t n) noexcept { m_backgroundPageShown = n; }

private:
    FlowFO* flowsOfSourceList(FObject* sourceList);
    FObject* findRegionByName(KvName name, FObject* root, int32_t depth) const;
    FObject* findFolio(KvName name) const;
    // Start hook steps.
    bool enterChildrenBeforeFlow(FObject*& flow);
    void checkFlowHasRegion(FObject* flow);
    void reportFlowsNeverPlaced();
    void makePagesUntilFlowPlaced();
    // End hook: a pending secondary flow goes on as the driving flow on new pages (throws).
    void restartPendingFlow(FlowFO* flow);
    // Page finishing steps.
    void finishRegion(RegionViewportArea* viewport, FlowFO* mainFlow, Area* savedArea, bool& examined,
                      bool& hasNormal);
    void finishSecondaryFlow(RegionViewportArea* viewport, FlowFO* flow, Area* ref, bool& examined,
                             bool& hasNormal);
    // Page creation steps.
    enum class PageOutcome;
    // The flow a page registered, with its flow area and region.
    struct PlacedFlow {
        FlowFO* flow = nullptr;
        Area* flowArea = nullptr;
        RegionFO* region = nullptr;
        bool widthChanged = false;
    };
    PageOutcome makePage(Area* breakArea, bool isBlank, bool isLast);
    void makeRegion(RegionFO* region, Area* pageReference, PageGeometry& geometry, Area* cur, Area* breakArea,
                    PlacedFlow& placed);
    void carryOverNoteAreas(FlowFO* flow, Area* cur, Area* breakArea, Area* main, Area*& nf);
    bool continueInNextRegion(FlowFO* flow, Area* breakArea);
    // Overflow splitting steps (pagination/SplitOverflow.cpp).
    struct OverflowPass;
    void dropCurrentPage();
    bool hasOtherBody(Area* page, FObject* region);
    bool lastBodyNeedsRelayout(FObject* master, Area* page, Area* main, int32_t n, bool settled);
    void moveNotesOfDroppedPage(Area* oldRegion);
    // False when the column's page stands already, of the parity asked for.
    bool makeBreakPages(OverflowPass& pass, Area* column, KvName breakType);
    void checkSpan(Area* column, FObject* fo);
    bool placeFragments(OverflowPass& pass);
    void lastPageCheck(OverflowPass& pass, bool isLast);
    void finishOverflow(OverflowPass& pass);
    void reportOverflow(Area* column);
    bool isMissingFlowError(bool isBlank, bool isLast, bool hadCurrentFlowArea, bool hadMaster, Area* breakArea,
                            FObject* previousConditional);
    static UnicodeString masterNameText(FObject* master);
    // Master selection goes back to where it stood before the page at that index of the
    // sequence was made (the page is being removed).
    void rewindMasterSelection(int32_t pageIndex);
    // What the next page's master choice depends on, for pages made neither blank nor last:
    // the same key twice means selection has come round again.
    struct SelectionKey {
        FObject* subSequence = nullptr;
        int32_t repeatCount = -1;
        int32_t parity = 0;
        bool firstPage = false;
        bool operator==(const SelectionKey&) const = default;
    };
    SelectionKey nextSelectionKey() const;
    // Reports that the current flow has no page to go on to and stops its page requests.
    struct WalkPosition {
        KvPtr<Area> area;
        KvPtr<Area> line;
    };
    void strandFlow(Area* breakArea, const WalkPosition& walk, bool report);
    void takeBackBreakArea(Area* breakArea, const WalkPosition& walk);
    void reopenStrandedPage(Area* flow);
    void closeStrandedPage();
    void reformatStaticContent(Area* page);

    // Where master selection stood before a page of the sequence was made, one per page.
    struct SelectionPosition {
        FObject* subSequence = nullptr;
        FObject* conditional = nullptr;
        FObject* pageMaster = nullptr;
        int32_t repeatCount = 0;
    };
    std::vector<SelectionPosition> m_selectionBefore;
    KvPtr<FObject> m_master;
    bool m_lastDependent = false;
    bool m_chosenForLast = false;
    bool m_lastSettled = false;
    bool m_specifiersExhausted = false;
    bool m_blankSelected = false;
    int32_t m_firstPageNumber = 0;
    int32_t m_firstPageIndex = 0;
    FlowFO* m_currentFlow = nullptr;
    FlowFO* m_pendingFlow = nullptr;
    // A flow that no page the masters can still give has a region for: it asks for no more pages.
    FlowFO* m_strandedFlow = nullptr;
    // The page the stranded flow stays on, open again for its content, and the flow's area
    // there. Not counted (areas hold the FOs that made them); looked for among the live pages
    // before use.
    Area* m_strandedPage = nullptr;
    Area* m_strandedFlowArea = nullptr;
    KvPtr<KvRCObject> m_openPageHeld;
    bool m_openPageFinished = false;
    FObject* m_flowMap = nullptr;
    std::vector<KvName> m_fromPageMasterRegion;
    int32_t m_backgroundPageCount = 0;
    int32_t m_backgroundPageShown = 0;
};

class FOPageSequenceWrapper : public FObject {
    FO_DECLARE_CLASS(FOPageSequenceWrapper, FObject, 0x23F2068Au, KN_page_sequence_wrapper)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOTitle : public FObject {
    FO_DECLARE_CLASS(FOTitle, FObject, 0x4D3811A4u, KN_title)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
    // Its text, trimmed, becomes the page sequence's title.
    void startFormatting() override;
};

class FOFolioPrefix : public FObject {
    FO_DECLARE_CLASS(FOFolioPrefix, FObject, 0xE1EC8AAEu, KN_folio_prefix)
    bool isFolioPrefixOrSuffix() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

class FOFolioSuffix : public FObject {
    FO_DECLARE_CLASS(FOFolioSuffix, FObject, 0xAC94C732u, KN_folio_suffix)
    bool isFolioPrefixOrSuffix() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    bool canHaveText() const override { return true; }
};

} // namespace DroEngine
