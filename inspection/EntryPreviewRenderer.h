#pragma once

// The previews of entries: the model asks for them through KSPreviewRenderer; this is the
// renderer the application installs, with the preview chain the info records use, so both show
// the same picture of a file. Safe to call from any thread.

#include "inspection/FilePreviewChain.h"
#include "model/KSDocFileServices.h"
#include "platform/preview/PreviewRenderer.h"

class EntryPreviewRenderer : public KSPreviewRenderer {
public:
    EntryPreviewRenderer();

    QImage previewOfFile(const QString &path) override;
    QImage thumbnail(const QString &path, const QSize &size) override;

    // The first XMP thumbnail of the document at path, decoded; null when it has none.
    static QImage decodedXmpThumbnail(const QString &path);

private:
    kestora::platform::PreviewRenderer m_renderer;
    FilePreviewChain m_chain;
};
