// Byte sources the image readers pull from: a file read as it is needed, or bytes in memory.
// Readers seek and read only the parts they need, so a large file costs little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace DroGraphic {

class DRImageInput {
public:
    virtual ~DRImageInput() = default;
    // Reads up to count bytes at the current position; fewer at the end of the data.
    virtual size_t read(void* buffer, size_t count) = 0;
    // Moves to an offset; false (and the position unchanged) beyond the end.
    virtual bool seek(uint64_t offset) = 0;
    virtual uint64_t tell() const = 0;
    virtual uint64_t size() const = 0;
};

class DRMemoryInput : public DRImageInput {
public:
    DRMemoryInput(const void* data, size_t size) noexcept
        : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    size_t read(void* buffer, size_t count) override;
    bool seek(uint64_t offset) override;
    uint64_t tell() const override { return m_pos; }
    uint64_t size() const override { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class DRFileInput : public DRImageInput {
public:
    DRFileInput() = default;
    ~DRFileInput() override;
    DRFileInput(const DRFileInput&) = delete;
    DRFileInput& operator=(const DRFileInput&) = delete;

    // Opens a regular file for reading. Anything else (a folder, a device, a pipe) is refused
    // without waiting on it. On failure error holds the reason.
    bool open(const std::string& path, std::string& error);

    size_t read(void* buffer, size_t count) override;
    bool seek(uint64_t offset) override;
    uint64_t tell() const override { return m_pos; }
    uint64_t size() const override { return m_size; }
    // Modification time in nanoseconds, to tell whether a kept image is still the file's.
    int64_t modificationTime() const noexcept { return m_mtime; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
    int64_t m_mtime = 0;
};

// An input stream over a byte source from its current position, for readers that take
// streams (the XML parser); it ends after limit bytes.
class DRImageInputStream : public std::istream {
public:
    DRImageInputStream(DRImageInput& input, uint64_t limit)
        : std::istream(nullptr), m_buf(input, limit) { rdbuf(&m_buf); }
    // The limit stopped reading.
    bool reachedLimit() const noexcept { return m_buf.reachedLimit(); }

private:
    class Buf : public std::streambuf {
    public:
        Buf(DRImageInput& input, uint64_t limit) : m_input(input), m_left(limit) {}
        bool reachedLimit() const noexcept { return m_left == 0; }

    protected:
        int_type underflow() override;

    private:
        DRImageInput& m_input;
        uint64_t m_left;
        char m_buffer[8192];
    };
    Buf m_buf;
};

} // namespace DroGraphic
