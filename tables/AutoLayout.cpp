// Automatic table layout: the first rows' cells are measured for the narrowest and the widest
// width their content takes, the measurements are gathered per column (spanning cells spread
// over their columns), and the available width is shared between the column minima and maxima.
#include <algorithm>
#include <cmath>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// Table layout compares widths within 0.001 mm.
constexpr float kTolerance = 0.0028346f;
// The width of the widest trial: 1000 mm.
constexpr float kWidestTrial = 2834.6457f;
// A round of the spare-width distribution caps at least one column or ends it; more rounds
// than columns cannot happen, this bound only guards against rounding that never settles.
constexpr int32_t kMaxDistributionRounds = 4 * kMaxTableColumns;
// Trial formatting visits each FO of a cell twice; this many steps mean the walk went astray.
constexpr int64_t kMaxTrialSteps = int64_t(1) << 26;

// Turns an unset (NaN) length into zero, because a single NaN would spread through every sum and
// make the comparisons below false.
float lengthOf(KvLength length)
{
    return length.isNaN() ? 0.0f : static_cast<float>(length);
}

// A missing object counts as a zero border, so callers can pass a column, row or group that may
// not exist.
float borderWidthOf(FObject* fo, KvNameEnum property)
{
    if (!fo)
        return 0.0f;
    return lengthOf(readLengthConditional(fo->getPropertyValue(FPName(property)), true).length);
}

// Also true for null, so a caller that has passed this test may use the pointer.
bool skippedChild(const FObject* fo)
{
    return !fo || fo->isChangeBar() || fo->isMarker() || fo->getFOName() == KN_retrieve_table_marker;
}

FObject* asFO(KvNode* node)
{
    return node ? kvCast<FObject>(node) : nullptr;
}

// The nearest region reference area above the area, else its page.
Area* boundingAreaOf(Area* area)
{
    for (Area* a = area ? area->getParentArea() : nullptr; a; a = a->getParentArea()) {
        if (kvCast<RegionReferenceArea>(a))
            return a;
    }
    return area ? area->getContainingPage() : nullptr;
}

} // namespace

// Measures the cells of the leading rows, in document order, and stores the results on the cells,
// where computeAutoColumnWidths picks them up. A limit of 0 means no limit; with a limit of 2, the
// first child in row 3 ends the walk, and later row groups are not visited either.
void FOTable::measureCellsForAutoLayout()
{
    const int32_t limit = getAutoLayoutLimit();
    // Ends all measuring at the first child not placed yet or past the limit.
    auto beyond = [limit](const FObject* fo) {
        const int32_t row = fo->getTableRowNumber();
        return row == 0 || (limit != 0 && row > limit);
    };
    for (KvNode* node = getFirstChild(); node; node = node->getNextSibling()) {
        FObject* group = asFO(node);
        if (skippedChild(group) || kvCast<FOTableColumn>(group))
            continue;
        for (KvNode* child = group->getFirstChild(); child; child = child->getNextSibling()) {
            FObject* fo = asFO(child);
            if (skippedChild(fo))
                continue;
            if (beyond(fo))
                return;
            // A group may hold cells directly, without row objects; these are tested against the
            // limit one by one.
            if (auto* cell = kvCast<FOTableCell>(fo)) {
                measureCellForAutoLayout(cell);
                continue;
            }
            if (!kvCast<FOTableRow>(fo))
                continue;
            // The row itself has passed the limit test, so its cells are measured without another
            // one.
            for (KvNode* c = fo->getFirstChild(); c; c = c->getNextSibling()) {
                if (auto* cell = kvCast<FOTableCell>(c))
                    measureCellForAutoLayout(cell);
            }
        }
    }
}

// Returns what borders and padding add to the content width of a cell. In the separate model that
// is the cell's own borders and padding in full. Otherwise neighbours share each border: the
// widest candidate on each side is taken and half of it is charged to this cell.
float FOTable::getCellInlineEdge(FOTableCell* cell)
{
    const TableCellBorders& own = cell->getBorders();
    constexpr size_t kStart = 2, kEnd = 3;
    if (m_separate) {
        return lengthOf(own.width[kStart]) + lengthOf(own.width[kEnd]) + lengthOf(own.padding[kStart]) +
               lengthOf(own.padding[kEnd]);
    }
    const int32_t column = cell->getTableColumnNumber();
    const int32_t span = std::max(cell->getNumberColumnsSpanned(), 1);
    const int32_t last = column + span - 1;
    const int32_t row = cell->getTableRowNumber();
    FOTableColumn* columnFO = findColumn(column, span);
    FObject* rowFO = kvCast<FOTableRow>(cell->getParentFO()) ? cell->getParentFO() : nullptr;
    FObject* group = rowFO ? rowFO->getParentFO() : cell->getParentFO();

    float start = std::max(lengthOf(own.width[kStart]), borderWidthOf(columnFO, KN_border_start_width));
    // At the table's start edge the table, the row and the group compete as well. Elsewhere the
    // rivals are the end borders of the left neighbour and of its column, looked up in the row the
    // cell starts in.
    if (column == 1) {
        start = std::max({start, borderWidthOf(this, KN_border_start_width), borderWidthOf(rowFO, KN_border_start_width),
                          borderWidthOf(group, KN_border_start_width)});
    } else if (FOTableCell* left = getCell(row, column - 1)) {
        start = std::max({start, lengthOf(left->getBorders().width[kEnd]),
                          borderWidthOf(findColumn(left->getTableColumnNumber(),
                                                   std::max(left->getNumberColumnsSpanned(), 1)),
                                        KN_border_end_width)});
    }
    float end = std::max(lengthOf(own.width[kEnd]), borderWidthOf(columnFO, KN_border_end_width));
    // The comparison is not an equality, so a span that reaches past the last column also counts
    // as touching the table's end edge.
    if (last >= m_columnCount) {
        end = std::max({end, borderWidthOf(this, KN_border_end_width), borderWidthOf(rowFO, KN_border_end_width),
                        borderWidthOf(group, KN_border_end_width)});
    } else if (FOTableCell* right = getCell(row, last + 1)) {
        end = std::max({end, lengthOf(right->getBorders().width[kStart]),
                        borderWidthOf(findColumn(right->getTableColumnNumber(),
                                                 std::max(right->getNumberColumnsSpanned(), 1)),
                                      KN_border_start_width)});
    }
    // With paddings of 3 on both sides, a start border of 2 and an end border of 4, the result is
    // 3 + 3 + 1 + 2 = 9.
    return lengthOf(own.padding[kStart]) + lengthOf(own.padding[kEnd]) + 0.5f * start + 0.5f * end;
}

// Finds the narrowest and widest width of one cell, trying the cheap sources first: known column
// widths, then the cell's own specified range, then, if the table allows it, two trial
// formattings. Except for the known column widths, the stored values include the inline edge.
void FOTable::measureCellForAutoLayout(FOTableCell* cell)
{
    if (!cell)
        return;
    const int32_t column = cell->getTableColumnNumber();
    const int32_t span = std::max(cell->getNumberColumnsSpanned(), 1);
    // Cells of columns whose widths are known are not formatted.
    bool allFixed = column >= 1;
    float fixedWidth = 0.0f;
    for (int32_t c = column; allFixed && c < column + span; ++c) {
        if (c > static_cast<int32_t>(m_columns.size()) || !m_columns[static_cast<size_t>(c - 1)].isFixed())
            allFixed = false;
        else
            fixedWidth += m_columns[static_cast<size_t>(c - 1)].length;
    }
    if (allFixed) {
        // The gaps between spanned columns lie inside the cell: three columns of 50 with a
        // separation of 4 give 158.
        if (m_separate)
            fixedWidth += static_cast<float>(span - 1) * m_inlineSeparation;
        cell->setContentWidths(fixedWidth, fixedWidth, cell->getWidthWeight());
        return;
    }

    // Has to precede the edge and dimension reads, which depend on the cell's properties.
    if (!cell->hasNodeFlag(FOFlag::propertiesResolved))
        cell->resolveProperties(0);
    const float edge = getCellInlineEdge(cell);

    const KvValue dimension = cell->getPropertyValue(FPName(KN_inline_progression_dimension));
    DRLengthRange range(dimension);
    const bool allAuto = range.getMinimum().isNaN() && range.getOptimum().isNaN() && range.getMaximum().isNaN();
    if (!allAuto) {
        // A maximum stands in for a missing optimum: a minimum of 50 and a maximum of 200 give 50
        // and 200 plus the edge, without formatting. The changed range is also what the trials
        // receive if the minimum is missing.
        if (range.getOptimum().isNaN())
            range.setOptimum(range.getMaximum());
        if (!range.getMinimum().isNaN() && !range.getOptimum().isNaN()) {
            cell->setContentWidths(static_cast<float>(range.getMinimum()) + edge,
                                   static_cast<float>(range.getOptimum()) + edge, cell->getWidthWeight());
            return;
        }
    }
    // Content is not looked at in this mode. Open ends become 0 and the widest trial width, and
    // the equal weight of 1 makes a column's weight depend on how many cells it has, not on their
    // text.
    if (m_widthsFromSpecificationsOnly) {
        const float minimum = range.getMinimum().isNaN() ? 0.0f : static_cast<float>(range.getMinimum());
        const float maximum = range.getOptimum().isNaN() ? kWidestTrial : static_cast<float>(range.getOptimum());
        cell->setContentWidths(minimum + edge, maximum + edge, 1.0f);
        return;
    }

    FContext* ctx = getFContext();
    // Without a place to format in, the cell keeps the widths it had.
    if (!ctx || !ctx->getCurrentReferenceArea())
        return;
    float minimum = 0.0f, maximum = 0.0f, weight = 0.0f;
    // The trials move the context's current area and walk position, and the flags below change its
    // mode; restore after the loop puts the real formatting state back.
    FContextSaver saver(ctx, true);
    ctx->setReformatting(true);
    // Re-formatting also keeps footnote bodies off the page while the citations still count.
    ctx->lines.noEmergencySplit = true;
    // At width 0 content breaks wherever it can, which yields the narrowest width; at the widest
    // trial it hardly has to break, which yields the widest. The height reached at width 0 grows
    // with the amount of content and so serves as the cell's weight when spare width is shared
    // out.
    for (const float trialWidth : {0.0f, kWidestTrial}) {
        const TrialResult trial = formatCellOnTrial(cell, trialWidth, range);
        if (trialWidth == 0.0f) {
            minimum = trial.width + edge;
            weight = trial.tallest;
        } else {
            maximum = trial.width + edge;
        }
    }
    saver.restore(ctx);
    cell->setContentWidths(minimum, maximum, weight);
}

// Formats the cell's children into a temporary area of the given width, reads the greatest height
// and the inline extent, and removes the area again. It changes the context's current area and
// walk position, so the caller must save and restore the context around it.
FOTable::TrialResult FOTable::formatCellOnTrial(FOTableCell* cell, float trialWidth, const DRLengthRange& range)
{
    FContext* ctx = getFContext();
    Area* parent = ctx->getCurrentReferenceArea();
    KvPtr<Area> created = cell->createArea(KvName(KN_FlowReferenceArea), parent);
    Area* trial = created.get();
    if (!trial)
        return {};
    ctx->setCurrentArea(parent);
    ctx->beginArea(trial);
    trial->setIPDimRange(DRLengthRange(KvLength(trialWidth)));

    // NaN stands for no height bound. Inside a flow the bound is twice the longer side of the
    // surrounding region or page: 400 by 600 gives 1200.
    float bound = NAN;
    if (ctx->pages.currentFlow && ctx->pages.currentFlow->getFOName() == KN_flow) {
        if (Area* outer = boundingAreaOf(trial))
            bound = 2.0f * std::max(lengthOf(outer->getIPDimRange().getLength()),
                                    lengthOf(outer->getBPDimRange().getLength()));
    }

    float tallest = 0.0f;
    // Counted over all children of the cell together, not anew for each child.
    int64_t steps = 0;
    for (KvNode* node = cell->getFirstChild(); node; node = node->getNextSibling()) {
        FObject* child = asFO(node);
        if (!child)
            continue;
        ctx->setNextFO(child, FOVisit::kEntering);
        while (steps++ < kMaxTrialSteps) {
            FObject* visited = ctx->formatNext(nullptr);
            if (!visited || ctx->hasWalkEnded())
                break;
            const bool leaving = ctx->isLeaving();
            // The walk goes through the child's whole subtree; leaving the child itself ends it,
            // before the formatter moves on to a sibling.
            if (visited == child && leaving)
                break;
            tallest = std::max(tallest, lengthOf(trial->getContentAmount().getLength()));
            if (!std::isnan(bound) && tallest > bound) {
                // The rest of over-tall content is skipped.
                FObject* skip = leaving ? visited->getParentFO() : visited;
                // Each further step climbs one level, since leaving an object over the bound skips
                // on to its parent, until the child is left. The cell must not be left this way,
                // as it was never entered by this walk.
                if (skip && skip != cell)
                    ctx->setNextFO(skip, FOVisit::kLeaving);
                else
                    break;
            }
        }
        // An open line has to end before its enclosing areas are closed, so that its content is
        // part of what is measured.
        if (ctx->getCurrentLineArea())
            ctx->endLine();
        // What the walk left open inside the trial is closed with it.
        while (ctx->getCurrentArea() && ctx->getCurrentArea() != trial && ctx->getCurrentArea()->isDescendantOf(trial))
            ctx->endArea();
        ctx->setCurrentArea(trial);
    }
    // The step that leaves a child breaks out before the height is read, so the last child's final
    // height is taken here.
    tallest = std::max(tallest, lengthOf(trial->getContentAmount().getLength()));
    // The trial is not finished: finishing would stack it into its parent.
    ctx->setCurrentArea(parent);

    // Comes before the extent is read, so that any shift from the alignment counts in the width.
    cell->alignOnCharacter(trial);

    float w = lengthOf(static_cast<FlowReferenceArea*>(trial)->calcContentInlineExtent());
    // A specified width acts as a floor in both trials. With an optimum of 100, content measuring
    // 80 and 240 gives 100 and 240.
    if (!range.getOptimum().isNaN() && range.getOptimum() > w)
        w = range.getOptimum();
    else if (!range.getMinimum().isNaN() && range.getMinimum() > w)
        w = range.getMinimum();
    // The trial must not stay among the parent's areas, where it would appear as real content.
    ctx->removeArea(trial);
    ctx->setCurrentArea(parent);
    return {tallest, w};
}

// Copies the table area's inline size to its viewport. Tables with a specified width are left
// alone, because there the viewport's size comes from the specification.
void FOTable::fitViewportToAutoWidth(Area* tableArea)
{
    Area* viewport = tableArea ? tableArea->getParentArea() : nullptr;
    if (!viewport || !kvCast<TableViewportArea>(viewport) || !isAutoInlineDimension())
        return;
    // A table without a width is as wide as its columns: its viewport (which holds the border
    // of the separate model and is what measuring a cell around the table reads) too.
    const DRLengthRange width(tableArea->getIPDimRange().getLength());
    // When the axes are swapped, the table's inline direction runs along the viewport's block
    // direction.
    if (tableArea->isBpIpSwapped())
        viewport->setBPDimRange(width);
    else
        viewport->setIPDimRange(width);
}

// Gathers the cell measurements into a minimum, a maximum and a weight for each column. Cells of
// one column come first and spanning cells second, because a spanning cell can only tell what its
// columns lack once their own needs are known. finishColumnWidths then turns these figures into
// widths.
void FOTable::computeAutoColumnWidths()
{
    const int32_t count = std::min<int32_t>(m_columnCount, static_cast<int32_t>(m_columns.size()));
    for (int32_t c = 1; c <= count; ++c) {
        float contentMin = 0.0f, contentMax = 0.0f, weight = 0.0f;
        for (int32_t r = 1; r <= m_rowsPlaced; ++r) {
            FOTableCell* cell = getCell(r, c);
            if (!cell)
                continue;
            // Added before the span test, so spanning cells count towards the weight although
            // their widths wait for the second pass.
            weight += cell->getWidthWeight();
            if (std::max(cell->getNumberColumnsSpanned(), 1) == 1) {
                contentMin = std::max(contentMin, cell->getMinContentWidth());
                contentMax = std::max(contentMax, cell->getMaxContentWidth());
            }
        }
        TableColumnInfo& record = m_columns[static_cast<size_t>(c - 1)];
        if (!record.isFixed()) {
            // Zero if the column holds only spanning cells; the second pass can then raise it.
            record.minimum = contentMin;
        } else if (record.minimum < contentMin) {
            record.minimum = contentMin;
            record.length = NAN;
        }
        // Tested again, not as an else, because the branch above may just have cleared the length.
        // The maximum is never set below the minimum here.
        if (!record.isFixed())
            record.maximum = std::max(contentMax, record.minimum);
        record.weight = weight;
    }

    // Spanning cells spread what their columns lack over the columns not fixed.
    for (int32_t c = 1; c < count; ++c) {
        for (int32_t r = 1; r <= m_rowsPlaced; ++r) {
            FOTableCell* cell = getCell(r, c);
            const int32_t span = cell ? std::max(cell->getNumberColumnsSpanned(), 1) : 1;
            // A spanning cell can turn up at several grid positions; taking it only at its own
            // first row and column keeps its lack from being added twice.
            if (!cell || span <= 1 || cell->getTableColumnNumber() != c || cell->getTableRowNumber() != r)
                continue;
            const int32_t last = std::min(c + span - 1, count);
            float minSum = 0.0f, maxSum = 0.0f;
            int32_t open = 0;
            for (int32_t k = c; k <= last; ++k) {
                const TableColumnInfo& record = m_columns[static_cast<size_t>(k - 1)];
                minSum += record.isFixed() ? record.length : record.minimum;
                maxSum += record.isFixed() ? record.length : record.maximum;
                if (!record.isFixed())
                    ++open;
            }
            // With no open column there is nothing to widen, and the divisions below would be by
            // zero.
            if (open == 0)
                continue;
            if (m_separate) {
                minSum += static_cast<float>(span - 1) * m_inlineSeparation;
                maxSum += static_cast<float>(span - 1) * m_inlineSeparation;
            }
            // For minima of 30 and 40 and a spanning minimum of 100 without separation, 30 is
            // lacking and two open columns get 15 each, ending at 45 and 55. Later spanning cells
            // see these raised values.
            const float addMin = std::max(cell->getMinContentWidth() - minSum, 0.0f) / static_cast<float>(open);
            const float addMax = std::max(cell->getMaxContentWidth() - maxSum, 0.0f) / static_cast<float>(open);
            for (int32_t k = c; k <= last; ++k) {
                TableColumnInfo& record = m_columns[static_cast<size_t>(k - 1)];
                if (record.isFixed())
                    continue;
                record.minimum += addMin;
                record.maximum += addMax;
            }
        }
    }
}

// Gives each column its final width and leaves it fixed. If the minima do not fit, the columns
// take them; if the maxima do not fit, the spare width is shared by weight; if there is room for
// the maxima, a table without a width takes just those, and a table with one spreads the rest.
// Needs the figures from computeAutoColumnWidths.
void FOTable::finishColumnWidths(Area* tableArea)
{
    if (!tableArea)
        return;
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max(m_columnCount, 0)), m_columns.size());
    auto minOf = [](const TableColumnInfo& r) { return r.isFixed() ? r.length : r.minimum; };
    auto maxOf = [](const TableColumnInfo& r) { return r.isFixed() ? r.length : r.maximum; };
    auto assign = [this](size_t i, float width) {
        TableColumnInfo& record = m_columns[i];
        // Replaces the whole record, so the old minimum, maximum and weight of a column must be
        // read before this is called for it.
        record = TableColumnInfo::fixed(width);
    };

    // Separation also stands before the first and after the last column: three columns with a
    // separation of 2 take 8.
    const float edge = m_separate ? static_cast<float>(m_columnCount + 1) * m_inlineSeparation : 0.0f;
    float minSum = edge, maxSum = edge;
    for (size_t i = 0; i < count; ++i) {
        minSum += lengthOf(KvLength(minOf(m_columns[i])));
        maxSum += lengthOf(KvLength(maxOf(m_columns[i])));
    }

    Area* viewport = tableArea->getParentArea();
    const bool swapped = tableArea->isBpIpSwapped();
    DRLengthRange reference = viewport ? (swapped ? viewport->getBPDimRange() : viewport->getIPDimRange())
                                       : DRLengthRange(KvLength::autoLength());
    // The viewport of a table without a width offers the whole available width.
    const bool autoWidth = reference.getLength().isNaN() || isAutoInlineDimension();
    if (autoWidth)
        reference = DRLengthRange(tableArea->getIPDimRange().getLength());
    // An unset optimum becomes 0, which leads to the branch that uses the minima.
    const float available = lengthOf(reference.getOptimum());

    // Equality belongs here, so the next branch starts with a spare width above zero.
    if (minSum >= available) {
        reference = DRLengthRange(KvLength(minSum));
        // The viewport is widened to the table's narrowest width.
        if (viewport && !autoWidth) {
            if (swapped)
                viewport->setBPDimRange(reference);
            else
                viewport->setIPDimRange(reference);
        }
        for (size_t i = 0; i < count; ++i)
            assign(i, lengthOf(KvLength(minOf(m_columns[i]))));
    } else if (available < maxSum) {
        // Each round hands spare width to the growing columns by weight, stopping a column at its
        // maximum. Take 270 available, no separation, minima of 50, maxima of 65, 200 and 200 and
        // weights 1, 1 and 2. The spare 120 gives 30 per unit; the first column stops at 65, the
        // others reach 80 and 110. The 15 left over gives 5 per unit, ending at 65, 85 and 120.
        std::vector<float> grown(count), maxima(count), weights(count);
        std::vector<bool> growing(count);
        float weightSum = 0.0f;
        for (size_t i = 0; i < count; ++i) {
            grown[i] = lengthOf(KvLength(minOf(m_columns[i])));
            maxima[i] = lengthOf(KvLength(maxOf(m_columns[i])));
            weights[i] = m_columns[i].weight;
            // A column whose minimum is not below its maximum keeps the minimum and stays out of
            // the weight sum.
            growing[i] = grown[i] < maxima[i];
            if (growing[i])
                weightSum += weights[i];
        }
        if (weightSum > 0.0f) {
            const float unit = (available - edge) / weightSum;
            for (size_t i = 0; i < count; ++i) {
                // A column without usable weight could never grow, so it is closed at its minimum.
                // The negated comparison also catches a NaN product.
                if (growing[i] && !(weights[i] * unit > 0.0f)) {
                    maxima[i] = grown[i];
                    growing[i] = false;
                    weightSum -= weights[i];
                }
            }
            float spare = available - minSum;
            for (int32_t round = 0; round < kMaxDistributionRounds && weightSum > 0.0f; ++round) {
                // The rate holds for the whole round, even as capped columns leave the weight sum;
                // the next round works with the reduced sum.
                const float f = spare / weightSum;
                bool capped = false;
                for (size_t i = 0; i < count; ++i) {
                    if (!growing[i])
                        continue;
                    float target = grown[i] + weights[i] * f;
                    if (target >= maxima[i]) {
                        target = maxima[i];
                        capped = true;
                    }
                    // Limited to what is left, so rounding cannot hand out more than the spare
                    // width.
                    const float growth = std::min(target - grown[i], spare);
                    grown[i] += growth;
                    spare -= growth;
                    // Snapping to the maximum closes a column that rounding left a hair short,
                    // which would otherwise keep its weight and ask for further rounds.
                    if (maxima[i] - grown[i] <= kTolerance) {
                        grown[i] = maxima[i];
                        growing[i] = false;
                        weightSum -= weights[i];
                    }
                }
                // If no column hit its maximum, the round has given out the full spare width, and
                // another would have nothing to share.
                if (spare <= kTolerance || !capped)
                    break;
            }
        }
        for (size_t i = 0; i < count; ++i)
            assign(i, grown[i]);
    } else if (autoWidth) {
        for (size_t i = 0; i < count; ++i)
            assign(i, lengthOf(KvLength(maxOf(m_columns[i]))));
    } else {
        // The extra goes to the columns in proportion to their maxima.
        const float extra = available - maxSum;
        // Totalled before the assigning loop, because assign makes columns fixed and would falsify
        // this count.
        float openMaxima = maxSum - edge;
        int32_t open = 0;
        for (size_t i = 0; i < count; ++i) {
            if (m_columns[i].isFixed())
                openMaxima -= m_columns[i].length;
            else
                ++open;
        }
        const float allMaxima = maxSum - edge;
        for (size_t i = 0; i < count; ++i) {
            const float maximum = lengthOf(KvLength(maxOf(m_columns[i])));
            float width = maximum;
            // Fixed columns keep their length while open ones exist. With 540 available, a fixed
            // 90 and open maxima of 100 and 200, the extra 150 splits into 50 and 100, giving 90,
            // 150 and 300. Open columns whose maxima are all zero share equally.
            if (open > 0) {
                if (!m_columns[i].isFixed())
                    width += openMaxima > 0.0f ? extra * maximum / openMaxima : extra / static_cast<float>(open);
            } else {
                // With only fixed columns, these have to stretch to fill the specified width.
                width += allMaxima > 0.0f ? extra * maximum / allMaxima : extra / static_cast<float>(count);
            }
            assign(i, width);
        }
    }
    // If the minima did not fit, the reference was replaced by their sum, separation included, so
    // the table area grows with its columns.
    tableArea->setIPDimRange(DRLengthRange(reference.getOptimum()));
}

} // namespace DroEngine
