// The formatting context: the walk over the FO tree and the place in the area tree it fills.
// Each formatNext visits one FO, on entering or on leaving it, and calls its formatting hooks;
// the hooks open and close areas through the context, so that it always knows the innermost
// open area, the open line, the last text area and the page being filled.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "common/KvLock.h"
#include "common/KvName.h"
#include "common/KvNameEnum.h"
#include "common/KvObject.h"
#include "common/KvTreeIterator.h"
#include "common/KvValue.h"

namespace DroFont {
class DRFont;
} // namespace DroFont

namespace DroText {
class DRTextSplitter;
class DRBidiManager;
} // namespace DroText

namespace DroEngine {

class Area;
class FObject;
class FOPageSequence;
class LineArea;
class TextArea;
class FOPageSequence;
class Formatter;
class FContextSaver;

// Which visit of an FO the walk makes: before its content (start hooks) or after it (end hooks).
enum class FOVisit : uint8_t { kEntering, kLeaving };

// How the open line is broken; the further modes come with line layout.
enum class LineBreakMode : int32_t { kNormal = 0 };

// The one lock of every context's pending-area list (a host thread may ask a page about its
// pending content while formatting runs).
const KvLock& getPendingAreaLock();

class FContext : public KvRCObject {
    KV_DECLARE_TYPE(FContext, KvRCObject, 0x7832411du)

public:
    FContext();
    FContext(const FContext&) = delete;
    FContext& operator=(const FContext&) = delete;

    // ---- The walk -----------------------------------------------------------------------
    // First set-up of a run: fresh text splitter and bidi state, no open areas, the walk
    // positioned before root.
    void startFormatting(FObject* root);
    // One step: the FO visited, an FO a hook threw, or null when the walk has ended or reached
    // stop (whose hooks this step does not run).
    FObject* formatNext(FObject* stop);
    // Move to the next or previous FO without running hooks; null at either end.
    FObject* nextFO();
    FObject* previousFO();
    FObject* getCurrentFO() const;
    bool isLeaving() const noexcept { return m_walk.isLeaving(); }
    FOVisit getVisit() const noexcept { return m_walk.isLeaving() ? FOVisit::kLeaving : FOVisit::kEntering; }
    bool hasWalkEnded() const noexcept { return !m_walk.getCurrentNode() && m_walk.isLeaving(); }
    KvNode* getWalkNode() const noexcept { return m_walk.getCurrentNode(); }
    KvNode* getWalkRoot() const noexcept { return m_walk.getRoot(); }
    // Stands on the visit without moving; the next step continues after it.
    FObject* setCurrentFO(FObject* fo, FOVisit visit);
    // The next formatNext makes exactly this visit: (fo, leaving) skips fo's subtree and runs
    // only its end hooks; (null, leaving) ends the walk.
    FObject* setNextFO(FObject* fo, FOVisit visit);
    // The abort hook of every open FO from the current one outwards, up to and including
    // upTo (every open FO when null).
    void abortOpenFOs(FObject* upTo);

    // ---- Copies ---------------------------------------------------------------------------
    // The walk, the open areas and the page-sequence position.
    void copyPosition(const FContext* from);
    // Everything: the position, the shared services and maps, the document state, the
    // pending list and the footnote numbering.
    void copyFrom(const FContext* from);
    KvPtr<FContext> clone() const;
    KvPtr<FContext> clonePosition() const;

    // ---- Areas ------------------------------------------------------------------------------
    Area* getCurrentArea() const noexcept { return m_currentArea.get(); }
    void setCurrentArea(Area* area);
    Area* getCurrentLineArea() const noexcept { return m_currentLineArea.get(); }
    // Each keeps the area only when it is of the field's class, else null.
    void setCurrentLineArea(Area* area);
    Area* getCurrentPage() const noexcept { return m_currentPage.get(); }
    void setCurrentPage(Area* area);
    Area* getLastTextArea() const noexcept { return m_lastTextArea.get(); }
    void setLastTextArea(Area* area);

    // Makes the area current and begins it; returns it.
    Area* beginArea(Area* area);
    // Finishes the current area and makes its parent current; on the area root (the end of
    // the document) the root stays current.
    void endArea();
    // Opens a new line for inline content of fo (or of the block around the walk).
    Area* makeLineArea(FObject* fo);
    // Breaks the open line while it is too wide; true when a break was made. Unless forced,
    // only when the current area is the line or trails in it.
    bool breakCurrentLine(bool force = false, LineBreakMode mode = LineBreakMode::kNormal);
    // The step after each break of a line: moves on to the continuation, and lets overflow
    // move to the next page unless the line is in a table cell or only fulfils the widows.
    // False when the new line moved away.
    bool acceptBrokenLine(LineArea* newLine, int32_t widows);
    // Closes the open line (breaking it as often as it must) and the areas inside it.
    void endLine(bool force = true);
    // The text area that stands for an inline viewport or graphic in text spacing: U+FFFC,
    // never in the tree, kept by the viewport.
    KvPtr<TextArea> createAnchorTextArea(Area* area);
    // Moves overflowing content to a new page where that is allowed; true when it split.
    bool trySplitOverflow(bool force, FObject* fo);
    // Whether area is the open table area of a fixed-layout table that the flow cuts between its
    // body rows while they are laid out.
    static bool isTableCutWhileLaidOut(const Area* area);
    // The cut of such a table after a body row; true when it split or moved.
    bool cutTableAtRowEnd(FOPageSequence* sequence);
    // The viewport of such a table when area lies in the last cell of its last, open body row
    // (only blocks between) and the row is cut there: fo (starting) asks for a break, or the
    // row cannot move on whole.
    static const Area* tableCutInsideRow(const Area* area, FObject* fo);
    // A cell laid out after its row was cut, into the row's first part, that asks for a break
    // before fo goes on from there in the row's next part; true when it did.
    bool breakCellAfterCut(FObject* fo);
    bool splitPageIfOverflow(bool force, FObject* fo);
    // A change of column span at a block.
    void checkSpanChange(FObject* blockFO);
    // Lays the content of a flow reference area that moved or changed size out again: from the
    // first area on it that starts content (not continuing content from before), everything
    // is removed, the path down to it is begun again and the walk is set to enter its FO
    // (a text node split at the continued text), which is thrown for the running walk step
    // unless a page sequence walks another flow. Nothing inside markers, folio prefixes and
    // suffixes or index citation lists.
    void openContinuedAreas(Area* flowArea);
    // Turns text into text areas at the current position (fo null: the walk's FO): one area
    // per run of script, language and font, linked as one continued chain; a citation's
    // placeholder gives one area. Text outside any flow reference area makes nothing. The
    // number made.
    int32_t makeTextAreas(const UnicodeString& text, FObject* fo);
    // The text with fo's white-space handling applied, made into text areas of the walk's FO.
    int32_t makeTextAreasForFO(FObject* fo, const UnicodeString& text);
    // Reports a character the font lacks (kind 0) or took from a fallback font (kind 1), once
    // per font and character unless every occurrence is to be reported.
    void reportFontIssue(FObject* fo, const DroFont::DRFont* font, UChar32 ch, int32_t kind);

    // A new area of the kind for fo, appended to parent when one is given, with the ids of fo
    // and its ancestors registered (not for the area root).
    static KvPtr<Area> createAreaFor(FObject* fo, KvName kind, Area* parent);

    static Area* getFlowReferenceArea(Area* area);
    Area* getCurrentNormalFlowReferenceArea() const;
    Area* getCurrentReferenceArea() const;
    Area* getCurrentRegionBodyReferenceArea() const;

    // ---- Page sequences ----------------------------------------------------------------------
    // Entering a page sequence: its line-breaking character sets, its first page number, its
    // footnote numbering and the document's line-numbering record.
    void startPageSequence(FOPageSequence* ps);
    // The first page number for an initial-page-number value: the number itself, or counted
    // on from the previous sequence's last page (auto, auto-odd, auto-even).
    static int32_t initialPageNumber(const KvValue& initial, int32_t lastPageNumber);

    // ---- Id maps -----------------------------------------------------------------------------
    // id -> first area, id -> last area; shared by copies and by both passes.
    KvNamedValueMap* getIdMap() const noexcept { return m_idMap.get(); }
    KvNamedValueMap* getLastIdMap() const noexcept { return m_lastIdMap.get(); }
    void shareIdMaps(const FContext* from);
    // The area stored under the id in the first map, or null.
    Area* findAreaById(KvName id) const;
    // Registers a new area of fo under the ids of fo and of its ancestors (up to an
    // out-of-line FO, a marker, a folio prefix or suffix or static content): the first area
    // of an id stays while it is on a page, the last follows the newest area not inside the
    // previous one. Nothing while re-formatting.
    void registerAreaIds(FObject* fo, Area* area);

    // ---- Pending areas ------------------------------------------------------------------
    // Not in the first pass of two-pass formatting.
    void addPendingArea(Area* area);
    void removePendingArea(Area* area);
    bool isPendingEmpty() const;
    // A copy of the list, taken under its lock.
    std::vector<KvPtr<Area>> copyPendingAreas() const;
    // Some pending area lies on the page.
    bool hasPendingContent(const Area* page) const;
    // Whether a pending area is the area itself, or is on its page (the area's absolute page
    // number) and lies inside it; every pending area of that page counts for a page viewport.
    bool hasPendingContentIn(const Area* area) const;
    // Resolves what the finished page (or, with null, the end of the document) makes known:
    // citations whose target is known get their text; at the end an unknown target (10769,
    // its placeholder stays), internal destinations nobody defines (11145) and change bars
    // still open (11010) are reported.
    void resolvePendingAreas(Area* page);
    // Renumbers the footnote numbers waiting in the list: those on the last numbered page
    // get their text again; with recount the later ones raise the counter to their numbers.
    void updateFootnoteNumbers(bool recount);
    // Takes the area and everything inside it out of the tree, and out of the id maps, the
    // pending list and their continued chains.
    void removeArea(Area* area);
    void removeAreaTree(Area* area);
    void removeAreaReferences(Area* area);

    // ---- Flags ----------------------------------------------------------------------------
    // Set while content formatted once is measured or laid out again; the formatter then
    // drops most errors, which the first layout has already reported.
    bool isReformatting() const noexcept { return m_reformatting; }
    void setReformatting(bool reformatting) noexcept { m_reformatting = reformatting; }
    bool isNested() const noexcept { return m_nested; }
    void setNested(bool nested) noexcept { m_nested = nested; }

    DroText::DRTextSplitter* getTextSplitter() const noexcept { return bidi.textSplitter.get(); }
    void setTextSplitter(DroText::DRTextSplitter* splitter);
    DroText::DRBidiManager* getBidiManager() const noexcept { return bidi.manager.get(); }
    void setBidiManager(DroText::DRBidiManager* manager);

    // ---- State by subsystem ---------------------------------------------------------------
    // Plain structs, each written by its own subsystem's code: copies and savers copy them
    // whole, so a field added to one is never forgotten. copyPosition copies the page,
    // line, note, keep and table state; copyFrom also the document, bidi and numbering state.

    // An FO with an index key while it is formatted (an index range from its begin to its
    // end), with the first area begun inside it.
    struct OpenIndexKey {
        KvPtr<FObject> fo;
        KvPtr<Area> firstArea;
        bool operator==(const OpenIndexKey&) const = default;
    };
    // One closed occurrence of an index key: the areas where it starts and ends.
    struct IndexKeyEntry {
        KvName key;
        KvName indexClass;
        KvPtr<FObject> fo;
        KvPtr<Area> firstArea;
        KvPtr<Area> lastArea;
        bool operator==(const IndexKeyEntry&) const = default;
    };
    // The document as a whole: kept across nested walks.
    struct DocumentState {
        KvValue openChangeBars;
        int32_t bookmarkLevel = 0;
        KvValue documentInfo;
        // The markers registered (fo:marker FOs), oldest first.
        std::vector<KvPtr<FObject>> markers;
        // Open index keys in the order entered; closed ones in the order closed.
        std::vector<OpenIndexKey> openIndexKeys;
        std::vector<IndexKeyEntry> indexKeyEntries;
        bool operator==(const DocumentState&) const = default;
    };
    // The page sequence, the page master chosen and the page being filled.
    struct PageState {
        FObject* pageSequence = nullptr;
        FObject* currentPageMaster = nullptr;
        FObject* currentSubSequence = nullptr;
        FObject* chosenConditional = nullptr;
        FObject* currentRegion = nullptr;
        FObject* currentFlow = nullptr;
        int32_t absolutePageCount = 0;
        int32_t pagesInSequence = 0;
        int32_t repeatCount = 0;
        int32_t pageCountMark = 0;
        int32_t firstPageNumber = 0;
        int32_t currentPageNumber = 0;
        UnicodeString pageTitle;
        // Pending areas are being resolved at the end of a page or of the document.
        bool resolvingPending = false;
        // Flow content is being re-formatted after a move to a column or page of another width.
        bool relayoutFlag = false;
        bool operator==(const PageState&) const = default;
    };
    // Lines and their text: the line-breaking character classes the sequence changes, and
    // whether text is only being measured.
    struct LineState {
        std::unordered_set<UChar32> appendedNonStarters;
        std::unordered_set<UChar32> exceptedNonStarters;
        std::unordered_set<UChar32> appendedNonEndOfLine;
        std::unordered_set<UChar32> exceptedNonEndOfLine;
        bool measuring = false;
        // Set with re-formatting while a table cell is formatted on trial for automatic
        // table layout: a word longer than the line overflows instead of being split between
        // arbitrary characters.
        bool noEmergencySplit = false;
        bool operator==(const LineState&) const = default;
    };
    // The services that split text into runs and keep its embedding levels.
    struct BidiState {
        KvPtr<DroText::DRTextSplitter> textSplitter;
        KvPtr<DroText::DRBidiManager> manager;
        bool operator==(const BidiState&) const = default;
    };
    // Footnotes of the page sequence.
    struct NoteState {
        int32_t footnoteInitialNumber = 0;
        KvName footnoteResetMode = KvName(KN_auto);
        // Footnotes skip their content (table cells re-formatted by re-layout, repeated header
        // and footer rows).
        bool footnotesSuppressed = false;
        Area* footnoteCitationArea = nullptr;
        // While not empty, footnote numbers count on without taking their FO's assigned number.
        UnicodeString footnoteNumberText;
        // Keeps the counter from being raised to an assigned number.
        bool holdFootnoteCounter = false;
        bool operator==(const NoteState&) const = default;
    };
    // Numbering that runs through the document: footnotes and numbered lines.
    struct NumberingState {
        int32_t footnoteCounter = 0;
        KvPtr<Area> lastNumberedArea;
        int32_t lastNumberedPage = 0;
        int32_t lastNumberedColumn = 0;
        bool operator==(const NumberingState&) const = default;
    };
    struct KeepState {
        bool operator==(const KeepState&) const = default;
    };
    // Carried with the position for the table code.
    struct TableState {
        // Ids inside repeated table headers and footers get this suffix.
        UnicodeString duplicatedIdSuffix;
        // The page of the fragment cut for the repetition (0 when unknown).
        int32_t repeatCutPage = 0;
        bool tableFlag = false;
        bool headerFooterRewalk = false;
        int32_t tableRowValue = 0;
        std::deque<KvValue> tableQueue;
        bool operator==(const TableState&) const = default;
    };

    DocumentState document;
    PageState pages;
    LineState lines;
    BidiState bidi;
    NoteState notes;
    NumberingState numbering;
    KeepState keeps;
    TableState tables;

protected:
    ~FContext() override;

private:
    friend class FContextSaver;

    void registerAreaId(KvName id, Area* area, bool ancestor, bool secondPass, const Area* areaRoot);
    // The FO the walk resumes at for the area.
    FObject* resumeFOOf(Area* resume);
    // The innermost inline area of the last line whose FO holds the walk's FO: the open
    // inlines a new line of block continues.
    Area* findOpenInline(FObject* block, FObject* current) const;
    // One walk of the pending list; false when the list changed under it. The context is
    // saved into saver before the walk first changes anything.
    bool resolvePendingPass(Area* page, bool secondPass, Formatter* formatter, FContextSaver& saver);

    KvTreeIterator m_walk;
    KvPtr<Area> m_currentArea;
    KvPtr<Area> m_currentLineArea;
    KvPtr<Area> m_lastTextArea;
    KvPtr<Area> m_currentPage;
    bool m_reformatting = false;
    bool m_nested = false;
    KvPtr<KvNamedValueMap> m_idMap;
    KvPtr<KvNamedValueMap> m_lastIdMap;
    std::list<KvPtr<Area>> m_pendingAreas;
    // Counts the list's additions and removals, by which a resolution pass sees it change.
    uint64_t m_pendingChanges = 0;
};

// A live context and its saved copy around a nested walk. Saving gives the live context a
// fresh text splitter and bidi state and no open change bars; restoring brings the position
// back (everything, when the live context is re-formatting).
class FContextSaver {
public:
    explicit FContextSaver(FContext* live = nullptr, bool nested = false);
    ~FContextSaver();
    FContextSaver(const FContextSaver&) = delete;
    FContextSaver& operator=(const FContextSaver&) = delete;

    void saveAndReset(FContext* live, bool nested);
    void restore(FContext* live);
    // As restore, but the live context keeps its own walk position.
    void restoreKeepingPosition(FContext* live);
    bool isEmpty() const noexcept { return !m_live && !m_saved; }
    // Lets both contexts go without restoring anything.
    void release() noexcept
    {
        m_live = nullptr;
        m_saved = nullptr;
    }
    FContext* getLive() const noexcept { return m_live.get(); }
    FContext* getSaved() const noexcept { return m_saved.get(); }

private:
    KvPtr<FContext> m_live;
    KvPtr<FContext> m_saved;
};

} // namespace DroEngine
