#include "block/SpaceResolution.h"

#include "block/AreaCursor.h"

namespace DroEngine {

// Until space resolution is built every space stands as specified.
void resolveSpaces(AreaCursor&, SpaceRun) {}

} // namespace DroEngine
