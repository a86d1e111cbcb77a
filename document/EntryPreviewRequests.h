#pragma once

// Waiting for entries' previews from the shared record manager: a request is answered on the
// main thread with the record's preview as soon as its load has ended (at once, queued, when it
// has already), with a null image when the entry has none. The record is held while it is
// waited for, so the manager's cache keeps it. Main thread only.

#include "inspection/KSDocFileInfo.h"
#include "platform/core/NotificationCenter.h"

#include <QImage>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class KSDocFile;
class KSDocFileInfoManager;

class EntryPreviewRequests {
public:
    using Delivery = std::function<void(const QImage &preview)>;

    // Null: the shared manager, taken at the first request.
    explicit EntryPreviewRequests(KSDocFileInfoManager *manager = nullptr);
    ~EntryPreviewRequests();
    EntryPreviewRequests(const EntryPreviewRequests &) = delete;
    EntryPreviewRequests &operator=(const EntryPreviewRequests &) = delete;

    void request(const KSDocFile &entry, Delivery delivery);
    KSDocFileInfoManager &manager();

private:
    void announced(const kestora::platform::Notification &notification);

    KSDocFileInfoManager *m_manager;
    bool m_registered = false;
    struct Waiting {
        KSDocFileInfoRef record;
        std::vector<Delivery> deliveries;
    };
    std::unordered_map<const void *, Waiting> m_waiting;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
