// The page sequence's overflow driver: the column code cuts the flow into column fragments,
// and each fragment either stays on the page as its next column or goes to a new page; forced
// even-page and odd-page breaks bring blank pages, a column that cannot break moves whole, an
// overflow nothing resolves is reported once, a page chosen as the last one is made again when
// content goes on past it, and the end of the sequence adds the pages force-page-count and
// paginated backgrounds still ask for.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOPageMasters.h"
#include "pagination/ClosedContent.h"

namespace DroEngine {

namespace {

// Slack shared by the comparisons in this code: positions, sizes and overflows that differ by no
// more than this count as equal.
constexpr float kTol = KvLength::kTolerance;

// An unset length reads as zero here, so the sums and comparisons below need no check of their own
// for NaN.
float lengthOr0(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// Asks whether the sequence could end with its present page count changed by adjustment. Callers
// pass 1 just before they create a page, to learn whether that page may be the last, and 0 once
// the pages have been made.
bool ruleHolds(const ForcePageCountRule& rule, const FContext* ctx, int32_t adjustment)
{
    return FOPageSequence::countMissingPages(rule, ctx, adjustment) == 0;
}

// The block-progression room of a column in its multi-column area.
float roomOf(Area* column)
{
    // The tolerance is already part of the result, so callers compare with it directly. In a
    // parent 700 high, a column placed at 200 has a room of 500 plus kTol; a column without a
    // parent has no height to draw on.
    Area* parent = column->getParentArea();
    const float h = parent ? lengthOr0(parent->getBPDimRange().getLength()) : 0.0f;
    return h - lengthOr0(column->getPosition(DRSide::BEFORE)) + kTol;
}

float contentOf(Area* column)
{
    return lengthOr0(column->getContentAmount().getLength());
}

// A row that starts below the top of its page (a span row after filled columns) keeps nothing
// there when even its first line lies past the room: no break inside it can help, so the row
// moves on as an overflow does. Left alone, it stood below the page without a mark.
bool firstLineBeyondRoom(Area* column)
{
    // A column that continues an earlier one, or that stands at the top already, is left alone: a
    // new page would give it no more room than it has here.
    if (column->getPreviousContinued() || lengthOr0(column->getPosition(DRSide::BEFORE)) <= kTol)
        return false;
    const Area* flow = getFlowReferenceArea(column);
    const Area* line = flow ? flow->getFirstChildNormalArea() : nullptr;
    // Follows first children only, down to the first line. When that chain ends without a line, as
    // with an empty flow, the answer is false and the row stays.
    while (line && !line->isLineArea())
        line = line->getFirstChildNormalArea();
    if (!line || !line->isLineArea())
        return false;
    // With 10 left below the row's start and a first line at 0 that is 12 high, the bottom of 12
    // lies past the room and the row has to move.
    const float bottom = lengthOr0(line->getPosition(DRSide::BEFORE)) + lengthOr0(line->getBPDimRange().getLength());
    return bottom > roomOf(column);
}

bool isParityBreak(KvName bt)
{
    return bt == KN_even_page || bt == KN_odd_page;
}

// The page's parity asks for a blank page first.
bool wrongParity(int32_t page, KvName bt)
{
    // Tests the page the content would start on. Page 4 with an odd-page break is wrong; page 4
    // with an even-page break is right. Break types other than the two parity breaks give false
    // here and in sameParity.
    return (page % 2 == 0 && bt == KN_odd_page) || (page % 2 != 0 && bt == KN_even_page);
}

bool sameParity(int32_t page, KvName bt)
{
    // Tests the page the content leaves, so a match means that the next page has the wrong parity.
    // An even-page break in the middle of page 4 would reach page 5, so 5 is made blank and the
    // content goes to 6.
    return (page % 2 == 0 && bt == KN_even_page) || (page % 2 != 0 && bt == KN_odd_page);
}

Area* childOfKind(Area* area, KvNameEnum kind)
{
    // Looks at direct children only and returns the first of the kind; a null area gives null,
    // which lets callers pass a parent they have not checked.
    for (Area* c = area ? area->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        if (c->getAreaName() == kind)
            return c;
    return nullptr;
}

// Collects each unfinished area of the subtree and flags it finished, so that creating a page
// passes over it. The list is what createPageKeepingOpen later uses to undo the flag, so areas
// that were finished before stay finished.
void markOpen(Area* area, std::vector<KvPtr<Area>>& open)
{
    // Closed content is skipped with everything below it, so its flags are neither read nor
    // changed.
    if (isClosedContent(area))
        return;
    if (!area->isFinished()) {
        open.emplace_back(area);
        area->setFinished(true);
    }
    for (Area* c = area->getFirstChildArea(); c; c = c->getNextSiblingArea())
        markOpen(c, open);
}

} // namespace

// The state of one splitOverflow call, handed to the helpers by reference. The column, its flow
// and the fragment count n are replaced together whenever the work moves to another column,
// because placeFragments counts n fragments from column onward.
struct FOPageSequence::OverflowPass {
    FContext* ctx = nullptr;
    Area* flow = nullptr;
    Area* column = nullptr;
    int32_t n = 1;
    // True while this is taken as the end of the flow. splitOverflow clears it when the fragments
    // run past a page that was chosen as the last one, and from then on no end pages are added.
    bool final = false;
    bool balance = false;
    bool closing = false;
    FObject* fo = nullptr;
    // Keeps its default value unless the call is final, concerns the sequence's current flow and
    // finds no pending flow that still has to go on.
    ForcePageCountRule rule;
    // Set wherever the present last page turns out not to be a valid end; finishOverflow turns it
    // into blank pages, the last of them created as the last page.
    bool blankAtEnd = false;
    // Allows one more splitting pass after a column has moved whole. Without it, a column too
    // large for a fresh page would be moved again on the next pass.
    bool movedOnce = false;
    // The flow's overflow flag from before the split. Comparing it with the flag afterwards keeps
    // an overflow that was known before from being reported again.
    bool overflowedBefore = false;
    bool overflowed = false;
    // Tells the background page loop that the page just made for an unplaced flow has shown no new
    // graphic page, so that page counts as the loop's first attempt.
    bool noProgressYet = false;
    // Where the layout stood on entry. Its last continuation is where the layout goes on once the
    // fragments have been placed.
    KvPtr<Area> startArea;
    KvPtr<Area> startPage;
    std::vector<KvPtr<Area>> hold;
};

namespace {

// Page creation finishes what is open on the page it closes; the run of fragments that moves
// on stays open for the content still to come.
void createPageKeepingOpen(FOPageSequence* seq, Area* breakArea, bool isBlank, bool isLast)
{
    // Creating the page takes the area out of its old parent, so a reference is held here for as
    // long as the area is in use.
    KvPtr<Area> hold(breakArea);
    std::vector<KvPtr<Area>> open;
    // All following siblings move along with breakArea, so their open areas have to be flagged as
    // well, not just those of the first one.
    for (Area* a = breakArea; a; a = a->getNextSiblingArea())
        markOpen(a, open);
    try {
        seq->createPage(breakArea, isBlank, isLast);
    } catch (FObject*) {
        // The new page lays the carried content out again: what stays open is open again
        // before the walk goes on from the content to redo.
        for (const KvPtr<Area>& a : open)
            a->setFinished(false);
        throw;
    }
    for (const KvPtr<Area>& a : open)
        a->setFinished(false);
}

// Flow content carried to a new page that was laid out for other widths is laid out again.
void relayoutWhenNeeded(FContext* ctx, Area* row)
{
    // The request flag makes this happen once per flow: a flow that already waits for its relayout
    // is not opened a second time.
    auto* flow = kvCast<NormalFlowReferenceArea>(getFlowReferenceArea(row));
    if (!flow || flow->isRelayoutRequested() || !FlowReferenceArea::needsRelayout(flow))
        return;
    flow->setRelayoutRequested(true);
    ctx->openContinuedAreas(flow);
}

// The rows carried to a new page with a span's end, up to the kept column, stand one under
// the other from the span down, not where the old page had them.
void restackAfterSpan(FContext* ctx, Area* span, Area* column)
{
    // acc is the top of the row being placed. With a span 50 high, then columns 1 and 2 each 300
    // high, both columns get 50 and the kept column after them gets 350.
    float acc = 0.0f;
    for (Area* c = span->getNextSiblingArea(); c && c != column; c = c->getNextSiblingArea()) {
        if (!kvCast<ColumnReferenceArea>(c))
            continue;
        // Only column number 1 starts a new row, so only there is the height of the area before it
        // added; the other columns share the row's top.
        if (c->getColumnNumber() == 1)
            acc += lengthOr0(c->getPreviousSiblingArea()->getBPDimRange().getLength());
        c->setPosition(DRSide::BEFORE, KvLength(acc));
        relayoutWhenNeeded(ctx, c);
    }
    if (Area* previous = column->getPreviousSiblingArea())
        acc += lengthOr0(previous->getBPDimRange().getLength());
    column->setPosition(DRSide::BEFORE, KvLength(acc));
    relayoutWhenNeeded(ctx, column);
}

// Line spaces stretched to justify the page made before are set back to their optimum, and
// kept there, before the flow stands on the page made again for the end; true when any moved.
bool settleStretchedLineSpaces(Area* area)
{
    auto* flow = kvCast<FlowReferenceArea>(area);
    // Only flows aligned with justify have their line spaces stretched, so any other flow is left
    // as it stands.
    if (!flow || flow->getTrait(FPName(KN_display_align)).getNameValue() != KN_justify)
        return false;
    const DRLengthRange amount = flow->getContentAmount();
    // A content length no greater than its optimum means that nothing was stretched, and the walk
    // over the lines can be spared.
    if (!(float(amount.getLength()) > float(amount.getOptimum())))
        return false;
    const Area* column = flow->getParentArea();
    bool changed = false;
    AreaCursor c;
    // The cursor meets each area at its before edge, goes down into it, and comes to its after
    // edge once the children are done, so both spaces of a line get their turn.
    for (c.initBlock(flow, AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone();) {
        const bool before = c.getPosition() == AreaCursor::Position::BeforeEdge;
        auto* line = kvCast<LineArea>(c.getArea());
        // The space before a leading line and the space after a trailing line of the column are
        // passed over; only spaces inside the column are set back.
        if (line && c.isEdge() && (before ? !line->isLeadingIn(column) : !line->isTrailingIn(column))) {
            DRSpace& space = line->edgeSpace(!before);
            const KvLength optimum = space.getSpecifiedRange().getOptimum();
            if (!optimum.isNaN() && space.getSpecifiedRange().getLength() > optimum) {
                // Setting the maximum as well takes away the room to stretch again. A space with
                // optimum 4 that was stretched to 9 returns to 4 and can grow no further.
                space.setRangeLength(optimum);
                space.setRangeMaximum(optimum);
                changed = true;
            }
        }
        if (before && c.descend())
            continue;
        c.next();
    }
    if (!changed)
        return false;
    // The smaller spaces change the flow's height and the place of everything below them, so the
    // content is laid out and then restacked from the very start of the flow.
    flow->relayoutContent(/*checkLeadingLines=*/false);
    AreaCursor from;
    from.initBlock(flow, AreaCursor::Position::BeforeEdge);
    from.restackFrom();
    return true;
}

} // namespace

// Takes the newest page off the tree and undoes what it added to the page counters, so that a page
// created next stands in its place. Callers that still need its content must hold the page or that
// content before calling.
void FOPageSequence::dropCurrentPage()
{
    FContext* ctx = getFContext();
    AreaTree* tree = getAreaTree();
    Area* root = tree ? tree->getAreaRoot() : nullptr;
    if (!ctx || !root)
        return;
    Area* page = root->getLastChildArea();
    // The root's last child has to be a page; otherwise the counters would be lowered without a
    // page having gone.
    if (!page || !kvCast<PageViewportArea>(page))
        return;
    --ctx->pages.currentPageNumber;
    --ctx->pages.pagesInSequence;
    --ctx->pages.repeatCount;
    --ctx->pages.absolutePageCount;
    KvPtr<Area> hold(page);
    root->removeChild(page);
    ctx->setCurrentPage(root->getLastChildArea());
    // The flow may have been marked as ended on the dropped page. Its content is to be placed
    // again, so the mark has to go too.
    if (m_currentFlow && m_currentFlow->isEnded())
        m_currentFlow->setEnded(false);
}

void FOPageSequence::reportOverflow(Area* column)
{
    FContext* ctx = getFContext();
    FObject* region = ctx ? ctx->pages.currentRegion : nullptr;
    // Without a current region the report carries an empty region name. The page is given twice,
    // once in its formatted form and once by its absolute number, since formatted numbers can
    // repeat within a document.
    reportError(DRERR_AREA_OVERFLOW, region ? region->getNodeName() : UnicodeString(),
                column->getFormattedPageNumber(nullptr, nullptr, Area::PageNumberType::kPage, 0),
                UnicodeString(std::to_string(column->getAbsPageNumber()).c_str()));
}

// Returns true when it has made the pages for the break. False means that the column can stay
// where it is, and for a parity break the caller then treats it as an ordinary overflow.
bool FOPageSequence::makeBreakPages(OverflowPass& pass, Area* column, KvName bt)
{
    FContext* ctx = pass.ctx;
    const int32_t p = ctx->pages.currentPageNumber;
    // The current page is already past the column's page, so the break has been carried out.
    if (p > column->getPageNumber())
        return false;
    Area* previous = column->getPreviousSiblingArea();
    // The column starts its page when nothing stands before it, or when it is in the first column
    // at offset zero. Being first in its row is not enough, because a row can stand below a span.
    const bool startsPage =
        !previous || ((column->getColumnCount() <= 1 || column->getColumnNumber() <= 1) &&
                      std::abs(lengthOr0(column->getPosition(DRSide::BEFORE))) <= kTol);
    KvPtr<Area> hold(column);
    if (startsPage) {
        if (!wrongParity(p, bt))
            return false;
        // The column starts a page of the wrong parity: that page becomes blank.
        Area* page = ctx->getCurrentPage();
        KvPtr<Area> holdPage(page);
        dropCurrentPage();
        // With an odd-page break at the top of page 4, that page is dropped, page 4 is made again
        // as a blank one, and the column goes to page 5.
        createPageKeepingOpen(this, column, true, false);
        createPageKeepingOpen(this, column, false, false);
        return true;
    }
    // Here the content leaves a page that keeps its earlier columns. From page 3, an even-page
    // break needs no blank page, as the next one is 4; from page 4 it needs a blank page 5.
    if (sameParity(p, bt))
        createPageKeepingOpen(this, column, true, false);
    createPageKeepingOpen(this, column, false, false);
    return true;
}

void FOPageSequence::checkSpan(Area* column, FObject* fo)
{
    // Matters only for a span, or for a column in a multi-column row that directly follows a span.
    Area* previous = column->getPreviousSiblingArea();
    if (!kvCast<SpanReferenceArea>(column) && !(column->getColumnCount() > 1 && kvCast<SpanReferenceArea>(previous)))
        return;
    const int32_t kb = MultiColumnReferenceArea::getKeepBetweenColumns(column, fo);
    // The main area shrinks only when the keep between the columns is the stronger one: a strength
    // of 5 against 3 at the column top does it, 5 against 5 does not. An auto keep has no effect,
    // and kKeepAlways needs no comparison.
    if (kb == kKeepAlways ||
        (kb != kKeepAuto && kb > MultiColumnReferenceArea::getKeepAtColumnTop(column, nullptr)))
        shrinkMainReferenceArea(column);
}

// Walks the n fragments from pass.column along the sibling chain, putting each into the next free
// column slot or opening a page for it. The current area follows, so the layout goes on in the
// flow placed last.
bool FOPageSequence::placeFragments(OverflowPass& pass)
{
    FContext* ctx = pass.ctx;
    Area* column = pass.column;
    // A spanning column fills the row by itself, so one slot makes a full page there; otherwise
    // the row has at least one slot.
    const int32_t count = column->getColumnSpan() != 0 ? 1 : std::max(column->getColumnCount(), 1);
    Area* multi = column->getParentArea();
    const float sep = lengthOr0(MultiColumnReferenceArea::getColumnSeparation(multi));
    const float w = lengthOr0(column->getIPDimRange().getLength());
    // The zero-based slot for the next fragment. Here it is the slot of the first fragment, which
    // already has its place unless a parity or page break sends it on.
    int32_t k = column->getColumnNumber() - 1;
    int32_t remaining = pass.n;
    KvPtr<Area> c(column);
    for (int32_t i = 0; i < pass.n && c; ++i) {
        bool isLast = false;
        // A new page may be the last one when the fragments left fit on it and no later sibling
        // asks for more than a column break. With two columns and three fragments from column 1,
        // the third opens a page with one fragment left, which makes that page the last.
        if (pass.final) {
            isLast = !c->getNextSiblingArea();
            if (!isLast && remaining <= count) {
                isLast = true;
                for (Area* s = c->getNextSiblingArea(); s; s = s->getNextSiblingArea()) {
                    const KvName b = getFlowBreakType(s);
                    if (b != KN_column && b != KN_auto)
                        isLast = false;
                }
            }
        }
        const KvName bt = getFlowBreakType(c.get());
        // Must run just before the page is created, as the rule counts that page in. If the count
        // would be wrong, the page is made as an ordinary one and blank pages follow at the end.
        auto adjustLast = [&]() {
            if (isLast && !ruleHolds(pass.rule, ctx, 1)) {
                pass.blankAtEnd = true;
                isLast = false;
            }
        };
        // Comes before the test for a full row: a fragment that follows a full row and has a
        // parity break still needs its blank page, which the plain branch would not make.
        if (k > 0 && isParityBreak(bt)) {
            if (sameParity(ctx->pages.currentPageNumber, bt)) {
                Area* before = c->getPreviousSiblingArea();
                KvPtr<Area> holdBefore(before);
                createPageKeepingOpen(this, c.get(), true, false);
                // At this point the current page is the blank one just made, so the ids left at
                // the end of the previous fragment go there.
                if (before)
                    transferTrailingIds(ctx->getCurrentPage(), before);
            }
            adjustLast();
            createPageKeepingOpen(this, c.get(), false, isLast);
            k = 0;
        } else if (k == count || (k > 0 && bt == KN_page)) {
            adjustLast();
            createPageKeepingOpen(this, c.get(), false, isLast);
            k = 0;
        } else if (k > 0) {
            // With columns 200 wide and a separation of 12, slot 2 starts at 424. A fragment that
            // opens a page needs no offset.
            c->setPosition(DRSide::START, KvLength((w + sep) * float(k)));
        }
        auto* flowFO = kvCast<FlowFO>(ctx->pages.currentFlow);
        // Creating a page can switch to another flow. When that flow waits to be continued, it
        // goes first and the remaining fragments are not placed in this walk.
        if (ctx->pages.currentFlow != m_currentFlow && flowFO && flowFO->isContinuationPending())
            break;
        Area* flow = getFlowReferenceArea(c.get());
        if (flow)
            ctx->setCurrentArea(flow);
        ++k;
        --remaining;
        // The sibling is read only now, because creating a page moves the fragment together with
        // those that follow it.
        c = c->getNextSiblingArea();
    }
    return true;
}

namespace {

// Whether master has a body of the region's name, so that the region's flow goes on there.
bool hasBodyLike(FObject* master, FObject* region)
{
    auto* r = kvCast<RegionFO>(region);
    if (!master || !r)
        return false;
    // The name set on the region object comes first; the region-name property is used only when
    // that one is null. The bodies below are read in the same way, so both sides compare alike.
    const KvName name = r->getRegionName().isNull() ? region->getPropertyValue(FPName(KN_region_name)).getNameValue()
                                                    : r->getRegionName();
    for (FObject* c = kvCast<FObject>(master->getFirstChild()); c; c = c->getNextSiblingFO()) {
        auto* body = kvCast<RegionFO>(c);
        if (body && c->getFOName() == KN_region_body &&
            (body->getRegionName().isNull() ? c->getPropertyValue(FPName(KN_region_name)).getNameValue()
                                             : body->getRegionName()) == name)
            return true;
    }
    return false;
}

} // namespace

// Selects a page master as if the page were, or were not, the last, and when another master comes
// out, makes the page again and moves its content over. Where the page cannot be replaced, it
// either leaves the matter to the end of the sequence or asks for a blank last page.
void FOPageSequence::lastPageCheck(OverflowPass& pass, bool isLast)
{
    FContext* ctx = pass.ctx;
    const bool oldBlankAtEnd = pass.blankAtEnd;
    const bool oldSettled = m_lastSettled;
    const bool oldChosen = m_chosenForLast;
    FObject* master = ctx->pages.currentPageMaster;
    FObject* conditional = ctx->pages.chosenConditional;
    // The selection writes to the shared page state and to m_chosenForLast, which is why the old
    // values are saved above and the master is put back on every way out.
    FObject* m = selectPageMaster(false, isLast);
    // Notes that a page chosen as the last one is now being taken back as an ordinary page; a
    // later check then adds a blank page and does not make the page again.
    m_lastSettled = !pass.final && oldChosen && !m_chosenForLast;
    auto restoreMaster = [&]() {
        ctx->pages.currentPageMaster = master;
        ctx->pages.chosenConditional = conditional;
    };
    const bool differs = m && m != master;
    // While a pending flow has content left, it is not known which page will be the last, so the
    // flags are reset and the question stays open.
    if (differs && m_pendingFlow && !m_pendingFlow->isEnded()) {
        m_lastDependent = true;
        m_chosenForLast = false;
        m_lastSettled = false;
        pass.blankAtEnd = oldBlankAtEnd;
        restoreMaster();
        return;
    }
    if (!differs) {
        restoreMaster();
        return;
    }
    if (ctx->pages.currentFlow != m_currentFlow) {
        restoreMaster();
        return;
    }
    if (oldSettled) {
        // Already redone once: the last page will be a blank one made as the last.
        pass.blankAtEnd = true;
        restoreMaster();
        return;
    }
    Area* page = ctx->getCurrentPage();
    Area* nf = ctx->getCurrentNormalFlowReferenceArea();
    // From the flow up to its column and from there to the main area. Any other kind of area there
    // means that no set of columns can be moved as a whole.
    Area* main = nf && nf->getParentArea() ? nf->getParentArea()->getParentArea() : nullptr;
    if (main && main->getAreaName() != KN_MainReferenceArea)
        main = nullptr;
    Area* first = main ? main->getFirstChildArea() : nullptr;
    if (!page || !first) {
        restoreMaster();
        return;
    }
    if (!hasBodyLike(m, ctx->pages.currentRegion)) {
        // A page made with m would give the flow no body and drop what this page holds: the
        // page stays, and a blank last page follows it. With other bodies on the page, their
        // flows may still go on past it: the end hook decides once they have been placed.
        if (hasOtherBody(page, ctx->pages.currentRegion)) {
            m_lastDependent = true;
            m_chosenForLast = false;
            m_lastSettled = false;
            pass.blankAtEnd = oldBlankAtEnd;
        } else {
            pass.blankAtEnd = true;
        }
        restoreMaster();
        return;
    }
    if (!m_lastSettled && hasOtherBody(page, ctx->pages.currentRegion)) {
        // Several bodies: the content cannot move as a whole; the end hook decides.
        if (m_chosenForLast && !oldChosen) {
            m_lastDependent = true;
            m_chosenForLast = false;
            m_lastSettled = false;
        }
        restoreMaster();
        return;
    }
    // Has to be worked out before the page is dropped, since it compares the new master with the
    // sizes of the areas on the old page.
    const bool relayout = lastBodyNeedsRelayout(m, page, main, pass.n, m_lastSettled);
    KvPtr<Area> holdPage(page);
    KvPtr<Area> holdFirst(first);
    Area* oldRegion = main->getParentArea();
    KvPtr<Area> holdRegion(oldRegion);
    dropCurrentPage();
    // The trial selection is undone before the page is created, so that creation starts from the
    // same state as for any other page.
    restoreMaster();
    // The exception is kept back until the notes and fixed viewports have been taken off the old
    // page; thrown at once, it would leave them behind on a page no longer in the tree.
    FObject* redo = nullptr;
    try {
        createPageKeepingOpen(this, first, false, pass.final);
    } catch (FObject* thrown) {
        // The new page already lays the moved content out again.
        redo = thrown;
    }
    moveNotesOfDroppedPage(oldRegion);
    // Fixed viewports go with the content onto the page made again.
    if (Area* newPage = ctx->getCurrentPage(); newPage && newPage != page) {
        for (Area* a = page->getFirstChildArea(); a;) {
            // Read before the append, which links the area into the new page and changes its
            // sibling.
            Area* next = a->getNextSiblingArea();
            if (kvCast<FixedViewportArea>(a)) {
                KvPtr<Area> hold(a);
                newPage->appendChild(a);
                FOMarker::updateMarkerSpans(a, /*recurse=*/true, ctx->pages.currentPageNumber);
            }
            a = next;
        }
    }
    if (redo)
        throw redo;
    if (relayout) {
        Area* f = getFlowReferenceArea(first);
        // An empty first flow followed by a column number 1 means that the content starts in the
        // next row, so the layout is opened there.
        if (f && !f->getFirstChildNormalArea() && first->getNextSiblingArea() &&
            first->getNextSiblingArea()->getColumnNumber() == 1)
            f = getFlowReferenceArea(first->getNextSiblingArea());
        if (f)
            ctx->openContinuedAreas(f);
        return;
    }
    // Without a relayout the lines stay as they are, and a finished flow only has its stretched
    // spaces settled and its finishing done again for the new page.
    if (Area* f = ctx->getCurrentNormalFlowReferenceArea(); f && f->isFinished()) {
        settleStretchedLineSpaces(f);
        f->refinish();
    }
}

bool FOPageSequence::hasOtherBody(Area* page, FObject* region)
{
    Area* pageReference = page->getFirstChildArea();
    // Compares region objects, not names, so a second region-body on the page counts whatever it
    // is called. The viewports are children of the page's reference area, one level below the
    // page.
    for (Area* a = pageReference ? pageReference->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea()) {
        auto* rv = kvCast<RegionViewportArea>(a);
        if (rv && rv->getFORegion() && rv->getFORegion()->getFOName() == KN_region_body && rv->getFORegion() != region)
            return true;
    }
    return false;
}

// Whether the body of master m takes the main area's columns as they are laid out: the same
// width and orientation, enough height and enough columns.
bool FOPageSequence::lastBodyNeedsRelayout(FObject* m, Area* page, Area* main, int32_t n, bool settled)
{
    Area* pageReference = page->getFirstChildArea();
    const KvValue orientation = m->getPropertyValue(FPName(KN_reference_orientation));
    // A plain number is taken as degrees, an angle is converted to them, and a value that is not
    // numeric counts as no rotation.
    const int32_t turned = Area::normalizeOrientation(
        orientation.isNumeric() ? static_cast<int64_t>(orientation.getRealValue(orientation.isAngle() ? KU_DEG : KU_NUMBER)) : 0);
    if (!pageReference || turned != pageReference->getReferenceOrientation())
        return true;
    FObject* body = nullptr;
    for (FObject* c = kvCast<FObject>(m->getFirstChild()); c && !body; c = c->getNextSiblingFO())
        if (c->getFOName() == KN_region_body)
            body = c;
    Area* ref = main->getParentArea();
    if (!body || !ref)
        return true;
    // The areas are measured along the text, the master across the page, so vertical text swaps
    // the two before they are compared.
    float a = lengthOr0(ref->getIPDim());
    float b = lengthOr0(ref->getBPDim());
    if (ref->isVerticalText())
        std::swap(a, b);
    const float w = m->getRegionContentWidth(body, true);
    const float h = m->getRegionContentHeight(body, true);
    // The negated comparisons also ask for a relayout when a size is NaN. A settled page must
    // match in height too, while otherwise a different height is judged further down.
    if (!(std::abs(w - a) <= kTol) || (settled && !(std::abs(h - b) <= kTol)))
        return true;
    Area* firstColumn = main->getFirstChildArea();
    Area* lastColumn = main->getLastChildArea();
    // Columns that were cut at the old height would be cut elsewhere in a taller body, so content
    // that reached a second column is laid out again.
    if (h > b && lastColumn && lastColumn->getColumnNumber() > 1)
        return true;
    if (h < b) {
        // The lowest point any column reaches. Columns at 0 and 100 with contents of 500 and 450
        // need 550, so a body of 600 takes them as they are and one of 540 does not.
        float needed = 0.0f;
        for (Area* c = main->getFirstChildArea(); c; c = c->getNextSiblingArea())
            needed = std::max(needed, contentOf(c) + lengthOr0(c->getPosition(DRSide::BEFORE)));
        if (h < needed)
            return true;
    }
    const KvValue countValue = body->getPropertyValue(FPName(KN_column_count));
    const int32_t count = std::max(countValue.isNumeric() ? countValue.getIntegerValue() : 1, 1);
    const int32_t current = firstColumn ? std::max(firstColumn->getColumnCount(), 1) : 1;
    if (!settled && count < current)
        return true;
    // The number of the last column the fragments reach: three fragments from column 1 need three
    // columns, and two fragments from column 2 need three as well.
    if ((!settled || count == current) && firstColumn && count < n - 1 + firstColumn->getColumnNumber())
        return true;
    return settled && count != current;
}

// Notes of the dropped page go into the region of the flow area the walk goes on in.
void FOPageSequence::moveNotesOfDroppedPage(Area* oldRegion)
{
    Area* f = getFContext()->getCurrentNormalFlowReferenceArea();
    // Goes up from the current flow to its region. If that is the old region itself, or there is
    // none, the notes stay where they are.
    Area* region = f;
    while (region && region->getAreaName() != KN_RegionReferenceArea)
        region = region->getParentArea();
    if (!oldRegion || !region || region == oldRegion)
        return;
    bool moved = false;
    for (Area* a = oldRegion->getFirstChildArea(); a;) {
        Area* next = a->getNextSiblingArea();
        if (a->getAreaName() == KN_BeforeFloatReferenceArea || a->getAreaName() == KN_FootnoteReferenceArea) {
            KvPtr<Area> hold(a);
            region->appendChild(a);
            moved = true;
        }
        a = next;
    }
    // The notes take room from the main area, so its height is fitted again, but only when
    // something has moved.
    if (moved)
        fitMainAreaToNotes(f);
}

// Runs once at the end of splitOverflow. A call that is not final only puts the layout back where
// it has to go on; a final one places waiting notes or an unplaced flow, then adds pages for
// backgrounds, and last the blank pages for the page count.
void FOPageSequence::finishOverflow(OverflowPass& pass)
{
    FContext* ctx = pass.ctx;
    const bool final = pass.final;
    bool toBlankPages = false;
    if (final) {
        if (Area* f = ctx->getCurrentNormalFlowReferenceArea())
            fitFloatsAndFootnotes(f, nullptr, false, false, true);
    }
    Area* current = ctx->getCurrentNormalFlowReferenceArea();
    if (final && current && hasContinuedNoteArea(current)) {
        // Notes still waiting get further columns or pages; each round moves them on, and
        // the rounds are bounded like every run of pages without progress.
        for (int32_t round = 0; round < kMaxPagesWithoutFlow; ++round) {
            // Read anew in each round, because the round before may have moved the layout to
            // another column or page.
            Area* f = ctx->getCurrentNormalFlowReferenceArea();
            if (!f || !hasContinuedNoteArea(f))
                break;
            Area* col = f->getParentArea();
            if (!col)
                break;
            // Column footnotes go on in the next column of the row first.
            if (col->getColumnNumber() < col->getColumnCount() && moveContinuedNoteAreas(f, nullptr)) {
                // Nothing but notes goes past this column, so it is closed before the layout moves
                // on to the next one.
                if (!f->isFinished()) {
                    f->finish();
                    col->finish();
                }
                Area* nextCol = col->getNextSiblingArea();
                if (Area* nextFlow = getFlowReferenceArea(nextCol)) {
                    // The column made for the notes is begun once the flow goes on in it.
                    nextCol->begin();
                    nextFlow->begin();
                    ctx->setCurrentArea(nextFlow);
                    fitFloatsAndFootnotes(nextFlow, nullptr, false, false, true);
                }
                continue;
            }
            // No column is left in the row, so an empty continuation of the flow and of its column
            // is made to carry the notes to a new page. If either split gives nothing, the rounds
            // end.
            KvPtr<Area> newFlow = f->splitArea(nullptr);
            KvPtr<Area> newCol = col->splitArea(nullptr);
            if (!newFlow || !newCol)
                break;
            newCol->appendChild(newFlow.get());
            // The continuation holds none of the flow's content, so its running amount starts from
            // zero.
            if (auto* flowArea = kvCast<FlowReferenceArea>(newFlow.get()))
                flowArea->setRunningContentAmount(DRLengthRange(KvLength(0.0f)));
            createPageKeepingOpen(this, newCol.get(), false, ruleHolds(pass.rule, ctx, 1));
            if (!f->isFinished())
                f->finish();
            if (!col->isFinished())
                col->finish();
            fitFloatsAndFootnotes(newFlow.get(), nullptr, false, false, true);
            if (ctx->pages.currentFlow != m_currentFlow)
                break;
        }
        // Pages may have been added since the rule was last asked, so it is asked again about the
        // count as it now stands.
        pass.blankAtEnd = !ruleHolds(pass.rule, ctx, 0);
        toBlankPages = true;
    } else if (final && hasUnplacedFlow()) {
        const int32_t shownBefore = m_backgroundPageShown;
        if (m_flowMap) {
            createPage(nullptr, false, false);
        } else {
            createPage(nullptr, true, true);
            // Recorded so that the loop below does not expect a new graphic page from this page as
            // well.
            pass.noProgressYet = m_backgroundPageCount != 0 && m_backgroundPageShown == shownBefore;
        }
        pass.blankAtEnd = !ruleHolds(pass.rule, ctx, 0);
        toBlankPages = true;
    } else {
        if (!pass.blankAtEnd && pass.startArea) {
            // The start area may have been split over several pages; its last continuation is
            // where content goes on, and the current page is moved to match it.
            Area* last = pass.startArea->getLastContinued();
            ctx->setCurrentArea(last);
            Area* page = last ? last->getContainingPage() : nullptr;
            if (page && page != ctx->getCurrentPage())
                ctx->setCurrentPage(page);
        }
        if (!final)
            return;
        toBlankPages = true;
    }
    if (toBlankPages && final && m_backgroundPageCount != 0) {
        // One blank page per graphic page not shown yet; a page that shows no new graphic
        // page is tried once more, a second one ends the adding.
        bool retried = false;
        const int32_t total = m_backgroundPageCount;
        for (int32_t attempt = 0; m_backgroundPageShown < total && attempt < kMaxPagesWithoutFlow; ++attempt) {
            const int32_t s = m_backgroundPageShown;
            bool isLast = false;
            bool progress = true;
            if (pass.noProgressYet) {
                // The page was already made above, so this round creates none and goes straight to
                // the second attempt.
                pass.noProgressYet = false;
                isLast = !pass.blankAtEnd;
                progress = false;
            } else {
                // Only the page for the last graphic page left may end the sequence: with three in
                // all and one shown, the first page made is an ordinary one and the second may be
                // the last.
                if (!retried && s == total - 1)
                    isLast = ruleHolds(pass.rule, ctx, 1);
                createPage(nullptr, true, isLast);
                progress = m_backgroundPageShown != s;
            }
            if (progress)
                continue;
            if (isLast) {
                // A page made as the last has ended the sequence, so the graphic pages still
                // missing are counted as shown and the loop stops.
                m_backgroundPageShown = total;
                break;
            }
            if (s == total - 1)
                isLast = ruleHolds(pass.rule, ctx, 1);
            createPage(nullptr, true, isLast);
            if (m_backgroundPageShown == s)
                break;
            retried = true;
        }
        pass.blankAtEnd = !ruleHolds(pass.rule, ctx, 0);
    }
    if (final && pass.blankAtEnd) {
        int32_t missing = countMissingPages(pass.rule, ctx, 0);
        // The count is right, but a blank page is still wanted as the last one. Adding a whole
        // modulus keeps the count right: with a modulus of 2 and four pages, two more make six.
        if (missing == 0)
            missing = std::max(pass.rule.modulus, 1);
        // An extension form may ask for any modulus; the pages added are bounded.
        missing = std::min(missing, kMaxPagesWithoutFlow);
        // Creates all but one of the missing pages as ordinary blanks, since only the final one
        // may be made as the last: three missing pages give two here and one below.
        for (int32_t i = 0; i + 1 < missing; ++i)
            createPage(nullptr, true, false);
        createPage(nullptr, true, true);
    }
}

// Splits the current column, places its fragments and, for a final call, completes the sequence's
// pages. Returns true when more than one fragment was left to place; false also covers the cases
// in which there is nothing to split.
bool FOPageSequence::splitOverflow(bool final, bool balance, bool closing, FObject* fo)
{
    FContext* ctx = getFContext();
    if (!ctx)
        return false;
    // A flow no further page can take overflows where it stands.
    if (m_strandedFlow && m_currentFlow == m_strandedFlow)
        return false;
    Area* flowArea = ctx->getCurrentNormalFlowReferenceArea();
    if (!flowArea)
        return false;
    OverflowPass pass;
    pass.ctx = ctx;
    pass.final = final;
    pass.balance = balance;
    pass.closing = closing;
    pass.fo = fo;
    pass.startArea = ctx->getCurrentArea();
    pass.startPage = ctx->getCurrentPage();
    pass.flow = flowArea;
    Area* parent = flowArea->getParentArea();
    // Only a flow that stands directly in a column can be split here; under any other parent the
    // call ends before anything has changed.
    pass.column = kvCast<ColumnReferenceArea>(parent) ? parent : nullptr;
    if (!pass.column)
        return false;
    KvPtr<Area> holdColumn(pass.column);
    // Comes before the split so that the columns are cut to the height the notes leave free.
    fitMainAreaToNotes(flowArea);
    const bool restartPending = m_pendingFlow && !m_pendingFlow->isEnded() && m_pendingFlow->isContinuationPending();
    if (final && ctx->pages.currentFlow == m_currentFlow && !restartPending)
        pass.rule = getForcePageCountRule();

    // A further pass is needed only after a column has moved whole or when notes on the last page
    // call for a new split; three passes bound both.
    for (int32_t passes = 0; passes < 3; ++passes) {
        Area* column = pass.column;
        pass.overflowedBefore = pass.flow && pass.flow->isOverflowed();
        pass.n = MultiColumnReferenceArea::splitColumns(column, final, balance, closing, fo, false, kKeepAlways);
        // A column numbered past the row's count has no slot on this page. Column 3 of 2 goes back
        // to column 2 and n grows from 1 to 2, so that placement starts from a column that really
        // stands on the page.
        while (column->getColumnNumber() > column->getColumnCount() && column->getPreviousSiblingArea()) {
            column = column->getPreviousSiblingArea();
            ++pass.n;
            pass.flow = getFlowReferenceArea(column);
        }
        pass.column = column;
        holdColumn = column;
        pass.overflowed = pass.flow && pass.flow->isOverflowed();
        const KvName bt = getFlowBreakType(column);

        // A page that stands already with the parity its flow's break asked for overflows
        // as any other: its fragments were lost in columns of pages never made.
        if (isParityBreak(bt) || (bt == KN_page && column->getPreviousSiblingArea())) {
            // A plain page break ends the pass whether or not pages were made. A parity break for
            // which none were needed goes on below.
            if (makeBreakPages(pass, column, bt) || !isParityBreak(bt))
                break;
        }
        bool next = false;
        bool afterSplitting = false;
        bool errorCheck = false;
        if (pass.n == 1) {
            if (!pass.overflowedBefore && pass.overflowed)
                checkSpan(column, fo);
            // A single fragment that cannot break inside may move whole to a new page.
            if (MultiColumnReferenceArea::getKeepAtColumnTop(column, fo) == kKeepAlways) {
                afterSplitting = true;
            } else {
                auto* flow = kvCast<FlowReferenceArea>(getFlowReferenceArea(column));
                if (!flow)
                    break;
                pass.flow = flow;
                if (!flow->isOverflowed() && !firstLineBeyondRoom(column) &&
                    lengthOr0(flow->getSideFloatOverhang(flow->findFirstBreakArea(), false)) <= roomOf(column))
                    break;
                // Cleared before the move, so that the flag afterwards tells about the new place
                // and not the old one.
                flow->setOverflowed(false);
                pass.overflowed = false;
                if (contentOf(column) <= roomOf(column)) {
                    errorCheck = true;
                } else {
                    if (m_chosenForLast) {
                        // The page was made as the last one and content goes on: made again.
                        Area* first = column->getParentArea() ? column->getParentArea()->getFirstChildArea() : nullptr;
                        KvPtr<Area> holdFirst(first);
                        Area* page = ctx->getCurrentPage();
                        KvPtr<Area> holdPage(page);
                        dropCurrentPage();
                        // Set so that a later lastPageCheck with another master adds a blank last
                        // page, and does not make this page a second time.
                        m_lastSettled = true;
                        if (first) {
                            createPageKeepingOpen(this, first, false, false);
                            if (Area* f = getFlowReferenceArea(first))
                                ctx->openContinuedAreas(f);
                        }
                    }
                    // When the column is kept with a span before it, the page break goes in front
                    // of the split-off end of the span, so that the two move together.
                    if (Area* span = splitSpanForColumnKeep(column)) {
                        if (auto* spanFlow = kvCast<FlowReferenceArea>(getFlowReferenceArea(span)))
                            spanFlow->setContentBreakType(KvName(KN_page));
                        FOMarker::updateMarkerSpans(span, /*recurse=*/true, 0);
                        FOMarker::updateMarkerSpans(column, /*recurse=*/true, 0);
                        Area* beforeSpan = span->getPreviousSiblingArea();
                        KvPtr<Area> holdBefore(beforeSpan);
                        Area* beforeFlow = kvCast<NormalFlowReferenceArea>(getFlowReferenceArea(beforeSpan));
                        // The flow that stays behind has its notes fitted while it is still on the
                        // current page; what does not fit there is moved to the kept flow after
                        // the new page exists.
                        if (beforeFlow)
                            fitFloatsAndFootnotes(beforeFlow, nullptr, false, false, final);
                        createPageKeepingOpen(this, span, false, false);
                        restackAfterSpan(ctx, span, column);
                        if (beforeFlow)
                            moveContinuedNoteAreas(beforeFlow, flow);
                    } else {
                        flow->setContentBreakType(KvName(KN_page));
                        // The column had its place below other content; on the new page it starts
                        // at the top.
                        column->setPosition(DRSide::BEFORE, KvLength(0.0f));
                        if (Area* prev = column->getPreviousSiblingArea())
                            if (Area* prevFlow = getFlowReferenceArea(prev))
                                fitFloatsAndFootnotes(prevFlow, nullptr, false, false, final);
                        createPageKeepingOpen(this, column, false, false);
                    }
                    if (!pass.movedOnce && (balance || float(flow->getContentAmount().getLength()) >
                                                           float(flow->getAmountLimit(nullptr)))) {
                        // The column is opened again because the next pass has to split it on the
                        // page it has just reached.
                        if (column->isFinished())
                            column->setFinished(false);
                        pass.movedOnce = true;
                        next = true;
                    } else {
                        errorCheck = true;
                    }
                }
            }
        } else if (pass.n > 1) {
            if (!pass.overflowedBefore &&
                (pass.overflowed || contentOf(column) > lengthOr0(column->getBPDimRange().getLength()) + kTol))
                checkSpan(column, fo);
            afterSplitting = true;
        } else {
            afterSplitting = true;
        }
        if (next)
            continue;

        bool skipToNotes = false;
        if (afterSplitting) {
            const bool atTop = std::abs(lengthOr0(column->getPosition(DRSide::BEFORE))) <= kTol;
            // A column at the top of a later page has nothing above it to get away from, so
            // looking for another place is worthwhile only lower down or on the sequence's first
            // page.
            if (!(atTop && ctx->pages.pagesInSequence != 1)) {
                Area* region = column->getParentArea() ? column->getParentArea()->getParentArea() : nullptr;
                if (!childOfKind(region, KN_BeforeFloatReferenceArea)) {
                    // When the last fragment overflows in a column after the first, the row is
                    // laid out again. The first fragment then counts as placed, and the work goes
                    // on with the one after it.
                    Area* last = column->getLastContinued();
                    Area* lastFlow = getFlowReferenceArea(last);
                    if (last && last->getColumnNumber() > 1 && lastFlow && lastFlow->isOverflowed()) {
                        if (column->getParentArea() && column->getParentArea()->getAreaName() == KN_MainReferenceArea)
                            MultiColumnReferenceArea::layoutColumns(column->getParentArea());
                        if (pass.n > 1 && column->getNextContinued()) {
                            --pass.n;
                            column = column->getNextContinued();
                            pass.column = column;
                            holdColumn = column;
                            pass.flow = getFlowReferenceArea(column);
                        }
                    }
                }
                Area* flow = getFlowReferenceArea(column);
                // A single fragment that overflows in a later column of the row may still be
                // helped by a break further up.
                if (pass.n == 1 && column->getColumnNumber() > 1 && flow && flow->isOverflowed()) {
                    flow->setOverflowed(false);
                    pass.overflowed = false;
                    if (contentOf(column) <= roomOf(column)) {
                        skipToNotes = true;
                    } else {
                        Area* place = nullptr;
                        if (kvCast<SpanReferenceArea>(column) && column->getPreviousContinued())
                            place = column;
                        // Goes back over the siblings to the nearest column that is not kept with
                        // the one before it, or to a span that can be split for the keep. The
                        // whole run from there on then moves.
                        for (Area* c = column; c && !place; c = c->getPreviousSiblingArea()) {
                            if (MultiColumnReferenceArea::getKeepBetweenColumns(c, nullptr) != kKeepAlways)
                                place = c;
                            else
                                place = splitSpanForColumnKeep(c);
                        }
                        if (!place) {
                            // With no place to break, the overflow flag cleared above is set
                            // again, so that the overflow can still be reported.
                            pass.overflowed = true;
                            flow->setOverflowed(true);
                        } else if (place != column) {
                            createPageKeepingOpen(this, place, false, false);
                            if (Area* f = getFlowReferenceArea(place))
                                ctx->openContinuedAreas(f);
                        } else {
                            if (auto* f = kvCast<FlowReferenceArea>(flow))
                                f->setContentBreakType(KvName(KN_page));
                            createPageKeepingOpen(this, column, false, false);
                        }
                    }
                }
            }
        }
        (void)errorCheck;

        // Footnote space gives way before an overflow is reported.
        if (pass.overflowed && !skipToNotes) {
            // The column's own footnotes come first; if they take no height, the footnote area of
            // the region is tried.
            Area* notes = childOfKind(column, KN_FootnoteReferenceArea);
            if (!notes || lengthOr0(notes->getBPDimRange().getLength()) <= kTol) {
                Area* grand = column->getParentArea() ? column->getParentArea()->getParentArea() : nullptr;
                notes = childOfKind(grand, KN_FootnoteReferenceArea);
            }
            Area* flow = pass.flow;
            const float dim = notes ? lengthOr0(notes->getBPDimRange().getLength()) : 0.0f;
            if (notes && flow && dim > kTol) {
                const float over = lengthOr0(flow->getContentAmount().getLength()) - lengthOr0(flow->getAmountLimit(nullptr));
                // Notes give up just as much as the flow is over: 30 high with an overflow of 10
                // leaves 20, while an overflow of 40 takes all of it.
                notes->setBPDimRange(DRLengthRange(KvLength(over <= dim ? dim - over : 0.0f)));
                fitFloatsAndFootnotes(flow, nullptr, false, false, final);
                fitMainAreaToNotes(flow);
                // Measured again after the refit, because giving up height does not ensure that
                // the content now fits.
                if (lengthOr0(flow->getContentAmount().getLength()) - lengthOr0(flow->getAmountLimit(nullptr)) <= kTol) {
                    pass.overflowed = false;
                    flow->setOverflowed(false);
                }
            }
        }
        if (!pass.overflowedBefore && pass.overflowed && column->isErrorIfOverflow())
            reportOverflow(column);
        if (pass.n > 1 && pass.flow) {
            // The fragments after the first have flags of their own, which the comparison above
            // does not cover.
            for (Area* f = pass.flow->getNextContinued(); f; f = f->getNextContinued())
                if (f->isOverflowed() && f->isErrorIfOverflow())
                    reportOverflow(f);
        }
        // Two fragments from column 2 of 2 reach column 3, so the page chosen as the last one
        // cannot be the end.
        if (pass.final && m_chosenForLast && column->getColumnNumber() - 1 + pass.n > column->getColumnCount())
            pass.final = false;

        if (pass.n > 1) {
            // Fragments that run past a page chosen as the last are not placed yet; unless columns
            // are being balanced, the end check below takes up that page again first.
            if (!(!pass.final && m_chosenForLast && ctx->pages.currentFlow == m_currentFlow)) {
                placeFragments(pass);
                settleColumnNotesOfFragments(pass.flow);
                const int32_t count = std::max(column->getColumnCount(), 1);
                // Exactly one fragment lies past the row, as with three fragments in two columns,
                // so the last page holds a single column. If its notes push something behind them,
                // that column gets a pass of its own.
                if (pass.final && column->getColumnNumber() - 1 + pass.n == count + 1) {
                    Area* f = ctx->getCurrentNormalFlowReferenceArea();
                    Area* col = f ? f->getParentArea() : nullptr;
                    Area* notes = childOfKind(col, KN_FootnoteReferenceArea);
                    if (notes) {
                        fitFloatsAndFootnotes(f, nullptr, false, false, final);
                        if (notes->getNextSiblingArea() && passes + 1 < 3) {
                            if (col->isFinished())
                                col->setFinished(false);
                            pass.column = col;
                            pass.flow = f;
                            continue;
                        }
                    }
                }
            }
        }

        // End checks.
        if (pass.final) {
            // The order matters: with a wrong page count, or with notes still waiting, more pages
            // follow, so this page is not the last and its master needs no check.
            if (!ruleHolds(pass.rule, ctx, 0)) {
                pass.blankAtEnd = true;
            } else if (Area* f = ctx->getCurrentNormalFlowReferenceArea(); f && hasContinuedNoteArea(f)) {
            } else if (m_lastDependent) {
                lastPageCheck(pass, pass.final);
            }
        } else if (column->getColumnNumber() - 1 + pass.n > column->getColumnCount() && m_chosenForLast && !balance) {
            // Content goes on past a page chosen as the last, so the page is checked again as an
            // ordinary one.
            lastPageCheck(pass, false);
        }
        break;
    }
    // Reached from every way out of the loop, so a pass that ended early still gets its end pages
    // and its current area set.
    finishOverflow(pass);
    return pass.n > 1;
}

} // namespace DroEngine
