#pragma once

// Notification centres: named notifications with an object and a user-info map, delivered to
// the observers that asked for that name (or for any) and that object (or any).
//
// NotificationCenter delivers synchronously on the posting thread. DistributedNotificationCenter
// stands in for the system-wide centre: its observers are called on the main thread, so a post
// from another thread is queued to the main thread.
//
// Observers may be added and removed from any thread, also from inside a callback: no lock is
// held while a callback runs. A callback removed while a post is under way on another thread
// may still be running there when removeObserver returns; it is not called again afterwards.

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestora::platform {

struct Notification {
    QString name;
    // Identity only: never dereferenced by the centres. A QObject* converts to it.
    const void *object = nullptr;
    QVariantMap userInfo;
};

// Identifies one registration; 0 is never handed out.
using ObserverToken = std::uint64_t;

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    NotificationCenter();
    virtual ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // Registers callback for notifications called name (an empty name: any) whose object is
    // object (nullptr: any). observer is an identity that removeObserver(observer) removes all
    // registrations of at once (may be nullptr).
    ObserverToken addObserver(const void *observer, const QString &name, const void *object,
                              Callback callback);
    ObserverToken addObserver(const QString &name, const void *object, Callback callback)
    {
        return addObserver(nullptr, name, object, std::move(callback));
    }

    void removeObserver(ObserverToken token);
    // Every registration of observer.
    void removeObserver(const void *observer);
    // The registrations of observer for name (empty: any name) and object (nullptr: any object).
    void removeObserver(const void *observer, const QString &name, const void *object);

    virtual void post(const Notification &notification);
    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {})
    {
        post(Notification{name, object, userInfo});
    }

    std::size_t observerCount() const;

protected:
    // Calls every matching observer on the calling thread.
    void deliver(const Notification &notification);

private:
    struct Registration;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Registration>> m_registrations;
    ObserverToken m_nextToken = 1;
};

class DistributedNotificationCenter : public NotificationCenter {
public:
    static DistributedNotificationCenter &defaultCenter();

    DistributedNotificationCenter();
    ~DistributedNotificationCenter() override;

    using NotificationCenter::post;
    // Delivered at once when posted on the main thread; queued to the main thread otherwise
    // (dropped if this centre is gone by the time the main thread gets to it).
    void post(const Notification &notification) override;

private:
    std::shared_ptr<int> m_alive;
};

// Removes its registration when it goes away; for observers whose lifetime is a C++ scope.
class ScopedObservation {
public:
    ScopedObservation() = default;
    ScopedObservation(NotificationCenter &center, ObserverToken token) : m_center(&center), m_token(token) {}
    ~ScopedObservation() { reset(); }
    ScopedObservation(ScopedObservation &&other) noexcept;
    ScopedObservation &operator=(ScopedObservation &&other) noexcept;
    ScopedObservation(const ScopedObservation &) = delete;
    ScopedObservation &operator=(const ScopedObservation &) = delete;

    void reset();
    ObserverToken token() const { return m_token; }

private:
    NotificationCenter *m_center = nullptr;
    ObserverToken m_token = 0;
};

} // namespace kestora::platform
