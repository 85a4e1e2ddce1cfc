/*
 * Converts lengths to points by multiplying with the unit's factor and back by dividing, giving
 * NaN where a unit has no absolute length.
 */
#include "common/KvLength.h"

#include "common/KvValue.h"

namespace {

// A pixel when no settings say otherwise: 96 pixels per inch.
constexpr double kDefaultPixelPoints = 0.75;

} // namespace

KvLength::KvLength(double value, KvUnitType unit) noexcept
{
    if (kvIsAbsoluteLengthUnit(unit))
        m_points = static_cast<float>(value * kvUnitFactor(unit));
    else if (unit == KU_PX)
        m_points = static_cast<float>(value * kDefaultPixelPoints);
    else
        m_points = std::numeric_limits<float>::quiet_NaN();
}

KvLength::KvLength(const KvValue& value) noexcept : m_points(value.getLengthValue().m_points) {}

double KvLength::getValue(KvUnitType unit) const noexcept
{
    if (!kvIsAbsoluteLengthUnit(unit))
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(m_points) / kvUnitFactor(unit);
}
