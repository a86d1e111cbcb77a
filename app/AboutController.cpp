/*
 * Fills a frameless dialog from the Ui form, gives its picture view an image found through the
 * bundle, and centres the result on the primary screen. A click on the picture closes the dialog,
 * and closing a visible dialog passes through reject() to done(), where the start-up flag is
 * cleared. The website button stays hidden until an opener is handed in.
 */
#include "app/AboutController.h"

#include "platform/core/Bundle.h"
#include "platform/core/Localization.h"

#include "ui_About.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

using namespace kestora;

QString app::aboutVersionLine(const platform::Bundle &bundle)
{
    QString version = bundle.shortVersion();
    const QString build = bundle.version();
    // Without a build, "3.1" gives just "Version 3.1". The build is joined to the version first,
    // so a translation has a single placeholder to position.
    if (!build.isNull())
        version += platform::format(QStringLiteral(" (v%@)"), build);
    return platform::localizedFormat("Version %@", version);
}

AboutView::AboutView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

AboutView::~AboutView()
{
    setBackgroundImage({});
}

void AboutView::setBackgroundImage(const QImage &image)
{
    m_backgroundImage = image;
    update();
}

void AboutView::paintEvent(QPaintEvent *)
{
    if (m_backgroundImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    // The whole image is stretched over the whole widget without keeping its proportions, which is
    // why smooth scaling is turned on.
    painter.drawImage(QRectF(rect()), m_backgroundImage, QRectF(m_backgroundImage.rect()));
}

void AboutView::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
    if (QWidget *w = window())
        w->close();
}

AboutController::AboutController(const platform::Bundle &bundle, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_bundle(bundle), m_ui(std::make_unique<Ui::About>())
{
    m_ui->setupUi(this);
    // No frame and no background of its own: the picture, with its rounded corners and its
    // shadow, is the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    m_ui->websiteButton->setText(platform::localizedString("Visit Website"));
    m_ui->websiteButton->hide();
    connect(m_ui->websiteButton, &QPushButton::clicked, this, &AboutController::visitWebsiteAction);
    // The texts must be in place before adjustSize() measures them, and size() must be final
    // before the rectangle is centred.
    windowDidLoad();
    updateUI();
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

AboutController::~AboutController() = default;

void AboutController::windowDidLoad()
{
    setWindowTitle(QString());
    const QString path = m_bundle.pathForResource(QStringLiteral("Splash Screen"), QStringLiteral("png"));
    // A missing picture leaves the window see-through, as the view draws nothing then.
    m_ui->bgView->setBackgroundImage(path.isEmpty() ? QImage() : QImage(path));
}

void AboutController::setWebsiteOpener(std::function<void()> opener)
{
    m_websiteOpener = std::move(opener);
    // An empty function converts to false, so passing one hides the button again.
    m_ui->websiteButton->setVisible(static_cast<bool>(m_websiteOpener));
}

void AboutController::showWindow()
{
    updateUI();
    exec();
}

void AboutController::showStartupWindow()
{
    m_isStartup = true;
    updateUI();
    // Modality takes effect only on a hidden window, so it is set before show().
    setWindowModality(Qt::ApplicationModal);
    show();
}

void AboutController::done(int result)
{
    // A start-up window's session ends with it; the next showing is an ordinary modal run.
    m_isStartup = false;
    QDialog::done(result);
}

void AboutController::updateUI()
{
    m_ui->verInfoField->setText(app::aboutVersionLine(m_bundle));
}

void AboutController::visitWebsiteAction()
{
    if (m_websiteOpener)
        m_websiteOpener();
}

AboutView *AboutController::bgView() const
{
    return m_ui->bgView;
}

QLabel *AboutController::verInfoField() const
{
    return m_ui->verInfoField;
}

QAbstractButton *AboutController::websiteButton() const
{
    return m_ui->websiteButton;
}
