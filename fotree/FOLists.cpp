/*
 * Opens and closes the areas of a list as the tree is walked, and decides which children a list
 * element takes and in what order. The start hooks all go through beginListArea and the end hooks
 * close the area of the same FO, so the areas nest as the elements do. The block and the item ask
 * for a page split on overflow; the label and the body do not.
 */
#include "fotree/FOLists.h"

#include "formatter/FContext.h"
#include "fotree/ContextAccess.h"

namespace DroEngine {

namespace {

void beginListArea(FObject* fo, KvNameEnum kind, bool splitOverflow)
{
    contextBeginArea(fo, KvName(kind));
    FContext* ctx = fo->getFContext();
    // The split is tried with the new area already open, and is left out when the FO has no
    // context.
    if (splitOverflow && ctx)
        ctx->splitPageIfOverflow(/*force=*/false, nullptr);
}

} // namespace

void FOListBlock::startFormatting()
{
    beginListArea(this, KN_ListBlockArea, /*splitOverflow=*/true);
}

void FOListBlock::endFormatting()
{
    contextEndAreaOf(this);
}

void FOListItem::startFormatting()
{
    beginListArea(this, KN_ListItemArea, /*splitOverflow=*/true);
}

void FOListItem::endFormatting()
{
    contextEndAreaOf(this);
}

void FOListItemLabel::startFormatting()
{
    beginListArea(this, KN_ListItemLabelArea, /*splitOverflow=*/false);
}

void FOListItemLabel::endFormatting()
{
    contextEndAreaOf(this);
}

void FOListItemBody::startFormatting()
{
    beginListArea(this, KN_ListItemBodyArea, /*splitOverflow=*/false);
}

void FOListItemBody::endFormatting()
{
    contextEndAreaOf(this);
}

bool FOListBlock::isValidChild(KvNode* child, KvNode* previous)
{
    // Items may follow markers or other items, markers only other markers: marker, item, item
    // passes, while item, marker is refused.
    if (hasFOName(child, KvName(KN_list_item)))
        return isNoneOrMarker(previous) || hasFOName(previous, KvName(KN_list_item));
    return isMarkerNode(child) && isNoneOrMarker(previous);
}

bool FOListItem::isValidChild(KvNode* child, KvNode* previous)
{
    if (hasFOName(child, KvName(KN_list_item_label)) || isMarkerNode(child))
        return isNoneOrMarker(previous);
    // The body needs the label as its previous node, so a second label, or anything after the
    // body, is refused.
    if (hasFOName(child, KvName(KN_list_item_body)))
        return hasFOName(previous, KvName(KN_list_item_label));
    return false;
}

bool FOListItemLabel::isValidChild(KvNode* child, KvNode* previous)
{
    return isBlockContentAfterMarkers(child, previous);
}

bool FOListItemBody::isValidChild(KvNode* child, KvNode* previous)
{
    return isBlockContentAfterMarkers(child, previous);
}

FO_PROPERTY_GROUPS(FOListBlock, A, Au, BPB, MB, RP)
FO_PROPERTIES(FOListBlock, KN_break_after, KN_break_before, KN_id, KN_intrusion_displace, KN_keep_together,
              KN_keep_with_next, KN_keep_with_previous, KN_provisional_distance_between_starts,
              KN_provisional_label_separation, KN_clear, KN_span)
FO_PROPERTY_GROUPS(FOListItem, A, Au, BPB, MB, RP)
FO_PROPERTIES(FOListItem, KN_break_after, KN_break_before, KN_id, KN_intrusion_displace, KN_keep_together,
              KN_keep_with_next, KN_keep_with_previous, KN_relative_align, KN_clear)
FO_PROPERTY_GROUPS(FOListItemLabel, A)
FO_PROPERTIES(FOListItemLabel, KN_id, KN_keep_together)
FO_PROPERTY_GROUPS(FOListItemBody, A)
FO_PROPERTIES(FOListItemBody, KN_id, KN_keep_together)

} // namespace DroEngine
