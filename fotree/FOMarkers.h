// Markers and their retrieval.
#pragma once

#include "fotree/FObject.h"

namespace DroEngine {

class FOMarker : public FObject {
    FO_DECLARE_CLASS(FOMarker, FObject, 0xB9BE9A62u, KN_marker)
    bool isMarker() const override { return true; }
    // A marker holds whatever its retrieval point will take; that is checked on retrieval.
    bool isValidChild(KvNode*, KvNode*) override { return true; }
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTIES()
};

class FORetrieveMarker : public FObject {
    FO_DECLARE_CLASS(FORetrieveMarker, FObject, 0x3E683B62u, KN_retrieve_marker)
    bool isNeutral() const override { return true; }
    bool isRetrieveMarker() const override { return true; }
    FO_DECLARE_PROPERTIES()
};

class FORetrieveTableMarker : public FObject {
    FO_DECLARE_CLASS(FORetrieveTableMarker, FObject, 0x08E20CBEu, KN_retrieve_table_marker)
    bool isNeutral() const override { return true; }
    bool isRetrieveMarker() const override { return true; }
    FO_DECLARE_PROPERTIES()

public:
    // In a table it takes a row number of its own, given by the cell grid; 0 until then.
    int32_t getTableRowNumber() const override { return m_rowNumber; }
    void setTableRowNumber(int32_t n) noexcept { m_rowNumber = n; }
    // Tells its table that table markers are retrieved in it.
    void startFormatting() override;

private:
    int32_t m_rowNumber = 0;
};

} // namespace DroEngine
