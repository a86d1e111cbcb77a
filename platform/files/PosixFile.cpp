#include "platform/files/PosixFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace kestora::platform::posix {

QString errorText(const QString &path, int error)
{
    char buffer[256] = {};
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(text);
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

int FileDescriptor::close()
{
    if (m_fd < 0)
        return 0;
    const int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0 || errno == EINTR ? 0 : errno;
}

int status(const QString &path, bool followLinks, Status *out)
{
    const QByteArray native = nativePath(path);
#ifdef STATX_BTIME
    struct statx sx {};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (statx(AT_FDCWD, native.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        struct ::stat &st = out->st;
        st = {};
        st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        st.st_ino = sx.stx_ino;
        st.st_mode = sx.stx_mode;
        st.st_nlink = sx.stx_nlink;
        st.st_uid = sx.stx_uid;
        st.st_gid = sx.stx_gid;
        st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
        st.st_size = off_t(sx.stx_size);
        st.st_blksize = blksize_t(sx.stx_blksize);
        st.st_blocks = blkcnt_t(sx.stx_blocks);
        st.st_atim = { time_t(sx.stx_atime.tv_sec), long(sx.stx_atime.tv_nsec) };
        st.st_mtim = { time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec) };
        st.st_ctim = { time_t(sx.stx_ctime.tv_sec), long(sx.stx_ctime.tv_nsec) };
        out->birthTime.reset();
        if (sx.stx_mask & STATX_BTIME)
            out->birthTime = timespec { time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec) };
        return 0;
    }
    if (errno != ENOSYS)
        return errno;
#endif
    out->birthTime.reset();
    const int rc = followLinks ? ::stat(native.constData(), &out->st) : ::lstat(native.constData(), &out->st);
    return rc == 0 ? 0 : errno;
}

int writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

namespace {

int copyByReadAndWrite(int in, int out)
{
    // Large enough that a copy of gigabytes runs at disk speed.
    std::vector<char> buffer(4 * 1024 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (const int rc = writeAll(out, buffer.data(), size_t(n)))
            return rc;
    }
}

// Errors that mean "copy_file_range can't do this pair of files", not "the copy failed".
bool wantsFallback(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EBADF
        || error == EPERM || error == ETXTBSY;
}

} // namespace

int copyData(int in, int out, qint64 expectedSize, bool *cloneRefused)
{
#ifdef FICLONE
    if (!cloneRefused || !*cloneRefused) {
        if (::ioctl(out, FICLONE, in) == 0)
            return 0;
        // The file systems' own answers; others (EINVAL for a small file kept inline) are about
        // this file only.
        if (cloneRefused && (errno == EOPNOTSUPP || errno == ENOTTY || errno == ENOSYS || errno == EXDEV))
            *cloneRefused = true;
    }
#else
    (void)cloneRefused;
#endif
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n == 0) {
            // Everything the caller saw is across, and the kernel says the end is reached.
            if (expectedSize > 0 && copied >= expectedSize)
                return 0;
            // Some file systems answer 0 where they can't copy in the kernel; the size tells.
            struct ::stat st {};
            const off_t at = ::lseek(in, 0, SEEK_CUR);
            if (::fstat(in, &st) == 0 && at >= 0 && at < st.st_size)
                return copyByReadAndWrite(in, out);
            return 0;
        }
        if (errno == EINTR)
            continue;
        // Both positions have moved past what was copied, so reading and writing carries on
        // where copy_file_range stopped.
        if (wantsFallback(errno))
            return copyByReadAndWrite(in, out);
        return errno;
    }
}

} // namespace kestora::platform::posix
