/*
 * Fetches file icons through the main thread, and loads named bundle images on the caller's own
 * thread.
 */
#include "app/WorkspaceImageProvider.h"

#include "model/KSDocFile.h"
#include "platform/core/Bundle.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Workspace.h"

QImage WorkspaceImageProvider::iconForFile(const QString &path)
{
    QImage image;
    // Capturing the local image by reference relies on this call returning only after the lambda
    // has run.
    kestora::platform::MainThread::runAndWait(
        [&] { image = kestora::platform::Workspace::iconImageForFile(path, KSDocFile::IconSize); });
    return image;
}

QImage WorkspaceImageProvider::namedImage(const QString &name)
{
    const QString path = kestora::platform::Bundle::main().pathForImageResource(name);
    return path.isEmpty() ? QImage() : QImage(path);
}
