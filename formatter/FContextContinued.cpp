// Content of a flow reference area laid out again after the area moved to another page or
// column or changed its width: everything from the first area that continues content from
// before is removed, and the walk resumes at the FO that made it.
#include <cmath>
#include <limits>
#include <vector>

#include "Bidi.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvAssert.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"
#include "text/DRBidiManager.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

bool insideUnflowedContent(FObject* fo)
{
    for (; fo; fo = fo->getParentFO())
        if (fo->isMarker() || fo->isFolioPrefixOrSuffix() || fo->getFOName() == KN_index_page_citation_list)
            return true;
    return false;
}

Area* firstReferenceChild(const Area* viewport)
{
    for (Area* c = viewport->getFirstChildArea(); c; c = c->getNextSiblingArea())
        if (c->isFlowReferenceArea() || c->isReferenceArea())
            return c;
    return nullptr;
}

// The first area that starts content on the moved area (the first of its chain), or null
// when none can be found; path receives the areas passed on the way down.
Area* findResumeArea(Area* flowArea, std::vector<Area*>& path)
{
    for (Area* a = flowArea->getFirstChildNormalArea(); a;) {
        if (a->isLineArea() || a->isFirst())
            return a;
        if (a->isSpecialNormalArea()) {
            const KvName kind = a->getAreaName();
            if (kind == KN_BlockViewportArea) {
                Area* reference = firstReferenceChild(a);
                if (!reference)
                    return nullptr;
                path.push_back(a);
                path.push_back(reference);
                a = reference->getFirstChildNormalArea();
                continue;
            }
            if (kind == KN_ListItemArea) {
                path.push_back(a);
                Area* first = a->getFirstChildArea();
                if (first && first->getAreaName() == KN_ListItemLabelArea)
                    return first;
                a = first;
                continue;
            }
            if (kind == KN_TableViewportArea) {
                const TableArea* table = nullptr;
                for (Area* c = a->getFirstChildArea(); c && !table; c = c->getNextSiblingArea())
                    table = kvCast<TableArea>(c);
                Area* cell = table ? table->getCellToReenter() : nullptr;
                if (!cell)
                    return nullptr;
                path.push_back(a);
                path.push_back(cell->getParentArea()->getParentArea());
                path.push_back(cell->getParentArea());
                path.push_back(cell);
                a = cell->getFirstChildNormalArea();
                continue;
            }
            // Other containers are not re-opened.
            return nullptr;
        }
        path.push_back(a);
        a = a->getFirstChildArea();
    }
    return nullptr;
}

// The first text area of a line, through its inline areas.
TextArea* firstTextOfLine(const Area* line)
{
    for (Area* a = line->getFirstChildArea(); a;) {
        if (TextArea* text = kvCast<TextArea>(a))
            return text;
        if (!a->isInline() || a->isReferenceArea())
            return nullptr;
        a = a->getFirstChildArea();
    }
    return nullptr;
}

// A removed area's predecessor in its chain ends there.
void cutFromPrevious(Area* area)
{
    if (Area* previous = area->getPreviousContinued())
        previous->setNextContinued(nullptr);
    area->setPreviousContinued(nullptr);
}

// Side notes of the page cited from the FO on.
void removeSideNotesFrom(FContext* ctx, Area* page, const FObject* from)
{
    if (!page || !from)
        return;
    for (const KvNameEnum side : {KN_start, KN_end}) {
        Area* notes = getSideNoteReferenceArea(findSideRegionArea(page, KvName(side)));
        std::vector<Area*> gone;
        for (Area* note = notes ? notes->getFirstChildArea() : nullptr; note; note = note->getNextSiblingArea())
            if (const FObject* fo = note->getGeneratedBy(); fo && !fo->isPrecedingOf(from))
                gone.push_back(note);
        for (Area* note : gone) {
            cutFromPrevious(note);
            ctx->removeAreaTree(note);
        }
    }
}

} // namespace

FObject* FContext::resumeFOOf(Area* resume)
{
    TextArea* text = resume->isLineArea() ? firstTextOfLine(resume) : nullptr;
    FObject* fo = text ? text->getGeneratedBy() : resume->getGeneratedBy();
    auto* textFO = kvCast<TextFO>(fo);
    if (!text || text->isFirst() || !textFO)
        return fo;
    // The text before the continuation stays with the FO; the rest becomes a new text node
    // that the walk enters next.
    const UnicodeString whole = textFO->getText();
    const int32_t at = text->getStartPosition();
    if (at <= 0 || at >= whole.length())
        return fo;
    auto* tree = kvCast<FOTree>(textFO->getOwnerDocument());
    KvNode* parent = textFO->getParentNode();
    if (!tree || !parent)
        return fo;
    KvPtr<KvNode> rest = tree->createTextNodeElement(UnicodeString(whole, at), parent);
    auto* restFO = kvCast<FObject>(rest.get());
    if (!restFO)
        return fo;
    textFO->setText(UnicodeString(whole, 0, at));
    parent->insertBefore(rest.get(), textFO->getNextSibling());
    return restFO;
}

void FContext::openContinuedAreas(Area* flowArea)
{
    DR_ASSERT(flowArea, "openContinuedAreas needs the flow reference area");
    if (!flowArea || insideUnflowedContent(getCurrentFO()))
        return;
    std::vector<Area*> path;
    Area* resume = findResumeArea(flowArea, path);
    FObject* restart = resume ? resumeFOOf(resume) : nullptr;
    if (!restart)
        return;
    KvPtr<FObject> holdRestart(restart);
    KvPtr<Area> holdResume(resume);

    // What the resume FO and the FOs after it made goes.
    for (Area* a = resume; a && a != flowArea; a = a->getParentArea()) {
        for (Area* next = a->getNextSiblingArea(); next;) {
            Area* after = next->getNextSiblingArea();
            if (!FOTable::keepsRowOnReentry(next)) {
                cutFromPrevious(next);
                removeAreaTree(next);
            }
            next = after;
        }
    }
    while (Area* next = flowArea->getNextContinued()) {
        cutFromPrevious(next);
        removeAreaTree(next);
    }
    // Side notes cited from the resume FO on are made again with their citations.
    removeSideNotesFrom(this, flowArea->getContainingPage(), restart);
    // Columns and spans carried along after the flow's column hold later content of the flow.
    if (Area* column = flowArea->getParentArea(); column && kvCast<ColumnReferenceArea>(column)) {
        if (Area* main = column->getParentArea(); main && main->getAreaName() == KN_MainReferenceArea) {
            while (Area* next = column->getNextSiblingArea()) {
                cutFromPrevious(next);
                removeAreaTree(next);
            }
        }
    }

    // The path down to the resume area is open again.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    flowArea->setBPDimRange(DRLengthRange(KvLength(nan)));
    if (auto* flow = kvCast<FlowReferenceArea>(flowArea))
        flow->setRunningContentAmount(DRLengthRange(KvLength(0.0f)));
    if (Area* parent = flowArea->getParentArea(); parent && parent->isFinished())
        parent->begin();
    if (flowArea->isFinished())
        flowArea->begin();
    for (Area* a : path) {
        FObject* fo = a->getGeneratedBy();
        if (a->isFinished() && fo && fo->getFOName() == KN_block) {
            if (bidi.textSplitter)
                bidi.textSplitter->resetSplitter();
            if (fo->hasNodeFlag(FOFlag::bidiResetPushed))
                Bidi::popResetEmbedLevel(fo, bidi.manager.get());
            Bidi::pushResetEmbedLevel(fo, bidi.manager.get());
        }
        if (auto* block = kvCast<BlockArea>(a)) {
            block->setIntrusionAdjustments(nan, nan);
            a->setNodeFlag(Area::kIntrusionFixed, false);
        }
        TableArea::reopenForReentry(a);
        if (a->isFinished())
            a->begin();
    }

    Area* parent = resume->getParentArea();
    cutFromPrevious(resume);
    for (Area* a = parent; a; a = a->getParentArea()) {
        a->setNextContinued(nullptr);
        if (a == flowArea)
            break;
    }
    removeAreaTree(resume);
    m_currentArea = parent;
    if (parent && parent->isLineArea())
        m_currentLineArea = parent;
    else if (parent && parent->isInline())
        m_currentLineArea = parent->getContainingLineArea();
    else
        m_currentLineArea = nullptr;

    // Inside a table the walk resumes with the state it had in the re-entered row.
    tables.tableFlag = FOTable::isFooterDeferredAt(restart);
    setNextFO(restart, FOVisit::kEntering);
    // The running walk step returns the FO; a page sequence laying out another flow picks it
    // up with its own walk.
    auto* sequence = kvCast<FOPageSequence>(pages.pageSequence);
    if (!sequence || sequence->getCurrentFlow() == pages.currentFlow)
        throw restart;
}

} // namespace DroEngine
