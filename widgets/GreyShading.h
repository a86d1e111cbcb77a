#pragma once

// The greys and flags that the shaded backgrounds and the shaded split view share, with their
// setter rules (the gradient's colour at t in [0, 1] is t * colour + (1 - t) * hilight, alpha
// included): a colour setter always repaints, also when the colour is the same; a flag
// setter only when the flag changes. The alternative colours are kept for interface files;
// nothing draws them.

#include <QColor>
#include <QPointF>

class QPainter;
class QRect;

namespace Shading {

// A device grey with the given alpha.
QColor grey(double level, double alpha = 1.0);

} // namespace Shading

class GreyShading {
public:
    struct Greys {
        QColor color, hilight, alt, altHilight, border;
    };
    GreyShading(const Greys &greys, bool usesShading, bool drawsBorder);
    virtual ~GreyShading();

    bool usesShading() const { return m_usesShading; }
    void setUsesShading(bool usesShading);
    bool drawsBorder() const { return m_drawsBorder; }
    void setDrawsBorder(bool drawsBorder);
    QColor color() const { return m_greys.color; }
    void setColor(const QColor &color);
    QColor hilightColor() const { return m_greys.hilight; }
    void setHilightColor(const QColor &color);
    QColor altColor() const { return m_greys.alt; }
    void setAltColor(const QColor &color);
    QColor altHilightColor() const { return m_greys.altHilight; }
    void setAltHilightColor(const QColor &color);
    QColor borderColor() const { return m_greys.border; }
    void setBorderColor(const QColor &color);

protected:
    // Fills area with the gradient that runs from the hilight at `from` to the colour at `to`.
    void fillGradient(QPainter &painter, const QRect &area, QPointF from, QPointF to) const;
    // Frames bounds in the border colour, inside its edge pixels, when the border is drawn.
    void strokeBorder(QPainter &painter, const QRect &bounds) const;
    // A colour or flag changed.
    virtual void shadingChanged() = 0;

private:
    void replaceColor(QColor &field, const QColor &color);

    Greys m_greys;
    bool m_usesShading;
    bool m_drawsBorder;
};
