/*
 * Shows one item at a time of a list that belongs to whichever window the user works in, with a
 * caption, a picture and buttons to step through. Focus changes and orderFront() look up the
 * controller of that window; setCurrentController() ends the old one's control, begins the new
 * one's, in which it can plug in its sources, and reloads. The reload settles the index, and
 * showCurrentItem() asks the picture source for a picture under a new request number. The answer
 * comes back through setPicture(), which drops it if another request has been made since.
 */
#include "widgets/KSPreviewPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

KSPreviewPanelDataSource::~KSPreviewPanelDataSource() = default;
KSPreviewPanelDelegate::~KSPreviewPanelDelegate() = default;
bool KSPreviewPanelDelegate::previewPanelHandleEvent(KSPreviewPanel &, QEvent *)
{
    return false;
}
QRect KSPreviewPanelDelegate::previewPanelSourceFrameOnScreenForPreviewItem(KSPreviewPanel &, const QUrl &)
{
    return {};
}
KSPreviewPanelController::~KSPreviewPanelController() = default;
KSPreviewPanelPictureSource::~KSPreviewPanelPictureSource() = default;

KSPreviewItemListController::~KSPreviewItemListController()
{
    // The check comes first because sharedPreviewPanel() would create a panel just to let go of
    // it.
    if (KSPreviewPanel::sharedPreviewPanelExists())
        endPreviewPanelControl(*KSPreviewPanel::sharedPreviewPanel());
}

bool KSPreviewItemListController::acceptsPreviewPanelControl(KSPreviewPanel &)
{
    return true;
}

void KSPreviewItemListController::beginPreviewPanelControl(KSPreviewPanel &panel)
{
    // These setters only store pointers. The panel reads the new list in the reloadData() with
    // which setCurrentController() ends, so no reload is needed here.
    panel.setDelegate(this);
    panel.setDataSource(this);
    if (m_pictures)
        panel.setPictureSource(m_pictures);
}

void KSPreviewItemListController::endPreviewPanelControl(KSPreviewPanel &panel)
{
    // Each pointer is cleared only if it is still this controller's, so a late call does not
    // unplug the sources of a controller that has taken over since.
    if (panel.delegate() == this)
        panel.setDelegate(nullptr);
    if (panel.dataSource() == this)
        panel.setDataSource(nullptr);
    if (m_pictures && panel.pictureSource() == m_pictures)
        panel.setPictureSource(nullptr);
}

qint64 KSPreviewItemListController::numberOfPreviewItemsInPreviewPanel(KSPreviewPanel &)
{
    return previewItemURLs().size();
}

QUrl KSPreviewItemListController::previewPanelPreviewItemAtIndex(KSPreviewPanel &, qint64 index)
{
    // The list is asked afresh here and for the count, so it may have shrunk in between. An index
    // now past its end gives an empty URL, for which the panel draws only its background.
    const QList<QUrl> urls = previewItemURLs();
    if (index < 0 || index >= urls.size())
        return {};
    return urls[qsizetype(index)];
}

namespace {

constexpr int kCaptionBand = 30;
constexpr int kButtonBand = 38;
const QColor kBackground(38, 38, 40);

// Windows and controllers are held as plain pointers, not owned. Window entries go when the window
// is destroyed; a controller has to be taken out with setControllerForWindow(window, nullptr)
// before it dies.
QHash<const QWidget *, KSPreviewPanelController *> &controllers()
{
    static QHash<const QWidget *, KSPreviewPanelController *> registry;
    return registry;
}

QPointer<KSPreviewPanel> &sharedPanel()
{
    static QPointer<KSPreviewPanel> panel;
    return panel;
}

QPointer<QWidget> &windowInUse()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

// ---- the shared panel and the controllers of windows

KSPreviewPanel *KSPreviewPanel::sharedPreviewPanel()
{
    QPointer<KSPreviewPanel> &panel = sharedPanel();
    if (!panel) {
        panel = new KSPreviewPanel;
        // Lives as long as the application, like the platform's own panel.
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        // The routine runs while the application object is being destroyed. If the panel has gone
        // earlier, the QPointer is null and the delete does nothing.
        qAddPostRoutine([] { delete sharedPanel().data(); });
    }
    return panel;
}

bool KSPreviewPanel::sharedPreviewPanelExists()
{
    return !sharedPanel().isNull();
}

void KSPreviewPanel::setControllerForWindow(QWidget *window, KSPreviewPanelController *controller)
{
    if (!window)
        return;
    KSPreviewPanelController *was = controllers().value(window);
    if (controller) {
        // Only a window without an entry gets the connection, so replacing its controller adds no
        // second one. The handler uses the window pointer as a key alone, since the widget part is
        // already destroyed when the signal comes.
        if (!controllers().contains(window)) {
            QObject::connect(window, &QObject::destroyed, [window] {
                KSPreviewPanelController *gone = controllers().take(window);
                if (KSPreviewPanel *panel = sharedPanel(); panel && gone && panel->m_currentController == gone)
                    panel->setCurrentController(nullptr);
            });
        }
        controllers().insert(window, controller);
    } else {
        controllers().remove(window);
    }
    // A controller that goes while it controls the panel lets go of it first.
    if (was && was != controller) {
        // The registry was changed above, so anything looked up while the old controller lets go
        // already finds the new state.
        if (KSPreviewPanel *panel = sharedPanel(); panel && panel->m_currentController == was)
            panel->setCurrentController(nullptr);
    }
}

void KSPreviewPanel::setWindowInUse(QWidget *window)
{
    windowInUse() = window;
}

KSPreviewPanelController *KSPreviewPanel::controllerForWindow(const QWidget *window)
{
    // From a window without a controller the search goes on to the window of its parent, so a
    // dialog over a document window finds the document's controller.
    for (const QWidget *w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (KSPreviewPanelController *controller = controllers().value(w))
            return controller;
    }
    return nullptr;
}

// ---- the panel

KSPreviewPanel::KSPreviewPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("previewPanel"));
    // Together with the window flag this leaves the keyboard focus in the list behind the panel
    // when it opens.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(tr("Quick Look"));
    resize(560, 600);
    setMinimumSize(240, 200);

    m_previous = new QToolButton(this);
    m_previous->setArrowType(Qt::LeftArrow);
    m_previous->setToolTip(tr("Previous"));
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setToolTip(tr("Next"));
    m_counter = new QLabel(this);
    m_counter->setAlignment(Qt::AlignCenter);
    QPalette light = m_counter->palette();
    light.setColor(QPalette::WindowText, QColor(220, 220, 220));
    m_counter->setPalette(light);
    for (QToolButton *button : {m_previous, m_next}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
    }
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(m_previous);
    bar->addWidget(m_counter);
    bar->addWidget(m_next);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    // The top margin keeps the caption band free, and the stretch pushes the buttons to the
    // bottom. The space between has no widget: paintEvent() draws the picture there.
    layout->setContentsMargins(8, kCaptionBand, 8, 6);
    layout->addStretch();
    layout->addLayout(bar);
    connect(m_previous, &QToolButton::clicked, this, &KSPreviewPanel::selectPreviousItem);
    connect(m_next, &QToolButton::clicked, this, &KSPreviewPanel::selectNextItem);

    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 960 ms.
        m_spinnerStep = (m_spinnerStep + 1) % 12;
        update();
    });
    // While open, the panel follows the window the user works in.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        rememberActiveWindow();
        if (isOpen())
            updateController();
    });
    rememberActiveWindow();
    updateButtons();
}

KSPreviewPanel::~KSPreviewPanel()
{
    // The controller is told directly, not through setCurrentController(), which would also reload
    // a panel that is going away.
    if (m_currentController)
        m_currentController->endPreviewPanelControl(*this);
}

void KSPreviewPanel::rememberActiveWindow()
{
    QWidget *active = QApplication::activeWindow();
    // The panel itself and the lack of an active window are passed over, so the last real window
    // stays remembered while the user is in another application.
    if (active && active != this) {
        m_lastActiveWindow = active;
        windowInUse() = active;
    }
}

KSPreviewPanelController *KSPreviewPanel::controllerOfActiveWindow() const
{
    QWidget *active = QApplication::activeWindow();
    // The window in use comes first, and the panel's own memory serves when that one is unset or
    // destroyed.
    if (!active || active == this)
        active = windowInUse() ? windowInUse() : m_lastActiveWindow;
    return active ? controllerForWindow(active) : nullptr;
}

void KSPreviewPanel::setCurrentController(KSPreviewPanelController *controller)
{
    // An unchanged controller returns before the reload, so a list that changes under the same
    // controller needs its own reloadData() call.
    if (controller == m_currentController)
        return;
    if (KSPreviewPanelController *was = m_currentController) {
        // Cleared before the call, so that code run from endPreviewPanelControl() no longer finds
        // the old controller in charge and cannot end it twice.
        m_currentController = nullptr;
        was->endPreviewPanelControl(*this);
    }
    // A controller that declines leaves the panel without one, and the reload then works with
    // whatever data source is still set.
    if (controller && controller->acceptsPreviewPanelControl(*this)) {
        m_currentController = controller;
        controller->beginPreviewPanelControl(*this);
    }
    reloadData();
}

void KSPreviewPanel::updateController()
{
    setCurrentController(controllerOfActiveWindow());
}

void KSPreviewPanel::orderFront()
{
    rememberActiveWindow();
    if (!isVisible()) {
        // Beside the window the user works in, on its screen.
        if (QWidget *origin = m_lastActiveWindow) {
            const QRect frame = origin->frameGeometry();
            QRect placed(QPoint(0, 0), size());
            placed.moveCenter(frame.center());
            // std::clamp needs a lower bound not above the upper one, hence the std::max. On a
            // screen area from 0 to 499, a panel 560 wide would have the upper bound -61; it
            // becomes 0 and the panel sits at the left edge.
            if (const QScreen *screen = origin->screen())
                placed.moveTopLeft(QPoint(std::clamp(placed.x(), screen->availableGeometry().left(),
                                                     std::max(screen->availableGeometry().left(),
                                                              screen->availableGeometry().right() - width())),
                                          std::clamp(placed.y(), screen->availableGeometry().top(),
                                                     std::max(screen->availableGeometry().top(),
                                                              screen->availableGeometry().bottom() - height()))));
            move(placed.topLeft());
        }
        show();
    }
    raise();
    // Comes after show(), so the controller gets a panel that already has its place and size when
    // it is asked for pictures.
    updateController();
}

void KSPreviewPanel::orderOut()
{
    hide();
    // Hiding alone would leave the controller in charge. Once its data source is cleared, the
    // reload drops the item and its picture as well.
    setCurrentController(nullptr);
}

void KSPreviewPanel::closeEvent(QCloseEvent *event)
{
    event->accept();
    setCurrentController(nullptr);
}

void KSPreviewPanel::setDataSource(KSPreviewPanelDataSource *dataSource)
{
    m_dataSource = dataSource;
}

void KSPreviewPanel::setDelegate(KSPreviewPanelDelegate *delegate)
{
    m_delegate = delegate;
}

void KSPreviewPanel::setPictureSource(KSPreviewPanelPictureSource *source)
{
    m_pictureSource = source;
}

void KSPreviewPanel::reloadData()
{
    m_count = m_dataSource ? std::max<qint64>(0, m_dataSource->numberOfPreviewItemsInPreviewPanel(*this)) : 0;
    // The index is kept where it can be: 7 in a list now of 5 becomes 4. An empty list gives -1,
    // and the next filled one starts from there at 0.
    const qint64 index = m_count == 0 ? -1 : std::clamp<qint64>(m_current, 0, m_count - 1);
    m_current = index;
    showCurrentItem();
}

void KSPreviewPanel::setCurrentPreviewItemIndex(qint64 index)
{
    // Stepping past either end is ignored and does not wrap: with 3 items and index 2, the next
    // item would be 3 and nothing happens.
    if (index < 0 || index >= m_count || index == m_current)
        return;
    m_current = index;
    showCurrentItem();
}

void KSPreviewPanel::selectNextItem()
{
    setCurrentPreviewItemIndex(m_current + 1);
}

void KSPreviewPanel::selectPreviousItem()
{
    setCurrentPreviewItemIndex(m_current - 1);
}

QSize KSPreviewPanel::pictureSize() const
{
    // The room between caption and buttons, at least 1 by 1. A panel of 560 by 600 gives 536 by
    // 600 - 30 - 38 - 12 = 520.
    return QSize(std::max(1, width() - 24), std::max(1, height() - kCaptionBand - kButtonBand - 12));
}

void KSPreviewPanel::showCurrentItem()
{
    const QUrl item = (m_current >= 0 && m_dataSource) ? m_dataSource->previewPanelPreviewItemAtIndex(*this, m_current)
                                                       : QUrl();
    updateButtons();
    if (item == m_currentItem && !item.isEmpty()) {
        update();
        return; // the same item: its picture stays (or is on its way)
    }
    m_currentItem = item;
    m_picture = {};
    // The number goes up even when no picture is asked for, so a late answer for the previous item
    // cannot land on this one.
    ++m_request;
    m_waiting = !item.isEmpty() && m_pictureSource;
    if (m_waiting) {
        // The waiting state and the spinner are set before the source is called, so a source that
        // answers within the call ends both through setPicture().
        m_spinner.start();
        m_pictureSource->previewPanelWantsPicture(*this, m_request, item, pictureSize());
    } else {
        m_spinner.stop();
    }
    update();
}

void KSPreviewPanel::setPicture(quint64 request, const KSPreviewPicture &picture)
{
    if (request != m_request)
        return;
    m_picture = picture;
    m_waiting = false;
    m_spinner.stop();
    update();
}

QString KSPreviewPanel::shownCaption() const
{
    if (!m_picture.caption.isEmpty())
        return m_picture.caption;
    return m_currentItem.isLocalFile() ? m_currentItem.fileName() : m_currentItem.toString();
}

void KSPreviewPanel::updateButtons()
{
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current >= 0 && m_current + 1 < m_count);
    // Indexes count from 0 and the label from 1. A single item shows neither the counter nor the
    // buttons.
    m_counter->setText(m_count > 1 ? tr("%1 of %2").arg(m_current + 1).arg(m_count) : QString());
    m_previous->setVisible(m_count > 1);
    m_next->setVisible(m_count > 1);
}

void KSPreviewPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    if (m_currentItem.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(230, 230, 230));
    const QRect captionRect(12, 0, width() - 24, kCaptionBand);
    p.drawText(captionRect, Qt::AlignCenter,
               p.fontMetrics().elidedText(shownCaption(), Qt::ElideMiddle, captionRect.width()));
    const QRect area(QPoint(12, kCaptionBand), pictureSize());
    if (m_waiting) {
        // The spinner: twelve spokes, the leading one brightest.
        const QPointF centre = QRectF(area).center();
        const double outer = std::min(area.width(), area.height()) / 16.0 + 8;
        for (int k = 0; k < 12; ++k) {
            const double angle = (k * 30.0) * M_PI / 180.0;
            // How many steps ago the spoke was the leading one. At step 2, spoke 2 has age 0 and
            // full opacity, while spoke 3 has age 11 and opacity 255 - 198 = 57.
            const int age = (m_spinnerStep - k + 12) % 12;
            QColor spoke(230, 230, 230, 255 - age * 18);
            p.setPen(QPen(spoke, 3, Qt::SolidLine, Qt::RoundCap));
            // Angle 0 points up and the angles run clockwise, since y grows downwards: spoke 3, at
            // 90 degrees, points right.
            const QPointF dir(std::sin(angle), -std::cos(angle));
            p.drawLine(centre + dir * (outer * 0.45), centre + dir * outer);
        }
        return;
    }
    if (m_picture.image.isNull())
        return;
    // Bounding the area by the image's own size keeps small pictures from being enlarged. One of
    // 1072 by 520 in an area of 536 by 520 is drawn at 536 by 260.
    const QSize fitted = m_picture.image.size().scaled(area.size().boundedTo(m_picture.image.size()).expandedTo({1, 1}),
                                                       Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(area.center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture.image);
}

void KSPreviewPanel::keyPressEvent(QKeyEvent *event)
{
    // The delegate sees the key first and can take over even the arrows and Escape by answering
    // true.
    if (m_delegate && m_delegate->previewPanelHandleEvent(*this, event))
        return;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        selectPreviousItem();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        selectNextItem();
        return;
    case Qt::Key_Escape:
    case Qt::Key_Space:
        orderOut();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void KSPreviewPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A picture fitted to the old size is asked again at the new one.
    if (!m_currentItem.isEmpty() && m_pictureSource && !m_waiting && !m_picture.image.isNull()
        && !QRect(QPoint(), pictureSize()).contains(QRect(QPoint(), m_picture.image.size()))) {
        // Forgetting the item gets past the same-item return in showCurrentItem(), which would
        // keep the old picture. This happens when the picture no longer fits: one 536 wide in a
        // panel narrowed to 400 has room for 376. A larger panel keeps the picture it has.
        m_currentItem = QUrl();
        showCurrentItem();
    }
}
