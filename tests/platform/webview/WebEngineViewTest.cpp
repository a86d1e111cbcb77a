// The web view on the real engine against a loopback server: the POST goes out with its body
// as given, navigations the view did not start are put to the policy (frames as such), an
// unreachable page is told apart from a loaded one, and a text shown needs no permission.

#include "platform/webview/WebEngineView.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WebEngineTests.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kestora;
using platform::WebView;
using test::LoopbackHttpServer;

namespace {

// Counts what the view reports. The callbacks capture this, so a recorder must stay where it is
// for as long as the view can call it.
struct Recorder {
    std::vector<WebView::Navigation> asked;
    int started = 0, finished = 0, unreachable = 0;
    bool lastOk = false;
    WebView::Callbacks callbacks()
    {
        return {[this] { ++started; }, [this](bool ok) {
                    ++finished;
                    lastOk = ok;
                },
                [this] { ++unreachable; }};
    }
};

class EngineView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here skips the test body but still runs TearDown, which copes with an empty
        // view.
        ASSERT_TRUE(test::kWebEngineReady);
        view = platform::webEngineViewFactory()(&host);
        host.resize(400, 300);
        view->widget()->resize(400, 300);
        host.show();
        // Callbacks and policy are in place before a test starts any navigation, so no report is
        // missed.
        view->setCallbacks(recorder.callbacks());
        view->setNavigationPolicy([this](const WebView::Navigation &n) {
            recorder.asked.push_back(n);
            return allowAsked;
        });
    }
    // The view goes first, while host and recorder still exist. Left to the destructors, recorder
    // would be destroyed before the view that calls into it.
    void TearDown() override { view.reset(); }

    QWidget host;
    std::unique_ptr<WebView> view;
    Recorder recorder;
    // False refuses each navigation the policy is asked about, so the frame in the test page is
    // recorded but not loaded.
    bool allowAsked = false;
};

} // namespace

TEST_F(EngineView, ThePostCarriesItsBodyAsGivenAndFramesAreAskedAbout)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply page;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<html><body><p>welcome</p><iframe src=\"http://frames.invalid/ad\"></iframe></body></html>";
    server.setReply("/page", page);
    // The space in My App is left unencoded on purpose: the server has to receive these exact
    // bytes, with no form encoding applied on the way.
    const QByteArray body = "app=My App&lang=de-CH&show=first";
    view->post(QUrl(server.url(QStringLiteral("/page"))), body);
    test::processEventsUntil([&] { return recorder.finished > 0; }, 30000);
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].body, body);
    EXPECT_TRUE(recorder.lastOk);
    EXPECT_EQ(recorder.unreachable, 0);
    // The question about the frame may come after the page has finished, hence a second wait.
    test::processEventsUntil([&] { return !recorder.asked.empty(); }, 5000);
    ASSERT_FALSE(recorder.asked.empty()) << "the frame's navigation is the owner's to decide";
    EXPECT_EQ(recorder.asked[0].url.host(), QStringLiteral("frames.invalid"));
    EXPECT_FALSE(recorder.asked[0].isMainFrame);
    EXPECT_EQ(recorder.asked[0].type, WebView::NavigationType::Other);
    for (const WebView::Navigation &n : recorder.asked)
        EXPECT_NE(n.url.path(), QStringLiteral("/page")) << "the view's own post needs no permission";
}

TEST(EngineStart, AsTheAdministratorOnlyWithTheSandboxTurnedOff)
{
    // Both variables are saved and cleared so that the settings of the machine do not decide the
    // result.
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The test holds for either kind of user. As root the engine must not start and the factory
    // gives nullptr; otherwise it starts and a view is made, which is destroyed at the end of the
    // statement.
    const bool root = geteuid() == 0;
    EXPECT_EQ(platform::engineCanStart(), !root);
    EXPECT_EQ(platform::webEngineViewFactory()(nullptr) == nullptr, root) << "no view rather than an ended process";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    EXPECT_TRUE(platform::engineCanStart());
    // The first switch is removed before the second is set, so each has to be sufficient alone.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    EXPECT_TRUE(platform::engineCanStart());
    // A null array means the variable was not set, which differs from set but empty. The flags are
    // already unset at this point and need just the other half.
    if (disable.isNull())
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    else
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    if (!flags.isNull())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

TEST_F(EngineView, AnUnreachablePageIsToldAndATextNeedsNoPermission)
{
    view->post(QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(LoopbackHttpServer::closedPort())), "show=first");
    test::processEventsUntil([&] { return recorder.unreachable > 0; }, 30000);
    EXPECT_EQ(recorder.unreachable, 1);

    // The failed post may have raised finished as well, so the wait compares with the count so far
    // instead of with zero.
    const int finishedBefore = recorder.finished;
    recorder.asked.clear();
    view->setHtml(QStringLiteral("<html><body>offline</body></html>"), QUrl(QStringLiteral("qrc:/VDWelcomeScreen.html")));
    test::processEventsUntil([&] { return recorder.finished > finishedBefore; }, 30000);
    EXPECT_TRUE(recorder.lastOk);
    EXPECT_TRUE(recorder.asked.empty());
    // Still 1 from the post: showing a text must not be reported as another unreachable page.
    EXPECT_EQ(recorder.unreachable, 1);
}
