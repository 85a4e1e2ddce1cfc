// The table FO classes. Their grid, layout and content models come with table layout; here
// they have their identity, kinds and applicable properties.
#pragma once

#include "fotree/FObject.h"

namespace DroEngine {

class FOTable : public FObject {
    FO_DECLARE_CLASS(FOTable, FObject, 0x997A1744u, KN_table)
    bool isBlock() const override { return true; }
    bool generatesReferenceArea() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    FO_DECLARE_PROPERTY_LISTS()
};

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
};

} // namespace DroEngine
