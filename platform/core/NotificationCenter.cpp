/*
 * Keeps a list of observer registrations behind one mutex and hands each posted notification to
 * those whose name and object filters fit. Posting copies the fitting entries under the lock and
 * calls them after letting go, so a callback may itself add, remove or post. The distributed
 * variant shares that delivery but moves it to the main thread through MainThread::later. A scoped
 * handle ties one token to a C++ lifetime and gives it back through removeObserver.
 */
#include "platform/core/NotificationCenter.h"

#include "platform/core/MainThread.h"

#include <algorithm>
#include <atomic>

namespace kestora::platform {

struct NotificationCenter::Registration {
    ObserverToken token = 0;
    const void *observer = nullptr;
    QString name;
    const void *object = nullptr;
    Callback callback;
    // Cleared on removal, so a post that took its snapshot before the removal skips it.
    std::atomic<bool> active{true};

    // An empty name or null object in the registration is a wildcard, but not in the notification:
    // a registration for object X misses a post whose object is null, while one for "A" and no
    // object gets "A" from every sender.
    bool matches(const Notification &n) const
    {
        return (name.isEmpty() || name == n.name) && (object == nullptr || object == n.object);
    }
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(const void *observer, const QString &name, const void *object,
                                              Callback callback)
{
    if (!callback)
        return 0;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = name;
    registration->object = object;
    registration->callback = std::move(callback);
    std::lock_guard lock(m_mutex);
    // Drawn under the lock, so two threads can't get the same token. Counting starts at 1, which
    // leaves 0 to mean that nothing was registered.
    registration->token = m_nextToken++;
    m_registrations.push_back(registration);
    return registration->token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    if (token == 0)
        return;
    std::shared_ptr<Registration> removed;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                               [token](const auto &r) { return r->token == token; });
        if (it == m_registrations.end())
            return;
        removed = *it;
        removed->active = false;
        m_registrations.erase(it);
    }
    // removed (and the callback's captures) is released here, outside the lock: a capture's
    // destructor may itself talk to the centre.
}

void NotificationCenter::removeObserver(const void *observer)
{
    removeObserver(observer, QString(), nullptr);
}

// The filters are compared with what was registered, not with what it would receive. If an
// observer registered once for "A" and once for any name, removing it for "A" leaves the second,
// which still gets "A".
void NotificationCenter::removeObserver(const void *observer, const QString &name, const void *object)
{
    std::vector<std::shared_ptr<Registration>> removed;
    {
        std::lock_guard lock(m_mutex);
        // Stable, because delivery follows the list's order and the survivors must keep theirs.
        auto keep = std::stable_partition(m_registrations.begin(), m_registrations.end(), [&](const auto &r) {
            const bool hit = r->observer == observer && (name.isEmpty() || r->name == name)
                             && (object == nullptr || r->object == object);
            return !hit;
        });
        for (auto it = keep; it != m_registrations.end(); ++it) {
            (*it)->active = false;
            removed.push_back(std::move(*it));
        }
        m_registrations.erase(keep, m_registrations.end());
    }
}

std::size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_registrations.size();
}

void NotificationCenter::post(const Notification &notification)
{
    deliver(notification);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Shared references keep a callback alive while it runs, even if it removes itself. An
    // observer added by a callback isn't in this snapshot and first hears the next post.
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &r : m_registrations) {
            if (r->matches(notification))
                matching.push_back(r);
        }
    }
    // Called without the lock, in the order of registration; one removed by an earlier
    // callback of this same post is skipped.
    for (const auto &r : matching) {
        if (r->active.load())
            r->callback(notification);
    }
}

DistributedNotificationCenter &DistributedNotificationCenter::defaultCenter()
{
    static DistributedNotificationCenter center;
    return center;
}

DistributedNotificationCenter::DistributedNotificationCenter() : m_alive(std::make_shared<int>(0)) {}
DistributedNotificationCenter::~DistributedNotificationCenter() = default;

void DistributedNotificationCenter::post(const Notification &notification)
{
    if (MainThread::isMainThread()) {
        deliver(notification);
        return;
    }
    // Weak, so a queued post doesn't keep the marker alive: once the centre's member is destroyed,
    // lock() fails and the task does nothing.
    std::weak_ptr<int> alive = m_alive;
    MainThread::later([this, alive, notification] {
        if (alive.lock())
            deliver(notification);
    });
}

ScopedObservation::ScopedObservation(ScopedObservation &&other) noexcept
    : m_center(other.m_center), m_token(other.m_token)
{
    // Emptied so that the source's destructor doesn't remove the registration that now belongs
    // here.
    other.m_center = nullptr;
    other.m_token = 0;
}

ScopedObservation &ScopedObservation::operator=(ScopedObservation &&other) noexcept
{
    if (this != &other) {
        // Ends the registration held so far, whose token would otherwise be lost. On
        // self-assignment this would drop the very one to keep, hence the check above.
        reset();
        m_center = other.m_center;
        m_token = other.m_token;
        other.m_center = nullptr;
        other.m_token = 0;
    }
    return *this;
}

// Can be called repeatedly, since the cleared fields make later calls do nothing. The centre is
// held by plain pointer and must outlive a handle that still has a token.
void ScopedObservation::reset()
{
    if (m_center && m_token)
        m_center->removeObserver(m_token);
    m_center = nullptr;
    m_token = 0;
}

} // namespace kestora::platform
