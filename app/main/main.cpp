#include "app/PlaceholderDocument.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QStringList>

using namespace kestora;

int main(int argc, char **argv)
{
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

    platform::DocumentController controller(
        platform::DocumentTypes::fromPropertyList(
            platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDocumentTypes"))),
        platform::Defaults::standard());
    // TEMPORARY: MyDocument takes these two registrations over.
    for (const QString &type : {QStringLiteral("DocumentType"), QStringLiteral("IllustratorType")})
        controller.registerDocumentClass(type, [] { return std::make_unique<app::PlaceholderDocument>(); });

    QObject::connect(&instance, &platform::SingleInstance::filesReceived, &controller,
                     &platform::DocumentController::openRequestedFiles);
    controller.finishLaunching(paths);
    return QApplication::exec();
}
