// The search for the place where a flow whose content passed its room breaks: forced breaks,
// column containers, the columns still to come, keeps, widows and orphans, footnotes that
// must stay with their citation, floats at the top, nested viewports and column balancing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/FlowSplitting.h"
#include "block/KeepStrengths.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

constexpr float kTolerance = kFlowTolerance;
// NaN marks a limit that was not set. Comparisons with NaN come out false, so a test such as `x >
// limit` would quietly pass over it; ask isSet first where the unset case matters.
constexpr float kUnsetLimit = std::numeric_limits<float>::quiet_NaN();

bool isSet(float v)
{
    return !std::isnan(v);
}

// Returns the whole range because the search uses its parts separately: the minimum tells whether
// shrinking could make content fit, the optimum whether it fits without shrinking.
DRLengthRange positionOf(const AreaCursor& c)
{
    DRLengthRange p;
    c.getPositionInReferenceArea(p);
    return p;
}

// The search begins at the parent, so the area itself is not a match even when it has the name.
// Null gives null, which lets calls be nested without checks in between.
Area* ancestorNamed(const Area* area, KvNameEnum name)
{
    for (Area* a = area ? area->getParentArea() : nullptr; a; a = a->getParentArea())
        if (a->getAreaName() == name)
            return a;
    return nullptr;
}

// Looks at direct children only and takes the first match; null gives null.
Area* childNamed(const Area* area, KvNameEnum name)
{
    for (Area* c = area ? area->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        if (c->getAreaName() == name)
            return c;
    return nullptr;
}

// The keep-together of an area as a strength pair; always in either component counts.
KeepStrengths keepTogetherOf(const Area* area)
{
    // Inherited: a keep of a block around the container holds for its columns too.
    return parseKeepValue(traitOrInherited(area, FPName(KN_keep_together)));
}

// A table whose rows so far are all header rows.
bool holdsOnlyHeaderRows(const Area* tableViewport)
{
    // Stays false for a table without rows, so an empty table does not count as one holding only
    // headers.
    bool rows = false;
    for (Area* table = tableViewport->getFirstChildArea(); table; table = table->getNextSiblingArea()) {
        if (table->getAreaName() != KN_TableArea)
            continue;
        for (Area* c = table->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
            // Covers rows inside a row group and rows placed directly in the table: for a group
            // the loop runs over its children, otherwise it runs once with c itself, as the step
            // expression then yields null.
            for (Area* row = c->getAreaName() == KN_TableRowGroupArea ? c->getFirstChildArea() : c; row;
                 row = c->getAreaName() == KN_TableRowGroupArea ? row->getNextSiblingArea() : nullptr) {
                const TableRowArea* r = kvCast<TableRowArea>(row);
                if (!r)
                    continue;
                if (r->isBodyRow())
                    return false;
                rows = true;
            }
        }
    }
    return rows;
}

// A viewport whose content already holds areas; a row of columns counts only once its one
// column's flow holds some, so that a break asked by the first FO of the content is the
// viewport's own, as it is for a viewport holding a flow.
bool viewportHoldsContent(const Area* viewport)
{
    const Area* content = viewport ? viewport->getFirstChildArea() : nullptr;
    if (!content || !content->hasChildNodes())
        return false;
    if (!kvCast<MultiColumnReferenceArea>(content))
        return true;
    const Area* column = content->getFirstChildArea();
    // No column, or more than one, counts as content; the closer look at the flow below is needed
    // just for a single column.
    if (!column || column->getNextSiblingArea())
        return true;
    const Area* flow = getFlowReferenceArea(const_cast<Area*>(column));
    return !flow || flow->hasChildNodes();
}

// The footnote's keep option: always keeps a moved footnote with its citation.
bool keepsWithCitation(const Area* footnote)
{
    // Climbs from the FO that made the area to the nearest footnote FO and asks that one alone, so
    // an outer footnote cannot change the answer.
    for (FObject* fo = footnote->getGeneratedBy(); fo; fo = fo->getParentFO()) {
        if (fo->getFOName() != KN_footnote)
            continue;
        // An extension property of the footnote, read whatever the applicability table says.
        return fo->getPropertyValue(FPName(KN_footnote_keep)).getNameValue() == KvName(KN_always);
    }
    return false;
}

// The first always-kept footnote of the reference area's continuation: its citation's last
// fragment.
Area* alwaysFootnoteIn(const Area* footnotes)
{
    const Area* moved = footnotes ? footnotes->getNextContinued() : nullptr;
    for (Area* c = moved ? moved->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        const FootnoteArea* note = kvCast<FootnoteArea>(c);
        if (!note || !note->getAnchor() || !keepsWithCitation(note))
            continue;
        return note->getAnchor()->getLastContinued();
    }
    return nullptr;
}

// Counts at any depth below the area but does not look inside a footnote once found. Null gives 0.
int32_t footnoteCount(const Area* area)
{
    int32_t n = 0;
    for (Area* c = area ? area->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        n += kvCast<FootnoteArea>(c) ? 1 : footnoteCount(c);
    return n;
}

// The break type a continuation made by a nested split asks for.
KvName breakTypeOf(const Area* continuation)
{
    // A table's continuation carries the break its rows asked for in its viewport.
    if (const BlockViewportArea* viewport = kvCast<BlockViewportArea>(continuation);
        viewport && viewport->getFirstChildArea() && kvCast<TableArea>(viewport->getFirstChildArea()))
        return viewport->isBalanceMarked() ? KvName(KN_auto) : viewport->getPendingBreakType();
    // The continuation may be the flow itself or a viewport whose first child is the flow;
    // anything else, null included, asks for no particular break and gives auto.
    const FlowReferenceArea* flow = kvCast<FlowReferenceArea>(continuation);
    if (!flow)
        flow = kvCast<FlowReferenceArea>(continuation ? continuation->getFirstChildArea() : nullptr);
    return flow ? flow->getContentBreakType() : KvName(KN_auto);
}

// The next place of a walk that descends at before edges.
void step(AreaCursor& c)
{
    // An area's before edge is visited first, then its content; where descend fails there is
    // nothing inside and the cursor moves on with next.
    if (c.getPosition() == AreaCursor::Position::BeforeEdge && c.descend())
        return;
    c.next();
}

// The state of one fitContent call. run sets up the room and settles the cases that need no
// search, then walk compares the places where the flow could break. The result is the area the
// break goes before, or a continuation already split off, or null for no place. m_breakType refers
// to the caller's variable, so the type is reported through it even when the result is null.
class Search {
public:
    Search(FlowReferenceArea* area, FObject* fo, KvName& breakType, bool forceBreak, bool noColumnChecks, bool balancing,
           bool noAllowance, int32_t keepLimit)
        : A(area), m_fo(fo), m_breakType(breakType), m_forceBreak(forceBreak), m_noColumnChecks(noColumnChecks),
          m_balancing(balancing), m_noAllowance(noAllowance), m_keepLimit(keepLimit), m_context(area->getFContext())
    {
    }

    Area* run();

private:
    // The walk over the boundaries; false in walkDone means the search starts again.
    Area* walk(bool& restart);
    Area* alwaysFootnoteRule();
    // The split of a finished table that fits at a row forced onto a new column or page.
    Area* splitAtForcedTableRow();
    // Splits one of the saved viewports, the last saved first. Every viewport is taken off the
    // list before its split is tried, so one that could not be split is not tried again.
    Area* tryCandidates(int32_t keep);
    void computeBalancingLimit();
    bool beforeFloatAllows(const AreaCursor& c) const;
    void markForBalancing(bool outward);
    int32_t keepAtColumnTop() const;
    bool isNormalFlow() const { return kvCast<NormalFlowReferenceArea>(A) != nullptr; }

    FlowReferenceArea* A;
    FObject* m_fo;
    KvName& m_breakType;
    bool m_forceBreak, m_noColumnChecks, m_balancing, m_noAllowance;
    int32_t m_keepLimit;
    FContext* m_context;

    // The room for content, kept at kTolerance or more. It can change during the walk, when
    // footnotes and floats are fitted again, so conditions must read it afresh rather than keep a
    // copy.
    float m_limit = 0.0f;
    // The room before the floor is applied; it may be zero or negative. It is needed where
    // footnote room is added back, since adding to the floored value would count too much.
    float m_unflooredLimit = 0.0f;
    // The unfinished area at the end of the flow. Step 3 of run sets it to null on purpose for
    // areas that cannot break yet, and the later steps then treat the flow as having no open end.
    Area* m_last = nullptr;
    DRLengthRange m_amount;
    // Stays null when column checks are off or the flow is being balanced; markForBalancing then
    // does nothing.
    BlockViewportArea* m_columnViewport = nullptr;
    // Acted on only after the forced breaks were looked at, so a forced break still ends a column
    // that is otherwise kept together.
    bool m_noSplit = false;
    bool m_orthogonal = false;
    // Set for a flow inside an absolute viewport whose content fitted. A place found by the walk
    // is then given up unless it was taken because the content passed the room.
    bool m_onlyOverflowBreak = false;
    // A forced break met while the content overflows: its type and what it would split.
    bool m_forcedOverflow = false;
    KvName m_forcedType{KN_auto};
    // The area a postponed forced break goes before. When the break falls inside an open area
    // instead, m_forcedNextArea holds that area, which then has to be split.
    Area* m_forcedSplitArea = nullptr;
    Area* m_forcedNextArea = nullptr;
    int32_t m_cols = 0;
    int32_t m_colNum = 0;
    // Tells computeBalancingLimit to use the full height without taking off the flow's own
    // position. It is set when that position is zero or when a first pass overflowed, and is not
    // cleared again during the search.
    bool m_topFlag = false;
    float m_balancingLimit = kUnsetLimit;

    // The walk's state.
    Area* m_best = nullptr;
    // The keep strength at the best place and also the ceiling for the next one: a place with a
    // stronger keep is refused. It starts at m_keepLimit, so the caller's limit holds from the
    // first place on.
    int32_t m_bestKeep = 0;
    DRLengthRange m_bestRange;
    // Viewports that ended inside the room and may be split if nothing later serves. Taking a
    // regular place at the end of the loop clears the list, because that place lies further down
    // the flow.
    std::vector<BlockViewportArea*> m_candidates;
    // True when the best place lies past the room and was taken for want of one inside it.
    bool m_overflowBreak = false;
};

// The order of the steps matters: forced breaks come before the keep of the column container, and
// both before content is measured against the room. An early null means no break is made here,
// though m_breakType or a balance mark may still tell the caller something.
Area* Search::run()
{
    m_breakType = KvName(KN_auto);
    // 1. Nothing in the area: only the starting FO's break counts.
    if (!A->getFirstChildNormalArea()) {
        const KvName before = breakBeforeOf(m_fo);
        if (m_fo && before != KvName(KN_auto))
            m_breakType = before;
        return nullptr;
    }
    // 2. The room and what the content needs.
    m_unflooredLimit = lengthOr0(A->getAmountLimit(A));
    // Without the floor a flow with no room would have a zero or negative limit; a limit equal to
    // kTolerance is also how the walk later recognises that no room was left.
    m_limit = std::max(m_unflooredLimit, kTolerance);
    m_last = A->getLastUnfinishedNormalArea();
    m_amount = A->calcContentAmount(!A->isBalancing(), false);
    const bool reformatting = m_context && m_context->isReformatting();

    // 3. Areas at the end that cannot break yet.
    if (m_last && m_last->getAreaName() == KN_ListItemArea) {
        // With the label as last child the item has no body yet, so it must not be treated as open
        // content to be split or waited for.
        const Area* lastChild = m_last->getLastChildArea();
        if (lastChild && lastChild->getAreaName() == KN_ListItemLabelArea)
            m_last = nullptr;
    }
    if (m_last && kvCast<TableViewportArea>(m_last) && holdsOnlyHeaderRows(m_last)) {
        // A table must not be left with its header alone.
        if (isNormalFlow() || lengthOr0(m_amount.getLength()) <= m_limit) {
            // While the header still fits, or in the normal flow, the search simply ends and waits
            // for a body row. In a nested flow that already overflows, the table is merely no
            // longer taken as the open end, so the search can go on to break before it.
            if (!reformatting)
                return nullptr;
        } else {
            m_last = nullptr;
        }
    }

    // 4. The column of a multi-column container.
    if (!m_noColumnChecks && !m_balancing) {
        m_columnViewport = A->getColumnBlockViewport();
        if (m_columnViewport) {
            const KeepStrengths keep = keepTogetherOf(m_columnViewport);
            if ((keep.withinColumn == kKeepAlways || keep.withinPage == kKeepAlways) &&
                m_columnViewport->storedBPDimRange().isAllAuto())
                m_noSplit = true;
            // While the container's length is not known, its after edge is added to both limits.
            // With a room of 100 and an edge of 6 the content may reach 106.
            if (m_columnViewport->storedBPDimRange().getLength().isNaN()) {
                AreaCursor after(m_columnViewport, AreaCursor::Position::AfterEdge, AreaCursor::Mode::Block);
                const float edge = lengthOr0(after.getEdgeExtent().getLength());
                m_limit += edge;
                m_unflooredLimit += edge;
            }
        }
    }

    // 5. A forced break before the FO about to start.
    if (m_fo) {
        AreaCursor c;
        if (!(m_last && m_last->isViewportArea() && viewportHoldsContent(m_last))) {
            c.initBlock(A, AreaCursor::Position::AfterEdge);
            // Goes backwards from the end of the flow, entering open areas at their after edges,
            // until it meets a finished area or runs out. The cursor then stands where the last
            // finished content ends, the place a forced break would follow.
            while (!c.isAreaCursorDone() && !c.getArea()->isFinished()) {
                if (c.getPosition() == AreaCursor::Position::AfterEdge && c.descend())
                    continue;
                c.previous();
            }
        }
        const KvName b = AreaCursor::getBreakType(c, m_fo);
        if (b != KvName(KN_auto)) {
            // An open viewport is asked first, since the new FO would start inside it and the
            // break belongs in its content.
            if (BlockViewportArea* bvp = kvCast<BlockViewportArea>(m_last)) {
                AreaCursor before(bvp, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
                const int32_t k = getKeepStrength(before, m_context);
                if (Area* r = bvp->splitOverflowingContent(false, m_noColumnChecks, m_balancing, k, m_noAllowance,
                                                           m_fo)) {
                    AreaCursor after(bvp, AreaCursor::Position::AfterEdge, AreaCursor::Mode::Block);
                    // The container still ends past the room and the keep before it allows a
                    // break, so the whole container is returned instead of its continuation.
                    // m_breakType stays auto in this case.
                    if (k != kKeepAlways && childNamed(bvp, KN_MultiColumnReferenceArea) &&
                        lengthOr0(positionOf(after).getLength()) > m_limit)
                        return bvp;
                    m_breakType = breakTypeOf(r);
                    return r;
                }
            }
            if (A->isLast()) {
                if (c.getPosition() == AreaCursor::Position::AfterEdge) {
                    // Content past the room has to be broken for that reason first. The forced
                    // break is then only remembered, and walk falls back on it if it finds no
                    // better place.
                    const bool overflow = !m_noSplit && lengthOr0(m_amount.getLength()) > m_limit;
                    if (overflow) {
                        m_forcedOverflow = true;
                        m_forcedType = b;
                    } else {
                        m_breakType = b;
                    }
                    // What follows the finished content decides the result: a before edge is a
                    // following area to break before, no area is the end of the flow, and
                    // otherwise the cursor stands at the end of an open area, which is split.
                    AreaCursor n = c;
                    n.next();
                    if (n.getPosition() == AreaCursor::Position::BeforeEdge) {
                        if (!overflow)
                            return n.getArea();
                        m_forcedSplitArea = n.getArea();
                    } else if (!n.getArea()) {
                        if (!overflow)
                            return nullptr;
                    } else if (!overflow) {
                        // The open area ends here; its continuation takes what follows.
                        KvPtr<Area> rest = n.getArea()->splitArea(nullptr);
                        return rest.get();
                    } else {
                        m_forcedNextArea = n.getArea();
                    }
                } else {
                    // No finished content lies before the place, so there is nothing to split off.
                    // The FO's own break is recorded on the flow instead.
                    const KvName v = breakBeforeOf(m_fo);
                    if (v != KvName(KN_auto)) {
                        const KvName current = A->getContentBreakType();
                        if (current == KvName(KN_auto) || current == KvName(KN_column) || isPageParityBreak(v))
                            A->setContentBreakType(v);
                        return nullptr;
                    }
                }
            }
        }
    }

    // 6.
    if (m_noSplit)
        return nullptr;

    // 7. A turned container whose content overflows across the page.
    {
        // Follows the last area inwards through nested viewports until turned content is found. A
        // finished flow has no open area, so its last normal child is taken.
        Area* v = m_last ? m_last : (A->isFinished() ? A->getLastChildNormalArea() : nullptr);
        float lim = m_limit;
        for (int guard = 0; v && v->isViewportArea() && guard < 64; ++guard) {
            Area* ch = v->getFirstChildArea();
            if (!ch)
                break;
            if (ch->isBpIpSwapped()) {
                AreaCursor before(v, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
                // The flow must break only if the container starts inside the room, its content is
                // longer than its own limit, and overflow is not repeat. A last area that itself
                // repeats its overflow also rules this out.
                if (lengthOr0(positionOf(before).getLength()) < lim &&
                    lengthOr0(ch->getContentAmount().getLength()) > lengthOr0(ch->getAmountLimit(ch)) &&
                    ch->getOverflow() != KvName(KN_repeat)) {
                    const Area* lastNormal = ch->getLastChildNormalArea();
                    m_orthogonal = !(lastNormal && lastNormal->getOverflow() == KvName(KN_repeat));
                }
                break;
            }
            // The next position is measured inside the nested flow, so it has to be compared with
            // that flow's limit and not with the outer one.
            lim = lengthOr0(ch->getAmountLimit(ch));
            v = ch->getLastUnfinishedNormalArea();
        }
    }

    bool restart = true;
    // Footnotes re-fitted may give more room; the search starts again only while the room
    // grows, and at most once per footnote on the page and once more. The notes are counted
    // before the first walk, the first step that re-fits them; content that fits never walks.
    constexpr int32_t kNotCounted = -1;
    int32_t restarts = kNotCounted;
    Area* result = nullptr;
    while (restart) {
        restart = false;
        // 8.
        m_cols = A->getColumnCount();
        m_colNum = A->getColumnNumber();
        // Folds a running column number into the columns of one row: with 3 columns, number 5
        // gives (5 - 1) % 3 + 1 = 2 and number 6 gives 3. The later tests for a first, middle or
        // last column rely on this.
        if (m_cols > 0 && m_colNum > m_cols)
            m_colNum = (m_colNum - 1) % m_cols + 1;

        // 9. Content that fits.
        const bool fits = lengthOr0(m_amount.getLength()) <= m_limit && !m_forcedOverflow && !m_orthogonal;
        if (fits) {
            bool search = false;
            if (m_forceBreak) {
                // With a break demanded, content that fits is still searched, provided this second
                // measurement also stays inside the room.
                if (lengthOr0(A->calcContentAmount(false, false).getLength()) <= m_limit)
                    search = true;
            } else {
                if (!isNormalFlow() && ancestorNamed(A, KN_AbsoluteViewportArea))
                    m_onlyOverflowBreak = true;
                // Tells whoever handles the container that its columns can be balanced: the
                // content fits but the container is still open.
                if (m_columnViewport && !m_columnViewport->isFinished())
                    m_columnViewport->setPendingBreakType(KvName(BlockViewportArea::kBalanceMarker));
                if (BlockViewportArea* bv = kvCast<BlockViewportArea>(m_last)) {
                    AreaCursor before(bv, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
                    const Area* previous = bv->getPreviousContinued();
                    const Area* inner = bv->getFirstChildArea();
                    // An open container with turned content that starts right at the end of the
                    // room would have none left, so a place before it is looked for. A fragment
                    // whose predecessor lies in this same flow is exempt.
                    if (lengthOr0(positionOf(before).getLength()) >= m_limit - kTolerance &&
                        !(previous && previous->isDescendantOf(A)) && inner && inner->isBpIpSwapped())
                        search = true;
                }
            }
            if (!search) {
                // A finished table that fits still breaks where a row asks for it.
                if (Area* r = splitAtForcedTableRow())
                    return r;
                return alwaysFootnoteRule();
            }
        }

        // 10. The columns still to come take what fits in them.
        Area* column = A->getParentArea();
        if (!m_noColumnChecks && !m_noAllowance && !m_balancing && !m_forcedOverflow && !m_orthogonal && column &&
            column->getAreaName() == KN_ColumnReferenceArea && !A->getPreviousSiblingArea() && m_cols >= 2 &&
            m_colNum < m_cols) {
            float perColumn = m_limit;
            // Later columns are assumed free of this column's footnotes, so the footnote area's
            // limit is added back. The unfloored limit is used because the floored one would make
            // the sum too large when the footnotes leave no room.
            if (const Area* notes = childNamed(column, KN_FootnoteReferenceArea))
                perColumn = std::max(m_unflooredLimit + lengthOr0(notes->getAmountLimit(const_cast<Area*>(notes))), kTolerance);
            const int32_t k = m_cols - m_colNum;
            // The room of this column and the k later ones, less an allowance for uneven breaks of
            // three font sizes per later column, at most a fifth of the room. With a room of 600,
            // no footnotes, k = 2 and a font size of 10: 600 + 1200 - min(60, 120) = 1740.
            const float target =
                m_limit + perColumn * float(k) - std::min(float(k) * 3.0f * lengthOr0(A->getFontSize()), m_limit / 5.0f);
            if (lengthOr0(A->calcContentAmount(true, true).getLength()) <= target &&
                !(kvCast<BlockViewportArea>(m_last) && childNamed(m_last, KN_MultiColumnReferenceArea))) {
                // No break is made now: the content is expected to fit in the row of columns, so
                // the enclosing viewports are marked for balancing too.
                markForBalancing(true);
                return nullptr;
            }
        }

        // 11. Open content that still starts inside the room waits for more.
        if (m_last && !m_noColumnChecks && !m_noAllowance && !m_forceBreak && !m_forcedOverflow && !m_balancing &&
            !kvCast<BlockViewportArea>(m_last)) {
            AreaCursor back;
            back.initBlock(A, AreaCursor::Position::AfterEdge);
            while (!back.isAreaCursorDone() && back.getPosition() != AreaCursor::Position::BeforeEdge)
                back.previous();
            // The last start found lies inside the room, so breaking now would be too early. With
            // side floats in the flow this holds only if the area is not narrowed by one.
            if (!back.isAreaCursorDone() && lengthOr0(positionOf(back).getLength()) <= m_limit &&
                (!A->hasSideFloats() || !back.getArea()->hasSideFloatIntrusion())) {
                markForBalancing(false);
                return nullptr;
            }
        }

        // 12. The walk; it may start again after footnotes were re-fitted.
        if (restarts == kNotCounted)
            restarts = footnoteCount(childNamed(ancestorNamed(A, KN_RegionReferenceArea), KN_FootnoteReferenceArea)) + 1;
        bool again = false;
        result = walk(again);
        // With two footnotes on the page restarts begins at 3, so the walk runs at most four
        // times. If the last run still asks for a restart, its null result stands.
        if (again && restarts-- > 0) {
            restart = true;
            // walk does not empty the list itself, so viewports saved under the old room would
            // otherwise be split in the new walk.
            m_candidates.clear();
        }
    }
    return result;
}

// Goes through the places in flow order and keeps the latest one whose keep is no stronger than
// that of the best so far, until the room or the balancing limit is passed. The second pass runs
// only when a balanced flow overflowed a limit reduced by its position. restart is set when
// re-fitted footnotes enlarged the room, since places already passed were judged against the old
// one.
Area* Search::walk(bool& restart)
{
    restart = false;
    for (int pass = 0; pass < 2; ++pass) {
        m_best = nullptr;
        m_bestKeep = m_keepLimit;
        m_bestRange = DRLengthRange(KvLength(0.0f));
        m_overflowBreak = false;
        m_balancingLimit = kUnsetLimit;
        if (m_balancing)
            computeBalancingLimit();
        // Computed after computeBalancingLimit, which may switch m_balancing off.
        const bool middleColumn = m_balancing && m_colNum > 1 && m_colNum < m_cols;
        // The even share of what is left for this and the later columns, capped at the room. In
        // column 2 of 4 with an optimum of 900 the share is 900 / 3 = 300, less the tolerance.
        const float columnShare =
            middleColumn ? std::min(lengthOr0(m_amount.getOptimum()) / float(m_cols - m_colNum + 1) - kTolerance, m_limit) : 0.0f;
        auto posLimit = [&] { return isSet(m_balancingLimit) ? m_balancingLimit : m_limit; };
        Area* fa = A->findAlwaysFootnote();
        AreaCursor start;
        start.initBlock(A, AreaCursor::Position::BeforeEdge);
        // Where content starts in the flow; a place this high has nothing before it.
        const float top = lengthOr0(start.getEdgeStart().getMinimum());
        // The minimum position of the first place past the room that an always keep forbids. Later
        // places are taken to lie there too, until one starts before it again.
        float fallback = kUnsetLimit;
        bool walkAgain = false;
        FlowReferenceArea* nf = isNormalFlow() ? A : kvCast<FlowReferenceArea>(ancestorNamed(A, KN_NormalFlowReferenceArea));
        auto* sequence = kvCast<FOPageSequence>(A->getGeneratedBy() ? A->getGeneratedBy()->getFOPageSequence() : nullptr);
        AreaCursor previousPlace;

        for (AreaCursor c = start; !c.isAreaCursorDone(); previousPlace = c, step(c)) {
            Area* area = c.getArea();
            // 1. The end of a viewport: its content may break inside.
            if (c.getPosition() != AreaCursor::Position::BeforeEdge) {
                BlockViewportArea* bv = c.getPosition() == AreaCursor::Position::AfterEdge ? kvCast<BlockViewportArea>(area) : nullptr;
                if (!bv || (m_overflowBreak && m_best))
                    continue;
                const DRLengthRange p = positionOf(c);
                const float opt = p.getOptimum().isNaN() ? kUnsetLimit : float(p.getOptimum());
                // The viewport ends inside the room, so it need not be split yet; it is saved in
                // case no later place serves. For turned content the last area of the flow is the
                // one that counts, because its content overflows across the page.
                if (bv->isFinished() && isSet(opt) && opt <= m_limit) {
                    if (m_orthogonal ? bv == A->getLastChildNormalArea() : bv->hasBreakOpportunity())
                        m_candidates.push_back(bv);
                    continue;
                }
                const float offset = lengthOr0(bv->getOffset().getOptimum());
                if (m_balancing && m_bestKeep != kKeepAuto && m_bestKeep != kKeepAlways && isSet(m_balancingLimit) &&
                    offset > m_balancingLimit)
                    continue;
                // While earlier viewports are waiting as candidates, this one is asked with
                // kKeepUnbreakablePair in place of kKeepAlways, so that breaking its strongest
                // keeps does not come before trying them.
                int32_t kk = m_bestKeep;
                if (kk == kKeepAlways && !m_candidates.empty())
                    kk = kKeepUnbreakablePair;
                if (Area* r = bv->splitOverflowingContent(!m_balancing, m_noColumnChecks, m_balancing, kk, m_noAllowance)) {
                    m_breakType = breakTypeOf(r);
                    return r;
                }
                // The nested search answered with a balance mark instead of a break. The mark is
                // moved to the next viewport outwards and this search also returns null, so the
                // request travels up one level at a time.
                if (bv->isBalanceMarked()) {
                    bv->setPendingBreakType(KvName(KN_auto));
                    if (auto* outer = kvCast<BlockViewportArea>(ancestorNamed(bv, KN_BlockViewportArea)))
                        outer->setPendingBreakType(KvName(BlockViewportArea::kBalanceMarker));
                    return nullptr;
                }
                // The limit was passed at the end of this viewport and a place with an acceptable
                // keep strength is already allowed, so later places can add nothing.
                if (bv != m_last && m_balancing && m_bestKeep < kKeepUnbreakablePair &&
                    (!isSet(m_balancingLimit) || lengthOr0(p.getOptimum()) > m_balancingLimit))
                    break;
                continue;
            }

            // 2. A forced break between the first areas of a container's column.
            if (area->isFirst() && A->getAreaName() == KN_FlowReferenceArea && A->getParentArea() &&
                A->getParentArea()->getAreaName() == KN_ColumnReferenceArea && !area->isLineArea() &&
                !previousPlace.isAreaCursorDone() && previousPlace.getPosition() == AreaCursor::Position::AfterEdge &&
                AreaCursor::getBreakType(previousPlace, area->getGeneratedBy()) != KvName(KN_auto))
                return area;

            // 3. Where content before a break here would end.
            DRLengthRange P = positionOf(c);
            if (isSet(fallback)) {
                if (fallback > lengthOr0(c.getEdgeStart().getLength()))
                    fallback = kUnsetLimit;
                else
                    P = DRLengthRange(KvLength(fallback));
            }
            // The minimum decides whether a place can be reached at all by shrinking spaces, the
            // optimum whether it is reached without. A place with minimum 580 and optimum 610 in a
            // room of 600 goes to the shrink case of step 8.
            const float pMin = lengthOr0(P.getMinimum());
            const float pOpt = lengthOr0(P.getOptimum());

            // 4. Footnotes and floats of the page re-fitted against the room left here.
            if (nf && sequence && sequence->fitFloatsAndFootnotes(nf, area, false, false, false)) {
                if (m_context && m_context->getCurrentArea() && m_context->getCurrentArea()->isLineArea())
                    return nullptr;
                // The flow's own extent was changed by the re-fitting, so the limit is read from
                // it again; it may have become smaller as well as larger.
                const float grown = lengthOr0(A->getBPDimRange().getLength()) + kTolerance;
                const bool larger = grown > m_limit + kTolerance;
                m_limit = grown;
                // More room makes earlier decisions stale and the walk starts again. With a
                // footnote that must stay with its citation the walk goes on instead, as the
                // citation now governs where to break.
                if (larger) {
                    fa = A->findAlwaysFootnote();
                    if (!fa) {
                        restart = true;
                        return nullptr;
                    }
                }
            }

            // 5. Nothing would stay before a break at the very top.
            if (std::abs(pMin - top) <= kTolerance) {
                bool examine = false;
                Area* column = A->getParentArea();
                if (m_balancing) {
                    if (isNormalFlow() && beforeFloatAllows(c)) {
                        // Recorded with kKeepAuto, so a later place replaces it only if its keep
                        // is no stronger than that.
                        m_best = area;
                        m_bestKeep = kKeepAuto;
                        m_bestRange = P;
                    }
                } else if (isNormalFlow() && column && std::abs(lengthOr0(column->getPosition(DRSide::BEFORE))) <= kTolerance) {
                    if (beforeFloatAllows(c)) {
                        m_best = area;
                        m_bestKeep = kKeepAuto;
                        m_bestRange = P;
                    }
                } else if (A->guardsLeadingSplit() && area != A->getFirstChildNormalArea() &&
                           !area->isPrecedingOf(A->getFirstChildNormalArea())) {
                    // Although nothing lies before it, the place is not the start of the first
                    // area, so it goes through the same tests as one further down.
                    examine = true;
                } else if (isNormalFlow() && beforeFloatAllows(c)) {
                    m_best = area;
                    m_bestKeep = kKeepAuto;
                    m_bestRange = P;
                }
                if (!examine)
                    continue;
            }

            const int32_t k = getKeepStrength(c, m_context);
            // 6. Past the room.
            if (pMin > m_limit || pMin > posLimit()) {
                // Splitting a viewport that ended inside the room fills the room better than
                // breaking before it, so the saved ones are tried before settling for the best
                // place.
                if (Area* r = tryCandidates(m_bestKeep))
                    return r;
                if (!m_balancing || m_colNum >= m_cols) {
                    if (m_best)
                        break;
                    // This search may not break stronger keeps, so it does not settle for a place
                    // past the room; the overflow is dealt with after the walk.
                    if (m_keepLimit < kKeepAlways)
                        continue;
                    if (k != kKeepAlways) {
                        m_best = area;
                        m_bestRange = P;
                        m_bestKeep = k;
                        m_overflowBreak = true;
                        break;
                    }
                    // An always keep holds here and nothing before it served. The position is
                    // remembered and the walk goes on to the first place that allows a break, even
                    // though content will overflow.
                    if (!isSet(fallback))
                        fallback = pMin;
                    continue;
                }
                if (m_best) {
                    const float bestOpt = lengthOr0(m_bestRange.getOptimum());
                    const NormalArea* bestArea = kvCast<NormalArea>(m_best);
                    const float bestOffset = bestArea ? lengthOr0(bestArea->getOffset().getOptimum()) : bestOpt;
                    // In the first column the walk ends when the best place is near the end of the
                    // room, or is past 85 percent of it while the next is past one and a half
                    // times it. In a middle column it ends when the best place reaches the
                    // column's share, or when the rest fits the later columns: with 1500 in total,
                    // 400 before the place, column 2 of 4 and a room of 600, (1500 - 400) / 2 - 6
                    // = 544 is below 600.
                    bool end;
                    if (m_colNum <= 1)
                        end = bestOpt > m_limit - ((bestOffset - bestOpt) * 0.5f + 1.0f) ||
                              (bestOffset > 0.85f * m_limit && pOpt > 1.5f * m_limit);
                    else
                        end = bestOpt >= columnShare ||
                              (lengthOr0(m_amount.getOptimum()) - bestOpt) / float(m_cols - m_colNum) - 6.0f < m_limit;
                    if (end)
                        break;
                }
            }

            // 7. Widows and orphans, and floats beside the place while balancing.
            if (k >= kKeepUnbreakablePair)
                continue;
            if (m_balancing && pMin <= posLimit() && area->hasSideFloatIntrusion() &&
                lengthOr0(A->getSideFloatBottomAt(c)) > lengthOr0(c.getEdgeEnd().getLength()))
                continue;

            // 8. A candidate; of equal strengths the later wins.
            if (k > m_bestKeep)
                continue;
            if (fa && m_best) {
                // The citation lies between the best place and this one, so the best place is the
                // last that takes the citation along to where its footnote went.
                if (!fa->isPrecedingOf(m_best) && fa->isPrecedingOf(area))
                    return m_best;
                if (pOpt > m_limit || pOpt > posLimit())
                    return m_best;
            }
            if (pOpt > m_limit || pOpt > posLimit()) {
                // Fits only by shrinking the spaces.
                if (m_balancing && m_colNum <= 1 && (!isSet(m_balancingLimit) || pOpt <= m_balancingLimit)) {
                    // In a first column a tighter fit is accepted at once: shrinking here leaves
                    // less for the later columns.
                    m_best = area;
                    m_bestRange = P;
                    m_bestKeep = k;
                    break;
                }
                if (m_best) {
                    // Compares how far the spaces would shrink for this place with how far they
                    // would stretch for the best one. A shrink of -0.3 against a stretch of 0.5
                    // takes this place; against 0.2 the earlier one stays.
                    const float shrink = P.getDeviation(KvLength(m_limit));
                    const float stretch = m_bestRange.getDeviation(KvLength(m_limit));
                    return stretch > -shrink ? area : m_best;
                }
                m_best = area;
                m_bestRange = P;
                m_bestKeep = k;
                continue;
            }
            // The flow itself fits and only the turned container overflows, so an ordinary place
            // between areas would break content for nothing. The break has to come from the saved
            // viewport.
            if (m_orthogonal && !m_forceBreak && lengthOr0(m_amount.getLength()) <= m_limit)
                continue;
            m_best = area;
            m_bestRange = P;
            m_bestKeep = k;
            m_candidates.clear();
        }

        // 9. After the walk.
        bool overflow = m_overflowBreak || (!m_best && lengthOr0(m_amount.getMinimum()) > m_limit);
        // While balancing, overflow is judged against the balancing limit alone; with that limit
        // unset there is none, whatever the room.
        if (m_balancing) {
            overflow = isSet(m_balancingLimit) && lengthOr0(m_amount.getMinimum()) > m_balancingLimit;
            Area* column = A->getParentArea();
            if (overflow && !isNormalFlow() && !m_topFlag && m_keepLimit < kKeepAlways && column &&
                column->getAreaName() == KN_ColumnReferenceArea && pass == 0) {
                // The next pass measures against the full height, without taking off the flow's
                // position. The test for pass 0 and the flag itself keep this from happening
                // twice.
                m_topFlag = true;
                m_candidates.clear();
                walkAgain = true;
            }
        }
        if (walkAgain)
            continue;
        // The balancing limit is the main area's height: content past it still has the later
        // columns of the row, so a balanced break before the last column leaves no overflow.
        bool flaggedByBalancing = false;
        if (overflow) {
            const int32_t topKeep = keepAtColumnTop();
            // The keep at the column top is stronger than this search may break, so the flow is
            // not marked as overflowed and just the saved viewports are tried.
            if (m_keepLimit < topKeep)
                return tryCandidates(m_bestKeep);
            if (m_context && m_context->isReformatting())
                return m_best;
            if (isNormalFlow()) {
                // Remembers whether this call is the one that sets the mark, so that the end of
                // the function takes back its own mark and not one set earlier.
                flaggedByBalancing = m_balancing && !m_overflowBreak && !A->isOverflowed() && m_colNum < m_cols;
                A->setOverflowed(true);
            }
            // No place inside the flow is offered when the keep at the column top can give way; a
            // normal flow leaves here still marked as overflowed.
            if (topKeep != kKeepAlways)
                return nullptr;
            const Area* grand = A->getParentArea() ? A->getParentArea()->getParentArea() : nullptr;
            // A limit at the tolerance means no room was left. In a first column that does not
            // start at the top, moving the whole content on gives it more room than breaking
            // inside it.
            if (m_limit <= kTolerance && m_colNum == 1 && grand && std::abs(lengthOr0(grand->getPosition(DRSide::BEFORE))) > kTolerance)
                return A->getFirstChildNormalArea();
            if (Area* r = tryCandidates(m_bestKeep)) {
                A->setOverflowed(false);
                return r;
            }
        }
        // The forced break postponed in step 5 of run is used now, since no place for the overflow
        // was found before it.
        if (!m_best) {
            if (m_forcedOverflow && (m_forcedSplitArea || m_forcedNextArea)) {
                m_breakType = m_forcedType;
                if (m_forcedSplitArea)
                    return m_forcedSplitArea;
                return m_forcedNextArea->splitArea(nullptr).get();
            }
            return nullptr;
        }
        if (m_onlyOverflowBreak && !m_overflowBreak)
            return nullptr;
        // The best place is at the very top, so breaking there leaves the column empty. That is
        // accepted only when even the fully shrunk content passes the balancing limit.
        if (m_balancing && isSet(m_balancingLimit) && std::abs(top - lengthOr0(m_bestRange.getMinimum())) <= kTolerance)
            return lengthOr0(m_amount.getMinimum()) > m_balancingLimit ? m_best : nullptr;
        if (flaggedByBalancing)
            A->setOverflowed(false);
        return m_best;
    }
    return m_best;
}

// The footnotes moved on that must stay with their citations pull the citation along.
Area* Search::splitAtForcedTableRow()
{
    // Only a finished table at the end of the flow is looked at, and not while balancing. The
    // split comes back as a continuation, and the type the row asked for is read from it.
    auto* viewport = kvCast<TableViewportArea>(A->getLastChildNormalArea());
    const TableArea* table = viewport && viewport->isFinished() && !m_balancing
                                 ? kvCast<TableArea>(viewport->getLastChildArea())
                                 : nullptr;
    if (!table || !table->hasForcedRowBreak())
        return nullptr;
    AreaCursor before(viewport, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
    Area* r = viewport->splitOverflowingContent(true, m_noColumnChecks, false, getKeepStrength(before, m_context),
                                                m_noAllowance);
    if (r)
        m_breakType = breakTypeOf(r);
    return r;
}

Area* Search::alwaysFootnoteRule()
{
    // Run for content that fits: the footnote may have moved on although the citation has room
    // here, and the citation must then follow it.
    if (!isNormalFlow() || (m_cols > 0 && m_colNum > m_cols))
        return nullptr;
    Area* fa = A->findAlwaysFootnote();
    // A citation inside a nested reference area is left alone, since a break in this flow could
    // not be placed at it.
    if (!fa || fa->getContainingReferenceArea() != A)
        return nullptr;
    if (fa->isInline()) {
        fa = fa->getContainingLineArea();
        if (!fa)
            return nullptr;
        // A break can go before a line, not inside one, so the line stands in for an inline
        // citation. While the parent is open its lines may still change, and no break is chosen
        // yet.
        const Area* parent = fa->getParentArea();
        if (parent && !parent->isFinished())
            return nullptr;
    }
    AreaCursor c(fa, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Block);
    // Goes back from the citation to the nearest before edge whose keep allows a break, entering
    // areas from their ends so that the innermost places are seen first.
    while (!c.isAreaCursorDone()) {
        if (c.getPosition() == AreaCursor::Position::BeforeEdge && getKeepStrength(c, m_context) < kKeepUnbreakablePair)
            return c.getArea();
        if (c.getPosition() == AreaCursor::Position::AfterEdge && c.descend())
            continue;
        c.previous();
    }
    // No place before the citation allows a break, so the whole column would have to move. That is
    // done from the second column on and not for the first part of a flow; otherwise the same
    // content could be moved on without end.
    if (m_colNum < 2 || A->isFirst())
        return nullptr;
    m_breakType = KvName(KN_column);
    return A->getFirstChildNormalArea();
}

Area* Search::tryCandidates(int32_t keep)
{
    while (!m_candidates.empty()) {
        BlockViewportArea* bv = m_candidates.back();
        m_candidates.pop_back();
        if (Area* r = bv->splitOverflowingContent(!m_balancing, m_noColumnChecks, m_balancing, keep, m_noAllowance)) {
            m_breakType = breakTypeOf(r);
            return r;
        }
    }
    return nullptr;
}

// Sets how far down a balanced column may reach, measured from the start of this flow. It leaves
// the limit unset where none applies, and the walk then uses m_limit.
void Search::computeBalancingLimit()
{
    m_balancingLimit = kUnsetLimit;
    Area* c = A->getParentArea();
    // The content of a table cell or block viewport is not a column itself, so the column around
    // it is looked up.
    if (kvCast<TableCellArea>(A) || kvCast<BlockViewportArea>(c))
        c = ancestorNamed(c, KN_ColumnReferenceArea);
    Area* M = c ? c->getParentArea() : nullptr;
    if (!c || !M)
        return;
    if (kvCast<MainReferenceArea>(M)) {
        m_balancingLimit = lengthOr0(M->getBPDimRange().getLength()) + kTolerance;
        if (m_topFlag)
            return;
        // The flow starts below the top of the main area, and that distance is taken off its
        // height. For a cell with the column at 0, its row at 120 and the table at 80, a height of
        // 700 leaves 500.
        float p = lengthOr0(c->getPosition(DRSide::BEFORE));
        if (kvCast<TableCellArea>(A)) {
            if (const Area* row = ancestorNamed(A, KN_TableRowArea)) {
                p += lengthOr0(row->getPosition(DRSide::BEFORE));
                if (const NormalArea* table = kvCast<NormalArea>(ancestorNamed(row, KN_TableViewportArea)))
                    p += lengthOr0(table->getOffset().getLength());
            }
        } else if (const NormalArea* bv = kvCast<NormalArea>(A->getParentArea()); bv && kvCast<BlockViewportArea>(bv)) {
            p += lengthOr0(bv->getOffset().getLength());
        }
        if (p == 0.0f)
            m_topFlag = true;
        else
            m_balancingLimit -= p;
        return;
    }
    if (kvCast<MultiColumnReferenceArea>(M)) {
        if (c->hasNodeFlag(Area::kBPDimensionGiven)) {
            // Columns of a given length are filled in order, not balanced. This switches balancing
            // off for the rest of the search, not just for the limit.
            m_balancing = false;
            return;
        }
        BlockViewportArea* bv = A->getColumnBlockViewport();
        if (!bv || !kvCast<FlowReferenceArea>(bv->getContainingReferenceArea()))
            return;
        m_balancingLimit = lengthOr0(bv->getAmountLimit(bv));
        // The container asks to be kept on one page but its limit is smaller than this flow's
        // room; the limit is dropped so that the room decides.
        if (m_limit > m_balancingLimit && keepTogetherOf(bv).withinPage != kKeepAuto)
            m_balancingLimit = kUnsetLimit;
        if (!m_topFlag && lengthOr0(bv->getOffset().getLength()) == 0.0f)
            m_topFlag = true;
    }
}

// A break at the top of the page is taken only to let a before-float anchored above it come
// first.
bool Search::beforeFloatAllows(const AreaCursor& c) const
{
    if (m_cols > 0 && m_colNum > m_cols)
        return false;
    const Area* region = ancestorNamed(A, KN_RegionReferenceArea);
    const Area* floats = childNamed(region, KN_BeforeFloatReferenceArea);
    for (Area* f = floats ? floats->getFirstChildArea() : nullptr; f; f = f->getNextSiblingArea()) {
        const BeforeFloatArea* bf = kvCast<BeforeFloatArea>(f);
        if (!bf || !bf->getAnchor())
            continue;
        // The first float that has an anchor settles the answer; later floats are not consulted.
        return bf->getAnchor()->isPrecedingOf(c.getArea());
    }
    return false;
}

void Search::markForBalancing(bool outward)
{
    if (!m_columnViewport)
        return;
    m_columnViewport->setPendingBreakType(KvName(BlockViewportArea::kBalanceMarker));
    if (!outward)
        return;
    // Goes up through all ancestors, not just to the next flow, so containers nested in one
    // another are marked together.
    for (Area* a = m_columnViewport->getParentArea(); a; a = a->getParentArea())
        if (BlockViewportArea* bv = kvCast<BlockViewportArea>(a))
            bv->setPendingBreakType(KvName(BlockViewportArea::kBalanceMarker));
}

// The keep against a break at the top of the flow's column: against the previous span or page
// in a first column, across the column boundary in a later one; always outside columns.
int32_t Search::keepAtColumnTop() const
{
    Area* column = A->getParentArea();
    if (!column || column->getAreaName() != KN_ColumnReferenceArea)
        return kKeepAlways;
    // A first column meets the previous span or page at its top, a later one the column before it,
    // and the keeps to consult differ.
    if (m_colNum <= 1)
        return MultiColumnReferenceArea::getKeepAtColumnTop(column, m_fo);
    return MultiColumnReferenceArea::getKeepBetweenColumns(column, m_fo);
}

} // namespace

// Each call builds a new Search, so limits and saved viewports do not carry over. What outlasts
// the call is what it did to the areas: balance marks, the overflow mark, and continuations
// already split off.
Area* FlowReferenceArea::fitContent(FObject* fo, KvName& breakType, bool forceBreak, bool noColumnChecks, bool balancing,
                                     bool noAllowance, int32_t keepLimit)
{
    Search search(this, fo, breakType, forceBreak, noColumnChecks, balancing, noAllowance, keepLimit);
    Area* result = search.run();
    // The first content of an empty flow only asks for its break: page parities replace any
    // earlier value, page only an auto or column one.
    if (!getFirstChildNormalArea() && fo && breakType != KvName(KN_auto) &&
        (isPageParityBreak(breakType) || m_contentBreakType == KvName(KN_auto) || m_contentBreakType == KvName(KN_column)))
        m_contentBreakType = breakType;
    return result;
}

Area* FlowReferenceArea::findAlwaysFootnote() const
{
    // May be called on a nested flow; the question is then answered for the normal flow around it.
    // Without a normal flow in a column the result is null.
    const Area* nf = kvCast<NormalFlowReferenceArea>(this) ? this : ancestorNamed(this, KN_NormalFlowReferenceArea);
    if (!nf)
        return nullptr;
    const Area* column = nf->getParentArea();
    if (!column || column->getAreaName() != KN_ColumnReferenceArea)
        return nullptr;
    // The footnotes of the column are asked before those of the region, and the first match wins.
    if (Area* found = alwaysFootnoteIn(childNamed(column, KN_FootnoteReferenceArea)))
        return found;
    // Most pages have no notes moved on: the column questions are asked only when some were.
    const Area* notes = childNamed(ancestorNamed(nf, KN_RegionReferenceArea), KN_FootnoteReferenceArea);
    if (!notes || !notes->getNextContinued())
        return nullptr;
    // The column number is used unfolded here, so a number past the count gives null.
    const int32_t count = getColumnCount();
    if (count > 0 && getColumnNumber() > count)
        return nullptr;
    return alwaysFootnoteIn(notes);
}

} // namespace DroEngine
