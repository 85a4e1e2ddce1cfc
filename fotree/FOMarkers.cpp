/*
 * Records on which pages and table fragments markers begin and end, and brings the content of a
 * chosen marker into the element that retrieves it. Formatting a marker lays out none of its
 * content: it enters the document's marker list and flags the area that holds it.
 * updateMarkerSpans later fills in the spans from the areas, and selectMarker compares them with
 * the page being formatted. formatRetrievedMarker then hangs the marker under the retriever, walks
 * its content and puts it back. A last page of 0 means that the end is not known yet, and the list
 * keeps registration order, which both pruning and selection rely on.
 */
#include "fotree/FOMarkers.h"

#include <algorithm>
#include <climits>

#include "Area.h"
#include "Bidi.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"

namespace DroEngine {

namespace {

bool named(const KvNode* node, KvNameEnum name)
{
    return node && node->isFO() && node->getFOName() == name;
}

FOMarker* markerAt(const KvPtr<FObject>& entry)
{
    return kvCast<FOMarker>(entry.get());
}

// The table area the area lies in: the nearest whose table holds retrieve-table-markers, else
// the nearest; null outside tables.
Area* tableAreaOf(const Area* area)
{
    Area* nearest = nullptr;
    for (Area* a = area ? area->getParentArea() : nullptr; a; a = a->getParentArea()) {
        if (!kvCast<TableArea>(a))
            continue;
        if (!nearest)
            nearest = a;
        const auto* table = kvCast<FOTable>(a->getGeneratedBy());
        if (table && table->hasRetrievedTableMarkers())
            return a;
    }
    // An area that is itself a table is weighed only after the walk: an enclosing table with
    // retrieve-table-markers wins over it, but it wins over an enclosing table without them.
    if (kvCast<TableArea>(area))
        return const_cast<Area*>(area);
    return nearest;
}

} // namespace

int32_t FOMarker::getLandingPage(const Area* area)
{
    const int32_t own = area->getAbsPageNumber();
    for (const Area* a = area; a; a = a->getParentArea())
        if (kvCast<NormalFlowReferenceArea>(a))
            return std::max(own, a->getAbsPageNumber());
    return own;
}

namespace {

const Area* firstOfChain(const Area* area)
{
    const Area* a = area;
    while (a && a->getPreviousContinued())
        a = a->getPreviousContinued();
    return a;
}

// The first significant node after node among its following siblings, descending into
// wrappers; markers and white-space text are passed over.
const KvNode* significantAfter(const KvNode* node)
{
    // Only following siblings are searched, never those of the parent, so null means that nothing
    // significant follows within the same parent. A wrapper holding nothing significant is passed
    // over like white space.
    for (const KvNode* n = node ? node->getNextSibling() : nullptr; n; n = n->getNextSibling()) {
        if (named(n, KN_marker))
            continue;
        if (n->isTextNode() && KvChar::isEmptyOrWhitespace(n->getText()))
            continue;
        if (named(n, KN_wrapper)) {
            if (const KvNode* first = n->getFirstChild()) {
                const KvNode* inner = (named(first, KN_marker) || (first->isTextNode() && KvChar::isEmptyOrWhitespace(first->getText())))
                                          ? significantAfter(first)
                                          : first;
                if (inner)
                    return inner;
            }
            continue;
        }
        return n;
    }
    return nullptr;
}

// The last significant node of parent, descending into trailing wrappers; null when that
// node is a marker.
const KvNode* lastSignificantOf(const KvNode* parent)
{
    for (const KvNode* n = parent ? parent->getLastChild() : nullptr; n; n = n->getPreviousSibling()) {
        if (n->isTextNode() && KvChar::isEmptyOrWhitespace(n->getText()))
            continue;
        if (named(n, KN_marker))
            return nullptr;
        if (named(n, KN_wrapper)) {
            // A trailing wrapper that is empty, or whose own last significant node is a marker,
            // yields null here and the search goes on with the node before it.
            if (const KvNode* inner = lastSignificantOf(n))
                return inner;
            continue;
        }
        return n;
    }
    return nullptr;
}

bool generatedInside(const Area* area, const KvNode* node)
{
    const FObject* fo = area ? area->getGeneratedBy() : nullptr;
    return fo && node && (fo == node || fo->isDescendantOf(node));
}

} // namespace

// ---- FOMarker ------------------------------------------------------------------------------

bool FOMarker::isMarkerLike(const FObject* fo, bool excludeMarker)
{
    if (!fo)
        return false;
    // With excludeMarker set, a caller can ask for the other marker-like elements alone, as
    // findRetrievePoint does when it treats markers separately.
    if (fo->isMarker())
        return !excludeMarker;
    if (fo->isFolioPrefixOrSuffix())
        return true;
    switch (static_cast<KvNameEnum>(fo->getFOName().getCode())) {
    case KN_index_page_citation_list_separator:
    case KN_index_page_citation_range_separator:
    case KN_index_page_number_prefix:
    case KN_index_page_number_suffix:
        return true;
    default:
        return false;
    }
}

int32_t FOMarker::getFragmentNumber(const Area* table)
{
    // Numbers start at 1 for the first fragment, so 0 is free to mean that the area lies in no
    // table.
    if (!table)
        return 0;
    // The chain loses its first parts when their pages are written and freed; a table
    // fragment keeps its own number.
    if (const auto* fragment = kvCast<TableArea>(table))
        return fragment->getFragmentNumber();
    int32_t n = 1;
    for (const Area* a = table->getPreviousContinued(); a && n < INT32_MAX; a = a->getPreviousContinued())
        ++n;
    return n;
}

bool FOMarker::isRepeatedTableContent(const Area* area)
{
    // The walk goes through all ancestors, so content nested deep in a repeated row or cell counts
    // too. A header or footer row is a repeat only in a later fragment of its table; a cell is one
    // when it is a continued part with repeat-at-continued set.
    for (const Area* a = area; a; a = a->getParentArea()) {
        if (kvCast<TableRowArea>(a)) {
            const Area* table = tableAreaOf(a);
            const FObject* row = a->getGeneratedBy();
            if (table && !table->isFirst() && row &&
                (row->getAncestorFO(KvName(KN_table_header)) || row->getAncestorFO(KvName(KN_table_footer))))
                return true;
        }
        if (kvCast<TableCellArea>(a) && !a->isFirst() && a->getTrait(FPName(KN_repeat_at_continued)).isTrue())
            return true;
    }
    return false;
}

KvNode* FOMarker::checkParent(KvNode* parent)
{
    // A float, footnote or marker at any depth above forbids the marker, and the nearest one is
    // returned as the culprit; null means that the parent is acceptable.
    for (KvNode* n = parent; n && n->isFO(); n = n->getParentNode())
        if (named(n, KN_float) || named(n, KN_footnote) || named(n, KN_marker))
            return n;
    return nullptr;
}

void FOMarker::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    m_bidiManager = Bidi::pushResetEmbedLevel2(this);
    // The flag, not the manager pointer, tells endFormatting whether there is an embedding level
    // to pop.
    m_bidiPushed = true;
    m_markerClassName = getPropertyValue(FPName(KN_marker_class_name)).getNameValue();
    m_enclosingTable = getAncestorFO(KvName(KN_table));
    // A reformatting pass must not enter the marker a second time; its list entry from the first
    // pass stays in use.
    if (!ctx->isReformatting())
        registerInList(ctx);
    if (m_enclosingTable)
        markTableAncestors();
    // Going straight to the leaving visit keeps the walk out of the children; they are formatted
    // only when a retrieve element asks for them.
    ctx->setNextFO(this, FOVisit::kLeaving);
}

void FOMarker::registerInList(FContext* ctx)
{
    Area* a = ctx->getCurrentArea();
    // A line is only part of its block, so the marker is tied to the area around the line. The
    // flag set below is what makes updateMarkerSpans look at that area later.
    if (a && a->isLineArea())
        a = a->getParentArea();
    if (!a)
        return;
    a->setNodeFlag(Area::kHoldsMarkers, true);
    int32_t page = a->getAbsPageNumber();
    const Area* table = tableAreaOf(a);
    // In a continued table the page of the first fragment is used for pruning, so entries that
    // ended on the pages since the table began are not taken as the newest finished one and still
    // count for it.
    if (table && !table->isFirst())
        page = firstOfChain(table)->getAbsPageNumber();

    // Older entries of the class that ended before the newest one that ended before this page
    // can never be chosen again.
    std::vector<KvPtr<FObject>>& markers = ctx->document.markers;
    // The absolute number of the first page of the current sequence: with 12 pages in all and 4 in
    // this sequence, 12 - 4 + 1 = 9.
    const int32_t sequenceFirst = ctx->pages.absolutePageCount - ctx->pages.pagesInSequence + 1;
    int32_t keep = -1;
    // The walk runs from newest to oldest, so an erase moves only entries already looked at. For
    // page 10 and entries of the class ending on 3, 5 and 8, the 8 sets keep, then 5 and 3 are
    // erased. Entries with last page 0 are still open and are left alone.
    for (size_t i = markers.size(); i-- > 0;) {
        const FOMarker* m = markerAt(markers[i]);
        if (!m || m->m_lastPage == 0)
            continue;
        if (m->m_markerClassName == m_markerClassName) {
            if (keep < 0) {
                if (m->m_lastPage < page)
                    keep = m->m_lastPage;
            } else if (m->m_lastPage < keep) {
                markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(i));
            }
        } else if (m->m_lastPage < sequenceFirst) {
            // A marker of another class that ended before this sequence stops the pruning; what
            // lies further back stays in the list.
            break;
        }
    }
    markers.emplace_back(this);
    // When a repeated header, footer or cell brings the marker in again, its known first page must
    // survive, or the marker would seem to start on each page that repeats it. The fragment number
    // is still renewed.
    if (!(m_firstPage != 0 && isRepeatedTableContent(a)))
        m_firstPage = a->getAbsPageNumber();
    m_firstFragment = FOMarker::getFragmentNumber(table);
}

void FOMarker::markTableAncestors()
{
    // Segment by segment: from the marker's parent up to its table, then from the table's
    // parent up to the next table; a segment already marked ends the marking.
    FObject* from = getParentFO();
    while (from) {
        // Only the start of a segment is tested, which is enough because a segment is marked as a
        // whole. The table itself is not marked, and FOs outside the outermost table are left
        // unmarked too.
        if (from->hasNodeFlag(FOFlag::markerBelow))
            return;
        FObject* fo = from;
        for (; fo && !named(fo, KN_table); fo = fo->getParentFO())
            fo->setNodeFlag(FOFlag::markerBelow, true);
        if (!fo)
            return;
        from = fo->getParentFO();
        if (from && !from->getAncestorFO(KvName(KN_table)) && !named(from, KN_table))
            return;
    }
}

void FOMarker::endFormatting()
{
    if (m_bidiPushed)
        Bidi::popResetEmbedLevel2(this, m_bidiManager.get());
    m_bidiPushed = false;
    m_bidiManager = nullptr;
}

void FOMarker::abortFormatting()
{
    // On an abort the manager is only released; no level is popped, unlike in endFormatting.
    m_bidiPushed = false;
    m_bidiManager = nullptr;
    FObject::abortFormatting();
}

void FOMarker::updateFromArea(Area* area, int32_t pageNumber)
{
    FObject* fo = area->getGeneratedBy();
    // Markers written in the flow can be held by an area generated by the page sequence, so the
    // search for them moves to the flow's children. Without a flow nothing is updated.
    if (named(fo, KN_page_sequence)) {
        FObject* flow = nullptr;
        for (KvNode* c = fo->getFirstChild(); c && !flow; c = c->getNextSibling())
            if (named(c, KN_flow))
                flow = static_cast<FObject*>(c);
        fo = flow;
    }
    if (!fo)
        return;
    // The caller's page number, when not 0, is a lower bound: landing page 3 with pageNumber 4
    // gives 4, landing page 5 with pageNumber 4 stays 5.
    int32_t n = getLandingPage(area);
    if (pageNumber != 0 && n < pageNumber)
        n = pageNumber;
    const int32_t t = FOMarker::getFragmentNumber(tableAreaOf(area));
    const bool repeated = isRepeatedTableContent(area);
    auto direct = [&](FOMarker* m) {
        // The first part of a split area sets where the span begins and the last part where it
        // ends, while middle parts change nothing. An unsplit area is both: on page 6 it gives the
        // span 6 to 6. Repeated content moves the fragment but not the first page.
        if (area->isFirst()) {
            if (!repeated)
                m->m_firstPage = n;
            m->m_firstFragment = t;
        }
        if (area->isLast()) {
            m->m_lastPage = n;
            m->m_lastFragment = t;
        }
    };
    // Markers in wrappers count from the content around them.
    auto inWrapper = [&](FOMarker* m) {
        // A wrapper has no area of its own to measure, so the span begins with the first
        // significant node after the marker and ends with the wrapper's last one. If both are
        // missing, the marker takes the span of the surrounding area.
        const KvNode* next = significantAfter(m);
        const KvNode* last = lastSignificantOf(m->getParentNode());
        if (!next && !last) {
            direct(m);
            return;
        }
        const KvNode* parent = m->getParentNode();
        Area* children = area;
        Area* first = area->getFirstChildArea();
        // Inline content lies one level deeper, inside a line, so its areas are looked for among
        // the children of the first line.
        if (first && first->isLineArea() && next && next->isFO() && static_cast<const FObject*>(next)->isInline())
            children = first;
        Area* c = children->getFirstChildArea();
        while (c && !generatedInside(c, parent))
            c = c->getNextSiblingArea();
        // No area in this part comes from the wrapper, so this part says nothing about the marker
        // and the span stays as it was.
        if (!c)
            return;
        if (c->isFirst() && generatedInside(c, next)) {
            if (!repeated)
                m->m_firstPage = n;
            m->m_firstFragment = t;
        }
        // The areas of the wrapper are taken as one unbroken run of siblings. The end is set only
        // if the last of them is the final part of its own chain and comes from the last
        // significant node; otherwise the content goes on in a later area.
        Area* lastInside = c;
        for (Area* d = c->getNextSiblingArea(); d && generatedInside(d, parent); d = d->getNextSiblingArea())
            lastInside = d;
        if (lastInside->isLast() && generatedInside(lastInside, last)) {
            m->m_lastPage = n;
            m->m_lastFragment = t;
        }
    };
    for (KvNode* c = fo->getFirstChild(); c; c = c->getNextSibling()) {
        if (auto* m = kvCast<FOMarker>(c)) {
            direct(m);
        } else if (named(c, KN_wrapper)) {
            // Depth first through the wrappers nested in it.
            std::vector<KvNode*> stack{c};
            while (!stack.empty()) {
                KvNode* w = stack.back();
                stack.pop_back();
                std::vector<KvNode*> nested;
                for (KvNode* d = w->getFirstChild(); d; d = d->getNextSibling()) {
                    if (auto* m = kvCast<FOMarker>(d))
                        inWrapper(m);
                    else if (named(d, KN_wrapper))
                        nested.push_back(d);
                }
                // Pushed in reverse, the nested wrappers come off the stack in document order.
                for (auto it = nested.rbegin(); it != nested.rend(); ++it)
                    stack.push_back(*it);
            }
        }
    }
}

void FOMarker::updateMarkerSpans(Area* area, bool recurse, int32_t pageNumber)
{
    if (!area)
        return;
    std::vector<Area*> stack{area};
    while (!stack.empty()) {
        Area* a = stack.back();
        stack.pop_back();
        // Areas that registerInList did not flag cost only this test; their children are still
        // visited when recurse is set.
        if (a->hasNodeFlag(Area::kHoldsMarkers) && a->getGeneratedBy())
            updateFromArea(a, pageNumber);
        if (!recurse)
            break;
        // Children go on from last to first so that they are handled in document order, where a
        // later area may overwrite what an earlier one recorded.
        for (Area* c = a->getLastChildArea(); c; c = c->getPreviousSiblingArea())
            stack.push_back(c);
    }
}

// ---- Retrieval -----------------------------------------------------------------------------

KvName FORetrieveMarker::markerKeeperName()
{
    static const KvName name(UNICODE_STRING_SIMPLE("markerKeeper7F8DB9E29245"));
    return name;
}

KvNode* FORetrieveMarker::checkParent(KvNode* parent)
{
    // Retrieving inside a marker is forbidden at any depth, and the enclosing marker is returned
    // as the reason; other placements are left to the base class.
    for (KvNode* n = parent; n && n->isFO(); n = n->getParentNode())
        if (named(n, KN_marker))
            return n;
    return FObject::checkParent(parent);
}

FOMarker* FORetrieveMarker::selectMarker(const std::vector<KvPtr<FObject>>& markers, const Query& q)
{
    const KvNameEnum position = static_cast<KvNameEnum>(q.position.getCode());
    const int32_t page = q.page;
    FOMarker* chosen = nullptr;
    FOMarker* carryOver = nullptr;
    // With the page-sequence boundary a marker must reach the current sequence: for a sequence
    // starting on page 9, one that ended on 8 is out, while one still open counts as ending at
    // INT32_MAX and stays in.
    auto qualifies = [&](const FOMarker* m, int32_t last) {
        return m->getMarkerClassName() == q.className && !(q.boundary == KN_page_sequence && last < q.sequenceFirstPage);
    };
    for (const KvPtr<FObject>& entry : markers) {
        FOMarker* m = markerAt(entry);
        if (!m)
            continue;
        const int32_t first = m->getFirstPage();
        const int32_t last = m->getLastPage() == 0 ? INT32_MAX : m->getLastPage();
        if (!qualifies(m, last))
            continue;
        // A carried marker began on an earlier page and has not ended before this one: a span of 3
        // to 7 carries onto page 5. A blank page has no content for a marker to run through, so
        // nothing carries there.
        const bool carries = !q.blankPage && first < page && page <= last;
        if (position == KN_first_including_carryover) {
            if (first == page || carries)
                return m;
        } else if (position == KN_last_starting_within_page) {
            if (first == page)
                chosen = m;
            else if (carries)
                carryOver = m;
        } else if (position == KN_last_ending_within_page) {
            // An open marker never ends on this page, but it can serve as the fallback. Later
            // entries overwrite earlier ones, so the newest match is kept.
            if (last == page)
                chosen = m;
            else if (!q.blankPage && first <= page && page < last)
                carryOver = m;
        } else {
            // In list order the first marker starting on the page wins at once; the earliest
            // carried one is kept only in case none starts here.
            if (first == page)
                return m;
            if (carries && !carryOver)
                carryOver = m;
        }
    }
    if (chosen)
        return chosen;
    if (carryOver)
        return carryOver;
    // Nothing on the page fits. The page boundary ends the search here, while wider ones take the
    // newest marker from earlier pages: on page 7, with spans 3 to 4 and 5 to 5, the second is
    // chosen.
    if (q.boundary == KN_page)
        return nullptr;
    for (const KvPtr<FObject>& entry : markers) {
        FOMarker* m = markerAt(entry);
        if (!m)
            continue;
        const int32_t first = m->getFirstPage();
        const int32_t last = m->getLastPage() == 0 ? INT32_MAX : m->getLastPage();
        if (!qualifies(m, last))
            continue;
        if (position == KN_last_ending_within_page ? last < page : first < page)
            chosen = m;
    }
    return chosen;
}

void FORetrieveMarker::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    Query q;
    q.className = getPropertyValue(FPName(KN_retrieve_class_name)).getNameValue();
    q.position = getPropertyValue(FPName(KN_retrieve_position)).getNameValue();
    q.boundary = getPropertyValue(FPName(KN_retrieve_boundary)).getNameValue();
    const Area* page = ctx->getCurrentPage();
    q.page = page ? page->getAbsPageNumber() : ctx->pages.absolutePageCount;
    const auto* sequence = kvCast<FOPageSequence>(ctx->pages.pageSequence);
    q.blankPage = sequence && sequence->isBlankSelected();
    q.sequenceFirstPage = ctx->pages.absolutePageCount - ctx->pages.pagesInSequence + 1;
    FOMarker* marker = selectMarker(ctx->document.markers, q);
    if (!marker) {
        ctx->setNextFO(this, FOVisit::kLeaving);
        return;
    }
    // The counted pointer keeps the marker alive through the walk, during which the marker list
    // may change.
    KvPtr<FOMarker> hold(marker);
    // Taken before the walk, because formatting the content can change which area is current.
    Area* current = ctx->getCurrentArea();
    if (!formatRetrievedMarker(this, marker, false))
        return;
    // The area keeps the marker, and the FOs its areas refer to, alive.
    if (current) {
        const KvValue held(static_cast<KvRCObject*>(marker));
        const KvValue existing = current->getAttribute(markerKeeperName());
        if (existing.isNull()) {
            current->setAttribute(markerKeeperName(), held);
        } else {
            // An area may receive several markers: the first is stored as a single value, and the
            // second turns it into an array of two, so earlier ones are not dropped.
            KvValue list = existing.isArray() ? existing : KvValue::makeArray({existing});
            list.appendArrayItem(held);
            current->setAttribute(markerKeeperName(), list);
        }
    }
}

bool formatRetrievedMarker(FObject* retriever, FOMarker* marker, bool tableRetrieval)
{
    FContext* ctx = retriever->getFContext();
    if (!ctx || !marker)
        return false;
    // Set before the checks, so that each early return below leaves the retriever without content
    // and the walk moves on.
    ctx->setNextFO(retriever, FOVisit::kLeaving);
    const Area* current = ctx->getCurrentArea();
    // In a block context the current area is neither inline nor made by an fo:block, so bare text
    // or inline content has no line to go into. Leading white space is skipped, and a marker
    // starting with inline content is refused.
    const bool blockContext = current && !current->isInline() && !named(current->getGeneratedBy(), KN_block);
    KvNode* first = marker->getFirstChild();
    if (blockContext)
        while (first && first->isTextNode() && KvChar::isEmptyOrWhitespace(first->getText()))
            first = first->getNextSibling();
    // Skip what is no FO (comments, instructions).
    while (first && !first->isFO())
        first = first->getNextSibling();
    if (!first)
        return false;
    const auto* firstFO = static_cast<const FObject*>(first);
    if (blockContext && (firstFO->isInline() || firstFO->isTextNode()))
        return false;
    // Block content retrieved for a table needs a flow reference area to stack in.
    if (tableRetrieval && firstFO->isBlock()) {
        const Area* reference = ctx->getCurrentReferenceArea();
        if (!reference || !reference->isFlowReferenceArea())
            return false;
    }
    marker->setDirectionCode(retriever->getDirectionCode());

    // The marker stands under the retriever while its content is formatted, so that the
    // content inherits from there; it goes back between its old siblings whatever happens.
    struct PutBack {
        FOMarker* marker;
        FObject* retriever;
        KvPtr<KvNode> parent;
        KvPtr<KvNode> next;
        KvPtr<DroText::DRBidiManager> bidi;
        ~PutBack()
        {
            if (parent)
                parent->insertBefore(marker, next.get());
            else if (marker->getParentNode() == retriever)
                retriever->removeChild(marker);
            Bidi::popResetEmbedLevel2(retriever, bidi.get());
        }
    };
    KvPtr<FOMarker> hold(marker);
    // Saved here because a table retrieval switches nesting on for its walk; the previous state is
    // restored afterwards.
    const bool nested = ctx->isNested();
    {
        // Parent and next sibling are captured before appendChild moves the marker, since they are
        // the only record of its old place. The inner scope ends before the final setNextFO, so
        // its destructor has restored the tree by then.
        PutBack putBack{marker, retriever, KvPtr<KvNode>(marker->getParentNode()),
                        KvPtr<KvNode>(marker->getNextSibling()), nullptr};
        retriever->appendChild(marker);
        putBack.bidi = Bidi::pushResetEmbedLevel2(retriever);
        if (tableRetrieval)
            ctx->setNested(true);
        ctx->setNextFO(static_cast<FObject*>(first), FOVisit::kEntering);
        // The walk ends when there is no next FO, or as soon as it visits something outside the
        // marker.
        while (FObject* visited = ctx->formatNext(marker)) {
            if (visited != marker && !visited->isDescendantOf(marker))
                break;
        }
    }
    ctx->setNested(nested);
    // Set once the marker is back: the walk's position follows the tree it changed.
    ctx->setNextFO(retriever, FOVisit::kLeaving);
    return true;
}

// ---- Retrieve point ------------------------------------------------------------------------

FObject* FObject::findRetrievePoint(FObject* fo, FObject* start, Area* area)
{
    if (!fo)
        return nullptr;
    const bool marker = fo->isMarker();
    FObject* candidate = start;
    if (!candidate) {
        FContext* ctx = fo->getFContext();
        // A given area is used only if it already hangs in the area tree; otherwise the context's
        // current area stands in.
        Area* from = (area && area->getParentArea()) ? area : (ctx ? ctx->getCurrentArea() : nullptr);
        // Without an area, a marker has a retrieve point only while the walk is inside the
        // marker's parent or in static content. Elsewhere the current area has nothing to do with
        // the marker, so null is returned.
        if (marker && !area) {
            KvNode* walk = ctx ? ctx->getWalkNode() : nullptr;
            const KvNode* scope = fo->getParentNode() ? fo->getParentNode() : fo;
            const FObject* walkFO = walk && walk->isFO() ? static_cast<const FObject*>(walk) : nullptr;
            if (!walkFO || !(walkFO == scope || walkFO->isDescendantOf(scope) ||
                             walkFO->getAncestorFO(KvName(KN_static_content)) || named(walkFO, KN_static_content)))
                return nullptr;
        }
        if (!from)
            return nullptr;
        const Area* a = from;
        if (marker) {
            // Past the areas of the marker's own content.
            const Area* inside = nullptr;
            // The loop keeps the outermost area made from the marker's content; the search starts
            // above it, or the marker would be found as its own retrieve point.
            for (const Area* b = from; b; b = b->getParentArea())
                if (generatedInside(b, fo))
                    inside = b;
            a = inside ? inside->getParentArea() : from;
        }
        for (; a && !candidate; a = a->getParentArea()) {
            FObject* generated = a->getGeneratedBy();
            if (!generated)
                continue;
            // Areas made by marker-like elements are passed over, since those elements are not
            // real surroundings. For an FO other than a marker, areas from marker content are
            // passed over as well; for a marker they only end the look upwards.
            bool passed = false;
            for (FObject* f = generated; f; f = f->getParentFO()) {
                if (f->isMarker()) {
                    if (!marker)
                        passed = true;
                    break;
                }
                if (FOMarker::isMarkerLike(f, true)) {
                    passed = true;
                    break;
                }
            }
            if (passed)
                continue;
            if (marker && (generated == fo || generated->isDescendantOf(fo)))
                continue;
            candidate = generated;
        }
        if (!candidate && marker)
            candidate = from->getGeneratedBy();
        if (!candidate)
            return nullptr;
    }
    if (!marker)
        return candidate;
    auto* m = static_cast<FOMarker*>(fo);
    // The retrieve element of the marker's class under the candidate stands for its parent.
    std::vector<KvNode*> stack;
    // A depth-first search in document order that enters only table headers, table footers and
    // wrappers. A retrieve element anywhere deeper is not found, and the candidate itself is
    // returned.
    for (KvNode* c = candidate->getLastChild(); c; c = c->getPreviousSibling())
        stack.push_back(c);
    while (!stack.empty()) {
        KvNode* n = stack.back();
        stack.pop_back();
        if (!n->isFO())
            continue;
        auto* f = static_cast<FObject*>(n);
        if (f->isRetrieveMarker() &&
            f->getPropertyValue(FPName(KN_retrieve_class_name)).getNameValue() == m->getMarkerClassName())
            return kvCast<FObject>(f->getParentNode());
        if (named(f, KN_table_header) || named(f, KN_table_footer) || named(f, KN_wrapper))
            for (KvNode* c = f->getLastChild(); c; c = c->getPreviousSibling())
                stack.push_back(c);
    }
    return candidate;
}

FO_PROPERTIES(FOMarker, KN_marker_class_name)
FO_PROPERTIES(FORetrieveMarker, KN_retrieve_class_name, KN_retrieve_position, KN_retrieve_boundary)
FO_PROPERTIES(FORetrieveTableMarker, KN_retrieve_class_name, KN_retrieve_position_within_table,
              KN_retrieve_boundary_within_table)

} // namespace DroEngine
