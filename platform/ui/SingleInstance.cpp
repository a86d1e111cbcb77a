#include "platform/ui/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kestora::platform {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 3000;
// A message longer than this is not from us; the connection is dropped.
constexpr qint64 kMaximumMessage = 4 << 20;

// lstat, so that a link to somebody's folder is seen as a link, not as that folder.
bool isPrivateFolder(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}
} // namespace

SingleInstance::SingleInstance(const QString &serverName, QObject *parent) : QObject(parent), m_serverName(serverName) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketFolder(const QString &runtimeDir, const QString &tempDir)
{
    if (QDir::isAbsolutePath(runtimeDir) && isPrivateFolder(runtimeDir))
        return QDir::cleanPath(runtimeDir);
    if (!QDir::isAbsolutePath(tempDir))
        return {};
    // The temporary folder is shared by every user: the folder is made here with mode 0700, and
    // one that was already there is used only when it is a folder of ours that nobody else can
    // enter (another user may have made it first, or left a link in its place).
    const QString own = QDir::cleanPath(tempDir) + QStringLiteral("/kestora-") + QString::number(::geteuid());
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(own) ? own : QString();
}

QString SingleInstance::defaultServerName(const QString &applicationName)
{
    // One per user and display: an application running on another display (a second seat, a
    // virtual frame buffer) must not take windows meant for this one.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    for (QChar &c : display) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    }
    const QString folder = socketFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + applicationName + QLatin1Char('-') + display;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::forwardToRunningInstance(const QStringList &paths)
{
    if (m_serverName.isEmpty())
        return false;
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QFileInfo(path).absoluteFilePath();

    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
        QByteArray message;
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << absolute;
        QByteArray framed;
        QDataStream(&framed, QIODevice::WriteOnly) << static_cast<quint32>(message.size());
        framed += message;
        socket.write(framed);
        if (socket.waitForBytesWritten(kWriteTimeoutMs)) {
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(kWriteTimeoutMs);
            return true;
        }
    }

    // Nobody answered: a server file left by a process that died is removed before listening.
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        QLocalServer::removeServer(m_serverName);
        m_server->listen(m_serverName);
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return false;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readMessage = [this, socket] {
            if (socket->bytesAvailable() < 4)
                return;
            quint32 size = 0;
            QDataStream(socket->peek(4)) >> size;
            if (size > kMaximumMessage) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 4 + static_cast<qint64>(size))
                return;
            socket->read(4);
            const QByteArray message = socket->read(size);
            QStringList paths;
            QDataStream stream(message);
            stream >> paths;
            if (stream.status() != QDataStream::Ok)
                return;
            emit filesReceived(paths);
        };
        connect(socket, &QLocalSocket::readyRead, this, readMessage);
        readMessage();
    }
}

} // namespace kestora::platform
