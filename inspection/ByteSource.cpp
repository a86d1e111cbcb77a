#include "inspection/ByteSource.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kestora::inspection {

std::string ByteSource::readAt(std::uint64_t offset, std::size_t length) const
{
    const std::uint64_t total = size();
    if (offset >= total || length == 0)
        return {};
    // Never allocate beyond what the source can give, whatever length a caller asks for.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, total - offset));
    std::string bytes(wanted, '\0');
    bytes.resize(readInto(offset, bytes.data(), wanted));
    return bytes;
}

std::unique_ptr<FileByteSource> FileByteSource::open(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    return open(QFile::encodeName(path).toStdString());
}

std::unique_ptr<FileByteSource> FileByteSource::open(const std::string &nativePath)
{
    if (nativePath.empty())
        return nullptr;
    // Opening a named pipe waits for a writer, and opening a device can act on it: anything but
    // a regular file is refused before it is opened. The descriptor is checked again because the
    // path may have been replaced in between, and opened without blocking so that a pipe put
    // there meanwhile cannot hold the scan either.
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    int fd;
    do {
        fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileByteSource>(new FileByteSource(fd, static_cast<std::uint64_t>(info.st_size)));
}

FileByteSource::FileByteSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

FileByteSource::~FileByteSource()
{
    ::close(m_fd);
}

std::uint64_t FileByteSource::size() const
{
    return m_size;
}

std::size_t FileByteSource::readInto(std::uint64_t offset, char *buffer, std::size_t length) const
{
    // Offsets come from document data: one that does not fit off_t reads nothing rather than
    // wrapping to a negative position.
    constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t at = offset + done;
        if (at < offset || at > maxOffset)
            break;
        const ssize_t n = ::pread(m_fd, buffer + done, length - done, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

MemoryByteSource::MemoryByteSource(std::string bytes) : m_bytes(std::move(bytes)) {}

std::uint64_t MemoryByteSource::size() const
{
    return m_bytes.size();
}

std::size_t MemoryByteSource::readInto(std::uint64_t offset, char *buffer, std::size_t length) const
{
    ++m_readCount;
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t n = std::min<std::size_t>(length, m_bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(m_bytes.data() + offset, n, buffer);
    return n;
}

} // namespace kestora::inspection
