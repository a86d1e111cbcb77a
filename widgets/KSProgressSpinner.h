#pragma once

// The small spinning wheel that tells something is being waited for. It is seen only while it
// turns; starting a turning spinner or stopping a still one changes nothing.

#include <QBasicTimer>
#include <QWidget>

class KSProgressSpinner : public QWidget {
    Q_OBJECT

public:
    explicit KSProgressSpinner(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_step = 0;
};
