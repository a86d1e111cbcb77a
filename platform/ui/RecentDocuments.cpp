/*
 * Keeps the recent list in the user defaults and holds no copy of its own, so every call reads the
 * stored value afresh. paths() cleans what it reads, dropping empty and repeated entries and
 * cutting to the limit; the changing methods start from that cleaned list and write it back whole.
 * The Defaults object must outlive this one.
 */
#include "platform/ui/RecentDocuments.h"

#include "platform/core/Defaults.h"

#include <QFileInfo>

namespace kestora::platform {

RecentDocuments::RecentDocuments(Defaults &defaults, int limit) : m_defaults(defaults), m_limit(qMax(1, limit)) {}

QStringList RecentDocuments::paths() const
{
    // An INI file cannot tell a list of one from a lone text, so a text counts as a list of one.
    const QVariant stored = m_defaults.objectForKey(QLatin1String(kDefaultsKey));
    const QStringList storedPaths = stored.typeId() == QMetaType::QString
                                        ? QStringList{stored.toString()}
                                        : m_defaults.stringArrayForKey(QLatin1String(kDefaultsKey));
    QStringList result;
    for (const QString &path : storedPaths) {
        if (!path.isEmpty() && !result.contains(path))
            result << path;
    }
    return result.mid(0, m_limit);
}

QStringList RecentDocuments::existingPaths() const
{
    QStringList result;
    // Missing files are only left out of the result, not of the store, so a file that comes back
    // is listed again.
    for (const QString &path : paths()) {
        if (QFileInfo(path).isFile())
            result << path;
    }
    return result;
}

void RecentDocuments::add(const QString &path)
{
    if (path.isEmpty())
        return;
    QStringList list = paths();
    // Removing first keeps the path from appearing twice: adding b to a, b, c gives b, a, c.
    list.removeAll(path);
    list.prepend(path);
    store(list.mid(0, m_limit));
}

void RecentDocuments::remove(const QString &path)
{
    QStringList list = paths();
    if (list.removeAll(path) > 0)
        store(list);
}

void RecentDocuments::clear()
{
    m_defaults.remove(QLatin1String(kDefaultsKey));
}

void RecentDocuments::store(const QStringList &paths)
{
    m_defaults.setValue(QLatin1String(kDefaultsKey), paths);
}

} // namespace kestora::platform
