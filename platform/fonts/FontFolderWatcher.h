#pragma once

// Watches the font folders of a registry and, once changes have settled, rebuilds the registry and
// announces the new font database on the distributed notification centre, as the system does
// when fonts are installed or removed.
//
// Lives on a thread with an event loop (the main thread): the file-system watcher and the settle
// timer deliver their events there.

#include "platform/fonts/FontRegistry.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

namespace kestora::platform {

class NotificationCenter;

// Posted (no object, no user info) after the font database changed.
inline const QString kATSDBChangedNotification = QStringLiteral("ATS_DB_Changed");
inline const QString kATSDBChanged256Notification = QStringLiteral("ATS_DB_Changed_256");

class FontFolderWatcher : public QObject {
    Q_OBJECT
public:
    // A burst of changes (a font installer copying a family) is announced once, this long after
    // the last change.
    static constexpr int kDefaultSettleMilliseconds = 1000;

    // Watches registry's font folders; posts on center, or on the distributed default centre.
    explicit FontFolderWatcher(std::shared_ptr<FontRegistry> registry, NotificationCenter *center = nullptr,
                               QObject *parent = nullptr);
    ~FontFolderWatcher() override;

    void setSettleInterval(int milliseconds);
    int settleInterval() const;

    // The folders being watched now: the font folders, and for a configured one that does not
    // exist yet the nearest folder above it that does.
    QStringList watchedDirectories() const;

    // Rebuilds and announces at once, without waiting for the settle time.
    void rescanNow();

signals:
    // After each rebuild; succeeded is false when the registry kept its old font set.
    void rescanned(bool succeeded);

private:
    void folderChanged(const QString &path);
    void watchRegistryFolders();

    std::shared_ptr<FontRegistry> m_registry;
    NotificationCenter *m_center;
    QFileSystemWatcher m_watcher;
    QTimer m_settleTimer;
    // Watched only because a configured font folder below them does not exist yet.
    QSet<QString> m_standIns;
};

} // namespace kestora::platform
