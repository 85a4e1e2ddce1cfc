// The formatting job: the object through which a host formats one FO document and reads the
// errors the engine raised.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "common/KvError.h"
#include "common/KvLang.h"
#include "common/KvLock.h"
#include "common/KvName.h"
#include "common/KvNameEnum.h"
#include "common/KvObject.h"
#include "font/KvFontService.h"
#include "formatter/DREngineErrorCode.h"

class KvDocument;
class KvNode;
class KvUri;
class KvValue;

namespace DroFont {
class DRFontManager;
}

namespace DroEngine {

class Area;
class AreaTree;
class DRSettings;
class FContext;
class FOTree;

// Where a job stands in two-pass formatting; the values are those of the exported int form.
enum class TwoPassState : int32_t { kSinglePass = 0, kFirstPass = 1, kSecondPass = 2 };

class Formatter : public KvRCObject {
    KV_DECLARE_TYPE(Formatter, KvRCObject, 0xd671d814u)

public:
    // Without settings the formatter makes its own with the defaults. Unless keepExtraFonts
    // is set, fonts that an earlier job added to the given settings' font manager are dropped.
    Formatter();
    explicit Formatter(DRSettings* settings, bool keepExtraFonts = false);
    ~Formatter() override;
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    // ---- The job ----------------------------------------------------------------------------
    // Needs an FO tree holding fo:root (else throws 14341, queueing nothing); makes a fresh
    // area tree and context and walks until the first page sequence has been entered. The
    // argument changes nothing.
    virtual void startFormatting(bool unused = false);

    // Formats until the page after the current one is finished. Null at the end of the
    // document, while an error is queued (a later call goes on from the same place) and after
    // an abort.
    Area* nextPage();
    // The page with the absolute number among the pages made so far; formats nothing.
    Area* getPage(int32_t number) const;
    Area* getPage() const noexcept { return m_currentPage.get(); }
    // The page through the render cursor, which stays on it.
    Area* getPageForRender(int32_t number);
    Area* getRenderPage() const noexcept { return m_renderPage.get(); }
    bool hasNextPage() const;
    // The number of the last finished page; 0 before any.
    int32_t getTotalPages(bool unused = false) const;
    // For a renderer beside formatting: the number of pages it may render and free without
    // waiting for pending content. The wait for the formatting side is bounded.
    int32_t getTotalPagesForRenderer(bool unused = false) const;
    int32_t getCurrentAbsPageNumber() const;
    // 0: the current page becomes none; otherwise the page of that number.
    void resetPage(int32_t number);
    bool isDoneFormatting() const;
    void setDoneFormatting(bool renderingError = false);
    bool isRenderingError() const;
    // The host has rendered the page: it may be freed (unless the trees are kept). Anything
    // but a page viewport is ignored.
    void setDoneOutput(Area* page);

    // On the thread that formats and outside nextPage: at once (the abort hooks of the open
    // FOs run innermost first, the parser stops). Inside nextPage, or from any other thread:
    // a request that the formatting thread's outermost nextPage honours at its next step.
    void abortFormatting();
    // Tears both trees down; safe to call more than once.
    void clearTrees();

    // kFirstPass before the first pass, kSecondPass before the second (which reloads the
    // same document into emptied trees and keeps the first pass's id maps). The int form is
    // the exported one: 1 and 2; any other value is single-pass formatting.
    void prepareTwoPassFormatting(TwoPassState state);
    void prepareTwoPassFormatting(int32_t state);
    // 0 single pass, 1 first pass, 2 second pass of two-pass formatting.
    int32_t getTwoPassState() const noexcept { return static_cast<int32_t>(m_twoPassState); }
    TwoPassState getTwoPassPhase() const noexcept { return m_twoPassState; }
    bool isFirstPass() const noexcept { return m_twoPassState == TwoPassState::kFirstPass; }
    bool isSecondPass() const noexcept { return m_twoPassState == TwoPassState::kSecondPass; }
    // Suffixes of ids in repeated table headers and footers: recorded in the first pass and
    // handed out again in the second. refDuplicatedIdSuffix throws std::out_of_range beyond
    // the list.
    void addDuplicatedIdSuffix(const UnicodeString& suffix);
    const UnicodeString& refDuplicatedIdSuffix();
    // Whether a recorded suffix is left to hand out.
    bool hasDuplicatedIdSuffix() const noexcept { return m_duplicatedIdSuffixIndex < m_duplicatedIdSuffixes.size(); }

    // ---- Trees and services ---------------------------------------------------------------------
    // The FO document the host's parser loads; its errors come to this formatter.
    FOTree* getFOTree() const noexcept { return m_foTree.get(); }
    KvDocument* getFODocument() const;
    void setFOTree(FOTree* tree);
    AreaTree* getAreaTree() const noexcept { return m_areaTree.get(); }
    void setAreaTree(AreaTree* tree);
    FContext* getFContext() const noexcept { return m_context.get(); }
    void setContext(FContext* context);
    DRSettings* getSettings() const noexcept { return m_settings.get(); }
    void setSettings(DRSettings* settings);
    DroFont::DRFontManager* getFontManager() const;
    // When set, nothing that was output is freed.
    bool getKeepDomTree() const noexcept { return m_keepDomTree; }
    void setKeepDomTree(bool keep) noexcept { m_keepDomTree = keep; }
    // The area registered for an id; a context is made when there is none.
    void setIdAreaMap(KvName id, Area* area);
    Area* getAreaFromID(KvName id) const;
    // One line naming the software and its version, for the comments of files it writes.
    static UnicodeString getGenerator();

    // ---- Numbers and fonts ----------------------------------------------------------------
    // A number written by an XSL format token ("1", "01", "a", "i", ...); no formatter state.
    static UnicodeString formatNumber(int64_t n, const UnicodeString& format, const UnicodeString& groupingSeparator,
                                      int32_t groupingSize, const KvLang& language, KvNameEnum letterValue);
    static UnicodeString formatNumber(int64_t n, const UnicodeString& format, const KvLang& language);
    // Registers a font file with the settings' font manager; -1 when it failed, its error
    // issued unless quiet.
    int32_t appendFont(const UnicodeString& path, FS_FontFileType type, const UnicodeString& family, int32_t index,
                       int32_t flags, bool quiet);
    // Registers the fonts of a font-face src value (url(...) of local files, local(...) of
    // installed fonts, each optionally with format(...)); true when one was registered. An
    // entry of unknown format is skipped, reported when an area is given.
    bool appendFontFace(const KvValue& src, const KvUri& base, const UnicodeString& family, int32_t index,
                        int32_t flags, Area* area);

    // The message of an engine error code with up to three arguments; unused ones are empty.
    static UnicodeString generateErrorMessage(DREngineErrorCode code, const UnicodeString& a = UnicodeString(),
                                              const UnicodeString& b = UnicodeString(),
                                              const UnicodeString& c = UnicodeString());

    // Completes the error (default message; the parser's position for an error without one
    // while the FO document loads; the document's URI), throws it when its code is
    // fatal, drops it where it would only repeat an earlier report, and queues it otherwise.
    // In the second pass only forced errors are queued.
    void issueError(const KvError& error, bool forced);
    // The callback form of issueError(error, false) on the formatter passed as context.
    static void issueErrorSt(const KvError& error, void* formatter);

    // The host's view of the queue, oldest error first. Every call holds the queue's lock, so
    // the host may read errors from another thread while formatting runs.
    void pushError(const KvError& error);
    // The oldest error, removed; a default error when the queue is empty.
    KvError popError();
    // The oldest error, kept; a default error when the queue is empty.
    KvError getError() const;
    bool hasError() const;
    void clearError();

private:
    // The destructor then leaves both trees allocated.
    void setFastCloseEvenIfMemoryLeak(bool fastClose) noexcept { m_fastClose = fastClose; }
    void delayedAbortFormatting();
    // Runs a recorded abort request, once; false when there was none.
    bool honourAbortRequest();
    // Frees output pages (and the FOs behind them) that nothing needs any more.
    void freeDomTreeDoneOutput();
    void freeAreaAndFO(Area* area, bool freeFO);
    void freeDomTree(KvNode* node);
    bool isOutputDone(const Area* page) const;
    bool hasPendingContent(const Area* page) const;
    bool isRootInProgress() const;
    // A walk that ended early because the document broke off: its parser error, queued once.
    void queueParserError();

    KvPtr<Area> m_currentPage;
    KvPtr<AreaTree> m_areaTree;
    KvPtr<FOTree> m_foTree;
    KvPtr<FContext> m_context;
    KvPtr<DRSettings> m_settings;
    std::deque<KvError> m_errorQueue;
    KvLock m_errorLock;
    // Held by each walk step of nextPage and by freeing, so that a renderer thread counting
    // pages never reads the area tree while it changes.
    KvLock m_treeLock;
    bool m_keepDomTree = false;
    KvPtr<Area> m_renderPage;
    TwoPassState m_twoPassState = TwoPassState::kSinglePass;
    std::vector<UnicodeString> m_duplicatedIdSuffixes;
    size_t m_duplicatedIdSuffixIndex = 0;
    // The host may ask for an abort from another thread while nextPage runs.
    std::atomic<int32_t> m_nextPageDepth{0};
    std::atomic<bool> m_abortRequested{false};
    // The thread that last started the job or pulled a page.
    std::atomic<std::thread::id> m_jobThread{};
    bool m_fastClose = false;
    bool m_parserErrorQueued = false;
    // Pages the host has handed back (held, so that an address is never taken for another
    // page while it is listed).
};

} // namespace DroEngine
