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

    // The name for applicationName, the current user and the display.
    static QString defaultServerName(const QString &applicationName);

    // Hands paths (made absolute) to a running instance; true when one took them, and this
    // process should end. Otherwise this instance starts listening and becomes the running one.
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
