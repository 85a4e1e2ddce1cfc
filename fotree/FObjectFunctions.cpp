// The XSL property-value functions that look at other FOs (XSL 1.1 section 5.10.4), and the
// keyword inherit, answered for the property-expression evaluator.
#include <cmath>

#include "Area.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTables.h"
#include "fotree/FOMarkers.h"
#include "fotree/FObject.h"
#include "properties/FPEvaluator.h"

namespace DroEngine {

namespace {

// The nearest FO ancestor of that element name, searching over FO nodes only.
FObject* ancestorFO(FObject* fo, KvNameEnum name)
{
    // The climb starts above fo, so fo itself is not a candidate. It ends at the first parent that
    // is not an FO, so the cast below is made on FO nodes only.
    for (KvNode* node = fo->getParentNode(); node && node->isFO(); node = node->getParentNode())
        if (node->getFOName() == name)
            return static_cast<FObject*>(node);
    return nullptr;
}

// Filled by findListContext and usable when that returned true. Both pointers are borrowed from
// the tree.
struct ListContext {
    FObject* first = nullptr; // the list item's first child
    FObject* block = nullptr; // the list block
};

bool findListContext(FObject* fo, ListContext& out)
{
    FObject* item = ancestorFO(fo, KN_list_item);
    if (!item)
        return false;
    KvNode* first = item->getFirstChild();
    KvNode* block = item->getParentNode();
    // Both nodes must be FOs before the casts. On failure out is left as it was, so the callers
    // answer a null value without reading it.
    if (!first || !first->isFO() || !block || !block->isFO())
        return false;
    out.first = static_cast<FObject*>(first);
    out.block = static_cast<FObject*>(block);
    return true;
}

} // namespace

FObject* FObject::getFunctionParent()
{
    FObject* parent = getParentFO();
    // Content under a marker-like parent inherits from the place where it is retrieved, so that
    // place stands in for the tree parent. A null result makes fromParent and inheritValue answer
    // the initial value.
    if (parent && FOMarker::isMarkerLike(parent, false))
        return findRetrievePoint(parent, nullptr, nullptr);
    return parent;
}

KvValue FObject::fromParent(FPName name)
{
    if (!name.isProperty())
        return KvValue();
    FObject* parent = getFunctionParent();
    if (!parent)
        return getInitialValue(name);
    // The last argument is the tree parent even when the value is read from a retrieve point;
    // inheritValue lets its caller choose it.
    return parent->getPropertyValue(name, nullptr, getParentFO());
}

KvValue FObject::inheritValue(FPName name, FObject* fontSizeContext)
{
    if (!name.isProperty())
        return KvValue();
    FObject* parent = getFunctionParent();
    if (!parent)
        return getInitialValue(name);
    return parent->getPropertyValue(name, nullptr, fontSizeContext);
}

KvValue FObject::fromNearestSpecifiedValue(FPName name)
{
    if (!name.isProperty())
        return KvValue();
    const KvName uri = name.getNamespaceUri();
    const KvName local = name.getLocalName();
    for (KvNode* node = getParentNode(); node && node->isFO(); node = node->getParentNode()) {
        auto* ancestor = static_cast<FObject*>(node);
        // An ancestor counts when it carries an attribute with this very namespace and local name,
        // and the value is then computed on that ancestor. Tree parents are followed here, without
        // the detour through getFunctionParent.
        if (ancestor->findAttributeNS(uri, local))
            return ancestor->getPropertyValue(name, nullptr, ancestor);
    }
    return getInitialValue(name);
}

KvValue FObject::fromPageMasterRegion(FPName name)
{
    if (!name.isProperty())
        return KvValue();
    FContext* context = getFContext();
    // During page production the current region answers. A missing context is treated like a
    // missing region.
    if (FObject* region = context ? context->pages.currentRegion : nullptr)
        return region->getPropertyValue(name, nullptr, region);
    // Outside page production a page sequence records the property, so that pages made later
    // take it from the region.
    if (auto* sequence = kvCast<FOPageSequence>(this))
        sequence->addDefaultFromPageMasterRegion(name.getName());
    // The recorded property serves later pages; this call itself is answered with the FO's own
    // computed value.
    return getComputedValue(name);
}

FObject* FObject::getTableColumnFO()
{
    FObject* cell = nullptr;
    // The search begins at this FO, so a cell finds itself as well as being found from its
    // content.
    for (KvNode* node = this; node && node->isFO(); node = node->getParentNode()) {
        if (node->getFOName() == KN_table_cell) {
            cell = static_cast<FObject*>(node);
            break;
        }
    }
    auto* tableCell = kvCast<FOTableCell>(cell);
    FOTable* table = getAncestorTable(cell);
    if (!tableCell || !table)
        return nullptr;
    const int32_t number = tableCell->getTableColumnNumber();
    const int32_t span = tableCell->getNumberColumnsSpanned();
    // A zero column number or span gives no column to look up, and fromTableColumn then falls back
    // to the initial value.
    if (number == 0 || span == 0)
        return nullptr;
    return table->findColumn(number, span);
}

KvValue FObject::fromTableColumn(FPName name)
{
    if (!name.isProperty())
        return KvValue();
    FObject* column = getTableColumnFO();
    if (!column)
        return getInitialValue(name);
    return column->getPropertyValue(name, nullptr, column);
}

KvValue FObject::mergePropertyValues(FPName name)
{
    if (!name.isProperty())
        return KvValue();
    FObject* multi = ancestorFO(this, KN_multi_properties);
    return multi ? multi->getPropertyValue(name, nullptr, multi) : KvValue();
}

KvValue FObject::proportionalColumnWidth(const KvValue& value)
{
    // The function has a meaning on a table column with a plain number as argument, and its parent
    // must be the table that shares out the width. Anything else gives a null value.
    if (getFOName() != KvName(KN_table_column) || !value.isPlainNumber())
        return KvValue();
    auto* table = kvCast<FOTable>(getParentFO());
    if (!table)
        return KvValue();
    return KvValue(table->getProportionalColumnWidth(static_cast<float>(value.getRealValue())));
}

// The list-item area keeps no start intrusion adjustment yet: both list functions answer
// without it.
KvValue FObject::bodyStart()
{
    ListContext list;
    if (!findListContext(this, list))
        return KvValue();
    // body-start is the first child's start-indent plus the list block's distance between starts:
    // 10pt and 24pt give 34pt.
    const KvValue startIndent = list.first->getPropertyValue(FPName(KN_start_indent), nullptr, this);
    const KvValue distance = list.block->getPropertyValue(FPName(KN_provisional_distance_between_starts), nullptr, this);
    const KvValue sum = startIndent + distance;
    return sum.isNull() ? KvValue() : sum;
}

KvValue FObject::labelEnd()
{
    ListContext list;
    if (!findListContext(this, list))
        return KvValue();
    // The width of the context's current reference area; without one there is no value.
    FContext* context = getFContext();
    const Area* ref = context ? context->getCurrentReferenceArea() : nullptr;
    // NAN marks a missing reference area and is tested before the subtraction below.
    const float width = ref ? ref->getIPDimRange().getLength().toPoints() : NAN;
    const KvValue pdbs = list.block->getPropertyValue(FPName(KN_provisional_distance_between_starts), nullptr, this);
    const KvValue pls = list.block->getPropertyValue(FPName(KN_provisional_label_separation), nullptr, this);
    const FPName startIndentName(KN_start_indent);
    // An attribute that is present but has no stored value yet is validated first, so that the
    // read below can use it.
    if (list.first->hasPropertyAttribute(startIndentName) && !list.first->hasPropertyValue(startIndentName))
        list.first->validatePropertyValue(startIndentName);
    const KvValue si = list.first->getPropertyValue(startIndentName, nullptr, list.first);
    if (std::isnan(width))
        return KvValue();
    // For a width of 400pt, a start-indent of 0pt, a distance of 24pt and a separation of 6pt, the
    // result is 400 - (0 + 24 - 6) = 382pt.
    const KvValue result = KvValue(KvLength(width)) - (si + pdbs - pls);
    return result.isNull() ? KvValue() : result;
}

} // namespace DroEngine
