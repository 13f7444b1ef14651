#pragma once

#include <map>
#include <string>
#include <string_view>

/// One named stopwatch.
struct AMBTimerItem {
    std::string name;
    double started = 0; // seconds on the monotonic clock
    double ended = 0;
};

/// Named stopwatches used to time plugin start-up; names are case-insensitive.
/// Used on the main thread; only the shared instance's creation is guarded.
class AMBTimer {
public:
    static AMBTimer& sharedInstance();

    /// Logs "Timer called '...' already exists." and keeps the first start
    /// when the name is running.
    static void start(std::string_view name);
    /// Logs the elapsed milliseconds and removes the timer, or logs that no
    /// such timer exists.
    static void stop(std::string_view name);
    static void clearAll();

    const std::map<std::string, AMBTimerItem>& items() const { return m_items; }

private:
    std::map<std::string, AMBTimerItem> m_items;
};
