/*
 * Exercises `AMBCommandQueue` and the command delegate on a `BridgeFixture` whose engine records
 * every script it evaluates in `engine->scripts`. Commands are `[callbackId, service, action,
 * arguments]` arrays, built directly or sent as JSON batches through `enqueueCommandBatch` and
 * `executePending`. Replies, batch runs and scheduled evaluations happen on later main-loop turns,
 * so the tests turn the loop with `waitForScripts`, `MainLoop::runUntil` or `MainLoop::drain`
 * before checking. Batch commands use the callback id `INVALID`, so only the test plugin's `calls`
 * record shows they ran.
 */
#include <gtest/gtest.h>

#include "AMBCommandDelegateImpl.h"
#include "AMBPluginResult.h"
#include "support/BridgeFixture.h"
#include "support/TestPlugins.h"
#include "Platform/Log.h"

using platform::Value;

namespace {

// Builds the exact reply script the engine should receive: callback id, status, JSON message and
// keep flag, in that order.
std::string callback(const std::string& id, int status, const std::string& message, int keep)
{
    return "ambrel.require('ambrel/exec').nativeCallback('" + id + "'," + std::to_string(status) + "," + message + ","
        + std::to_string(keep) + ", 1)";
}

Value commandArray(const std::string& id, const std::string& service, const std::string& action, Value arguments)
{
    return Value::array({ id, service, action, std::move(arguments) });
}

// Goes through `commandFromJson`, so test commands pass the same validation as commands sent from
// the page.
AMBCommandRef command(const std::string& id, const std::string& service, const std::string& action, Value arguments = Value::array())
{
    return AMBInvokedUrlCommand::commandFromJson(commandArray(id, service, action, std::move(arguments)));
}

} // namespace

class CommandQueueTest : public BridgeFixture {
protected:
    // The base fixture must set up first so that `controller` exists before plugins are registered
    // and `echo` is mapped to `EchoPlugin`.
    void SetUp() override
    {
        BridgeFixture::SetUp();
        registerTestPlugins();
        mapService("echo", "EchoPlugin");
    }

    // The `static_cast` relies on the `Echo` service being mapped to `EchoPlugin` in `SetUp`.
    EchoPlugin& plugin() { return static_cast<EchoPlugin&>(*controller->getCommandInstance("Echo")); }
};

// `execute` succeeds at once, but the reply script is only evaluated on a later loop turn. The
// upper-case service name still finds the `echo` mapping.
TEST_F(CommandQueueTest, DirectCallIsAnsweredOnALaterTurnOfTheMainLoop)
{
    EXPECT_TRUE(queue().execute(command("Echo1", "ECHO", "echo", Value::array({ "hi", 2 })))) << "services are case-insensitive";
    EXPECT_TRUE(engine->scripts.empty());
    ASSERT_TRUE(waitForScripts(1));
    EXPECT_EQ(engine->scripts[0], callback("Echo1", 1, R"(["hi",2])", 0));
}

// Three cases: an unknown service, an unknown method, and a command whose class name is null. The
// last is built directly because `commandFromJson` would refuse it. Each returns false and logs
// exactly one ERROR line, and draining afterwards shows that none of them queued a reply.
TEST_F(CommandQueueTest, UnanswerableCallsAreLoggedAndGetNoReply)
{
    struct Case {
        AMBCommandRef command;
        std::string line;
    } cases[] = {
        { command("Echo1", "Nope", "echo"), "ERROR: Plugin 'Nope' not found, or is not a AMBPlugin. Check your plugin mapping in config.xml." },
        { command("Echo1", "Echo", "missing"), "ERROR: Method 'missing:' not defined in Plugin 'Echo'" },
        { std::make_shared<AMBInvokedUrlCommand>(Value::array(), "Echo1", std::nullopt, "echo"), "ERROR: Classname and/or methodName not found for command." },
    };
    for (const auto& c : cases) {
        platform::LogCapture log;
        EXPECT_FALSE(queue().execute(c.command));
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        EXPECT_EQ(log.count("ERROR"), 1u) << "one line per failure (a slow machine may add a timing warning)";
    }
    platform::MainLoop::drain();
    EXPECT_TRUE(engine->scripts.empty());
}

// An id of up to 100 characters drawn from letters, digits, `.`, `_` and `-` is delivered. An id
// of 101 characters, a space, a quote, non-ASCII bytes or a null id is refused with a log line.
// `INVALID` is dropped without any log line.
TEST_F(CommandQueueTest, CallbackIdRules)
{
    struct Case {
        std::optional<std::string> id;
        bool delivered;
        bool logged;
    } cases[] = {
        { std::string(100, 'a'), true, false },
        { "Az09._-", true, false },
        { std::string(101, 'a'), false, true },
        { "a b", false, true },
        { "a'b", false, true },
        { "a\xc3\xa9", false, true },
        { std::nullopt, false, true },
        { "INVALID", false, false },
    };
    for (const auto& c : cases) {
        engine->scripts.clear();
        platform::LogCapture log;
        // Draining after each send makes sure a delivered result is counted in this iteration,
        // since the script list was cleared just before.
        delegate().sendPluginResult(AMBPluginResult::resultWithStatus(AMBCommandStatus_OK), c.id);
        platform::MainLoop::drain();
        EXPECT_EQ(engine->scripts.size(), c.delivered ? 1u : 0u) << c.id.value_or("(null)");
        EXPECT_EQ(log.contains("Invalid callback id received by sendPluginResult"), c.logged) << c.id.value_or("(null)");
    }
}

// `stream` sends three results, with the keep flag set on the first two and cleared on the last.
// `background` answers from another thread, and the answer still arrives as the fourth script.
TEST_F(CommandQueueTest, KeepCallbackStreamsAndBackgroundResults)
{
    queue().execute(command("Echo2", "Echo", "stream"));
    ASSERT_TRUE(waitForScripts(3));
    EXPECT_EQ(engine->scripts, (std::vector<std::string> { callback("Echo2", 1, "0", 1), callback("Echo2", 1, "1", 1), callback("Echo2", 1, "2", 0) }));

    queue().execute(command("Echo3", "Echo", "background"));
    ASSERT_TRUE(waitForScripts(4));
    EXPECT_EQ(engine->scripts[3], callback("Echo3", 1, "\"from background\"", 0));
}

// `slow` runs past the timing limit and logs one warning carrying the elapsed milliseconds. `fail`
// throws, yet `execute` still returns true and logs the exception text.
TEST_F(CommandQueueTest, SlowAndThrowingActionsAreLogged)
{
    platform::LogCapture log;
    EXPECT_TRUE(queue().execute(command("Echo1", "Echo", "slow")));
    EXPECT_EQ(log.count("THREAD WARNING: ['Echo'] took '"), 1u);
    EXPECT_EQ(log.count("' ms. Plugin should use a background thread."), 1u);

    EXPECT_TRUE(queue().execute(command("Echo1", "Echo", "fail")));
    EXPECT_EQ(log.count("threw: boom"), 1u);
}

// The large batch grows until its JSON is over twice `kBackgroundParseThreshold`, so it is parsed
// in the background. The small batch, queued after it and needing no background parse, must still
// run after every large command, so the first call is `A0` and the last is `B`.
TEST_F(CommandQueueTest, LargeBatchParsedInBackgroundRunsBeforeALaterSmallOne)
{
    Value large = Value::array();
    for (int i = 0; large.dump().size() < 2 * AMBCommandQueue::kBackgroundParseThreshold; ++i)
        large.push_back(commandArray("INVALID", "Echo", "record", Value::array({ "A" + std::to_string(i) })));
    Value small = Value::array({ commandArray("INVALID", "Echo", "record", Value::array({ "B" })) });

    queue().enqueueCommandBatch(large.dump());
    queue().enqueueCommandBatch(small.dump());
    queue().executePending();
    auto& calls = plugin().calls;
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return calls.size() == large.size() + 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(calls.front(), "\"A0\"");
    EXPECT_EQ(calls.back(), "\"B\"");
}

// The first batch holds `slow` then `record 1`, and the second holds `reenter` then `record 2`.
// The slow call uses up the run's budget, so `executePending` yields before recording anything.
// The final order of `1`, `after-reenter`, `2` shows that `record 2` ran only after the `reenter`
// action had returned.
TEST_F(CommandQueueTest, RunYieldsAfterItsBudgetAndNeverNests)
{
    queue().enqueueCommandBatch(Value::array({ commandArray("INVALID", "Echo", "slow", Value::array()),
                                                commandArray("INVALID", "Echo", "record", Value::array({ 1 })) })
                                    .dump());
    queue().enqueueCommandBatch(Value::array({ commandArray("INVALID", "Echo", "reenter", Value::array()),
                                                commandArray("INVALID", "Echo", "record", Value::array({ 2 })) })
                                    .dump());
    queue().executePending();
    EXPECT_TRUE(plugin().calls.empty()) << "the slow call used up the budget, so the run yielded";
    EXPECT_FALSE(queue().currentlyExecuting());

    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return plugin().calls.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(plugin().calls, (std::vector<std::string> { "1", "after-reenter", "2" }));
}

// The batches are: truncated JSON, an empty array, an object, a large text that ends in a bare `[`
// (parsed in the background), and a batch whose middle command has no arguments. Both parse
// failures and the object are logged and dropped, and the malformed command is skipped while its
// neighbours `2` and `3` still run.
TEST_F(CommandQueueTest, BadBatchesAreDroppedAndTheQueueGoesOn)
{
    platform::LogCapture log;
    queue().enqueueCommandBatch("[[\"INVALID\", \"Echo\", \"record\", [1]");
    queue().enqueueCommandBatch("[]");
    queue().enqueueCommandBatch("{\"not\": \"a batch\"}");
    queue().enqueueCommandBatch(std::string(AMBCommandQueue::kBackgroundParseThreshold, ' ') + "[");
    queue().enqueueCommandBatch(R"([["INVALID", "Echo", "record", [2]], ["INVALID", "Echo", "record"], ["INVALID", "Echo", "record", [3]]])");
    queue().executePending();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return plugin().calls.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(plugin().calls, (std::vector<std::string> { "2", "3" }));
    EXPECT_EQ(log.count("NSString JSONObject error: "), 2u);
    EXPECT_EQ(log.count("ERROR: Command batch is not an array"), 1u);
    EXPECT_EQ(log.count("ERROR: Malformed command"), 1u);
}

// A 2000-character argument forces the log to cut the command's JSON at 1024 characters and append
// `[...]`.
TEST_F(CommandQueueTest, FailedBatchCommandIsLoggedWithItsTextCut)
{
    platform::LogCapture log;
    std::string longArgument(2000, 'x');
    queue().enqueueCommandBatch(Value::array({ commandArray("INVALID", "Nope", "a", Value::array({ longArgument })) }).dump());
    queue().executePending();
    std::string expected = "AMBCommandQueue::executePending [Line 142] FAILED pluginJSON = "
        + commandArray("INVALID", "Nope", "a", Value::array({ longArgument })).dump().substr(0, 1024) + "[...]";
    EXPECT_TRUE(log.contains(expected));
}

// During a batch run, `evalJs` evaluates at once, wrapped in `nativeEvalAndFetch`. Outside a run
// it is scheduled, so the count stays at one until the loop turns. Passing false evaluates
// immediately, while `flushCommandQueueWithDelayedJs` runs the batch but holds its script back for
// a later turn.
TEST_F(CommandQueueTest, ScriptDuringARunIsEvaluatedAtOnceOtherwiseLater)
{
    queue().enqueueCommandBatch(R"([["INVALID", "Echo", "evalDuringRun", [7]]])");
    queue().executePending();
    ASSERT_EQ(engine->scripts.size(), 1u);
    EXPECT_EQ(engine->scripts[0],
        "try{ambrel.require('ambrel/exec').nativeEvalAndFetch(function(){window.marker = 7})}catch(e){console.log('exception nativeEvalAndFetch : '+e);};");

    delegate().evalJs("outside");
    EXPECT_EQ(engine->scripts.size(), 1u);
    ASSERT_TRUE(waitForScripts(2));

    delegate().evalJs("now", false);
    EXPECT_EQ(engine->scripts.size(), 3u) << "unscheduled evaluation on the main thread is immediate";

    auto& impl = static_cast<AMBCommandDelegateImpl&>(delegate());
    queue().enqueueCommandBatch(R"([["INVALID", "Echo", "evalDuringRun", [8]]])");
    impl.flushCommandQueueWithDelayedJs();
    EXPECT_EQ(engine->scripts.size(), 3u) << "a delayed flush holds results back";
    ASSERT_TRUE(waitForScripts(4));
}

// An evaluation's result is treated as a batch the page has queued. The first responder result is
// a batch string and is executed. The empty string and the number returned for the next two
// evaluations queue nothing, so draining leaves exactly one call.
TEST_F(CommandQueueTest, PageQueuedCallsComeBackThroughEvaluations)
{
    int evaluations = 0;
    engine->responder = [&](const std::string&) -> Value {
        ++evaluations;
        if (evaluations == 1)
            return R"([["INVALID", "Echo", "record", ["from page"]]])";
        return evaluations == 2 ? Value("") : Value(42);
    };
    delegate().evalJs("first");
    delegate().evalJs("second");
    delegate().evalJs("third");
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return plugin().calls.size() == 1; }, std::chrono::seconds(5)));
    platform::MainLoop::drain();
    EXPECT_EQ(plugin().calls, std::vector<std::string> { "\"from page\"" });

    // `fetchCommandsFromJs` asks the page for its queue with `nativeFetchMessages` and runs the
    // batch returned.
    engine->responder = [](const std::string& script) -> Value {
        return script.find("nativeFetchMessages") != std::string::npos ? R"([["INVALID", "Echo", "record", ["fetched"]]])" : Value();
    };
    queue().fetchCommandsFromJs();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return plugin().calls.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(engine->scripts.back(), "ambrel.require('ambrel/exec').nativeFetchMessages()");
}
