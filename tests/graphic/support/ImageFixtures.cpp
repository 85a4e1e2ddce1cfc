/*
 * Builds complete image files as byte vectors, so that tests can feed a loader without stored
 * samples. PNG and GIF writers hand their output to callbacks that append to the vector, JPEG is
 * compressed into a heap buffer and copied, and TIFF goes through a file in a temporary folder.
 * The bare PNG header and the BMP are laid out by hand with the byte order helpers. Pixel content
 * is uniform, since only sizes, resolutions and page counts vary.
 */
#include "graphic/support/ImageFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

namespace ImageFixtures {

namespace {

// The io pointer is the vector registered with png_set_write_fn. libpng calls this many times per
// image, so the data must be appended, not assigned.
void pngWrite(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Bytes are in the vector as soon as they are written, so there is nothing to flush. Passing null
// instead would select libpng's default, which expects a FILE pointer.
void pngFlush(png_structp) {}

// Most significant byte first, as PNG wants it: 13 becomes 0, 0, 0, 13.
void put32be(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Least significant byte first, for BMP and the EXIF block. Only the low 16 bits of v are written;
// 0x0128 becomes 0x28, 0x01.
void put16le(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The low half goes first. Negative values cast to unsigned keep their two's complement bits,
// which makeBmp relies on for its height.
void put32le(Bytes& out, uint32_t v)
{
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}

// giflib compares the returned count with the one it asked for, so anything but the full length
// would count as a failed write.
int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

Bytes makePng(uint32_t width, uint32_t height, uint32_t pixelsPerMetre, int unit)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handler jumps back here, where the failure becomes an exception. The
    // jump target must be set before the first call that writes.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png writer failed");
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The resolution has to be set before png_write_info, which writes out the chunks that precede
    // the image data.
    if (pixelsPerMetre > 0)
        png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, unit);
    png_write_info(png, info);
    // Eight-bit grey takes one byte per pixel, so a row is exactly width bytes and the same row
    // serves for every line.
    std::vector<png_byte> row(width, 0x80);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makePngHeader(uint32_t width, uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The checksum covers the chunk type and its data but not the length in front of them, so this
    // part is collected separately.
    Bytes chunk = {'I', 'H', 'D', 'R'};
    put32be(chunk, width);
    put32be(chunk, height);
    // Bit depth 8, then zeros for grey, the standard compression and filter methods, and no
    // interlacing.
    chunk.insert(chunk.end(), {8, 0, 0, 0, 0});
    // The length counts the data without the type: 4 + 4 + 5 = 13.
    put32be(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    put32be(out, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return out;
}

Bytes makeJpeg(uint32_t width, uint32_t height, int jfifUnit, uint16_t xDensity, uint16_t yDensity,
               double exifDpi)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // Starting from a null buffer makes jpeg_mem_dest allocate one with malloc. It belongs to the
    // caller, so it is released with free after the copy below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // jpeg_set_defaults switches the JFIF header on for grey images, so this must come after it,
    // and before compression starts, when the header is written.
    cinfo.write_JFIF_header = jfifUnit >= 0;
    if (jfifUnit >= 0) {
        cinfo.density_unit = static_cast<UINT8>(jfifUnit);
        cinfo.X_density = xDensity;
        cinfo.Y_density = yDensity;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (exifDpi > 0.0) {
        // "Exif\0\0", then a little-endian TIFF header and IFD0 with XResolution,
        // YResolution (rationals stored after the IFD) and ResolutionUnit 2 (inch).
        Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
        // Offsets count from the "II" mark, not from the start of the segment. The directory
        // follows the eight header bytes and has three entries.
        put32le(exif, 8);
        put16le(exif, 3);
        // 8 header bytes, 2 for the count, 36 for the entries and 4 for the next-directory offset
        // make 50. The second rational, 8 bytes further on, is at 58.
        uint32_t rationals = 8 + 2 + 3 * 12 + 4;
        // Each entry takes 12 bytes. A short value such as the unit sits in the first two of its
        // four value bytes, which little-endian order gives without extra work.
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
            put16le(exif, tag);
            put16le(exif, type);
            put32le(exif, count);
            put32le(exif, value);
        };
        entry(0x011A, 5, 1, rationals);
        entry(0x011B, 5, 1, rationals + 8);
        entry(0x0128, 3, 1, 2);
        put32le(exif, 0);
        for (int i = 0; i < 2; ++i) {
            // Two decimals survive: 72.5 is stored as 7250 / 100.
            put32le(exif, static_cast<uint32_t>(exifDpi * 100));
            put32le(exif, 100);
        }
        // libjpeg takes extra markers only after jpeg_start_compress and before the first
        // scanline.
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    std::vector<JSAMPLE> row(width, 0x80);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer's address and size are final only after jpeg_finish_compress, as the library may
    // have moved it while growing.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes makeGif(uint32_t width, uint32_t height)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr);
    std::vector<GifPixelType> row(width, 1);
    for (uint32_t y = 0; y < height; ++y)
        EGifPutLine(gif, row.data(), static_cast<int>(width));
    EGifCloseFile(gif, &error);
    // giflib stores its own copy of the map with the screen description, so this one is still ours
    // to free.
    GifFreeMapObject(map);
    return out;
}

Bytes makeBmp(int32_t width, int32_t height, int32_t pixelsPerMetre)
{
    // BMP rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
    uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    // A negative height marks a BMP stored top row first. The header keeps the sign, while sizes
    // are computed from the absolute value.
    uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    Bytes out = {'B', 'M'};
    put32le(out, 14 + 40 + rowSize * rows);
    put32le(out, 0);
    put32le(out, 14 + 40);
    put32le(out, 40);
    put32le(out, static_cast<uint32_t>(width));
    put32le(out, static_cast<uint32_t>(height));
    put16le(out, 1);
    put16le(out, 24);
    put32le(out, 0);
    put32le(out, rowSize * rows);
    put32le(out, static_cast<uint32_t>(pixelsPerMetre));
    put32le(out, static_cast<uint32_t>(pixelsPerMetre));
    put32le(out, 0);
    put32le(out, 0);
    out.resize(out.size() + rowSize * rows, 0x80);
    return out;
}

Bytes makeTiff(const std::vector<TiffPage>& pages)
{
    // The folder lives until the function returns, by which time the file has been read back into
    // memory.
    TempDir dir;
    std::string path = dir.path() + "/pages.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    for (const TiffPage& page : pages) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The whole page goes into a single strip.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        if (page.resolution > 0.0f) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, page.resolution);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, page.resolution);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(page.unit));
        }
        std::vector<uint8_t> row(page.width, 0x80);
        for (uint32_t y = 0; y < page.height; ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
        // This ends the current page and begins a new one, so the fields must all be set again for
        // each page.
        TIFFWriteDirectory(tiff);
    }
    // Closing writes out what is still pending, so it must happen before the file is read.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string toBase64(const Bytes& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Adding 2 to the index, not subtracting from the size, keeps the test right for empty input,
    // where a subtraction would wrap around.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(kAlphabet[(v >> shift) & 63]);
    }
    // One byte is left: "M" (0x4D) gives the indices 19 and 16, hence "TQ==". Two bytes left give
    // three characters and one "=", as "Ma" gives "TWE=".
    if (i + 1 == bytes.size()) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

TempDir::TempDir()
{
    // mkdtemp needs the six X at the end and replaces them in place, so the string must be
    // writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "dro-graphic-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failures without throwing a filesystem error, which
    // matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(const std::string& name, const Bytes& bytes) const
{
    std::string file = m_path + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string TempDir::write(const std::string& name, const std::string& text) const
{
    return write(name, Bytes(text.begin(), text.end()));
}

} // namespace ImageFixtures
