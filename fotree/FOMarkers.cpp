#include "fotree/FOMarkers.h"

namespace DroEngine {

FO_PROPERTIES(FOMarker, KN_marker_class_name)
FO_PROPERTIES(FORetrieveMarker, KN_retrieve_class_name, KN_retrieve_position, KN_retrieve_boundary)
FO_PROPERTIES(FORetrieveTableMarker, KN_retrieve_class_name, KN_retrieve_position_within_table,
              KN_retrieve_boundary_within_table)

} // namespace DroEngine
