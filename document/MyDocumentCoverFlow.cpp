// The collection window's cover flow and its Quick Look: the strip on the stage above the lists,
// the hand-over of selections between the strip and the documents outline, and the window as
// the preview panel's controller.

#include "document/DocumentImageFlow.h"
#include "document/DocumentOutlines.h"
#include "document/DocumentQuickLook.h"
#include "document/DocumentSplitLayout.h"
#include "document/DocumentWindowLayout.h"
#include "document/ImageFlowPreviews.h"
#include "document/KSQLController.h"
#include "document/MyDocument.h"
#include "document/MyDocumentCoverFlowOutline.h"
#include "platform/core/MainThread.h"
#include "widgets/KSImageFlowView.h"
#include "widgets/KSOutlineView.h"

#include "ui_MyDocument.h"

#include <QMainWindow>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

void MyDocument::makeImageFlowView()
{
    if (!m_ui || m_imageFlow->view())
        return;
    QWidget *stage = m_ui->imageFlowStageView;
    auto *layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new KSImageFlowView(stage);
    view->setObjectName(QStringLiteral("imageFlowView"));
    layout->addWidget(view);
    m_coverFlowOutline = std::make_unique<CoverFlowOutline>(*this);
    m_imageFlow->setOutline(m_coverFlowOutline.get());
    m_imageFlow->setView(view);
    m_imageFlowPreviews = std::make_unique<ImageFlowPreviews>(
        [this](const KSImageFlowItem &item) { return m_imageFlow->entryWithImageUID(item.imageUID); });
    view->setPreviewSource(m_imageFlowPreviews.get());

    m_quickLook = std::make_unique<DocumentQuickLook>(*m_coverFlowOutline, *m_imageFlow,
                                                      [this] { return imageFlowIsVisible(); });
    // While the panel is open it follows the window the user works in: this one answers for itself.
    KSPreviewPanel::setControllerForWindow(stage->window(), m_quickLook.get());
    connect(m_ui->quickLookButton, &QToolButton::clicked, this, [this] { toggleQuickLookPreview(); });
}

qint64 MyDocument::imageFlowPendingSelectedIndex() const
{
    const qint64 pending = m_imageFlow->pendingSelectedIndex();
    return pending == DocumentImageFlow::NoPendingIndex ? NSNotFound : pending;
}

bool MyDocument::imageFlowIsVisible() const
{
    return m_layout && !m_layout->stageIsCollapsed();
}

void MyDocument::setImageFlowVisible(bool visible, bool animated)
{
    if (!m_layout)
        return;
    m_layout->setStageVisible(visible, animated);
    const quint64 request = ++m_stageRequests;
    if (!animated && m_windowPtr && !m_windowPtr->isVisible()) {
        // A window that has not been laid out yet has no room for the stage's 204: the divider
        // is placed again once the window is on screen, unless another move came meanwhile.
        QPointer<MyDocument> self(this);
        kestora::platform::MainThread::later([self, visible, request] {
            if (self && self->m_layout && self->m_stageRequests == request)
                self->m_layout->setStageVisible(visible, false);
        });
    }
    validateToolbarItems();
}

void MyDocument::showImageFlow()
{
    hooks().setImageFlowVisible(*this, true, true);
}

void MyDocument::toggleImageFlowVisible()
{
    hooks().setImageFlowVisible(*this, !hooks().imageFlowIsVisible(*this), true);
}

void MyDocument::hideImageFlow()
{
    // The command is there for the menus; the stage is hidden through the "SelectView" control.
}

void MyDocument::selectViewAction(int selectedIndex)
{
    if (selectedIndex == 0 || selectedIndex == 1)
        hooks().setImageFlowVisible(*this, selectedIndex == 1, true);
}

const KSDocFileList &MyDocument::imageFlowItems()
{
    return m_imageFlow->imageFlowItems();
}

void MyDocument::invalidateImageFlowItems()
{
    m_imageFlow->invalidateImageFlowItems();
}

void MyDocument::invalidateAndReloadImageFlowItems()
{
    m_imageFlow->invalidateAndReloadImageFlowItems();
}

KSImageFlowView *MyDocument::imageFlowView() const
{
    return m_imageFlow->view();
}

QToolButton *MyDocument::quickLookButton() const
{
    return m_ui ? m_ui->quickLookButton : nullptr;
}

void MyDocument::toggleQuickLookPreview()
{
    if (!m_quickLook || !m_windowPtr)
        return;
    KSPreviewPanel::setWindowInUse(m_windowPtr);
    KSQLController::sharedController()->togglePreviewPanelWithController(this);
}
