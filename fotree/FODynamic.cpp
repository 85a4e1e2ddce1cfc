/*
 * Decides which children the dynamic-effects elements accept and which multi-case of a
 * multi-switch gets formatted. The choice is made by redirecting the walk through setNextFO: a
 * case that is not shown goes straight to its own leaving step, and a shown case, when it ends,
 * sends the walk to the leaving step of its parent, so the cases after it are not entered. Both
 * steps ask isShown, so they agree on the case.
 */
#include "fotree/FODynamic.h"

#include "formatter/FContext.h"

namespace DroEngine {

namespace {

bool isFlowContent(const KvNode* child)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isInline() || fo->isBlock() || fo->isNeutral());
}

} // namespace

bool FOMultiSwitch::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_multi_case));
}

bool FOMultiCase::isValidChild(KvNode* child, KvNode*)
{
    return isFlowContent(child);
}

namespace {

bool isShown(FObject* multiCase)
{
    return multiCase->getPropertyValue(FPName(KN_starting_state)).getNameValue() == KvName(KN_show);
}

} // namespace

void FOMultiCase::startFormatting()
{
    FContext* ctx = getFContext();
    if (ctx && !isShown(this))
        ctx->setNextFO(this, FOVisit::kLeaving);
}

void FOMultiCase::endFormatting()
{
    FContext* ctx = getFContext();
    FObject* multiSwitch = getParentFO();
    if (ctx && multiSwitch && isShown(this))
        ctx->setNextFO(multiSwitch, FOVisit::kLeaving);
}

bool FOMultiToggle::isValidChild(KvNode* child, KvNode*)
{
    return isFlowContent(child);
}

bool FOMultiProperties::isValidChild(KvNode* child, KvNode* previous)
{
    if (!hasFOName(child, KvName(KN_multi_property_set)) && !hasFOName(child, KvName(KN_wrapper)))
        return false;
    // A wrapper passes as the first child or after a multi-property-set, but nothing passes after
    // a wrapper: set, set, wrapper is accepted, while in wrapper, set the set is refused.
    return !previous || hasFOName(previous, KvName(KN_multi_property_set));
}

FO_PROPERTY_GROUPS(FOMultiSwitch, A)
FO_PROPERTIES(FOMultiSwitch, KN_auto_restore, KN_id)
FO_PROPERTY_GROUPS(FOMultiCase, A)
FO_PROPERTIES(FOMultiCase, KN_id, KN_starting_state, KN_case_name, KN_case_title)
FO_PROPERTY_GROUPS(FOMultiToggle, A)
FO_PROPERTY_GROUPS(FOMultiProperties, A)
FO_PROPERTIES(FOMultiProperties, KN_id)
FO_PROPERTIES(FOMultiPropertySet, KN_id, KN_active_state)

} // namespace DroEngine
