#pragma once

// The records of entry information and previews: one per entry kind, subkind, path and name,
// shared by every window that shows the entry. Asking for an entry's record makes it (and starts
// its two loads) when none matches, or when the file changed since the cached one was made
// (size, modification time or inode); a load still running for the old record then finishes
// unseen by anyone who compares the notification's object with the record they hold.
//
// The cache is bounded: beyond the preview-pixel limit (256 MB of width x height x 4) the least
// recently asked records are dropped, except the one asked last and any record held outside the
// cache (a running load, or the record of the entry a window shows).
//
// The loads run on the manager's own pool of worker threads, sized to the processor count.
// Every method runs on the main thread; sharedManager() makes the shared manager there on first
// use (it reads the application font then).

#include "inspection/KSDocFileInfo.h"

#include <QThreadPool>

#include <memory>
#include <vector>

class KSDocFile;

class KSDocFileInfoManager {
public:
    static constexpr qint64 kDefaultPreviewByteLimit = qint64{256} * 1024 * 1024;

    struct Options {
        // Empty functions are filled with the application's loaders (image and font info, the
        // file preview chain, the font sample).
        KSDocFileInfoSources sources;
        // Empty: the manager's own pool.
        std::function<void(std::function<void()>)> execute;
        // Empty: queued to the main thread's event loop.
        std::function<void(std::function<void()>)> toMainThread;
        // Null: the default centre.
        kestora::platform::NotificationCenter *center = nullptr;
        qint64 previewByteLimit = kDefaultPreviewByteLimit;
        // 0: the processor count.
        int maxThreads = 0;
    };

    static KSDocFileInfoManager &sharedManager();

    KSDocFileInfoManager();
    explicit KSDocFileInfoManager(Options options);
    // Waits for the loads still running on its pool (their announcements go nowhere).
    ~KSDocFileInfoManager();
    KSDocFileInfoManager(const KSDocFileInfoManager &) = delete;
    KSDocFileInfoManager &operator=(const KSDocFileInfoManager &) = delete;

    // The record of entry: the cached one that matches and whose file is unchanged, else a new
    // one with both loads started. As the design has it, one is made whenever none matches,
    // whatever createIfNotFound says.
    KSDocFileInfoRef docFileInfoForDocFile(const KSDocFile &entry, bool createIfNotFound = true);
    // Drops every cached record that matches entry; true when there was one. Their running loads
    // still finish and announce.
    bool invalidateInfoForDocFile(const KSDocFile &entry);

    // Whether a notification's object is the record this manager now holds for entry (neither
    // makes nor checks one). Use it to ignore announcements of records that were replaced.
    bool isCurrentRecord(const void *notificationObject, const KSDocFile &entry) const;

    // Registers callback on the centre for the four notifications, in the order data available,
    // data failed, preview available, preview failed, from any object; removed again with
    // unregisterForNotifications(observer) or the centre's removeObserver(observer).
    void registerForNotifications(const void *observer, const kestora::platform::NotificationCenter::Callback &callback);
    void unregisterForNotifications(const void *observer);

    // The cached records, most recently asked first.
    std::vector<KSDocFileInfoRef> fileInfos() const;
    // The preview pixels the cache holds (width x height x 4 of each preview).
    qint64 cachedPreviewBytes() const;
    kestora::platform::NotificationCenter &center() const { return *m_center; }
    QThreadPool &threadPool() { return m_pool; }

private:
    struct Cache;

    QThreadPool m_pool;
    kestora::platform::NotificationCenter *m_center;
    std::shared_ptr<Cache> m_cache;
    std::shared_ptr<const KSDocFileInfoContext> m_context;
};
