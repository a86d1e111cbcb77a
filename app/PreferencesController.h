#pragma once

// The preferences window: a toolbar of three exclusive items (General, Processing, Defaults),
// each showing its pane in the window. Choosing another pane resizes the window to it with its
// top edge and horizontal centre kept. The toolbar cannot be rearranged and saves nothing.

#include <QObject>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QPropertyAnimation;
class QToolBar;
class QWidget;
class PrefDefaultsController;
class PrefGeneralController;
class PrefProcessingController;

namespace Ui {
class Preferences;
}

namespace kestora::platform {
class Defaults;
}

class PreferencesController : public QObject {
    Q_OBJECT

public:
    // Builds the window with its toolbar and shows nothing yet but the General pane, centred.
    explicit PreferencesController(kestora::platform::Defaults &defaults, QObject *parent = nullptr);
    ~PreferencesController() override;

    QMainWindow *window() const { return m_window; }
    void showWindow();

    // Shows the pane of the tag (none: at creation, without animation).
    void changeView(std::optional<int> tag);
    // 0, 1 or 2: the pane shown now.
    int currentPane() const { return m_currentPane; }

    // The toolbar item of an identifier ("General", "Processing", "Defaults").
    QAction *toolbarItem(const QString &identifier) const;
    QToolBar *prefToolbar() const { return m_prefToolbar; }

    PrefGeneralController *genController() const { return m_genController.get(); }
    PrefProcessingController *proController() const { return m_proController.get(); }
    PrefDefaultsController *defController() const { return m_defController.get(); }

    // Whether the window's frame is still moving to its new size.
    bool isResizing() const;

private:
    void initToolbar();
    QWidget *paneView(int pane);
    void takePaneView();

    kestora::platform::Defaults &m_defaults;
    QPointer<QMainWindow> m_window;
    std::unique_ptr<Ui::Preferences> m_ui;
    QToolBar *m_prefToolbar = nullptr;
    QActionGroup *m_toolbarGroup = nullptr;
    std::map<QString, QAction *> m_toolbarItems;
    std::unique_ptr<PrefGeneralController> m_genController;
    std::unique_ptr<PrefProcessingController> m_proController;
    std::unique_ptr<PrefDefaultsController> m_defController;
    QPointer<QPropertyAnimation> m_resize;
    int m_currentPane = -1;
};
