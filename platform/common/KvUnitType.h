// The unit of a number value. The codes are fixed: the engine names some of them by number
// (1 the plain number, 4 ex, 21 the literal string whose text is never trimmed).
#pragma once

#include <cstdint>

enum KvUnitType : uint8_t {
    KU_NONE = 0,     // no unit asked for: a number read "as written"
    KU_NUMBER = 1,   // a plain number
    KU_PERCENT = 2,
    KU_EM = 3,
    KU_EX = 4,
    KU_PX = 5,
    KU_PT = 6,       // the canonical length unit
    KU_MM = 7,
    KU_CM = 8,
    KU_IN = 9,
    KU_PC = 10,
    // 11 and 12 are left free for further length units.
    KU_DEG = 13,     // the canonical angle unit
    KU_GRAD = 14,
    KU_RAD = 15,
    KU_MS = 16,
    KU_S = 17,       // the canonical time unit
    KU_HZ = 18,      // the canonical frequency unit
    KU_KHZ = 19,
    KU_DPI = 20,     // resolution
    KU_LITERAL = 21, // unit of a string value that was written quoted: its text is exact
    KU_COLOR = 22,   // unit of a colour value
    // A number followed by a unit nobody knows ("128AES"): it keeps its text, reads as no
    // number at all, and the expression evaluator refuses it as an operand.
    KU_UNKNOWN = 23,
};

// Unit classes.
constexpr bool kvIsAbsoluteLengthUnit(KvUnitType u) noexcept { return u >= KU_PT && u <= KU_PC; }
// Absolute lengths and the relative ones the evaluator resolves (em, ex, px).
constexpr bool kvIsLengthUnit(KvUnitType u) noexcept { return u >= KU_EM && u <= KU_PC; }
constexpr bool kvIsAngleUnit(KvUnitType u) noexcept { return u >= KU_DEG && u <= KU_RAD; }
constexpr bool kvIsTimeUnit(KvUnitType u) noexcept { return u == KU_MS || u == KU_S; }
constexpr bool kvIsFrequencyUnit(KvUnitType u) noexcept { return u == KU_HZ || u == KU_KHZ; }
constexpr bool kvIsResolutionUnit(KvUnitType u) noexcept { return u == KU_DPI; }

// The canonical unit of a unit's class (points, degrees, seconds, hertz); the unit itself
// for units without a class.
KvUnitType kvCanonicalUnit(KvUnitType u) noexcept;
// How many canonical units one unit is (1 in = 72 pt); 0 for units without a class.
double kvUnitFactor(KvUnitType u) noexcept;
// The unit's suffix as written ("pt", "%", "" for the plain number).
const char16_t* kvUnitSuffix(KvUnitType u) noexcept;
