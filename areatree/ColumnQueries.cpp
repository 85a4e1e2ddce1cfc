// Where an area sits in its columns and ancestors: keeps, breaks, widows and orphans, column
// balancing and table splitting ask these.
#include <limits>

#include "Area.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOTables.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// Null for a null node and for nodes that are no areas, so callers can pass a parent or sibling
// straight in. isArea must be tested first because the static casts check nothing.
Area* asArea(KvNode* node) noexcept
{
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

// The search starts above the area, so a column asked about itself finds the column around it, or
// null. columnOrSelf below accepts the area itself; the choice between the two decides which
// column of a nested pair answers.
const ColumnReferenceArea* ancestorColumn(const Area* area)
{
    return kvCast<ColumnReferenceArea>(area->getAncestorByTypeID(ColumnReferenceArea::getStaticTypeID()));
}

const ColumnReferenceArea* columnOrSelf(const Area* area)
{
    return kvCast<ColumnReferenceArea>(area->getAncestorOrSelfByTypeID(ColumnReferenceArea::getStaticTypeID()));
}

// An integer attribute of a detached top area; a saved tree keeps it as text.
int32_t integerAttribute(const Area* area, KvNameEnum name)
{
    const KvValue v = area->getAttribute(KvName(name));
    if (!v.isText())
        return v.getIntegerValue();
    const UnicodeString text = v.getStringValue().trim();
    int64_t n = 0;
    bool negative = false;
    int32_t i = 0;
    if (i < text.length() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Blank text and a lone sign count as 0, as does text with a character that is no digit: "-12"
    // gives -12, "12a" gives 0.
    if (i == text.length())
        return 0;
    for (; i < text.length(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return 0;
        n = n * 10 + (text[i] - u'0');
        // Checked after each digit, so n stays far below the 64-bit limit however long the text
        // is. "2147483647" is accepted, "2147483648" gives 0.
        if (n > std::numeric_limits<int32_t>::max())
            return 0;
    }
    return static_cast<int32_t>(negative ? -n : n);
}

bool isLastColumnOf(const Area* column)
{
    const int32_t count = column->getColumnCount();
    if (count == 1)
        return true;
    const int32_t span = column->getColumnSpan();
    // A span of 0 means none is set, so the column's own number decides: column 2 of 2 is last.
    if (span == 0)
        return column->getColumnNumber() == count;
    // The largest integer stands for a span over all columns, which reaches the last one from
    // wherever it starts.
    if (span == std::numeric_limits<int32_t>::max())
        return true;
    // The last column covered is start plus span minus one: a span of 2 from column 2 of 3 gives
    // 3, so it is last. The sum is made in 64 bits to keep it from overflowing.
    return int64_t(span) + column->getColumnNumber() - 1 == count;
}

// The flow continues in a next region of its flow map, so no column of this region is the
// page's last.
bool flowContinuesInNextRegion(const Area* area)
{
    const FContext* ctx = area->getFContext();
    if (!ctx || !ctx->pages.currentFlow)
        return false;
    const FObject* parent = ctx->pages.currentFlow->getParentFO();
    if (!parent || parent->getFOName() != KN_page_sequence)
        return false;
    const RegionFO* region = kvCast<RegionFO>(ctx->pages.currentRegion);
    return region && region->getNextRegion();
}

// A cell that carries on into a later row may break with the row it starts in.
bool cellEndsInRow(const Area* row, const Area* cell)
{
    const FObject* rowFO = row->getGeneratedBy();
    const auto* cellFO = kvCast<FOTableCell>(cell->getGeneratedBy());
    if (!rowFO || !cellFO)
        return true;
    // A cell starting in row 2 and spanning 3 rows ends in row 4, so the answer is false for rows
    // 2 and 3 and true for row 4. Without both formatting objects the cell counts as ending here.
    return int64_t(cellFO->getTableRowNumber()) + cellFO->getNumberRowsSpanned() - 1 <= rowFO->getTableRowNumber();
}

} // namespace

int32_t Area::getColumnNumber() const
{
    if (const ColumnReferenceArea* column = ancestorColumn(this))
        return column->getColumnNumber();
    // An area that has a parent but no column above it is outside columns and gives 0; only a
    // parentless one falls back to its stored attribute.
    return getParentNode() ? 0 : integerAttribute(this, KN_column);
}

int32_t Area::getColumnCount() const
{
    if (const ColumnReferenceArea* column = ancestorColumn(this))
        return column->getColumnCount();
    return getParentNode() ? 0 : integerAttribute(this, KN_column_count);
}

int32_t Area::getColumnSpan() const
{
    const ColumnReferenceArea* column = ancestorColumn(this);
    return column ? column->getColumnSpan() : 0;
}

KvLength Area::getColumnGap() const
{
    const ColumnReferenceArea* column = ancestorColumn(this);
    return column ? column->getColumnGap() : KvLength(0.0f);
}

bool Area::isLastColumn() const
{
    const ColumnReferenceArea* column = columnOrSelf(this);
    return column && isLastColumnOf(column);
}

bool Area::isLastPageColumn() const
{
    const ColumnReferenceArea* column = columnOrSelf(this);
    if (!column)
        return false;
    // Columns can be nested, so the enclosing column is asked first and asks its own in turn. The
    // last inner column of outer column 1 of 2 is therefore not the page's last.
    if (const ColumnReferenceArea* outer = ancestorColumn(column); outer && !outer->isLastPageColumn())
        return false;
    if (flowContinuesInNextRegion(this))
        return false;
    return isLastColumnOf(column);
}

bool Area::isLeadingIn(const Area* ancestor) const
{
    // Climbs from the area to the ancestor, and at each level a preceding normal area, or a node
    // that is no area, makes the answer false. Other areas in front are passed over. Siblings are
    // checked before the parent is compared, so the level directly below the ancestor counts too.
    // Running out of parents gives false.
    for (const Area* c = this;;) {
        const Area* parent = asArea(c->getParentNode());
        if (!parent)
            return false;
        for (KvNode* previous = c->getPreviousSibling(); previous; previous = previous->getPreviousSibling()) {
            const Area* a = asArea(previous);
            if (!a || a->isNormalArea())
                return false;
        }
        if (parent == ancestor)
            return true;
        c = parent;
    }
}

bool Area::isUnbreakable() const
{
    if (hasNodeFlag(kUnbreakable))
        return true;
    // An inline area looks no further than its line. The flag is tested before the line check, so
    // a flag on the line itself still counts.
    if (isInline()) {
        for (const Area* p = getParentArea(); p; p = p->getParentArea()) {
            if (p->hasNodeFlag(kUnbreakable))
                return true;
            if (p->isLineArea())
                return false;
        }
        return false;
    }
    if (isLineArea() || kvCast<NormalFlowReferenceArea>(this))
        return false;
    const Area* c = this;
    // c trails p by one level, which shows whether a flagged row was reached through one of its
    // cells. The flag is tested before the flow, so a flagged flow still forbids the break; an
    // area with no flow or multi-column area above it is unbreakable.
    for (const Area* p = getParentArea();; c = p, p = p->getParentArea()) {
        if (!p)
            return true;
        if (p->hasNodeFlag(kUnbreakable)) {
            if (kvCast<TableRowArea>(p) && kvCast<TableCellArea>(c))
                return cellEndsInRow(p, c);
            return true;
        }
        if (kvCast<NormalFlowReferenceArea>(p) || kvCast<MultiColumnReferenceArea>(p))
            return false;
    }
}

bool Area::hasUnfinishedAreas() const
{
    for (KvNode* child = getFirstChild(); child; child = child->getNextSibling()) {
        const Area* a = asArea(child);
        if (!a)
            break;
        if (a->hasUnfinishedAreas())
            return true;
    }
    return false;
}

Area* Area::getLastUnfinishedNormalArea() const
{
    Area* x = nullptr;
    if (!isNormalArea()) {
        const Area* flow = this;
        // From a reference area the way leads down the last children to the flow. A finished area
        // on that way means nothing is open below it, hence null.
        while (!flow->isFlowReferenceArea()) {
            flow = flow->getLastChildArea();
            if (!flow || flow->isFinished())
                return nullptr;
        }
        for (x = flow->getLastChildArea(); x && !x->isNormalArea(); x = x->getPreviousSiblingArea()) {
        }
    } else {
        x = asArea(getLastChild());
    }
    if (!x)
        return nullptr;

    const bool inlineLevel = x->isInline();
    AreaCursor cursor(x, AreaCursor::Position::AfterEdge, inlineLevel ? AreaCursor::Mode::Inline : AreaCursor::Mode::Block);
    // Walks backwards from the end of x into the last open areas, x keeping the latest one seen.
    // It stops at a finished area or when the cursor is no longer at an after edge.
    while (cursor.getPosition() == AreaCursor::Position::AfterEdge && cursor.getArea() &&
           !cursor.getArea()->isFinished()) {
        x = cursor.getArea();
        if (!cursor.descend())
            cursor.previous();
    }
    if (!x->isFinished())
        return x;
    // Reached only if x was finished from the start. A table viewport can be finished while the
    // last cell of its last row is still open, and then it is returned all the same.
    if (kvCast<TableViewportArea>(x)) {
        const Area* table = x->getLastChildArea();
        const Area* row = table ? table->getLastChildArea() : nullptr;
        const Area* cell = row ? row->getLastChildArea() : nullptr;
        if (cell && !cell->isFinished())
            return x;
    }
    return nullptr;
}

DRLengthRange Area::getLeaderLength() const
{
    // Inherited, and its initial range (12pt optimum, up to the line) matters for a bare leader.
    return DRLengthRange(traitOrInherited(this, FPName(KN_leader_length)));
}

} // namespace DroEngine
