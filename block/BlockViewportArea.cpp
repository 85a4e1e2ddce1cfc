// Block viewports: their dimensions from the FO, stacking in the flow area, and splitting
// content that overflows them.
#include <algorithm>
#include <cmath>
#include <string>

#include "DRBackground.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "common/KvWritingMode.h"
#include "fotree/FOTables.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// The FO's axes are turned against the area's by the FO's writing mode and orientation.
bool isTurnedAgainstFO(const Area* area, const FObject* fo)
{
    const KvValue o = readFOProperty(fo, FPName(KN_reference_orientation), area);
    const int32_t orientation =
        o.isNull() ? 0 : Area::normalizeOrientation(static_cast<int64_t>(o.getRealValue(o.isAngle() ? KU_DEG : KU_NUMBER)));
    return area->getWritingMode().isPerpendicularTo(KvWritingMode(foWritingModeCode(fo) & 3u), orientation);
}

} // namespace

// Reads the FO's dimensions into a viewport that has none given yet (a viewport restarted by
// condensing keeps what it was given); bits 19 and 20 follow the lengths.
void readViewportDimensions(Area* viewport)
{
    const FObject* fo = viewport->getGeneratedBy();
    if (!fo)
        return;
    const bool turned = isTurnedAgainstFO(viewport, fo);
    const FPName ipd(turned ? KN_block_progression_dimension : KN_inline_progression_dimension);
    const FPName bpd(turned ? KN_inline_progression_dimension : KN_block_progression_dimension);
    if (!viewport->hasNodeFlag(Area::kIPDimensionGiven) && foIsApplicable(fo, ipd))
        viewport->setIPDimRange(DRLengthRange(readFOProperty(fo, ipd, viewport->getParentArea())));
    if (!viewport->hasNodeFlag(Area::kBPDimensionGiven) && foIsApplicable(fo, bpd))
        viewport->setBPDimRange(DRLengthRange(readFOProperty(fo, bpd, viewport->getParentArea())));
    viewport->setNodeFlag(Area::kBPDimensionGiven, !viewport->storedBPDimRange().getLength().isNaN());
    viewport->setNodeFlag(Area::kIPDimensionGiven, !viewport->storedIPDimRange().getLength().isNaN());
}

// A viewport wider than the flow it stands in, where the flow's region asks for overflow to be
// reported. A page's flow area answers for its region.
static void reportWiderThanFlow(Area* viewport)
{
    Area* flow = kvCast<FlowReferenceArea>(viewport->getContainingReferenceArea());
    if (!flow || !(viewport->getIPDim() - flow->getIPDim() > KvLength::kTolerance))
        return;
    Area* owner = flow;
    for (Area* a = flow->getParentArea(); a && kvCast<NormalFlowReferenceArea>(flow); a = a->getParentArea()) {
        const KvNameEnum kind = a->getAreaName();
        if (kind == KN_RegionReferenceArea)
            owner = a;
        if (kind != KN_ColumnReferenceArea && kind != KN_SpanReferenceArea && kind != KN_MainReferenceArea)
            break;
    }
    FObject* setup = owner->getSetupBy();
    if (!setup || !owner->isErrorIfOverflow())
        return;
    setup->reportError(DRERR_AREA_OVERFLOW, setup->getNodeName(), flow->getFormattedPageNumber(),
                       UnicodeString(std::to_string(flow->getAbsPageNumber()).c_str()));
}

namespace {

bool isPageBreakType(KvName t)
{
    return t == KvName(KN_page) || t == KvName(KN_even_page) || t == KvName(KN_odd_page);
}

// Content laid out before the viewport in its flow, found walking back from its before edge.
bool hasContentBefore(Area* viewport)
{
    AreaCursor c;
    c.initBlock(viewport, AreaCursor::Position::BeforeEdge);
    for (c.previous(); !c.isAreaCursorDone(); c.previous()) {
        if (c.isContent())
            return true;
    }
    return false;
}

float endOf(const Area* column)
{
    const KvLength bp = column->getBPDim();
    const KvLength before = column->getPosition(DRSide::BEFORE);
    return (bp.isNaN() ? 0.0f : float(bp)) + (before.isNaN() ? 0.0f : float(before));
}

// Splits the columns before x: the viewport's continuation takes x and the columns after it,
// laid out as a new row.
Area* splitBeforeColumn(BlockViewportArea* viewport, Area* m, Area* x, KvName breakType)
{
    const bool wasFinished = viewport->isFinished();
    KvPtr<Area> m2 = m->splitArea(x);
    if (!m2)
        return nullptr;
    x->setPosition(DRSide::BEFORE, KvLength(0.0f));
    MultiColumnReferenceArea::layoutColumns(m2.get());
    KvPtr<Area> continuation = viewport->splitArea(m2.get());
    auto* v = kvCast<BlockViewportArea>(continuation.get());
    if (!v)
        return nullptr;
    if (!wasFinished) {
        if (!m->isFinished())
            m->finish();
        viewport->finish();
    } else {
        m->setNodeFlag(Area::kInProgress, true);
        m->finish();
        viewport->refinish();
        m2->setNodeFlag(Area::kInProgress, true);
        m2->finish();
        v->refinish();
    }
    if (isPageBreakType(breakType))
        v->setPendingBreakType(breakType);
    return v;
}

// The columns of a multi-column viewport split at the first column that moves on: one
// standing past the row's column count, or one whose flow asks for a page break.
Area* splitColumnContent(BlockViewportArea* viewport, Area* m, bool balancing, int32_t keepLimit, FObject* fo)
{
    viewport->setPendingBreakType(KvName(KN_auto));
    Area* last = m->getLastChildArea();
    if (!last)
        return nullptr;
    KvName t(KN_auto);
    if (last != m->getFirstChildArea()) {
        t = getFlowBreakType(last);
        Area* previous = last->getPreviousSiblingArea();
        if (previous && endOf(previous) != 0.0f) {
            if (t == KvName(KN_even))
                t = KvName(KN_even_page);
            else if (t == KvName(KN_odd))
                t = KvName(KN_odd_page);
        }
    }
    const int32_t cc = last->getColumnSpan() == INT32_MAX ? 1 : std::max(m->getColumnCount(), 1);
    const int32_t n = last->getColumnNumber();
    const bool finished = viewport->isFinished();
    const bool autoHeight = !viewport->hasNodeFlag(Area::kBPDimensionGiven);
    const DRLengthRange saved = viewport->storedBPDimRange();
    if (finished && autoHeight) {
        m->setBPDimRange(DRLengthRange(KvLength::autoLength()));
        viewport->setBPDimRange(m->storedBPDimRange());
    }
    Area* x = last;
    int32_t r = 0;
    if (!isPageBreakType(t)) {
        r = MultiColumnReferenceArea::splitColumns(last, false, balancing, false, fo, false, keepLimit);
        if (r == 1) {
            if (finished && autoHeight)
                viewport->setBPDimRange(saved);
            if (cc >= n)
                return nullptr;
            x = MultiColumnReferenceArea::getFirstColumn(m, last);
            r = n;
        } else if (r >= 2) {
            Area* lastPiece = last->getLastContinued();
            const KvName lt = lastPiece ? getFlowBreakType(lastPiece) : KvName(KN_auto);
            if (lt != KvName(KN_auto)) {
                const KvLength before = last->getPosition(DRSide::BEFORE);
                const bool c = (!before.isNaN() && float(before) != 0.0f) || (autoHeight && hasContentBefore(viewport));
                if (last->isOverflowed()) {
                    if (c)
                        return nullptr;
                } else if (c) {
                    Area* a = last->getNextSiblingArea();
                    for (int32_t i = 0; a && i < r - 2; ++i, a = a->getNextSiblingArea()) {
                        if (a->isOverflowed() && MultiColumnReferenceArea::getKeepBetweenColumns(a, nullptr) < INT32_MAX)
                            return nullptr;
                    }
                }
            }
        }
    }
    if (r == 0)
        return splitBeforeColumn(viewport, m, x, t);
    const KvLength w = x->getIPDim();
    const KvLength g = MultiColumnReferenceArea::getColumnSeparation(m);
    const float step = (w.isNaN() ? 0.0f : float(w)) + (g.isNaN() ? 0.0f : float(g));
    for (Area* a = x->getNextSiblingArea(); a; a = a->getNextSiblingArea()) {
        const KvName bt = getFlowBreakType(a);
        if (isPageBreakType(bt) || a->getColumnNumber() > cc)
            return splitBeforeColumn(viewport, m, a, isPageBreakType(bt) ? bt : t);
        if (const int32_t k = a->getColumnNumber(); k > 1)
            a->setPosition(DRSide::START, KvLength(float(k - 1) * step));
    }
    if (finished && autoHeight) {
        m->setNodeFlag(Area::kInProgress, true);
        m->finish();
        viewport->refinish();
    }
    // The content now stands in the row's columns: nothing moves on, and the search around
    // the viewport is told so.
    viewport->setPendingBreakType(KvName(BlockViewportArea::kBalanceMarker));
    return nullptr;
}

} // namespace

// Table and caption viewports are sized by the table code; these steps serve the viewports of
// block containers.
static bool isContainerViewport(const Area* area)
{
    const FObject* fo = area->getGeneratedBy();
    return fo && fo->getFOName() == KN_block_container;
}

// A background loaded before the viewport's dimensions were read is sized again: its size may
// depend on them.
static void prepareBackgroundAgain(Area* viewport)
{
    if (!viewport->hasNodeFlag(Area::kBPDimensionGiven) && !viewport->hasNodeFlag(Area::kIPDimensionGiven))
        return;
    if (DRBackground* background = viewport->getBackground(); background && background->getGraphicImage())
        background->initGraphicImage();
}

void BlockViewportArea::begin()
{
    BlockArea::begin();
    if (isContainerViewport(this)) {
        readViewportDimensions(this);
        prepareBackgroundAgain(this);
    }
}

void BlockViewportArea::finish()
{
    if (!isContainerViewport(this)) {
        BlockArea::finish();
        return;
    }
    // Automatic extents are the content's; the block finish then stacks the viewport as one
    // piece in its flow area.
    fitToContent();
    BlockArea::finish();
    reportWiderThanFlow(this);
}

Area* BlockViewportArea::splitOverflowingContent(bool forceBreak, bool noColumnChecks, bool balancing, int32_t keepLimit,
                                                 bool noAllowance, FObject* fo)
{
    Area* content = getFirstChildArea();
    if (!content)
        return nullptr;
    if (TableArea* table = kvCast<TableArea>(content))
        return splitTable(table, forceBreak, balancing, keepLimit, fo);
    if (kvCast<MultiColumnReferenceArea>(content)) {
        // A break asked by an FO starting in a column makes a new column or page of the
        // container; an FO outside it has no say in how its columns split.
        const FObject* own = getGeneratedBy();
        const bool inside = fo && own && fo->isDescendantOf(own);
        return splitColumnContent(this, content, balancing, keepLimit, inside ? fo : nullptr);
    }
    if (content->hasNodeFlag(kBPDimensionGiven)) {
        // Content of a given height overflows inside the viewport and is not split, unless
        // the viewport repeats it or a multi-column content below asks for it; those splits
        // come with the column and table layout.
        return nullptr;
    }
    auto* flow = kvCast<FlowReferenceArea>(content);
    if (!flow)
        return nullptr;
    KvPtr<Area> next = flow->splitAtOverflow(nullptr, forceBreak && !content->isBpIpSwapped(), noColumnChecks, balancing,
                                             noAllowance, keepLimit);
    if (!next)
        return nullptr;
    const bool wasFinished = isFinished();
    KvPtr<Area> continuation = splitArea(next.get());
    auto* viewport = kvCast<BlockViewportArea>(continuation.get());
    if (!viewport)
        return nullptr;
    if (!wasFinished) {
        finish();
    } else {
        refinish();
        if (!next->isFinished())
            next->finish();
        viewport->refinish();
    }
    if (auto* nextFlow = kvCast<FlowReferenceArea>(next.get()))
        viewport->setPendingBreakType(nextFlow->getContentBreakType());
    return viewport;
}

} // namespace DroEngine

namespace DroEngine {

namespace {

float orZero(KvLength l)
{
    return l.isNaN() ? 0.0f : float(l);
}

// The room the headers and footers that a table fragment repeats take above its first body
// row, and half its after border where the borders collapse.
struct RepeatedRows {
    float height = 0.0f;
    float halfBorders = 0.0f;
};

void addRepeatedRows(const TableArea* table, RepeatedRows& sum)
{
    const FOTable* fo = table->getFOTable();
    if (!fo)
        return;
    const bool repeats = (fo->getTableHeader() && !fo->isOmitHeaderAtBreak()) ||
                         (fo->getTableFooter() && !fo->isOmitFooterAtBreak());
    const auto* firstBody = kvCast<TableRowArea>(table->getFirstBodyRowArea());
    if (!repeats || !firstBody || firstBody == table->getFirstRowArea())
        return;
    sum.height += orZero(firstBody->getRowPosition().getLength());
    if (!table->isBorderSeparate()) {
        const float half = orZero(table->getBorderWidth(DRSide::AFTER)) / 2.0f;
        sum.height += half;
        sum.halfBorders += half;
    }
}

// While columns are balanced, a table cut in column K repeats its headers in the columns
// after K: K is made taller by its share of them so that the columns come out even. Answers
// whether K's height was changed; saved keeps the height it had.
bool raiseColumnForRepeatedRows(BlockViewportArea* viewport, TableArea* table, DRLengthRange& saved)
{
    Area* k = nullptr;
    for (Area* a = viewport->getParentArea(); a && !k; a = a->getParentArea()) {
        if (a->getAreaName() == KN_ColumnReferenceArea)
            k = a;
    }
    Area* m = k ? k->getParentArea() : nullptr;
    if (!m || !kvCast<MultiColumnReferenceArea>(m))
        return false;
    const int32_t cc = std::max(m->getColumnCount(), 1);
    int32_t cn = k->getColumnNumber();
    if (cn > cc)
        cn = (cn - 1) % cc + 1;
    RepeatedRows sum;
    addRepeatedRows(table, sum);
    if (cn != 1) {
        for (Area* a = viewport->getParentArea(); a && a != k; a = a->getParentArea()) {
            if (const TableArea* around = kvCast<TableArea>(a))
                addRepeatedRows(around, sum);
        }
    }
    if (sum.height == 0.0f)
        return false;
    const int32_t rest = std::max(cc - cn, 0);
    float h = float(k->getBPDimRange().getLength());
    const float room = orZero(m->getBPDimRange().getLength()) - orZero(k->getPosition(DRSide::BEFORE));
    if (cn > 1 && !table->isFirst())
        h = orZero(k->getContentAmount().getLength()) / float(rest + 1) + 8.0f;
    if (std::isnan(h) || !(h < room))
        return false;
    float s = sum.height;
    if (cn > 1)
        s += orZero(getSingleChildChainSpace(k));
    float target = h + float(rest) * s / float(rest + 1);
    // The viewport's end in K: a target just short of it is taken up to it.
    float p = orZero(viewport->getBPDim()) + orZero(viewport->getPosition(DRSide::BEFORE));
    for (Area* a = viewport->getParentArea(); a && a != k; a = a->getParentArea()) {
        if (a->isReferenceArea())
            p += orZero(a->getPosition(DRSide::BEFORE));
    }
    if (target < p && p < target + std::min(0.1f * target, 8.0f))
        target = p;
    target = std::min(target, room);
    if (cn > 1) {
        float smallest = NAN;
        for (Area* c = k->getPreviousSiblingArea(); c; c = c->getPreviousSiblingArea()) {
            if (c->getAreaName() != KN_ColumnReferenceArea)
                continue;
            const float amount = orZero(c->getContentAmount().getLength());
            if (std::isnan(smallest) || amount < smallest)
                smallest = amount;
            if (c->getColumnNumber() <= 1)
                break;
        }
        if (!std::isnan(smallest))
            target = std::max(target, smallest);
    }
    target += sum.halfBorders;
    saved = k->storedBPDimRange();
    k->setBPDimRange(DRLengthRange(KvLength(target)));
    return true;
}

// The column the estimate raised, found again from the viewport.
void restoreColumn(BlockViewportArea* viewport, const DRLengthRange& saved)
{
    for (Area* a = viewport->getParentArea(); a; a = a->getParentArea()) {
        if (a->getAreaName() == KN_ColumnReferenceArea) {
            a->setBPDimRange(saved);
            return;
        }
    }
}

// The notes of rows the cut carried on: the fitting moved them on before the cut, so they
// stand on their citations' page and are not deferred.
void settleNotesOfCarriedRows(Area* from, const Area* carried)
{
    for (Area* owner = from->getParentArea(); owner; owner = owner->getParentArea()) {
        if (!kvCast<ColumnReferenceArea>(owner) && !kvCast<RegionReferenceArea>(owner))
            continue;
        Area* fragment = nullptr;
        for (Area* c = owner->getFirstChildArea(); c && !fragment; c = c->getNextSiblingArea())
            fragment = kvCast<FootnoteReferenceArea>(c);
        for (Area* cont = fragment ? fragment->getNextContinued() : nullptr; cont; cont = cont->getNextContinued()) {
            for (Area* c = cont->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
                auto* note = kvCast<FootnoteArea>(c);
                const Area* citation = note ? note->getLastCitationFragment() : nullptr;
                if (note && note->isDeferred() && note->isFirst() && !note->isRepeatedCopy() && citation &&
                    citation->isDescendantOf(carried))
                    note->setDeferred(false);
            }
        }
    }
}

} // namespace

Area* BlockViewportArea::splitTable(TableArea* table, bool forceBreak, bool balancing, int32_t keepLimit, FObject* breakAt)
{
    if (table->hasNodeFlag(kBPDimensionGiven)) {
        // A table of a given height splits only when its rows outgrow it.
        if (!(table->getContentAmount().getLength() > table->getBPDimRange().getLength()))
            return nullptr;
    }
    if (table->isBpIpSwapped())
        forceBreak = false;
    const bool wasFinished = isFinished();
    if (wasFinished)
        table->layoutRowGroups(false, false);
    DRLengthRange columnHeight;
    const bool raised = balancing && raiseColumnForRepeatedRows(this, table, columnHeight);
    KvPtr<Area> next = table->splitAtBreak(breakAt, forceBreak, balancing, keepLimit);
    if (!next) {
        if (raised)
            restoreColumn(this, columnHeight);
        // A table that could not be split says so through its viewport.
        if (table->getBreakType() == KvName(kBalanceMarker)) {
            setPendingBreakType(KvName(kBalanceMarker));
            table->setBreakType(KvName(KN_auto));
        }
        if (wasFinished)
            table->layoutRowGroups(true, false);
        // A break asked at the start of the table's first body row: the table moves on whole
        // when something stands before it in its flow.
        if (const KvName before = table->isFirst() ? table->getBreakType() : KvName(KN_auto);
            breakAt && before != KvName(KN_auto)) {
            table->setBreakType(KvName(KN_auto));
            if (isFirst() && getPreviousSiblingArea()) {
                setPendingBreakType(before);
                return this;
            }
        }
        return nullptr;
    }
    if (wasFinished)
        next->finish();
    KvPtr<Area> continuation = splitArea(next.get());
    auto* viewport = kvCast<BlockViewportArea>(continuation.get());
    if (!viewport)
        return nullptr;
    if (!wasFinished) {
        finish();
        // The open continuation takes its end edge as a refinished one would.
        viewport->fitToContent();
    } else {
        refinish();
        viewport->refinish();
    }
    if (const TableArea* nextTable = kvCast<TableArea>(next.get()))
        viewport->setPendingBreakType(nextTable->getBreakType());
    settleNotesOfCarriedRows(this, next.get());
    return viewport;
}

} // namespace DroEngine
