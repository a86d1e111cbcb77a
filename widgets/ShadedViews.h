#pragma once

// Backgrounds that windows are laid out on:
// - KSShadedView paints a grey gradient, lighter at the top, while its window is active (the
//   main window, a sheet or a panel) and a flat inactive colour otherwise, optionally framed;
// - KSSemiShadedView is the same with every colour at half opacity, over what lies beneath;
// - KSBlackView is plain black.
// Main thread only.

#include "widgets/GreyShading.h"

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

// Where a view reads its window's state at each paint; windowActivityOf unless tests hand in
// another.
using WindowActivityProvider = std::function<WindowActivity(const QWidget *)>;

class KSShadedView : public QWidget, public GreyShading {
    Q_OBJECT

public:
    explicit KSShadedView(QWidget *parent = nullptr);

    QColor inactiveColor() const { return m_inactiveColor; }
    void setInactiveColor(const QColor &color);

    void setActivityProvider(WindowActivityProvider provider);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void shadingChanged() override { update(); }

private:
    QColor m_inactiveColor;
    WindowActivityProvider m_activity;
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
