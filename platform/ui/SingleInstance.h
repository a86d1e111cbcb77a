#pragma once

// One running application per user: a second launch hands its files to the running one (as the
// desktop would hand them to an application that is already open) and ends.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace kestora::platform {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // serverName identifies the application for this user (see defaultServerName).
    explicit SingleInstance(const QString &serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket path for applicationName and the display, inside socketFolder() so that no
    // other local user can listen in its place and receive the files a launch hands over. Empty
    // when no such folder can be had: each launch then runs on its own.
    static QString defaultServerName(const QString &applicationName);

    // A folder only this user can enter: runtimeDir (normally $XDG_RUNTIME_DIR) when it is one,
    // else a 0700 folder of ours made under tempDir. A folder that is a link, another user's or
    // open to others is never used. Empty when neither is to be had.
    static QString socketFolder(const QString &runtimeDir, const QString &tempDir);

    // Hands paths (made absolute) to a running instance; true when one took them, and this
    // process should end. Otherwise this instance starts listening and becomes the running one
    // (unless the server name is empty).
    bool forwardToRunningInstance(const QStringList &paths);

    bool isListening() const;

signals:
    // A later launch handed these files over (empty: it was started without files).
    void filesReceived(const QStringList &paths);

private:
    void acceptConnections();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace kestora::platform
