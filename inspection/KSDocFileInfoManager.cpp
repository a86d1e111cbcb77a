#include "inspection/KSDocFileInfoManager.h"

#include "inspection/EntryInfoSources.h"
#include "model/KSDocFile.h"
#include "platform/core/MainThread.h"
#include "platform/core/PoolJobs.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <atomic>
#include <list>

using kestora::platform::NotificationCenter;

namespace {

// Equal for exactly the entries a record matches: a null and an empty name or path are both
// "none".
QString cacheKey(int64_t docType, int64_t docSubType, const QString &path, const QString &name)
{
    const QChar separator(u'\0');
    return QString::number(docType) + separator + QString::number(docSubType) + separator + path + separator + name;
}

QString cacheKey(const KSDocFile &entry)
{
    return cacheKey(entry.docType(), entry.docSubType(), entry.path(), entry.name());
}

QString cacheKey(const KSDocFileInfo &record)
{
    return cacheKey(record.docType(), record.docSubType(), record.path(), record.name());
}

const QString *const kNotificationNames[] = {&KSDocFileInfoDataIsAvailable, &KSDocFileInfoDataFailed,
                                             &KSDocFileInfoPreviewIsAvailable, &KSDocFileInfoPreviewFailed};

} // namespace

// Main thread only. Records in the order they were last asked for, most recent first.
struct KSDocFileInfoManager::Cache {
    std::list<KSDocFileInfoRef> records;
    QHash<QString, std::list<KSDocFileInfoRef>::iterator> byKey;
    qint64 previewByteLimit = kDefaultPreviewByteLimit;

    KSDocFileInfoRef find(const QString &key) const
    {
        const auto found = byKey.constFind(key);
        return found == byKey.constEnd() ? nullptr : **found;
    }

    void touch(const QString &key)
    {
        const auto found = byKey.find(key);
        if (found != byKey.end())
            records.splice(records.begin(), records, *found);
    }

    void remove(const QString &key)
    {
        const auto found = byKey.find(key);
        if (found == byKey.end())
            return;
        records.erase(*found);
        byKey.erase(found);
    }

    void add(const QString &key, KSDocFileInfoRef record)
    {
        remove(key);
        records.push_front(std::move(record));
        byKey.insert(key, records.begin());
    }

    qint64 previewBytes() const
    {
        qint64 total = 0;
        for (const KSDocFileInfoRef &record : records)
            total += record->previewPixelBytes();
        return total;
    }

    // Oldest first, past the limit. The record asked last is the one on screen; a record held
    // elsewhere would only be made again (and loaded twice) if the cache forgot it.
    void trim()
    {
        qint64 total = previewBytes();
        if (total <= previewByteLimit || records.size() < 2)
            return;
        for (auto it = std::prev(records.end()); total > previewByteLimit && it != records.begin();) {
            const auto current = it--;
            const KSDocFileInfoRef &record = *current;
            if (record.use_count() > 1)
                continue;
            total -= record->previewPixelBytes();
            byKey.remove(cacheKey(*record));
            records.erase(current);
        }
    }
};

KSDocFileInfoManager &KSDocFileInfoManager::sharedManager()
{
    // Never destroyed: loads may still be announcing while the application shuts down.
    static KSDocFileInfoManager *const manager = [] {
        auto *made = new KSDocFileInfoManager();
        // Loads still running when the application goes end while it is there: their
        // announcements are queued to it (and dropped with it), never posted at once to a
        // notification centre, or decoded by image readers, that static destruction has taken down.
        qAddPostRoutine([] { kestora::platform::waitForPool(sharedManager().threadPool()); });
        return made;
    }();
    return *manager;
}

KSDocFileInfoManager::KSDocFileInfoManager() : KSDocFileInfoManager(Options{}) {}

KSDocFileInfoManager::KSDocFileInfoManager(Options options)
    : m_center(options.center ? options.center : &NotificationCenter::defaultCenter()),
      m_cache(std::make_shared<Cache>())
{
    m_cache->previewByteLimit = options.previewByteLimit;
    m_pool.setMaxThreadCount(options.maxThreads > 0 ? options.maxThreads : std::max(1, QThread::idealThreadCount()));

    auto context = std::make_shared<KSDocFileInfoContext>();
    context->sources = withDefaultInfoSources(std::move(options.sources));
    if (options.execute) {
        context->execute = std::move(options.execute);
    } else {
        QThreadPool *pool = &m_pool;
        context->execute = [pool](std::function<void()> task) { kestora::platform::startOnPool(*pool, std::move(task)); };
    }
    if (options.toMainThread)
        context->toMainThread = std::move(options.toMainThread);
    else
        context->toMainThread = [](std::function<void()> task) { kestora::platform::MainThread::later(std::move(task)); };
    context->announce = [weakCache = std::weak_ptr<Cache>(m_cache), center = m_center](const KSDocFileInfo &record,
                                                                                        const QString &name) {
        const std::shared_ptr<Cache> cache = weakCache.lock();
        if (!cache)
            return; // the manager is gone: nobody asked it for this record any more
        if (name == KSDocFileInfoPreviewIsAvailable)
            cache->trim();
        center->post(name, &record);
    };
    m_context = std::move(context);
}

KSDocFileInfoManager::~KSDocFileInfoManager()
{
    m_cache.reset();
    kestora::platform::waitForPool(m_pool);
}

KSDocFileInfoRef KSDocFileInfoManager::docFileInfoForDocFile(const KSDocFile &entry, bool createIfNotFound)
{
    Q_UNUSED(createIfNotFound)
    const QString key = cacheKey(entry);
    if (const KSDocFileInfoRef cached = m_cache->find(key)) {
        if (cached->fileStamp() == KSFileStamp::ofFile(entry.path())) {
            m_cache->touch(key);
            return cached;
        }
    }
    KSDocFileInfoRef record = KSDocFileInfo::create(entry, m_context);
    m_cache->add(key, record);
    m_cache->trim();
    return record;
}

bool KSDocFileInfoManager::invalidateInfoForDocFile(const KSDocFile &entry)
{
    const QString key = cacheKey(entry);
    if (!m_cache->find(key))
        return false;
    m_cache->remove(key);
    return true;
}

bool KSDocFileInfoManager::isCurrentRecord(const void *notificationObject, const KSDocFile &entry) const
{
    const KSDocFileInfoRef cached = m_cache->find(cacheKey(entry));
    return cached && cached.get() == notificationObject;
}

void KSDocFileInfoManager::registerForNotifications(const void *observer, const NotificationCenter::Callback &callback)
{
    for (const QString *name : kNotificationNames)
        m_center->addObserver(observer, *name, nullptr, callback);
}

void KSDocFileInfoManager::unregisterForNotifications(const void *observer)
{
    for (const QString *name : kNotificationNames)
        m_center->removeObserver(observer, *name, nullptr);
}

std::vector<KSDocFileInfoRef> KSDocFileInfoManager::fileInfos() const
{
    return {m_cache->records.begin(), m_cache->records.end()};
}

qint64 KSDocFileInfoManager::cachedPreviewBytes() const
{
    return m_cache->previewBytes();
}
