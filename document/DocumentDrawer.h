#pragma once

// The entry drawer of a collection window: a panel docked at the window's right edge that slides
// open and shut. What it shows belongs to the info code; the window reads only its state.

#include <QDockWidget>
#include <QPointer>

class QVariantAnimation;

class DocumentDrawer : public QDockWidget {
    Q_OBJECT

public:
    // The values are the ones the window's rules compare with.
    enum class State { Closed = 0, Opening = 1, Open = 2, Closing = 3 };

    explicit DocumentDrawer(QWidget *parent = nullptr);
    ~DocumentDrawer() override;

    State state() const { return m_state; }
    void open();
    void close();
    void toggle();
    // The width the drawer opens to.
    static constexpr int OpenWidth = 240;
    static constexpr int SlideMilliseconds = 200;

signals:
    void stateChanged(DocumentDrawer::State state);

private:
    void slide(State through, State to, int fromWidth, int toWidth);
    void setState(State state);

    State m_state = State::Closed;
    QPointer<QVariantAnimation> m_slide;
};
