// Resolution of the run of adjacent spaces around one boundary. It is provisional: it runs
// again each time content is appended there.
#pragma once

#include <cstdint>

namespace DroEngine {

class Area;
class AreaCursor;

// Leading: the run around an edge just stacked; trailing: the run that ends a container.
enum class SpaceRun : uint8_t { Leading, Trailing };

// Resolves the spaces of the run at the cursor's place; nothing for an empty cursor.
void resolveSpaces(AreaCursor& cursor, SpaceRun run);

// An area without children that marks a place only (an anchor, an fo:wrapper or
// fo:index-range-begin area, an empty inline): it does not separate the spaces around it.
bool isEmptyInlineOrAnchorArea(const Area* area);

} // namespace DroEngine
