/*
 * Draws a ring of fading spokes that a timer turns one step at a time. Starting and stopping
 * change the timer and the visibility together, and the running timer itself is the record of
 * whether it turns. Each tick moves a step counter and asks for a repaint, which works out every
 * spoke's opacity from that counter.
 */
#include "widgets/KSProgressSpinner.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace {
constexpr int Spokes = 12;
constexpr int StepMilliseconds = 80;
} // namespace

KSProgressSpinner::KSProgressSpinner(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Shown only while turning, whatever the interface file says.
    QWidget::setVisible(false);
}

void KSProgressSpinner::startAnimation()
{
    if (isAnimating())
        return;
    m_timer.start(StepMilliseconds, this);
    show();
    // Siblings stacked above it would otherwise cover it.
    raise();
}

void KSProgressSpinner::stopAnimation()
{
    m_timer.stop();
    hide();
}

void KSProgressSpinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_step = (m_step + 1) % Spokes;
    update();
}

void KSProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(std::max(1.5, side / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    QColor ink = pen.color();
    for (int spoke = 0; spoke < Spokes; ++spoke) {
        // The spoke at the current step is darkest; the ones behind it fade.
        const int behind = (m_step - spoke + Spokes) % Spokes;
        // The distance behind runs from 0 to 11, so opacity falls from 1.0 to 0.25; at step 0,
        // spoke 11 is (0 - 11 + 12) % 12 = 1 behind.
        ink.setAlphaF(1.0 - 0.75 * behind / (Spokes - 1));
        pen.setColor(ink);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * spoke / Spokes);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.44));
        painter.restore();
    }
}
