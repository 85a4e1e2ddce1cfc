// The table's own hooks: what its start decides before rows and cells are formatted.
#include "DRLengthRange.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"
#include "settings/FormatterSettings.h"

namespace DroEngine {

namespace {

// An inline-progression-dimension that leaves the width to the content: auto, or a range
// whose optimum is auto.
bool isAutoDimension(const KvValue& value)
{
    if (value.isNull() || value.isName(KvName(KN_auto)))
        return true;
    if (!value.isCompound())
        return false;
    KvValue optimum = value.getNamedItem(KvName(KN_optimum));
    if (optimum.isNull())
        optimum = value.getNamedItem(KvName());
    return optimum.isNull() || optimum.isName(KvName(KN_auto));
}

} // namespace

void FOTable::startFormatting()
{
    m_separate = getPropertyValue(FPName(KN_border_collapse)).isName(KvName(KN_separate));

    // Until the table has an area, its own inline-progression-dimension tells whether its
    // width is known.
    m_fixedLayout = false;
    m_widthsFromSpecificationsOnly = false;
    if (getPropertyValue(FPName(KN_table_layout)).isName(KvName(KN_fixed))) {
        if (isAutoDimension(getPropertyValue(FPName(KN_inline_progression_dimension))))
            m_widthsFromSpecificationsOnly = true;
        else
            m_fixedLayout = true;
    }

    m_inlineSeparation = 0.0f;
    m_blockSeparation = 0.0f;
    if (m_separate) {
        const LengthBpIpDirection separation = readLengthBpIpDirection(getPropertyValue(FPName(KN_border_separation)));
        m_inlineSeparation = separation.inlineProgression;
        m_blockSeparation = separation.blockProgression;
    }

    setUpColumns();
    buildCellGrid(nullptr);
}

void FOTable::abortFormatting()
{
    clearCellGrid();
    m_columns.clear();
    FObject::abortFormatting();
}

int32_t FOTable::getAutoLayoutLimit()
{
    const KvValue limit = getPropertyValue(FPName(KN_table_auto_layout_limit));
    if (limit.isPlainNumber() && limit.getRealValue() >= 0.0 && limit.getRealValue() == std::trunc(limit.getRealValue()))
        return limit.getIntegerValue();
    const DRSettings* settings = getSettings();
    return settings ? settings->getTableAutoLayoutLimit() : FormatterSettings::DefaultTableAutoLayoutLimit;
}

} // namespace DroEngine
