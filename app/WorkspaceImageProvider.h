#pragma once

// The entries' icons and named images as the application shows them: the desktop's file-type
// icons and the bundle's images. Icons are drawn on the main thread alone; a worker that needs
// one waits for the main thread to fetch it.

#include "model/KSDocFileServices.h"

class WorkspaceImageProvider : public KSImageProvider {
public:
    QImage iconForFile(const QString &path) override;
    QImage namedImage(const QString &name) override;
};
