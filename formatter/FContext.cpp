#include "formatter/FContext.h"

#include <algorithm>

#include "Area.h"
#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvAssert.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "fotree/FObject.h"
#include "settings/DRSettings.h"
#include "text/DRBidiManager.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

// Made before any context and never destroyed, so that no context outlives it.
const KvLock& pendingLock()
{
    static const KvLock* lock = new KvLock;
    return *lock;
}
const KvLock& s_pendingLockAtLoad = pendingLock();

KvPtr<DroText::DRTextSplitter> makeSplitter(const FObject* fo)
{
    const DRSettings* settings = fo ? fo->getSettings() : nullptr;
    return KvPtr<DroText::DRTextSplitter>(
        new DroText::DRTextSplitter(settings ? settings->getDefaultCJK() : DroCommon::DRLang()));
}

FObject* asFO(KvNode* node)
{
    return (node && node->isFO()) ? static_cast<FObject*>(node) : nullptr;
}

bool hasName(const KvNode* node, KvNameEnum name)
{
    return node && node->getFOName() == KvName(name);
}

// Whether a cell of the row comes after the given one in the document: the row is not done
// when that one ends.
bool hasLaterCell(const KvNode* cellFO)
{
    for (KvNode* n = cellFO ? cellFO->getNextSibling() : nullptr; n; n = n->getNextSibling())
        if (hasName(kvCast<FObject>(n), KN_table_cell))
            return true;
    return false;
}

} // namespace

const KvLock& getPendingAreaLock()
{
    return s_pendingLockAtLoad;
}

FContext::FContext()
    : m_idMap(new KvNamedValueMap), m_lastIdMap(new KvNamedValueMap)
{
}

FContext::~FContext()
{
    KvMutex hold(getPendingAreaLock());
    m_pendingAreas.clear();
}

// ---- The walk --------------------------------------------------------------------------------

void FContext::startFormatting(FObject* root)
{
    bidi.textSplitter = makeSplitter(root);
    bidi.manager = new DroText::DRBidiManager(0);
    m_currentArea = nullptr;
    m_currentLineArea = nullptr;
    m_lastTextArea = nullptr;
    m_currentPage = nullptr;
    m_walk.setRoot(root, KvTreeIterator::kEnteringAndLeaving);
}

FObject* FContext::formatNext(FObject* stop)
{
    KvNode* node = nullptr;
    do {
        node = m_walk.nextNode();
        if (!node)
            return nullptr;
    } while (!node->isFO());
    FObject* fo = static_cast<FObject*>(node);
    if (fo == stop)
        return nullptr;
    // The FO stays alive through its hooks even when one of them takes it out of the tree.
    KvPtr<FObject> hold(fo);
    try {
        if (m_walk.isLeaving()) {
            fo->endFormatting();
            fo->afterFormatting();
            return fo;
        }
        if (stop && hasName(stop, KN_marker)) {
            // Marker content must also fit where the retrieval puts it.
            FObject* parent = fo->getParentFO();
            if (parent == stop) {
                parent = stop->getParentFO();
                if (hasName(parent, KN_retrieve_marker) || hasName(parent, KN_retrieve_table_marker))
                    parent = parent->getParentFO();
            }
            if (KvNode* offender = fo->checkParent(parent)) {
                fo->reportError(DRERR_UNEXPECTED_FO_DESCENDANT, fo->getNodeName(), offender->getNodeName());
                setNextFO(fo, FOVisit::kLeaving);
                return nullptr;
            }
        }
        fo->beforeFormatting();
        if (fo->isInline() && !m_currentLineArea) {
            // Inline content with no line to go into: only its end hooks run.
            setNextFO(fo, FOVisit::kLeaving);
            return fo;
        }
        fo->startFormatting();
        return fo;
    } catch (FObject* thrown) {
        return thrown;
    }
}

FObject* FContext::nextFO()
{
    while (KvNode* node = m_walk.nextNode()) {
        if (node->isFO())
            return static_cast<FObject*>(node);
    }
    return nullptr;
}

FObject* FContext::previousFO()
{
    while (KvNode* node = m_walk.previousNode()) {
        if (node->isFO())
            return static_cast<FObject*>(node);
    }
    return nullptr;
}

FObject* FContext::getCurrentFO() const
{
    return asFO(m_walk.getCurrentNode());
}

FObject* FContext::setCurrentFO(FObject* fo, FOVisit visit)
{
    m_walk.setCurrent(fo, visit == FOVisit::kLeaving);
    return fo;
}

FObject* FContext::setNextFO(FObject* fo, FOVisit visit)
{
    m_walk.setNext(fo, visit == FOVisit::kLeaving);
    return fo;
}

void FContext::abortOpenFOs(FObject* upTo)
{
    for (FObject* fo = getCurrentFO(); fo; fo = fo->getParentFO()) {
        KvPtr<FObject> hold(fo);
        fo->abortFormatting();
        if (fo == upTo)
            return;
    }
}

// ---- Copies ------------------------------------------------------------------------------------

void FContext::copyPosition(const FContext* from)
{
    if (!from || from == this)
        return;
    m_walk = from->m_walk;
    m_currentArea = from->m_currentArea;
    m_currentLineArea = from->m_currentLineArea;
    m_lastTextArea = from->m_lastTextArea;
    m_currentPage = from->m_currentPage;
    m_reformatting = from->m_reformatting;
    m_nested = from->m_nested;
    pages = from->pages;
    lines = from->lines;
    notes = from->notes;
    keeps = from->keeps;
    tables = from->tables;
}

void FContext::copyFrom(const FContext* from)
{
    if (!from || from == this)
        return;
    copyPosition(from);
    document = from->document;
    bidi = from->bidi;
    numbering = from->numbering;
    m_idMap = from->m_idMap;
    m_lastIdMap = from->m_lastIdMap;
    KvMutex hold(getPendingAreaLock());
    if (m_pendingAreas != from->m_pendingAreas)
        m_pendingAreas = from->m_pendingAreas;
}

KvPtr<FContext> FContext::clone() const
{
    KvPtr<FContext> copy(new FContext);
    copy->copyFrom(this);
    return copy;
}

KvPtr<FContext> FContext::clonePosition() const
{
    KvPtr<FContext> copy(new FContext);
    copy->copyPosition(this);
    return copy;
}

void FContext::setTextSplitter(DroText::DRTextSplitter* splitter)
{
    bidi.textSplitter = splitter;
}

void FContext::setBidiManager(DroText::DRBidiManager* manager)
{
    bidi.manager = manager;
}

// ---- Areas ---------------------------------------------------------------------------------------

void FContext::setCurrentArea(Area* area)
{
    m_currentArea = area;
}

void FContext::setCurrentLineArea(Area* area)
{
    m_currentLineArea = (area && area->isLineArea()) ? area : nullptr;
}

void FContext::setCurrentPage(Area* area)
{
    m_currentPage = kvCast<PageViewportArea>(area) ? area : nullptr;
}

void FContext::setLastTextArea(Area* area)
{
    m_lastTextArea = kvCast<TextArea>(area) ? area : nullptr;
}

Area* FContext::beginArea(Area* area)
{
    DR_ASSERT(area, "beginArea needs an area");
    if (!area)
        return nullptr;
    m_currentArea = area;
    switch (static_cast<KvNameEnum>(area->getAreaName())) {
    case KN_BidiOverrideArea:
    case KN_InlineAnchorArea:
    case KN_InlineArea:
        break;
    case KN_GraphicViewportArea:
    case KN_InlineViewportArea:
        // The text before the viewport is spaced as if an object replacement character followed.
        if (TextArea* last = kvCast<TextArea>(m_lastTextArea.get()))
            if (KvPtr<TextArea> anchor = createAnchorTextArea(area))
                computeTextAreaSpacing(anchor.get(), last, 0);
        m_lastTextArea = nullptr;
        break;
    case KN_LineArea:
        m_currentLineArea = area;
        m_lastTextArea = nullptr;
        break;
    case KN_PageViewportArea:
        m_currentPage = area;
        m_currentLineArea = nullptr;
        m_lastTextArea = nullptr;
        break;
    case KN_TextArea:
        m_lastTextArea = area;
        break;
    default:
        if (area->isBlock())
            m_currentLineArea = nullptr;
        m_lastTextArea = nullptr;
        break;
    }
    area->begin();
    return area;
}

void FContext::endArea()
{
    Area* area = m_currentArea.get();
    DR_ASSERT(area, "endArea needs an open area: begin and end must pair");
    if (!area)
        return;
    KvPtr<Area> hold(area);
    Area* parent = area->getParentArea();
    if (!parent) {
        // The last refresh comes before the root is finished: a host takes every page once the
        // root is done.
        if (kvCast<AreaRoot>(area))
            resolvePendingAreas(nullptr);
        area->finish();
        return;
    }
    area->finish();
    switch (static_cast<KvNameEnum>(area->getAreaName())) {
    case KN_GraphicViewportArea:
    case KN_InlineViewportArea: {
        // The text after the viewport is spaced against its anchor.
        auto* viewport = static_cast<InlineViewportArea*>(area);
        if (!viewport->getAnchorTextArea())
            createAnchorTextArea(area);
        m_lastTextArea = viewport->getAnchorTextArea();
        break;
    }
    case KN_LineArea:
        m_currentLineArea = nullptr;
        m_lastTextArea = nullptr;
        break;
    case KN_PageViewportArea:
        resolvePendingAreas(area);
        m_currentPage = nullptr;
        break;
    default:
        break;
    }
    m_currentArea = parent;
    if (parent->isInlineBlock()) {
        Area* line = parent->getContainingLineArea();
        m_currentLineArea = (line && line->isLineArea()) ? line : nullptr;
    }
}

KvPtr<TextArea> FContext::createAnchorTextArea(Area* area)
{
    auto* viewport = kvCast<InlineViewportArea>(area);
    FObject* fo = area ? area->getGeneratedBy() : nullptr;
    if (!viewport || !fo)
        return KvPtr<TextArea>();
    // Made like content laid out again, so that it registers no ids.
    const bool reformatting = m_reformatting;
    m_reformatting = true;
    KvPtr<Area> made = fo->createArea(KvName(KN_TextArea), nullptr);
    m_reformatting = reformatting;
    KvPtr<TextArea> anchor(kvCast<TextArea>(made.get()));
    if (!anchor)
        return anchor;
    anchor->setTextFlag(TextArea::kTextAnchor, true);
    anchor->setText(UnicodeString(static_cast<UChar>(0xFFFC)));
    viewport->setAnchorTextArea(anchor.get());
    return anchor;
}

Area* FContext::findOpenInline(FObject* block, FObject* current) const
{
    // The line before the one to be made: the last line of the current area's chain.
    Area* line = nullptr;
    for (Area* a = m_currentArea.get(); a && !line; a = a->getPreviousContinued()) {
        for (Area* c = a->getLastChildNormalArea(); c; c = c->getPreviousSiblingNormalArea()) {
            if (c->isLineArea()) {
                line = c;
                break;
            }
        }
    }
    Area* open = nullptr;
    for (Area* c = line ? line->getLastChildArea() : nullptr; c && c->isInline() && !kvCast<TextArea>(c);
         c = c->getLastChildArea()) {
        const FObject* fo = c->getGeneratedBy();
        if (!fo || fo == block || !current->isDescendantOrSelfOf(fo))
            break;
        open = c;
    }
    return open;
}

Area* FContext::makeLineArea(FObject* fo)
{
    FObject* block = fo;
    FObject* current = getCurrentFO();
    if (!block) {
        Area* area = m_currentArea.get();
        FObject* areaFO = area ? area->getGeneratedBy() : nullptr;
        if (current && current->isLineContainer() && current == areaFO)
            block = current;
        else if (areaFO && areaFO->isLineContainer())
            block = areaFO;
    }
    if (!block || !m_currentArea)
        return nullptr;
    checkSpanChange(block);
    // Text from deep inside inline FOs continues the inline areas left open in the last line.
    Area* open = nullptr;
    if (current && current != block && current->getParentFO() != block)
        open = findOpenInline(block, current);
    KvPtr<Area> line = createAreaFor(block, KvName(KN_LineArea), m_currentArea.get());
    if (!line)
        return nullptr;
    beginArea(line.get());
    if (open) {
        KvPtr<Area> continuation = open->splitArea(nullptr);
        while (continuation) {
            Area* parent = continuation->getParentArea();
            if (!parent || !parent->isInline() || kvCast<TextArea>(parent))
                break;
            KvPtr<Area> outer = parent->splitArea(continuation.get());
            if (!outer)
                break;
            continuation = outer;
        }
        if (continuation) {
            line->appendChild(continuation.get());
            for (Area* a = continuation.get(); a; a = a->getFirstChildArea())
                beginArea(a);
        }
    }
    if (block->getFOName() == KN_block)
        block->setNodeFlag(FOFlag::firstLineMade, true);
    return line.get();
}

bool FContext::breakCurrentLine(bool force, LineBreakMode mode)
{
    LineArea* line = kvCast<LineArea>(m_currentLineArea.get());
    if (!line || !m_currentArea)
        return false;
    if (!force && m_currentArea != line && !m_currentArea->isTrailingIn(line))
        return false;
    const int32_t widows = line->getPropertyOrTrait(FPName(KN_widows)).getIntegerValue();
    int32_t breaks = 0;
    while (LineArea* next = line->breakLine(force, static_cast<int32_t>(mode))) {
        ++breaks;
        if (!acceptBrokenLine(next, widows))
            return false;
        line = next;
    }
    return breaks > 0;
}

bool FContext::acceptBrokenLine(LineArea* newLine, int32_t widows)
{
    DR_ASSERT(newLine, "acceptBrokenLine needs the new line");
    if (!newLine)
        return false;
    if (Area* next = m_currentArea ? m_currentArea->getNextContinued() : nullptr)
        m_currentArea = next;
    for (const Area* a = newLine->getParentArea(); a; a = a->getParentArea()) {
        if (a->getAreaName() == KN_TableCellArea) {
            m_currentLineArea = newLine;
            return true;
        }
    }
    // Lines that only fulfil the widows of a paragraph do not move it to the next page.
    if (const Area* reference = newLine->getContainingReferenceArea()) {
        const float limit = reference->getBPDimRange().getLength();
        if (widows >= 2 && reference->getContentAmount().getLength() > limit &&
            !newLine->hasNodeFlag(Area::kIntrusionFixed)) {
            int32_t count = 0;
            for (const Area* l = newLine; l && l->isLineArea(); l = l->getPreviousSiblingArea()) {
                if (l != newLine && l->getPosition(DRSide::BEFORE) < limit)
                    break;
                ++count;
            }
            if (count <= widows) {
                m_currentLineArea = newLine;
                return true;
            }
        }
    }
    m_currentLineArea = nullptr;
    KvPtr<Area> lastText = m_lastTextArea;
    if (trySplitOverflow(/*force=*/false, nullptr) && !m_lastTextArea)
        m_lastTextArea = lastText;
    if (!newLine->getParentNode())
        return false;
    m_currentLineArea = newLine;
    return true;
}

void FContext::endLine(bool)
{
    if (TextArea* last = kvCast<TextArea>(m_lastTextArea.get()))
        if (last->getSpace(DRSide::END).getSpaceType() == 0)
            computeTextAreaSpacing(nullptr, last, 0);
    if (!m_currentLineArea)
        return;
    // Close the areas inside the line innermost first, then the line itself, which first
    // breaks as often as it must.
    while (m_currentLineArea && m_currentArea) {
        DR_ASSERT(m_currentArea->isDescendantOrSelfOf(m_currentLineArea.get()),
                  "the areas open inside a line are closed before the line");
        if (m_currentArea == m_currentLineArea) {
            const int32_t widows = m_currentLineArea->getPropertyOrTrait(FPName(KN_widows)).getIntegerValue();
            while (LineArea* line = kvCast<LineArea>(m_currentLineArea.get())) {
                LineArea* next = line->breakLine(/*force=*/true, 0);
                if (!next || !acceptBrokenLine(next, widows))
                    break;
            }
            if (!m_currentLineArea || !m_currentArea)
                break;
        }
        const bool isLine = m_currentArea == m_currentLineArea;
        endArea();
        if (isLine)
            break;
    }
    m_currentLineArea = nullptr;
}

namespace {

// The open table area stands in the normal flow, directly or in plain blocks.
bool standsInFlow(const TableArea* table)
{
    if (table->isFinished())
        return false;
    const Area* viewport = table->getParentArea();
    if (!viewport || viewport->getAreaName() != KN_TableViewportArea)
        return false;
    for (const Area* a = viewport->getParentArea(); a; a = a->getParentArea()) {
        if (kvCast<NormalFlowReferenceArea>(const_cast<Area*>(a)))
            return true;
        if (a->getAreaName() != KN_BlockArea)
            return false;
    }
    return false;
}

} // namespace

bool FContext::isTableCutWhileLaidOut(const Area* area)
{
    // A table inside a cell, a container or another viewport is cut by what holds it.
    const auto* table = kvCast<TableArea>(const_cast<Area*>(area));
    const auto* fo = table ? table->getFOTable() : nullptr;
    return fo && fo->isCutWhileLaidOut() && standsInFlow(table);
}

const Area* FContext::tableCutInsideRow(const Area* area, FObject* fo)
{
    const Area* cellArea = area;
    while (cellArea && cellArea->getAreaName() != KN_TableCellArea) {
        const KvName kind = cellArea->getAreaName();
        if (kind != KN_BlockArea && kind != KN_LineArea && kind != KN_InlineArea && kind != KN_TextArea)
            return nullptr;
        cellArea = cellArea->getParentArea();
    }
    const auto* cell = cellArea ? kvCast<TableCellArea>(const_cast<Area*>(cellArea)) : nullptr;
    auto* row = cell ? kvCast<TableRowArea>(cell->getParentArea()) : nullptr;
    TableArea* table = row ? row->getTableArea() : nullptr;
    if (!row || !row->isBodyRow() || row->isFinished() || !table || table->getLastChildArea() != row ||
        cell->isFinished() || cell->getRowspan() > 1)
        return nullptr;
    // A table cut once finished is cut inside a row only where a cell asks for a break.
    if (!isTableCutWhileLaidOut(table) && (!fo || !standsInFlow(table)))
        return nullptr;
    // Asked at every block start and end in a cell: the answers that read least come first.
    // A break asked inside the cell splits the row; overflow alone cuts inside only the last
    // cell of a row that cannot move on whole (the cut at its end moves the others).
    // The break asked is the block's own break-before, or the break-after of what ends before it.
    const bool forced = fo && AreaCursor::getBreakTypeBefore(fo) != KvName(KN_auto);
    if (fo && !forced)
        return nullptr;
    const KvNode* cellFO = cell->getGeneratedBy();
    if (!forced && hasLaterCell(cellFO))
        return nullptr;
    if (row->hasCellSpanningFromAbove() || row->hasCellSpanningBelow())
        return nullptr;
    if (forced) {
        for (KvNode* n = cellFO ? cellFO->getNextSibling() : nullptr; n; n = n->getNextSibling()) {
            auto* later = kvCast<FObject>(n);
            if (!hasName(later, KN_table_cell))
                continue;
            // A cell still to come that must stay whole keeps the row whole.
            const KeepStrengths keep = parseKeepValue(later->getPropertyValue(FPName(KN_keep_together)));
            if (keep.withinColumn == kKeepAlways || keep.withinPage == kKeepAlways)
                return nullptr;
        }
        return table->getParentArea();
    }
    // The cut discards what of the cell's after edge is not retained, so the cell passes its
    // room only when its content passes the room less the retained edge; with the whole edge
    // inside the room no property is read at all.
    auto orZero = [](KvLength v) { return v.isNaN() ? 0.0f : float(v); };
    const float content = orZero(cell->getContentAmount().getLength());
    const float wholeEdges = orZero(cell->getBorderPlusPadding(DRSide::BEFORE)) + orZero(cell->getBorderPlusPadding(DRSide::AFTER));
    if (content + wholeEdges <= orZero(row->getAmountLimit(row)) + KvLength::kTolerance)
        return nullptr;
    if (content <= orZero(cell->getAmountLimit(const_cast<TableCellArea*>(cell))) + KvLength::kTolerance)
        return nullptr;
    const FOTable* owner = table->getFOTable();
    if (!owner ||
        table->getKeepStrengthBeforeRow(row, owner->isOmitHeaderAtBreak(), owner->isOmitFooterAtBreak()) <
            kKeepUnbreakablePair)
        return nullptr;
    // Only the open cell is cut here, where it can break: a cell before it that passes the
    // room is cut with the whole row at its end.
    if (!cell->hasBreakOpportunity())
        return nullptr;
    const float room = float(table->getAmountLimit(table)) - float(row->getRowPosition().getLength());
    for (Area* other = row->getFirstChildArea(); other; other = other->getNextSiblingArea()) {
        const auto* c = kvCast<TableCellArea>(other);
        if (!c || c == cell)
            continue;
        const float needed = float(c->getBorderPlusPadding(DRSide::BEFORE)) + float(c->getContentAmount().getLength()) +
                             float(c->getBorderPlusPadding(DRSide::AFTER));
        if (!(needed <= room + KvLength::kTolerance))
            return nullptr;
    }
    return table->getParentArea();
}

bool FContext::breakCellAfterCut(FObject* fo)
{
    if (!fo || m_currentLineArea)
        return false;
    Area* cellArea = m_currentArea.get();
    while (cellArea && cellArea->getAreaName() != KN_TableCellArea) {
        if (cellArea->getAreaName() != KN_BlockArea)
            return false;
        cellArea = cellArea->getParentArea();
    }
    auto* cell = cellArea ? kvCast<TableCellArea>(cellArea) : nullptr;
    auto* row = cell ? kvCast<TableRowArea>(cell->getParentArea()) : nullptr;
    if (!row || !row->isBodyRow() || !row->isFinished() || !row->getNextContinued() || cell->isFinished() ||
        cell->getRowspan() > 1 || AreaCursor::getBreakTypeBefore(fo) == KvName(KN_auto))
        return false;
    // A cell that must stay whole stays whole in the part.
    const KeepStrengths keep = parseKeepValue(cell->getGeneratedBy()->getPropertyValue(FPName(KN_keep_together)));
    if (keep.withinColumn == kKeepAlways || keep.withinPage == kKeepAlways)
        return false;
    TableRowArea* next = row->continueCellAtBreak(cell, fo);
    if (!next)
        return false;
    Area* last = m_currentArea->getLastContinued();
    m_currentArea = last;
    m_lastTextArea = nullptr;
    if (Area* page = last ? last->getContainingPage() : nullptr; page && page != m_currentPage.get())
        setCurrentPage(page);
    return true;
}

bool FContext::cutTableAtRowEnd(FOPageSequence* sequence)
{
    KvPtr<Area> table(m_currentArea.get());
    auto* area = kvCast<TableArea>(table.get());
    FOTable* fo = area ? area->getFOTable() : nullptr;
    const auto* last = area ? kvCast<TableRowArea>(area->getLastRowArea()) : nullptr;
    // A cell spanning below the last row waits for the rows it spans into.
    if (!fo || !last || !last->isBodyRow() || !last->isFinished() || last->hasCellSpanningBelow())
        return false;
    // Cut only where the rows pass the room: the fragment is closed as a table that ends here,
    // cut as such, and its last continuation opened again for the rows still to come. Breaks
    // that rows ask for are found by that cut, or by the one of the finished table.
    const float avail = float(area->getAmountLimit(area));
    const float content = float(area->getContentAmount().getLength());
    if (!(content > avail) || area->getKeepTogetherStrength() == kKeepAlways)
        return false;
    FOTable::CutRetry& retry = fo->cutRetry();
    if (retry.fragment == area->getFragmentNumber() && !(content > retry.content))
        return false;
    KvPtr<Area> viewport(area->getParentArea());
    fo->releaseSavedWalkAreas();
    // In the collapsing model the cells along the fragment's after side take it over at the
    // cut, or at the table's end if no cut comes: the table draws none of it, as a table
    // finished whole shows.
    if (!fo->isSeparate())
        area->setBorderOverridden(DRSide::AFTER);
    endArea();
    endArea();
    const int32_t pagesBefore = pages.absolutePageCount;
    // Each split that makes a page may leave more overflow for the next one.
    for (int32_t round = 0; round < kMaxPageSplitsAtFOEnd; ++round) {
        const int32_t before = pages.absolutePageCount;
        sequence->splitOverflow(/*final=*/false, /*balance=*/false, /*closing=*/false, nullptr);
        if (pages.absolutePageCount <= before)
            break;
    }
    Area* open = table->getLastContinued();
    if (open == table.get() && pages.absolutePageCount == pagesBefore)
        retry = {area->getFragmentNumber(), content + std::max(avail, 1.0f)};
    Area* openViewport = open ? open->getParentArea() : nullptr;
    DR_ASSERT(openViewport, "a table fragment stands in its viewport");
    if (!openViewport)
        return false;
    openViewport->setFinished(false);
    open->setFinished(false);
    // Rows still to come go after the body rows, with the footer's room reserved before them,
    // as in a table being laid out.
    if (auto* openTable = kvCast<TableArea>(open)) {
        fo->setReopenedFragment(open->isFirst() ? 0 : openTable->getFragmentNumber());
        if (openTable->getFirstFooterRowArea())
            openTable->layoutRowGroups(false, false);
    }
    m_currentArea = open;
    m_currentLineArea = nullptr;
    m_lastTextArea = nullptr;
    return pages.absolutePageCount > pagesBefore || open != table.get();
}

bool FContext::trySplitOverflow(bool force, FObject* fo)
{
    // The places where content must overflow where it is rather than move to a new page.
    if (!m_currentPage || !pages.pageSequence)
        return false;
    if (!force && m_nested)
        return false;
    if (!pages.currentFlow || !hasName(pages.currentFlow, KN_flow) || m_reformatting)
        return false;
    if (fo && !force && breakCellAfterCut(fo)) {
        // What passed the parts' room went on first; where the rest holds content in the
        // row's open last part, the break is made there as in any open row.
        const Area* cell = m_currentArea.get();
        while (cell && cell->getAreaName() != KN_TableCellArea)
            cell = cell->getParentArea();
        const KvLength held = cell ? cell->getContentAmount().getLength() : KvLength(0.0f);
        if (!(held > 0.0f) || !tableCutInsideRow(m_currentArea.get(), fo))
            return true;
    }
    bool inFlowArea = false;
    // A fixed-layout table standing in the flow is cut between its body rows as they are laid
    // out; any other table moves or overflows as a whole once it is finished.
    const Area* cutTable =
        !fo && isTableCutWhileLaidOut(m_currentArea.get()) ? m_currentArea->getParentArea() : nullptr;
    const Area* cutRow = cutTable ? nullptr : tableCutInsideRow(m_currentArea.get(), fo);
    for (const Area* a = m_currentArea.get(); a; a = a->getParentArea()) {
        const KvName kind = a->getAreaName();
        if (kind == KN_TableViewportArea && (a == cutTable || a == cutRow))
            continue;
        if (kind == KN_SideFloatArea || kind == KN_AbsoluteViewportArea || kind == KN_TableViewportArea)
            return false;
        if (kind == KN_NormalFlowReferenceArea)
            inFlowArea = true;
        if (const auto* row = kvCast<TableRowArea>(a); row && !row->isBodyRow())
            return false;
    }
    if (!inFlowArea)
        return false;
    for (const FObject* fo = getCurrentFO(); fo; fo = fo->getParentFO())
        if (hasName(fo, KN_table_header) || hasName(fo, KN_table_footer))
            return false;
    if (!force && !fo && !cutTable && m_currentArea && m_currentArea->getAreaName() == KN_TableArea)
        return false;
    auto* sequence = kvCast<FOPageSequence>(pages.pageSequence);
    if (!sequence || sequence->isBlankSelected())
        return false;
    if (cutTable)
        return cutTableAtRowEnd(sequence);
    if (cutRow) {
        // Cells still to come go to the row's first part: its page waits for them.
        KvPtr<Area> row(m_currentArea->getParentArea());
        while (row && !kvCast<TableRowArea>(row.get()))
            row = row->getParentArea();
        const bool split = sequence->splitOverflow(/*final=*/false, /*balance=*/false, /*closing=*/false, fo);
        auto* table = row ? kvCast<TableRowArea>(row.get())->getTableArea() : nullptr;
        FOTable* owner = table ? table->getFOTable() : nullptr;
        const FObject* cellFO = nullptr;
        for (const Area* a = row ? row->getLastChildArea() : nullptr; a && !cellFO; a = a->getPreviousSiblingArea())
            cellFO = kvCast<TableCellArea>(const_cast<Area*>(a)) ? a->getGeneratedBy() : nullptr;
        if (split && owner && hasLaterCell(cellFO) && row->getNextContinued())
            owner->holdPageOfRow(row.get());
        return split;
    }
    return sequence->splitOverflow(/*final=*/force, /*balance=*/false, /*closing=*/force, fo);
}


bool FContext::splitPageIfOverflow(bool force, FObject* fo)
{
    const bool split = trySplitOverflow(force, fo);
    if (split && !force && fo)
        fo->resolveProperties(0);
    return split;
}

void FContext::checkSpanChange(FObject* blockFO)
{
    if (auto* sequence = kvCast<FOPageSequence>(pages.pageSequence))
        sequence->checkSpanChange(blockFO);
}

KvPtr<Area> FContext::createAreaFor(FObject* fo, KvName kind, Area* parent)
{
    DR_ASSERT(fo, "createAreaFor needs the FO that generates the area");
    Formatter* formatter = fo ? fo->getFormatter() : nullptr;
    AreaTree* tree = formatter ? formatter->getAreaTree() : nullptr;
    DR_ASSERT(tree, "createAreaFor needs an FO of a formatter with an area tree");
    if (!tree)
        return KvPtr<Area>();
    KvPtr<Area> area = tree->createArea(kind, fo);
    DR_ASSERT(area, "createAreaFor needs an area kind the area tree makes");
    if (!area)
        return area;
    if (parent)
        parent->appendChild(area.get());
    FContext* context = fo->getFContext();
    if (context && kind != KvName(KN_AreaRoot))
        context->registerAreaIds(fo, area.get());
    return area;
}

Area* FContext::getFlowReferenceArea(Area* area)
{
    for (Area* a = area; a; a = a->getParentArea()) {
        if (a->isFlowReferenceArea())
            return a;
    }
    return nullptr;
}

Area* FContext::getCurrentNormalFlowReferenceArea() const
{
    for (Area* a = m_currentArea.get(); a; a = a->getParentArea()) {
        if (kvCast<NormalFlowReferenceArea>(a))
            return a;
    }
    return nullptr;
}

Area* FContext::getCurrentReferenceArea() const
{
    Area* area = m_currentArea.get();
    if (!area)
        return nullptr;
    return area->isReferenceArea() ? area : area->getContainingReferenceArea();
}

Area* FContext::getCurrentRegionBodyReferenceArea() const
{
    if (!hasName(pages.currentRegion, KN_region_body))
        return nullptr;
    for (Area* a = getCurrentReferenceArea(); a; a = a->getParentArea()) {
        if (kvCast<RegionReferenceArea>(a))
            return a;
    }
    return nullptr;
}

// ---- Id maps ---------------------------------------------------------------------------------------

void FContext::shareIdMaps(const FContext* from)
{
    if (!from)
        return;
    m_idMap = from->m_idMap;
    m_lastIdMap = from->m_lastIdMap;
}

Area* FContext::findAreaById(KvName id) const
{
    return m_idMap ? m_idMap->getNamedItemFast(id).getObject<Area>() : nullptr;
}

void FContext::registerAreaIds(FObject* fo, Area* area)
{
    DR_ASSERT(fo && area, "registerAreaIds needs the FO and its new area");
    if (!fo || !area || m_reformatting)
        return;
    const Formatter* formatter = fo->getFormatter();
    const bool secondPass = formatter && formatter->isSecondPass();
    const AreaTree* tree = formatter ? formatter->getAreaTree() : nullptr;
    const Area* areaRoot = tree ? tree->getAreaRoot() : nullptr;
    const FPName idProperty(KN_id);
    for (FObject* f = fo; f; f = f->getParentFO()) {
        if (f->hasPropertyAttribute(idProperty)) {
            KvName id = f->getPropertyValue(idProperty).getNameValue();
            if (!id.isNull() && !tables.duplicatedIdSuffix.isEmpty() && f->getFOName() == KvName(KN_footnote_number)) {
                // Repeated table headers and footers give their footnote numbers ids of their own.
                UnicodeString text(id.toString());
                id = KvName(text.append(tables.duplicatedIdSuffix));
                area->setID(id);
            }
            if (!id.isNull())
                registerAreaId(id, area, f != fo, secondPass, areaRoot);
        }
        if (f->isOutOfLine() || f->isMarker() || f->isFolioPrefixOrSuffix() || f->getFOName() == KvName(KN_static_content))
            return;
    }
}

void FContext::registerAreaId(KvName id, Area* area, bool ancestor, bool secondPass, const Area* areaRoot)
{
    auto entry = [](const KvNamedValueMap* map, KvName name) { return map->getNamedItemFast(name).getObject<Area>(); };
    auto store = [](KvNamedValueMap* map, KvName name, Area* a) {
        map->setNamedItem(name, KvValue(static_cast<KvRCObject*>(a)));
    };
    Area* first = entry(m_idMap.get(), id);
    if (first && !first->getContainingPage()) {
        m_idMap->removeNamedItem(id);
        first = nullptr;
    }
    if (!secondPass) {
        if (first) {
            Area* last = entry(m_lastIdMap.get(), id);
            if (last && area->isDescendantOrSelfOf(last))
                return;
            store(m_lastIdMap.get(), id, area);
        } else {
            store(m_idMap.get(), id, area);
            store(m_lastIdMap.get(), id, area);
            if (ancestor && !area->hasNodeFlag(Area::kIdRegistered))
                area->setID(id);
        }
        area->setNodeFlag(Area::kIdRegistered, true);
        return;
    }
    // The second pass replaces what the first pass left, keeping the entries already made anew.
    if (!first)
        return;
    const KvNode* holder = first->getContainingPage()->getParentNode();
    const bool replace = (holder && holder->isArea()) ? holder != areaRoot
                                                       : first->getAbsPageNumber() >= area->getAbsPageNumber();
    if (!replace)
        return;
    store(m_idMap.get(), id, area);
    if (ancestor && !area->hasNodeFlag(Area::kIdRegistered))
        area->setID(id);
    area->setNodeFlag(Area::kIdRegistered, true);
    const Area* last = entry(m_lastIdMap.get(), id);
    if (!last || last->getAbsPageNumber() <= area->getAbsPageNumber())
        store(m_lastIdMap.get(), id, area);
}

// ---- Saver -------------------------------------------------------------------------------------------

FContextSaver::FContextSaver(FContext* live, bool nested)
{
    if (live)
        saveAndReset(live, nested);
}

FContextSaver::~FContextSaver()
{
    if (m_live && m_saved)
        restore(m_live.get());
    m_live = nullptr;
    m_saved = nullptr;
}

void FContextSaver::saveAndReset(FContext* live, bool nested)
{
    if (!live)
        return;
    m_live = live;
    m_saved = new FContext;
    m_saved->copyFrom(live);
    if (FObject* fo = live->getCurrentFO())
        live->setTextSplitter(makeSplitter(fo).get());
    live->setBidiManager(KvPtr<DroText::DRBidiManager>(new DroText::DRBidiManager(0)).get());
    live->document.openChangeBars = KvValue();
    if (nested)
        live->setNested(true);
}

void FContextSaver::restore(FContext* live)
{
    KvPtr<FContext> saved = std::move(m_saved);
    KvPtr<FContext> held = std::move(m_live);
    m_saved = nullptr;
    m_live = nullptr;
    if (!live || !saved)
        return;
    if (held && held->isReformatting()) {
        live->copyFrom(saved.get());
        return;
    }
    live->copyPosition(saved.get());
    live->setTextSplitter(saved->getTextSplitter());
    live->setBidiManager(saved->getBidiManager());
    live->document.openChangeBars = saved->document.openChangeBars;
}

void FContextSaver::restoreKeepingPosition(FContext* live)
{
    if (live && m_saved) {
        // Keep the live walk: the saved copy takes it before the position is copied back.
        m_saved->m_walk = live->m_walk;
    }
    m_live = nullptr; // the non-reformatting form of restore
    restore(live);
}

} // namespace DroEngine
