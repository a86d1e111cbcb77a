#pragma once

// Extended attributes of a path, behind an interface so that a copy can be pointed at a
// destination that refuses them (FAT and exFAT sticks, many SMB shares) without needing such a
// mount: tests hand the copier an implementation that answers EOPNOTSUPP.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

namespace kestora::platform {

class ExtendedAttributes {
public:
    virtual ~ExtendedAttributes() = default;

    // The attribute names of the path (a symbolic link is followed); nullopt with the
    // errno in *error when the list can't be read (ENOTSUP/EOPNOTSUPP: the file system has none).
    virtual std::optional<QByteArrayList> names(const QString &path, int *error = nullptr) const = 0;
    // The same for a file already open (fd) at the path: the system's answers it without looking
    // the path up again; others answer names(path).
    virtual std::optional<QByteArrayList> namesOfOpenFile(int fd, const QString &path, int *error = nullptr) const
    {
        (void)fd;
        return names(path, error);
    }
    // The value of one attribute; nullopt with ENODATA when it isn't there.
    virtual std::optional<QByteArray> value(const QString &path, const QByteArray &name,
                                            int *error = nullptr) const = 0;
    // Sets one attribute, creating or replacing it; 0 on success, else the errno.
    virtual int setValue(const QString &path, const QByteArray &name, const QByteArray &value) = 0;

    // The running system's attributes (listxattr, getxattr, setxattr on Linux).
    static ExtendedAttributes &system();

    // errno values that mean "this file system keeps no such attributes".
    static bool isUnsupported(int error);
    // errno values that mean "this value is too large for an attribute here".
    static bool isTooLarge(int error);
};

} // namespace kestora::platform
