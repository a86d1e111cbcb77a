#include "platform/files/MacFile.h"

#include "platform/files/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestora::platform {

const QByteArray MacFile::FinderInfoAttribute = QByteArrayLiteral("user.com.apple.FinderInfo");
const QByteArray MacFile::ResourceForkAttribute = QByteArrayLiteral("user.com.apple.ResourceFork");
const QByteArray MacFile::NativeFinderInfoAttribute = QByteArrayLiteral("com.apple.FinderInfo");
const QByteArray MacFile::NativeResourceForkAttribute = QByteArrayLiteral("com.apple.ResourceFork");

namespace {

// The largest entry table an AppleDouble header can have.
constexpr qint64 MaxHeaderSize = 26 + 12 * 65535;

std::optional<QByteArray> attribute(const ExtendedAttributes &attributes, const QString &path,
                                    const QByteArray &prefixed, const QByteArray &native)
{
    if (std::optional<QByteArray> v = attributes.value(path, prefixed))
        return v;
    // Linux refuses names outside its namespaces; elsewhere the native name is the one in use.
    return attributes.value(path, native);
}

std::optional<QByteArray> readSidecar(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(limit);
}

} // namespace

struct MacFile::Found {
    std::optional<FinderInfo> finderInfo;
    Source finderInfoSource = Source::None;
    std::optional<QByteArray> fork;
    std::optional<quint64> forkSize;
    Source forkSource = Source::None;
};

MacFile::MacFile(const QString &path)
    : MacFile(path, ExtendedAttributes::system())
{
}

MacFile::MacFile(const QString &path, const ExtendedAttributes &attributes)
    : m_path(path)
    , m_attributes(attributes)
{
}

QString MacFile::sidecarPath(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QStringLiteral("._") + info.fileName());
}

QStringList MacFile::macOSXSidecarPaths(const QString &path)
{
    QStringList out;
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString sidecarName = QStringLiteral("._") + info.fileName();
    QString mirrored = sidecarName; // the path below the __MACOSX folder
    QDir folder = info.dir();
    for (;;) {
        out.append(folder.filePath(QStringLiteral("__MACOSX/") + mirrored));
        if (folder.isRoot())
            break;
        mirrored = folder.dirName() + QLatin1Char('/') + mirrored;
        if (!folder.cdUp())
            break;
    }
    return out;
}

QString MacFile::findSidecar(const QString &path, Source *source)
{
    const QString beside = sidecarPath(path);
    if (QFileInfo(beside).isFile()) {
        if (source)
            *source = Source::Sidecar;
        return beside;
    }
    for (const QString &candidate : macOSXSidecarPaths(path)) {
        if (QFileInfo(candidate).isFile()) {
            if (source)
                *source = Source::MacOSXFolder;
            return candidate;
        }
    }
    if (source)
        *source = Source::None;
    return {};
}

MacFile::Found MacFile::find(bool wantFinderInfo, bool readForkBytes) const
{
    Found found;
    if (m_path.isEmpty())
        return found;
    if (wantFinderInfo) {
        if (auto bytes = attribute(m_attributes, m_path, FinderInfoAttribute, NativeFinderInfoAttribute)) {
            found.finderInfo = FinderInfo::fromBytes(*bytes);
            if (found.finderInfo)
                found.finderInfoSource = Source::ExtendedAttributes;
        }
    }
    if (auto bytes = attribute(m_attributes, m_path, ResourceForkAttribute, NativeResourceForkAttribute)) {
        found.forkSize = quint64(bytes->size());
        found.fork = std::move(*bytes);
        found.forkSource = Source::ExtendedAttributes;
    }
    if ((found.finderInfo || !wantFinderInfo) && found.forkSize)
        return found;

    Source source = Source::None;
    const QString sidecar = findSidecar(m_path, &source);
    if (sidecar.isEmpty())
        return found;
    const qint64 sidecarSize = QFileInfo(sidecar).size();
    if (sidecarSize > MaxSidecarSize)
        return found;
    // Learning the fork's size alone needs only the entry table.
    const bool readWhole = wantFinderInfo || readForkBytes;
    const std::optional<QByteArray> bytes = readSidecar(sidecar, readWhole ? sidecarSize : MaxHeaderSize);
    if (!bytes)
        return found;
    const AppleDoubleResult parsed = readWhole ? parseAppleDouble(*bytes)
                                               : parseAppleDoubleHeader(*bytes, quint64(sidecarSize));
    if (!parsed.value)
        return found;
    if (!found.finderInfo && parsed.value->finderInfo) {
        found.finderInfo = parsed.value->finderInfo;
        found.finderInfoSource = source;
    }
    if (!found.forkSize) {
        if (const AppleDoubleEntry *e = parsed.value->entry(AppleDoubleEntry::ResourceFork)) {
            found.forkSize = e->length;
            found.fork = parsed.value->resourceFork;
            found.forkSource = source;
        }
    }
    return found;
}

std::optional<FinderInfo> MacFile::finderInfo() const
{
    return find(true, false).finderInfo;
}

MacFile::Source MacFile::finderInfoSource() const
{
    return find(true, false).finderInfoSource;
}

quint32 MacFile::typeCode() const
{
    const std::optional<FinderInfo> info = finderInfo();
    return info ? info->typeCode() : 0;
}

quint32 MacFile::creatorCode() const
{
    const std::optional<FinderInfo> info = finderInfo();
    return info ? info->creatorCode() : 0;
}

std::optional<QByteArray> MacFile::resourceFork() const
{
    return find(false, true).fork;
}

MacFile::Source MacFile::resourceForkSource() const
{
    return find(false, false).forkSource;
}

std::optional<quint64> MacFile::resourceForkSize() const
{
    return find(false, false).forkSize;
}

std::optional<ResourceMap> MacFile::resourceMap() const
{
    const std::optional<QByteArray> fork = resourceFork();
    if (!fork)
        return std::nullopt;
    return ResourceMap::parse(*fork).value;
}

std::optional<QByteArray> MacFile::resourceData(quint32 type, qint16 id) const
{
    const std::optional<ResourceMap> map = resourceMap();
    return map ? map->data(type, id) : std::nullopt;
}

} // namespace kestora::platform
