#include "platform/files/MacFile.h"

#include "platform/core/Paths.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kestora::platform {

const QByteArray MacFile::FinderInfoAttribute = QByteArrayLiteral("user.com.apple.FinderInfo");
const QByteArray MacFile::ResourceForkAttribute = QByteArrayLiteral("user.com.apple.ResourceFork");
const QByteArray MacFile::NativeFinderInfoAttribute = QByteArrayLiteral("com.apple.FinderInfo");
const QByteArray MacFile::NativeResourceForkAttribute = QByteArrayLiteral("com.apple.ResourceFork");

namespace {

// The largest entry table an AppleDouble header can have.
constexpr qint64 MaxHeaderSize = 26 + 12 * 65535;

// The Mac attributes a file has, from one listing: names absent from it are not asked for.
// Where the list can't be read, each name is asked for, as before the listing existed.
class MacAttributes {
public:
    MacAttributes(const ExtendedAttributes &attributes, const QString &path)
        : m_attributes(attributes)
        , m_path(path)
    {
        int error = 0;
        m_names = attributes.names(path, &error);
    }

    std::optional<QByteArray> value(const QByteArray &prefixed, const QByteArray &native) const
    {
        if (std::optional<QByteArray> v = valueIfListed(prefixed))
            return v;
        // Linux refuses names outside its namespaces; elsewhere the native name is the one in use.
        return valueIfListed(native);
    }

private:
    std::optional<QByteArray> valueIfListed(const QByteArray &name) const
    {
        if (m_names && !m_names->contains(name))
            return std::nullopt;
        return m_attributes.value(m_path, name);
    }

    const ExtendedAttributes &m_attributes;
    const QString &m_path;
    std::optional<QByteArrayList> m_names;
};

bool isRegularFile(const QString &path)
{
    struct ::stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const QString &path)
{
    struct ::stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

const QString MacOSXFolderName = QStringLiteral("__MACOSX");

std::optional<QByteArray> readSidecar(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(limit);
}

} // namespace

struct MacFile::Found : MacFile::Facts {
    std::optional<QByteArray> fork;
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

bool MacOSXFolderCache::hasMacOSXFolder(const QString &folder)
{
    const auto known = m_folders.constFind(folder);
    if (known != m_folders.cend())
        return *known;
    // A bounded memory for a long run over many folders: start again rather than grow.
    if (m_folders.size() >= MaxFolders)
        clear();
    const bool has = isFolder(folder == QLatin1String("/") ? folder + MacOSXFolderName
                                                           : folder + QLatin1Char('/') + MacOSXFolderName);
    m_folders.insert(folder, has);
    return has;
}

bool MacOSXFolderCache::hasMacOSXFolderAbove(QStringView folder)
{
    if (!m_lastFolder.isNull() && folder == m_lastFolder)
        return m_lastAbove;
    if (m_above.size() >= MaxFolders)
        clear();
    // Up from the folder, nearest first as the mirrors are looked for, to the first folder that
    // holds a __MACOSX folder or whose answer is known: the folders passed on the way share it.
    QStringList passed;
    QString current = folder.toString();
    bool above = false;
    for (;;) {
        const auto known = m_above.constFind(current);
        if (known != m_above.cend()) {
            above = *known;
            break;
        }
        passed.append(current);
        if (hasMacOSXFolder(current)) {
            above = true;
            break;
        }
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        if (current.size() <= 1 || slash < 0)
            break;
        current = slash == 0 ? QStringLiteral("/") : current.left(slash);
    }
    for (const QString &f : std::as_const(passed))
        m_above.insert(f, above);
    m_lastFolder = folder.toString();
    m_lastAbove = above;
    return above;
}

void MacOSXFolderCache::clear()
{
    m_folders.clear();
    m_above.clear();
    m_lastFolder = QString();
}

namespace {

// The sidecar's path for a file whose path is known to be clean (or not).
QString sidecarPathOf(const QString &path, bool clean)
{
    // A clean path with a folder part needs no file system look-up: the sidecar is its sibling.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && slash + 1 < path.size() && (clean || QDir::cleanPath(path) == path)) {
        const QStringView view(path);
        QString sidecar;
        sidecar.reserve(path.size() + 2);
        sidecar.append(view.left(slash + 1)).append(QLatin1String("._")).append(view.mid(slash + 1));
        return sidecar;
    }
    const QFileInfo info(path);
    return info.dir().filePath(QStringLiteral("._") + info.fileName());
}

// The path made absolute and clean, as the mirrors are looked for from it; most paths are so
// already.
QString absoluteCleanPath(const QString &path, bool clean)
{
    return clean ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Calls visit(folder, candidate) for each folder above the file (an absolute, clean path),
// nearest first, with a function that makes the sidecar path that folder's __MACOSX would hold;
// stops when visit answers false.
template<typename Visit>
void forEachMacOSXCandidate(const QString &absolute, Visit visit)
{
    qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    const QString mirrored = QStringLiteral("._") + absolute.mid(slash + 1);
    // For the folder absolute[0, slash): its __MACOSX mirrors absolute[slash + 1, …) with the
    // file's name made a sidecar name.
    for (;;) {
        const QString folder = slash == 0 ? QStringLiteral("/") : absolute.left(slash);
        // Made only when asked for: most folders hold no __MACOSX folder to look in.
        const auto candidate = [&] {
            const qsizetype nameAt = absolute.lastIndexOf(QLatin1Char('/')) + 1;
            const QString below = absolute.mid(slash + 1, nameAt - slash - 1) + mirrored;
            return (slash == 0 ? QString() : folder) + QLatin1Char('/') + MacOSXFolderName + QLatin1Char('/') + below;
        };
        if (!visit(folder, candidate) || slash == 0)
            return;
        slash = absolute.lastIndexOf(QLatin1Char('/'), slash - 1);
        if (slash < 0)
            return;
    }
}

} // namespace

QString MacFile::sidecarPath(const QString &path)
{
    return sidecarPathOf(path, paths::isCleanAbsolutePath(path));
}

QStringList MacFile::macOSXSidecarPaths(const QString &path)
{
    QStringList out;
    forEachMacOSXCandidate(absoluteCleanPath(path, paths::isCleanAbsolutePath(path)), [&](const QString &, const auto &candidate) {
        out.append(candidate());
        return true;
    });
    return out;
}

QString MacFile::findSidecar(const QString &path, Source *source)
{
    if (FileFactsPass *pass = FileFactsPass::current())
        return findSidecar(path, pass->macOSXFolders(), source);
    MacOSXFolderCache once;
    return findSidecar(path, once, source);
}

QString MacFile::findSidecar(const QString &path, MacOSXFolderCache &folders, Source *source)
{
    const bool clean = paths::isCleanAbsolutePath(path);
    const QString beside = sidecarPathOf(path, clean);
    if (isRegularFile(beside)) {
        if (source)
            *source = Source::Sidecar;
        return beside;
    }
    QString found;
    const QString absolute = absoluteCleanPath(path, clean);
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    // Most files have no __MACOSX folder anywhere above them: one answer per folder of files.
    if (slash < 0 || !folders.hasMacOSXFolderAbove(QStringView(absolute).left(slash == 0 ? 1 : slash))) {
        if (source)
            *source = Source::None;
        return found;
    }
    forEachMacOSXCandidate(absolute, [&](const QString &folder, const auto &candidate) {
        // Only a folder holding a __MACOSX folder can hold the mirror.
        if (folders.hasMacOSXFolder(folder)) {
            const QString mirror = candidate();
            if (isRegularFile(mirror))
                found = mirror;
        }
        return found.isNull();
    });
    if (source)
        *source = found.isNull() ? Source::None : Source::MacOSXFolder;
    return found;
}

MacFile::Found MacFile::find(bool wantFinderInfo, bool readForkBytes) const
{
    // The look for the Finder info and the fork's size, the one a file's information makes, is
    // kept for the pass; the fork's bytes are never kept. Only the system's attributes can be
    // asked again with the same answer.
    FileFactsPass *pass = FileFactsPass::current();
    if (!pass || !wantFinderInfo || readForkBytes || &m_attributes != &ExtendedAttributes::system())
        return findUncached(wantFinderInfo, readForkBytes);
    FileFactsPass::PathFacts &facts = pass->facts(m_path);
    if (facts.mac) {
        Found found;
        static_cast<Facts &>(found) = *facts.mac;
        return found;
    }
    Found found = findUncached(wantFinderInfo, readForkBytes);
    facts.mac = static_cast<const Facts &>(found);
    return found;
}

MacFile::Found MacFile::findUncached(bool wantFinderInfo, bool readForkBytes) const
{
    Found found;
    if (m_path.isEmpty())
        return found;
    const MacAttributes attributes(m_attributes, m_path);
    if (wantFinderInfo) {
        if (auto bytes = attributes.value(FinderInfoAttribute, NativeFinderInfoAttribute)) {
            found.finderInfo = FinderInfo::fromBytes(*bytes);
            if (found.finderInfo)
                found.finderInfoSource = Source::ExtendedAttributes;
        }
    }
    if (auto bytes = attributes.value(ResourceForkAttribute, NativeResourceForkAttribute)) {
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
    if (!parsed.value) {
        found.sidecarUnread = readWhole;
        return found;
    }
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

MacFile::Facts MacFile::lookAtFacts() const
{
    return findUncached(true, false);
}

MacFile::Summary MacFile::summary() const
{
    const Found found = find(true, false);
    Summary summary{found.finderInfo, found.forkSize};
    if (!summary.resourceForkSize && found.sidecarUnread)
        summary.resourceForkSize = resourceForkSize();
    return summary;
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
