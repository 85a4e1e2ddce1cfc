// Table markers retrieved in a table header or footer: the marker chosen by its table fragments.
#include <climits>

#include "Area.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOTables.h"

namespace DroEngine {

namespace {

// Null and nodes that are not formatting objects yield false, so callers can pass the result of
// getParentFO() unchecked.
bool named(const KvNode* node, KvNameEnum name)
{
    return node && node->isFO() && node->getFOName() == name;
}

// The row a marker counts in: its nearest fo:table-row, climbing to outer rows while the row
// lies inside the table but not directly in one of its row groups.
const FObject* markerRow(const FObject* marker, const FObject* table)
{
    const FObject* row = marker->getAncestorFO(KvName(KN_table_row));
    while (row) {
        const FObject* group = row->getParentFO();
        if (group && group->getParentFO() == table)
            return row;
        const FObject* outer = row->getAncestorFO(KvName(KN_table_row));
        // The row is not directly in a row group of this table, so it may belong to a nested
        // table. Climbing goes on only while the next outer row is still inside the table;
        // otherwise the current row is the answer.
        if (!outer || !outer->isDescendantOf(table))
            return row;
        row = outer;
    }
    // Reached only when the marker has no fo:table-row ancestor at all, as every pass of the loop
    // returns or moves to a row that exists.
    return nullptr;
}

// The first fo:marker of the class inside the table in document order.
FOMarker* firstMarkerIn(FObject* table, KvName className)
{
    std::vector<KvNode*> stack{table};
    while (!stack.empty()) {
        KvNode* n = stack.back();
        stack.pop_back();
        if (auto* m = kvCast<FOMarker>(n)) {
            // The class name is read from freshly resolved properties and stored on the marker, so
            // the comparison does not depend on the marker having been formatted before.
            m->resolveProperties(0);
            m->setMarkerClassName(m->getPropertyValue(FPName(KN_marker_class_name)).getNameValue());
            if (m->getMarkerClassName() == className)
                return m;
            // The content of a marker of another class is not searched.
            continue;
        }
        // Children are pushed last to first, so the first child is popped first and the walk keeps
        // document order.
        for (KvNode* c = n->getLastChild(); c; c = c->getPreviousSibling())
            if (c->isFO())
                stack.push_back(c);
    }
    return nullptr;
}

} // namespace

// Returns null when the nearest deciding ancestor is a table header or footer, and the given
// parent otherwise. A table or table body met first ends the climb, so the header of an outer
// table does not count for content of a nested table.
KvNode* FORetrieveTableMarker::checkParent(KvNode* parent)
{
    for (KvNode* n = parent; n && n->isFO(); n = n->getParentNode()) {
        if (named(n, KN_table_header) || named(n, KN_table_footer))
            return nullptr;
        if (named(n, KN_table) || named(n, KN_table_body))
            return parent;
    }
    return parent;
}

void FORetrieveTableMarker::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx || ctx->isReformatting())
        return;
    const KvName className = getPropertyValue(FPName(KN_retrieve_class_name)).getNameValue();
    const KvName boundary = getPropertyValue(FPName(KN_retrieve_boundary_within_table)).getNameValue();
    KvName position = getPropertyValue(FPName(KN_retrieve_position_within_table)).getNameValue();
    // The page positions stand for their table counterparts.
    const std::pair<KvNameEnum, KvNameEnum> replaced[] = {
        {KN_first_starting_within_page, KN_first_starting},
        {KN_last_starting_within_page, KN_last_starting},
        {KN_last_ending_within_page, KN_last_ending},
    };
    for (const auto& [given, replacement] : replaced) {
        if (position != given)
            continue;
        reportError(DRERR_RETRIEVE_POSITION_REPLACED, KvName(given).toString(), KvName(replacement).toString());
        position = KvName(replacement);
        const FPName name(KN_retrieve_position_within_table);
        // Both value and attribute are rewritten, so the element itself carries the replacement
        // and not just the local variable.
        setPropertyValue(name, KvValue(position));
        setPropertyAttribute(name, KvValue(position));
        break;
    }
    auto* table = getAncestorTable(this);
    if (!table)
        return;
    // Set before any marker is looked for, so the table is flagged even when nothing is retrieved.
    table->setRetrievedTableMarkers();
    Area* ta = ctx->getCurrentArea();
    while (ta && !kvCast<TableArea>(ta))
        ta = ta->getParentArea();
    if (!ta)
        return;
    const int32_t f = FOMarker::getFragmentNumber(ta);
    // The fragment flags: the header and footer formatted for the finished fragment, or while
    // its break is looked for.
    const auto* fragment = kvCast<TableArea>(ta);
    const bool continued = fragment->isHeaderFooterFormattedComplete();
    const bool goesOn = fragment->isHeaderFooterFormattedAtBreak();
    const bool lastPositions = position == KN_last_starting || position == KN_last_ending;
    // The last positions depend on what the fragment ends with, so without either flag nothing is
    // retrieved yet.
    if (lastPositions && !continued && !goesOn)
        return;

    // Markers of the class whose table is this one or lies inside it.
    auto candidate = [&](const KvPtr<FObject>& entry) -> FOMarker* {
        auto* m = kvCast<FOMarker>(entry.get());
        if (!m || m->getMarkerClassName() != className)
            return nullptr;
        const FObject* enclosing = m->getEnclosingTable();
        return enclosing && (enclosing == table || enclosing->isDescendantOf(table)) ? m : nullptr;
    };
    FOMarker* chosen = nullptr;
    FOMarker* fallback = nullptr;
    FOMarker* carryOver = nullptr;
    for (const KvPtr<FObject>& entry : ctx->document.markers) {
        FOMarker* m = candidate(entry);
        if (!m)
            continue;
        int32_t first = m->getFirstFragment();
        int32_t last = m->getLastFragment();
        // Only the local numbers change. With f = 2, a marker with first and last 2 in the last
        // placed row counts as 3 and is dropped by the test below; one in the first body row keeps
        // its numbers.
        if (goesOn && table->isGridComplete()) {
            // A marker in the last row placed starts the next fragment.
            const FObject* row = markerRow(m, table);
            if (row && row->getTableRowNumber() == table->getRowsPlaced() &&
                row->getTableRowNumber() != table->getFirstBodyRow() && first == last)
                first = last = f + 1;
        }
        if (first > f)
            continue;
        // A last fragment of 0 is taken as open-ended. Such a marker is passed over once one is
        // chosen, except for last-starting at a break when the chosen one sits in the table
        // header.
        if (last == 0) {
            const bool headerChoice = chosen && named(chosen->getParentFO(), KN_table_header);
            if (chosen && !(position == KN_last_starting && goesOn && headerChoice))
                continue;
            last = INT32_MAX;
        }
        // As first is at most f here, the earliest listed marker that still reaches this fragment
        // wins.
        if (position == KN_first_including_carryover) {
            if (first == f || f <= last) {
                chosen = m;
                break;
            }
        } else if (position == KN_last_starting) {
            // Later markers replace earlier ones, and the one replaced stays as fallback. If B and
            // then C both start in fragment f, C is chosen and B is the fallback.
            if (first == f) {
                fallback = chosen;
                chosen = m;
            } else if (f <= last) {
                fallback = carryOver = m;
            }
        } else if (position == KN_last_ending) {
            if (last == f) {
                fallback = chosen;
                chosen = m;
            } else if (last > f) {
                fallback = carryOver = m;
            }
        } else {
            // The first marker starting in this fragment ends the search; until then the earliest
            // one reaching into it is kept as carry-over.
            if (first == f) {
                chosen = m;
                break;
            }
            if (f <= last && !carryOver)
                carryOver = m;
        }
    }
    // While a break is looked for, the choice steps back to the fallback. Last-ending does so
    // always, last-starting only if the judged marker is not in the table header: the fallback in
    // fragment 1, the chosen one in later fragments.
    if (goesOn && fallback && chosen) {
        if (position == KN_last_ending) {
            chosen = fallback;
        } else if (position == KN_last_starting) {
            const FOMarker* judged = f == 1 ? fallback : chosen;
            if (!named(judged->getParentFO(), KN_table_header))
                chosen = fallback;
        }
    }
    if (!chosen)
        chosen = carryOver;
    // A boundary wider than the fragment lets earlier fragments supply the marker. The loop has no
    // break, so the last match in the list wins.
    if (!chosen && boundary != KN_table_fragment) {
        const int32_t page = ctx->getCurrentArea() ? FOMarker::getLandingPage(ctx->getCurrentArea()) : 0;
        for (const KvPtr<FObject>& entry : ctx->document.markers) {
            FOMarker* m = candidate(entry);
            if (!m)
                continue;
            const bool ending = position == KN_last_ending;
            // An open-ended marker becomes INT32_MAX and so never counts as ended before this
            // fragment.
            const int32_t last = m->getLastFragment() == 0 ? INT32_MAX : m->getLastFragment();
            if (!(ending ? last < f : m->getFirstFragment() < f))
                continue;
            if (boundary == KN_page && (ending ? m->getLastPage() : m->getFirstPage()) != page)
                continue;
            chosen = m;
        }
    }
    // Last resort while a flow is current: the table's own tree is searched, regardless of
    // fragments and boundary.
    if (!chosen && ctx->pages.currentFlow)
        chosen = firstMarkerIn(table, className);
    if (!chosen)
        return;
    KvPtr<FOMarker> hold(chosen);
    // A marker that begins with a table row gets this element's row number before it is formatted.
    if (auto* row = kvCast<FOTableRow>(chosen->getFirstChild()))
        row->setTableRowNumber(m_rowNumber);
    formatRetrievedMarker(this, chosen, /*tableRetrieval=*/true);
}

} // namespace DroEngine
