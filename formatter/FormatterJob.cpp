// The job side of the formatter: start, page pull, freeing of output, abort and two passes.
#include <stdexcept>
#include <thread>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOTables.h"
#include "fotree/FOTree.h"
#include "graphic/DRGraphicLoader.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

// The area root's second flag word: the host reported a rendering error.
constexpr uint32_t kRootRenderingError = 1u << 1;

KvError cannotStart(const char16_t* reason)
{
    return KvError(DRERR_CANNOT_START, Formatter::generateErrorMessage(DRERR_CANNOT_START, UnicodeString(reason)),
                   UNICODE_STRING_SIMPLE("DroEngine::Formatter::startFormatting"), -1, -1, UnicodeString());
}

Area* asArea(KvNode* node)
{
    return (node && node->isArea()) ? static_cast<Area*>(node) : nullptr;
}

Area* nextArea(const Area* area)
{
    return asArea(area->getNextSibling());
}

Area* previousArea(const Area* area)
{
    return asArea(area->getPreviousSibling());
}

// Null for anything but a page viewport area, so the sibling loops below stop at the first node of
// another kind.
Area* asPage(KvNode* node)
{
    return kvCast<PageViewportArea>(node) ? static_cast<Area*>(node) : nullptr;
}

// A null node gives false, which lets loops over siblings run off the end without a test of their
// own.
bool hasFOName(const KvNode* node, KvNameEnum name)
{
    return node && node->isFO() && node->getFOName() == KvName(name);
}

bool isBodyRegionViewport(KvNode* node)
{
    const RegionViewportArea* region = kvCast<RegionViewportArea>(node);
    return region && hasFOName(region->getFORegion(), KN_region_body);
}

// Table FOs outlive some of their areas: header and footer rows are walked again into every
// fragment while the table goes on, a cell that repeats its content at a continuation is laid
// out again from its FOs, and the rows, columns and groups of a table are only gone once none
// of their cells is left.
bool keepsTableFO(const Area* area, const Area* parent, const FObject* fo)
{
    if (kvCast<TableRowArea>(area) || area->getAncestorByTypeID(TableRowArea::getStaticTypeID())) {
        // The walk starts at the area itself and goes up through all parents, so content nested
        // deep in a repeated cell or in a header row is kept as well.
        for (const Area* a = area; a; a = a->getParentArea()) {
            if (kvCast<TableCellArea>(a) && a->getNextContinued() &&
                a->getTrait(FPName(KN_repeat_at_continued)).isTrue())
                return true;
            const auto* row = kvCast<TableRowArea>(a);
            const Area* group = row ? row->getParentArea() : nullptr;
            if (group && !row->isBodyRow() && (group->getPreviousContinued() || group->getNextContinued()))
                return true;
        }
    }
    // Here the area lies directly in a table area. Its FO stays while it has children left; an FO
    // other than a row also stays while the table has another fragment before or after this one.
    if (kvCast<TableArea>(parent)) {
        if (fo->hasChildNodes())
            return true;
        if (!hasFOName(fo, KN_table_row) && (parent->getPreviousContinued() || parent->getNextContinued()))
            return true;
    }
    return false;
}

// Undoes the depth count on every way out of nextPage, exceptions included.
class DepthCount {
public:
    explicit DepthCount(std::atomic<int32_t>& depth) : m_depth(depth) { ++m_depth; }
    ~DepthCount() { --m_depth; }
    DepthCount(const DepthCount&) = delete;
    DepthCount& operator=(const DepthCount&) = delete;

private:
    std::atomic<int32_t>& m_depth;
};

// One lock shared by all formatters in the process, made at the first call. clearTrees takes it
// before the formatter's own tree lock, and other code that needs both must keep that order.
const KvLock& treeTeardownLock()
{
    static const KvLock lock;
    return lock;
}

} // namespace

// ---- Start -------------------------------------------------------------------------------------

void Formatter::startFormatting(bool)
{
    m_nextPageDepth = 0;
    // A request left over from an earlier run must not stop this one.
    m_abortRequested = false;
    m_jobThread = std::this_thread::get_id();
    m_parserErrorQueued = false;
    // The second pass keeps the font errors and the graphics loader's state from the first.
    if (m_twoPassState != TwoPassState::kSecondPass) {
        if (DroFont::DRFontManager* fonts = getFontManager())
            fonts->clearError(true);
        if (DroGraphic::DRGraphicLoader* graphics = m_settings ? m_settings->getGraphicLoader() : nullptr)
            graphics->clear(true);
    }
    if (!m_foTree)
        throw cannotStart(u"FOTree is null.");
    m_foTree->getIdMap().clear();
    FObject* root = m_foTree->getRootFO();
    if (!root)
        throw cannotStart(u"FOTree is not loaded.");

    KvMutex hold(m_treeLock);
    // An area tree that already has content belongs to an earlier run and is replaced. The
    // temporary KvPtr holds the new tree until m_areaTree has its own reference.
    if (!m_areaTree || m_areaTree->hasChildNodes())
        setAreaTree(KvPtr<AreaTree>(new AreaTree(this)).get());
    // In the second pass the context made by prepareTwoPassFormatting is used, because it shares
    // the id maps of the first pass. Other runs start with a new one.
    if (m_twoPassState != TwoPassState::kSecondPass || !m_context)
        m_context = new FContext;
    m_currentPage = nullptr;
    m_renderPage = nullptr;
    m_areaTree->setBaseUri(m_foTree->getBaseUri());

    m_context->startFormatting(root);
    KvPtr<Area> rootArea = FContext::createAreaFor(root, KvName(KN_AreaRoot), nullptr);
    m_areaTree->appendChild(rootArea.get());
    m_context->beginArea(rootArea.get());

    // Up to the first page sequence: its start hook has run, no page content is formatted.
    for (;;) {
        FObject* visited = m_context->formatNext(nullptr);
        // The walk ended before any page sequence; a parser that stopped on an error is the likely
        // cause to pass on, so its error is queued.
        if (!visited) {
            queueParserError();
            return;
        }
        if (hasFOName(visited, KN_page_sequence))
            return;
    }
}

// Queues the parser's error at most once per run: the end of the walk can be reached again by each
// further nextPage call. It goes straight to pushError and so skips the filters of issueError.
void Formatter::queueParserError()
{
    if (m_parserErrorQueued || !m_foTree)
        return;
    const KvXmlParser* parser = m_foTree->getParser();
    if (!parser || !parser->hasError())
        return;
    m_parserErrorQueued = true;
    pushError(parser->getError());
}

// ---- Page pull -------------------------------------------------------------------------------------

Area* Formatter::nextPage()
{
    DepthCount depth(m_nextPageDepth);
    m_jobThread = std::this_thread::get_id();
    if (!m_context)
        return nullptr;
    // A request made from another thread since the last step.
    if (m_nextPageDepth == 1 && honourAbortRequest())
        return nullptr;
    int32_t n = 0;
    {
        KvMutex hold(m_treeLock);
        n = getCurrentAbsPageNumber();
    }
    Area* page = nullptr;
    for (;;) {
        // Taken anew each round so that other threads get at the tree between steps.
        // honourAbortRequest takes the same lock again inside this scope, so it has to be
        // recursive.
        KvMutex hold(m_treeLock);
        page = getPage(n + 1);
        if (page && page->isFinished() && !page->isLoading())
            break;
        // Tested after the lookup: a page that is already finished is still returned when an error
        // is waiting.
        if (hasError())
            return nullptr;
        FObject* visited = m_context->formatNext(nullptr);
        if (!visited) {
            queueParserError();
            // The walk is over, so a page that exists but was not marked finished will not grow
            // any more and is returned as it is.
            if (page)
                break;
            return nullptr;
        }
        if (m_nextPageDepth == 1 && honourAbortRequest())
            return nullptr;
    }
    KvMutex hold(m_treeLock);
    m_currentPage = page;
    // Frees pages only while formatting goes on. Once it is done, setDoneOutput takes over this
    // work.
    if (!m_keepDomTree && !isDoneFormatting())
        freeDomTreeDoneOutput();
    return page;
}

// Looks the page up among those that exist, without formatting anything. Page numbers rise along
// the sibling list, so the search stops as soon as it has passed the wanted number.
Area* Formatter::getPage(int32_t number) const
{
    if (number < 1 || !m_areaTree || !m_areaTree->hasChildNodes())
        return nullptr;
    Area* current = m_currentPage.get();
    const int32_t c = current ? current->getAbsPageNumber() : 0;
    if (current && c == number)
        return current;
    const Area* root = m_areaTree->getAreaRoot();
    Area* first = root ? asArea(root->getFirstChild()) : nullptr;
    Area* start = nullptr;
    if (!m_keepDomTree) {
        if (!current) {
            start = first;
        } else if (c > number) {
            // Pages at the front may have been freed, so the search goes back from the current
            // page: from page 5, page 3 is found in two steps, and a gap gives null.
            for (Area* a = previousArea(current); a; a = previousArea(a)) {
                const int32_t k = a->getAbsPageNumber();
                if (k == number)
                    return a;
                if (k < number)
                    return nullptr;
            }
            return nullptr;
        } else {
            start = nextArea(current);
        }
    } else {
        start = (!current || c > number) ? first : nextArea(current);
    }
    for (Area* a = start; a; a = nextArea(a)) {
        const int32_t k = a->getAbsPageNumber();
        if (k > number)
            return nullptr;
        if (k == number) {
            // A page of a tree read from a file: read past it before it is handed out.
            if (a->isLoading())
                a->getNextSibling();
            return a;
        }
    }
    return nullptr;
}

// Renderers mostly ask for pages in rising order, so the search goes on from the last page given
// out. It falls back to getPage when that page has left the tree, lies past the wanted one or the
// list ends.
Area* Formatter::getPageForRender(int32_t number)
{
    while (m_renderPage && m_renderPage->getParentNode()) {
        const int32_t k = m_renderPage->getAbsPageNumber();
        if (k == number)
            return m_renderPage.get();
        if (k > number)
            break;
        m_renderPage = nextArea(m_renderPage.get());
    }
    m_renderPage = getPage(number);
    return m_renderPage.get();
}

// An estimate made without formatting: a page that exists counts, otherwise the position of the
// walk decides. True therefore does not promise that nextPage will return a page.
bool Formatter::hasNextPage() const
{
    if (getPage(getCurrentAbsPageNumber() + 1))
        return true;
    if (!m_context)
        return false;
    const KvNode* node = m_context->getWalkNode();
    const bool leaving = m_context->isLeaving();
    if (node && node->isFO()) {
        if (!leaving)
            return true;
        // Leaving the root, or leaving the last page sequence, means that no content is left to
        // make pages from.
        if (hasFOName(node, KN_root))
            return false;
        return !(hasFOName(node, KN_page_sequence) && !node->getNextSibling());
    }
    return !leaving;
}

// The number of the last complete page, not the number of areas in the tree: with page 5 finished
// and page 6 still being filled the answer is 5. Pages read from a file count as complete once
// they are no longer loading.
int32_t Formatter::getTotalPages(bool) const
{
    if (!m_areaTree || !m_areaTree->hasChildNodes())
        return 0;
    const Area* root = m_areaTree->getAreaRoot();
    Area* last = root ? asArea(root->getLastChild()) : nullptr;
    if (!last)
        return 0;
    const bool loaded = last->isLoaded();
    for (Area* p = last; p; p = previousArea(p)) {
        if (loaded ? !p->isLoading() : p->isFinished())
            return p->getAbsPageNumber();
    }
    return 0;
}

// Tells a renderer how far it may go while formatting is still running. Once formatting is done
// this equals getTotalPages; before that it is a page that does not wait for later text, or 0.
int32_t Formatter::getTotalPagesForRenderer(bool) const
{
    // The lock is released at the end of the block below, since holding it through the polling
    // would keep the formatting thread from making progress.
    int32_t last = 0;
    {
        KvMutex hold(m_treeLock);
        if (!m_context || (getTotalPages() != 0 && !isRootInProgress()))
            return getTotalPages();
        const Area* current = m_currentPage.get();
        if (!current)
            return 0;
        last = current->getAbsPageNumber();
    }

    // The formatting side may run on another thread: each round reads the tree under the
    // tree lock, and the wait ends once the tree stops changing or after a bound.
    int32_t idleRounds = 0;
    uint64_t lastSnapshot = ~uint64_t(0);
    for (int32_t round = 0; round < kMaxRendererPollRounds; ++round) {
        {
            KvMutex hold(m_treeLock);
            const int32_t total = getTotalPages();
            if (total != 0 && !isRootInProgress())
                return total;
            const Area* root = m_areaTree ? m_areaTree->getAreaRoot() : nullptr;
            Area* p = asPage(m_renderPage.get());
            if (!p && !m_renderPage && root)
                p = asPage(root->getFirstChild());
            if (p) {
                // Moves past pages already put out, but not beyond the page current at the start
                // and not onto one with pending content.
                while (p->getAbsPageNumber() < last && isOutputDone(p)) {
                    Area* q = asPage(p->getNextSibling());
                    if (!q || hasPendingContent(q))
                        break;
                    p = q;
                }
                if (isOutputDone(p))
                    return p->getAbsPageNumber();
                // The page still waits for content, so the answer is the page before it, and 0
                // when it is page 1.
                if (hasPendingContent(p)) {
                    if (p->getAbsPageNumber() == 1)
                        return 0;
                    if (Area* before = asPage(p->getPreviousSibling()))
                        return before->getAbsPageNumber();
                } else {
                    // With 5 as the current page, 2 as the starting page and only page 5 pending,
                    // p moves to 3 and 4 and the answer is 4.
                    for (Area* q = asPage(p->getNextSibling());
                         p->getAbsPageNumber() < last && q && !hasPendingContent(q); q = asPage(q->getNextSibling()))
                        p = q;
                    return p->getAbsPageNumber();
                }
            }
            const Area* lastChild = root ? asArea(root->getLastChild()) : nullptr;
            // Mixes the page total and the address of the last child into one value; it is
            // compared with the round before to see whether the tree has moved.
            const uint64_t snapshot = (uint64_t(uint32_t(total)) << 32) ^ uint64_t(reinterpret_cast<uintptr_t>(lastChild));
            idleRounds = snapshot == lastSnapshot ? idleRounds + 1 : 0;
            lastSnapshot = snapshot;
        }
        if (idleRounds >= kMaxRendererPollIdleRounds)
            break;
        std::this_thread::yield();
    }
    return 0;
}

int32_t Formatter::getCurrentAbsPageNumber() const
{
    return m_currentPage ? m_currentPage->getAbsPageNumber() : 0;
}

// Sets where nextPage goes on: after 3 the next pull asks for page 4, after 0 for page 1. A number
// that is not found leaves no current page and so acts like 0.
void Formatter::resetPage(int32_t number)
{
    if (number == 0) {
        m_currentPage = nullptr;
        return;
    }
    KvPtr<Area> page(getPage(number));
    m_currentPage = page;
}

// A root read from a file is judged by its loading state, one being formatted by its kInProgress
// flag. Without a root nothing is in progress, which is why isDoneFormatting also asks for at
// least one page.
bool Formatter::isRootInProgress() const
{
    const Area* root = m_areaTree ? m_areaTree->getAreaRoot() : nullptr;
    if (!root)
        return false;
    return root->isLoaded() ? root->isLoading() : root->hasNodeFlag(Area::kInProgress);
}

bool Formatter::isDoneFormatting() const
{
    return getTotalPages() != 0 && !isRootInProgress();
}

void Formatter::setDoneFormatting(bool renderingError)
{
    Area* root = m_areaTree ? m_areaTree->getAreaRoot() : nullptr;
    if (!root)
        return;
    root->setFinished(true);
    root->setLoadDone();
    if (renderingError)
        root->setFlag2(kRootRenderingError, true);
}

bool Formatter::isRenderingError() const
{
    const Area* root = m_areaTree ? m_areaTree->getAreaRoot() : nullptr;
    return root && root->getFlag2(kRootRenderingError);
}

// ---- Output ----------------------------------------------------------------------------------------

bool Formatter::isOutputDone(const Area* page) const
{
    const auto* viewport = kvCast<PageViewportArea>(page);
    return viewport && viewport->isOutputDone();
}

bool Formatter::hasPendingContent(const Area* page) const
{
    return m_context && m_context->hasPendingContent(page);
}

// Called when a page has been put out; other areas are ignored. While formatting runs the page is
// only marked, and the next nextPage call does the freeing.
void Formatter::setDoneOutput(Area* page)
{
    if (!asPage(page))
        return;
    KvMutex hold(m_treeLock);
    static_cast<PageViewportArea*>(page)->setOutputDone(true);
    if (!m_keepDomTree && isDoneFormatting())
        freeDomTreeDoneOutput();
}

// Removes pages that have been put out, from the front of the tree, then the page sequences that
// are finished. With pages 1 to 4 put out and 4 current, 1 and 2 are freed: 3 stays because the
// page after it is the current one.
void Formatter::freeDomTreeDoneOutput()
{
    Area* root = m_areaTree ? m_areaTree->getAreaRoot() : nullptr;
    if (!root)
        return;
    bool freedSomething = false;
    bool freedFirstPage = false;
    Area* p = asPage(root->getFirstChild());
    // Skips leading pages that have no children, since they would otherwise be looked at again on
    // each call.
    while (p && !p->hasChildNodes() && p != m_currentPage.get() && p != m_renderPage.get())
        p = asPage(p->getNextSibling());
    while (p && isOutputDone(p) && p != m_currentPage.get() && p != m_renderPage.get()) {
        Area* q = asPage(p->getNextSibling());
        // A page stays while the page after it still waits for text from later pages.
        if (!q || q == m_currentPage.get() || q == m_renderPage.get() || hasPendingContent(q))
            break;
        const PageViewportArea* page = static_cast<PageViewportArea*>(p);
        const PageViewportArea* next = static_cast<PageViewportArea*>(q);
        // Set once, from the first page that gets this far; later calls find the attribute and
        // leave it.
        if (!root->hasAttribute(KvName(KN_page)))
            root->setAttribute(KvName(KN_page), KvValue(p->getAbsPageNumber()));
        // A CSS page with flow content stays when the flow of the page after it is empty. The loop
        // still goes on to the next page.
        if (!(p->isCSS() && !page->isFlowEmpty() && next->isFlowEmpty())) {
            if (p->getAbsPageNumber() == 1)
                freedFirstPage = true;
            freeAreaAndFO(p, true);
            freedSomething = true;
        }
        p = q;
    }
    // Page sequences before the one the first remaining page comes from are done.
    if (Area* first = asPage(root->getFirstChild())) {
        FObject* sequence = first->getGeneratedBy();
        if (hasFOName(sequence, KN_page_sequence)) {
            KvNode* before = sequence->getPreviousSibling();
            while (hasFOName(before, KN_page_sequence)) {
                // Read before the sequence is freed, as freeing takes it out of the sibling list.
                KvNode* earlier = before->getPreviousSibling();
                freeDomTree(before);
                freedSomething = true;
                before = earlier;
            }
            // By now before stands in front of the page sequences. The bookmark tree found there
            // is let go together with page 1.
            if (freedFirstPage) {
                for (; before && before->isFO(); before = before->getPreviousSibling()) {
                    if (hasFOName(before, KN_bookmark_tree)) {
                        freeDomTree(before);
                        break;
                    }
                }
            }
        }
    }
    if (freedSomething && m_settings) {
        if (DroGraphic::DRGraphicLoader* graphics = m_settings->getGraphicLoader())
            graphics->abandonImage();
    }
}

// Frees an area from the bottom up and, with freeFO, the FOs that no other area needs. Each early
// return keeps the area, and a kept child keeps all its parents, so callers must not take it for
// granted that the area is gone.
void Formatter::freeAreaAndFO(Area* area, bool freeFO)
{
    if (!area)
        return;
    // Removing the area from its parent may drop the last other reference while it is still in use
    // here.
    KvPtr<Area> hold(area);
    // Several body regions on a page share the flow's FOs: those stay until the page goes.
    if (freeFO && m_context && m_context->getCurrentPage() && !area->isCSS() && isBodyRegionViewport(area) &&
        area->getParentNode()) {
        // With two body regions the first one visited counts 2 and leaves the FOs alone. Once it
        // has been removed the other counts 1 and may free them.
        int32_t bodies = 0;
        for (KvNode* n = area->getParentNode()->getFirstChild(); n; n = n->getNextSibling())
            bodies += isBodyRegionViewport(n) ? 1 : 0;
        if (bodies > 1)
            freeFO = false;
    }
    for (KvNode* child = area->getLastChild(); child;) {
        // Fetched first because the call below may unlink the child.
        KvNode* previous = child->getPreviousSibling();
        if (Area* childArea = asArea(child))
            freeAreaAndFO(childArea, freeFO);
        child = previous;
    }
    if (area->getLastChildArea())
        return; // a child was kept, so the area stays
    Area* parent = area->getParentArea();
    if (!parent)
        return;
    if (PageViewportArea* page = kvCast<PageViewportArea>(area)) {
        if (area == m_currentPage.get() && !isRootInProgress())
            return;
        if (!page->hasNormalContent() && area->hasNodeFlag(Area::kIdRegistered))
            return;
        const PageViewportArea* next = kvCast<PageViewportArea>(area->getNextSibling());
        if (next && !next->hasNormalContent() && next->hasNodeFlag(Area::kIdRegistered))
            return;
    }
    FObject* fo = area->getGeneratedBy();
    // The last child read so far has no footnote body after it yet: asking on would read on
    // (a table being laid out, whole).
    if (fo && !fo->isCSS() && !hasFOName(fo, KN_page_sequence) && fo->getParentNode() &&
        fo->getParentNode()->getLastChild() != fo && hasFOName(fo->getNextSiblingFO(), KN_footnote_body))
        return;
    // A footnote that continues elsewhere keeps its area until the following part is gone.
    if (kvCast<FootnoteArea>(area) && area->getNextContinued())
        return;

    Area* previousPart = area->getPreviousContinued();
    Area* nextPart = area->getNextContinued();
    // The parts that stay still continue, or are continued by, the freed one: a page written
    // later (past a blank page, say) must not show its continuation as a first part.
    if (previousPart) {
        previousPart->setNextContinued(nextPart);
        previousPart->setNodeFlag(Area::kNotLast, true);
        area->setPreviousContinued(nullptr);
    }
    if (nextPart) {
        nextPart->setPreviousContinued(previousPart);
        nextPart->setNodeFlag(Area::kNotFirst, true);
        area->setNextContinued(nullptr);
    }
    // Uses the saved pointers, as the links of the area itself have just been cleared. The FO thus
    // goes with the last remaining part of the chain and not with an earlier one.
    const bool lastOfChain = !previousPart && !nextPart;
    // The FO must not be shared with the parent area, be the point where the walk stands or still
    // be loading. It must lie in a flow, because static content is used again on further pages,
    // and outside a marker, whose content can be retrieved later.
    if (freeFO && fo && lastOfChain && fo != parent->getGeneratedBy() && m_context &&
        fo != m_context->getWalkNode() && !fo->isLoading() && fo->getAncestorFO(KvName(KN_flow)) &&
        !fo->getAncestorFO(KvName(KN_marker))) {
        bool inlineOverBlock = false;
        if (fo->isInline()) {
            // Follows the last children down from an inline. An inline that holds a block, even
            // through further inlines, keeps its FO; an inline-block or out-of-line FO on the way
            // ends the search first.
            for (KvNode* c = fo->getLastChild(); c && c->isFO(); c = c->getLastChild()) {
                if (c->isInlineBlock() || c->isOutOfLine())
                    break;
                if (c->isBlock()) {
                    inlineOverBlock = true;
                    break;
                }
            }
        }
        if (!inlineOverBlock && !keepsTableFO(area, parent, fo)) {
            const KvPtr<FObject> keep(fo); // the lock below lives in it
            KvMutex hold(fo->getComputedLock());
            // The table must give up the slots of the cell while the cell still has its place in
            // the tree, since the table is found through its ancestors.
            if (auto* cell = kvCast<FOTableCell>(fo)) {
                if (FOTable* table = getAncestorTable(cell))
                    table->releaseCellSlots(cell);
            }
            // Called before the row or cell leaves its table body, while the parent can still be
            // asked for.
            if (auto* body = kvCast<FOTableBody>(fo->getParentFO()))
                body->keepFirstRowNumber();
            freeDomTree(fo);
        }
    }
    // The table FO may live on after this fragment, so it has to drop what it remembers about the
    // fragment.
    if (auto* fragment = kvCast<TableArea>(area)) {
        if (FOTable* table = fragment->getFOTable())
            table->forgetReentryTable(fragment);
    }
    if (area->hasNodeFlag(Area::kIdRegistered) || area->hasNodeFlag(Area::kIndexRangeArea)) {
        // An area without a parent answers its page from these.
        Area* page = area->getContainingPage();
        if (page && page != area) {
            area->setAttribute(KvName(KN_page), KvValue(static_cast<KvRCObject*>(page)));
            // Column data is stored only where there is more than one column.
            if (area->getColumnCount() > 1) {
                area->setAttribute(KvName(KN_column_count), KvValue(area->getColumnCount()));
                area->setAttribute(KvName(KN_column), KvValue(area->getColumnNumber()));
            }
        }
    }
    parent->removeChild(area);
}

// Areas take the careful way through freeAreaAndFO and may survive it. Any other node is unlinked
// from its parent without such checks, so the caller has to know that it is no longer needed.
void Formatter::freeDomTree(KvNode* node)
{
    if (!node)
        return;
    if (Area* area = asArea(node)) {
        freeAreaAndFO(area, true);
        return;
    }
    // Markers found in a freed table are looked for from the table around it.
    if (m_context && !m_context->document.markers.empty()) {
        if (auto* table = kvCast<FOTable>(node)) {
            // Null for an outermost table, in which case its markers are left with no enclosing
            // table.
            FObject* outer = table->getAncestorFO(KvName(KN_table));
            for (const KvPtr<FObject>& entry : m_context->document.markers) {
                auto* marker = kvCast<FOMarker>(entry.get());
                if (marker && marker->getEnclosingTable() == table)
                    marker->setEnclosingTable(outer);
            }
        }
    }
    if (KvNode* parent = node->getParentNode())
        parent->removeChild(node);
}

// ---- Abort and teardown ------------------------------------------------------------------------

void Formatter::abortFormatting()
{
    // Set before the thread test, so that a pull running elsewhere finds the request even though
    // this call returns at once.
    m_abortRequested = true;
    // Another thread, or a hook inside nextPage: the formatting thread's outermost pull
    // honours the request at its next step, so the trees only ever change on that thread.
    if (m_nextPageDepth != 0 || std::this_thread::get_id() != m_jobThread.load())
        return;
    honourAbortRequest();
}

bool Formatter::honourAbortRequest()
{
    // Reads and clears the flag in one step, so that one request is carried out once even when two
    // threads get here together.
    if (!m_abortRequested.exchange(false))
        return false;
    KvMutex hold(m_treeLock);
    delayedAbortFormatting();
    return true;
}

// Closes the open FOs, then leaves the walk without a next FO, and stops the parser so that no
// more input arrives. Pages already made stay in the area tree. The caller holds the tree lock.
void Formatter::delayedAbortFormatting()
{
    if (m_context) {
        m_context->abortOpenFOs(nullptr);
        m_context->setNextFO(nullptr, FOVisit::kLeaving);
    }
    if (m_foTree) {
        if (KvXmlParser* parser = m_foTree->getParser())
            parser->stop();
    }
}

// Takes both trees apart at once, without waiting for the last reference. The context and the two
// page pointers go first, since they refer to nodes of these trees.
void Formatter::clearTrees()
{
    KvMutex teardown(treeTeardownLock());
    KvMutex hold(m_treeLock);
    m_context = nullptr;
    m_currentPage = nullptr;
    m_renderPage = nullptr;
    if (m_areaTree) {
        m_areaTree->deleteAllChildNodes();
        // The tree may have been given to another formatter since; its link is then left alone.
        if (m_areaTree->getFormatter() == this)
            m_areaTree->setFormatter(nullptr);
        m_areaTree = nullptr;
    }
    if (m_foTree) {
        // A parser still reading must not build into a tree being taken apart.
        if (KvXmlParser* parser = m_foTree->getParser(); parser && !parser->isDone())
            parser->stop();
        // Done before the nodes are deleted, as the saved positions refer to places in the tree.
        m_foTree->releaseSavedWalkPositions();
        m_foTree->deleteAllChildNodes();
        if (m_foTree->getFormatter() == this)
            m_foTree->setFormatter(nullptr);
        m_foTree = nullptr;
    }
}

// ---- Two passes and ids -----------------------------------------------------------------------

void Formatter::prepareTwoPassFormatting(int32_t state)
{
    switch (state) {
    case 1:
        prepareTwoPassFormatting(TwoPassState::kFirstPass);
        break;
    case 2:
        prepareTwoPassFormatting(TwoPassState::kSecondPass);
        break;
    default:
        prepareTwoPassFormatting(TwoPassState::kSinglePass);
        break;
    }
}

void Formatter::prepareTwoPassFormatting(TwoPassState state)
{
    // Set first: what the reload below reports belongs to the new pass.
    m_twoPassState = state;
    // The second pass formats the same document again from the start: both trees are emptied and
    // the FO tree is loaded anew, while the new context still reaches the ids found in the first
    // pass.
    if (state == TwoPassState::kSecondPass) {
        KvMutex hold(m_treeLock);
        // Runs while the old context and page pointers are still set, because the freeing code
        // consults them.
        if (!m_keepDomTree)
            freeDomTreeDoneOutput();
        KvPtr<FContext> context(new FContext);
        context->shareIdMaps(m_context.get());
        // Has to come before the area tree is emptied, after which the first root could no longer
        // be reached from it.
        if (Area* firstRoot = m_areaTree ? m_areaTree->getAreaRoot() : nullptr)
            context->getLastIdMap()->setNamedItem(KvName(), KvValue(firstRoot));
        m_context = context;
        m_currentPage = nullptr;
        m_renderPage = nullptr;
            if (m_areaTree)
            m_areaTree->removeAllChildNodes();
        if (m_foTree) {
            m_foTree->removeAllChildNodes();
            if (KvXmlParser* parser = m_foTree->getParser()) {
                parser->reset();
                // Set before load, so that the reload itself already runs in incremental mode.
                parser->setIncremental(true);
                m_foTree->load();
            }
        }
    }
    if (m_foTree) {
        // Only the first pass turns incremental parsing off.
        if (KvXmlParser* parser = m_foTree->getParser())
            parser->setIncremental(m_twoPassState != TwoPassState::kFirstPass);
    }
    // Rewinds the reading position and keeps the suffixes, so refDuplicatedIdSuffix starts again
    // with the first one.
    m_duplicatedIdSuffixIndex = 0;
}

void Formatter::addDuplicatedIdSuffix(const UnicodeString& suffix)
{
    m_duplicatedIdSuffixes.push_back(suffix);
}

// Hands out the recorded suffixes one by one in the order they were added. With two recorded, the
// third call without a rewind throws, so both passes must meet duplicate ids in the same order and
// number.
const UnicodeString& Formatter::refDuplicatedIdSuffix()
{
    if (m_duplicatedIdSuffixIndex >= m_duplicatedIdSuffixes.size())
        throw std::out_of_range("duplicated id suffix index out of range");
    return m_duplicatedIdSuffixes[m_duplicatedIdSuffixIndex++];
}

void Formatter::setIdAreaMap(KvName id, Area* area)
{
    // Ids may be registered before startFormatting has made a context.
    if (!m_context)
        m_context = new FContext;
    m_context->getIdMap()->setNamedItem(id, KvValue(static_cast<KvRCObject*>(area)));
}

Area* Formatter::getAreaFromID(KvName id) const
{
    return m_context ? m_context->findAreaById(id) : nullptr;
}

} // namespace DroEngine
