#include "areatree/ReferenceAreas.h"

#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

bool TableRowArea::isBodyRow() const
{
    // The row group is the nearest header, footer or body around the row's FO.
    for (const FObject* fo = getGeneratedBy(); fo; fo = fo->getParentFO()) {
        const KvName name = fo->getFOName();
        if (name == KN_table_body)
            return true;
        if (name == KN_table_header || name == KN_table_footer)
            return false;
    }
    return false;
}

} // namespace DroEngine
