// Character alignment in table columns: cells whose first line is aligned on a string (a
// decimal point, say) line that string up across their column, shifting the first lines of
// the aligned cells above when a later cell widens the column's alignment.
#include <algorithm>
#include <vector>

#include "DRLengthRange.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

float lengthOf(KvLength length)
{
    return length.isNaN() ? 0.0f : static_cast<float>(length);
}

// The first line in document order below the area.
LineArea* firstLineOf(Area* area)
{
    std::vector<Area*> stack;
    for (Area* c = area ? area->getLastChildArea() : nullptr; c; c = c->getPreviousSiblingArea())
        stack.push_back(c);
    while (!stack.empty()) {
        Area* a = stack.back();
        stack.pop_back();
        if (auto* line = kvCast<LineArea>(a))
            return line;
        for (Area* c = a->getLastChildArea(); c; c = c->getPreviousSiblingArea())
            stack.push_back(c);
    }
    return nullptr;
}

// A keyword of the alignment side as start, center or end; null for any other word.
KvName sideKeyword(const LineArea* line, KvName name)
{
    if (name == KN_inside || name == KN_outside)
        name = line->whichSide(name);
    if (name == KN_left)
        return KvName(KN_start);
    if (name == KN_right)
        return KvName(KN_end);
    if (name == KN_start || name == KN_center || name == KN_end)
        return name;
    return KvName();
}

float alignedOffset(KvName side, float before, float largestBefore, float largestAfter, float lineWidth)
{
    if (side == KN_center)
        return (largestBefore - before) + (lineWidth - (largestBefore + largestAfter)) / 2.0f;
    if (side == KN_start)
        return largestBefore - before;
    return lineWidth - (before + largestAfter);
}

} // namespace

void FOTableCell::alignOnCharacter(Area* cellArea)
{
    LineArea* line = firstLineOf(cellArea);
    if (!line)
        return;
    const KvName resolved = line->getResolvedTextAlign();
    if (resolved == KN_center || resolved == KN_end || resolved == KN_justify || resolved == KN_start)
        return;
    FObject* fo = line->getGeneratedBy();
    if (!fo)
        return;

    // The string comes from text-align; its side from the extension property, which a list
    // of text-align items may set again.
    const KvValue sideValue = fo->getPropertyValue(FPName(KN_text_align_string));
    KvName side = sideKeyword(line, sideValue.isName() ? sideValue.getNameValue() : KvName(KN_right));
    UnicodeString string;
    const KvValue align = fo->getPropertyValue(FPName(KN_text_align));
    auto takeItem = [&](const KvValue& item) {
        if (item.isName()) {
            if (const KvName keyword = sideKeyword(line, item.getNameValue()); !keyword.isNull())
                side = keyword;
            else if (item.getNameValue() != KN_relative)
                string += item.getNameValue().toString();
        } else if (item.isString()) {
            string += item.getStringValue();
        }
    };
    if (align.isArray()) {
        for (int32_t i = 0; i < align.getArraySize(); ++i)
            takeItem(align.getArrayItem(i));
    } else if (align.isString()) {
        string = align.getStringValue();
    }
    // A keyword alone (left, right) aligns the line, not on a string.
    if (string.isEmpty())
        return;
    if (side.isNull())
        side = KvName(KN_end);

    m_hasAlignment = true;
    const float contentWidth = lengthOf(line->getContentAmount().getLength());
    float before = contentWidth;
    for (Area* child = line->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        auto* text = kvCast<TextArea>(child);
        if (!text)
            continue;
        const int32_t at = text->getText().indexOf(string);
        if (at < 0)
            continue;
        before = lengthOf(text->getOffset().getLength());
        if (at > 0)
            before += lengthOf(text->calcTextWidthRange(0, at, nullptr).getLength());
    }
    m_alignBefore = m_largestAlignBefore = before;
    m_alignAfter = m_largestAlignAfter = contentWidth - before;

    const FContext* ctx = getFContext();
    const bool reformatting = ctx && ctx->isReformatting();
    const float lineWidth = lengthOf(line->getIPDimRange().getLength());
    line->setContentAlignOffset(KvLength(reformatting ? 0.0f : lineWidth - contentWidth));

    // The aligned cells above in the column.
    FOTable* table = getAncestorTable(this);
    std::vector<FOTableCell*> above;
    bool widened = false;
    // Each step goes one row up in visual order: no more steps than rows.
    const int32_t rows = table ? table->getRowsPlaced() + 1 : 0;
    for (int32_t row = table ? table->stepRow(m_rowNumber, -1) : 0, guard = 0; row > 0 && guard < rows; ++guard) {
        FOTableCell* cell = table->getCell(row, m_columnNumber);
        if (!cell) {
            row = table->stepRow(row, -1);
            continue;
        }
        if (cell->m_hasAlignment && cell != this) {
            above.push_back(cell);
            if (m_alignBefore > cell->m_largestAlignBefore || m_alignAfter > cell->m_largestAlignAfter)
                widened = true;
            m_largestAlignBefore = std::max(m_largestAlignBefore, cell->m_largestAlignBefore);
            m_largestAlignAfter = std::max(m_largestAlignAfter, cell->m_largestAlignAfter);
        }
        row = table->stepRow(cell->getTableRowNumber(), -1);
    }
    if (above.empty() && side == KN_end)
        return;
    if (reformatting) {
        // A trial measures the line as wide as the alignment makes it.
        line->setRunningContentAmount(DRLengthRange(KvLength(m_largestAlignBefore + m_largestAlignAfter)));
        return;
    }
    line->setContentAlignOffset(
        KvLength(alignedOffset(side, m_alignBefore, m_largestAlignBefore, m_largestAlignAfter, lineWidth)));
    const auto* ownArea = kvCast<TableCellArea>(cellArea);
    const TableArea* tableArea = ownArea ? ownArea->getTableArea() : nullptr;
    if (!widened || !tableArea)
        return;
    for (FOTableCell* cell : above) {
        LineArea* first = firstLineOf(tableArea->getCellArea(cell->getTableRowNumber(), cell->getTableColumnNumber()));
        if (!first)
            continue;
        cell->m_largestAlignBefore = m_largestAlignBefore;
        cell->m_largestAlignAfter = m_largestAlignAfter;
        first->setContentAlignOffset(KvLength(alignedOffset(side, cell->m_alignBefore, m_largestAlignBefore,
                                                            m_largestAlignAfter, lengthOf(first->getIPDimRange().getLength()))));
    }
}

} // namespace DroEngine
