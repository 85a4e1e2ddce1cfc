// TIFF: the number of pages (image directories) and the size and resolution of one of them,
// read with libtiff through our own byte source. libtiff's messages go to the reader, never
// to standard error.
//
// libtiff, with the half-dozen codec libraries it brings, is opened on the first TIFF image
// rather than with the program: most documents have none, and every program start pays for
// each library loaded. It is opened by its soname through the loader's usual search, as the
// program's own libraries are.

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <type_traits>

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

struct TiffCalls {
    decltype(&TIFFOpenOptionsAlloc) openOptionsAlloc = nullptr;
    decltype(&TIFFOpenOptionsFree) openOptionsFree = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler = nullptr;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) setMaxSingleMemAlloc = nullptr;
    decltype(&TIFFClientOpenExt) clientOpenExt = nullptr;
    decltype(&TIFFNumberOfDirectories) numberOfDirectories = nullptr;
    decltype(&TIFFSetDirectory) setDirectory = nullptr;
    decltype(&TIFFGetField) getField = nullptr;
    decltype(&TIFFGetFieldDefaulted) getFieldDefaulted = nullptr;
    decltype(&TIFFClose) close = nullptr;
    bool ok = false;
};

// Opened once and kept for the process; null calls when the library or a call is missing.
const TiffCalls& tiffCalls()
{
    static const TiffCalls calls = [] {
        TiffCalls c;
        void* library = dlopen(DROENGINE_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return c;
        auto bind = [library](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            return call != nullptr;
        };
        c.ok = bind(c.openOptionsAlloc, "TIFFOpenOptionsAlloc") && bind(c.openOptionsFree, "TIFFOpenOptionsFree") &&
               bind(c.setErrorHandler, "TIFFOpenOptionsSetErrorHandlerExtR") &&
               bind(c.setWarningHandler, "TIFFOpenOptionsSetWarningHandlerExtR") &&
               bind(c.setMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc") &&
               bind(c.clientOpenExt, "TIFFClientOpenExt") && bind(c.numberOfDirectories, "TIFFNumberOfDirectories") &&
               bind(c.setDirectory, "TIFFSetDirectory") && bind(c.getField, "TIFFGetField") &&
               bind(c.getFieldDefaulted, "TIFFGetFieldDefaulted") && bind(c.close, "TIFFClose");
        return c;
    }();
    return calls;
}

} // namespace

DRReadResult readTiffInfo(DRImageInput& input, int32_t page, DRImageInfo& info)
{
    const TiffCalls& lib = tiffCalls();
    if (!lib.ok)
        return DRReadResult::broken(DROENGINE_TIFF_LIBRARY " cannot be loaded");
    TiffContext context{&input, {}};
    TIFFOpenOptions* options = lib.openOptionsAlloc();
    if (!options)
        return DRReadResult::broken("out of memory");
    lib.setErrorHandler(options, tiffError, &context);
    lib.setWarningHandler(options, tiffWarning, &context);
    lib.setMaxSingleMemAlloc(options, 16 << 20);
    input.seek(0);
    // "m": no memory mapping of our own source.
    TIFF* tiff = lib.clientOpenExt("image", "rm", &context, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                   tiffSize, tiffMap, tiffUnmap, options);
    lib.openOptionsFree(options);
    if (!tiff)
        return DRReadResult::broken(context.message[0] ? context.message : "not a TIFF file");

    DRReadResult result;
    int64_t pages = lib.numberOfDirectories(tiff);
    pages = std::clamp<int64_t>(pages, 1, kMaxImagePages);
    int32_t current = std::clamp<int32_t>(page, 1, static_cast<int32_t>(pages));
    if (current > 1 && !lib.setDirectory(tiff, static_cast<tdir_t>(current - 1))) {
        // A chain that breaks before the page asked for: show the first page.
        current = 1;
        context.message[0] = '\0';
        lib.setDirectory(tiff, 0);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    float resX = 0.0f;
    float resY = 0.0f;
    uint16_t unit = RESUNIT_INCH;
    lib.getField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    lib.getField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool hasResolution = lib.getField(tiff, TIFFTAG_XRESOLUTION, &resX) &&
                         lib.getField(tiff, TIFFTAG_YRESOLUTION, &resY);
    lib.getFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    lib.close(tiff);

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
