// The table FO classes. Their grid, layout and content models come with table layout; here
// they have their identity, kinds and applicable properties.
#pragma once

#include <cmath>

#include "fotree/FObject.h"

namespace DroEngine {

class FOTable : public FObject {
    FO_DECLARE_CLASS(FOTable, FObject, 0x997A1744u, KN_table)
    bool isBlock() const override { return true; }
    bool generatesReferenceArea() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    FO_DECLARE_PROPERTY_LISTS()

public:
    // The fo:table-column with exactly that start and span, else the first starting at the
    // column, else the first whose span covers it; null when none.
    FObject* findColumn(int32_t columnNumber, int32_t span);
    // While the proportional unit is unknown the factor is added up and 0 is answered;
    // once the column widths set the unit, factor times unit.
    KvLength getProportionalColumnWidth(float factor);
    void setProportionalUnit(float unit) noexcept { m_proportionalUnit = unit; }
    float getProportionalFactorSum() const noexcept { return m_proportionalFactorSum; }

private:
    float m_proportionalUnit = NAN;
    float m_proportionalFactorSum = 0.0f;
};

// The nearest fo:table ancestor, or null.
FOTable* getAncestorTable(FObject* fo);

class FOTableAndCaption : public FObject {
    FO_DECLARE_CLASS(FOTableAndCaption, FObject, 0xF7BC22F0u, KN_table_and_caption)
    bool isBlock() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    FO_DECLARE_PROPERTY_LISTS()
};

class FOTableCaption : public FObject {
    FO_DECLARE_CLASS(FOTableCaption, FObject, 0x56E82668u, KN_table_caption)
    bool generatesReferenceArea() const override { return true; }
    bool isTableCaption() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()
};

class FOTableColumn : public FObject {
    FO_DECLARE_CLASS(FOTableColumn, FObject, 0x1C16ABEAu, KN_table_column)
    FO_DECLARE_PROPERTY_LISTS()

public:
    // Set by table set-up from column-number and number-columns-repeated; 0 until then.
    int32_t getTableColumnNumber() const override { return m_columnNumber; }
    int32_t getNumberColumnsSpanned() const noexcept { return m_columnsSpanned; }
    void setColumnPlace(int32_t number, int32_t spanned) noexcept
    {
        m_columnNumber = number;
        m_columnsSpanned = spanned;
    }

private:
    int32_t m_columnNumber = 0;
    int32_t m_columnsSpanned = 1;
};

class FOTableHeaderFooter : public FObject {
    FO_DECLARE_BASE(FOTableHeaderFooter, FObject, 0xC5403EB9u)
    FO_DECLARE_PROPERTY_LISTS()
};

class FOTableHeader : public FOTableHeaderFooter {
    FO_DECLARE_CLASS(FOTableHeader, FOTableHeaderFooter, 0x26D4B7B2u, KN_table_header)
};

class FOTableFooter : public FOTableHeaderFooter {
    FO_DECLARE_CLASS(FOTableFooter, FOTableHeaderFooter, 0x321211DCu, KN_table_footer)
};

class FOTableBody : public FObject {
    FO_DECLARE_CLASS(FOTableBody, FObject, 0x841C7D6Au, KN_table_body)
    FO_DECLARE_PROPERTY_LISTS()
};

class FOTableRow : public FObject {
    FO_DECLARE_CLASS(FOTableRow, FObject, 0x92B6FB08u, KN_table_row)
    FO_DECLARE_PROPERTY_LISTS()
};

class FOTableCell : public FObject {
    FO_DECLARE_CLASS(FOTableCell, FObject, 0x45DAE4F4u, KN_table_cell)
    bool generatesReferenceArea() const override { return true; }
    FO_DECLARE_PROPERTY_LISTS()

public:
    // Placed by the cell grid; 0 until the cell is placed.
    int32_t getTableColumnNumber() const override { return m_columnNumber; }
    int32_t getNumberColumnsSpanned() const noexcept { return m_columnsSpanned; }
    void setGridPlace(int32_t columnNumber, int32_t columnsSpanned) noexcept
    {
        m_columnNumber = columnNumber;
        m_columnsSpanned = columnsSpanned;
    }

private:
    int32_t m_columnNumber = 0;
    int32_t m_columnsSpanned = 1;
};

} // namespace DroEngine
