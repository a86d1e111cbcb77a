#pragma once

// The pictures of the cover flow's files: made on worker threads (never in a paint), kept by
// path and size so that an item that comes back into sight shows at once, and handed to the
// strip on the main thread. A strip that went away meanwhile gets nothing.

#include "widgets/KSImageFlowView.h"

#include <QCache>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>

class ImageFlowPreviews : public KSImageFlowPreviewSource {
public:
    // Makes the picture of the file fitted into the size; null when it makes none. Called on
    // worker threads.
    using Maker = std::function<QImage(const QString &path, const QSize &size)>;

    // Without a maker, the installed preview renderer's thumbnails; without a pool, a pool of
    // its own.
    explicit ImageFlowPreviews(Maker maker = {}, QThreadPool *pool = nullptr);
    ~ImageFlowPreviews() override;

    void imageFlowWantsPreview(KSImageFlowView &view, const KSImageFlowItem &item, const QSize &size) override;

    // Waits until every picture asked for has been made (the deliveries may still be queued).
    void waitForDone();

private:
    struct Shared {
        std::mutex mutex;
        QCache<QString, QImage> made{64 * 1024}; // cost in kilobytes
    };
    static QString keyOf(const QString &path, const QSize &size);

    Maker m_maker;
    std::unique_ptr<QThreadPool> m_ownPool;
    QThreadPool *m_pool;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
