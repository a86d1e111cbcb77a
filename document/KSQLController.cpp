/*
 * Passes requests to open, close and reload the preview panel on to a QuickLookPanel, which for
 * the shared instance wraps the application's one KSPreviewPanel. Questions and closing first
 * check that the panel exists, so they do not create it; orderFront and reloadData get it through
 * previewPanel, which makes it when needed.
 */
#include "document/KSQLController.h"

#include "widgets/KSPreviewPanel.h"

QuickLookPanel::~QuickLookPanel() = default;

namespace {

class SharedPreviewPanel : public QuickLookPanel {
public:
    bool isOpen() const override
    {
        return KSPreviewPanel::sharedPreviewPanelExists() && KSPreviewPanel::sharedPreviewPanel()->isOpen();
    }
    void orderFront() override { KSQLController::previewPanel()->orderFront(); }
    void orderOut() override
    {
        if (KSPreviewPanel::sharedPreviewPanelExists())
            KSPreviewPanel::sharedPreviewPanel()->orderOut();
    }
    void reloadData() override { KSQLController::previewPanel()->reloadData(); }
    bool hasCurrentController() const override
    {
        return KSPreviewPanel::sharedPreviewPanelExists() && KSPreviewPanel::sharedPreviewPanel()->currentController();
    }
};

// The instance lives until invalidateSharedController resets it. Pointers handed out before that
// are then dangling, and the next sharedController call makes a new one.
std::unique_ptr<KSQLController> &shared()
{
    static std::unique_ptr<KSQLController> controller;
    return controller;
}

} // namespace

KSQLController *KSQLController::sharedController()
{
    // The panel's code is part of the application here, so making the coordinator never fails.
    if (!shared())
        shared() = std::make_unique<KSQLController>(std::make_unique<SharedPreviewPanel>());
    return shared().get();
}

void KSQLController::invalidateSharedController()
{
    shared().reset();
}

KSQLController::KSQLController(std::unique_ptr<QuickLookPanel> panel)
    : m_panel(std::move(panel))
{
}

KSQLController::~KSQLController() = default;

KSPreviewPanel *KSQLController::previewPanel()
{
    return KSPreviewPanel::sharedPreviewPanel();
}

bool KSQLController::previewPanelIsOpen() const
{
    return m_panel->isOpen();
}

// For the shared panel, hasCurrentController is false while no panel exists, so a refresh does not
// create one.
void KSQLController::updatePreviewPanel()
{
    if (m_panel->hasCurrentController())
        m_panel->reloadData();
}

void KSQLController::showPreviewPanelWithController(const void *)
{
    m_panel->orderFront();
}

// Goes by whether the panel is open, not by whose items it shows; the controller is passed on but
// not used.
void KSQLController::togglePreviewPanelWithController(const void *controller)
{
    if (m_panel->isOpen())
        closePreviewPanel();
    else
        showPreviewPanelWithController(controller);
}

void KSQLController::closePreviewPanel()
{
    m_panel->orderOut();
}
