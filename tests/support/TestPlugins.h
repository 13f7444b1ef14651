/*
 * Defines EchoPlugin, a plugin whose actions each drive one path of the command bridge. These
 * range from plain and streamed answers to background replies, thrown exceptions and a queue run
 * nested inside an action. Its action table maps names to member functions. registerTestPlugins
 * puts the class in the shared plugin registry under the same name that className reports.
 */
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AMBCommandDelegate.h"
#include "AMBCommandQueue.h"
#include "AMBViewController.h"
#include "AMBPlugin.h"
#include "AMBPluginRegistry.h"
#include "AMBPluginResult.h"

/// A plugin whose actions exercise the bridge: answers, streams, background
/// replies, slow calls, and a record of the calls it received.
class EchoPlugin : public AMBPlugin {
public:
    using AMBPlugin::AMBPlugin;

    std::string className() const override { return "EchoPlugin"; }

    const AMBActionTable& actions() const override
    {
        // Built once as a function-local static and shared by every EchoPlugin.
        static const auto table = AMBActionTable::of<EchoPlugin>({
            { "echo", &EchoPlugin::echo },
            { "echoBytes", &EchoPlugin::echoBytes },
            { "reject", &EchoPlugin::reject },
            { "record", &EchoPlugin::record },
            { "stream", &EchoPlugin::stream },
            { "background", &EchoPlugin::background },
            { "slow", &EchoPlugin::slow },
            { "evalDuringRun", &EchoPlugin::evalDuringRun },
            { "fail", &EchoPlugin::fail },
            { "reenter", &EchoPlugin::reenter },
        });
        return table;
    }

    void echo(const AMBCommandRef& command)
    {
        // Returns the command's arguments unchanged, as an array, with OK status.
        send(AMBPluginResult::resultWithStatusMessageAsArray(AMBCommandStatus_OK, command->arguments()), command);
    }

    /// Answers the first argument's bytes as an ArrayBuffer, each byte
    /// inverted, so the page can tell the answer from its own buffer.
    void echoBytes(const AMBCommandRef& command)
    {
        // Each byte is inverted, so a byte 0x0F comes back as 0xF0.
        auto bytes = platform::dataOf(command->argumentAtIndex(0));
        for (auto& byte : bytes)
            byte = std::uint8_t(~byte);
        send(AMBPluginResult::resultWithStatusMessageAsArrayBuffer(AMBCommandStatus_OK, bytes), command);
    }

    void reject(const AMBCommandRef& command)
    {
        // With no first argument the error message is "refused".
        send(AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_ERROR, command->argumentAtIndex(0, "refused").get<std::string>()), command);
    }

    void record(const AMBCommandRef& command)
    {
        // Keeps the first argument as JSON text and sends no result.
        calls.push_back(command->argumentAtIndex(0).dump());
    }

    void stream(const AMBCommandRef& command)
    {
        for (int i = 0; i < 3; ++i) {
            auto result = AMBPluginResult::resultWithStatusMessageAsInt(AMBCommandStatus_OK, i);
            // Results 0 and 1 keep the callback and result 2 does not, so the page gets three
            // results and only the last is final.
            result->setKeepCallbackAsBool(i < 2);
            send(result, command);
        }
    }

    void background(const AMBCommandRef& command)
    {
        auto delegate = commandDelegate();
        // The delegate and the command are captured by value, so both stay alive until the
        // background task answers, after the action has returned.
        delegate->runInBackground([delegate, command] {
            delegate->sendPluginResult(
                AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_OK, "from background"),
                command->callbackId());
        });
    }

    void slow(const AMBCommandRef&)
    {
        // Blocks the calling thread for 15 ms, so a queue run takes measurable time.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }

    void evalDuringRun(const AMBCommandRef& command)
    {
        // The first argument, or 0 when it is absent, is written into the script as JSON.
        commandDelegate()->evalJs("window.marker = " + command->argumentAtIndex(0, 0).dump());
    }

    void fail(const AMBCommandRef&)
    {
        // Lets an exception escape the action, so tests can see what the queue does with it.
        throw std::runtime_error("boom");
    }

    /// Starts a queue run from inside an action, as a plugin that evaluates
    /// script synchronously might.
    void reenter(const AMBCommandRef&)
    {
        // Runs the queue while it is already running this action; the entry recorded next shows
        // whether control came back here.
        viewController()->commandQueue()->executePending();
        calls.push_back("after-reenter");
    }

    std::vector<std::string> calls;

private:
    void send(const std::shared_ptr<AMBPluginResult>& result, const AMBCommandRef& command)
    {
        commandDelegate()->sendPluginResult(result, command->callbackId());
    }
};

inline void registerTestPlugins()
{
    // Registered under the same name that className reports, so a plugin map entry with that class
    // name finds it.
    AMBPluginRegistry::shared().registerClass<EchoPlugin>("EchoPlugin");
}
