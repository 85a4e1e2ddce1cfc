/*
 * Implements the byte sources behind the image readers: memory, an open file, and a stream buffer
 * that feeds either to code wanting an istream. Both sources keep their own position within a size
 * fixed at the start, and seek refuses to leave it. A file has to be opened successfully before it
 * is read.
 */
#include "graphic/DRImageInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DroGraphic {

size_t DRMemoryInput::read(void* buffer, size_t count)
{
    // m_pos does not exceed m_size, since seek and read both keep to that, so the subtraction
    // cannot wrap.
    size_t n = std::min(count, m_size - m_pos);
    if (n > 0)
        std::memcpy(buffer, m_data + m_pos, n);
    m_pos += n;
    return n;
}

bool DRMemoryInput::seek(uint64_t offset)
{
    // An offset equal to the size is allowed; the next read then returns 0.
    if (offset > m_size)
        return false;
    m_pos = static_cast<size_t>(offset);
    return true;
}

DRFileInput::~DRFileInput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DRFileInput::open(const std::string& path, std::string& error)
{
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        ::close(fd);
        return false;
    }
    // Members are set only once every check has passed, so a refused file leaves the object
    // unopened.
    m_fd = fd;
    m_size = static_cast<uint64_t>(st.st_size);
    m_mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m_pos = 0;
    return true;
}

size_t DRFileInput::read(void* buffer, size_t count)
{
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(m_fd, out + done, count - done, static_cast<off_t>(m_pos));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a real error both stop here, and the caller sees just a short count.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
        m_pos += static_cast<uint64_t>(n);
    }
    return done;
}

bool DRFileInput::seek(uint64_t offset)
{
    if (offset > m_size)
        return false;
    m_pos = offset;
    return true;
}

DRImageInputStream::Buf::int_type DRImageInputStream::Buf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    size_t n = m_input.read(m_buffer, static_cast<size_t>(std::min<uint64_t>(sizeof m_buffer, m_left)));
    // Only bytes actually read count against the limit, so m_left reaches 0 exactly when limit
    // bytes have been delivered.
    m_left -= n;
    if (n == 0)
        return traits_type::eof();
    setg(m_buffer, m_buffer, m_buffer + n);
    return traits_type::to_int_type(*gptr());
}

} // namespace DroGraphic
