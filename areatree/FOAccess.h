// What the area code reads of the FOs that generated its areas, and what it hands to the
// formatter, in one place.
#pragma once

#include "common/KvName.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

namespace DroEngine {

class Area;
class FObject;
class Formatter;

// The FO's value of a property for the area (percentages resolve against it), read under the
// FO's trait-read lock; the null value when the FO has none.
KvValue readFOProperty(const FObject* fo, FPName name, const Area* context);

// The FO paints a background.
bool foHasBackground(const FObject* fo);

// Enters the area under the id in the formatter's id-to-area map.
void registerAreaId(Formatter* formatter, KvName id, Area* area);

// Drops the formatter's current page.
void resetFormatterPage(Formatter* formatter);

} // namespace DroEngine
