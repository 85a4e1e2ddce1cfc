/*
 * Keeps a form field's button icons in slots found by trait name, fills them from the area's
 * traits on reload and passes them on to clones.
 */
#include "Area.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "graphic/DRGraphicImage.h"
#include "inline/GraphicImageLoading.h"

namespace DroEngine {

namespace {

// The position in this table is the slot in m_images, so the down icon is slot 1; a new entry
// needs the array and both loops bound by 3 widened too.
constexpr KvNameEnum kIconNames[] = {KN_field_button_icon, KN_field_button_icon_down,
                                     KN_field_button_icon_rollover};

int32_t iconIndex(FPName name)
{
    for (int32_t i = 0; i < 3; ++i) {
        if (name == FPName(kIconNames[i]))
            return i;
    }
    return -1;
}

} // namespace

DroGraphic::DRGraphicImage* FormFieldArea::getGraphicImage(FPName name) const
{
    const int32_t i = iconIndex(name);
    return i < 0 ? nullptr : kvCast<DroGraphic::DRGraphicImage>(m_images[i].get());
}

void FormFieldArea::setGraphicImage(FPName name, DroGraphic::DRGraphicImage* image)
{
    // Any other name gives -1 and changes nothing.
    if (const int32_t i = iconIndex(name); i >= 0)
        m_images[i] = image;
}

void FormFieldArea::reloadGraphicImages()
{
    for (const KvNameEnum name : kIconNames) {
        // The sizes are the area's own: a saved tree keeps them.
        DRGraphicSizes sizes;
        KvPtr<DroGraphic::DRGraphicImage> image = loadGraphicImage(sizes, this, FPName(name));
        // Stored even when null, so a reload that yields no image empties the slot.
        setGraphicImage(FPName(name), image.get());
    }
}

KvPtr<Area> FormFieldArea::clone(bool deep) const
{
    KvPtr<Area> copy = InlineArea::clone(deep);
    if (FormFieldArea* field = kvCast<FormFieldArea>(copy.get())) {
        // The base clone cannot reach these slots; deep or not, both areas then share the same
        // image objects.
        for (int32_t i = 0; i < 3; ++i)
            field->m_images[i] = m_images[i];
    }
    return copy;
}

} // namespace DroEngine
