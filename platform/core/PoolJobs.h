#pragma once

// Jobs handed to a QThreadPool.

#include <QThreadPool>

#include <functional>

namespace kestora::platform {

// Starts job on one of pool's threads. The pool hands a job to its thread under Qt's own lock,
// which the thread checker cannot see (the system's Qt is not instrumented), so each job is also
// published through an atomic: what the job captured is then seen as written before the pool
// thread reads it, and the checker reports only real races.
void startOnPool(QThreadPool &pool, std::function<void()> job);

// Waits until every job of pool has ended. Each job's end is published the same way, so what the
// jobs wrote is seen as written before what the waiter does next (frees, static destruction).
void waitForPool(QThreadPool &pool);

} // namespace kestora::platform
