/*
 * Carries plugin results and scripts from native code into the page, and feeds the page's replies
 * back into the command queue. Results become a nativeCallback call and evalJs scripts are wrapped
 * in nativeEvalAndFetch; both go through evalJsHelper, which runs the script at once or posts it
 * to the main loop. evalJsHelper2 then evaluates it and executes any string result as a command
 * batch. The controller and queue are held weakly, so each path does nothing once they are gone.
 */
#include "AMBCommandDelegateImpl.h"

#include <cassert>

#include "AMBCommandQueue.h"
#include "AMBPluginResult.h"
#include "AMBViewController.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/BackgroundQueue.h"
#include "Platform/Log.h"
#include "Platform/MainLoop.h"

using platform::Value;

AMBCommandDelegateImpl::AMBCommandDelegateImpl(std::weak_ptr<AMBViewController> viewController)
    : m_viewController(std::move(viewController))
{
    // The queue is looked up only here. If the controller is already gone, m_commandQueue stays
    // empty and script results are never enqueued.
    if (auto controller = m_viewController.lock())
        m_commandQueue = controller->commandQueue();
    m_callbackIdPattern = platform::Regex::compile("[^A-Za-z0-9._-]");
    // Without the pattern, isValidCallbackId returns false for every id, so every plugin result is
    // dropped.
    if (!m_callbackIdPattern)
        platform::log("Error: Couldn't initialize regex");
}

std::optional<std::string> AMBCommandDelegateImpl::pathForResource(const std::string& path) const
{
    auto controller = m_viewController.lock();
    return controller ? controller->pathForWebResource(path) : std::nullopt;
}

std::shared_ptr<AMBPlugin> AMBCommandDelegateImpl::getCommandInstance(const std::string& pluginName)
{
    auto controller = m_viewController.lock();
    return controller ? controller->getCommandInstance(pluginName) : nullptr;
}

std::shared_ptr<AMBSettings> AMBCommandDelegateImpl::settings() const
{
    auto controller = m_viewController.lock();
    return controller ? controller->settings() : nullptr;
}

AMBCommandDelegate::URLTransformer AMBCommandDelegateImpl::urlTransformer() const
{
    std::lock_guard lock(m_urlTransformerMutex);
    return m_urlTransformer;
}

void AMBCommandDelegateImpl::setUrlTransformer(URLTransformer transformer)
{
    std::lock_guard lock(m_urlTransformerMutex);
    m_urlTransformer = std::move(transformer);
}

bool AMBCommandDelegateImpl::isValidCallbackId(const std::optional<std::string>& callbackId) const
{
    // An id passes when it is present, at most 100 characters long, and has no character outside
    // letters, digits, '.', '_' and '-'. So "Cam3.cb_1" passes and "a'b" fails, which keeps the id
    // from closing the single-quoted literal it is written into.
    return callbackId && m_callbackIdPattern && callbackId->size() <= kMaxCallbackIdLength
        && !m_callbackIdPattern->search(*callbackId);
}

void AMBCommandDelegateImpl::sendPluginResult(const std::shared_ptr<const AMBPluginResult>& result,
    const std::optional<std::string>& callbackId)
{
    // "INVALID" is dropped silently, before validation could log it.
    if (callbackId && *callbackId == "INVALID")
        return;
    if (!isValidCallbackId(callbackId)) {
        platform::log("Invalid callback id received by sendPluginResult");
        return;
    }
    // The message text is written once, straight into the script: for a
    // large binary reply that is the one copy of its Base64 text.
    std::string js;
    js.reserve(callbackId->size() + 64);
    // For id "cb1", status 1, arguments that append as "ok" and no keepCallback, the script reads
    // nativeCallback('cb1',1,"ok",0, 1).
    js += "ambrel.require('ambrel/exec').nativeCallback('";
    js += *callbackId;
    js += "',";
    js += std::to_string(int(result->status()));
    js += ',';
    // A message without a JSON form has already been logged; the page still
    // gets its callback, with null, rather than a broken script.
    if (!result->appendArgumentsAsJSON(js))
        js += "null";
    js += ',';
    js += result->keepCallback() ? '1' : '0';
    js += ", 1)";
    evalJsHelper(std::move(js));
}

void AMBCommandDelegateImpl::evalJs(const std::string& js)
{
    evalJs(js, true);
}

void AMBCommandDelegateImpl::evalJs(const std::string& js, bool scheduledOnRunLoop)
{
    std::string wrapped = "try{ambrel.require('ambrel/exec').nativeEvalAndFetch(function(){" + js
        + "})}catch(e){console.log('exception nativeEvalAndFetch : '+e);};";
    // The false branch evaluates on the calling thread, so its callers must already be on the main
    // thread, which evalJsHelper2 asserts.
    if (scheduledOnRunLoop)
        evalJsHelper(std::move(wrapped));
    else
        evalJsHelper2(wrapped);
}

void AMBCommandDelegateImpl::evalJsHelper(std::string js)
{
    auto queue = m_commandQueue.lock();
    // Results produced while the queue runs on the main thread go straight into the page;
    // m_delayResponses sends even those through the posted path.
    if (!m_delayResponses && platform::MainLoop::isMainThread() && queue && queue->currentlyExecuting()) {
        evalJsHelper2(js);
        return;
    }
    // If the delegate is destroyed before the loop turn, the posted script is dropped. A delegate
    // not owned by a shared_ptr never evaluates posted scripts.
    std::weak_ptr<AMBCommandDelegateImpl> weakSelf = weak_from_this();
    platform::MainLoop::post([weakSelf, js = std::move(js)] {
        if (auto self = weakSelf.lock())
            self->evalJsHelper2(js);
    });
}

void AMBCommandDelegateImpl::evalJsHelper2(const std::string& js)
{
    assert(platform::MainLoop::isMainThread());
    auto controller = m_viewController.lock();
    auto engine = controller ? controller->webViewEngine() : nullptr;
    if (!engine)
        return;
    std::weak_ptr<AMBCommandQueue> weakQueue = m_commandQueue;
    engine->evaluateJavaScript(js, [weakQueue](const Value& result, const std::optional<std::string>& error) {
        auto queue = weakQueue.lock();
        // Only a string result is taken as a command batch. Errors, other values, or a queue that
        // is gone end the work here.
        if (!queue || error || !result.is_string())
            return;
        queue->enqueueCommandBatch(result.get<std::string>());
        queue->executePending();
    });
}

void AMBCommandDelegateImpl::runInBackground(Task task)
{
    platform::BackgroundQueue::submit(std::move(task));
}

void AMBCommandDelegateImpl::flushCommandQueueWithDelayedJs()
{
    // Commands executed during this call see the flag and post their results to the main loop
    // instead of evaluating them inside the run.
    m_delayResponses = true;
    if (auto queue = m_commandQueue.lock())
        queue->executePending();
    m_delayResponses = false;
}
