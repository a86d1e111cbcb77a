#pragma once

// Fetching a small document over HTTP without ever making the caller wait: the answer comes
// back through a callback on the calling thread's event loop. Every fetch has a time limit and
// a size limit, and only addresses that are safe to ask are asked at all.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace kestora::platform {

// https addresses, and http addresses of this machine's own loopback interface (where nothing
// travels over a network for anyone to change on the way).
bool isSafeFetchUrl(const QUrl &url);

struct FetchLimits {
    int timeoutMs = 15000;               // for the whole fetch, redirects included
    qint64 maximumBytes = 1024 * 1024;   // a longer reply is refused, not cut short
    int maximumRedirects = 5;
};

struct FetchResult {
    QByteArray body;
    QString error; // null when the body is the server's whole successful reply
    bool ok() const { return error.isNull(); }
};

class HttpFetch : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const FetchResult &)>;

    explicit HttpFetch(QObject *parent = nullptr);
    ~HttpFetch() override;

    // GETs url and calls done exactly once with the reply or the reason there is none: an
    // unsafe address (also one a redirect leads to), a network failure, an HTTP status other
    // than 2xx, a reply over the size limit, or the time limit. Fetches may overlap; one that is
    // still running when this object goes is dropped without calling done.
    void get(const QUrl &url, Completion done, const FetchLimits &limits = {});

private:
    QNetworkAccessManager *m_manager;
};

} // namespace kestora::platform
