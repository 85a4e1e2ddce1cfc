/*
 * A stream buffer that keeps in one growing block everything loaded from an optional source stream
 * and everything written to it. Reads pull further chunks from the source when the block runs out,
 * writes append at its end, and nothing is discarded, so seeking back works. Each change of the
 * block or its size must be followed by resetPointers, because the read pointers point straight
 * into it.
 */
#include "common/KvMemStream.h"

#include <algorithm>
#include <cstring>

KvMemStreamBuf::KvMemStreamBuf(std::istream* source, size_t chunkSize)
    : m_source(source), m_chunkSize(chunkSize ? chunkSize : 8192)
{
    m_buffer.resize(m_chunkSize);
    resetPointers(0);
}

void KvMemStreamBuf::resetPointers(size_t readPos)
{
    char* base = m_buffer.data();
    setg(base, base + std::min(readPos, m_size), base + m_size);
    // No put area: every write goes through xsputn or overflow, which append at the end.
    setp(nullptr, nullptr);
}

void KvMemStreamBuf::grow(size_t needed)
{
    if (needed <= m_buffer.size())
        return;
    // Kept as an offset, since resizing may move the block and leave the old pointers dangling.
    size_t readPos = static_cast<size_t>(gptr() - eback());
    // Doubling keeps many small writes cheap: from 8192 bytes, a need of 8200 gives 16384, a need
    // of 20000 gives 20000.
    size_t capacity = std::max(needed, m_buffer.size() * 2);
    m_buffer.resize(capacity);
    resetPointers(readPos);
}

bool KvMemStreamBuf::fill()
{
    if (!m_source || !*m_source)
        return false;
    size_t readPos = static_cast<size_t>(gptr() - eback());
    m_size = static_cast<size_t>(pptr() - pbase()) + m_size;
    grow(m_size + m_chunkSize);
    m_source->read(m_buffer.data() + m_size, static_cast<std::streamsize>(m_chunkSize));
    // A short last read sets the source's fail state but still delivers bytes: 10000 bytes in
    // chunks of 8192 come as 8192, then 1808, and the next call stops at the first test.
    std::streamsize got = m_source->gcount();
    m_size += static_cast<size_t>(got > 0 ? got : 0);
    resetPointers(readPos);
    return got > 0;
}

KvMemStreamBuf::int_type KvMemStreamBuf::underflow()
{
    // Bytes written since the last read become readable.
    size_t readPos = static_cast<size_t>(gptr() - eback());
    m_size += static_cast<size_t>(pptr() - pbase());
    resetPointers(readPos);
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (fill() && gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    return traits_type::eof();
}

KvMemStreamBuf::int_type KvMemStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    // With no put area, single characters arrive here one by one and join the same append path as
    // blocks.
    xsputn(&ch, 1);
    return c;
}

std::streamsize KvMemStreamBuf::xsputn(const char* s, std::streamsize n)
{
    if (n <= 0)
        return 0;
    // Saved so that a write leaves the reader where it was.
    size_t readPos = static_cast<size_t>(gptr() - eback());
    m_size += static_cast<size_t>(pptr() - pbase());
    resetPointers(readPos);
    grow(m_size + static_cast<size_t>(n));
    std::memcpy(m_buffer.data() + m_size, s, static_cast<size_t>(n));
    m_size += static_cast<size_t>(n);
    resetPointers(readPos);
    return n;
}

KvMemStreamBuf::pos_type KvMemStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in)) {
        // The write position is always the end.
        m_size += static_cast<size_t>(pptr() - pbase());
        resetPointers(static_cast<size_t>(gptr() - eback()));
        return pos_type(static_cast<off_type>(m_size));
    }
    size_t readPos = static_cast<size_t>(gptr() - eback());
    m_size += static_cast<size_t>(pptr() - pbase());
    resetPointers(readPos);
    off_type target;
    if (dir == std::ios_base::beg) {
        target = off;
    } else if (dir == std::ios_base::cur) {
        target = static_cast<off_type>(readPos) + off;
    } else {
        // The end is known only once the source is used up, so this loads all the rest into
        // memory.
        while (fill()) {
        }
        target = static_cast<off_type>(m_size) + off;
    }
    // Tested before the casts below, where a negative target would turn into a huge unsigned one.
    if (target < 0)
        return pos_type(off_type(-1));
    // Loads just far enough: with an empty block and chunks of 8192, target 20000 takes three full
    // reads. If the source ends earlier, the seek fails and the read position stays.
    while (static_cast<size_t>(target) > m_size && fill()) {
    }
    if (static_cast<size_t>(target) > m_size)
        return pos_type(off_type(-1));
    resetPointers(static_cast<size_t>(target));
    return pos_type(target);
}

KvMemStreamBuf::pos_type KvMemStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

KvMemStream::KvMemStream(std::istream* source, size_t chunkSize)
    : std::iostream(nullptr), m_buf(source, chunkSize)
{
    // The base class is constructed before m_buf exists, so it starts with a null buffer; setting
    // the real one here also clears the bad state that null caused.
    rdbuf(&m_buf);
}
