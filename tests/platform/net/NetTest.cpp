// Bounded fetches and reachability against a loopback server with canned replies: which
// addresses are asked at all, the size and time limits, redirects, and connection tests.

#include "platform/net/HttpFetch.h"
#include "platform/net/Reachability.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestora;
using platform::FetchResult;
using test::LoopbackHttpServer;

namespace {

// Starts a fetch and runs the event loop until its callback has delivered, for at most 10 seconds.
// An empty return means that no answer came, which callers catch with ASSERT_TRUE; a second call
// of the callback fails here. The HttpFetch is local, so it has to live until the wait is over.
std::optional<FetchResult> fetch(const QUrl &url, const platform::FetchLimits &limits = {})
{
    platform::HttpFetch http;
    std::optional<FetchResult> result;
    int calls = 0;
    http.get(url, [&](const FetchResult &r) {
        result = r;
        ++calls;
    }, limits);
    // This holds for refused addresses as well, which could be answered at once: the code after
    // get runs before the callback does.
    EXPECT_FALSE(result) << "answered inside get";
    test::processEventsUntil([&] { return result.has_value(); }, 10000);
    EXPECT_LE(calls, 1);
    return result;
}

// Works like fetch, for a connection test. The wait is 5 seconds longer than the checker's own
// limit, 8000 ms by default, so a check that times out still has room to report it.
std::optional<bool> reachable(const QString &target, int timeoutMs = 3000)
{
    platform::ConnectionReachability reachability(timeoutMs);
    std::optional<bool> answer;
    reachability.checkHost(target, [&](bool r) { answer = r; });
    EXPECT_FALSE(answer) << "answered inside checkHost";
    test::processEventsUntil([&] { return answer.has_value(); }, timeoutMs + 5000);
    return answer;
}

} // namespace

TEST(HttpFetch, OnlyHttpsAndLoopbackAddressesAreAsked)
{
    struct Case {
        const char *url;
        bool safe;
    } cases[] = {
        {"https://u.example/check", true},   {"HTTPS://u.example/", true},
        {"http://u.example/check", false},   {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},        {"http://[::1]:9/x", true},
        {"http://127.0.0.1.u.example/", false}, {"ftp://u.example/x", false},
        {"file:///etc/passwd", false},       {"https:///nohost", false},
        {"", false},                         {"javascript:alert(1)", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::isSafeFetchUrl(QUrl(QString::fromLatin1(c.url))), c.safe) << c.url;

    // A refused address still gets its callback, with a failed result, so a caller is not left
    // waiting.
    const auto refused = fetch(QUrl(QStringLiteral("http://u.example/check")));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok());
}

// The default limit is 1 MiB, and it is inclusive: a body of 1048576 bytes is taken and one of
// 1048577 is refused.
TEST(HttpFetch, RepliesAreTakenWithinTheirLimits)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    LoopbackHttpServer::Reply small;
    small.body = "<plist/>";
    server.setReply("/small", small);
    LoopbackHttpServer::Reply big;
    big.body = QByteArray(1024 * 1024 + 1, 'x');
    server.setReply("/big", big);
    LoopbackHttpServer::Reply bigUnannounced = big;
    // With no length announced, a look at the headers cannot catch this reply; the limit has to be
    // applied to the bytes as they arrive.
    bigUnannounced.withoutLength = true;
    server.setReply("/big-unannounced", bigUnannounced);
    LoopbackHttpServer::Reply exact;
    exact.body = QByteArray(1024 * 1024, 'y');
    // Unannounced as well, so the running count must accept 1048576 bytes and give up only beyond
    // them.
    exact.withoutLength = true;
    server.setReply("/exact", exact);
    LoopbackHttpServer::Reply failing;
    failing.status = 500;
    failing.body = "broken";
    server.setReply("/failing", failing);
    server.setReply("/silent", LoopbackHttpServer::silentReply());

    // The size counts only for accepted replies; "<plist/>" is 8 bytes. No reply was set for
    // /missing, and what the server then sends must count as a failure.
    struct Case {
        const char *path;
        bool ok;
        qsizetype size;
    } cases[] = {
        {"/small", true, 8},         {"/exact", true, 1024 * 1024}, {"/big", false, 0},
        {"/big-unannounced", false, 0}, {"/failing", false, 0},     {"/missing", false, 0},
    };
    for (const Case &c : cases) {
        const auto result = fetch(QUrl(server.url(QString::fromLatin1(c.path))));
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->ok(), c.ok) << c.path << ": " << qPrintable(result->error);
        // A failed result carries no body: neither the part read before the limit was hit nor the
        // text sent along with status 500.
        if (c.ok)
            EXPECT_EQ(result->body.size(), c.size) << c.path;
        else
            EXPECT_TRUE(result->body.isEmpty()) << c.path;
    }

    platform::FetchLimits quick;
    // Far below the 10 seconds that the helper waits, so the answer has to come from this limit.
    quick.timeoutMs = 300;
    const auto silent = fetch(QUrl(server.url(QStringLiteral("/silent"))), quick);
    ASSERT_TRUE(silent) << "a server that never answers ends in the time limit";
    EXPECT_FALSE(silent->ok());
}

// Both redirects start from an allowed address, so checking only the first URL would follow
// either. The target of /moved is on the loopback server and may use plain http; the target of
// /away is not.
TEST(HttpFetch, RedirectsAreFollowedOnlyToSafeAddresses)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply target;
    target.body = "arrived";
    server.setReply("/target", target);
    LoopbackHttpServer::Reply toTarget;
    toTarget.status = 302;
    toTarget.headers = {{"Location", server.url(QStringLiteral("/target")).toLatin1()}};
    server.setReply("/moved", toTarget);
    LoopbackHttpServer::Reply away;
    away.status = 302;
    away.headers = {{"Location", "http://u.example/elsewhere"}};
    server.setReply("/away", away);

    const auto moved = fetch(QUrl(server.url(QStringLiteral("/moved"))));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->ok()) << qPrintable(moved->error);
    EXPECT_EQ(moved->body, "arrived");
    const auto refused = fetch(QUrl(server.url(QStringLiteral("/away"))));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok()) << "a plain-http address off this machine is never asked";
}

// Destroying the HttpFetch must drop its running request. The flag is declared outside the block
// so that it outlives the fetch and can still record a late callback.
TEST(HttpFetch, AFetchStillRunningWhenItsOwnerGoesCallsNothing)
{
    LoopbackHttpServer server;
    server.setReply("/silent", LoopbackHttpServer::silentReply());
    bool called = false;
    {
        platform::HttpFetch http;
        http.get(QUrl(server.url(QStringLiteral("/silent"))), [&](const FetchResult &) { called = true; });
        // The request must have reached the server before the block ends, or the test could pass
        // without a fetch ever being under way.
        test::processEventsUntil([&] { return !server.requests().isEmpty(); });
    }
    // The condition never holds, so this simply runs events for 200 ms, time for a late callback
    // to show itself.
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_FALSE(called);
}

// An explicit port wins; otherwise http means 80, and https or a bare host means 443. Surrounding
// blanks and the path are dropped. "u.example:8443" needs care, because a URL parser would take
// the part before the colon for a scheme.
TEST(Reachability, TargetsAreHostsOrTheHostsOfAddresses)
{
    struct Case {
        const char *text;
        const char *host;
        quint16 port;
    } cases[] = {
        {"u.example", "u.example", 443},           {"u.example:8443", "u.example", 8443},
        {"https://u.example/check", "u.example", 443}, {"http://u.example/", "u.example", 80},
        {"http://127.0.0.1:9000/x", "127.0.0.1", 9000}, {"  u.example  ", "u.example", 443},
        {"", "", 443},
    };
    for (const Case &c : cases) {
        const platform::ReachabilityTarget target = platform::reachabilityTarget(QString::fromLatin1(c.text));
        EXPECT_EQ(target.host, QString::fromLatin1(c.host)) << c.text;
        // Without a host the port has no meaning, so the 443 of the empty case is not compared.
        if (!target.host.isEmpty()) {
            EXPECT_EQ(target.port, c.port) << c.text;
        }
    }
}

TEST(Reachability, AHostCountsAsReachableWhenAConnectionOpens)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    // Comparing the optional with a bool fails when no answer came, so an expected false means a
    // reported false and not silence.
    EXPECT_EQ(reachable(QStringLiteral("127.0.0.1:%1").arg(server.port())), true);
    EXPECT_EQ(reachable(server.url(QStringLiteral("/anything"))), true);
    // The machine itself is up here, which is not enough: the port has to accept the connection.
    EXPECT_EQ(reachable(QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::closedPort())), false);
    EXPECT_EQ(reachable(QString()), false) << "no test host: not online";
    EXPECT_EQ(reachable(QStringLiteral("name.invalid")), false) << "a name that does not resolve";
    EXPECT_TRUE(server.requests().isEmpty()) << "the test only connects, it asks nothing";
}
