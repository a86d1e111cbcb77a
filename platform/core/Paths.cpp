#include "platform/core/Paths.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kestora::platform::paths {

namespace {

const QChar Slash = QLatin1Char('/');

// Runs of separators made one, trailing separators dropped ("/" stays "/").
QString collapsed(const QString &path)
{
    // Most paths are clean already; they are answered as they are, without a copy (names shown
    // in a sort of thousands of entries come from here).
    if (!path.contains(QLatin1String("//")) && !(path.size() > 1 && path.endsWith(Slash)))
        return path;
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        if (c == Slash && out.endsWith(Slash))
            continue;
        out.append(c);
    }
    if (out.size() > 1 && out.endsWith(Slash))
        out.chop(1);
    return out;
}

// Where the last component of a collapsed path starts.
qsizetype lastComponentStart(const QString &collapsedPath)
{
    if (collapsedPath == QLatin1String("/"))
        return 0;
    return collapsedPath.lastIndexOf(Slash) + 1;
}

// Index of the extension's dot in a collapsed path, or -1: a dot that starts or ends the last
// component does not begin an extension.
qsizetype extensionDot(const QString &collapsedPath)
{
    const qsizetype start = lastComponentStart(collapsedPath);
    const qsizetype dot = collapsedPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= start || dot == collapsedPath.size() - 1)
        return -1;
    return dot;
}

QString homeFolderOf(const QByteArray *user)
{
    if (!user) {
        const QByteArray home = qgetenv("HOME");
        if (!home.isEmpty())
            return QFile::decodeName(home);
    }
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry {};
    passwd *result = nullptr;
    const int rc = user ? getpwnam_r(user->constData(), &entry, buffer.data(), buffer.size(), &result)
                        : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
    if (rc != 0 || !result || !result->pw_dir)
        return {};
    return QFile::decodeName(QByteArray(result->pw_dir));
}

enum class Item { Missing, Link, Other };

// One look at the item itself (a link not followed): whether it is there and, for a link, where
// it points. A link whose target can't be read counts as something that is there.
Item lookAt(const QString &path, QString *target, const FolderResolutions::ItemLook &look)
{
    bool isLink = false;
    if (look) {
        if (!look(path, &isLink))
            return Item::Missing;
    } else {
        struct stat st {};
        if (lstat(QFile::encodeName(path).constData(), &st) != 0)
            return Item::Missing;
        isLink = S_ISLNK(st.st_mode);
    }
    if (!isLink)
        return Item::Other;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size() - 1);
    if (n < 0)
        return Item::Other;
    *target = QFile::decodeName(QByteArray(buffer.data(), n));
    return Item::Link;
}

// How far a walk along a path's components has come.
struct Walk {
    QStringList resolved;
    // resolved joined, each part after a slash: the next candidate is made from it.
    QString path;
    int hops = 0;
    bool stillResolving = true;

    void append(const QString &part)
    {
        resolved.append(part);
        path += Slash + part;
    }
    void removeLast()
    {
        resolved.removeLast();
        path.truncate(path.lastIndexOf(Slash));
    }
    void clear()
    {
        resolved.clear();
        path.clear();
    }
};

// Walks the components (back of the list = next); a link's target is spliced in front of the rest.
void walk(Walk &state, QStringList pending, const FolderResolutions::ItemLook &look = {})
{
    while (!pending.isEmpty()) {
        const QString part = pending.takeLast();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!state.resolved.isEmpty())
                state.removeLast();
            continue;
        }
        const QString candidate = state.path + Slash + part;
        if (state.stillResolving) {
            QString target;
            const Item item = lookAt(candidate, &target, look);
            if (item == Item::Link && state.hops < 64) {
                ++state.hops;
                if (target.startsWith(Slash))
                    state.clear();
                QStringList targetParts = target.split(Slash, Qt::SkipEmptyParts);
                std::reverse(targetParts.begin(), targetParts.end());
                pending.append(targetParts);
                continue;
            }
            // Past the first missing component there is nothing left to resolve; ".." still folds.
            if (item == Item::Missing)
                state.stillResolving = false;
        }
        state.append(part);
    }
}

thread_local FolderResolutions *t_folderResolutions = nullptr;

} // namespace

bool isAbsolutePath(const QString &path)
{
    return path.startsWith(Slash) || path.startsWith(QLatin1Char('~'));
}

bool isCleanAbsolutePath(QStringView path)
{
    if (path.isEmpty() || path.front() != Slash)
        return false;
    if (path.size() == 1)
        return true;
    if (path.back() == Slash)
        return false;
    // Each separator is followed by a component (the last character is none), so c[1] is there;
    // c[2] and c[3] are read only when the component is long enough to hold them.
    const QChar *const end = path.data() + path.size();
    for (const QChar *c = path.data(); c != end; ++c) {
        if (*c != Slash)
            continue;
        const qsizetype rest = end - c - 1;
        if (c[1] == Slash)
            return false;
        if (c[1] != QLatin1Char('.'))
            continue;
        if (rest == 1 || c[2] == Slash)
            return false;
        if (c[2] == QLatin1Char('.') && (rest == 2 || c[3] == Slash))
            return false;
    }
    return true;
}

QString lastPathComponent(const QString &path)
{
    // The last run of non-separators is the answer; only a path of separators alone has none.
    // Read from the end, so the thousands of names a sort shows cost no scan of their folders.
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == Slash)
        --end;
    if (end == 0)
        return path.isEmpty() ? path : QStringLiteral("/");
    const qsizetype start = path.lastIndexOf(Slash, end - 1) + 1;
    if (start == 0 && end == path.size())
        return path;
    return path.mid(start, end - start);
}

QString pathExtension(const QString &path)
{
    const QString p = collapsed(path);
    const qsizetype dot = extensionDot(p);
    return dot < 0 ? QString(QLatin1String("")) : p.mid(dot + 1);
}

QString stringByDeletingLastPathComponent(const QString &path)
{
    const QString p = collapsed(path);
    if (p == QLatin1String("/"))
        return p;
    const qsizetype slash = p.lastIndexOf(Slash);
    if (slash < 0)
        return QString(QLatin1String(""));
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

QString stringByDeletingPathExtension(const QString &path)
{
    const QString p = collapsed(path);
    const qsizetype dot = extensionDot(p);
    return dot < 0 ? p : p.left(dot);
}

QString stringByAppendingPathComponent(const QString &path, const QString &component)
{
    if (path.isEmpty())
        return collapsed(component);
    if (component.isEmpty())
        return collapsed(path);
    return collapsed(path + Slash + component);
}

QString stringByAppendingPathExtension(const QString &path, const QString &extension)
{
    const QString p = collapsed(path);
    if (extension.contains(Slash) || p.isEmpty() || p == QLatin1String("/"))
        return {};
    if (extension.isEmpty())
        return p;
    return p + QLatin1Char('.') + extension;
}

QStringList pathComponents(const QString &path)
{
    QStringList out;
    if (path.isEmpty())
        return out;
    if (path.startsWith(Slash))
        out.append(QStringLiteral("/"));
    const QStringList parts = path.split(Slash, Qt::SkipEmptyParts);
    out.append(parts);
    if (path.size() > 1 && path.endsWith(Slash) && !parts.isEmpty())
        out.append(QStringLiteral("/"));
    return out;
}

QString pathWithComponents(const QStringList &components)
{
    QString joined = components.join(Slash);
    QString out;
    out.reserve(joined.size());
    for (QChar c : joined) {
        if (c == Slash && out.endsWith(Slash))
            continue;
        out.append(c);
    }
    return out;
}

QString stringByExpandingTildeInPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    qsizetype slash = path.indexOf(Slash);
    if (slash < 0)
        slash = path.size();
    QString home;
    if (slash == 1) {
        home = homeFolderOf(nullptr);
    } else {
        const QByteArray user = QFile::encodeName(path.mid(1, slash - 1));
        home = homeFolderOf(&user);
    }
    if (home.isEmpty())
        return path;
    return collapsed(home + path.mid(slash));
}

QString stringByAbbreviatingWithTildeInPath(const QString &path)
{
    const QString home = collapsed(homeFolderOf(nullptr));
    const QString p = collapsed(path);
    if (home.isEmpty() || home == QLatin1String("/"))
        return p;
    if (p == home)
        return QStringLiteral("~");
    if (p.startsWith(home + Slash))
        return QLatin1Char('~') + p.mid(home.size());
    return p;
}

QString stringByStandardizingPath(const QString &path)
{
    const QString expanded = collapsed(stringByExpandingTildeInPath(path));
    if (expanded.isEmpty())
        return expanded;
    const bool absolute = expanded.startsWith(Slash);
    QStringList kept;
    for (const QString &part : expanded.split(Slash, Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (absolute && part == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    if (absolute)
        return Slash + kept.join(Slash);
    return kept.isEmpty() ? QStringLiteral(".") : kept.join(Slash);
}

struct FolderResolutions::Walks {
    // Keyed by the folder as "/" and its components joined, as they came in (".." included).
    QHash<QString, Walk> byFolder;
    ItemLook look;
    // The folder asked for last, and its walk: the files of a folder mostly come one after another.
    QString lastFolder;
    Walk lastWalk;

    // The walk over the first `count` components, from the remembered walk of the folder above:
    // the walk goes component by component, so it is the same as walking the whole prefix.
    const Walk &ofFolder(const QStringList &parts, qsizetype count)
    {
        static const Walk start;
        if (count == 0)
            return start;
        const QString key = Slash + parts.mid(0, count).join(Slash);
        const auto known = byFolder.constFind(key);
        if (known != byFolder.cend())
            return *known;
        Walk state = ofFolder(parts, count - 1);
        walk(state, { parts[count - 1] }, look);
        return *byFolder.insert(key, std::move(state));
    }

    // The same for a clean absolute folder other than "/", whose components are the key as it
    // stands.
    const Walk &ofCleanFolder(QStringView folder)
    {
        if (!lastFolder.isNull() && folder == lastFolder)
            return lastWalk;
        lastFolder = folder.toString();
        const auto known = byFolder.constFind(lastFolder);
        if (known != byFolder.cend()) {
            lastWalk = *known;
            return lastWalk;
        }
        QStringList parts = lastFolder.split(Slash, Qt::SkipEmptyParts);
        lastWalk = ofFolder(parts, parts.size());
        return lastWalk;
    }
};

FolderResolutions::FolderResolutions(ItemLook look)
    : m_outer(t_folderResolutions)
    , m_walks(std::make_unique<Walks>())
{
    m_walks->look = std::move(look);
    // Inside another: the outer one remembers until it ends.
    if (!m_outer)
        t_folderResolutions = this;
}

FolderResolutions::~FolderResolutions()
{
    if (!m_outer)
        t_folderResolutions = nullptr;
}

QString stringByResolvingSymlinksInPath(const QString &path)
{
    const QString expanded = stringByExpandingTildeInPath(path);
    if (!expanded.startsWith(Slash))
        return stringByStandardizingPath(expanded);

    // A clean path in a folder: go on from the folder's walk, and where neither the folder nor
    // the file changes anything, answer the path as it came, without splitting or joining it.
    const qsizetype slash = expanded.lastIndexOf(Slash);
    if (t_folderResolutions && slash > 0 && isCleanAbsolutePath(expanded)) {
        FolderResolutions::Walks &walks = *t_folderResolutions->m_walks;
        const QStringView folder = QStringView(expanded).left(slash);
        const Walk &above = walks.ofCleanFolder(folder);
        const QStringView leaf = QStringView(expanded).mid(slash + 1);
        const QString candidate = above.path == folder ? expanded : above.path + Slash + leaf.toString();
        QString target;
        if (!above.stillResolving || lookAt(candidate, &target, walks.look) != Item::Link)
            return candidate;
        Walk state = above;
        walk(state, { leaf.toString() }, walks.look);
        return state.path.isEmpty() ? QString(Slash) : state.path;
    }

    const QStringList parts = expanded.split(Slash, Qt::SkipEmptyParts);
    Walk state;
    if (t_folderResolutions && parts.size() > 1) {
        state = t_folderResolutions->m_walks->ofFolder(parts, parts.size() - 1);
        walk(state, { parts.last() }, t_folderResolutions->m_walks->look);
    } else {
        QStringList pending = parts;
        std::reverse(pending.begin(), pending.end());
        walk(state, std::move(pending));
    }
    return state.path.isEmpty() ? QString(Slash) : state.path;
}

} // namespace kestora::platform::paths
