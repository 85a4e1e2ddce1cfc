/*
 * Writes a small multi-page grey TIFF through libtiff and returns its path. Each turn of the loop
 * fills one directory and closes it, so the pages follow one another in the file.
 */
#include "formatter/support/ImageFiles.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace DroEngine::test {

std::string writeTiff(const std::string& name, int pages)
{
    const std::string path = ::testing::TempDir() + name;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    for (int p = 0; p < pages; ++p) {
        // TIFFWriteDirectory starts a fresh directory, so the tags must be set again for every
        // page, before its first scanline.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8u);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8u);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8u);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        std::vector<uint8_t> row(8, 0x80);
        for (uint32_t y = 0; y < 8; ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return path;
}

} // namespace DroEngine::test
