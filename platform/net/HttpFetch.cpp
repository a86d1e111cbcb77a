/*
 * Runs GET requests whose outcome reaches the caller as one FetchResult through the event loop. An
 * address passes isSafeFetchUrl before the request and again at each redirect. Handlers for the
 * clock, redirects, headers, data and the end of the reply share one Fetch object, and whichever
 * settles the matter first goes through finish, which silences the others. The reply is the
 * context of those handlers, so they and the Fetch they hold go when it is deleted.
 */
#include "platform/net/HttpFetch.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace kestora::platform {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// One fetch: finishes once, whichever of the reply, the size limit or the clock comes first.
struct Fetch {
    QPointer<QNetworkReply> reply;
    QTimer timer;
    QByteArray body;
    FetchLimits limits;
    HttpFetch::Completion done;
    bool finished = false;

    void finish(const FetchResult &result)
    {
        if (finished)
            return;
        // Set before the abort, because abort can emit finished and the completion can run
        // arbitrary code; a second entry then returns at once.
        finished = true;
        timer.stop();
        if (reply) {
            // Signals are cut before abort so that the abort is not reported as a network error.
            // Deletion is deferred because finish usually runs inside one of the reply's own
            // signals.
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
        // Moved out first, so what the callback captured is released when finish returns, not when
        // the reply is later deleted.
        const HttpFetch::Completion completion = std::move(done);
        if (completion)
            completion(result);
    }
    void fail(const QString &reason) { finish({{}, reason}); }
};

} // namespace

bool isSafeFetchUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

HttpFetch::HttpFetch(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

HttpFetch::~HttpFetch() = default;

void HttpFetch::get(const QUrl &url, Completion done, const FetchLimits &limits)
{
    if (!isSafeFetchUrl(url)) {
        // Asynchronous like every other answer, so a caller never sees done inside get.
        QTimer::singleShot(0, this, [done = std::move(done), text = url.toDisplayString()] {
            if (done)
                done({{}, QStringLiteral("refused to ask %1: only https addresses are asked").arg(text)});
        });
        return;
    }
    QNetworkRequest request(url);
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, which gives the
    // redirected handler below its chance to refuse the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits.maximumRedirects);

    auto fetch = std::make_shared<Fetch>();
    fetch->limits = limits;
    fetch->done = std::move(done);
    fetch->reply = m_manager->get(request);
    QNetworkReply *reply = fetch->reply;
    // The fetch lives as long as its reply's connections; when this object goes, the manager
    // takes its replies along and nothing is called.
    fetch->timer.setSingleShot(true);
    QObject::connect(&fetch->timer, &QTimer::timeout, reply, [fetch] {
        fetch->fail(QStringLiteral("no answer within %1 seconds").arg(fetch->limits.timeoutMs / 1000.0));
    });
    // Started once and not restarted by data or redirects, so a server that trickles bytes still
    // runs into it.
    fetch->timer.start(limits.timeoutMs);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [fetch](const QUrl &target) {
        if (isSafeFetchUrl(target))
            emit fetch->reply->redirectAllowed();
        else
            fetch->fail(QStringLiteral("refused a redirect to %1").arg(target.toDisplayString()));
    });
    // Refuses early when the announced length is too large. A reply without a length passes here
    // and is measured as it is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [fetch] {
        const QVariant length = fetch->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > fetch->limits.maximumBytes)
            fetch->fail(QStringLiteral("the reply is larger than %1 bytes").arg(fetch->limits.maximumBytes));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [fetch] {
        // Read as it comes and stop at the limit, so a server cannot make us hold more.
        const qint64 room = fetch->limits.maximumBytes - fetch->body.size();
        // The extra byte tells a reply of exactly the limit from a longer one: with a limit of 100
        // and 100 bytes held, room is 0 and read(1) succeeds only if there is more.
        fetch->body += fetch->reply->read(room + 1);
        if (fetch->body.size() > fetch->limits.maximumBytes)
            fetch->fail(QStringLiteral("the reply is larger than %1 bytes").arg(fetch->limits.maximumBytes));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [fetch] {
        QNetworkReply *r = fetch->reply;
        if (!r)
            return;
        // Qt reports statuses such as 404 as errors, so they end here with its text; the status
        // test below catches what is left, such as a 304.
        if (r->error() != QNetworkReply::NoError) {
            fetch->fail(r->errorString());
            return;
        }
        // Takes bytes that no readyRead handler has read yet, under the same limit plus one.
        fetch->body += r->read(fetch->limits.maximumBytes - fetch->body.size() + 1);
        if (fetch->body.size() > fetch->limits.maximumBytes) {
            fetch->fail(QStringLiteral("the reply is larger than %1 bytes").arg(fetch->limits.maximumBytes));
            return;
        }
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            fetch->fail(QStringLiteral("the server answered with status %1").arg(status));
            return;
        }
        fetch->finish({std::move(fetch->body), QString()});
    });
}

} // namespace kestora::platform
