/*
 * Answers the preview panel's requests for pictures. Each request finds or makes an entry, asks
 * for its preview, and sends back either the fitted preview or the file's icon under the same
 * request number. Fitting runs on the record manager's pool, and its result returns to the main
 * thread before the panel is touched.
 */
#include "document/QuickLookPictures.h"

#include "inspection/KSDocFileInfoManager.h"
#include "model/KSDocFileServices.h"
#include "platform/core/MainThread.h"
#include "platform/core/PoolJobs.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>

QuickLookPictures::QuickLookPictures(EntryOf entryOf, KSDocFileInfoManager *manager)
    : m_entryOf(std::move(entryOf))
    , m_requests(manager)
{
}

QImage QuickLookPictures::fitted(const QImage &preview, const QSize &size)
{
    if (preview.isNull() || size.isEmpty())
        return preview;
    // Scaled only if a side is too long: 1000 x 500 into 200 x 200 gives 200 x 100, while 50 x 50
    // stays.
    const QImage scaled = preview.width() > size.width() || preview.height() > size.height()
                              ? preview.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : preview;
    if (!scaled.hasAlphaChannel())
        return scaled;
    QImage card(scaled.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill must come before the drawing.
    card.fill(Qt::white);
    QPainter p(&card);
    p.drawImage(0, 0, scaled);
    return card;
}

void QuickLookPictures::previewPanelWantsPicture(KSPreviewPanel &panel, quint64 request, const QUrl &item,
                                                 const QSize &size)
{
    const QString path = item.toLocalFile();
    KSDocFileRef entry = m_entryOf ? m_entryOf(item) : nullptr;
    if (!entry)
        entry = KSDocFile::docFileWithPath(path, KSDocTypeImage);
    // The panel may be closed before an answer arrives; the guarded pointer then reads as null.
    QPointer<KSPreviewPanel> target(&panel);
    QThreadPool *pool = &m_requests.manager().threadPool();
    const QString caption = QFileInfo(path).fileName();
    m_requests.request(*entry, [target, pool, request, path, caption, size](const QImage &preview) {
        if (!target)
            return;
        if (preview.isNull()) {
            // Nothing to show of the file itself: its icon, as the desktop draws it.
            KSImageProvider *icons = KSDocFileServices::imageProvider();
            target->setPicture(request, {icons ? icons->iconForFile(path) : QImage(), caption});
            return;
        }
        kestora::platform::startOnPool(*pool, [target, request, caption, size, preview] {
            const KSPreviewPicture picture{fitted(preview, size), caption};
            // The panel is tested again here because it can go away while the pool is scaling.
            kestora::platform::MainThread::later([target, request, picture] {
                if (target)
                    target->setPicture(request, picture);
            });
        });
    });
}
