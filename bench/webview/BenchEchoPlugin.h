/*
 * A plugin that answers each "echo" call from the benchmark page with that call's own arguments,
 * and keeps the first argument of the latest "report" call. main registers it with the plugin
 * registry under kClassName, which the bundle's config.xml names for the "Echo" service. actions()
 * maps the two action names to the member functions. Callers read the figures from the two public
 * fields after a run.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "AMBCommandDelegate.h"
#include "AMBPlugin.h"
#include "AMBPluginResult.h"

namespace webviewbench {

/// The host's side of the benchmark page: "echo" answers with its arguments
/// and notes when each call arrived; "report" takes the page's figures.
class BenchEchoPlugin : public AMBPlugin {
public:
    using AMBPlugin::AMBPlugin;

    static constexpr const char* kClassName = "BenchEcho";
    std::string className() const override { return kClassName; }

    const AMBActionTable& actions() const override
    {
        static const auto table = AMBActionTable::of<BenchEchoPlugin>({
            { "echo", &BenchEchoPlugin::echo },
            { "report", &BenchEchoPlugin::report },
        });
        return table;
    }

    void echo(const AMBCommandRef& command)
    {
        // The stamp is taken before the reply goes out, so when calls are sequential the gap
        // between two stamps spans one whole round trip. The steady clock's epoch is arbitrary, so
        // only differences between stamps mean anything.
        arrivalsUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch()).count());
        commandDelegate()->sendPluginResult(
            AMBPluginResult::resultWithStatusMessageAsArray(AMBCommandStatus_OK, command->arguments()), command->callbackId());
    }

    // Each report replaces the one before it.
    void report(const AMBCommandRef& command) { lastReport = command->argumentAtIndex(0); }

    std::vector<std::int64_t> arrivalsUs;
    std::optional<platform::Value> lastReport;
};

} // namespace webviewbench
