#include "platform/webview/WebEngineView.h"

#include <QByteArray>
#include <QPointer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace kestora::platform {

namespace {

class PolicyPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    WebView::NavigationPolicy policy;
    QUrl expected;       // the one navigation a post starts
    bool expectingHtml = false;
    QUrl htmlBase;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && expected.isValid() && url == expected) {
            expected = QUrl();
            return true;
        }
        // A text shown with setHtml arrives as a data: address (or as its base address).
        if (isMainFrame && expectingHtml && (url.scheme() == QLatin1String("data") || url == htmlBase)) {
            expectingHtml = false;
            return true;
        }
        if (!policy)
            return false;
        return policy({url, type == NavigationTypeLinkClicked ? WebView::NavigationType::LinkClicked
                                                              : WebView::NavigationType::Other,
                       isMainFrame});
    }
};

bool isUnreachable(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return false;
    constexpr int aborted = -3; // the engine's code for a load that was stopped or refused
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return info.errorCode() != aborted;
    default:
        return false;
    }
}

class WebEngineView : public WebView {
public:
    explicit WebEngineView(QWidget *parent) : m_view(new QWebEngineView(parent)), m_page(new PolicyPage(m_view))
    {
        m_view->setPage(m_page);
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [this] {
            if (m_callbacks.loadStarted)
                m_callbacks.loadStarted();
        });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool ok) {
            if (m_callbacks.loadFinished)
                m_callbacks.loadFinished(ok);
        });
        QObject::connect(m_page, &QWebEnginePage::loadingChanged, m_view, [this](const QWebEngineLoadingInfo &info) {
            if (isUnreachable(info) && m_callbacks.pageUnreachable)
                m_callbacks.pageUnreachable();
        });
    }
    ~WebEngineView() override
    {
        // The page outlives this object for a moment when its widget goes later: it must call
        // nothing of ours any more.
        if (m_view) {
            m_page->disconnect(m_view);
            m_page->policy = {};
            delete m_view.data();
        }
    }

    QWidget *widget() override { return m_view; }
    void setNavigationPolicy(NavigationPolicy policy) override { m_page->policy = std::move(policy); }
    void setCallbacks(Callbacks callbacks) override { m_callbacks = std::move(callbacks); }
    void post(const QUrl &url, const QByteArray &body) override
    {
        QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
        request.setPostData(body);
        m_page->expected = url;
        m_page->load(request);
    }
    void setHtml(const QString &html, const QUrl &baseUrl) override
    {
        m_page->expectingHtml = true;
        m_page->htmlBase = baseUrl;
        m_page->setHtml(html, baseUrl);
    }
    QUrl url() const override { return m_page->url(); }

private:
    QPointer<QWebEngineView> m_view;
    PolicyPage *m_page;
    Callbacks m_callbacks;
};

} // namespace

bool engineCanStart()
{
    // As the administrator the engine starts only with its sandbox turned off, and otherwise
    // ends the whole process; turning it off is the user's decision, never the application's.
    if (geteuid() != 0)
        return true;
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

WebViewFactory webEngineViewFactory()
{
    return [](QWidget *parent) -> std::unique_ptr<WebView> {
        if (!engineCanStart()) {
            qWarning("Web view: the web engine does not run as the administrator with its sandbox on");
            return nullptr;
        }
        return std::make_unique<WebEngineView>(parent);
    };
}

} // namespace kestora::platform
