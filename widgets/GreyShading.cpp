/*
 * Holds the greys and two flags of a shaded background and paints its gradient and border. Every
 * setter that stores something ends in the virtual shadingChanged(), where the derived class
 * reacts. The two paint helpers change no member, and fillGradient() does not look at
 * usesShading(), so that choice is the caller's.
 */
#include "widgets/GreyShading.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QRect>

namespace Shading {

QColor grey(double level, double alpha)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

} // namespace Shading

// Does not call shadingChanged(): the derived part does not exist yet at this point.
GreyShading::GreyShading(const Greys &greys, bool usesShading, bool drawsBorder)
    : m_greys(greys), m_usesShading(usesShading), m_drawsBorder(drawsBorder)
{
}

GreyShading::~GreyShading() = default;

void GreyShading::setUsesShading(bool usesShading)
{
    if (m_usesShading == usesShading)
        return;
    m_usesShading = usesShading;
    shadingChanged();
}

void GreyShading::setDrawsBorder(bool drawsBorder)
{
    if (m_drawsBorder == drawsBorder)
        return;
    m_drawsBorder = drawsBorder;
    shadingChanged();
}

void GreyShading::replaceColor(QColor &field, const QColor &color)
{
    field = color;
    shadingChanged();
}

void GreyShading::setColor(const QColor &color)
{
    replaceColor(m_greys.color, color);
}

void GreyShading::setHilightColor(const QColor &color)
{
    replaceColor(m_greys.hilight, color);
}

void GreyShading::setAltColor(const QColor &color)
{
    replaceColor(m_greys.alt, color);
}

void GreyShading::setAltHilightColor(const QColor &color)
{
    replaceColor(m_greys.altHilight, color);
}

void GreyShading::setBorderColor(const QColor &color)
{
    replaceColor(m_greys.border, color);
}

void GreyShading::fillGradient(QPainter &painter, const QRect &area, QPointF from, QPointF to) const
{
    // Pixels of area that lie before from or past to take the plain end colour.
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, m_greys.hilight);
    gradient.setColorAt(1, m_greys.color);
    painter.fillRect(area, gradient);
}

void GreyShading::strokeBorder(QPainter &painter, const QRect &bounds) const
{
    if (!m_drawsBorder)
        return;
    painter.setPen(QPen(m_greys.border, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide straddles its path, so the half-pixel inset keeps it inside: bounds 10 wide
    // from 0 give lines at 0.5 and 9.5, covering pixels 0 and 9.
    painter.drawRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5));
}
