#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kestora::platform {

namespace MainThread {

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

namespace {

// Qt's event queue gives no order that a race detector can see (Debian's Qt isn't built for
// one), so every hand-over to the main thread also goes through this mutex: the poster holds it
// while it makes and queues the task, and the main thread takes it before the task reads
// anything. What the poster wrote before is then ordered before the task, also for the detector.
std::mutex &postingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Waits until the poster of a task has let go of the mutex, so that everything it wrote (the
// task's captures among it) is ordered before what follows on this thread.
void syncWithPoster()
{
    std::lock_guard<std::mutex> ordered(postingMutex());
}

// Set while this thread posts, holding the mutex: the poster's own moved-from calls go then, and
// must not take the mutex again.
thread_local bool postingHere = false;

// The queued call. Its task is also freed when the event is dropped unrun (the application ends
// with it still queued): the destructor then orders itself after the poster too, before it reads
// anything the poster wrote. Neither runs the task nor frees it under the mutex, since either may
// post again.
class QueuedCall {
public:
    explicit QueuedCall(Task task) : m_task(std::move(task)) {}
    QueuedCall(QueuedCall &&other) noexcept : m_task(std::move(other.m_task)) { other.m_task = nullptr; }
    QueuedCall(const QueuedCall &) = delete;
    QueuedCall &operator=(const QueuedCall &) = delete;
    QueuedCall &operator=(QueuedCall &&) = delete;
    ~QueuedCall()
    {
        if (!postingHere)
            syncWithPoster();
        m_task = nullptr;
    }

    void operator()()
    {
        syncWithPoster();
        Task task = std::move(m_task);
        m_task = nullptr;
        task();
    }

private:
    Task m_task;
};

void post(QCoreApplication *app, Task task)
{
    std::lock_guard<std::mutex> lock(postingMutex());
    postingHere = true;
    QMetaObject::invokeMethod(app, QueuedCall(std::move(task)), Qt::QueuedConnection);
    postingHere = false;
}

// A waiting caller: the main thread says "done" under the mutex, so the caller sees what the
// task wrote.
struct HandOff {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
    }
};

// The queued side of runAndWait: runs the task once, and releases the caller also when it is
// dropped unrun (the application went with it still queued).
class QueuedTask {
public:
    QueuedTask(std::shared_ptr<HandOff> handOff, const Task *task) : m_handOff(std::move(handOff)), m_task(task) {}
    ~QueuedTask()
    {
        if (m_handOff)
            m_handOff->finish();
    }
    QueuedTask(const QueuedTask &) = delete;
    QueuedTask &operator=(const QueuedTask &) = delete;

    void run()
    {
        const std::shared_ptr<HandOff> handOff = std::move(m_handOff);
        if (!handOff)
            return;
        // Nothing may leave through Qt's event loop (and the caller must be released).
        try {
            (*m_task)();
        } catch (const std::exception &error) {
            qCritical("MainThread::runAndWait: the task threw: %s", error.what());
        } catch (...) {
            qCritical("MainThread::runAndWait: the task threw");
        }
        handOff->finish();
    }

private:
    std::shared_ptr<HandOff> m_handOff;
    const Task *m_task;
};

} // namespace

void runAndWait(Task task)
{
    if (!task)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        task();
        return;
    }
    auto handOff = std::make_shared<HandOff>();
    auto queued = std::make_shared<QueuedTask>(handOff, &task);
    post(app, [queued] { queued->run(); });
    queued.reset(); // the event holds the only reference: dropping it unrun releases us
    std::unique_lock<std::mutex> lock(handOff->mutex);
    handOff->ended.wait(lock, [&] { return handOff->done; });
}

void later(Task task)
{
    if (!task)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        qWarning("MainThread::later without an application: running the task at once");
        task();
        return;
    }
    post(app, std::move(task));
}

} // namespace MainThread

namespace {

// Book-keeping of the running jobs. Only the main thread ends a job, so the idle tasks it
// releases run there.
struct WorkerRegistry {
    std::mutex mutex;
    std::map<std::thread::id, std::thread> threads;
    std::map<const QObject *, int> busy;
    std::map<const QObject *, std::vector<MainThread::Task>> idleTasks;
    int running = 0;

    static WorkerRegistry &shared()
    {
        static WorkerRegistry registry;
        return registry;
    }

    // Starts body on a new thread, counted as a job of owner (may be nullptr).
    void launch(const QObject *owner, std::function<void()> body)
    {
        std::lock_guard lock(mutex);
        ++running;
        if (owner)
            ++busy[owner];
        // Made under the lock so the job's end (which takes the lock) finds its thread here.
        std::thread thread(std::move(body));
        const auto id = thread.get_id();
        threads.emplace(id, std::move(thread));
    }

    // Main thread, after the job of owner on thread id has returned.
    void ended(const QObject *owner, std::thread::id id)
    {
        std::thread finished;
        std::vector<MainThread::Task> released;
        {
            std::lock_guard lock(mutex);
            --running;
            auto t = threads.find(id);
            if (t != threads.end()) {
                finished = std::move(t->second);
                threads.erase(t);
            }
            if (owner) {
                auto b = busy.find(owner);
                if (b != busy.end() && --b->second <= 0) {
                    busy.erase(b);
                    auto tasks = idleTasks.find(owner);
                    if (tasks != idleTasks.end()) {
                        released = std::move(tasks->second);
                        idleTasks.erase(tasks);
                    }
                }
            }
        }
        // The thread has nothing left to do but return.
        if (finished.joinable()) {
            if (finished.get_id() == std::this_thread::get_id())
                finished.detach(); // no application: we are still on the worker
            else
                finished.join();
        }
        for (auto &task : released)
            task();
    }
};

} // namespace

void Worker::startHolding(std::shared_ptr<const void> owner, Job job)
{
    WorkerRegistry::shared().launch(nullptr, [owner = std::move(owner), job = std::move(job)]() mutable {
        job();
        // The job and the owner are dropped on the main thread: a last reference there destroys
        // the owner where its objects live.
        const auto id = std::this_thread::get_id();
        MainThread::later([owner = std::move(owner), job = std::move(job), id]() mutable {
            job = nullptr;
            owner.reset();
            WorkerRegistry::shared().ended(nullptr, id);
        });
    });
}

void Worker::start(QObject *owner, Job job)
{
    WorkerRegistry::shared().launch(owner, [owner, job = std::move(job)]() mutable {
        job();
        const auto id = std::this_thread::get_id();
        MainThread::later([owner, job = std::move(job), id]() mutable {
            job = nullptr;
            WorkerRegistry::shared().ended(owner, id);
        });
    });
}

bool Worker::isBusy(const QObject *owner)
{
    auto &registry = WorkerRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return registry.busy.count(owner) != 0;
}

void Worker::whenIdle(const QObject *owner, MainThread::Task task)
{
    if (!task)
        return;
    auto &registry = WorkerRegistry::shared();
    {
        std::lock_guard lock(registry.mutex);
        if (registry.busy.count(owner) != 0) {
            registry.idleTasks[owner].push_back(std::move(task));
            return;
        }
    }
    if (MainThread::isMainThread())
        task();
    else
        MainThread::later(std::move(task));
}

int Worker::runningCount()
{
    auto &registry = WorkerRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return registry.running;
}

bool Worker::waitForAll(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (runningCount() > 0) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

} // namespace kestora::platform
