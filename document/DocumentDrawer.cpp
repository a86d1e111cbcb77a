/*
 * Slides a dock panel open and shut by animating its fixed width, passing through Opening or
 * Closing before it settles. open() and close() choose the widths and slide() runs the animation;
 * state changes go through setState(), which signals only when the value differs.
 */
#include "document/DocumentDrawer.h"

#include <QVariantAnimation>

DocumentDrawer::DocumentDrawer(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("drawer"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setAllowedAreas(Qt::RightDockWidgetArea);
    setTitleBarWidget(new QWidget(this)); // a drawer has no title bar
    hide();
}

DocumentDrawer::~DocumentDrawer() = default;

void DocumentDrawer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DocumentDrawer::slide(State through, State to, int fromWidth, int toWidth)
{
    // An animation stopped before its end doesn't emit finished, so the interrupted slide can't
    // hide the drawer or set its own end state later.
    if (m_slide)
        m_slide->stop();
    setState(through);
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(SlideMilliseconds);
    animation->setStartValue(fromWidth);
    animation->setEndValue(toWidth);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &width) {
        setFixedWidth(width.toInt());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to] {
        if (to == State::Closed)
            hide();
        setState(to);
    });
    m_slide = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DocumentDrawer::open()
{
    if (m_state == State::Open || m_state == State::Opening)
        return;
    // Reopening during a close starts from the present width: caught at 90, the drawer grows from
    // 90 to 240, again over the full duration.
    const int from = m_state == State::Closing ? width() : 0;
    setFixedWidth(from);
    show();
    slide(State::Opening, State::Open, from, OpenWidth);
}

void DocumentDrawer::close()
{
    if (m_state == State::Closed || m_state == State::Closing)
        return;
    slide(State::Closing, State::Closed, width(), 0);
}

void DocumentDrawer::toggle()
{
    if (m_state == State::Open || m_state == State::Opening)
        close();
    else
        open();
}
