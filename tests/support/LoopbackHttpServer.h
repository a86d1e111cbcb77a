#pragma once

// A small web server on 127.0.0.1 with canned replies, for code that asks servers: each path
// answers what the test set for it (or 404), and every request that came in is kept. Runs on
// the test's own event loop, so the code under test must be waited for with processEventsUntil.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

namespace kestora::test {

class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/xml; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> headers; // beyond Content-Type and Content-Length
        bool silent = false;        // takes the request and never answers
        bool withoutLength = false; // no Content-Length: the end of the connection ends the body
    };
    struct Request {
        QByteArray method;
        QByteArray target; // path and query, as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    };

    // Listens on a free port of the loopback interface.
    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:PORT" followed by path.
    QString url(const QString &path = QStringLiteral("/")) const;

    void setReply(const QByteArray &path, const Reply &reply) { m_replies.insert(path, reply); }
    static Reply silentReply();
    const QList<Request> &requests() const { return m_requests; }

    // A loopback port on which nothing listens (it was free a moment ago).
    static quint16 closedPort();

private:
    void serve(class QTcpSocket *socket);

    QTcpServer m_server;
    QMap<QByteArray, Reply> m_replies;
    QList<Request> m_requests;
};

} // namespace kestora::test
