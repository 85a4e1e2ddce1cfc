// Table columns: one width record per column from the fo:table-column children, the widths
// of the fixed table layout and of proportional-column-width(), and the offsets of columns.
#include <algorithm>
#include <cfloat>

#include "Area.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

bool nearlyEqual(float a, float b)
{
    return std::abs(a - b) <= FLT_EPSILON;
}

// The table-columns: from the first child that is neither a change bar nor a marker, as long
// as each is an fo:table-column (change bars between them passed over).
template <typename F>
void forEachTableColumn(const FOTable* table, F&& visit)
{
    bool started = false;
    for (KvNode* node = table->getFirstChild(); node; node = node->getNextSibling()) {
        FObject* fo = kvCast<FObject>(node);
        if (!fo || fo->isChangeBar() || (!started && fo->isMarker()))
            continue;
        auto* column = kvCast<FOTableColumn>(fo);
        if (!column)
            return;
        started = true;
        visit(column);
    }
}

// The column-width of a column as a length; NaN for auto and what cannot be resolved yet.
float columnWidthOf(FOTableColumn* column)
{
    const KvValue width = column->getPropertyValue(FPName(KN_column_width));
    return width.isLength() ? static_cast<float>(KvLength(width)) : NAN;
}

int32_t integerAttribute(FObject* fo, KvNameEnum property)
{
    const FPName name(property);
    return fo->hasPropertyAttribute(name) ? fo->getPropertyValue(name).getIntegerValue() : 0;
}

} // namespace

bool TableColumnInfo::isFixed() const noexcept
{
    return !std::isnan(length) && nearlyEqual(length, minimum) && nearlyEqual(minimum, optimum) &&
           nearlyEqual(optimum, maximum);
}

void FOTable::growColumns(int32_t count)
{
    m_columnCount = std::min(count, kMaxTableColumns);
    if (static_cast<int32_t>(m_columns.size()) < m_columnCount)
        m_columns.resize(static_cast<size_t>(m_columnCount), TableColumnInfo::unset());
}

void FOTable::setColumnWidth(int32_t index, float width)
{
    if (index >= 0 && index < static_cast<int32_t>(m_columns.size()))
        m_columns[static_cast<size_t>(index)] = TableColumnInfo::fixed(width);
}

void FOTable::setUpColumns()
{
    m_proportionalTotal = 0.0f;
    m_columns.assign(static_cast<size_t>(std::max(m_columnCount, 0)), TableColumnInfo::unset());
    int32_t nextNumber = 1;
    forEachTableColumn(this, [&](FOTableColumn* column) {
        m_proportionalUnit = 0.0f;
        m_proportionalFactorSum = 0.0f;
        // Evaluating column-width adds the factors of its proportional-column-width() terms.
        column->resolveProperties(0);
        const int32_t given = integerAttribute(column, KN_column_number);
        // Numbers, spans and repeats below 1 would index before the first column, and huge
        // ones would size the records without end: all are held within the table's limits.
        const int32_t number = given > 0 ? std::min(given, kMaxTableColumns) : std::min(nextNumber, kMaxTableColumns);
        const int32_t room = kMaxTableColumns - number + 1;
        const int32_t spanned = std::clamp(integerAttribute(column, KN_number_columns_spanned), 1, room);
        const int32_t repeated = std::clamp(integerAttribute(column, KN_number_columns_repeated), 1, std::max(room / spanned, 1));
        column->setColumnPlace(number, spanned, repeated);
        nextNumber = number + spanned * repeated;
        if (nextNumber - 1 > m_columnCount)
            growColumns(nextNumber - 1);
        const float width = columnWidthOf(column);
        if (spanned != 1)
            return;
        for (int32_t k = 0; k < repeated; ++k) {
            if (std::isnan(width))
                m_columns[static_cast<size_t>(number - 1 + k)] = TableColumnInfo::unset();
            else
                setColumnWidth(number - 1 + k, width);
        }
        m_proportionalTotal += static_cast<float>(repeated) * m_proportionalFactorSum;
    });
    m_proportionalUnit = 0.0f;
    m_proportionalFactorSum = 0.0f;
    m_columns.resize(static_cast<size_t>(m_columnCount), TableColumnInfo::unset());
}

KvLength FOTable::getProportionalColumnWidth(float factor)
{
    if (m_proportionalUnit == 0.0f) {
        m_proportionalFactorSum += factor;
        return KvLength(0.0f);
    }
    return KvLength(factor * m_proportionalUnit);
}

FOTableColumn* FOTable::findColumn(int32_t columnNumber, int32_t span)
{
    FOTableColumn* starting = nullptr;
    FOTableColumn* covering = nullptr;
    FOTableColumn* exact = nullptr;
    forEachTableColumn(this, [&](FOTableColumn* column) {
        const int32_t first = column->getTableColumnNumber();
        const int32_t spanned = column->getNumberColumnsSpanned();
        const int32_t repeated = column->getNumberColumnsRepeated();
        if (exact || first < 1 || spanned < 1 || columnNumber < first)
            return;
        // Each repetition is a block of spanned columns.
        const int32_t offset = columnNumber - first;
        if (offset >= spanned * std::max(repeated, 1))
            return;
        if (offset % spanned == 0) {
            if (spanned == span)
                exact = column;
            else if (!starting)
                starting = column;
        } else if (!covering) {
            covering = column;
        }
    });
    return exact ? exact : starting ? starting : covering;
}

KvLength FOTable::getSpannedColumnsWidth(int32_t first, int32_t count) const
{
    const int32_t records = static_cast<int32_t>(m_columns.size());
    if (count < 1 || first < 1 || first > records)
        return KvLength(0.0f);
    float width = m_columns[static_cast<size_t>(first - 1)].length;
    for (int32_t column = first + 1; column < first + count && column <= records; ++column)
        width += m_inlineSeparation + m_columns[static_cast<size_t>(column - 1)].length;
    return KvLength(width);
}

KvLength FOTable::getColumnOffset(int32_t column) const
{
    if (column <= 1)
        return KvLength(m_inlineSeparation);
    return KvLength(2.0f * m_inlineSeparation + getSpannedColumnsWidth(1, column - 1));
}

void FOTable::setFinalColumnWidths(Area* tableArea)
{
    float fixedSum = 0.0f;
    int32_t open = 0;
    for (const TableColumnInfo& record : m_columns) {
        if (record.isFixed())
            fixedSum += record.length;
        else
            ++open;
    }
    const float edges = m_separate ? static_cast<float>(m_columnCount + 1) * m_inlineSeparation : 0.0f;
    if (open == 0 && m_proportionalTotal == 0.0f) {
        tableArea->setIPDimRange(DRLengthRange(KvLength(fixedSum + edges)));
        return;
    }

    // The table's own range bounds the width its area offers.
    const DRLengthRange own = tableArea->getIPDimRange();
    float available = own.getLength();
    if (!own.getMaximum().isNaN() && own.getMaximum() < available)
        available = own.getMaximum();
    if (!own.getMinimum().isNaN() && own.getMinimum() > available)
        available = own.getMinimum();
    if (std::isnan(available))
        available = fixedSum + edges;
    tableArea->setIPDimRange(DRLengthRange(KvLength(available)));
    available -= edges;
    // A table narrower than its fixed columns leaves nothing to share, not a negative share.
    const float spare = std::max(available - fixedSum, 0.0f);

    if (m_proportionalTotal > 0.0f) {
        m_proportionalTotal += static_cast<float>(open);
        m_proportionalUnit = spare / m_proportionalTotal;
        const FPName columnWidth(KN_column_width);
        forEachTableColumn(this, [&](FOTableColumn* column) {
            float width = m_proportionalUnit;
            if (column->hasPropertyValue(columnWidth)) {
                // Evaluated again, proportional terms now yield their share of the unit.
                column->validatePropertyValue(columnWidth);
                if (const float w = columnWidthOf(column); !std::isnan(w))
                    width = w;
            }
            const int32_t first = column->getTableColumnNumber();
            const int32_t count = column->getNumberColumnsSpanned() * column->getNumberColumnsRepeated();
            for (int32_t k = 0; k < count; ++k)
                setColumnWidth(first - 1 + k, width);
        });
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (!m_columns[i].isFixed())
                setColumnWidth(static_cast<int32_t>(i), m_proportionalUnit);
        }
        return;
    }
    const float share = spare / static_cast<float>(open);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].isFixed())
            setColumnWidth(static_cast<int32_t>(i), share);
    }
}

} // namespace DroEngine
