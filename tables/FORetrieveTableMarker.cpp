// What a table needs to know of the table markers retrieved in it.
#include "fotree/FOMarkers.h"
#include "fotree/FOTables.h"

namespace DroEngine {

void FORetrieveTableMarker::startFormatting()
{
    if (FOTable* table = getAncestorTable(this))
        table->setRetrievedTableMarkers();
}

} // namespace DroEngine
