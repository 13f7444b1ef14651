#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

/// What a poster hands to observers. `sender` identifies the posting object
/// (compared by address only); `object` is the payload the notification's
/// name documents.
struct Notification {
    std::string name;
    const void* sender = nullptr;
    std::any object;
};

/// Named notifications delivered synchronously to observers on the posting
/// thread, in the order the observers were added.
class NotificationCenter {
public:
    using ObserverId = std::uint64_t;
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    /// Observes `name`; with a non-null `sender` only notifications posted by
    /// that sender are delivered.
    ObserverId addObserver(std::string name, const void* sender, Callback callback);
    /// After this returns the callback is never called again, even by a post
    /// that is being delivered right now.
    void removeObserver(ObserverId id);

    void post(const std::string& name, const void* sender = nullptr, std::any object = {});

private:
    struct Entry {
        ObserverId id;
        std::string name;
        const void* sender;
        Callback callback;
        bool active = true;
    };

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
    ObserverId m_nextId = 1;
};

/// Observer ids that are removed together when the holder goes away.
class NotificationSubscriptions {
public:
    NotificationSubscriptions() = default;
    ~NotificationSubscriptions() { removeAll(); }
    NotificationSubscriptions(const NotificationSubscriptions&) = delete;
    NotificationSubscriptions& operator=(const NotificationSubscriptions&) = delete;

    void add(std::string name, const void* sender, NotificationCenter::Callback callback,
        NotificationCenter& center = NotificationCenter::defaultCenter());
    void removeAll();

private:
    struct Subscription {
        NotificationCenter* center;
        NotificationCenter::ObserverId id;
    };
    std::vector<Subscription> m_subscriptions;
};

} // namespace platform
