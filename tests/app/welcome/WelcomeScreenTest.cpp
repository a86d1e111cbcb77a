// The welcome panel over a fake web view: the facts it posts, how it was asked for, the
// show-at-startup choice per page version, the link policy, the placement, the page from the
// resources, and the launch's decision through the application delegate.

#include "app/AppController.h"
#include "app/VDWelcomeScreen.h"
#include "app/WelcomeScreenDecisions.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/net/Reachability.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestora;
using app::WelcomeLinkDecision;
using app::WelcomeNavigation;
using platform::WebView;

namespace {

// Records what the panel asks of its view and lets the test play the engine's part.
class FakeWebView : public WebView {
public:
    // Given a parent, the widget is its child and Qt deletes it along with that parent. This class
    // keeps a plain pointer and deletes nothing.
    explicit FakeWebView(QWidget *parent) : m_widget(new QWidget(parent)) {}
    QWidget *widget() override { return m_widget; }
    void setNavigationPolicy(NavigationPolicy p) override { policy = std::move(p); }
    void setCallbacks(Callbacks c) override { callbacks = std::move(c); }
    // Nothing is sent or loaded. Requests and pages are appended in order, so their counts reveal
    // a repeated call.
    void post(const QUrl &url, const QByteArray &body) override { posts.push_back({url, body}); }
    void setHtml(const QString &html, const QUrl &baseUrl) override { pages.push_back({html, baseUrl}); }
    // Follows posts only: a page set through setHtml does not change it, and it is an empty
    // address before the first post.
    QUrl url() const override { return posts.empty() ? QUrl() : posts.back().first; }

    // The policy and callbacks handed over by the panel are kept so that a test can call them as
    // an engine would, before a navigation and while loading.
    NavigationPolicy policy;
    Callbacks callbacks;
    std::vector<std::pair<QUrl, QByteArray>> posts;
    std::vector<std::pair<QString, QUrl>> pages;

private:
    QWidget *m_widget;
};

// Makes views and remembers them in order of creation. The pointers do not own: each view belongs
// to whoever called the factory, so an entry must not be used once its panel has dropped the view.
struct FakeViews {
    std::vector<FakeWebView *> made;
    platform::WebViewFactory factory()
    {
        // The lambda holds this object's address, so the object must outlive every factory taken
        // from it.
        return [this](QWidget *parent) {
            auto view = std::make_unique<FakeWebView>(parent);
            // Taken before the return hands ownership away; afterwards this pointer is how a test
            // reaches the view.
            made.push_back(view.get());
            return view;
        };
    }
};

class CountingDelegate : public VDWelcomeScreenDelegate {
public:
    int willShow = 0, willClose = 0;
    void welcomeScreenWillShow(VDWelcomeScreen *) override { ++willShow; }
    void welcomeScreenWillClose(VDWelcomeScreen *) override { ++willClose; }
};

// Gives the same answer for every host, as set by the flag.
class StaticReachability : public platform::Reachability {
public:
    bool online = true;
    void checkHost(const QString &, Answer answer) override
    {
        // The flag is copied at the time of asking, so changing it later does not alter an answer
        // already queued. The answer comes only when events are processed.
        QMetaObject::invokeMethod(qApp, [answer, up = online] { answer(up); }, Qt::QueuedConnection);
    }
};

// The page's host, welcome.example, is the one the link tests treat as the panel's own.
QVariantMap welcomeInfo(const QString &pageVersion = QStringLiteral("1"))
{
    QVariantMap info{{QStringLiteral("CFBundleName"), QStringLiteral("My App")},
                     {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.1")},
                     {QStringLiteral("VDAppID"), QStringLiteral("org.kestora.Kestora")},
                     {QStringLiteral("VDWelcomeScreenURL"), QStringLiteral("https://welcome.example/page")}};
    // Tests for null and not for empty: QString() leaves the key out of the bundle, while an empty
    // text would still be inserted.
    if (!pageVersion.isNull())
        info.insert(QStringLiteral("VDWelcomeScreenVersion"), pageVersion);
    return info;
}

// Fixed facts in place of the running machine's, so that a posted body can be compared byte for
// byte.
app::FeedSources fixedSources()
{
    app::FeedSources sources;
    sources.bundleName = QStringLiteral("My App");
    sources.appId = QStringLiteral("org.kestora.Kestora");
    sources.shortVersion = QStringLiteral("3.1");
    sources.gestalt = {6, 1, 0};
    // Answers 1 to every name, which leads to archbits=64 in the body. Without this function the
    // expected value is 32.
    sources.sysctl = [](const char *) -> std::optional<std::int32_t> { return 1; };
    sources.languages = {QStringLiteral("de-CH")};
    return sources;
}

// Screens get the delegate by address and an opener that captures the fixture. The tests hold them
// as locals, so they are gone before these members are.
class Welcome : public test::TempDirTest {
protected:
    platform::Defaults defaults{path(QStringLiteral("d.ini"))};
    platform::Bundle bundle{welcomeInfo(), QStringLiteral(":/")};
    FakeViews views;
    CountingDelegate delegate;
    std::vector<QUrl> opened;

    // The bundle is a parameter so that one test can run several page versions over the same
    // settings. Views, delegate counts and opened addresses are shared, so the second screen to
    // show finds its view at index 1.
    std::unique_ptr<VDWelcomeScreen> screen(const platform::Bundle &b)
    {
        auto result = std::make_unique<VDWelcomeScreen>(defaults, b, views.factory());
        result->setDelegate(&delegate);
        result->setFeedSources(fixedSources());
        result->setUrlOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
        return result;
    }
};

} // namespace

TEST(WelcomeDecisions, HowThePanelWasAskedFor)
{
    // With nothing stored the result is "first", whoever asked. Once a choice is stored the sender
    // decides: none gives 1, "auto", and one gives 2, "manual".
    struct Case {
        bool stored, sender;
        std::int32_t ref;
        const char *name;
    } cases[] = {{false, false, 0, "first"}, {false, true, 0, "first"}, {true, false, 1, "auto"}, {true, true, 2, "manual"}};
    for (const Case &c : cases) {
        EXPECT_EQ(app::welcomeShowRef(c.stored, c.sender), c.ref);
        EXPECT_EQ(app::welcomeShowName(c.ref), QLatin1String(c.name));
    }
    // Values on either side of 0 to 2 must still yield a name.
    EXPECT_EQ(app::welcomeShowName(7), QStringLiteral("unknown"));
    EXPECT_EQ(app::welcomeShowName(-1), QStringLiteral("unknown"));
}

TEST(WelcomeDecisions, TheBodyCarriesEachPresentFactRaw)
{
    // Raw means without percent-encoding: the blank in "My App" goes out as a blank.
    EXPECT_EQ(app::welcomeRequestBody(app::welcomeAppInfo(fixedSources(), app::WelcomeShowManual)),
              QByteArray("app=My App&appid=org.kestora.Kestora&appver=3.1&osver=6.1.0&arch=Intel&archbits=64"
                         "&lang=de-CH&show=manual"));
    // Identifier, version and languages are not set, and their keys must vanish rather than appear
    // with empty values. The missing minor part reads as 0, giving 6.0.2, and 9 is not a known way
    // of showing.
    app::FeedSources bare;
    bare.bundleName = QString::fromUtf8("Caf\xC3\xA9");
    bare.gestalt = {6, std::nullopt, 2};
    EXPECT_EQ(app::welcomeRequestBody(app::welcomeAppInfo(bare, 9)),
              QByteArray("app=Caf\xC3\xA9&osver=6.0.2&arch=Intel&archbits=32&show=unknown"))
        << "missing facts are left out; the text goes out as UTF-8";
}

TEST(WelcomeDecisions, LinksStayOnTheWelcomeHostAndOnlyClicksLeave)
{
    const QString host = QStringLiteral("welcome.example");
    using K = WelcomeNavigation;
    // Diagnostics goes by the scheme, so the same word inside a query does not count. An address
    // on the welcome host loads in the panel, also in a frame and whatever the case of its
    // letters. A foreign address goes to the browser only when clicked in the main frame; a frame
    // or a popup opening by itself is refused. For about, file and smb addresses even a click is
    // refused, while mailto is let out.
    struct Case {
        const char *url;
        K kind;
        bool mainFrame;
        WelcomeLinkDecision decision;
    } cases[] = {
        {"network-diagnostics:x", K::LinkClicked, true, WelcomeLinkDecision::Diagnostics},
        {"http://h/?q=network-diagnostics:", K::LinkClicked, true, WelcomeLinkDecision::OpenExternally},
        {"https://welcome.example/more", K::LinkClicked, true, WelcomeLinkDecision::LoadInPanel},
        {"https://WELCOME.example/frame", K::Other, false, WelcomeLinkDecision::LoadInPanel},
        {"https://other.example/", K::LinkClicked, true, WelcomeLinkDecision::OpenExternally},
        {"mailto:help@kestora.example", K::LinkClicked, true, WelcomeLinkDecision::OpenExternally},
        {"https://other.example/ad", K::Other, false, WelcomeLinkDecision::Refuse},
        {"https://other.example/ad", K::LinkClicked, false, WelcomeLinkDecision::Refuse},
        {"https://other.example/popup", K::Other, true, WelcomeLinkDecision::Refuse},
        {"about:blank", K::Other, true, WelcomeLinkDecision::Refuse},
        {"about:blank", K::LinkClicked, true, WelcomeLinkDecision::Refuse},
        {"file:///etc/passwd", K::LinkClicked, true, WelcomeLinkDecision::Refuse},
        {"smb://server/share", K::LinkClicked, true, WelcomeLinkDecision::Refuse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::welcomeLinkPolicy(QUrl(QString::fromLatin1(c.url)), host, c.kind, c.mainFrame), c.decision)
            << c.url;
    EXPECT_EQ(app::welcomeLinkPolicy(QUrl(QStringLiteral("https://other.example/")), QString(), K::Other, true),
              WelcomeLinkDecision::Refuse)
        << "no welcome host: nothing is its own";
}

TEST(WelcomeDecisions, ThePanelsCentreSitsFortyPercentDownTheScreen)
{
    // Across, the panel is centred: (1280 - 760) / 2 = 260. Down, its middle sits at 0.4 * 800 =
    // 320, and taking off half of 560 puts the top at 40.
    EXPECT_EQ(app::welcomePanelPlacement(QRect(0, 0, 1280, 800), QSize(760, 560)), QRect(260, 40, 760, 560));
    // The screen's own origin is added: 1280 + (1920 - 760) / 2 = 1860. The top is 0.4 * 1080 -
    // 280 = 152.
    EXPECT_EQ(app::welcomePanelPlacement(QRect(1280, 0, 1920, 1080), QSize(760, 560)), QRect(1860, 152, 760, 560));
    // On a low screen the top comes out negative, 240 - 280 = -40, and is kept so: the size and
    // the 40 percent rule win over staying inside.
    EXPECT_EQ(app::welcomePanelPlacement(QRect(0, 0, 1024, 600), QSize(760, 560)), QRect(132, -40, 760, 560));
}

TEST_F(Welcome, TheChoiceIsKeptPerPageVersion)
{
    EXPECT_TRUE(app::showAtStartup(defaults, bundle)) << "nothing stored yet";
    const auto first = screen(bundle);
    first->show(false);
    ASSERT_EQ(views.made.size(), 1u);
    ASSERT_EQ(views.made[0]->posts.size(), 1u);
    EXPECT_TRUE(views.made[0]->posts[0].second.endsWith("&show=first"));
    EXPECT_EQ(app::showAtStartupEntry(defaults, bundle), QVariant(true)) << "the first showing stores YES";
    // Changing the box must reach the settings at once, without the panel being closed.
    first->showAtStartupCheck()->setChecked(false);
    EXPECT_FALSE(app::showAtStartup(defaults, bundle));

    const platform::Bundle nextPage(welcomeInfo(QStringLiteral("2")), QStringLiteral(":/"));
    EXPECT_TRUE(app::showAtStartup(defaults, nextPage)) << "a new page version shows again";
    const auto second = screen(nextPage);
    second->show(false);
    EXPECT_TRUE(views.made[1]->posts[0].second.endsWith("&show=first"));
    EXPECT_EQ(defaults.dictionaryForKey(app::kShowAtStartupEntriesKey),
              (QVariantMap{{QStringLiteral("1"), false}, {QStringLiteral("2"), true}}))
        << "the old page's entry stays";

    const platform::Bundle unversioned(welcomeInfo(QString()), QStringLiteral(":/"));
    EXPECT_FALSE(app::showAtStartup(defaults, unversioned)) << "no page version: never by itself";
    const auto third = screen(unversioned);
    // A request by a sender shows the panel even without a page version. Ticking its box then has
    // no key to store under, so the two earlier entries remain the only ones.
    third->show(true);
    third->showAtStartupCheck()->setChecked(true);
    EXPECT_EQ(defaults.dictionaryForKey(app::kShowAtStartupEntriesKey).size(), 2) << "nothing stored without a version";
}

TEST_F(Welcome, OnePostPerPanelAndShowingAgainOnlyBringsItForward)
{
    // A stored choice is needed for this to count as manual; without it show(true) would post
    // show=first.
    defaults.setValue(app::kShowAtStartupEntriesKey, QVariantMap{{QStringLiteral("1"), true}});
    const auto panel = screen(bundle);
    panel->show(true);
    ASSERT_EQ(views.made.size(), 1u);
    FakeWebView &view = *views.made[0];
    ASSERT_EQ(view.posts.size(), 1u);
    EXPECT_EQ(view.posts[0].first, QUrl(QStringLiteral("https://welcome.example/page")));
    EXPECT_EQ(view.posts[0].second, QByteArray("app=My App&appid=org.kestora.Kestora&appver=3.1&osver=6.1.0&arch=Intel"
                                               "&archbits=64&lang=de-CH&show=manual"));
    EXPECT_EQ(panel->showRef(), app::WelcomeShowManual);
    EXPECT_TRUE(panel->panel()->isVisible());
    EXPECT_TRUE(panel->panel()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(panel->panel()->windowTitle(), QStringLiteral("Welcome to My App"));
    EXPECT_EQ(delegate.willShow, 1);

    // On an open panel a second call makes no view, request or notice to the delegate, yet it does
    // update how the panel was last asked for.
    panel->show(false);
    EXPECT_EQ(views.made.size(), 1u);
    EXPECT_EQ(view.posts.size(), 1u) << "no new request";
    EXPECT_EQ(panel->showRef(), app::WelcomeShowAuto);
    EXPECT_EQ(delegate.willShow, 1);

    panel->close();
    EXPECT_EQ(delegate.willClose, 1);
}

TEST_F(Welcome, TheViewFollowsOnlyWhatThePolicyAllows)
{
    const auto panel = screen(bundle);
    // The view and its policy exist only once the panel has been shown, so this comes before any
    // use of them.
    panel->show(true);
    FakeWebView &view = *views.made.at(0);
    ASSERT_TRUE(view.policy);
    using N = WebView::Navigation;
    EXPECT_TRUE(view.policy(N{QUrl(QStringLiteral("https://welcome.example/next")), WebView::NavigationType::LinkClicked, true}));
    // False keeps the view where it is. For a clicked foreign link the policy also hands the
    // address to the opener, which is why asking it has a side effect.
    EXPECT_FALSE(view.policy(N{QUrl(QStringLiteral("https://other.example/")), WebView::NavigationType::LinkClicked, true}));
    EXPECT_FALSE(view.policy(N{QUrl(QStringLiteral("https://tracker.example/")), WebView::NavigationType::Other, false}));
    EXPECT_FALSE(view.policy(N{QUrl(QStringLiteral("network-diagnostics:run")), WebView::NavigationType::LinkClicked, true}));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://other.example/"))})
        << "only the clicked link opens in the browser; the frame and the diagnostics link are refused";
}

TEST_F(Welcome, AnUnreachablePageOrNoAddressShowsThePageFromTheResources)
{
    const auto panel = screen(bundle);
    panel->show(true);
    FakeWebView &view = *views.made.at(0);
    view.callbacks.loadStarted();
    // Asks whether the spinner would be visible if the panel were, so the check does not depend on
    // the panel being on screen.
    EXPECT_TRUE(panel->spinner()->isVisibleTo(panel->panel()));
    // Plays a failed load: the page is reported unreachable and the load then ends. The end must
    // hide the spinner and not bring in a second page.
    view.callbacks.pageUnreachable();
    view.callbacks.loadFinished(true);
    EXPECT_FALSE(panel->spinner()->isVisibleTo(panel->panel()));
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_TRUE(view.pages[0].first.contains(QStringLiteral("cannot be shown right now")));
    EXPECT_EQ(view.pages[0].second, QUrl(QStringLiteral("qrc:/VDWelcomeScreen.html")));
    view.callbacks.pageUnreachable();
    EXPECT_EQ(view.pages.size(), 1u) << "the page from the resources is shown once";

    // The key stays but its value is empty. No callback is played in this half: the page from the
    // resources must appear directly from show.
    QVariantMap info = welcomeInfo();
    info.insert(QStringLiteral("VDWelcomeScreenURL"), QString());
    const platform::Bundle noAddress(info, QStringLiteral(":/"));
    const auto offline = screen(noAddress);
    offline->show(true);
    FakeWebView &quiet = *views.made.at(1);
    EXPECT_TRUE(quiet.posts.empty()) << "this build names no welcome page";
    ASSERT_EQ(quiet.pages.size(), 1u);
}

TEST_F(Welcome, WithoutADelegateNothingShowsAndWithoutAViewThePanelSaysSo)
{
    // Built by hand, because screen() sets a delegate. Neither panel nor view may be made, so the
    // check for a delegate has to come before both.
    VDWelcomeScreen lone(defaults, bundle, views.factory());
    lone.show(true);
    EXPECT_EQ(lone.panel(), nullptr);
    EXPECT_TRUE(views.made.empty());

    // This factory yields no view. The panel must still be built, holding a single label in place
    // of the page, and must close normally.
    VDWelcomeScreen viewless(defaults, bundle, [](QWidget *) { return std::unique_ptr<WebView>(); });
    viewless.setDelegate(&delegate);
    viewless.show(true);
    ASSERT_NE(viewless.panel(), nullptr);
    EXPECT_EQ(viewless.webView(), nullptr);
    const QList<QLabel *> labels = viewless.panel()->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("The welcome page cannot be shown here."));
    viewless.close();
}

TEST_F(Welcome, TheLaunchShowsThePanelWhenDueAndOnline)
{
    // Declared outside the loop, so it outlives the controllers that hold its address.
    StaticReachability reachability;
    // Each of the first three cases lacks just one condition: a view factory, a connection or the
    // ticked choice. The last has all three.
    struct Case {
        const char *label;
        bool factory, online, ticked;
        bool shown;
    } cases[] = {
        {"no web engine (the tests)", false, true, true, false},
        {"offline", true, false, true, false},
        {"unticked", true, true, false, false},
        {"due and online", true, true, true, true},
    };
    for (const Case &c : cases) {
        // Rewritten in each round, so a choice left by an earlier case has no influence.
        defaults.setValue(app::kShowAtStartupEntriesKey, QVariantMap{{QStringLiteral("1"), c.ticked}});
        reachability.online = c.online;
        // The entries point to views of an earlier round's controller, which is gone. An empty
        // list is also what "not shown" is judged by below.
        views.made.clear();
        AppController controller(defaults, bundle);
        controller.setReachability(&reachability);
        if (c.factory)
            controller.setWebViewFactory(views.factory());
        ASSERT_TRUE(controller.start(platform::SupportedSystemRange{QStringLiteral("Linux"), {6, 1, 0}, {4, 11, 0}, {}})
                        .proceed);
        controller.applicationDidFinishLaunching();
        // The panel waits for the queued reachability answer, so it cannot be judged right after
        // launch. In the three cases that show nothing the condition stays false and the wait runs
        // to its limit.
        test::processEventsUntil([&] { return !views.made.empty(); }, 300);
        EXPECT_EQ(!views.made.empty(), c.shown) << c.label;
        if (c.shown) {
            EXPECT_TRUE(views.made[0]->posts.at(0).second.endsWith("&show=auto")) << c.label;
            // Closing drops the panel; the next showing makes a new one with a new request.
            controller.welcomeScreen()->close();
            // Deferred deletions are not run by merely calling on, so they are forced here. The
            // closed panel is then really gone, and the next showing cannot just bring it forward.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Now a sender asks while a choice is stored, hence "manual" where the launch posted
            // "auto".
            controller.showVideosAndSharing(true);
            ASSERT_EQ(views.made.size(), 2u);
            EXPECT_TRUE(views.made[1]->posts.at(0).second.endsWith("&show=manual"));
            controller.welcomeScreen()->close();
            // The condition is never true, so this only pumps events for a while, letting what the
            // second close left behind run before the controller is destroyed.
            test::processEventsUntil([] { return false; }, 50);
        }
    }
}
