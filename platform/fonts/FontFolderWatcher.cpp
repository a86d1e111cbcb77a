#include "platform/fonts/FontFolderWatcher.h"

#include "platform/core/NotificationCenter.h"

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

void FontFolderWatcher::folderChanged()
{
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
    if (m_registry) {
        for (const QString &directory : m_registry->fontDirectories()) {
            if (QFileInfo(directory).isDir())
                wanted.append(directory);
        }
    }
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
