// What the area code reads of the FOs that generated its areas, and what it hands to the
// formatter, in one place.
#pragma once

#include "common/KvName.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

namespace DroFont {
class DRFont;
}

namespace DroEngine {

class Area;
class FContext;
class FObject;
class Formatter;

// The FO's value of a property for the area (percentages resolve against it), read under the
// FO's trait-read lock; the null value when the FO has none.
KvValue readFOProperty(const FObject* fo, FPName name, const Area* context);

// The area's trait, else the property's initial value: what an FO that never specified the
// property computes, and what an area without FO stands for.
KvValue traitOrInitial(const Area* area, FPName name);

// The area's trait, else the generating FO's value for the area where the property is inherited
// or applies to it: an inherited or initial value is stored on no FO, so the trait alone reads it as null.
KvValue traitOrInherited(const Area* area, FPName name);

// The FO paints a background.
bool foHasBackground(const FObject* fo);

// Enters the area under the id in the formatter's id-to-area map.
void registerAreaId(Formatter* formatter, KvName id, Area* area);

// Drops the formatter's current page.
void resetFormatterPage(Formatter* formatter);

// The property as written on the FO (not evaluated); null without FO.
KvValue foAttributeValue(const FObject* fo, FPName name);
bool foHasPropertyAttribute(const FObject* fo, FPName name);
bool foHasFlag(const FObject* fo, uint32_t mask);
// The FO's two-bit writing-mode code.
uint32_t foWritingModeCode(const FObject* fo);
bool foIsApplicable(const FObject* fo, FPName name);
// The fo:page-sequence at or above the FO.
FObject* foPageSequence(const FObject* fo);
// A page sequence that gives the property itself instead of taking it from the region.
bool foSequenceHasOwnProperty(const FObject* pageSequence, KvName name);
// The FO's specified properties, copied under the FO's lock.
KvPtr<KvNamedValueMap> foSpecifiedProperties(const FObject* fo);
DroFont::DRFont* foFont(FObject* fo);
KvName foTextAlign(FObject* fo);
bool foIsBaseUriSuppressed(const FObject* fo);

// Formatting-context services the area code needs that the formatter does not offer yet:
// each is the one place that calls it.
// The change bars open in the context for the FO it is formatting; null when none.
KvValue contextOpenChangeBars(FContext* context, const FObject* areaFO);
// Hands a page or flow area to the context's open index ranges.
void attachIndexRangeArea(FContext* context, Area* area);
// Points the entries of id in both id maps (first and last area) at to where they name from.
void moveIdMapEntry(FContext* context, KvName id, Area* from, Area* to);
// Points the last-area entry of id at to when it names from: the first area stays named.
void moveLastIdMapEntry(FContext* context, KvName id, Area* from, Area* to);
// The area the id-to-area map names for the id; null when none.
Area* lookupIdMapArea(FContext* context, KvName id);
// Some pending area of the context lies in the area.
bool contextHasPendingContent(FContext* context, const Area* area);
// Updates the page spans of the markers of the area's generating FO.
void updateMarkerSpans(Area* area);

} // namespace DroEngine
