// A length: one 32-bit float in points; NaN means "auto" or not yet computed.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/KvUnitType.h"

class KvValue;

class KvLength {
public:
    // The layout tolerance, 0.001 mm in points.
    static constexpr float kTolerance = 0.001f * 72.0f / 25.4f;

    constexpr KvLength() noexcept = default;
    constexpr KvLength(float points) noexcept : m_points(points) {}
    // A number in a unit: absolute units and pixels (at 96 per inch) become points; a unit
    // that is no absolute length (percent, em, ex, angles...) gives NaN.
    KvLength(double value, KvUnitType unit) noexcept;
    // The length a value holds, in points; NaN for anything that is no absolute length
    // (null, names such as auto, percentages, em, ex, deferred sums).
    explicit KvLength(const KvValue& value) noexcept;

    static constexpr KvLength autoLength() noexcept { return KvLength(std::numeric_limits<float>::quiet_NaN()); }

    constexpr operator float() const noexcept { return m_points; }
    constexpr float toPoints() const noexcept { return m_points; }
    // The length in another unit (absolute units only; NaN otherwise).
    double getValue(KvUnitType unit) const noexcept;

    bool isAuto() const noexcept { return std::isnan(m_points); }
    bool isNaN() const noexcept { return std::isnan(m_points); }
    constexpr bool isZero() const noexcept { return m_points == 0.0f; }
    // |length| <= tolerance, both bounds included; false for NaN.
    bool isAlmostZero(float tolerance = kTolerance) const noexcept
    {
        return m_points >= -tolerance && m_points <= tolerance;
    }

private:
    float m_points = 0.0f;
};

static_assert(sizeof(KvLength) == 4);
