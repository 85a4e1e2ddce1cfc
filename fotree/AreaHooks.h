// What the hooks that open areas of their own share: closing them, and what block and inline
// containers do alike when their content overflows the viewport.
#pragma once

namespace DroEngine {

class Area;
class FContext;
class FObject;
struct ContainerFitState;

// Closes the open areas fo generated, innermost first, until the current area is another
// FO's; answers the first flow reference area closed, or null.
Area* closeOwnAreas(FContext* ctx, const FObject* fo);
// 14850 for the container fo, with the page of its flow area.
void reportAreaOverflow(FObject* fo, Area* flow);
// Takes the condensed viewport out of the tree (with every reference the context holds into
// it) and formats the container again from its start. With a state, the dimensions the
// viewport was given are kept for the next attempt.
void restartCondensed(FContext* ctx, FObject* fo, Area* viewport, ContainerFitState* state);

} // namespace DroEngine
