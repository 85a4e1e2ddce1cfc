// The bookmark trait part: the extension outline properties of an area with its own bookmark.
#include "DROutlineItem.h"

#include "Area.h"
#include "areatree/FOAccess.h"
#include "DRLink.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

namespace {

// Reads bookmark properties from the area that a DROutlineItem is a part of. Nearly all go through
// traitOrInitial, so an absent trait yields the property's initial value; the new-window choice is
// taken from the area's link part instead.
const Area* areaOf(const DROutlineItem* part) { return static_cast<const Area*>(part); }

KvValue trait(const DROutlineItem* part, KvNameEnum name) { return traitOrInitial(areaOf(part), FPName(name)); }

} // namespace

UnicodeString DROutlineItem::getTitle() const
{
    return trait(this, KN_outline_title).getStringValue();
}

UnicodeString DROutlineItem::getGroup() const
{
    return trait(this, KN_outline_group).getStringValue();
}

int32_t DROutlineItem::getLevel() const
{
    return trait(this, KN_outline_level).getIntegerValue();
}

// Anything except an explicit false counts as expanded.
bool DROutlineItem::getExpand() const
{
    return !trait(this, KN_outline_expand).isFalse();
}

KvColor DROutlineItem::getColor() const
{
    return trait(this, KN_outline_color).getColorValue();
}

KvName DROutlineItem::getFontStyle() const
{
    return trait(this, KN_outline_font_style).getNameValue();
}

KvName DROutlineItem::getFontWeight() const
{
    return trait(this, KN_outline_font_weight).getNameValue();
}

KvName DROutlineItem::getInternalDestination() const
{
    return trait(this, KN_outline_internal_destination).getNameValue();
}

// Uses the link part's conversion, so a bookmark and a link to the same target give the same text.
UnicodeString DROutlineItem::getExternalDestination() const
{
    return DRLink::getExternalDestination(trait(this, KN_outline_external_destination).getUriValue());
}

// Reads the same action-type trait as the link part; there is no separate one for bookmarks here.
KvName DROutlineItem::getActionType() const
{
    return trait(this, KN_action_type).getNameValue();
}

KvName DROutlineItem::getNewWindow() const
{
    // An area is its own link part too.
    return static_cast<const DRLink*>(areaOf(this))->getNewWindow();
}

} // namespace DroEngine
