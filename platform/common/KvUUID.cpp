/*
 * Makes random identifiers and converts them to and from their text form. The 16 bytes are kept in
 * text order, so byte 0 gives the first two digits, and both conversions find the dashes with the
 * same position test.
 */
#include "common/KvUUID.h"

#include <random>

namespace {

constexpr bool isDashPosition(int32_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

KvUUID KvUUID::generate()
{
    // The system's entropy source: identifiers must differ between processes started together.
    std::random_device device;
    std::array<uint8_t, 16> bytes;
    for (int i = 0; i < 16; i += 4) {
        const uint32_t r = device();
        for (int k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    // The high half of byte 6 is the first digit of the third group: 0xAB becomes 0x4B. Byte 8
    // keeps its low six bits, so the fourth group starts with 8, 9, a or b.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return KvUUID(bytes);
}

bool KvUUID::fromString(const UnicodeString& text, KvUUID& out)
{
    if (text.length() != 36)
        return false;
    std::array<uint8_t, 16> bytes{};
    int32_t nibble = 0;
    for (int32_t i = 0; i < 36; ++i) {
        const char16_t c = text.charAt(i);
        if (isDashPosition(i)) {
            if (c != u'-')
                return false;
            continue;
        }
        const int v = hexValue(c);
        if (v < 0)
            return false;
        // The first digit of a pair fills the high half: "4f" stores 0x40, then 0x4F.
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (nibble % 2 ? v : v << 4));
        ++nibble;
    }
    // Set only after the whole text has passed, so a failed read leaves out untouched.
    out = KvUUID(bytes);
    return true;
}

bool KvUUID::isNull() const noexcept
{
    for (uint8_t b : m_bytes) {
        if (b)
            return false;
    }
    return true;
}

UnicodeString KvUUID::toString() const
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    char16_t out[36];
    int32_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        // Testing before each byte is enough, since every group holds whole bytes.
        if (isDashPosition(pos))
            out[pos++] = u'-';
        out[pos++] = kHex[m_bytes[i] >> 4];
        out[pos++] = kHex[m_bytes[i] & 0x0F];
    }
    return UnicodeString(out, 36);
}
