#pragma once

// KSQLController: the one coordinator of the preview panel for every collection window and the
// locate sheet. It keeps no state of its own: the panel finds its items through the controller
// of the active window (KSPreviewPanel), so this only opens, closes and reloads the panel. The
// requests a window makes as it becomes key or main, resigns or goes are answered and do nothing.
//
// Main thread only.

#include <QObject>
#include <QUrl>

#include <memory>

class KSPreviewPanel;

// What the coordinator does with the panel.
class QuickLookPanel {
public:
    virtual ~QuickLookPanel();
    virtual bool isOpen() const = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual void reloadData() = 0;
    virtual bool hasCurrentController() const = 0;
};

class KSQLController {
public:
    // The shared instance, made on first use over the shared preview panel.
    static KSQLController *sharedController();
    static void invalidateSharedController();

    // Over another panel (tests).
    explicit KSQLController(std::unique_ptr<QuickLookPanel> panel);
    ~KSQLController();

    // The panel is always there on this platform.
    bool quickLookIsAvailable() const { return true; }
    // The shared preview panel (made on first use).
    static KSPreviewPanel *previewPanel();
    bool previewPanelIsOpen() const;

    // Reloads the panel while a controller holds it.
    void updatePreviewPanel();
    void showPreviewPanelWithController(const void *controller);
    void togglePreviewPanelWithController(const void *controller);
    void closePreviewPanel();

    // Requests of the windows that change nothing: the panel asks the active window itself.
    void setController(const void *) {}
    const void *controller() const { return nullptr; }
    void clearPreviewPanelIfControllerIsCurrentController(const void *, bool /*deferred*/) {}
    void updatePreviewPanelIfControllerIsCurrentController(const void *, bool /*deferred*/) {}

private:
    std::unique_ptr<QuickLookPanel> m_panel;
};
