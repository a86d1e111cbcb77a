#pragma once

// The application's delegate: the checks before anything opens (the system range, registering
// every default, dropping an outdated toolbar layout), the untitled-collection decision, the
// launch steps, and the application's own menu commands. Its windows are made on first use and
// kept for the whole run.

#include "app/StartupDecisions.h"
#include "app/VDWelcomeScreen.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/StandardMenus.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class AboutController;
class LicenseAgreementController;
class PreferencesController;

namespace kestora::platform {
class Bundle;
class Defaults;
class Reachability;
}
namespace kestora::app {
class UpdateChecker;
}

class AppController : public QObject, public kestora::platform::ApplicationDelegate, public VDWelcomeScreenDelegate {
    Q_OBJECT

public:
    // Shows the alert and waits; true when its default button was pressed. withDefaultButton is
    // false when there is nothing for that button to do, and only the alternate one is shown.
    using AlertPresenter =
        std::function<bool(const kestora::app::IncompatibleSystemAlert &alert, bool withDefaultButton)>;

    // Whether the program goes on, and otherwise the status it ends with.
    struct LaunchResult {
        bool proceed = true;
        int exitStatus = 0;
    };

    AppController(kestora::platform::Defaults &defaults, const kestora::platform::Bundle &bundle,
                  QObject *parent = nullptr);
    ~AppController() override;

    // Without a presenter the alert is a modal message box.
    void setAlertPresenter(AlertPresenter presenter) { m_alertPresenter = std::move(presenter); }
    // Opens the product's web page; the refusal alert offers it when there is one.
    void setWebsiteOpener(std::function<void()> opener) { m_websiteOpener = std::move(opener); }
    // The licence-agreement consent at launch: true when the user agreed (or nothing was asked).
    void setLicenseAgreement(std::function<bool()> agreement) { m_licenseAgreement = std::move(agreement); }
    // Asked when the user disagrees with the licence agreement from the menu: true when the
    // application is quitting (false: a document kept it running).
    void setTerminator(std::function<bool()> terminator) { m_terminator = std::move(terminator); }
    // Where addresses are opened; the desktop's browser unless set.
    void setUrlOpener(std::function<bool(const QUrl &)> opener);
    // The welcome panel's web views. Without them (the tests) the panel never opens by itself at
    // launch, so no browser engine starts.
    void setWebViewFactory(kestora::platform::WebViewFactory factory) { m_webViewFactory = std::move(factory); }
    // Who says whether the update test host is reachable; the connection test unless set.
    void setReachability(kestora::platform::Reachability *reachability) { m_reachability = reachability; }

    // Before any document or window: a system outside range is refused with the alert and the
    // failure status, and nothing is registered; otherwise every default is registered and an
    // outdated toolbar layout removed.
    LaunchResult start(const kestora::platform::SupportedSystemRange &system);
    // What the launch steps decided; main acts on it before the event loop starts, where a quit
    // request would be lost.
    const LaunchResult &launchResult() const { return m_launchResult; }

    // ---- delegate hooks
    bool applicationOpenUntitledFile() override;
    void applicationDidFinishLaunching() override;

    // ---- menu commands
    void showPreferencesPanel();
    PreferencesController *preferencesController() const { return m_preferencesController.get(); }
    // The welcome panel: made on first use, dropped when it closes.
    VDWelcomeScreen *welcomeScreen();
    void invalidateWelcomeScreen();
    // fromMenu: the menu asked (at launch nobody did).
    void showVideosAndSharing(bool fromMenu);
    void welcomeScreenWillShow(VDWelcomeScreen *) override {}
    void welcomeScreenWillClose(VDWelcomeScreen *screen) override;

    void showAboutPanel();
    AboutController *aboutController() const { return m_aboutController.get(); }
    // The agreement from the menu: the same window and buttons as at launch.
    void showLicenseAgreementPanel();
    LicenseAgreementController *licenseAgreementController() const { return m_licenseAgreementController.get(); }
    // The update check from the menu: every outcome is told; a second one while it runs is
    // ignored. The automatic check tells only of a newer version; nothing calls it.
    void checkForUpdate();
    void autoCheckForUpdate();
    kestora::app::UpdateChecker &updateChecker();
    // The product's web page and the feedback and support page; nothing opens when the bundle
    // names no address (their menu commands are then disabled).
    void visitWebsite();
    void visitWebsiteAction() { visitWebsite(); }
    void visitFeedbackAndSupport();
    // Whether the update test host answers; the answer comes later, on the main thread.
    void connectedToInternet(std::function<void(bool)> answer);
    // Puts the application's commands into a document window's menu bar: Preferences… in Edit;
    // About, the licence agreement, the welcome panel, the update check, the web links and the
    // font catalogue in Help, those whose windows do not exist yet shown disabled.
    void addMenuCommands(kestora::platform::MenuBarSpec &menus);

private:
    void openBundleAddress(const QString &key);
    bool hasBundleAddress(const QString &key) const;

    kestora::platform::Defaults &m_defaults;
    const kestora::platform::Bundle &m_bundle;
    AlertPresenter m_alertPresenter;
    std::function<void()> m_websiteOpener;
    std::function<bool()> m_licenseAgreement;
    std::function<bool()> m_terminator;
    std::function<bool(const QUrl &)> m_urlOpener;
    kestora::platform::Reachability *m_reachability = nullptr;
    std::unique_ptr<kestora::app::UpdateChecker> m_updateChecker;
    kestora::platform::WebViewFactory m_webViewFactory;
    std::unique_ptr<VDWelcomeScreen> m_welcomeScreen;
    LaunchResult m_launchResult;
    std::unique_ptr<PreferencesController> m_preferencesController;
    std::unique_ptr<AboutController> m_aboutController;
    std::unique_ptr<LicenseAgreementController> m_licenseAgreementController;
};
