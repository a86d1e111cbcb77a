#pragma once

// The licence-agreement consent: whether the user is asked (the version agreed to last, against
// the bundle's), and the modal window with the agreement's text and its Agree and Disagree
// buttons. Disagreeing is a result of its own, which the caller acts on: at launch the program
// ends before its event loop starts; from the menu the application is asked to quit.

#include <QDialog>

#include <functional>
#include <memory>

class QAbstractButton;

namespace Ui {
class LicenseAgreement;
}

namespace kestora::platform {
class Bundle;
class Defaults;
}

namespace kestora::app {

inline const QString kLastAgreedLicenseAgreementKey = QStringLiteral("Last Agreed Software License Agreement");
inline const QString kBundleLicenseAgreementVersionKey = QStringLiteral("VDBundleSoftwareLicenseAgreementVersion");

enum class ConsentResult { Agreed, Refused };

// Yes when nothing is stored, else when the stored version's number is below the bundle's (a
// missing bundle version counts as 0). Versions compare as single numbers: "1.2" is above
// "1.10", and "1.2.1" is 1.2.
bool shouldShowLicenseAgreement(const platform::Defaults &defaults, const platform::Bundle &bundle);
// Agree: the bundle's version is stored as it is (a text stays a text); without one nothing
// is stored, and the agreement is asked again next time.
void recordAgreement(platform::Defaults &defaults, const platform::Bundle &bundle);

} // namespace kestora::app

class LicenseAgreementController : public QDialog {
    Q_OBJECT

public:
    // Asked when the user disagrees from the menu: true when the application is quitting.
    using Terminator = std::function<bool()>;

    LicenseAgreementController(kestora::platform::Defaults &defaults, const kestora::platform::Bundle &bundle,
                               QWidget *parent = nullptr);
    ~LicenseAgreementController() override;

    static bool shouldShowLicenseAgreement(const kestora::platform::Defaults &defaults,
                                           const kestora::platform::Bundle &bundle)
    {
        return kestora::app::shouldShowLicenseAgreement(defaults, bundle);
    }
    // At launch: asks only when due, in a window of its own that goes when it closes.
    static kestora::app::ConsentResult showLicenseAgreementIfNeeded(kestora::platform::Defaults &defaults,
                                                                    const kestora::platform::Bundle &bundle);
    static kestora::app::ConsentResult showLicenseAgreement(kestora::platform::Defaults &defaults,
                                                            const kestora::platform::Bundle &bundle);

    // From the menu, Disagree asks terminator; without one (at launch) Disagree closes the
    // window with the refused result.
    void setTerminator(Terminator terminator) { m_terminator = std::move(terminator); }

    // Runs the window modally until Agree, or Disagree that ends the application.
    kestora::app::ConsentResult showWindow();
    void ButtonAction(QAbstractButton *sender);

    QAbstractButton *agreeButton() const;
    QAbstractButton *disagreeButton() const;
    class QTextBrowser *licTextView() const;

protected:
    // Closing the window some other way (Escape, the window manager) while consent is due is
    // disagreeing.
    void reject() override;

private:
    void windowDidLoad();

    kestora::platform::Defaults &m_defaults;
    const kestora::platform::Bundle &m_bundle;
    std::unique_ptr<Ui::LicenseAgreement> m_ui;
    Terminator m_terminator;
    bool m_refused = false;
};
