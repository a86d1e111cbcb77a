#pragma once

// What the entry model needs from the layers above it: the desktop's file icons and the
// application's named images (KSImageProvider), and the preview renderers (KSPreviewRenderer).
// The application installs both at start-up, before any entry is made; without them (headless
// tests, tools) icons and previews are null images. Installed objects must be safe to call from
// any thread that uses entries (the scan worker, info loaders).

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class KSImageProvider {
public:
    virtual ~KSImageProvider() = default;
    // The desktop's icon of the file at the path (which exists), at its natural size.
    virtual QImage iconForFile(const QString &path) = 0;
    // An image of the application's resources by name ("NotFoundIcon.tif").
    virtual QImage namedImage(const QString &name) = 0;
};

class KSPreviewRenderer {
public:
    virtual ~KSPreviewRenderer() = default;
    // The preview of the file at the path, from the first source that gives a picture (its XMP
    // thumbnail, its resource fork's 'PICT', the file itself); null when none does, also for a
    // missing file.
    virtual QImage previewOfFile(const QString &path) = 0;
    // A thumbnail of the file fitting the size; null when none can be made.
    virtual QImage thumbnail(const QString &path, const QSize &size) = 0;
};

// The installed services; null when none is installed. Not owned: the installer keeps them alive
// for as long as entries are used.
namespace KSDocFileServices {
void setImageProvider(KSImageProvider *provider);
KSImageProvider *imageProvider();
void setPreviewRenderer(KSPreviewRenderer *renderer);
KSPreviewRenderer *previewRenderer();
} // namespace KSDocFileServices
