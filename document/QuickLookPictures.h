#pragma once

// The preview panel's pictures: a raster image, the first page of a PDF or PDF-based
// Illustrator file, an EPS file through its preview or Ghostscript, a font as a sample of its
// letters, and for anything else the file's icon. Pictures are made on worker threads, fitted
// to the size the panel asks, and handed to the panel on the main thread.

#include "platform/preview/PreviewRenderer.h"
#include "widgets/KSPreviewPanel.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <memory>

class QuickLookPictures : public KSPreviewPanelPictureSource {
public:
    // Without a pool, a pool of its own.
    explicit QuickLookPictures(QThreadPool *pool = nullptr);
    ~QuickLookPictures() override;

    void previewPanelWantsPicture(KSPreviewPanel &panel, quint64 request, const QUrl &item, const QSize &size) override;

    // What the panel shows of the file, made on the calling thread (a worker). A null image
    // when the file makes none (the panel then shows the file's icon).
    static KSPreviewPicture pictureOfFile(const kestora::platform::PreviewRenderer &renderer, const QString &path,
                                          const QSize &size);
    // The letters of the font file on a white card of the size; null when the file is no font
    // that can be read.
    static QImage fontSample(const QString &path, const QSize &size, QString *fontName = nullptr);
    static bool isFontFile(const QString &path);

    void waitForDone();

private:
    std::unique_ptr<QThreadPool> m_ownPool;
    QThreadPool *m_pool;
    std::shared_ptr<const kestora::platform::PreviewRenderer> m_renderer =
        std::make_shared<kestora::platform::PreviewRenderer>();
};
