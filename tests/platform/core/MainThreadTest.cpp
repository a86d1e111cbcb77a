#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kestora::platform;

namespace {

using kestora::test::processEventsUntil;

TEST(MainThreadTest, KnowsWhichThreadIsMain)
{
    EXPECT_TRUE(MainThread::isMainThread());
    std::atomic<bool> onWorker{true};
    std::thread([&] { onWorker = MainThread::isMainThread(); }).join();
    EXPECT_FALSE(onWorker.load());
}

TEST(MainThreadTest, RunAndWaitOnTheMainThreadIsADirectCall)
{
    bool ran = false;
    MainThread::runAndWait([&] { ran = true; });
    EXPECT_TRUE(ran); // no event processed in between
}

TEST(MainThreadTest, RunAndWaitFromAWorkerRunsOnMainAndWaitsForIt)
{
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> sawResult{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        int result = 0;
        MainThread::runAndWait([&] {
            ranOnMain = MainThread::isMainThread();
            QThread::msleep(20); // the worker must still be waiting
            result = 42;
        });
        sawResult = result == 42;
        finished = true;
    });
    processEventsUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_TRUE(sawResult.load());
}

TEST(MainThreadTest, PlainDataHandedBackAndForthIsSeenOnBothSides)
{
    // No atomics: the hand-over alone must order the writes (a tsan build reports a race here
    // if it doesn't).
    std::vector<int> fromWorker;
    std::vector<int> fromMain;
    bool allSeen = true;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            fromWorker.push_back(i);
            MainThread::runAndWait([&, i] {
                if (fromWorker.size() != size_t(i + 1) || fromWorker.back() != i)
                    allSeen = false;
                fromMain.push_back(i * 2);
            });
            if (fromMain.size() != size_t(i + 1) || fromMain.back() != i * 2)
                allSeen = false;
        }
        finished = true;
    });
    processEventsUntil([&] { return finished.load(); }, 20000);
    worker.join();
    EXPECT_TRUE(allSeen);
    EXPECT_EQ(fromMain.size(), 200u);
}

TEST(MainThreadTest, AThrowingTaskReleasesTheWaitingWorker)
{
    std::atomic<bool> finished{false};
    bool ranAfter = false;
    std::thread worker([&] {
        MainThread::runAndWait([] { throw std::runtime_error("task failed"); });
        MainThread::runAndWait([&] { ranAfter = true; });
        finished = true;
    });
    processEventsUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(finished.load());
    EXPECT_TRUE(ranAfter);
}

TEST(MainThreadTest, LaterIsAlwaysQueuedAndKeepsOrder)
{
    std::vector<int> order;
    MainThread::later([&] { order.push_back(1); });
    MainThread::later([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()); // not run before the event loop gets to it
    processEventsUntil([&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    std::atomic<bool> onMain{false};
    std::atomic<bool> ran{false};
    std::thread([&] { MainThread::later([&] { onMain = MainThread::isMainThread(); ran = true; }); }).join();
    processEventsUntil([&] { return ran.load(); });
    EXPECT_TRUE(onMain.load());
}

// What a queued task holds, counting the copies that go on the main thread.
struct DropTracker {
    explicit DropTracker(std::atomic<int> *mainDrops) : m_mainDrops(mainDrops) {}
    DropTracker(const DropTracker &) = default;
    ~DropTracker()
    {
        if (MainThread::isMainThread())
            ++*m_mainDrops;
    }
    std::atomic<int> *m_mainDrops;
};

// The application may end with tasks still queued: their captures, made on the poster's thread,
// are then freed on the main thread without the task running, and must be ordered after the
// poster as a run task is (the thread check reports it otherwise).
TEST(MainThreadTest, ATaskDroppedUnrunFreesWhatItHoldsOnTheMainThread)
{
    std::atomic<int> mainDrops{0};
    std::atomic<bool> ran{false};
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        MainThread::later([tracker = DropTracker(&mainDrops), &ran] { ran = true; });
        // Relaxed on purpose: only the hand-over itself may order the poster before the drop.
        posted.store(true, std::memory_order_relaxed);
    });
    while (!posted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(mainDrops.load(), 1);
    poster.join();
}

// An owner that records where it was destroyed.
struct Owner {
    explicit Owner(std::atomic<bool> *destroyedOnMain, std::atomic<bool> *destroyed)
        : m_destroyedOnMain(destroyedOnMain), m_destroyed(destroyed) {}
    ~Owner()
    {
        *m_destroyedOnMain = MainThread::isMainThread();
        *m_destroyed = true;
    }
    std::atomic<bool> *m_destroyedOnMain;
    std::atomic<bool> *m_destroyed;
};

TEST(WorkerTest, KeepsASharedOwnerAliveUntilTheJobEndsAndDropsItOnMain)
{
    std::atomic<bool> destroyedOnMain{false}, destroyed{false}, aliveDuringJob{false}, release{false}, jobDone{false};
    auto owner = std::make_shared<Owner>(&destroyedOnMain, &destroyed);
    std::weak_ptr<Owner> watch = owner;
    Worker::start(std::move(owner), [&, watch] {
        while (!release.load())
            QThread::msleep(1);
        aliveDuringJob = !watch.expired();
        jobDone = true;
    });
    EXPECT_FALSE(destroyed.load()); // the caller let go, the job holds it
    EXPECT_EQ(Worker::runningCount(), 1);
    release = true;
    ASSERT_TRUE(Worker::waitForAll(5000));
    EXPECT_TRUE(jobDone.load());
    EXPECT_TRUE(aliveDuringJob.load());
    EXPECT_TRUE(destroyed.load());
    EXPECT_TRUE(destroyedOnMain.load());
    EXPECT_EQ(Worker::runningCount(), 0);
}

TEST(WorkerTest, AQObjectOwnerIsBusyUntilItsJobsEndAndIdleTasksRunOnMainAfterwards)
{
    QObject document;
    std::atomic<int> release{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 2; ++i) {
        Worker::start(&document, [&, i] {
            while (release.load() <= i)
                QThread::msleep(1);
            // A job hands its interface step to the main thread and waits for it.
            MainThread::runAndWait([&] { ++done; });
        });
    }
    EXPECT_TRUE(Worker::isBusy(&document));
    bool closed = false;
    Worker::whenIdle(&document, [&] { closed = true; });
    release = 1;
    processEventsUntil([&] { return done.load() == 1; });
    EXPECT_FALSE(closed); // one job still runs
    release = 2;
    ASSERT_TRUE(Worker::waitForAll(5000));
    EXPECT_EQ(done.load(), 2);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Worker::isBusy(&document));

    // Idle already: runs at once on the main thread.
    bool again = false;
    Worker::whenIdle(&document, [&] { again = true; });
    EXPECT_TRUE(again);
}

} // namespace
