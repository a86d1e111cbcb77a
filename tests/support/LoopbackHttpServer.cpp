/*
 * Listens on a loopback port and answers each request from the reply map, looked up by path.
 * Signals drive it: a new connection hands its socket to serve, and every readyRead runs the
 * parser again over that connection's growing buffer, so the owning thread must run its event
 * loop. A request is recorded before its reply is chosen, which keeps silent and unknown paths in
 * the list too.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace kestora::test {

LoopbackHttpServer::LoopbackHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QString LoopbackHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

LoopbackHttpServer::Reply LoopbackHttpServer::silentReply()
{
    Reply reply;
    reply.silent = true;
    return reply;
}

quint16 LoopbackHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    // A request may arrive in several pieces, so the buffer has to outlive a single readyRead; it
    // is freed when the socket is destroyed.
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With headers ending at index 50 and a Content-Length of 10, the buffer needs 64 bytes;
        // at 60 this waits for the next readyRead.
        if (buffer->size() - (headerEnd + 4) < length)
            return; // the body is still coming
        request.body = buffer->mid(headerEnd + 4, length);
        buffer->clear();
        m_requests.append(request);

        const auto found = m_replies.constFind(request.path());
        Reply reply;
        if (found == m_replies.constEnd()) {
            reply.status = 404;
            reply.body = "not here";
        } else {
            reply = *found;
        }
        if (reply.silent)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
        answer += "Content-Type: " + reply.contentType + "\r\n";
        if (!reply.withoutLength)
            answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            answer += name + ": " + value + "\r\n";
        answer += "Connection: close\r\n\r\n";
        answer += reply.body;
        socket->write(answer);
        // Pending bytes are still sent before the socket closes. For a reply without a length,
        // this close is what tells the client that the body is complete.
        socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace kestora::test
