#include "areatree/NormalAreas.h"

namespace DroEngine {

void computeTextAreaSpacing(TextArea*, TextArea*, int32_t)
{
    // The spaces between neighbouring texts (punctuation, script changes) come with
    // adjacent-text spacing; until then text areas keep the spaces they were made with.
}

} // namespace DroEngine
