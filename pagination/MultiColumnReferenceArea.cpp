// Column widths of a multi-column area. Until columns are balanced, a page's main area holds one
// row of one column.
#include <algorithm>
#include <cmath>

#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

FObject* MultiColumnReferenceArea::getColumnSource() const
{
    if (getAreaName() == KN_MainReferenceArea) {
        if (FObject* region = getFORegion())
            return region;
    }
    return getGeneratedBy();
}

float MultiColumnReferenceArea::getColumnSeparation() const
{
    FObject* fo = getColumnSource();
    if (!fo)
        return 0.0f;
    const float gap = fo->getPropertyValue(FPName(KN_column_gap), const_cast<MultiColumnReferenceArea*>(this), fo)
                          .getLengthValue();
    // The column-rule width has no property of its own, so a drawn rule takes no room of
    // its own here: the separation is the gap.
    return std::isnan(gap) ? 0.0f : gap;
}

float MultiColumnReferenceArea::getColumnWidth() const
{
    FObject* fo = getColumnSource();
    const KvValue count = fo ? fo->getPropertyValue(FPName(KN_column_count)) : KvValue();
    const int32_t n = std::max(count.isNumeric() ? count.getIntegerValue() : 1, 1);
    const float extent = getIPDimRange().getLength();
    return (extent - float(n - 1) * getColumnSeparation()) / float(n);
}

void MultiColumnReferenceArea::layoutColumns()
{
    // One column per row: it keeps the full width of the area.
    for (Area* column = getFirstChildArea(); column; column = column->getNextSiblingArea()) {
        if (column->getColumnSpan() == 0 && column->getIPDimRange().getLength().isNaN())
            column->setPosition(DRSide::END, KvLength(0.0f));
    }
}

void MultiColumnReferenceArea::splitColumns(Area*, bool, bool, bool, bool, bool, int32_t)
{
    // Until columns are balanced, the content stays in the column it was laid out in.
}

Area* MultiColumnReferenceArea::getFirstColumn(Area* column)
{
    Area* first = column;
    while (first && first->getColumnNumber() > 1) {
        Area* previous = first->getPreviousSiblingArea();
        if (!previous)
            break;
        first = previous;
    }
    return first;
}

} // namespace DroEngine
