/*
 * Supplies the cover flow with previews fitted to its item size. A request is answered from the
 * cache of fitted images if possible; otherwise the entry's preview is fetched through m_requests,
 * scaled on a pool thread, cached, and handed to the view on the main thread.
 */
#include "document/ImageFlowPreviews.h"

#include "inspection/KSDocFileInfoManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/PoolJobs.h"

#include <QPointer>

ImageFlowPreviews::ImageFlowPreviews(EntryOf entryOf, KSDocFileInfoManager *manager)
    : m_entryOf(std::move(entryOf))
    , m_requests(manager)
{
}

ImageFlowPreviews::~ImageFlowPreviews() = default;

// The size is part of the key, so each size is cached separately: 120 by 90 for "A" gives "120x90
// A". The UID goes in last, so a percent sign in it is not taken for a placeholder.
QString ImageFlowPreviews::keyOf(const QString &imageUID, const QSize &size)
{
    return QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(imageUID);
}

// Queued, so the view gets its answer after its own call has returned; the QPointer covers a view
// destroyed in between.
void ImageFlowPreviews::deliver(KSImageFlowView &view, const QString &imageUID, const QImage &image)
{
    QPointer<KSImageFlowView> target(&view);
    kestora::platform::MainThread::later([target, imageUID, image] {
        if (target)
            target->setPreview(imageUID, image);
    });
}

void ImageFlowPreviews::imageFlowWantsPreview(KSImageFlowView &view, const KSImageFlowItem &item, const QSize &size)
{
    const QString key = keyOf(item.imageUID, size);
    {
        // Pool threads insert into this cache. The lock is held until the image has been copied
        // into the queued call, because an insert could evict the cached object.
        const std::lock_guard lock(m_shared->mutex);
        if (const QImage *fitted = m_shared->fitted.object(key)) {
            deliver(view, item.imageUID, *fitted);
            return;
        }
    }
    const KSDocFileRef entry = m_entryOf ? m_entryOf(item) : nullptr;
    if (!entry) {
        deliver(view, item.imageUID, {});
        return;
    }
    QPointer<KSImageFlowView> target(&view);
    QThreadPool *pool = &m_requests.manager().threadPool();
    // The job captures m_shared itself and not this object, so the cache stays usable if the
    // fitting ends after this object is gone.
    m_requests.request(*entry, [target, pool, shared = m_shared, uid = item.imageUID, key, size](const QImage &preview) {
        if (!target)
            return;
        // A null preview is not cached, so the next request asks the record again.
        if (preview.isNull()) {
            target->setPreview(uid, {});
            return;
        }
        // Fitted off the main thread: a page preview is several times the item's size.
        kestora::platform::startOnPool(*pool, [target, shared, uid, key, size, preview] {
            // Fits inside the size without distortion: 600 by 800 into 120 by 120 becomes 90 by
            // 120.
            const QImage fitted = preview.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            {
                const std::lock_guard lock(shared->mutex);
                // The cost is in KiB and at least 1, as an image under 1024 bytes would otherwise
                // divide down to 0 and weigh nothing.
                shared->fitted.insert(key, new QImage(fitted), std::max<qsizetype>(1, fitted.sizeInBytes() / 1024));
            }
            kestora::platform::MainThread::later([target, uid, fitted] {
                if (target)
                    target->setPreview(uid, fitted);
            });
        });
    });
}
