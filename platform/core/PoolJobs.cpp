#include "PoolJobs.h"

#include <QRunnable>

#include <atomic>

namespace kestora::platform {

namespace {

std::atomic<unsigned> poolHandOff{0};

// Made here rather than by QThreadPool::start(std::function), so that the whole job object is
// written before the release below and read only after the acquire in run().
class PoolJob final : public QRunnable {
public:
    explicit PoolJob(std::function<void()> job) : m_job(std::move(job)) { setAutoDelete(true); }

    void run() override
    {
        poolHandOff.load(std::memory_order_acquire);
        m_job();
        m_job = nullptr; // what the job holds goes on this thread, while the pool still knows it
        poolHandOff.fetch_add(1, std::memory_order_release);
    }

private:
    std::function<void()> m_job;
};

} // namespace

void startOnPool(QThreadPool &pool, std::function<void()> job)
{
    auto *runnable = new PoolJob(std::move(job));
    poolHandOff.fetch_add(1, std::memory_order_release);
    pool.start(runnable);
}

void waitForPool(QThreadPool &pool)
{
    pool.waitForDone();
    poolHandOff.load(std::memory_order_acquire);
}

} // namespace kestora::platform
