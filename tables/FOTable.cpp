// The table's layout choice and the limit of rows automatic layout measures.
#include "Area.h"
#include "DRLengthRange.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"
#include "settings/FormatterSettings.h"

namespace DroEngine {

// An inline-progression-dimension that leaves the width to the content: auto, or a range
// whose optimum is auto.
bool FOTable::isAutoInlineDimension()
{
    const KvValue value = getPropertyValue(FPName(KN_inline_progression_dimension));
    if (value.isNull() || value.isName(KvName(KN_auto)))
        return true;
    if (!value.isCompound())
        return false;
    KvValue optimum = value.getNamedItem(KvName(KN_optimum));
    if (optimum.isNull())
        optimum = value.getNamedItem(KvName());
    return optimum.isNull() || optimum.isName(KvName(KN_auto));
}

bool FOTable::holdsMarkers() const
{
    // Only what is read so far: a group the loader has not reached holds no formatted marker.
    const KvNode* last = getLastChild();
    for (const KvNode* n = getFirstChild(); n; n = n == last ? nullptr : n->getNextSibling()) {
        if (!n->isFO())
            continue;
        const FObject* child = static_cast<const FObject*>(n);
        if (child->hasNodeFlag(FOFlag::markerBelow) || child->getFOName() == KN_marker)
            return true;
    }
    return false;
}

void FOTable::forgetReentryTable(const Area* fragment)
{
    if (fragment && m_reentryTable.get() == static_cast<const KvRCObject*>(fragment))
        m_reentryTable = nullptr;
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
