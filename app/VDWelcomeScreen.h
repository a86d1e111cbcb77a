#pragma once

// The welcome panel: a floating panel whose web view shows the welcome page for this version,
// fetched with a POST of the application's facts. Its check box keeps the show-at-startup choice
// per page version; links stay in the panel only on the page's own host; when the page cannot
// be reached (or this build names none) the panel shows the page from the resources instead.

#include "app/WelcomeScreenDecisions.h"
#include "platform/ui/WebView.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QProgressBar;
class QWidget;

namespace Ui {
class VDWelcomeScreen;
}

class VDWelcomeScreen;

class VDWelcomeScreenDelegate {
public:
    virtual ~VDWelcomeScreenDelegate() = default;
    virtual void welcomeScreenWillShow(VDWelcomeScreen *) {}
    virtual void welcomeScreenWillClose(VDWelcomeScreen *) {}
};

class VDWelcomeScreen : public QObject {
    Q_OBJECT

public:
    VDWelcomeScreen(kestora::platform::Defaults &defaults, const kestora::platform::Bundle &bundle,
                    kestora::platform::WebViewFactory webViews, QObject *parent = nullptr);
    ~VDWelcomeScreen() override;

    VDWelcomeScreenDelegate *delegate() const { return m_delegate; }
    void setDelegate(VDWelcomeScreenDelegate *delegate) { m_delegate = delegate; }
    // The facts posted; this machine's unless set.
    void setFeedSources(const kestora::app::FeedSources &sources) { m_sources = sources; }
    // Where links that leave the panel are opened; the desktop's browser unless set.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_opener = std::move(opener); }

    kestora::app::WelcomeFields appInfo() const;
    // hasSender: asked from the menu (a nil sender is the launch).
    void show(bool hasSender);
    void showWithRef(std::int32_t showRef);
    void close();
    void updateShowAtStartup();

    QWidget *panel() const { return m_panel.get(); }
    kestora::platform::WebView *webView() const { return m_webView.get(); }
    QProgressBar *spinner() const;
    QCheckBox *showAtStartupCheck() const;
    std::int32_t showRef() const { return m_showRef; }

    static QString appID(const kestora::platform::Bundle &bundle);
    static QString welcomeScreenVersion(const kestora::platform::Bundle &bundle);

private:
    bool decidePolicyForNavigation(const kestora::platform::WebView::Navigation &navigation);
    void webViewStartedLoading();
    void webViewFinishedLoading();
    void didFailProvisionalLoad();
    void windowWillClose();

    kestora::platform::Defaults &m_defaults;
    const kestora::platform::Bundle &m_bundle;
    kestora::platform::WebViewFactory m_webViews;
    kestora::app::FeedSources m_sources;
    std::function<bool(const QUrl &)> m_opener;
    VDWelcomeScreenDelegate *m_delegate = nullptr;
    std::unique_ptr<QWidget> m_panel;
    std::unique_ptr<Ui::VDWelcomeScreen> m_ui;
    std::unique_ptr<kestora::platform::WebView> m_webView;
    std::int32_t m_showRef = kestora::app::WelcomeShowFirst;
    bool m_showingResourcePage = false;
};
