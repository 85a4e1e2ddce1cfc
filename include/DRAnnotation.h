// The annotation trait part of an area; its getters read the annotation traits of the area it is part of.
#pragma once

#include <cstdint>

#include "common/KvColor.h"
#include "common/KvLength.h"
#include "common/KvName.h"
#include "common/KvObject.h"

namespace DroEngine {

class DRAnnotation {
public:
    UnicodeString getAnnotationType() const;
    UnicodeString getAnnotationTitle() const;
    UnicodeString getAnnotationContents() const;
    UnicodeString getAnnotationFlags() const;
    UnicodeString getAnnotationIconName() const;
    UnicodeString getAnnotationFontFamily() const;
    UnicodeString getAnnotationFileAttachment() const;
    KvColor getAnnotationColor() const;
    KvColor getAnnotationTextColor() const;
    KvName getAnnotationFontStyle() const;
    KvName getAnnotationTextAlign() const;
    KvLength getAnnotationFontSize() const;
    KvLength getAnnotationPositionHorizontal() const;
    KvLength getAnnotationPositionVertical() const;
    int32_t getAnnotationFontWeight() const;
    bool getAnnotationOpen() const;
    // With usable, NaN for auto and for any size not above the layout tolerance.
    KvLength getAnnotationWidth(bool usable) const;
    KvLength getAnnotationHeight(bool usable) const;

protected:
    DRAnnotation() = default;
    ~DRAnnotation() = default;

    // Copies every annotation trait onto the area, so that a finished area answers them
    // without its FO and a saved tree carries them.
    void finishAttributes();

    uint8_t m_annotationState = 0;
};

} // namespace DroEngine
