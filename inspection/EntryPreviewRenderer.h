#pragma once

// The previews of entries: the XMP thumbnail a document carries, 'PICT' resources, and pictures
// of whole files. The model asks for them through KSPreviewRenderer; this is the renderer the
// application installs. Safe to call from any thread.

#include "model/KSDocFileServices.h"
#include "platform/preview/PreviewRenderer.h"

class EntryPreviewRenderer : public KSPreviewRenderer {
public:
    QImage xmpThumbnail(const QString &path) override;
    // The first XMP thumbnail of the document at path, decoded; null when it has none.
    static QImage decodedXmpThumbnail(const QString &path);
    QImage imageFromPICTResource(const QByteArray &bytes) override;
    QImage imageOfFile(const QString &path) override;
    QImage thumbnail(const QString &path, const QSize &size) override;

private:
    kestora::platform::PreviewRenderer m_renderer;
};
