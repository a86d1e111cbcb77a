/*
 * Runs the application's life from the system check to its menu commands. start() comes first and
 * either refuses the system or registers the defaults; applicationDidFinishLaunching() then asks
 * for the licence consent, may open the welcome panel and stores the running version. Both leave
 * their verdict in m_launchResult. The windows and the update checker are created on demand, and
 * web addresses come from the bundle and go out through m_urlOpener. The collaborators can be
 * replaced through setters, with working fallbacks for the alert, the URL opener and the
 * reachability test.
 */
#include "app/AppController.h"

#include "app/AboutController.h"
#include "app/LicenseAgreementController.h"
#include "app/DefaultsTable.h"
#include "app/KSAssetsCatalogServer.h"
#include "app/PreferencesController.h"
#include "app/UpdateCheck.h"
#include "app/Versions.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Workspace.h"

#include <QMessageBox>
#include <QPushButton>

using namespace kestora;

namespace {

// The message serves as both title and text. Without the default button, check stays null, cancel
// becomes the default and the result is false whatever is pressed. Escape counts as cancel.
bool showIncompatibleSystemAlert(const app::IncompatibleSystemAlert &alert, bool withDefaultButton)
{
    QMessageBox box(QMessageBox::Warning, alert.message, alert.message);
    box.setInformativeText(alert.informativeText);
    QPushButton *check = withDefaultButton ? box.addButton(alert.defaultButton, QMessageBox::AcceptRole) : nullptr;
    QPushButton *cancel = box.addButton(alert.alternateButton, QMessageBox::RejectRole);
    box.setDefaultButton(check ? check : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return check && box.clickedButton() == check;
}

// Keys looked up in the bundle's info dictionary.
const QString kAppUrlKey = QStringLiteral("VDAppURL");
const QString kSupportUrlKey = QStringLiteral("VDSupportURL");
const QString kUpdateTestUrlKey = QStringLiteral("VDUpdateTestURL");

} // namespace

// Defaults and bundle are kept as references, so both must outlive the controller. The alert and
// the URL opener start with working values that their setters can replace.
AppController::AppController(platform::Defaults &defaults, const platform::Bundle &bundle, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_bundle(bundle), m_alertPresenter(showIncompatibleSystemAlert),
      m_urlOpener([](const QUrl &url) { return platform::Workspace::openUrl(url); })
{
    // The refusal alert's "Check for Update" has somewhere to go only when there is a web page.
    if (hasBundleAddress(kAppUrlKey))
        m_websiteOpener = [this] { visitWebsite(); };
}

AppController::~AppController() = default;

AppController::LaunchResult AppController::start(const platform::SupportedSystemRange &system)
{
    if (!app::isSupportedSystem(system)) {
        const app::IncompatibleSystemAlert alert =
            app::incompatibleSystemAlert(system, app::VDApplicationShortVersion(m_bundle));
        // Taken once, so that the button offered and the action run afterwards agree. A presenter
        // that answers true although no button was offered still opens nothing.
        const bool withWebsite = static_cast<bool>(m_websiteOpener);
        if (m_alertPresenter && m_alertPresenter(alert, withWebsite) && withWebsite)
            m_websiteOpener();
        m_launchResult = {false, app::kUnsupportedSystemExitStatus};
        return m_launchResult;
    }
    app::KSRegisterDefaults(m_defaults, app::VDApplicationShortVersion(m_bundle));
    app::removeOutdatedToolbarConfiguration(m_defaults);
    // An empty initializer restores the member defaults, proceed true and status 0, wiping an
    // earlier refusal.
    m_launchResult = {};
    return m_launchResult;
}

bool AppController::applicationOpenUntitledFile()
{
    return app::applicationOpenUntitledFileAnswer(m_defaults);
}

void AppController::applicationDidFinishLaunching()
{
    if (!m_aboutController)
        m_aboutController = std::make_unique<AboutController>(m_bundle);
    // Without a consent function the launch simply goes on. A refusal returns before the version
    // is stored below, so the stored version stays as it was.
    if (m_licenseAgreement && !m_licenseAgreement()) {
        // Declining the agreement ends the program as the user asked; that is no failure.
        m_launchResult = {false, 0};
        return;
    }
    // The panel is due at launch only where it can show its page, and only once the update host
    // has answered: the window never waits for the network.
    if (m_webViewFactory && app::showAtStartup(m_defaults, m_bundle)) {
        connectedToInternet([this](bool online) {
            if (online)
                showVideosAndSharing(false);
        });
    }
    // Stored after showAtStartup() has been asked, so that decision rests on the settings as an
    // earlier run left them. A bundle without a short version leaves the stored value alone.
    const QString shortVersion = app::VDApplicationShortVersion(m_bundle);
    if (!shortVersion.isEmpty())
        m_defaults.setValue(app::kPreferencesApplicationVersionKey, shortVersion);
}

void AppController::showPreferencesPanel()
{
    if (!m_preferencesController)
        m_preferencesController = std::make_unique<PreferencesController>(m_defaults);
    m_preferencesController->showWindow();
}

// A new panel gets this controller as its delegate, which is how its closing comes back to
// welcomeScreenWillClose() and drops it.
VDWelcomeScreen *AppController::welcomeScreen()
{
    if (!m_welcomeScreen) {
        m_welcomeScreen = std::make_unique<VDWelcomeScreen>(m_defaults, m_bundle, m_webViewFactory);
        m_welcomeScreen->setDelegate(this);
        m_welcomeScreen->setUrlOpener(m_urlOpener);
    }
    return m_welcomeScreen.get();
}

// release() empties the pointer at once, so a request arriving before the deferred deletion builds
// a fresh panel instead of reviving the closing one.
void AppController::invalidateWelcomeScreen()
{
    // Called from inside the panel's own close: it goes once that has returned.
    if (m_welcomeScreen)
        m_welcomeScreen.release()->deleteLater();
}

void AppController::showVideosAndSharing(bool fromMenu)
{
    welcomeScreen()->show(fromMenu);
}

void AppController::welcomeScreenWillClose(VDWelcomeScreen *)
{
    invalidateWelcomeScreen();
}

void AppController::showAboutPanel()
{
    if (!m_aboutController)
        m_aboutController = std::make_unique<AboutController>(m_bundle);
    // Without an address no opener is set, and the button keeps the hidden state the about window
    // gave it.
    if (hasBundleAddress(kAppUrlKey))
        m_aboutController->setWebsiteOpener([this] { visitWebsite(); });
    m_aboutController->showWindow();
}

void AppController::showLicenseAgreementPanel()
{
    // The terminator is looked up when the user disagrees, not when the window is made, so one set
    // later still counts. With none set the answer is false.
    if (!m_licenseAgreementController) {
        m_licenseAgreementController = std::make_unique<LicenseAgreementController>(m_defaults, m_bundle);
        // Disagreeing ends the application; without a way to quit it there is nothing else to do
        // but keep the window up.
        m_licenseAgreementController->setTerminator([this] { return m_terminator && m_terminator(); });
    }
    m_licenseAgreementController->showWindow();
}

void AppController::setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    m_urlOpener = std::move(opener);
    // The checker was given the opener when it was made, so an existing one has to be told of the
    // new one.
    if (m_updateChecker)
        m_updateChecker->setUrlOpener(m_urlOpener);
}

app::UpdateChecker &AppController::updateChecker()
{
    // The reachability object is chosen when the checker is first made, so setReachability() has
    // to be called before that to have an effect on it.
    if (!m_updateChecker) {
        m_updateChecker = std::make_unique<app::UpdateChecker>(
            m_bundle, m_reachability ? *m_reachability : platform::Reachability::system());
        m_updateChecker->setUrlOpener(m_urlOpener);
    }
    return *m_updateChecker;
}

void AppController::checkForUpdate()
{
    // The three flags are the opposite of those in autoCheckForUpdate(), which is what sets a
    // check the user asked for apart from the automatic one.
    updateChecker().check(true, true, false);
}

void AppController::autoCheckForUpdate()
{
    // The toolkit floor the check asks for is always met here.
    if (m_defaults.boolForKey(QStringLiteral("Check for update at startup")))
        updateChecker().check(false, false, true);
}

bool AppController::hasBundleAddress(const QString &key) const
{
    // An address of blanks alone trims to nothing and counts as absent, the same test
    // openBundleAddress() applies before opening.
    return !m_bundle.stringForInfoDictionaryKey(key).trimmed().isEmpty();
}

void AppController::openBundleAddress(const QString &key)
{
    const QString address = m_bundle.stringForInfoDictionaryKey(key).trimmed();
    if (address.isEmpty() || !m_urlOpener)
        return;
    m_urlOpener(QUrl(address));
}

void AppController::visitWebsite()
{
    openBundleAddress(kAppUrlKey);
}

void AppController::visitFeedbackAndSupport()
{
    openBundleAddress(kSupportUrlKey);
}

void AppController::connectedToInternet(std::function<void(bool)> answer)
{
    platform::Reachability &reachability = m_reachability ? *m_reachability : platform::Reachability::system();
    // The callback is moved on to the reachability object, which calls it with the result; this
    // method returns without one.
    reachability.checkHost(m_bundle.stringForInfoDictionaryKey(kUpdateTestUrlKey), std::move(answer));
}

// The triggers capture this controller, so it must live as long as the menus that hold them.
// Enabled states are passed as functions rather than values, so a web view factory set after the
// menus were built can still be taken into account.
void AppController::addMenuCommands(platform::MenuBarSpec &menus)
{
    using platform::MenuCommand;
    platform::insertCommand(menus, QStringLiteral("edit"), {}, MenuCommand::separator());
    platform::insertCommand(menus, QStringLiteral("edit"), {},
                            {QStringLiteral("showPreferencesPanel"), platform::localizedString("Preferences…"),
                             QKeySequence(QKeySequence::Preferences), [this] { showPreferencesPanel(); }, {}, {}});
    // Adds one command to the Help menu: the id is used as it stands, the text is the key for its
    // translation, and an omitted isEnabled is passed on as an empty function. The reference to
    // menus is used only during this call and is not stored in a command.
    const auto help = [&menus](const char *id, const char *text, std::function<void()> trigger,
                               std::function<bool()> isEnabled = {}) {
        platform::insertCommand(menus, QStringLiteral("help"), {},
                                {QString::fromLatin1(id), platform::localizedString(text), {}, std::move(trigger),
                                 std::move(isEnabled), {}});
    };
    help("showVideosAndSharing", "Videos and Sharing", [this] { showVideosAndSharing(true); },
         [this] { return static_cast<bool>(m_webViewFactory); });
    help("showLicenseAgreementPanel", "License Agreement", [this] { showLicenseAgreementPanel(); });
    help("showAboutPanel", "About Kestora", [this] { showAboutPanel(); });
    platform::insertCommand(menus, QStringLiteral("help"), {}, MenuCommand::separator());
    help("checkForUpdate", "Check for Update…", [this] { checkForUpdate(); });
    // The shared catalogue is fetched inside the trigger, so building the menus neither creates it
    // nor starts its font scan.
    help("showFontCatalog", "Font Catalog", [] { KSAssetsCatalogServer::catalogServer().show(); });
    // Without an address there is nothing to open: the command says so by being disabled.
    help("visitWebsite", "Kestora Website", [this] { visitWebsite(); }, [this] { return hasBundleAddress(kAppUrlKey); });
    help("visitFeedbackAndSupport", "Feedback and Support", [this] { visitFeedbackAndSupport(); },
         [this] { return hasBundleAddress(kSupportUrlKey); });
}
