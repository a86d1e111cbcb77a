/*
 * Carries out file operations through POSIX calls and turns their failures into FileError values
 * by way of fail(). attributesOfItem() and fileExists() take what they can from the current
 * FileFactsPass, so one look at an item can serve both; without a pass they ask the system
 * directly. treeSize() and removeTree() open the top folder, then recurse through open descriptors
 * instead of paths. writeAtomically() relies on a strict order of write, flush, close and rename,
 * and copyItem() hands its work to a FileCopier.
 */
#include "platform/files/Files.h"

#include "platform/files/FileCopier.h"
#include "platform/files/FileFacts.h"
#include "platform/files/MacFile.h"
#include "platform/files/PosixFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kestora::platform {

QDateTime FileTime::toDateTime() const
{
    // Whole milliseconds are kept and the rest is cut off: 5 s and 123456789 ns give 5123.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

namespace files {

namespace {

// Fills in the error if the caller wants one and answers false, so that callers can return its
// result directly. The errno comes in as an argument and is thus read before errorText() runs.
bool fail(FileError *error, const QString &path, int code)
{
    if (error)
        *error = { path, posix::errorText(path, code), code };
    return false;
}

// Shared texts: every item's attributes carry one, and most are of the same two types.
const QString &typeName(mode_t mode)
{
    static const QString regular = QLatin1String(filetype::Regular);
    static const QString directory = QLatin1String(filetype::Directory);
    static const QString link = QLatin1String(filetype::SymbolicLink);
    static const QString socket = QLatin1String(filetype::Socket);
    static const QString character = QLatin1String(filetype::CharacterSpecial);
    static const QString block = QLatin1String(filetype::BlockSpecial);
    static const QString unknown = QLatin1String(filetype::Unknown);
    // The S_IFMT bits hold the type alone. A FIFO has no case here and reads as unknown.
    switch (mode & S_IFMT) {
    case S_IFREG: return regular;
    case S_IFDIR: return directory;
    case S_IFLNK: return link;
    case S_IFSOCK: return socket;
    case S_IFCHR: return character;
    case S_IFBLK: return block;
    default: return unknown;
    }
}

FileTime fileTime(const timespec &t)
{
    return { qint64(t.tv_sec), quint32(t.tv_nsec) };
}

} // namespace

std::optional<FileAttributes> attributesOfItem(const QString &path, FileError *error)
{
    if (path.isEmpty()) {
        fail(error, path, ENOENT);
        return std::nullopt;
    }
    posix::Status s;
    // A pass hands back its stored status or error for the item; otherwise the path is examined
    // here, without following a link.
    if (FileFactsPass *pass = FileFactsPass::current()) {
        const FileFactsPass::ItemStatus &item = pass->itemStatus(path);
        if (item.error) {
            fail(error, path, item.error);
            return std::nullopt;
        }
        s = item.status;
    } else if (const int rc = posix::status(path, false, &s)) {
        fail(error, path, rc);
        return std::nullopt;
    }
    FileAttributes a;
    a.size = quint64(s.st.st_size);
    a.fileType = typeName(s.st.st_mode);
    a.modificationDate = fileTime(s.st.st_mtim);
    if (s.birthTime)
        a.creationDate = fileTime(*s.birthTime);
    // Drops the type bits and keeps setuid, setgid and sticky with the permissions: 0100644 gives
    // 0644.
    a.posixPermissions = quint32(s.st.st_mode & 07777);
    a.ownerAccountID = quint32(s.st.st_uid);
    a.groupOwnerAccountID = quint32(s.st.st_gid);
    a.referenceCount = quint64(s.st.st_nlink);
    a.systemNumber = quint64(s.st.st_dev);
    a.systemFileNumber = quint64(s.st.st_ino);
    // A link is described as itself; the codes belong to what it points at.
    if (S_ISREG(s.st.st_mode) || S_ISDIR(s.st.st_mode)) {
        if (const std::optional<FinderInfo> info = MacFile(path).finderInfo()) {
            a.hfsTypeCode = info->typeCode();
            a.hfsCreatorCode = info->creatorCode();
        }
    }
    return a;
}

bool fileExists(const QString &path, bool *isDirectory)
{
    FileFactsPass *pass = FileFactsPass::current();
    bool found = false;
    bool directory = false;
    if (pass && !path.isEmpty()) {
        FileFactsPass::PathFacts &facts = pass->facts(path);
        if (!facts.existence) {
            // The item's own status serves the attributes read later in the pass as well; only
            // a link needs a second look, at what it leads to. Where the item can't be looked
            // at, nothing is found through it either.
            const FileFactsPass::ItemStatus &item = FileFactsPass::itemStatus(facts, path);
            const posix::Status *s = &item.status;
            posix::Status target;
            // s ends up at the item itself, at the target of a link, or null for a dangling link.
            // A link to a folder gives yes to both answers; for a dangling one exists is false,
            // and testing it first keeps the null s from being read below.
            if (item.error == 0 && S_ISLNK(item.status.st.st_mode))
                s = posix::status(path, true, &target) == 0 ? &target : nullptr;
            const bool exists = item.error == 0 && s;
            facts.existence = FileFactsPass::Existence{exists, exists && S_ISDIR(s->st.st_mode)};
        }
        found = facts.existence->exists;
        directory = facts.existence->isDirectory;
    } else if (!path.isEmpty()) {
        posix::Status s;
        found = posix::status(path, true, &s) == 0;
        directory = found && S_ISDIR(s.st.st_mode);
    }
    if (isDirectory)
        *isDirectory = directory;
    return found;
}

bool createDirectory(const QString &path, FileError *error)
{
    if (path.isEmpty())
        return fail(error, path, ENOENT);
    // The umask takes its bits away from 0777: with 022 the folder gets 0755.
    if (::mkdir(posix::nativePath(path).constData(), 0777) != 0)
        return fail(error, path, errno);
    return true;
}

namespace {

// The sizes below an open folder; the descriptor is consumed.
quint64 sizeBelow(int folder, int depth)
{
    // On success the stream owns the descriptor and closedir() closes it; only on failure must it
    // be closed by hand. A folder that can't be read adds 0.
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return 0;
    }
    quint64 total = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct ::stat st {};
        // Looked up relative to the open folder, so renaming a folder higher up meanwhile doesn't
        // lead the walk elsewhere. Links are neither counted nor followed.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            total += quint64(st.st_size);
        } else if (S_ISDIR(st.st_mode) && depth < 4096) {
            // O_NOFOLLOW makes this fail if the folder was swapped for a link after fstatat().
            const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total += sizeBelow(child, depth + 1);
        }
    }
    ::closedir(dir);
    return total;
}

// Empties an open folder; the descriptor is consumed. Answers the first errno, else 0.
int removeBelow(int folder, int depth)
{
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        // Saved first, since close() may change errno.
        const int rc = errno;
        ::close(folder);
        return rc;
    }
    int result = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Tried as a file first, which also removes a link without touching its target. EISDIR or
        // EPERM can mean a folder, which is emptied and removed below; after another error the
        // next entry is taken.
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            result = result ? result : errno;
            continue;
        }
        const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int rc = child < 0 ? errno : depth < 4096 ? removeBelow(child, depth + 1) : ELOOP;
        // The recursive call consumes child. At the depth limit that call isn't made, so child is
        // closed here and ELOOP stands as the error.
        if (child >= 0 && depth >= 4096)
            ::close(child);
        if (!rc && ::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR) != 0)
            rc = errno;
        // The first error is kept while the remaining entries are still removed.
        result = result ? result : rc;
    }
    ::closedir(dir);
    return result;
}

} // namespace

std::optional<quint64> treeSize(const QString &path)
{
    posix::Status s;
    if (path.isEmpty() || posix::status(path, true, &s) != 0)
        return std::nullopt;
    if (!S_ISDIR(s.st.st_mode))
        return quint64(s.st.st_size);
    const int folder = ::open(posix::nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    return sizeBelow(folder, 0);
}

bool removeTree(const QString &path, FileError *error)
{
    if (path.isEmpty())
        return fail(error, path, ENOENT);
    const QByteArray native = posix::nativePath(path);
    // For a link to a folder this removes the link and leaves the folder alone.
    if (::unlink(native.constData()) == 0)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return fail(error, path, errno);
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return fail(error, path, errno);
    if (const int rc = removeBelow(folder, 0))
        return fail(error, path, rc);
    if (::rmdir(native.constData()) != 0)
        return fail(error, path, errno);
    return true;
}

std::optional<quint64> freeSpace(const QString &path, FileError *error)
{
    struct statvfs vfs {};
    if (path.isEmpty() || ::statvfs(posix::nativePath(path).constData(), &vfs) != 0) {
        // For an empty path statvfs() was not called, so errno would say nothing about it.
        fail(error, path, path.isEmpty() ? ENOENT : errno);
        return std::nullopt;
    }
    // f_bavail counts units of f_frsize: 1000 units of 4096 bytes are 4096000 bytes. Both are
    // widened first so the product is computed in 64 bits.
    return quint64(vfs.f_bavail) * quint64(vfs.f_frsize);
}

bool writeAtomically(const QString &path, const QByteArray &bytes, FileError *error)
{
    if (path.isEmpty())
        return fail(error, path, ENOENT);
    const QFileInfo target(path);
    const QString folder = target.path();

    posix::Status old;
    const bool replacing = posix::status(path, true, &old) == 0;
    if (replacing && S_ISDIR(old.st.st_mode))
        return fail(error, path, EISDIR);

    // Created with O_EXCL, so an existing file of that name is never touched.
    QString temporary;
    posix::FileDescriptor fd;
    // Only a name already taken leads to another try; other errors end the call at once. For
    // "/d/a.txt" the name is "/d/.a.txt." with a random number in base 36 and ".tmp" after it.
    for (int attempt = 0; attempt < 100 && !fd.isValid(); ++attempt) {
        temporary = folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
            + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        fd = posix::FileDescriptor(::open(posix::nativePath(temporary).constData(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.isValid() && errno != EEXIST)
            return fail(error, path, errno);
    }
    if (!fd.isValid())
        return fail(error, path, EEXIST);

    const QByteArray nativeTemporary = posix::nativePath(temporary);
    // Takes the code by value, before closing and unlinking can change errno.
    auto abandon = [&](int code) {
        fd.reset();
        ::unlink(nativeTemporary.constData());
        return fail(error, path, code);
    };
    if (const int rc = posix::writeAll(fd.get(), bytes.constData(), size_t(bytes.size())))
        return abandon(rc);
    // fchmod() is not subject to the umask, unlike the mode given at creation. It comes after the
    // writing, which can clear the setuid and setgid bits.
    if (replacing && ::fchmod(fd.get(), old.st.st_mode & 07777) != 0)
        return abandon(errno);
    // The bytes must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    // close() can report a late write error, so it is checked while the old file is still in
    // place.
    if (const int rc = fd.close())
        return abandon(rc);
    if (::rename(nativeTemporary.constData(), posix::nativePath(path).constData()) != 0)
        return abandon(errno);
    // The rename itself is only durable once the folder is on disk too.
    posix::FileDescriptor dir(::open(posix::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // After the rename the new file is in place, so failing to open or flush the folder doesn't
    // make the call fail.
    if (dir.isValid())
        ::fsync(dir.get());
    return true;
}

bool copyItem(const QString &source, const QString &destination, const CopyErrorHandler &handler)
{
    FileCopier copier;
    copier.setErrorHandler(handler);
    return copier.copyItem(source, destination);
}

} // namespace files

} // namespace kestora::platform
