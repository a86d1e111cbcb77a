#pragma once

// Backgrounds that windows are laid out on:
// - KSShadedView paints a grey gradient, lighter at the top, while its window is active (the
//   main window, a sheet or a panel) and a flat inactive colour otherwise, optionally framed;
// - KSSemiShadedView is the same with every colour at half opacity, over what lies beneath;
// - KSBlackView is plain black.
// The alternative colours are kept for interface files; nothing draws them. Colour setters
// always repaint, flag setters only when the flag changes. Main thread only.

#include <QColor>
#include <QWidget>

#include <functional>

// What decides whether a window's backgrounds are shaded.
struct WindowActivity {
    bool isMain = false;  // the active window
    bool isSheet = false; // shown attached to another window
    bool isPanel = false; // a dialog or tool window
};

// The window of widget as the shaded views see it.
WindowActivity windowActivityOf(const QWidget *widget);

namespace Shading {

// The gradient's colour at t in [0, 1], component by component alpha included:
// t * color + (1 - t) * hilight.
QColor colorAt(const QColor &color, const QColor &hilight, double t);
// A device grey with the given alpha.
QColor grey(double level, double alpha = 1.0);

} // namespace Shading

class KSShadedView : public QWidget {
    Q_OBJECT

public:
    explicit KSShadedView(QWidget *parent = nullptr);

    bool usesShading() const { return m_usesShading; }
    void setUsesShading(bool usesShading);
    bool drawsBorder() const { return m_drawsBorder; }
    void setDrawsBorder(bool drawsBorder);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor hilightColor() const { return m_hiColor; }
    void setHilightColor(const QColor &color);
    QColor altColor() const { return m_altColor; }
    void setAltColor(const QColor &color);
    QColor altHilightColor() const { return m_altHiColor; }
    void setAltHilightColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QColor inactiveColor() const { return m_inactiveColor; }
    void setInactiveColor(const QColor &color);

    // Where the window's state is read at each paint; windowActivityOf by default.
    using ActivityProvider = std::function<WindowActivity(const QWidget *)>;
    void setActivityProvider(ActivityProvider provider);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void replaceColor(QColor &field, const QColor &color);

    QColor m_color;
    QColor m_hiColor;
    QColor m_altColor;
    QColor m_altHiColor;
    QColor m_borderColor;
    QColor m_inactiveColor;
    bool m_usesShading = true;
    bool m_drawsBorder = false;
    ActivityProvider m_activity;
};

class KSSemiShadedView : public KSShadedView {
    Q_OBJECT

public:
    explicit KSSemiShadedView(QWidget *parent = nullptr);
};

class KSBlackView : public QWidget {
    Q_OBJECT

public:
    explicit KSBlackView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
