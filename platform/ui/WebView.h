#pragma once

// A web view as the windows see it: it posts a request or shows a text, asks its owner about
// every navigation it did not start itself, and tells when a page starts and ends loading and
// when a page could not be reached at all. The engine behind it is made only when a window
// asks for a view (through a factory the application installs), so nothing that merely links
// the windows starts a browser engine.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace kestora::platform {

class WebView {
public:
    enum class NavigationType { LinkClicked, Other };
    struct Navigation {
        QUrl url;
        NavigationType type = NavigationType::Other;
        bool isMainFrame = true;
    };
    // true: the view follows the navigation.
    using NavigationPolicy = std::function<bool(const Navigation &)>;
    struct Callbacks {
        std::function<void()> loadStarted;
        std::function<void(bool ok)> loadFinished;
        // The page asked for could not be reached (no connection, no such host, a broken
        // certificate); not called for a load that was stopped or refused.
        std::function<void()> pageUnreachable;
    };

    virtual ~WebView() = default;

    virtual QWidget *widget() = 0;
    virtual void setNavigationPolicy(NavigationPolicy policy) = 0;
    // No callback is called once the view is being destroyed.
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // A POST of body, sent as it is, to url. The view follows this one navigation itself.
    virtual void post(const QUrl &url, const QByteArray &body) = 0;
    // Shows html, its links resolved against baseUrl; also followed without asking.
    virtual void setHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual QUrl url() const = 0;
};

// Makes a view inside parent; none when the application has no web engine.
using WebViewFactory = std::function<std::unique_ptr<WebView>(QWidget *parent)>;

} // namespace kestora::platform
