// Content that moved to another page or column: whether it must be laid out again, re-stacking
// its areas, and formatting its FOs again.
#include <cmath>
#include <vector>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"

namespace DroEngine {

namespace {

constexpr float kTolerance = 0.001f;

float num(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

bool movedBeyondTolerance(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) != std::isnan(b);
    return std::fabs(a - b) > kTolerance;
}

const DRLengthRange kUnset{KvLength::autoLength()};

// A child turned against its viewport whose width the page decided: the viewport's height and
// the child's width are unset so that both are taken again where the content now stands.
bool resetTurnedChild(Area* viewport, Area* child)
{
    if (!child->isBpIpSwapped() || child->hasNodeFlag(Area::kIPDimensionGiven))
        return false;
    viewport->setBPDimRange(kUnset);
    child->setIPDimRange(kUnset);
    return true;
}

// The first child of the area that is a flow reference area.
FlowReferenceArea* flowChildOf(const Area* area)
{
    for (Area* c = area ? area->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(c))
            return flow;
    return nullptr;
}

bool holdsSideFloat(const Area* flow)
{
    for (Area* c = flow ? flow->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        if (c->getAreaName() == KN_SideFloatArea)
            return true;
    return false;
}

bool viewportNeedsRelayout(Area* viewport, Area* child, const FlowReferenceArea* owner)
{
    if (resetTurnedChild(viewport, child))
        return true;
    if (MultiColumnReferenceArea* multi = kvCast<MultiColumnReferenceArea>(child)) {
        Area* column = multi->getFirstChildArea();
        while (column && column->getAreaName() != KN_ColumnReferenceArea)
            column = column->getNextSiblingArea();
        if (!column)
            return false;
        if (!column->isLast())
            return true;
        (void)owner;
        return FlowReferenceArea::needsRelayout(flowChildOf(column));
    }
    if (child->getAreaName() == KN_TableArea) {
        for (Area* row = child->getFirstChildArea(); row; row = row->getNextSiblingArea()) {
            const TableRowArea* bodyRow = kvCast<TableRowArea>(row);
            if (!bodyRow || !bodyRow->isBodyRow())
                continue;
            for (Area* cell = row->getFirstChildArea(); cell; cell = cell->getNextSiblingArea())
                if (FlowReferenceArea::needsIntrusionRelayout(kvCast<TableCellArea>(cell)))
                    return true;
            break;
        }
        return false;
    }
    if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(child))
        return FlowReferenceArea::needsRelayout(flow);
    return false;
}

bool lineNeedsRelayout(Area* line)
{
    AreaCursor c;
    for (c.initInline(line, AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        Area* viewport = c.getArea();
        if (c.getPosition() != AreaCursor::Position::BeforeEdge || viewport->getAreaName() != KN_InlineViewportArea)
            continue;
        Area* child = viewport->getFirstChildArea();
        if (!child)
            continue;
        if (resetTurnedChild(viewport, child))
            return true;
        if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(child); flow && FlowReferenceArea::needsRelayout(flow))
            return true;
    }
    return false;
}

// Refinishes every finished area below top, parents first, without entering texts; true when
// one of them changed its length by more than the tolerance.
bool refinishBelow(Area* top, FContext* context);

bool refinishArea(Area* area, FContext* context)
{
    bool changed = false;
    if (area->isFinished()) {
        // A cell turned against its viewport and alone in its chain is formatted again.
        TableCellArea* cell = kvCast<TableCellArea>(area);
        if (cell && cell->isFirst() && cell->isLast() && context) {
            const FlowReferenceArea* turned = nullptr;
            for (Area* c = cell->getFirstChildArea(); c && !turned; c = c->getNextSiblingArea())
                if (kvCast<BlockViewportArea>(c))
                    if (const FlowReferenceArea* f = flowChildOf(c); f && f->isBpIpSwapped() && f->isFinished() && f->isFirst() && f->isLast())
                        turned = f;
            if (turned) {
                const DRLengthRange old = cell->storedBPDimRange();
                FContextSaver saver;
                saver.saveAndReset(context, true);
                // The cell's footnotes were placed with it the first time.
                context->notes.footnotesSuppressed = true;
                cell->reformatContent();
                if (num(old.getLength()) > num(cell->storedBPDimRange().getLength()) + kTolerance)
                    cell->setBPDimRange(old);
                cell->refinish();
                saver.restore(context);
                return movedBeyondTolerance(num(old.getLength()), num(cell->storedBPDimRange().getLength()));
            }
        }
        const float before = num(area->storedBPDimRange().getLength());
        area->refinish();
        changed = movedBeyondTolerance(before, num(area->storedBPDimRange().getLength()));
    }
    if (area->isTextArea())
        return changed;
    return refinishBelow(area, context) || changed;
}

bool refinishBelow(Area* top, FContext* context)
{
    bool changed = false;
    for (Area* c = top->getFirstChildArea(); c; c = c->getNextSiblingArea())
        changed = refinishArea(c, context) || changed;
    return changed;
}

// The length past which a body row of a table moved into the flow is sure to be cut away
// again: twice the room the flow offers, so that neither an offset of the table in the flow nor
// a larger next page brings it back; NaN when the flow's rows are all refinished now (no room
// known, or the flow finished, when nothing later would refinish them).
float deferralLimit(const FlowReferenceArea* flow)
{
    if (!kvCast<NormalFlowReferenceArea>(flow) || flow->isFinished())
        return NAN;
    const KvLength length = flow->getAmountLimit(nullptr);
    if (length.isNaN() || !(float(length) > 0.0f))
        return NAN;
    return 2.0f * float(length) + kTolerance;
}

// Refinishes a table moved into the flow as refinishArea does, except for body rows that start
// beyond limit: the table is cut before them and they are refinished where they go, or, when
// they stay, when the flow is finished. Returns the first row left out (null when none).
Area* refinishTable(TableArea* table, float limit, FContext* context, bool& changed)
{
    if (table->isFinished()) {
        const float before = num(table->storedBPDimRange().getLength());
        table->refinish();
        changed = movedBeyondTolerance(before, num(table->storedBPDimRange().getLength())) || changed;
    }
    Area* deferred = nullptr;
    for (Area* c = table->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        const TableRowArea* row = kvCast<TableRowArea>(c);
        if (row && row->isBodyRow()) {
            if (!deferred && num(row->getRowPosition().getMinimum()) > limit)
                deferred = c;
            if (deferred)
                continue;
        }
        changed = refinishArea(c, context) || changed;
    }
    return deferred;
}

// The first child FO of fo whose content is formatted again: white-space-only text is passed
// over; null when the first other child is no FO.
FObject* firstContentFO(FObject* fo)
{
    for (KvNode* n = fo ? fo->getFirstChild() : nullptr; n; n = n->getNextSibling()) {
        if (n->isTextNode()) {
            const UnicodeString text = n->getText();
            bool blank = true;
            for (int32_t i = 0; i < text.length() && blank; ++i) {
                const UChar ch = text.charAt(i);
                blank = ch == 0x20 || ch == 0x09 || ch == 0x0A || ch == 0x0D;
            }
            if (blank)
                continue;
        }
        return n->isFO() ? static_cast<FObject*>(n) : nullptr;
    }
    return nullptr;
}

// Formats fo's content from first to fo's end, fo's own hooks left out.
void formatContentOf(FContext* context, FObject* fo, FObject* first)
{
    if (!first)
        return;
    context->setNextFO(first, FOVisit::kEntering);
    while (context->formatNext(fo)) {
    }
}

void removeChildAreas(FContext* context, Area* area)
{
    while (Area* last = area->getLastChildArea())
        context->removeArea(last);
}

} // namespace

bool FlowReferenceArea::needsIntrusionRelayout(FlowReferenceArea* area)
{
    FlowReferenceArea* previous = area ? kvCast<FlowReferenceArea>(area->getPreviousContinued()) : nullptr;
    if (!previous)
        return false;
    AreaCursor end;
    end.initBlock(previous, AreaCursor::Position::AfterEdge);
    if (end.getArea() && end.getArea()->hasSideFloatIntrusion())
        return true;

    // Up to the first line: a list item starting beside floats of the previous fragment.
    Area* firstLine = nullptr;
    const bool previousFloats = holdsSideFloat(previous);
    for (AreaCursor c = AreaCursor().initBlock(area, AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone();) {
        if (c.getPosition() == AreaCursor::Position::BeforeEdge) {
            Area* a = c.getArea();
            if (a->isLineArea()) {
                firstLine = a;
                break;
            }
            if (a->getAreaName() == KN_ListItemArea && a->isFirst() && previousFloats)
                return true;
            if (c.descend())
                continue;
        }
        c.next();
    }
    if (!firstLine)
        return false;
    if (!firstLine->hasSideFloatIntrusion() && firstLine->storedIPDimRange().getLength().isNaN())
        return false;
    AreaCursor back;
    back.initBlock(previous, AreaCursor::Position::AfterEdge);
    while (!back.isAreaCursorDone() && !back.getArea()->isLineArea()) {
        if (back.getPosition() == AreaCursor::Position::AfterEdge && back.descend())
            continue;
        back.previous();
    }
    Area* lastLine = back.getArea();
    if (!lastLine || !lastLine->hasSideFloatIntrusion())
        return false;
    // The line is laid out again at its new width.
    firstLine->setSideFloatIntrusionFlag(false);
    firstLine->setIPDimRange(kUnset);
    firstLine->setIntrusionAdjustment(false);
    return true;
}

bool FlowReferenceArea::needsRelayout(FlowReferenceArea* area)
{
    if (!area)
        return false;
    if (needsIntrusionRelayout(area))
        return true;
    for (AreaCursor c = AreaCursor().initBlock(area, AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone();) {
        if (c.getPosition() == AreaCursor::Position::BeforeEdge) {
            Area* a = c.getArea();
            if (a->isLineArea()) {
                if (lineNeedsRelayout(a))
                    return true;
            } else if (a->isViewportArea()) {
                if (Area* child = a->getFirstChildArea(); child && viewportNeedsRelayout(a, child, area))
                    return true;
            }
            if (c.descend())
                continue;
        }
        c.next();
    }
    return false;
}

bool FlowReferenceArea::relayoutContent(bool checkLeadingLines)
{
    m_contentAlignOffset = KvLength(0.0f);
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    FContext* context = getFContext();
    // Rows left out by an earlier pass are refinished now, or left out again.
    refinishDeferredRows();
    const float limit = deferralLimit(this);
    bool changed = false;
    bool first = true;
    bool inLabel = false;
    for (AreaCursor c = AreaCursor().initBlock(this, AreaCursor::Position::BeforeEdge); !c.isAreaCursorDone();) {
        Area* area = c.getArea();
        switch (c.getPosition()) {
        case AreaCursor::Position::BeforeEdge: {
            if (first && area->getAreaName() == KN_ListItemLabelArea)
                inLabel = true;
            BlockArea* block = kvCast<BlockArea>(area);
            if (block && area->hasSideFloatCleared())
                block->setExtraBeforeOffset(0.0f);
            const bool leadingLine = checkLeadingLines && !area->getPreviousSiblingArea() && area->isLineArea();
            const NormalArea* normal = kvCast<NormalArea>(area);
            const float offsetBefore = normal ? num(normal->getOffset().getLength()) : 0.0f;
            placeChild(area);
            const float offsetAfter = normal ? num(normal->getOffset().getLength()) : 0.0f;
            const Area* previous = area->getPreviousContinued();
            const bool refresh = area->hasSideFloatIntrusion() || area->hasSideFloatCleared() ||
                                 (previous && previous->hasSideFloatIntrusion()) ||
                                 (area->isSpecialNormalArea() && !area->hasNodeFlag(kBPDimensionGiven)) ||
                                 (leadingLine && movedBeyondTolerance(offsetBefore, offsetAfter));
            if (refresh) {
                adjustSideFloatIntrusion();
                if (!(previous && kvCast<BlockViewportArea>(area))) {
                    const float start = block ? block->getStoredIntrusionAdjustment(DRSide::START) : NAN;
                    const float end = block ? block->getStoredIntrusionAdjustment(DRSide::END) : NAN;
                    const float extra = block ? block->getExtraBeforeOffset() : 0.0f;
                    area->setIntrusionAdjustment(false);
                    if (block && (movedBeyondTolerance(start, block->getStoredIntrusionAdjustment(DRSide::START)) ||
                                  movedBeyondTolerance(end, block->getStoredIntrusionAdjustment(DRSide::END)))) {
                        changed = true;
                        if (area->isLineArea())
                            area->setSideFloatIntrusionFlag(true);
                    } else if (block && movedBeyondTolerance(extra, block->getExtraBeforeOffset())) {
                        changed = true;
                    }
                }
            }
            if (c.descend())
                continue;
            break;
        }
        case AreaCursor::Position::AfterEdge: {
            first = false;
            if (inLabel && area->getAreaName() == KN_ListItemLabelArea) {
                // The body is placed level with the label again.
                inLabel = false;
                first = true;
            }
            if (!area->isFinished())
                break;
            area->refinish();
            if (area->isViewportArea()) {
                if (Area* child = area->getFirstChildArea()) {
                    TableArea* table = std::isnan(limit) ? nullptr : kvCast<TableArea>(child);
                    // A marker's refinish tells it where it stands now, which the retrievals on
                    // this page and in the table's next footer read.
                    const FOTable* fo = table ? table->getFOTable() : nullptr;
                    if (fo && fo->holdsMarkers())
                        table = nullptr;
                    if (!table)
                        changed = refinishArea(child, context) || changed;
                    else if (Area* row = refinishTable(table, limit, context, changed))
                        m_deferredRows.emplace_back(table, row);
                }
            }
            if (NormalArea* normal = kvCast<NormalArea>(area)) {
                DRSpace after = normal->getSpace(DRSide::AFTER);
                if (after.isSuppressed()) {
                    after.setSuppressedFlag(false);
                    area->setBlockSpace(DRSide::AFTER, after);
                }
            }
            stackFinishedChild(area);
            break;
        }
        default:
            first = false;
            if (area->isFinished() && (c.getPosition() == AreaCursor::Position::LineContent || area->isSpecialNormalArea()))
                addToContentAmount(area);
            break;
        }
        c.next();
    }
    adjustSideFloatIntrusion();
    return changed;
}

void FlowReferenceArea::refinishDeferredRows()
{
    if (m_deferredRows.empty())
        return;
    FContext* context = getFContext();
    std::vector<std::pair<KvPtr<Area>, KvPtr<Area>>> deferred;
    deferred.swap(m_deferredRows);
    for (const auto& [table, first] : deferred) {
        // Rows the table's cut moved on belong to the continuation, refinished where it goes.
        if (first->getParentArea() != table.get())
            continue;
        for (Area* c = first.get(); c; c = c->getNextSiblingArea()) {
            const TableRowArea* row = kvCast<TableRowArea>(c);
            if (row && row->isBodyRow())
                refinishArea(c, context);
        }
    }
}

void FlowReferenceArea::reformatContent()
{
    FObject* fo = getGeneratedBy();
    FContext* context = fo ? fo->getFContext() : getFContext();
    if (!context || !fo)
        return;

    if (kvCast<BeforeFloatReferenceArea>(this) || kvCast<FootnoteReferenceArea>(this)) {
        const KvNameEnum kind = kvCast<FootnoteReferenceArea>(this) ? KN_FootnoteArea : KN_BeforeFloatArea;
        std::vector<KvPtr<Area>> kept;
        bool possible = true;
        for (Area* c = getFirstChildArea(); c && possible; c = c->getNextSiblingArea()) {
            if (c->getAreaName() != kind)
                continue;
            const Area* next = c->getNextSiblingArea();
            // A separator is static content; until it can be formatted again, the area keeps it.
            possible = c->isFirst() && (!next || next->isFirst()) && c->getGeneratedBy() &&
                       c->getGeneratedBy()->getFOName() != KN_page_sequence;
            kept.emplace_back(c);
        }
        if (!possible) {
            refinish();
            return;
        }
        removeChildAreas(context, this);
        FContextSaver saver;
        saver.saveAndReset(context, true);
        m_contentAlignOffset = KvLength(0.0f);
        m_contentAmount = DRLengthRange(KvLength(0.0f));
        context->beginArea(this);
        for (const KvPtr<Area>& area : kept)
            formatContentOf(context, area->getGeneratedBy(), firstContentFO(area->getGeneratedBy()));
        context->endArea();
        saver.restore(context);
        return;
    }

    FContextSaver saver;
    saver.saveAndReset(context, true);
    // Content formatted again keeps the footnotes and anchors placed the first time; rows made
    // again inside a repeated row keep that row's id suffix.
    context->pages.resolvingPending = true;
    if (kvCast<TableCellArea>(this)) {
        for (Area* a = getParentArea(); a; a = a->getParentArea()) {
            if (auto* row = kvCast<TableRowArea>(a)) {
                if (!row->getIdSuffix().isEmpty())
                    context->tables.duplicatedIdSuffix = row->getIdSuffix();
                break;
            }
        }
    }
    Area* lead = getFirstChildArea();
    if (lead && lead->getGeneratedBy() == fo) {
        if (kvCast<BlockViewportArea>(lead)) {
            // Down the chain of first children of the same FO to the flow at its end.
            Area* a = lead;
            while (a->getFirstChildArea() && a->getFirstChildArea()->getGeneratedBy() == fo)
                a = a->getFirstChildArea();
            if (FlowReferenceArea* flow = kvCast<FlowReferenceArea>(a); flow && flow != this)
                flow->reformatContent();
        } else {
            removeChildAreas(context, lead);
            m_contentAlignOffset = KvLength(0.0f);
            m_contentAmount = DRLengthRange(KvLength(0.0f));
            context->beginArea(this);
            context->beginArea(lead);
            context->setCurrentFO(fo, FOVisit::kEntering);
            while (context->formatNext(fo)) {
            }
            context->endLine();
            context->endArea();
            context->endArea();
        }
    } else {
        m_contentAlignOffset = KvLength(0.0f);
        m_contentAmount = DRLengthRange(KvLength(0.0f));
        removeChildAreas(context, this);
        context->beginArea(this);
        FObject* source = kvCast<NormalFlowReferenceArea>(this) && getFOFlow() ? getFOFlow() : fo;
        formatContentOf(context, source, firstContentFO(source));
        context->endLine();
        context->endArea();
    }
    saver.restore(context);
}

} // namespace DroEngine
