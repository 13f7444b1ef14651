/*
 * Runs page calls as plugin actions on the main thread. Each batch of command arrays gets a holder
 * in m_queue as soon as it arrives. Large texts are parsed on the background queue while their
 * holder waits in place, so executePending runs batches in arrival order and stops at the first
 * one still unparsed. A run that goes over its time budget posts itself again to give the main
 * loop back, and m_startExecutionTime doubles as the guard that keeps runs from nesting.
 */
#include "AMBCommandQueue.h"

#include <cassert>
#include <exception>

#include "AMBCommandDelegate.h"
#include "AMBJSONSerializing.h"
#include "AMBPlugin.h"
#include "AMBViewController.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/BackgroundQueue.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/MainLoop.h"

using platform::Value;

std::string AMBCommandLogText(const Value& commandArray)
{
    // The replace handler substitutes invalid UTF-8 instead of throwing, so any command can be
    // logged.
    std::string text = commandArray.dump(-1, ' ', false, Value::error_handler_t::replace);
    if (text.size() > 1024)
        text = text.substr(0, 1024) + "[...]";
    return text;
}

AMBCommandQueue::AMBCommandQueue(std::weak_ptr<AMBViewController> viewController)
    : m_viewController(std::move(viewController))
{
}

void AMBCommandQueue::dispose()
{
    // From here on, execute reports every service as not found and fetchCommandsFromJs asks the
    // page nothing, since both reach plugins and the engine only through the controller.
    m_viewController.reset();
}

bool AMBCommandQueue::execute(const AMBCommandRef& command)
{
    if (!command->className() || !command->methodName()) {
        platform::log("ERROR: Classname and/or methodName not found for command.");
        return false;
    }
    const std::string& service = *command->className();
    auto controller = m_viewController.lock();
    auto delegate = controller ? controller->commandDelegate() : nullptr;
    // A disposed or destroyed controller yields no plugin, which is reported like an unknown
    // service.
    auto plugin = delegate ? delegate->getCommandInstance(service) : nullptr;
    if (!plugin) {
        platform::log("ERROR: Plugin '" + service + "' not found, or is not a AMBPlugin. Check your plugin mapping in config.xml.");
        return false;
    }

    double started = platform::Clock::nowMilliseconds();
    bool invoked = false;
    const std::string& action = *command->methodName();
    if (plugin->respondsToAction(action)) {
        invoked = true;
        // An exception must not unwind into the main loop; the call counts as
        // made, as it would have had the action failed quietly.
        try {
            plugin->invokeAction(action, command);
        } catch (const std::exception& exception) {
            platform::log("ERROR: Method '" + action + ":' of Plugin '" + service + "' threw: " + exception.what());
        } catch (...) {
            platform::log("ERROR: Method '" + action + ":' of Plugin '" + service + "' threw an unknown exception");
        }
    } else {
        platform::log("ERROR: Method '" + action + ":' not defined in Plugin '" + service + "'");
    }

    double elapsed = platform::Clock::nowMilliseconds() - started;
    // Example: a 12.5 ms action passes the 10 ms limit and is logged as slow, yet it still counts
    // as invoked.
    if (elapsed > kSlowCallWarningMs)
        platform::log(platform::format("THREAD WARNING: ['%s'] took '%f' ms. Plugin should use a background thread.",
            service.c_str(), elapsed));
    return invoked;
}

void AMBCommandQueue::fillHolder(BatchHolder& holder, const std::string& batchJSON)
{
    // A parse failure and a non-array both end as a dead holder, which executePending drops
    // without running anything.
    auto parsed = amb_JSONObject(batchJSON);
    if (parsed && !parsed->is_array()) {
        platform::log("ERROR: Command batch is not an array: " + AMBCommandLogText(*parsed));
        parsed.reset();
    }
    // Locked because large batches are filled on the background queue while the main thread may be
    // inspecting the same holder.
    std::lock_guard lock(holder.lock);
    // An empty array also marks the holder dead, so a run never stops on a holder whose inner loop
    // has nothing to pop.
    if (parsed && !parsed->empty())
        holder.batch.emplace(std::make_move_iterator(parsed->begin()), std::make_move_iterator(parsed->end()));
    else
        holder.dead = true;
}

void AMBCommandQueue::enqueueCommandBatch(const std::string& batchJSON)
{
    if (batchJSON.empty())
        return;
    // The holder takes its place now so batches keep their arrival order even
    // when a later, smaller batch is parsed first.
    auto holder = std::make_shared<BatchHolder>();
    m_queue.push_back(holder);
    // Nothing is scheduled for an inline fill, so the caller runs executePending itself, as
    // fetchCommandsFromJs does.
    if (batchJSON.size() < kBackgroundParseThreshold) {
        fillHolder(*holder, batchJSON);
        return;
    }
    // The task keeps the holder and the text alive but holds only a weak reference to the queue,
    // so a queue destroyed meanwhile skips the follow-up run.
    std::weak_ptr<AMBCommandQueue> weakSelf = weak_from_this();
    platform::BackgroundQueue::submit([weakSelf, holder, batchJSON] {
        fillHolder(*holder, batchJSON);
        // Posting a run is needed because an earlier executePending may have stopped at this
        // holder while it was unparsed.
        platform::MainLoop::post([weakSelf] {
            if (auto self = weakSelf.lock())
                self->executePending();
        });
    });
}

void AMBCommandQueue::executePending()
{
    assert(platform::MainLoop::isMainThread());
    // A nonzero start time means a run is already under way further up the stack, and that outer
    // run picks up the new batches.
    if (m_startExecutionTime > 0)
        return;
    m_startExecutionTime = platform::Clock::nowSeconds();

    while (!m_queue.empty()) {
        // This local copy keeps the holder alive after pop_front below, so the batch pointer stays
        // valid while the last command runs.
        std::shared_ptr<BatchHolder> holder = m_queue.front();
        std::deque<Value>* batch = nullptr;
        {
            std::lock_guard lock(holder->lock);
            if (holder->dead) {
                m_queue.pop_front();
                continue;
            }
            // Still being parsed: the background parse starts a new run.
            if (!holder->batch)
                break;
            // The batch is used outside the lock: fillHolder sets it only once, and after that
            // only the main thread changes it.
            batch = &*holder->batch;
        }

        bool yielded = false;
        while (!batch->empty()) {
            Value commandArray = std::move(batch->front());
            batch->pop_front();
            // Popped before its last command runs, so a yield right after that command leaves no
            // emptied holder at the front.
            if (batch->empty())
                m_queue.pop_front();

            // commandFromJson has already logged a malformed array, which is skipped here; only a
            // failed execute logs the command at this point.
            if (auto command = AMBInvokedUrlCommand::commandFromJson(commandArray); command && !execute(command))
                platform::log("AMBCommandQueue::executePending [Line 142] FAILED pluginJSON = " + AMBCommandLogText(commandArray));

            // Yields only while work remains. Example: in a run started at 0 s, a command ending
            // at 0.009 s passes the 0.008 s budget, and the rest waits for the posted run.
            if (!m_queue.empty() && platform::Clock::nowSeconds() - m_startExecutionTime > kExecutionBudgetSeconds) {
                std::weak_ptr<AMBCommandQueue> weakSelf = weak_from_this();
                platform::MainLoop::post([weakSelf] {
                    if (auto self = weakSelf.lock())
                        self->executePending();
                });
                // Breaking out of both loops leaves the unfinished holder at the front, so the
                // posted run resumes where this one stopped.
                yielded = true;
                break;
            }
        }
        if (yielded)
            break;
    }
    // Reached on every exit from the loop, including the break at an unparsed batch, so the next
    // run can start.
    m_startExecutionTime = 0;
}

void AMBCommandQueue::fetchCommandsFromJs()
{
    auto controller = m_viewController.lock();
    auto engine = controller ? controller->webViewEngine() : nullptr;
    if (!engine)
        return;
    std::weak_ptr<AMBCommandQueue> weakSelf = weak_from_this();
    engine->evaluateJavaScript("ambrel.require('ambrel/exec').nativeFetchMessages()",
        [weakSelf](const Value& result, const std::optional<std::string>& error) {
            auto self = weakSelf.lock();
            // Script errors and non-text replies are dropped, and a queue destroyed before the
            // reply arrives does nothing.
            if (!self || error || !result.is_string())
                return;
            // A small batch is ready at once; a large one is run later by its background parse.
            self->enqueueCommandBatch(result.get<std::string>());
            self->executePending();
        });
}
