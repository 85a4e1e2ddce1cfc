// The annotation trait part: the extension annotation properties, read from the area and
// copied onto it when it is finished.
#include "DRAnnotation.h"

#include "Area.h"
#include "areatree/FOAccess.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

namespace {

// The part is a base of Area, so the cast leads from the part to the whole object. It is unchecked
// and holds only for a part that lives inside an Area.
const Area* areaOf(const DRAnnotation* part) { return static_cast<const Area*>(part); }

// The getters below all read through this function, so they treat a property that is not set on
// the area alike. Nothing is cached: each call looks the trait up again.
KvValue trait(const DRAnnotation* part, KvNameEnum name) { return traitOrInitial(areaOf(part), FPName(name)); }

KvLength usableSize(const KvValue& value, bool usable)
{
    const KvLength l = value.getLengthValue();
    // With usable set, a size that cannot be drawn becomes auto: NaN, zero, negative lengths and
    // those within the tolerance. Without it the caller gets the length as it stands, NaN
    // included.
    if (usable && (l.isNaN() || !(l > KvLength::kTolerance)))
        return KvLength::autoLength();
    return l;
}

} // namespace

UnicodeString DRAnnotation::getAnnotationType() const { return trait(this, KN_annotation_type).getStringValue(); }
UnicodeString DRAnnotation::getAnnotationTitle() const { return trait(this, KN_annotation_title).getStringValue(); }
UnicodeString DRAnnotation::getAnnotationContents() const { return trait(this, KN_annotation_contents).getStringValue(); }
UnicodeString DRAnnotation::getAnnotationFlags() const { return trait(this, KN_annotation_flags).getStringValue(); }
UnicodeString DRAnnotation::getAnnotationIconName() const { return trait(this, KN_annotation_icon_name).getStringValue(); }
UnicodeString DRAnnotation::getAnnotationFontFamily() const
{
    return trait(this, KN_annotation_font_family).getStringValue();
}
UnicodeString DRAnnotation::getAnnotationFileAttachment() const
{
    // Read as a URI, unlike the other text properties, which use the plain string value.
    return trait(this, KN_annotation_file_attachment).getUriValue();
}
KvColor DRAnnotation::getAnnotationColor() const { return trait(this, KN_annotation_color).getColorValue(); }
KvColor DRAnnotation::getAnnotationTextColor() const { return trait(this, KN_annotation_text_color).getColorValue(); }
KvName DRAnnotation::getAnnotationFontStyle() const { return trait(this, KN_annotation_font_style).getNameValue(); }
KvName DRAnnotation::getAnnotationTextAlign() const { return trait(this, KN_annotation_text_align).getNameValue(); }
KvLength DRAnnotation::getAnnotationFontSize() const { return trait(this, KN_annotation_font_size).getLengthValue(); }
KvLength DRAnnotation::getAnnotationPositionHorizontal() const
{
    return trait(this, KN_annotation_position_horizontal).getLengthValue();
}
KvLength DRAnnotation::getAnnotationPositionVertical() const
{
    return trait(this, KN_annotation_position_vertical).getLengthValue();
}
int32_t DRAnnotation::getAnnotationFontWeight() const { return trait(this, KN_annotation_font_weight).getIntegerValue(); }
bool DRAnnotation::getAnnotationOpen() const { return trait(this, KN_annotation_open).isTrue(); }

// Pass true to lay the annotation out and false to see what was specified: a width of 0 gives auto
// in the first case and 0 in the second. The height follows the same rule.
KvLength DRAnnotation::getAnnotationWidth(bool usable) const
{
    return usableSize(trait(this, KN_annotation_width), usable);
}

KvLength DRAnnotation::getAnnotationHeight(bool usable) const
{
    return usableSize(trait(this, KN_annotation_height), usable);
}

void DRAnnotation::finishAttributes()
{
    // The list must be kept in step with the getters above: a property missing here can still be
    // read but is not copied onto the area when it is finished.
    static constexpr KvNameEnum kTraits[] = {
        KN_annotation_type, KN_annotation_title, KN_annotation_contents, KN_annotation_color,
        KN_annotation_flags, KN_annotation_open, KN_annotation_icon_name,
        KN_annotation_position_horizontal, KN_annotation_position_vertical, KN_annotation_width,
        KN_annotation_height, KN_annotation_font_family, KN_annotation_font_size,
        KN_annotation_font_weight, KN_annotation_font_style, KN_annotation_text_color,
        KN_annotation_text_align, KN_annotation_file_attachment,
    };
    Area* area = static_cast<Area*>(this);
    for (const KvNameEnum name : kTraits) {
        const FPName traitName(name);
        // Looks like a write of the same value, but getTrait may find it elsewhere than on the
        // area, and setTrait then stores it there. Null values are skipped, so no empty traits are
        // added.
        const KvValue value = area->getTrait(traitName);
        if (!value.isNull())
            area->setTrait(traitName, value);
    }
}

} // namespace DroEngine
