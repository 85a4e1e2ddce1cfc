// Small images built with the platform libraries' writers, so that each test states exactly
// the size, resolution and pages it checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ImageFixtures {

using Bytes = std::vector<uint8_t>;

// pixelsPerMetre 0 writes no pHYs chunk; unit 0 writes a pHYs with no unit (aspect only).
Bytes makePng(uint32_t width, uint32_t height, uint32_t pixelsPerMetre = 0, int unit = 1);
// A PNG whose IHDR announces any size (with a correct CRC) and holds no image data.
Bytes makePngHeader(uint32_t width, uint32_t height);
// jfifUnit -1 writes no JFIF marker; exifDpi > 0 adds an EXIF segment with that resolution
// in inches.
Bytes makeJpeg(uint32_t width, uint32_t height, int jfifUnit, uint16_t xDensity, uint16_t yDensity,
               double exifDpi = 0.0);
Bytes makeGif(uint32_t width, uint32_t height);
Bytes makeBmp(int32_t width, int32_t height, int32_t pixelsPerMetre = 0);
struct TiffPage {
    uint32_t width;
    uint32_t height;
    float resolution; // 0: none
    int unit;         // 2 inch, 3 centimetre
};
Bytes makeTiff(const std::vector<TiffPage>& pages);

std::string toBase64(const Bytes& bytes);

// A fresh folder for the files of one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Writes the bytes to a file of that name and returns its path.
    std::string write(const std::string& name, const Bytes& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};

} // namespace ImageFixtures
