/*
 * Decides whether the licence agreement is due and runs the modal dialog that collects the answer.
 * The decision compares the version in the defaults with the one in the bundle's info dictionary,
 * and agreeing copies the bundle's version, where there is one, into the defaults. Both buttons,
 * and reject() while consent is due, lead into ButtonAction, which either records and accepts or
 * sets m_refused and closes. showWindow() builds its result from m_refused, not from the dialog's
 * own result code.
 */
#include "app/LicenseAgreementController.h"

#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/core/NumberText.h"

#include "ui_LicenseAgreement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace kestora::app {

bool shouldShowLicenseAgreement(const platform::Defaults &defaults, const platform::Bundle &bundle)
{
    const QVariant stored = defaults.objectForKey(kLastAgreedLicenseAgreementKey);
    if (!stored.isValid())
        return true;
    // With 2 stored and 3 in the bundle, 2 < 3 asks again; with 3 stored, 3 < 3 is false and the
    // user is left alone.
    return platform::floatValue(stored) < platform::floatValue(bundle.objectForInfoDictionaryKey(kBundleLicenseAgreementVersionKey));
}

void recordAgreement(platform::Defaults &defaults, const platform::Bundle &bundle)
{
    const QVariant version = bundle.objectForInfoDictionaryKey(kBundleLicenseAgreementVersionKey);
    // Without a bundle version, a value stored earlier stays as it was.
    if (version.isValid())
        defaults.setValue(kLastAgreedLicenseAgreementKey, version);
}

} // namespace kestora::app

using namespace kestora;

LicenseAgreementController::LicenseAgreementController(platform::Defaults &defaults, const platform::Bundle &bundle,
                                                       QWidget *parent)
    : QDialog(parent), m_defaults(defaults), m_bundle(bundle), m_ui(std::make_unique<Ui::LicenseAgreement>())
{
    m_ui->setupUi(this);
    setWindowTitle(platform::localizedString("License Agreement"));
    m_ui->prompt->setText(platform::localizedString(
        "Please read the following license agreement. To use the software, you must agree to its terms."));
    m_ui->agreeButton->setText(platform::localizedString("Agree"));
    m_ui->disagreeButton->setText(platform::localizedString("Disagree"));
    // ButtonAction tells the buttons apart by pointer, so each connection passes its own button.
    connect(m_ui->agreeButton, &QPushButton::clicked, this, [this] { ButtonAction(m_ui->agreeButton); });
    connect(m_ui->disagreeButton, &QPushButton::clicked, this, [this] { ButtonAction(m_ui->disagreeButton); });
    windowDidLoad();
    // Comes after setupUi, because size() must already be the laid-out size. Without a primary
    // screen the window is not positioned here.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

// Defined here because the unique_ptr needs the complete Ui::LicenseAgreement to delete it, and
// the header only declares that type.
LicenseAgreementController::~LicenseAgreementController() = default;

void LicenseAgreementController::windowDidLoad()
{
    // The agreement is HTML: the toolkit reads no RTF. Without the resource the view keeps what
    // the interface file gives it, and the buttons still work.
    const QByteArray text = m_bundle.dataForResource(QStringLiteral("SoftwareLicenseAgreement"), QStringLiteral("html"));
    if (!text.isEmpty())
        m_ui->licTextView->setHtml(QString::fromUtf8(text));
}

app::ConsentResult LicenseAgreementController::showLicenseAgreementIfNeeded(platform::Defaults &defaults,
                                                                            const platform::Bundle &bundle)
{
    if (!shouldShowLicenseAgreement(defaults, bundle))
        return app::ConsentResult::Agreed;
    return showLicenseAgreement(defaults, bundle);
}

app::ConsentResult LicenseAgreementController::showLicenseAgreement(platform::Defaults &defaults,
                                                                    const platform::Bundle &bundle)
{
    // No terminator is set on this controller, so Disagree closes the window at once.
    LicenseAgreementController controller(defaults, bundle);
    return controller.showWindow();
}

app::ConsentResult LicenseAgreementController::showWindow()
{
    // A controller can be shown more than once; without this, an earlier refusal would be reported
    // again after the user agrees.
    m_refused = false;
    exec();
    // Closing the window when consent is no longer due leaves m_refused false and so counts as
    // Agreed.
    return m_refused ? app::ConsentResult::Refused : app::ConsentResult::Agreed;
}

void LicenseAgreementController::ButtonAction(QAbstractButton *sender)
{
    if (sender == m_ui->agreeButton) {
        // Stored before accept(), so the agreement is on record by the time exec() returns.
        app::recordAgreement(m_defaults, m_bundle);
        accept();
        return;
    }
    // Disagreeing ends the application. When a document keeps it running (its user cancelled
    // the quit), the window stays: the user has not agreed.
    if (m_terminator && !m_terminator())
        return;
    m_refused = true;
    // Uses done() rather than reject(): while consent is due, the override below would call
    // ButtonAction again without end.
    done(QDialog::Rejected);
}

void LicenseAgreementController::reject()
{
    // While consent is due, closing the window is not agreeing; once agreed, it only closes.
    if (app::shouldShowLicenseAgreement(m_defaults, m_bundle))
        ButtonAction(m_ui->disagreeButton);
    else
        QDialog::reject();
}

QAbstractButton *LicenseAgreementController::agreeButton() const
{
    return m_ui->agreeButton;
}

QAbstractButton *LicenseAgreementController::disagreeButton() const
{
    return m_ui->disagreeButton;
}

QTextBrowser *LicenseAgreementController::licTextView() const
{
    return m_ui->licTextView;
}
