#include "app/AppController.h"

#include "app/DefaultsTable.h"
#include "app/KSAssetsCatalogServer.h"
#include "app/PreferencesController.h"
#include "app/Versions.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"

#include <QMessageBox>
#include <QPushButton>

using namespace kestora;

namespace {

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

} // namespace

AppController::AppController(platform::Defaults &defaults, const platform::Bundle &bundle, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_bundle(bundle), m_alertPresenter(showIncompatibleSystemAlert)
{
}

AppController::~AppController() = default;

AppController::LaunchResult AppController::start(const platform::SupportedSystemRange &system)
{
    if (!app::isSupportedSystem(system)) {
        const app::IncompatibleSystemAlert alert =
            app::incompatibleSystemAlert(system, app::VDApplicationShortVersion(m_bundle));
        const bool withWebsite = static_cast<bool>(m_websiteOpener);
        if (m_alertPresenter && m_alertPresenter(alert, withWebsite) && withWebsite)
            m_websiteOpener();
        m_launchResult = {false, app::kUnsupportedSystemExitStatus};
        return m_launchResult;
    }
    app::KSRegisterDefaults(m_defaults, app::VDApplicationShortVersion(m_bundle));
    app::removeOutdatedToolbarConfiguration(m_defaults);
    m_launchResult = {};
    return m_launchResult;
}

bool AppController::applicationOpenUntitledFile()
{
    return app::applicationOpenUntitledFileAnswer(m_defaults);
}

void AppController::applicationDidFinishLaunching()
{
    if (m_licenseAgreement && !m_licenseAgreement()) {
        // Declining the agreement ends the program as the user asked; that is no failure.
        m_launchResult = {false, 0};
        return;
    }
    // The welcome panel would show here when due; it does not exist yet, so it is never due.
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

void AppController::addMenuCommands(platform::MenuBarSpec &menus)
{
    using platform::MenuCommand;
    const auto notYet = [] { return false; };
    platform::insertCommand(menus, QStringLiteral("edit"), {}, MenuCommand::separator());
    platform::insertCommand(menus, QStringLiteral("edit"), {},
                            {QStringLiteral("showPreferencesPanel"), platform::localizedString("Preferences…"),
                             QKeySequence(QKeySequence::Preferences), [this] { showPreferencesPanel(); }, {}, {}});
    // Named as their windows' commands will be; each stays disabled until its window exists.
    const struct {
        const char *id;
        const char *text;
    } later[] = {
        {"showVideosAndSharing", "Videos and Sharing"},
        {"checkForUpdate", "Check for Update…"},
        {"showLicenseAgreementPanel", "License Agreement"},
        {"showAboutPanel", "About Kestora"},
    };
    for (const auto &command : later) {
        platform::insertCommand(menus, QStringLiteral("help"), {},
                                {QString::fromLatin1(command.id), platform::localizedString(command.text), {}, [] {},
                                 notYet, {}});
    }
    platform::insertCommand(menus, QStringLiteral("help"), QStringLiteral("checkForUpdate"),
                            {QStringLiteral("showFontCatalog"), platform::localizedString("Font Catalog"), {},
                             [] { KSAssetsCatalogServer::catalogServer().show(); }, {}, {}});
}
