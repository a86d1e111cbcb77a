#pragma once

// Small POSIX helpers shared by Files and FileCopier: an owned file descriptor, error texts, the
// item's status to the nanosecond, and the data copy.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <optional>

namespace kestora::platform::posix {

// "<path>: <strerror text>"
QString errorText(const QString &path, int error);

QByteArray nativePath(const QString &path);

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor; answers the errno of a failed close (a late write error), else 0.
    int close();
    void reset() { close(); }

private:
    int m_fd = -1;
};

// An item's status: stat's fields plus the birth time where the file system keeps one.
struct Status {
    struct ::stat st {};
    std::optional<struct ::timespec> birthTime;
};

// lstat (followLinks false) or stat, through statx where the kernel has it. Answers the errno on
// failure, else 0.
int status(const QString &path, bool followLinks, Status *out);

// Copies every byte from `in` (at its current position) to `out`: a reflink where the file system
// can share the blocks, else copy_file_range, else reads and writes of a large buffer. Answers the
// errno of the failure, else 0. expectedSize, when known (the size from the caller's status of
// `in`), spares the check that the end was reached where copy_file_range ends where it should.
// cloneRefused, when given, remembers that the file systems of a pair of files can't share
// blocks, so the next pair of the same two skips asking.
int copyData(int in, int out, qint64 expectedSize = -1, bool *cloneRefused = nullptr);

// Writes all bytes, retrying on interruption and short writes; the errno, else 0.
int writeAll(int fd, const char *data, size_t size);

} // namespace kestora::platform::posix
