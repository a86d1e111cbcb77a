// The welcome panel on the real web engine against a loopback server: online it posts the
// application's facts and shows the server's page; with the server gone it shows the page from
// the resources. Screenshots of both are taken when KESTORA_ROAD_SCREENSHOTS names a folder
// (tools/screenshots/shell.sh, under Xvfb).

#include "app/VDWelcomeScreen.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/webview/WebEngineView.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WebEngineTests.h"

#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestora;
using test::LoopbackHttpServer;

namespace {

class Closing : public VDWelcomeScreenDelegate {
public:
    // Counts the calls, so a test can tell a panel that reported its closing once from one that
    // did so twice or not at all.
    int closed = 0;
    void welcomeScreenWillClose(VDWelcomeScreen *) override { ++closed; }
};

// The styles are inline and the page refers to no image or script, so the server's single reply is
// enough to draw it.
const QByteArray kWelcomePage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body { font-family: "DejaVu Sans", sans-serif; margin: 0; background: #f4f1ea; color: #1d2733; }
header { background: #153666; color: #fafaf7; padding: 28px 36px; }
h1 { margin: 0; font-size: 28px; } main { padding: 24px 36px; line-height: 1.5; }
a { color: #1f5fb4; }
</style></head><body><header><h1>Welcome to Kestora 3.0</h1><p>What is new in this version</p></header>
<main><p>Collections now remember their printing instructions, and the locate sheet finds moved
images across every mounted volume.</p><p><a href="https://kestora.example/tour">Take the tour</a>
&middot; <a href="mailto:help@kestora.example">Write to us</a></p></main></body></html>)";

class WelcomeOnTheEngine : public test::TempDirTest {
protected:
    platform::Defaults defaults{path(QStringLiteral("d.ini"))};
    Closing delegate;

    // The delegate is a member of the fixture and the panel belongs to the test's body, so the
    // delegate outlives the panel that points to it.
    std::unique_ptr<VDWelcomeScreen> panelFor(const platform::Bundle &bundle)
    {
        auto panel = std::make_unique<VDWelcomeScreen>(defaults, bundle, platform::webEngineViewFactory());
        panel->setDelegate(&delegate);
        // Answers true without opening anything, so no browser or mail program starts from a test.
        panel->setUrlOpener([](const QUrl &) { return true; });
        return panel;
    }
    // The values given here come back in the posted form: CFBundleName as app, VDAppID as appid
    // and CFBundleShortVersionString as appver.
    static platform::Bundle bundleFor(const QString &welcomeUrl)
    {
        return platform::Bundle(QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Kestora")},
                                            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0.0")},
                                            {QStringLiteral("VDAppID"), QStringLiteral("org.kestora.Kestora")},
                                            {QStringLiteral("VDWelcomeScreenVersion"), QStringLiteral("1")},
                                            {QStringLiteral("VDWelcomeScreenURL"), welcomeUrl}},
                                QStringLiteral(":/"));
    }
    // Takes a hidden spinner as the end of loading. isVisibleTo() asks about the spinner relative
    // to the panel, so the answer does not depend on the panel itself being on screen. A panel
    // that has no spinner counts as not loaded.
    static bool loaded(VDWelcomeScreen &panel)
    {
        return panel.spinner() && !panel.spinner()->isVisibleTo(panel.panel());
    }
};

} // namespace

TEST_F(WelcomeOnTheEngine, OnlineThePanelPostsItsFactsAndShowsTheServersPage)
{
    ASSERT_TRUE(test::kWebEngineReady);
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply page;
    page.contentType = "text/html; charset=utf-8";
    page.body = kWelcomePage;
    server.setReply("/welcome", page);
    const platform::Bundle bundle = bundleFor(server.url(QStringLiteral("/welcome")));
    const auto panel = panelFor(bundle);
    panel->show(false);
    test::processEventsUntil([&] { return !server.requests().isEmpty(); }, 30000);
    // The checks below index the first request, so the test has to stop here when none arrived.
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests()[0].method, "POST");
    const QByteArray body = server.requests()[0].body;
    // The comparison ends at osver= because the value after it depends on the machine; the end of
    // the body is checked on its own.
    EXPECT_TRUE(body.startsWith("app=Kestora&appid=org.kestora.Kestora&appver=3.0.0&osver=")) << body.constData();
    EXPECT_TRUE(body.endsWith("&show=first")) << body.constData();
    // The hidden spinner alone does not say which page has loaded, so the wait asks for the path
    // as well.
    test::processEventsUntil([&] { return loaded(*panel) && panel->webView()->url().path() == QLatin1String("/welcome"); },
                             30000);
    EXPECT_EQ(panel->webView()->url(), QUrl(server.url(QStringLiteral("/welcome"))));
    test::snapshot(QStringLiteral("welcome-online"));
    panel->close();
    EXPECT_EQ(delegate.closed, 1);
}

TEST_F(WelcomeOnTheEngine, WithTheServerGoneThePageFromTheResourcesShows)
{
    ASSERT_TRUE(test::kWebEngineReady);
    // The path is the same as in the online test, but the port comes from closedPort(), so the
    // address cannot be loaded and the page from the resources has to take its place.
    const platform::Bundle bundle =
        bundleFor(QStringLiteral("http://127.0.0.1:%1/welcome").arg(LoopbackHttpServer::closedPort()));
    const auto panel = panelFor(bundle);
    panel->show(true);
    // The qrc scheme tells the page from the resources apart from an http address that failed to
    // load.
    test::processEventsUntil([&] { return panel->webView()->url().scheme() == QLatin1String("qrc") && loaded(*panel); },
                             30000);
    EXPECT_EQ(panel->webView()->url(), QUrl(QStringLiteral("qrc:/VDWelcomeScreen.html")));
    test::snapshot(QStringLiteral("welcome-offline"));
}
