/*
 * Supplies the engine version as a constant string that callers must not free.
 */
#include "EngineVersion.h"

namespace DroEngine {

const char* engineVersion()
{
    return "0.1.0";
}

} // namespace DroEngine
