// The annotation trait part of an area; its getters read the annotation traits of the area it is part of.
#pragma once

#include <cstdint>

namespace DroEngine {

class DRAnnotation {
protected:
    DRAnnotation() = default;
    ~DRAnnotation() = default;

    // Copies every annotation trait onto the area, so that a finished area answers them
    // without its FO and a saved tree carries them.
    void finishAttributes();

    uint8_t m_annotationState = 0;
};

} // namespace DroEngine
