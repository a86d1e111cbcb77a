#pragma once

// The about window: the "Splash Screen" picture in a borderless, see-through window with the
// version line on it, closed by a click anywhere in the picture, and a button to the product's
// web page when the bundle names one. It runs modally while it is shown.

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class About;
}

namespace kestora::platform {
class Bundle;
}

namespace kestora::app {
// "Version %@" with the short version, followed by " (v<build>)" when the bundle has a build
// version: "Version 3.1 (v310)".
QString aboutVersionLine(const platform::Bundle &bundle);
}

// Draws its picture over the whole of itself; a click closes its window.
class AboutView : public QWidget {
    Q_OBJECT

public:
    explicit AboutView(QWidget *parent = nullptr);
    ~AboutView() override;

    const QImage &backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_backgroundImage;
};

class AboutController : public QDialog {
    Q_OBJECT

public:
    explicit AboutController(const kestora::platform::Bundle &bundle, QWidget *parent = nullptr);
    ~AboutController() override;

    // The web button's action; the button shows only when there is one.
    void setWebsiteOpener(std::function<void()> opener);

    // Shows the window with a fresh version line and waits until it closes.
    void showWindow();
    // The same window, modal to the application, but returning at once; nothing calls it.
    void showStartupWindow();
    bool isStartup() const { return m_isStartup; }
    void updateUI();
    void visitWebsiteAction();

    AboutView *bgView() const;
    class QLabel *verInfoField() const;
    class QAbstractButton *websiteButton() const;

protected:
    void done(int result) override;

private:
    void windowDidLoad();

    const kestora::platform::Bundle &m_bundle;
    std::unique_ptr<Ui::About> m_ui;
    std::function<void()> m_websiteOpener;
    bool m_isStartup = false;
};
