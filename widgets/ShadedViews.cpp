/*
 * Paints window backgrounds, plain black or shaded by the window's state. Each paint of a shaded
 * view asks its activity provider afresh, fills with the gradient or the flat inactive colour,
 * then strokes the border on top. The activity is not cached, so a change of it needs no more than
 * an update(), which changeEvent requests when the window gains or loses activation.
 */
#include "widgets/ShadedViews.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

// The flags are independent: an active dialog is both main and panel, and an inactive one is still
// a panel, so it keeps its gradient.
WindowActivity windowActivityOf(const QWidget *widget)
{
    WindowActivity activity;
    if (!widget)
        return activity;
    const QWidget *window = widget->window();
    const Qt::WindowType type = window->windowType();
    activity.isMain = window->isActiveWindow();
    activity.isSheet = type == Qt::Sheet;
    activity.isPanel = type == Qt::Dialog || type == Qt::Tool || type == Qt::Drawer;
    return activity;
}

KSShadedView::KSShadedView(QWidget *parent)
    : QWidget(parent),
      GreyShading({Shading::grey(0.84), Shading::grey(0.64), Shading::grey(0.85), Shading::grey(0.64),
                   Shading::grey(147.0 / 255.0)},
                  true, false),
      m_inactiveColor(palette().color(QPalette::Window)), m_activity(windowActivityOf)
{
}

void KSShadedView::setInactiveColor(const QColor &color)
{
    m_inactiveColor = color;
    update();
}

void KSShadedView::setActivityProvider(WindowActivityProvider provider)
{
    // An empty provider restores the default, so paintEvent can call m_activity without a check;
    // calling an empty std::function would throw.
    m_activity = provider ? std::move(provider) : WindowActivityProvider(windowActivityOf);
    update();
}

void KSShadedView::changeEvent(QEvent *event)
{
    // Gradient or flat colour follows the window's state.
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}

void KSShadedView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect bounds = rect();
    const WindowActivity activity = m_activity(this);
    if (usesShading() && (activity.isMain || activity.isSheet || activity.isPanel)) {
        // Over the whole bounds, so that a partial repaint continues the same gradient; from
        // the hilight at the bottom edge to the colour at the top.
        painter.setClipRect(event->rect() & bounds);
        // QRect::bottom() is the last row inside, hence the + 1: a view 100 high runs its gradient
        // from y = 100 to y = 0.
        fillGradient(painter, bounds, QPointF(0, bounds.bottom() + 1), QPointF(0, bounds.top()));
        painter.setClipping(false);
    } else {
        painter.fillRect(event->rect(), m_inactiveColor);
    }
    strokeBorder(painter, bounds);
}

KSSemiShadedView::KSSemiShadedView(QWidget *parent) : KSShadedView(parent)
{
    // Sets the alpha to 0.5 whatever it was, rather than halving it. The base constructor has
    // already run, so the getters answer its colours.
    const auto half = [](QColor c) {
        c.setAlphaF(0.5f);
        return c;
    };
    setColor(half(color()));
    setHilightColor(half(hilightColor()));
    setAltColor(half(altColor()));
    setAltHilightColor(half(altHilightColor()));
    setBorderColor(half(borderColor()));
    setInactiveColor(half(inactiveColor()));
}

KSBlackView::KSBlackView(QWidget *parent) : QWidget(parent) {}

void KSBlackView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}
