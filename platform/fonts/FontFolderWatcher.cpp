#include "platform/fonts/FontFolderWatcher.h"

#include "platform/core/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>

namespace kestora::platform {

FontFolderWatcher::FontFolderWatcher(std::shared_ptr<FontRegistry> registry, NotificationCenter *center,
                                     QObject *parent)
    : QObject(parent), m_registry(std::move(registry)),
      m_center(center ? center : &DistributedNotificationCenter::defaultCenter())
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kDefaultSettleMilliseconds);
    connect(&m_settleTimer, &QTimer::timeout, this, &FontFolderWatcher::rescanNow);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FontFolderWatcher::folderChanged);
    watchRegistryFolders();
}

FontFolderWatcher::~FontFolderWatcher() = default;

void FontFolderWatcher::setSettleInterval(int milliseconds)
{
    m_settleTimer.setInterval(milliseconds < 0 ? 0 : milliseconds);
}

int FontFolderWatcher::settleInterval() const
{
    return m_settleTimer.interval();
}

QStringList FontFolderWatcher::watchedDirectories() const
{
    return m_watcher.directories();
}

void FontFolderWatcher::folderChanged(const QString &path)
{
    if (m_standIns.contains(path)) {
        // A folder above a missing font folder changes for many reasons (it may be the home
        // folder); only the font folder, or a folder on the way to it, appearing matters.
        QStringList before = m_watcher.directories();
        watchRegistryFolders();
        QStringList after = m_watcher.directories();
        before.sort();
        after.sort();
        if (before == after)
            return;
    }
    // Restarting on every change waits for a burst to end before one rebuild.
    m_settleTimer.start();
}

void FontFolderWatcher::rescanNow()
{
    m_settleTimer.stop();
    if (!m_registry)
        return;
    const bool succeeded = m_registry->rescan();
    // Folders may have come or gone with the change (a new family folder).
    watchRegistryFolders();
    if (succeeded) {
        m_center->post(kATSDBChangedNotification);
        m_center->post(kATSDBChanged256Notification);
    }
    emit rescanned(succeeded);
}

void FontFolderWatcher::watchRegistryFolders()
{
    QStringList wanted;
    QSet<QString> fontFolders;
    QSet<QString> standIns;
    if (m_registry) {
        for (const QString &directory : m_registry->fontDirectories()) {
            // A configured folder that does not exist yet (~/.local/share/fonts before the first
            // font is installed) is watched through the nearest folder above it that does: its
            // creation is a change there, and the rebuild that follows watches the folder itself.
            QString existing = QDir::cleanPath(directory);
            while (!QFileInfo(existing).isDir()) {
                const QString parent = QFileInfo(existing).path();
                if (parent == existing)
                    break;
                existing = parent;
            }
            if (!QFileInfo(existing).isDir())
                continue;
            if (existing == QDir::cleanPath(directory))
                fontFolders.insert(existing);
            else
                standIns.insert(existing);
            if (!wanted.contains(existing))
                wanted.append(existing);
        }
    }
    m_standIns = standIns - fontFolders;
    const QStringList watched = m_watcher.directories();
    QStringList gone;
    for (const QString &directory : watched) {
        if (!wanted.contains(directory))
            gone.append(directory);
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &directory : wanted) {
        if (!watched.contains(directory))
            added.append(directory);
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

} // namespace kestora::platform
