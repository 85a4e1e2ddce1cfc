// BMP: the file header and the size fields of the DIB header that follows it, read by hand
// (no platform library reads BMP).

#include <cstring>

#include "graphic/DRImageReaders.h"

namespace DroGraphic {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t le32s(const uint8_t* p) { return static_cast<int32_t>(le32(p)); }

} // namespace

DRReadResult readBmpInfo(DRImageInput& input, DRImageInfo& info)
{
    // File header (14 bytes) and the longest size fields we read (40 bytes of the header).
    uint8_t head[14 + 40] = {};
    input.seek(0);
    size_t got = input.read(head, sizeof head);
    if (got < 14 + 4 || std::memcmp(head, "BM", 2) != 0)
        return DRReadResult::broken("unexpected end of file");
    uint32_t pixelOffset = le32(head + 10);
    uint32_t headerSize = le32(head + 14);

    int64_t width = 0;
    int64_t height = 0;
    uint16_t bits = 0;
    double dpiX = 0.0;
    double dpiY = 0.0;
    if (headerSize == 12) {
        // OS/2 1.x core header: 16-bit unsigned sizes, no resolution.
        if (got < 14 + 12)
            return DRReadResult::broken("unexpected end of file");
        width = le16(head + 18);
        height = le16(head + 20);
        bits = le16(head + 24);
    } else if (headerSize >= 16 && headerSize <= 256) {
        // Windows headers of 40 bytes and later, and OS/2 2.x headers (16 to 64 bytes), start
        // alike: 32-bit signed sizes; from 40 bytes on they also hold the resolution.
        if (got < 14 + 16)
            return DRReadResult::broken("unexpected end of file");
        width = le32s(head + 18);
        height = le32s(head + 22);
        bits = le16(head + 28);
        if (headerSize >= 40) {
            if (got < 14 + 40)
                return DRReadResult::broken("unexpected end of file");
            dpiX = dpiFromPixelsPerMetre(le32s(head + 38));
            dpiY = dpiFromPixelsPerMetre(le32s(head + 42));
        }
    } else {
        return DRReadResult::broken("unknown header size");
    }
    // A negative height stores the rows top-down.
    if (height < 0)
        height = -height;
    switch (bits) {
    case 0: // JPEG or PNG inside: the depth is the embedded image's
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: case 64:
        break;
    default:
        return DRReadResult::broken("unknown bit depth");
    }
    if (uint64_t(14) + headerSize > input.size())
        return DRReadResult::broken("unexpected end of file");
    if (pixelOffset < 14 + headerSize || pixelOffset >= input.size())
        return DRReadResult::broken("no pixel data");
    DRReadResult size = checkImageSize(width, height);
    if (!size.ok())
        return size;
    info.kind = DRGRAPHIC_BMP;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    if (dpiX > 0.0 && dpiY > 0.0) {
        info.dpiX = dpiX;
        info.dpiY = dpiY;
    }
    return {};
}

} // namespace DroGraphic
