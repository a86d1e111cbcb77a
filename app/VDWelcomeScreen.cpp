/*
 * Builds the welcome panel on the first show, posts the application's facts to the welcome page
 * and reacts to what the web view reports. show() works out the reference number and showWithRef()
 * does the rest: the policy and callbacks are installed before the page is requested, and a
 * failure leads to the page from the resources. Links go through decidePolicyForNavigation, which
 * keeps them in the panel, hands them to the opener or refuses them. The panel, its form and the
 * web view are kept as members, and the accessors give null until they exist.
 */
#include "app/VDWelcomeScreen.h"

#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/ui/Workspace.h"

#include "ui_VDWelcomeScreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

using namespace kestora;

namespace {

// Tells the controller that its panel is closing, however it is closed.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QObject *parent, std::function<void()> closing) : QObject(parent), m_closing(std::move(closing)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is watched, not consumed: the base filter lets it go on to the panel, so the
        // callback runs before the panel has handled its closing.
        if (event->type() == QEvent::Close && m_closing)
            m_closing();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_closing;
};

} // namespace

VDWelcomeScreen::VDWelcomeScreen(platform::Defaults &defaults, const platform::Bundle &bundle,
                                 platform::WebViewFactory webViews, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_bundle(bundle), m_webViews(std::move(webViews)),
      m_sources(app::FeedSources::running(bundle, defaults)),
      m_opener([](const QUrl &url) { return platform::Workspace::openUrl(url); })
{
}

VDWelcomeScreen::~VDWelcomeScreen()
{
    // The view's callbacks reach into this object: they go first.
    if (m_webView) {
        // Emptied before the view is destroyed, so that nothing it reports while going down can
        // call into this half-destroyed object.
        m_webView->setCallbacks({});
        m_webView->setNavigationPolicy({});
    }
    m_webView.reset();
}

QString VDWelcomeScreen::appID(const platform::Bundle &bundle)
{
    return bundle.stringForInfoDictionaryKey(app::kAppIdKey);
}

QString VDWelcomeScreen::welcomeScreenVersion(const platform::Bundle &bundle)
{
    return app::welcomeScreenVersion(bundle);
}

app::WelcomeFields VDWelcomeScreen::appInfo() const
{
    return app::welcomeAppInfo(m_sources, m_showRef);
}

void VDWelcomeScreen::show(bool hasSender)
{
    showWithRef(app::welcomeShowRef(app::showAtStartupEntry(m_defaults, m_bundle).isValid(), hasSender));
}

void VDWelcomeScreen::showWithRef(std::int32_t showRef)
{
    // Without a delegate nothing is shown, so setDelegate has to come before show().
    if (!m_delegate)
        return;
    m_showRef = showRef;
    // An existing panel is just brought forward: the page is not posted again, though showRef()
    // already gives the new number.
    if (m_panel) {
        m_panel->raise();
        m_panel->activateWindow();
        return;
    }
    m_panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    m_ui = std::make_unique<Ui::VDWelcomeScreen>();
    m_ui->setupUi(m_panel.get());
    const QString name = m_bundle.name();
    m_panel->setWindowTitle(platform::formatString(platform::localizedString("Welcome to %@"),
                                                   {name.isEmpty() ? QStringLiteral("N/A") : platform::localizedString(name)}));
    m_ui->showAtStartupCheck->setText(platform::localizedString("Show this window when the application starts"));
    m_ui->closeButton->setText(platform::localizedString("Close"));
    // Set before the signal is connected, so filling in the stored choice does not count as a
    // click by the user.
    m_ui->showAtStartupCheck->setChecked(app::showAtStartup(m_defaults, m_bundle));
    m_ui->spinner->hide();
    connect(m_ui->showAtStartupCheck, &QCheckBox::toggled, this, [this] { updateShowAtStartup(); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { close(); });
    // The watcher belongs to the panel and goes with it. It sees the close button and the window's
    // own closing alike, since both send a Close event.
    m_panel->installEventFilter(new CloseWatcher(m_panel.get(), [this] { windowWillClose(); }));

    // The factory may be empty or give no view. The panel then still opens, with a note in place
    // of the page, and the later steps that need a view are skipped.
    if (m_webViews)
        m_webView = m_webViews(m_ui->webViewArea);
    if (!m_webView) {
        auto *note = new QLabel(platform::localizedString("The welcome page cannot be shown here."), m_ui->webViewArea);
        note->setAlignment(Qt::AlignCenter);
        m_ui->webViewLayout->addWidget(note);
    } else {
        m_ui->webViewLayout->addWidget(m_webView->widget());
        m_webView->setNavigationPolicy(
            [this](const platform::WebView::Navigation &navigation) { return decidePolicyForNavigation(navigation); });
    }
    // Built after m_showRef is set, because appInfo() puts that number among the facts.
    const QByteArray body = app::welcomeRequestBody(appInfo());
    // Stores the state of the box even if the user never touches it.
    updateShowAtStartup();
    if (m_webView) {
        // Installed before the page is requested, so the start of loading and an early failure are
        // not missed. The success flag is ignored: the spinner is hidden either way.
        m_webView->setCallbacks({[this] { webViewStartedLoading(); }, [this](bool) { webViewFinishedLoading(); },
                                 [this] { didFailProvisionalLoad(); }});
        const QUrl page(m_bundle.stringForInfoDictionaryKey(app::kWelcomeScreenUrlKey).trimmed());
        // No welcome page in this build: say so with the page from the resources.
        if (page.isValid() && !page.host().isEmpty())
            m_webView->post(page, body);
        else
            didFailProvisionalLoad();
    }
    if (m_delegate)
        m_delegate->welcomeScreenWillShow(this);
    // Placed before it is shown, so it does not jump on the screen. Without a primary screen the
    // position is left to the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_panel->setGeometry(app::welcomePanelPlacement(screen->geometry(), m_panel->size()));
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void VDWelcomeScreen::close()
{
    // Goes through the widget's own close(), so the watcher tells the delegate just as when the
    // user closes the window.
    if (m_panel)
        m_panel->close();
}

void VDWelcomeScreen::updateShowAtStartup()
{
    // Before the panel is built there is no box to read, and the stored choice stays as it is.
    if (m_ui)
        app::setShowAtStartup(m_defaults, m_bundle, m_ui->showAtStartupCheck->isChecked());
}

QProgressBar *VDWelcomeScreen::spinner() const
{
    return m_ui ? m_ui->spinner : nullptr;
}

QCheckBox *VDWelcomeScreen::showAtStartupCheck() const
{
    return m_ui ? m_ui->showAtStartupCheck : nullptr;
}

bool VDWelcomeScreen::decidePolicyForNavigation(const platform::WebView::Navigation &navigation)
{
    const QString welcomeHost = QUrl(m_bundle.stringForInfoDictionaryKey(app::kWelcomeScreenUrlKey).trimmed()).host();
    // Just a clicked link is told apart; the other kinds of navigation are judged as Other.
    const app::WelcomeNavigation kind = navigation.type == platform::WebView::NavigationType::LinkClicked
        ? app::WelcomeNavigation::LinkClicked
        : app::WelcomeNavigation::Other;
    switch (app::welcomeLinkPolicy(navigation.url, welcomeHost, kind, navigation.isMainFrame)) {
    case app::WelcomeLinkDecision::LoadInPanel:
        return true;
    // False stops the panel from following the link, so it opens in one place and the welcome page
    // stays.
    case app::WelcomeLinkDecision::OpenExternally:
        if (m_opener)
            m_opener(navigation.url);
        return false;
    case app::WelcomeLinkDecision::Diagnostics:
        qWarning("Welcome panel: there is no network diagnostics tool on this system; %s refused",
                 qPrintable(navigation.url.toDisplayString()));
        return false;
    case app::WelcomeLinkDecision::Refuse:
        qWarning("Welcome panel: refused to follow %s", qPrintable(navigation.url.toDisplayString()));
        return false;
    }
    return false;
}

void VDWelcomeScreen::webViewStartedLoading()
{
    // The form needs no test here: the callbacks are installed after it is built and cleared
    // before it is destroyed.
    m_ui->spinner->show();
}

void VDWelcomeScreen::webViewFinishedLoading()
{
    m_ui->spinner->hide();
}

void VDWelcomeScreen::didFailProvisionalLoad()
{
    // The page from the resources is shown once; should it fail too, there is nothing further.
    if (!m_webView || m_showingResourcePage)
        return;
    const QString path = m_bundle.pathForResource(QStringLiteral("VDWelcomeScreen"), QStringLiteral("html"));
    const QByteArray text = m_bundle.dataForResource(QStringLiteral("VDWelcomeScreen"), QStringLiteral("html"));
    if (text.isEmpty()) {
        qWarning("Welcome panel: the page VDWelcomeScreen.html is missing from the resources");
        return;
    }
    // Set before setHtml, so a failure reported for this page returns at the top instead of
    // loading it again. It is not set when the resource is missing.
    m_showingResourcePage = true;
    // The base lets relative addresses in the page resolve. QUrl needs the "qrc" scheme for a
    // resource, so ":/a/b.html" becomes "qrc:/a/b.html"; other paths are taken as local files.
    const QUrl base = path.startsWith(QLatin1String(":/")) ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
    m_webView->setHtml(QString::fromUtf8(text), base);
}

void VDWelcomeScreen::windowWillClose()
{
    // Called from the event filter, so the delegate hears of the closing while the panel still
    // exists.
    if (m_delegate)
        m_delegate->welcomeScreenWillClose(this);
}
