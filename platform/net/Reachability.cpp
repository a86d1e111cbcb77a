/*
 * Tests a host by opening a TCP connection and closing it again without sending anything. The text
 * is first reduced to a host and port, then one socket and one timer per test race, and the first
 * signal gives the answer. Tests share nothing but the time limit, so they may overlap.
 */
#include "platform/net/Reachability.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace kestora::platform {

ReachabilityTarget reachabilityTarget(const QString &hostOrUrl)
{
    const QString text = hostOrUrl.trimmed();
    if (text.isEmpty())
        return {};
    if (text.contains(QLatin1String("://"))) {
        const QUrl url(text);
        const QString scheme = url.scheme().toLower();
        const int defaultPort = scheme == QLatin1String("http") ? 80 : 443;
        return {url.host(), quint16(url.port(defaultPort))};
    }
    // A bare host, perhaps with a port: read it as the authority of an address.
    const QUrl url(QStringLiteral("https://") + text);
    // Without the prefix QUrl would take "u.example" in "u.example:8443" for the scheme.
    return {url.host(), quint16(url.port(443))};
}

ConnectionReachability::ConnectionReachability(int timeoutMs, QObject *parent) : QObject(parent), m_timeoutMs(timeoutMs) {}

void ConnectionReachability::checkHost(const QString &hostOrUrl, Answer answer)
{
    const ReachabilityTarget target = reachabilityTarget(hostOrUrl);
    if (target.host.isEmpty()) {
        QTimer::singleShot(0, this, [answer = std::move(answer)] {
            if (answer)
                answer(false);
        });
        return;
    }
    // The socket is the test's life: it answers once, then goes; the timer is its child.
    auto *socket = new QTcpSocket(this);
    auto *timer = new QTimer(socket);
    // The three handlers hold copies of finish, and the shared pointer makes them all refer to one
    // Answer.
    auto shared = std::make_shared<Answer>(std::move(answer));
    const auto finish = [socket, timer, shared](bool reachable) {
        timer->stop();
        // Disconnected before abort so nothing it emits re-enters finish; deleted later because
        // finish runs inside a signal of the socket or its child timer.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        const Answer call = std::move(*shared);
        if (call)
            call(reachable);
    };
    connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true); });
    connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [finish] { finish(false); });
    // Started before connecting, so the name look-up counts towards the limit.
    timer->start(m_timeoutMs);
    socket->connectToHost(target.host, target.port);
}

Reachability &Reachability::system()
{
    // Never deleted, so static destruction at exit does not touch its sockets.
    static auto *reachability = new ConnectionReachability();
    return *reachability;
}

} // namespace kestora::platform
