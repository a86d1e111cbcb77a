#include "widgets/ShadedViews.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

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

namespace Shading {

QColor colorAt(const QColor &color, const QColor &hilight, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](double c, double h) { return t * c + (1 - t) * h; };
    return QColor::fromRgbF(float(mix(color.redF(), hilight.redF())), float(mix(color.greenF(), hilight.greenF())),
                            float(mix(color.blueF(), hilight.blueF())), float(mix(color.alphaF(), hilight.alphaF())));
}

QColor grey(double level, double alpha)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

} // namespace Shading

KSShadedView::KSShadedView(QWidget *parent)
    : QWidget(parent), m_color(Shading::grey(0.84)), m_hiColor(Shading::grey(0.64)), m_altColor(Shading::grey(0.85)),
      m_altHiColor(Shading::grey(0.64)), m_borderColor(Shading::grey(147.0 / 255.0)),
      m_inactiveColor(palette().color(QPalette::Window)), m_activity(windowActivityOf)
{
}

void KSShadedView::setUsesShading(bool usesShading)
{
    if (m_usesShading == usesShading)
        return;
    m_usesShading = usesShading;
    update();
}

void KSShadedView::setDrawsBorder(bool drawsBorder)
{
    if (m_drawsBorder == drawsBorder)
        return;
    m_drawsBorder = drawsBorder;
    update();
}

void KSShadedView::replaceColor(QColor &field, const QColor &color)
{
    field = color;
    update();
}

void KSShadedView::setColor(const QColor &color)
{
    replaceColor(m_color, color);
}

void KSShadedView::setHilightColor(const QColor &color)
{
    replaceColor(m_hiColor, color);
}

void KSShadedView::setAltColor(const QColor &color)
{
    replaceColor(m_altColor, color);
}

void KSShadedView::setAltHilightColor(const QColor &color)
{
    replaceColor(m_altHiColor, color);
}

void KSShadedView::setBorderColor(const QColor &color)
{
    replaceColor(m_borderColor, color);
}

void KSShadedView::setInactiveColor(const QColor &color)
{
    replaceColor(m_inactiveColor, color);
}

void KSShadedView::setActivityProvider(ActivityProvider provider)
{
    m_activity = provider ? std::move(provider) : ActivityProvider(windowActivityOf);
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
    if (m_usesShading && (activity.isMain || activity.isSheet || activity.isPanel)) {
        // Over the whole bounds, so that a partial repaint continues the same gradient; from
        // the hilight at the bottom edge to the colour at the top.
        QLinearGradient gradient(QPointF(0, bounds.bottom() + 1), QPointF(0, bounds.top()));
        gradient.setColorAt(0, m_hiColor);
        gradient.setColorAt(1, m_color);
        painter.setClipRect(event->rect() & bounds);
        painter.fillRect(bounds, gradient);
        painter.setClipping(false);
    } else {
        painter.fillRect(event->rect(), m_inactiveColor);
    }
    if (m_drawsBorder) {
        painter.setPen(QPen(m_borderColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

KSSemiShadedView::KSSemiShadedView(QWidget *parent) : KSShadedView(parent)
{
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
