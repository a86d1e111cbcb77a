/*
 * Collects callers waiting for a preview under the record that will supply it, and answers them
 * together when the manager announces the end of the load. A request takes one of three paths: no
 * record gives a queued null image, a finished record a queued preview, and an unfinished one is
 * stored in m_waiting until announced picks it up.
 */
#include "document/EntryPreviewRequests.h"

#include "inspection/KSDocFileInfoManager.h"
#include "model/KSDocFile.h"
#include "platform/core/MainThread.h"

namespace {

// Failure counts as an end too; otherwise callers of a failed load would wait for an announcement
// that has already been made.
bool loadEnded(const KSDocFileInfo &record)
{
    const int32_t status = record.previewStatus();
    return status == KSDocFileInfoStatusAvailable || status == KSDocFileInfoStatusFailed;
}

} // namespace

EntryPreviewRequests::EntryPreviewRequests(KSDocFileInfoManager *manager)
    : m_manager(manager)
{
}

EntryPreviewRequests::~EntryPreviewRequests()
{
    *m_alive = false;
    if (m_registered)
        m_manager->unregisterForNotifications(this);
}

// The registration happens once, with this object as its key, and the destructor undoes it under
// the same key.
KSDocFileInfoManager &EntryPreviewRequests::manager()
{
    // Windows that never show a preview never start the manager (and its font look-ups).
    if (!m_manager)
        m_manager = &KSDocFileInfoManager::sharedManager();
    if (!m_registered) {
        m_registered = true;
        m_manager->registerForNotifications(this, [this](const kestora::platform::Notification &n) { announced(n); });
    }
    return *m_manager;
}

void EntryPreviewRequests::request(const KSDocFile &entry, Delivery delivery)
{
    KSDocFileInfoRef record = manager().docFileInfoForDocFile(entry);
    if (!record) {
        kestora::platform::MainThread::later([delivery = std::move(delivery)] { delivery({}); });
        return;
    }
    if (loadEnded(*record)) {
        // Answered after the caller's own round of requests, as an announced one would be.
        std::weak_ptr<bool> alive = m_alive;
        kestora::platform::MainThread::later([alive, record, delivery = std::move(delivery)] {
            if (!alive.expired())
                delivery(record->preview());
        });
        return;
    }
    // Keyed by the record's address, which is also what a notification carries. Three requests for
    // one record make one entry with three deliveries, and holding the record keeps its address
    // from being reused meanwhile.
    Waiting &waiting = m_waiting[record.get()];
    waiting.record = record;
    waiting.deliveries.push_back(std::move(delivery));
}

void EntryPreviewRequests::announced(const kestora::platform::Notification &notification)
{
    if (notification.name != KSDocFileInfoPreviewIsAvailable && notification.name != KSDocFileInfoPreviewFailed)
        return;
    const auto found = m_waiting.find(notification.object);
    if (found == m_waiting.end())
        return;
    // Taken out of the map before any delivery runs: a delivery may call request again, and that
    // could change m_waiting during the loop.
    const Waiting waiting = std::move(found->second);
    m_waiting.erase(found);
    const QImage preview = waiting.record->preview();
    for (const Delivery &delivery : waiting.deliveries)
        delivery(preview);
}
