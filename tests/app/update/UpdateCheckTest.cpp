// The update check: the request it sends, how a reply reads, the outcome table, and the whole
// check against a loopback server with canned replies (a newer version, none, a malformed
// reply, one over the size limit, one offering a non-web address, one that never answers).

#include "app/UpdateCheck.h"
#include "platform/core/Bundle.h"
#include "platform/net/Reachability.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kestora;
using app::UpdateOutcome;
using app::UpdateReply;
using test::LoopbackHttpServer;

namespace {

// The name holds a blank so that every request needs escaping, and the version 3.1 is below the
// 3.2 that the replies offer. An empty base stands for an application without an update server.
app::UpdateRequestSources sourcesFor(const QString &base)
{
    app::UpdateRequestSources sources;
    sources.baseUrl = base;
    sources.bundleName = QStringLiteral("My App");
    sources.shortVersion = QStringLiteral("3.1");
    sources.systemVersion = QStringLiteral("10.15.7");
    sources.language = QStringLiteral("en");
    return sources;
}

// The found argument goes in as a whole plist element, so a caller can choose its type as well as
// its value. The version and the address are placed in string elements unescaped and must not
// contain & or <.
QByteArray replyPlist(const QByteArray &found, const QByteArray &version, const QByteArray &url)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>VDSoftwareUpdateFoundUpdateKey</key>" + found
        + "<key>VDSoftwareUpdateNewVersionKey</key><string>" + version + "</string>"
          "<key>VDSoftwareUpdateDownloadURLKey</key><string>" + url + "</string></dict></plist>";
}

// Counts the questions asked and answers as told; a stand-in for the machine's network state.
class FakeReachability : public platform::Reachability {
public:
    bool online = true;
    std::vector<QString> asked;
    void checkHost(const QString &host, Answer answer) override
    {
        asked.push_back(host);
        // The answer is queued, so it arrives only when the event loop turns and never inside
        // checkHost(); run() checks for that. The state is copied at the time of asking, so a
        // later change to online does not alter an answer already on its way.
        QMetaObject::invokeMethod(qApp, [answer, reachable = online] { answer(reachable); }, Qt::QueuedConnection);
    }
};

class UpdateCheckRun : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    FakeReachability reachability;
    // The host under VDUpdateTestURL is the one asked about for reachability. It differs from the
    // loopback server's address, so a test can tell which of the two was used.
    platform::Bundle bundle{QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("My App")},
                                        {QStringLiteral("VDUpdateTestURL"), QStringLiteral("u.example")}},
                            QStringLiteral(":/")};
    std::vector<app::UpdateAlert> alerts;
    std::vector<QUrl> opened;
    bool pressDefault = true;

    // A null path leaves the base address empty, which makes the checker unconfigured; other paths
    // are resolved against the loopback server. The presenter reads pressDefault when an alert
    // appears, so a test may change it between checks.
    std::unique_ptr<app::UpdateChecker> checker(const QString &path, int timeoutMs = 15000)
    {
        auto result = std::make_unique<app::UpdateChecker>(bundle, reachability);
        result->setRequestSources(sourcesFor(path.isNull() ? QString() : server.url(path)));
        result->setPresenter([this](const app::UpdateAlert &alert) {
            alerts.push_back(alert);
            return pressDefault;
        });
        // Reports success but only records the address, so no browser starts during the tests.
        result->setUrlOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
        // Only the timeout is changed. The size limit keeps its default, which the oversized reply
        // relies on.
        platform::FetchLimits limits;
        limits.timeoutMs = timeoutMs;
        result->setFetchLimits(limits);
        return result;
    }

    std::optional<UpdateOutcome> run(app::UpdateChecker &c, bool showNone, bool showError, bool isAuto)
    {
        std::optional<UpdateOutcome> outcome;
        QObject::connect(&c, &app::UpdateChecker::finished, [&](UpdateOutcome o) { outcome = o; });
        // A false result would mean that the check was ignored because another is still running.
        EXPECT_TRUE(c.check(showNone, showError, isAuto));
        EXPECT_FALSE(outcome) << "the check never answers inside the call";
        // Turning the event loop delivers both the queued reachability answer and the server's
        // reply. After ten seconds it gives up, and the empty result then fails the caller's
        // comparison.
        test::processEventsUntil([&] { return outcome.has_value(); }, 10000);
        return outcome;
    }
};

} // namespace

TEST(UpdateRequest, TheQueryCarriesEachValueEncoded)
{
    const app::UpdateRequestSources sources = sourcesFor(QStringLiteral("http://u/x"));
    // The blank in the name has to become %20, and the values keep this fixed order.
    EXPECT_EQ(app::updateURLString(sources),
              QStringLiteral("http://u/x?su_ver=1.0&app=My%20App&ver=3.1&plat=MacOSX&os_ver=10.15.7&end=little&lang=en"));
    // The request is the base query with form and ref added. Full encoding is asked for because
    // the default form of toString() would show %20 as a blank again.
    EXPECT_EQ(app::updateRequestUrl(sources, false).toString(QUrl::FullyEncoded),
              QStringLiteral("http://u/x?su_ver=1.0&app=My%20App&ver=3.1&plat=MacOSX&os_ver=10.15.7&end=little&lang=en"
                             "&form=XML&ref=menu"));
    // The second argument tells an automatic check from one chosen in the menu, and only ref
    // changes with it.
    EXPECT_TRUE(app::updateRequestUrl(sources, true).toString().endsWith(QStringLiteral("&form=XML&ref=auto")));
    EXPECT_TRUE(app::updateURLStringForHTTP(sources).endsWith(QStringLiteral("&lang=en&form=HTTP&ref=menu")));

    // Names that a blank-only escape would turn into a broken query or an invalid address.
    struct Case {
        // Each name holds characters with a meaning of their own in an address. Left as it is, the
        // & in the first would end the app value at A, and the # would turn the remaining
        // parameters into a fragment.
        const char *name, *language;
    } cases[] = {{"A&B #1", "pt-BR"}, {"C++ 100%", "de"}, {"Caf\xC3\xA9 =x", "zh-Hant"}};
    for (const Case &c : cases) {
        app::UpdateRequestSources odd = sources;
        odd.bundleName = QString::fromUtf8(c.name);
        odd.language = QString::fromUtf8(c.language);
        const QUrl url = app::updateRequestUrl(odd, false);
        ASSERT_TRUE(url.isValid()) << c.name;
        const QUrlQuery query(url);
        // Decoding must give back exactly the name that went in. The fixed values are read as
        // well, because a badly escaped name would damage the parameters after it.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("app"), QUrl::FullyDecoded), odd.bundleName) << c.name;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("lang"), QUrl::FullyDecoded), odd.language) << c.name;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("ref")), QStringLiteral("menu")) << c.name;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("ver")), QStringLiteral("3.1")) << c.name << ": nothing leaks";
    }

    // Without a base address the string is null and the address empty, rather than a query with no
    // host before it.
    EXPECT_TRUE(app::updateURLString(sourcesFor(QString())).isNull()) << "no update server: no request";
    EXPECT_TRUE(app::updateRequestUrl(sourcesFor(QString()), false).isEmpty());
}

TEST(UpdateRequest, TheLanguageIsTheStringTablesOrEnglish)
{
    // A look-up without a translation hands back the key itself, so VDCurrentLanguage as an answer
    // means that there is none and gives en, just as an empty or null answer does.
    struct Case {
        const char *answer; // nullptr: the look-up gives nothing
        const char *language;
    } cases[] = {{"de", "de"}, {"pt-BR", "pt-BR"}, {"VDCurrentLanguage", "en"}, {"", "en"}, {nullptr, "en"}};
    for (const Case &c : cases) {
        const auto lookup = [&c](const char *) { return c.answer ? QString::fromLatin1(c.answer) : QString(); };
        EXPECT_EQ(app::currentLanguage(lookup), QString::fromLatin1(c.language)) << (c.answer ? c.answer : "(none)");
    }
    // Uses the application's own look-up in place of a given one.
    EXPECT_EQ(app::currentLanguage(), QStringLiteral("en")) << "no translation is installed in the tests";
}

TEST(UpdateReplyReading, TheFoundFlagIsReadLenientlyAndMalformedRepliesAreNone)
{
    // The flag may come as a boolean, a number or a string: 1, YES and true all count as found.
    struct Case {
        QByteArray found;
        bool expected;
    } cases[] = {
        {"<true/>", true},  {"<false/>", false}, {"<integer>1</integer>", true}, {"<integer>0</integer>", false},
        {"<string>YES</string>", true}, {"<string>true</string>", true}, {"<string>1</string>", true},
        {"<string>no</string>", false},
    };
    for (const Case &c : cases) {
        const auto reply = app::parseUpdateReply(replyPlist(c.found, "3.2", "https://u.example/get"));
        ASSERT_TRUE(reply) << c.found.constData();
        EXPECT_EQ(reply->found, c.expected) << c.found.constData();
        // The version and the address are kept even when the flag is false; weighing them together
        // is left to updateOutcome().
        EXPECT_EQ(reply->newVersion, QStringLiteral("3.2"));
        EXPECT_EQ(reply->downloadUrl, QStringLiteral("https://u.example/get"));
    }
    // Covers a document cut short, plain text, no data at all, and a well-formed plist whose root
    // is an array instead of a dictionary. Each must give no reply, not one with empty fields.
    for (const QByteArray &bad : {QByteArray("<plist><dict><key>x</key>"), QByteArray("not a plist"), QByteArray(),
                                  QByteArray("<plist version=\"1.0\"><array><true/></array></plist>")})
        EXPECT_FALSE(app::parseUpdateReply(bad)) << bad.constData();
}

TEST(UpdateOutcomes, EachReplyAndSwitchGivesItsAlert)
{
    const UpdateReply full{true, QStringLiteral("3.2"), QStringLiteral("https://u.example/get")};
    // An update without an address has nothing to download, so it counts as up to date and not as
    // an error.
    const UpdateReply noUrl{true, QStringLiteral("3.2"), QString()};
    const UpdateReply noFlag{false, QStringLiteral("3.2"), QStringLiteral("https://u.example/get")};
    // The flag and the version are fine here and in the next reply, so only the scheme of the
    // address can turn the offer into Unable.
    const UpdateReply fileUrl{true, QStringLiteral("3.2"), QStringLiteral("file:///etc/passwd")};
    const UpdateReply handler{true, QStringLiteral("3.2"), QStringLiteral("smb://u.example/share")};
    // An offer is shown even with both switches off, while every other result becomes Silent. With
    // no reply in either case, only the configured flag separates NotConfigured from Unable.
    struct Case {
        const char *label;
        bool configured;
        std::optional<UpdateReply> reply;
        UpdateOutcome menu; // show-none and show-error on
        UpdateOutcome automatic; // both off
    } cases[] = {
        {"newer version", true, full, UpdateOutcome::Offer, UpdateOutcome::Offer},
        {"found without URL", true, noUrl, UpdateOutcome::UpToDate, UpdateOutcome::Silent},
        {"not found", true, noFlag, UpdateOutcome::UpToDate, UpdateOutcome::Silent},
        {"no reply", true, std::nullopt, UpdateOutcome::Unable, UpdateOutcome::Silent},
        {"file address", true, fileUrl, UpdateOutcome::Unable, UpdateOutcome::Silent},
        {"other handler", true, handler, UpdateOutcome::Unable, UpdateOutcome::Silent},
        {"no server", false, std::nullopt, UpdateOutcome::NotConfigured, UpdateOutcome::Silent},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(app::updateOutcome(c.configured, c.reply, true, true), c.menu) << c.label;
        EXPECT_EQ(app::updateOutcome(c.configured, c.reply, false, false), c.automatic) << c.label;
    }

    const app::UpdateAlert offer = app::updateAlert(UpdateOutcome::Offer, QStringLiteral("My App"), full);
    EXPECT_EQ(offer.title, QStringLiteral("A New Version is available"));
    EXPECT_EQ(offer.message, QStringLiteral("A new version of My App, version 3.2, is available. Would you like to "
                                            "download the new version now?"));
    EXPECT_EQ(offer.defaultButton, QStringLiteral("OK"));
    EXPECT_EQ(offer.alternateButton, QStringLiteral("Cancel"));
    // No reply is passed, since only the offer needs a version for its text.
    const app::UpdateAlert upToDate = app::updateAlert(UpdateOutcome::UpToDate, QStringLiteral("My App"));
    EXPECT_EQ(upToDate.title, QStringLiteral("Your Software is up-to-date"));
    EXPECT_EQ(upToDate.message, QStringLiteral("You have the most recent version of My App."));
    // An empty alternate title means an alert with a single button.
    EXPECT_TRUE(upToDate.alternateButton.isEmpty());
    const app::UpdateAlert unable = app::updateAlert(UpdateOutcome::Unable, QStringLiteral("My App"));
    EXPECT_EQ(unable.title, QStringLiteral("Unable to check for update"));
    EXPECT_EQ(unable.message, QStringLiteral("My App was unable to check for an update online. Please make sure you "
                                             "have a valid connection to the internet and try again."));
    const app::UpdateAlert none = app::updateAlert(UpdateOutcome::NotConfigured, QStringLiteral("My App"));
    // Shares its title with Unable, so the message alone tells the user that no server is set.
    EXPECT_EQ(none.title, QStringLiteral("Unable to check for update"));
    EXPECT_TRUE(none.message.contains(QStringLiteral("names no update server"))) << qPrintable(none.message);
}

TEST_F(UpdateCheckRun, ANewerVersionIsOfferedAndOKOpensItsPage)
{
    LoopbackHttpServer::Reply newer;
    newer.body = replyPlist("<true/>", "3.2", "https://u.example/get?v=3.2");
    server.setReply("/check", newer);
    // The reply stays set for both passes, while the lists are emptied so that each pass counts
    // only its own alert and opened page.
    for (const bool press : {true, false}) {
        pressDefault = press;
        alerts.clear();
        opened.clear();
        const auto c = checker(QStringLiteral("/check"));
        // The outcome tells what the check found, so it is Offer even when the user then cancels.
        EXPECT_EQ(run(*c, true, true, false), UpdateOutcome::Offer);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("A new version of My App, version 3.2, is available. Would you "
                                                    "like to download the new version now?"));
        // The page opened is the reply's address with its query intact, and cancelling opens
        // nothing.
        EXPECT_EQ(opened, press ? std::vector<QUrl>{QUrl(QStringLiteral("https://u.example/get?v=3.2"))}
                                : std::vector<QUrl>{});
    }
    // One request for each pass: cancelling or accepting the offer sends nothing further to the
    // update server.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_TRUE(server.requests()[0].target.endsWith("&form=XML&ref=menu")) << server.requests()[0].target.constData();
    EXPECT_EQ(reachability.asked.front(), QStringLiteral("u.example")) << "the test host is the bundle's";
}

TEST_F(UpdateCheckRun, EveryOtherReplyEndsInItsAlertAndNothingOpens)
{
    const auto reply = [](const QByteArray &body) {
        LoopbackHttpServer::Reply r;
        r.body = body;
        return r;
    };
    server.setReply("/current", reply(replyPlist("<false/>", "", "")));
    server.setReply("/nourl", reply(replyPlist("<true/>", "3.2", "")));
    // Breaks off in the middle of a tag, as a dropped connection would leave it.
    server.setReply("/malformed", reply("<plist><dict><key>VDSoftwareUpdateFoundUpdateKey</key><tru"));
    // The version alone is 1024 * 1024 = 1,048,576 bytes, and the XML around it takes the body
    // past one megabyte. The reply is otherwise a valid offer, so Unable shows that the size limit
    // stopped it.
    server.setReply("/huge", reply(replyPlist("<true/>", QByteArray(1024 * 1024, '9'), "https://u.example/get")));
    server.setReply("/file", reply(replyPlist("<true/>", "3.2", "file:///home/user/.bashrc")));
    server.setReply("/silent", LoopbackHttpServer::silentReply());
    // No reply is set for /missing, so it shows what an unknown path on the server leads to.
    struct Case {
        const char *path;
        UpdateOutcome menu;
    } cases[] = {
        {"/current", UpdateOutcome::UpToDate}, {"/nourl", UpdateOutcome::UpToDate},
        {"/malformed", UpdateOutcome::Unable}, {"/huge", UpdateOutcome::Unable},
        {"/file", UpdateOutcome::Unable},      {"/silent", UpdateOutcome::Unable},
        {"/missing", UpdateOutcome::Unable},
    };
    for (const Case &c : cases) {
        alerts.clear();
        // /silent ends only by the timeout, and twice in this loop, so half a second keeps the
        // test short.
        const auto menu = checker(QString::fromLatin1(c.path), 500);
        EXPECT_EQ(run(*menu, true, true, false), c.menu) << c.path;
        ASSERT_EQ(alerts.size(), 1u) << c.path;
        EXPECT_EQ(alerts[0].outcome, c.menu) << c.path;
        // The alerts are not cleared before this second check, so a count that stays at one proves
        // that it added none.
        const auto automatic = checker(QString::fromLatin1(c.path), 500);
        EXPECT_EQ(run(*automatic, false, false, true), UpdateOutcome::Silent) << c.path;
        EXPECT_EQ(alerts.size(), 1u) << c.path << ": the automatic check shows nothing";
        // The newest request is the automatic one, and its ref must say so even though it showed
        // nothing.
        EXPECT_TRUE(server.requests().back().target.endsWith("&ref=auto")) << c.path;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateCheckRun, UnreachableOrUnconfiguredSendsNoRequest)
{
    // The server holds a valid offer, so a request sent by mistake would show up as Offer and not
    // just in the request count.
    LoopbackHttpServer::Reply newer;
    newer.body = replyPlist("<true/>", "3.2", "https://u.example/get");
    server.setReply("/check", newer);
    reachability.online = false;
    const auto offline = checker(QStringLiteral("/check"));
    EXPECT_EQ(run(*offline, true, true, false), UpdateOutcome::Unable);
    EXPECT_EQ(run(*offline, false, false, true), UpdateOutcome::Silent);

    reachability.online = true;
    // Drops the questions from the offline checks, so that an empty list speaks for the
    // unconfigured checker alone.
    reachability.asked.clear();
    const auto unconfigured = checker(QString());
    EXPECT_EQ(run(*unconfigured, true, true, false), UpdateOutcome::NotConfigured);
    EXPECT_TRUE(reachability.asked.empty()) << "nothing to reach without a server";
    // The server's list is never cleared here, so this covers the offline checks as well as the
    // unconfigured one.
    EXPECT_TRUE(server.requests().isEmpty());
    // Three checks but two alerts: the automatic one found the host unreachable and kept quiet.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].outcome, UpdateOutcome::Unable);
    EXPECT_EQ(alerts[1].outcome, UpdateOutcome::NotConfigured);
}

TEST_F(UpdateCheckRun, ASecondCheckWhileOneRunsIsIgnored)
{
    // A reply that never comes keeps the first check running long enough for the second call to
    // meet it.
    server.setReply("/silent", LoopbackHttpServer::silentReply());
    const auto c = checker(QStringLiteral("/silent"), 400);
    std::optional<UpdateOutcome> outcome;
    // Connected by hand because run() would wait for the end, and the second call has to fall
    // between start and finish.
    QObject::connect(c.get(), &app::UpdateChecker::finished, [&](UpdateOutcome o) { outcome = o; });
    ASSERT_TRUE(c->check(true, true, false));
    EXPECT_TRUE(c->isChecking());
    // The second call is dropped, not queued: after the first has timed out there is still one
    // alert and one request.
    EXPECT_FALSE(c->check(true, true, false));
    test::processEventsUntil([&] { return outcome.has_value(); }, 10000);
    EXPECT_EQ(outcome, UpdateOutcome::Unable);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(server.requests().size(), 1);
    // The checker must be free again once it has finished, even after a timeout, or later checks
    // would all be ignored.
    EXPECT_FALSE(c->isChecking());
}
