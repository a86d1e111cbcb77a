/*
 * Shows a blocking warning dialog whose two labels are filled from format strings that the
 * interface form itself supplies. The constructor saves those formats, and updateUI fills them in
 * again whenever the title or creator changes. Both ways of showing the panel size it first, ask
 * the placement helper for a frame and end in runModal, which returns once the dialog closes. The
 * presenter builds a new panel on each call, so no text carries over between documents.
 */
#include "document/CompatibilityPanel.h"

#include "inspection/CompatibilityPage.h"
#include "platform/core/Localization.h"
#include "platform/ui/Document.h"
#include "platform/ui/Workspace.h"

#include "ui_CompatibilityPanelView.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

using kestora::platform::Bundle;

namespace {

const QString CompatibilityUrlKey = QStringLiteral("VDCompatibilityURL");

// A null screen falls back to the primary one; with no screen at all the result is an empty
// rectangle, which the placement code then receives.
QRectF screenFrame(const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->geometry()) : QRectF();
}

} // namespace

CompatibilityPanel::CompatibilityPanel(const QString &documentTitle, const QString &documentCreator,
                                       const Bundle &bundle, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CompatibilityPanelView>()),
      m_appVersion(bundle.shortVersion()), m_page(bundle.stringForInfoDictionaryKey(CompatibilityUrlKey)),
      m_openUrl(kestora::platform::Workspace::openUrl)
{
    // A titled panel above the other windows that can always be closed, so that the scan
    // waiting for it goes on.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(kestora::platform::localizedString("Unsupported Illustrator Version"));

    auto *mainView = new QWidget(this);
    m_ui->setupUi(mainView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainView);
    m_ui->iconView->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    // The labels hold the raw formats only until the first updateUI. Reading them after that would
    // save finished text with no placeholders left to fill.
    m_titleFormatString = m_ui->titleField->text();
    m_versionFormatString = m_ui->versionField->text();
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->checkForUpdateButton, &QPushButton::clicked, this, &CompatibilityPanel::checkForUpdate);
    // m_page is set only in the constructor, so this choice holds for the life of the panel.
    m_ui->checkForUpdateButton->setEnabled(!m_page.isEmpty());

    // The fields are assigned directly instead of through the setters, so the labels are filled
    // once, with both values in place.
    m_documentTitle = documentTitle;
    m_documentCreator = documentCreator;
    updateUI();
    // Comes after the texts are filled in, because their length decides the size the panel needs.
    adjustSize();
}

// Defined here because the unique_ptr needs the complete form class to delete it, and the header
// only forward-declares that class.
CompatibilityPanel::~CompatibilityPanel() = default;

void CompatibilityPanel::setDocumentTitle(const QString &title)
{
    m_documentTitle = title;
    updateUI();
}

void CompatibilityPanel::setDocumentCreator(const QString &creator)
{
    m_documentCreator = creator;
    updateUI();
}

void CompatibilityPanel::updateUI()
{
    m_ui->titleField->setText(kestora::platform::format(m_titleFormatString, m_documentTitle, m_documentCreator));
    m_ui->versionField->setText(kestora::platform::format(m_versionFormatString, m_appVersion));
}

QString CompatibilityPanel::titleText() const
{
    return m_ui->titleField->text();
}

QString CompatibilityPanel::versionText() const
{
    return m_ui->versionField->text();
}

bool CompatibilityPanel::canOpenCompatibilityPage() const
{
    return m_ui->checkForUpdateButton->isEnabled();
}

// Built on each call from the current creator, so a later setDocumentCreator also changes the page
// that opens.
QString CompatibilityPanel::compatibilityUrl() const
{
    return CompatibilityPage::url(m_page, m_appVersion, m_documentCreator);
}

void CompatibilityPanel::checkForUpdate()
{
    const QString url = compatibilityUrl();
    // Calling an empty std::function would throw, so a cleared opener makes the button do nothing.
    if (url.isEmpty() || !m_openUrl)
        return;
    // Escaped already: taken as it stands.
    m_openUrl(QUrl(url, QUrl::StrictMode));
}

void CompatibilityPanel::runModal(const QRectF &frame)
{
    // Rounds outwards to whole pixels so the panel never gets less room than was computed: x 10.5
    // with width 300 becomes x 10 with width 301. It must come before exec, which blocks.
    setGeometry(frame.toAlignedRect());
    exec();
}

void CompatibilityPanel::showForWindow(const QWidget *window)
{
    if (!window) {
        showOnMainScreen();
        return;
    }
    // The setters may have changed the texts since construction, and the placement works from
    // size(), so the size is refreshed first.
    adjustSize();
    const QRectF frame = CompatibilityPanelPlacement::overWindow(size(), window->frameGeometry(),
                                                                 screenFrame(window->screen()));
    runModal(frame);
}

void CompatibilityPanel::showOnMainScreen()
{
    adjustSize();
    runModal(CompatibilityPanelPlacement::onMainScreen(size(), screenFrame(nullptr)));
}

// Only a reference is kept, so the bundle must outlive the presenter.
CompatibilityPanelPresenter::CompatibilityPanelPresenter(const Bundle &bundle) : m_bundle(bundle) {}

void CompatibilityPanelPresenter::showCompatibilityPanel(const QString &documentTitle, const QString &documentCreator,
                                                         QObject *document)
{
    // The cast gives null both for a null object and for one of another class; either way the
    // panel goes to the main screen.
    const auto *owner = qobject_cast<kestora::platform::Document *>(document);
    QWidget *window = owner ? owner->window() : nullptr;
    CompatibilityPanel panel(documentTitle, documentCreator, m_bundle, window);
    // A hidden window still becomes the panel's parent, but its frame is not used for placement.
    if (window && window->isVisible())
        panel.showForWindow(window);
    else
        panel.showOnMainScreen();
}
