#include "platform/files/ExtendedAttributes.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace kestora::platform {

namespace {

class SystemExtendedAttributes final : public ExtendedAttributes {
public:
    std::optional<QByteArrayList> names(const QString &path, int *error) const override
    {
        const QByteArray native = QFile::encodeName(path);
        return list([&](char *buffer, size_t size) { return listxattr(native.constData(), buffer, size); }, error);
    }

    std::optional<QByteArrayList> namesOfOpenFile(int fd, const QString &, int *error) const override
    {
        return list([fd](char *buffer, size_t size) { return flistxattr(fd, buffer, size); }, error);
    }

    template <typename List>
    static std::optional<QByteArrayList> list(const List &listxattr, int *error)
    {
        // Most files have no attributes or a short list: one call into a buffer on the stack.
        char small[1024];
        const ssize_t quick = listxattr(small, sizeof small);
        if (quick >= 0)
            return splitNames(small, quick);
        if (errno != ERANGE)
            return fail(error);
        // The list can grow between the two calls; try again a few times when it does.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ssize_t size = listxattr(nullptr, 0);
            if (size < 0)
                return fail(error);
            QByteArray buffer(qsizetype(size), '\0');
            const ssize_t got = size == 0 ? 0 : listxattr(buffer.data(), size_t(size));
            if (got < 0 && errno == ERANGE)
                continue;
            if (got < 0)
                return fail(error);
            return splitNames(buffer.constData(), got);
        }
        return fail(error, ERANGE);
    }

    std::optional<QByteArray> value(const QString &path, const QByteArray &name, int *error) const override
    {
        const QByteArray native = QFile::encodeName(path);
        // Finder info (32 bytes) and most others fit a buffer on the stack: one call for them.
        char small[1024];
        const ssize_t quick = getxattr(native.constData(), name.constData(), small, sizeof small);
        if (quick >= 0)
            return QByteArray(small, qsizetype(quick));
        if (errno != ERANGE)
            return failValue(error);
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ssize_t size = getxattr(native.constData(), name.constData(), nullptr, 0);
            if (size < 0)
                return failValue(error);
            QByteArray buffer(qsizetype(size), '\0');
            const ssize_t got = size == 0 ? 0 : getxattr(native.constData(), name.constData(), buffer.data(), size_t(size));
            if (got < 0 && errno == ERANGE)
                continue;
            if (got < 0)
                return failValue(error);
            buffer.truncate(qsizetype(got));
            return buffer;
        }
        if (error)
            *error = ERANGE;
        return std::nullopt;
    }

    int setValue(const QString &path, const QByteArray &name, const QByteArray &value) override
    {
        const QByteArray native = QFile::encodeName(path);
        if (setxattr(native.constData(), name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return errno;
        return 0;
    }

private:
    static QByteArrayList splitNames(const char *list, ssize_t size)
    {
        QByteArrayList out;
        const char *end = list + size;
        while (list < end) {
            const size_t length = ::strnlen(list, size_t(end - list));
            if (length > 0)
                out.append(QByteArray(list, qsizetype(length)));
            list += length + 1;
        }
        return out;
    }
    static std::optional<QByteArrayList> fail(int *error, int code = 0)
    {
        if (error)
            *error = code ? code : errno;
        return std::nullopt;
    }
    static std::optional<QByteArray> failValue(int *error)
    {
        if (error)
            *error = errno;
        return std::nullopt;
    }
};

} // namespace

ExtendedAttributes &ExtendedAttributes::system()
{
    // Never destroyed: a record load on a pool thread may still look at a file while the
    // program's statics are being destroyed.
    static SystemExtendedAttributes *const instance = new SystemExtendedAttributes();
    return *instance;
}

bool ExtendedAttributes::isUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

bool ExtendedAttributes::isTooLarge(int error)
{
    // ext4 answers ENOSPC or E2BIG for a value that doesn't fit in its attribute block, XFS and
    // the kernel's own limit E2BIG, some file systems ERANGE.
    return error == E2BIG || error == ENOSPC || error == ERANGE;
}

} // namespace kestora::platform
