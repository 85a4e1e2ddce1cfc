// The background, bookmark and annotation trait parts: each reaches the area it is part of.
#include "Area.h"

#include "areatree/AreaImages.h"
#include "common/KvNameEnum.h"
#include "graphic/DRGraphicImage.h"

namespace DroEngine {

namespace {

// Links the background and annotation parts to the area they belong to by casting the part to
// Area. The background keeps one loaded image, while the annotation part settles its traits on the
// area.
const Area* areaOf(const DRBackground* part) { return static_cast<const Area*>(part); }
const Area* areaOf(const DROutlineItem* part) { return static_cast<const Area*>(part); }
Area* areaOf(DRAnnotation* part) { return static_cast<Area*>(part); }

} // namespace

// The index is ignored, as the part holds a single image.
DroGraphic::DRGraphicImage* DRBackground::getGraphicImage(int32_t) const
{
    return kvCast<DroGraphic::DRGraphicImage>(m_graphicImage.get());
}

void DRBackground::setGraphicImage(DroGraphic::DRGraphicImage* image)
{
    m_graphicImage = image;
}

// When no image can be loaded, the one set earlier, if any, stays in place.
void DRBackground::initGraphicImage()
{
    const Area* area = areaOf(this);
    KvPtr<DroGraphic::DRGraphicImage> image = loadAreaImage(area, area->getTrait(FPName(KN_background_image)));
    if (image)
        setGraphicImage(image.get());
}

// The index is ignored here too: one repeat value answers for the area.
bool Area::isBackgroundRepeatPaginate(int32_t) const
{
    return getTrait(FPName(KN_background_repeat)).isName(KvName(KN_paginate));
}

UnicodeString DROutlineItem::getTitle() const
{
    return areaOf(this)->getTrait(FPName(KN_outline_title)).getStringValue();
}

int32_t DROutlineItem::getLevel() const
{
    return areaOf(this)->getTrait(FPName(KN_outline_level)).getIntegerValue();
}

// Reads each listed trait and writes the value found back to the area through setTrait. Null
// values are skipped, so an absent trait is not stored as an empty one.
void DRAnnotation::finishAttributes()
{
    static constexpr KvNameEnum kTraits[] = {
        KN_annotation_type, KN_annotation_title, KN_annotation_contents, KN_annotation_color,
        KN_annotation_flags, KN_annotation_open, KN_annotation_icon_name,
        KN_annotation_position_horizontal, KN_annotation_position_vertical, KN_annotation_width,
        KN_annotation_height, KN_annotation_font_family, KN_annotation_font_size,
        KN_annotation_font_weight, KN_annotation_font_style, KN_annotation_text_color,
        KN_annotation_text_align, KN_annotation_file_attachment,
    };
    Area* area = areaOf(this);
    for (const KvNameEnum name : kTraits) {
        const FPName trait(name);
        const KvValue value = area->getTrait(trait);
        if (!value.isNull())
            area->setTrait(trait, value);
    }
}

} // namespace DroEngine
