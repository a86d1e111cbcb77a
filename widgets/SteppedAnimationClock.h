#pragma once

// The clock of every Qt animation in the process while one of these lives: time moves only when
// step() is called, so tests and benchmarks move animations frame by frame instead of waiting
// for them. Made and used on the main thread; one at a time.

#include <QAnimationDriver>

class SteppedAnimationClock : public QAnimationDriver {
public:
    explicit SteppedAnimationClock(QObject *parent = nullptr);
    ~SteppedAnimationClock() override;

    // Lets animations that were started since the last step begin (Qt starts them from the event
    // loop), then moves time on by the given milliseconds.
    void step(int milliseconds);

    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override;

private:
    qint64 m_elapsed = 0;
};
