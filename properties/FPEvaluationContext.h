// What the property-expression evaluator asks of the formatting object it evaluates for: its
// settings, its parent, its property values and the XSL property-value functions that look at
// other FOs. FObject implements it; tests and tools may give a context of their own.
#pragma once

#include "common/KvLength.h"
#include "common/KvValue.h"
#include "formatter/DREngineErrorCode.h"
#include "properties/FPName.h"

namespace DroEngine {

class Area;
class DRSettings;
class FObject;

class FPEvaluationContext {
public:
    virtual ~FPEvaluationContext() = default;

    // Reports an engine error at the FO (its source position and class).
    virtual void reportError(DREngineErrorCode code, const UnicodeString& a, const UnicodeString& b,
                             const UnicodeString& c) = 0;
    // The settings of the job; null outside a formatter (the evaluator then uses defaults).
    virtual DRSettings* getSettings() const = 0;
    // The parent node when it is an FO, else null.
    virtual FObject* getParentFO() const = 0;

    // Property reads (area and fontSizeContext may be null).
    virtual KvValue getPropertyValue(FPName name, Area* area, FObject* fontSizeContext) = 0;
    virtual KvValue getComputedValue(FPName name, Area* area, FObject* fontSizeContext) = 0;
    // The length a percentage of the property is taken of, or null.
    virtual KvValue getPercentageBase(FPName name, Area* area) = 0;
    // The current font size of the FO.
    virtual KvLength getFontSize() = 0;

    // The keyword inherit and the XSL property-value functions.
    virtual KvValue inheritValue(FPName name, FObject* fontSizeContext) = 0;
    virtual KvValue fromParent(FPName name) = 0;
    virtual KvValue fromNearestSpecifiedValue(FPName name) = 0;
    virtual KvValue fromPageMasterRegion(FPName name) = 0;
    virtual KvValue fromTableColumn(FPName name) = 0;
    virtual KvValue mergePropertyValues(FPName name) = 0;
    virtual KvValue bodyStart() = 0;
    virtual KvValue labelEnd() = 0;
    virtual KvValue proportionalColumnWidth(const KvValue& value) = 0;
};

} // namespace DroEngine
