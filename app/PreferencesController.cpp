/*
 * Keeps one preferences window and swaps panes in and out of its central widget. A toolbar click
 * hands its tag to changeView(), which creates the pane's controller on first use, takes the old
 * content out and either puts the new pane in at once or moves the frame first and puts it in at
 * the end. The controllers own their views and the window only borrows one, so takePaneView() must
 * run before another central widget is set. m_currentPane names the chosen pane even while it is
 * still arriving.
 */
#include "app/PreferencesController.h"

#include "app/PrefDefaultsPane.h"
#include "app/PrefGeneralPane.h"
#include "app/PreferencesGeometry.h"
#include "app/ProcessingPane.h"
#include "platform/core/Bundle.h"
#include "platform/core/Localization.h"

#include "ui_Preferences.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolBar>

using kestora::platform::localizedString;

namespace {

struct ToolbarItemSpec {
    const char *identifier;
    int tag;
    const char *toolTip;
    const char *image;
};

// A row's position must equal its tag: changeView() turns the tag into a pane number and uses that
// number as an index here.
const ToolbarItemSpec ToolbarItems[] = {
    {"General", 0, "General preferences", "TBPrefGeneral.tif"},
    {"Processing", 1, "Document processing preferences", "tbScanDoc.tif"},
    {"Defaults", 2, "Default info for collection notes", "tbNotes.tif"},
};

// Works on the frame, title bar included, and on the screen area left free by task bars and docks.
// Without a screen the window stays where it is.
void centre(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace

// The window has no parent, so the destructor deletes it. The toolbar must exist before
// changeView() looks up its item; m_currentPane is still -1, so General does not count as already
// shown.
PreferencesController::PreferencesController(kestora::platform::Defaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_window(new QMainWindow), m_ui(std::make_unique<Ui::Preferences>())
{
    m_ui->setupUi(m_window);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Closing the preferences must not end an application whose last document window closed
    // while they were open: they are a panel, not a document.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    initToolbar();
    changeView(std::nullopt);
}

// The animation goes before the rest because its end handler uses the window and the controllers.
PreferencesController::~PreferencesController()
{
    // The pane shown leaves the window first: its controller deletes it.
    if (m_resize)
        delete m_resize.data();
    if (m_window)
        takePaneView();
    m_genController.reset();
    m_proController.reset();
    m_defController.reset();
    delete m_window.data();
}

void PreferencesController::initToolbar()
{
    m_prefToolbar = new QToolBar(m_window);
    m_prefToolbar->setObjectName(QStringLiteral("prefToolbar"));
    m_prefToolbar->setMovable(false);
    m_prefToolbar->setFloatable(false);
    m_prefToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_prefToolbar->setIconSize(QSize(32, 32));
    // No context menu to hide it: the toolbar is the window's only way between panes.
    m_prefToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbarGroup = new QActionGroup(m_prefToolbar);
    m_toolbarGroup->setExclusive(true);
    const kestora::platform::Bundle &bundle = kestora::platform::Bundle::main();
    for (const ToolbarItemSpec &spec : ToolbarItems) {
        auto *item = new QAction(localizedString(spec.identifier), m_toolbarGroup);
        item->setObjectName(QString::fromLatin1(spec.identifier));
        item->setToolTip(localizedString(spec.toolTip));
        item->setData(spec.tag);
        item->setCheckable(true);
        const QString imagePath = bundle.pathForResource(QString::fromLatin1(spec.image));
        if (!imagePath.isEmpty())
            item->setIcon(QIcon(imagePath));
        connect(item, &QAction::triggered, this, [this, tag = spec.tag] { changeView(tag); });
        m_prefToolbar->addAction(item);
        m_toolbarItems.emplace(QString::fromLatin1(spec.identifier), item);
    }
    m_window->addToolBar(Qt::TopToolBarArea, m_prefToolbar);
}

QAction *PreferencesController::toolbarItem(const QString &identifier) const
{
    const auto found = m_toolbarItems.find(identifier);
    return found == m_toolbarItems.end() ? nullptr : found->second;
}

// Creates a controller the first time its pane is asked for and keeps it, so later visits show the
// same view. Any number but 0 and 1 gives the Defaults pane.
QWidget *PreferencesController::paneView(int pane)
{
    switch (pane) {
    case 0:
        if (!m_genController)
            m_genController = std::make_unique<PrefGeneralController>(m_defaults);
        return m_genController->view();
    case 1:
        if (!m_proController)
            m_proController = std::make_unique<PrefProcessingController>(m_defaults);
        return m_proController->view();
    default:
        if (!m_defController)
            m_defController = std::make_unique<PrefDefaultsController>(m_defaults);
        return m_defController->view();
    }
}

void PreferencesController::changeView(std::optional<int> tag)
{
    const int pane = kestora::app::preferencesPaneForTag(tag);
    QWidget *view = paneView(pane);
    QAction *item = toolbarItem(QString::fromLatin1(ToolbarItems[pane].identifier));
    // setChecked() emits no triggered(), so this does not call changeView() again.
    item->setChecked(true);
    if (pane == m_currentPane)
        return;
    m_currentPane = pane;
    m_window->setWindowTitle(item->text());

    // Stopped before its end, the animation emits no finished(), so the pane that was arriving is
    // not put in.
    if (m_resize) {
        m_resize->stop(); // a pane chosen while the last one was still arriving
        delete m_resize.data();
    }
    const QSize contentSize = m_window->centralWidget() ? m_window->centralWidget()->size() : QSize();
    takePaneView();
    const QSize paneSize = view->sizeHint().expandedTo(view->minimumSizeHint());

    // A hidden window needs no animation. Only the call without a tag centres it.
    if (!tag || !m_window->isVisible()) {
        view->resize(paneSize);
        m_window->setCentralWidget(view);
        view->show();
        m_window->adjustSize();
        if (!tag)
            centre(m_window);
        return;
    }
    // A blank stand-in while the frame moves: the pane's own minimum size would make the window
    // jump to it at once instead of growing.
    auto *blank = new QWidget;
    blank->setMinimumSize(0, 0);
    m_window->setCentralWidget(blank);
    const QRect frame = m_window->frameGeometry();
    // A frame of 500 by 400 at (100, 50) with content 500 by 300 and a pane of 541 by 260 gives
    // 541 by 360 at (80, 50). An inside of 500 by 370 at (100, 80) then ends as 541 by 330 at (80,
    // 80).
    const QRect target = kestora::app::preferencesFrameForPane(frame, contentSize, paneSize);
    const QRect geometry = m_window->geometry();
    // geometry() is the inside of the frame, whose margins stay as they are.
    const QRect targetGeometry(target.x() + (geometry.x() - frame.x()), target.y() + (geometry.y() - frame.y()),
                               geometry.width() + target.width() - frame.width(),
                               geometry.height() + target.height() - frame.height());
    m_resize = new QPropertyAnimation(m_window, "geometry", this);
    m_resize->setDuration(150);
    m_resize->setStartValue(geometry);
    m_resize->setEndValue(targetGeometry);
    connect(m_resize, &QPropertyAnimation::finished, this, [this, view] {
        if (m_window && paneView(m_currentPane) == view) {
            takePaneView();
            m_window->setCentralWidget(view);
            view->show(); // it was hidden when it last left the window
        }
    });
    m_resize->start(QAbstractAnimation::DeleteWhenStopped);
}

void PreferencesController::takePaneView()
{
    // A pane's view outlives its turn in the window (its controller owns it); the stand-in
    // does not.
    QWidget *previous = m_window->takeCentralWidget();
    if (!previous)
        return;
    const bool isPane = (m_genController && previous == m_genController->view())
                        || (m_proController && previous == m_proController->view())
                        || (m_defController && previous == m_defController->view());
    if (isPane) {
        // Without a parent the view is out of the window's reach, so deleting the window cannot
        // delete it.
        previous->hide();
        previous->setParent(nullptr);
    } else {
        delete previous;
    }
}

bool PreferencesController::isResizing() const
{
    // A finished animation exists until the event loop deletes it, so the pointer alone does not
    // tell.
    return m_resize && m_resize->state() == QAbstractAnimation::Running;
}

void PreferencesController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
