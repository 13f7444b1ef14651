// The host in a real web view against the same page on a program written
// straight on WebKitGTK (raw_webkit_baseline.c), in one run with the rounds
// alternated: bridge round trips one at a time and in a burst, a 100 MB
// fetch through the app scheme with the peak memory it costs, and the
// start-up of the real program. Needs a display (run-benchmarks.sh brings
// Xvfb when there is none).
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "AMBPluginRegistry.h"
#include "Platform/AllocatorTuning.h"
#include "Platform/MainLoop.h"
#include "Platform/gtk/GtkBackend.h"
#include "webview/BenchBundle.h"
#include "webview/BenchEchoPlugin.h"
#include "webview/BenchFigures.h"
#include "webview/InProcessHost.h"
#include "webview/RawBaseline.h"

using namespace std::chrono_literals;
using namespace webviewbench;

namespace {

/// Rounds of each measure: 3, or BENCH_WEBVIEW_ROUNDS (more for a profiler).
int rounds()
{
    // atoi gives 0 for text that is not a number, and anything not above zero falls back to 3. For
    // example, "abc" and "-2" both give 3, and "7" gives 7. The environment is read again on every
    // call, once per pass of main's round loop.
    const char* text = g_getenv("BENCH_WEBVIEW_ROUNDS");
    int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : 3;
}
// The number of timed pairs after the untimed warm-up pair. With 5 runs, ours goes first in runs
// 0, 2 and 4, and raw goes first in runs 1 and 3.
constexpr int kStartupRuns = 5;
// The limit given to each side's run() for a single measure.
constexpr auto kRunTimeout = 180s;
// The order the modes run in within each round. Each name is also the argument to run() and the
// key Side::forMode files the report under.
const char* const kModes[] = { "latency", "burst", "fetch" };

// One side's accepted reports for each measure. record fills it and the print functions read it.
// main keeps three of them: ours, raw, and raw answering the bridge.
struct Side {
    std::vector<RunReport> latency;
    std::vector<RunReport> burst;
    std::vector<RunReport> fetch;

    std::vector<RunReport>& forMode(const std::string& mode)
    {
        // Any name other than "latency" or "burst" is filed under fetch.
        return mode == "latency" ? latency : mode == "burst" ? burst : fetch;
    }
};

// Set by any failed start-up or measured run. It stops further rounds and makes main return 1, but
// the figures gathered so far are still printed.
bool failed = false;

// met only chooses between "ok" and "MISSED". A missed target does not set failed, so it never
// changes the exit status.
void row(const char* what, const std::string& ours, const std::string& raw, double ratio, const char* target, bool met)
{
    std::printf("  %-44s %16s %16s %7.2f   %-22s %s\n", what, ours.c_str(), raw.c_str(), ratio, target, met ? "ok" : "MISSED");
}

/// A figure shown for understanding, with no target.
void info(const char* what, const std::string& ours, const std::string& raw, std::optional<double> ratio = std::nullopt)
{
    // Without a ratio, the ratio and target columns stay blank.
    if (ratio)
        std::printf("  %-44s %16s %16s %7.2f\n", what, ours.c_str(), raw.c_str(), *ratio);
    else
        std::printf("  %-44s %16s %16s\n", what, ours.c_str(), raw.c_str());
}

std::string figure(const char* format, double value)
{
    // Results longer than 63 characters are cut off by snprintf.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Applies take to each run in order. No runs gives an empty vector, and median turns an empty
// vector into 0.
std::vector<double> collect(const std::vector<RunReport>& runs, const std::function<double(const RunReport&)>& take)
{
    std::vector<double> values;
    for (const auto& run : runs)
        values.push_back(take(run));
    return values;
}

/// Seconds from spawning the program to its exit, or nothing when it failed.
std::optional<double> timedRun(const std::vector<std::string>& arguments)
{
    // The pointers borrow from arguments, which outlives the spawn. The list ends in the null
    // entry that g_spawn_sync requires. Without G_SPAWN_SEARCH_PATH, arguments[0] must be a path.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char* errors = nullptr;
    int status = 0;
    GError* error = nullptr;
    // The clock starts before the spawn, so the time includes process creation. g_spawn_sync
    // blocks until the child exits, throws its stdout away and captures its stderr for the failure
    // message.
    auto start = std::chrono::steady_clock::now();
    bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &errors,
        &status, &error);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Success needs both a spawn and a clean exit. A nonzero exit code or death by a signal counts
    // as failure.
    bool succeeded = spawned && g_spawn_check_wait_status(status, nullptr);
    if (!succeeded)
        std::fprintf(stderr, "%s failed: %s\n%s\n", arguments[0].c_str(), error ? error->message : "exit status",
            errors ? errors : "");
    g_clear_error(&error);
    g_free(errors);
    return succeeded ? std::optional<double>(seconds) : std::nullopt;
}

void compareStartup(const BenchBundle& bundle)
{
    std::printf("start-up, process start to first page load and exit, %d alternated runs, median:\n", kStartupRuns);
    // A missing program skips the comparison without setting failed.
    if (!g_file_test(AMBREL_APP_PROGRAM, G_FILE_TEST_IS_EXECUTABLE)) {
        std::printf("  skipped: %s is not built\n", AMBREL_APP_PROGRAM);
        return;
    }
    // ours is told to quit once its page has loaded, and raw's --startup does the same.
    const std::vector<std::string> ours = { AMBREL_APP_PROGRAM, "run", bundle.path(), "--container", bundle.containerPath(),
        "--quit-after", "0" };
    const std::vector<std::string> raw = { RAW_WEBKIT_BASELINE, "--root", bundle.wwwPath(), "--startup" };
    // Untimed first runs bring both programs and the page into the file cache.
    if (!timedRun(ours) || !timedRun(raw)) {
        // A failed warm-up run ends the comparison before any timing.
        failed = true;
        return;
    }
    std::vector<double> oursTimes;
    std::vector<double> rawTimes;
    for (int i = 0; i < kStartupRuns; ++i) {
        // Even runs put ours first and odd runs put raw first. The two lines that push the times
        // map first and second back to their sides.
        bool oursFirst = i % 2 == 0;
        auto first = timedRun(oursFirst ? ours : raw);
        auto second = timedRun(oursFirst ? raw : ours);
        if (!first || !second) {
            failed = true;
            return;
        }
        oursTimes.push_back(oursFirst ? *first : *second);
        rawTimes.push_back(oursFirst ? *second : *first);
    }
    // This is a ratio of medians. For example, 330 ms against 300 ms gives 1.10, which meets the
    // 1.20 target.
    double ratio = median(oursTimes) / median(rawTimes);
    row("`ambrel run --quit-after 0` vs raw --startup", figure("%.0f ms", median(oursTimes) * 1e3),
        figure("%.0f ms", median(rawTimes) * 1e3), ratio, "<= 1.20", ratio <= 1.2);
}

// For fetch, the page must also report status 200 and exactly kBigFileSize bytes. pageNumber gives
// 0 for a missing key, so a missing field counts as a wrong body. A rejected report is printed,
// sets failed and is not stored. Callers ignore the return value.
bool record(Side& side, const std::string& mode, const std::optional<RunReport>& report, const char* who)
{
    bool wrongBody = report && mode == "fetch"
        && (report->pageNumber("status") != 200 || report->pageNumber("bytes") != double(kBigFileSize));
    if (!report || report->failed() || wrongBody) {
        std::fprintf(stderr, "%s %s run failed: %s\n", who, mode.c_str(), report ? report->page.dump().c_str() : "no report");
        failed = true;
        return false;
    }
    side.forMode(mode).push_back(*report);
    return true;
}

// Gaps are computed within each run and then pooled, so no gap spans two runs. If a page reports
// no "calls", the count is 0 and that run adds no gaps.
std::vector<double> roundTrips(const Side& side)
{
    std::vector<double> all;
    for (const auto& run : side.latency) {
        // For example, 501 arrivals with calls = 500 starts at index 1 and yields 500 gaps.
        auto gaps = run.roundTripsUs(size_t(run.pageNumber("calls")));
        all.insert(all.end(), gaps.begin(), gaps.end());
    }
    return all;
}

double pageMs(const RunReport& run)
{
    return run.pageNumber("ms");
}

double cpuMs(const RunReport& run)
{
    return run.cpuMs;
}

double childCpuMs(const RunReport& run)
{
    return run.childCpuMs;
}

void printLatency(const Side& ours, const Side& raw, const Side& bridge)
{
    auto oursTrips = roundTrips(ours);
    auto rawTrips = roundTrips(raw);
    // Gaps are in microseconds and are divided by 1e3 only for display. The ratio has no unit.
    double ratio = median(oursTrips) / median(rawTrips);
    row("latency, median round trip (500 sequential)", figure("%.3f ms", median(oursTrips) / 1e3),
        figure("%.3f ms", median(rawTrips) / 1e3), ratio, "<= 1.15", ratio <= 1.15);
    info("latency, p95 round trip", figure("%.3f ms", percentile(oursTrips, 0.95) / 1e3),
        figure("%.3f ms", percentile(rawTrips, 0.95) / 1e3));
    // The bridge side has latency and burst reports only when those modes were selected and its
    // runs succeeded.
    if (!bridge.latency.empty())
        info("  raw answering the page runtime itself", "", figure("%.3f ms", median(roundTrips(bridge)) / 1e3),
            median(oursTrips) / median(roundTrips(bridge)));
}

void printBurst(const Side& ours, const Side& raw, const Side& bridge)
{
    // The burst time is the page's own "ms" figure, not time measured here.
    double oursMs = median(collect(ours.burst, pageMs));
    double rawMs = median(collect(raw.burst, pageMs));
    // Met only when our median time is at most raw's, which is a ratio of 1.00 or less.
    row("burst, 1000 calls at once until all answered", figure("%.1f ms", oursMs), figure("%.1f ms", rawMs), oursMs / rawMs,
        "time <= 1.00", oursMs <= rawMs);
    if (!bridge.burst.empty())
        info("  raw answering the page runtime itself", "", figure("%.1f ms", median(collect(bridge.burst, pageMs))),
            oursMs / median(collect(bridge.burst, pageMs)));
    info("  native process CPU time in the burst", figure("%.1f ms", median(collect(ours.burst, cpuMs))),
        figure("%.1f ms", median(collect(raw.burst, cpuMs))));
    info("  its web process's CPU time in the burst", figure("%.1f ms", median(collect(ours.burst, childCpuMs))),
        figure("%.1f ms", median(collect(raw.burst, childCpuMs))));
    if (!bridge.burst.empty())
        info("  the same, raw answering the page runtime", figure("%.1f ms", median(collect(bridge.burst, cpuMs))),
            figure("%.1f ms", median(collect(bridge.burst, childCpuMs))));
}

void printFetch(const Side& ours, const Side& raw)
{
    // kBigFileSize / 2^20 = 100. For example, a median of 250 ms gives 100 / 0.25 = 400 MB/s.
    const double fileMB = double(kBigFileSize) / (1 << 20);
    double oursSpeed = fileMB / (median(collect(ours.fetch, pageMs)) / 1e3);
    double rawSpeed = fileMB / (median(collect(raw.fetch, pageMs)) / 1e3);
    // Ours must reach 80% of raw's speed. Against raw at 500 MB/s, ours needs at least 400 MB/s.
    row("scheme fetch of 100 MB, read fully", figure("%.0f MB/s", oursSpeed), figure("%.0f MB/s", rawSpeed), oursSpeed / rawSpeed,
        "speed >= 0.80", oursSpeed >= 0.8 * rawSpeed);
    info("  native process CPU time in the fetch", figure("%.0f ms", median(collect(ours.fetch, cpuMs))),
        figure("%.0f ms", median(collect(raw.fetch, cpuMs))));
    info("  its web process's CPU time in the fetch", figure("%.0f ms", median(collect(ours.fetch, childCpuMs))),
        figure("%.0f ms", median(collect(raw.fetch, childCpuMs))));
    // rssGrowthMB gives -1 when either memory reading is missing.
    auto growth = [](const RunReport& run) { return run.rssGrowthMB(); };
    auto oursGrowth = collect(ours.fetch, growth);
    auto rawGrowth = collect(raw.fetch, growth);
    // This takes the worst round rather than the median. printFetch is only reached when both
    // fetch lists are non-empty, so max_element has an element to return.
    double oursPeak = *std::max_element(oursGrowth.begin(), oursGrowth.end());
    double rawPeak = *std::max_element(rawGrowth.begin(), rawGrowth.end());
    // The ratio here is ours over the file size, not over raw. The target is growth below 100 MB.
    row("peak RSS growth during the fetch (worst)", figure("%.1f MB", oursPeak), figure("%.1f MB", rawPeak), oursPeak / fileMB,
        "growth < 1.00 x file", oursPeak < fileMB);
    std::printf("  (MB = 2^20 bytes; the growth ratio is ours / file size. WebKit reads a scheme body as fast as it is\n"
                "   offered and queues it for the web process, so raw grows too, though its body was in memory already)\n");
}

void printComparison(const Side& ours, const Side& raw, const Side& bridge)
{
    std::printf("bridge and scheme, AMBViewController in a GtkWindowHost vs raw WebKitGTK, same page, %d alternated rounds:\n",
        rounds());
    std::printf("  %-44s %16s %16s %7s   %-22s\n", "measure", "ours", "raw", "ratio", "target");
    // A measure is printed only when both ours and raw have reports for it. Bridge figures are
    // added when they exist.
    if (!ours.latency.empty() && !raw.latency.empty())
        printLatency(ours, raw, bridge);
    if (!ours.burst.empty() && !raw.burst.empty())
        printBurst(ours, raw, bridge);
    if (!ours.fetch.empty() && !raw.fetch.empty())
        printFetch(ours, raw);
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does, before any thread allocates.
    platform::tuneAllocatorForLargeBuffers();
    platform::MainLoop::markMainThread();
    // Line buffering makes each row appear as soon as it is printed, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Returns false when GTK cannot open a display.
    if (!gtk_init_check()) {
        std::fputs("bench_webview: no display; run it under xvfb-run (scripts/run-benchmarks.sh does)\n", stderr);
        return 1;
    }
    // Naming measures (startup, latency, burst, fetch) runs only those.
    std::set<std::string> only(argv + 1, argv + argc);
    // Every argument becomes a wanted name, and unknown names simply match nothing. With no
    // arguments, every measure is selected.
    auto selected = [&](const std::string& measure) { return only.empty() || only.count(measure); };
    platform::gtk::install({ {}, true });
    // Registered under the name the bundle's config.xml gives for the "Echo" service, so the
    // page's Echo calls reach this plugin.
    AMBPluginRegistry::shared().registerClass<BenchEchoPlugin>(BenchEchoPlugin::kClassName);

    // The bundle, including the 100 MB big.bin, is written before the start-up comparison, which
    // uses it.
    BenchBundle bundle(AMBREL_SOURCE_DIR, BenchEchoPlugin::kClassName);
    if (selected("startup"))
        compareStartup(bundle);

    // raw answers the page's "raw" messages. rawBridge answers the page runtime's "ambrel"
    // messages the way the host does.
    RawBaseline raw(RAW_WEBKIT_BASELINE, { "--root", bundle.wwwPath() });
    RawBaseline rawBridge(RAW_WEBKIT_BASELINE, { "--root", bundle.wwwPath(), "--bridge" });
    InProcessHost ours(bundle.path());
    // The && stops early, so rawBridge is not waited for when raw fails.
    bool rawReady = raw.waitReady(60s) && rawBridge.waitReady(60s);
    bool oursReady = ours.waitLoaded(60s);
    if (!rawReady || !oursReady) {
        // When raw is ready, the failure must be ours, and the message names that side.
        std::fprintf(stderr, "bench_webview: the page did not load in %s\n", rawReady ? "our host" : "the raw baseline");
        return 1;
    }

    Side oursSide;
    Side rawSide;
    Side bridgeSide;
    // Rounds stop early once failed is set. Within a round, the selected modes run in kModes
    // order.
    for (int round = 0; round < rounds() && !failed; ++round) {
        // Each lambda captures mode by reference, which holds because every turn runs within this
        // iteration.
        for (const std::string mode : kModes) {
            if (!selected(mode))
                continue;
            // The baseline answering the page runtime's own messages tells
            // what the bridge's protocol costs apart from the host.
            std::vector<std::function<void()>> turns = {
                [&] { record(oursSide, mode, ours.run(mode, kRunTimeout), "ours"); },
                [&] { record(rawSide, mode, raw.run(mode, kRunTimeout), "raw"); },
            };
            // Fetch gets no bridge turn, because printFetch compares only ours and raw.
            if (mode != "fetch")
                turns.push_back([&] { record(bridgeSide, mode, rawBridge.run(mode, kRunTimeout), "raw bridge"); });
            // Who goes first rotates, so drift over the run hits all alike.
            for (size_t turn = 0; turn < turns.size(); ++turn)
                turns[(turn + size_t(round)) % turns.size()]();
        }
    }
    // Runs even after a failure, printing whatever measures both sides completed.
    printComparison(oursSide, rawSide, bridgeSide);
    std::printf("(%ld cores shared by both sides and the X server: figures are noisy from run to run)\n",
        ::sysconf(_SC_NPROCESSORS_ONLN));
    // Only failed runs give 1. A missed target still returns 0.
    return failed ? 1 : 0;
}
