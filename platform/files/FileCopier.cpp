#include "platform/files/FileCopier.h"

#include "platform/files/AppleDouble.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/MacFile.h"
#include "platform/files/PosixFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace kestora::platform {

namespace {

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The names in a folder, sorted so that copies run in a repeatable order.
int folderEntries(const QString &path, QStringList *out)
{
    DIR *dir = ::opendir(posix::nativePath(path).constData());
    if (!dir)
        return errno;
    QStringList names;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(QFile::decodeName(name));
        errno = 0;
    }
    const int rc = errno;
    ::closedir(dir);
    if (rc)
        return rc;
    std::sort(names.begin(), names.end());
    *out = names;
    return 0;
}

// The attributes that travel with a copy: the user namespace (where Linux keeps the Mac ones), and
// on systems without namespaces the Mac names themselves. The system and security namespaces need
// privileges and describe the source's own volume.
bool travelsWithCopy(const QByteArray &name)
{
    return name.startsWith("user.") || name.startsWith("com.apple.");
}

bool isFinderInfoOrFork(const QByteArray &name)
{
    return name == MacFile::FinderInfoAttribute || name == MacFile::NativeFinderInfoAttribute
        || name == MacFile::ResourceForkAttribute || name == MacFile::NativeResourceForkAttribute;
}

} // namespace

struct FileCopier::Impl {
    FileCopier &copier;
    // The item the copy was asked for and its sidecar, and whether this copy made them: a failed
    // copy takes away what it made, so that a retry finds the place free, and nothing else.
    QString top;
    QString topSidecar;
    bool madeTop = false;
    bool madeTopSidecar = false;

    void made(const QString &destination)
    {
        if (destination == top)
            madeTop = true;
        else if (destination == topSidecar)
            madeTopSidecar = true;
    }

    void removeWhatWasMade()
    {
        if (madeTop)
            files::removeTree(top);
        if (madeTopSidecar)
            files::removeTree(topSidecar);
    }

    // Hands a failure to the handler; answers whether to go on.
    bool report(const QString &path, const QString &message)
    {
        ++copier.m_failures;
        const bool goOn = copier.m_handler ? copier.m_handler(path, message) : false;
        if (!goOn)
            copier.m_stopped = true;
        return goOn;
    }

    bool reportErrno(const QString &source, const QString &failedPath, int error)
    {
        return report(source, posix::errorText(failedPath, error));
    }

    static bool exists(const QString &path)
    {
        posix::Status s;
        return posix::status(path, false, &s) == 0;
    }

    // The item at source to destination; answers whether the copy goes on.
    bool copyNode(const QString &source, const QString &destination, bool followLink = false)
    {
        posix::Status s;
        if (const int rc = posix::status(source, followLink, &s))
            return reportErrno(source, source, rc);
        return copyNode(source, destination, s);
    }

    bool copyNode(const QString &source, const QString &destination, const posix::Status &s)
    {
        const mode_t type = s.st.st_mode & S_IFMT;
        // A file is created with O_EXCL, which fails on an existing destination by itself.
        if (type != S_IFREG && exists(destination))
            return reportErrno(source, destination, EEXIST);
        if (type == S_IFLNK)
            return copyLink(source, destination, s);
        if (type == S_IFDIR)
            return copyFolder(source, destination, s);
        if (type == S_IFREG)
            return copyFile(source, destination, s);
        return report(source, source + QStringLiteral(": not a file, folder or link; it can't be copied"));
    }

    bool copyLink(const QString &source, const QString &destination, const posix::Status &s)
    {
        QByteArray target(qsizetype(s.st.st_size > 0 ? s.st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(posix::nativePath(source).constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return reportErrno(source, source, errno);
        target.truncate(qsizetype(n));
        const QByteArray dest = posix::nativePath(destination);
        if (::symlink(target.constData(), dest.constData()) != 0)
            return reportErrno(source, destination, errno);
        made(destination);
        const timespec times[2] = { s.st.st_atim, s.st.st_mtim };
        ::utimensat(AT_FDCWD, dest.constData(), times, AT_SYMLINK_NOFOLLOW);
        // The folder's loop leaves a link's sidecar to the link, like any file's.
        const QString sidecarSource = MacFile::findSidecar(source, copier.m_macOSXFolders);
        if (sidecarSource.isEmpty())
            return true;
        return copySidecar(source, sidecarSource, MacFile::sidecarPath(destination));
    }

    bool copyFolder(const QString &source, const QString &destination, const posix::Status &s)
    {
        const QByteArray dest = posix::nativePath(destination);
        // Owner-only while it fills, so nobody else sees a half-made folder with looser rights.
        if (::mkdir(dest.constData(), 0700) != 0)
            return reportErrno(source, destination, errno);
        made(destination);
        QStringList names;
        if (const int rc = folderEntries(source, &names)) {
            if (!reportErrno(source, source, rc))
                return false;
        }
        const QSet<QString> present(names.begin(), names.end());
        for (const QString &name : names) {
            // A sidecar travels with its file (see copyMacMetadata), so it isn't copied twice.
            if (name.startsWith(QLatin1String("._")) && present.contains(name.mid(2)))
                continue;
            if (!copyNode(childPath(source, name), childPath(destination, name)))
                return false;
        }
        if (!copyMacMetadata(source, destination))
            return false;
        return finish(source, destination, s);
    }

    enum class Metadata { Copy, Skip };

    bool copyFile(const QString &source, const QString &destination, const posix::Status &s,
                  Metadata metadata = Metadata::Copy)
    {
        posix::FileDescriptor in(::open(posix::nativePath(source).constData(), O_RDONLY | O_CLOEXEC));
        if (!in.isValid())
            return reportErrno(source, source, errno);
        return copyOpenFile(source, in, destination, s, metadata);
    }

    // The file open as `in`, whose status is s. The copy is worked on through its descriptor
    // until it is done, so each path is looked up once.
    bool copyOpenFile(const QString &source, posix::FileDescriptor &in, const QString &destination,
                      const posix::Status &s, Metadata metadata)
    {
        const QByteArray dest = posix::nativePath(destination);
        // O_EXCL: whatever appeared at the destination since the check is left alone.
        posix::FileDescriptor out(::open(dest.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.isValid())
            return reportErrno(source, destination, errno);
        made(destination);
        const auto fail = [&](int rc) {
            out.reset();
            ::unlink(dest.constData()); // ours: made above with O_EXCL
            return reportErrno(source, destination, rc);
        };
        const qsizetype slash = destination.lastIndexOf(QLatin1Char('/'));
        bool &cloneRefused = copier.m_cloneRefused[{quint64(s.st.st_dev), destination.left(qMax<qsizetype>(slash, 0))}];
        if (const int rc = posix::copyData(in.get(), out.get(), qint64(s.st.st_size), &cloneRefused))
            return fail(rc);
        if (metadata == Metadata::Copy && !copyMacMetadata(source, destination, in.get()))
            return false;
        // Permissions and times last: the attributes need write access, and writing changes
        // times.
        if (::fchmod(out.get(), s.st.st_mode & 07777) != 0)
            return reportErrno(source, destination, errno);
        const timespec times[2] = { s.st.st_atim, s.st.st_mtim };
        if (::futimens(out.get(), times) != 0)
            return reportErrno(source, destination, errno);
        // A write the disk refused late shows here: the copy is not whole.
        if (const int rc = out.close())
            return fail(rc);
        return true;
    }

    // Permissions and times last: the attributes need write access, and writing changes times.
    bool finish(const QString &source, const QString &destination, const posix::Status &s)
    {
        const QByteArray dest = posix::nativePath(destination);
        if (::chmod(dest.constData(), s.st.st_mode & 07777) != 0)
            return reportErrno(source, destination, errno);
        const timespec times[2] = { s.st.st_atim, s.st.st_mtim };
        if (::utimensat(AT_FDCWD, dest.constData(), times, 0) != 0)
            return reportErrno(source, destination, errno);
        return true;
    }

    // Extended attributes, then the sidecar: copied from beside the source or from __MACOSX, or
    // written from the attributes that the destination refused.
    bool copyMacMetadata(const QString &source, const QString &destination, int sourceFd = -1)
    {
        bool sidecarFromAttributes = false;
        int listError = 0;
        const std::optional<QByteArrayList> names = sourceFd >= 0
            ? copier.m_sourceAttributes.namesOfOpenFile(sourceFd, source, &listError)
            : copier.m_sourceAttributes.names(source, &listError);
        if (!names && !ExtendedAttributes::isUnsupported(listError)) {
            if (!report(source, posix::errorText(source, listError)))
                return false;
        }
        for (const QByteArray &name : names.value_or(QByteArrayList())) {
            if (!travelsWithCopy(name))
                continue;
            const std::optional<QByteArray> value = copier.m_sourceAttributes.value(source, name);
            if (!value)
                continue; // gone since the list was read
            const int rc = copier.m_destinationAttributes.setValue(destination, name, *value);
            if (rc == 0)
                continue;
            if (ExtendedAttributes::isUnsupported(rc) || ExtendedAttributes::isTooLarge(rc)) {
                // Finder info and fork go into a sidecar; other attributes have no place here.
                if (isFinderInfoOrFork(name))
                    sidecarFromAttributes = true;
                continue;
            }
            if (!report(source, posix::errorText(destination, rc)
                            + QStringLiteral(" (extended attribute %1)").arg(QString::fromUtf8(name))))
                return false;
        }

        const QString sidecarDestination = MacFile::sidecarPath(destination);
        if (sidecarFromAttributes)
            return writeSidecarFromAttributes(source, sidecarDestination);
        const QString sidecarSource = MacFile::findSidecar(source, copier.m_macOSXFolders);
        if (sidecarSource.isEmpty())
            return true;
        return copySidecar(source, sidecarSource, sidecarDestination);
    }

    bool copySidecar(const QString &source, const QString &sidecarSource, const QString &sidecarDestination)
    {
        posix::Status s;
        if (const int rc = posix::status(sidecarSource, true, &s))
            return reportErrno(source, sidecarSource, rc);
        if (exists(sidecarDestination))
            return reportErrno(source, sidecarDestination, EEXIST);
        // The sidecar is the metadata; it has no sidecar of its own to look for.
        return copyFile(sidecarSource, sidecarDestination, s, Metadata::Skip);
    }

    bool writeSidecarFromAttributes(const QString &source, const QString &sidecarDestination)
    {
        const auto attribute = [&](const QByteArray &prefixed, const QByteArray &native) {
            std::optional<QByteArray> v = copier.m_sourceAttributes.value(source, prefixed);
            return v ? v : copier.m_sourceAttributes.value(source, native);
        };
        const std::optional<QByteArray> finderBytes = attribute(MacFile::FinderInfoAttribute, MacFile::NativeFinderInfoAttribute);
        const std::optional<QByteArray> fork = attribute(MacFile::ResourceForkAttribute, MacFile::NativeResourceForkAttribute);
        const QByteArray sidecar = writeAppleDouble(finderBytes ? FinderInfo::fromBytes(*finderBytes) : std::nullopt,
                                                    fork.value_or(QByteArray()));
        const QByteArray dest = posix::nativePath(sidecarDestination);
        posix::FileDescriptor out(::open(dest.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!out.isValid())
            return reportErrno(source, sidecarDestination, errno);
        made(sidecarDestination);
        int rc = posix::writeAll(out.get(), sidecar.constData(), size_t(sidecar.size()));
        if (!rc)
            rc = out.close();
        if (rc) {
            out.reset();
            ::unlink(dest.constData());
            return reportErrno(source, sidecarDestination, rc);
        }
        return true;
    }
};

FileCopier::FileCopier()
    : FileCopier(ExtendedAttributes::system(), ExtendedAttributes::system())
{
}

FileCopier::FileCopier(const ExtendedAttributes &sourceAttributes, ExtendedAttributes &destinationAttributes)
    : m_sourceAttributes(sourceAttributes)
    , m_destinationAttributes(destinationAttributes)
{
}

bool FileCopier::copyItem(const QString &source, const QString &destination)
{
    m_failures = 0;
    m_stopped = false;
    Impl impl{*this, destination, MacFile::sidecarPath(destination)};
    if (source.isEmpty() || destination.isEmpty()) {
        impl.report(source, posix::errorText(source.isEmpty() ? source : destination, ENOENT));
        return false;
    }
    // A copy the handler let go on past a failure is as whole as it can be and stays.
    const auto finished = [&] {
        if (m_failures == 0)
            return true;
        if (m_stopped)
            impl.removeWhatWasMade();
        return false;
    };
    // The common case of a collect, a plain file, is opened at once and its status read from
    // it: a plain file can't hold its destination, so no paths need resolving. O_NONBLOCK keeps
    // a FIFO from holding the open up; a plain file ignores it.
    {
        posix::FileDescriptor in(
            ::open(posix::nativePath(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        posix::Status opened;
        if (in.isValid() && ::fstat(in.get(), &opened.st) == 0 && S_ISREG(opened.st.st_mode)) {
            impl.copyOpenFile(source, in, destination, opened, Impl::Metadata::Copy);
            return finished();
        }
    }
    posix::Status s;
    const int statusError = posix::status(source, false, &s);
    // A folder copied into itself would never end.
    const QString from = QFileInfo(source).canonicalFilePath();
    const QString intoFolder = QFileInfo(QFileInfo(destination).absolutePath()).canonicalFilePath();
    if (!from.isEmpty() && !intoFolder.isEmpty()
        && (intoFolder == from || intoFolder.startsWith(from + QLatin1Char('/')))) {
        impl.report(source, destination + QStringLiteral(": can't copy a folder into itself"));
        return false;
    }
    // A link given as the source stands for its file: the data, attributes and sidecars are the
    // target's (its sidecar lies beside the target, not beside the link).
    QString resolved = source;
    if (statusError == 0 && S_ISLNK(s.st.st_mode) && !from.isEmpty())
        resolved = from;
    impl.copyNode(resolved, destination, true);
    return finished();
}

} // namespace kestora::platform
