// JPEG: the frame size from libjpeg's header reading, the resolution from the JFIF density or,
// failing that, from the EXIF resolution tags.
//
// libjpeg is opened on the first JPEG image rather than with the program (as libtiff is):
// most documents have none, and every program start pays for each library loaded.

#include <dlfcn.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "graphic/DRImageReaders.h"

namespace DroGraphic {

namespace {

constexpr size_t kBufferSize = 4096;
// An EXIF segment holds at most a marker's 65533 bytes.
constexpr size_t kMaxExifBytes = 65533;

struct JpegSource {
    jpeg_source_mgr pub;
    DRImageInput* input;
    JOCTET buffer[kBufferSize];
    bool hitEnd;
};

struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct Exif {
    JOCTET data[kMaxExifBytes];
    size_t length;
};

struct JpegContext {
    jpeg_decompress_struct cinfo;
    JpegSource source;
    JpegError error;
    Exif exif;
};

struct JpegCalls {
    decltype(&jpeg_std_error) stdError = nullptr;
    decltype(&jpeg_CreateDecompress) createDecompress = nullptr;
    decltype(&jpeg_destroy_decompress) destroyDecompress = nullptr;
    decltype(&jpeg_resync_to_restart) resyncToRestart = nullptr;
    decltype(&jpeg_set_marker_processor) setMarkerProcessor = nullptr;
    decltype(&jpeg_read_header) readHeader = nullptr;
    bool ok = false;
};

// Opened once and kept for the process; not ok when the library or a call is missing.
const JpegCalls& jpegCalls()
{
    static const JpegCalls calls = [] {
        JpegCalls c;
        void* library = dlopen(DROENGINE_JPEG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return c;
        auto bind = [library](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            return call != nullptr;
        };
        c.ok = bind(c.stdError, "jpeg_std_error") && bind(c.createDecompress, "jpeg_CreateDecompress") &&
               bind(c.destroyDecompress, "jpeg_destroy_decompress") &&
               bind(c.resyncToRestart, "jpeg_resync_to_restart") &&
               bind(c.setMarkerProcessor, "jpeg_set_marker_processor") && bind(c.readHeader, "jpeg_read_header");
        return c;
    }();
    return calls;
}

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t n = src->input->read(src->buffer, kBufferSize);
    if (n == 0) {
        // A truncated file: end it with an EOI marker so that libjpeg stops cleanly.
        src->hitEnd = true;
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    size_t remaining = static_cast<size_t>(count);
    if (remaining <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += remaining;
        src->pub.bytes_in_buffer -= remaining;
        return;
    }
    remaining -= src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
    uint64_t target = src->input->tell() + remaining;
    if (!src->input->seek(target)) {
        src->input->seek(src->input->size());
        src->hitEnd = true;
    }
}

void termSource(j_decompress_ptr) {}

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void outputMessage(j_common_ptr) {}

int nextByte(j_decompress_ptr cinfo)
{
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0)
        (*src->fill_input_buffer)(cinfo);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// APP1: keeps the first EXIF segment, skips the rest.
boolean readApp1(j_decompress_ptr cinfo)
{
    auto* context = reinterpret_cast<JpegContext*>(cinfo->client_data);
    int high = nextByte(cinfo);
    int low = nextByte(cinfo);
    long length = ((high << 8) | low) - 2;
    if (length <= 0)
        return TRUE;
    Exif& exif = context->exif;
    bool keep = exif.length == 0;
    size_t kept = 0;
    if (keep) {
        while (length > 0 && kept < kMaxExifBytes && !context->source.hitEnd) {
            exif.data[kept++] = static_cast<JOCTET>(nextByte(cinfo));
            --length;
        }
        if (kept >= 6 && std::memcmp(exif.data, "Exif\0\0", 6) == 0)
            exif.length = kept;
    }
    if (length > 0)
        (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
}

struct JpegHeader {
    JDIMENSION width;
    JDIMENSION height;
    int jfifUnit;
    unsigned xDensity;
    unsigned yDensity;
    bool hitEnd;
};

// Kept free of objects with destructors: libjpeg leaves it by longjmp on every error. All
// state lives in the context, so nothing depends on locals surviving the jump.
bool readHeader(const JpegCalls& lib, JpegContext& context, DRImageInput& input, JpegHeader& header)
{
    jpeg_decompress_struct& cinfo = context.cinfo;
    cinfo.err = lib.stdError(&context.error.pub);
    context.error.pub.error_exit = errorExit;
    context.error.pub.output_message = outputMessage;
    context.error.message[0] = '\0';
    if (setjmp(context.error.jump)) {
        lib.destroyDecompress(&cinfo);
        return false;
    }
    lib.createDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    cinfo.client_data = &context;
    context.source.pub.init_source = initSource;
    context.source.pub.fill_input_buffer = fillInputBuffer;
    context.source.pub.skip_input_data = skipInputData;
    context.source.pub.resync_to_restart = lib.resyncToRestart;
    context.source.pub.term_source = termSource;
    context.source.pub.bytes_in_buffer = 0;
    context.source.pub.next_input_byte = nullptr;
    context.source.input = &input;
    context.source.hitEnd = false;
    cinfo.src = &context.source.pub;
    lib.setMarkerProcessor(&cinfo, JPEG_APP0 + 1, readApp1);
    lib.readHeader(&cinfo, TRUE);
    header.width = cinfo.image_width;
    header.height = cinfo.image_height;
    header.jfifUnit = cinfo.saw_JFIF_marker ? cinfo.density_unit : -1;
    header.xDensity = cinfo.X_density;
    header.yDensity = cinfo.Y_density;
    header.hitEnd = context.source.hitEnd;
    lib.destroyDecompress(&cinfo);
    return true;
}

// A TIFF structure inside the EXIF segment: IFD0's XResolution, YResolution and
// ResolutionUnit.
class ExifReader {
public:
    ExifReader(const JOCTET* data, size_t length) : m_data(data), m_length(length) {}

    bool resolution(double& dpiX, double& dpiY) const
    {
        if (m_length < 8)
            return false;
        if (m_data[0] == 'I' && m_data[1] == 'I')
            m_little = true;
        else if (m_data[0] == 'M' && m_data[1] == 'M')
            m_little = false;
        else
            return false;
        if (u16(2) != 42)
            return false;
        uint32_t ifd = u32(4);
        if (ifd < 8 || ifd > m_length - 2)
            return false;
        uint32_t count = u16(ifd);
        double x = 0.0, y = 0.0;
        int unit = 2; // inches unless the file says otherwise
        for (uint32_t i = 0; i < count; ++i) {
            size_t entry = ifd + 2 + size_t(i) * 12;
            if (entry + 12 > m_length)
                return false;
            uint16_t tag = u16(entry);
            uint16_t type = u16(entry + 2);
            if ((tag == 0x011A || tag == 0x011B) && type == 5) {
                uint32_t at = u32(entry + 8);
                if (at > m_length || m_length - at < 8)
                    continue;
                uint32_t num = u32(at);
                uint32_t den = u32(at + 4);
                double value = den ? double(num) / double(den) : 0.0;
                (tag == 0x011A ? x : y) = value;
            } else if (tag == 0x0128 && type == 3) {
                unit = u16(entry + 8);
            }
        }
        if (!(x > 0.0) || !(y > 0.0))
            return false;
        if (unit == 3) {
            dpiX = x * 2.54;
            dpiY = y * 2.54;
            return true;
        }
        if (unit == 2) {
            dpiX = x;
            dpiY = y;
            return true;
        }
        return false; // 1: no absolute unit
    }

private:
    uint16_t u16(size_t at) const
    {
        if (at + 2 > m_length)
            return 0;
        return m_little ? uint16_t(m_data[at] | m_data[at + 1] << 8) : uint16_t(m_data[at] << 8 | m_data[at + 1]);
    }
    uint32_t u32(size_t at) const
    {
        if (at + 4 > m_length)
            return 0;
        const JOCTET* p = m_data + at;
        return m_little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                        : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }

    const JOCTET* m_data;
    size_t m_length;
    mutable bool m_little = true;
};

} // namespace

DRReadResult readJpegInfo(DRImageInput& input, DRImageInfo& info)
{
    // Large (the EXIF segment and the read buffer): on the heap, not the stack.
    // Value-initialised: a zeroed decompressor is safe to destroy before it was created.
    const JpegCalls& lib = jpegCalls();
    if (!lib.ok)
        return DRReadResult::broken(DROENGINE_JPEG_LIBRARY " cannot be loaded");
    auto context = std::make_unique<JpegContext>();
    JpegHeader header{};
    if (!readHeader(lib, *context, input, header)) {
        if (context->source.hitEnd)
            return DRReadResult::broken("unexpected end of file");
        return DRReadResult::broken(context->error.message[0] ? context->error.message : "bad data");
    }
    if (header.hitEnd)
        return DRReadResult::broken("unexpected end of file");
    DRReadResult size = checkImageSize(header.width, header.height);
    if (!size.ok())
        return size;
    info.kind = DRGRAPHIC_JPEG;
    info.width = static_cast<int32_t>(header.width);
    info.height = static_cast<int32_t>(header.height);
    // JFIF density unit 1 is dots per inch, 2 dots per centimetre, 0 only an aspect ratio.
    if (header.xDensity > 0 && header.yDensity > 0 && (header.jfifUnit == 1 || header.jfifUnit == 2)) {
        double scale = header.jfifUnit == 2 ? 2.54 : 1.0;
        info.dpiX = header.xDensity * scale;
        info.dpiY = header.yDensity * scale;
        return {};
    }
    if (context->exif.length > 6) {
        ExifReader exif(context->exif.data + 6, context->exif.length - 6);
        double x = 0.0, y = 0.0;
        if (exif.resolution(x, y)) {
            info.dpiX = x;
            info.dpiY = y;
        }
    }
    return {};
}

} // namespace DroGraphic
