// 128-bit universally unique identifiers (RFC 4122, random version 4).
#pragma once

#include <array>
#include <compare>
#include <cstdint>

#include "common/KvObject.h"

class KvUUID {
public:
    // The nil identifier (all zero).
    KvUUID() noexcept = default;
    explicit KvUUID(const std::array<uint8_t, 16>& bytes) noexcept : m_bytes(bytes) {}

    // A new random identifier.
    static KvUUID generate();
    // Reads the text form (hex digits in groups 8-4-4-4-12, either case); false when it is not one.
    static bool fromString(const UnicodeString& text, KvUUID& out);

    bool isNull() const noexcept;
    const std::array<uint8_t, 16>& getBytes() const noexcept { return m_bytes; }
    // The text form: 36 characters, lower-case hex digits in groups 8-4-4-4-12.
    UnicodeString toString() const;

    friend bool operator==(const KvUUID&, const KvUUID&) noexcept = default;
    friend auto operator<=>(const KvUUID&, const KvUUID&) noexcept = default;

private:
    std::array<uint8_t, 16> m_bytes{};
};
