// TIFF: the number of pages (image directories) and the size and resolution of one of them,
// read with libtiff through our own byte source. libtiff's messages go to the reader, never
// to standard error.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <tiffio.h>

#include "common/KvLimits.h"
#include "graphic/DRImageReaders.h"

namespace DroGraphic {

namespace {

struct TiffContext {
    DRImageInput* input;
    char message[160];
};

tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto* context = static_cast<TiffContext*>(handle);
    if (size <= 0)
        return 0;
    return static_cast<tsize_t>(context->input->read(buffer, static_cast<size_t>(size)));
}

tsize_t tiffWrite(thandle_t, tdata_t, tsize_t)
{
    return -1;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* context = static_cast<TiffContext*>(handle);
    DRImageInput* input = context->input;
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = input->tell();
    else if (whence == SEEK_END)
        base = input->size();
    uint64_t target = base + offset;
    if (target < base || !input->seek(target))
        return static_cast<toff_t>(-1);
    return target;
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffContext*>(handle)->input->size();
}

int tiffMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, tdata_t, toff_t) {}

int tiffError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* context = static_cast<TiffContext*>(user);
    if (context->message[0] == '\0')
        std::vsnprintf(context->message, sizeof context->message, format, args);
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

DRReadResult readTiffInfo(DRImageInput& input, int32_t page, DRImageInfo& info)
{
    TiffContext context{&input, {}};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return DRReadResult::broken("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &context);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &context);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 16 << 20);
    input.seek(0);
    // "m": no memory mapping of our own source.
    TIFF* tiff = TIFFClientOpenExt("image", "rm", &context, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                   tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return DRReadResult::broken(context.message[0] ? context.message : "not a TIFF file");

    DRReadResult result;
    int64_t pages = TIFFNumberOfDirectories(tiff);
    pages = std::clamp<int64_t>(pages, 1, kMaxImagePages);
    int32_t current = std::clamp<int32_t>(page, 1, static_cast<int32_t>(pages));
    if (current > 1 && !TIFFSetDirectory(tiff, static_cast<tdir_t>(current - 1))) {
        // A chain that breaks before the page asked for: show the first page.
        current = 1;
        context.message[0] = '\0';
        TIFFSetDirectory(tiff, 0);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    float resX = 0.0f;
    float resY = 0.0f;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool hasResolution = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resX) &&
                         TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &resY);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(tiff);

    if (width == 0 || height == 0)
        return DRReadResult::broken(context.message[0] ? context.message : "no image size");
    result = checkImageSize(width, height);
    if (!result.ok())
        return result;
    info.kind = DRGRAPHIC_MULTIPAGE;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    info.pageCount = static_cast<int32_t>(pages);
    info.page = current;
    // Unit 1 (none) gives only an aspect ratio.
    if (hasResolution && resX > 0.0f && resY > 0.0f && std::isfinite(resX) && std::isfinite(resY)) {
        if (unit == RESUNIT_INCH) {
            info.dpiX = resX;
            info.dpiY = resY;
        } else if (unit == RESUNIT_CENTIMETER) {
            info.dpiX = resX * 2.54;
            info.dpiY = resY * 2.54;
        }
    }
    return {};
}

} // namespace DroGraphic
