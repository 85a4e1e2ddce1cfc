/*
 * Maps each unit to the canonical unit of its class, to its size in that unit and to its written
 * suffix. A value is converted by multiplying it by kvUnitFactor() and giving it the unit from
 * kvCanonicalUnit().
 */
#include "common/KvUnitType.h"

KvUnitType kvCanonicalUnit(KvUnitType u) noexcept
{
    if (kvIsAbsoluteLengthUnit(u))
        return KU_PT;
    if (kvIsAngleUnit(u))
        return KU_DEG;
    if (kvIsTimeUnit(u))
        return KU_S;
    if (kvIsFrequencyUnit(u))
        return KU_HZ;
    // Percent, em, ex and px come back unchanged, since they have no fixed size in points.
    return u;
}

double kvUnitFactor(KvUnitType u) noexcept
{
    switch (u) {
    case KU_PT: return 1.0;
    // An inch is 25.4 mm or 72 pt, so 10 mm is about 28.35 pt.
    case KU_MM: return 72.0 / 25.4;
    case KU_CM: return 72.0 / 2.54;
    case KU_IN: return 72.0;
    case KU_PC: return 12.0;
    case KU_DEG: return 1.0;
    case KU_GRAD: return 0.9;
    case KU_RAD: return 180.0 / 3.14159265358979323846;
    case KU_MS: return 0.001;
    case KU_S: return 1.0;
    case KU_HZ: return 1.0;
    case KU_KHZ: return 1000.0;
    case KU_DPI: return 1.0;
    // Callers must not divide by this result without checking for zero.
    default: return 0.0;
    }
}

const char16_t* kvUnitSuffix(KvUnitType u) noexcept
{
    switch (u) {
    case KU_PERCENT: return u"%";
    case KU_EM: return u"em";
    case KU_EX: return u"ex";
    case KU_PX: return u"px";
    case KU_PT: return u"pt";
    case KU_MM: return u"mm";
    case KU_CM: return u"cm";
    case KU_IN: return u"in";
    case KU_PC: return u"pc";
    case KU_DEG: return u"deg";
    case KU_GRAD: return u"grad";
    case KU_RAD: return u"rad";
    case KU_MS: return u"ms";
    case KU_S: return u"s";
    case KU_HZ: return u"Hz";
    case KU_KHZ: return u"kHz";
    case KU_DPI: return u"dpi";
    default: return u"";
    }
}
