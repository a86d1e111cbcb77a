// Races on purpose, in threads that Qt's pool started, with our frame on top of both accesses.
// The thread check must report it: suppressions for Qt that matched any frame of a stack (the
// pool threads are started from inside Qt) would hide every race of ours in those threads.

#include <QCoreApplication>
#include <QThreadPool>

#include <latch>

namespace {
int unguarded = 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    // Both tasks are running before either writes, so they are on two threads.
    std::latch bothRunning(2);
    for (int task = 0; task < 2; ++task) {
        pool.start([&bothRunning] {
            bothRunning.arrive_and_wait();
            ++unguarded;
        });
    }
    pool.waitForDone();
    return 0;
}
