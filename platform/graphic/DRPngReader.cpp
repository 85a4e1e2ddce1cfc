// PNG: the IHDR size and the pHYs resolution, read with libpng up to the first image data.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <png.h>

#include "common/KvLimits.h"
#include "graphic/DRImageReaders.h"

namespace DroGraphic {

namespace {

struct PngContext {
    DRImageInput* input;
    char message[160];
    bool overLimit; // libpng warns about the limits before it fails on the header
};

void pngRead(png_structp png, png_bytep data, size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (context->input->read(data, length) != length)
        png_error(png, "unexpected end of file");
}

[[noreturn]] void pngError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message ? message : "bad data");
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    if (message && std::strstr(message, "exceeds user limit"))
        context->overLimit = true;
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_uint_32 resX = 0;
    png_uint_32 resY = 0;
    int unit = -1;
};

// Kept free of objects with destructors: libpng leaves it by longjmp on every error.
bool readHeader(PngContext& context, PngHeader& header)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, pngError, pngWarning);
    if (!png) {
        std::snprintf(context.message, sizeof context.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(context.message, sizeof context.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &context, pngRead);
    png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
    png_set_chunk_cache_max(png, 1000);
    png_set_chunk_malloc_max(png, kMaxImageChunkBytes);
    // Text and profiles are never needed for a size: drop them unread instead of inflating them.
    static const png_byte kSkipped[] = {
        'i', 'C', 'C', 'P', '\0', 'i', 'T', 'X', 't', '\0', 't', 'E', 'X', 't', '\0',
        'z', 'T', 'X', 't', '\0', 's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0',
    };
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    if (!png_get_pHYs(png, info, &header.resX, &header.resY, &header.unit))
        header.unit = -1;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

DRReadResult readPngInfo(DRImageInput& input, DRImageInfo& info)
{
    PngContext context{&input, {}, false};
    PngHeader header;
    if (!readHeader(context, header)) {
        if (context.overLimit)
            return DRReadResult::tooLarge("beyond " + std::to_string(kMaxImageDimension) + " pixels");
        return DRReadResult::broken(context.message);
    }
    DRReadResult size = checkImageSize(header.width, header.height);
    if (!size.ok())
        return size;
    info.kind = DRGRAPHIC_PNG;
    info.width = static_cast<int32_t>(header.width);
    info.height = static_cast<int32_t>(header.height);
    // Unit 0 gives only the pixel aspect ratio, no resolution.
    if (header.unit == PNG_RESOLUTION_METER && header.resX > 0 && header.resY > 0) {
        info.dpiX = dpiFromPixelsPerMetre(header.resX);
        info.dpiY = dpiFromPixelsPerMetre(header.resY);
    }
    return {};
}

} // namespace DroGraphic
