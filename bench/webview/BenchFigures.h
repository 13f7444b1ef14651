#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <sys/resource.h>
#include <vector>

#include "Platform/Value.h"

namespace webviewbench {

/// What one measurement brings back from either side: the page's report,
/// when each call reached the native side, and the process's memory.
struct RunReport {
    platform::Value page;
    std::vector<std::int64_t> arrivalsUs;
    /// Processor time of the native side's whole process during the run.
    double cpuMs = 0;
    /// Processor time of its child processes (the web process above all).
    double childCpuMs = 0;
    long rssBeforeKiB = -1;
    long rssPeakKiB = -1;

    bool failed() const { return !page.is_object() || page.contains("error"); }
    double pageNumber(const char* key) const
    {
        auto it = page.find(key);
        return it != page.end() && it->is_number() ? it->get<double>() : 0;
    }
    /// The last `count` gaps between arrivals: in a run of sequential calls
    /// each is one whole round trip, page to native and back.
    std::vector<double> roundTripsUs(size_t count) const
    {
        std::vector<double> gaps;
        for (size_t i = arrivalsUs.size() > count ? arrivalsUs.size() - count : 1; i < arrivalsUs.size(); ++i)
            gaps.push_back(double(arrivalsUs[i] - arrivalsUs[i - 1]));
        return gaps;
    }
    double rssGrowthMB() const { return rssBeforeKiB < 0 || rssPeakKiB < 0 ? -1 : (rssPeakKiB - rssBeforeKiB) / 1024.0; }
};

inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t index = size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

inline double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

/// User and system time of the whole process so far.
inline double processCpuMs()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/// User and system time so far of every process descending from `root`
/// (WebKit's web and network processes and their sandbox helpers).
inline double descendantsCpuMs(pid_t root)
{
    struct Entry {
        pid_t parent;
        double cpuMs;
    };
    std::map<pid_t, Entry> processes;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
        pid_t pid = pid_t(std::atoi(item.path().filename().c_str()));
        if (pid <= 0)
            continue;
        std::ifstream file(item.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The fields after the command name, which may hold spaces.
        auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        long parent = 0;
        unsigned long long skip = 0;
        unsigned long long user = 0;
        unsigned long long system = 0;
        fields >> state >> parent;
        for (int i = 0; i < 9; ++i)
            fields >> skip;
        fields >> user >> system;
        processes[pid] = { pid_t(parent), double(user + system) * 1e3 / double(::sysconf(_SC_CLK_TCK)) };
    }
    double total = 0;
    for (const auto& [pid, entry] : processes) {
        for (pid_t ancestor = entry.parent; ancestor > 1;) {
            if (ancestor == root) {
                total += entry.cpuMs;
                break;
            }
            auto found = processes.find(ancestor);
            ancestor = found == processes.end() ? 0 : found->second.parent;
        }
    }
    return total;
}

/// A field of /proc/self/status in KiB, or -1.
inline long processStatusKiB(const char* field)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

/// Starts a new peak (VmHWM drops to the current RSS) and answers the RSS.
inline long resetPeakMemoryKiB()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
    return processStatusKiB("VmRSS");
}

} // namespace webviewbench
