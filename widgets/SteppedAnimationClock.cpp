#include "widgets/SteppedAnimationClock.h"

#include <QCoreApplication>

SteppedAnimationClock::SteppedAnimationClock(QObject *parent) : QAnimationDriver(parent)
{
    install();
}

SteppedAnimationClock::~SteppedAnimationClock()
{
    uninstall();
}

void SteppedAnimationClock::start()
{
    // Qt adds the time it had reached when the driver starts, so the driver's own time begins
    // at zero with each run.
    m_elapsed = 0;
    QAnimationDriver::start();
}

void SteppedAnimationClock::step(int milliseconds)
{
    // Qt hands a started animation to its timer in two queued calls, one posting the other.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
    m_elapsed += milliseconds;
    advance();
}
