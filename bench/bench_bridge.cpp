// The headless bridge pipeline, from command array text to callback script
// text, against a baseline that parses the same JSON, calls the same function
// directly and serialises the same reply.
#include "AMBCommandDelegate.h"
#include "AMBCommandQueue.h"
#include "AMBPluginResult.h"
#include "AMBViewController.h"
#include "AMBWebViewEngineProtocol.h"
#include "BenchSupport.h"
#include "CountingEngine.h"
#include "Platform/MainLoop.h"
#include "support/TestPlugins.h"

namespace {

platform::Value echoReply(const platform::Value& arguments)
{
    // Returns the arguments unchanged, like the echo plugin, so both contenders produce the same
    // reply.
    return arguments;
}

} // namespace

int main()
{
    // This is marked before the controller exists, since the queue and the main loop below run on
    // this thread.
    platform::MainLoop::markMainThread();
    registerTestPlugins();
    auto controller = AMBViewController::create();
    auto engine = std::make_shared<CountingEngine>();
    controller->setWebViewEngine(engine);
    // Ties the name "echo" to EchoPlugin from the registered test plugins.
    controller->setPluginsMap({ { "echo", "EchoPlugin" } });
    auto queue = controller->commandQueue();

    // The command array holds a callback id, a service, an action and an arguments array; the
    // baseline reads element 3.
    const std::string message = R"(["Echo1834","Echo","echo",["hello world",42,{"flag":true}]])";
    constexpr int kCalls = 20000;
    size_t baselineBytes = 0;

    std::vector<Contender> contenders = {
        { "ambrel pipeline", [&] {
             for (int i = 0; i < kCalls; ++i) {
                 auto command = AMBInvokedUrlCommand::commandFromJson(platform::Value::parse(message));
                 queue->execute(command);
             }
             // Draining runs the posted replies inside the timed round, so each one reaches the
             // engine before the clock stops.
             platform::MainLoop::drain();
         } },
        { "baseline parse+call+dump", [&] {
             for (int i = 0; i < kCalls; ++i) {
                 auto parsed = platform::Value::parse(message);
                 auto reply = echoReply(parsed[3]);
                 // The dump's size is accumulated and printed, so the serialisation counts as
                 // used.
                 baselineBytes += reply.dump().size();
             }
         } },
    };
    compare("bridge round trip, headless", contenders, 15, kCalls, "ns/call");
    std::printf("  (%zu scripts, %zu baseline bytes)\n", engine->scripts, baselineBytes);
    std::printf("target: ratio at most 1.5\n");
    // The exit status is 1 unless each of the 20000 calls in all 15 rounds produced one script,
    // 300000 in all.
    return engine->scripts == size_t(kCalls) * 15 ? 0 : 1;
}
