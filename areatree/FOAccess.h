// What the area code reads of the FOs that generated its areas, in one place: areas hold their
// FO as a node, and these functions turn it back into the FO and read its properties under
// the FO's own locks.
#pragma once

#include "common/KvName.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

class KvNode;

namespace DroEngine {

class Area;
class FObject;
class Formatter;

// The FO of a node; null for null and for nodes that are no FO.
FObject* toFObject(const KvNode* node) noexcept;
// The node of an FO; null for null.
const KvNode* toNode(const FObject* fo) noexcept;

// The FO's value of a property for the area (percentages resolve against it), read under the
// FO's trait-read lock; the null value when the FO has none.
KvValue readFOProperty(const KvNode* fo, FPName name, const Area* context);

// The FO paints a background.
bool foHasBackground(const KvNode* fo);

// Enters the area under the id in the formatter's id-to-area map.
void registerAreaId(Formatter* formatter, KvName id, Area* area);

// Drops the formatter's current page.
void resetFormatterPage(Formatter* formatter);

} // namespace DroEngine
