/*
 * Keeps a registry of observers behind one mutex and delivers each post synchronously on the
 * posting thread. Entries are held by shared_ptr so that post can copy the matching ones out under
 * the lock and call them with the lock released; callbacks may therefore add or remove observers,
 * or post again, without deadlocking. Removal clears an entry's active flag, and post rechecks
 * that flag under the lock just before each call. NotificationSubscriptions records center and id
 * pairs and removes them together.
 */
#include "Platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Allocated and never deleted, so the center stays usable while other static objects are being
    // destroyed.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name, const void* sender, Callback callback)
{
    std::lock_guard lock(m_mutex);
    auto entry = std::make_shared<Entry>(Entry { m_nextId++, std::move(name), sender, std::move(callback) });
    m_entries.push_back(entry);
    return entry->id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& entry) { return entry->id == id; });
    if (it == m_entries.end())
        return;
    (*it)->active = false;
    m_entries.erase(it);
}

void NotificationCenter::post(const std::string& name, const void* sender, std::any object)
{
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_entries)
            if (entry->name == name && (!entry->sender || entry->sender == sender))
                matching.push_back(entry);
    }
    Notification notification { name, sender, std::move(object) };
    // Matching entries stay in the order they were added, and the lock is released around each
    // callback.
    for (const auto& entry : matching) {
        bool active;
        {
            std::lock_guard lock(m_mutex);
            active = entry->active;
        }
        if (active)
            entry->callback(notification);
    }
}

void NotificationSubscriptions::add(std::string name, const void* sender, NotificationCenter::Callback callback,
    NotificationCenter& center)
{
    m_subscriptions.push_back({ &center, center.addObserver(std::move(name), sender, std::move(callback)) });
}

void NotificationSubscriptions::removeAll()
{
    for (const auto& subscription : m_subscriptions)
        subscription.center->removeObserver(subscription.id);
    m_subscriptions.clear();
}

} // namespace platform
