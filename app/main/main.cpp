#include "app/AppController.h"
#include "app/FirstPaintReporter.h"
#include "app/KSAssetsCatalogServer.h"
#include "app/LicenseAgreementController.h"
#include "app/WorkspaceImageProvider.h"
#include "document/CompatibilityPanel.h"
#include "document/MyDocument.h"
#include "model/KSDocFileServices.h"
#include "inspection/EntryPreviewRenderer.h"
#include "inspection/VDXMPReader.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/MainThread.h"
#include "platform/core/SystemInfo.h"
#include "platform/files/MacFile.h"
#include "platform/fonts/FontFolderWatcher.h"
#include "platform/fonts/FontRegistry.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/StandardMenus.h"
#include "platform/webview/WebEngineView.h"

#include <QApplication>
#include <QStringList>

#include <memory>

using namespace kestora;

int main(int argc, char **argv)
{
    // The welcome panel's web engine shares its contexts with the windows; it must be said
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestora"));
    QApplication::setApplicationName(QStringLiteral("Kestora"));
    QApplication::setApplicationVersion(platform::Bundle::main().shortVersion());
    QApplication::setDesktopFileName(QStringLiteral("kestora"));
    // The application ends with its last window, as desktop applications here do.
    QApplication::setQuitOnLastWindowClosed(true);

    // Everything after the program name is a file to open: the desktop hands documents over
    // this way (Exec=kestora %F).
    const QStringList paths = QApplication::arguments().mid(1);

    // Documents belong to one running application, or two could save over each other's files.
    platform::SingleInstance instance(platform::SingleInstance::defaultServerName(QApplication::applicationName()));
    if (instance.forwardToRunningInstance(paths))
        return 0;

    // The system check and the registration of every default come before anything reads one;
    // a refused system ends the program here, before any window.
    AppController appController(platform::Defaults::standard(), platform::Bundle::main());
    if (const AppController::LaunchResult started = appController.start(platform::SystemInfo::current().supportedRange());
        !started.proceed)
        return started.exitStatus;

    WorkspaceImageProvider imageProvider;
    KSDocFileServices::setImageProvider(&imageProvider);
    EntryPreviewRenderer previewRenderer;
    KSDocFileServices::setPreviewRenderer(&previewRenderer);
    // Documents from Illustrator versions the scanner refuses raise the compatibility panel.
    VDQNSetCompatibilityPanelPresenter(std::make_shared<CompatibilityPanelPresenter>());

    platform::DocumentController controller(
        platform::DocumentTypes::fromPropertyList(
            platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDocumentTypes")),
            platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("UTExportedTypeDeclarations")),
            platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("UTImportedTypeDeclarations"))),
        platform::Defaults::standard());
    controller.setDelegate(&appController);
    // At launch the agreement is asked in a window of its own; declining it ends the program
    // below, before the event loop. From the menu, declining quits as the Quit command does.
    appController.setLicenseAgreement([] {
        return LicenseAgreementController::showLicenseAgreementIfNeeded(platform::Defaults::standard(),
                                                                        platform::Bundle::main())
            == app::ConsentResult::Agreed;
    });
    appController.setWebViewFactory(platform::webEngineViewFactory());
    appController.setTerminator([&controller] { return controller.terminate() || controller.isQuitPending(); });
    platform::setApplicationMenuExtension(
        [&appController](platform::MenuBarSpec &menus) { appController.addMenuCommands(menus); });
    controller.types().setOSTypeReader([](const QString &path) { return platform::MacFile(path).typeText(); });
    for (const QString &type : {MyDocument::DocumentType, MyDocument::IllustratorType})
        controller.registerDocumentClass(type, [] { return std::make_unique<MyDocument>(); });

    // Fonts installed or removed while the application runs reach the documents as the
    // font-database notifications.
    platform::FontFolderWatcher fontWatcher(platform::FontRegistry::system());

    // Scans and other workers hold their documents; they finish before the documents go.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { platform::Worker::waitForAll(30000); });

    QObject::connect(&instance, &platform::SingleInstance::filesReceived, &controller,
                     &platform::DocumentController::openRequestedFiles);
    std::unique_ptr<FirstPaintReporter> firstPaint;
    if (FirstPaintReporter::isRequested())
        firstPaint = std::make_unique<FirstPaintReporter>();
    controller.finishLaunching(paths);
    // A launch step that ends the program (the licence agreement declined) does it here: a quit
    // asked for before the event loop runs would be lost.
    const int status =
        appController.launchResult().proceed ? QApplication::exec() : appController.launchResult().exitStatus;
    platform::setApplicationMenuExtension({});
    // The catalogue's scan stops after the file it reads and is waited for before its
    // connections close.
    KSAssetsCatalogServer::invalidateSharedCatalog();
    platform::Worker::waitForAll(30000);
    VDQNSetCompatibilityPanelPresenter(nullptr);
    KSDocFileServices::setPreviewRenderer(nullptr);
    KSDocFileServices::setImageProvider(nullptr);
    // The XMP toolkit shuts down once no reader is inside it any more.
    VDXMPReader::invalidateSharedReader();
    return status;
}
