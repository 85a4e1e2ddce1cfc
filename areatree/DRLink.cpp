// The link trait part: destinations, action type and whether the target opens a new window.
#include "DRLink.h"

#include "Area.h"
#include "areatree/FOAccess.h"
#include "common/KvNameEnum.h"
#include "common/KvUri.h"

namespace DroEngine {

namespace {

// Reads link properties from the traits of the area that a DRLink is a part of, caching nothing.
// The static getExternalDestination takes any URI text, which lets DROutlineItem share its
// conversion.
const Area* areaOf(const DRLink* part) { return static_cast<const Area*>(part); }

// The show destination decides first: new gives true and replace gives false. Any other value, or
// none, leaves it to the new-window trait or its initial value.
KvName newWindowOf(const Area* area)
{
    const KvValue show = area->getTrait(FPName(KN_show_destination));
    if (show.isName(KvName(KN_new)))
        return KvName(KN_true);
    if (show.isName(KvName(KN_replace)))
        return KvName(KN_false);
    return traitOrInitial(area, FPName(KN_new_window)).getNameValue();
}

} // namespace

KvName DRLink::getInternalDestination() const
{
    return areaOf(this)->getTrait(FPName(KN_internal_destination)).getNameValue();
}

UnicodeString DRLink::getExternalDestination() const
{
    return getExternalDestination(areaOf(this)->getTrait(FPName(KN_external_destination)).getUriValue());
}

// Relative references come back unchanged, file URIs become local paths, and other absolute URIs
// are returned as KvUri writes them.
UnicodeString DRLink::getExternalDestination(const UnicodeString& text)
{
    const KvUri uri(text, KvUri::kUriString);
    if (!uri.isAbsolute())
        return text;
    if (uri.isFile())
        return uri.getLocalPath();
    return uri.toString();
}

KvName DRLink::getActionType() const
{
    return traitOrInitial(areaOf(this), FPName(KN_action_type)).getNameValue();
}

KvName DRLink::getNewWindow() const
{
    return newWindowOf(areaOf(this));
}

} // namespace DroEngine
