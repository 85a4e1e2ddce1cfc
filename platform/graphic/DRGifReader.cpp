// GIF: the logical screen size, checked by reading up to the first image descriptor. GIF
// carries no resolution.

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

} // namespace

DRReadResult readGifInfo(DRImageInput& input, DRImageInfo& info)
{
    int error = 0;
    GifFileType* gif = DGifOpen(&input, gifRead, &error);
    if (!gif)
        return DRReadResult::broken(gifMessage(error));

    DRReadResult result = DRReadResult::broken("no image in the file");
    int width = gif->SWidth;
    int height = gif->SHeight;
    // Extensions may come before the first image; skip them without keeping their data.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            result = DRReadResult::broken(gifMessage(gif->Error));
            break;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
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
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                result = DRReadResult::broken(gifMessage(gif->Error));
                break;
            }
            bool failed = false;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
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
    DGifCloseFile(gif, &error);
    if (!result.ok())
        return result;
    info.kind = DRGRAPHIC_GIF;
    info.width = width;
    info.height = height;
    return {};
}

} // namespace DroGraphic
