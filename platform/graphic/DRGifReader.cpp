// GIF: the logical screen size, checked by reading up to the first image descriptor. GIF
// carries no resolution.
//
// giflib is opened on the first GIF image rather than with the program (as libtiff is):
// most documents have none, and every program start pays for each library loaded.

#include <dlfcn.h>

#include <type_traits>

#include <gif_lib.h>

#include "graphic/DRImageReaders.h"

namespace DroGraphic {

namespace {

int gifRead(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* input = static_cast<DRImageInput*>(gif->UserData);
    if (length <= 0)
        return 0;
    return static_cast<int>(input->read(buffer, static_cast<size_t>(length)));
}

const char* gifMessage(int code)
{
    switch (code) {
    case D_GIF_ERR_READ_FAILED: return "unexpected end of file";
    case D_GIF_ERR_NOT_GIF_FILE: return "not a GIF file";
    case D_GIF_ERR_NO_SCRN_DSCR: return "no screen descriptor";
    case D_GIF_ERR_NO_IMAG_DSCR: return "no image descriptor";
    case D_GIF_ERR_WRONG_RECORD: return "wrong record type";
    case D_GIF_ERR_NOT_ENOUGH_MEM: return "out of memory";
    case D_GIF_ERR_DATA_TOO_BIG: return "image larger than the screen";
    default: break;
    }
    return "bad data";
}

struct GifCalls {
    decltype(&DGifOpen) open = nullptr;
    decltype(&DGifGetRecordType) getRecordType = nullptr;
    decltype(&DGifGetImageDesc) getImageDesc = nullptr;
    decltype(&DGifGetExtension) getExtension = nullptr;
    decltype(&DGifGetExtensionNext) getExtensionNext = nullptr;
    decltype(&DGifCloseFile) closeFile = nullptr;
    bool ok = false;
};

// Opened once and kept for the process; not ok when the library or a call is missing.
const GifCalls& gifCalls()
{
    static const GifCalls calls = [] {
        GifCalls c;
        void* library = dlopen(DROENGINE_GIF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return c;
        auto bind = [library](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            return call != nullptr;
        };
        c.ok = bind(c.open, "DGifOpen") && bind(c.getRecordType, "DGifGetRecordType") &&
               bind(c.getImageDesc, "DGifGetImageDesc") && bind(c.getExtension, "DGifGetExtension") &&
               bind(c.getExtensionNext, "DGifGetExtensionNext") && bind(c.closeFile, "DGifCloseFile");
        return c;
    }();
    return calls;
}

} // namespace

DRReadResult readGifInfo(DRImageInput& input, DRImageInfo& info)
{
    const GifCalls& lib = gifCalls();
    if (!lib.ok)
        return DRReadResult::broken(DROENGINE_GIF_LIBRARY " cannot be loaded");
    int error = 0;
    GifFileType* gif = lib.open(&input, gifRead, &error);
    if (!gif)
        return DRReadResult::broken(gifMessage(error));

    DRReadResult result = DRReadResult::broken("no image in the file");
    int width = gif->SWidth;
    int height = gif->SHeight;
    // Extensions may come before the first image; skip them without keeping their data.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (lib.getRecordType(gif, &type) == GIF_ERROR) {
            result = DRReadResult::broken(gifMessage(gif->Error));
            break;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (lib.getImageDesc(gif) == GIF_ERROR) {
                result = DRReadResult::broken(gifMessage(gif->Error));
                break;
            }
            // A screen of size 0 leaves the size to the image.
            if (width <= 0 || height <= 0) {
                width = gif->Image.Width;
                height = gif->Image.Height;
            }
            result = checkImageSize(width, height);
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (lib.getExtension(gif, &code, &block) == GIF_ERROR) {
                result = DRReadResult::broken(gifMessage(gif->Error));
                break;
            }
            bool failed = false;
            while (block) {
                if (lib.getExtensionNext(gif, &block) == GIF_ERROR) {
                    failed = true;
                    break;
                }
            }
            if (failed) {
                result = DRReadResult::broken(gifMessage(gif->Error));
                break;
            }
            continue;
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        result = DRReadResult::broken("wrong record type");
        break;
    }
    lib.closeFile(gif, &error);
    if (!result.ok())
        return result;
    info.kind = DRGRAPHIC_GIF;
    info.width = width;
    info.height = height;
    return {};
}

} // namespace DroGraphic
