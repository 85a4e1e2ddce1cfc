// The document's line-numbering parameters, kept by the area root and read again at the start
// of every page sequence.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

class FObject;

struct LineNumberParams {
    int32_t counter = 1;      // the number the next counted line receives
    int32_t initialValue = 1; // what a reset returns the counter to
    int32_t start = 1;        // the first number shown
    int32_t interval = 1;     // every interval-th number from start is shown; at least 1
    KvName resetMode{KN_none};
    UnicodeString formatText;
    UnicodeString prefixText;

    // Takes the page sequence's line-numbering properties; values it does not give carry over
    // from the previous sequence.
    void read(FObject* pageSequence);
};

} // namespace DroEngine
