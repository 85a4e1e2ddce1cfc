// A stream over a memory buffer that grows as needed: written to and read back, or laid over
// another input stream whose bytes it keeps, so that a reader can rewind a stream that cannot
// seek (a pipe, a network body).
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <vector>

class KvMemStreamBuf : public std::streambuf {
public:
    KvMemStreamBuf(std::istream* source, size_t chunkSize);

    const char* data() const noexcept { return m_buffer.data(); }
    size_t size() const noexcept { return m_size; }

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    // Reads one more chunk from the source; false when it has no more.
    bool fill();
    void grow(size_t needed);
    void resetPointers(size_t readPos);

    std::istream* m_source;
    size_t m_chunkSize;
    std::vector<char> m_buffer;
    size_t m_size = 0;
};

class KvMemStream : public std::iostream {
public:
    // With a source, reading pulls its bytes in chunks of chunkSize and keeps them; without
    // one, the stream holds what is written to it.
    explicit KvMemStream(std::istream* source = nullptr, size_t chunkSize = 8192);

    const char* data() const noexcept { return m_buf.data(); }
    size_t size() const noexcept { return m_buf.size(); }

private:
    KvMemStreamBuf m_buf;
};
