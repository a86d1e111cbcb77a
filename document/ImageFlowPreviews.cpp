#include "document/ImageFlowPreviews.h"

#include "model/KSDocFileServices.h"
#include "platform/core/MainThread.h"

#include <QPointer>

ImageFlowPreviews::ImageFlowPreviews(Maker maker, QThreadPool *pool)
    : m_maker(std::move(maker))
    , m_pool(pool)
{
    if (!m_maker) {
        m_maker = [](const QString &path, const QSize &size) {
            KSPreviewRenderer *renderer = KSDocFileServices::previewRenderer();
            return renderer ? renderer->thumbnail(path, size) : QImage();
        };
    }
    if (!m_pool) {
        m_ownPool = std::make_unique<QThreadPool>();
        // Pictures of PDF pages and EPS files are heavy: a few at a time keep the machine usable.
        m_ownPool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
        m_pool = m_ownPool.get();
    }
}

ImageFlowPreviews::~ImageFlowPreviews()
{
    waitForDone();
}

void ImageFlowPreviews::waitForDone()
{
    if (m_ownPool)
        m_ownPool->waitForDone();
}

QString ImageFlowPreviews::keyOf(const QString &path, const QSize &size)
{
    return QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(path);
}

void ImageFlowPreviews::imageFlowWantsPreview(KSImageFlowView &view, const KSImageFlowItem &item, const QSize &size)
{
    const QString path = item.representation.toString();
    if (path.isEmpty()) {
        view.setPreview(item.imageUID, {});
        return;
    }
    const QString key = keyOf(path, size);
    {
        const std::lock_guard lock(m_shared->mutex);
        if (const QImage *made = m_shared->made.object(key)) {
            const QImage image = *made;
            // Answered after the strip's current request round, as a made picture would be.
            QPointer<KSImageFlowView> target(&view);
            kestora::platform::MainThread::later([target, uid = item.imageUID, image] {
                if (target)
                    target->setPreview(uid, image);
            });
            return;
        }
    }
    QPointer<KSImageFlowView> target(&view);
    m_pool->start([shared = m_shared, maker = m_maker, target, uid = item.imageUID, path, size, key]() mutable {
        const QImage image = maker(path, size);
        {
            const std::lock_guard lock(shared->mutex);
            shared->made.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
        kestora::platform::MainThread::later([target = std::move(target), uid, image] {
            if (target)
                target->setPreview(uid, image);
        });
    });
}
