// The background trait part: colour, image, repeat, attachment, position and the origin and
// clip rectangles of an area's one background layer.
#include "DRBackground.h"

#include "inline/GraphicImageLoading.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "graphic/DRGraphicImage.h"

namespace DroEngine {

namespace {

// Valid only because the part is a base of Area and lives inside one; the cast itself checks
// nothing.
const Area* areaOf(const DRBackground* part) { return static_cast<const Area*>(part); }

KvRectT<KvLength> shifted(const KvRectT<KvLength>& r, KvLength dx, KvLength dy)
{
    return {KvLength(r.left + dx), KvLength(r.top + dy), KvLength(r.right + dx), KvLength(r.bottom + dy)};
}

bool contains(const KvRectT<KvLength>& outer, const KvRectT<KvLength>& inner)
{
    // Each edge may stick out by the tolerance, so rounding in the layout does not make a cell
    // fall outside the column or row group it fills. Equal rectangles contain each other.
    const float t = KvLength::kTolerance;
    return outer.left <= inner.left + t && outer.top <= inner.top + t && outer.right + t >= inner.right
           && outer.bottom + t >= inner.bottom;
}

// The intrinsic size of the background image on one axis, for the area's font: its size, its
// x-height (half the size when the font reports none) and the reference dimension.
KvLength intrinsicImageSize(const Area* area, const DroGraphic::DRGraphicImage* image, bool width)
{
    if (!image)
        return KvLength(0.0f);
    const KvLength fontSize = area->getFontSize();
    const DroFont::DRFont* font = area->getFont(false);
    const float xHeight = font ? font->getXHeight(1.0f) : 0.0f;
    // The x-height is asked for at size 1 and so scales with the font size. At a font size of 10
    // without a reported x-height, exSize is 5.
    const KvLength exSize(fontSize * (xHeight > 0.0f ? xHeight : 0.5f));
    if (width)
        return image->getIntrinsicWidth(0, fontSize, exSize, area->getReferenceWidth(false, false));
    return image->getIntrinsicHeight(0, fontSize, exSize, area->getReferenceHeight(false, false));
}

} // namespace

KvColor DRBackground::getColor() const
{
    const KvValue v = areaOf(this)->getTrait(FPName(KN_background_color));
    // A value that is no colour, such as an unset one, paints nothing.
    return v.isColor() ? v.getColorValue() : KvColor::getTransparent();
}

DroGraphic::DRGraphicImage* DRBackground::getGraphicImage(int32_t) const
{
    // The layer index is ignored here and in the methods below, as there is one layer. The result
    // is null until an image has been set.
    return kvCast<DroGraphic::DRGraphicImage>(m_graphicImage.get());
}

void DRBackground::setGraphicImage(DroGraphic::DRGraphicImage* image)
{
    m_graphicImage = image;
}

void DRBackground::initGraphicImage()
{
    // The background's own sizes are written as its content-width and content-height traits.
    DRGraphicSizes sizes;
    // The loader needs a changeable area because it writes traits to it, while areaOf gives a
    // const one. Call this before asking for the image sizes, which read those traits or the
    // image.
    Area* area = const_cast<Area*>(areaOf(this));
    KvPtr<DroGraphic::DRGraphicImage> image = loadGraphicImage(sizes, area, FPName(KN_background_image));
    setGraphicImage(image.get());
}

bool Area::isBackgroundRepeatPaginate(int32_t) const
{
    return getTrait(FPName(KN_background_repeat)).isName(KvName(KN_paginate));
}

KvName DRBackground::getRepeat(int32_t) const
{
    const KvValue v = areaOf(this)->getTrait(FPName(KN_background_repeat));
    // Anything but a single name counts as repeat.
    return v.isName() ? v.getNameValue() : KvName(KN_repeat);
}

// A list value names its attachment after the first item: "x fixed, ..." gives fixed.
KvName DRBackground::getAttachment(int32_t) const
{
    const KvValue v = areaOf(this)->getTrait(FPName(KN_background_attachment));
    if (v.isName())
        return v.getNameValue();
    const UnicodeString text = v.getStringValue();
    const int32_t space = text.indexOf(u' ');
    // In "x fixed, y scroll" the blank is at 1 and the comma at 7, so the part from 2 to 7 is
    // taken. Without a comma the part runs to the end; without a blank the result is scroll.
    if (space >= 0) {
        int32_t end = text.indexOf(u',', space + 1);
        if (end < 0)
            end = text.length();
        UnicodeString part = text.tempSubStringBetween(space + 1, end);
        part.trim();
        // Only known keywords are names; other text is no attachment.
        if (const KvName name = KvName::find(part); !name.isNull())
            return name;
    }
    return KvName(KN_scroll);
}

KvName DRBackground::getClip(int32_t) const
{
    return KvName(KN_padding_box);
}

KvName DRBackground::getOrigin(int32_t) const
{
    return KvName(KN_padding_box);
}

KvRectT<KvLength> DRBackground::getClipRect(int32_t) const
{
    // Has to agree with the padding_box that getClip reports.
    return areaOf(this)->getPaddingRect();
}

// A cell or row may paint the background of a table part larger than itself. The image must then
// start at that part's corner, or the pattern would begin anew in each cell. Wherever no such part
// is found, the area's own padding rectangle is the origin.
KvRectT<KvLength> DRBackground::getOriginRect(int32_t) const
{
    const Area* area = areaOf(this);
    const KvNameEnum kind = area->getAreaName();
    if (kind != KN_TableCellArea && kind != KN_TableRowArea)
        return area->getPaddingRect();
    const Area* row = kind == KN_TableRowArea ? area : area->getParentArea();
    if (!row || row->getAreaName() != KN_TableRowArea)
        return area->getPaddingRect();
    // Cells lie in their row; rows, row groups and columns in the table.
    KvLength dx(0.0f), dy(0.0f);
    // Adding the row's position brings a cell's rectangle into the table's coordinates, where it
    // can be compared with row groups and columns. A row is there already, so its offset stays 0.
    if (kind == KN_TableCellArea) {
        dx = row->getPosition(DRSide::LEFT);
        dy = row->getPosition(DRSide::TOP);
    }
    const KvRectT<KvLength> content = shifted(area->getContentRect(), dx, dy);

    KvNameEnum wanted{};
    // The setup name tells whose background this area paints and thereby which kind of area to
    // look for.
    switch (static_cast<KvNameEnum>(area->getBackgroundSetupName())) {
    case KN_table_body:
    case KN_table_header:
    case KN_table_footer: wanted = KN_TableRowGroupArea; break;
    case KN_table_column: wanted = KN_TableColumnArea; break;
    case KN_table_row: wanted = KN_TableRowArea; break;
    default: return area->getPaddingRect();
    }
    const Area* painter = nullptr;
    if (wanted == KN_TableRowArea) {
        painter = row;
    } else {
        // Searches backwards from the row through its earlier siblings, so row groups and columns
        // must precede their rows in the table. Both the kind and the position must match, and the
        // nearest match wins.
        for (const Area* a = row; a && !painter; a = a->getPreviousSiblingArea())
            if (a->getAreaName() == wanted && contains(a->getBorderRect(), content))
                painter = a;
    }
    if (!painter)
        return area->getPaddingRect();
    // Back into the area's own coordinates. With the row at top 40 and the group's padding edge at
    // top 10, a cell gets an origin top of -30, above its own edge.
    return shifted(painter->getPaddingRect(), KvLength(-dx), KvLength(-dy));
}

KvLength DRBackground::getImageWidth(int32_t, KvLength) const
{
    const Area* area = areaOf(this);
    const KvValue v = area->getTrait(FPName(KN_background_content_width));
    // A size stored on the area wins over the image's intrinsic one, so a loaded image does not
    // have to be measured again. The height works the same way.
    if (v.isLength())
        return v.getLengthValue();
    return intrinsicImageSize(area, getGraphicImage(), true);
}

KvLength DRBackground::getImageHeight(int32_t, KvLength) const
{
    const Area* area = areaOf(this);
    const KvValue v = area->getTrait(FPName(KN_background_content_height));
    if (v.isLength())
        return v.getLengthValue();
    return intrinsicImageSize(area, getGraphicImage(), false);
}

KvLength DRBackground::getPositionHorizontal(int32_t) const
{
    return getPosition(true);
}

KvLength DRBackground::getPositionVertical(int32_t) const
{
    return getPosition(false);
}

KvLength DRBackground::getPosition(bool horizontal) const
{
    const Area* area = areaOf(this);
    const KvValue v =
        area->getTrait(FPName(horizontal ? KN_background_position_horizontal : KN_background_position_vertical));
    if (v.isLength())
        return v.getLengthValue();
    // Zero percent and values that are neither percentage nor array end at 0 here, without
    // measuring the image.
    const bool percentage = v.isPercentage() && v.getRealValue() != 0.0;
    if (!percentage && !v.isArray())
        return KvLength(0.0f);
    const KvRectT<KvLength> box = area->getPaddingRect();
    bool useWidth = horizontal;
    // Content turned a quarter inside a viewport: the axes of the box are swapped.
    if (area->isViewportArea()) {
        const Area* first = area->getFirstChildArea();
        if (first && (first->getReferenceOrientation() == 90 || first->getReferenceOrientation() == 270))
            useWidth = !useWidth;
    }
    const float extent = useWidth ? box.getWidth() : box.getHeight();
    // The image side is not swapped along with the box side: it follows the direction that was
    // asked for.
    const float image = horizontal ? getImageWidth() : getImageHeight();
    // The percentage applies to the space left over, not to the box: a box of 200 and an image of
    // 80 leave 120, so 50% gives 60. An image larger than its box makes the base negative and
    // shifts it the other way.
    const KvLength result = v.sumItem(KvLength(extent - image)).getLengthValue();
    return result.isNaN() ? KvLength(0.0f) : result;
}

} // namespace DroEngine
