/*
 * Checks two notification centres: the plain one calls its observers synchronously on the posting
 * thread, while the distributed one queues a post from another thread for the main thread and
 * delivers at once when already there. The callbacks write to local variables, and the tests
 * compare these with what should have arrived. Queued posts run only when a test processes events,
 * so the moment between posting and delivery can be checked. Where a worker thread posts, it is
 * joined before the main thread reads plain variables the callback wrote.
 */
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kestora::platform;

namespace {

using kestora::test::processEventsUntil;

TEST(NotificationCenterTest, ObserversFilterByNameAndObject)
{
    int documentA = 0, documentB = 0; // identities only
    // A null object in the filter matches every post, but a post with a null object matches only
    // such a filter. So "any name, object" counts two, the first and third posts, and misses the
    // fourth.
    const struct {
        const char *label;
        QString name;       // empty: any
        const void *object; // null: any
        int expectedCalls;  // of the four posts below
    } cases[] = {
        {"name and object", QStringLiteral("VDQNScanningStatusNotification"), &documentA, 1},
        {"name, any object", QStringLiteral("VDQNScanningStatusNotification"), nullptr, 2},
        {"any name, object", QString(), &documentA, 2},
        {"anything", QString(), nullptr, 4},
        {"other name", QStringLiteral("Other"), nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new centre for each row keeps the observers of earlier rows from being called again.
        NotificationCenter center;
        int calls = 0;
        center.addObserver(c.name, c.object, [&](const Notification &) { ++calls; });
        center.post(QStringLiteral("VDQNScanningStatusNotification"), &documentA);
        center.post(QStringLiteral("VDQNScanningStatusNotification"), &documentB);
        center.post(QStringLiteral("KSDocFileInfoLoadedNotification"), &documentA);
        center.post(QStringLiteral("KSDocFileInfoLoadedNotification"), nullptr);
        EXPECT_EQ(calls, c.expectedCalls);
    }
}

TEST(NotificationCenterTest, DeliversNameObjectAndUserInfoSynchronouslyOnThePostingThread)
{
    NotificationCenter center;
    int sender = 0;
    // Neither this nor deliveredOn needs a lock: the callback writes them on the poster's thread,
    // which also reads them, and the main thread looks only after the join.
    Notification seen;
    std::thread::id deliveredOn;
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &n) {
        seen = n;
        deliveredOn = std::this_thread::get_id();
    });
    std::thread poster([&] {
        center.post(QStringLiteral("N"), &sender, {{QStringLiteral("VDQNScanningStatusMessageKey"), QStringLiteral("Reading")}});
        // Synchronous: the observer has run before post returns.
        EXPECT_EQ(seen.name, QStringLiteral("N"));
        EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    });
    poster.join();
    EXPECT_EQ(seen.object, &sender);
    EXPECT_EQ(seen.userInfo.value(QStringLiteral("VDQNScanningStatusMessageKey")).toString(), QStringLiteral("Reading"));
}

TEST(NotificationCenterTest, RemovalByTokenByObserverAndByNameAndObject)
{
    NotificationCenter center;
    int documentA = 0, documentB = 0, observer = 0;
    std::vector<QString> calls;
    const ObserverToken byToken = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { calls.push_back("token"); });
    // The three registrations share one observer pointer and differ in name or object, so each
    // kind of removal below has something it must leave in place.
    center.addObserver(&observer, QStringLiteral("N"), &documentA, [&](const Notification &) { calls.push_back("A"); });
    center.addObserver(&observer, QStringLiteral("N"), &documentB, [&](const Notification &) { calls.push_back("B"); });
    center.addObserver(&observer, QStringLiteral("M"), nullptr, [&](const Notification &) { calls.push_back("M"); });
    EXPECT_NE(byToken, 0u);
    EXPECT_EQ(center.observerCount(), 4u);

    center.removeObserver(byToken);
    center.removeObserver(&observer, QStringLiteral("N"), &documentA);
    // Reaches nobody: the token observer and the one for documentA are both gone. The next two
    // posts reach B and M, which gives the expected list.
    center.post(QStringLiteral("N"), &documentA);
    center.post(QStringLiteral("N"), &documentB);
    center.post(QStringLiteral("M"), nullptr);
    EXPECT_EQ(calls, (std::vector<QString>{"B", "M"}));

    // Removal by observer alone takes out whatever is left under that pointer, here B and M,
    // whatever their name or object.
    center.removeObserver(static_cast<const void *>(&observer));
    EXPECT_EQ(center.observerCount(), 0u);
    center.removeObserver(byToken); // twice is harmless
    // Zero is no valid token, as the check after the first registration expects, so removing it
    // has no effect.
    center.removeObserver(ObserverToken{0});
}

TEST(NotificationCenterTest, CallbacksMayAddRemoveAndPostWithoutDeadlock)
{
    NotificationCenter center;
    std::vector<QString> calls;
    // Declared before the first callback, which captures it by reference and reads it only during
    // a post, when the second registration has already filled it in.
    ObserverToken second = 0;
    ObserverToken first = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) {
        calls.push_back("first");
        center.removeObserver(first);  // itself
        center.removeObserver(second); // one later in the same post: must be skipped
        // An observer added during a post isn't called by that same post, so "added" first appears
        // in the second one.
        center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { calls.push_back("added"); });
        // Runs to its end inside the outer post. A centre that held a plain mutex while calling
        // observers would lock up here.
        center.post(QStringLiteral("Nested"));
    });
    second = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { calls.push_back("second"); });
    center.addObserver(QStringLiteral("Nested"), nullptr, [&](const Notification &) { calls.push_back("nested"); });

    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls, (std::vector<QString>{"first", "nested"}));
    calls.clear();
    // The first two observers are gone by now, so nothing posts "Nested" again and only the added
    // one answers.
    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls, (std::vector<QString>{"added"}));
}

TEST(NotificationCenterTest, ScopedObservationRemovesOnDestruction)
{
    NotificationCenter center;
    int calls = 0;
    {
        ScopedObservation observation(center, center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; }));
        // Moving hands the registration over without ending it: the post below still arrives, and
        // the observer goes once, at the end of the block.
        ScopedObservation moved = std::move(observation);
        center.post(QStringLiteral("N"));
    }
    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

// Threads add, remove and post at once; observers that remove themselves while others post.
TEST(NotificationCenterTest, AddRemoveAndPostFromManyThreadsAtOnce)
{
    NotificationCenter center;
    // Atomic because an observer is called on whichever thread posts, so several threads may count
    // at the same time.
    std::atomic<int> delivered{0};
    auto worker = [&](int seed) {
        for (int i = 0; i < 500; ++i) {
            const ObserverToken token = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &n) {
                if (n.userInfo.value(QStringLiteral("i")).toInt() >= 0)
                    ++delivered;
            });
            // The value runs from 0 to 499 + 3 = 502 and is never negative, so each delivery
            // passes the test in the callback and counts.
            center.post(QStringLiteral("N"), nullptr, {{QStringLiteral("i"), i + seed}});
            center.removeObserver(token);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker, t);
    for (auto &t : threads)
        t.join();
    // Each post reached at least its own thread's observer, which was registered throughout.
    EXPECT_GE(delivered.load(), 4 * 500);
    // Each thread removes what it added, so a count above zero would mean that a removal was lost
    // among the concurrent changes.
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(DistributedNotificationCenterTest, PostsFromAnotherThreadArriveOnTheMainThread)
{
    DistributedNotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    center.addObserver(QStringLiteral("ATS_DB_Changed"), nullptr, [&](const Notification &) {
        onMain = MainThread::isMainThread();
        ++calls;
    });
    std::thread watcher([&] { center.post(QStringLiteral("ATS_DB_Changed")); });
    // After the join the post has surely returned, so the count of zero shows queueing and not
    // just a slow thread.
    watcher.join();
    // Queued, not delivered on the watcher's thread.
    EXPECT_EQ(calls.load(), 0);
    // Only now does the main thread process its events and with them the queued post.
    processEventsUntil([&] { return calls.load() > 0; });
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(onMain.load());

    // Posted on the main thread: delivered at once.
    center.post(QStringLiteral("ATS_DB_Changed"));
    EXPECT_EQ(calls.load(), 2);
}

TEST(DistributedNotificationCenterTest, QueuedPostsToACentreThatIsGoneAreDropped)
{
    // Lives outside the block, so a late delivery would still have a valid counter to show up in.
    int calls = 0;
    {
        DistributedNotificationCenter center;
        center.addObserver(QStringLiteral("ATS_DB_Changed_256"), nullptr, [&](const Notification &) { ++calls; });
        // The join lets the post enter the queue before the centre is destroyed, while no event
        // has been processed yet.
        std::thread watcher([&] { center.post(QStringLiteral("ATS_DB_Changed_256")); });
        watcher.join();
    }
    // Gives the queued post its chance to run; without this the count would stay zero even if it
    // weren't dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(DistributedNotificationCenterTest, ThroughTheBaseClassItStillQueues)
{
    DistributedNotificationCenter distributed;
    // The post goes through the base type. If that led to the plain centre's delivery, the count
    // would already be 1 right after the join.
    NotificationCenter &center = distributed;
    std::atomic<int> calls{0};
    // An empty name and a null object let every post through, so the filter can't be the cause of
    // the zero below.
    center.addObserver(QString(), nullptr, [&](const Notification &) { ++calls; });
    std::thread poster([&] { center.post(QStringLiteral("ATS_DB_Changed")); });
    poster.join();
    EXPECT_EQ(calls.load(), 0);
    processEventsUntil([&] { return calls.load() > 0; });
    EXPECT_EQ(calls.load(), 1);
}

} // namespace
