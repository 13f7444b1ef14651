/*
 * Keeps named stopwatches in the shared instance's map, keyed by the lowercased name. start
 * records the monotonic time, and stop logs the elapsed milliseconds and then erases the entry. So
 * a name can be started again only after it has been stopped, and a second start does not reset
 * the clock.
 */
#include "AMBTimer.h"

#include "AMBSettings.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"

AMBTimer& AMBTimer::sharedInstance()
{
    // A function-local static is created exactly once, even under
    // concurrent first calls.
    static AMBTimer instance;
    return instance;
}

void AMBTimer::start(std::string_view name)
{
    auto& items = sharedInstance().m_items;
    std::string key = AMBLowercase(name);
    if (items.count(key)) {
        platform::log("Timer called '" + std::string(name) + "' already exists.");
        return;
    }
    // The name is kept as first given, so the log shows its original letter case.
    items[key] = AMBTimerItem { std::string(name), platform::Clock::nowSeconds(), 0 };
}

void AMBTimer::stop(std::string_view name)
{
    auto& items = sharedInstance().m_items;
    auto it = items.find(AMBLowercase(name));
    if (it == items.end()) {
        platform::log("Timer called '" + std::string(name) + "' does not exist.");
        return;
    }
    it->second.ended = platform::Clock::nowSeconds();
    // Seconds become milliseconds: started 10.0 and ended 10.25 logs 250ms.
    double elapsedMs = (it->second.ended - it->second.started) * 1000.0;
    platform::log(platform::format("[AMBTimer][%s] %fms", it->second.name.c_str(), elapsedMs));
    items.erase(it);
}

void AMBTimer::clearAll()
{
    sharedInstance().m_items.clear();
}
