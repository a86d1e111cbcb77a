#pragma once

// The pictures of the cover flow: the previews of the entries' records (made on the record
// manager's pool), fitted to the strip's item size on that pool too, kept by identifier and
// size so that an item that comes back into sight shows at once, and handed to the strip on the
// main thread. A strip that went away meanwhile gets nothing.

#include "document/EntryPreviewRequests.h"
#include "model/KSDocFile.h"
#include "widgets/KSImageFlowView.h"

#include <QCache>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class KSDocFileInfoManager;

class ImageFlowPreviews : public KSImageFlowPreviewSource {
public:
    // The entry a strip item stands for (null when it is gone).
    using EntryOf = std::function<KSDocFileRef(const KSImageFlowItem &item)>;

    // Null manager: the shared one.
    explicit ImageFlowPreviews(EntryOf entryOf, KSDocFileInfoManager *manager = nullptr);
    ~ImageFlowPreviews() override;

    void imageFlowWantsPreview(KSImageFlowView &view, const KSImageFlowItem &item, const QSize &size) override;

private:
    struct Shared {
        std::mutex mutex;
        QCache<QString, QImage> fitted{64 * 1024}; // cost in kilobytes
    };
    static QString keyOf(const QString &imageUID, const QSize &size);
    static void deliver(KSImageFlowView &view, const QString &imageUID, const QImage &image);

    EntryOf m_entryOf;
    EntryPreviewRequests m_requests;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
