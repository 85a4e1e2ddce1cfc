// The main flow of one column of the region body: revision bars after finishing, and the
// page a fragment not yet placed will stand on.
#include "areatree/ReferenceAreas.h"

namespace DroEngine {

namespace {

Area* asArea(KvNode* node) noexcept
{
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

} // namespace

void NormalFlowReferenceArea::finish()
{
    FlowReferenceArea::finish();
    removeRevisionBars();
    placeRevisionBars();
}

void NormalFlowReferenceArea::refinish()
{
    FlowReferenceArea::refinish();
    removeRevisionBars();
    placeRevisionBars();
}

int32_t NormalFlowReferenceArea::getPageNumber() const
{
    if (const Area* previous = asArea(getPreviousSibling())) {
        const int32_t n = previous->getPageNumber();
        switch (static_cast<KvNameEnum>(getContentBreakType())) {
        case KN_page:
            return n + 1;
        case KN_even_page:
            return (n % 2 != 0) ? n + 1 : n + 2;
        case KN_odd_page:
            return (n % 2 == 0) ? n + 1 : n + 2;
        default: {
            const int32_t columns = getColumnCount();
            return (columns == 1 || previous->getColumnNumber() == columns) ? n + 1 : n;
        }
        }
    }
    const Area* parent = getParentArea();
    return parent ? parent->getPageNumber() : 0;
}

int32_t NormalFlowReferenceArea::getAbsPageNumber() const
{
    return Area::getAbsPageNumber() + (getPageNumber() - Area::getPageNumber());
}

} // namespace DroEngine
