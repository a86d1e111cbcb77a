#pragma once

// Handing work to the main thread (the thread of the QCoreApplication), and worker threads
// that keep their owner alive while they run.
//
// The main thread must never block waiting on a worker: a worker inside runAndWait waits for the
// main thread, so the two would wait on each other for ever.

#include <QObject>

#include <functional>
#include <memory>

namespace kestora::platform {

namespace MainThread {

using Task = std::function<void()>;

// True on the application's thread, and on any thread while there is no QCoreApplication.
bool isMainThread();

// Runs task on the main thread and returns when it has run: a direct call on the main thread,
// else queued to the main thread's event loop while the caller waits. Everything the caller wrote
// before is visible to the task, and everything the task wrote is visible to the caller after
// the return (the hand-over is a std::mutex and condition variable, which race detectors see).
// Without a QCoreApplication the task runs at once on the calling thread.
// A queued task's exception does not cross to the caller: it is reported and the caller goes on.
// A task the main thread never runs (the application went with it still queued) releases the
// caller too.
void runAndWait(Task task);

// Queues task to the main thread's event loop, even when called on the main thread (so it runs
// after the current event); what the caller wrote before is visible to the task, race detectors
// included. Without a QCoreApplication the task runs at once, with a warning.
void later(Task task);

} // namespace MainThread

// Worker threads, one per job. A job keeps its owner alive until it has returned: a shared owner
// is held by the job and released on the main thread (so a last reference never destroys the
// owner on the worker); a QObject owner, which cannot be held, is marked busy, and whoever
// destroys it defers that with whenIdle. Each job's end is handled by the main thread's event
// loop, which therefore has to run for runningCount and isBusy to go down.
class Worker {
public:
    using Job = std::function<void()>;

    template <typename Owner>
    static void start(std::shared_ptr<Owner> owner, Job job)
    {
        startHolding(std::shared_ptr<const void>(std::move(owner)), std::move(job));
    }
    static void start(QObject *owner, Job job);

    // Whether a job of owner is still running.
    static bool isBusy(const QObject *owner);
    // Runs task on the main thread once owner has no running job: at once when it is idle and
    // this is the main thread, else queued. Meant for destroying or closing the owner after its
    // runs (the main thread never waits for a worker). The task is not cancelled by anything.
    static void whenIdle(const QObject *owner, MainThread::Task task);

    // Number of jobs still running (any owner).
    static int runningCount();
    // Processes main-thread events until every job has ended or timeoutMs has passed; answers
    // whether all ended. For shutdown and tests; main thread only.
    static bool waitForAll(int timeoutMs);

private:
    static void startHolding(std::shared_ptr<const void> owner, Job job);
};

} // namespace kestora::platform
